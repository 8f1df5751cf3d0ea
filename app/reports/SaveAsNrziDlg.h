// The "Save As NRZI" dialog: the program's file chooser with the export's
// format and range controls below it. The file type of the chooser ("Text
// File" or "Binary File") decides which text and radix controls are offered
// (SaveAsNrziRules.h); the controls edit the dialog's copy of the options.
#pragma once

#include "app/controls/MorvenalFileDialog.h"
#include "app/reports/NrziExportOptions.h"
#include "app/reports/SaveAsNrziRules.h"

class CSaveAsNrziDialog : public CMorvenalFileDialog
{
public:
    static constexpr int kTemplateId = 1544;
    // Control ids.
    enum
    {
        IDC_NRZI = 3115,
        IDC_IGNORE_STUFFING = 3116,
        IDC_IGNORE_IDLE = 3117,
        IDC_CAPTION = 2735,
        IDC_PACKET_BASE = 2539,
        IDC_TRANSACTION_BASE = 1196,
        IDC_NO_BASE = 1237,
        IDC_TEXT_FORMAT = 3114,
        IDC_BINARY = 1233,
        IDC_HEX = 1234,
        IDC_RADIX = 3113,
        IDC_ALL = 2928,
        IDC_CURSORS = 1250,
        IDC_NUMBERS = 1251,
        IDC_SELECTED = 1252,
        IDC_FROM_CURSOR = 1052,
        IDC_TO_CURSOR = 1053,
        IDC_FROM_LEVEL = 1054,
        IDC_TO_LEVEL = 1055,
        IDC_FROM_NUMBER = 1001,
        IDC_TO_NUMBER = 1002,
        IDC_HINT = 2662
    };

    explicit CSaveAsNrziDialog(wxWindow* parent = nullptr);
    ~CSaveAsNrziDialog() override;

    // What the trace offers, given before DoModal.
    nrzidialog::SRangeOffer m_offer;
    // The options: the dialog's view of the pane's record, before and after.
    CNrziExportOptions m_options;

    INT_PTR DoModal() override;
    // The chosen path; a name typed without extension gets that of the
    // chosen file type.
    CString GetChosenPath() const;
    bool IsTextFile() const { return GetFilterIndex() != nrzidialog::kBinaryType; }

    // The controls below the open chooser; nullptr when none is open.
    static wxWindow* GetOpenControls();

protected:
    void OnFileNameOK(wxWindow* dialog) override;

private:
    static wxWindow* createControls(wxWindow* parent);
};
