#include "app/hardware/HwHost.h"

#include <chrono>
#include <thread>

namespace hw {

namespace {

class CDefaultHost final : public IHwHost
{
public:
    int GetBoardType() const override { return 3; }
    int GetBoardVariant() const override { return 3; }
    int GetOtgSelector() const override { return 0; }
    void SetOtgSelector(int) override {}
    int GetHardwareVersion() const override { return 0; }
    CString GetInstallSystemDataDir() const override { return CString(); }
    void SetLastBitstreamName(const CString&) override {}
    void CloseSampleFileBeforeProgramming(const CString&) override {}
    void ClearBoardDetachedMark() override {}
    BOOL IsAutomationMode() const override { return FALSE; }
    void ShowProgress(const char*) override {}
    void HideProgress() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
};

class CSystemClock final : public IHwClock
{
public:
    void Wait(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    ULONGLONG Now() override
    {
        return static_cast<ULONGLONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
    }
};

} // namespace

IHwHost& DefaultHost()
{
    static CDefaultHost host;
    return host;
}

IHwClock& SystemClock()
{
    static CSystemClock clock;
    return clock;
}

} // namespace hw
