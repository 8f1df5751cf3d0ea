// The example trace in its window: a data-pattern search while the view
// filter hides part of the trace warns first and does what the answer
// says; the Triggering Transactions window, opened from a packet row's
// trigger mark, lists the packets of the trigger at the pane's top right
// corner and puts the X cursor on the one chosen; the purge message drops
// the assignments of scripts that are gone.
#include "app/capture/TraceInventory.h"
#include "app/capture/TracePage.h"
#include "app/capture/TransferList.h"
#include "app/controls/NumericEdit.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/model/DataPattern.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/RowControls.h"
#include "app/render/TraceRowRenderer.h"
#include "app/search/SearchDataPatternDlg.h"
#include "app/sequencer/TriggeringTransactionsDlg.h"
#include "app/shell/OstrelvaApp.h"
#include "app/controls/SearchProgressDlg.h"
#include "app/shell/USBSetting.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TraceNavigator.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TriggeringTransactions.h"
#include "app/viewer/ViewerSearch.h"
#include "app/viewer/ViewerWiring.h"
#include "common/ConvertBases.h"
#include "common/XMorvenalEdit.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

using testsupport::PumpUntil;
using testsupport::Stepper;

class SearchWarningsAndTriggers : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        CTraceShellTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(Open(), nullptr);
        m_pane = m_view->GetPane();
        m_doc = m_pane->GetTraceDocument();
        m_engine = m_pane->GetTraceEngine();
        ASSERT_NE(m_doc, nullptr);
        ASSERT_NE(m_engine, nullptr);
    }

    void TearDown() override
    {
        // The application's filter and its switch as the next test expects.
        if (COstrelvaApp* app = COstrelvaApp::Get()) {
            app->GetSettings().GetViewFilter() = CSplitsFilterData();
            app->GetSettings().GetDisplaySettings().m_nViewerFiltering = 1;
        }
        CTraceShellTest::TearDown();
    }

    // The example trace was captured without a data trigger: gives it one
    // on the packet's first two payload bytes, as a capture would have, and
    // puts the trigger cursor on the packet.
    void GiveADataTrigger(const CTracePosition& at, const CUSBTransaction* transaction, const CUSBPacket* packet)
    {
        CCapturePatternSettings& trigger = m_doc->GetCapturePatternSettings();
        const BYTE* bytes = packet->GetPayload().GetBytes();
        trigger.m_strTriggerPattern = CString();
        for (int i = 0; i < 2; ++i)
            for (int b = 7; b >= 0; --b)
                trigger.m_strTriggerPattern += ((bytes[i] >> b) & 1) ? "1" : "0";
        transaction->GetFieldText(trigger.m_strTriggerAddress, CUSBPacket::FieldAddress, 4);
        transaction->GetFieldText(trigger.m_strTriggerEndpoint, CUSBPacket::FieldEndpoint, 4);
        trigger.m_nTriggerTransactionType = 1;  // any transaction
        trigger.m_nTriggerDataType = 4;         // any data
        m_engine->GetPage(0)->m_nTrigger = 1;
        CTracePosition cursor;
        m_pane->GetNavigator()->ConvertLevel(cursor, at, m_pane->GetVisibleLevels());
        m_pane->GetNavigator()->SetTriggerCursor(cursor);
    }

    // The first data packet of page 0 with at least two payload bytes, as a
    // full position; its transaction and payload.
    CTracePosition FirstDataPacket(const CUSBTransaction*& transaction, const CUSBPacket*& packet)
    {
        CTransferList* list = m_engine->GetPageTransfers(0, CTraceEngine::HoldBrowse, TRUE);
        for (int t = 0; list && t < list->GetCount(); ++t)
            for (int s = 0; s < list->GetAt(t)->GetSplitCount(); ++s) {
                const CUSBSplit* split = list->GetAt(t)->GetSplitAt(s);
                for (int x = 0; x < split->GetTransactionCount(); ++x) {
                    transaction = split->GetTransactionAt(x);
                    for (int k = 0; k < transaction->GetPacketCount(); ++k) {
                        packet = transaction->GetPacketAt(k);
                        if (packet->IsPacket() && packet->HasField(CUSBPacket::FieldData) &&
                            packet->GetPayload().GetLength() >= 2) {
                            CTracePosition at;
                            at.SetPage(0);
                            at.SetLevelMask(15);
                            at.SetTransferIndex(t);
                            at.SetSplitIndex(s);
                            at.SetTransactionIndex(x);
                            at.SetPacketIndex(k);
                            return at;
                        }
                    }
                }
            }
        return CTracePosition();
    }

    // Answers the Search For Data Pattern dialog with a pattern.
    static std::unique_ptr<Stepper> AnswerPattern(const CString& pattern)
    {
        return std::make_unique<Stepper>([pattern] {
            auto* dialog =
                dynamic_cast<CSearchDataPatternDlg*>(wxWindow::FindWindowById(CSearchDataPatternDlg::kDialogId));
            if (!dialog || !dialog->IsModal())
                return false;
            dialog->GetEdit().SetValue(platform::wx::ToWx(pattern));
            dialog->OnOK();
            return true;
        });
    }

    CTraceViewerPane* m_pane = nullptr;
    CTransfersDoc* m_doc = nullptr;
    CTraceEngine* m_engine = nullptr;
};

TEST_F(SearchWarningsAndTriggers, ASearchWhileTheFilterHidesItemsWarnsFirst)
{
    viewerwiring::CPaneController* controller = viewerwiring::PaneControllerOf(*m_pane);
    ASSERT_NE(controller, nullptr);
    const CUSBTransaction* transaction = nullptr;
    const CUSBPacket* packet = nullptr;
    ASSERT_FALSE(FirstDataPacket(transaction, packet).IsNull());
    CString pattern;
    CConvertBases::ByteToHex(packet->GetPayload().GetBytes(), nullptr, pattern, 2);

    // A view filter that hides something the trace holds (but not the
    // device searched for), with filtering on.
    CSplitsFilterData& filter = COstrelvaApp::Get()->GetSettings().GetViewFilter();
    CString address;
    transaction->GetFieldText(address, CUSBPacket::FieldAddress, 0);
    const int searched = atoi(address);
    const std::vector<std::function<void(CSplitsFilterData&)>> candidates = {
        [](CSplitsFilterData& f) { f.SetHideSOFs(TRUE); },
        [](CSplitsFilterData& f) { f.SetHideNAKedTransactions(TRUE); },
        [](CSplitsFilterData& f) { f.SetHideKeepAlives(TRUE); },
        [searched](CSplitsFilterData& f) {
            for (int a = 0; a < 128; ++a)
                if (a != searched)
                    f.SetDeviceFiltered(a, TRUE);
        },
    };
    bool hides = false;
    for (const auto& hide : candidates) {
        filter = CSplitsFilterData();
        hide(filter);
        m_engine->SetFilterDirty(TRUE);
        if ((hides = viewersearch::engineview::IsFilterEffective(*m_engine)))
            break;
    }
    ASSERT_TRUE(hides) << "nothing of the example trace can be hidden";
    m_pane->GetDisplaySettings()->m_nViewerFiltering = 1;
    m_pane->FillRows(TRUE, FALSE);
    testsupport::PumpFor(100);

    // No: the search runs with the filter.
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    auto answer = AnswerPattern(pattern);
    EXPECT_EQ(controller->OnSearchDataPattern(), viewersearch::kFoundForward);
    EXPECT_TRUE(answer->Done());
    ASSERT_GE(boxes.Count(), 1u);
    const platform::MessageBoxRequest warning = boxes.Requests().front();
    EXPECT_EQ(warning.text, "Some Samples are filtered. Searching may take long time. Do you want to disable filtering?");
    EXPECT_EQ(warning.caption, "Warning");
    EXPECT_EQ(warning.buttons(), MB_YESNOCANCEL);
    EXPECT_EQ(warning.icon(), MB_ICONQUESTION);
    const CTracePosition hit = m_pane->GetRowWindow()->GetSearchHit();
    EXPECT_GE(hit.GetPacketIndex(), 0);
    EXPECT_FALSE(m_pane->IsSearchCommandRunning());

    // Cancel: nothing is searched.
    boxes.Clear();
    boxes.Answer(IDCANCEL);
    answer = AnswerPattern(pattern);
    EXPECT_EQ(controller->OnSearchDataPattern(), viewersearch::kCancelled);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_FALSE(m_pane->GetRowWindow()->GetSearchHit() != hit);
    EXPECT_FALSE(m_pane->IsSearchCommandRunning());

    // Yes: the pane's filtering on/off command is given, then the search
    // runs.
    int toggles = 0;
    auto count = [&](wxCommandEvent& event) {
        ++toggles;
        event.Skip();
    };
    m_pane->Bind(wxEVT_BUTTON, count, viewersearch::kFilteringToggleCommand);
    boxes.Clear();
    boxes.Answer(IDYES);
    answer = AnswerPattern(pattern);
    EXPECT_NE(controller->OnSearchDataPattern(), viewersearch::kCancelled);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(m_pane->GetDisplaySettings()->m_nViewerFiltering, 0) << "the search ran with filtering off";
    m_pane->Unbind(wxEVT_BUTTON, count, viewersearch::kFilteringToggleCommand);

    // With filtering off, or nothing hidden, there is no question.
    boxes.Clear();
    answer = AnswerPattern(pattern);
    EXPECT_EQ(controller->OnSearchDataPattern(), viewersearch::kFoundForward);
    EXPECT_EQ(boxes.Count(), 0u);
    m_pane->GetDisplaySettings()->m_nViewerFiltering = 1;
    filter = CSplitsFilterData();
    m_engine->SetFilterDirty(TRUE);
    boxes.Clear();
    answer = AnswerPattern(pattern);
    EXPECT_EQ(controller->OnSearchDataPattern(), viewersearch::kFoundForward);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SearchWarningsAndTriggers, TheSearchWindowShowsAfterItsDelayAndItsCancelStopsTheSearch)
{
    viewerwiring::CPaneController* controller = viewerwiring::PaneControllerOf(*m_pane);
    ASSERT_NE(controller, nullptr);
    viewerwiring::CPaneSearchView& view = controller->GetSearchView();
    CSearchProgressDlg& window = view.GetProgressDialog();
    EXPECT_EQ(window.GetTitle(), "Search");
    EXPECT_FALSE(window.IsShown());
    // The user presses the window's Cancel as soon as it shows. A window
    // manager may report the one showing twice: the user presses once.
    int shown = 0;
    window.Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || shown > 0)
            return;
        ++shown;
        wxWindow* cancel = window.FindWindow(wxID_CANCEL);
        auto* click = new wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL);
        click->SetEventObject(cancel);
        wxQueueEvent(cancel, click);
    });
    platform::ScriptedMessageBoxes boxes;
    auto searchFor = [&](const char* pattern) {
        Stepper answer([&] {
            auto* dialog =
                dynamic_cast<CSearchDataPatternDlg*>(wxWindow::FindWindowById(CSearchDataPatternDlg::kDialogId));
            if (!dialog || !dialog->IsModal())
                return false;
            dialog->GetEdit().SetValue(pattern);
            dialog->OnOK();
            return true;
        });
        controller->OnSearchDataPattern();
        EXPECT_TRUE(answer.Done());
    };

    // A search quicker than the delay never shows it.
    searchFor("0123456789ABCDEF0123456789ABCDEF");
    testsupport::PumpFor(100);
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "No match found");

    // One that outlasts it shows the window, and Cancel ends the search
    // without an answer.
    boxes.Clear();
    view.SetProgressDelay(0);
    searchFor("0123456789ABCDEF0123456789ABCDEF");
    view.SetProgressDelay(viewerwiring::CPaneSearchView::kProgressDelay);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(window.IsCancelled());
    EXPECT_FALSE(window.IsShown());
    EXPECT_EQ(boxes.Count(), 0u) << "a cancelled search reports nothing";
}

TEST_F(SearchWarningsAndTriggers, CancelInTheSearchWindowListsNoTriggeringTransactions)
{
    const CUSBTransaction* transaction = nullptr;
    const CUSBPacket* packet = nullptr;
    const CTracePosition at = FirstDataPacket(transaction, packet);
    ASSERT_FALSE(at.IsNull());
    GiveADataTrigger(at, transaction, packet);
    CTracePaneTriggers* triggers = m_pane->GetTriggers();
    ASSERT_NE(triggers, nullptr);

    // The listing outlasts its delay; the user cancels as soon as the
    // window shows (once, however often a window manager reports it).
    triggers->m_nProgressDelay = 0;
    ASSERT_FALSE(m_pane->GetRows().empty());
    CRowWindow* rows = m_pane->GetRows().front()->GetViewWnd();
    ASSERT_NE(rows, nullptr);
    int shown = 0;
    auto cancelOnShow = [&](wxShowEvent& event) {
        event.Skip();
        auto* window = dynamic_cast<CSearchProgressDlg*>(event.GetEventObject());
        if (!event.IsShown() || !window || shown > 0)
            return;
        ++shown;
        EXPECT_EQ(window->GetText(), "Please wait while preparing Trig information");
        wxWindow* cancel = window->FindWindow(wxID_CANCEL);
        auto* click = new wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL);
        click->SetEventObject(cancel);
        wxQueueEvent(cancel, click);
    };
    wxTheApp->Bind(wxEVT_SHOW, cancelOnShow);
    rows->Post(CRowWindow::ShowTriggerTransactions);
    PumpUntil([&] { return shown > 0 && triggers->GetProgressDialog() && !triggers->GetProgressDialog()->IsShown(); });
    testsupport::PumpFor(200);
    wxTheApp->Unbind(wxEVT_SHOW, cancelOnShow);
    EXPECT_EQ(shown, 1);
    ASSERT_NE(triggers->GetProgressDialog(), nullptr);
    EXPECT_TRUE(triggers->GetProgressDialog()->IsCancelled());
    EXPECT_EQ(triggers->GetPacketNumbers().GetSize(), 0);
    EXPECT_TRUE(!triggers->GetDialog() || !triggers->GetDialog()->IsShown()) << "nothing to show";

    // Without a cancel the same mark lists the trigger's packet.
    triggers->m_nProgressDelay = CTracePaneTriggers::kProgressDelay;
    EXPECT_TRUE(triggers->ShowTriggeringTransactions());
    EXPECT_GE(triggers->GetPacketNumbers().GetSize(), 1);
}

TEST_F(SearchWarningsAndTriggers, TheTriggerMarkShowsTheTriggeringTransactionsAndGoesToOne)
{
    // The example trace was captured without a data trigger: give it one on
    // the first data packet of its first page, as a capture would have.
    const CUSBTransaction* transaction = nullptr;
    const CUSBPacket* packet = nullptr;
    const CTracePosition at = FirstDataPacket(transaction, packet);
    ASSERT_FALSE(at.IsNull());
    GiveADataTrigger(at, transaction, packet);
    CCapturePatternSettings& trigger = m_doc->GetCapturePatternSettings();
    const BYTE* bytes = packet->GetPayload().GetBytes();
    const UINT number = static_cast<UINT>(packet->GetNameNumber());

    // A click on the trigger mark of a packet row posts the message.
    ASSERT_FALSE(m_pane->GetRows().empty());
    CRowWindow* rows = m_pane->GetRows().front()->GetViewWnd();
    ASSERT_NE(rows, nullptr);
    rows->Post(CRowWindow::ShowTriggerTransactions);
    CTracePaneTriggers* triggers = m_pane->GetTriggers();
    ASSERT_NE(triggers, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return triggers->GetDialog() && triggers->GetDialog()->IsShownOnScreen(); }));
    CTriggeringTransactionsDlg* dialog = triggers->GetDialog();
    EXPECT_EQ(dialog->GetTitle(), "Triggering Transactions");
    EXPECT_TRUE(dialog->HasFlag(wxSTAY_ON_TOP));
    const wxRect pane = m_pane->GetScreenRect();
    PumpUntil([&] { return dialog->GetScreenPosition().y == pane.y; });
    EXPECT_EQ(dialog->GetScreenPosition(), triggeringtransactions::PlaceAtPane(pane, dialog->GetSize()));

    // The rows: the trigger's packet last, named by its type and number.
    wxListCtrl& list = dialog->GetList();
    ASSERT_GE(list.GetItemCount(), 1);
    const long last = list.GetItemCount() - 1;
    EXPECT_EQ(list.GetItemText(last, 0).ToStdString(), std::to_string(transaction->GetCaptionNumber()));
    EXPECT_EQ(platform::wx::FromWx(list.GetItemText(last, 1)),
              triggeringtransactions::PacketColumnText(packet->GetPid(), number));
    EXPECT_EQ(triggers->GetPacketNumbers()[static_cast<INT_PTR>(last)], number);
    auto* kind = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CTriggeringTransactionsDlg::kTransactionTypeId));
    auto* data = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CTriggeringTransactionsDlg::kDataTypeId));
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(kind->GetValue(), "Any Transaction");
    EXPECT_EQ(data->GetValue(), "Any Data");
    auto* binary = dynamic_cast<wxRadioButton*>(dialog->FindWindow(CTriggeringTransactionsDlg::kBinaryId));
    ASSERT_NE(binary, nullptr);
    EXPECT_TRUE(binary->GetValue());
    const wxString bits = dialog->GetPatternEdit().GetValue();
    EXPECT_NE(bits.Find(platform::wx::ToWx(trigger.m_strTriggerPattern)), wxNOT_FOUND) << bits;
    // Hex shows the same pattern in hex digits.
    wxCommandEvent hex(wxEVT_RADIOBUTTON, CTriggeringTransactionsDlg::kHexId);
    hex.SetEventObject(dialog->FindWindow(CTriggeringTransactionsDlg::kHexId));
    dialog->GetEventHandler()->ProcessEvent(hex);
    CString expectedHex;
    CConvertBases::ByteToHex(bytes, nullptr, expectedHex, 2);
    EXPECT_NE(dialog->GetPatternEdit().GetValue().Upper().Find(platform::wx::ToWx(expectedHex)), wxNOT_FOUND)
        << dialog->GetPatternEdit().GetValue();

    // While the window is up the mark does nothing; shown again after Close
    // it lists the rows once.
    const int rowCount = list.GetItemCount();
    EXPECT_FALSE(triggers->ShowTriggeringTransactions());
    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    close.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(triggers->ShowTriggeringTransactions());
    EXPECT_EQ(list.GetItemCount(), rowCount);

    // Choosing the trigger's row puts the X cursor on its packet.
    CTracePosition elsewhere;
    m_pane->GetNavigator()->ConvertLevel(elsewhere, at, m_pane->GetVisibleLevels());
    elsewhere.SetPage(m_engine->GetPageCount() - 1);
    elsewhere.SetTransferIndex(0);
    m_pane->SetXCursor(elsewhere);
    dialog->ChooseRow(last);
    testsupport::PumpFor(50);
    CTracePosition x;
    m_engine->ConvertPosition(x, *m_pane->GetXCursor(), CTraceEngine::kMaskPacket);
    CTracePosition expected;
    m_engine->ConvertPosition(expected, at, CTraceEngine::kMaskPacket);
    EXPECT_EQ(x.GetPage(), expected.GetPage());
    EXPECT_EQ(x.GetPacketIndex(), expected.GetPacketIndex());
}

TEST_F(SearchWarningsAndTriggers, WithoutADataTriggerNothingIsShown)
{
    // The example trace's capture had no data trigger: the trigger mark
    // shows nothing.
    ASSERT_TRUE(m_doc->GetCapturePatternSettings().m_strTriggerPattern.IsEmpty());
    CTracePaneTriggers* triggers = m_pane->GetTriggers();
    ASSERT_NE(triggers, nullptr);
    EXPECT_FALSE(triggers->ShowTriggeringTransactions());
    EXPECT_EQ(triggers->GetDialog(), nullptr);
    // Nor does a pattern that the packets of the device up to the trigger
    // do not carry.
    const CUSBTransaction* transaction = nullptr;
    const CUSBPacket* packet = nullptr;
    ASSERT_FALSE(FirstDataPacket(transaction, packet).IsNull());
    CCapturePatternSettings& trigger = m_doc->GetCapturePatternSettings();
    transaction->GetFieldText(trigger.m_strTriggerAddress, CUSBPacket::FieldAddress, 4);
    transaction->GetFieldText(trigger.m_strTriggerEndpoint, CUSBPacket::FieldEndpoint, 4);
    trigger.m_nTriggerTransactionType = 1;
    trigger.m_nTriggerDataType = 4;
    trigger.m_strTriggerPattern = "1111000011110000101010100101010111001100";
    EXPECT_FALSE(triggers->ShowTriggeringTransactions());
    EXPECT_EQ(triggers->GetDialog(), nullptr);
}

TEST_F(SearchWarningsAndTriggers, ThePurgeMessageDropsAssignmentsOfGoneScripts)
{
    CHLDAssginProtocolsData& assignments = m_doc->GetDecoderAssignments();
    CByteArray endpoints;
    endpoints.Add(2);
    CByteArray directions;
    directions.Add(0);
    assignments.AddProtocol(7, endpoints, directions, CHLDProtocolEndPoints::kUserDefined)
        ->SetScriptPath((m_home->Root() / "gone.asl").string().c_str());
    const int before = assignments.GetDeviceCount();
    m_doc->Modify(false);
    wxCommandEvent purge(EVT_PURGE_SCRIPT_ASSIGNMENTS);
    m_pane->GetEventHandler()->ProcessEvent(purge);
    EXPECT_EQ(assignments.GetDeviceCount(), before - 1);
    EXPECT_TRUE(m_doc->IsModified());
    // Closing does not ask about saving the copy.
    m_doc->Modify(false);
}

} // namespace
