// In-place editing in a row window as a user meets it: a click opens the
// edit box over a field of a program row, typed text goes in, Tab commits
// it and opens the next field, a click elsewhere (or Enter) commits the
// last one, which the program's edit history records as one step and which
// enables the pane's Undo button; Escape leaves the field as it was. A
// drop-down choice is applied at once and ended by a click on the rows. A
// field typed into a packet of an opened transfer reaches the rows above it
// and the transfer's other stages. The trace viewer opens no field on Tab.
#include "app/capture/TransferList.h"
#include "app/controls/NumericEdit.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/model/DisplaySettings.h"
#include "app/model/PidFieldTable.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/viewer/ViewerPane.h"
#include "app/viewer/ViewerTransfers.h"
#include "support/EditableTestRow.h"
#include "support/TransferFixtures.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <wx/frame.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ByteVector;
using testsupport::CEditableTestRow;

// A program row with a further field right of the others whose value, the
// transfer's comment, is chosen from the drop-down list.
class CChoiceTestRow : public CEditableTestRow
{
public:
    using CEditableTestRow::CEditableTestRow;
    CRect ChoiceRect() const
    {
        const CRect last = FieldRect(kFields - 1);
        return CRect(last.right + 20, last.top, last.right + 140, last.bottom);
    }
    void BeginCellEdit(UINT flags, int x, int y) override
    {
        CRowValueList* list = GetComboBox();
        if (!list || !ChoiceRect().PtInRect(CPoint(x, y))) {
            CEditableTestRow::BeginCellEdit(flags, x, y);
            return;
        }
        m_before = GetTransfer()->GetBookmarkComment().str();
        list->Clear();
        list->Add("Setup", 1);
        list->Add("Status", 2);
        list->SelectData(-1);
        list->Place(ChoiceRect(), FALSE);
    }
    int OnSelectCommand(int mode) override
    {
        CEditableTestRow::OnSelectCommand(mode);
        if (mode == 0)
            GetTransfer()->SetBookmarkComment(GetComboBox()->GetSelectedText());
        else if (mode == 1)
            GetTransfer()->SetBookmarkComment(CString(m_before.c_str()));
        return 1;
    }

private:
    std::string m_before;
};

// The row window of a program editor: it keeps the program's history.
class CHistoryRows : public CViewerTransfers
{
public:
    void OnDoubleClick(UINT, const CPoint&) override {}
    CExrEditHistory* GetEditHistory() override { return &m_history; }
    CExrEditHistory m_history;
};

// A pane of the given viewer kind showing a program of three transfers, one
// editable row each; its rows stay as they are when it is asked to fill
// them.
class CProgramPane : public CViewerPane
{
public:
    explicit CProgramPane(int kind) : CViewerPane(nullptr, nullptr, nullptr, 1), m_nKind(kind) {}
    ~CProgramPane() override { ClearRows(); }

    CHistoryRows* Rows() const { return static_cast<CHistoryRows*>(m_pRowWindow); }
    CChoiceTestRow& Row(int i) { return static_cast<CChoiceTestRow&>(*m_rows[static_cast<size_t>(i)]); }
    CTransferList m_program;
    int m_nFills = 0;

    // --- what the pane answers -----------------------------------------------------------
    int MapToViewNumber(int n) override { return n; }
    int MapToTraceNumber(int n) override { return n; }
    int GetTotalCount() override { return m_program.GetCount(); }
    CTracePosition GetNextVisiblePosition(const CTracePosition& p) override { return p; }
    CTracePosition GetPrevVisiblePosition(const CTracePosition& p) override { return p; }
    void UnloadCurrentPage() override {}
    int GetNumberBefore(int, int, int, BOOL) override { return 0; }
    int GetNumberAfter(int, int, int, BOOL) override { return 0; }
    int GetItemCountForMask(int) override { return m_program.GetCount(); }
    CTracePosition GetLastPosition(int) override { return CTracePosition(); }
    BOOL IsNotHighSpeed() override { return FALSE; }
    CTracePosition* GetTriggerCursor() override { return &m_x; }
    CTracePosition* GetXCursor() override { return &m_x; }
    CTracePosition* GetYCursor() override { return &m_x; }
    BYTE GetVisibleLevels() override { return 15; }
    void SetVisibleLevels(int) override {}
    int GetTotalRowCount() override { return m_program.GetCount(); }
    void SetXCursor(const CTracePosition& p) override { m_x = p; }
    void SetYCursor(const CTracePosition&) override {}
    int GetEditOption() override { return 0; }
    void SetEditOption(int) override {}
    int FindItems(int, int, int& work, int, BOOL) override
    {
        work = 0;
        return 0;
    }
    CUSBTransfer* FindTransferAt(int, int&, int&) override { return nullptr; }
    CUSBSplit* FindSplitAt(int, int&, int&) override { return nullptr; }
    CUSBTransaction* FindTransactionAt(int, int&, int&) override { return nullptr; }
    CUSBPacket* FindPacketAt(int, int&, int&) override { return nullptr; }
    int ConvertPositionToView(const CTracePosition&) override { return 0; }
    CUSBTransfer* GetTransfer(int page, int index, int) override { return page == 0 ? m_program.GetAt(index) : nullptr; }
    CUSBSplit* GetSplit(int, int, int) override { return nullptr; }
    CUSBTransaction* GetTransaction(int, int, int) override { return nullptr; }
    CUSBPacket* GetPacket(int, int, int) override { return nullptr; }
    int GetPageCount() override { return 1; }
    int GetTransferCount(int) override { return m_program.GetCount(); }
    int GetSplitCount(int) override { return 0; }
    int GetTransactionCount(int) override { return 0; }
    int GetPacketCount(int) override { return 0; }
    void SetPageLoadMode(int) override {}
    BOOL IsTransferFilteredOut(const CUSBTransfer*) override { return FALSE; }
    BOOL IsPacketFilteredOut(const CUSBPacket*) override { return FALSE; }
    BOOL IsSplitFilteredOut(const CUSBSplit*) override { return FALSE; }
    BOOL IsTransactionFilteredOut(const CUSBTransaction*) override { return FALSE; }
    BOOL IsPositionHidden(const CTracePosition&, int, BOOL) override { return FALSE; }
    void ExpandCloseTransfers() override {}
    void ExpandCloseSplits() override {}
    void ExpandCloseTransactions() override {}
    void ExpandCloseDataFields() override {}
    void ExpandCloseInterpretedData() override {}
    BYTE GetExpandFlags() override { return 0; }
    void SetExpandFlags(BYTE) override {}
    void FillRows(BOOL redraw, BOOL) override
    {
        ++m_nFills;
        if (redraw && m_pRowWindow)
            m_pRowWindow->Redraw();
    }
    void PrepareSearchDialog(wxWindow*) override {}
    BOOL IsTraceSaved() override { return TRUE; }
    void GetSearchSource(CSearchPattern*, CTransferList*& list, CTracePosition& position) override
    {
        list = &m_program;
        position = m_x;
    }
    CTraceEngine* GetTraceEngine() override { return nullptr; }
    CBookmarkList* GetBookmarks() override { return nullptr; }
    void OnRowsVScroll(wxEventType, int) override {}

protected:
    bool OnInitDialog() override
    {
        const bool result = CViewerPane::OnInitDialog();
        m_pSettings->SetViewerKind(m_nKind);
        m_pSettings->SetTraceMode(m_nKind == kTraceViewer ? TRUE : FALSE);
        auto* rows = new CHistoryRows;
        rows->Create(this, IdRowWindow, wxPoint(0, 0), wxSize(50, 50), wxBORDER_SIMPLE | wxTAB_TRAVERSAL);
        SetRowWindow(rows);
        rows->AttachPane(this);
        rows->CreateChildControls();

        rows->m_history.Attach(&m_program);
        MakeRows(*rows);
        CalcLayout();
        MoveChildren();
        return result;
    }

    // The program and its rows: three transfers, one editable row each.
    virtual void MakeRows(CHistoryRows& rows)
    {
        m_program.AllocateTransfers(3);
        for (int i = 0; i < 3; ++i)
            m_program.GetAt(i)->SetBytesTransferred(10 * (i + 1));
        for (int i = 0; i < 3; ++i) {
            auto row = std::make_unique<CChoiceTestRow>(m_program.GetAt(i), i);
            Bind(*row, rows);
            m_rows.push_back(std::move(row));
        }
    }
    // What a row is given of the window, as the program editor gives it.
    void Bind(CTraceRowRenderer& row, CHistoryRows& rows)
    {
        row.SetViewWnd(rows.GetRowLink());
        row.SetDisplaySettings(m_pSettings);
        row.SetEditControl(rows.GetEditControl());
        row.SetComboBox(rows.GetValueList());
        row.SetOwnerWnd(rows.GetRowLink());
    }

private:
    int m_nKind;
    CTracePosition m_x;
};

// A program of one control transfer (a GET_DESCRIPTOR request of device 0
// with an 18-byte answer) shown by the transfer rows themselves.
class CControlProgramPane : public CProgramPane
{
public:
    CControlProgramPane() : CProgramPane(kProgramEditor) {}
    CTransferRowRenderer& Row() { return static_cast<CTransferRowRenderer&>(*m_rows.front()); }

protected:
    void MakeRows(CHistoryRows& rows) override
    {
        m_table.Build();
        // The program editor's packet fields are edited in place.
        m_pSettings->MakePacketFieldsEditable();
        m_program.AddNew()->Assign(
            *testsupport::MakeControlTransfer({0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}, ByteVector(18, 0x5A)));
        auto row = std::make_unique<CTransferRowRenderer>();
        Bind(*row, rows);
        row->SetPidFieldTable(&m_table);
        row->SetRecordIndex(0);
        row->SetPage(0);
        row->SetTransfer(m_program.GetAt(0));
        m_rows.push_back(std::move(row));
    }

private:
    CPidFieldTable m_table;
};

class RowInPlaceEditWindow : public testing::Test
{
protected:
    void Open(int kind) { Open(new CProgramPane(kind), wxSize(640, 360)); }
    void Open(CProgramPane* pane, const wxSize& size)
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Program", wxPoint(40, 40), size);
        m_pane = pane;
        ASSERT_TRUE(m_pane->Create(0, m_frame));
        m_frame->Show();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_pane->Rows()->IsShownOnScreen(); }));
        m_pane->Rows()->Redraw();
        testsupport::PumpFor(100);
    }
    void TearDown() override
    {
        if (m_frame) {
            EXPECT_TRUE(testsupport::DestroyAndWait(m_frame));
        }
    }

    CHistoryRows& Rows() { return *m_pane->Rows(); }
    CNumericEdit& Box() { return *Rows().GetEditBox().GetControl(); }
    wxPoint Screen(const CPoint& client) { return Rows().ClientToScreen(wxPoint(client.x, client.y)); }
    void Click(const CPoint& client)
    {
        wxUIActionSimulator sim;
        const wxPoint at = Screen(client);
        sim.MouseMove(at);
        testsupport::PumpUntil([&] { return wxGetMousePosition() == at; });
        sim.MouseClick();
        testsupport::PumpFor(100);
    }
    bool BoxOver(int row, int field)
    {
        return testsupport::PumpUntil([&] {
            return Box().IsShown() && Rows().GetEditBox().GetRect() == m_pane->Row(row).FieldRect(field);
        });
    }
    bool Type(const char* text, const wxString& expected)
    {
        wxUIActionSimulator sim;
        sim.Text(text);
        return testsupport::PumpUntil([&] { return Box().GetValue() == expected; });
    }
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        testsupport::PumpFor(150);
    }

    wxFrame* m_frame = nullptr;
    CProgramPane* m_pane = nullptr;
};

TEST_F(RowInPlaceEditWindow, FieldEditedInPlaceIsCommittedByTabAndClickAndRecordedOnce)
{
    Open(CViewerPane::kProgramEditor);
    CExrEditHistory& history = Rows().m_history;
    wxWindow* undo = m_pane->GetControl(1099);
    ASSERT_NE(undo, nullptr);
    undo->Disable();

    // A click on the byte count of the second row opens the box over it.
    Click(m_pane->Row(1).FieldCentre(0));
    ASSERT_TRUE(BoxOver(1, 0));
    EXPECT_EQ(Box().GetValue(), "20");
    EXPECT_EQ(m_pane->GetXCursor()->GetTransferIndex(), 1);
    ASSERT_TRUE(Box().HasFocus());
    ASSERT_TRUE(Type("42", "42")) << Box().GetValue();

    // Tab: the row takes the value and the name field opens; a Tab commit
    // is the row's, not a history step.
    Key(WXK_TAB);
    ASSERT_TRUE(BoxOver(1, 1));
    EXPECT_EQ(m_pane->m_program.GetAt(1)->GetBytesTransferred(), 42);
    EXPECT_EQ(history.GetUndoCount(), 0);

    // The name field asks for capitals.
    ASSERT_TRUE(Type("bulk", "BULK")) << Box().GetValue();

    // A click below the rows commits it: one modify step of transfer 1,
    // holding the transfer as it was before this commit.
    Click(CPoint(20, 300));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !Box().IsShown(); }));
    EXPECT_EQ(m_pane->m_program.GetAt(1)->GetDefaultName().str(), "BULK");
    ASSERT_EQ(history.GetUndoCount(), 1);
    const CExrEditHistory::SStep* step = history.GetNewestStep();
    EXPECT_EQ(step->action, CExrEditHistory::ActionModify);
    EXPECT_EQ(step->index, 1);
    ASSERT_EQ(step->transfers.size(), 1u);
    EXPECT_EQ(step->transfers.front()->GetBytesTransferred(), 42);
    EXPECT_EQ(step->transfers.front()->GetDefaultName().str(), "");
    EXPECT_TRUE(undo->IsEnabled());
    EXPECT_FALSE(m_pane->GetControl(1100)->IsEnabled());
    EXPECT_GE(m_pane->m_nFills, 1);
    // The other rows' items are as they were.
    EXPECT_EQ(m_pane->m_program.GetAt(0)->GetBytesTransferred(), 10);
    EXPECT_EQ(m_pane->m_program.GetAt(2)->GetBytesTransferred(), 30);

    // Enter commits too; the same value again records nothing more.
    Click(m_pane->Row(2).FieldCentre(0));
    ASSERT_TRUE(BoxOver(2, 0));
    ASSERT_TRUE(Type("30", "30"));
    Key(WXK_RETURN);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !Box().IsShown(); }));
    EXPECT_EQ(history.GetUndoCount(), 1);
    Click(m_pane->Row(2).FieldCentre(0));
    ASSERT_TRUE(BoxOver(2, 0));
    ASSERT_TRUE(Type("7", "7"));
    Key(WXK_RETURN);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !Box().IsShown(); }));
    EXPECT_EQ(m_pane->m_program.GetAt(2)->GetBytesTransferred(), 7);
    EXPECT_EQ(history.GetUndoCount(), 2);

    // Escape leaves the field as it was.
    Click(m_pane->Row(2).FieldCentre(0));
    ASSERT_TRUE(BoxOver(2, 0));
    ASSERT_TRUE(Type("99", "99"));
    Key(WXK_ESCAPE);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !Box().IsShown(); }));
    Click(CPoint(20, 300));
    EXPECT_EQ(m_pane->m_program.GetAt(2)->GetBytesTransferred(), 7);
    EXPECT_EQ(history.GetUndoCount(), 2);
}

TEST_F(RowInPlaceEditWindow, ChoiceFromTheListIsAppliedAndEndedByAClickElsewhere)
{
    Open(CViewerPane::kProgramEditor);
    CRowComboList& list = Rows().GetComboList();
    const CRect choice = m_pane->Row(0).ChoiceRect();
    Click(CPoint((choice.left + choice.right) / 2, (choice.top + choice.bottom) / 2));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.IsShown(); }));
    EXPECT_EQ(list.GetRect().TopLeft(), choice.TopLeft());
    EXPECT_EQ(list.GetControl()->GetId(), CRowComboList::kControlId);

    // A choice is applied at once (the list reports it as the user's).
    list.GetControl()->SetSelection(1);
    wxCommandEvent chosen(wxEVT_COMBOBOX, list.GetControl()->GetId());
    chosen.SetEventObject(list.GetControl());
    chosen.SetInt(1);
    list.GetControl()->ProcessWindowEvent(chosen);
    EXPECT_EQ(m_pane->m_program.GetAt(0)->GetBookmarkComment().str(), "Status");
    EXPECT_EQ(m_pane->Row(0).m_choices, std::vector<int>{rowedit::ChoiceChanged});

    // A click on the rows ends it: the final choice, the list hidden.
    Click(CPoint(20, 300));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !list.IsShown(); }));
    EXPECT_EQ(m_pane->Row(0).m_choices.back(), rowedit::ChoiceFinal);
    EXPECT_EQ(m_pane->Row(0).m_nComboClosed, 1);
    EXPECT_EQ(m_pane->m_program.GetAt(0)->GetBookmarkComment().str(), "Status");
    EXPECT_TRUE(m_pane->Row(1).m_choices.empty());
}

TEST_F(RowInPlaceEditWindow, AnAddressTypedIntoAPacketOfAnOpenTransferReachesTheRowsAbove)
{
    auto* pane = new CControlProgramPane;
    Open(pane, wxSize(1200, 640));
    CTransferRowRenderer& transfer = pane->Row();
    CUSBTransfer& item = *pane->m_program.GetAt(0);
    CCellEditor* transferAddress = transfer.FindOwnCell(CUSBPacket::FieldAddress);
    ASSERT_NE(transferAddress, nullptr) << "the transfer row shows the device address";
    EXPECT_NE(transferAddress->GetValueText(), "1A");
    auto centre = [](const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); };

    // Clicks on the expand boxes open the transfer, then its setup stage.
    Click(centre(transfer.GetExpandBox()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return transfer.GetSubRowCount() == 3; }));
    auto* split = dynamic_cast<CSplitRowRenderer*>(transfer.GetSubRow(0));
    ASSERT_NE(split, nullptr);
    CTransactionRowRenderer* setup = split->GetSubRowOf(0);
    ASSERT_NE(setup, nullptr);
    testsupport::PumpFor(100);
    Click(centre(setup->GetExpandBox()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return setup->GetSubRowOf(0) != nullptr; }));
    testsupport::PumpFor(100);
    CPacketRowRenderer* token = setup->GetSubRowOf(0);
    ASSERT_EQ(token->GetPacket()->GetPid(), CUSBPacket::PidSetup);
    CCellEditor* tokenAddress = token->FindOwnCell(CUSBPacket::FieldAddress);
    ASSERT_NE(tokenAddress, nullptr);
    const wxRect transferCell(wxPoint(transferAddress->GetValueRect().left, transferAddress->GetValueRect().top),
                              wxPoint(transferAddress->GetValueRect().right - 1, transferAddress->GetValueRect().bottom - 1));
    const wxImage before = testsupport::CaptureScreen(wxRect(Rows().ClientToScreen(transferCell.GetTopLeft()), transferCell.GetSize()));

    // A click on the SETUP packet's address, "1A" typed, Enter.
    Click(centre(tokenAddress->GetValueRect()));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Box().IsShown(); }));
    Box().SelectAll();
    ASSERT_TRUE(Type("1A", "1A")) << Box().GetValue();
    Key(WXK_RETURN);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !Box().IsShown(); }));

    // Every token of the transfer now names device 1A, the transfer row
    // shows it, the transaction rows of its stages too; the request is as
    // it was.
    for (int st = 0; st < item.GetSplitCount(); ++st) {
        CUSBTransaction* transaction = item.GetSplitAt(st)->GetTransactionAt(0);
        const int at = transaction->FindPacketWithField(CUSBPacket::FieldAddress);
        ASSERT_GE(at, 0);
        EXPECT_EQ(transaction->GetPacketAt(at)->GetFieldText(CUSBPacket::FieldAddress, 2), "1A") << "stage " << st;
        auto* stage = dynamic_cast<CSplitRowRenderer*>(transfer.GetSubRow(st));
        ASSERT_NE(stage, nullptr);
        CCellEditor* shown = stage->GetSubRowOf(0)->FindOwnCell(CUSBPacket::FieldAddress);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetValueText(), "1A") << "stage " << st;
    }
    EXPECT_EQ(transferAddress->GetValueText(), "1A");
    EXPECT_EQ(item.GetSetupDataText(2), "8006000100001200");
    EXPECT_EQ(Rows().m_history.GetUndoCount(), 1) << "one step of the program's history";
    testsupport::PumpFor(100);
    const wxImage after = testsupport::CaptureScreen(wxRect(Rows().ClientToScreen(transferCell.GetTopLeft()), transferCell.GetSize()));
    ASSERT_EQ(after.GetSize(), before.GetSize());
    EXPECT_NE(memcmp(after.GetData(), before.GetData(), static_cast<size_t>(after.GetWidth() * after.GetHeight() * 3)), 0)
        << "the transfer row's address is drawn anew";
}

TEST_F(RowInPlaceEditWindow, TraceViewerOpensNoFieldOnTab)
{
    Open(CViewerPane::kTraceViewer);
    Rows().SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Rows().HasFocus(); }));
    Key(WXK_TAB);
    Key(WXK_TAB, wxMOD_SHIFT);
    EXPECT_FALSE(Box().IsShown());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_pane->Row(i).m_nOpened, -1);
    EXPECT_EQ(Rows().m_history.GetUndoCount(), 0);
}

} // namespace
