// CTransactionRowRenderer: the viewer's row object that shows one
// transaction: its own line of cells, the rows of its high-level decoding
// and, when expanded, one packet row per packet.
//
// The transaction keeps a pointer to the row that shows it and registers
// its decoding layout with the row, so that the layout lives as long as the
// row does; the row keeps the blocks it draws in the decoding rows.
//
// A transaction of type 20 (a lone packet or bus event) has no line of its
// own: the row hosts its one packet row and passes requests to it. With the
// transaction level hidden the row likewise shows its packet rows only.
#pragma once

#include "app/model/ItemRows.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/RowEditWalk.h"
#include "app/render/SubRowOwner.h"
#include "app/render/TraceRowRenderer.h"

#include <functional>
#include <memory>
#include <vector>

class CHLDFieldBlockList;
class CSplitRowRenderer;
class CUSBTransaction;

// How a transaction type's row looks: its number-cell family and which
// further cells it may have.
enum class TransactionRowFamily
{
    Transaction,  // plain, split and preamble transactions
    Wrapper,      // type 20: a lone packet or bus event, no own line
    Hnp,          // type 28: an event sequence with its duration
    Sofs,         // type 29: a run of SOF packets with its frame range
    BusEvents     // types 30 and 31: keep-alives, high-speed reset
};

struct TransactionFamilyStyle
{
    TransactionRowFamily family;
    const char* numberCaption;  // "Transaction", "Event", "Packet"
    const char* typeCaption;    // header of the type cell
    const char* iconTip;        // tip of the compact-mode icon cell
    UINT numberIcon;
    UINT compactIcon;
    bool speedShown;
    bool transactionCells;  // handshake, data length, interpreted data, errors
};

// The style of a transaction type (0 to 31); other codes are plain
// transactions.
const TransactionFamilyStyle& TransactionFamilyOf(int type);

class CTransactionRowRenderer : public CSubRowOwner<CPacketRowRenderer>, public ITransactionRows
{
public:
    enum Icon : UINT
    {
        IconTransaction = 504,
        IconEvent = 514,
        IconPacket = 502,
        IconCompactTransaction = 876,
        IconCompactEvent = 877,
        IconCompactPacket = 875,
        IconHandshake = 712,
        IconProtocolError = 718,
        IconDataLength = 989
    };
    enum Command
    {
        CmdStartLoop = 32773,
        CmdEndLoop = 32774,
        CmdBookmark = 32775,
        CmdRetry = 33191
    };
    CTransactionRowRenderer();
    ~CTransactionRowRenderer() override;

    // The transaction shown (not owned), or nullptr while unbound.
    CUSBTransaction* GetTransaction() const { return m_pTransaction; }

    // The high-level decoding blocks drawn in the decoding rows (not owned
    // by the row when the transaction registered them).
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
    // The x of the point where a cursor for the position is drawn (y out);
    // (-20, -20) for a hidden or unknown record.
    int GetAnchorPoint(const CTracePosition& position, int& y) override;
    void GetPosition(int x, int y, CTracePosition& position) override;
    void ShowCellTip(UINT mouseFlags, int x, int y) override;
    void OnRowDoubleClick(UINT mouseFlags, int x, int y) override;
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
    // The command first, as every row takes it.
    void OnContextCommand(int command, int x, int y) override;
    BOOL IsSelected() override;
    void SetSelected(BOOL selected) override;
    void SetPidFieldTable(CPidFieldTable* table) override { m_pPidFieldTable = table; }
    void SetTransaction(CUSBTransaction* transaction) override;
    int GetRowCount() override;
    CTraceRowRenderer* GetRowAtLine(int& line) override;
    // Shows or hides the decoding rows (a click on the "Interpreted Data"
    // cell): the state flips, the cell's icon follows, the owner is told.
    void ToggleDecodedRows();
    BOOL IsFilteredOut() override;
    BOOL PtInRowHeader(int x, int y) const override;
    virtual void ArrangeRowHeights();
    virtual void SetRowExpandedOnly(BOOL expanded);

    // --- the transaction row's own operations ----------------------------------------

    void SetParentRow(CSplitRowRenderer* parent) { m_pParentRow = parent; }
    CSplitRowRenderer* GetParentRow() const { return m_pParentRow; }
    // Set by a split row for a lone-packet transaction: draw the stub line.
    void SetConnectLine(BOOL on) { m_bConnectLine = on; }
    int GetShowEndpoint() const { return m_nShowEndpoint; }


    // Whether the row draws a line of its own (not type 20, level shown).
    bool HasOwnLine() const;
    // Writes an edited packet field into the transaction's packets.
    void ApplyFieldEdit(int fieldId, const CString& text);
    void RefreshHandshakeCell();
    void RefreshTimeCell();
    // The context commands to check for the own line (loop marks,
    // bookmark, retry); it only sets check marks.
    std::vector<int> GetCheckedCommands() const;
    // The transaction's data text: the payloads of its shown data packets.
    CString GetTransactionDataText() const;
    CString GetPacketDataText(const CUSBPacket& packet) const;
    BOOL IsDataPacket(const CUSBPacket& packet) const;
    BOOL HasDataPackets() const;
    // The codes shown in the error cell (at most the transaction's room).
    std::vector<WORD> GetErrorCodes() const;


private:
    int charWidth() const;
    bool expanded() const;
    void buildCells();
    void addFieldCell(int id);
    void CreateSubRows();
    std::vector<CPacketRowRenderer*> shownSubRows() const;
    std::vector<SubRowEditing> editableSubRows() const;
    void drawTreeLine(wxDC& dc, CPacketRowRenderer& row, bool print);
    void drawOwnLine(wxDC& dc, bool print);
    LineMarks lineMarks() const;
    // The decoding rows drawn under the own line: the transaction's decoded
    // packets are built and laid out when the rows are open; 0 when closed.
    int decodingRows();
    // The decoded blocks of the printed item under its own line; the
    // sub-rows' top (ny) goes below them.
    void placePrintedBlocks(int x, int& ny);

    CSplitRowRenderer* m_pParentRow = nullptr;
    CPidFieldTable* m_pPidFieldTable = nullptr;
    CUSBTransaction* m_pTransaction = nullptr;
    CHLDFieldBlockList* m_pDecodedBlocks = nullptr;
    // Where the decoded blocks are drawn (empty while closed).
    CRect m_rcDecoding;
    int m_nShowEndpoint = 1;
    BOOL m_bConnectLine = FALSE;
};
