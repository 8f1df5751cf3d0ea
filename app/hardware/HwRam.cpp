#include "app/hardware/HwRam.h"

#include <algorithm>
#include <cstring>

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

BOOL CHwRam::Allocate()
{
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
    if (!m_pBuffer)
        return FALSE;
    std::memset(m_pBuffer.get(), 0, static_cast<size_t>(GetMemorySize()));
    return TRUE;
}

void CHwRam::SetUsedBytes(int bytes)
{
    m_nUsedBytes = m_pBuffer ? std::clamp(bytes, 0, GetMemorySize()) : 0;
}
