// CAdvRunHostOfView: what the advanced capture project's run flow
// (CAdvCaptureRun, app/projects/capture) asks of the program: the easy run's host
// for the timers, the application, the board, the engine and the frame's
// documents, with the advanced project's window for its buttons and pages.
#pragma once

#include "app/projects/capture/AdvCaptureRun.h"
#include "app/projects/ui/EasyRunHost.h"

class CAnalAdvCapFormView;

class CAdvRunHostOfView : public CEasyRunHostOfView, public IAdvRunHost
{
public:
    CAdvRunHostOfView(CAnalAdvCapFormView& view, IProjectWindowHost& app);
    ~CAdvRunHostOfView() override;

    void SetRunButtonText(const char* text) override;
    void EnableRunButton(bool on) override;
    void EnableAbort(bool on) override;
    // The timing analyzer page, whose trigger could not be set.
    void ShowTriggerPage() override;
    void StoreTriggerPageFields() override {}
    void TakeControls() override;

    void EndPendingPageEdit() override;
    bool CheckSequencerPage() override;
    void ShowProgramPage() override;
    void ShowInformation(const CString& text) override;
    bool IsKeepAliveGenerationOn() const override;
    bool OpenCaptureAskingToSave(const CString& path, bool save) override;

private:
    wxWindow* control(int id) const;

    CAnalAdvCapFormView& m_view;
};
