// What an item of the traffic model asks of the row renderer that shows it.
// The row renderers (app/render) implement these; an item holds its
// renderer by them and never sees the renderer's class.
//
// - IItemRows: the high-level decoding blocks the row draws. The item owns
//   them; it hands a new layout to its row and takes a deleted one back.
// - ITransactionRows, ISplitRows: a transaction's and a split's row; a
//   split hands its transactions the sub-rows that show them.
// - ITransferRows: a transfer's row; it hands its splits their sub-rows,
//   and in a program editor it gives the transfer the program's builder,
//   data blocks and endpoint table.
#pragma once

class CDataBlockList;
class CEndpointTable;
class CHLDFieldBlockList;
class ITransferProgram;

class IItemRows
{
public:
    // The decoding blocks drawn in the decoding rows; nullptr for none.
    virtual CHLDFieldBlockList* GetDecodedBlocks() const = 0;
    virtual void SetDecodedBlocks(CHLDFieldBlockList* blocks) = 0;

protected:
    ~IItemRows() = default;
};

class ITransactionRows : public IItemRows
{
protected:
    ~ITransactionRows() = default;
};

class ISplitRows : public IItemRows
{
public:
    // The sub-row that shows transaction i of the split; nullptr when it is
    // filtered out or the split is collapsed.
    virtual ITransactionRows* GetTransactionRows(int transactionIndex) const = 0;

protected:
    ~ISplitRows() = default;
};

class ITransferRows : public IItemRows
{
public:
    // The sub-row that shows split i of the transfer; nullptr for none.
    virtual ISplitRows* GetSplitRows(int splitIndex) const = 0;
    // The program builder of the editor the row belongs to; nullptr in the
    // trace viewer.
    virtual ITransferProgram* GetTransferProgram() const = 0;
    // The data blocks the row draws payloads with; nullptr for none.
    virtual CDataBlockList* GetRowDataBlocks() const = 0;
    // The program's endpoints with their maximum packet sizes (program
    // editors only); nullptr for none.
    virtual CEndpointTable* GetRowEndpointTable() const = 0;

protected:
    ~ITransferRows() = default;
};
