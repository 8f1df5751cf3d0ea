#include "app/hardware/HwRam.h"

#include "app/hardware/HwInterface.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cstring>

namespace {

// The board's stop command, sent before a memory is read.
constexpr BYTE kCommandStop = 165;

} // namespace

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
        // Value-initialised: a fresh image holds zeros, never stray memory.
        m_pBuffer = std::make_unique<BYTE[]>(static_cast<size_t>(GetMemorySize()) +
                                             static_cast<size_t>(kSlackRecords) * m_nRecordWidth);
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

void CHwRam::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const DWORD used = static_cast<DWORD>(m_nUsedBytes);
        ar << used;
        if (used > 0)
            ar.Write(GetBuffer(), used);
        return;
    }
    DWORD used = 0;
    ar >> used;
    ar.RequireRemaining(used, 1);
    if (used > static_cast<DWORD>(GetBufferBytes()))
        AfxThrowArchiveException(CArchiveException::badIndex);
    if (used > 0)
        ar.EnsureRead(GetBuffer(), used);
    m_nUsedBytes = static_cast<int>(used);
}
