#include "platform/Geometry.h"

#include <gtest/gtest.h>

#include <ostream>

// Found by the test framework through the rectangle's namespace.
static std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

TEST(CRectTest, MeasuresAndPointsOfARectangle)
{
    const CRect r(10, 20, 110, 70);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.Size(), CSize(100, 50));
    EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
    EXPECT_EQ(r.BottomRight(), CPoint(110, 70));
    EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
    EXPECT_EQ(CRect(-3, -3, 0, 0).CenterPoint(), CPoint(-1, -1));  // rounds toward zero
    EXPECT_EQ(CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6));
    EXPECT_EQ(CRect(CPoint(1, 2), CPoint(5, 7)), CRect(1, 2, 5, 7));

    // Right and bottom edges lie outside.
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_TRUE(r.PtInRect(CPoint(109, 69)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 30)));
    EXPECT_FALSE(r.PtInRect(CPoint(50, 70)));
    EXPECT_FALSE(r.PtInRect(CPoint(9, 30)));
    EXPECT_FALSE(CRect(5, 5, 5, 10).PtInRect(CPoint(5, 6)));  // empty covers nothing
}

TEST(CRectTest, EmptyAndNull)
{
    struct Case
    {
        CRect r;
        bool empty;
        bool null;
    };
    const Case cases[] = {
        {CRect(), true, true},
        {CRect(0, 0, 1, 1), false, false},
        {CRect(5, 5, 5, 10), true, false},  // no width
        {CRect(5, 5, 10, 5), true, false},  // no height
        {CRect(10, 0, 0, 10), true, false}, // inverted
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.IsRectEmpty() != FALSE, c.empty) << c.r;
        EXPECT_EQ(c.r.IsRectNull() != FALSE, c.null) << c.r;
    }
    CRect r(1, 2, 3, 4);
    r.SetRectEmpty();
    EXPECT_TRUE(r.IsRectNull());
}

TEST(CRectTest, IntersectionTreatsEmptyAndTouchingRectanglesAsDisjoint)
{
    struct Case
    {
        CRect a, b, expected;
        bool result;
    };
    const Case cases[] = {
        {CRect(0, 0, 10, 10), CRect(5, 5, 15, 15), CRect(5, 5, 10, 10), true},
        {CRect(0, 0, 10, 10), CRect(2, 3, 4, 5), CRect(2, 3, 4, 5), true},     // contained
        {CRect(0, 0, 10, 10), CRect(10, 0, 20, 10), CRect(), false},           // sharing an edge
        {CRect(0, 0, 10, 10), CRect(20, 20, 30, 30), CRect(), false},          // apart
        {CRect(0, 0, 10, 10), CRect(3, 3, 3, 8), CRect(), false},              // empty inside
        {CRect(0, 0, 10, 10), CRect(8, 8, 2, 2), CRect(), false},              // inverted
    };
    for (const Case& c : cases) {
        CRect dest(99, 99, 99, 99);
        EXPECT_EQ(dest.IntersectRect(&c.a, &c.b) != FALSE, c.result) << c.a << " & " << c.b;
        EXPECT_EQ(dest, c.expected) << c.a << " & " << c.b;
        EXPECT_EQ(c.a & c.b, c.expected);
        EXPECT_EQ(c.b & c.a, c.expected);
        CRect inPlace = c.a;
        inPlace &= c.b;
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(CRectTest, UnionIgnoresEmptyRectangles)
{
    struct Case
    {
        CRect a, b, expected;
        bool result;
    };
    const Case cases[] = {
        {CRect(0, 0, 10, 10), CRect(20, 5, 30, 8), CRect(0, 0, 30, 10), true},
        {CRect(0, 0, 10, 10), CRect(50, 50, 50, 60), CRect(0, 0, 10, 10), true},  // empty ignored
        {CRect(), CRect(4, 4, 6, 6), CRect(4, 4, 6, 6), true},                     // null ignored
        {CRect(1, 1, 1, 1), CRect(9, 9, 2, 2), CRect(), false},                    // both empty
    };
    for (const Case& c : cases) {
        CRect dest(99, 99, 99, 99);
        EXPECT_EQ(dest.UnionRect(&c.a, &c.b) != FALSE, c.result) << c.a << " | " << c.b;
        EXPECT_EQ(dest, c.expected) << c.a << " | " << c.b;
        EXPECT_EQ(c.b | c.a, c.expected);
        CRect inPlace = c.a;
        inPlace |= c.b;
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(CRectTest, NormalizeInflateDeflateAndOffset)
{
    CRect r(10, 20, 0, 5);
    r.NormalizeRect();
    EXPECT_EQ(r, CRect(0, 5, 10, 20));
    r.NormalizeRect();
    EXPECT_EQ(r, CRect(0, 5, 10, 20));

    r.InflateRect(2, 3);
    EXPECT_EQ(r, CRect(-2, 2, 12, 23));
    r.DeflateRect(CSize(2, 3));
    EXPECT_EQ(r, CRect(0, 5, 10, 20));
    r.InflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(-1, 3, 13, 24));
    const RECT margins{1, 2, 3, 4};
    r.DeflateRect(&margins);
    EXPECT_EQ(r, CRect(0, 5, 10, 20));
    r.DeflateRect(6, 0);  // deflated past itself: inverted, so empty
    EXPECT_TRUE(r.IsRectEmpty());

    CRect m(0, 0, 4, 4);
    m += CPoint(10, 20);
    EXPECT_EQ(m, CRect(10, 20, 14, 24));
    m -= CSize(10, 20);
    EXPECT_EQ(m, CRect(0, 0, 4, 4));
    EXPECT_EQ(m + CSize(1, 1), CRect(1, 1, 5, 5));
    EXPECT_EQ(m - CPoint(1, 1), CRect(-1, -1, 3, 3));
    EXPECT_NE(m, CRect(0, 0, 4, 5));
    EXPECT_TRUE(m.EqualRect(&m));
}

TEST(CPointSizeTest, Arithmetic)
{
    CPoint p(3, 4);
    p += CSize(1, 1);
    EXPECT_EQ(p, CPoint(4, 5));
    p -= CPoint(4, 5);
    EXPECT_EQ(p, CPoint(0, 0));
    EXPECT_EQ(CPoint(5, 7) - CPoint(2, 3), CSize(3, 4));
    EXPECT_EQ(CPoint(5, 7) + CPoint(1, 1), CPoint(6, 8));
    EXPECT_EQ(CPoint(5, 7) - CSize(5, 7), CPoint(0, 0));
    EXPECT_EQ(-CPoint(1, -2), CPoint(-1, 2));
    EXPECT_EQ(CSize(1, 2) + CSize(3, 4), CSize(4, 6));
    EXPECT_EQ(-CSize(1, 2), CSize(-1, -2));
    // Packed coordinates are signed 16-bit halves.
    EXPECT_EQ(CPoint(static_cast<DWORD>(0xFFFE0005u)), CPoint(5, -2));
    static_assert(CRect(0, 0, 2, 2).PtInRect(CPoint(1, 1)));
}
