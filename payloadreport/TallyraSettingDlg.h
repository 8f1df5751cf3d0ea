// The "Data Report Setting" dialog: edits a payload view's settings. Its
// rules are tallyrasetting:: (TallyraSettingRules.h); this is the window.
#pragma once

#include "payloadreport/TallyraSettingRules.h"

#include <wx/dialog.h>

class CTallyraDoc;
class wxCheckListBox;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

class CTallyraSettingDlg : public wxDialog
{
public:
    // Control ids.
    enum : int
    {
        idBytesPerRow = 9002,
        idBinary = 9006,
        idHex = 9007,
        idFont = 9008,
        idViewFirst = 9009,
        idViewSecond = 9010,
        idShowTextPanel = 9011,
        idAscii = 9012,
        idShowOffset = 9013,
        idOffsetDecimal = 9014,
        idOffsetHex = 9015,
        idParamList = 9016
    };

    // Edits setting (changed on OK only); doc gives the captions.
    CTallyraSettingDlg(wxWindow* parent, CTallyraSetting* setting, const CTallyraDoc* doc);

private:
    void ShowValues();
    void OnFormat(int radio);
    void OnFont();
    void OnParamChecked(int entry);
    void OnOk();

    CTallyraSetting* m_pSetting;
    tallyrasetting::SSettingDlgValues m_values;
    wxTextCtrl* m_pBytes = nullptr;
    wxRadioButton* m_pFormat[3] = {};
    wxRadioButton* m_pView[2] = {};
    wxRadioButton* m_pRadix[2] = {};
    wxCheckBox* m_pTextPanel = nullptr;
    wxCheckBox* m_pOffset = nullptr;
    wxCheckListBox* m_pParams = nullptr;
};
