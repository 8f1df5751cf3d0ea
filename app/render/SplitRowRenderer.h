// CSplitRowRenderer: the viewer's row object that shows one split
// transaction: its own line of cells, the rows of its high-level decoding
// and, when expanded, one transaction row per transaction.
//
// The row owns its transaction sub-rows. The split keeps a pointer to the
// row that shows it, hands each transaction the sub-row at its index, and
// registers its decoding layout with the row; the layout stays the split's.
#pragma once

#include "app/render/TransactionRowRenderer.h"

#include <memory>
#include <vector>

class CHLDFieldBlockList;
class CUSBSplit;

class CSplitRowRenderer
{
public:
    CSplitRowRenderer() = default;
    virtual ~CSplitRowRenderer() = default;

    CSplitRowRenderer(const CSplitRowRenderer&) = delete;
    CSplitRowRenderer& operator=(const CSplitRowRenderer&) = delete;

    // The split shown (not owned), or nullptr while unbound.
    CUSBSplit* GetSplit() const { return m_pSplit; }

    // The transaction sub-rows: sub-row i, or nullptr at or past the count.
    CTransactionRowRenderer* GetSubRow(int i) const
    {
        return i >= 0 && i < GetSubRowCount() ? m_subRows[static_cast<size_t>(i)].get() : nullptr;
    }
    int GetSubRowCount() const { return static_cast<int>(m_subRows.size()); }
    // Appends a new sub-row and returns it (owned by the row).
    CTransactionRowRenderer* AddSubRow()
    {
        m_subRows.push_back(std::make_unique<CTransactionRowRenderer>());
        return m_subRows.back().get();
    }
    void DeleteSubRows() { m_subRows.clear(); }

    // The high-level decoding blocks drawn in the decoding rows; the split
    // owns them and clears this pointer when it deletes them.
    CHLDFieldBlockList* GetDecodedBlocks() const { return m_pDecodedBlocks; }
    void SetDecodedBlocks(CHLDFieldBlockList* blocks) { m_pDecodedBlocks = blocks; }

protected:
    CUSBSplit* m_pSplit = nullptr;
    CHLDFieldBlockList* m_pDecodedBlocks = nullptr;
    std::vector<std::unique_ptr<CTransactionRowRenderer>> m_subRows;
};
