// CSplitRowRenderer: the viewer's row object that shows one split
// transaction: its own line of cells, the rows of its high-level decoding
// and, when expanded, one transaction row per transaction.
//
// The row owns its transaction sub-rows. The split keeps a pointer to the
// row that shows it, hands each transaction the sub-row at its index, and
// registers its decoding layout with the row; the layout stays the split's.
//
// A split of type 9 wraps one plain transaction: its row is transparent,
// draws nothing of its own and passes every request to its sub-row. While
// the settings hide the split level every split is drawn that way.
#pragma once

#include "app/model/ItemRows.h"
#include "app/render/SubRowOwner.h"
#include "app/render/TransactionRowRenderer.h"

#include <functional>
#include <memory>
#include <vector>

class CHLDFieldBlockList;
class CUSBSplit;

class CSplitRowRenderer : public CSubRowOwner<CTransactionRowRenderer>, public ISplitRows
{
public:
    enum Icon : UINT
    {
        IconSplit = 503,
        IconCompactSplit = 878,
        IconProtocolError = 718,
        IconDataLength = 989
    };
    // Room for error codes: the row's cell, the error list.
    static constexpr int kCellErrorRoom = 12;
    static constexpr int kListErrorRoom = 14;

    CSplitRowRenderer();
    ~CSplitRowRenderer() override;

    // The split shown (not owned), or nullptr while unbound.
    CUSBSplit* GetSplit() const { return m_pSplit; }

    ITransactionRows* GetTransactionRows(int transactionIndex) const override { return GetSubRowOf(transactionIndex); }
    // Appends a new sub-row and returns it (owned by the row); it shows the
    // transaction at its own position until told another index.
    CTransactionRowRenderer* AddSubRow()
    {
        m_subRows.push_back(std::make_unique<CTransactionRowRenderer>());
        m_subRows.back()->SetRecordIndex(GetSubRowCount() - 1);
        return m_subRows.back().get();
    }

    // The high-level decoding blocks drawn in the decoding rows; the split
    // owns them and clears this pointer when it deletes them.
    CHLDFieldBlockList* GetDecodedBlocks() const override { return m_pDecodedBlocks; }
    void SetDecodedBlocks(CHLDFieldBlockList* blocks) override { m_pDecodedBlocks = blocks; }

    // --- the base's operations -------------------------------------------------------

    int GetRowLevel(CTraceRowRenderer*& renderer) override;
    void SetRowExpanded(BOOL expanded) override;
    int GetRowsHeight(int& lines, const CDisplaySettings* settings) override;
    int GetRowRight() override { return m_rcRow.right; }
    BOOL EditLastCell() override;
    BOOL EditPreviousCell(int x, int y) override;
    BOOL EditFirstCell() override;
    BOOL EditNextCell(int x, int y) override;
    BOOL HitTest(int x, int y, CTraceRowRenderer*& renderer) override;
    // The sub-rows' answer to a choice in the shared list (0: none).
    int OnSelectCommand(int reason) override;
    void OnRowDoubleClick(UINT mouseFlags, int x, int y) override;
    // The command first, as every row takes it.
    void OnContextCommand(int command, int x, int y) override;
    // The x of the point where a cursor for the position is drawn (y out);
    // (-20, -20) for a filtered-out transaction.
    int GetAnchorPoint(const CTracePosition& position, int& y) override;
    void GetPosition(int x, int y, CTracePosition& position) override;
    void ShowCellTip(UINT mouseFlags, int x, int y) override;
    void BeginCellEdit(UINT mouseFlags, int x, int y) override;
    void EndCellEdit(int x, int y) override;
    int Layout(int x, int y, BOOL indent = FALSE) override;
    void Paint(wxDC& dc, const CRect* clip = nullptr) override;
    void PaintRows(wxDC& dc, int first, int last) override;
    void LayoutRows(int x, int y, int first, int last) override;
    int GetItemCount() override;
    void ExpandOrCollapse() override;
    void ToggleExpanded() override;
    CString GetDataText(int x, int y, BOOL check) override;
    BOOL IsDataFieldAt(int x, int y, BOOL check) override;
    BOOL IsSelected() override;
    void SetSelected(BOOL selected) override;
    void SetPidFieldTable(CPidFieldTable* table) override { m_pPidFieldTable = table; }
    void SetSplit(CUSBSplit* split) override;
    int GetRowCount() override;
    CTraceRowRenderer* GetRowAtLine(int& line) override;
    // Shows or hides the decoded rows (a click on the "Interpreted Data"
    // cell): the state flips, the cell's icon follows, the owner is told.
    void ToggleDecodedRows();
    BOOL IsFilteredOut() override;
    BOOL PtInRowHeader(int x, int y) const override;
    virtual void ArrangeRowHeights();

    // --- the split row's own operations ----------------------------------------------

    void SetParentRow(CTraceRowRenderer* parent) { m_pParentRow = parent; }
    CTraceRowRenderer* GetParentRow() const { return m_pParentRow; }
    // The transfer type of the parent transfer row (-1 without one); the
    // program editors name interrupt transactions by it.
    void SetParentTransferType(int type) { m_nParentTransferType = type; }
    int GetParentTransferType() const { return m_nParentTransferType; }
    // Whether the parent transfer row shows a transfer (1 without parent).
    void SetParentShowsItem(BOOL shows) { m_bParentShowsItem = shows; }
    int GetShowEndpoint() const { return m_nShowEndpoint; }
    void SetDecodedBlockList(CHLDFieldBlockList* list) { m_pDecodedBlocks = list; }
    // Whether the row draws nothing of its own: type 9 always, any split
    // while the settings hide the split level (`forDrawing`).
    bool IsTransparent(bool forDrawing) const;
    // Writes an edited field into the split's packets.
    void SetFieldText(int fieldId, const CString& text);
    // Takes the first sub-row's time stamp.
    void UpdateTimeCell();
    // The split's error codes in a room of `room` codes.
    std::vector<WORD> GetErrorCodes(int room) const;

    // The context commands to check for the own line.
    std::vector<int> GetCheckedCommands() const;


private:
    bool expanded() const;
    void buildCells();
    void addFieldCell(int id);
    void CreateSubRows();
    std::vector<CTransactionRowRenderer*> shownSubRows() const;
    void drawOwnLine(wxDC& dc, bool print);
    std::vector<SubRowEditing> editableSubRows() const;
    // The decoding rows under the own line (0 when closed or none); the
    // split builds its layout and hands it to the row.
    int decodingRows();

    CTraceRowRenderer* m_pParentRow = nullptr;
    int m_nShowEndpoint = 1;
    CHLDFieldBlockList* m_pDecodedBlocks = nullptr;
    // Where the decoded blocks are drawn (empty when they are not).
    CRect m_rcDecoding;
    CPidFieldTable* m_pPidFieldTable = nullptr;
    CUSBSplit* m_pSplit = nullptr;
    int m_nParentTransferType = -1;
    BOOL m_bParentShowsItem = TRUE;
};
