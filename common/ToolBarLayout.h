// Button records of the library's tool bars and their wrap layout.
//
// A tool bar narrower than its buttons breaks into rows. Every button keeps
// its own width and height; a row is as high as its tallest button. Which
// button ends a row is kept as a wrap mark in the button's state, so that
// the same marks place the buttons and size the bar. Everything here works
// on plain records, without a window.
#pragma once

#include "platform/Geometry.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

// --- button records ------------------------------------------------------------

// State bits of a button record.
constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;

// Style bits of a button record.
constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_SEP = 0x01;
constexpr BYTE TBSTYLE_CHECK = 0x02;
constexpr BYTE TBSTYLE_GROUP = 0x04;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;

// Button style words: the record's style in the low byte and its state from
// bit 16 up, with the enabled bit turned round into a disabled bit.
constexpr UINT TBBS_BUTTON = 0x00;
constexpr UINT TBBS_SEPARATOR = TBSTYLE_SEP;
constexpr UINT TBBS_CHECKBOX = TBSTYLE_CHECK;
constexpr UINT TBBS_GROUP = TBSTYLE_GROUP;
constexpr UINT TBBS_DROPDOWN = TBSTYLE_DROPDOWN;
constexpr UINT TBBS_CHECKED = UINT(TBSTATE_CHECKED) << 16;
constexpr UINT TBBS_PRESSED = UINT(TBSTATE_PRESSED) << 16;
constexpr UINT TBBS_DISABLED = UINT(TBSTATE_ENABLED) << 16;
constexpr UINT TBBS_HIDDEN = UINT(TBSTATE_HIDDEN) << 16;
constexpr UINT TBBS_INDETERMINATE = UINT(TBSTATE_INDETERMINATE) << 16;
constexpr UINT TBBS_WRAPPED = UINT(TBSTATE_WRAP) << 16;

// One button of a bar. A separator's iBitmap is its width; a separator with
// a nonzero command identifier holds the place of a control (a child window
// of the bar with that identifier).
struct TBBUTTON
{
    int iBitmap = 0;    // image index, or a separator's width
    int idCommand = 0;  // command identifier
    BYTE fsState = 0;   // TBSTATE_*
    BYTE fsStyle = 0;   // TBSTYLE_*
    BYTE bReserved[2] = {0, 0};
    DWORD_PTR dwData = 0;
    INT_PTR iString = 0;

    bool operator==(const TBBUTTON&) const = default;
};

// --- layout modes ----------------------------------------------------------------

constexpr DWORD LM_STRETCH = 0x01;   // stretch to the frame's length
constexpr DWORD LM_HORZ = 0x02;      // horizontal
constexpr DWORD LM_MRUWIDTH = 0x04;  // at the most recently used width
constexpr DWORD LM_HORZDOCK = 0x08;  // docked horizontally
constexpr DWORD LM_VERTDOCK = 0x10;  // docked vertically
constexpr DWORD LM_LENGTHY = 0x20;   // the length given is a height
constexpr DWORD LM_COMMIT = 0x40;    // keep the layout (write the wrap marks back)

// Bar styles that the layout reads.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0400;
constexpr DWORD CBRS_SIZE_FIXED = 0x0800;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;

namespace toolbar_layout {

// The width and height that button `index` counts for in the layout.
using ButtonSizeFn = std::function<CSize(const TBBUTTON& button, int index)>;

// The size a button counts for, from the size of its item: a separator that
// ends a row counts as (0, its width) (its width becomes height between the
// rows); a drop-down button that ends a row counts as (0, its height) (it
// adds nothing to the row's width); every other button as its item.
CSize LayoutSize(const TBBUTTON& button, CSize item);

// The size of the buttons laid out from (0, 0) as their wrap marks say.
// Hidden buttons take no room.
CSize CalcSize(const std::vector<TBBUTTON>& buttons, const ButtonSizeFn& size);

// Sets the wrap marks so that no row is wider than `width`, where a place to
// break exists: after the last plain separator of the row, or else after the
// last button before the one that does not fit (never after a hidden button
// or a control's place). Returns the number of rows.
int WrapToolBar(std::vector<TBBUTTON>& buttons, int width, const ButtonSizeFn& size);

// Wraps the buttons for a bar of the given length: horizontally (length is a
// width) in as few rows as that width allows, each as narrow as the row
// count allows; vertically (length is a height) as wide as needed so that
// the height does not exceed the length.
void SizeToolBar(std::vector<TBBUTTON>& buttons, int length, bool vertical, const ButtonSizeFn& size);

// Item rectangles of the buttons laid out from (0, 0) as their wrap marks
// say, each of its own item size; the rectangle of a separator that ends a
// row is the band under the row, `barWidth` wide. Hidden buttons get empty
// rectangles.
std::vector<CRect> PlaceButtons(const std::vector<TBBUTTON>& buttons, const ButtonSizeFn& itemSize, int barWidth);

// What a bar's layout depends on besides its buttons.
struct LayoutContext
{
    DWORD barStyle = CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC;
    bool floating = false;
    int mruWidth = 32767;  // the most recently used width of a floating bar
    CSize insideMargins;   // room the bar keeps around its buttons (width, height)
    CSize fixedSize;       // the bar's own size without buttons (its borders)
};

// The bar's fixed layout without buttons: its borders, stretched to 32767 in
// its direction when asked to.
CSize FixedBarSize(const LayoutContext& context, bool stretch, bool horizontal);

// The dynamic layout of a bar: wraps the buttons for the mode and length as
// a docked or floating bar does, and returns the bar's size (buttons plus
// inside margins, at least the bar's fixed size). With LM_COMMIT a floating
// dynamic bar keeps the width as its most recently used width.
CSize CalcLayout(std::vector<TBBUTTON>& buttons, DWORD mode, int length, LayoutContext& context,
                 const ButtonSizeFn& size);

} // namespace toolbar_layout
