/*
 * Edits and queries a block's content, held as one character per bit, so byte positions are
 * multiplied by 8. Inserting pushes later bits back, while overwriting replaces them.
 */
#include "app/reports/DataBlock.h"

#include <algorithm>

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
    // A position past the end appends: with 16 bits, byte 5 gives 40, cut to 16.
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
