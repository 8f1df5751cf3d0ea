// CDisplaySettings: the cell definitions and view options of one trace view.
//
// The application's settings object holds the program-wide copy; viewer
// panes, program editors and pattern pages hold copies of their own. The
// item classes of the traffic model read the cells of their fields (whether
// a cell is shown, the data format of the payload cell), the visible levels,
// the viewer kind and the row geometry when they lay out their rows.
#pragma once

#include "app/render/DisplayCell.h"

#include <memory>
#include <vector>

class CDisplaySettings
{
public:
    // Field ids of the fixed cells that FindCell answers besides the
    // packet fields.
    enum FixedCellId
    {
        ProtocolErrorId = 22,
        MnemonicsId = 23,
        HandshakeId = 24,
        InterpretedDataId = 26,
        IdleTimeId = 27,
        VBusValueId = 28,
        OperatingCurrentId = 29,
        DataPatternTriggeredId = 30,
        CompactModeId = 40
    };

    // Viewer kinds.
    enum ViewerKind
    {
        AssignmentViewer = 1,
        TraceViewer = 100,
        ProgramEditor = 101,
        PacketPatternViewer = 102,
        TransactionPatternViewer = 103
    };

    // Bits of the visible-level mask.
    enum LevelBits
    {
        PacketLevel = 1,
        TransactionLevel = 2,
        SplitLevel = 4,
        TransferLevel = 8
    };

    CDisplaySettings();
    virtual ~CDisplaySettings();

    CDisplaySettings(const CDisplaySettings&) = delete;
    CDisplaySettings& operator=(const CDisplaySettings&) = delete;

    // --- cells -----------------------------------------------------------------

    // The cell of a field id: the fixed cells by their ids (24 Handshake,
    // 26 Interpreted Data, 22 Protocol Error, 23 Mnemonics, 40 Compact Mode
    // Type, 27 Idle Time, 28 to 30 the measurement cells), any other id
    // among the packet fields; nullptr when none matches.
    const CDisplayCell* FindCell(int id) const;
    CDisplayCell* FindCell(int id)
    {
        return const_cast<CDisplayCell*>(static_cast<const CDisplaySettings*>(this)->FindCell(id));
    }

    CDisplayCell* GetPacketFieldCell(int i) const;
    int GetPacketFieldCellCount() const { return static_cast<int>(m_packetFields.size()); }
    // Creates a default cell, appends it to the packet fields and returns it.
    CDisplayCell* AddPacketFieldCell();
    void RemoveAllPacketFieldCells() { m_packetFields.clear(); }

    CDisplayCell* GetProtocolErrorCell() { return &m_protocolError; }
    CDisplayCell* GetMnemonicsCell() { return &m_mnemonics; }
    CDisplayCell* GetCompactModeCell() { return &m_compactMode; }
    CDisplayCell* GetHandshakeCell() const { return m_pHandshake.get(); }
    CDisplayCell* GetInterpretedDataCell() const { return m_pInterpretedData.get(); }

    // --- options -----------------------------------------------------------------

    void SetViewerKind(int kind) { m_nViewerKind = kind; }
    int GetViewerKind() const { return m_nViewerKind; }
    BOOL IsTransactionLevelVisible() const { return (m_nVisibleLevels & TransactionLevel) ? TRUE : FALSE; }
    BOOL IsSplitLevelVisible() const { return (m_nVisibleLevels & SplitLevel) ? TRUE : FALSE; }
    BOOL IsTransferLevelVisible() const { return (m_nVisibleLevels & TransferLevel) ? TRUE : FALSE; }

    // Which levels the view shows (LevelBits); set by the viewer, not stored.
    int m_nVisibleLevels = PacketLevel | TransactionLevel | SplitLevel | TransferLevel;
    // Height of a line of a row in pixels (never below 35).
    int m_nRowHeight = 35;
    // Payload bytes shown per data row (1 to 100).
    int m_nDataBytesPerRow = 20;
    // The view mode word: 1 and 2 draw compact rows, half a line high.
    int m_nViewMode = 0;
    // Viewer filtering enabled: while it is 0 the view filter hides nothing.
    int m_nViewerFiltering = 1;

    // Character width and height of the viewer font in pixels, set by the
    // drawing code after measuring its font. Stores both, raises the row
    // height to 35 when it is lower, and the width to half the height when
    // that is larger.
    void SetCharSize(int cx, int cy);
    void GetCharSize(int& cx, int& cy) const
    {
        cx = m_nCharWidth;
        cy = m_nCharHeight;
    }
    int m_nCharWidth = 2;
    int m_nCharHeight = 2;

private:
    // Builds the default packet fields and fixed cells.
    void BuildDefaultCells();

    std::vector<std::unique_ptr<CDisplayCell>> m_packetFields;
    std::unique_ptr<CDisplayCell> m_pHandshake;
    std::unique_ptr<CDisplayCell> m_pInterpretedData;
    CDisplayCell m_vbusValue;
    CDisplayCell m_operatingCurrent;
    CDisplayCell m_dataPatternTriggered;
    CDisplayCell m_protocolError;
    CDisplayCell m_mnemonics;
    CDisplayCell m_compactMode;
    CDisplayCell m_idleTime;
    int m_nViewerKind = TraceViewer;
};
