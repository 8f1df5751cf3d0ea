// The save-as dialog of a trace: the program's file dialog with the choice
// of what to save or export: "All Samples", the items from one cursor to
// another, from one item number to another, or the "Selected Samples".
//
// The choice and its checks live in SSaveRangeChoice (SaveRangeChoice.h),
// reachable without a window; the dialog shows them below the file chooser.
#pragma once

#include "app/controls/MorvenalFileDialog.h"
#include "app/reports/SaveRangeChoice.h"

#include <array>

class CSaveRangeDlg : public CMorvenalFileDialog
{
public:
    // The template of the dialog's own controls.
    static constexpr int kTemplateId = 781;
    // Modes: a sample file or a text file.
    enum Mode
    {
        SampleFile = 0,
        TextFile = 1
    };
    // Control ids of the range controls.
    enum
    {
        IDC_ALL = 2100,
        IDC_CURSORS,
        IDC_NUMBERS,
        IDC_SELECTED,
        IDC_FROM_CURSOR,
        IDC_TO_CURSOR,
        IDC_FROM_LEVEL,
        IDC_FROM_NUMBER,
        IDC_TO_LEVEL,
        IDC_TO_NUMBER
    };

    // A save dialog for the mode: default extension "smp" with
    // "Sample File (*.smp)|*.smp||", or "txt" with
    // "Text File (*.txt)|*.txt||"; file name "New", read-only hidden.
    CSaveRangeDlg(int mode, wxWindow* parent = nullptr);
    ~CSaveRangeDlg() override;

    // What the dialog offers, given before DoModal.
    std::array<int, 5> m_itemCounts{};
    std::array<bool, 3> m_cursorSet{};
    int m_nTopLevel = 4;
    bool m_bOfferSelected = false;
    // The choice: preset before, read after a confirmed DoModal.
    SSaveRangeChoice m_choice;

    // Runs the chooser until the choice passes its checks (a failing one is
    // shown and the chooser opens again) or the user cancels.
    INT_PTR DoModal() override;

    int GetMode() const { return m_nMode; }
    // The range controls of the chooser open now; nullptr when none is.
    static wxWindow* GetOpenRangeControls();

protected:
    void OnFileNameOK(wxWindow* dialog) override;

private:
    static wxWindow* createControls(wxWindow* parent);
    int m_nMode;
};
