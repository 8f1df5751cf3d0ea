// CDataBlockList: an ordered collection of data blocks, referred to
// elsewhere by index. The application keeps one (the program-wide blocks of
// the settings object); project settings and device-emulation documents
// keep their own.
#pragma once

#include "app/reports/DataBlock.h"

#include <memory>
#include <vector>

class CDataBlockList
{
public:
    CDataBlockList() = default;
    virtual ~CDataBlockList();

    CDataBlockList(const CDataBlockList&) = delete;
    CDataBlockList& operator=(const CDataBlockList&) = delete;

    // The number of blocks.
    int GetSize() const { return static_cast<int>(m_blocks.size()); }
    // Block i, or nullptr when i is negative or not below the count.
    CDataBlock* GetAt(int i) const;
    // The name of block i; empty when i is out of range.
    CString GetBlockName(int i) const;
    // Appends n empty blocks without names.
    void AddEmpty(int n);
    // Deletes every block.
    void RemoveAll();

    // Written to and read from the file as it stands; not interpreted.
    DWORD m_dwVersion = 1;

private:
    std::vector<std::unique_ptr<CDataBlock>> m_blocks;
};
