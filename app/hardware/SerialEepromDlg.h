// The Serial EEPROM dialog of the hardware panel: "&Dump" reads the first
// 64 bytes of the board's serial EEPROM into the chip's copy and shows all
// 128 bytes of the copy in a grid, two bytes a row. "&Program", "&Save" and
// "&Load" do nothing. Modeless: the constructor shows it.
#pragma once

#include "platform/Types.h"

#include <wx/dialog.h>

class CSerialEepromChip;
class wxGrid;

class CSerialEepromDlg : public wxDialog
{
public:
    enum
    {
        IDD = 503,
        IDC_GRID = 2537,
        IDC_DUMP = 1106,
        IDC_PROGRAM = 1105,
        IDC_SAVE = 1866,
        IDC_LOAD = 1867,
        IDC_EDIT1 = 1000,
        IDC_EDIT2 = 1009
    };
    static constexpr const char* kCaption = "Serial EEPROM";
    static constexpr int kRows = 64;

    CSerialEepromDlg(CSerialEepromChip& chip, wxWindow* parent);

    wxGrid* GetGrid() const { return m_grid; }
    // Reads the first 64 bytes and shows the copy.
    void OnDump();

private:
    // Row r (0 to 63): bytes 2r and 2r + 1 of the copy, two lower-case
    // hexadecimal digits each.
    void Fill();

    CSerialEepromChip& m_chip;
    wxGrid* m_grid = nullptr;
};
