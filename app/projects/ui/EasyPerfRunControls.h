// CEasyPerfRunControls: the run controls of an easy performance project's
// window, below its sheet: "Run E&xerciser", the time interval's text and
// scroll bar (CPerfRunPanel's) and the Run/Stop button. They edit the easy
// project's settings directly (the document is marked modified) and run it
// through CEasyPerfRun, whose host they are (CPerfRunPanel). An easy
// project's results go to a report only; saving into a file is the
// project file's own choice and has no controls here.
#pragma once

#include "app/projects/ui/PerfRunPanel.h"

#include <memory>

class CAnalPADoc;
class CAnalPASettings;
class CEasyPerfRun;
class wxCheckBox;

class CEasyPerfRunControls : public CPerfRunPanel
{
public:
    enum : int
    {
        ID_RUN_EXERCISER = 1259
    };

    CEasyPerfRunControls(wxWindow* parent, CAnalPADoc& project, std::function<void()> showProgramPage);
    ~CEasyPerfRunControls() override;

    // The controls from the project's settings.
    void RefreshControls();
    // The window goes: a run's timer stops and its busy count is released.
    void Cancel();
    // The program enables or disables the run buttons of every project
    // window: the button reads "&Stop" while the program is busy.
    void EnableRun(bool on);

    // The run (null without the program's application object).
    CEasyPerfRun* GetRun() const { return m_run.get(); }
    wxCheckBox* GetRunExerciser() const { return m_pRunExerciser; }

private:
    void makeControls();
    void intervalChanged() override;

    CAnalPADoc& m_project;
    CAnalPASettings& m_settings;
    std::unique_ptr<CEasyPerfRun> m_run;

    wxCheckBox* m_pRunExerciser = nullptr;
};
