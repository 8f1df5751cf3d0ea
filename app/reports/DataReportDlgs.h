// The data report's two dialogs: "Select Report Type" (which transactions
// a new report lists) and "DataReport View Setting" (the format, bytes per
// row and font of the report views). What they decide is plain code in
// DataReportSettings.h.
#pragma once

#include "app/reports/DataReportSettings.h"

#include <wx/dialog.h>

class wxComboBox;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

class CSelectReportTypeDlg : public wxDialog
{
public:
    // Shows the choice (its addresses in the list, its mode checked).
    CSelectReportTypeDlg(wxWindow* parent, const selectreporttype::SChoice& choice);

    // The choice as the user left it (after OK).
    const selectreporttype::SChoice& GetChoice() const { return m_choice; }

private:
    void onMode(int mode);
    void onOk();
    void readList();

    selectreporttype::SChoice m_choice;
    wxRadioButton* m_pRadio[3] = {};
    wxListBox* m_pList = nullptr;
};

class CDataReportSettingDlg : public wxDialog
{
public:
    static constexpr int kIdFormat = 3001;
    static constexpr int kIdBytes = 1000;
    static constexpr int kIdFont = 3002;

    CDataReportSettingDlg(CDataReportSettings* settings, wxWindow* parent);

    // The Bytes/Row field as an integer (0 when it holds none).
    long GetBytesValue() const;

private:
    void onLeaveBytes();
    void onFont();
    void onOk();

    CDataReportSettings* m_pSettings;
    wxComboBox* m_pFormat = nullptr;
    wxTextCtrl* m_pBytes = nullptr;
    // The font chooser's starting point: the dialog's own font description.
    LOGFONT m_chooserFont;
    bool m_bChooserFontSet = false;
};
