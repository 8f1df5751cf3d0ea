// The low-level dialog's work on a board's connection object: raw reads
// and writes with their history and dump file, the board's identity and
// its serial EEPROM as text. The fields are the dialog's texts and flags,
// which the window copies in before a command and out after it; boxes go
// through the platform's seam. Plain logic.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

class CVantrel;

namespace brenlow {

struct SLowLevelFields
{
    std::string status;     // 1005
    std::string data;       // 1008: two hexadecimal digits a byte
    std::string size;       // 1009: a byte count in decimal
    std::string mac;        // 1011
    std::string boardId;    // 1016
    std::string productId;  // 1018
    std::string seeprom;    // 1014
    bool dump = false;      // 1071
    std::string dumpPath;   // 1072
    bool writeFromFile = false;  // 1074
    std::string writePath;       // 1075
    int format = 0;              // 1077 Binary, 1078 Text
    bool autoRun = true;         // 1079
};

struct SHistoryEntry
{
    enum Kind : BYTE
    {
        Read = 1,
        Write = 2,
    };
    BYTE kind;
    std::string size;
    std::string data;  // without blanks
};

// The bytes a read shows: the last 256 of them, each "%02X ".
std::string ShownReadData(const std::vector<BYTE>& bytes);
// The dump file's text of a read: "%02X " a byte, a line break after every
// sixteenth.
std::string DumpText(const std::vector<BYTE>& bytes);
// The size that follows the data: its characters other than blanks, halved,
// in decimal.
std::string SizeOfData(const std::string& data);

class CLowLevel
{
public:
    explicit CLowLevel(CVantrel& hal) : m_hal(hal) {}

    SLowLevelFields fields;

    void Read();
    void Write();
    // A double click on line `line` of the history list (newest first).
    void RunHistoryLine(int line);
    void GetMacAddress();
    void GetBoardId();
    void GetProductId();
    void ReadSeeprom();
    void WriteSeeprom();

    const std::vector<SHistoryEntry>& History() const { return m_history; }
    // The history list's lines, newest first.
    std::vector<std::string> HistoryLines() const;
    CVantrel& Hal() { return m_hal; }

private:
    void AppendToDumpFile(const std::vector<BYTE>& bytes) const;

    CVantrel& m_hal;
    std::vector<SHistoryEntry> m_history;
};

} // namespace brenlow
