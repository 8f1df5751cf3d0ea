#include "app/shell/SystemSettingsDlg.h"

#include "app/controls/EscapeKey.h"

#include <wx/statbox.h>

CSystemSettingsDlg::CSystemSettingsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "System Settings", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // 453 x 306 dialog units, one group box "Static" at (129, 91), 90 x 82.
    SetClientSize(ConvertDialogToPixels(wxSize(453, 306)));
    new wxStaticBox(this, wxID_ANY, "Static", ConvertDialogToPixels(wxPoint(129, 91)),
                    ConvertDialogToPixels(wxSize(90, 82)));
    // No buttons: Escape and the close box end it.
    escapekey::CloseOnEscape(this);
    CentreOnParent();
}
