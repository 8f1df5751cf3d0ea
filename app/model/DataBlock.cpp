#include "app/model/DataBlock.h"

#include "platform/Archive.h"

#include <algorithm>

CDataBlock& CDataBlock::operator=(const CDataBlock& other)
{
    m_dwFormat = other.m_dwFormat;
    m_strName = other.m_strName;
    m_bits = other.m_bits;
    return *this;
}

void CDataBlock::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwFormat << GetBitLength() << m_strName;
        if (!m_bits.empty())
            ar.Write(m_bits.data(), static_cast<UINT>(m_bits.size()));
        return;
    }
    DWORD format = 0;
    DWORD count = 0;
    CString name;
    ar >> format >> count >> name;
    ar.RequireRemaining(count, 1);
    // Over a pipe the rest is unknown: the bits grow as they arrive.
    constexpr DWORD kChunk = 1u << 20;
    std::vector<char> bits;
    for (DWORD done = 0; done < count;) {
        const DWORD chunk = std::min(count - done, kChunk);
        bits.resize(done + chunk);
        ar.EnsureRead(bits.data() + done, chunk);
        done += chunk;
    }
    m_dwFormat = format;
    m_strName = name;
    m_bits = std::move(bits);
}

CString CDataBlock::GetDataString() const
{
    return CString(std::string(m_bits.begin(), m_bits.end()));
}

BOOL CDataBlock::HasDontCare() const
{
    return std::find(m_bits.begin(), m_bits.end(), 'X') != m_bits.end() ? TRUE : FALSE;
}

void CDataBlock::InsertBits(const char* bits, DWORD count, DWORD bytePos)
{
    if (!bits || count == 0)
        return;
    const size_t at = std::min<size_t>(static_cast<size_t>(bytePos) * 8, m_bits.size());
    m_bits.insert(m_bits.begin() + static_cast<std::ptrdiff_t>(at), bits, bits + count);
}

void CDataBlock::OverwriteBits(const char* bits, DWORD count, DWORD bytePos)
{
    if (!bits || count == 0)
        return;
    const size_t at = static_cast<size_t>(bytePos) * 8;
    if (m_bits.size() < at + count)
        m_bits.resize(at + count, '0');
    std::copy(bits, bits + count, m_bits.begin() + static_cast<std::ptrdiff_t>(at));
}
