// Files: CFile over a POSIX file descriptor, CMemFile over a memory block,
// CStdioFile for text lines.
//
// Share modes are kept as advisory locks between the openers of a file
// (across processes too): an open that the share mode of an existing opener
// forbids, or whose own share mode forbids an existing opener's access,
// fails with CFileException::sharingViolation. Like the framework, the
// compatibility share mode counts as exclusive.
#pragma once

#include "platform/CString.h"
#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "platform/Time.h"

#include <cstdio>

struct CFileStatus
{
    CTime m_ctime;  // status change time (Linux keeps no creation time)
    CTime m_mtime;  // last modification
    CTime m_atime;  // last access
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;  // CFile::Attribute bits
    CString m_szFullName;  // absolute path
};

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000
    };
    enum Attribute
    {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20
    };
    enum SeekPosition
    {
        begin = 0,
        current = 1,
        end = 2
    };
    static constexpr int hFileNull = -1;

    CFile();
    // Wraps an open descriptor; the file does not close it.
    explicit CFile(int fd);
    // Opens or throws CFileException.
    CFile(const char* fileName, UINT openFlags);
    ~CFile() override;

    // Opens the file. On failure returns FALSE and, when error is given,
    // fills it in.
    virtual BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr);
    virtual void Close();
    // Closes without throwing.
    virtual void Abort();

    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush();
    virtual void LockRange(ULONGLONG position, ULONGLONG count);
    virtual void UnlockRange(ULONGLONG position, ULONGLONG count);

    virtual CString GetFileName() const;  // name with extension
    virtual CString GetFileTitle() const; // name without extension
    virtual CString GetFilePath() const;
    virtual void SetFilePath(const char* path) { m_strFileName = path; }

    BOOL GetStatus(CFileStatus& status) const;
    static BOOL GetStatus(const char* fileName, CFileStatus& status);
    static void Rename(const char* oldName, const char* newName);
    static void Remove(const char* fileName);

    bool IsOpen() const { return m_hFile != hFileNull; }

    int m_hFile = hFileNull;

protected:
    // Throws the exception of the last system error for this file.
    [[noreturn]] void throwErrno(int err) const;
    // Drops the share-mode locks of a write-only opener.
    void releaseLockFd();

    // A write-only descriptor cannot hold the shared locks that keep the
    // share mode, so such files keep a read descriptor for them.
    int m_lockFd = hFileNull;

    BOOL m_bCloseOnDelete = FALSE;
    CString m_strFileName;
};

// A file in memory. A file made by the default constructor (or with a grow
// step) owns its block and grows it as needed; an attached block of a fixed
// size (grow step 0) can be read and overwritten but not grown.
class CMemFile : public CFile
{
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT growBytes = 1024);
    CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0);
    ~CMemFile() override;

    // Uses the given block; with growBytes 0 it is not grown (and not freed).
    // A block attached with growBytes > 0 must come from malloc and becomes
    // the file's own.
    void Attach(BYTE* buffer, UINT size, UINT growBytes = 0);
    // Hands the block to the caller (who frees it with free() when the file
    // owned it) and empties the file.
    BYTE* Detach();

    BOOL Open(const char*, UINT, CFileException* error = nullptr) override;
    void Close() override;
    void Abort() override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG newLength) override;
    void Flush() override {}
    void LockRange(ULONGLONG, ULONGLONG) override;
    void UnlockRange(ULONGLONG, ULONGLONG) override;

    const BYTE* GetData() const { return m_lpBuffer; }

private:
    void growTo(ULONGLONG newSize);

    UINT m_nGrowBytes;
    ULONGLONG m_nPosition = 0;
    ULONGLONG m_nBufferSize = 0;
    ULONGLONG m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    bool m_bAutoDelete = true;
};

// A file read and written as text lines. In text mode (typeText, the
// default) a "\n" written becomes "\r\n" in the file and a "\r\n" read
// becomes "\n", so files match those the suite has always written.
class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(const char* fileName, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(const char* fileName, UINT openFlags, CFileException* error = nullptr) override;
    void Close() override;
    void Abort() override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void Flush() override;

    void WriteString(const char* text);
    // Reads the next line without its line end; FALSE at the end of the file.
    BOOL ReadString(CString& line);
    // Reads at most maxLength - 1 characters, up to and including a newline;
    // nullptr at the end of the file.
    char* ReadString(char* buffer, UINT maxLength);

    FILE* m_pStream = nullptr;

private:
    bool m_text = true;
};
