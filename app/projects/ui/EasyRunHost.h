// CEasyRunHostOfView: what the easy capture project's run flow
// (CEasyCaptureRun, app/projects/capture) asks of the program: the project
// windows' run host (ProjectRunHost.h) with the easy project's window for
// its Run and Abort buttons, its trigger page and its auto-run count.
#pragma once

#include "app/projects/capture/EasyCaptureRun.h"
#include "app/projects/ui/ProjectRunHost.h"

class CAnalCapFormView;

class CEasyRunHostOfView : public CProjectRunHostOfView
{
public:
    CEasyRunHostOfView(CAnalCapFormView& view, IProjectWindowHost& app);
    ~CEasyRunHostOfView() override;

    void SetRun(CEasyCaptureRun* run) { m_pRun = run; }

    void SetRunButtonText(const char* text) override;
    void EnableRunButton(bool on) override;
    void EnableAbort(bool on) override;
    void ShowTriggerPage() override;
    void StoreTriggerPageFields() override;
    void TakeControls() override;
    bool WriteTempProject(CAnalAdvCapDoc& project) override;

protected:
    // For the windows of other project kinds, which carry out the window's
    // part themselves.
    explicit CEasyRunHostOfView(IProjectWindowHost& app);

    void onRunTimer(int id) override;

private:
    // The easy project's window; null for other kinds.
    CAnalCapFormView* m_pView = nullptr;
    CEasyCaptureRun* m_pRun = nullptr;
};
