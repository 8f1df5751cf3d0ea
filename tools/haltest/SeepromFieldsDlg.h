// "SEEPROM Fields": the named fields of a board's serial EEPROM record,
// four of them editable. Its work is CEepromFields's (EepromFields.h).
#pragma once

#include "tools/haltest/EepromFields.h"

#include <wx/dialog.h>

namespace brenlow {

enum SeepromFieldControl : int
{
    kIdFieldBoardId = 1016,
    kIdFieldProductId = 1018,
    kIdFieldMcs = 1082,
    kIdFieldBanks = 1083,
    kIdFieldTcp = 1084,
    kIdFieldUdp = 1085,
    kIdUpdate = 1086,
    kIdFieldVelDb = 1087,
};

class CSeepromFieldsDlg : public wxDialog
{
public:
    // Reads the record afresh from the board.
    CSeepromFieldsDlg(wxWindow* parent, CVantrel& hal);

    CEepromFields& Model() { return m_model; }

private:
    void OnUpdate(wxCommandEvent&);

    CEepromFields m_model;
};

} // namespace brenlow
