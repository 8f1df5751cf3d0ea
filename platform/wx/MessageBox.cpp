/*
 * Shows a message box request as a wxMessageDialog and turns the result back into a Win32-style
 * answer. DescribeMessageBox is the one table of types: the dialog takes its style and labels from
 * it, and AnswerForDialogResult reads the matching answers from it, so the two cannot disagree.
 * WxMessageBoxes::Show picks the route: the console handler without a wxApp, directly on the main
 * thread, or posted there while the calling thread waits.
 */
#include "platform/wx/MessageBox.h"

#include "platform/wx/Text.h"

#include <future>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/toplevel.h>

namespace platform::wx {
namespace {

long iconStyle(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return wxICON_ERROR;
    case MB_ICONQUESTION: return wxICON_QUESTION;
    case MB_ICONEXCLAMATION: return wxICON_WARNING;
    case MB_ICONASTERISK: return wxICON_INFORMATION;
    default: return wxICON_NONE;
    }
}

wxWindow* dialogParent()
{
    wxWindow* active = wxGetActiveWindow();
    wxWindow* parent = active ? wxGetTopLevelParent(active) : nullptr;
    if (!parent && wxTheApp)
        parent = wxTheApp->GetTopWindow();
    // A hidden window is not used as parent; the box then has none.
    return parent && parent->IsShown() ? parent : nullptr;
}

int showOnThisThread(const MessageBoxRequest& request)
{
    const MessageDialogSpec spec = DescribeMessageBox(request.type);
    wxMessageDialog dialog(dialogParent(), ToWxMessage(request.text), ToWx(request.caption), spec.style);
    // Custom labels must fit the style's button set: of the types described here, only
    // Abort/Retry/Ignore fills yesLabel and only Retry/Cancel fills okLabel.
    if (!spec.yesLabel.empty() && (spec.style & wxCANCEL))
        dialog.SetYesNoCancelLabels(spec.yesLabel, spec.noLabel, spec.cancelLabel);
    else if (!spec.okLabel.empty())
        dialog.SetOKCancelLabels(spec.okLabel, spec.cancelLabel);
    return AnswerForDialogResult(request.type, dialog.ShowModal());
}

} // namespace

MessageDialogSpec DescribeMessageBox(UINT type)
{
    MessageDialogSpec spec;
    // MB_DEFBUTTON2 is 0x100, so the shift gives 1; with MB_YESNOCANCEL that selects wxNO_DEFAULT.
    const UINT def = (type & MB_DEFMASK) >> 8;  // 0, 1, 2: first, second, third button
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        spec.style = wxOK | wxCANCEL | (def == 1 ? wxCANCEL_DEFAULT : wxOK_DEFAULT);
        spec.onOk = IDOK;
        spec.onCancel = IDCANCEL;
        break;
    case MB_ABORTRETRYIGNORE:
        spec.style = wxYES_NO | wxCANCEL | (def == 1 ? wxNO_DEFAULT : def == 2 ? wxCANCEL_DEFAULT : wxYES_DEFAULT);
        spec.yesLabel = "&Abort";
        spec.noLabel = "&Retry";
        spec.cancelLabel = "&Ignore";
        spec.onYes = IDABORT;
        spec.onNo = IDRETRY;
        spec.onCancel = IDIGNORE;
        break;
    case MB_YESNOCANCEL:
        spec.style = wxYES_NO | wxCANCEL | (def == 1 ? wxNO_DEFAULT : def == 2 ? wxCANCEL_DEFAULT : wxYES_DEFAULT);
        spec.onYes = IDYES;
        spec.onNo = IDNO;
        spec.onCancel = IDCANCEL;
        break;
    case MB_YESNO:
        spec.style = wxYES_NO | (def == 1 ? wxNO_DEFAULT : wxYES_DEFAULT);
        spec.onYes = IDYES;
        spec.onNo = IDNO;
        // A Yes/No box closed without an answer says no.
        spec.onCancel = IDNO;
        break;
    case MB_RETRYCANCEL:
        // Retry sits on the OK button: pressing it returns wxID_OK, which onOk turns into IDRETRY.
        spec.style = wxOK | wxCANCEL | (def == 1 ? wxCANCEL_DEFAULT : wxOK_DEFAULT);
        spec.okLabel = "&Retry";
        spec.cancelLabel = "Cancel";
        spec.onOk = IDRETRY;
        spec.onCancel = IDCANCEL;
        break;
    default:
        spec.style = wxOK;
        spec.onOk = IDOK;
        spec.onCancel = IDOK;
        break;
    }
    spec.style |= iconStyle(type);
    if (type & MB_SYSTEMMODAL)
        spec.style |= wxSTAY_ON_TOP;
    return spec;
}

int AnswerForDialogResult(UINT type, int wxResult)
{
    // Rebuilt from the type alone, so an answer can be worked out without a dialog.
    const MessageDialogSpec spec = DescribeMessageBox(type);
    switch (wxResult) {
    case wxID_YES: return spec.onYes;
    case wxID_NO: return spec.onNo;
    case wxID_OK: return spec.onOk;
    default: return spec.onCancel;  // wxID_CANCEL, or the window closed
    }
}

int WxMessageBoxes::Show(const MessageBoxRequest& request)
{
    if (!wxTheApp)
        return ConsoleMessageBoxes().Show(request);
    if (wxThread::IsMain())
        return showOnThisThread(request);
    std::promise<int> answer;
    std::future<int> result = answer.get_future();
    // Capturing by reference works because this thread stays blocked in result.get() until the
    // lambda has set an answer or an exception, which keeps both objects alive.
    wxTheApp->CallAfter([&answer, &request] {
        try {
            answer.set_value(showOnThisThread(request));
        } catch (...) {
            // Passed on to the waiting thread, where result.get() throws it again; otherwise the
            // exception would surface in the event loop.
            answer.set_exception(std::current_exception());
        }
    });
    return result.get();
}

} // namespace platform::wx
