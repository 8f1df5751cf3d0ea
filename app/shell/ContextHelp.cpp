#include "app/shell/ContextHelp.h"

#include "app/shell/HelpTopics.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace contexthelp {

DWORD RewriteHelpId(DWORD data, int boardType, EView view)
{
    if (data > kCommandBase && data < kResourceBase) {
        if (data == kToolbar) {
            if (boardType == 0 || boardType == 1)
                data = 0x181ED;
        } else if (view == EView::ScriptGeneratorView || view == EView::ScriptGeneratorDocument) {
            data = 0x1831D;
        } else if (view == EView::PayloadReportView) {
            data = 0x18190;
        }
    } else {
        switch (view) {
        case EView::OtgDualRoleForm:
            data = 0x20605;
            break;
        case EView::AdvancedDeviceModeForm:
            data = 0x20604;
            break;
        case EView::StatisticalReportForm:
            data = 0x181C4;
            break;
        case EView::ScriptGeneratorView:
        case EView::ScriptGeneratorDocument:
            data = 0x1831D;
            break;
        case EView::PayloadReportView:
            data = 0x18190;
            break;
        case EView::None:
        case EView::Other:
            break;
        }
    }
    return data == 0x103EA ? 0x18383 : data;
}

namespace {

// Whether the help map knows an identifier as a window's (its dialogs,
// templates and pop-up windows follow the commands in the map).
bool IsWindowHelpId(int id)
{
    if (id <= 0)
        return false;
    for (size_t i = kCommandHelpTopicCount; i < kHelpTopics.size(); ++i)
        if (kHelpTopics[i].id == static_cast<DWORD>(id))
            return true;
    return false;
}

} // namespace

DWORD WindowHelpId(const wxWindow* window)
{
    for (const wxWindow* w = window; w; w = w->IsTopLevel() ? nullptr : w->GetParent())
        if (IsWindowHelpId(w->GetId()))
            return kResourceBase + static_cast<DWORD>(w->GetId());
    return 0;
}

// --- the keys and the help mode -----------------------------------------------------------

namespace {

void showHelp(DWORD id)
{
    if (COstrelvaApp* app = COstrelvaApp::Get())
        app->WinHelp(id);
}

// The help identifier of a click on a toolbar: its button's command, or the
// toolbar's own beside the buttons.
DWORD toolbarHelpId(wxAuiToolBar* bar, const wxPoint& point)
{
    if (wxAuiToolBarItem* tool = bar->FindToolByPosition(point.x, point.y))
        if (const int command = shellcmd::CommandOf(tool->GetId()))
            return kCommandBase + static_cast<DWORD>(command);
    return kToolbar;
}

} // namespace

class CContextHelpKeys::CFilter : public wxEventFilter
{
public:
    CFilter() { wxEvtHandler::AddFilter(this); }
    ~CFilter() override
    {
        leaveHelpMode();
        wxEvtHandler::RemoveFilter(this);
    }

    bool IsHelpMode() const { return m_bHelpMode; }

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_KEY_DOWN)
            return onKey(static_cast<wxKeyEvent&>(event));
        if (!m_bHelpMode)
            return Event_Skip;
        if (type == wxEVT_MENU) {
            // A menu command chosen in the help mode shows its topic and
            // does nothing else.
            auto* command = static_cast<wxCommandEvent*>(&event);
            if (!wxDynamicCast(command->GetEventObject(), wxMenu))
                return Event_Skip;
            leaveHelpMode();
            const int number = shellcmd::CommandOf(command->GetId());
            showHelp(number ? kCommandBase + static_cast<DWORD>(number) : 0);
            return Event_Processed;
        }
        if (type == wxEVT_LEFT_DOWN) {
            auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
            if (!window)
                return Event_Skip;
            leaveHelpMode();
            const wxPoint point = static_cast<wxMouseEvent&>(event).GetPosition();
            if (auto* bar = dynamic_cast<wxAuiToolBar*>(window))
                showHelp(toolbarHelpId(bar, point));
            else
                showHelp(WindowHelpId(window));
            return Event_Processed;
        }
        return Event_Skip;
    }

private:
    int onKey(wxKeyEvent& key)
    {
        if (key.GetKeyCode() == WXK_ESCAPE && m_bHelpMode) {
            leaveHelpMode();
            return Event_Processed;
        }
        if (key.GetKeyCode() != WXK_F1 || key.ControlDown() || key.AltDown())
            return Event_Skip;
        if (key.ShiftDown()) {
            m_bHelpMode = true;
            wxSetCursor(wxCursor(wxCURSOR_QUESTION_ARROW));
            return Event_Processed;
        }
        leaveHelpMode();
        showHelp(WindowHelpId(keyWindow(key)));
        return Event_Processed;
    }

    // The window the user pressed the key in: the one the key went to. A
    // dialog just opened has no focused child yet and takes the key itself;
    // the focus may then still name a window of another top-level window.
    static wxWindow* keyWindow(const wxKeyEvent& key)
    {
        if (auto* window = wxDynamicCast(key.GetEventObject(), wxWindow))
            return window;
        return wxWindow::FindFocus();
    }

    void leaveHelpMode()
    {
        if (!m_bHelpMode)
            return;
        m_bHelpMode = false;
        wxSetCursor(wxNullCursor);
    }

    bool m_bHelpMode = false;
};

CContextHelpKeys::CContextHelpKeys() : m_filter(std::make_unique<CFilter>()) {}

CContextHelpKeys::~CContextHelpKeys() = default;

bool CContextHelpKeys::IsHelpMode() const
{
    return m_filter->IsHelpMode();
}

} // namespace contexthelp
