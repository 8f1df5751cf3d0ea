// Escape closes every dialog a user opens from the main frame: the menus'
// dialogs, those of the service keys, and the HardWare Panel's chip
// dialogs and RAM editors opened by real clicks on its buttons. Each is
// found on screen once it opens, sent a real Escape through the X server
// (with whatever focus the dialog gave itself) and must be gone after it.
#include "app/controls/NumericEdit.h"
#include "app/hardware/HardwarePanelDlg.h"
#include "app/hardware/RamEditorDlg.h"
#include "app/shell/MainFrame.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// How long a dialog may take to go after the Escape reached the X server.
constexpr int kEscapeCloseMs = 15000;

// What one opening did: the dialog that came (its title) and whether
// Escape took it away.
struct SEscaped
{
    bool opened = false;
    bool closed = false;
    wxString title;
};

// Runs open, finds the dialog it brought on screen, makes it the active
// window as a user's click would (the pointer over it), sends a real
// Escape and waits for the dialog to go. A dialog that stays is taken
// down, so that no test waits on it. Works for modal dialogs (the steps
// run on a timer inside their loop) and modeless ones alike.
SEscaped EscapeWhatOpens(const std::function<void()>& open)
{
    const std::set<wxWindow*> before(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    auto newDialog = [&before]() -> wxDialog* {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window);
                dialog && !before.count(window) && dialog->IsShownOnScreen())
                return dialog;
        return nullptr;
    };
    SEscaped result;
    wxWeakRef<wxDialog> dialog;
    enum class EPhase
    {
        Finding,
        Activating,
        Sent
    } phase = EPhase::Finding;
    const wxLongLong start = wxGetLocalTimeMillis();
    wxLongLong since = start;
    wxUIActionSimulator sim;
    testsupport::Stepper stepper([&] {
        const wxLongLong now = wxGetLocalTimeMillis();
        switch (phase) {
        case EPhase::Finding:
            if (wxDialog* found = newDialog()) {
                dialog = found;
                result.opened = true;
                result.title = found->GetTitle();
                sim.MouseMove(testsupport::ScreenCentre(found));
                found->Raise();
                phase = EPhase::Activating;
                since = now;
                return false;
            }
            return now - start > testsupport::kEventLimitMs;
        case EPhase::Activating:
            if (!dialog)
                return true;
            // On a display without a window manager the key goes to the
            // window under the pointer whether or not it says it is active.
            if (!dialog->IsActive() && now - since < 3000)
                return false;
            PumpFor(100);
            sim.Char(WXK_ESCAPE);
            phase = EPhase::Sent;
            since = wxGetLocalTimeMillis();
            return false;
        case EPhase::Sent:
            if (!dialog || !dialog->IsShown()) {
                result.closed = true;
                return true;
            }
            if (now - since < kEscapeCloseMs)
                return false;
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            else
                dialog->Destroy();
            return true;
        }
        return true;
    });
    open();
    PumpUntil([&] { return stepper.Done(); }, testsupport::kEventLimitMs + kEscapeCloseMs + 10000);
    // A modal dialog's caller returns once its loop ended.
    PumpUntil([&] { return !dialog || !dialog->IsShown(); });
    PumpFor(100);
    return result;
}

class DialogEscape : public testsupport::CScriptedShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CScriptedShellTest::SetUp();
        if (boxes)
            boxes->SetFallbackAnswer(IDOK);
    }

    // A key pressed over the main frame, as the service keys are.
    void PressOnFrame(int key, int modifiers)
    {
        m_frame->Raise();
        wxUIActionSimulator sim;
        sim.MouseMove(testsupport::ScreenCentre(m_frame));
        PumpFor(100);
        sim.Char(key, modifiers);
    }
};

TEST_F(DialogEscape, EveryDialogOfTheMenusAndServiceKeysClosesOnEscape)
{
    const int service = wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT;
    const struct
    {
        std::vector<wxString> menu;  // empty: the service key below
        int key;
    } cases[] = {
        {{"Help", "About Ostrelva..."}, 0},
        {{"Run", "Inrush Current Measurement"}, 0},
        {{"Run", "VBus Droop Measurement"}, 0},
        {{"Run", "Operating Current Measurement"}, 0},
        {{"Run", "VBus Measurement"}, 0},
        {{"Setting", "Protocol Errors"}, 0},
        {{"Setting", "Mnemonics"}, 0},
        {{"Setting", "Viewer Config"}, 0},
        {{"Setting", "Cache Memory"}, 0},
        {{"Tools", "Compare Files"}, 0},
        {{"Tools", "Display Setting..."}, 0},
        {{"Tools", "File Conversion"}, 0},
        {{"Utility", "Self Test"}, 0},
        {{}, 'S'},
        {{}, 'H'},
    };
    for (const auto& c : cases) {
        const std::string name = c.menu.empty() ? std::string("Ctrl+Alt+Shift+") + char(c.key)
                                                : std::string((c.menu[0] + " > " + c.menu[1]).utf8_str());
        SCOPED_TRACE(name);
        const SEscaped escaped = EscapeWhatOpens([&] {
            if (c.menu.empty())
                PressOnFrame(c.key, service);
            else
                EXPECT_TRUE(testsupport::ChooseMenu(m_frame, c.menu)) << "the entry is there and enabled";
        });
        ASSERT_TRUE(escaped.opened) << "no dialog came";
        EXPECT_TRUE(escaped.closed) << "Escape left \"" << escaped.title << "\" open";
    }
}

// The HardWare Panel's chip dialogs and RAM editors, each opened by a real
// click on the panel's button and closed by Escape; the panel stays, and
// goes by Escape last. Escape in a RAM editor's cell drops the edit and
// leaves the editor open.
TEST_F(DialogEscape, TheHardwarePanelsWindowsCloseOnEscapeAndTheCellEditKeepsItsEditor)
{
    PressOnFrame('H', wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetServicePanel() && m_frame->GetServicePanel()->IsShownOnScreen(); }));
    CHardwarePanelDlg* panel = m_frame->GetServicePanel();

    // A cell of the Exerciser editor opened by a click: Escape takes the
    // edit away, not the editor.
    testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_EXERCISER));
    CRamEditorDlg* editor = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* e = dynamic_cast<CRamEditorDlg*>(w); e && e->IsShownOnScreen())
                editor = e;
        return editor != nullptr;
    }));
    wxGrid* grid = editor->GetGrid();
    const int col = editor->Model().AddressColumns();
    wxRect rect = grid->CellToRect(0, col);
    rect.SetPosition(grid->CalcScrolledPosition(rect.GetPosition()));
    testsupport::ClickAtScreen(
        grid->GetGridWindow()->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return editor->OpenEditor() && editor->OpenEditor()->HasFocus(); }));
    wxWeakRef<wxDialog> editorRef(editor);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !editorRef || editor->OpenEditor() == nullptr; }));
    PumpFor(300);
    ASSERT_TRUE(editorRef) << "Escape in the cell closed the editor";
    EXPECT_TRUE(editor->IsShown());
    editor->Close();
    ASSERT_TRUE(PumpUntil([&] { return !editorRef; }));

    const int buttons[] = {
        CHardwarePanelDlg::IDC_PORT1_ANALYZER, CHardwarePanelDlg::IDC_PORT2_ANALYZER,
        CHardwarePanelDlg::IDC_PERFORMANCE_ANALYZER, CHardwarePanelDlg::IDC_TIMING_ANALYZER,
        CHardwarePanelDlg::IDC_INRUSH_CURRENT, CHardwarePanelDlg::IDC_SERIAL_EEPROM,
        CHardwarePanelDlg::IDC_REGISTER, CHardwarePanelDlg::IDC_GENERAL_SETTINGS,
        CHardwarePanelDlg::IDC_PORT1_PACKETS, CHardwarePanelDlg::IDC_SEQUENCER_STATE,
        CHardwarePanelDlg::IDC_SEQUENCER_EVENT, CHardwarePanelDlg::IDC_EXERCISER,
        CHardwarePanelDlg::IDC_INRUSH_RAM, CHardwarePanelDlg::IDC_TIMING_RAM,
        CHardwarePanelDlg::IDC_PA_EVENT, CHardwarePanelDlg::IDC_PA_PACKET,
        CHardwarePanelDlg::IDC_PA_TRANSACTION, CHardwarePanelDlg::IDC_PORT2_PACKETS,
        CHardwarePanelDlg::IDC_PORT2_SEQUENCER,
    };
    for (const int id : buttons) {
        wxWindow* button = panel->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        SCOPED_TRACE(std::string(button->GetLabel().utf8_str()));
        const SEscaped escaped = EscapeWhatOpens([&] { testsupport::ClickControl(button); });
        ASSERT_TRUE(escaped.opened) << "no window came";
        EXPECT_TRUE(escaped.closed) << "Escape left \"" << escaped.title << "\" open";
        ASSERT_EQ(m_frame->GetServicePanel(), panel) << "the panel went with it";
    }

    wxWeakRef<wxDialog> panelRef(panel);
    panel->Raise();
    wxUIActionSimulator sim;
    sim.MouseMove(testsupport::ScreenCentre(panel));
    PumpUntil([&] { return panel->IsActive(); }, 3000);
    PumpFor(100);
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !panelRef; }, kEscapeCloseMs)) << "Escape left the panel open";
    if (panelRef)
        panel->Close();
}

} // namespace
