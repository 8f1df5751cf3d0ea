// The HardWare Panel as a user reaches it: the service key Ctrl+Alt+Shift+H
// on the main frame opens it (a second press raises the one open); without
// a board its windows show the shadows, and real clicks open a chip dialog,
// a RAM editor page and the register dialog from it.
#include "app/controls/NumericEdit.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/ChipDlgs.h"
#include "app/hardware/HardwarePanelDlg.h"
#include "app/hardware/RamEditorDlg.h"
#include "app/hardware/ServiceDlgs.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <wx/grid.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

class HardwarePanelKey : public testsupport::CTraceShellTest
{
protected:
    void PressServiceKey()
    {
        m_frame->Raise();
        m_frame->SetFocus();
        wxUIActionSimulator sim;
        sim.MouseMove(testsupport::ScreenCentre(m_frame));
        PumpFor(100);
        sim.Char('H', wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT);
    }
};

TEST_F(HardwarePanelKey, TheServiceKeyOpensThePanelWhoseButtonsOpenItsWindows)
{
    ASSERT_EQ(m_frame->GetServicePanel(), nullptr);
    PressServiceKey();
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetServicePanel() && m_frame->GetServicePanel()->IsShownOnScreen(); }));
    CHardwarePanelDlg* panel = m_frame->GetServicePanel();
    EXPECT_EQ(panel->GetTitle(), "HardWare Panel");
    // Again: the same panel.
    PressServiceKey();
    PumpFor(300);
    EXPECT_EQ(m_frame->GetServicePanel(), panel);
    int panels = 0;
    for (wxWindow* w : wxTopLevelWindows)
        panels += dynamic_cast<CHardwarePanelDlg*>(w) ? 1 : 0;
    EXPECT_EQ(panels, 1);

    // Without a board the dialog shows the chip's shadow.
    CAnalyzerHardware& hw = m_app->GetApplication()->GetAnalyzerHardware();
    ASSERT_TRUE(hw.IsSimulationMode());
    hw.GetPort2Chip().SetTriggerAddress(0xABC);
    testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_PORT2_ANALYZER));
    CChipDlgBase* port2 = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        port2 = dynamic_cast<CChipDlgBase*>(panel->OpenChipDialog(CHardwarePanelDlg::IDC_PORT2_ANALYZER));
        return port2 && port2->IsShownOnScreen();
    }));
    EXPECT_EQ(port2->Field(CPort2AnalyzerChipDlg::IDC_TRIGGER)->GetValue(), "00000abc");

    testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_EXERCISER));
    CRamEditorDlg* editor = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* e = dynamic_cast<CRamEditorDlg*>(w); e && e->IsShownOnScreen())
                editor = e;
        return editor != nullptr;
    }));
    EXPECT_EQ(editor->GetTitle(), "Exerciser");
    EXPECT_EQ(editor->GetGrid()->GetNumberRows(), 256);
    testsupport::SaveWindowCapture(editor, "exerciser-ram-editor.png");

    testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_REGISTER));
    EXPECT_TRUE(PumpUntil([&] {
        wxDialog* reg = panel->OpenChipDialog(CHardwarePanelDlg::IDC_REGISTER);
        return reg && reg->IsShownOnScreen() && reg->GetTitle() == "Register";
    }));

    // Sampling without a board does nothing.
    testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_SAMPLING));
    PumpFor(300);
    EXPECT_EQ(panel->SamplingEditor(), nullptr);

    wxWeakRef<wxDialog> open = port2;
    panel->Close();
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->GetServicePanel() && !open; }));
}

} // namespace
