/*
 * Owns the blocks through unique_ptr, so emptying the list deletes them and leaves pointers
 * obtained from GetAt dangling.
 */
#include "app/reports/DataBlockList.h"

CDataBlockList::~CDataBlockList() = default;

CDataBlock* CDataBlockList::GetAt(int i) const
{
    // Checked before the cast, which would turn -1 into a huge index.
    if (i < 0 || i >= GetSize())
        return nullptr;
    return m_blocks[static_cast<size_t>(i)].get();
}

CString CDataBlockList::GetBlockName(int i) const
{
    const CDataBlock* block = GetAt(i);
    return block ? block->GetName() : CString();
}

void CDataBlockList::AddEmpty(int n)
{
    for (int i = 0; i < n; ++i)
        m_blocks.push_back(std::make_unique<CDataBlock>());
}

void CDataBlockList::RemoveAll()
{
    m_blocks.clear();
}
