// Program transfers: default shapes by type, reshaping to wLength, bytes
// transferred and the data field, with the user's answers scripted, and
// the program refresh through the builder of the transfer's row.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/model/DataBlockList.h"
#include "app/model/EndpointTable.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "app/render/TransferRowRenderer.h"
#include "platform/App.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::FirstDataPacket;

namespace {

const char kAskDataStage[] = "Do you want to update data stage according to wLength and Direction field?";
const char kAskBytes[] = "Do you want to update this transfer according to 'Bytes Transferred' field?";
const char kAskFromData[] = "Do you want to update 'Bytes Transferred' field according to 'Data' field?";

// The direction of each split of a control transfer: 'S' setup, 'I' IN,
// 'O' OUT.
std::string Stages(const CUSBTransfer& t)
{
    std::string s;
    for (int i = 0; i < t.GetSplitCount(); ++i) {
        const CUSBSplit* split = t.GetSplitAt(i);
        const CUSBTransaction* first = split->GetTransactionAt(0);
        if (split->GetType() == CUSBSplit::TypeSetup ||
            (first && first->GetType() == CUSBTransaction::TypeSetup))
            s += 'S';
        else
            s += split->GetDirection() == 1 ? 'I' : 'O';
    }
    return s;
}

// A program control transfer with a setup packet and a shape given as
// stages ("SIO": setup, one IN data item, OUT status).
std::unique_ptr<CUSBTransfer> ProgramControl(const char* setupHex, const char* stages)
{
    auto t = std::make_unique<CUSBTransfer>();
    t->SetType(CUSBTransfer::TypeControl, TRUE);
    while (t->GetSplitCount() > 1)
        t->RemoveSplitAt(t->GetSplitCount() - 1);
    for (const char* c = stages + 1; *c; ++c) {
        CUSBSplit* split = t->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        split->AddTransaction(*c == 'I' ? CUSBTransaction::TypeAsyncIn : CUSBTransaction::TypeAsyncOut, TRUE);
    }
    EXPECT_TRUE(t->SetSetupDataText(setupHex, 2));
    return t;
}

TEST(ProgramTransfer, DefaultShapesByType)
{
    CUSBTransfer control;
    control.SetType(CUSBTransfer::TypeControl, TRUE);
    EXPECT_EQ(Stages(control), "SI");
    EXPECT_EQ(control.GetSetupDataText(2), CString("0005020000000000"));
    EXPECT_EQ(control.GetRequestName(), CString("Set Address"));
    EXPECT_EQ(control.GetBytesTransferred(), -1);

    CUSBTransfer splitControl;
    splitControl.SetType(CUSBTransfer::TypeSplitControl, TRUE);
    ASSERT_EQ(splitControl.GetSplitCount(), 2);
    EXPECT_EQ(splitControl.GetSplitAt(0)->GetType(), CUSBSplit::TypeSetup);
    EXPECT_EQ(splitControl.GetSplitAt(1)->GetType(), CUSBSplit::TypeControlIn);
    EXPECT_EQ(splitControl.GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(2)->GetDataText(2),
              CString("0005020000000000"));
    EXPECT_EQ(splitControl.GetBytesTransferred(), -1);

    struct Case
    {
        int type;
        int splitType;
        int transactionType;  // of a plain split
        const char* name;
        const char* direction;
        int kind;
    };
    const Case cases[] = {
        {5, 9, CUSBTransaction::TypeIsoIn, "Isochronous", "In", 1},
        {6, 9, CUSBTransaction::TypeIsoOut, "Isochronous", "Out", 1},
        {7, 9, CUSBTransaction::TypeAsyncIn, "Bulk", "In", 2},
        {8, 9, CUSBTransaction::TypeAsyncOut, "Bulk", "Out", 2},
        {9, 9, CUSBTransaction::TypeAsyncIn, "Interrupt", "In", 3},
        {10, 9, CUSBTransaction::TypeAsyncOut, "Interrupt", "Out", 3},
        {12, CUSBSplit::TypeIsoIn, -1, "", "In", 0},
        {13, CUSBSplit::TypeIsoOut, -1, "", "Out", 0},
        {14, CUSBSplit::TypeBulkIn, -1, "", "In", 0},
        {15, CUSBSplit::TypeBulkOut, -1, "", "Out", 0},
        {16, CUSBSplit::TypeIntIn, -1, "", "In", 0},
        {17, CUSBSplit::TypeIntOut, -1, "", "Out", 0},
    };
    for (const Case& c : cases) {
        CUSBTransfer t;
        t.SetBytesTransferred(9);
        t.SetType(c.type, TRUE);
        ASSERT_EQ(t.GetSplitCount(), 1) << c.type;
        EXPECT_EQ(t.GetBytesTransferred(), 0);
        EXPECT_EQ(t.GetSplitAt(0)->GetType(), c.splitType) << c.type;
        if (c.transactionType >= 0)
            EXPECT_EQ(t.GetSplitAt(0)->GetTransactionAt(0)->GetType(), c.transactionType) << c.type;
        else
            EXPECT_GT(t.GetSplitAt(0)->GetTransactionCount(), 0) << "built with its transactions";
        EXPECT_EQ(t.GetTypeName(), CString(c.name)) << c.type;
        EXPECT_EQ(t.GetDirectionText(), CString(c.direction)) << c.type;
        EXPECT_EQ(t.GetEndpointKind(), c.kind) << c.type;
        EXPECT_EQ(t.IsSplitTransfer() != FALSE, c.splitType != 9) << c.type;
    }
    CUSBTransfer plain;
    plain.SetType(CUSBTransfer::TypeBulk, TRUE);
    EXPECT_EQ(plain.GetSplitCount(), 0);
}

TEST(ProgramTransfer, ConvertToSplitType)
{
    const std::pair<int, int> pairs[] = {{0, 11}, {5, 12}, {6, 13}, {7, 14}, {8, 15}, {9, 16}, {10, 17}};
    for (const auto& [from, to] : pairs) {
        CUSBTransfer t;
        t.SetType(from, FALSE);
        t.AppendNewSplit(CUSBSplit::TypeBulkIn, TRUE);
        t.ConvertToSplitType();
        EXPECT_EQ(t.GetType(), to);
        CUSBTransfer plain;
        plain.SetType(from, TRUE);
        plain.ConvertToSplitType();
        EXPECT_EQ(plain.GetType(), from) << "a plain first split keeps the type";
    }
}

TEST(ProgramTransfer, MarksTokensAndTexts)
{
    CUSBTransfer t;
    t.SetType(CUSBTransfer::TypeBulkOut, TRUE);
    t.SetTransactionCount(3);
    t.SetDeviceAddress(0x25);
    t.SetEndpoint(2);
    for (int i = 0; i < 3; ++i) {
        const CUSBPacket* token = t.GetSplitAt(i)->GetTransactionAt(0)->GetPacketAt(0);
        EXPECT_EQ(token->GetFieldValue(CUSBPacket::FieldAddress), 0x25);
        EXPECT_EQ(token->GetFieldValue(CUSBPacket::FieldEndpoint), 2);
    }
    t.SetLoopStart(TRUE);
    t.SetLoopEnd(TRUE);
    EXPECT_TRUE(t.IsLoopStart());
    EXPECT_TRUE(t.IsLoopEnd());
    EXPECT_TRUE(t.GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0)->IsLoopStart());
    EXPECT_TRUE(t.GetSplitAt(2)->GetTransactionAt(0)->GetPacketAt(2)->IsLoopEnd());
    EXPECT_EQ(t.GetSplitCountText(), CString("3"));

    t.SetBytesTransferred(200);
    EXPECT_EQ(t.GetBytesTransferredText(0), CString("200"));
    EXPECT_EQ(t.GetBytesTransferredText(2), CString("C8"));
    EXPECT_EQ(t.GetBytesTransferredText(5), CString("11001000"));

    t.SetTransferDataMode(TRUE);
    EXPECT_TRUE(t.HasSetupField('*'));
    EXPECT_TRUE(t.HasSetupField('+'));
    t.SetUseDataBlock(TRUE);
    EXPECT_TRUE(t.HasSetupField('*'));
    EXPECT_FALSE(t.HasSetupField('+'));
    CUSBTransfer in;
    in.SetType(CUSBTransfer::TypeBulkIn, TRUE);
    in.SetTransferDataMode(TRUE);
    EXPECT_FALSE(in.HasSetupField('*'));
}

TEST(ProgramTransfer, TotalBytesOfTheDataItems)
{
    CUSBTransfer bulk;
    bulk.SetType(CUSBTransfer::TypeBulkIn, FALSE);
    testsupport::AppendPlain(bulk, CUSBTransaction::TypeAsyncIn, std::vector<BYTE>(64, 1));
    testsupport::AppendPlain(bulk, CUSBTransaction::TypeAsyncIn, std::vector<BYTE>(10, 1));
    bulk.GetSplitAt(1)->GetTransactionAt(0)->GetPacketAt(2)->SetPid(CUSBPacket::PidNak);
    EXPECT_EQ(bulk.GetTotalBytes(), 64) << "a NAKed transaction delivered nothing";
    EXPECT_EQ(bulk.GetFieldText(CUSBTransfer::KindBytesTransferred, 0, FALSE), CString("64"));

    CUSBTransfer iso;
    iso.SetType(CUSBTransfer::TypeIsoIn, FALSE);
    testsupport::AppendPlain(iso, CUSBTransaction::TypeIsoIn, std::vector<BYTE>(100, 1));
    testsupport::AppendPlain(iso, CUSBTransaction::TypeIsoIn, std::vector<BYTE>(20, 1));
    EXPECT_EQ(iso.GetTotalBytes(), 120) << "isochronous data has no handshake";
}

TEST(ProgramTransfer, MarkDataPackets)
{
    CUSBTransfer t;
    t.SetType(CUSBTransfer::TypeBulkOut, TRUE);
    t.SetTransactionCount(2);
    const BYTE payload[] = {1, 2, 3};
    for (int i = 0; i < 2; ++i)
        FirstDataPacket(t.GetSplitAt(i)->GetTransactionAt(0))->GetPayload().SetBytes(payload, 3);
    auto storedPayload = [&t]() {
        const testsupport::Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { t.Serialize(ar); });
        CUSBTransfer copy;
        testsupport::LoadBytes(bytes, [&](CArchive& ar) { copy.Serialize(ar); });
        return FirstDataPacket(copy.GetSplitAt(1)->GetTransactionAt(0))->GetPayload().GetLength();
    };
    // A transfer that takes its data from a data block stores no payload in
    // its packets.
    t.SetUseDataBlock(TRUE);
    t.MarkDataPackets();
    EXPECT_EQ(storedPayload(), 0);
    t.SetUseDataBlock(FALSE);
    t.MarkDataPackets();
    EXPECT_EQ(storedPayload(), 3);
}

// --- reshaping a control transfer -----------------------------------------------------

struct DataStageCase
{
    const char* what;
    const char* setup;
    const char* before;
    int maxPacketSize;
    std::vector<int> answers;  // the user's answers, in order
    const char* after;
    size_t questions;
};

class DataStage : public ::testing::TestWithParam<DataStageCase>
{
};

TEST_P(DataStage, FollowsWLengthAndDirection)
{
    const DataStageCase& c = GetParam();
    platform::ScriptedMessageBoxes boxes;
    for (int answer : c.answers)
        boxes.Answer(answer);
    auto t = ProgramControl(c.setup, c.before);
    t->UpdateDataStage(c.maxPacketSize);
    EXPECT_EQ(Stages(*t), c.after) << c.what;
    ASSERT_EQ(boxes.Count(), c.questions) << c.what;
    for (const platform::MessageBoxRequest& request : boxes.Requests()) {
        EXPECT_EQ(request.text, kAskDataStage);
        EXPECT_EQ(request.buttons(), MB_YESNO);
        EXPECT_EQ(request.icon(), MB_ICONQUESTION);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ControlTransfers, DataStage,
    ::testing::Values(
        DataStageCase{"no data needed: the data stage goes after one question", "8006000100000000", "SIO", 64,
                      {IDYES}, "SI", 1},
        DataStageCase{"declined: nothing changes", "8006000100000000", "SIO", 64, {IDNO}, "SIO", 1},
        DataStageCase{"no data, write with an OUT status", "0009010000000000", "SOO", 64, {IDYES}, "SI", 1},
        DataStageCase{"no data and no data stage: kept as it is", "0009010000000000", "SO", 64, {}, "SO", 0},
        DataStageCase{"wLength 100 in packets of 64", "8006000100006400", "SI", 64, {IDYES}, "SIIO", 1},
        DataStageCase{"wLength 128 in packets of 64", "8006000100008000", "SIO", 64, {IDYES}, "SIIO", 1},
        DataStageCase{"wLength 129 in packets of 64", "8006000100008100", "SIIIIIO", 64, {IDYES}, "SIIIO", 1},
        DataStageCase{"enough items already: no question", "8006000100001200", "SIO", 64, {}, "SIO", 0},
        DataStageCase{"OUT data gets an IN status", "0007000100001200", "SOO", 8, {IDYES}, "SOOOI", 1},
        DataStageCase{"direction changed: the data stage is rebuilt", "0007000100000800", "SIO", 8, {IDYES},
                      "SOI", 1},
        DataStageCase{"a packet size of 0 counts as 8", "8006000100001000", "SIO", 0, {IDYES}, "SIIO", 1},
        DataStageCase{"only the setup: the status stage is added", "8006000100001200", "S", 64, {}, "SI", 0}));

TEST(ProgramTransfer, BytesTransferred)
{
    platform::ScriptedMessageBoxes boxes;
    CUSBTransfer t;
    t.SetType(CUSBTransfer::TypeBulkOut, TRUE);

    t.SetBytesTransferred(0);
    t.ApplyBytesTransferred(64, TRUE, nullptr);
    EXPECT_EQ(t.GetSplitCount(), 1) << "one data transaction even for 0 bytes";
    EXPECT_EQ(boxes.Count(), 0u);

    t.SetBytesTransferred(129);
    boxes.Answer(IDNO);
    t.ApplyBytesTransferred(64, TRUE, nullptr);
    EXPECT_EQ(t.GetSplitCount(), 1) << "declined";
    boxes.Answer(IDYES);
    t.ApplyBytesTransferred(64, TRUE, nullptr);
    EXPECT_EQ(t.GetSplitCount(), 3);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, kAskBytes);

    // Only the low 16 bits count: 65536 + 10 bytes need one item.
    t.SetBytesTransferred(65546);
    t.ApplyBytesTransferred(64, FALSE, nullptr);
    EXPECT_EQ(t.GetSplitCount(), 1);
    EXPECT_EQ(boxes.Count(), 2u) << "not asked";

    t.SetBytesTransferred(20);
    t.ApplyBytesTransferred(0, FALSE, nullptr);
    EXPECT_EQ(t.GetSplitCount(), 3) << "packets of 8 bytes when the size is 0";
}

TEST(ProgramTransfer, SetTransactionCountShowsTheWaitCursor)
{
    struct CursorApp : CWinApp
    {
        std::vector<int> codes;
        void DoWaitCursor(int code) override
        {
            codes.push_back(code);
            CWinApp::DoWaitCursor(code);
        }
    } app;
    CUSBTransfer t;
    t.SetType(CUSBTransfer::TypeSplitIntOut, TRUE);
    t.SetTransactionCount(0);
    EXPECT_TRUE(app.codes.empty());
    t.SetTransactionCount(4);
    EXPECT_EQ(t.GetSplitCount(), 4);
    EXPECT_EQ(t.GetSplitAt(3)->GetType(), CUSBSplit::TypeIntOut);
    t.SetTransactionCount(2);
    EXPECT_EQ(t.GetSplitCount(), 2);
    EXPECT_EQ(app.codes, (std::vector<int>{1, -1, 1, -1}));
    EXPECT_EQ(app.GetWaitCursorCount(), 0);

    CUSBTransfer control;
    control.SetType(CUSBTransfer::TypeControl, TRUE);
    control.SetTransactionCount(5);
    EXPECT_EQ(control.GetSplitCount(), 2) << "control transfers have no data item to add";
}

// A program editor's row with its builder, endpoint table and data blocks.
struct ProgramRow
{
    CTransferList list;
    CExrProgram program;
    CExrProgramBuilder builder;
    CEndpointTable endpoints;
    CDataBlockList blocks;
    CTransferRowRenderer row;

    ProgramRow()
    {
        builder.SetTransferList(&list);
        builder.SetProgram(&program);
        builder.SetDataBlockList(&blocks);
        row.m_pProgramBuilder = &builder;
        row.m_pEndpointTable = &endpoints;
        row.SetDataBlockList(&blocks);
    }
    CUSBTransfer* Add(int type)
    {
        CUSBTransfer* t = list.AddNew();
        t->SetType(type, TRUE);
        t->AttachRowRenderer(&row);
        return t;
    }
};

TEST(ProgramTransfer, BytesTransferredFromTheDataField)
{
    platform::ScriptedMessageBoxes boxes;
    ProgramRow program;
    CUSBTransfer* t = program.Add(CUSBTransfer::TypeBulkOut);
    t->SetDeviceAddress(3);
    t->SetEndpoint(2);
    program.endpoints.Add(3, 2, 16, CEndpointTable::kNoClass);

    EXPECT_FALSE(t->SyncBytesTransferredFromData()) << "an empty data field";
    EXPECT_EQ(boxes.Count(), 0u);

    const std::vector<BYTE> data(40, 0x11);
    t->GetDataPattern().SetBytes(data.data(), 40);
    boxes.Answer(IDNO);
    EXPECT_FALSE(t->SyncBytesTransferredFromData());
    EXPECT_EQ(t->GetBytesTransferred(), 0);
    boxes.Answer(IDYES);
    EXPECT_TRUE(t->SyncBytesTransferredFromData());
    EXPECT_EQ(boxes.Last().text, kAskFromData);
    EXPECT_EQ(boxes.Count(), 2u) << "one question each, none from the reshaping";
    EXPECT_EQ(t->GetBytesTransferred(), 40);
    EXPECT_EQ(t->GetSplitCount(), 3) << "40 bytes in packets of 16";
    EXPECT_FALSE(t->SyncBytesTransferredFromData()) << "already equal";

    // Taken from a data block of 5 bytes.
    program.blocks.AddEmpty(1);
    program.blocks.GetAt(0)->InsertBits("0000000100000010000000110000010000000101", 40, 0);
    t->GetDataPattern().SetDataBlock(0);
    t->SetUseDataBlock(TRUE);
    boxes.Answer(IDYES);
    EXPECT_TRUE(t->SyncBytesTransferredFromData());
    EXPECT_EQ(t->GetBytesTransferred(), 5);
    EXPECT_EQ(t->GetSplitCount(), 1);
}

TEST(ProgramTransfer, RebuildDataStageCutsThePayload)
{
    ProgramRow program;
    CUSBTransfer* t = program.Add(CUSBTransfer::TypeBulkOut);
    t->SetTransactionCount(3);
    t->SetTransferDataMode(TRUE);
    std::vector<BYTE> data(70);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = BYTE(i);
    t->GetDataPattern().SetBytes(data.data(), 70);
    t->SetBytesTransferred(70);

    // 70 bytes in packets of 64: 64, 6, then an empty payload.
    t->RebuildDataStage(&program.blocks, nullptr, &program.builder);
    std::vector<int> lengths;
    for (int i = 0; i < 3; ++i)
        lengths.push_back(FirstDataPacket(t->GetSplitAt(i)->GetTransactionAt(0))->GetPayload().GetLength());
    EXPECT_EQ(lengths, (std::vector<int>{8, 8, 8})) << "the endpoint table's size: 8 by default";

    program.endpoints.Add(BYTE(t->GetDeviceAddress()), BYTE(t->GetEndpoint()), 64, CEndpointTable::kNoClass);
    t->RebuildDataStage(&program.blocks, &program.endpoints, &program.builder);
    lengths.clear();
    for (int i = 0; i < 3; ++i)
        lengths.push_back(FirstDataPacket(t->GetSplitAt(i)->GetTransactionAt(0))->GetPayload().GetLength());
    EXPECT_EQ(lengths, (std::vector<int>{64, 6, 0}));
    const CUSBPacket* second = FirstDataPacket(t->GetSplitAt(1)->GetTransactionAt(0));
    EXPECT_EQ(second->GetPayload().GetBytes()[0], 64);
    EXPECT_EQ(second->GetFieldValue(CUSBPacket::FieldCRC16),
              CExrProgramBuilder::CalcDataCRC(second->GetPayload().GetHexText()))
        << "the builder refills the CRC16";

    // Bytes transferred below the payload: a full last packet, not the rest
    // of the data field.
    t->SetBytesTransferred(64);
    t->RebuildDataStage(&program.blocks, &program.endpoints, nullptr);
    lengths.clear();
    for (int i = 0; i < 3; ++i)
        lengths.push_back(FirstDataPacket(t->GetSplitAt(i)->GetTransactionAt(0))->GetPayload().GetLength());
    EXPECT_EQ(lengths, (std::vector<int>{64, 0, 0}));
}

TEST(ProgramTransfer, ReshapingRefreshesTheProgram)
{
    platform::ScriptedMessageBoxes boxes;
    ProgramRow program;
    CUSBTransfer* first = program.Add(CUSBTransfer::TypeBulkOut);
    CUSBTransfer* control = program.Add(CUSBTransfer::TypeControl);
    control->SetDeviceAddress(4);
    ASSERT_TRUE(control->SetSetupDataText("8006000100001200", 2));
    boxes.Answer(IDYES);
    control->UpdateDataStage(8);
    EXPECT_EQ(Stages(*control), "SIIIO");

    // Renumbered: the transfers of the program and their packets.
    EXPECT_EQ(first->GetName(), CString("0"));
    EXPECT_EQ(control->GetName(), CString("1"));
    // Re-derived: the tokens carry the transfer's address and their CRC5,
    // the host sends the tokens and the status data, the device the IN data.
    const CUSBTransaction* data = control->GetSplitAt(1)->GetTransactionAt(0);
    EXPECT_EQ(data->GetPacketAt(0)->GetFieldValue(CUSBPacket::FieldAddress), 4);
    EXPECT_TRUE(data->GetPacketAt(0)->IsHostPacket());
    EXPECT_FALSE(data->GetPacketAt(1)->IsHostPacket());
    EXPECT_TRUE(data->GetPacketAt(2)->IsHostPacket()) << "the host acknowledges IN data";

    // With automatic refresh the builder re-times the program with its speed
    // code, which renumbers it too.
    DWORD speedCode = CExrProgramBuilder::CommandHighSpeedTiming;
    program.builder.SetSpeedCodeTarget(&speedCode);
    program.builder.SetAutoRefresh(1);
    first->SetDefaultName("x");
    first->SetBytesTransferred(30);
    first->ApplyBytesTransferred(8, FALSE, nullptr);
    EXPECT_EQ(first->GetSplitCount(), 4);
    EXPECT_EQ(first->GetName(), CString("0"));
    EXPECT_EQ(speedCode, DWORD(CExrProgramBuilder::CommandHighSpeedTiming));
}

} // namespace
