/*
 * Resolves the row states of trace items and measures the rows at an item's head. State helpers
 * choose between an item's own bit and the view's level flags. The geometry helpers turn settings
 * and a decoding layout into heights and row counts, which callers put in an SHead. The walks over
 * that head pass their running counters by reference, so a caller can carry what remains on to the
 * item's children.
 */
#include "app/model/ItemRowLayout.h"

#include "app/model/DisplaySettings.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/ModelHost.h"
#include "platform/Collections.h"

namespace itemrows {

DWORD SetExplicit(DWORD state, DWORD setBit, DWORD valueBit, BOOL on)
{
    return (on ? state | valueBit : state & ~valueBit) | setBit;
}

BOOL ExplicitOrLevel(DWORD state, DWORD setBit, DWORD valueBit, BYTE levelFlags, BYTE levelBit)
{
    if (state & setBit)
        return (state & valueBit) ? TRUE : FALSE;
    return (levelFlags & levelBit) ? TRUE : FALSE;
}

// With level bit 1, flags 5 set the value, flags 4 clear it, and flags 0 leave it as it was.
DWORD ResetFromLevel(DWORD state, DWORD valueBit, BYTE levelFlags, BYTE levelBit)
{
    if (levelFlags & levelBit)
        return state | valueBit;
    if (levelFlags != 0)
        return state & ~valueBit;
    return state;
}

DWORD ResetToLevel(DWORD state, DWORD setBit, DWORD valueBit, BYTE levelFlags, BYTE levelBit)
{
    return ResetFromLevel(state, valueBit, levelFlags, levelBit) & ~setBit;
}

const CDisplaySettings& Settings(const CDisplaySettings* settings)
{
    if (settings)
        return *settings;
    if (const CDisplaySettings* program = modelhost::ProgramDisplaySettings())
        return *program;
    static const CDisplaySettings defaults;
    return defaults;
}

int LineHeight(const CDisplaySettings& settings)
{
    return settings.m_nRowHeight;
}

int RowHeight(const CDisplaySettings& settings, BOOL bFull)
{
    const int h = LineHeight(settings);
    // The halving is an integer division: h = 15 gives 20 pixels at full height and 7 + 5 = 12 at
    // half.
    return (bFull ? h : h / 2) + 5;
}

BOOL IsCompactMode(const CDisplaySettings& settings)
{
    return (settings.m_nViewMode == 1 || settings.m_nViewMode == 2) ? TRUE : FALSE;
}

BOOL IsDecodingCellShown(const CDisplaySettings& settings)
{
    const CDisplayCell* cell = settings.FindCell(CDisplaySettings::InterpretedDataId);
    return (cell && cell->m_bVisible) ? TRUE : FALSE;
}

int DecodingRowsForHeight(int height, int lineHeight)
{
    const int pitch = lineHeight + 5;
    if (height <= 0 || pitch <= 0)
        return 0;
    // For a line height of 15 the pitch is 20, so a height of 50 takes 2 rows (rest 10) and 51
    // takes 3. A layout under 11 pixels high gets no row.
    return height / pitch + (height % pitch >= 11 ? 1 : 0);
}

int LayoutHeight(CHLDFieldBlockList* layout, const CDisplaySettings& settings)
{
    if (!layout)
        return 0;
    int cx = 0;
    int cy = 0;
    settings.GetCharSize(cx, cy);
    return layout->GetExtent(cx, cy).cy;
}

CHLDFieldBlockList* BuildLayout(CObArray& decodedItems, const CHLDInterpreter* interpreter)
{
    auto* layout = new CHLDFieldBlockList;
    // The field formats of a user-defined script come with its
    // interpreter; without them the script's defaults apply.
    layout->Build(&decodedItems, interpreter ? interpreter->GetFieldFormats() : nullptr);
    return layout;
}

// With an own row of 20 and three decoding rows of 20, pixel 45 leaves 25 after the own row, which
// rounds up to 2 more rows, so the counter grows by 3. A pixel equal to a row's height still
// belongs to that row.
BOOL HitTest(const SHead& head, int& pixels, int& rows)
{
    if (head.ownRow) {
        ++rows;
        if (pixels <= head.ownHeight)
            return TRUE;
        pixels -= head.ownHeight;
    }
    const int block = head.decodingRows * head.rowPitch;
    // Testing decodingRows first keeps a head without decoding rows, whose pitch may be 0, from
    // reaching the divisions.
    if (head.decodingRows > 0 && pixels <= block) {
        rows += pixels / head.rowPitch + (pixels % head.rowPitch ? 1 : 0);
        return TRUE;
    }
    pixels -= block;
    rows += head.decodingRows;
    return FALSE;
}

// Here rows is a count of rows to pass, not an index: 3 rows over an own row of 20 and a pitch of
// 20 add 60 pixels.
BOOL Offset(const SHead& head, int& rows, int& pixels)
{
    if (rows <= 0)
        return TRUE;
    if (head.ownRow) {
        pixels += head.ownHeight;
        if (--rows == 0)
            return TRUE;
    }
    if (rows <= head.decodingRows) {
        pixels += rows * head.rowPitch;
        rows = 0;
        return TRUE;
    }
    pixels += head.decodingRows * head.rowPitch;
    rows -= head.decodingRows;
    return FALSE;
}

// Here rows is a zero-based index: in a head of 4 rows, index 3 is found, while 5 goes on as 1.
BOOL Find(const SHead& head, int& rows)
{
    if (rows < head.GetRowCount())
        return TRUE;
    rows -= head.GetRowCount();
    return FALSE;
}

int HeightFrom(const SHead& head, int firstRow, int& rows)
{
    int height = 0;
    if (head.ownRow) {
        if (rows >= firstRow)
            height += head.ownHeight;
        // Rows before firstRow are counted too, so the index stays right for the children walked
        // next.
        ++rows;
    }
    for (int i = 0; i < head.decodingRows; ++i, ++rows)
        if (rows >= firstRow)
            height += head.rowPitch;
    return height;
}

} // namespace itemrows
