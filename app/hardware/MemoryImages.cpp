#include "app/hardware/MemoryImages.h"

#include "app/hardware/HwInterface.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Pages and page size of the two capture memories by memory-module code;
// codes 0 to 2 are the fitted modules, 3 none.
struct SPaging
{
    int pages;
    int pageSize;
};
constexpr SPaging kErrorPaging[4] = {{8, 0x400000}, {16, 0x400000}, {32, 0x400000}, {1, 0x40000}};
constexpr SPaging kSamplingPaging[4] = {{8, 0x200000}, {16, 0x200000}, {32, 0x200000}, {2, 0x20000}};

// The memory-module code the image's interface read last; 3 (none) without
// an interface.
int memoryModuleCode(const CHwRam& image)
{
    const CHwInterface* hw = image.GetInterface();
    return hw ? hw->GetMemoryModuleCode() : 3;
}

// Sets the image's paging from the row of the memory-module code the
// image's interface read last; the memory's records, 0 for an unknown code.
int setModulePaging(CHwRam& image, const SPaging (&table)[4])
{
    const int code = memoryModuleCode(image);
    if (code < 0 || code >= 4)
        return 0;
    image.SetPaging(table[code].pageSize, table[code].pages);
    return table[code].pages * table[code].pageSize;
}

// The checks before a capture read of count records from record first on,
// in a memory of total records. FALSE when nothing is to be read, with the
// read's result in result: a window outside the memory or beyond the
// image's depth fails and an empty one succeeds, both leaving no used
// bytes; a buffer that cannot be allocated fails. TRUE with the buffer
// allocated.
BOOL windowToRead(CHwRam& image, int& usedBytes, int first, int count, int total, BOOL& result)
{
    if (count > total || count < 0 || first > total || first < 0 || count > image.GetDepth()) {
        usedBytes = 0;
        result = FALSE;
        return FALSE;
    }
    if (count == 0) {
        usedBytes = 0;
        result = TRUE;
        return FALSE;
    }
    if (!image.IsAllocated() && !image.Allocate()) {
        result = FALSE;
        return FALSE;
    }
    return TRUE;
}

// Reads the segments of a range into the image's buffer: one board read per
// segment, select code by page. FALSE when a read fails.
template <typename SelectCode>
BOOL readSegments(CHwRam& image, int from, int to, BOOL busy, const char* text, SelectCode selectCode)
{
    CHwInterface* hw = image.GetInterface();
    if (!hw)
        return FALSE;
    std::vector<CHwRam::SSegment> segments(static_cast<size_t>(image.GetPageCount()) + 1);
    const int n = image.SplitRange(from, to, segments.data());
    const int width = image.GetRecordSize();
    LONGLONG done = 0;
    for (int i = 0; i < n; ++i) {
        const CHwRam::SSegment& seg = segments[static_cast<size_t>(i)];
        if ((done + seg.count) * width > image.GetBufferBytes() + 10LL * width)
            return FALSE;  // more than the buffer holds
        if (!hw->ReadRam(selectCode(seg.page), static_cast<DWORD>(seg.offset) * width,
                         static_cast<DWORD>(seg.count) * width, image.GetBuffer() + done * width, image.GetName(),
                         busy, text))
            return FALSE;
        done += seg.count;
    }
    return TRUE;
}

} // namespace

// --- sampled data ----------------------------------------------------------------

CSamplingRam::CSamplingRam() : CSamplingRam(kDefaultDepth)
{
}

CSamplingRam::CSamplingRam(int depth)
{
    SetGeometry(depth, 8, 21, "Sampling", 0);
}

BOOL CSamplingRam::Allocate(DWORD)
{
    return CHwRam::Allocate();
}

BOOL CSamplingRam::Reset(int bank, BOOL singlePage)
{
    m_nBank = bank;
    m_bSinglePage = singlePage;
    return Clear();
}

void CSamplingRam::SetDefaultBank()
{
    m_bSinglePage = FALSE;
    m_nBank = 1;
}

BYTE CSamplingRam::PageSelectCode(int page) const
{
    if (m_bSinglePage)
        return m_nBank == 0 ? 0x10 : 0x00;
    if (page < 16)
        return static_cast<BYTE>(page << 4);
    return static_cast<BYTE>(((page << 4) + 0x0E) & 0xFF);
}

BOOL CSamplingRam::ReadCapture(int first, int count, DWORD, BOOL busy)
{
    // In single-page mode the memory is one page of 0x20000 records.
    constexpr int kSinglePage = 0x20000;
    int total = kSinglePage;
    if (m_bSinglePage)
        SetPaging(kSinglePage, 1);
    else
        total = setModulePaging(*this, kSamplingPaging);
    BOOL result = FALSE;
    if (!windowToRead(*this, m_nUsedBytes, first, count, total, result))
        return result;
    if (!readSegments(*this, first, (first + count) % total, busy, "Retrieving Sampled Data ...",
                      [this](int page) { return PageSelectCode(page); }))
        return FALSE;
    m_nUsedBytes = count * 8;
    return TRUE;
}

// --- protocol errors -------------------------------------------------------------

CProtocolErrorRam::CProtocolErrorRam() : CProtocolErrorRam(kDefaultDepth)
{
}

CProtocolErrorRam::CProtocolErrorRam(int depth)
{
    SetGeometry(depth, 4, 17, "Protocol Error", 12);
}

BOOL CProtocolErrorRam::ReadCapture(int first, int count, DWORD, BOOL busy)
{
    const int total = setModulePaging(*this, kErrorPaging);
    BOOL result = FALSE;
    if (!windowToRead(*this, m_nUsedBytes, first, count, total, result))
        return result;
    m_nSelectCode = 0;
    if (!readSegments(*this, first, (first + count - 1) % total, busy, "Retrieving Protocol Errors...",
                      [](int page) { return static_cast<BYTE>((page << 4) | 0x0C); }))
        return FALSE;
    m_nUsedBytes = count * 4;
    return TRUE;
}

// --- sequencer ------------------------------------------------------------------

BOOL CSequencerEventRam::Clear()
{
    if (!CHwRam::Clear())
        return FALSE;
    BYTE* buffer = GetBuffer();
    const int blocks = std::min(GetMemorySize(), GetBufferBytes()) / kBlockEntries;
    for (int s = 0; s < blocks && s < kBlocks; ++s)
        std::memset(buffer + static_cast<size_t>(s) * kBlockEntries, s << kNextStateShift, kBlockEntries);
    return TRUE;
}
