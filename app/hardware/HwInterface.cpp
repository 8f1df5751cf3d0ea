#include "app/hardware/HwInterface.h"

CHwInterface::CHwInterface() = default;

CHwInterface::~CHwInterface() = default;

BOOL CHwInterface::ReadRegister(BYTE, WORD, BYTE&)
{
    // The back-ends attach through start-up detection; until one is bound
    // the kind stays "none" and no register can be read.
    return FALSE;
}

int CHwInterface::ReadMemoryModuleCode()
{
    BYTE value = 0;
    if (!ReadRegister(4, 150, value))
        return -1;
    m_nMemoryModuleCode = static_cast<BYTE>(value & 3);
    return m_nMemoryModuleCode;
}
