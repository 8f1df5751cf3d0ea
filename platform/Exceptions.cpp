/*
 * Turns failures into typed exceptions and those exceptions into readable text. An errno value
 * passes through OsErrorToException to become a cause, and the AfxThrow functions throw the
 * matching object by value. The file and archive throwers first tell NoteThrowWhileLoading whether
 * the cause is an end of file. No text is stored at throw time: the virtual GetErrorMessage builds
 * it on demand from the cause, the file name and, for file errors, the errno. Both what() and the
 * buffer overload go through that virtual, so a derived class needs to override only the string
 * version.
 */
#include "platform/Exceptions.h"

#include "platform/ReadFailure.h"

#include <cerrno>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// "the file" when the exception names none.
CString nameOrDefault(const CString& name)
{
    return name.IsEmpty() ? CString("the file") : name;
}

} // namespace

// Returns whether a message exists, not whether it fitted or was copied, so a null buffer still
// gives a useful answer. "Out of memory." has 14 characters; with maxLength 5 the buffer receives
// "Out " and the terminator, and the result is TRUE.
BOOL CException::GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    CString message = GetErrorMessage();
    // The test for a positive maxLength also protects the subtraction below: maxLength is
    // unsigned, so 0 - 1 would wrap to a huge limit.
    if (buffer && maxLength > 0) {
        UINT n = static_cast<UINT>(message.GetLength());
        if (n > maxLength - 1)
            n = maxLength - 1;
        std::memcpy(buffer, message.c_str(), n);
        buffer[n] = '\0';
    }
    return message.IsEmpty() ? FALSE : TRUE;
}

CString CException::GetErrorMessage() const
{
    return CString();
}

const char* CException::what() const noexcept
{
    // Building the text allocates and may throw. An exception leaving a noexcept function would
    // end the program, so a literal is returned instead.
    try {
        // The text is kept in the member because the caller gets a bare pointer into it. The
        // pointer lasts until the next what() call on this object or until the object is
        // destroyed.
        m_what = GetErrorMessage();
        // CUserException has an empty message, for example, so what() gives its class name.
        if (m_what.IsEmpty())
            m_what = GetRuntimeClass()->m_lpszClassName;
        return m_what.c_str();
    } catch (...) {
        return "exception";
    }
}

CString CMemoryException::GetErrorMessage() const
{
    return "Out of memory.";
}

CString CNotSupportedException::GetErrorMessage() const
{
    return "Unsupported operation was attempted.";
}

CString CUserException::GetErrorMessage() const
{
    return CString();
}

// Leaves the base part alone: m_what is only a cache that what() rebuilds from the fields copied
// here.
CFileException& CFileException::operator=(const CFileException& o)
{
    m_cause = o.m_cause;
    m_lOsError = o.m_lOsError;
    m_strFileName = o.m_strFileName;
    return *this;
}

// Several errno values share one cause, so the mapping cannot be reversed; throwers pass the raw
// errno along beside the cause.
int CFileException::OsErrorToException(LONG osError)
{
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
        return removeCurrentDir;
    case ESPIPE:
    case EOVERFLOW:
        return badSeek;
    case EIO:
        return hardIO;
    // CFile::Open reports a share mode conflict with this value.
    case EWOULDBLOCK:
        return sharingViolation;
    case ENOLCK:
    case EDEADLK:
        return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    default:
        return genericException;
    }
}

// Returns normally for 0, so a caller can pass on a result without testing it first.
void CFileException::ThrowOsError(LONG osError, const char* fileName)
{
    if (osError != 0)
        AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

CString CFileException::GetErrorMessage() const
{
    CString f = nameOrDefault(m_strFileName);
    CString m;
    switch (m_cause) {
    case none: m = "No error occurred."; break;
    case fileNotFound: m.Format("%s was not found.", f.c_str()); break;
    case badPath: m.Format("%s contains an invalid path.", f.c_str()); break;
    case tooManyOpenFiles: m.Format("%s could not be opened because there are too many open files.", f.c_str()); break;
    case accessDenied: m.Format("Access to %s was denied.", f.c_str()); break;
    case invalidFile: m.Format("An invalid file handle was associated with %s.", f.c_str()); break;
    case removeCurrentDir: m.Format("%s could not be removed because it is in use.", f.c_str()); break;
    case directoryFull: m.Format("%s could not be created because the directory is full.", f.c_str()); break;
    case badSeek: m.Format("Seek failed on %s.", f.c_str()); break;
    case hardIO: m.Format("A hardware I/O error was reported while accessing %s.", f.c_str()); break;
    case sharingViolation: m.Format("A sharing violation occurred while accessing %s.", f.c_str()); break;
    case lockViolation: m.Format("A locking violation occurred while accessing %s.", f.c_str()); break;
    case diskFull: m.Format("Disk full while accessing %s.", f.c_str()); break;
    case endOfFile: m.Format("An attempt was made to access %s past its end.", f.c_str()); break;
    default: m.Format("An unknown error occurred while accessing %s.", f.c_str()); break;
    }
    // Adds the system's own wording only for a real errno; the default of -1 means there is none.
    // ENOENT on "a.txt" gives "a.txt was not found." followed by the strerror text in brackets.
    if (m_lOsError > 0 && m_cause != none && m_cause != endOfFile)
        m.AppendFormat(" (%s)", std::strerror(m_lOsError));
    return m;
}

CArchiveException& CArchiveException::operator=(const CArchiveException& o)
{
    m_cause = o.m_cause;
    m_strFileName = o.m_strFileName;
    return *this;
}

CString CArchiveException::GetErrorMessage() const
{
    CString f = nameOrDefault(m_strFileName);
    CString m;
    switch (m_cause) {
    case none: m = "No error occurred."; break;
    case readOnly: m.Format("Tried to write to %s while reading it.", f.c_str()); break;
    case endOfFile: m.Format("Unexpected end of file while reading %s.", f.c_str()); break;
    case writeOnly: m.Format("Tried to read from %s while writing it.", f.c_str()); break;
    case badIndex: m.Format("%s has a bad format.", f.c_str()); break;
    case badClass: m.Format("%s contains an unexpected object.", f.c_str()); break;
    case badSchema: m.Format("%s contains an object of an unsupported version.", f.c_str()); break;
    default: m.Format("Unexpected file format in %s.", f.c_str()); break;
    }
    return m;
}

void AfxThrowMemoryException()
{
    throw CMemoryException();
}

void AfxThrowNotSupportedException()
{
    throw CNotSupportedException();
}

void AfxThrowUserException()
{
    throw CUserException();
}

void AfxThrowFileException(int cause, LONG osError, const char* fileName)
{
    platform::detail::NoteThrowWhileLoading(cause == CFileException::endOfFile);
    throw CFileException(cause, osError, fileName);
}

void AfxThrowArchiveException(int cause, const char* fileName)
{
    // The two classes number their causes separately: endOfFile is 3 here but 14 in
    // CFileException, so a cause must be compared with its own class's enum.
    platform::detail::NoteThrowWhileLoading(cause == CArchiveException::endOfFile);
    throw CArchiveException(cause, fileName);
}
