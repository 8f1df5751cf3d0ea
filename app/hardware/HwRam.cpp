#include "app/hardware/HwRam.h"

#include "app/hardware/HwInterface.h"
#include "common/MorvenalFile.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

namespace {

// The board's stop command, sent before a memory is read.
constexpr BYTE kCommandStop = 165;

// Shown when a file operation's records pass the memory's depth.
constexpr const char* kInvalidRange = "Invalid range";

// Saves what write stores as the file path: written beside it, flushed and
// renamed over it, so a failed save leaves the old file. The reason is shown
// when the file cannot be written.
BOOL saveFile(const char* path, const std::function<void(CArchive&)>& write)
{
    CFileException error;
    if (platform::SaveArchiveFile(path, write, false, &error))
        return TRUE;
    AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// Opens a file for reading; the file class shows why when it cannot.
BOOL openToRead(CMorvenalFile& file, const char* path)
{
    return file.Open(path, CFile::modeRead | CFile::shareDenyWrite, TRUE);
}

// Room for n bytes that the system zeroes as they are first touched.
BYTE* zeroedBuffer(size_t n)
{
    BYTE* buffer = static_cast<BYTE*>(std::calloc(n, 1));
    if (!buffer)
        throw std::bad_alloc();
    return buffer;
}

} // namespace

void CHwRam::SBufferFree::operator()(BYTE* p) const
{
    std::free(p);
}

CHwRam::CHwRam() = default;

CHwRam::~CHwRam() = default;

void CHwRam::SetGeometry(int depth, int recordWidth, int addressBits, const char* name, BYTE selectCode)
{
    m_nDepth = depth;
    m_nRecordWidth = recordWidth;
    m_nDataBits = recordWidth * 8;
    m_nAddressBits = addressBits;
    m_strName = name;
    m_nSelectCode = selectCode;
}

void CHwRam::SetLayout(const SRamLayout& layout)
{
    SetGeometry(layout.depth, layout.recordWidth, layout.addressBits, layout.name, layout.selectCode);
    m_nDataBits = layout.dataBits;
    m_columns.clear();
    for (const SRamField& f : layout.columns)
        m_columns.push_back(RamFieldDesc{f.bits, f.name.c_str(), f.abbreviation.c_str()});
    m_addressGroups.clear();
    for (const SRamField& f : layout.addressGroups)
        m_addressGroups.push_back(RamFieldDesc{f.bits, f.name.c_str(), f.abbreviation.c_str()});
}

CString CHwRam::SimulationFile(const CString& name) const
{
    return CString(platform::PathJoin(static_cast<const char*>(m_strSimulationDir), static_cast<const char*>(name)).c_str());
}

int CHwRam::GetBufferBytes() const
{
    if (m_pView)
        return m_nViewBytes;
    return m_pBuffer ? GetMemorySize() : 0;
}

BOOL CHwRam::Allocate()
{
    if (m_pView) {
        m_nUsedBytes = std::min(GetMemorySize(), m_nViewBytes);
        return TRUE;
    }
    m_nUsedBytes = GetMemorySize();
    if (!m_pBuffer && GetMemorySize() > 0) {
        // A fresh image holds zeros, never stray memory.
        m_pBuffer.reset(zeroedBuffer(static_cast<size_t>(GetMemorySize()) +
                                     static_cast<size_t>(kSlackRecords) * m_nRecordWidth));
    }
    return IsAllocated();
}

BOOL CHwRam::Clear()
{
    m_nUsedBytes = 0;
    BYTE* buffer = GetBuffer();
    if (!buffer)
        return FALSE;
    std::memset(buffer, 0, static_cast<size_t>(m_pView ? std::min(GetMemorySize(), m_nViewBytes) : GetMemorySize()));
    return TRUE;
}

void CHwRam::SetUsedBytes(int bytes)
{
    m_nUsedBytes = std::clamp(bytes, 0, m_pView ? m_nViewBytes : (m_pBuffer ? GetMemorySize() : 0));
}

void CHwRam::AttachBuffer(BYTE* data, int capacity)
{
    m_pBuffer.reset();
    m_pView = data;
    m_nViewBytes = data ? std::max(capacity, 0) : 0;
    m_nUsedBytes = std::min(m_nUsedBytes, m_nViewBytes);
}

void CHwRam::DetachBuffer()
{
    if (!m_pView)
        return;
    m_pView = nullptr;
    m_nViewBytes = 0;
    m_nUsedBytes = 0;
}

void CHwRam::SetDepth(int depth)
{
    depth = std::max(depth, 0);
    if (m_pBuffer && depth > m_nDepth) {
        m_pBuffer.reset();
        m_nUsedBytes = 0;
    }
    m_nDepth = depth;
    if (!m_pView)
        m_nUsedBytes = std::min(m_nUsedBytes, m_pBuffer ? GetMemorySize() : 0);
}

BOOL CHwRam::ReadRange(int first, int count, DWORD, BOOL busy, const char* text)
{
    if (m_bSimulation)
        return TRUE;
    if (count > m_nDepth || count <= 0 || first > m_nDepth || first < 0) {
        m_nUsedBytes = 0;
        return TRUE;
    }
    if (!m_pInterface)
        return FALSE;
    if (!IsAllocated() && !Allocate())
        return FALSE;
    const int bytes = count * m_nRecordWidth;
    if (bytes > GetBufferBytes())
        return FALSE;
    CHwInterface& hw = *m_pInterface;
    if (!hw.WriteCommand(kCommandStop))
        return FALSE;
    if (!hw.ReadRam(m_nSelectCode, static_cast<DWORD>(first) * static_cast<DWORD>(m_nRecordWidth),
                    static_cast<DWORD>(bytes), GetBuffer(), m_strName, busy, text))
        return FALSE;
    m_nUsedBytes = bytes;
    return TRUE;
}

int CHwRam::SplitRange(int from, int to, SSegment* segments) const
{
    const int p = m_nPageSize;
    const int n = m_nPageCount;
    if (p <= 0 || n <= 0 || from < 0 || to < 0 || !segments)
        return 0;
    const int startPage = std::min(n, from / p);
    const int endPage = std::min(n - 1, to / p);
    int count = 0;
    auto add = [&](int page, int offset, int records) {
        segments[count++] = SSegment{page, offset, records};
    };
    if (to > from) {
        if (startPage == endPage) {
            add(startPage, from % p, to - from + 1);
        } else if (startPage < endPage) {
            add(startPage, from % p, p - from % p);
            for (int page = startPage + 1; page < endPage; ++page)
                add(page, 0, p);
            add(endPage, 0, to % p + 1);
        }
        return count;
    }
    if (!m_bWrapped || startPage >= n)
        return 0;
    // The range runs over the end of the memory and on from page 0. The
    // first segment holds the records left in its page.
    add(startPage, from % p, p - from % p);
    for (int page = startPage + 1; page < n; ++page)
        add(page, 0, p);
    for (int page = 0; page < endPage; ++page)
        add(page, 0, p);
    add(endPage, 0, to % p + 1);
    return count;
}

int CHwRam::SplitWindow(int first, int count, SSegment* segments) const
{
    const int p = m_nPageSize;
    const int n = m_nPageCount;
    const LONGLONG total = static_cast<LONGLONG>(p) * n;
    if (p <= 0 || n <= 0 || first < 0 || first >= total || count <= 0 || count > total + 1 || !segments)
        return 0;
    int written = 0;
    LONGLONG at = first;
    for (LONGLONG left = count; left > 0 && written <= n;) {
        const int offset = static_cast<int>(at % p);
        const int records = static_cast<int>(std::min<LONGLONG>(left, p - offset));
        segments[written++] = SSegment{static_cast<int>(at / p), offset, records};
        left -= records;
        at = (at + records) % total;
    }
    return written;
}

BOOL CHwRam::WriteRange(int first, int count, BOOL busy)
{
    if (m_bSimulation)
        return TRUE;
    // The buffer holds the depth and its slack: a larger count would send
    // bytes from beyond it.
    if (count < 0 || count > m_nDepth || first < 0 || !m_pInterface || !IsAllocated())
        return FALSE;
    if (count * m_nRecordWidth > GetBufferBytes())
        return FALSE;
    return m_pInterface->WriteRam(m_nSelectCode, static_cast<DWORD>(first) * static_cast<DWORD>(m_nRecordWidth),
                                  static_cast<DWORD>(count) * static_cast<DWORD>(m_nRecordWidth), GetBuffer(),
                                  m_strName, busy, "");
}

BOOL CHwRam::WriteAll(BOOL busy)
{
    return WriteRange(0, m_nDepth, busy);
}

BOOL CHwRam::ReadAll(BOOL busy)
{
    return ReadRange(0, m_nDepth, 0, busy, "");
}

BOOL CHwRam::DumpRange(const char* path, int first, int count)
{
    if (first < 0 || count < 0 || first + count > m_nDepth) {
        AfxMessageBox(kInvalidRange, MB_OK);
        return FALSE;
    }
    const LONGLONG end = static_cast<LONGLONG>(first + count) * m_nRecordWidth;
    if (!IsAllocated() || end > GetBufferBytes())
        return FALSE;
    const BYTE* records = GetBuffer() + static_cast<size_t>(first) * m_nRecordWidth;
    const DWORD bytes = static_cast<DWORD>(count) * static_cast<DWORD>(m_nRecordWidth);
    return saveFile(path, [&](CArchive& ar) {
        ar << bytes;
        if (bytes > 0)
            ar.Write(records, bytes);
    });
}

BOOL CHwRam::StoreContents(CArchive& ar)
{
    const DWORD used = static_cast<DWORD>(m_nUsedBytes);
    ar << used;
    if (used > 0)
        ar.Write(GetBuffer(), used);
    return TRUE;
}

BOOL CHwRam::DumpText(const char* path)
{
    const BYTE* bytes = GetBuffer();
    const int lines = bytes ? m_nUsedBytes / 8 : 0;
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 24);
    char line[32];
    for (int i = 0; i < lines; ++i) {
        const BYTE* g = bytes + static_cast<size_t>(i) * 8;
        std::snprintf(line, sizeof line, "%05x     %02x %02x %02x %02x\r\n", static_cast<unsigned>(i), g[3], g[2], g[1],
                      g[0]);
        text += line;
    }
    // A file that cannot be written is left as it was; nothing is shown.
    platform::SaveArchiveFile(path, [&](CArchive& ar) {
        if (!text.empty())
            ar.Write(text.data(), static_cast<UINT>(text.size()));
    });
    return TRUE;
}

BOOL CHwRam::allocateKeepingUsedBytes()
{
    const int used = m_nUsedBytes;
    if (!Allocate())
        return FALSE;
    m_nUsedBytes = std::min(used, GetMemorySize());
    return TRUE;
}

BOOL CHwRam::LoadRange(const char* path, int first, int count)
{
    // A load that fails leaves the used bytes as they were.
    if (!allocateKeepingUsedBytes())
        return FALSE;
    if (first < 0 || count < 0 || first + count > m_nDepth) {
        AfxMessageBox(kInvalidRange, MB_OK);
        return FALSE;
    }
    CMorvenalFile file;
    if (!openToRead(file, path))
        return FALSE;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        DWORD n = 0;
        ar >> n;
        if (n < static_cast<DWORD>(count) * static_cast<DWORD>(m_nRecordWidth))
            count = static_cast<int>(n / static_cast<DWORD>(m_nRecordWidth));
        const UINT bytes = static_cast<UINT>(count) * static_cast<UINT>(m_nRecordWidth);
        ar.RequireRemaining(bytes, 1);
        if (bytes > 0)
            ar.EnsureRead(GetBuffer() + static_cast<size_t>(first) * m_nRecordWidth, bytes);
    } catch (const CException&) {
        return FALSE;  // a file shorter than its count
    }
    m_nUsedBytes = (first + count) * m_nRecordWidth;
    return TRUE;
}

BOOL CHwRam::LoadContents(CArchive& ar)
{
    if (!allocateKeepingUsedBytes())
        return FALSE;
    DWORD n = 0;
    ar >> n;
    ar.RequireRemaining(n, 1);
    const DWORD room = static_cast<DWORD>(std::min(GetMemorySize(), GetBufferBytes()));
    const DWORD bytes = std::min(n, room);
    if (bytes > 0)
        ar.EnsureRead(GetBuffer(), bytes);
    // Bytes beyond the memory are passed over, so that what follows the
    // image in the stream is read in step.
    for (DWORD left = n - bytes; left > 0;) {
        BYTE scrap[4096];
        const UINT step = static_cast<UINT>(std::min<DWORD>(left, sizeof scrap));
        ar.EnsureRead(scrap, step);
        left -= step;
    }
    m_nUsedBytes = static_cast<int>(bytes);
    return TRUE;
}

BOOL CHwRam::LoadFile(const char* path)
{
    if (!allocateKeepingUsedBytes())
        return FALSE;
    CMorvenalFile file;
    if (!openToRead(file, path))
        return FALSE;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        DWORD n = 0;
        ar >> n;
        const DWORD bytes = std::min(n, static_cast<DWORD>(std::min(GetMemorySize(), GetBufferBytes())));
        ar.RequireRemaining(bytes, 1);
        if (bytes > 0)
            ar.EnsureRead(GetBuffer(), bytes);
        m_nUsedBytes = static_cast<int>(bytes);
    } catch (const CException&) {
        return FALSE;
    }
    return TRUE;
}

void CHwRam::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        LoadContents(ar);
    else
        StoreContents(ar);
}

bool CHwRam::operator==(const CHwRam& other) const
{
    if (m_nUsedBytes != other.m_nUsedBytes)
        return false;
    if (m_nUsedBytes == 0)
        return true;
    const BYTE* a = GetBuffer();
    const BYTE* b = other.GetBuffer();
    return a && b && std::memcmp(a, b, static_cast<size_t>(m_nUsedBytes)) == 0;
}

CHwRam& CHwRam::Assign(const CHwRam& other)
{
    if (&other == this)
        return *this;
    m_pBuffer.reset();
    m_pView = nullptr;
    m_nViewBytes = 0;
    m_nDepth = other.m_nDepth;
    m_nRecordWidth = other.m_nRecordWidth;
    m_nUsedBytes = std::min(other.m_nUsedBytes, GetMemorySize());
    if (other.IsAllocated()) {
        m_pBuffer.reset(zeroedBuffer(static_cast<size_t>(GetMemorySize()) +
                                     static_cast<size_t>(kSlackRecords) * m_nRecordWidth));
        m_nUsedBytes = std::min(m_nUsedBytes, other.GetBufferBytes());
        if (m_nUsedBytes > 0)
            std::memcpy(m_pBuffer.get(), other.GetBuffer(), static_cast<size_t>(m_nUsedBytes));
    } else {
        m_nUsedBytes = 0;
    }
    m_nSelectCode = other.m_nSelectCode;
    return *this;
}
