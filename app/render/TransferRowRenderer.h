// CTransferRowRenderer: the viewer's row object that shows one transfer:
// its own line of cells, its decoding rows (the descriptor tables of a
// standard request, the high-level decoding blocks) and, when expanded, one
// split row per split.
//
// The row owns its split sub-rows. The transfer keeps a pointer to the row
// that shows it, hands each split the sub-row at its index, and registers
// its decoding layout with the row; the layout stays the transfer's. In the
// program editors the row also carries the program's builder and endpoint
// table, through which a program transfer refreshes and reshapes itself.
#pragma once

#include "app/render/SplitRowRenderer.h"

#include <memory>
#include <vector>

class CDataBlockList;
class CEndpointTable;
class CExrProgramBuilder;
class CHLDFieldBlockList;
class CUSBTransfer;

class CTransferRowRenderer
{
public:
    CTransferRowRenderer() = default;
    virtual ~CTransferRowRenderer() = default;

    CTransferRowRenderer(const CTransferRowRenderer&) = delete;
    CTransferRowRenderer& operator=(const CTransferRowRenderer&) = delete;

    // The transfer shown (not owned), or nullptr while unbound.
    CUSBTransfer* GetTransfer() const { return m_pTransfer; }

    // The split sub-rows: sub-row i, or nullptr outside 0 to count - 1.
    CSplitRowRenderer* GetSubRow(int i) const
    {
        return i >= 0 && i < GetSubRowCount() ? m_subRows[static_cast<size_t>(i)].get() : nullptr;
    }
    int GetSubRowCount() const { return static_cast<int>(m_subRows.size()); }
    // Appends a new sub-row and returns it (owned by the row).
    CSplitRowRenderer* AddSubRow()
    {
        m_subRows.push_back(std::make_unique<CSplitRowRenderer>());
        return m_subRows.back().get();
    }
    void DeleteSubRows() { m_subRows.clear(); }

    // The high-level decoding blocks drawn in the decoding rows; the
    // transfer owns them and clears this pointer when it deletes them.
    CHLDFieldBlockList* GetDecodedBlocks() const { return m_pDecodedBlocks; }
    void SetDecodedBlocks(CHLDFieldBlockList* blocks) { m_pDecodedBlocks = blocks; }

    // The document's data blocks, which payloads may refer to (not owned).
    virtual CDataBlockList* GetDataBlockList() const { return m_pDataBlocks; }
    void SetDataBlockList(CDataBlockList* blocks) { m_pDataBlocks = blocks; }

    // The program's endpoints with their maximum packet sizes (program
    // editors only; not owned).
    CEndpointTable* m_pEndpointTable = nullptr;
    // The program builder of the editor the row belongs to; nullptr in the
    // trace viewer (not owned).
    CExrProgramBuilder* m_pProgramBuilder = nullptr;

protected:
    CUSBTransfer* m_pTransfer = nullptr;
    CHLDFieldBlockList* m_pDecodedBlocks = nullptr;
    CDataBlockList* m_pDataBlocks = nullptr;
    std::vector<std::unique_ptr<CSplitRowRenderer>> m_subRows;
};
