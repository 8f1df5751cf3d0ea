// The head record of a performance output (player) file: version, the
// number of samples, the names of the counted and timed events and a file
// signature header with the family "USB" and empty type and version. The
// rows of values follow it: per sample the counters, then the timers, each
// a signed 32-bit number.
#pragma once

#include "app/model/HeaderFile.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>

class CArchive;

class CPlayerFileHeader
{
public:
    static constexpr int kMaxNames = 4;

    CPlayerFileHeader() { m_signature.Initialize("", ""); }

    // The fields in file order. Loading a record that declares more than
    // four names of a kind, or a version other than 1, throws
    // CArchiveException (badSchema): the record cannot hold it; a
    // signature cut short throws endOfFile. Nothing is kept then.
    void Serialize(CArchive& ar);

    // Name j; empty when j is not below the count.
    CString GetCounterName(int j) const;
    CString GetTimerName(int j) const;
    void SetNames(const std::array<CString, 4>& counters, const std::array<CString, 4>& timers);

    BYTE m_nVersion = 1;
    DWORD m_nSampleCount = 0;
    int m_nCounterCount = 0;
    int m_nTimerCount = 0;

private:
    std::array<CString, kMaxNames> m_counterNames;
    std::array<CString, kMaxNames> m_timerNames;
    ostrelva::CQuietHeaderFile m_signature;
};
