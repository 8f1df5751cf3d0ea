// The Device Selection Dialog: the port kinds to search as radios, and the
// link to the newest software when the program gives its address. OK hands
// the choice to the selection's logic (DeviceSelection.h), which closes the
// dialog once every chosen device is prepared and otherwise leaves it open
// for another try.
#pragma once

#include "devselect/DeviceSelection.h"

#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/radiobut.h>

namespace devselect {

class CDeviceSelectionDlg : public wxDialog
{
public:
    // Control ids of the radios, in the selection's radio order.
    static constexpr int kRadioIds[CDeviceSelection::kRadioCount] = {24003, 24014, 24004, 24005, 24006, 24021, 24007};
    static constexpr int kLinkId = 24039;

    CDeviceSelectionDlg(wxWindow* parent, CDeviceSelection& selection, ISelectionUi& ui);

    wxRadioButton* GetRadio(int radio) const { return m_radios[radio]; }
    // The download link; null when no download address was given.
    wxHyperlinkCtrl* GetLink() const { return m_link; }
    // The radio checked now.
    int CheckedRadio() const;

private:
    void OnOK();

    CDeviceSelection& m_selection;
    ISelectionUi& m_ui;
    wxRadioButton* m_radios[CDeviceSelection::kRadioCount] = {};
    wxHyperlinkCtrl* m_link = nullptr;
};

} // namespace devselect
