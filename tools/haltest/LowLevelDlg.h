// "Brenlow Program": the low-level dialog on a board's connection object.
// Its work is CLowLevel's (LowLevel.h); the window moves the fields to and
// from its controls around every command and asks for the files.
#pragma once

#include "tools/haltest/LowLevel.h"

#include <wx/dialog.h>

class wxListBox;

namespace brenlow {

enum LowLevelControl : int
{
    kIdLowStatus = 1005,
    kIdRead = 1006,
    kIdWrite = 1007,
    kIdData = 1008,
    kIdSize = 1009,
    kIdMacButton = 1010,
    kIdMac = 1011,
    kIdReadSeeprom = 1012,
    kIdWriteSeeprom = 1013,
    kIdSeeprom = 1014,
    kIdBoardIdButton = 1015,
    kIdBoardId = 1016,
    kIdPidButton = 1017,
    kIdPid = 1018,
    kIdHistory = 1046,
    kIdDumpToFile = 1071,
    kIdDumpPath = 1072,
    kIdDumpBrowse = 1073,
    kIdWriteFromFile = 1074,
    kIdWritePath = 1075,
    kIdWriteBrowse = 1076,
    kIdBinary = 1077,
    kIdText = 1078,
    kIdAutoRun = 1079,
    kIdSeepromFields = 1080,
};

class CLowLevelDlg : public wxDialog
{
public:
    CLowLevelDlg(wxWindow* parent, CVantrel& hal);

    CLowLevel& Model() { return m_model; }

private:
    // The controls' texts and flags into the fields, and back.
    void FromControls();
    void ToControls();
    // A command between the two exchanges.
    void Run(void (CLowLevel::*command)());
    void OnDataChanged(wxCommandEvent&);
    void OnHistoryDoubleClick(wxCommandEvent&);
    void OnBrowse(wxCommandEvent& event);
    void OnSeepromFields(wxCommandEvent&);

    CLowLevel m_model;
    wxListBox* m_history = nullptr;
};

} // namespace brenlow
