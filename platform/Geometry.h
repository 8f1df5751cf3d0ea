// Points, sizes and rectangles in integer device units.
//
// A rectangle covers left <= x < right and top <= y < bottom: its right and
// bottom edges lie outside it. It is empty when its width or height is not
// positive, null when all four coordinates are 0. Intersection and union
// treat empty rectangles as covering nothing: an intersection with one is
// empty, a union ignores it; an empty result is stored as (0, 0, 0, 0) and
// reported as FALSE.
//
// The wrappers start at zero; TopLeft and BottomRight return copies.
#pragma once

#include "platform/Types.h"

#include <algorithm>
#include <utility>

struct POINT
{
    LONG x;
    LONG y;
};

struct SIZE
{
    LONG cx;
    LONG cy;
};

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// --- rectangle functions ---------------------------------------------------

constexpr BOOL SetRect(RECT* r, int left, int top, int right, int bottom)
{
    if (!r)
        return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

constexpr BOOL SetRectEmpty(RECT* r)
{
    return SetRect(r, 0, 0, 0, 0);
}

constexpr BOOL IsRectEmpty(const RECT* r)
{
    return !r || r->right <= r->left || r->bottom <= r->top;
}

constexpr BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

constexpr BOOL PtInRect(const RECT* r, POINT p)
{
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

constexpr BOOL OffsetRect(RECT* r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

constexpr BOOL InflateRect(RECT* r, int dx, int dy)
{
    if (!r)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

// dest may be one of the sources.
constexpr BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    if (IsRectEmpty(a) || IsRectEmpty(b) || a->left >= b->right || b->left >= a->right || a->top >= b->bottom ||
        b->top >= a->bottom) {
        SetRectEmpty(dest);
        return FALSE;
    }
    const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    *dest = r;
    return TRUE;
}

// dest may be one of the sources.
constexpr BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    const bool emptyA = IsRectEmpty(a);
    const bool emptyB = IsRectEmpty(b);
    if (emptyA && emptyB) {
        SetRectEmpty(dest);
        return FALSE;
    }
    if (emptyA) {
        *dest = *b;
    } else if (emptyB) {
        *dest = *a;
    } else {
        const RECT r{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
        *dest = r;
    }
    return TRUE;
}

// --- wrappers ------------------------------------------------------------

class CSize;
class CRect;

class CPoint : public POINT
{
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int x, int y) : POINT{x, y} {}
    constexpr CPoint(POINT p) : POINT(p) {}
    constexpr explicit CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // Low word x, high word y, each a signed 16-bit number.
    constexpr explicit CPoint(DWORD packed)
        : POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))}
    {
    }

    constexpr void SetPoint(int x_, int y_)
    {
        x = x_;
        y = y_;
    }
    constexpr void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    constexpr void Offset(POINT p) { Offset(p.x, p.y); }
    constexpr void Offset(SIZE s) { Offset(s.cx, s.cy); }

    constexpr CPoint& operator+=(SIZE s)
    {
        Offset(s);
        return *this;
    }
    constexpr CPoint& operator-=(SIZE s)
    {
        Offset(-s.cx, -s.cy);
        return *this;
    }
    constexpr CPoint& operator+=(POINT p)
    {
        Offset(p);
        return *this;
    }
    constexpr CPoint& operator-=(POINT p)
    {
        Offset(-p.x, -p.y);
        return *this;
    }
    constexpr CPoint operator-() const { return CPoint(-x, -y); }
};

constexpr bool operator==(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

class CSize : public SIZE
{
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int cx, int cy) : SIZE{cx, cy} {}
    constexpr CSize(SIZE s) : SIZE(s) {}
    constexpr explicit CSize(POINT p) : SIZE{p.x, p.y} {}
    constexpr explicit CSize(DWORD packed)
        : SIZE{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))}
    {
    }

    constexpr void SetSize(int cx_, int cy_)
    {
        cx = cx_;
        cy = cy_;
    }
    constexpr CSize& operator+=(SIZE s)
    {
        cx += s.cx;
        cy += s.cy;
        return *this;
    }
    constexpr CSize& operator-=(SIZE s)
    {
        cx -= s.cx;
        cy -= s.cy;
        return *this;
    }
    constexpr CSize operator-() const { return CSize(-cx, -cy); }
};

constexpr bool operator==(SIZE a, SIZE b)
{
    return a.cx == b.cx && a.cy == b.cy;
}

constexpr CPoint operator+(POINT p, SIZE s)
{
    return CPoint(p.x + s.cx, p.y + s.cy);
}
constexpr CPoint operator-(POINT p, SIZE s)
{
    return CPoint(p.x - s.cx, p.y - s.cy);
}
constexpr CPoint operator+(SIZE s, POINT p)
{
    return p + s;
}
constexpr CPoint operator+(POINT a, POINT b)
{
    return CPoint(a.x + b.x, a.y + b.y);
}
constexpr CSize operator-(POINT a, POINT b)
{
    return CSize(a.x - b.x, a.y - b.y);
}
constexpr CSize operator+(SIZE a, SIZE b)
{
    return CSize(a.cx + b.cx, a.cy + b.cy);
}
constexpr CSize operator-(SIZE a, SIZE b)
{
    return CSize(a.cx - b.cx, a.cy - b.cy);
}

class CRect : public RECT
{
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT(r) {}
    constexpr explicit CRect(const RECT* r) : RECT(r ? *r : RECT{0, 0, 0, 0}) {}
    constexpr CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
    constexpr CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return CSize(Width(), Height()); }
    constexpr CPoint TopLeft() const { return CPoint(left, top); }
    constexpr CPoint BottomRight() const { return CPoint(right, bottom); }
    // Halfway between the edges, rounded toward zero.
    constexpr CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    constexpr BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    constexpr BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    constexpr BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    constexpr BOOL EqualRect(const RECT* r) const { return ::EqualRect(this, r); }

    constexpr void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    constexpr void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
    constexpr void SetRectEmpty() { ::SetRectEmpty(this); }
    constexpr void CopyRect(const RECT* r)
    {
        if (r)
            *static_cast<RECT*>(this) = *r;
    }

    constexpr void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    constexpr void InflateRect(SIZE s) { ::InflateRect(this, s.cx, s.cy); }
    constexpr void InflateRect(int l, int t, int r, int b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    constexpr void InflateRect(const RECT* r)
    {
        if (r)
            InflateRect(r->left, r->top, r->right, r->bottom);
    }
    constexpr void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    constexpr void DeflateRect(SIZE s) { ::InflateRect(this, -s.cx, -s.cy); }
    constexpr void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    constexpr void DeflateRect(const RECT* r)
    {
        if (r)
            DeflateRect(r->left, r->top, r->right, r->bottom);
    }

    constexpr void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    constexpr void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
    constexpr void OffsetRect(SIZE s) { ::OffsetRect(this, s.cx, s.cy); }
    // Swaps the edges where left > right or top > bottom.
    constexpr void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }

    constexpr BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
    constexpr BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }

    constexpr CRect& operator+=(POINT p)
    {
        OffsetRect(p);
        return *this;
    }
    constexpr CRect& operator+=(SIZE s)
    {
        OffsetRect(s);
        return *this;
    }
    constexpr CRect& operator-=(POINT p)
    {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    constexpr CRect& operator-=(SIZE s)
    {
        OffsetRect(-s.cx, -s.cy);
        return *this;
    }
    constexpr CRect& operator&=(const RECT& r)
    {
        ::IntersectRect(this, this, &r);
        return *this;
    }
    constexpr CRect& operator|=(const RECT& r)
    {
        ::UnionRect(this, this, &r);
        return *this;
    }
};

constexpr bool operator==(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b) != FALSE;
}

constexpr CRect operator+(const RECT& r, POINT p)
{
    CRect c(r);
    c.OffsetRect(p);
    return c;
}
constexpr CRect operator-(const RECT& r, POINT p)
{
    CRect c(r);
    c.OffsetRect(-p.x, -p.y);
    return c;
}
constexpr CRect operator+(const RECT& r, SIZE s)
{
    CRect c(r);
    c.OffsetRect(s);
    return c;
}
constexpr CRect operator-(const RECT& r, SIZE s)
{
    CRect c(r);
    c.OffsetRect(-s.cx, -s.cy);
    return c;
}
constexpr CRect operator&(const RECT& a, const RECT& b)
{
    CRect c;
    ::IntersectRect(&c, &a, &b);
    return c;
}
constexpr CRect operator|(const RECT& a, const RECT& b)
{
    CRect c;
    ::UnionRect(&c, &a, &b);
    return c;
}
