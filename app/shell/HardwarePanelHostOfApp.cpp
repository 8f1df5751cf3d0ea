#include "app/shell/HardwarePanelHostOfApp.h"

#include "app/capture/TracePage.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/RunEngine.h"
#include "app/shell/OstrelvaApp.h"

#include <algorithm>

int CHardwarePanelHostOfApp::GetRunSpeed() const
{
    // No bitstream loaded yet (-1) counts as high speed.
    return std::max(m_app.GetRunEngine().GetLoadedSpeed(), 0);
}

int CHardwarePanelHostOfApp::GetRequiredHardwareMode() const
{
    return static_cast<int>(m_app.GetSettings().GetRequiredHardwareMode());
}

CHwRam* CHardwarePanelHostOfApp::ReadSamplingPage()
{
    CRunEngine& engine = m_app.GetRunEngine();
    CTracePage page;
    const DWORD count = std::min<DWORD>(engine.m_nWindowCount, kSamplingPageRecords);
    if (count == 0)
        return nullptr;
    DWORD last = engine.m_nWindowStart + count - 1;
    if (engine.m_nMemorySize > 0)
        last %= engine.m_nMemorySize;
    page.m_nPort1Start = static_cast<int>(engine.m_nWindowStart);
    page.m_nPort1End = static_cast<int>(last);
    if (!engine.AttachSampleRams(&page))
        return nullptr;
    CSamplingRam* samples = page.GetPort1Memory();
    return samples && samples->GetUsedBytes() > 0 ? samples : nullptr;
}

int CHardwarePanelHostOfApp::GetBoardType() const
{
    return m_app.GetSettings().m_nBoardType;
}

int CHardwarePanelHostOfApp::GetBoardVariant() const
{
    return m_app.GetSettings().m_nBoardVariant;
}

std::string CHardwarePanelHostOfApp::GetLowLevelTestDir() const
{
    return m_app.GetSettings().GetLowLevelTestDir().str();
}

std::string CHardwarePanelHostOfApp::GetUserDataDir() const
{
    return m_app.GetUserDataDir().str();
}
