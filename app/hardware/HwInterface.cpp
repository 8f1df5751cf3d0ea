#include "app/hardware/HwInterface.h"

CHwInterface::CHwInterface() = default;

CHwInterface::~CHwInterface() = default;

BOOL CHwInterface::ReadRegister(BYTE, WORD, BYTE&)
{
    // The back-ends attach through start-up detection; until one is bound
    // the kind stays "none" and no register can be read.
    return FALSE;
}
