// CDataBlockList: an ordered collection of data blocks, referred to
// elsewhere by index. The application keeps one (the program-wide blocks of
// the settings object, read from DataBlocks.dat at start); project settings
// and device-emulation documents keep their own.
//
// A data-blocks file (.dat) holds the signature header (type "Data Blocks",
// version "3") and then the collection.
#pragma once

#include "app/model/DataBlock.h"

#include <memory>
#include <vector>

class CArchive;
class CFile;

class CDataBlockList
{
public:
    // The signature of a data-blocks file: type and version of its header.
    static constexpr const char* kFileType = "Data Blocks";
    static constexpr const char* kFileVersion = "3";

    CDataBlockList() = default;
    virtual ~CDataBlockList();

    CDataBlockList(const CDataBlockList&) = delete;
    // Deletes the own blocks, then holds a copy of every block of the
    // other, in the same order.
    CDataBlockList& operator=(const CDataBlockList& other);

    // The collection: u32 version word, u32 block count N, N block records.
    // A count the archive cannot hold throws CArchiveException before
    // anything is allocated; the list changes only when every block was
    // read.
    virtual void Serialize(CArchive& ar);
    // The whole data-blocks file: the signature header, then the
    // collection. Loading a header of another family or type, or of a
    // version above 3, throws CArchiveException (badSchema) and shows
    // nothing; the list changes only when the whole file was read.
    void SerializeFile(CArchive& ar);

    // Reads a data-blocks file (4096-byte archive buffer) into the list.
    // FALSE, and the list as it was, when the path names no plain file (a
    // folder, a pipe or a device is not opened), its header is refused or
    // its content is damaged. LoadFile tells the user
    // why (the header's own message, else "Could not load the following
    // DataBloack file:" and the path); ReadFile shows nothing.
    BOOL LoadFile(const char* path);
    BOOL ReadFile(const char* path);

    // The number of blocks.
    int GetSize() const { return static_cast<int>(m_blocks.size()); }
    // Block i, or nullptr when i is negative or not below the count.
    CDataBlock* GetAt(int i) const;
    // The name of block i; empty when i is out of range.
    CString GetBlockName(int i) const;
    // The hex string of block i (CDataBlock::GetHexString); empty when i
    // is out of range.
    CString GetBlockHex(int i) const;
    // Appends an empty block named MakeUniqueName("") ("DataBlock [n]") and
    // gives its index.
    int AddNew();
    // Appends n empty blocks without names.
    void AddEmpty(int n);
    // Deletes block i and closes the gap; FALSE when i is out of range.
    BOOL RemoveAt(int i);
    // Deletes every block.
    void RemoveAll();
    // Marks byteCount bytes from byte bytePos of block i deleted
    // (CDataBlock::MarkDeleted); -1 when i is out of range or block i is
    // empty, else 1. The caller then runs RemoveMarked on the block.
    int MarkDeleted(int i, DWORD bytePos, DWORD byteCount);

    // A name for a block that no block has yet, ignoring case: the base
    // trimmed ("DataBlock" when empty) when free, else the base followed by
    // " [n]" with the first free n from 2. "DataBlock" itself is always
    // numbered, from 1.
    CString MakeUniqueName(const CString& base) const;

    // Appends a block read from the file in the text form kind (a
    // CDataBlock::ETextKind) and names it MakeUniqueName(fileName). When the
    // text does not follow its form the block is removed, the message of the
    // kind is shown and the result is FALSE.
    BOOL ImportFile(CFile& file, int kind, const CString& fileName);
    // Writes block i as binary or hex text; nothing when i is out of range.
    void ExportBinaryText(CFile& file, int i, int bytesPerLine) const;
    void ExportHexText(CFile& file, int i, int bytesPerLine) const;
    // Replaces the bits of the last block with the clipboard's text read in
    // the form kind (CDataBlock::PasteText); when that fails the last block
    // is removed and the result is FALSE.
    BOOL PasteIntoLast(int kind);

    // Written to and read from the file as it stands; not interpreted.
    DWORD m_dwVersion = 1;

private:
    BOOL readFile(const char* path, bool report);

    std::vector<std::unique_ptr<CDataBlock>> m_blocks;
};
