// The rows of the custom transaction pattern pane: one transaction row
// (CCustomTransactionRowRenderer) with one packet row per packet beneath it
// (CCustomPacketRowRenderer). A row is a line of cells, each a header over a
// value box; the rows lay out their cells from the display settings the pane
// adjusted (visibility, read-only flag, format) and from the consistency
// rules of the pattern (app/sequencer/CustomTransactionPattern.h), draw
// them, and answer which cell lies under a point. The pane edits the
// transaction and has the rows built again.
#pragma once

#include "app/sequencer/CustomTransactionPattern.h"
#include "platform/CString.h"
#include "platform/Geometry.h"

#include <functional>
#include <memory>
#include <vector>

class wxDC;
class CDataBlockList;
class CDisplaySettings;
class CUSBPacket;
class CUSBTransaction;

// One cell of a pattern row.
struct SPatternCell
{
    enum Kind
    {
        KindCaption,  // the packet's name, the transaction's caption
        KindType,     // the packet's PID or the transaction's type
        KindSpeed,    // the transaction's speed letter
        KindField     // a packet field (field id)
    };
    // Ids of the cells that are not packet fields.
    static constexpr int kNameId = 17;
    static constexpr int kTypeId = 19;
    static constexpr int kSpeedId = 18;

    Kind kind = KindField;
    int field = 0;
    CString header;
    CString text;
    CString tip;
    bool readOnly = true;
    int format = 3;
    // Where the cell lies; its value box is the lower part.
    CRect rect;
    // A custom packet's type cell begins with an icon area that opens the
    // packet-type dialog.
    bool hasIcon = false;

    CRect ValueRect() const;
    CRect IconRect() const;
};

// Geometry of the pattern rows.
namespace patternrows {
constexpr int kRowHeight = 37;
constexpr int kCharWidth = 7;
constexpr int kHeaderHeight = 16;
constexpr int kCellGap = 4;
constexpr int kIconWidth = 16;
constexpr int kIndent = 28;

// Adjusts a copy of the viewer's display settings for the pattern pane:
// the sync, port, name, speed and time-like cells hidden, the PID, data and
// type cells read-only (the data in hex with don't-care), every other field
// writable, the PID, check, data and CRC cells with don't-care, and the
// end-of-packet event cells hidden.
void AdjustSettings(CDisplaySettings& settings);
// Whether the context menu offers the formats for a field: PID, check,
// address, endpoint, CRC5 and CRC16.
bool FormatsOffered(int field);
} // namespace patternrows

class CCustomPacketRowRenderer
{
public:
    // Builds the cells of a packet with its row state.
    void SetPacket(CUSBPacket* packet, const custompattern::SPacketRowState& state, CDisplaySettings* settings,
                   CDataBlockList* blocks);
    CUSBPacket* GetPacket() const { return m_pPacket; }
    const custompattern::SPacketRowState& GetState() const { return m_state; }
    bool IsDataEditable() const { return m_state.dataEditable; }

    // Places the cells from the row's top-left corner; returns the right edge.
    int LayoutAt(int x, int y);
    void Draw(wxDC& dc) const;
    bool HitTest(CPoint point) const { return m_rcRow.PtInRect(point) != FALSE; }
    CRect GetRect() const { return m_rcRow; }

    std::vector<SPatternCell>& GetCells() { return m_cells; }
    // The cell under the point, or nullptr.
    SPatternCell* CellAtPoint(CPoint point);
    // The cell of a field id (or kNameId, kTypeId), or nullptr.
    SPatternCell* FindOwnCell(int field);

private:
    void addFieldCell(int field);

    CUSBPacket* m_pPacket = nullptr;
    CDisplaySettings* m_pSettings = nullptr;
    CDataBlockList* m_pBlocks = nullptr;
    custompattern::SPacketRowState m_state;
    std::vector<SPatternCell> m_cells;
    CRect m_rcRow;
};

class CCustomTransactionRowRenderer
{
public:
    // Context command that sets or removes the transaction's bookmark.
    static constexpr int kBookmarkCommand = 32775;

    // Builds the own cells and, for an expanded transaction, the packet rows
    // (UpdateAfterPidChange runs last). nullptr empties the row.
    void SetTransaction(CUSBTransaction* transaction, CDisplaySettings* settings, CDataBlockList* blocks);
    CUSBTransaction* GetTransaction() const { return m_pTransaction; }
    // Applies the handshake's rules to the packets and builds the packet
    // rows again from the row states; the type cell is 30 characters wide.
    void UpdateAfterPidChange();

    int LayoutAt(int x, int y);
    void Draw(wxDC& dc) const;
    CRect GetRect() const { return m_rcRow; }

    int GetSubRowCount() const { return static_cast<int>(m_rows.size()); }
    CCustomPacketRowRenderer* GetSubRow(int i) const { return m_rows[static_cast<size_t>(i)].get(); }
    // The packet row under the point; false when none.
    bool PacketRowAtPoint(CPoint point, CCustomPacketRowRenderer*& row) const;
    // The cell under the point: an own cell (row nullptr) or a packet
    // row's.
    SPatternCell* CellAtPoint(CPoint point, CCustomPacketRowRenderer** row);
    SPatternCell* FindOwnCell(int field);
    // Writes a field into every packet that has it, in a format, and builds
    // the cells again. False when the text does not fit the field.
    bool SetFieldTextOfPackets(int field, const CString& text, int format);
    // The bookmark command at a point of the row: without a bookmark the
    // comment is asked (ask returns false on Cancel) and the bookmark set;
    // with one it is removed. Returns whether the transaction changed.
    bool OnRowCommand(CPoint point, int command, const std::function<bool(CString&)>& ask);
    // The bookmark mark's place (empty without a bookmark).
    CRect GetBookmarkRect() const { return m_rcBookmark; }

private:
    void buildOwnCells();

    CUSBTransaction* m_pTransaction = nullptr;
    CDisplaySettings* m_pSettings = nullptr;
    CDataBlockList* m_pBlocks = nullptr;
    std::vector<SPatternCell> m_cells;
    std::vector<std::unique_ptr<CCustomPacketRowRenderer>> m_rows;
    CRect m_rcRow;
    CRect m_rcBookmark;
};
