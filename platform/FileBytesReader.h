// The bytes of an open file for a reader on another thread.
//
// CFileBytesReader holds a descriptor of its own (a duplicate of the file's,
// made on the file's thread) and reads at the places it names, so that it
// shares no position with the file's owner and stays valid whatever the
// owner then does with its CFile (seek, read, close). A long copy of a file
// that the user interface goes on reading runs on a worker through one.
#pragma once

#include "platform/CString.h"
#include "platform/File.h"

class CFileBytesReader
{
public:
    // Duplicates file's descriptor; CFileException (naming the file) when the
    // file is not open or the descriptor cannot be had.
    explicit CFileBytesReader(const CFile& file);
    ~CFileBytesReader();
    CFileBytesReader(const CFileBytesReader&) = delete;
    CFileBytesReader& operator=(const CFileBytesReader&) = delete;

    // Reads up to count bytes at position; fewer only at the end of the file.
    // CFileException naming the file on an error.
    UINT ReadAt(ULONGLONG position, void* buffer, UINT count) const;
    ULONGLONG GetLength() const;

private:
    [[noreturn]] void throwErrno(int err) const;

    int m_fd = CFile::hFileNull;
    CString m_strFileName;
};
