// The program editor's dialogs, reached as a user reaches them in a small
// sheet of the test's own: the endpoints button (1101) and its question,
// the Type cell's "Class" with the class dialogs behind it and the class
// requests then named in the row, bRequest "Other", Bit Width from a
// packet's context menu, the refresh button's drop-down and Advanced
// Refresh, and the builder's Bit Width command.
#include "app/capture/TransferList.h"
#include "app/exerciser/AdvancedRefreshDlg.h"
#include "app/exerciser/BitWidthDlgs.h"
#include "app/exerciser/ExrClassDialogs.h"
#include "app/exerciser/ExrClassesData.h"
#include "app/exerciser/ExrDialogRules.h"
#include "app/exerciser/ExrEndpointsDlg.h"
#include "app/model/DisplayCell.h"
#include "app/model/EndpointTable.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/exerciser/ui/AnalExrSplitsPage.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/viewer/PaneCommands.h"
#include "app/viewer/RowContextMenus.h"
#include "app/viewer/RowEditControls.h"
#include "app/viewer/ViewerWiring.h"
#include "common/MorvenalEdit.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/MessageAnswers.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

using B = CExrProgramBuilder;

using CAnswers = testsupport::CMessageAnswers;

// Integer midpoint of a rectangle, used as the click target for cells and expand boxes. A cell
// from x 10 to x 30 gives 20. The result is in the same coordinates as the rectangle, and
// ClickRows takes it as a point in the canvas's client area.
wxPoint Centre(const CRect& r)
{
    return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A real click on a dialog's control by its id.
void ClickId(wxWindow* dialog, int id)
{
    // The search covers the dialog's child windows. A failed assertion here leaves only this
    // helper, because a fatal assertion is a plain return: the calling test goes on, and its own
    // later checks have to notice the missing click.
    wxWindow* control = dialog->FindWindow(id);
    ASSERT_NE(control, nullptr) << id;
    testsupport::ClickControl(control);
    // A fixed wait, since the helper does not know what the click should change. The control is
    // not touched after the click: for an OK button the dialog may already be closing.
    testsupport::PumpFor(150);
}

// Real typing into a text control, replacing its text.
void TypeInto(wxTextCtrl* edit, const char* text)
{
    // The simulator sends keys to whichever window has the focus, not to a given control, so the
    // focus has to arrive before any key is sent. Selecting the text first makes the typing
    // replace it: without that, "16" typed into a field holding "8" would be added to the old
    // digit.
    edit->SetFocus();
    testsupport::PumpUntil([&] { return edit->HasFocus(); });
    edit->SelectAll();
    wxUIActionSimulator sim;
    sim.Text(text);
    // Waits for the whole text because simulated keys arrive through the event queue; a click on
    // OK sent sooner could read a half-typed value.
    testsupport::PumpUntil([&] { return edit->GetValue() == text; });
}

// A choice made in a list as its user makes it (the list reports it).
template <class List>
void Choose(List* list, int n, wxEventType type)
{
    // SetSelection changes the control without sending an event, so the event a user's choice
    // would cause is built and sent by hand. Its type must suit the control: wxEVT_COMBOBOX for
    // the rows' drop-down list, wxEVT_CHOICE for the field lists in the bit width dialogs. The
    // handler runs inside ProcessWindowEvent, so when it opens a modal dialog this call returns
    // after that dialog has closed, which is why Choose can serve as the opening step of
    // WithModalDialog.
    list->SetSelection(n);
    wxCommandEvent event(type, list->GetId());
    event.SetEventObject(list);
    event.SetInt(n);
    list->ProcessWindowEvent(event);
    testsupport::PumpFor(50);
}

// Gives each test a fresh exerciser page in a real, visible frame, with its own settings, class
// data and message box answers. Tests act through the page's pane and canvas and then read the
// result from the model in m_settings and m_classes. The page is handed plain pointers to both, so
// they have to outlive the frame.
class ProgramEditorDialogs : public testing::Test
{
protected:
    void SetUp() override
    {
        m_settings = std::make_unique<CAnalPrjSettings>();
        m_settings->SetExerciserSpeed(1);
        m_frame = new wxFrame(nullptr, wxID_ANY, "Program Sheet", wxPoint(30, 30), wxSize(1100, 640));
        auto* sheet = new wxNotebook(m_frame, wxID_ANY);
        m_page = MakeExerciserProgramPage(sheet, nullptr, m_settings.get());
        sheet->AddPage(m_page, CAnalExrSplitsPage::kTitle);
        m_frame->Show();
        // Simulated clicks go to screen positions, so the canvas must really be on screen before
        // any test starts. A failure here skips the test body.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return Canvas().IsShownOnScreen(); }));
        m_page->OnSetActive();
        Pane().SetClassesData(&m_classes);
        testsupport::PumpFor(150);
        // From here on message boxes are answered by m_answers instead of being shown. A real box
        // would block the test, as nobody is there to close it. The former handler is kept for
        // TearDown to put back.
        m_previous = platform::SetMessageBoxHandler(&m_answers);
    }
    void TearDown() override
    {
        // The handler is a member of this fixture, so it is taken out of use before the fixture is
        // destroyed.
        platform::SetMessageBoxHandler(m_previous);
        if (m_frame) {
            // wxWidgets deletes a top-level window later, from the event loop, not inside Destroy.
            // Waiting for it makes the page go before m_settings and m_classes, which it points to
            // and which are destroyed after TearDown.
            EXPECT_TRUE(testsupport::DestroyAndWait(m_frame));
        }
    }

    CExrProgramPane& Pane() { return *m_page->GetPane(); }
    CExrProgramWnd& Canvas() { return *Pane().GetCanvas(); }
    CTransferList& Program() { return m_settings->m_transfers; }
    // Inserts through the same menu command a user would choose, with the transfer type as part of
    // the command id. The pane's repeat count sets how many transfers one call adds. The rows are
    // then refilled, so row and cell pointers should be fetched after this call, not kept across
    // it.
    void AddTransfer(int type)
    {
        // The position is set again for every insert, so the result does not depend on where an
        // earlier insert or click left it.
        Canvas().GetCurrentPosition() = exreditor::ProgramPosition(-1);
        Canvas().OnMenuCommand(rowmenus::ItemCommandId(5, type, false));
        Pane().FillRows(TRUE, FALSE);
        testsupport::PumpFor(100);
    }
    // Takes a point in the canvas's client area and makes a real mouse click there. The right
    // button is used to bring up the context menu.
    void ClickRows(const wxPoint& at, int button = wxMOUSE_BTN_LEFT)
    {
        wxUIActionSimulator sim;
        const wxPoint screen = Canvas().ClientToScreen(at);
        sim.MouseMove(screen);
        // The click lands wherever the pointer is at that moment, so the move has to be finished
        // first.
        testsupport::PumpUntil([&] { return wxGetMousePosition() == screen; });
        sim.MouseClick(button);
        testsupport::PumpFor(200);
    }
    // A click on the rows' empty part ends a choice in the list (a new
    // point each time: the pointer must move for the click to be one). A
    // list still dropped down takes the first click to close itself (its
    // pop-up holds the pointer), and the user clicks again.
    void EndChoice()
    {
        CRowComboList& list = Canvas().GetComboList();
        // Clicks once in any case and a second time only if the list is still shown. With the list
        // dropped down, the first click closes the pop-up and the second ends the choice; with it
        // closed up, one click is enough.
        for (int click = 0; click == 0 || (click < 2 && list.IsShown()); ++click) {
            // Read before the click, because the wait below needs the state the click started
            // from: for a dropped list, closing the pop-up already counts as progress, while
            // otherwise the list has to disappear.
            const bool dropped = list.IsDropped();
            // Steps through eight points and starts over. A count of 1 clicks at x 35, 15 pixels
            // above the bottom edge; 7 clicks at x 125, 45 pixels above it; 0 clicks at x 20, 10
            // pixels above it.
            m_nEndClicks = (m_nEndClicks + 1) % 8;
            ClickRows(wxPoint(20 + 15 * m_nEndClicks, Canvas().GetClientSize().y - 10 - 5 * m_nEndClicks));
            testsupport::PumpUntil([&] { return !list.IsShown() || (dropped && !list.IsDropped()); });
        }
    }
    // Kept between calls, so that two choices ended one after the other in a test use different
    // points.
    int m_nEndClicks = 0;
    CTransferRowRenderer* TransferRow(int n = 0)
    {
        // Gives null when the pane has no row n, or when that row is not a transfer, so callers
        // can test the result instead of indexing past the end.
        const auto& rows = Pane().GetRows();
        return static_cast<int>(rows.size()) > n ? dynamic_cast<CTransferRowRenderer*>(rows[n].get()) : nullptr;
    }
    // The visible setup cell of the first row.
    CCellEditor* SetupCell(int id)
    {
        // Null covers three cases: no transfer row, no such cell, and a cell that exists but is
        // hidden. The tests use id 34 for Type and 36 for bRequest. A cell is looked up again
        // after each refill of the rows.
        CTransferRowRenderer* row = TransferRow();
        CCellEditor* cell = row ? row->FindCell(id, CDisplayCell::TransferFieldFlag) : nullptr;
        return cell && cell->IsVisible() ? cell : nullptr;
    }
    // The token packet row of the first transfer's first transaction, opened
    // by clicks on the expand boxes.
    CPacketRowRenderer* OpenFirstPacketRow()
    {
        CTransferRowRenderer* transfer = TransferRow();
        if (!transfer)
            return nullptr;
        // Works down one level at a time: the transfer's box shows the split row, whose
        // transaction row has a box of its own that shows the packets. Each click is followed by a
        // wait for the new sub-row, as the next position is not known until it exists.
        ClickRows(Centre(transfer->GetExpandBox()));
        testsupport::PumpUntil([&] { return TransferRow() && TransferRow()->GetSubRowCount() >= 1; });
        // Walks down from the pane's rows on every call instead of keeping a pointer, so an
        // expansion that replaces row objects cannot leave a stale one in use. Any missing level
        // gives null.
        auto transactionRow = [&]() -> CTransactionRowRenderer* {
            auto* split = TransferRow() ? dynamic_cast<CSplitRowRenderer*>(TransferRow()->GetSubRow(0)) : nullptr;
            return split ? split->GetSubRowOf(0) : nullptr;
        };
        if (!transactionRow())
            return nullptr;
        ClickRows(Centre(transactionRow()->GetExpandBox()));
        testsupport::PumpUntil([&] { return transactionRow() && transactionRow()->GetSubRowOf(0) != nullptr; });
        // The wait above may have timed out, so the row is checked once more and the caller can
        // get null.
        return transactionRow() ? transactionRow()->GetSubRowOf(0) : nullptr;
    }

    std::unique_ptr<CAnalPrjSettings> m_settings;
    CExrClassesData m_classes;
    // Not owned by the fixture: the frame is deleted through Destroy, and it takes the notebook
    // and m_page with it.
    wxFrame* m_frame = nullptr;
    CAnalExrSplitsPage* m_page = nullptr;
    // Its answer field is what message boxes return, and texts collects their wording in order,
    // which lets the tests check both refusals and questions.
    CAnswers m_answers;
    platform::IMessageBoxHandler* m_previous = nullptr;
};

TEST_F(ProgramEditorDialogs, EndpointsButtonSetsASizeAndYesRefitsTheTransfers)
{
    AddTransfer(CUSBTransfer::TypeBulkOut);
    CUSBTransfer& t = *Program().GetAt(0);
    // The 64 bytes still sit in a single transaction at this point, as asserted below. The four
    // found at the end can therefore only come from the refit.
    t.SetBytesTransferred(64);
    const BYTE address = t.GetDeviceAddress();
    const BYTE endpoint = t.GetEndpoint();
    ASSERT_EQ(t.GetSplitCount(), 1);
    wxWindow* button = Pane().GetControl(CExrProgramPane::IdEndpoints);
    ASSERT_TRUE(button && button->IsShownOnScreen() && button->IsEnabled());
    // Set before the dialog opens, because the question comes up while OK is being handled.
    m_answers.answer = IDYES;

    std::vector<std::string> rowTexts;
    // The first function runs while the dialog is open, the second opens it, and the call returns
    // once the dialog has closed. A failed assertion inside leaves only that inner function, so
    // the return value has to be checked as well.
    const bool ran = testsupport::WithModalDialog<CExrEndpointsDlg>(
        [&](CExrEndpointsDlg& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Advance Exerciser Endpoints Setting");
            ASSERT_EQ(dialog.GetAddresses()->GetCount(), 1u) << "the program's one device";
            EXPECT_EQ(dialog.GetAddresses()->GetString(0), wxString::Format("Dev Addr 0x%.2X", address));
            ASSERT_GE(dialog.GetEndpoints()->GetCount(), 1u);
            EXPECT_EQ(dialog.GetSizeEdit()->GetValue(), "8");
            // A size out of range is refused before anything else.
            TypeInto(dialog.GetSizeEdit(), "1025");
            ClickId(&dialog, CExrEndpointsDlg::IdAdd);
            EXPECT_EQ(dialog.GetRows()->GetItemCount(), 0);
            // The refused size left no row behind, so the single row expected next belongs to this
            // size.
            TypeInto(dialog.GetSizeEdit(), "16");
            ClickId(&dialog, CExrEndpointsDlg::IdAdd);
            ASSERT_EQ(dialog.GetRows()->GetItemCount(), 1);
            for (int c = 0; c < 4; ++c)
                rowTexts.push_back(dialog.GetRows()->GetItemText(0, c).ToStdString());
            testsupport::SaveWindowCapture(&dialog, "exr-endpoints-dialog.png");
            ClickId(&dialog, wxID_OK);
        },
        [&] { testsupport::ClickControl(button); });
    ASSERT_TRUE(ran) << "the endpoints button opened the dialog";
    // The row repeats the device address and endpoint read from the transfer before the dialog
    // opened. The text of the fourth column depends on the endpoint: "None" for endpoint 0, "---"
    // for others.
    EXPECT_EQ(rowTexts, (std::vector<std::string>{wxString::Format("0x%.2X", address).ToStdString(), wxString::Format("0x%.2X", endpoint).ToStdString(), "16",
                                                  endpoint == 0 ? "None" : "---"}));
    // At least two texts are expected: the refusal of 1025 comes first and the question after OK
    // comes last. Checking the ends of the list leaves room for other messages in between.
    ASSERT_GE(m_answers.texts.size(), 2u);
    EXPECT_EQ(m_answers.texts.front(), exrdialogs::kInvalidMaxPacketSize);
    EXPECT_EQ(m_answers.texts.back(), exrdialogs::kSizeChangedQuestion);
    const CEndpointTable& table = m_settings->m_endpoints;
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetMaxPacketSize(address, endpoint), 16);
    EXPECT_EQ(Program().GetAt(0)->GetSplitCount(), 4) << "64 bytes in transactions of 16";
}

// The counterpart of the Yes case. A size of 32 would split 64 bytes into two transactions; after
// No the table has its new entry, but the transfer still has one.
TEST_F(ProgramEditorDialogs, NoKeepsTheNewSizesAndTheOldTransactions)
{
    AddTransfer(CUSBTransfer::TypeBulkOut);
    Program().GetAt(0)->SetBytesTransferred(64);
    m_answers.answer = IDNO;
    wxWindow* button = Pane().GetControl(CExrProgramPane::IdEndpoints);
    ASSERT_TRUE(testsupport::WithModalDialog<CExrEndpointsDlg>(
        [&](CExrEndpointsDlg& dialog) {
            TypeInto(dialog.GetSizeEdit(), "32");
            ClickId(&dialog, CExrEndpointsDlg::IdAdd);
            ClickId(&dialog, wxID_OK);
        },
        [&] { testsupport::ClickControl(button); }));
    EXPECT_EQ(m_settings->m_endpoints.GetCount(), 1);
    EXPECT_EQ(Program().GetAt(0)->GetSplitCount(), 1);
}

TEST_F(ProgramEditorDialogs, ALongRefitShowsItsProgressAndCancelKeepsWhatWasDone)
{
    // The repeat count turns one insert into 999 transfers, and the second insert adds 3 more,
    // giving 1002 with indices 0 to 1001. The program has to be this long for the refit to show
    // its progress.
    Pane().SetRepeatCount(999);
    AddTransfer(CUSBTransfer::TypeBulkOut);
    Pane().SetRepeatCount(3);
    AddTransfer(CUSBTransfer::TypeBulkOut);
    ASSERT_EQ(Program().GetCount(), 1002);
    // With 64 bytes each, a refitted transfer has four transactions of 16 and an untouched one
    // still has one, so the split count shows how far the refit got.
    for (int i = 0; i < Program().GetCount(); ++i)
        Program().GetAt(i)->SetBytesTransferred(64);
    // Stands in for the progress display, so it must exist before the dialog's OK starts the
    // refit. The scripted cancel stops the run after the first transfer has been handled and
    // before the last.
    platform::ScriptedProgress progress;
    progress.CancelAfter(11);
    m_answers.answer = IDYES;
    wxWindow* button = Pane().GetControl(CExrProgramPane::IdEndpoints);
    ASSERT_TRUE(testsupport::WithModalDialog<CExrEndpointsDlg>(
        [&](CExrEndpointsDlg& dialog) {
            TypeInto(dialog.GetSizeEdit(), "16");
            ClickId(&dialog, CExrEndpointsDlg::IdAdd);
            ClickId(&dialog, wxID_OK);
        },
        [&] { testsupport::ClickControl(button); }));
    ASSERT_EQ(progress.OpenCount(), 1u);
    EXPECT_EQ(progress.Record(0).options.text, "Updating Host Exerciser Program");
    ASSERT_FALSE(m_answers.texts.empty());
    EXPECT_EQ(m_answers.texts.back(), "Only part of program is modified.");
    EXPECT_EQ(Program().GetAt(0)->GetSplitCount(), 4) << "transfers before the cancel are refitted";
    EXPECT_EQ(Program().GetAt(1001)->GetSplitCount(), 1) << "those after it are not";
}

// The dialogs nest: Type opens the select dialog, that opens the definition dialog, and that opens
// the name and request dialogs in turn. Each inner WithModalDialog runs inside the function of the
// outer one, and the click that opens a dialog returns only after it has closed.
TEST_F(ProgramEditorDialogs, TypeClassDefinesAClassWhoseRequestsTheRowNames)
{
    AddTransfer(CUSBTransfer::TypeControl);
    CCellEditor* type = SetupCell(34);
    ASSERT_NE(type, nullptr) << "the control transfer shows its Type cell";
    ClickRows(Centre(type->GetValueRect()));
    // The canvas uses this one list for each cell being edited, so the reference stays good for
    // the bRequest choices further down.
    CRowComboList& list = Canvas().GetComboList();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.IsShown(); }));

    std::vector<std::string> offered;
    bool defined = false;
    const bool ran = testsupport::WithModalDialog<CSelectClassDlg>(
        [&](CSelectClassDlg& select) {
            EXPECT_EQ(select.GetTitle(), "Select Class Dialog");
            // Read before the definition dialog opens, so these are the choices from before the
            // new class was added.
            for (unsigned i = 0; i < select.GetCombo()->GetCount(); ++i)
                offered.push_back(select.GetCombo()->GetString(i).ToStdString());
            defined = testsupport::WithModalDialog<CClassDefinitionDlg>(
                [&](CClassDefinitionDlg& definition) {
                    EXPECT_EQ(definition.GetClassList()->GetString(0), "HUB");
                    EXPECT_EQ(definition.GetRequestList()->GetItemCount(), 10);
                    ASSERT_TRUE(testsupport::WithModalDialog<CClassNameDlg>(
                        [&](CClassNameDlg& name) {
                            TypeInto(dynamic_cast<wxTextCtrl*>(name.FindWindow(CClassNameDlg::kNameId)), "Audio");
                            ClickId(&name, wxID_OK);
                        },
                        [&] { ClickId(&definition, CClassDefinitionDlg::IdAddClass); }));
                    EXPECT_EQ(definition.GetRequestList()->GetItemCount(), 0) << "the new class is selected";
                    // OK refuses a class without requests.
                    ClickId(&definition, wxID_OK);
                    // The refused OK left the definition dialog open, so the missing request can
                    // be added in the same session.
                    ASSERT_TRUE(testsupport::WithModalDialog<CRequestSpecDlg>(
                        [&](CRequestSpecDlg& spec) {
                            TypeInto(dynamic_cast<wxTextCtrl*>(spec.FindWindow(CRequestSpecDlg::kNameId)), "Set Cur");
                            TypeInto(dynamic_cast<wxTextCtrl*>(spec.FindWindow(CRequestSpecDlg::kTypeCodeId)), "101");
                            ClickId(&spec, wxID_OK);
                        },
                        [&] { ClickId(&definition, CClassDefinitionDlg::IdAdd); }));
                    ASSERT_EQ(definition.GetRequestList()->GetItemCount(), 1);
                    // The typed 101 is listed as 2101. In a USB setup packet the request type byte
                    // 0x21 means a class request, host to device, addressed to an interface; 01 is
                    // then bRequest.
                    EXPECT_EQ(definition.GetRequestList()->GetItemText(0, 1), "2101");
                    testsupport::SaveWindowCapture(&definition, "exr-class-definition-dialog.png");
                    ClickId(&definition, wxID_OK);
                },
                [&] { ClickId(&select, CSelectClassDlg::kClassesId); });
            EXPECT_EQ(select.GetCombo()->GetStringSelection(), "Audio");
            ClickId(&select, wxID_OK);
        },
        [&] { Choose(list.GetControl(), 1, wxEVT_COMBOBOX); });
    ASSERT_TRUE(ran) << "Class in the Type list opened the select-class dialog";
    EXPECT_TRUE(defined) << "Classes opened the definition dialog";
    EXPECT_EQ(offered, (std::vector<std::string>{"HUB", "None"}));
    // Searched for in the whole list, since other messages may have come before or after it.
    ASSERT_TRUE(std::find(m_answers.texts.begin(), m_answers.texts.end(),
                          "Please enter proper request(s) for class Audio.") != m_answers.texts.end());
    EndChoice();

    // HUB was there from the start, so the new class is the second one, at index 1.
    ASSERT_EQ(m_classes.GetCount(), 2);
    const int audio = m_classes.GetClassAt(1)->GetId();
    EXPECT_EQ(Program().GetAt(0)->GetClassId(), audio);
    EXPECT_EQ(Program().GetAt(0)->GetSetupType(), 1) << "the setup is a class request";
    EXPECT_EQ(m_settings->m_endpoints.GetClassCode(0), audio) << "the device's endpoint 0 carries the class";

    // bRequest offers the class's requests; choosing one names the request.
    Pane().FillRows(TRUE, FALSE);
    testsupport::PumpFor(100);
    // Fetched after the refill, because the rows now show the setup as a class request.
    CCellEditor* request = SetupCell(36);
    ASSERT_NE(request, nullptr);
    ClickRows(Centre(request->GetValueRect()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.IsShown(); }));
    // One class request plus "Other": index 0 is "Set Cur" and index 1 is "Other", which is used
    // further down.
    ASSERT_EQ(list.GetControl()->GetCount(), 2u);
    EXPECT_EQ(list.GetControl()->GetString(0), "Set Cur");
    Choose(list.GetControl(), 0, wxEVT_COMBOBOX);
    EndChoice();
    Pane().FillRows(TRUE, FALSE);
    testsupport::PumpFor(100);
    // Eight setup bytes: 21 and 01 from the class request, then six zero bytes for wValue, wIndex
    // and wLength.
    EXPECT_EQ(Program().GetAt(0)->GetSetupDataText(2), "2101000000000000") << "the request's own setup";
    ASSERT_NE(SetupCell(36), nullptr);
    EXPECT_EQ(SetupCell(36)->GetValueText(), "Set Cur") << "the row names the class request";

    // "Other" asks for the value in the request value dialog.
    ClickRows(Centre(SetupCell(36)->GetValueRect()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.IsShown(); }));
    ASSERT_TRUE(testsupport::WithModalDialog<CRequestValueDlg>(
        [&](CRequestValueDlg& value) {
            EXPECT_EQ(value.GetTitle(), "Request Value Dialog");
            auto* edit = dynamic_cast<wxTextCtrl*>(value.FindWindow(CRequestValueDlg::kValueId));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->GetValue(), "00");
            TypeInto(edit, "0a");
            ClickId(&value, wxID_OK);
        },
        [&] { Choose(list.GetControl(), 1, wxEVT_COMBOBOX); }));
    EndChoice();
    BOOL found = FALSE;
    // The text is read as hexadecimal: "0a" is stored as 10.
    EXPECT_EQ(Program().GetAt(0)->GetSetupRequest(&found), 0x0A);
}

TEST_F(ProgramEditorDialogs, BitWidthFromAPacketsMenuSetsTheBitsASliderEdits)
{
    AddTransfer(CUSBTransfer::TypeBulkOut);
    CPacketRowRenderer* token = OpenFirstPacketRow();
    ASSERT_NE(token, nullptr);
    // The model object behind the row opened above: the first packet at each level. The test
    // clicks the row and checks the result here.
    CUSBPacket* packet = Program().GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
    ASSERT_EQ(packet->GetPid(), CUSBPacket::PidOut);
    // The starting code is 3, so the 0 expected after the drag is a real change.
    ASSERT_EQ(packet->GetBitWidthCode(22), 3);

    auto* controller = viewerwiring::RowControllerOf(Canvas());
    ASSERT_NE(controller, nullptr);
    bool enabled = false;
    // This hook takes the place of the pop-up menu: it gets the menu model and returns the chosen
    // command, or -1 for none. When Bit Width is disabled it chooses nothing, no dialog opens, and
    // the flag tells that case apart from a dialog that failed to appear.
    controller->m_chooseCommand = [&](const rowmenus::CMenuModel& menu) {
        enabled = menu.IsEnabled(rowmenus::kBitWidth);
        return enabled ? static_cast<int>(rowmenus::kBitWidth) : -1;
    };
    const CRect box = token->GetRect();
    std::vector<std::string> fields;
    const bool ran = testsupport::WithModalDialog<CBitWidthDlg>(
        [&](CBitWidthDlg& dialog) {
            for (unsigned i = 0; i < dialog.GetFieldList()->GetCount(); ++i)
                fields.push_back(dialog.GetFieldList()->GetString(i).ToStdString());
            // Entry 3 of this packet's field list is "Device Addr"; the complete list is checked
            // after the dialog closes.
            Choose(dialog.GetFieldList(), 3, wxEVT_CHOICE);
            wxSlider* slider = dialog.GetSlider(0);
            ASSERT_TRUE(slider->IsEnabled());
            // Seven address bits use sliders 0 to 6, so slider 7 has nothing to edit.
            EXPECT_FALSE(dialog.GetSlider(7)->IsEnabled()) << "seven bits of the address";
            // The mouse takes slider 0 (the address's top bit) to the bottom: 40%.
            wxUIActionSimulator sim;
            const wxRect r = slider->GetScreenRect();
            sim.MouseMove(wxPoint(r.x + r.width / 2, r.y + 6));
            testsupport::PumpFor(100);
            sim.MouseDown();
            testsupport::PumpFor(100);
            // Moves in steps of 8 pixels with a short pause each, so the slider sees a drag and
            // not one jump. The drag starts 6 pixels below the top edge, where the thumb has to be
            // for the mouse to catch it.
            for (int y = r.y + 6; y <= r.GetBottom() - 2; y += 8) {
                sim.MouseMove(wxPoint(r.x + r.width / 2, y));
                testsupport::PumpFor(20);
            }
            sim.MouseUp();
            // The slider counts downwards while the stored code counts upwards: the bottom value 3
            // ends up as code 0, which is checked on the packet below.
            testsupport::PumpUntil([&] { return slider->GetValue() == 3; });
            EXPECT_EQ(slider->GetValue(), 3);
            testsupport::SaveWindowCapture(&dialog, "exr-bit-width-dialog.png");
            ClickId(&dialog, wxID_OK);
        },
        [&] { ClickRows(wxPoint(box.left + 80, (box.top + box.bottom) / 2), wxMOUSE_BTN_RIGHT); });
    // The hook refers to a local variable of this test, so it is removed before that variable goes
    // out of scope.
    controller->m_chooseCommand = nullptr;
    ASSERT_TRUE(enabled) << "Bit Width is offered on a full-speed packet";
    ASSERT_TRUE(ran);
    EXPECT_EQ(fields,
              (std::vector<std::string>{"Synch", "PID", "Check", "Device Addr", "Endpoint", "CRC5", "EOP"}));
    EXPECT_EQ(packet->GetBitWidthCode(22), 0) << "the address's top bit at 40%";
    // The neighbouring position keeps its code, so the drag changed one bit and not the whole
    // field.
    EXPECT_EQ(packet->GetBitWidthCode(21), 3);
}

TEST_F(ProgramEditorDialogs, BuildersBitWidthCommandShowsTheOptionButtons)
{
    AddTransfer(CUSBTransfer::TypeBulkOut);
    // Read straight from the model, as this test needs no open rows: the builder finds the packet
    // by its indices.
    CUSBPacket* packet = Program().GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
    B& builder = Canvas().GetBuilder();
    const bool ran = testsupport::WithModalDialog<CBitWidthFieldDlg>(
        [&](CBitWidthFieldDlg& dialog) {
            EXPECT_EQ(dialog.GetFieldList()->GetString(1), "Pid");
            auto* kind = dynamic_cast<wxStaticText*>(dialog.FindWindow(CBitWidthFieldDlg::kKindId));
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(kind->GetLabel(), "Token out Packet");
            Choose(dialog.GetFieldList(), 1, wxEVT_CHOICE);
            // Row 0, column 1. The wait that follows makes sure the button is really pressed
            // before OK reads it.
            testsupport::ClickControl(dialog.GetButton(0, 1));
            testsupport::PumpUntil([&] { return dialog.GetButton(0, 1)->GetValue(); });
            testsupport::SaveWindowCapture(&dialog, "exr-bit-width-field-dialog.png");
            ClickId(&dialog, wxID_OK);
        },
        [&] {
            // The command works on the builder's current position, so this comes first: transfer
            // 0, split 0, transaction 0, packet 0. AddItem then returns after the dialog has
            // closed.
            builder.SetInsertPosition(0, 0, 0, 0, -1);
            builder.AddItem(B::CommandBitWidth, -1, -1);
        });
    ASSERT_TRUE(ran);
    EXPECT_EQ(packet->GetBitWidthCode(11), 1) << "row 0 of Pid is position 11, column 60%";
}

TEST_F(ProgramEditorDialogs, RefreshMenuRetimesAndAdvancedRefreshChecksNumbers)
{
    AddTransfer(CUSBTransfer::TypeBulkOut);
    // The second transfer is the one to watch: it starts after the first, so its time is above
    // zero and can be told from a cleared one.
    AddTransfer(CUSBTransfer::TypeBulkOut);
    CUSBPacket* second = Program().GetAt(1)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
    const LONGLONG timed = second->GetTimePs();
    ASSERT_GT(timed, 0);
    // Cleared on purpose: the time can come back to its old value only if the program is really
    // timed again. The packet pointer is used throughout, so the refresh has to change the packet
    // in place.
    second->SetTimePs(0);

    // The refresh button's drop-down: "&Full Speed Refresh" re-times.
    wxWindow* button = Pane().GetControl(CExrProgramPane::IdRefreshMenu);
    ASSERT_TRUE(button && button->IsShownOnScreen());
    std::vector<std::string> shown;
    const wxRect r = button->GetRect();
    // The menu pointer may be null if no menu came up; the list then stays empty and the size
    // check below fails cleanly. The first Down key highlights the first item, so three of them
    // reach the third, shown[2], and Return chooses it.
    testsupport::UseDropDownMenu(&Pane(), wxPoint(r.x + r.width / 2, r.y + r.height / 2), [&](wxMenu* menu) {
        if (menu)
            for (wxMenuItem* item : menu->GetMenuItems())
                shown.push_back(item->GetItemLabelText().ToStdString());
        return std::vector<int>{WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
    });
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[2], "Full Speed Refresh");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return second->GetTimePs() == timed; }))
        << "the program is timed again";

    // Advanced Refresh from the context menu: a transfer number past the
    // count is refused, All Samples re-times the whole program.
    second->SetTimePs(0);
    auto* controller = viewerwiring::RowControllerOf(Canvas());
    ASSERT_NE(controller, nullptr);
    // Chooses Advanced Refresh from the context menu without showing it, or nothing if the command
    // is disabled.
    controller->m_chooseCommand = [&](const rowmenus::CMenuModel& menu) {
        return menu.IsEnabled(rowmenus::kAdvancedRefresh) ? static_cast<int>(rowmenus::kAdvancedRefresh) : -1;
    };
    const bool ran = testsupport::WithModalDialog<CAdvancedRefreshDlg>(
        [&](CAdvancedRefreshDlg& dialog) {
            auto* all = dynamic_cast<wxRadioButton*>(dialog.FindWindow(CAdvancedRefreshDlg::IdAll));
            auto* selected = dynamic_cast<wxRadioButton*>(dialog.FindWindow(CAdvancedRefreshDlg::IdSelected));
            ASSERT_TRUE(all && selected);
            EXPECT_TRUE(all->GetValue()) << "no selection: All Samples";
            EXPECT_FALSE(selected->IsEnabled());
            testsupport::ClickControl(dialog.FindWindow(CAdvancedRefreshDlg::IdByNumber));
            auto* start = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CAdvancedRefreshDlg::IdStartNumber));
            // The program has two transfers, so 99 is past its end.
            TypeInto(start, "99");
            ClickId(&dialog, wxID_OK);
            // Staying open is the visible sign of the refusal. Without this check the steps below
            // could work on a dialog that has already closed.
            ASSERT_TRUE(dialog.IsShown()) << "the number is refused";
            // Puts a number within range back before going over to All Samples, so the refused one
            // is not left in the field.
            TypeInto(start, "0");
            testsupport::ClickControl(all);
            testsupport::PumpUntil([&] { return all->GetValue(); });
            testsupport::SaveWindowCapture(&dialog, "exr-advanced-refresh-dialog.png");
            ClickId(&dialog, wxID_OK);
        },
        [&] { ClickRows(wxPoint(20, Canvas().GetClientSize().y - 10), wxMOUSE_BTN_RIGHT); });
    controller->m_chooseCommand = nullptr;
    ASSERT_TRUE(ran) << "Advanced Refresh opened its dialog";
    ASSERT_FALSE(m_answers.texts.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the message and leaves the rest of its wording free.
    EXPECT_EQ(m_answers.texts.back().rfind("Invalid start ", 0), 0u) << m_answers.texts.back();
    EXPECT_EQ(second->GetTimePs(), timed) << "All Samples re-times the whole program";
}

// The class-name and request-value dialogs open with the focus in their
// field and its text selected: what the user types at once replaces it.
TEST_F(ProgramEditorDialogs, TheClassNameAndRequestValueDialogsTakeWhatIsTypedAtOnce)
{
    AddTransfer(CUSBTransfer::TypeControl);
    CCellEditor* type = SetupCell(34);
    ASSERT_NE(type, nullptr);
    ClickRows(Centre(type->GetValueRect()));
    CRowComboList& list = Canvas().GetComboList();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.IsShown(); }));
    std::string typedName;
    wxString listed;
    const bool ran = testsupport::WithModalDialog<CSelectClassDlg>(
        [&](CSelectClassDlg& select) {
            testsupport::WithModalDialog<CClassDefinitionDlg>(
                [&](CClassDefinitionDlg& definition) {
                    ASSERT_TRUE(testsupport::WithModalDialog<CClassNameDlg>(
                        [&](CClassNameDlg& name) {
                            auto* edit = dynamic_cast<wxTextCtrl*>(name.FindWindow(CClassNameDlg::kNameId));
                            ASSERT_NE(edit, nullptr);
                            // Unlike TypeInto, this sets neither the focus nor the selection: both
                            // have to come from the dialog itself. If the old text were not
                            // selected, the typing would be added to it and the comparison with
                            // "Audio" would fail.
                            testsupport::PumpUntil([&] { return edit->HasFocus(); });
                            wxUIActionSimulator sim;
                            sim.Text("Audio");
                            testsupport::PumpUntil([&] { return edit->GetValue() == "Audio"; });
                            // Copied out because the dialog is gone by the time the name is
                            // checked.
                            typedName = edit->GetValue().ToStdString();
                            ClickId(&name, wxID_OK);
                        },
                        [&] { ClickId(&definition, CClassDefinitionDlg::IdAddClass); }));
                    // Index 0 is HUB, so a new class appears at 1. The count is checked first,
                    // since asking the list for an entry it does not have is an error in
                    // wxWidgets.
                    if (definition.GetClassList()->GetCount() > 1)
                        listed = definition.GetClassList()->GetString(1);
                    // Cancel, because the new class has no requests and OK would refuse it.
                    ClickId(&definition, wxID_CANCEL);
                },
                [&] { ClickId(&select, CSelectClassDlg::kClassesId); });
            // The list's choice ends with a class (HUB): a Type left at Class
            // without one would ask again when the list closes.
            EXPECT_EQ(select.GetCombo()->GetString(0), "HUB");
            select.GetCombo()->SetSelection(0);
            ClickId(&select, wxID_OK);
        },
        [&] { Choose(list.GetControl(), 1, wxEVT_COMBOBOX); });
    ASSERT_TRUE(ran);
    EXPECT_EQ(typedName, "Audio") << "the name typed at once replaced \"New\"";
    EXPECT_EQ(listed, "Audio");
    EndChoice();

    // bRequest's "Other" asks for the value: "0a" typed at once replaces "00".
    Pane().FillRows(TRUE, FALSE);
    testsupport::PumpFor(100);
    CCellEditor* request = SetupCell(36);
    ASSERT_NE(request, nullptr);
    ClickRows(Centre(request->GetValueRect()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.IsShown(); }));
    // Looked up by its text, since its index depends on how many requests the chosen class has:
    // here that is HUB, not a class with a single request.
    const int other = list.GetControl()->FindString("Other");
    ASSERT_NE(other, wxNOT_FOUND);
    ASSERT_TRUE(testsupport::WithModalDialog<CRequestValueDlg>(
        [&](CRequestValueDlg& value) {
            auto* edit = dynamic_cast<wxTextCtrl*>(value.FindWindow(CRequestValueDlg::kValueId));
            ASSERT_NE(edit, nullptr);
            // Again only the focus is waited for, with nothing selected by the test.
            testsupport::PumpUntil([&] { return edit->HasFocus(); });
            wxUIActionSimulator sim;
            sim.Text("0a");
            testsupport::PumpUntil([&] { return edit->GetValue() == "0a"; });
            EXPECT_EQ(edit->GetValue(), "0a");
            ClickId(&value, wxID_OK);
        },
        [&] { Choose(list.GetControl(), other, wxEVT_COMBOBOX); }));
    EndChoice();
    BOOL found = FALSE;
    EXPECT_EQ(Program().GetAt(0)->GetSetupRequest(&found), 0x0A);
}

} // namespace
