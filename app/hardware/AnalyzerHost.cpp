#include "app/hardware/AnalyzerHost.h"

namespace hw {

namespace {

class CDefaultAnalyzerHost final : public IAnalyzerHost
{
public:
    int GetBoardType() const override { return 3; }
    void SetHardwareProgramming(BOOL) override {}
    CString GetSimulationDir() const override { return CString(); }
    void SetKeepAlive(BOOL) override {}
    void EndBusy() override {}
    BOOL IsOperationLocked() const override { return FALSE; }
    void ShowProgress(int, const char*) override {}
    void StepProgress() override {}
    void HideProgress() override {}
};

} // namespace

IAnalyzerHost& DefaultAnalyzerHost()
{
    static CDefaultAnalyzerHost host;
    return host;
}

} // namespace hw
