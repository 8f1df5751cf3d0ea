// CUlvamet: the system-information object of the information header's
// records. Each record that describes the recording machine owns one and
// asks it for its values as texts; the texts come from the installed
// source of system facts (SystemFacts.h).
//
// Text forms: memory and drive sizes are whole megabytes followed by " MB"
// (the cache-memory dialog reads the number in front of the unit); the
// processor speed is whole megahertz followed by " MHz", empty when
// unknown.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

namespace garnice {
struct SDriveFacts;
}

// One mounted file system as the object lists it.
class CUlvametDrive
{
public:
    explicit CUlvametDrive(const garnice::SDriveFacts& facts);

    CString getName() const { return m_name; }
    CString getType() const { return m_type; }
    CString getTotalSpace() const { return m_total; }
    CString getFreeSpace() const { return m_free; }

private:
    CString m_name;
    CString m_type;
    CString m_total;
    CString m_free;
};

class CUlvamet
{
public:
    // The records pass (true, false, 3, 2, 0); the arguments choose nothing
    // here: every value is read when asked.
    CUlvamet(const bool& detailed, const bool& quiet, const unsigned& level, const int& first, const int& second);

    CString getCpuIdentification() const;
    CString getCpuSpeed() const;
    CString getOSDescription() const;
    CString getTotalRam() const;
    CString getAvailRam() const;
    // Virtual memory is what programs can be given in all: the RAM and the
    // swap space together.
    CString getTotalVirtual() const;
    CString getAvailVirtual() const;

    // The mounted file systems, read afresh on each call.
    std::vector<CUlvametDrive> DriveStats() const;

    // A byte count as the object writes sizes: whole megabytes and " MB".
    static CString FormatMegabytes(ULONGLONG bytes);
};
