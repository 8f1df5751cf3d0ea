// The program side of the hardware panel: the run engine's speed and its
// sampled-data page, the settings' hardware mode, board facts and folders.
#pragma once

#include "app/hardware/HardwarePanelHost.h"

class COstrelvaApp;

class CHardwarePanelHostOfApp : public IHardwarePanelHost
{
public:
    // The sampled records one page shows at most.
    static constexpr int kSamplingPageRecords = 0x10000;

    explicit CHardwarePanelHostOfApp(COstrelvaApp& app) : m_app(app) {}

    int GetRunSpeed() const override;
    int GetRequiredHardwareMode() const override;
    CHwRam* ReadSamplingPage() override;
    int GetBoardType() const override;
    int GetBoardVariant() const override;
    std::string GetLowLevelTestDir() const override;
    std::string GetUserDataDir() const override;

private:
    COstrelvaApp& m_app;
};
