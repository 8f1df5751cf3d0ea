/*
 * Prepares the display settings of a packet-pattern page from those of a viewer, and picks the
 * page's speed. The settings are first copied, then formats, visibility and editability are
 * changed on the copy alone. The order matters: cells are first all shown, and the unwanted ones
 * are hidden afterwards.
 */
#include "app/projects/capture/PacketPageRules.h"

#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"

namespace packetpage {

namespace {

// Calls apply on the cells get returns for indexes 0 to count - 1, passing over null ones.
template <class Get>
void forEach(int count, Get get, const auto& apply)
{
    for (int i = 0; i < count; ++i)
        if (CDisplayCell* cell = get(i))
            apply(*cell);
}

} // namespace

void PrepareDisplaySettings(CDisplaySettings& page, const CDisplaySettings& viewer)
{
    // Comes first, because a later copy would undo the changes below.
    page.Copy(viewer);
    auto packetField = [&page](int i) { return page.GetPacketFieldCell(i); };
    auto packetType = [&page](int i) { return page.GetPacketTypeCell(i); };
    // Decimal and text fields are typed as hexadecimal with don't-care digits.
    forEach(page.GetPacketFieldCellCount(), packetField, [](CDisplayCell& cell) {
        if (cell.m_nDataFormat == CDisplayCell::Decimal || cell.m_nDataFormat == CDisplayCell::String)
            cell.m_nDataFormat = CDisplayCell::HexDontCare;
    });
    // Every cell shown; the packet types marked and editable.
    page.SetAllCellsVisible(TRUE);
    const auto show = [](CDisplayCell& cell) { cell.m_bVisible = TRUE; };
    forEach(page.GetPacketFieldCellCount(), packetField, show);
    forEach(page.GetEventTypeCellCount(), [&page](int i) { return page.GetEventTypeCell(i); }, show);
    forEach(page.GetTransactionTypeCellCount(), [&page](int i) { return page.GetTransactionTypeCell(i); }, show);
    forEach(page.GetSplitTypeCellCount(), [&page](int i) { return page.GetSplitTypeCell(i); }, show);
    forEach(page.GetTransferFieldCellCount(), [&page](int i) { return page.GetTransferFieldCell(i); }, show);
    forEach(page.GetOtherFieldCellCount(), [&page](int i) { return page.GetOtherFieldCell(i); }, show);
    forEach(page.GetPacketTypeCellCount(), packetType, [](CDisplayCell& cell) {
        // Packet types get 3 here instead of the TRUE given to the other groups, so they do not go
        // through show.
        cell.m_bVisible = 3;
        cell.m_bReadOnly = FALSE;
    });
    page.SetTraceMode(FALSE);
    page.GetPacketHeaderCell()->m_bReadOnly = FALSE;
    page.SetDefaultFont();
    // Port number, speed, the two sync fields, start and duration time and
    // the end-of-packet events say nothing of a pattern.
    for (int id : {16, 18, 0, 1, 20, 21})
        if (CDisplayCell* cell = page.FindCell(id))
            cell->m_bVisible = FALSE;
    // Must follow the show pass over the event types, which would bring these back. Id 1 is also
    // in the list above, so here ids are compared among event-type cells only.
    for (int id : {9, 1, 5, 13})
        forEach(page.GetEventTypeCellCount(), [&page](int i) { return page.GetEventTypeCell(i); },
                [id](CDisplayCell& cell) {
                    if (cell.GetId() == id)
                        cell.m_bVisible = FALSE;
                });
    page.SetViewerKind(CDisplaySettings::PacketPatternViewer);
    page.MakePacketFieldsEditable();
    page.SetDontCareFormats();
}

// Only speed 3 at creation is replaced, by 0; a 3 at any other time, or another speed at creation,
// is returned unchanged.
BYTE PatternSpeed(BYTE analyzerSpeed, bool atCreation)
{
    return atCreation && analyzerSpeed == 3 ? 0 : analyzerSpeed;
}

} // namespace packetpage
