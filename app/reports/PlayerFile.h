// Reading a performance output (player) file: its head record, then the
// rows of values, per sample the counters and then the timers, each a
// signed 32-bit little-endian number. A player file may come from anyone:
// a head record that cannot be read, or that does not fit the file, is
// refused with a message naming the file, and a value outside the file
// reads as -1.
#pragma once

#include "app/projects/PlayerFileHeader.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>

class CPlayerFile
{
public:
    CPlayerFile() = default;
    ~CPlayerFile();
    CPlayerFile(const CPlayerFile&) = delete;
    CPlayerFile& operator=(const CPlayerFile&) = delete;

    // Closes a file that is open, then opens path and reads its head
    // record. False with the reason (naming the file) in error when it
    // cannot be opened or its head record is refused; nothing is open then.
    // A head claiming more samples than the file holds rows for is cut to
    // the rows held and Shortfall() names the file and says so.
    bool Open(const char* path, CString& error);
    // Empty unless the open file holds fewer rows than its head claimed.
    const CString& Shortfall() const { return m_strShortfall; }
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Value j of sample i; -1 with no file open or when its four bytes do
    // not all lie in the file. Sample -1 reads the next four bytes after
    // the last value read.
    int GetCount(long long sample, int counter);
    int GetTime(long long sample, int timer);

    const CPlayerFileHeader& GetHeader() const { return m_header; }
    // Where the first value lies.
    long long GetDataStart() const { return m_nDataStart; }

    static constexpr const char* kDamagedText = " is not a player file, or it is damaged.";

private:
    int valueAt(long long sample, int column);

    CPlayerFileHeader m_header;
    int m_fd = -1;
    long long m_nDataStart = 0;
    long long m_nSize = 0;
    long long m_nPosition = 0;
    CString m_strShortfall;
};
