// The payload view's movement as plain logic: rows per page, where the
// first visible row goes for each key, wheel turn and scroll-bar action,
// and the ranges of the two scroll bars (one horizontal unit is 20
// logical units).
#pragma once

#include <optional>

namespace payloadview {

// Logical units of one horizontal scroll step.
constexpr int kHorizontalUnit = 20;
// Wheel delta of one notch.
constexpr int kWheelNotch = 120;

// ceil(client height / row height) - 1, never below 0.
int RowsPerPage(int clientHeight, int rowHeight);

// The deepest first row the keys and the bar keep to: max(0, total - page).
int LastFirstRow(int totalRows, int rowsPerPage);

enum class EMove
{
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    Top,     // Ctrl+Home
    Bottom   // Ctrl+End
};

struct SRows
{
    int first = 0;
    int total = 0;
    int perPage = 0;
};

// The new first visible row for a key; nothing when the key moves nothing.
std::optional<int> Move(const SRows& rows, EMove move);
// The new first visible row for a wheel turn of delta (120 a notch, up
// positive); nothing when it would leave 0 to M + 1 or not move.
std::optional<int> Wheel(const SRows& rows, int delta);

enum class EBar
{
    LineBack,
    LineForward,
    PageBack,
    PageForward,
    Thumb,
    Start,
    End
};
// The bar's new position for an action over the range 0 to maximum (the
// thumb's tracking position for Thumb).
int BarPosition(int position, int maximum, EBar action, int thumb = 0);

// The vertical bar's maximum: total - per page, 0 when the page holds all.
int VerticalMaximum(int totalRows, int rowsPerPage);
// The horizontal bar's maximum: (content - client) / 20, at least 0.
int HorizontalMaximum(int contentWidth, int clientWidth);

} // namespace payloadview
