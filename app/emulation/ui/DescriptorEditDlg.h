// CDescriptorEditDlg: the "Descriptor" dialog the editor panes of the Device
// Structure page open on their descriptor. It shows a copy of the
// descriptor in the descriptor grid and writes the copy back only on OK;
// Cancel leaves the descriptor as it was.
#pragma once

#include <memory>
#include <wx/dialog.h>

class CObject;
class CDescriptorGridCtrl;

class CDescriptorEditDlg : public wxDialog
{
public:
    enum : int
    {
        ID_GRID = 2971
    };

    explicit CDescriptorEditDlg(wxWindow* parent);
    ~CDescriptorEditDlg() override;

    // Remembers the descriptor (not owned) and shows a copy of it. A
    // device, qualifier, other-speed configuration, configuration,
    // alternate setting, endpoint or OTG descriptor is copied; any other
    // object is not, and OK then writes nothing back.
    void SetDescriptor(CObject* descriptor);
    CDescriptorGridCtrl* GetGrid() const { return m_pGrid; }
    // The copy shown (none for an object not handled).
    CObject* GetCopy() const { return m_copy.get(); }

private:
    void OnOK(wxCommandEvent& event);

    CDescriptorGridCtrl* m_pGrid = nullptr;
    CObject* m_pSource = nullptr;
    std::unique_ptr<CObject> m_copy;
};
