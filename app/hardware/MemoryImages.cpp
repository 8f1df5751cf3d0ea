#include "app/hardware/MemoryImages.h"

// --- sampled data ----------------------------------------------------------------

CSamplingRam::CSamplingRam()
{
    SetGeometry(0x40000, 8, 21, "Sampling", 0);
}

BOOL CSamplingRam::Allocate(DWORD)
{
    return CHwRam::Allocate();
}

BOOL CSamplingRam::Reset(int bank, BOOL singlePage)
{
    m_nBank = bank;
    m_bSinglePage = singlePage;
    return Clear();
}

void CSamplingRam::SetDefaultBank()
{
    m_bSinglePage = FALSE;
    m_nBank = 1;
}

// --- protocol errors -------------------------------------------------------------

CProtocolErrorRam::CProtocolErrorRam()
{
    SetGeometry(0x20000, 4, 17, "Protocol Error", 12);
}
