// The exception classes of the file and archive layer.
//
// Exceptions are thrown by value and caught by reference:
//
//   try { ar >> value; }
//   catch (const CArchiveException& e) { if (e.m_cause == CArchiveException::endOfFile) ... }
//
// They derive from CObject (for run-time class checks) and from
// std::exception, so a generic handler sees their message through what().
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"

#include <exception>

class CException : public CObject, public std::exception
{
    DECLARE_DYNAMIC(CException)
public:
    CException() = default;
    CException(const CException&) : CObject(), std::exception() {}
    CException& operator=(const CException&) { return *this; }

    // Copies the message (cut to maxLength - 1 characters) and returns TRUE
    // when the exception has one.
    virtual BOOL GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext = nullptr) const;
    // The message as a string (empty when there is none).
    virtual CString GetErrorMessage() const;
    const char* what() const noexcept override;

private:
    mutable CString m_what;
};

class CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    CString GetErrorMessage() const override;
};

class CNotSupportedException : public CException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CString GetErrorMessage() const override;
};

// Raised to abandon an operation after the user has already been told why.
class CUserException : public CException
{
    DECLARE_DYNAMIC(CUserException)
public:
    CString GetErrorMessage() const override;
};

class CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    enum
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }
    CFileException(const CFileException& o)
        : CException(o), m_cause(o.m_cause), m_lOsError(o.m_lOsError), m_strFileName(o.m_strFileName)
    {
    }
    CFileException& operator=(const CFileException& o);

    // The cause for an errno value.
    static int OsErrorToException(LONG osError);
    static void ThrowOsError(LONG osError, const char* fileName = nullptr);

    CString GetErrorMessage() const override;
    using CException::GetErrorMessage;

    int m_cause;
    LONG m_lOsError;  // errno, or -1
    CString m_strFileName;
};

class CArchiveException : public CException
{
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum
    {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema
    };

    CArchiveException(int cause = none, const char* fileName = nullptr) : m_cause(cause), m_strFileName(fileName) {}
    CArchiveException(const CArchiveException& o) : CException(o), m_cause(o.m_cause), m_strFileName(o.m_strFileName) {}
    CArchiveException& operator=(const CArchiveException& o);

    CString GetErrorMessage() const override;
    using CException::GetErrorMessage;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char* fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, const char* fileName = nullptr);

// Runs read and gives the message of the file or archive exception it
// throws (a file that cannot be read or holds what it should not); empty
// when it throws none. Other exceptions pass through.
template <class Read>
CString ReadingFailure(Read&& read)
{
    try {
        read();
    } catch (const CArchiveException& e) {
        return e.GetErrorMessage();
    } catch (const CFileException& e) {
        return e.GetErrorMessage();
    }
    return CString();
}
