/*
 * Paints small icons in code and registers them for resource numbers that load no image. CCanvas
 * wraps a transparent wxImage and breaks lines, boxes, discs and triangles down into single dots.
 * The picture functions combine these shapes, and kIcons ties each resource number to one of them;
 * RegisterRowIcons walks that table. Later shapes cover earlier ones, so the order of calls within
 * a picture matters.
 */
#include "app/render/RowIcons.h"

#include "common/ResourceImages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <wx/image.h>

namespace rowicons {

namespace {

constexpr int kSize = 16;

struct SColour
{
    unsigned char r, g, b;
};

constexpr SColour kInk{0x20, 0x20, 0x20};
constexpr SColour kWhite{0xFF, 0xFF, 0xFF};
constexpr SColour kRed{0xD0, 0x10, 0x10};
constexpr SColour kGreen{0x10, 0x90, 0x20};
constexpr SColour kBlue{0x18, 0x50, 0xC8};
constexpr SColour kOrange{0xF0, 0x90, 0x00};
constexpr SColour kYellow{0xF0, 0xD0, 0x20};
constexpr SColour kGrey{0x90, 0x90, 0x90};
constexpr SColour kTeal{0x10, 0x80, 0x80};
constexpr SColour kPurple{0x80, 0x30, 0xA0};

// A transparent picture drawn pixel by pixel.
class CCanvas
{
public:
    CCanvas() : m_image(kSize, kSize)
    {
        // InitAlpha gives the image an alpha channel that starts out opaque. SetAlpha needs that
        // channel, and the loop is what makes the canvas transparent.
        m_image.InitAlpha();
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                m_image.SetAlpha(x, y, 0);
    }

    void Dot(int x, int y, SColour c)
    {
        // The shapes do no clipping of their own; whatever falls outside 0 to 15 is dropped here.
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return;
        m_image.SetRGB(x, y, c.r, c.g, c.b);
        m_image.SetAlpha(x, y, 255);
    }
    // Only the alpha changes, so a pixel drawn before becomes see-through again; bookmark cuts its
    // notch this way.
    void Clear(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < kSize && y < kSize)
            m_image.SetAlpha(x, y, 0);
    }
    // Filled rectangle, corners included.
    void Box(int x0, int y0, int x1, int y1, SColour c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Dot(x, y, c);
    }
    // Rectangle outline, corners included.
    void Frame(int x0, int y0, int x1, int y1, SColour c)
    {
        Line(x0, y0, x1, y0, c);
        Line(x0, y1, x1, y1, c);
        Line(x0, y0, x0, y1, c);
        Line(x1, y0, x1, y1, c);
    }
    // Bresenham's line in whole numbers, both ends drawn; equal ends give one dot. From (0, 0) to
    // (4, 2), err starts at 4 - 2 = 2 and the dots are (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    void Line(int x0, int y0, int x1, int y1, SColour c)
    {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Dot(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                break;
            // Both tests use the error from before either step, so one round can move in x and y
            // together.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // A line two pixels wide.
    void ThickLine(int x0, int y0, int x1, int y1, SColour c)
    {
        Line(x0, y0, x1, y1, c);
        // The copy is shifted to the right: steep and slanted lines gain width, while a level one
        // would only grow a pixel longer.
        Line(x0 + 1, y0, x1 + 1, y1, c);
    }
    // Filled disc of radius r around (cx, cy) (pixel centres).
    void Disc(double cx, double cy, double r, SColour c)
    {
        // Centres may lie between pixels: 7.5 is the middle of 0 to 15, so shapes around it come
        // out symmetric.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (std::hypot(x - cx, y - cy) <= r)
                    Dot(x, y, c);
    }
    // Ring between radii inner and outer.
    void Ring(double cx, double cy, double inner, double outer, SColour c)
    {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double d = std::hypot(x - cx, y - cy);
                if (d <= outer && d >= inner)
                    Dot(x, y, c);
            }
    }
    // Filled triangle.
    void Triangle(int ax, int ay, int bx, int by, int cx, int cy, SColour c)
    {
        // A cross product whose sign tells on which side of the edge from p to q the point lies; 0
        // means on the edge's line.
        auto side = [](int px, int py, int qx, int qy, int x, int y) {
            return (qx - px) * (y - py) - (qy - py) * (x - px);
        };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int d1 = side(ax, ay, bx, by, x, y);
                const int d2 = side(bx, by, cx, cy, x, y);
                const int d3 = side(cx, cy, ax, ay, x, y);
                const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
                const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
                // Inside means that no two signs disagree. This takes corners in either turning
                // order and includes the edges.
                if (!(negative && positive))
                    Dot(x, y, c);
            }
    }

    const wxImage& Image() const { return m_image; }

private:
    wxImage m_image;
};

// --- the pictures ----------------------------------------------------------------------------

// A packet: a framed bar with its PID field marked.
void packet(CCanvas& c, SColour fill)
{
    c.Box(1, 5, 14, 10, fill);
    // The frame comes after the fill, which would otherwise cover it.
    c.Frame(1, 5, 14, 10, kInk);
    c.Line(5, 5, 5, 10, kInk);
}

// A transaction: three packets one after another.
void transaction(CCanvas& c, SColour fill)
{
    for (int i = 0; i < 3; ++i) {
        // Four pixels wide at a pitch of five: columns 1 to 4, 6 to 9 and 11 to 14, with one clear
        // column between neighbours.
        const int x = 1 + i * 5;
        c.Box(x, 5, x + 3, 10, fill);
        c.Frame(x, 5, x + 3, 10, kInk);
    }
}

// A split transaction: two packet groups joined by a bridge.
void split(CCanvas& c, SColour fill)
{
    c.Box(1, 3, 6, 7, fill);
    c.Frame(1, 3, 6, 7, kInk);
    c.Box(9, 8, 14, 12, fill);
    c.Frame(9, 8, 14, 12, kInk);
    // The bridge leaves the first group's right edge halfway down, at row 5, and drops onto the
    // second group's top edge at row 8.
    c.Line(6, 5, 11, 5, kInk);
    c.Line(11, 5, 11, 8, kInk);
}

// A transfer: a stack of transactions with an arrow over them; drawn light
// where its cell is dark.
void transfer(CCanvas& c, SColour fill, SColour ink)
{
    for (int i = 0; i < 2; ++i) {
        // Rows 7 to 9 and 11 to 13; after framing, a single row of fill is left in each.
        const int y = 7 + i * 4;
        c.Box(3, y, 12, y + 2, fill);
        c.Frame(3, y, 12, y + 2, ink);
    }
    c.Line(1, 3, 12, 3, ink);
    c.Triangle(11, 0, 15, 3, 11, 6, ink);
}

// A bus event: a lightning bolt.
void event(CCanvas& c, SColour fill)
{
    c.Triangle(9, 0, 3, 9, 8, 9, fill);
    // The two halves overlap in rows 6 to 9, which joins them into one bolt.
    c.Triangle(8, 6, 13, 6, 6, 15, fill);
    c.Line(9, 0, 3, 9, kInk);
    c.Line(13, 6, 6, 15, kInk);
}

// A cell that opens a list (decoding rows closed): a drop-down arrow.
void listArrow(CCanvas& c)
{
    c.Frame(1, 1, 14, 14, kGrey);
    c.Triangle(4, 6, 12, 6, 8, 11, kInk);
}

// Decoding rows open: the arrow turned up.
void listOpen(CCanvas& c)
{
    c.Frame(1, 1, 14, 14, kGrey);
    c.Triangle(4, 10, 12, 10, 8, 5, kBlue);
}

// A white cross on a red disc. ThickLine's extra column makes the cross span columns 4 to 11,
// centred on the disc's 7.5.
void protocolError(CCanvas& c)
{
    c.Disc(7.5, 7.5, 7.0, kRed);
    c.ThickLine(4, 4, 10, 10, kWhite);
    c.ThickLine(10, 4, 4, 10, kWhite);
}

// Mnemonics: an "M".
void mnemonics(CCanvas& c)
{
    c.ThickLine(2, 13, 2, 2, kPurple);
    c.ThickLine(2, 2, 7, 8, kPurple);
    c.ThickLine(7, 8, 12, 2, kPurple);
    c.ThickLine(12, 2, 12, 13, kPurple);
}

// Interpreted data: a magnifying glass.
void interpreted(CCanvas& c)
{
    c.Ring(6, 6, 3.2, 5.0, kTeal);
    c.ThickLine(9, 9, 14, 14, kInk);
}

// Handshake: arrows both ways.
void handshake(CCanvas& c)
{
    c.Line(3, 5, 13, 5, kInk);
    c.Triangle(10, 2, 14, 5, 10, 8, kInk);
    c.Line(2, 10, 12, 10, kInk);
    c.Triangle(5, 7, 1, 10, 5, 13, kInk);
}

// Data length: a ruler.
void dataLength(CCanvas& c)
{
    c.Box(0, 6, 15, 10, kYellow);
    c.Frame(0, 6, 15, 10, kInk);
    // Ticks at 3, 6, 9 and 12; column 15 is left to the frame.
    for (int x = 3; x < 15; x += 3)
        c.Line(x, 6, x, 8, kInk);
}

// VBus: a plug.
void vbus(CCanvas& c)
{
    c.Box(4, 5, 11, 11, kGrey);
    c.Frame(4, 5, 11, 11, kInk);
    c.Line(6, 1, 6, 4, kInk);
    c.Line(9, 1, 9, 4, kInk);
    c.ThickLine(7, 12, 7, 15, kInk);
}

// Operating current: an "A" in a dial.
void current(CCanvas& c)
{
    c.Ring(7.5, 7.5, 6.0, 7.2, kInk);
    c.Line(5, 11, 7, 4, kRed);
    c.Line(8, 4, 10, 11, kRed);
    c.Line(6, 8, 9, 8, kRed);
}

// A data pattern triggered on: a target.
void triggerPattern(CCanvas& c)
{
    c.Ring(7.5, 7.5, 5.5, 7.2, kRed);
    c.Ring(7.5, 7.5, 2.0, 3.5, kRed);
    // Radius 0.8 fills just the four middle pixels, each about 0.71 from the centre.
    c.Disc(7.5, 7.5, 0.8, kRed);
}

// A data block: a stack of pages, green in use, grey and struck out off.
void dataBlock(CCanvas& c, bool on)
{
    const SColour fill = on ? kGreen : kGrey;
    // The rearmost page is drawn first, at offset 4, then those at 2 and 0, so the front page
    // overlaps the others.
    for (int i = 2; i >= 0; --i) {
        const int o = i * 2;
        c.Box(2 + o, 1 + o, 10 + o, 10 + o, fill);
        c.Frame(2 + o, 1 + o, 10 + o, 10 + o, kInk);
    }
    // Drawn last, to strike through all three pages.
    if (!on)
        c.ThickLine(1, 14, 14, 1, kRed);
}

// The row's marks.
void selection(CCanvas& c)
{
    // The mark fills only columns and rows 0 to 11; the rest stays transparent.
    c.Box(0, 0, 11, 11, kWhite);
    c.Frame(0, 0, 11, 11, kBlue);
    c.ThickLine(2, 6, 4, 9, kBlue);
    c.ThickLine(4, 9, 9, 2, kBlue);
}

void bookmark(CCanvas& c)
{
    // A ribbon with a notch cut into its lower end.
    c.Box(4, 1, 11, 14, kBlue);
    // The test compares twice the distance from the middle, 7.5, to stay in whole numbers. Row 10
    // loses columns 7 and 8, row 11 loses 6 to 9, row 12 loses 5 to 10; rows 13 and 14 go
    // completely, so the ribbon's tips end in row 12.
    for (int y = 10; y <= 14; ++y)
        for (int x = 4; x <= 11; ++x)
            if (std::abs(2 * x - 15) < (y - 9) * 2)
                c.Clear(x, y);
}

// The bar stands at the left and the triangle points away from it; loopEnd is the exact mirror
// image, each column x becoming 15 - x.
void loopStart(CCanvas& c)
{
    c.Box(1, 2, 2, 13, kGreen);
    c.Triangle(4, 2, 13, 7, 4, 13, kGreen);
}

void loopEnd(CCanvas& c)
{
    c.Box(13, 2, 14, 13, kRed);
    c.Triangle(11, 2, 2, 7, 11, 13, kRed);
}

struct SIcon
{
    // A plain function pointer, so only free functions and lambdas without captures fit. The
    // lambdas in the table supply the colours for pictures that take them.
    UINT id;
    void (*paint)(CCanvas&);
};

const SIcon kIcons[] = {
    {149, loopStart},
    {150, loopEnd},
    {155, bookmark},
    {628, selection},
    {502, [](CCanvas& c) { packet(c, kYellow); }},
    {503, [](CCanvas& c) { split(c, kOrange); }},
    {504, [](CCanvas& c) { transaction(c, kTeal); }},
    {514, [](CCanvas& c) { event(c, kYellow); }},
    {622, [](CCanvas& c) { transfer(c, kYellow, kWhite); }},
    {512, listArrow},
    {575, listOpen},
    {559, interpreted},
    {775, interpreted},
    {712, handshake},
    {718, protocolError},
    {719, mnemonics},
    {875, [](CCanvas& c) { packet(c, kWhite); }},
    {876, [](CCanvas& c) { transaction(c, kWhite); }},
    {877, [](CCanvas& c) { event(c, kWhite); }},
    {878, [](CCanvas& c) { split(c, kWhite); }},
    {879, [](CCanvas& c) { transfer(c, kWhite, kInk); }},
    {940, vbus},
    {962, [](CCanvas& c) { dataBlock(c, true); }},
    {963, [](CCanvas& c) { dataBlock(c, false); }},
    {969, current},
    {975, triggerPattern},
    {989, dataLength},
};

} // namespace

void RegisterRowIcons()
{
    // Initialising a local static runs the loop on the first call only, and C++ makes other
    // threads wait until it has finished.
    static const bool registered = [] {
        for (const SIcon& icon : kIcons) {
            if (framlet::LoadImageResource(icon.id).IsOk())
                continue;
            // A fresh canvas for each number, so nothing of the previous picture shows through.
            CCanvas canvas;
            icon.paint(canvas);
            framlet::RegisterImageResource(icon.id, canvas.Image());
        }
        return true;
    }();
    (void)registered;
}

// Returns the whole table in its order, including numbers whose image came from elsewhere; it
// registers nothing itself.
std::vector<UINT> RowIconIds()
{
    std::vector<UINT> ids;
    for (const SIcon& icon : kIcons)
        ids.push_back(icon.id);
    return ids;
}

} // namespace rowicons
