// The timing window's print dialog: the toolkit's print dialog with the
// selection offered, which prints the stretch between the X and Y cursors.
// The toolkit's GTK printer does not ask GTK's dialog for its "Selection"
// choice; the dialog is given it when it comes on screen, and the choice is
// read back from the print job's settings. GTK's dialog keeps its own texts
// for the range choices, so every mode shows the standard texts; the popup
// shown before the dialog says what the selection means.
#pragma once

#include <wx/cmndata.h>
#include <wx/print.h>

#include <functional>

class wxWindow;

class CTAPrintDialog
{
public:
    // 1: one tab whose selection is the stretch between the cursors; 2: all
    // printable tabs or the current one. The timing view sets no mode.
    enum EMode
    {
        ModeStandard = 0,
        ModeCursors = 1,
        ModeTabs = 2,
    };

    explicit CTAPrintDialog(wxWindow* parent, int mode = ModeStandard);
    int GetMode() const { return m_nMode; }
    wxPrintDialogData& GetData() { return m_data; }
    // The user chose the selection (while the job runs, once the dialog
    // was answered, and after).
    bool IsSelection();

    // Shows the dialog and prints the pages; false when cancelled or
    // failed. The printout asks IsSelection while it paginates.
    bool Print(wxPrintout& printout);

private:
    wxWindow* m_pParent;
    int m_nMode;
    wxPrintDialogData m_data;
    bool m_bSelection = false;
};
