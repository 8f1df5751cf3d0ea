// Transfer rows: the request fields a control transfer's row decodes from
// its setup (checked against the standard requests of the USB 2.0
// framework), the cells of the other transfers, the setup editing of the
// program editors, the sub-row window and what a click, a menu command or a
// position query does on the row.
#include "RowTestSupport.h"

#include "app/model/ItemRowLayout.h"
#include "app/model/PidFieldTable.h"
#include "app/model/TracePosition.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/TransferRowRenderer.h"
#include "platform/MessageBox.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace rowtest;
using testsupport::ByteVector;
using testsupport::MakeControlTransfer;

// FindCell takes an id and a flag, since the same lookup also serves cells with other flags, such
// as PacketFieldFlag for ids 22 and 26. Flag and id together form the cell's id word: the byte
// count, id 27 (0x1B) with this flag, is 0x201B in the bulk row below.
constexpr int kTransferFlag = CDisplayCell::TransferFieldFlag;

// A transfer row bound the way a viewer binds it, with its controls
// scripted. The transfer is declared first so that it outlives the row.
class TransferRowTest : public ::testing::Test
{
protected:
    // Runs before each test, so the field table is filled before Bind hands its address to the
    // row.
    void SetUp() override { table.Build(); }

    // Gives the row its settings, window, controls and listener before the transfer, and lays it
    // out last at (10, 10). Click and Type depend on that layout, because they aim at the cells'
    // value rectangles. A viewerKind of 100 gives the trace viewer's row, 101 that of the program
    // editors. The row works on the caller's transfer through a pointer, so the transfer must
    // outlive the binding.
    void Bind(int viewerKind, CUSBTransfer& t)
    {
        SetUpSettings(settings, viewerKind);
        row.SetViewWnd(&window);
        row.SetDisplaySettings(&settings);
        row.SetPidFieldTable(&table);
        row.SetOwnerWnd(&window);
        row.SetComboBox(&list);
        row.SetEditControl(&edit);
        row.SetToolTip(&tip);
        row.SetEditListener(&listener);
        row.SetTransfer(&t);
        row.Layout(10, 10);
    }
    // Assigning the new transfer destroys the one held before. A test that calls this again must
    // first release the row with SetTransfer(nullptr), as the request loop does, or the row would
    // be left with a pointer to a destroyed transfer.
    CUSBTransfer& Control(const ByteVector& setup, const ByteVector& data = {}, int viewerKind = 100)
    {
        transfer = MakeControlTransfer(setup, data);
        Bind(viewerKind, *transfer);
        return *transfer;
    }

    // The value of a Transfer Fields cell, or nothing when the row has none.
    std::optional<std::string> Field(int id) const
    {
        // An absent cell gives nullopt and an empty cell an empty string, so a test can tell a
        // field the row leaves out from one it shows blank.
        const CCellEditor* cell = row.FindCell(id, kTransferFlag);
        return cell ? std::optional<std::string>(cell->GetValueText().str()) : std::nullopt;
    }
    // The setup bytes as hexadecimal digits.
    std::string SetupBytes() const { return transfer->GetSetupDataText(2).str(); }
    // Ends an edit of a cell with a typed text.
    void Type(CCellEditor& cell, const char* text)
    {
        // The scripted edit control must hold the text before EndCellEdit runs, as that call is
        // given nothing but a point. The point, two pixels inside the value rectangle, is what
        // tells the row which cell is meant, so the row must have been laid out.
        edit.text = text;
        const CRect& v = cell.GetValueRect();
        row.EndCellEdit(v.left + 2, v.top + 2);
    }
    // Starts an edit the way a mouse press does, by position. Depending on the cell this opens a
    // list, shows the edit control, toggles the decoding rows or shows the protocol errors.
    void Click(const CCellEditor& cell)
    {
        const CRect& v = cell.GetValueRect();
        row.BeginCellEdit(0, v.left + 2, v.top + 2);
    }

    std::unique_ptr<CUSBTransfer> transfer;
    CDisplaySettings settings;
    CPidFieldTable table;
    ScriptedWindow window;
    ScriptedList list;
    ScriptedEdit edit;
    ScriptedTip tip;
    ScriptedListener listener;
    // Declared last, so it is destroyed first, while the window, the controls, the table and the
    // transfer it points to still exist.
    CTransferRowRenderer row;
};

// --- request fields of the trace viewer -----------------------------------------------------

struct RequestCase
{
    const char* name;
    // The eight setup bytes, with the 16-bit values low byte first. In the first case bytes 2 and
    // 3 are 00 01, so wValue is 0x0100: descriptor type 1 (Device) in the high byte, index 0 in
    // the low byte.
    ByteVector setup;
    // Payload of the data stage. It matters where the answer holds the field: Get Configuration
    // shows 2 for the payload 02, and "Not Received" when this is empty.
    ByteVector data;
    const char* request;  // the type cell
    std::map<int, std::string> fields;  // Transfer Fields id 1 to 9 and their texts; others absent
};

// Standard requests with the fields the framework gives their wValue and
// wIndex: GET_DESCRIPTOR carries the descriptor type in wValue's high byte
// and the index in its low byte; CLEAR/SET_FEATURE a feature selector
// (0 endpoint halt, 1 device remote wakeup, 2 test mode) and an interface or
// endpoint in wIndex; SET_ADDRESS the address; SET/GET_CONFIGURATION and
// GET/SET_INTERFACE the configuration value and alternate setting, sent in
// wValue or returned in the data stage.
const RequestCase kRequestCases[] = {
    {"device descriptor", {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}, {}, "Get Descriptor",
     {{2, "Device"}, {3, "0"}}},
    {"string descriptor 3", {0x80, 0x06, 0x03, 0x03, 0x09, 0x04, 0xFF, 0x00}, {}, "Get Descriptor",
     {{2, "String"}, {3, "3"}}},
    {"other-speed configuration", {0x80, 0x06, 0x00, 0x07, 0x00, 0x00, 0x09, 0x00}, {}, "Get Descriptor",
     {{2, "Other Speed Configuration"}, {3, "0"}}},
    {"set descriptor", {0x00, 0x07, 0x01, 0x02, 0x00, 0x00, 0x09, 0x00}, {}, "Set Descriptor",
     {{2, "Configuration"}, {3, "1"}}},
    {"clear endpoint halt", {0x02, 0x01, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00}, {}, "Clear Endpoint Feature",
     {{1, "Endpoint Halt"}, {8, "IN Endpoint 1"}}},
    {"clear interface feature", {0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}, {}, "Clear Interface Feature",
     {{1, "Endpoint Halt"}, {4, "2"}}},
    {"remote wakeup", {0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, "Set Device Feature",
     {{1, "Device Remote Wakeup"}}},
    {"test mode", {0x00, 0x03, 0x02, 0x00, 0x00, 0x04, 0x00, 0x00}, {}, "Set Device Feature", {{1, "Test Mode"}}},
    {"set address", {0x00, 0x05, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, "Set Address", {{5, "1A"}}},
    {"set configuration", {0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, "Set Configuration", {{6, "1"}}},
    {"get configuration", {0x80, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, {0x02}, "Get Configuration",
     {{6, "2"}}},
    {"get configuration, no data", {0x80, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, {}, "Get Configuration",
     {{6, "Not Received"}}},
    {"set interface", {0x01, 0x0B, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00}, {}, "Set Interface",
     {{4, "1"}, {7, "2"}}},
    {"get interface", {0x81, 0x0A, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00}, {0x04}, "Get Interface",
     {{4, "3"}, {7, "4"}}},
    {"interface status", {0x81, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00}, {0x00, 0x00}, "Get Interface Status",
     {{4, "2"}}},
    {"endpoint status", {0x82, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00}, {0x01, 0x00}, "Get Endpoint Status",
     {{8, "OUT Endpoint 2"}}},
    {"synch frame", {0x82, 0x0C, 0x00, 0x00, 0x82, 0x00, 0x02, 0x00}, {0x10, 0x00}, "Synch Frame",
     {{8, "IN Endpoint 2"}}},
    {"device status", {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}, {0x01, 0x00}, "Get Device Status", {}},
    {"hub class descriptor", {0xA0, 0x06, 0x00, 0x29, 0x00, 0x00, 0x47, 0x00}, {}, "Class Type Request", {}},
    {"vendor request", {0xC0, 0x33, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}, {0x01, 0x02}, "Vendor Type Request", {}},
};

TEST_F(TransferRowTest, ControlRowsShowTheRequestFieldsTheirSetupHolds)
{
    for (const RequestCase& c : kRequestCases) {
        // The cases share the same assertions, so the name is what tells in a failure message
        // which request went wrong.
        SCOPED_TRACE(c.name);
        Control(c.setup, c.data);
        EXPECT_EQ(row.GetFieldEditor()->GetValueText().str(), c.request);
        EXPECT_EQ(row.GetFieldEditor()->GetCell().GetId(), 19) << "the Control Transfer cell";
        // Walks through the nine ids rather than the listed ones, so a field the row shows without
        // reason fails as surely as a missing one. Device status, with an empty map, must show
        // none of them.
        for (int id = 1; id <= 9; ++id) {
            const auto expected = c.fields.find(id);
            if (expected == c.fields.end())
                EXPECT_FALSE(Field(id)) << "field " << id;
            else
                EXPECT_EQ(Field(id), expected->second) << "field " << id;
        }
        // A control row has no start time and no endpoint cell; the device
        // address comes from the setup token.
        EXPECT_EQ(row.FindOwnCell(20), nullptr);
        EXPECT_EQ(row.FindOwnCell(5), nullptr);
        ASSERT_NE(row.FindOwnCell(4), nullptr);
        // Releases the row before the next round, where Control destroys this transfer.
        row.SetTransfer(nullptr);
    }
}

TEST_F(TransferRowTest, InterpretedDataCellNamesTheDecodedStageAndOpensTheDecodingRows)
{
    // An 18-byte device descriptor: the first byte, 0x12, is its own length and the second, 0x01,
    // its type. The length agrees with wLength in the setup below.
    const ByteVector device = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x34, 0x12,
                               0x78, 0x56, 0x00, 0x01, 0x01, 0x02, 0x03, 0x01};
    Control({0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}, device);
    CCellEditor* interpreted = row.FindCell(26, CDisplayCell::PacketFieldFlag);
    ASSERT_NE(interpreted, nullptr);
    EXPECT_EQ(interpreted->GetValueText(), "Device Descriptor");
    EXPECT_EQ(interpreted->GetIcon(), CTransferRowRenderer::IconList);
    // Kept from before the first click, to compare the row's height both while the decoding is
    // open and after it closes again.
    const int closedBottom = row.GetRect().bottom;

    std::vector<std::pair<int, int>> notes;
    // Hooked up after binding, so the list holds just what the click sends. Code 2 reports the
    // decoding rows; expanding the splits of a transfer reports code 1, as a later test shows.
    window.notifyOwner = [&](int code, int value) { notes.emplace_back(code, value); };
    Click(*interpreted);
    EXPECT_TRUE(transfer->IsDecodingExpanded());
    EXPECT_EQ(interpreted->GetIcon(), CTransferRowRenderer::IconDecodingOpen);
    if (itemrows::kDescriptorTablesDrawn)
        EXPECT_GT(row.GetRect().bottom, closedBottom) << "the descriptor table takes room under the row";
    else
        EXPECT_EQ(row.GetRect().bottom, closedBottom) << "no room for a table the row does not draw";
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(listener.rowChanges, 1);

    // The second click uses the cell pointer found before the first one, so the row has to keep
    // this cell object when the decoding opens. The same click closes what it opened, and the
    // height must return exactly.
    Click(*interpreted);
    EXPECT_FALSE(transfer->IsDecodingExpanded());
    EXPECT_EQ(row.GetRect().bottom, closedBottom);
}

TEST_F(TransferRowTest, ProtocolErrorCellNamesTransferErrors)
{
    // A status stage that carries two bytes is an error in the status stage.
    transfer = MakeControlTransfer({0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    // Set Configuration has a wLength of 0 and so no data stage; the last split is the status
    // stage, whose data packet is normally empty.
    CUSBSplit* status = transfer->GetSplitAt(transfer->GetSplitCount() - 1);
    testsupport::FirstDataPacket(status->GetTransactionAt(0))->GetPayload().SetBytes(
        std::vector<BYTE>{1, 2}.data(), 2);
    // Bound after the payload was changed, so the row meets the error when it is given the
    // transfer.
    Bind(100, *transfer);
    const CCellEditor* error = row.FindCell(22, CDisplayCell::PacketFieldFlag);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetValueText(), "#44 - Error in Status Stage");

    std::vector<WORD> shown;
    window.showProtocolErrors = [&](const std::vector<WORD>& indices) { shown = indices; };
    // The cell shows the code number, 44, but the window is handed a position within the transfer
    // level's codes, 1. The two must not be mixed up when codes are added.
    Click(*error);
    EXPECT_EQ(shown, std::vector<WORD>{1}) << "the list takes indices from the transfer level's first code";
}

// --- other transfers ---------------------------------------------------------------------------

std::unique_ptr<CUSBTransfer> BulkTransfer(int type, const std::vector<ByteVector>& payloads, int transactionType)
{
    // Builds one split for each payload, so 2000 payloads later give 2000 sub-row slots. The name
    // "12" is what the header cell shows.
    auto t = std::make_unique<CUSBTransfer>();
    for (const ByteVector& p : payloads)
        testsupport::AppendPlain(*t, transactionType, p, CUSBPacket::SpeedFull);
    // Without a type the transfer would stay TypeNone, which the row treats as a mere wrapper
    // around its item and draws without cells of its own.
    t->SetType(type, FALSE);
    t->SetDefaultName("12");
    return t;
}

TEST_F(TransferRowTest, BulkInRowShowsItsCellsLeftToRight)
{
    transfer = BulkTransfer(CUSBTransfer::TypeBulkIn, {{1, 2, 3}, {4}}, CUSBTransaction::TypeAsyncIn);
    // The count is set by hand to match the payloads, 3 + 1 bytes; cell 27 shows this stored
    // number.
    transfer->SetBytesTransferred(4);
    Bind(100, *transfer);
    std::vector<std::pair<int, int>> order;  // (left, id word)
    // These four cells are held apart from the counted ones, so they are gathered first. Hidden
    // ones are skipped because they take no place in the row.
    for (CCellEditor* cell : {&row.GetPortCell(), &row.GetHeaderCell(), row.GetFieldEditor(), &row.GetSpeedCell()})
        if (cell->IsVisible())
            order.emplace_back(cell->GetCellRect().left, cell->GetCell().GetIdWord());
    for (int i = 0; i < row.GetCellCount(); ++i)
        order.emplace_back(row.GetCell(i)->GetCellRect().left, row.GetCell(i)->GetCell().GetIdWord());
    std::vector<int> ids;
    for (size_t i = 0; i < order.size(); ++i) {
        // The cells were gathered in the order expected on screen, so each left edge must lie
        // beyond the one before; the first has nothing to compare with.
        if (i > 0) {
            EXPECT_GT(order[i].first, order[i - 1].first) << "cells follow one another";
        }
        ids.push_back(order[i].second);
    }
    const int number = settings.GetTransferHeaderCell()->GetIdWord();
    // The low byte of an id word is the cell id: 0x114 is 20, the start time, 0x104 is 4, the
    // device address, and 0x105 is 5, the endpoint. The header's word is read from the settings
    // instead of being fixed here.
    EXPECT_EQ(ids, (std::vector<int>{0x110, number, 0x2018, 0x112, 0x114, 0x104, 0x105, 0x201B}));
    EXPECT_EQ(row.GetFieldEditor()->GetValueText(), "In");
    EXPECT_EQ(row.GetFieldEditor()->GetHeaderText(), "Bulk Transfer");
    EXPECT_EQ(row.GetHeaderCell().GetValueText(), "12");
    EXPECT_EQ(row.GetSpeedCell().GetValueText(), "F");
    EXPECT_EQ(row.FindCell(27, kTransferFlag)->GetValueText(), "4");
}

TEST_F(TransferRowTest, ProgramEditorCountsAndDataCells)
{
    // An OUT transfer without a data block: "Splits No" and a disabled data cell.
    transfer = BulkTransfer(CUSBTransfer::TypeBulkOut, {{1}, {2}, {3}}, CUSBTransaction::TypeAsyncOut);
    Bind(101, *transfer);
    EXPECT_EQ(Field(43), "3");
    EXPECT_EQ(row.FindCell(43, kTransferFlag)->GetHeaderText(), "Transactions No(Dec)") << "plain splits";
    const CCellEditor* data = row.FindCell(42, kTransferFlag);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetValueText(), "Disabled Data Block Transfer");
    EXPECT_TRUE(data->GetCell().m_bReadOnly);
    EXPECT_FALSE(Field(27));

    // Taking its data from a data block: its stored length instead of the count.
    transfer->SetUseDataBlock(TRUE);
    transfer->SetBytesTransferred(100);
    // The transfer was changed directly, not through the row, so the row is released and bound
    // again to choose its cells anew. The layout follows because the new cells need rectangles
    // before Type can aim at one.
    row.SetTransfer(nullptr);
    row.SetTransfer(transfer.get());
    row.Layout(10, 10);
    EXPECT_FALSE(Field(43));
    EXPECT_EQ(Field(27), "100");
    EXPECT_FALSE(row.FindCell(42, kTransferFlag)->GetCell().m_bReadOnly);

    // A typed count above 16 bits is stored as 65535.
    platform::ScriptedMessageBoxes boxes;
    boxes.SetFallbackAnswer(IDNO);
    // 70000 is held at the upper limit, not wrapped round: keeping just the low 16 bits would have
    // given 4464.
    Type(*row.FindCell(27, kTransferFlag), "70000");
    EXPECT_EQ(transfer->GetBytesTransferred(), 0xFFFF);
}

TEST_F(TransferRowTest, DataTextJoinsThePayloadsInTransactionOrder)
{
    // Payloads of different lengths, one with a zero byte inside, show that the order is kept,
    // that zeros do not end the text and that each byte takes two digits.
    transfer = BulkTransfer(CUSBTransfer::TypeBulkOut, {{0x01, 0x02}, {0xA0}, {0xFF, 0x00, 0x10}},
                            CUSBTransaction::TypeAsyncOut);
    Bind(100, *transfer);
    const CRect& number = row.GetHeaderCell().GetValueRect();
    EXPECT_EQ(row.GetDataText(number.left + 1, number.top + 1, TRUE), "0102A0FF0010");
    EXPECT_TRUE(row.IsDataFieldAt(number.left + 1, number.top + 1, TRUE));
}

// --- editing the setup in the program editors ------------------------------------------------

TEST_F(TransferRowTest, ListChoicesRewriteTheSetup)
{
    // Stands in for the message boxes and answers Yes to whatever is asked, so no edit below waits
    // for a user.
    platform::ScriptedMessageBoxes boxes;
    boxes.SetFallbackAnswer(IDYES);
    Control({0x00, 0x05, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, 101);
    EXPECT_FALSE(row.IsBound()) << "a program control transfer binds without the viewer's cells";
    EXPECT_EQ(row.GetHeaderCell().GetHeaderText(), "Ctrl Xfer");
    EXPECT_EQ(row.FindCell(37, kTransferFlag)->GetHeaderText(), "New Dev Addr(Hex)");

    // "D To H" sets bit 7 and keeps the rest.
    Click(*row.FindCell(33, kTransferFlag));
    ASSERT_EQ(list.items.size(), 2u);
    // The setup starts with 00, so bit 7 is clear and the first direction is preselected.
    EXPECT_EQ(list.selected, 0);
    list.selected = 1;
    // Setting the selection alone changes nothing; the choice is taken over when the list closes.
    // Only the first byte changes here, from 00 to 80.
    row.OnComboClosed();
    EXPECT_EQ(SetupBytes(), "8005020000000000");

    // "Get Descriptor" replaces the whole setup by its default.
    Click(*row.FindCell(36, kTransferFlag));
    ASSERT_EQ(list.items.size(), 12u);
    EXPECT_EQ(list.items.back(), (std::pair<std::string, int>{"Other", -1}));
    // The selection stands for an entry's value, not its place in the list: it is 5 for Set
    // Address, request code 5, and choosing 6 gives Get Descriptor, request code 6.
    EXPECT_EQ(list.selected, 5);
    list.selected = 6;
    row.OnComboClosed();
    EXPECT_EQ(SetupBytes(), "8006000100001200");
    // The new default has a wLength of 0x12, so a data stage joins setup and status, which makes
    // at least three splits.
    EXPECT_GE(transfer->GetSplitCount(), 3) << "the data stage follows wLength";
    ASSERT_NE(row.FindCell(38, kTransferFlag), nullptr) << "a descriptor request shows its type and index";
    EXPECT_EQ(Field(38), "Device");
    EXPECT_FALSE(Field(37));
    EXPECT_EQ(row.FindCell(41, kTransferFlag)->GetHeaderText(), "Desc Len(Hex)");

    // "Other" in the descriptor types asks for the value.
    Click(*row.FindCell(38, kTransferFlag));
    ASSERT_EQ(list.items.size(), 10u);
    CString asked;
    window.askRequestValue = [&](const CString& caption, const CString&, int& value) {
        asked = caption;
        value = 0x29;
        return TRUE;
    };
    list.selected = CTransferRowRenderer::kOtherEntry;
    // "Other" needs the selection command as well as the closing of the list, whereas the plain
    // choices above needed just the closing.
    EXPECT_EQ(row.OnSelectCommand(0), 1);
    row.OnComboClosed();
    EXPECT_EQ(asked, "Descriptor Type Dialog");
    // The value 0x29 lands in byte 3, the high byte of wValue. The index in byte 2 and the length
    // 0x12 stay as they were, so this path does not load a default setup.
    EXPECT_EQ(SetupBytes(), "8006002900001200");
    EXPECT_EQ(Field(38), "Hub Class");

    // "Other" cancelled changes nothing.
    Click(*row.FindCell(36, kTransferFlag));
    // Returning FALSE is the dialog's Cancel; the value argument is left alone and the setup must
    // stay byte for byte the same.
    window.askRequestValue = [](const CString&, const CString&, int&) { return FALSE; };
    list.selected = CTransferRowRenderer::kOtherEntry;
    row.OnSelectCommand(0);
    row.OnComboClosed();
    EXPECT_EQ(SetupBytes(), "8006002900001200");
}

TEST_F(TransferRowTest, TypedSixteenBitFieldsReadBackAsTyped)
{
    platform::ScriptedMessageBoxes boxes;
    boxes.SetFallbackAnswer(IDYES);
    Control({0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, {}, 101);
    Click(*row.FindCell(40, kTransferFlag));
    EXPECT_TRUE(edit.shown) << "wIndex is typed into";
    Click(*row.FindCell(33, kTransferFlag));
    EXPECT_TRUE(list.dropped) << "Dir opens its list";
    // Closes the list with its selection unchanged. The setup compared after the next edit still
    // starts with 00 09, so this had no effect on the direction.
    row.OnComboClosed();
    Type(*row.FindCell(40, kTransferFlag), "1234");
    EXPECT_EQ(SetupBytes(), "0009010034120000") << "wIndex goes out low byte first";
    EXPECT_EQ(Field(40), "1234");
    // Five digits are one too many for 16 bits: 0x12345 loses its leading 1 and leaves 0x2345.
    Type(*row.FindCell(37, kTransferFlag), "12345");
    EXPECT_EQ(Field(37), "2345") << "cut on the left to 16 bits";
    // B is request code 11, Set Interface. Its default replaces the whole setup, so the wValue and
    // wIndex typed just before are gone, and the first byte becomes 01 for an interface.
    Type(*row.FindCell(36, kTransferFlag), "B");
    EXPECT_EQ(SetupBytes(), "010B010001000000") << "a standard request code typed takes its default setup";

    // The bits a typed value writes, by format.
    EXPECT_EQ(CTransferRowRenderer::TypedSetupBits(41, "64", 0), "0100000000000000");
    // The 0x prefix is accepted in hexadecimal. 0x0102 gives the low byte 02 first, 00000010, then
    // the high byte 01, 00000001.
    EXPECT_EQ(CTransferRowRenderer::TypedSetupBits(41, "0x0102", 2), "0000001000000001");
    EXPECT_EQ(CTransferRowRenderer::TypedSetupBits(41, "1", 4), "0000000100000000");
    // The request code is a single byte, so 1FF is cut on the left to FF.
    EXPECT_EQ(CTransferRowRenderer::TypedSetupBits(36, "1FF", 2), "11111111");
}

TEST(TransferRowDefaults, DefaultSetupsOfTheStandardRequests)
{
    EXPECT_EQ(CTransferRowRenderer::GetDefaultSetupText(6, 2), "8006000100001200");
    EXPECT_EQ(CTransferRowRenderer::GetDefaultSetupText(10, 2), "810A000001000100");
    // Code 2 is not a standard request, so there is no default and the text is empty.
    EXPECT_EQ(CTransferRowRenderer::GetDefaultSetupText(2, 2), "");
    // Get Status in binary: 80 in the first byte, 02 in the seventh for a wLength of 2, and zeros
    // elsewhere.
    EXPECT_EQ(CTransferRowRenderer::GetDefaultSetupText(0, 4).str(),
              "1000000000000000000000000000000000000000000000000000001000000000");
}

// --- the sub-row window ------------------------------------------------------------------------

TEST_F(TransferRowTest, OnlyTheSplitsThatCanBeOnScreenGetRows)
{
    transfer = BulkTransfer(CUSBTransfer::TypeBulkIn, std::vector<ByteVector>(2000, ByteVector{1}),
                            CUSBTransaction::TypeAsyncIn);
    // Expansion and client height are set before Bind, because the window of sub-rows is worked
    // out while the row is being bound and laid out.
    transfer->SetExpanded(TRUE);
    window.client = CRect(0, 0, 800, 300);
    Bind(100, *transfer);
    // GetSubRowCount counts a slot for each split whether or not it has a row, so the rows really
    // made are found by counting the slots that are not null.
    auto rowsMade = [&] {
        int n = 0;
        for (int i = 0; i < row.GetSubRowCount(); ++i)
            n += row.GetSubRow(i) ? 1 : 0;
        return n;
    };
    ASSERT_EQ(row.GetSubRowCount(), 2000);
    // The distance from one collapsed split row to the next: half the row height plus the gap of
    // 5.
    const int pitch = settings.m_nRowHeight / 2 + 5;
    // Rounds up, so a row partly visible at the lower edge counts. With a pitch of 16, a height of
    // 300 takes 19 rows, not 18.
    const int fit = (300 + pitch - 1) / pitch;
    EXPECT_EQ(row.GetWindowFirst(), 0);
    EXPECT_EQ(row.GetWindowEnd(), fit + 2);
    EXPECT_LE(rowsMade(), fit + 3);
    EXPECT_EQ(transfer->GetSplitAt(1)->GetRowRenderer(), row.GetSubRow(1)) << "splits know their rows";

    // Scrolled 1000 lines down: the window follows.
    row.SetLineOffset(1000);
    // The new offset takes effect on the sub-rows through this rebuild.
    row.RebuildSubRows();
    EXPECT_GT(row.GetWindowFirst(), 900);
    EXPECT_EQ(row.GetSubRow(0), nullptr);
    // When its row is dropped, a split must lose its pointer to it too, or it would go on pointing
    // to a destroyed row.
    EXPECT_EQ(transfer->GetSplitAt(0)->GetRowRenderer(), nullptr);
    ASSERT_NE(row.GetSubRow(row.GetWindowFirst()), nullptr);

    // A position in a split outside the window has no anchor.
    CTracePosition position;
    position.SetSplitIndex(5);
    int y = 0;
    // The return value is x, and y comes back through the argument. It starts at 0 to prove that
    // the call writes it even when there is no row to anchor to.
    EXPECT_EQ(row.GetAnchorPoint(position, y), -20);
    EXPECT_EQ(y, -20);
}

TEST_F(TransferRowTest, FilteredSplitsGetNoRowsAndWidenTheWindow)
{
    transfer = BulkTransfer(CUSBTransfer::TypeBulkIn, std::vector<ByteVector>(6, ByteVector{1}),
                            CUSBTransaction::TypeAsyncIn);
    for (int i = 0; i < 6; ++i)
        transfer->GetSplitAt(i)->SetHidden(TRUE);
    transfer->SetExpanded(TRUE);
    // Very little height, but hidden splits use none of it, so the window runs on through all six
    // and ends past the last one.
    window.client = CRect(0, 0, 800, 30);
    Bind(100, *transfer);
    EXPECT_EQ(row.GetWindowEnd(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(row.GetSubRow(i), nullptr);
}

TEST_F(TransferRowTest, WrapperTransferShowsOnlyItsItem)
{
    transfer = std::make_unique<CUSBTransfer>();
    testsupport::AppendPlain(*transfer, CUSBTransaction::TypeAsyncIn, {1, 2});
    ASSERT_EQ(transfer->GetType(), CUSBTransfer::TypeNone);
    Bind(100, *transfer);
    // Filled by GetRowLevel with the row that stands for the wrapped item; the hit test at the end
    // must lead to the same row.
    CTraceRowRenderer* inner = nullptr;
    EXPECT_EQ(row.GetRowLevel(inner), CTraceRowRenderer::LevelTransaction);
    ASSERT_NE(row.GetSubRow(0), nullptr);
    EXPECT_EQ(row.GetCellCount(), 0);
    EXPECT_EQ(row.GetRect(), row.GetSubRow(0)->GetRect());
    // Two levels down: the split's row, then its transaction's row, whose header cell is the
    // target of the hit test.
    const CRect r = row.GetSubRow(0)->GetSubRow(0)->GetHeaderCell().GetValueRect();
    CTraceRowRenderer* hit = nullptr;
    EXPECT_TRUE(row.HitTest(r.left + 2, r.top + 2, hit));
    EXPECT_EQ(hit, inner);
}

TEST_F(TransferRowTest, WithTheTransferLevelHiddenSplitRowsFollowOneAnother)
{
    transfer = BulkTransfer(CUSBTransfer::TypeBulkIn, {{1}, {2}, {3}}, CUSBTransaction::TypeAsyncIn);
    // Cleared before Bind. With this level hidden there is no header line, so the first split row
    // starts at the layout's own top, 10.
    settings.m_nVisibleLevels &= ~CDisplaySettings::TransferLevel;
    Bind(100, *transfer);
    ASSERT_NE(row.GetSubRow(2), nullptr) << "split rows are built for a collapsed transfer";
    EXPECT_EQ(row.GetSubRow(0)->GetRect().top, 10);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(row.GetSubRow(i)->GetRect().top, row.GetSubRow(i - 1)->GetRect().bottom + 5);
    EXPECT_EQ(row.GetRect().bottom, row.GetSubRow(2)->GetRect().bottom);
}

// --- interaction -----------------------------------------------------------------------------

TEST_F(TransferRowTest, BookmarkCommandAndDoubleClick)
{
    transfer = BulkTransfer(CUSBTransfer::TypeBulkOut, {{1}}, CUSBTransaction::TypeAsyncOut);
    Bind(100, *transfer);
    const CRect number = row.GetHeaderCell().GetValueRect();
    const int x = number.left + 2;
    const int y = number.top + 2;
    int asked = 0;
    BOOL answer = FALSE;
    // Captures answer by reference, so changing that variable later switches the dialog from
    // Cancel to OK. The comment is filled in even when cancelled, which shows that the row ignores
    // it then.
    window.askBookmarkComment = [&](CString& comment) {
        ++asked;
        comment = "look here";
        return answer;
    };
    EXPECT_TRUE(row.GetCheckedCommands(x, y).empty());
    // Aims right of the expand box, where the bookmark icon stands once there is a bookmark.
    row.OnRowDoubleClick(0, row.GetExpandBox().right + 14, (row.GetExpandBox().top + row.GetExpandBox().bottom) / 2);
    EXPECT_EQ(asked, 0) << "no bookmark, no comment dialog";

    row.OnContextCommand(CTransactionRowRenderer::CmdBookmark, x, y);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(transfer->HasBookmark()) << "cancelled";
    answer = TRUE;
    row.OnContextCommand(CTransactionRowRenderer::CmdBookmark, x, y);
    EXPECT_TRUE(transfer->HasBookmark());
    EXPECT_EQ(transfer->GetBookmarkComment(), "look here");
    EXPECT_EQ(row.GetCheckedCommands(x, y), std::vector<int>{CTransactionRowRenderer::CmdBookmark});

    // Laid out again so that the new bookmark icon gets its place, and the box is read afterwards
    // for the same reason.
    row.Layout(10, 10);
    const CRect& box = row.GetExpandBox();
    const int my = (box.top + box.bottom) / 2;
    row.ShowCellTip(0, box.right + 20, my);
    ASSERT_FALSE(tip.tips.empty());
    EXPECT_EQ(tip.tips.back(), "Bookmark : look here");
    row.OnRowDoubleClick(0, box.right + 20, my);
    EXPECT_EQ(asked, 3) << "the bookmark icon opens the comment";

    // The same command switches the bookmark off when one is set, this time without the dialog.
    row.OnContextCommand(CTransactionRowRenderer::CmdBookmark, x, y);
    EXPECT_FALSE(transfer->HasBookmark());
    EXPECT_EQ(asked, 3) << "removing asks nothing";

    row.OnContextCommand(CTransactionRowRenderer::CmdStartLoop, x, y);
    EXPECT_TRUE(transfer->IsLoopStart());
    EXPECT_GT(window.invalidated, 0);
}

TEST_F(TransferRowTest, ExpandingBuildsSplitRowsAndPositionsFollowThem)
{
    transfer = BulkTransfer(CUSBTransfer::TypeBulkIn, {{1}, {2}, {3}}, CUSBTransaction::TypeAsyncIn);
    Bind(100, *transfer);
    EXPECT_EQ(row.GetSubRowCount(), 0) << "a collapsed row in the viewer builds no split rows";
    std::vector<std::pair<int, int>> notes;
    window.notifyOwner = [&](int code, int value) { notes.emplace_back(code, value); };
    const CRect& number = row.GetHeaderCell().GetValueRect();
    row.OnRowDoubleClick(0, number.left + 2, number.top + 2);
    EXPECT_TRUE(transfer->IsExpanded());
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{1, 1}}));
    ASSERT_NE(row.GetSubRow(2), nullptr);

    CSplitRowRenderer* third = row.GetSubRow(2);
    const CRect r = third->GetRect();
    // Split rows are indented by at least 30 from the transfer's row.
    EXPECT_GE(r.left, row.GetRect().left + 30);
    CTracePosition position;
    row.GetPosition(r.left + 40, r.top + 4, position);
    EXPECT_EQ(position.GetSplitIndex(), 2);
    // The position object still holds split 2 from the call before, so -1 shows that a point on
    // the transfer's own cells resets the index.
    row.GetPosition(number.left + 2, number.top + 2, position);
    EXPECT_EQ(position.GetSplitIndex(), -1);
    position.SetSplitIndex(1);
    position.SetTransactionIndex(0);
    int y = 0;
    // For a split that has a row, the transfer row passes the question on to that row, so both
    // must give the same x.
    EXPECT_EQ(row.GetAnchorPoint(position, y), row.GetSubRow(1)->GetAnchorPoint(position, y));
    EXPECT_GT(y, row.GetHeaderCell().GetCellRect().bottom);

    row.BeginCellEdit(0, row.GetExpandBox().left + 3, row.GetExpandBox().top + 3);
    EXPECT_FALSE(transfer->IsExpanded()) << "a click on the box collapses";
}

} // namespace
