// CPacketRowRenderer: one row of the packet level, a captured USB packet or
// a bus event. It builds the row's cells from the packet and the display
// settings (SetPacket), lays them out, draws them, answers tips and, in the
// program editors and the packet-pattern editor, edits the packet cell by
// cell, recomputing its check fields.
#pragma once

#include "app/render/TraceRowRenderer.h"

#include <climits>
#include <functional>
#include <vector>

class CMnemonicSet;
class CPidFieldList;
class CTransactionRowRenderer;
class CTransferRowRenderer;
class CUSBPacket;

// What a packet row reads of the object that holds the capture project's
// packet patterns: the patterns with their names and the data-blocks file.
class CPacketPatternSource
{
public:
    virtual ~CPacketPatternSource() = default;
    virtual int GetPatternCount() const = 0;
    virtual const CUSBPacket* GetPattern(int i) const = 0;
    virtual CString GetPatternName(int i) const = 0;
    virtual CString GetDataBlocksPath() const = 0;
};

// One entry of the PID drop-down list.
struct PidChoice
{
    CString name;
    int pid;
};

class CPacketRowRenderer : public CTraceRowRenderer
{
public:
    // Icon resource numbers of the packet row's cells.
    enum Icon : UINT
    {
        IconPacketHeader = 502,
        IconData = 512,
        IconEventHeader = 514,
        IconDataExpanded = 575,
        IconProtocolError = 718,
        IconMnemonics = 719,
        IconCompactPacket = 875,
        IconCompactEvent = 877,
        IconVBus = 940,
        IconCurrent = 969,
        IconTriggerPattern = 975
    };

    // Context menu commands.
    enum Command
    {
        CmdStartLoop = 32773,
        CmdEndLoop = 32774,
        CmdBookmark = 32775,
        CmdHasEOP = 33192,
        CmdHasBitStuff = 33201
    };

    CPacketRowRenderer();
    ~CPacketRowRenderer() override;

    // --- the base's operations -------------------------------------------------------

    int GetRowLevel(CTraceRowRenderer*& renderer) override;
    void SetRowExpanded(BOOL expanded) override;
    int GetRowsHeight(int& lines, const CDisplaySettings* settings) override;
    int GetRowRight() override { return m_rcRow.right; }
    BOOL EditPreviousCell(int x, int y) override;
    BOOL EditFirstCell() override;
    BOOL EditLastCell() override { return EditFromLastCell(); }
    BOOL EditNextCell(int x, int y) override;
    int OnSelectCommand(int reason) override;
    void ShowCellTip(UINT mouseFlags, int x, int y) override;
    void OnRowDoubleClick(UINT mouseFlags, int x, int y) override;
    void BeginCellEdit(UINT mouseFlags, int x, int y) override;
    void EndCellEdit(int x, int y) override;
    void OnComboClosed() override { m_bEditing = FALSE; }
    int Layout(int x, int y, BOOL indent = FALSE) override;
    void DrawRow(wxDC& dc, BOOL connector = FALSE, const CRect* clip = nullptr) override;
    int GetItemCount() override { return 1; }
    BOOL GetCellAt(int x, int y, CCellEditor*& cell) override;
    CString GetDataText(int x, int y, BOOL checkRect) override;
    BOOL IsDataFieldAt(int x, int y, BOOL checkRect) override;
    void LayoutRows(int x, int y, int, int) override { Layout(x, y, FALSE); }
    void OnContextCommand(int command, int x, int y) override;
    BOOL IsSelected() override;
    void SetSelected(BOOL selected) override;
    void SetPidFieldTable(CPidFieldTable* table) override { m_pPidFieldTable = table; }
    void SetPacket(CUSBPacket* packet) override;
    int GetRowCount() override;
    BOOL IsFilteredOut() override;
    void SetRowState(std::uintptr_t state) override;
    virtual void ArrangeRowHeights() {}
    virtual void SetRowExpandedOnly(BOOL expanded) { SetRowExpanded(expanded); }

    // --- the packet row's own operations ---------------------------------------------

    CUSBPacket* GetPacket() const { return m_pPacket; }
    void SetParentRow(CTraceRowRenderer* parent) { m_pParentRow = parent; }
    CTraceRowRenderer* GetParentRow() const { return m_pParentRow; }
    void SetShowEndpoint(int show) { m_nShowEndpoint = show; }
    int GetShowEndpoint() const { return m_nShowEndpoint; }
    // The pattern source (not owned); SetRowState gives the same.
    void SetPatternSource(const CPacketPatternSource* source);
    // The program's mnemonic set, asked for at each row build: trace rows
    // show the names of its enabled patterns their packet matches (a
    // "Mnemonics" cell). The program installs it once; without one, or
    // with a null set, no row shows mnemonics.
    using MnemonicSource = std::function<const CMnemonicSet*()>;
    static void SetMnemonicSource(MnemonicSource source);
    // The mnemonics cell's value for the matched pattern indices: the
    // pattern's name for one match, "Indexes :" and the indices separated
    // by "," for several.
    static CString MnemonicsText(const CMnemonicSet& set, const WORD* matches, int count);

    // Starts editing the row's last editable cell.
    BOOL EditFromLastCell();
    // Draws the row for printing: no colours, no measurement cells.
    void DrawRowForPrint(wxDC& dc, BOOL connector);
    // The row's end-of-packet cell (Event Types 5 or 13 at high speed, 1 at
    // full, 9 at low speed); nullptr for bus events.
    CCellEditor* GetEopCell() const;
    // In the program editor: whether the packet's type can be changed.
    void UpdateTypeChangeable();
    // The PIDs offered for the packet, its current one selected in the
    // shared list when there is one.
    void FillPidList();
    std::vector<PidChoice> GetPidChoices() const;

    // The USB CRC16 of a payload text in the data cell's format.
    WORD ComputeDataCrc16(const CString& payload) const;
    // Recomputes the packet's CRC5 ("XXXXX" when a field holds X digits).
    static void UpdateCrc5(CUSBPacket& packet);
    // Writes a field typed on an upper row into the packet in a format;
    // `shown`, when given, then shows the field as the packet holds it; with
    // `crc5` the packet's CRC5 follows.
    static void WriteTypedField(CUSBPacket& packet, int fieldId, const CString& text, int format, CCellEditor* shown,
                                bool crc5);
    // Sets the CRC16 field of a data packet from its payload ("XXXX" when the
    // payload holds don't-care bits).
    static void UpdateCrc16(CUSBPacket& packet);
    // Hex text as lines of `perLine` characters: "000:  " offsets and
    // the bytes each followed by " ", lines joined by "\r\n".
    static CString FormatHexDump(const CString& hex, int perLine);

    // The expanded payload's lines, built by Layout.
    const std::vector<CString>& GetDataLines() const { return m_dataLines; }
    // Marks a found pattern inside the expanded payload (-1s: none).
    void SetHighlight(int start, int length, int line)
    {
        m_nHighlightStart = start;
        m_nHighlightLength = length;
        m_nHighlightLine = line;
    }
    const CRect& GetIdleTipRect() const { return m_rcIdleTip; }
    // For the next DrawRow: what the window drew before this row lies above
    // y (INT_MAX, the default: unknown). Only then may the row copy its
    // connector, direction arrow and idle-time arrow from the cell cache:
    // their picture holds the window's background around them.
    void SetCleanTop(int y) { m_nCleanTop = y; }
    // The lowest line DrawRow draws, marks hanging below the row included.
    int GetDrawnBottom() const;

    // The row's extra cells.
    CCellEditor& GetVBusCell() { return m_vbusCell; }
    CCellEditor& GetCurrentCell() { return m_currentCell; }
    CCellEditor& GetTriggerCell() { return m_triggerCell; }
    BOOL IsEditing() const { return m_bEditing; }
    // The id word of the cell being edited (0: none).
    int GetEditedCell() const { return m_nEditedCell; }

private:
    CDisplaySettings& settings() const { return *m_pSettings; }
    bool programEditor() const { return viewerKind() == 101; }
    bool patternEditor() const { return viewerKind() == 102; }
    bool traceMode() const;
    bool compactMode() const;
    int charWidth() const;
    CCellEditor* dataCell() const { return FindOwnCell(7); }

    void buildFixedCells();
    void buildPacketCells();
    void buildEventCells();
    void addStartTimeCell();
    void addFieldCell(int id);
    void addEopCell();
    void addDurationCells();
    void addErrorCell();
    void addMnemonicCell();
    CString payloadSummary(int format) const;
    CString tracePayloadText(int format, int order) const;
    void refreshDataCell();
    void refreshFieldCell(int id);
    void commitField(CCellEditor& cell, const CString& text);
    // Hands an edited field to the topmost row above (transfer, split or
    // transaction row).
    void passFieldEditUp(int id, const CString& text);
    // The transaction row above, and the transfer row above its split row;
    // nullptr where there is none.
    CTransactionRowRenderer* parentTransaction() const;
    // Shows the end-of-packet bytes in the shared edit box over the cell.
    void showEopBytes(CCellEditor& eop);
    CTransferRowRenderer* grandParentTransfer() const;
    void startEditing(CCellEditor& cell);
    void openDataList(CCellEditor& data);
    void setCrc16FromText(const CString& text, BOOL dontCare);
    std::vector<CCellEditor*> editOrder();
    BOOL editNeighbour(int x, int y, int step);
    bool valueInView(const CCellEditor& cell) const;
    void toldListener(BOOL changed);
    void toggleDataExpansion();
    // The connector with its direction arrow and the idle-time arrow with
    // its text, drawn into dc (nothing is drawn that the flags leave out).
    void drawLineMarks(wxDC& dc, bool connector, bool idle) const;

    CUSBPacket* m_pPacket = nullptr;
    CTraceRowRenderer* m_pParentRow = nullptr;
    CPidFieldTable* m_pPidFieldTable = nullptr;
    const CPidFieldList* m_pPidFields = nullptr;
    const CPacketPatternSource* m_pPatternSource = nullptr;
    int m_nShowEndpoint = 1;
    CCellEditor m_vbusCell;
    CCellEditor m_currentCell;
    CCellEditor m_triggerCell;
    CDisplayCell m_typeCellCopy;
    std::vector<CString> m_dataLines;
    int m_nHighlightStart = -1;
    int m_nHighlightLength = -1;
    int m_nHighlightLine = -1;
    CRect m_rcIdleTip;
    CRect m_rcIdleArrow;
    CRect m_rcConnector;
    // The bottom of the row's first line (the connector's line).
    int m_nFirstLineBottom = 0;
    int m_nCleanTop = INT_MAX;
    BOOL m_bEditing = FALSE;
    int m_nEditedCell = 0;
    int m_nCellsLeft = 0;
};
