#include "app/hardware/MemoryImages.h"

#include "app/hardware/HwInterface.h"
#include "common/HeaderFile.h"
#include "common/MorvenalFile.h"
#include "platform/Archive.h"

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
// The board's stop command, sent before a memory is read.
constexpr BYTE kInrushStopCommand = 165;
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

// Whether count records from record first on lie in a memory of total
// records: a wrapped memory goes on from record 0 after its last, an
// unwrapped one ends there. An empty window lies anywhere up to the end.
bool windowInMemory(const CHwRam& image, int first, int count, int total)
{
    if (count < 0 || first < 0 || count > total || first > total)
        return false;
    if (count == 0)
        return true;
    if (first == total)
        return false;
    return image.IsWrapped() || static_cast<LONGLONG>(first) + count <= total;
}

// The checks before a capture read of count records from record first on,
// in a memory of total records. FALSE when nothing is to be read, with the
// read's result in result: a window outside the memory (or running past
// the end of one that has not wrapped) or beyond the image's depth fails
// and an empty one succeeds, both leaving no used bytes; a buffer that
// cannot be allocated fails. TRUE with the buffer allocated.
BOOL windowToRead(CHwRam& image, int& usedBytes, int first, int count, int total, BOOL& result)
{
    if (!windowInMemory(image, first, count, total) || count > image.GetDepth()) {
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

// Demo files follow one another from 1 to 10, then from 1 again.
constexpr int kDemoFiles = 10;

// Moves `records` records from record first on between the image's buffer
// and the board, page segment by page segment (SplitWindow): one transfer
// per segment, select code by page. FALSE when one fails, and before any
// transfer when the segments do not cover the records: a read or write
// that moves nothing is no success.
template <typename SelectCode>
BOOL moveSegments(CHwRam& image, int first, int records, BOOL busy, const char* text, SelectCode selectCode,
                  bool write)
{
    CHwInterface* hw = image.GetInterface();
    if (!hw)
        return FALSE;
    std::vector<CHwRam::SSegment> segments(static_cast<size_t>(image.GetPageCount()) + 1);
    const int n = image.SplitWindow(first, records, segments.data());
    LONGLONG covered = 0;
    for (int i = 0; i < n; ++i)
        covered += segments[static_cast<size_t>(i)].count;
    if (n == 0 || covered != records)
        return FALSE;
    const int width = image.GetRecordSize();
    LONGLONG done = 0;
    for (int i = 0; i < n; ++i) {
        const CHwRam::SSegment& seg = segments[static_cast<size_t>(i)];
        if ((done + seg.count) * width > image.GetBufferBytes() + 10LL * width)
            return FALSE;  // more than the buffer holds
        const BYTE code = selectCode(seg.page);
        const DWORD start = static_cast<DWORD>(seg.offset) * width;
        const DWORD bytes = static_cast<DWORD>(seg.count) * width;
        BYTE* data = image.GetBuffer() + done * width;
        if (write ? !hw->WriteRam(code, start, bytes, data, image.GetName(), busy, text)
                  : !hw->ReadRam(code, start, bytes, data, image.GetName(), busy, text))
            return FALSE;
        done += seg.count;
    }
    return TRUE;
}

template <typename SelectCode>
BOOL readSegments(CHwRam& image, int first, int records, BOOL busy, const char* text, SelectCode selectCode)
{
    return moveSegments(image, first, records, busy, text, selectCode, false);
}

} // namespace

// --- sampled data ----------------------------------------------------------------

CSamplingRam::CSamplingRam() : CSamplingRam(kDefaultDepth)
{
}

CSamplingRam::CSamplingRam(int depth) : CSamplingRam(ERamKind::Sampling, depth)
{
}

CSamplingRam::CSamplingRam(ERamKind kind, int depth)
{
    SetLayout(RamLayout(kind));
    m_nDepth = depth;
}

CSamplingLineRam::CSamplingLineRam() : CSamplingRam(ERamKind::SamplingLine, RamLayout(ERamKind::SamplingLine).depth)
{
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

BOOL CSamplingRam::readDemoFile()
{
    int& counter = *demoCounter();
    CString name;
    name.Format("DemoSmp%d.smp_", counter);
    CMorvenalFile file;
    if (!file.Open(SimulationFile(name), CFile::modeRead | CFile::shareDenyWrite, TRUE))
        return FALSE;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        LoadSampleFile(ar);
    } catch (const CException&) {
        return FALSE;  // a damaged file: the counter stays on it
    }
    counter = counter >= kDemoFiles || counter < 1 ? 1 : counter + 1;
    return TRUE;
}

void CSamplingRam::LoadSampleFile(CArchive& ar)
{
    CHeaderFile header("USB");
    header.Serialize(ar);
    DWORD skipped = 0;
    ar >> skipped;
    Serialize(ar);
}

void CSamplingRam::Serialize(CArchive& ar)
{
    CHwRam::Serialize(ar);
    if (ar.IsLoading()) {
        ar >> m_nTriggerRecord;
        ar >> m_nBaseRecord;
    } else {
        ar << m_nTriggerRecord;
        ar << m_nBaseRecord;
    }
}

BOOL CSamplingRam::WriteRange(int first, int count, BOOL busy)
{
    if (m_bSimulation)
        return TRUE;
    const int total = setModulePaging(*this, kSamplingPaging);
    if (!windowInMemory(*this, first, count, total)) {
        m_nUsedBytes = 0;
        return FALSE;
    }
    if (count == 0) {
        m_nUsedBytes = 0;
        return TRUE;
    }
    // Only records the buffer holds are sent.
    if (!IsAllocated() || count * 8 > GetBufferBytes())
        return FALSE;
    return moveSegments(*this, first, count, busy, "Retrieving Sampled Data ...",
                        [this](int page) {
                            const BYTE code = page < 16 ? static_cast<BYTE>(page << 4)
                                                        : static_cast<BYTE>(((page << 4) + 0x0E) & 0xFF);
                            m_nSelectCode = code;
                            return code;
                        },
                        true);
}

BOOL CSamplingRam::ReadCapture(int first, int count, DWORD, BOOL busy)
{
    if (m_bSimulation)
        return readDemoFile();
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
    // The read runs one record past the window; a window that ends at the
    // last record of a memory that has not wrapped has no record behind it
    // and reads up to the last.
    const int records = first + count == total && !IsWrapped() ? count : count + 1;
    if (!readSegments(*this, first, records, busy, "Retrieving Sampled Data ...", [this](int page) {
            m_nSelectCode = PageSelectCode(page);
            return m_nSelectCode;
        }))
        return FALSE;
    m_nUsedBytes = count * 8;
    return TRUE;
}

// --- protocol errors -------------------------------------------------------------

CProtocolErrorRam::CProtocolErrorRam() : CProtocolErrorRam(kDefaultDepth)
{
}

CProtocolErrorRam::CProtocolErrorRam(int depth) : CProtocolErrorRam(ERamKind::ProtocolError, depth)
{
}

CProtocolErrorRam::CProtocolErrorRam(ERamKind kind, int depth)
{
    SetLayout(RamLayout(kind));
    m_nDepth = depth;
}

CProtocolErrorLineRam::CProtocolErrorLineRam()
    : CProtocolErrorRam(ERamKind::ProtocolErrorLine, RamLayout(ERamKind::ProtocolErrorLine).depth)
{
}

BOOL CProtocolErrorRam::ReadCapture(int first, int count, DWORD, BOOL busy)
{
    if (m_bSimulation) {
        CString name;
        name.Format("RAMPE%d.ram", m_nDemoNumber);
        return LoadFile(SimulationFile(name));
    }
    const int total = setModulePaging(*this, kErrorPaging);
    BOOL result = FALSE;
    if (!windowToRead(*this, m_nUsedBytes, first, count, total, result))
        return result;
    m_nSelectCode = 0;
    if (!readSegments(*this, first, count, busy, "Retrieving Protocol Errors...",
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

// --- second analyzer port ----------------------------------------------------------------

BOOL CPort2PacketRam::Clear()
{
    if (!CHwRam::Clear())
        return FALSE;
    std::memset(GetBuffer(), 0, static_cast<size_t>(std::min(GetMemorySize(), GetBufferBytes())));
    return TRUE;
}

BOOL CPort2SequencerRam::Clear()
{
    if (!CHwRam::Clear())
        return FALSE;
    BYTE* buffer = GetBuffer();
    const int records = std::min(GetMemorySize(), GetBufferBytes());
    for (int i = 0; i < records; ++i)
        buffer[i] = static_cast<BYTE>(buffer[i] & ~1);
    return TRUE;
}

// --- inrush current and timing analyzer ------------------------------------------------

BOOL CInrushRam::ReadCapture(int first, int count, DWORD word)
{
    if (!Allocate())
        return FALSE;
    Clear();
    if (m_bSimulation)
        return LoadFile(SimulationFile("RAMInrush1.ram"));
    if (first < 0 || first >= m_nDepth || count <= 0 || count > m_nDepth)
        return FALSE;
    const int head = std::min(count, m_nDepth - first);
    if (head == count)
        return ReadRange(first, count, word, TRUE, "");
    // The tail of the memory, then its start behind it in the buffer.
    if (!m_pInterface || !m_pInterface->WriteCommand(kInrushStopCommand))
        return FALSE;
    const DWORD width = static_cast<DWORD>(m_nRecordWidth);
    if (!m_pInterface->ReadRam(m_nSelectCode, static_cast<DWORD>(first) * width, static_cast<DWORD>(head) * width,
                               GetBuffer(), m_strName, TRUE, "") ||
        !m_pInterface->ReadRam(m_nSelectCode, 0, static_cast<DWORD>(count - head) * width,
                               GetBuffer() + static_cast<size_t>(head) * width, m_strName, TRUE, ""))
        return FALSE;
    SetUsedBytes(count * m_nRecordWidth);
    return TRUE;
}

void CTimingAnalyzerRam::Serialize(CArchive& ar)
{
    CHwRam::Serialize(ar);
    if (ar.IsLoading())
        ar >> m_nPosition >> m_nSpeed >> m_nFirstPosition >> m_nSecondPosition >> m_nLevel;
    else
        ar << m_nPosition << m_nSpeed << m_nFirstPosition << m_nSecondPosition << m_nLevel;
}
