// The program editor as a device-emulation entry's editor (editor kind 1),
// in a small owner of the test's own that holds two command entries, keeps
// the data-toggle mode the editor tells it (message 1193) and switches the
// editor between the entries' programs: items come from the transaction
// popup alone; button 2563 opens the data-toggle menu (1037), whose
// entries are tried by real clicks and keys.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/viewer/ViewerPane.h"
#include "support/FrameCommands.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

namespace {

// The owner: the page's settings (a device-emulation program) and two
// command entries, each with its own program; the data-toggle mode the
// editor tells is stored in the entry and the settings, then the program
// is re-timed.
class CEmulationOwner : public wxPanel
{
public:
    explicit CEmulationOwner(wxWindow* parent) : wxPanel(parent, wxID_ANY)
    {
        settings.m_bDeviceEmulation = 1;
        settings.SetExerciserSpeed(1);
        for (auto& entry : entries)
            entry = std::make_unique<CAnalPrjSettings>();
        pane = new CExrProgramPane(nullptr, &settings.m_transfers, &settings.m_exrProgram, &settings.m_endpoints);
        pane->SetEditorKind(1);
        pane->AttachProgram(&settings.m_transfers, &settings);
        pane->Create(592, this);
        pane->SetViewerKind(101);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            pane->SetSize(0, 0, event.GetSize().x, event.GetSize().y);
        });
        Bind(EVT_EXR_TOGGLE_MODE, [this](wxCommandEvent& event) {
            messages.push_back({event.GetId(), event.GetInt()});
            entries[current]->m_bAutoToggle = static_cast<DWORD>(event.GetInt());
            settings.m_bAutoToggle = static_cast<DWORD>(event.GetInt());
            pane->RetimeProgram(TRUE);
        });
    }
    // The editor's rows point into the settings below, which go before the
    // window's children would: the editor goes first.
    ~CEmulationOwner() override { DestroyChildren(); }
    // The user picks another entry: the one left takes the editor's
    // program, the editor takes the new one's.
    void ShowEntry(int index)
    {
        pane->LoadCommandProgram(entries[current].get(), TRUE);
        current = index;
        pane->LoadCommandProgram(entries[current].get(), FALSE);
        settings.m_bAutoToggle = entries[current]->m_bAutoToggle;
    }

    CAnalPrjSettings settings;
    std::unique_ptr<CAnalPrjSettings> entries[2];
    int current = 0;
    CExrProgramPane* pane = nullptr;
    std::vector<std::pair<int, int>> messages;
};

class EmulationProgramEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Command Entries", wxPoint(30, 30), wxSize(1100, 600));
        m_owner = new CEmulationOwner(m_frame);
        m_frame->Show();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Pane().GetCanvas() && Pane().GetCanvas()->IsShownOnScreen(); }));
        testsupport::PumpFor(150);
    }
    void TearDown() override
    {
        if (m_frame) {
            EXPECT_TRUE(testsupport::DestroyAndWait(m_frame));
        }
    }
    CExrProgramPane& Pane() { return *m_owner->pane; }
    CTransferList& Program() { return m_owner->settings.m_transfers; }
    // A real click on a toolbar button, then keys into the menu it opens;
    // the entries shown ("-" a separator; "(off)" after a disabled one, "*"
    // after a checked one).
    std::vector<std::string> UseButton(int id, const std::vector<int>& keys)
    {
        std::vector<std::string> shown;
        wxWindow* button = Pane().GetControl(id);
        EXPECT_NE(button, nullptr);
        if (!button)
            return shown;
        const wxRect r = button->GetRect();
        testsupport::UseDropDownMenu(&Pane(), wxPoint(r.x + r.width / 2, r.y + r.height / 2), [&](wxMenu* menu) {
            if (menu)
                for (wxMenuItem* item : menu->GetMenuItems()) {
                    if (item->IsSeparator()) {
                        shown.push_back("-");
                        continue;
                    }
                    std::string text = item->GetItemLabelText().ToStdString();
                    if (!item->IsEnabled())
                        text += " (off)";
                    if (item->IsCheckable() && item->IsChecked())
                        text += " *";
                    shown.push_back(text);
                }
            return keys;
        });
        return shown;
    }
    // The PID of the data packet of the first transfer's only transaction.
    int DataPid()
    {
        CUSBTransfer* t = Program().GetAt(0);
        CUSBTransaction* x = t && t->GetSplitCount() ? t->GetSplitAt(0)->GetTransactionAt(0) : nullptr;
        for (int i = 0; x && i < x->GetPacketCount(); ++i) {
            const int pid = x->GetPacketAt(i)->GetPid();
            if (pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1)
                return pid;
        }
        return -1;
    }

    wxFrame* m_frame = nullptr;
    CEmulationOwner* m_owner = nullptr;
};

TEST_F(EmulationProgramEditor, ItemsComeFromTheTransactionPopupAlone)
{
    for (int id : {CExrProgramPane::IdPacketPopup, CExrProgramPane::IdEventPopup, CExrProgramPane::IdSplitPopup,
                   CExrProgramPane::IdTransferPopup, CExrProgramPane::IdViewToggle})
        EXPECT_FALSE(Pane().GetControl(id)->IsEnabled()) << id;
    ASSERT_TRUE(Pane().GetControl(CExrProgramPane::IdTransactionPopup)->IsEnabled());
    wxWindow* toggle = Pane().GetControl(CViewerPane::kFullViewButton);
    ASSERT_TRUE(toggle->IsEnabled());
    EXPECT_EQ(toggle->GetToolTipText(), CExrProgramPane::kToggleTip);

    // Full speed: the first five transactions, through SETUP.
    const auto shown = UseButton(CExrProgramPane::IdTransactionPopup, {WXK_DOWN, WXK_DOWN, WXK_RETURN});
    EXPECT_EQ(shown, (std::vector<std::string>{"BULK IN", "BULK OUT", "ISO IN", "ISO OUT", "SETUP"}));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Program().GetCount() == 1; }));
    EXPECT_EQ(Program().GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetType(), 1) << "BULK OUT";
    EXPECT_FALSE(Pane().IsFullScreen()) << "button 2563 is no full-screen button here";
}

TEST_F(EmulationProgramEditor, ToggleMenuTellsTheOwnerTheModeAndGraysTheChecksWhileAutomatic)
{
    Pane().SetRepeatCount(1);
    UseButton(CExrProgramPane::IdTransactionPopup, {WXK_DOWN, WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Program().GetCount() == 1; }));

    auto shown = UseButton(CViewerPane::kFullViewButton, {WXK_DOWN, WXK_RETURN});
    EXPECT_EQ(shown, (std::vector<std::string>{"Auto Toggle", "Manual Toggle *", "-", "Check Data Toggles",
                                               "Correct Data Toggles Based On"}));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return m_owner->messages.size() == 1; }));
    EXPECT_EQ(m_owner->messages[0], std::make_pair(CExrProgramPane::kToggleModeMessage, 1));
    EXPECT_EQ(m_owner->settings.m_bAutoToggle, 1u);
    EXPECT_EQ(m_owner->entries[0]->m_bAutoToggle, 1u);

    shown = UseButton(CViewerPane::kFullViewButton, {WXK_DOWN, WXK_DOWN, WXK_RETURN});
    EXPECT_EQ(shown, (std::vector<std::string>{"Auto Toggle *", "Manual Toggle", "-", "Check Data Toggles (off)",
                                               "Correct Data Toggles Based On (off)"}));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return m_owner->messages.size() == 2; }));
    EXPECT_EQ(m_owner->messages[1], std::make_pair(CExrProgramPane::kToggleModeMessage, 0));
    EXPECT_EQ(m_owner->settings.m_bAutoToggle, 0u);
}

TEST_F(EmulationProgramEditor, CorrectionFromTheToggleMenuSetsTheFirstDataPacket)
{
    UseButton(CExrProgramPane::IdTransactionPopup, {WXK_DOWN, WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Program().GetCount() == 1; }));
    const int before = DataPid();
    ASSERT_TRUE(before == CUSBPacket::PidData0 || before == CUSBPacket::PidData1) << before;
    // "Correct Data Toggles Based On" > "Data0" or "Data1", the other one.
    std::vector<int> keys = {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RIGHT};
    if (before == CUSBPacket::PidData0)
        keys.push_back(WXK_DOWN);
    keys.push_back(WXK_RETURN);
    UseButton(CViewerPane::kFullViewButton, keys);
    const int wanted = before == CUSBPacket::PidData0 ? CUSBPacket::PidData1 : CUSBPacket::PidData0;
    EXPECT_TRUE(testsupport::PumpUntil([&] { return DataPid() == wanted; })) << DataPid();
    EXPECT_TRUE(m_owner->messages.empty());
}

// Switching entries: each keeps its own program and speed, and the steps
// recorded on one entry's program are not undone on another's.
TEST_F(EmulationProgramEditor, EntriesKeepTheirProgramsAndUndoStaysWithItsEntry)
{
    // Entry 1: two transfers at low speed.
    CAnalPrjSettings& second = *m_owner->entries[1];
    second.SetExerciserSpeed(2);
    for (int i = 0; i < 2; ++i)
        second.m_transfers.AddNew();
    const int secondCount = second.m_transfers.GetCount();

    UseButton(CExrProgramPane::IdTransactionPopup, {WXK_DOWN, WXK_RETURN});
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Program().GetCount() == 1; }));
    ASSERT_TRUE(Pane().GetControl(CExrProgramPane::IdUndo)->IsEnabled());

    m_owner->ShowEntry(1);
    testsupport::PumpFor(100);
    EXPECT_EQ(m_owner->entries[0]->m_transfers.GetCount(), 1) << "the entry left took the program";
    ASSERT_EQ(Program().GetCount(), secondCount);
    EXPECT_EQ(m_owner->settings.GetExerciserSpeed(), 2);
    auto* speed = dynamic_cast<wxChoice*>(Pane().GetControl(CViewerPane::IdSpeedCombo));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->GetSelection(), 1) << "Full/Low Speed";
    EXPECT_FALSE(Pane().GetControl(CExrProgramPane::IdUndo)->IsEnabled());
    Pane().GetCanvas()->SetFocus();
    testsupport::PumpUntil([&] { return Pane().GetCanvas()->HasFocus(); });
    wxUIActionSimulator sim;
    sim.Char('Z', wxMOD_CONTROL);
    testsupport::PumpFor(200);
    EXPECT_EQ(Program().GetCount(), secondCount) << "Ctrl+Z undid the other entry's step here";

    m_owner->ShowEntry(0);
    testsupport::PumpFor(100);
    ASSERT_EQ(Program().GetCount(), 1);
    EXPECT_EQ(Program().GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetType(), 0) << "BULK IN";
    EXPECT_EQ(m_owner->entries[1]->m_transfers.GetCount(), secondCount);
    EXPECT_EQ(speed->GetSelection(), 1);
}

} // namespace
