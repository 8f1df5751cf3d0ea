// The diagnostic log of the hardware access layer: a bounded ring of recent
// lines kept in memory and written to a file only when an error is logged,
// so that each error reaches the file with the calls that led to it. Entry
// and exit lines of nested operations are indented with tabs.
//
// Log files go to the folder "Log" under the user-data root handed to the
// layer (CZEMLog::SetDataRoot; the suite's user-data folder by default),
// never beside the installed library, whose folder is read-only.
//
// A log is created disabled; EnableLog starts keeping lines. Each log
// belongs to one HAL object or the device manager and is used from that
// object's thread: it has no lock.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <string>
#include <vector>

// Result codes.
constexpr UINT ZEM_LOG_E_ALLOC = 0xAA000001;
constexpr UINT ZEM_LOG_E_OPEN = 0xAA000002;

class CZEMLog
{
public:
    CZEMLog();
    CZEMLog(const char* boardId, int maxLines);
    virtual ~CZEMLog();
    CZEMLog(const CZEMLog&) = delete;
    CZEMLog& operator=(const CZEMLog&) = delete;

    // Kind of an AddText line.
    static constexpr int kEnter = 0;
    static constexpr int kLine = 1;
    static constexpr int kLeave = 2;

    // Enables the log with an empty ring; newFile starts a new log file.
    void EnableLog(int newFile);
    // Disables the log and drops the kept lines.
    void DisableLog();
    int IsEnable() const { return m_enabled; }

    void SetLogPath(const char* folder);
    // The board's text in the file name ('/' is kept out of it).
    void SetBoardId(const char* text);
    // Takes effect at the next EnableLog.
    void SetMaxRecordLine(int lines);
    void SetVersions(const CString& halVersion, WORD mcsVersion);
    // Starts the file `name` in the log folder instead of a dated one.
    void SetLogFileName(const char* name);

    UINT AddText(const char* text, int kind);
    // Keeps the error line and writes the kept lines to the file.
    UINT AddErrorCode(const char* text, UINT code);
    // Appends the kept lines to the file and empties the ring.
    UINT Save();

    // The kept lines, oldest first.
    std::vector<std::string> GetLines() const;
    CString GetLogFolder() const { return m_logFolder; }
    CString GetLogFile() const { return m_logFile; }

    // The user-data root under which every log of the process keeps its
    // "Log" folder; logs made afterwards use it.
    static void SetDataRoot(const char* root);
    static std::string GetDataRoot();

private:
    void InitLogPath();
    void BuildLogFileName();
    void StartFile(const CString& header);
    void ResetList();

    int m_enabled = 0;
    int m_maxLines = 100;
    int m_ringSize = 1;                // maximum lines of the ring in use
    std::vector<std::string> m_lines;  // oldest first, at most m_ringSize - 1
    int m_indent = 0;
    CString m_logFolder;
    CString m_logFile;
    CString m_boardId;
    CString m_halVersion;
    WORD m_mcsVersion = 0;
};
