// CDisplaySettingDlg: the modal "Display Setting" dialog. The caller copies
// its settings into the dialog with Load, shows it, and after OK takes the
// result from GetSettings; Cancel leaves the caller's settings as they were.
#pragma once

#include "app/render/DisplaySettingEdit.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxListBox;
class wxPanel;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CDisplaySettingDlg : public wxDialog
{
public:
    // Control ids of the dialog.
    enum
    {
        IDC_FIELD_LENGTH = 1000,
        IDC_BYTES_PER_ROW = 1001,
        IDC_BACKGROUND = 1002,
        IDC_FONT = 1003,
        IDC_PACKET_FIELDS = 1016,
        IDC_SPLIT_TYPES = 1020,
        IDC_OTHER_FIELDS = 1021,
        IDC_TRANSFER_FIELDS = 1022,
        IDC_PORT1 = 1027,
        IDC_PORT2 = 1028,
        IDC_READONLY = 1029,
        IDC_DATA_FORMAT = 1052,
        IDC_BIT_ORDERING = 1053,
        IDC_EVENT_TYPES = 1178,
        IDC_CELLS = 1229,
        IDC_FOREGROUND = 1230,
        IDC_SAMPLE = 1231,
        IDC_PACKET_TYPES = 2539,
        IDC_TRANSACTION_TYPES = 2540,
        IDC_BYTES_LABEL = 2889,
        IDC_UNIT_TIME = 2917,
        IDC_UNIT_BIT = 2918,
        IDC_MSB_FIRST = 3104,
        IDC_LSB_FIRST = 3105,
        IDC_ALL_BIT_ORDERING = 3106
    };

    explicit CDisplaySettingDlg(wxWindow* parent);

    void Load(const CDisplaySettings& source);
    CDisplaySettings& GetSettings() { return m_edit.GetSettings(); }
    CDisplaySettingEdit& GetEdit() { return m_edit; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    // The controls' state follows the edit state (after a change made on
    // the edit state directly).
    void ShowState();

private:
    void build();
    void fillList();
    void refreshCell();
    void chooseColour(COLORREF& colour);
    void onOk(wxCommandEvent& event);
    void onFont(wxCommandEvent& event);
    void onPaintSample(wxPaintEvent& event);

    CDisplaySettingEdit m_edit;
    wxRadioButton* m_groups[CDisplaySettingEdit::GroupCount] = {};
    wxRadioButton* m_unitTime = nullptr;
    wxRadioButton* m_unitBit = nullptr;
    wxRadioButton* m_msbFirst = nullptr;
    wxRadioButton* m_lsbFirst = nullptr;
    wxCheckBox* m_allBitOrdering = nullptr;
    wxListBox* m_cells = nullptr;
    wxChoice* m_format = nullptr;
    wxChoice* m_bitOrdering = nullptr;
    wxTextCtrl* m_length = nullptr;
    wxTextCtrl* m_bytesPerRow = nullptr;
    wxStaticText* m_bytesLabel = nullptr;
    wxPanel* m_sample = nullptr;
    bool m_bUpdating = false;
};
