/*
 * Answers the hardware panel's questions by forwarding each call to the application object, its
 * run engine or its settings; nothing is cached here, so answers follow the program's present
 * state and the application must outlive this host.
 */
#include "app/shell/HardwarePanelHostOfApp.h"

#include "app/hardware/MemoryImages.h"
#include "app/projects/RunEngine.h"
#include "app/shell/OstrelvaApp.h"

#include <algorithm>

// With -1 the maximum gives 0, while a loaded speed of 1 passes unchanged.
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
    return m_app.GetRunEngine().ReadSampledPage(kSamplingPageRecords);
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
