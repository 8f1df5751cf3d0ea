// CImportFromDeviceDlg: "Import From USB Device", the choice of one device
// of a scan (a hub and the devices behind it) to build the emulated device
// from. Each scanned device is a row with a check box; checking a row
// unchecks the others, and Import gives the address of the checked row
// (-1 when none is checked).
#pragma once

#include "app/emulation/DevEmFormRules.h"

#include <vector>
#include <wx/dialog.h>

class CUSBHubDev;
class wxCheckListBox;

class CImportFromDeviceDlg : public wxDialog
{
public:
    enum : int
    {
        ID_DEVICES = 1001
    };
    static constexpr const char* kTitle = "Import From USB Device";
    static constexpr const char* kText = "Please choose the device you want to import";

    CImportFromDeviceDlg(wxWindow* parent, const CUSBHubDev& tree);

    // The chosen device's address after Import; -1 when none was chosen.
    int GetChosenAddress() const { return m_nChosen; }
    wxCheckListBox* GetList() const { return m_pList; }

private:
    void onCheck(int row);
    void onImport();

    std::vector<devemform::SImportDeviceRow> m_rows;
    wxCheckListBox* m_pList = nullptr;
    int m_nChosen = -1;
};
