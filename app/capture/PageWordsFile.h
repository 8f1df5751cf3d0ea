// IPageWordsFile: where a trace page read from a file finds its record
// part (item words and groups) again: the store that read the page table.
#pragma once

#include "platform/Types.h"

#include <vector>

class CTracePage;

class IPageWordsFile
{
public:
    // The page's record part as the file holds it (GetWordsBytes bytes from
    // GetWordsPlace); CArchiveException or CFileException when it cannot be
    // read whole. Safe to call from several threads at once.
    virtual void ReadWordsPart(const CTracePage& page, std::vector<BYTE>& part) const = 0;

protected:
    ~IPageWordsFile() = default;
};
