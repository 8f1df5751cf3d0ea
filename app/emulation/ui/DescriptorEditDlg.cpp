#include "app/emulation/ui/DescriptorEditDlg.h"

#include "app/descriptors/USBDescriptors.h"
#include "app/emulation/ui/DescriptorGridCtrl.h"

#include <wx/button.h>
#include <wx/sizer.h>

namespace {

// A new object of the descriptor's class holding the descriptor's fields;
// none for a class the dialog does not edit. An interface is not copied:
// its copy would carry alternate settings of its own, and writing it back
// would replace the ones the page's tree points at.
std::unique_ptr<CObject> CopyOf(CObject* source)
{
    if (auto* d = dynamic_cast<CUSBDesDev*>(source)) {
        auto copy = std::make_unique<CUSBDesDev>();
        *copy = *d;
        return copy;
    }
    if (auto* q = dynamic_cast<CUSBDesDevQualifier*>(source)) {
        auto copy = std::make_unique<CUSBDesDevQualifier>();
        *copy = *q;
        return copy;
    }
    if (auto* o = dynamic_cast<CUSBDesOtherSpeedCfg*>(source)) {
        auto copy = std::make_unique<CUSBDesOtherSpeedCfg>();
        static_cast<CUSBDesCfg&>(*copy) = *o;
        return copy;
    }
    if (auto* c = dynamic_cast<CUSBDesCfg*>(source)) {
        auto copy = std::make_unique<CUSBDesCfg>();
        *copy = *c;
        return copy;
    }
    if (auto* a = dynamic_cast<CUSBDesAlt*>(source)) {
        auto copy = std::make_unique<CUSBDesAlt>();
        *copy = *a;
        return copy;
    }
    if (auto* e = dynamic_cast<CUSBDesEP*>(source)) {
        auto copy = std::make_unique<CUSBDesEP>();
        copy->CopyFrom(*e);
        return copy;
    }
    if (auto* g = dynamic_cast<CUSBDesOTG*>(source)) {
        auto copy = std::make_unique<CUSBDesOTG>();
        *copy = *g;
        return copy;
    }
    return nullptr;
}

// Writes the copy's fields into the source (the fields only: the records
// below the source stay).
void WriteBack(CObject* source, const CObject* copy)
{
    if (auto* d = dynamic_cast<CUSBDesDev*>(source))
        *d = *static_cast<const CUSBDesDev*>(copy);
    else if (auto* q = dynamic_cast<CUSBDesDevQualifier*>(source))
        *q = *static_cast<const CUSBDesDevQualifier*>(copy);
    else if (auto* c = dynamic_cast<CUSBDesCfg*>(source))
        *c = *static_cast<const CUSBDesCfg*>(copy);
    else if (auto* a = dynamic_cast<CUSBDesAlt*>(source))
        *a = *static_cast<const CUSBDesAlt*>(copy);
    else if (auto* e = dynamic_cast<CUSBDesEP*>(source))
        e->CopyFrom(*static_cast<const CUSBDesEP*>(copy));
    else if (auto* g = dynamic_cast<CUSBDesOTG*>(source))
        *g = *static_cast<const CUSBDesOTG*>(copy);
}

} // namespace

CDescriptorEditDlg::CDescriptorEditDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Descriptor", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pGrid = new CDescriptorGridCtrl(this, ID_GRID, wxDefaultPosition, wxSize(620, 360));
    top->Add(m_pGrid, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CDescriptorEditDlg::OnOK, this, wxID_OK);
}

CDescriptorEditDlg::~CDescriptorEditDlg()
{
    // The grid lets go of the copy before it goes.
    if (m_pGrid)
        m_pGrid->SetDescriptor(nullptr);
}

void CDescriptorEditDlg::SetDescriptor(CObject* descriptor)
{
    m_pSource = descriptor;
    m_copy = CopyOf(descriptor);
    m_pGrid->SetDescriptor(m_copy.get());
    Fit();
}

void CDescriptorEditDlg::OnOK(wxCommandEvent&)
{
    if (m_copy && m_pSource) {
        m_pGrid->StoreAllFields();
        WriteBack(m_pSource, m_copy.get());
    }
    EndModal(wxID_OK);
}
