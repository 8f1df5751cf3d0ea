// The timing window's small dialogs: Active Signals (which signal rows are
// shown, in which order, with the display options), Insert Signal (hidden
// signals to insert at a row) and Go To (a sample number).
#pragma once

#include "app/analysis/TADocument.h"
#include "app/analysis/TANavigation.h"

#include <wx/dialog.h>

#include <memory>
#include <vector>

class wxCheckBox;
class wxListBox;
class wxRadioButton;
class wxTextCtrl;

class CTAActiveSignalsDlg : public wxDialog
{
public:
    enum EId
    {
        IDD = 678,
        ID_REMAINING = 1302,
        ID_ACTIVE = 1303,
        ID_ADD = 1307,
        ID_ADD_ALL = 1308,
        ID_REMOVE = 1309,
        ID_REMOVE_ALL = 1310,
        ID_DIFF_TIME = 1338,
        ID_DIFF_CLOCKS = 1339,
        ID_SHOW_GRID = 1341,
        ID_COLUMN_WIDTH = 1344,
        ID_ROW_HEIGHT = 1345,
        ID_SHOW_VALUES = 1800,
        ID_MOVE_X = 1820,
        ID_MOVE_Y = 1821,
        ID_SAMPLING_CLOCK = 1843,
        ID_SET_COLORS = 1342,
    };

    // Works on a copy of the display state, which shares the program's
    // configuration: the opener restores the configuration on Cancel.
    CTAActiveSignalsDlg(const CTASampleDisplayer& display, wxWindow* parent);

    // The options, as the fields show them.
    bool showGrid = false;
    int differences = 1;     // 0 time, 1 sampling clocks
    int columnWidth = 60;
    int rowHeight = 30;
    bool showValues = true;
    int workingCursor = 0;   // 0 "Move X Cursor", 1 "Move Y Cursor"
    bool samplingClock = false;

    const CTASampleDisplayer& GetDisplay() const { return m_display; }
    tanav::CActiveSignals& GetLists() { return *m_pLists; }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void fillLists();
    void onAdd(wxCommandEvent&);
    void onRemove(wxCommandEvent&);
    void onOk(wxCommandEvent&);
    std::vector<int> chosen(wxListBox* list) const;

    CTASampleDisplayer m_display;
    std::unique_ptr<tanav::CActiveSignals> m_pLists;
    wxListBox* m_pRemaining = nullptr;
    wxListBox* m_pActive = nullptr;
    wxCheckBox* m_pGrid = nullptr;
    wxRadioButton* m_pDiffTime = nullptr;
    wxRadioButton* m_pDiffClocks = nullptr;
    wxTextCtrl* m_pColumnWidth = nullptr;
    wxTextCtrl* m_pRowHeight = nullptr;
    wxCheckBox* m_pValues = nullptr;
    wxRadioButton* m_pMoveX = nullptr;
    wxRadioButton* m_pMoveY = nullptr;
    wxCheckBox* m_pClock = nullptr;
};

class CTAInsertSignalDlg : public wxDialog
{
public:
    enum EId
    {
        IDD = 785,
        ID_LIST = 1424,
    };
    CTAInsertSignalDlg(const CTASampleDisplayer& display, int position, wxWindow* parent);
    int GetPosition() const { return m_nPosition; }
    // The chosen signal indices, at most 12, in list order.
    const std::vector<int>& GetChosen() const { return m_chosen; }
    wxListBox* GetList() const { return m_pList; }

private:
    void onOk(wxCommandEvent&);
    const CTASampleDisplayer& m_display;
    int m_nPosition;
    wxListBox* m_pList = nullptr;
    std::vector<int> m_chosen;
};

class CTAGoToDlg : public wxDialog
{
public:
    enum EId
    {
        IDD = 832,
        ID_VALUE = 1000,
    };
    explicit CTAGoToDlg(wxWindow* parent);
    void SetRange(int minimum, int maximum)
    {
        m_nMin = minimum;
        m_nMax = maximum;
    }
    int GetValue() const { return m_nValue; }
    void SetValue(int value) { m_nValue = value; }
    wxTextCtrl* GetField() const { return m_pValue; }

    bool TransferDataToWindow() override;
    // The number must be an integer within the range; otherwise the
    // message says so and the dialog stays open.
    bool TransferDataFromWindow() override;

private:
    wxTextCtrl* m_pValue = nullptr;
    int m_nValue = 0;
    int m_nMin = 0;
    int m_nMax = 10;
};
