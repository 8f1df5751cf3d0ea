#include "app/hardware/HwInterface.h"

CHwInterface::CHwInterface() = default;

CHwInterface::~CHwInterface() = default;

// The back-ends attach through start-up detection; until one is bound the
// kind stays "none" and no register, command or memory reaches a board.

BOOL CHwInterface::ReadRegister(BYTE, WORD, BYTE&)
{
    return FALSE;
}

BOOL CHwInterface::WriteRegister(BYTE, WORD, BYTE)
{
    return FALSE;
}

BOOL CHwInterface::WriteCommand(BYTE)
{
    return FALSE;
}

BOOL CHwInterface::ReadRam(BYTE, DWORD, DWORD, BYTE*, const char*, BOOL, const char*)
{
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
