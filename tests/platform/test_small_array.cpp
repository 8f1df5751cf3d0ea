// The small array: the same results as CArray for every editing operation,
// whether its elements sit inside it or on the heap and as they move
// between the two; the room RemoveAll, SetSize(0) and FreeExtra leave;
// copies, moves and swaps across both kinds of room.
#include "platform/Collections.h"
#include "platform/SmallArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using CSmall = CSmallArray<int, 3>;

// Copies either kind of array into a vector, so that results of CSmall and CArray can be compared
// and printed alike.
template <class A>
std::vector<int> smallContents(const A& a)
{
    return std::vector<int>(a.begin(), a.end());
}

// Adds one by one, so a list of more than three values has gone through the move from the inside
// room to the heap.
CSmall smallOf(std::initializer_list<int> values)
{
    CSmall a;
    for (int v : values)
        a.Add(v);
    return a;
}

enum class Op
{
    Add,
    AddOwnElement,
    InsertFront,
    InsertMiddleTwice,
    InsertAtEnd,
    InsertPastEnd,
    RemoveFirst,
    RemoveMiddleRun,
    RemoveLast,
    SetSizeGrow,
    SetSizeShrink,
    SetSizeZero,
    RemoveAll,
    FreeExtra,
    Reserve,
    SetFirst,
};

// The same operation on either array; the values depend on the size so that
// a misplaced element shows.
template <class A>
void apply(Op op, A& a)
{
    // Taken before the edit, so positions and values below refer to the old size. Operations that
    // need an element do nothing on too short an array, which lets each sequence run from an empty
    // start.
    const INT_PTR n = a.GetSize();
    switch (op) {
    case Op::Add:
        a.Add(100 + static_cast<int>(n));
        break;
    case Op::AddOwnElement:
        // The argument may refer to an element of the array itself. If Add has to move to larger
        // room, the value must be taken before the old room goes, or it would be read from freed
        // memory.
        if (n > 0)
            a.Add(a[n - 1]);
        break;
    case Op::InsertFront:
        a.InsertAt(0, 200 + static_cast<int>(n));
        break;
    case Op::InsertMiddleTwice:
        // Two copies at once can cross the inside room of three in one step: {1, 2} becomes {1,
        // 302, 302, 2}.
        a.InsertAt(n / 2, 300 + static_cast<int>(n), 2);
        break;
    case Op::InsertAtEnd:
        a.InsertAt(n, 400);
        break;
    case Op::InsertPastEnd:
        // Leaves a gap of two elements that must read as zero: {1, 2} becomes {1, 2, 0, 0, 500}.
        a.InsertAt(n + 2, 500);
        break;
    case Op::RemoveFirst:
        if (n > 0)
            a.RemoveAt(0);
        break;
    case Op::RemoveMiddleRun:
        // Keeps the first and the last element: with 5 elements it removes the three from index 1
        // on. Below 3 elements the count would be zero or negative.
        if (n >= 3)
            a.RemoveAt(1, n - 2);
        break;
    case Op::RemoveLast:
        if (n > 0)
            a.RemoveAt(n - 1);
        break;
    case Op::SetSizeGrow:
        a.SetSize(n + 4);
        break;
    case Op::SetSizeShrink:
        a.SetSize(n / 2);
        break;
    case Op::SetSizeZero:
        a.SetSize(0);
        break;
    case Op::RemoveAll:
        a.RemoveAll();
        break;
    case Op::FreeExtra:
        a.FreeExtra();
        break;
    case Op::Reserve:
        a.Reserve(n + 6);
        break;
    case Op::SetFirst:
        if (n > 0)
            a.SetAt(0, a.GetAt(n - 1) + 1);
        break;
    }
}

} // namespace

// Runs each sequence from each start on a CArray and a CSmall side by side and compares them after
// every operation, so a failure points at the step that caused it. For example, {1, 2} with two
// Adds becomes {1, 2, 102, 103} on the heap, RemoveMiddleRun leaves {1, 103}, and FreeExtra can
// then bring it back inside.
TEST(SmallArray, EditsGiveWhatCArrayGives)
{
    struct Case
    {
        const char* name;
        std::vector<Op> ops;
    };
    const Case cases[] = {
        {"grow past the inline room one by one", {Op::Add, Op::Add, Op::Add, Op::Add, Op::AddOwnElement}},
        {"insert in the middle across the inline room", {Op::InsertMiddleTwice, Op::InsertMiddleTwice}},
        {"insert at the front and the end", {Op::InsertFront, Op::InsertAtEnd, Op::InsertFront}},
        {"insert past the end zero-fills", {Op::InsertPastEnd}},
        {"remove first, middle run and last", {Op::Add, Op::Add, Op::RemoveFirst, Op::RemoveMiddleRun, Op::RemoveLast}},
        {"grow by SetSize, then shrink", {Op::SetSizeGrow, Op::SetFirst, Op::SetSizeShrink, Op::Add}},
        {"SetSize(0) then refill", {Op::SetSizeGrow, Op::SetSizeZero, Op::Add, Op::InsertFront}},
        {"RemoveAll then refill past the room", {Op::RemoveAll, Op::Add, Op::Add, Op::Add, Op::Add}},
        {"shrink back inside and FreeExtra", {Op::Add, Op::Add, Op::RemoveMiddleRun, Op::FreeExtra, Op::Add}},
        {"reserve, then edit", {Op::Reserve, Op::InsertMiddleTwice, Op::RemoveFirst, Op::FreeExtra, Op::Add}},
    };
    // Starting empty, below, at and past the inline room.
    const std::vector<std::vector<int>> starts = {{}, {1, 2}, {1, 2, 3}, {1, 2, 3, 4, 5}};
    for (const Case& c : cases) {
        for (const std::vector<int>& start : starts) {
            SCOPED_TRACE(std::string(c.name) + ", starting with " + std::to_string(start.size()));
            CArray<int> expected;
            CSmall a;
            for (int v : start) {
                expected.Add(v);
                a.Add(v);
            }
            for (Op op : c.ops) {
                apply(op, expected);
                apply(op, a);
                // Stops at the first difference, as later operations take their positions and
                // values from the contents and would only add follow-up failures.
                ASSERT_EQ(smallContents(a), smallContents(expected));
                EXPECT_EQ(a.GetSize(), expected.GetSize());
                EXPECT_EQ(a.IsEmpty(), expected.IsEmpty());
                // Both give a null pointer when empty, even where room is kept, so callers may not
                // use GetData to ask whether there is room.
                EXPECT_EQ(a.GetData() == nullptr, expected.GetData() == nullptr);
                // Capacity is not compared with CArray, since the inside room makes it differ by
                // design; it just has to cover the size.
                EXPECT_GE(a.GetCapacity(), a.GetSize());
            }
        }
    }
}

TEST(SmallArray, RoomKeptOrGivenBack)
{
    struct Case
    {
        const char* name;
        Op op;
        INT_PTR size;      // after the operation
        INT_PTR capacity;  // after the operation; CSmall::kInline is inside
    };
    // Each starts from 8 elements on the heap, with room for 8.
    const Case cases[] = {
        {"SetSize(0) keeps the heap room", Op::SetSizeZero, 0, 8},
        {"shrinking keeps the heap room", Op::SetSizeShrink, 4, 8},
        {"RemoveAll gives it all back", Op::RemoveAll, 0, CSmall::kInline},
        {"FreeExtra with nothing extra keeps it", Op::FreeExtra, 8, 8},
        {"Reserve past it moves to a larger block", Op::Reserve, 8, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSmall a;
        // Reserving first fixes the room at exactly 8, whatever amount growing by itself would
        // pick. The Reserve case then asks for 8 + 6 = 14.
        a.Reserve(8);
        a.SetSize(8);
        apply(c.op, a);
        EXPECT_EQ(a.GetSize(), c.size);
        EXPECT_EQ(a.GetCapacity(), c.capacity);
    }

    // Emptied by SetSize(0), the array refills its kept room without
    // moving it; FreeExtra then brings a short list back inside.
    CSmall a = smallOf({1, 2, 3, 4, 5, 6});
    // Remembered while the array has elements, because GetData gives null once it is empty.
    const int* room = a.GetData();
    a.SetSize(0);
    EXPECT_EQ(a.GetData(), nullptr);
    // Five values fit the room that held six, so none of these Adds has a reason to move the
    // elements.
    for (int v : {7, 8, 9, 10, 11})
        a.Add(v);
    EXPECT_EQ(a.GetData(), room);
    // Two elements remain, few enough for the inside room of three, which FreeExtra needs to give
    // up the heap block.
    a.RemoveAt(0, 3);
    a.FreeExtra();
    EXPECT_EQ(a.GetCapacity(), CSmall::kInline);
    EXPECT_EQ(smallContents(a), (std::vector<int>{10, 11}));
}

TEST(SmallArray, CopiesMovesAndSwapsAcrossInlineAndHeapRoom)
{
    // Empty, inside and on the heap: the nine pairs cover each kind of room being replaced by, or
    // traded for, each other kind.
    const std::vector<std::vector<int>> lists = {{}, {1, 2}, {1, 2, 3, 4, 5, 6, 7}};
    for (const auto& from : lists) {
        for (const auto& to : lists) {
            SCOPED_TRACE(std::to_string(from.size()) + " over " + std::to_string(to.size()));
            CSmall source;
            for (int v : from)
                source.Add(v);
            CSmall target;
            for (int v : to)
                target.Add(v);

            // A copy is equal and owns its elements.
            CSmall copy(source);
            target = source;
            EXPECT_EQ(smallContents(copy), from);
            EXPECT_EQ(smallContents(target), from);
            // Changing both copies shows that neither shares room with the source, which a copied
            // heap pointer would do.
            copy.Add(99);
            target.InsertAt(0, 98);
            EXPECT_EQ(smallContents(source), from);

            // A move takes the elements and leaves the source empty and usable.
            CSmall moved(std::move(copy));
            EXPECT_EQ(moved.GetSize(), static_cast<INT_PTR>(from.size()) + 1);
            EXPECT_TRUE(copy.IsEmpty());
            // The source must fall back to its inside room. If it kept the heap block it gave
            // away, two arrays would free the same memory.
            EXPECT_EQ(copy.GetCapacity(), CSmall::kInline);
            copy.Add(5);
            EXPECT_EQ(smallContents(copy), (std::vector<int>{5}));
            target = std::move(moved);
            EXPECT_EQ(target.GetSize(), static_cast<INT_PTR>(from.size()) + 1);
            // The 99 added to the copy sits right after the original elements, so it has come
            // through two moves. The 98 put in front of the target is gone with its old contents.
            EXPECT_EQ(target[static_cast<INT_PTR>(from.size())], 99);

            // Swap trades elements and room.
            CSmall other;
            for (int v : to)
                other.Add(v);
            source.Swap(other);
            EXPECT_EQ(smallContents(source), to);
            EXPECT_EQ(smallContents(other), from);
            // Adding after the swap shows that each array works in its own room. An inside list
            // must have its elements copied across, as a traded pointer would lead into the other
            // object.
            other.Add(42);
            source.Add(43);
            EXPECT_EQ(other[other.GetUpperBound()], 42);
            EXPECT_EQ(source[source.GetUpperBound()], 43);
        }
    }
}

TEST(SmallArray, OutOfRangeThrowsAndChangesNothing)
{
    // The bounds are checked before anything moves. A run may start at a valid index and still be
    // refused: with 2 elements, removing 2 from index 1 would end at 3.
    const std::pair<const char*, std::function<void(CSmall&)>> cases[] = {
        {"GetAt -1", [](auto& a) { (void)a.GetAt(-1); }},
        {"const operator[] at size", [](auto& a) { (void)std::as_const(a)[a.GetSize()]; }},
        {"ElementAt past the end", [](auto& a) { a.ElementAt(100) = 1; }},
        {"SetAt at size", [](auto& a) { a.SetAt(a.GetSize(), 1); }},
        {"SetSize -1", [](auto& a) { a.SetSize(-1); }},
        {"InsertAt -1", [](auto& a) { a.InsertAt(-1, 1); }},
        {"InsertAt count -1", [](auto& a) { a.InsertAt(0, 1, -1); }},
        {"RemoveAt at size", [](auto& a) { a.RemoveAt(a.GetSize()); }},
        {"RemoveAt a run past the end", [](auto& a) { a.RemoveAt(1, a.GetSize()); }},
    };
    // One start lies inside the array and one on the heap, so the checks are tried with both kinds
    // of room.
    for (const auto& start : {std::vector<int>{1, 2}, std::vector<int>{1, 2, 3, 4, 5}}) {
        for (const auto& [name, op] : cases) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(start.size()) + " elements");
            CSmall a;
            for (int v : start)
                a.Add(v);
            EXPECT_THROW(op(a), std::out_of_range);
            // A size or element altered before the throw would show here.
            EXPECT_EQ(smallContents(a), start);
        }
    }
}
