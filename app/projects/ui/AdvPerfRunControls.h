// CAdvPerfRunControls: the run controls of an advanced performance
// project's window, below its sheet: "Save t&o file" with the output path
// and its "..." chooser, "Run E&xerciser", the time interval's text and
// scroll bar (56 positions), the number of samples and the Run/Stop
// button. They edit the project's settings directly (the document is
// marked modified) and run the project through CPerfSamplingRun, whose
// host they are (CPerfRunPanel).
#pragma once

#include "app/projects/ui/PerfRunPanel.h"

#include <functional>
#include <memory>
#include <wx/panel.h>
#include <wx/timer.h>

class CAnalAdvPADoc;
class CAnalAdvPASettings;
class CNumericEdit;
class CReportsDoc;
class IProjectWindowHost;
class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class CAdvPerfRunControls : public CPerfRunPanel
{
public:
    enum : int
    {
        ID_SAVE_TO_FILE = 1227,
        ID_OUTPUT_FILE = 1563,
        ID_BROWSE = 1099,
        ID_RUN_EXERCISER = 1259,
        ID_SAMPLES_LABEL = 1128,
        ID_SAMPLES = 1228
    };
    static constexpr const char* kBrowseTitle = "Select Output File";
    static constexpr const char* kBrowseFilter = "Performance Analyzer Files (*.paf)|*.paf||";

    // showProgramPage makes the sheet's exerciser program page active.
    CAdvPerfRunControls(wxWindow* parent, CAnalAdvPADoc& project, std::function<void()> showProgramPage);
    ~CAdvPerfRunControls() override;

    // The controls from the project's settings.
    void RefreshControls();
    // The window goes: a run's timer stops and its busy count is released.
    void Cancel();

    // The run (null without the program's application object).
    CPerfSamplingRun* GetRun() const { return m_run.get(); }
    wxCheckBox* GetSaveToFile() const { return m_pSaveToFile; }
    wxTextCtrl* GetOutputFile() const { return m_pOutputFile; }
    wxButton* GetBrowseButton() const { return m_pBrowse; }
    wxCheckBox* GetRunExerciser() const { return m_pRunExerciser; }
    wxStaticText* GetSamplesLabel() const { return m_pSamplesLabel; }
    CNumericEdit* GetSamples() const { return m_pSamples; }

private:
    void makeControls();
    void enableFileControls(bool on);
    void modified();
    void onSaveToFile();
    void onBrowse();
    void onRunExerciser();
    void intervalChanged() override;
    void onSamplesLeft(wxFocusEvent& event);

    CAnalAdvPADoc& m_project;
    CAnalAdvPASettings& m_settings;
    std::unique_ptr<CPerfSamplingRun> m_run;

    wxCheckBox* m_pSaveToFile = nullptr;
    wxTextCtrl* m_pOutputFile = nullptr;
    wxButton* m_pBrowse = nullptr;
    wxCheckBox* m_pRunExerciser = nullptr;
    wxStaticText* m_pSamplesLabel = nullptr;
    CNumericEdit* m_pSamples = nullptr;
    // Writing the controls raises their change events: they are not the
    // user's.
    bool m_bShowing = false;
    bool m_bRefusing = false;
};
