#include "app/hardware/CurrentChip.h"

#include "app/hardware/HwInterface.h"

namespace {

constexpr BYTE kGroup = 17;
constexpr WORD kStatusRegister = 1;

} // namespace

CCurrentChip::CCurrentChip() = default;

CCurrentChip::~CCurrentChip() = default;

BOOL CCurrentChip::ReadStatus()
{
    if (m_bSimulation) {
        if (m_nMode & 1)
            m_nStatus |= 15;
        return TRUE;
    }
    BYTE value = 0;
    if (!m_pInterface || !m_pInterface->ReadRegister(kGroup, kStatusRegister, value))
        return FALSE;
    m_nStatus = value;
    return TRUE;
}
