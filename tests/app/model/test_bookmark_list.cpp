// The bookmark list: sorted insertion, lookups, and its archive record.
#include "app/model/BookmarkList.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;

// Every position here goes through the same Set call, so equal arguments name the same bookmark.
// In the archive record such a position ends in three words of 0xFFFFFFFF after its page and
// transfer index.
CTracePosition Transfer(int page, int index)
{
    CTracePosition p;
    p.Set(page, index, 15);
    return p;
}

// Walks the list by index, so the result shows the stored order. Pages are dropped: entries that
// differ only in page look alike here, and tests that depend on the page check comments instead.
std::vector<int> TransferIndices(const CBookmarkList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        CTracePosition p;
        list.GetAt(i, p);
        out.push_back(p.GetTransferIndex());
    }
    return out;
}

TEST(BookmarkList, KeepsBookmarksSortedAndOnePerPosition)
{
    CBookmarkList list;
    list.Add(Transfer(0, 5), "five");
    list.Add(Transfer(0, 2), "two");
    list.Add(Transfer(0, 9), "nine");
    EXPECT_EQ(TransferIndices(list), (std::vector<int>{2, 5, 9}));

    // Again at a bookmarked position: only the comment changes.
    list.Add(Transfer(0, 5), "FIVE");
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetComment(1), "FIVE");

    // A child of transfer 5 sorts after it and before transfer 9.
    CTracePosition child = Transfer(0, 5);
    // The child starts as a copy of transfer 5, so the split index alone keeps Add from taking it
    // for the existing bookmark.
    child.SetSplitIndex(0);
    list.Add(child, "child");
    EXPECT_EQ(list.GetComment(2), "child");
    // An earlier page sorts first.
    list.Add(Transfer(-1, 100), "earlier page");
    // Page is compared before transfer index: transfer 100 of page -1 comes before transfer 2 of
    // page 0.
    EXPECT_EQ(list.GetComment(0), "earlier page");

    list.Remove(Transfer(0, 7));
    EXPECT_EQ(list.GetCount(), 5) << "removing what is not bookmarked changes nothing";
    // The child goes without its parent: transfer 5 must still be in the final list.
    list.Remove(child);
    list.Remove(Transfer(-1, 100));
    EXPECT_EQ(TransferIndices(list), (std::vector<int>{2, 5, 9}));
}

TEST(BookmarkList, IndexOutsideTheListGivesEmptyAnswers)
{
    CBookmarkList list;
    list.Add(Transfer(0, 1), "one");
    // Page 4 occurs nowhere in the list, so a write by a failed GetAt would show.
    CTracePosition untouched = Transfer(4, 4);
    // With one entry only index 0 is valid; -1 and 1 are its nearest neighbours on either side.
    for (int i : {-1, 1}) {
        EXPECT_EQ(list.GetAt(i, untouched), "");
        EXPECT_EQ(untouched.GetPage(), 4);
        EXPECT_EQ(list.GetComment(i), "");
        EXPECT_EQ(list.IsHidden(i), 0u);
        list.SetHidden(i, 1);
    }
    // The calls with -1 and 1 above must not have been clamped or wrapped onto the one real entry.
    EXPECT_EQ(list.IsHidden(0), 0u);

    list.SetHidden(0, 1);
    EXPECT_TRUE(list.IsHiddenAt(Transfer(0, 1)));
    EXPECT_FALSE(list.IsHiddenAt(Transfer(0, 2)));
}

TEST(BookmarkList, RecordListsVersionCountAndEachBookmark)
{
    CBookmarkList list;
    list.Add(Transfer(1, 2), "Hi");
    list.Add(Transfer(0, 3), "");
    // Index 1 is the "Hi" bookmark: it was added first, but page 1 sorts after page 0.
    list.SetHidden(1, 1);

    const Bytes record = testsupport::StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
    // Every word is four bytes, least significant first, and a comment is a length byte followed
    // by its characters without a NUL. A bookmark with an empty comment therefore takes 33 bytes
    // and "Hi" takes 35, which with the two leading words makes 76.
    const Bytes expected = Concat({
        Le32(1), Le32(2),
        // Page 0, transfer 3: not hidden, empty comment.
        Le32(1), Le32(0), {0x00}, Le32(1), Le32(0), Le32(3), Le32(0xFFFFFFFF), Le32(0xFFFFFFFF), Le32(0xFFFFFFFF),
        // Page 1, transfer 2: hidden, "Hi".
        Le32(1), Le32(1), {0x02, 'H', 'i'}, Le32(1), Le32(1), Le32(2), Le32(0xFFFFFFFF), Le32(0xFFFFFFFF),
        Le32(0xFFFFFFFF),
    });
    EXPECT_EQ(record, expected);

    CBookmarkList loaded;
    loaded.Add(Transfer(7, 7), "replaced by loading");
    EXPECT_EQ(testsupport::LoadBytes(record, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(TransferIndices(loaded), (std::vector<int>{3, 2}));
    EXPECT_EQ(loaded.GetComment(1), "Hi");
    EXPECT_EQ(loaded.IsHidden(0), 0u);
    EXPECT_EQ(loaded.IsHidden(1), 1u) << "hidden flags survive a round trip";
}

// Only Add sorts. Serialize appends as it reads, so code that works on a loaded list cannot take
// sorted order for granted.
TEST(BookmarkList, LoadingKeepsTheFileOrder)
{
    // Two bookmarks stored out of order stay as read.
    auto bookmark = [](int transfer) {
        return Concat({Le32(1), Le32(0), {0x00}, Le32(1), Le32(0), Le32(transfer), Le32(0xFFFFFFFF),
                       Le32(0xFFFFFFFF), Le32(0xFFFFFFFF)});
    };
    const Bytes record = Concat({Le32(1), Le32(2), bookmark(8), bookmark(3)});
    CBookmarkList list;
    testsupport::LoadBytes(record, [&](CArchive& ar) { list.Serialize(ar); });
    EXPECT_EQ(TransferIndices(list), (std::vector<int>{8, 3}));
}

TEST(BookmarkList, DamagedCountsFailWithoutAllocatingOrReadingPastTheData)
{
    const Bytes oneBookmark = Concat({Le32(1), Le32(0), {0x01, 'x'}, Le32(1), Le32(0), Le32(3), Le32(0xFFFFFFFF),
                                      Le32(0xFFFFFFFF), Le32(0xFFFFFFFF)});
    struct Case
    {
        const char* what;
        Bytes record;
        int keptWhole;
    };
    // The second case expects nothing kept although its first bookmark is whole: the count has to
    // be weighed against the bytes left before any bookmark is stored. Two bookmarks need at least
    // 66 bytes and only 34 follow. In the last case 83 bytes follow, so the count passes and the
    // failure comes while reading the second bookmark.
    const Case cases[] = {
        {"a count of four thousand million", Concat({Le32(1), Le32(0xFFFFFFF0), oneBookmark}), 0},
        {"one bookmark more than stored", Concat({Le32(1), Le32(2), oneBookmark}), 0},
        {"a bookmark cut short", Concat({Le32(1), Le32(1), Bytes(oneBookmark.begin(), oneBookmark.end() - 3)}), 0},
        // The count fits what is left, but the second bookmark ends after
        // its long comment.
        {"the second bookmark cut short",
         Concat({Le32(1), Le32(2), oneBookmark, Le32(1), Le32(0), {40}, Bytes(40, 'c')}), 1},
    };
    for (const Case& c : cases) {
        CBookmarkList list;
        // This entry must be gone even when loading fails, since the checks below accept only "x"
        // comments and the exact count.
        list.Add(Transfer(0, 1), "old");
        try {
            testsupport::LoadBytes(c.record, [&](CArchive& ar) { list.Serialize(ar); });
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CArchiveException& e) {
            // Caught by reference, so the archive throws the exception object itself, not a
            // pointer as MFC does.
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << c.what;
        }
        // Whatever was read whole is a usable list.
        for (int i = 0; i < list.GetCount(); ++i)
            EXPECT_EQ(list.GetComment(i), "x") << c.what;
        EXPECT_EQ(list.GetCount(), c.keptWhole) << c.what;
    }
}

} // namespace
