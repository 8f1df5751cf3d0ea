// CDisplaySettings: the cell definitions and view options of one trace view.
//
// The application's settings object holds the program-wide copy, read from
// and written to "Viewer.cfg"; viewer panes, program editors and pattern
// pages hold copies of their own made with Copy. The item classes of the
// traffic model read the cells of their fields (whether a cell is shown,
// the data format of the payload cell), the visible levels, the viewer kind
// and the row geometry when they lay out their rows; the row renderers draw
// with the cells, colours and font.
//
// The cells come in groups of fixed size (Packet Fields 23, Packet Types 19,
// Event Types 23, Transaction Types 31, Split Types 10, Transfer Fields 30,
// Other Fields 1) plus single cells reached by their own accessors.
#pragma once

#include "app/model/DisplayCell.h"
#include "app/model/ViewerFont.h"

#include <memory>
#include <vector>

class CArchive;
enum class DefaultCellSlot;
class CSearchPattern;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;
class wxBrush;
class wxFont;
class wxPen;
class IViewFilter;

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

    // The version of the settings record this program writes.
    static constexpr int kRecordVersion = 11;
    // The row height never goes below this.
    static constexpr int kMinRowHeight = 35;

    // The default settings: every cell, colour and option at its default,
    // the default font, trace mode on, viewer kind 100.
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

    // The cell at an index of a group; nullptr out of range, except the
    // transaction types ("User Defined", index 20) and split types (the cell
    // of type 9) which answer their fallback cell past the end.
    CDisplayCell* GetPacketFieldCell(int i) const;
    CDisplayCell* GetPacketTypeCell(int i) const;
    CDisplayCell* GetEventTypeCell(int i) const;
    CDisplayCell* GetTransactionTypeCell(int i) const;
    CDisplayCell* GetSplitTypeCell(int i) const;
    CDisplayCell* GetTransferFieldCell(int i) const;
    CDisplayCell* GetOtherFieldCell(int i) const;

    int GetPacketFieldCellCount() const { return static_cast<int>(m_packetFields.size()); }
    int GetPacketTypeCellCount() const { return static_cast<int>(m_packetTypes.size()); }
    int GetEventTypeCellCount() const { return static_cast<int>(m_eventTypes.size()); }
    int GetTransactionTypeCellCount() const { return static_cast<int>(m_transactionTypes.size()); }
    int GetSplitTypeCellCount() const { return static_cast<int>(m_splitTypes.size()); }
    int GetTransferFieldCellCount() const { return static_cast<int>(m_transferFields.size()); }
    int GetOtherFieldCellCount() const { return static_cast<int>(m_otherFields.size()); }

    // The first cell of a group with the field id; when none, the group's
    // fallback cell (packet types 17 "UnKnown", event types 16 "Unknown",
    // transaction types 20 "User Defined", split types 9 "User Define"),
    // nullptr when that is missing too.
    CDisplayCell* FindPacketTypeCell(int id) const;
    CDisplayCell* FindEventTypeCell(int id) const;
    CDisplayCell* FindTransactionTypeCell(int id) const;
    CDisplayCell* FindSplitTypeCell(int id) const;
    // The first cell with the field id, or nullptr.
    CDisplayCell* FindTransferFieldCell(int id) const;
    CDisplayCell* FindOtherFieldCell(int id) const;
    // The Transfer Fields cell naming a transfer type code (0 control, 5 to
    // 10 isochronous, bulk and interrupt, 11 to 17 their split forms);
    // nullptr for other codes.
    CDisplayCell* FindTransferTypeCell(int transferType) const;

    // The transaction-type cell that shows only one kind of packet or event
    // and so takes the text colour of that kind's cell (the SOF packet type,
    // the Keep_Alive and Reset events); nullptr for any other cell.
    CDisplayCell* FindLinkedTransactionTypeCell(const CDisplayCell& cell) const;

    // The row-number cells of the five levels.
    CDisplayCell* GetPacketHeaderCell() { return &m_packetNumber; }
    CDisplayCell* GetEventHeaderCell() { return &m_eventNumber; }
    CDisplayCell* GetTransactionHeaderCell() { return &m_transactionNumber; }
    CDisplayCell* GetSplitHeaderCell() { return &m_splitNumber; }
    CDisplayCell* GetTransferHeaderCell() { return &m_transferNumber; }
    CDisplayCell* GetPort1Cell() { return &m_port1; }
    CDisplayCell* GetPort2Cell() { return &m_port2; }
    CDisplayCell* GetHighSpeedCell() { return &m_highSpeed; }
    CDisplayCell* GetFullSpeedCell() { return &m_fullSpeed; }
    CDisplayCell* GetLowSpeedCell() { return &m_lowSpeed; }
    CDisplayCell* GetProtocolErrorCell() { return &m_protocolError; }
    CDisplayCell* GetMnemonicsCell() { return &m_mnemonics; }
    CDisplayCell* GetCompactModeCell() { return &m_compactMode; }
    CDisplayCell* GetIdleTimeCell() { return &m_idleTime; }
    CDisplayCell* GetHandshakeCell() const { return m_pHandshake.get(); }
    CDisplayCell* GetInterpretedDataCell() const { return m_pInterpretedData.get(); }

    // Each creates a default cell, appends it to the group and returns it.
    CDisplayCell* AddPacketFieldCell();
    CDisplayCell* AddPacketTypeCell();
    CDisplayCell* AddEventTypeCell();
    CDisplayCell* AddTransactionTypeCell();
    CDisplayCell* AddSplitTypeCell();
    CDisplayCell* AddTransferFieldCell();
    CDisplayCell* AddOtherFieldCell();
    // Each appends a copy of a cell made elsewhere.
    void AppendPacketFieldCell(const CDisplayCell& cell);
    void AppendPacketTypeCell(const CDisplayCell& cell);
    void AppendEventTypeCell(const CDisplayCell& cell);
    void AppendTransactionTypeCell(const CDisplayCell& cell);
    void AppendSplitTypeCell(const CDisplayCell& cell);
    // Each deletes every cell of a group.
    void RemoveAllPacketFieldCells() { m_packetFields.clear(); }
    void RemoveAllPacketTypeCells() { m_packetTypes.clear(); }
    void RemoveAllEventTypeCells() { m_eventTypes.clear(); }
    void RemoveAllTransactionTypeCells() { m_transactionTypes.clear(); }
    void RemoveAllSplitTypeCells() { m_splitTypes.clear(); }
    void RemoveAllTransferFieldCells() { m_transferFields.clear(); }
    void RemoveAllOtherFieldCells() { m_otherFields.clear(); }

    // --- options -----------------------------------------------------------------

    void SetViewerKind(int kind) { m_nViewerKind = kind; }
    int GetViewerKind() const { return m_nViewerKind; }
    void SetTraceMode(BOOL on) { m_bTraceMode = on; }
    BOOL IsTraceMode() const { return m_bTraceMode; }
    BOOL IsTransactionLevelVisible() const { return (m_nVisibleLevels & TransactionLevel) ? TRUE : FALSE; }
    BOOL IsSplitLevelVisible() const { return (m_nVisibleLevels & SplitLevel) ? TRUE : FALSE; }
    BOOL IsTransferLevelVisible() const { return (m_nVisibleLevels & TransferLevel) ? TRUE : FALSE; }
    // Set by the program editor pane; while it is 0 in a program editor the
    // PID list of a packet row also offers "No Response".
    void SetEditorOption(int option) { m_nEditorOption = option; }
    int GetEditorOption() const { return m_nEditorOption; }

    // The view's filter settings (not owned; nullptr: nothing is hidden):
    // the view's CSplitsFilterData.
    void SetFilterData(const IViewFilter* filter) { m_pFilter = filter; }
    const IViewFilter* GetFilterData() const { return m_pFilter; }

    // The Search dialog's criterion: copied with the settings, never
    // stored, so that a view made from the program's settings starts from
    // the last search.
    CSearchPattern& GetSearchCriterion() { return *m_pSearchCriterion; }
    const CSearchPattern& GetSearchCriterion() const { return *m_pSearchCriterion; }
    // Whether the filter hides a packet field (0 to 27) or a bus event;
    // FALSE without a filter.
    BOOL IsFieldHidden(int id) const;
    BOOL IsBusEventFiltered(int code) const;
    BOOL IsIdleTimeHidden() const { return IsFieldHidden(IdleTimeId); }

    // Items the view filter marked hidden (FALSE for nullptr).
    static BOOL IsFilteredOut(const CUSBTransfer* transfer);
    static BOOL IsFilteredOut(const CUSBTransaction* transaction);
    static BOOL IsSplitFilteredOut(const CUSBSplit* split);
    static BOOL IsPacketFilteredOut(const CUSBPacket* packet);

    // Whether a cell's value has a bit order: packet fields 0 to 15,
    // transfer fields 3 to 9 and the two high-speed end-of-packet events.
    static BOOL HasBitOrdering(int id, int flags);
    // " (Bit Ordering : MSB --> LSB)" or "... LSB --> MSB)" for such cells,
    // else an empty text.
    static CString GetBitOrderingText(const CDisplayCell& cell);
    // Sets the bit ordering of every cell of the groups and Other Fields.
    void SetBitOrderingAll(BYTE ordering);
    // The visible flag of the packet-level cells, the type cells of packets,
    // events, transactions and splits, the port, speed and row-number cells
    // (not the transfer number) and the Protocol Error cell.
    void SetAllCellsVisible(BOOL visible);
    // Switches the cell FindCell(id) between a radix and its don't-care
    // form (2/3, 4/5); FALSE for a missing cell or another format.
    BOOL SetCellDontCare(int id, BOOL dontCare);
    // Every Packet Fields cell of format 2 or 4 takes its don't-care form.
    void SetDontCareFormats();
    // Every Packet Fields cell becomes editable but the PID.
    void MakePacketFieldsEditable();

    // Names of the request fields 0 to 8 ("Feature" ...) and of the other
    // fields (0 "Frame Numbers"); an empty text otherwise.
    static const char* GetRequestFieldName(int i);
    static const char* GetOtherFieldName(int i);

    // --- copying and files -------------------------------------------------------

    // Takes the source's cells, colours, options and font; not the
    // Mnemonics cell, the expand states of split and transaction rows, the
    // show-non-control-transfers word, the geometry, the filter and the
    // program-editor option.
    void Copy(const CDisplaySettings& source);

    // The settings record. Loading reads into fresh settings and takes them
    // only when the whole record is sound; a record that does not fit the
    // cell groups or ends early leaves these settings at their defaults and
    // throws CArchiveException (badSchema or endOfFile).
    void Serialize(CArchive& ar);
    // Reads a settings file. A file that cannot be opened changes nothing
    // and says nothing; a damaged one gives the defaults and a message box
    // that names the file. FALSE unless the file was read.
    BOOL LoadFromFile(const char* path);
    // Writes the settings file (replacing an old one); a file that cannot be
    // created is skipped. FALSE when nothing was written. Storing always
    // writes the Interpreted Data cell with its length of 22.
    BOOL SaveToFile(const char* path);
    // Puts every cell, colour, option and the font back to the defaults.
    void ResetToDefaults();

    // --- font, pens and geometry -------------------------------------------------

    const LOGFONT& GetLogFont() const { return m_font.GetLogFont(); }
    void SetLogFont(const LOGFONT& font) { m_font.SetLogFont(font); }
    void SetDefaultFont() { m_font.SetLogFont(DefaultViewerLogFont()); }
    // The toolkit font the rows draw with (made on first use).
    const wxFont& GetFont() const { return m_font.GetFont(); }
    // The raised frame of the cells, and the expand box.
    static const wxPen& GetLightPen();
    static const wxPen& GetGreyPen();
    static const wxPen& GetWhitePen();
    static const wxBrush& GetWhiteBrush();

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

    // --- colours -------------------------------------------------------------------

    COLORREF m_crFirst = 0x0000FF;
    COLORREF m_crSecond = 0x000000;
    COLORREF m_crThird = 0x000000;
    COLORREF m_crFourth = 0x000000;
    // Value areas of port-1 and port-2 rows and of read-only cells.
    COLORREF m_crPort1 = 0xE2E2E2;
    COLORREF m_crPort2 = 0xCEFFFF;
    COLORREF m_crReadOnly = 0xB7B7B7;

    // --- view options, stored in the settings record ------------------------------

    // Payload bytes shown per data row (1 to 100).
    int m_nDataBytesPerRow = 20;
    // Shown state of a main-frame toolbar.
    int m_nToolbarShown = 1;
    int m_nOptionWord3 = 1;
    int m_nOptionWord4 = 0;
    int m_bShowAttachToolbar = 0;
    // The configuration mode: 2 after every load, whatever the file holds.
    int m_nConfigMode = 2;
    int m_nOptionWord7 = 1;
    int m_bShowSearchToolbar = 1;
    int m_bShowViewerViewToolbar = 1;
    int m_bShowFilteringToolbar = 1;
    int m_nOptionWord11 = 1;
    int m_nOptionWord12 = 1;
    int m_nOptionWord13 = 1;
    // Unit of duration values: 0 time, 1 bits.
    int m_nDurationUnit = 0;
    int m_bShowFilteringMessage = 1;
    // Viewer filtering enabled: while it is 0 the view filter hides nothing.
    int m_nViewerFiltering = 1;
    // Expand states of the viewer pane's rows.
    int m_bDecodingRowsExpanded = 0;
    int m_bSplitRowsExpanded = 0;
    int m_bTransactionRowsExpanded = 0;
    int m_bPayloadRowsExpanded = 0;
    int m_bTransferRowsExpanded = 0;
    // Printing leaves the cells unfilled and their texts black.
    int m_bPrintWithoutColours = 0;
    int m_bShowInrushToolbar = 1;
    int m_bShowDataReportToolbar = 1;
    int m_nOptionWord25 = 1;
    // The view mode word: 1 and 2 draw compact rows, half a line high.
    int m_nViewMode = 0;
    int m_bShowZuvSaveConfirm = 0;
    int m_nOptionWord28 = 0;
    // Every field takes the bit ordering below.
    int m_bBitOrderingAll = 0;
    // 0 "MSB --> LSB", 1 "LSB --> MSB".
    BYTE m_nBitOrdering = 0;
    int m_bShowSofKeepAliveToolbar = 1;
    // Set from the document just before the settings are saved to a file.
    int m_bShowNonControlTransfers = 0;

    // --- view options held but not stored -------------------------------------------

    int m_nHeldWord = 0;
    // Set: the non-control assignment warning is not shown again (the View
    // menu's switch shows it while the word is clear).
    int m_bShowZuvAssignmentMessage = 0;
    // The non-control save question: the answer "Yes" of its last run, and
    // whether an unsaved trace is saved without asking.
    int m_bZuvSaveNow = 0;
    int m_bZuvAlwaysSave = 0;
    int m_bShowNotifyExtraDescriptorMessage = 0;
    int m_nHeldWord2 = 0;
    int m_bShowVBusWarning = 1;
    // Which levels the view shows (LevelBits); set by the viewer.
    int m_nVisibleLevels = PacketLevel | TransactionLevel | SplitLevel | TransferLevel;
    // Header rows of the viewer: 0 all shown, 1 all hidden, 2 repeated
    // headers hidden.
    int m_nHeaderMode = 0;

    // --- geometry (neither stored nor copied) -----------------------------------------

    // Height of a line of a row in pixels (never below 35).
    int m_nRowHeight = kMinRowHeight;
    int m_nCharWidth = 2;
    int m_nCharHeight = 2;
    int m_nLayoutWords[4] = {10, 10, 10, 30};

private:
    using CellGroup = std::vector<std::unique_ptr<CDisplayCell>>;

    // Builds every cell from the defaults table.
    void BuildDefaultCells();
    // Where a default cell goes: a new cell of a group, or a single cell.
    CDisplayCell* CellForDefault(DefaultCellSlot slot);
    // Takes everything a settings record holds from a loaded object.
    void TakeRecord(const CDisplaySettings& loaded);
    void Store(CArchive& ar);
    // Reads a record; throws on a record that does not fit.
    void Load(CArchive& ar);

    static CDisplayCell* CellAt(const CellGroup& group, int i);
    static CDisplayCell* FindInGroup(const CellGroup& group, int id);
    static CDisplayCell* Append(CellGroup& group);

    // Every group in stored order; the first kFixedSizeGroups never change
    // their counts.
    static CellGroup CDisplaySettings::* const kAllGroups[7];
    static constexpr size_t kFixedSizeGroups = 5;
    // The single cells stored together in the record, in their order.
    static CDisplayCell CDisplaySettings::* const kRecordCells[10];

    CellGroup m_packetFields;
    CellGroup m_packetTypes;
    CellGroup m_eventTypes;
    CellGroup m_transactionTypes;
    CellGroup m_splitTypes;
    CellGroup m_transferFields;
    CellGroup m_otherFields;
    std::unique_ptr<CSearchPattern> m_pSearchCriterion;
    std::unique_ptr<CDisplayCell> m_pHandshake;
    std::unique_ptr<CDisplayCell> m_pInterpretedData;
    CDisplayCell m_vbusValue;
    CDisplayCell m_operatingCurrent;
    CDisplayCell m_dataPatternTriggered;
    CDisplayCell m_port1;
    CDisplayCell m_port2;
    CDisplayCell m_highSpeed;
    CDisplayCell m_fullSpeed;
    CDisplayCell m_lowSpeed;
    CDisplayCell m_packetNumber;
    CDisplayCell m_eventNumber;
    CDisplayCell m_transactionNumber;
    CDisplayCell m_splitNumber;
    CDisplayCell m_transferNumber;
    CDisplayCell m_protocolError;
    CDisplayCell m_mnemonics;
    CDisplayCell m_compactMode;
    CDisplayCell m_idleTime;
    CViewerFont m_font;
    BOOL m_bTraceMode = TRUE;
    int m_nViewerKind = TraceViewer;
    int m_nEditorOption = 0;
    const IViewFilter* m_pFilter = nullptr;
};
