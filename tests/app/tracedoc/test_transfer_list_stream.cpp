// The transfer list's stream in both forms, the loop check of a program and
// the data-toggle walk over transfers of many splits.
#include "app/capture/TransferList.h"
#include "app/model/TracePosition.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::AppendPlain;
using testsupport::FirstDataPacket;

namespace {

std::vector<BYTE> Store(CTransferList& list)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        list.Serialize(ar);
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

void Load(CTransferList& list, const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    list.Serialize(ar);
}

void AddControl(CTransferList& list, BYTE request)
{
    list.Add(testsupport::MakeControlTransfer({0x80, request, 0, 1, 0, 0, 8, 0}, {1, 2, 3, 4, 5, 6, 7, 8}).release());
}

TEST(TransferListStream, CompactAndFullForms)
{
    CTransferList empty;
    EXPECT_EQ(Store(empty), (std::vector<BYTE>{3, 0, 0, 0, 0, 0, 0, 0}));

    // The full form: three cursors in their short form (four indices
    // each), form word, count, speed byte, option word, level mask.
    CTransferList full;
    full.SetForm(CTransferList::kFormFull);
    full.GetCursor(1).SetTransferIndex(2);
    std::vector<BYTE> expected;
    for (int cursor = 0; cursor < 3; ++cursor) {
        for (int index = 0; index < 4; ++index) {
            if (cursor == 1 && index == 0)
                expected.insert(expected.end(), {2, 0, 0, 0});
            else
                expected.insert(expected.end(), {0xFF, 0xFF, 0xFF, 0xFF});
        }
    }
    expected.insert(expected.end(), {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 15});
    EXPECT_EQ(Store(full), expected);

    // Transfers come back equal in either form.
    for (DWORD form : {CTransferList::kFormCompact, CTransferList::kFormFull}) {
        CTransferList list;
        list.SetForm(form);
        AddControl(list, 6);
        AddControl(list, 8);
        const std::vector<BYTE> bytes = Store(list);
        CTransferList read;
        read.SetForm(form);
        Load(read, bytes);
        ASSERT_EQ(read.GetCount(), 2) << form;
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(*read.GetAt(i) == *list.GetAt(i)) << form << " #" << i;
        EXPECT_EQ(Store(read), bytes);
    }

    // A count that the archive cannot hold is refused before anything is
    // made.
    CTransferList damaged;
    EXPECT_THROW(Load(damaged, {3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F}), CArchiveException);
    EXPECT_EQ(damaged.GetCount(), 0);
}

TEST(TransferListLoops, BalanceAndFaultyMarker)
{
    platform::ScriptedMessageBoxes boxes;
    struct SCase
    {
        const char* name;
        std::vector<char> marks;  // per transfer's first packet: 's' start, 'e' end, '-' none
        int balance;
        int at;  // transfer of the reported marker, -1 none
    };
    const std::vector<SCase> cases = {
        {"no markers", {'-', '-'}, 0, -1},
        {"well formed", {'s', '-', 'e'}, 0, -1},
        {"loop in a loop", {'s', '-', 's', 'e'}, 2, 2},
        {"end without start", {'-', 'e', 's'}, -1, 1},
        {"unclosed", {'-', 's'}, 1, 1},
    };
    for (const SCase& c : cases) {
        CTransferList list;
        for (char mark : c.marks) {
            CUSBTransfer* t = list.AddNew();
            AppendPlain(*t, CUSBTransaction::TypeAsyncIn, {1});
            CUSBPacket* first = t->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
            first->SetLoopStart(mark == 's');
            first->SetLoopEnd(mark == 'e');
        }
        int transfer = -1, split = -1, transaction = -1, packet = -1;
        EXPECT_EQ(list.CheckLoops(transfer, split, transaction, packet, FALSE), c.balance) << c.name;
        EXPECT_EQ(transfer, c.at) << c.name;
    }
    CTransferList faulty;
    CUSBTransfer* t = faulty.AddNew();
    AppendPlain(*t, CUSBTransaction::TypeAsyncIn, {1});
    t->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0)->SetLoopEnd(TRUE);
    EXPECT_EQ(faulty.CheckLoops(TRUE), -1);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Error in Loop(s) ");
    EXPECT_EQ(boxes.Requests()[0].icon(), static_cast<UINT>(MB_ICONSTOP));
}

// One transfer of many plain OUT splits to one endpoint whose data packets
// alternate DATA0/DATA1, but for one.
CUSBTransfer* ManySplits(CTransferList& list, int splits, int wrongAt)
{
    CUSBTransfer* t = list.AddNew();
    for (int s = 0; s < splits; ++s) {
        AppendPlain(*t, CUSBTransaction::TypeAsyncOut, {static_cast<BYTE>(s)});
        CUSBPacket* data = FirstDataPacket(t->GetSplitAt(s)->GetTransactionAt(0));
        const bool one = (s % 2 == 1) != (s == wrongAt);
        data->SetFieldText(CUSBPacket::FieldPid, one ? "11" : "3", 0);
    }
    return t;
}

// A list corrects all its transfers until told to correct one at a time.
TEST(TransferListToggles, ANewListCorrectsEveryTransfer)
{
    CTransferList list;
    CUSBTransfer* first = ManySplits(list, 4, 2);
    CUSBTransfer* second = ManySplits(list, 4, 1);
    auto pidAt = [](CUSBTransfer* t, int s) { return FirstDataPacket(t->GetSplitAt(s)->GetTransactionAt(0))->GetPid(); };
    // No transfer named: the whole list.
    EXPECT_EQ(list.UpdateDataToggles(-1, 0), 0);
    EXPECT_EQ(pidAt(first, 2), CUSBPacket::PidData0);
    // The second transfer's sequence goes on from the first's.
    EXPECT_EQ(pidAt(second, 0), CUSBPacket::PidData0);
    EXPECT_EQ(pidAt(second, 1), CUSBPacket::PidData1);
    // Scoped to one transfer, -1 does nothing and an index only that one.
    list.m_bToggleScope = FALSE;
    FirstDataPacket(first->GetSplitAt(1)->GetTransactionAt(0))->SetFieldText(CUSBPacket::FieldPid, "3", 0);
    FirstDataPacket(second->GetSplitAt(3)->GetTransactionAt(0))->SetFieldText(CUSBPacket::FieldPid, "3", 0);
    EXPECT_EQ(list.UpdateDataToggles(-1, 0), 0);
    EXPECT_EQ(pidAt(first, 1), CUSBPacket::PidData0);
    EXPECT_EQ(list.UpdateDataToggles(1, 0), 0);
    EXPECT_EQ(pidAt(first, 1), CUSBPacket::PidData0);
    EXPECT_EQ(pidAt(second, 3), CUSBPacket::PidData1);
}

TEST(TransferListToggles, EverySplitOfALongTransferIsWalked)
{
    // Split 280 lies beyond what an 8-bit split counter reaches: it is
    // still found, and reported with its own index.
    CTransferList list;
    CUSBTransfer* t = ManySplits(list, 300, 280);
    CTracePosition at;
    EXPECT_EQ(list.ProcessDataToggles(&at, FALSE, 0, 0), 0);
    EXPECT_EQ(at.GetTransferIndex(), 0);
    EXPECT_EQ(at.GetSplitIndex(), 280);
    // Corrected in place; a second walk finds nothing to change.
    EXPECT_EQ(list.UpdateDataToggles(0, 0), 0);
    EXPECT_EQ(FirstDataPacket(t->GetSplitAt(280)->GetTransactionAt(0))->GetPid(), CUSBPacket::PidData0);
    EXPECT_EQ(list.UpdateDataToggles(0, 0), 1);
    EXPECT_EQ(list.ProcessDataToggles(&at, FALSE, 0, 0), 1);
}

} // namespace
