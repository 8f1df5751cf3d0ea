// The System Settings dialog: an empty dialog, closed with Escape or its
// close box only. The main frame opens it on its service key.
#pragma once

#include <wx/dialog.h>

class CSystemSettingsDlg : public wxDialog
{
public:
    explicit CSystemSettingsDlg(wxWindow* parent);

    // The group box keeps its own place: a dialog with one child would
    // otherwise stretch it over its whole client area.
    bool Layout() override { return true; }
};
