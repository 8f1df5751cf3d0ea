/*
 * Turns the figures of the installed fact source into the texts the header's records show. Each
 * getter asks SystemFacts() at the moment of the call and keeps nothing, so two calls can give
 * different answers. The memory getters share memoryText, and all sizes pass through
 * FormatMegabytes.
 */
#include "fileinfo/Ulvamet.h"

#include "fileinfo/SystemFacts.h"

#include <cmath>

using garnice::SMemoryFacts;
using garnice::SystemFacts;

CUlvametDrive::CUlvametDrive(const garnice::SDriveFacts& facts)
    : m_name(facts.mountPoint),
      m_type(facts.type),
      m_total(CUlvamet::FormatMegabytes(facts.totalBytes)),
      m_free(CUlvamet::FormatMegabytes(facts.availableBytes))
{
}

CUlvamet::CUlvamet(const bool&, const bool&, const unsigned&, const int&, const int&) {}

CString CUlvamet::FormatMegabytes(ULONGLONG bytes)
{
    CString text;
    // The division drops the remainder: 1,572,864 bytes (1.5 MB) give "1 MB", and anything under
    // 1,048,576 bytes gives "0 MB".
    text.Format("%llu MB", static_cast<unsigned long long>(bytes / (1024 * 1024)));
    return text;
}

CString CUlvamet::getCpuIdentification() const
{
    return CString(SystemFacts().CpuModel());
}

CString CUlvamet::getCpuSpeed() const
{
    double mhz = SystemFacts().CpuMHz();
    CString text;
    // An unknown clock is 0 and leaves the text empty; a known one is rounded, so 2399.6 gives
    // "2400 MHz".
    if (mhz > 0)
        text.Format("%lld MHz", static_cast<long long>(std::llround(mhz)));
    return text;
}

CString CUlvamet::getOSDescription() const
{
    return CString(SystemFacts().OSDescription());
}

namespace {

// The memory figures, or empty texts when they cannot be read.
template <typename Pick>
CString memoryText(Pick pick)
{
    SMemoryFacts facts;
    // An empty text keeps unreadable figures apart from a real "0 MB".
    if (!SystemFacts().Memory(facts))
        return CString();
    return CUlvamet::FormatMegabytes(pick(facts));
}

} // namespace

CString CUlvamet::getTotalRam() const
{
    return memoryText([](const SMemoryFacts& m) { return m.totalRam; });
}

CString CUlvamet::getAvailRam() const
{
    return memoryText([](const SMemoryFacts& m) { return m.availableRam; });
}

CString CUlvamet::getTotalVirtual() const
{
    // The bytes are added before rounding down, so 1.5 MB of RAM and 1.5 MB of swap give "3 MB",
    // not "2 MB".
    return memoryText([](const SMemoryFacts& m) { return m.totalRam + m.totalSwap; });
}

CString CUlvamet::getAvailVirtual() const
{
    return memoryText([](const SMemoryFacts& m) { return m.availableRam + m.freeSwap; });
}

std::vector<CUlvametDrive> CUlvamet::DriveStats() const
{
    std::vector<CUlvametDrive> drives;
    for (const garnice::SDriveFacts& facts : SystemFacts().Drives())
        drives.emplace_back(facts);
    return drives;
}
