// CTransactionRowRenderer: the viewer's row object that shows one
// transaction: its own line of cells, the rows of its high-level decoding
// and, when expanded, one packet row per packet.
//
// The transaction keeps a pointer to the row that shows it and registers
// its decoding layout with the row, so that the layout lives as long as the
// row does; the row keeps the blocks it draws in the decoding rows.
#pragma once

class CHLDFieldBlockList;
class CUSBTransaction;

class CTransactionRowRenderer
{
public:
    CTransactionRowRenderer() = default;
    virtual ~CTransactionRowRenderer() = default;

    CTransactionRowRenderer(const CTransactionRowRenderer&) = delete;
    CTransactionRowRenderer& operator=(const CTransactionRowRenderer&) = delete;

    // The transaction shown (not owned), or nullptr while unbound.
    CUSBTransaction* GetTransaction() const { return m_pTransaction; }

    // The high-level decoding blocks drawn in the decoding rows (not owned
    // by the row when the transaction registered them).
    CHLDFieldBlockList* GetDecodedBlocks() const { return m_pDecodedBlocks; }
    void SetDecodedBlocks(CHLDFieldBlockList* blocks) { m_pDecodedBlocks = blocks; }

protected:
    CUSBTransaction* m_pTransaction = nullptr;
    CHLDFieldBlockList* m_pDecodedBlocks = nullptr;
};
