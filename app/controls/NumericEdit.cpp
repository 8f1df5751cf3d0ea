#include "app/controls/NumericEdit.h"

#include "app/controls/BinaryFormatDlg.h"
#include "platform/Clipboard.h"
#include "platform/wx/Text.h"

#include <wx/menu.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace numericedit {

std::vector<SMenuItem> ContextMenuItems(const SEditState& state)
{
    std::vector<SMenuItem> items = {
        {kUndo, "&Undo", state.canUndo},
        {0, "", false},
        {kCut, "Cu&t", state.hasSelection},
        {kCopy, "&Copy", state.hasSelection},
        {kPaste, "&Paste", state.clipboardHasText},
        {kClear, "&Delete", state.hasSelection},
        {0, "", false},
        {kSelectAll, "Select &All", !state.empty && !state.wholeTextSelected},
    };
    if (state.entryType == 2 || state.entryType == 3) {
        items.push_back({0, "", false});
        items.push_back({kBinaryMode, "&Binary Mode", true});
    } else if (state.entryType == 4 || state.entryType == 5) {
        items.push_back({0, "", false});
        items.push_back({kHexMode, "&HEX Mode", true});
    }
    return items;
}

std::optional<SModeRequest> ModeRequest(int command, int entryType, int textLength)
{
    if (command == kHexMode && (entryType == 4 || entryType == 5)) {
        // One hexadecimal digit per started group of four binary digits, so
        // that a field shorter than four digits still comes back whole.
        return SModeRequest{true, (textLength + 3) / 4, entryType == 4 ? 2 : 3};
    }
    if (command == kBinaryMode && (entryType == 2 || entryType == 3))
        return SModeRequest{false, textLength * 4, entryType == 2 ? 4 : 5};
    return std::nullopt;
}

} // namespace numericedit

CNumericEdit::CNumericEdit() = default;

CNumericEdit::CNumericEdit(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                           const wxSize& size, long style)
{
    Create(parent, id, value, pos, size, style);
}

bool CNumericEdit::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                          const wxSize& size, long style)
{
    if (!CMorvenalEdit::Create(parent, id, value, pos, size, style))
        return false;
    Bindings();
    return true;
}

void CNumericEdit::Bindings()
{
    Bind(wxEVT_CONTEXT_MENU, &CNumericEdit::OnContextMenu, this);
}

numericedit::SEditState CNumericEdit::EditState() const
{
    numericedit::SEditState state;
    state.entryType = m_nEntryType;
    state.canUndo = CanUndo();
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    state.hasSelection = from != to;
    state.clipboardHasText = platform::GetClipboard().HasText();
    const long length = GetLastPosition();
    state.empty = length == 0;
    state.wholeTextSelected = length > 0 && from == 0 && to == length;
    return state;
}

void CNumericEdit::OnContextMenu(wxContextMenuEvent& event)
{
    SetFocus();
    wxMenu menu;
    for (const numericedit::SMenuItem& item : numericedit::ContextMenuItems(EditState())) {
        if (item.command == 0) {
            menu.AppendSeparator();
            continue;
        }
        menu.Append(item.command, item.text);
        menu.Enable(item.command, item.enabled);
    }
    wxPoint at = event.GetPosition();
    at = at == wxDefaultPosition ? wxPoint(0, GetSize().y) : ScreenToClient(at);
    const int chosen = GetPopupMenuSelectionFromUser(menu, at);
    if (chosen != wxID_NONE)
        RunMenuCommand(chosen);
}

bool CNumericEdit::RunMenuCommand(int command)
{
    switch (command) {
    case numericedit::kUndo:
        Undo();
        return true;
    case numericedit::kCut:
        Cut();
        return true;
    case numericedit::kCopy:
        Copy();
        return true;
    case numericedit::kPaste:
        Paste();
        return true;
    case numericedit::kClear: {
        long from = 0;
        long to = 0;
        GetSelection(&from, &to);
        if (from != to)
            Remove(from, to);
        return true;
    }
    case numericedit::kSelectAll:
        SelectAll();
        return true;
    default:
        break;
    }
    const std::optional<numericedit::SModeRequest> request =
        numericedit::ModeRequest(command, m_nEntryType, static_cast<int>(GetLastPosition()));
    if (!request)
        return false;
    RunModeDialog(*request);
    return true;
}

void CNumericEdit::RunModeDialog(const numericedit::SModeRequest& request)
{
    CBinaryFormatDlg dialog(this);
    dialog.m_bConvert = TRUE;
    dialog.m_bHexadecimal = request.hexadecimal ? TRUE : FALSE;
    dialog.m_bReadOnly = IsEditable() ? FALSE : TRUE;
    dialog.m_nLength = request.length;
    dialog.m_strInitialText = CString(FromWx(GetValue()));
    dialog.GetField().Initialize(request.fieldType, -1);
    if (dialog.ShowModal() == wxID_OK)
        SetValue(ToWx(dialog.m_strResultText));
}
