// Small services of the main program: whether a file can be opened (with a
// Retry/Cancel prompt), the text of a file error, a 64-bit value as
// hexadecimal text and the classification of a system version record. They
// hold no window, so they run in tests without a display.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CFileException;

namespace shell {

// Whether the file can be opened with the CFile open flags. When it cannot
// and prompting is on (and the program is not an automation server), the
// file error is shown with Retry and Cancel; Retry tries again. A file that
// did not exist and was created only by this test is removed again.
BOOL CanOpenFile(const char* path, BOOL prompt, UINT openFlags);

// The format filled with the error message. A format without "%s" gets
// "%s\r\n\r\n" in front of it, so the error message comes first.
CString FormatFileError(const CString& errorMessage, const CString& format);
CString FormatFileError(const CFileException& error, const CString& format);

// The value as 16 upper-case hexadecimal digits, with "0x" in front when
// prefix is set; the zero text instead when the value is 0 and that text is
// not empty.
CString Int64ToHexText(ULONGLONG value, BOOL prefix, const CString& zeroText = CString());

// A system's version as the version code table reads it.
struct SSystemVersion
{
    enum Family
    {
        Windows9x,
        WindowsNT
    };
    Family family = WindowsNT;
    DWORD major = 0;
    DWORD minor = 0;
    // FALSE when the extended version record could not be had.
    BOOL extendedRecord = TRUE;
};

// The version code of a system: 0 9x below 4, 2 Windows 95, 3 Windows 98,
// 4 Windows ME (and 9x 5 or above), 5 NT 4, 6 Windows 2000, 7 Windows XP,
// 8 NT 6.0, 9 NT above 6, 1 any other NT version.
int GetWindowsVersionCode(const SSystemVersion& version);
// The code of the system the program runs on: Linux is none of the table's
// systems and counts as "any other NT-family version", 1.
int GetWindowsVersionCode();

} // namespace shell
