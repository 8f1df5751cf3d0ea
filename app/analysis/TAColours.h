// The Signals Color dialog apart from any window: one row per preview shape
// (its control, the configuration's colour it edits, counted from 1, its
// name and its kind), and the previews' geometry inside a control.
#pragma once

#include <algorithm>
#include <vector>

namespace tacolour {

enum class EShape
{
    Digital,    // a square wave
    LineState,  // J, K, SE0, SE1
    Band,       // a bus speed or an event
    Packets,    // five packet fields
    Error,      // a stroke, a line and a filled triangle
};

struct SShape
{
    int id;
    int colour;  // the configuration's colour, counted from 1
    const char* name;
    EShape shape;
};

// Every preview shape. Data and Packets edit the same colour; colour 33
// has no shape.
const std::vector<SShape>& Shapes();
// The shape of a control; nullptr for any other control (the background
// frame, a label).
const SShape* FindShape(int id);

// The group labels and the controls under each, in the dialog's order.
struct SGroup
{
    const char* label;
    std::vector<int> ids;
};
const std::vector<SGroup>& Groups();

struct SPoint
{
    int x = 0, y = 0;
    bool operator==(const SPoint&) const = default;
};
// A square wave across a control of the size: low and high lines 2 pixels
// inside the bottom and top edges, a full period of twice the height less
// 2, cut at the right edge.
std::vector<SPoint> SquareWave(int width, int height);
// A hexagonal band: from the left middle to (5, bottom - 2), across to
// (right - 5, bottom - 2), to the right middle, back along the top 2 pixels
// inside.
std::vector<SPoint> Band(int left, int right, int height);
// The band's pointed ends take this many pixels at each side.
inline constexpr int kBandTip = 5;
// The width of a band whose name is textWidth pixels wide: the name lies
// between the pointed ends with a pixel to spare at each side, and no band
// is narrower than minimum.
constexpr int BandWidthFor(int textWidth, int minimum) { return std::max(textWidth + 2 * kBandTip + 4, minimum); }
// The packet preview's fields: each as wide as the widest field text needs
// (BandWidthFor), 3 pixels apart; the width of all five.
inline constexpr int kPacketFieldGap = 3;
constexpr int PacketsWidthFor(int widestFieldText, int minimum)
{
    return std::max(5 * BandWidthFor(widestFieldText, 0) + 4 * kPacketFieldGap, minimum);
}

// The texts of the packet preview's five fields.
inline constexpr const char* kPacketFields[] = {"SYNC[80]", "PID : SOF", "CHECK[0F]", "FRAME[1A]", "CRC5[0C]"};
inline constexpr const char* kHint = "To change colors click on shapes";

} // namespace tacolour
