// The "Advanced Refresh Dialog": which part of a program is laid out in
// time again, and whether every token packet takes a new device address or
// endpoint. The caller sets the counts, the selection and the X cursor,
// shows it and reads the choices after OK.
#pragma once

#include "app/exerciser/ExrDialogRules.h"
#include "platform/Types.h"

#include <array>
#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxTextCtrl;

class CAdvancedRefreshDlg : public wxDialog
{
public:
    static constexpr const char* kCaption = "Advanced Refresh Dialog";
    enum Control
    {
        IdAddress = 1000,
        IdStartNumber = 1001,
        IdEndNumber = 1002,
        IdEndpoint = 1003,
        IdStartPosition = 1052,
        IdEndPosition = 1053,
        IdStartKind = 1054,
        IdEndKind = 1055,
        IdAll = 2928,
        IdByPosition = 1250,
        IdByNumber = 1251,
        IdSelected = 1252,
        IdRefreshTiming = 3140,
        IdChangeAddresses = 3141,
        IdChangeEndpoints = 3142
    };
    // Modes: 0 a host program, 1 a device-emulation command page, 2 a
    // device-emulation program.
    explicit CAdvancedRefreshDlg(wxWindow* parent);

    void SetItemCount(int kind, int n)
    {
        if (kind >= 0 && kind < 5)
            m_counts[kind] = n;
    }
    void SetSelectionCount(int n) { m_nSelectionCount = n; }
    void SetXCursorValid(bool valid) { m_bXCursorValid = valid; }
    void SetMode(int mode) { m_nMode = mode; }

    bool TransferDataToWindow() override;
    // Reads the controls into the members; false when a number is not one.
    bool ReadControls();

    int m_nRange = exrdialogs::RangeAll;
    int m_nStartKind = exrdialogs::kKindTransfer;
    int m_nEndKind = exrdialogs::kKindTransfer;
    int m_nStartPosition = exrdialogs::kProgramEnd;
    int m_nEndPosition = exrdialogs::kProgramEnd;
    DWORD m_nStartNumber = 0;
    DWORD m_nEndNumber = 0;
    BOOL m_bRefreshTiming = FALSE;
    BOOL m_bChangeAddresses = FALSE;
    BOOL m_bChangeEndpoints = FALSE;
    int m_nAddress = 0;
    int m_nEndpoint = 0;

private:
    void onOk(wxCommandEvent& event);
    void enableValueEdits();

    std::array<int, 5> m_counts{};
    int m_nSelectionCount = 0;
    bool m_bXCursorValid = false;
    int m_nMode = 0;
    wxRadioButton* m_range[4] = {};
    wxChoice* m_startPosition = nullptr;
    wxChoice* m_endPosition = nullptr;
    wxChoice* m_startKind = nullptr;
    wxChoice* m_endKind = nullptr;
    wxTextCtrl* m_startNumber = nullptr;
    wxTextCtrl* m_endNumber = nullptr;
    wxCheckBox* m_refreshTiming = nullptr;
    wxCheckBox* m_changeAddresses = nullptr;
    wxCheckBox* m_changeEndpoints = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxTextCtrl* m_endpoint = nullptr;
};
