// The Packet page's display settings and pattern speed without a window.
#include "app/projects/capture/PacketPageRules.h"
#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"

#include <gtest/gtest.h>

namespace {

using packetpage::PatternSpeed;
using packetpage::PrepareDisplaySettings;

// Checks how PrepareDisplaySettings derives the page's cells from a viewer's settings, and how
// PatternSpeed maps a stored speed to the one shown. The viewer is first set to values the page
// must not take over, so a cell that was merely copied fails the test.
TEST(PacketPageRules, PatternFieldsTakeDontCareDigitsAndThePidStaysReadOnly)
{
    CDisplaySettings viewer;
    // A viewer of the user's own: decimal, binary and text fields, hidden
    // cells, trace mode.
    for (int i = 0; i < viewer.GetPacketFieldCellCount(); ++i) {
        CDisplayCell* cell = viewer.GetPacketFieldCell(i);
        // The formats rotate by index: cell 0 is decimal, cell 1 binary, cell 2 text, cell 3
        // decimal again. None of them is a don't-care format, so the page has to convert them.
        cell->m_nDataFormat = i % 3 == 0 ? CDisplayCell::Decimal : i % 3 == 1 ? CDisplayCell::Binary : CDisplayCell::String;
        cell->m_bVisible = FALSE;
        cell->m_bReadOnly = TRUE;
    }
    viewer.SetTraceMode(TRUE);
    CDisplaySettings page;
    PrepareDisplaySettings(page, viewer);

    EXPECT_EQ(page.GetViewerKind(), CDisplaySettings::PacketPatternViewer);
    // Without this check an empty cell list would let the loop below pass without testing
    // anything.
    ASSERT_GT(page.GetPacketFieldCellCount(), 0);
    for (int i = 0; i < page.GetPacketFieldCellCount(); ++i) {
        const CDisplayCell* cell = page.GetPacketFieldCell(i);
        const int id = cell->GetId();
        SCOPED_TRACE(id);
        EXPECT_TRUE(cell->m_nDataFormat == CDisplayCell::HexDontCare ||
                    cell->m_nDataFormat == CDisplayCell::BinaryDontCare)
            << cell->m_nDataFormat;
        EXPECT_EQ(cell->m_bReadOnly != FALSE, id == 2) << "only the PID is read-only";
        // Visibility goes by cell id, not by position. The viewer hid its whole set of field
        // cells, so those outside this list must have been made visible again.
        const bool hidden = id == 0 || id == 1 || id == 16 || id == 18 || id == 20 || id == 21;
        EXPECT_EQ(cell->m_bVisible == FALSE, hidden);
    }
    for (int i = 0; i < page.GetPacketTypeCellCount(); ++i) {
        EXPECT_NE(page.GetPacketTypeCell(i)->m_bVisible, FALSE);
        EXPECT_EQ(page.GetPacketTypeCell(i)->m_bReadOnly, FALSE);
    }
    for (int i = 0; i < page.GetEventTypeCellCount(); ++i) {
        const CDisplayCell* cell = page.GetEventTypeCell(i);
        const int id = cell->GetId();
        // The event cells have their own id numbering, so these ids are unrelated to the field ids
        // above.
        EXPECT_EQ(cell->m_bVisible == FALSE, id == 9 || id == 1 || id == 5 || id == 13) << id;
    }
    EXPECT_EQ(page.GetPacketHeaderCell()->m_bReadOnly, FALSE);
    // The viewer's own settings stay as they were.
    EXPECT_EQ(viewer.GetPacketFieldCell(0)->m_nDataFormat, CDisplayCell::Decimal);
}

TEST(PacketPageRules, AutoSpeedShowsAsHighSpeedOnlyWhenThePageIsMade)
{
    struct Case
    {
        BYTE speed;
        bool creation;
        BYTE shown;
    };
    // Speed 3 turns into 0 only with the creation flag set; without it 3 stays 3. Speeds 0, 1 and
    // 2 come back unchanged.
    for (const Case c : {Case{3, true, 0}, Case{3, false, 3}, Case{0, true, 0}, Case{1, true, 1}, Case{2, false, 2}})
        EXPECT_EQ(PatternSpeed(c.speed, c.creation), c.shown) << int(c.speed) << c.creation;
}

} // namespace
