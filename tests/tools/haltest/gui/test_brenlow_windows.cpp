// The test tool as a user drives it: the connection window on simulated
// boards (a USB board, both boards of a dual board, a parallel-port board),
// the board chosen in the device selection's own windows on screen (the
// Device Selection Dialog, the Select Device list) or the choice cancelled
// there, the low-level dialog, the MAL tester, the SEEPROM Fields dialog and
// the About box, each reached from its button with real clicks and typing;
// the file choosers answered as a user answers them.
#include "tools/haltest/ConnectionDlg.h"
#include "tools/haltest/HexText.h"
#include "tools/haltest/LowLevelDlg.h"
#include "tools/haltest/MalTestDlg.h"
#include "tools/haltest/SeepromFieldsDlg.h"

#include "devselect/DeviceSelectionDlg.h"
#include "devselect/SelectDeviceDlg.h"
#include "devselect/gui/GuiSteps.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/ManualPictures.h"
#include "tools/haltest/BrenlowLab.h"

#include "hal/ZEMEEPROM.h"
#include "hal/ZEMMAL.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using namespace brenlowtest;
using brenlow::CAboutDlg;
using brenlow::CConnectionDlg;
using brenlow::CLowLevelDlg;
using brenlow::CMalTestDlg;
using brenlow::CSeepromFieldsDlg;
using devselect::CDeviceSelectionDlg;
using devselect::CSelectDeviceDlg;
using Bytes = std::vector<std::uint8_t>;
using Step = std::function<bool()>;

// Steps run one after another inside whatever modal loop runs. When one
// waits for longer than a minute (what a loaded machine takes is far less)
// the test fails and every modal dialog is ended, the innermost first, so
// that nothing waits for an answer.
class Scenario
{
public:
    explicit Scenario(std::vector<Step> steps)
        : m_steps(std::move(steps)),
          m_deadline(std::chrono::steady_clock::now() + kStepLimit),
          m_stepper([this] {
              while (m_next < m_steps.size() && m_steps[m_next]()) {
                  ++m_next;
                  m_deadline = std::chrono::steady_clock::now() + kStepLimit;
              }
              if (m_next != m_steps.size() && std::chrono::steady_clock::now() > m_deadline) {
                  if (!m_failed)
                      ADD_FAILURE() << "the steps stopped before step " << m_next;
                  m_failed = true;
                  return !EndInnermostModal();
              }
              return m_next == m_steps.size();
          })
    {
    }
    bool Done() const { return m_next == m_steps.size(); }
    size_t Reached() const { return m_next; }

private:
    static constexpr std::chrono::seconds kStepLimit{60};

    // Ends the modal dialog opened last; false when none is left. A loop
    // ends only once the loops inside it have.
    static bool EndInnermostModal()
    {
        wxDialog* innermost = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
                innermost = dialog;
        if (innermost)
            innermost->EndModal(wxID_CANCEL);
        return innermost != nullptr;
    }

    std::vector<Step> m_steps;
    std::chrono::steady_clock::time_point m_deadline;
    size_t m_next = 0;
    bool m_failed = false;
    testsupport::Stepper m_stepper;
};

// The modal dialog of class Dlg once it is on screen and has settled
// where it shows; null before.
template <class Dlg>
Dlg* Settled()
{
    Dlg* dialog = testsupport::ShownModal<Dlg>();
    if (dialog)
        testsupport::PumpFor(200);
    return dialog;
}

// A real click on a window. The step ends with it: a button that opens a
// modal dialog runs that dialog's loop, in which the next step runs.
void Click(wxWindow* window)
{
    ASSERT_NE(window, nullptr);
    wxUIActionSimulator sim;
    sim.MouseMove(testsupport::ScreenCentre(window));
    testsupport::PumpFor(30);
    sim.MouseClick();
}

// The file chooser on screen answered as the user does; false while none
// is open. Runs as a step, inside the chooser's own loop, after the click
// that opened it (no calls are queued meanwhile that would hold the click
// back).
bool Answer(const std::function<void(GtkWidget*)>& user)
{
    GtkWidget* chooser = testsupport::NextFileChooser();
    if (!chooser)
        return false;
    user(chooser);
    return true;
}

// A double click at a point of a window's client area.
void DoubleClickAt(wxWindow* window, const wxPoint& client)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(client));
    testsupport::PumpFor(30);
    sim.MouseDblClick();
}

// Real typing into a field, after what it held is selected and deleted.
void TypeInto(wxWindow* field, const char* text)
{
    devtest::ClickCentre(field);
    field->SetFocus();
    testsupport::PumpFor(50);
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    sim.Char(WXK_DELETE);
    sim.Text(text);
    testsupport::PumpFor(80);
}

wxString Label(wxWindow* dialog, int id)
{
    return static_cast<wxStaticText*>(dialog->FindWindow(id))->GetLabelText();
}

wxString Value(wxWindow* dialog, int id)
{
    return static_cast<wxTextCtrl*>(dialog->FindWindow(id))->GetValue();
}

bool Enabled(wxWindow* dialog, int id)
{
    return dialog->FindWindow(id)->IsEnabled();
}

// "+" for each enabled button: Connect, Connect dual, Disconnect, Low
// level, High level.
std::string Buttons(wxWindow* dialog)
{
    std::string shown;
    for (int id : brenlow::kRowButtons)
        shown += Enabled(dialog, id) ? '+' : '-';
    return shown;
}

// The row of the Select Device list whose column reads text; -1 when none.
long RowReading(wxListCtrl* list, int column, const wxString& text)
{
    for (long row = 0; row < list->GetItemCount(); ++row) {
        wxListItem cell;
        cell.SetId(row);
        cell.SetColumn(column);
        cell.SetMask(wxLIST_MASK_TEXT);
        if (list->GetItem(cell) && cell.GetText() == text)
            return row;
    }
    return -1;
}

// What the Device Selection Dialog showed when it came up.
struct SSelectionSeen
{
    wxWindow* parent = nullptr;
    wxString title;
    bool link = true;
    // Which port radios could be chosen: LPT, USB, Ethernet.
    std::string enabled;
};

// The Device Selection Dialog once it is on screen, noted in seen.
CDeviceSelectionDlg* SelectionShown(SSelectionSeen& seen)
{
    CDeviceSelectionDlg* selection = Settled<CDeviceSelectionDlg>();
    if (!selection)
        return nullptr;
    seen.parent = selection->GetParent();
    seen.title = selection->GetTitle();
    seen.link = selection->GetLink() != nullptr;
    seen.enabled.clear();
    for (int radio : {CDeviceSelection::kLptRadio, CDeviceSelection::kUsbRadio, CDeviceSelection::kEthernetRadio})
        seen.enabled += selection->GetRadio(radio)->IsEnabled() ? '+' : '-';
    return selection;
}

// One step: the user cancels the Device Selection Dialog on screen; done
// once it is gone.
Step CancelSelection(std::shared_ptr<SSelectionSeen> seen)
{
    auto clicked = std::make_shared<bool>(false);
    return [seen, clicked] {
        if (*clicked)
            return !testsupport::ShownModal<CDeviceSelectionDlg>();
        CDeviceSelectionDlg* selection = SelectionShown(*seen);
        if (!selection)
            return false;
        Click(testsupport::FindChild<wxButton>(selection, wxID_CANCEL));
        *clicked = true;
        return false;
    };
}

// One step: the user's choice of a board in the selection's windows on
// screen. The radio of its port kind and OK in the Device Selection
// Dialog, then its row in the Select Device list (the row whose column
// reads text), clicked until it shows selected (a scan round that fills
// the list anew may come between), and OK; done once both are gone.
Step ChooseBoard(std::shared_ptr<SSelectionSeen> seen, int radio, int column, const wxString& text)
{
    enum EStage
    {
        ClickRadio,
        ClickOk,
        ClickRow,
        Gone
    };
    auto stage = std::make_shared<EStage>(ClickRadio);
    auto clickedAt = std::make_shared<std::chrono::steady_clock::time_point>();
    return [=] {
        switch (*stage) {
        case ClickRadio:
            if (CDeviceSelectionDlg* selection = SelectionShown(*seen)) {
                Click(selection->GetRadio(radio));
                *stage = ClickOk;
            }
            return false;
        case ClickOk:
            if (CDeviceSelectionDlg* selection = testsupport::ShownModal<CDeviceSelectionDlg>();
                selection && selection->GetRadio(radio)->GetValue()) {
                Click(testsupport::FindChild<wxButton>(selection, wxID_OK));
                *stage = ClickRow;
            }
            return false;
        case ClickRow: {
            CSelectDeviceDlg* list = Settled<CSelectDeviceDlg>();
            if (!list || list->IsScanning())
                return false;
            wxListCtrl* rows = list->GetList();
            const long row = RowReading(rows, column, text);
            if (row < 0)
                return false;
            const auto now = std::chrono::steady_clock::now();
            if (!rows->GetItemState(row, wxLIST_STATE_SELECTED)) {
                // A click that has had its time and not selected the row
                // is made again.
                if (now - *clickedAt > std::chrono::seconds(3)) {
                    wxRect rect;
                    rows->GetItemRect(row, rect);
                    devtest::ClickAt(rows, wxPoint(rect.x + 40, rect.y + rect.height / 2));
                    *clickedAt = now;
                }
                return false;
            }
            auto* ok = testsupport::FindChild<wxButton>(list, wxID_OK);
            if (ok->IsEnabled()) {
                Click(ok);
                *stage = Gone;
            }
            return false;
        }
        case Gone:
            return !testsupport::ShownModal<CSelectDeviceDlg>() && !testsupport::ShownModal<CDeviceSelectionDlg>();
        }
        return false;
    };
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using BrenlowWindows = BrenlowBoards;

// Both connect buttons open the device selection's own dialog over the
// tool's window, without a download link (the tool gives no address) and
// so without the toolkit's assertion; Cancel there leaves the tool as it
// was and running, and Exit ends it.
TEST_F(BrenlowWindows, BothConnectButtonsShowTheSelectionDialogAndItsCancelChangesNothing)
{
    Plug("1-1", haltest::ScanBoard(haltest::kAnalyzer, devtest::kMacFree));
    CConnectionDlg* dialog = new CConnectionDlg(nullptr, Folders());
    auto single = std::make_shared<SSelectionSeen>();
    auto dual = std::make_shared<SSelectionSeen>();
    Scenario steps({
        [&] { return Settled<CConnectionDlg>() != nullptr; },
        [&] {
            Click(dialog->FindWindow(brenlow::kIdConnect));
            return true;
        },
        CancelSelection(single),
        [&] {
            EXPECT_TRUE(testsupport::ShownModal<CConnectionDlg>()) << "the tool is still there";
            EXPECT_EQ(Label(dialog, brenlow::kIdStatus), "");
            EXPECT_EQ(Buttons(dialog), "++---");
            Click(dialog->FindWindow(brenlow::kIdConnectDual));
            return true;
        },
        CancelSelection(dual),
        [&] {
            EXPECT_TRUE(testsupport::ShownModal<CConnectionDlg>()) << "the tool is still there";
            EXPECT_EQ(Label(dialog, brenlow::kIdStatus), "");
            EXPECT_EQ(Buttons(dialog), "++---");
            Click(dialog->FindWindow(wxID_OK));
            return true;
        },
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(steps.Done()) << steps.Reached();
    for (const auto& [seen, enabled] : {std::pair{single, "+++"}, std::pair{dual, "-++"}}) {
        EXPECT_EQ(seen->parent, dialog);
        EXPECT_EQ(seen->title, "Device Selection Dialog");
        EXPECT_FALSE(seen->link);
        // The single connection offers the parallel port, the dual one not.
        EXPECT_EQ(seen->enabled, enabled);
    }
    EXPECT_EQ(dialog->Connection().Index(), -1);
    EXPECT_FALSE(std::filesystem::exists(Folders().portConfig)) << "a cancelled choice is not remembered";
    dialog->Destroy();
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(BrenlowWindows, AUsbBoardIsConnectedDrivenThroughEveryDialogAndLeftAtExit)
{
    auto board = Plug("1-1", haltest::ScanBoard(haltest::kAnalyzer, devtest::kMacFree));
    const std::string image = m_temp.Write("qnv.bin", std::string("\x01\x0F\xC3", 3));
    const std::string dumpFile = m_temp.Path("reads.txt");
    CConnectionDlg* dialog = new CConnectionDlg(nullptr, Folders());
    CLowLevelDlg* low = nullptr;
    CMalTestDlg* mal = nullptr;
    CSeepromFieldsDlg* fields = nullptr;
    CAboutDlg* about = nullptr;
    auto seen = std::make_shared<SSelectionSeen>();
    Scenario steps({
        [&] { return Settled<CConnectionDlg>() != nullptr; },
        [&] {
            EXPECT_EQ(dialog->GetTitle(), "Hardware Abstraction Layer");
            EXPECT_EQ(Buttons(dialog), "++---");
            Click(dialog->FindWindow(brenlow::kIdConnect));
            return true;
        },
        ChooseBoard(seen, CDeviceSelection::kUsbRadio, 0, "000A0000000A"),
        [&] { return Label(dialog, brenlow::kIdStatus) == "Connected to Device (0200000A0000000A)"; },
        [&] {
            EXPECT_EQ(Buttons(dialog), "--+++");
            Click(dialog->FindWindow(brenlow::kIdLowLevel));
            return true;
        },
        // The low-level dialog: the dump file chosen, a read of 4 bytes.
        [&] { return (low = Settled<CLowLevelDlg>()) != nullptr; },
        [&] {
            EXPECT_EQ(low->GetTitle(), "Brenlow Program");
            devtest::ClickCentre(low->FindWindow(brenlow::kIdDumpToFile));
            Click(low->FindWindow(brenlow::kIdDumpBrowse));
            return true;
        },
        [&] { return Answer([&](GtkWidget* chooser) { testsupport::AcceptName(chooser, m_temp.Root(), "reads.txt"); }); },
        [&] { return Value(low, brenlow::kIdDumpPath) == dumpFile; },
        [&] {
            EXPECT_TRUE(static_cast<wxCheckBox*>(low->FindWindow(brenlow::kIdDumpToFile))->GetValue());
            board->SendData(Bytes{0x01, 0x02, 0x03, 0x04});
            TypeInto(low->FindWindow(brenlow::kIdSize), "4");
            Click(low->FindWindow(brenlow::kIdRead));
            return true;
        },
        [&] { return Value(low, brenlow::kIdData) == "01 02 03 04 "; },
        [&] {
            EXPECT_EQ(Label(low, brenlow::kIdLowStatus), "Vantrel Read Error Code = 0         4 bytes read.");
            EXPECT_EQ(FileText(dumpFile), "01 02 03 04 ");
            // Typed data: letters become capitals, a letter past F never
            // arrives, and the size follows.
            TypeInto(low->FindWindow(brenlow::kIdData), "a1g b2");
            return true;
        },
        [&] { return Value(low, brenlow::kIdData) == "A1 B2"; },
        [&] {
            EXPECT_EQ(Value(low, brenlow::kIdSize), "2");
            board->ClearLog();
            Click(low->FindWindow(brenlow::kIdWrite));
            return true;
        },
        [&] { return Label(low, brenlow::kIdLowStatus) == "Vantrel Write Error Code = 0         2 bytes written."; },
        [&] {
            auto* history = static_cast<wxListBox*>(low->FindWindow(brenlow::kIdHistory));
            EXPECT_EQ(history->GetCount(), 2u);
            EXPECT_EQ(history->GetString(0), "Write   2  A1B2");
            EXPECT_EQ(history->GetString(1), "Read   4  01020304");
            // The newest line, double-clicked, writes again.
            DoubleClickAt(history, wxPoint(20, 8));
            return true;
        },
        [&] { return board->Writes(boardsim::kDataOut).size() == 2; },
        [&] {
            EXPECT_EQ(board->Writes(boardsim::kDataOut)[1], Bytes({0xA1, 0xB2}));
            Click(low->FindWindow(brenlow::kIdSeepromFields));
            return true;
        },
        // The SEEPROM Fields dialog: a new TCP port, Update.
        [&] { return (fields = Settled<CSeepromFieldsDlg>()) != nullptr; },
        [&] {
            EXPECT_EQ(fields->GetTitle(), "SEEPROM Fields");
            EXPECT_EQ(Value(low, brenlow::kIdSeeprom).size(), 256u);
            TypeInto(fields->FindWindow(brenlow::kIdFieldTcp), "1f90");
            EXPECT_EQ(Value(fields, brenlow::kIdFieldTcp), "1F90");
            Click(fields->FindWindow(brenlow::kIdUpdate));
            return true;
        },
        [&] { return !testsupport::ShownModal<CSeepromFieldsDlg>(); },
        [&] {
            EXPECT_EQ(m_boxes.Count(), 0u);
            // Read again after OK: the text shows the new port.
            const auto eeprom = board->Eeprom();
            EXPECT_EQ(Value(low, brenlow::kIdSeeprom).ToStdString(),
                      brenlow::BytesAsHex(eeprom.data(), eeprom.size()));
            EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetMAL(0)->GetHAL()->GetEEPROM()->GetTcpPorts(), 8080);
            Click(low->FindWindow(wxID_CANCEL));
            return true;
        },
        [&] { return !testsupport::ShownModal<CLowLevelDlg>(); },
        [&] {
            Click(dialog->FindWindow(brenlow::kIdHighLevel));
            return true;
        },
        // The MAL tester: the start-up request and a QNV image.
        [&] { return (mal = Settled<CMalTestDlg>()) != nullptr; },
        [&] {
            EXPECT_EQ(mal->GetTitle(), "MAL Tester Program");
            EXPECT_EQ(Value(mal, brenlow::kIdProductId), "0210");
            Click(mal->FindWindow(brenlow::kIdStartup));
            return true;
        },
        [&] { return Label(mal, brenlow::kIdMalStatus) == "ZEMMAL StartupReq Error Code = 0"; },
        [&] {
            EXPECT_EQ(Label(mal, brenlow::kIdMalBoardId), "21");
            EXPECT_EQ(Label(mal, brenlow::kIdMalMac), "000A0000000A");
            Click(mal->FindWindow(brenlow::kIdLoadQnv));
            return true;
        },
        [&] { return Answer([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, image); }); },
        [&] { return Label(mal, brenlow::kIdMalStatus) == "ZEMMAL Load QNV style Fpga Error Code = 0"; },
        [&] {
            EXPECT_EQ(board->Spec().fpga[0], Bytes({0x80, 0xF0, 0xC3}));
            Click(mal->FindWindow(wxID_CANCEL));
            return true;
        },
        [&] { return !testsupport::ShownModal<CMalTestDlg>(); },
        [&] {
            Click(dialog->FindWindow(brenlow::kIdDisconnect));
            return true;
        },
        [&] { return Label(dialog, brenlow::kIdStatus) == "Disconnected from Device"; },
        [&] {
            EXPECT_EQ(Buttons(dialog), "++---");
            Click(dialog->FindWindow(brenlow::kIdAbout));
            return true;
        },
        [&] { return (about = Settled<CAboutDlg>()) != nullptr; },
        [&] {
            EXPECT_EQ(about->GetTitle(), "About Brenlow");
            bool named = false;
            for (wxWindow* child : about->GetChildren())
                if (auto* text = dynamic_cast<wxStaticText*>(child))
                    named = named || text->GetLabelText() == "Brenlow 3.4.1.6";
            EXPECT_TRUE(named);
            // The program's icon on the tool and its About box, which is
            // wide enough for its title beside the window's buttons.
            EXPECT_FALSE(dialog->GetIcons().IsEmpty());
            EXPECT_FALSE(about->GetIcons().IsEmpty());
            bool drawn = false;
            for (wxWindow* child : about->GetChildren())
                if (auto* picture = dynamic_cast<wxStaticBitmap*>(child))
                    drawn = drawn || picture->GetBitmap().IsOk();
            EXPECT_TRUE(drawn);
            EXPECT_GE(about->GetSize().x, about->GetTextExtent(about->GetTitle()).x + 120);
            Click(about->FindWindow(wxID_OK));
            return true;
        },
        [&] { return !testsupport::ShownModal<CAboutDlg>(); },
        [&] {
            Click(dialog->FindWindow(wxID_OK));
            return true;
        },
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(steps.Done()) << steps.Reached();
    EXPECT_EQ(seen->parent, dialog);
    EXPECT_FALSE(seen->link);
    dialog->Destroy();
    // The choice is remembered for the next start.
    EXPECT_TRUE(std::filesystem::exists(Folders().portConfig));
    // Exit shut the device manager down: the one there now is new.
    EXPECT_FALSE(CZEMDeviceManager::GetInstance()->IsInitialized());
}

TEST_F(BrenlowWindows, BothBoardsOfADualBoardAndEscapeLeavesAsExitDoes)
{
    PlugDuals(false);
    const LONGLONG first = Id(ZEM_PORT_USB, devtest::kMacDual1);
    const LONGLONG second = Id(ZEM_PORT_USB, devtest::kMacDual1Second);
    CConnectionDlg* dialog = new CConnectionDlg(nullptr, Folders());
    auto seen = std::make_shared<SSelectionSeen>();
    Scenario steps({
        [&] { return Settled<CConnectionDlg>() != nullptr; },
        [&] {
            Click(dialog->FindWindow(brenlow::kIdConnectDual));
            return true;
        },
        ChooseBoard(seen, CDeviceSelection::kUsbRadio, 0, "000A00000020"),
        [&] { return Label(dialog, brenlow::kIdStatus).Contains("\n"); },
        [&] {
            EXPECT_EQ(Label(dialog, brenlow::kIdStatus).ToStdString(),
                      brenlow::ConnectText(first, true) + "\n" + brenlow::ConnectText(second, true));
            EXPECT_EQ(Buttons(dialog), "--+++");
            EXPECT_NE(CZEMDeviceManager::GetInstance()->GetMAL(second), nullptr);
            testsupport::SaveWindowCapture(dialog, "brenlow-dual.png");
            dialog->FindWindow(brenlow::kIdDisconnect)->SetFocus();
            testsupport::PumpFor(50);
            wxUIActionSimulator sim;
            sim.Char(WXK_ESCAPE);
            return true;
        },
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(steps.Done()) << steps.Reached();
    EXPECT_EQ(seen->enabled, "-++");
    // Escape released both boards and shut the device manager down.
    EXPECT_EQ(dialog->Connection().Id(), first);
    EXPECT_FALSE(CZEMDeviceManager::GetInstance()->IsInitialized());
    dialog->Destroy();
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(BrenlowWindows, AParallelPortBoardHasLowLevelCommandsOnly)
{
    ConnectParallelBoard();
    CConnectionDlg* dialog = new CConnectionDlg(nullptr, Folders());
    CLowLevelDlg* low = nullptr;
    auto seen = std::make_shared<SSelectionSeen>();
    Scenario steps({
        [&] { return Settled<CConnectionDlg>() != nullptr; },
        [&] {
            Click(dialog->FindWindow(brenlow::kIdConnect));
            return true;
        },
        ChooseBoard(seen, CDeviceSelection::kLptRadio, 2, "LPT2"),
        [&] { return Label(dialog, brenlow::kIdStatus).StartsWith("Connected to Device (08"); },
        [&] {
            EXPECT_EQ(Buttons(dialog), "--++-");
            Click(dialog->FindWindow(brenlow::kIdLowLevel));
            return true;
        },
        [&] { return (low = Settled<CLowLevelDlg>()) != nullptr; },
        [&] {
            Click(low->FindWindow(brenlow::kIdBoardIdButton));
            return true;
        },
        [&] { return !Label(low, brenlow::kIdBoardId).empty(); },
        [&] {
            EXPECT_EQ(Label(low, brenlow::kIdBoardId), "A8");
            Click(low->FindWindow(wxID_CANCEL));
            return true;
        },
        [&] { return !testsupport::ShownModal<CLowLevelDlg>(); },
        [&] {
            Click(dialog->FindWindow(wxID_OK));
            return true;
        },
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(steps.Done()) << steps.Reached();
    dialog->Destroy();
    EXPECT_FALSE(m_ports.IsOpen(2));
}

// The picture of the test tool's main window for the user manual
// (support/ManualPictures.h): connected to a simulated USB board by a real
// click on "Connect to hardware" and the board chosen in the selection
// dialog on screen, pictured, then left with Exit.
using ManualPictures = BrenlowBoards;

TEST_F(ManualPictures, TheHalTestToolConnectedToABoard)
{
    auto board = Plug("1-1", haltest::ScanBoard(haltest::kAnalyzer, devtest::kMacFree));
    CConnectionDlg* dialog = new CConnectionDlg(nullptr, Folders());
    auto seen = std::make_shared<SSelectionSeen>();
    Scenario steps({
        [&] { return Settled<CConnectionDlg>() != nullptr; },
        [&] {
            Click(dialog->FindWindow(brenlow::kIdConnect));
            return true;
        },
        ChooseBoard(seen, CDeviceSelection::kUsbRadio, 0, "000A0000000A"),
        [&] { return Label(dialog, brenlow::kIdStatus) == "Connected to Device (0200000A0000000A)"; },
        [&] {
            testsupport::SaveManualPicture(dialog, "brenlow");
            Click(dialog->FindWindow(wxID_OK));
            return true;
        },
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_TRUE(steps.Done()) << steps.Reached();
    dialog->Destroy();
}

} // namespace
