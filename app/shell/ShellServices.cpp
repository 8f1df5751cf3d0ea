#include "app/shell/ShellServices.h"

#include "app/shell/OstrelvaApp.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <cinttypes>
#include <cstdio>

namespace shell {

BOOL CanOpenFile(const char* path, BOOL prompt, UINT openFlags)
{
    const bool existed = platform::FileExists(path);
    for (;;) {
        CFile file;
        CFileException error;
        if (file.Open(path, openFlags, &error)) {
            file.Close();
            // The test made the file: take it away again.
            if (!existed && (openFlags & CFile::modeCreate))
                std::remove(path);
            return TRUE;
        }
        const COstrelvaApp* app = COstrelvaApp::Get();
        if (!prompt || (app && app->m_bAutomationStart))
            return FALSE;
        const CString text = FormatFileError(error, "%s");
        if (AfxMessageBox(text.c_str(), MB_RETRYCANCEL | MB_ICONEXCLAMATION) != IDRETRY)
            return FALSE;
    }
}

CString FormatFileError(const CString& errorMessage, const CString& format)
{
    CString pattern = format;
    if (pattern.Find("%s") < 0)
        pattern = CString("%s\r\n\r\n") + pattern;
    // The message is limited as the error buffer was.
    const CString message = errorMessage.Left(1024);
    CString text;
    text.Format(pattern.c_str(), message.c_str());
    return text;
}

CString FormatFileError(const CFileException& error, const CString& format)
{
    return FormatFileError(error.GetErrorMessage(), format);
}

CString Int64ToHexText(ULONGLONG value, BOOL prefix, const CString& zeroText)
{
    if (value == 0 && !zeroText.IsEmpty())
        return zeroText;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%s%016" PRIX64, prefix ? "0x" : "", static_cast<uint64_t>(value));
    return CString(digits);
}

int GetWindowsVersionCode(const SSystemVersion& v)
{
    if (v.family == SSystemVersion::Windows9x) {
        if (v.major < 4)
            return 0;
        if (!v.extendedRecord)
            return 2;
        if (v.major >= 5)
            return 4;
        if (v.minor == 10)
            return 3;
        if (v.minor == 90)
            return 4;
        return 2;
    }
    if (!v.extendedRecord)
        return 1;
    if (v.major == 4)
        return 5;
    if (v.major == 5 && v.minor == 0)
        return 6;
    if (v.major == 5 && v.minor == 1)
        return 7;
    if (v.major == 6 && v.minor == 0)
        return 8;
    if (v.major > 6)
        return 9;
    return 1;
}

int GetWindowsVersionCode()
{
    return 1;
}

} // namespace shell
