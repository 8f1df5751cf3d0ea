// Trace positions and item keys: order, item identity by level mask, and the
// archive record.
#include "app/model/TracePosition.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;

// Sets each level directly, since Set fills just one of them. An index of -1 means that level is
// not set, and the default mask 15 makes the transfer the highest level.
CTracePosition Pos(int page, int transfer, int split, int transaction, int packet, DWORD mask = 15)
{
    CTracePosition p;
    p.SetPage(page);
    p.SetTransferIndex(transfer);
    p.SetSplitIndex(split);
    p.SetTransactionIndex(transaction);
    p.SetPacketIndex(packet);
    p.SetLevelMask(mask);
    return p;
}

TEST(TracePosition, NewPositionNamesNothing)
{
    // The page starts at 0 while the level indices start at -1, so a new position is null through
    // its missing index and not through its page.
    CTracePosition p;
    EXPECT_EQ(p.GetVersion(), 1);
    EXPECT_EQ(p.GetPage(), 0);
    EXPECT_EQ(p.GetLevelMask(), 15u);
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.GetItemKind(), kTraceKindNone);
    EXPECT_EQ(p.GetIndex(), -1);
}

TEST(TracePosition, SetFillsTheHighestLevelOfTheMask)
{
    CTracePosition p;
    // The arguments are page, index and mask. Mask 3 makes the transaction the highest level, so 7
    // goes there and the other levels stay at -1.
    p.Set(2, 7, 3);
    EXPECT_EQ(p.GetPage(), 2);
    EXPECT_EQ(p.GetLevelMask(), 3u);
    EXPECT_EQ(p.GetTransactionIndex(), 7);
    EXPECT_EQ(p.GetPacketIndex(), -1);
    EXPECT_EQ(p.GetItemKind(), kTraceKindTransaction);
    EXPECT_EQ(p.GetIndex(), 7);
    EXPECT_FALSE(p.IsNull());

    // An unknown mask changes only mask and page.
    p.Set(4, 9, 31);
    // The index 9 is dropped: the transaction keeps its 7 and the transfer stays at -1, although
    // 31 contains all the bits of 15.
    EXPECT_EQ(p.GetPage(), 4);
    EXPECT_EQ(p.GetTransactionIndex(), 7);
    EXPECT_EQ(p.GetTransferIndex(), -1);

    // Reset returns -1 and clears the page and the indices, but a caller that wants another level
    // must set the mask again itself.
    EXPECT_EQ(p.Reset(), -1);
    EXPECT_EQ(p.GetPage(), 0);
    EXPECT_EQ(p.GetTransactionIndex(), -1);
    EXPECT_EQ(p.GetLevelMask(), 31u) << "Reset keeps the mask";
}

TEST(TracePosition, ItemKindLooksOnlyAtTheLevelsOfTheMask)
{
    struct Case
    {
        DWORD mask;
        CTracePosition position;
        int kind;
        BOOL null;
        int index;
    };
    // A position with only a transfer and a split set.
    const CTracePosition upper = Pos(0, 4, 2, -1, -1);
    const CTracePosition packetOnly = Pos(0, -1, -1, -1, 6);
    // The masks 1, 3, 7 and 15 make packet, transaction, split and transfer the highest level. The
    // kind is the deepest set level within the mask, while the index and the null test look at the
    // highest one. With mask 15, upper is therefore a split by kind but has index 4, its transfer,
    // and packetOnly is a packet by kind yet null, because its transfer is -1.
    const Case cases[] = {
        {1, upper, kTraceKindNone, TRUE, -1},
        {3, upper, kTraceKindNone, TRUE, -1},
        {7, upper, kTraceKindSplit, FALSE, 2},
        {15, upper, kTraceKindSplit, FALSE, 4},
        // 31 works as 15 for the kind, but is never null and has no index.
        {31, upper, kTraceKindSplit, FALSE, -1},
        {31, Pos(0, -1, -1, -1, -1), kTraceKindNone, FALSE, -1},
        {1, packetOnly, kTraceKindPacket, FALSE, 6},
        {15, packetOnly, kTraceKindPacket, TRUE, -1},
        {8, upper, kTraceKindNone, FALSE, -1},
    };
    for (const Case& c : cases) {
        // A copy, because the two positions are shared by several cases and the mask is changed
        // for each.
        CTracePosition p = c.position;
        p.SetLevelMask(c.mask);
        EXPECT_EQ(p.GetItemKind(), c.kind) << "mask " << c.mask;
        EXPECT_EQ(p.IsNull(), c.null) << "mask " << c.mask;
        EXPECT_EQ(p.GetIndex(), c.index) << "mask " << c.mask;
    }
}

TEST(TracePosition, OrderFollowsPageThenEachLevel)
{
    // In trace order: a parent sorts before its children, and they before
    // the parent's next sibling.
    const CTracePosition ordered[] = {
        Pos(0, 5, -1, -1, -1), Pos(0, 5, 0, -1, -1), Pos(0, 5, 0, 0, 3), Pos(0, 5, 1, -1, -1),
        Pos(0, 6, -1, -1, -1), Pos(1, -1, -1, -1, -1), Pos(1, 0, -1, -1, -1),
    };
    // Compares neighbours in both directions. The unset value -1 sorts below index 0, which puts
    // transfer 5 alone before its split 0, and the page outranks every level, so page 1 without
    // indices still follows transfer 6 of page 0.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
        EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
        EXPECT_TRUE(ordered[i + 1] > ordered[i]) << i;
        EXPECT_TRUE(ordered[i] <= ordered[i + 1]) << i;
        EXPECT_TRUE(ordered[i] != ordered[i + 1]) << i;
    }
}

TEST(TracePosition, SameItemDependsOnTheMaskButInequalityDoesNot)
{
    CTracePosition a = Pos(3, 1, 2, 3, 4, 3);
    CTracePosition b = Pos(3, 9, 8, 3, 4, 15);
    // Under mask 3 only page, transaction and packet count.
    EXPECT_TRUE(a.IsSameItem(b));
    // The mask of the object on the left decides. Mask 3 in a skips transfer 1 against 9 and split
    // 2 against 8, but mask 15 in b compares them, so swapping the operands changes the answer.
    EXPECT_FALSE(b.IsSameItem(a));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a <= b);

    // Differing only in the mask: equal for !=, but not always the same item.
    CTracePosition c = Pos(3, 1, 2, 3, 4, 7);
    CTracePosition d = Pos(3, 1, 2, 3, 4, 12);
    EXPECT_FALSE(c != d);
    EXPECT_TRUE(c.IsSameItem(d));
    EXPECT_FALSE(d.IsSameItem(c)) << "an unknown mask never names the same item";
    // Less-than ignores the mask, so neither of c and d is less. The <= operator also accepts the
    // same item as judged by its left operand: mask 7 in c says yes, mask 12 in d says no. Code
    // that sorts or searches should not expect <= to be the reverse of the swapped <.
    EXPECT_FALSE(c < d);
    EXPECT_TRUE(c <= d);
    EXPECT_FALSE(d <= c);

    // The first comparison below differs in the transfer alone, 1 against 0, which is the level
    // that mask 7 would have skipped.
    CTracePosition e = Pos(3, 1, 2, 3, 4, 31);
    EXPECT_FALSE(e.IsSameItem(Pos(3, 0, 2, 3, 4))) << "31 compares all four like 15";
    EXPECT_TRUE(e.IsSameItem(Pos(3, 1, 2, 3, 4)));

    CTracePosition copy;
    // Assignment carries the mask along. It needs its own check because != does not look at it.
    copy = e;
    EXPECT_EQ(copy.GetLevelMask(), 31u);
    EXPECT_FALSE(copy != e);
}

TEST(TracePosition, RecordHoldsVersionPageAndFourIndices)
{
    CTracePosition p = Pos(2, 10, -1, 0x01020304, 7, 3);
    const Bytes record = testsupport::StoreBytes([&](CArchive& ar) { p.Serialize(ar); });
    // Six fields of four bytes each, 24 in all, with an unset split written as 0xFFFFFFFF. The
    // transaction index has four different bytes, so a swapped byte order would show.
    const Bytes expected = Concat({Le32(1), Le32(2), Le32(10), Le32(0xFFFFFFFF), Le32(0x01020304), Le32(7)});
    EXPECT_EQ(record, expected);

    CTracePosition loaded;
    // Set to a value other than the 3 of the stored position, so that a load which touched the
    // mask would be noticed.
    loaded.SetLevelMask(1);
    EXPECT_EQ(testsupport::LoadBytes(record, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
    EXPECT_FALSE(loaded != p);
    EXPECT_EQ(loaded.GetLevelMask(), 1u) << "the mask is not stored";
}

TEST(TracePosition, VersionZeroReadsAndWritesOnlyTheIndices)
{
    CTracePosition p = Pos(5, 1, 2, 3, 4);
    // With version 0 neither the version nor page 5 is written, and nothing in the 16 bytes tells
    // a reader which form it has. The reader's version must be set to match before Serialize.
    p.SetVersion(0);
    const Bytes record = testsupport::StoreBytes([&](CArchive& ar) { p.Serialize(ar); });
    EXPECT_EQ(record, Concat({Le32(1), Le32(2), Le32(3), Le32(4)}));

    // The reading object decides: a version-0 position takes 16 bytes and
    // keeps its page.
    CTracePosition loaded;
    loaded.SetVersion(0);
    // Page 8 differs from the default 0 and from the writer's 5, so finding it after the load
    // proves that it was left alone.
    loaded.SetPage(8);
    EXPECT_EQ(testsupport::LoadBytes(record, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
    EXPECT_EQ(loaded.GetPage(), 8);
    EXPECT_EQ(loaded.GetPacketIndex(), 4);

    // A short record read by a version-1 position runs out of data.
    CTracePosition full;
    // A version-1 position needs 24 bytes and gets 16, so the archive throws instead of leaving
    // the load to end quietly with missing levels.
    EXPECT_THROW(testsupport::LoadBytes(record, [&](CArchive& ar) { full.Serialize(ar); }), CArchiveException);
}

TEST(TraceItemKey, BuiltFromThePositionsHighestLevel)
{
    struct Case
    {
        DWORD mask;
        int index;
    };
    // Every level has its own index, so the key's index tells which level was taken: the packet 4
    // for mask 1, up to the transfer 1 for mask 15. Mask 31 has no index and gives a key with -1.
    const CTracePosition base = Pos(6, 1, 2, 3, 4);
    for (const Case& c : {Case{1, 4}, Case{3, 3}, Case{7, 2}, Case{15, 1}, Case{31, -1}}) {
        CTracePosition p = base;
        p.SetLevelMask(c.mask);
        // FromPosition hands over a new key that the caller must delete, hence the unique_ptr.
        std::unique_ptr<CTraceItemKey> key(CTraceItemKey::FromPosition(p));
        EXPECT_EQ(key->GetIndex(), c.index) << "mask " << c.mask;
        EXPECT_EQ(key->GetLevelMask(), c.mask);
        EXPECT_EQ(key->GetPage(), 6);
    }
}

TEST(TraceItemKey, OrderIgnoresTheMaskButEqualityDoesNot)
{
    // The arguments are index, mask and page. So a is less than b by page 1 against 2, despite its
    // larger index 5, and c differs from a in the mask alone.
    const CTraceItemKey a(5, 15, 1), b(2, 3, 2), c(5, 3, 1);
    EXPECT_TRUE(a.IsLess(b)) << "page first";
    EXPECT_TRUE(b.IsGreater(a));
    EXPECT_FALSE(a.IsLess(c));
    EXPECT_FALSE(a.IsGreater(c));
    EXPECT_FALSE(a.IsEqual(c));
    // Less-or-equal means less, or equal including the mask. Keys a and c are neither, so two keys
    // can be unordered without being equal.
    EXPECT_FALSE(a.IsLessOrEqual(c));
    EXPECT_TRUE(a.IsLessOrEqual(a));
    EXPECT_TRUE(a.IsGreaterOrEqual(CTraceItemKey(4, 15, 1)));
    // With unsigned indices -1 would become the largest value and sort last.
    EXPECT_TRUE(CTraceItemKey(-1, 15, 1).IsLess(a)) << "signed indices";
}

} // namespace
