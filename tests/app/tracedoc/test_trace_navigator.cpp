// Converting positions between the level masks: every item of a page built
// from a capture is found again under every other mask, and the rows that
// have no item of a lower level keep their indices.
#include "app/tracedoc/TraceNavigator.h"
#include "platform/Archive.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

using namespace capture_test;

namespace {

// Every test gets its own document with page 0 loaded, so cursors moved or a view switched in one
// test do not reach the next. PacketAt serves as the independent check: it resolves a position
// through the store's lists without asking the navigator.
class NavigatorTest : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        ScriptMixedSession(m_script);
        // The tests name page 0 directly and take page 5 as outside the trace, so the whole
        // session has to fit on one page.
        Place(100000);  // one page
        m_doc = FreshDocument();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on
        // page 0 being loaded.
        ASSERT_TRUE(m_doc->GetStore().LoadPage(0, 2));
    }
    // The packet a position names, found through the store's own lists.
    CUSBPacket* PacketAt(const CTracePosition& pos)
    {
        CTraceStore& store = m_doc->GetStore();
        // The mask decides what each index counts from. The index of the mask's own level runs
        // over the page, and those below it run within their parent: under mask 7 the split index
        // is page-wide, the transaction index is within that split and the packet index within
        // that transaction.
        switch (pos.GetLevelMask()) {
        case 1:
            return store.GetPacket(pos.GetPage(), pos.GetPacketIndex());
        case 3: {
            CUSBTransaction* t = store.GetTransaction(pos.GetPage(), pos.GetTransactionIndex());
            return t ? t->GetPacketAt(pos.GetPacketIndex()) : nullptr;
        }
        case 7: {
            CUSBSplit* s = store.GetSplit(pos.GetPage(), pos.GetSplitIndex());
            CUSBTransaction* t = s ? s->GetTransactionAt(pos.GetTransactionIndex()) : nullptr;
            return t ? t->GetPacketAt(pos.GetPacketIndex()) : nullptr;
        }
        // Mask 15 lands here, but so would an unknown mask, which is why the tests check the level
        // mask separately.
        default: {
            CUSBTransfer* x = store.GetTransfer(pos.GetPage(), pos.GetTransferIndex());
            CUSBSplit* s = x ? x->GetSplitAt(pos.GetSplitIndex()) : nullptr;
            CUSBTransaction* t = s ? s->GetTransactionAt(pos.GetTransactionIndex()) : nullptr;
            return t ? t->GetPacketAt(pos.GetPacketIndex()) : nullptr;
        }
        }
    }

    // Owns the store, engine and navigator that the tests hold by reference.
    std::unique_ptr<CTransfersDoc> m_doc;
};

TEST_F(NavigatorTest, EveryPacketIsFoundAgainUnderEveryMask)
{
    CTraceNavigator& nav = m_doc->GetNavigator();
    CTraceEngine& engine = m_doc->GetEngine();
    const int rows = engine.GetPageRowCount(0);
    // With more than 100 rows a step of 3 gives at least 34 rounds (101 rows: 0, 3, up to 99),
    // enough for the count checked at the end.
    ASSERT_GT(rows, 100);
    int checked = 0;
    for (int i = 0; i < rows; i += 3) {
        const CTracePosition start = MakePosition(0, 1, -1, -1, -1, i);
        CUSBPacket* packet = PacketAt(start);
        ASSERT_NE(packet, nullptr) << i;
        CTracePosition at = start;
        // Each conversion starts from the previous result, so an index lost on the way shows up in
        // a later step. The chain climbs 1, 3, 7, 15 and then jumps down and up between levels,
        // ending at mask 1.
        for (DWORD mask : {3u, 7u, 15u, 3u, 1u, 15u, 7u, 1u}) {
            CTracePosition next;
            nav.ConvertLevel(next, at, mask);
            ASSERT_EQ(next.GetLevelMask(), mask);
            // Compares pointers: the position must lead to the same packet object, not merely to
            // one with equal contents.
            ASSERT_EQ(PacketAt(next), packet) << "row " << i << " to mask " << mask;
            at = next;
        }
        // Back under mask 1 the packet index is the page row again, so a start at row 12 must end
        // at 12.
        EXPECT_EQ(at.GetPacketIndex(), i);
        ++checked;
    }
    EXPECT_GT(checked, 30);
    // The store converts to its view's mask.
    m_doc->GetStore().SetSplitView();
    CTracePosition out;
    m_doc->GetStore().ConvertPosition(out, MakePosition(0, 1, -1, -1, -1, 7));
    EXPECT_EQ(out.GetLevelMask(), 7u);
    EXPECT_EQ(PacketAt(out), PacketAt(MakePosition(0, 1, -1, -1, -1, 7)));
}

TEST_F(NavigatorTest, TransactionsAndSplitsKeepTheirRows)
{
    CTraceNavigator& nav = m_doc->GetNavigator();
    CTraceStore& store = m_doc->GetStore();
    ASSERT_TRUE(store.LoadPage(0, 2));
    const int transactions = m_doc->GetEngine().GetPageTransactionCount(0);
    for (int i = 0; i < transactions; i += 5) {
        CTracePosition out;
        // Only the page-wide transaction index is given. The conversion has to find the transfer
        // and split above it and turn the index into one within that split.
        nav.ConvertLevel(out, MakePosition(0, 3, -1, -1, i, -1), 15);
        const CUSBTransfer* x = store.GetTransfer(0, out.GetTransferIndex());
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->GetSplitAt(out.GetSplitIndex())->GetTransactionAt(out.GetTransactionIndex()),
                  store.GetTransaction(0, i));
        EXPECT_EQ(out.GetPacketIndex(), -1);  // kept
    }
    // A split's row (no transaction) under the transaction view names no
    // transaction.
    CTracePosition out;
    nav.ConvertLevel(out, MakePosition(0, 7, -1, 2, -1, -1), 3);
    EXPECT_EQ(out.GetTransactionIndex(), -1);
    EXPECT_EQ(out.GetLevelMask(), 3u);
    // A packet row without a packet index stands for the first packet.
    nav.ConvertLevel(out, MakePosition(0, 1, -1, -1, -1, -1), 3);
    EXPECT_EQ(PacketAt(out), store.GetPacket(0, 0));
}

TEST_F(NavigatorTest, PositionsThatNameNothing)
{
    CTraceNavigator& nav = m_doc->GetNavigator();
    CTracePosition out;
    // Page -1: unchanged, mask included.
    nav.ConvertLevel(out, MakePosition(-1, 7, 1, 2, 3, 4), 15);
    EXPECT_EQ(out.GetLevelMask(), 7u);
    EXPECT_EQ(out.GetSplitIndex(), 2);
    // An item that is not there: the indices kept, the new mask taken.
    nav.ConvertLevel(out, MakePosition(0, 15, 100000, 0, 0, 0), 1);
    EXPECT_EQ(out.GetLevelMask(), 1u);
    EXPECT_EQ(out.GetTransferIndex(), 100000);
    // A page outside the trace.
    nav.ConvertLevel(out, MakePosition(5, 1, -1, -1, -1, 3), 15);
    EXPECT_EQ(out.GetPacketIndex(), 3);
    // A mask outside the four: a default position.
    nav.ConvertLevel(out, MakePosition(0, 31, 1, 1, 1, 1), 3);
    // The result has a default position's page 0 and absent transfer, yet carries the requested
    // mask 3.
    EXPECT_EQ(out.GetPage(), 0);
    EXPECT_EQ(out.GetTransferIndex(), -1);
    EXPECT_EQ(out.GetLevelMask(), 3u);
    // The navigator's offset is the next free data offset.
    nav.SetPageTableOffset(0x1234);
    EXPECT_EQ(*nav.GetNextFreeDataOffset(), 0x1234u);
    // Built outside a document, so it has no engine to look items up with; -1 is its offset before
    // one is set.
    CTraceNavigator fresh;
    EXPECT_EQ(fresh.GetPageTableOffset(), -1);
    fresh.ConvertLevel(out, MakePosition(0, 1, -1, -1, -1, 0), 3);  // no engine: kept
    EXPECT_EQ(out.GetPacketIndex(), 0);
}

} // namespace

namespace {

// Copies the file from its start, so the file should be empty on entry. It is left positioned
// behind the record, and a caller that wants to read it back must seek first.
std::vector<BYTE> StoreRecord(CTraceNavigator& nav, CMemFile& file)
{
    {
        // The archive buffers its output. Its scope ends before the bytes are copied, because the
        // destructor flushes them into the file.
        CArchive ar(&file, CArchive::store);
        nav.Serialize(ar);
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

TEST(NavigatorRecord, StoredAndReadBack)
{
    CTraceNavigator nav;
    CTracePosition x = MakePosition(3, 15, 1, 2, 3, 4);
    nav.SetXCursor(x);
    nav.GetTriggerCursor()->SetPage(7);
    nav.GetStoredPosition(1)->SetPacketIndex(9);
    nav.SetWord(2, 0xCAFE);
    nav.SetAnalyzerSpeed(0);
    nav.SetPageTableOffset(0x1234);
    nav.SetShowNonControlTransfers(1);
    CMemFile file;
    const std::vector<BYTE> bytes = StoreRecord(nav, file);
    // Version, five positions of 24 bytes, four words, three bytes, the
    // offset and the show flag.
    ASSERT_EQ(bytes.size(), 4u + 5 * 24 + 16 + 3 + 4 + 4);
    EXPECT_EQ(bytes[0], 4);
    // The offset and the show flag take the last eight bytes: 151 - 8 = 143.
    EXPECT_EQ(nav.GetOffsetPosition(), static_cast<LONG>(bytes.size() - 8));

    CTraceNavigator read;
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        read.Serialize(ar);
    }
    EXPECT_FALSE(*read.GetXCursor() != x);
    EXPECT_EQ(read.GetTriggerCursor()->GetPage(), 7);
    EXPECT_EQ(read.GetStoredPosition(1)->GetPacketIndex(), 9);
    EXPECT_EQ(read.GetWord(2), 0xCAFEu);
    EXPECT_EQ(read.GetAnalyzerSpeed(), 0);
    EXPECT_EQ(read.GetPageTableOffset(), 0x1234);
    EXPECT_EQ(read.GetShowNonControlTransfers(), 1u);
    // Loading also notes where the offset stood in the file, here 143 again.
    EXPECT_EQ(read.GetOffsetPosition(), nav.GetOffsetPosition());

    // A version-2 record has no show flag and gets the data-rows bit.
    std::vector<BYTE> old(bytes.begin(), bytes.end() - 4);
    old[0] = 2;
    // Index 142, the last of the three single bytes, just before the offset.
    old[4 + 5 * 24 + 16 + 2] = 0;  // view flags stored without bit 4
    CMemFile oldFile;
    oldFile.Write(old.data(), static_cast<UINT>(old.size()));
    oldFile.SeekToBegin();
    CTraceNavigator older;
    // A value set beforehand shows that loading the old record leaves the flag alone instead of
    // resetting it.
    older.SetShowNonControlTransfers(5);
    {
        CArchive ar(&oldFile, CArchive::load);
        older.Serialize(ar);
    }
    EXPECT_EQ(older.GetViewFlags() & 4, 4);
    EXPECT_EQ(older.GetShowNonControlTransfers(), 5u);
}

TEST(NavigatorRecord, PatchingTheOffsetLeavesTheArchiveWhereItWas)
{
    CTraceNavigator nav;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    nav.Serialize(ar);
    const BYTE tail[3] = {7, 8, 9};
    ar.Write(tail, 3);
    // The tail is already written behind the record, so the patch must go back to the offset's
    // place and then return to the end.
    nav.PatchPageTableOffset(0x01020304, ar);
    // Without the flush, bytes still in the archive's buffer would be missing from the file
    // position taken next.
    ar.Flush();
    const ULONGLONG end = file.GetPosition();
    const BYTE more = 0x42;
    ar.Write(&more, 1);
    ar.Close();
    // Had the patch left the position just behind the offset, the extra byte would have
    // overwritten the record and the file would not have grown.
    EXPECT_EQ(file.GetLength(), end + 1);
    // Fetched after the last write, since a growing memory file may move its buffer.
    const BYTE* data = file.GetData();
    const LONG at = nav.GetOffsetPosition();
    // The offset is stored low byte first: 0x01020304 becomes 04 03 02 01.
    EXPECT_EQ(data[at], 0x04);
    EXPECT_EQ(data[at + 3], 0x01);
    EXPECT_EQ(data[end - 3], 7);
    EXPECT_EQ(data[end], 0x42);
}

TEST_F(NavigatorTest, SwitchingLevelsCarriesTheCursors)
{
    CTraceNavigator& nav = m_doc->GetNavigator();
    const CTracePosition start = MakePosition(0, 1, -1, -1, -1, 12);
    CUSBPacket* packet = PacketAt(start);
    ASSERT_NE(packet, nullptr);
    nav.SetXCursor(start);
    nav.SetYCursor(start);
    nav.SetTriggerCursor(start);
    // Each switch converts the cursors from where the previous one left them, so the packet must
    // survive the whole chain, not just one step.
    for (BYTE mask : {3, 7, 15, 1}) {
        nav.SetLevelMask(mask);
        EXPECT_EQ(nav.GetLevelMask(), mask);
        EXPECT_EQ(nav.GetXCursor()->GetLevelMask(), mask);
        EXPECT_EQ(PacketAt(*nav.GetXCursor()), packet) << int(mask);
        EXPECT_EQ(PacketAt(*nav.GetTriggerCursor()), packet) << int(mask);
    }
    nav.Reset();
    EXPECT_EQ(nav.GetXCursor()->GetPacketIndex(), -1);
    EXPECT_EQ(nav.GetPageTableOffset(), -1);
    // Reset leaves the data-rows bit set, the same bit that loading a version-2 record adds.
    EXPECT_EQ(nav.GetViewFlags(), 4);
}

} // namespace
