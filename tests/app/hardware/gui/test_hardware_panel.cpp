// The HardWare Panel and the windows it opens, on a simulated board, as a
// user meets them: real clicks on the panel's buttons open each chip
// dialog, the RAM editors (the port-2 ones modal), the Serial EEPROM,
// Register and General Settings dialogs; "&Dump" fills the fields, which
// are read back; a click in the RAM editor's grid opens the cell editor,
// typed digits go into the image and the arrow keys move along the cells;
// a right click opens the panel's menu.
#include "app/controls/NumericEdit.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/ChipDlgs.h"
#include "app/hardware/HardwarePanelDlg.h"
#include "app/hardware/HardwarePanelHost.h"
#include "app/hardware/RamEditorDlg.h"
#include "app/hardware/SerialEepromDlg.h"
#include "app/hardware/ServiceDlgs.h"
#include "platform/MessageBox.h"

#include "../HwTestSupport.h"
#include "support/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <regex>

namespace {

using namespace hwtest;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::ScreenCentre;

// Works the hardware panel and the windows it opens by real clicks and keys on a simulated USB
// board. The fixture joins the board, the analyzer object and the panel, and each test goes from a
// panel button to the window it opens, acts there and compares the fields with the analyzer's
// images, the board's memory or its log of accesses. Windows appear and input arrives only while
// events are pumped, so nearly every step is followed by a wait. Modal windows and the popup menu
// are handled by functions that run while they are open.
void ClickAt(const wxPoint& at, int button = wxMOUSE_BTN_LEFT)
{
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpUntil([&] { return wxGetMousePosition() == at; });
    sim.MouseClick(button);
}

// A failed ASSERT leaves only this function: the test is marked as failed, but the caller goes on
// after the click that was not made.
void HardwarePanelClick(wxWindow* window)
{
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    ClickAt(ScreenCentre(window));
}

// The top-level RAM editor titled so (null when none is open).
CRamEditorDlg* RamEditor(const wxString& title)
{
    // Searches the top-level windows because the panel is not asked for these editors. IsShown
    // leaves out an editor that is closed but not yet deleted.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* editor = dynamic_cast<CRamEditorDlg*>(w); editor && editor->GetTitle() == title && editor->IsShown())
            return editor;
    return nullptr;
}

// Answers the panel's questions from plain fields, which a test sets before it clicks.
class PanelHost : public IHardwarePanelHost
{
public:
    int speed = 0;
    // Not owned; the test that sets it keeps the page.
    CHwRam* sampling = nullptr;
    // Counts the calls, so that a test can tell whether the panel asked for a page at all.
    int samplingReads = 0;
    std::string dataDir;
    std::string testDir;
    int GetRunSpeed() const override { return speed; }
    int GetRequiredHardwareMode() const override { return 0; }
    CHwRam* ReadSamplingPage() override
    {
        ++samplingReads;
        return sampling;
    }
    int GetBoardType() const override { return 2; }
    int GetBoardVariant() const override { return 0; }
    std::string GetLowLevelTestDir() const override { return testDir; }
    std::string GetUserDataDir() const override { return dataDir; }
};

// A fresh board, analyzer and panel for each test. The analyzer keeps a pointer to the board's
// interface, so the board is declared before it and destroyed after it.
class HardwarePanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.Ready());
        hw.SetInterface(&board.Interface());
        // Waits asked of the fake clock are written down and return at once.
        hw.SetHost(nullptr, &board.Clock());
        hw.SetSimulationMode(FALSE);
        // Has to be set before the Register dialog opens, which takes its file path from this
        // folder.
        host.dataDir = folder.Root();
        panel = new CHardwarePanelDlg(nullptr, hw, &host);
        ASSERT_TRUE(PumpUntil([&] { return panel->IsShownOnScreen(); }));
        PumpFor(100);
    }
    void TearDown() override
    {
        // Null when the test has closed the panel itself.
        if (panel)
            testsupport::DestroyAndWait(panel);
        // Collects editors and chip dialogs that are still open. wxWidgets puts off deleting a
        // top-level window, so the list can be walked while Destroy is called.
        for (wxWindow* w : wxTopLevelWindows)
            if (dynamic_cast<CRamEditorDlg*>(w) || dynamic_cast<CChipDlgBase*>(w))
                w->Destroy();
        // Gives the put-off deletions time to run while the analyzer and the board still exist.
        PumpFor(100);
    }
    wxWindow* Button(int id) { return panel->FindWindow(id); }
    // Clicks a chip button and waits for its dialog.
    template <class Dlg>
    Dlg* OpenChip(int id)
    {
        HardwarePanelClick(Button(id));
        Dlg* dialog = nullptr;
        PumpUntil([&] {
            // The panel is asked anew on each turn, because the click is handled only while events
            // are pumped.
            dialog = dynamic_cast<Dlg*>(panel->OpenChipDialog(id));
            return dialog && dialog->IsShownOnScreen();
        });
        // When the wait runs out this is null or a dialog not yet on the screen; callers check for
        // null before they use it.
        return dialog;
    }
    wxString FieldText(CChipDlgBase* dialog, int id) { return dialog->Field(id)->GetValue(); }

    testsupport::TempFolder folder;
    UsbBoard board;
    CAnalyzerHardware hw;
    PanelHost host;
    // Not deleted by the fixture's destructor: TearDown destroys it, or the test closes it and
    // sets this to null.
    CHardwarePanelDlg* panel = nullptr;
};

TEST_F(HardwarePanel, ChipButtonsOpenTheirDialogsAndDumpFillsTheFields)
{
    EXPECT_EQ(panel->GetTitle(), "HardWare Panel");
    // Port 1: the window registers as read back.
    board.Core().Poke(4, 128, {0x21, 0x43, 0x65, 0x01, 0x33, 0x01, 0x00, 0x00, 0x01});
    auto* port1 = OpenChip<CPort1AnalyzerChipDlg>(CHardwarePanelDlg::IDC_PORT1_ANALYZER);
    ASSERT_NE(port1, nullptr);
    EXPECT_EQ(port1->GetTitle(), "Port1 Analyzer Chip");
    HardwarePanelClick(port1->FindWindow(CChipDlgBase::IDC_DUMP));
    // The low byte comes first: 21 43 65 01 on the board reads 01654321.
    EXPECT_TRUE(PumpUntil([&] { return FieldText(port1, CPort1AnalyzerChipDlg::IDC_TRIGGER) == "01654321"; }))
        << FieldText(port1, CPort1AnalyzerChipDlg::IDC_TRIGGER);
    // The next four bytes, 33 01 00 00, in the same order.
    EXPECT_EQ(FieldText(port1, CPort1AnalyzerChipDlg::IDC_OFFSET), "00000133");
    EXPECT_EQ(port1->Label(CPort1AnalyzerChipDlg::IDC_ROLL_OVER)->GetLabel(), "Roll Overed");
    const wxString triggered = port1->Label(CPort1AnalyzerChipDlg::IDC_TRIGGERED)->GetLabel();
    EXPECT_TRUE(triggered == "Triggered" || triggered == "Not Triggered") << triggered;

    // A second click replaces the dialog.
    wxWeakRef<wxDialog> first = port1;
    auto* again = OpenChip<CPort1AnalyzerChipDlg>(CHardwarePanelDlg::IDC_PORT1_ANALYZER);
    ASSERT_NE(again, nullptr);
    // The weak reference turns null when the old dialog is deleted. From here on port1 points to a
    // deleted window and must not be used.
    EXPECT_TRUE(PumpUntil([&] { return !first; }));

    auto* chip2 = OpenChip<CChip2Dlg>(CHardwarePanelDlg::IDC_PERFORMANCE_ANALYZER);
    ASSERT_NE(chip2, nullptr);
    HardwarePanelClick(chip2->FindWindow(CChipDlgBase::IDC_DUMP));
    // The fields may well show the expected text already, so there is no change to wait for and a
    // fixed time is given.
    PumpFor(300);
    EXPECT_EQ(FieldText(chip2, CChip2Dlg::kCountIds[4]), "00000000");
    EXPECT_EQ(FieldText(chip2, CChip2Dlg::kCountIds[5]), "00000000");
    // The expected text is taken from the chip object after the dump, so the check is that the
    // field shows what the chip read.
    EXPECT_EQ(FieldText(chip2, CChip2Dlg::kCountIds[0]), wxString::Format("%08x", hw.GetChip2().GetCount(0)));

    auto* port2 = OpenChip<CPort2AnalyzerChipDlg>(CHardwarePanelDlg::IDC_PORT2_ANALYZER);
    ASSERT_NE(port2, nullptr);
    HardwarePanelClick(port2->FindWindow(CChipDlgBase::IDC_DUMP));
    PumpFor(300);
    EXPECT_EQ(FieldText(port2, CPort2AnalyzerChipDlg::IDC_TRIGGER),
              wxString::Format("%08x", hw.GetPort2Chip().GetTriggerAddress()));

    auto* timing = OpenChip<CTimingAnalyzerChipDlg>(CHardwarePanelDlg::IDC_TIMING_ANALYZER);
    ASSERT_NE(timing, nullptr);
    HardwarePanelClick(timing->FindWindow(CChipDlgBase::IDC_DUMP));
    PumpFor(300);
    EXPECT_EQ(FieldText(timing, CTimingAnalyzerChipDlg::IDC_CLOCK_RATIO),
              wxString::Format("%04x", hw.GetTimingChip().GetClockRatio()));

    hw.GetCurrentChip().SetMode(0);
    auto* inrush = OpenChip<CInrushCurrentChipDlg>(CHardwarePanelDlg::IDC_INRUSH_CURRENT);
    ASSERT_NE(inrush, nullptr);
    HardwarePanelClick(inrush->FindWindow(CChipDlgBase::IDC_DUMP));
    PumpFor(300);
    // Only the width and the start of the label are checked, which leaves the state of the current
    // measurement open.
    EXPECT_EQ(FieldText(inrush, CInrushCurrentChipDlg::IDC_SUSPEND).size(), 2u);
    EXPECT_TRUE(inrush->Label(CInrushCurrentChipDlg::IDC_INRUSH_READY)->GetLabel().StartsWith("Inrush Current Is"));
    testsupport::SaveWindowCapture(inrush, "inrush-chip-dialog.png");

    // Closing the panel closes them.
    wxWeakRef<wxDialog> open = chip2;
    panel->Close();
    // The panel is on its way to deletion; TearDown would otherwise destroy it a second time.
    panel = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return !open; }));
}

TEST_F(HardwarePanel, TypedPeMaskIsProgrammedInvertedAsRunsWriteIt)
{
    auto* port1 = OpenChip<CPort1AnalyzerChipDlg>(CHardwarePanelDlg::IDC_PORT1_ANALYZER);
    ASSERT_NE(port1, nullptr);
    CNumericEdit* mask = port1->Field(CPort1AnalyzerChipDlg::IDC_PE_MASK);
    HardwarePanelClick(mask);
    ASSERT_TRUE(PumpUntil([&] { return mask->HasFocus(); }));
    mask->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("f0");
    // Typing alone brings the mask into the chip object; the board gets it only with Program.
    ASSERT_TRUE(PumpUntil([&] { return hw.GetPort1Chip().GetPeMask() == 0xF0; })) << mask->GetValue();
    // Drops the accesses made so far, so that the first entries below belong to Program.
    board.Core().ClearLog();
    HardwarePanelClick(port1->FindWindow(CChipDlgBase::IDC_PROGRAM));
    ASSERT_TRUE(PumpUntil([&] { return !board.Core().Log().empty(); }));
    // The wait above ends with the first access; this lets the rest follow before the log is
    // copied.
    PumpFor(200);
    const Lines log = board.Core().LogText();
    // Stops the test before the two entries are read from a log that is too short.
    ASSERT_GE(log.size(), 2u);
    // The mask 00F0 inverted over 16 bits is FF0F; its low byte goes to address 2 and its high
    // byte to address 3.
    EXPECT_EQ(log[0], "write (10, 2) 0F");
    EXPECT_EQ(log[1], "write (10, 3) FF");
}

TEST_F(HardwarePanel, RamEditorShowsAPageAndTypedDigitsGoIntoTheImage)
{
    HardwarePanelClick(Button(CHardwarePanelDlg::IDC_SEQUENCER_EVENT));
    CRamEditorDlg* editor = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (editor = RamEditor("Sequencer Event")) && editor->IsShownOnScreen(); }));
    wxGrid* grid = editor->GetGrid();
    EXPECT_EQ(grid->GetNumberRows(), 256);
    EXPECT_EQ(grid->GetNumberCols(), 8);
    EXPECT_EQ(grid->GetColLabelValue(4), "N. S.");
    // Cleared once the editor is open, so that the later check for an empty log covers the editing
    // alone.
    board.Core().ClearLog();

    // A click on row 3's "N. S." cell opens the binary editor over it.
    auto cellCentre = [grid](int row, int col) {
        // CellToRect ignores scrolling; CalcScrolledPosition corrects for it before the point is
        // turned into screen coordinates.
        wxRect rect = grid->CellToRect(row, col);
        rect.SetPosition(grid->CalcScrolledPosition(rect.GetPosition()));
        return grid->GetGridWindow()->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    };
    ClickAt(cellCentre(2, 4));
    ASSERT_TRUE(PumpUntil([&] { return editor->OpenEditor() && editor->OpenEditor()->HasFocus(); }))
        << (editor->OpenEditor() ? "open" : "closed") << " " << editor->PendingRow();
    // The pending row counts from 1, so grid row 2 is 3, while the pending column is the grid's
    // own index.
    EXPECT_EQ(editor->PendingRow(), 3);
    EXPECT_EQ(editor->PendingCol(), 4);
    // The column is still shown in radix 2, which is why the binary editor opens.
    EXPECT_EQ(editor->OpenEditor()->GetId(), CRamEditorDlg::IDC_BIN_EDIT);
    wxUIActionSimulator sim;
    editor->OpenEditor()->SelectAll();
    sim.Text("11");
    PumpFor(100);
    // The down arrow commits the cell and goes on to the next one.
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return editor->PendingCol() == 5; }))
        << editor->PendingRow() << "," << editor->PendingCol() << " "
        << (editor->OpenEditor() ? editor->OpenEditor()->GetValue() : wxString("none")) << " "
        << int(hw.GetSequencerEvents().GetBuffer()[2]);
    // The arrow moved from column 4 to column 5 within the same record, not to the record below.
    EXPECT_EQ(editor->PendingRow(), 3);
    // Binary 11 is 3, and the field begins at bit 3 of its byte: 3 shifted left by 3 is 0x18.
    EXPECT_EQ(hw.GetSequencerEvents().GetBuffer()[2], 0x18);
    EXPECT_EQ(grid->GetCellValue(2, 4), "00011");
    sim.Char(WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return editor->PendingCol() == 4; }));
    // Nothing of it reached the board.
    EXPECT_TRUE(board.Core().Log().empty());

    // A double-click on a column's header turns its radix: 2 -> 16.
    sim.Char(WXK_ESCAPE);
    {
        // The header's point takes its x from a cell of the column and its y from the middle of
        // the label window.
        wxRect rect = grid->CellToRect(0, 4);
        rect.SetPosition(grid->CalcScrolledPosition(rect.GetPosition()));
        wxWindow* labels = grid->GetGridColLabelWindow();
        const wxPoint at = labels->ClientToScreen(wxPoint(rect.x + rect.width / 2, labels->GetClientSize().y / 2));
        sim.MouseMove(at);
        PumpUntil([&] { return wxGetMousePosition() == at; });
        sim.MouseDblClick();
    }
    ASSERT_TRUE(PumpUntil([&] { return editor->Model().Column(4).radix == 16; }));
    // The value is still 3; only the way it is written has changed from 00011.
    EXPECT_EQ(grid->GetCellValue(2, 4), "03");

    // "&Next" shows the second page.
    HardwarePanelClick(editor->FindWindow(CRamEditorDlg::IDC_NEXT));
    // Pages count from 0 and hold 256 rows, so grid row 0 now shows record 256.
    ASSERT_TRUE(PumpUntil([&] { return editor->Model().CurrentPage() == 1; }));
    EXPECT_EQ(grid->GetCellValue(0, 3), "00");
    EXPECT_EQ(grid->GetCellValue(0, 2), "1");  // record 256: Ev 0001
    testsupport::SaveWindowCapture(editor, "ram-editor.png");

    // "&Program" of All writes the image and tells the time.
    platform::ScriptedMessageBoxes boxes;
    HardwarePanelClick(editor->FindWindow(CRamEditorDlg::IDC_PROGRAM));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Requests().empty(); }));
    // The time varies from run to run, so only its form is checked: digits, a point and three
    // decimals, such as 0.012.
    EXPECT_TRUE(std::regex_match(boxes.Last().text, std::regex("[0-9]+\\.[0-9]{3}"))) << boxes.Last().text;
    // The byte edited above, read from the board's memory, where nothing had been written before
    // Program.
    EXPECT_EQ(board.Core().Memory(2, 2, 1), Bytes({0x18}));
}

TEST_F(HardwarePanel, PortTwoEditorsAreModalWithTheirTitles)
{
    for (auto [id, title] : {std::pair{CHardwarePanelDlg::IDC_PORT2_PACKETS, "Analyzer2 Packets RAM"},
                             std::pair{CHardwarePanelDlg::IDC_PORT2_SEQUENCER, "Analyzer2 Sequencer RAM"}}) {
        wxString shown;
        int rows = 0;
        // A plain copy, because a lambda cannot capture a structured binding in C++17.
        const int button = id;
        EXPECT_TRUE(testsupport::WithModalDialog<CRamEditorDlg>(
            [&](CRamEditorDlg& editor) {
                // Copied out while the dialog is open, since the editor is not available after the
                // call.
                shown = editor.GetTitle();
                rows = editor.GetGrid()->GetNumberRows();
            },
            [&] { HardwarePanelClick(Button(button)); }))
            << title;
        EXPECT_EQ(shown, title);
        EXPECT_EQ(rows, 256);
    }
}

TEST_F(HardwarePanel, SerialEepromRegisterAndGeneralSettingsOpenFromTheirButtons)
{
    HardwarePanelClick(Button(CHardwarePanelDlg::IDC_SERIAL_EEPROM));
    CSerialEepromDlg* eeprom = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        eeprom = dynamic_cast<CSerialEepromDlg*>(panel->OpenChipDialog(CHardwarePanelDlg::IDC_SERIAL_EEPROM));
        return eeprom && eeprom->IsShownOnScreen();
    }));
    HardwarePanelClick(eeprom->FindWindow(CSerialEepromDlg::IDC_DUMP));
    EXPECT_TRUE(PumpUntil([&] { return !eeprom->GetGrid()->GetCellValue(0, 0).empty(); }));

    // The two bytes the Register dialog is to find at the start of memory 3.
    board.Core().SetMemory(3, 0, {0xDE, 0xAD});
    HardwarePanelClick(Button(CHardwarePanelDlg::IDC_REGISTER));
    CRegisterDlg* reg = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        reg = dynamic_cast<CRegisterDlg*>(panel->OpenChipDialog(CHardwarePanelDlg::IDC_REGISTER));
        return reg && reg->IsShownOnScreen();
    }));
    auto* memSel = dynamic_cast<wxTextCtrl*>(reg->FindWindow(CRegisterDlg::IDC_MEM_SEL));
    auto* length = dynamic_cast<wxTextCtrl*>(reg->FindWindow(CRegisterDlg::IDC_LENGTH));
    auto* inFile = dynamic_cast<wxTextCtrl*>(reg->FindWindow(CRegisterDlg::IDC_IN_FILE));
    EXPECT_EQ(inFile->GetValue(), folder.Path("TestInFile.txt"));
    // ChangeValue sends no text event, so the dialog has to take both fields from the controls
    // when Read is clicked.
    memSel->ChangeValue("03");
    length->ChangeValue("2");
    HardwarePanelClick(reg->FindWindow(CRegisterDlg::IDC_READ));
    auto* listing = dynamic_cast<wxTextCtrl*>(reg->FindWindow(CRegisterDlg::IDC_LISTING));
    ASSERT_TRUE(PumpUntil([&] { return !listing->GetValue().empty(); }));
    // One listing line: the address 0000, then the two bytes in lower case.
    EXPECT_NE(listing->GetValue().Find("0000       de  ad"), wxNOT_FOUND) << listing->GetValue();

    // General Settings is modal: a click on External Clock sets the bit in
    // memory only; Dump shows the board's word again.
    hw.SetRunBits(0xFFFFFF, 0);
    // Puts a word of zeros on the board, so that Dump has a cleared bit to bring back.
    hw.WriteRunControl();
    // Both start as the opposite of what is expected, so the checks fail if the dialog's function
    // never runs.
    bool checkedAfterClick = false, checkedAfterDump = true;
    wxString word;
    EXPECT_TRUE(testsupport::WithModalDialog<CGeneralSettingsDlg>(
        [&](CGeneralSettingsDlg& dialog) {
            auto* external = dynamic_cast<wxCheckBox*>(dialog.FindWindow(CGeneralSettingsDlg::IDC_EXTERNAL_CLOCK));
            HardwarePanelClick(external);
            PumpUntil([&] { return external->GetValue(); });
            // Read before Dump, which replaces the word in memory with the board's.
            checkedAfterClick = (hw.GetRunControlWord() & 0x20) != 0;
            HardwarePanelClick(dialog.FindWindow(CGeneralSettingsDlg::IDC_DUMP));
            // The board never got the bit, so the dump takes the tick away again.
            PumpUntil([&] { return !external->GetValue(); });
            checkedAfterDump = external->GetValue();
            word = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CGeneralSettingsDlg::IDC_WORD))->GetValue();
        },
        [&] { HardwarePanelClick(Button(CHardwarePanelDlg::IDC_GENERAL_SETTINGS)); }));
    EXPECT_TRUE(checkedAfterClick);
    EXPECT_FALSE(checkedAfterDump);
    // One character for each of the 24 bits in the mask 0xFFFFFF.
    EXPECT_EQ(word.size(), 24u);
    EXPECT_EQ(word.Last(), '0');
}

TEST_F(HardwarePanel, RightClickOpensTheMenuOfChipsAndRams)
{
    wxMenu* menu = nullptr;
    panel->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        // Keeps the first menu that opens, so a submenu opening later does not replace it.
        if (!menu)
            menu = e.GetMenu();
        // Lets the event go on to the other handlers.
        e.Skip();
    });
    // An open popup menu holds up the code that showed it, so closing it is left to a stepper set
    // up before the click.
    testsupport::Stepper closer([&] {
        if (!menu)
            return false;
        PumpFor(200);
        gtk_menu_popdown(GTK_MENU(menu->m_menu));
        return true;
    });
    const wxRect client = panel->GetClientRect();
    // Two pixels inside the lower right corner, to hit the panel itself and not one of its
    // buttons.
    ClickAt(panel->ClientToScreen(wxPoint(client.GetRight() - 2, client.GetBottom() - 2)), wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return closer.Done(); }));
    // The labels are read from a menu built for this purpose, which belongs to the caller and is
    // deleted below; the one that popped up is not touched after it closes.
    wxMenu* sample = CHardwarePanelDlg::BuildContextMenu();
    std::vector<wxString> labels;
    for (wxMenuItem* item : sample->GetMenuItems())
        labels.push_back(item->GetItemLabelText());
    delete sample;
    EXPECT_EQ(labels, std::vector<wxString>({"Chips", "RAMs", "FPGA Load", "General Settings"}));
}

TEST_F(HardwarePanel, SamplingShowsThePageTheHostReadsAndNothingInSimulation)
{
    CSamplingRam page;
    // The buffer has to exist before it is cleared and its first byte is set.
    page.Allocate();
    page.Clear();
    page.SetUsedBytes(8 * 16);
    page.GetBuffer()[0] = 0x5A;
    host.sampling = &page;
    hw.SetSimulationMode(TRUE);
    HardwarePanelClick(Button(CHardwarePanelDlg::IDC_SAMPLING));
    // Nothing is expected to open, so the click gets a fixed time to show an effect.
    PumpFor(300);
    EXPECT_EQ(host.samplingReads, 0);
    EXPECT_EQ(panel->SamplingEditor(), nullptr);
    hw.SetSimulationMode(FALSE);
    HardwarePanelClick(Button(CHardwarePanelDlg::IDC_SAMPLING));
    ASSERT_TRUE(PumpUntil([&] { return panel->SamplingEditor() && panel->SamplingEditor()->IsShownOnScreen(); }));
    // The click in simulation added nothing, and the second one read the page once.
    EXPECT_EQ(host.samplingReads, 1);
    EXPECT_EQ(panel->SamplingEditor()->GetGrid()->GetCellValue(0, 5), "5A");
}

TEST_F(HardwarePanel, FpgaLoadProgramsTheBoardAndTellsTheTime)
{
    folder.Write("QELT30B2A.bpf", std::string(3000, 'b'));
    board.Host().systemDataDir = (folder.Root() + "/").c_str();
    board.Host().boardType = 2;
    hw.GetSequencerEvents().Allocate();
    // A mark in the image that must be gone after the load.
    hw.GetSequencerEvents().GetBuffer()[0] = 0x77;
    platform::ScriptedMessageBoxes boxes;
    HardwarePanelClick(Button(CHardwarePanelDlg::IDC_FPGA_LOAD));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Requests().empty(); }));
    EXPECT_TRUE(std::regex_match(boxes.Last().text, std::regex("[0-9]+\\.[0-9]{3}"))) << boxes.Last().text;
    // The whole file of 3000 bytes arrived, with nothing added.
    EXPECT_EQ(board.Core().BoardBitstream().size(), 3000u);
    // The images a run fills are cleared after the load.
    EXPECT_EQ(hw.GetSequencerEvents().GetBuffer()[0], 0);

    // A load that fails says nothing of its own.
    std::filesystem::remove(folder.Path("QELT30B2A.bpf"));
    // Only messages from here on are looked at, since the successful load has already told its
    // time.
    const size_t before = boxes.Requests().size();
    HardwarePanelClick(Button(CHardwarePanelDlg::IDC_FPGA_LOAD));
    PumpFor(500);
    // Other messages may come up when the file is missing; what must not appear is a time.
    for (size_t i = before; i < boxes.Requests().size(); ++i)
        EXPECT_FALSE(std::regex_match(boxes.Requests()[i].text, std::regex("[0-9]+\\.[0-9]{3}")));
}

} // namespace
