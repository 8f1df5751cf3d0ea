#include "app/model/TracePosition.h"

#include "platform/Archive.h"

#include <tuple>

namespace {

auto orderKey(const CTracePosition& p)
{
    return std::make_tuple(p.GetPage(), p.GetTransferIndex(), p.GetSplitIndex(), p.GetTransactionIndex(),
                           p.GetPacketIndex());
}

} // namespace

BOOL CTracePosition::operator<(const CTracePosition& other) const
{
    return orderKey(*this) < orderKey(other);
}

BOOL CTracePosition::operator>(const CTracePosition& other) const
{
    return orderKey(other) < orderKey(*this);
}

BOOL CTracePosition::operator!=(const CTracePosition& other) const
{
    return orderKey(*this) != orderKey(other);
}

BOOL CTracePosition::operator<=(const CTracePosition& other) const
{
    return *this < other || IsSameItem(other);
}

BOOL CTracePosition::IsSameItem(const CTracePosition& other) const
{
    if (m_nPage != other.m_nPage)
        return FALSE;
    switch (m_dwLevelMask) {
    case 1:
        return m_nPacket == other.m_nPacket;
    case 3:
        return m_nTransaction == other.m_nTransaction && m_nPacket == other.m_nPacket;
    case 7:
        return m_nSplit == other.m_nSplit && m_nTransaction == other.m_nTransaction && m_nPacket == other.m_nPacket;
    case 15:
    case 31:
        return m_nTransfer == other.m_nTransfer && m_nSplit == other.m_nSplit &&
               m_nTransaction == other.m_nTransaction && m_nPacket == other.m_nPacket;
    default:
        return FALSE;
    }
}

int CTracePosition::Reset()
{
    m_nPage = 0;
    m_nTransfer = m_nSplit = m_nTransaction = m_nPacket = -1;
    return -1;
}

int* CTracePosition::highestLevelIndex()
{
    switch (m_dwLevelMask) {
    case 1:
        return &m_nPacket;
    case 3:
        return &m_nTransaction;
    case 7:
        return &m_nSplit;
    case 15:
        return &m_nTransfer;
    default:
        return nullptr;
    }
}

const int* CTracePosition::highestLevelIndex() const
{
    return const_cast<CTracePosition*>(this)->highestLevelIndex();
}

BOOL CTracePosition::IsNull() const
{
    const int* index = highestLevelIndex();
    return index && *index < 0;
}

int CTracePosition::GetItemKind() const
{
    // How many levels the mask covers, from the packet level up.
    int levels;
    switch (m_dwLevelMask) {
    case 1:
        levels = 1;
        break;
    case 3:
        levels = 2;
        break;
    case 7:
        levels = 3;
        break;
    case 15:
    case 31:
        levels = 4;
        break;
    default:
        return kTraceKindNone;
    }
    if (m_nPacket >= 0)
        return kTraceKindPacket;
    if (levels >= 2 && m_nTransaction >= 0)
        return kTraceKindTransaction;
    if (levels >= 3 && m_nSplit >= 0)
        return kTraceKindSplit;
    if (levels >= 4 && m_nTransfer >= 0)
        return kTraceKindTransfer;
    return kTraceKindNone;
}

void CTracePosition::Set(int page, int index, DWORD mask)
{
    m_dwLevelMask = mask;
    m_nPage = page;
    if (int* level = highestLevelIndex())
        *level = index;
}

int CTracePosition::GetIndex() const
{
    const int* index = highestLevelIndex();
    return index ? *index : -1;
}

void CTracePosition::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_nVersion > 0)
            ar << m_nVersion << m_nPage;
        ar << m_nTransfer << m_nSplit << m_nTransaction << m_nPacket;
    } else {
        if (m_nVersion > 0)
            ar >> m_nVersion >> m_nPage;
        ar >> m_nTransfer >> m_nSplit >> m_nTransaction >> m_nPacket;
    }
}

// ---------------------------------------------------------------------------
// CTraceItemKey

CTraceItemKey* CTraceItemKey::FromPosition(const CTracePosition& position)
{
    return new CTraceItemKey(position.GetIndex(), position.GetLevelMask(), position.GetPage());
}

BOOL CTraceItemKey::IsLess(const CTraceItemKey& other) const
{
    return std::make_pair(m_nPage, m_nIndex) < std::make_pair(other.m_nPage, other.m_nIndex);
}

BOOL CTraceItemKey::IsGreater(const CTraceItemKey& other) const
{
    return other.IsLess(*this);
}

BOOL CTraceItemKey::IsEqual(const CTraceItemKey& other) const
{
    return m_dwLevelMask == other.m_dwLevelMask && m_nPage == other.m_nPage && m_nIndex == other.m_nIndex;
}
