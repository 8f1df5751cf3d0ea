// CTransferRowRenderer: the viewer's row object that shows one transfer:
// its own line of cells, its decoding rows (the descriptor tables of a
// standard request, the high-level decoding blocks) and, when expanded, one
// split row per split.
//
// The row owns its split sub-rows, one slot per split of the transfer; only
// the splits that can be on screen (the sub-row window) get a row, the other
// slots stay empty, so that a transfer with thousands of splits costs no more
// than a screenful of rows. The transfer keeps a pointer to the row that
// shows it, hands each split the sub-row at its index, and registers its
// decoding layout with the row; the layout stays the transfer's. In the
// program editors the row also carries the program's builder and endpoint
// table, through which a program transfer refreshes and reshapes itself, and
// it is the editor of the transfer's setup, data and counts.
//
// A transfer of type 4 wraps one lone item: its row draws nothing of its own
// and passes every request to its sub-rows.
#pragma once

#include "app/model/DescriptorTable.h"
#include "app/model/ItemRows.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/SubRowOwner.h"

#include <functional>
#include <memory>
#include <vector>

class CDataBlockList;
class CEndpointTable;
class CExrProgramBuilder;
class CHLDFieldBlockList;
class CUSBTransfer;

class CTransferRowRenderer : public CSubRowOwner<CSplitRowRenderer>, public ITransferRows
{
public:
    enum Icon : UINT
    {
        IconTransfer = 622,
        IconCompactTransfer = 879,
        IconList = 512,          // a cell that opens a list; decoding rows closed
        IconDecodingOpen = 575,
        IconInterpreted = 775,
        IconProtocolError = 718,
        IconDataBlockOn = 962,
        IconDataBlockOff = 963
    };
    // The item value of the "Other" entry of the request and descriptor
    // type lists while no value was given.
    static constexpr int kOtherEntry = -1;

    CTransferRowRenderer();
    ~CTransferRowRenderer() override;

    // The transfer shown (not owned), or nullptr while unbound.
    CUSBTransfer* GetTransfer() const override { return m_pTransfer; }

    // Appends a new sub-row and returns it (owned by the row); it shows the
    // split at its own index.
    CSplitRowRenderer* AddSubRow();
    // Deletes every sub-row; the transfer's splits forget them first.
    void DeleteSubRows();

    // The high-level decoding blocks drawn in the decoding rows; the
    // transfer owns them and clears this pointer when it deletes them.
    CHLDFieldBlockList* GetDecodedBlocks() const override { return m_pDecodedBlocks; }
    void SetDecodedBlocks(CHLDFieldBlockList* blocks) override { m_pDecodedBlocks = blocks; }

    // What the transfer asks of its row (ITransferRows).
    ISplitRows* GetSplitRows(int splitIndex) const override { return GetSubRow(splitIndex); }
    ITransferProgram* GetTransferProgram() const override;
    CDataBlockList* GetRowDataBlocks() const override { return GetDataBlockList(); }
    CEndpointTable* GetRowEndpointTable() const override { return m_pEndpointTable; }

    void SetEndpointTable(CEndpointTable* table) { m_pEndpointTable = table; }

    // The program's endpoints with their maximum packet sizes (program
    // editors only; not owned).
    CEndpointTable* m_pEndpointTable = nullptr;
    // The program builder of the editor the row belongs to; nullptr in the
    // trace viewer (not owned).
    CExrProgramBuilder* m_pProgramBuilder = nullptr;

    // --- the base's operations -------------------------------------------------------

    int GetRowLevel(CTraceRowRenderer*& renderer) override;
    void SetRowExpanded(BOOL expanded) override;
    int GetRowsHeight(int& lines, const CDisplaySettings* settings) override;
    void SetSkippedLines(int lines) override;
    int GetRowRight() override { return m_rcRow.right; }
    BOOL EditLastCell() override;
    BOOL EditPreviousCell(int x, int y) override;
    BOOL EditFirstCell() override;
    BOOL EditNextCell(int x, int y) override;
    BOOL HitTest(int x, int y, CTraceRowRenderer*& renderer) override;
    // A choice made in the shared list (1 when the row took it).
    int OnSelectCommand(int reason) override;
    void ShowCellTip(UINT mouseFlags, int x, int y) override;
    void OnRowDoubleClick(UINT mouseFlags, int x, int y) override;
    void BeginCellEdit(UINT mouseFlags, int x, int y) override;
    void EndCellEdit(int x, int y) override;
    void OnComboClosed() override;
    int Layout(int x, int y, BOOL indent = FALSE) override;
    void Paint(wxDC& dc, const CRect* clip = nullptr) override;
    int GetItemCount() override;
    void ExpandOrCollapse() override;
    CString GetDataText(int x, int y, BOOL check) override;
    BOOL IsDataFieldAt(int x, int y, BOOL check) override;
    void PaintRows(wxDC& dc, int first, int last) override;
    void LayoutRows(int x, int y, int first, int last) override;
    void OnContextCommand(int command, int x, int y) override;
    BOOL IsSelected() override;
    int GetAnchorPoint(const CTracePosition& position, int& y) override;
    void GetPosition(int x, int y, CTracePosition& position) override;
    void SetSelected(BOOL selected) override;
    void ToggleExpanded() override;
    void SetPidFieldTable(CPidFieldTable* table) override;
    void SetTransfer(CUSBTransfer* transfer) override;
    int GetRowCount() override;
    CTraceRowRenderer* GetRowAtLine(int& line) override;
    BOOL IsFilteredOut() override;
    void SetOwnerWnd(CRowWindow* window) override;
    virtual void ArrangeRowHeights();
    // Stores the two-line state in the transfer and applies it to the own
    // line only.
    virtual void SetRowExpandedOnly(BOOL expanded);

    // --- the transfer row's own operations -------------------------------------------

    // Deletes the sub-rows and clears the rectangle, the window, the line
    // offset and the descriptor table.
    void Reset() override;
    // Binds the transfer again and rebuilds the cells and sub-rows from it.
    void RebuildFromTransfer(CUSBTransfer* transfer) override { SetTransfer(transfer); }
    // Rebuilds the sub-row window from the line offset.
    void RebuildSubRows();
    // Viewer lines of the transfer scrolled above the owner's client area
    // (0: the own line is on screen); below 0 counts as 0.
    void SetLineOffset(int lines) { m_nLineOffset = lines < 0 ? 0 : lines; }
    int GetLineOffset() const { return m_nLineOffset; }
    int GetWindowFirst() const { return m_nWindowFirst; }
    int GetWindowEnd() const { return m_nWindowEnd; }
    // Whether the row was bound to a transfer and the cells built for it
    // (cleared for a control transfer in a program editor).
    BOOL IsBound() const { return m_bBound; }

    // Replaces a setup field (Transfer Fields id 32 to 41) by bits, most
    // significant first, in the bit order of the setup bit string.
    void ApplySetupField(int fieldId, const CString& bits);
    // Writes a device address (4) or endpoint (5) into the transfer's
    // packets.
    void ApplyPacketField(int fieldId, const CString& text);
    // Fills the "Transfer Data" cell of an OUT program transfer.
    void FillTransferDataCell(CCellEditor& cell);

    // The default setup of a standard request as 16 hexadecimal digits (64
    // binary digits for formats 4 and 5); empty for other codes.
    static CString GetDefaultSetupText(int request, int format);
    // The transfer's setup as 64 binary digits, byte 0 first and each
    // byte's most significant bit first; padded with "0" to 64.
    static CString GetSetupBits(const CUSBTransfer& transfer);
    // The bits a typed value writes into a setup cell (bRequest, Desc Type,
    // Desc Index: 8 bits; wValue, wIndex, wLength: 16): read as decimal
    // (formats 0, 1), hexadecimal (2, 3) or binary (4, 5), fitted to the
    // width. A 16-bit value is written low byte first, the order the cell
    // reads it back in.
    static CString TypedSetupBits(int fieldId, const CString& text, int format);

    // The context commands to check at a point: the bookmark command over
    // a bookmarked transfer's own line, the sub-row's below it.
    std::vector<int> GetCheckedCommands(int x, int y) const;


private:
    bool wrapper() const;
    bool ownLineShown() const;
    bool expanded() const;
    bool programControl() const;
    bool decodingShown() const;
    void buildCells();
    void buildProgramControlCells();
    void addStartTimeCell();
    void addPacketFieldCell(int id);
    void addSetupCell(int id);
    void addInterpretedCells(bool control);
    CCellEditor* addTransferCell(int id);
    CCellEditor* setupCellAt(int x, int y) const;
    void openSetupList(CCellEditor& cell);
    void openDataList(CCellEditor& cell);
    void rebind();
    // The class chosen in the "Select Class Dialog" for the transfer and its
    // device's endpoint-0 entry.
    void takeClass(int classId, BOOL classesChanged);
    void relinkAndUpdateStage();
    void toggleDecodingRows();
    int decodingHeight();
    // The extra-descriptor notice for a configuration's undecoded
    // class-specific descriptors, once per transfer.
    void offerExtraDescriptorNotice();
    int ownLineHeight() const;
    // Whether split i takes lines (not filtered out, its type shown).
    bool splitShown(int index) const;
    // Pixel height of the first `lines` lines of split i, by its row when it
    // has one, else by the split's own measure; `lines` goes down by the
    // split's lines.
    int splitLinesHeight(int index, int& lines) const;
    // The room of the shown splits before the sub-row window.
    int heightBeforeWindow() const;
    std::vector<CSplitRowRenderer*> shownSubRows() const;
    std::vector<SubRowEditing> editableSubRows() const;
    // The own cells the Tab walk goes through: typed cells and, in the
    // program editors, cells that open a list (which the walk opens).
    std::vector<CCellEditor*> walkedCells() const;
    bool opensList(const CCellEditor& cell) const;
    void startWalkedCell(CCellEditor& cell, int inset);
    OwnCellStarter walkStarter()
    {
        return [this](CCellEditor& cell, int inset) { startWalkedCell(cell, inset); };
    }
    CSplitRowRenderer* createSubRow(int index);
    void drawOwnLine(wxDC& dc, bool print);
    std::vector<WORD> errorCodes() const;

    CUSBTransfer* m_pTransfer = nullptr;
    CHLDFieldBlockList* m_pDecodedBlocks = nullptr;
    CPidFieldTable* m_pPidFieldTable = nullptr;
    CDescriptorTable m_descriptorTable;
    // The decoding rows: the descriptor tables, then the decoded blocks
    // (m_rcDecoding holds both).
    bool m_bTablesShown = false;
    CRect m_rcTables;
    CRect m_rcBlocks;
    int m_nWindowFirst = 0;
    int m_nWindowEnd = 0;
    int m_nPreviousFirst = -1;
    int m_nPreviousEnd = -1;
    int m_nLineOffset = 0;
    BOOL m_bBound = TRUE;
    // The Transfer Fields cell whose list is open (id word), or 0.
    int m_nEditedCell = 0;
    CRect m_rcDecoding;
};
