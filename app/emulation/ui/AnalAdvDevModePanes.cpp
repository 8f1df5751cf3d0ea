/*
 * Implements the editor panes that the page shows beside its tree, one for each kind of
 * descriptor. The page hands a pane its object through SetObject, fills the controls with
 * RefreshControls, and calls OnHidePane before it takes the pane away. Handlers write edits into
 * the object and then call markModified, which counts only while the document's tree is ready.
 * Controls are filled with ChangeValue, which sends no text event, so showing a value is not taken
 * for an edit. Panes hold plain pointers to objects they do not own, and their handlers do nothing
 * while the pointer is null.
 */
#include "app/emulation/ui/AnalAdvDevModePanes.h"

#include "app/controls/NumericEdit.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmTree.h"
#include "app/emulation/ui/AnalAdvDevModePage.h"
#include "app/emulation/ui/DescriptorEditDlg.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <cstdlib>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using namespace devemtree;

namespace {

using platform::wx::ToWx;

// A hexadecimal text as a number (0 for an empty or unreadable text).
unsigned long HexValue(const wxString& text)
{
    // Reading stops at the first character that is no hex digit, so "1A" gives 26 and "1G" gives
    // 1. The UTF-8 buffer is a temporary that lives until the end of this statement, long enough
    // for the call.
    return std::strtoul(text.utf8_str().data(), nullptr, 16);
}

// digits also limits the text length, which keeps the parsed value within its field: 2 digits
// reach at most FF and fit a BYTE, 4 reach FFFF and fit a WORD.
CNumericEdit* HexEdit(wxWindow* parent, int id, int digits, int width)
{
    auto* edit = new CNumericEdit(parent, id, "", wxDefaultPosition, wxSize(width, -1));
    edit->Initialize(2, digits);
    edit->SetMaxLength(static_cast<unsigned long>(digits));
    return edit;
}

// A label and its control on one row of a pane.
void AddRow(wxSizer* sizer, wxWindow* label, wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // One minimum width for the labels lines up the controls of a pane's rows.
    label->SetMinSize(wxSize(130, -1));
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxALL, 4);
}

} // namespace

// --- the base ---------------------------------------------------------------------------------

CDevEmPane::CDevEmPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc)
    : wxPanel(parent, wxID_ANY), m_pPage(page), m_pDoc(doc)
{
}

void CDevEmPane::relayout()
{
    m_pPage->RelayoutPanes();
    Layout();
}

// The page clears the ready flag while it swaps panes, so values stored or shown during the swap
// do not mark the document.
void CDevEmPane::markModified()
{
    if (m_pDoc && m_pDoc->IsTreeReady())
        m_pDoc->SetModifiedFlag(TRUE);
}

// Runs the dialog modally and returns true only for OK. Callers refresh their controls and mark
// the document only then.
bool CDevEmPane::editDescriptor(CObject* descriptor)
{
    CDescriptorEditDlg dialog(this);
    dialog.SetDescriptor(descriptor);
    return dialog.ShowModal() == wxID_OK;
}

// The row knows its descriptor only through the access functions a pane attaches, so one class
// serves device, configuration and alternate setting. The handlers capture this, so the row must
// stay at its address while its controls can send events.
CClassDescriptorRow::CClassDescriptorRow(CDevEmPane* pane, int checkId, int editId, const char* label,
                                         std::function<void()> changed)
    : m_changed(std::move(changed))
{
    m_pCheck = new wxCheckBox(pane, checkId, label);
    m_pEdit = HexEdit(pane, editId, 255, 300);
    m_pCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // Until a pane attaches a descriptor the access functions are empty and must not be
        // called.
        if (!m_access.enable)
            return;
        // The descriptor's state is flipped, not copied from the check box, and then read back for
        // the edit, so the edit follows what the descriptor holds. m_changed comes last because
        // its callback recounts the descriptors and needs the new state.
        m_access.enable(!m_access.enabled());
        m_pEdit->Enable(m_access.enabled());
        m_changed();
    });
    m_pEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_access.setText)
            return;
        m_access.setText(platform::wx::FromWx(m_pEdit->GetValue()));
        m_changed();
    });
}

// Shows what the descriptor holds now. Neither ChangeValue nor the check box's SetValue sends an
// event, so nothing is written back or marked as changed.
void CClassDescriptorRow::Refresh()
{
    if (!m_access.enabled)
        return;
    m_pEdit->ChangeValue(ToWx(m_access.text()));
    m_pCheck->SetValue(m_access.enabled());
    m_pEdit->Enable(m_access.enabled());
}

// --- device -----------------------------------------------------------------------------------

CAnalAdvDevModeDevicePane::CAnalAdvDevModeDevicePane(wxWindow* parent, CAnalAdvDevModePage* page,
                                                     CAnalAdvDevModeDoc* doc)
    : CDevEmPane(parent, page, doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The entries' positions serve as mode values in onMode and RefreshControls, so the order of
    // the texts matters.
    m_pMode = new wxChoice(this, ID_MODE);
    for (const char* text : kModeTexts)
        m_pMode->Append(text);
    AddRow(top, new wxStaticText(this, wxID_ANY, "Mode"), m_pMode);
    m_pAddressLabel = new wxStaticText(this, ID_ADDRESS_LABEL, "Device Address (Hex)");
    m_pAddress = HexEdit(this, ID_ADDRESS, 2, 60);
    // A placeholder until RefreshControls shows the address of a real device.
    m_pAddress->ChangeValue("02");
    AddRow(top, m_pAddressLabel, m_pAddress);
    m_pSpeed = new wxChoice(this, ID_SPEED);
    fillSpeeds();
    AddRow(top, new wxStaticText(this, wxID_ANY, "Speed"), m_pSpeed);
    m_pVendor = HexEdit(this, ID_VENDOR, 4, 80);
    AddRow(top, new wxStaticText(this, wxID_ANY, "Vendor ID (Hex)"), m_pVendor);
    m_pProduct = HexEdit(this, ID_PRODUCT, 4, 80);
    AddRow(top, new wxStaticText(this, wxID_ANY, "Product ID (Hex)"), m_pProduct);
    m_classRow = std::make_unique<CClassDescriptorRow>(this, ID_CLASS_CHECK, ID_CLASS_EDIT,
                                                       "Enable Device Class Descriptor (Hex)", [this] {
                                                           m_pPage->UpdateDescriptorCounts();
                                                           markModified();
                                                       });
    top->Add(m_classRow->GetCheck(), 0, wxALL, 4);
    top->Add(m_classRow->GetEdit(), 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    m_pDescriptorButton = new wxButton(this, ID_DEVICE_DESCRIPTOR, "Device Descriptor");
    top->Add(m_pDescriptorButton, 0, wxALL, 4);
    buildOtgSection(top);
    SetSizer(top);

    m_pMode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onMode(); });
    m_pSpeed->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onSpeed(); });
    m_pAddress->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onAddress(); });
    // Leaving the edit shows the address again as the device holds it, in two digits: a typed "5"
    // becomes "05". Skip lets the control do its own focus handling as well.
    m_pAddress->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        if (m_pDevice)
            m_pAddress->ChangeValue(ToWx(FormatString("%02X", m_pDevice->GetDeviceAddress())));
    });
    // Typing only marks the document. The ids reach the descriptor through storeIds, when an edit
    // loses the focus, the descriptor dialog opens or the pane is hidden.
    for (CNumericEdit* id : {m_pVendor, m_pProduct}) {
        id->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { markModified(); });
        id->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            storeIds();
        });
    }
    m_pDescriptorButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!m_pDevice)
            return;
        // The typed ids are stored first so that the dialog opens on them. After OK the controls
        // are refreshed, since the dialog may have changed the same ids.
        storeIds();
        RefreshControls();
        if (editDescriptor(m_pDevice->GetDeviceDescriptor())) {
            RefreshControls();
            markModified();
        }
    });
}

// Builds the OTG group once and leaves it hidden; refreshOtgSection decides for each device what
// is shown. It must run after m_classRow and the other rows are added, as the group goes to the
// end of the sizer.
void CAnalAdvDevModeDevicePane::buildOtgSection(wxSizer* top)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "OTG");
    wxStaticBox* box = group->GetStaticBox();
    box->SetId(ID_OTG_GROUP);
    // The device type follows the project; the pane only shows it.
    auto* peripheral = new wxRadioButton(box, ID_PERIPHERAL_ONLY, "Peripheral-only", wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP);
    auto* dualRole = new wxRadioButton(box, ID_DUAL_ROLE, "OTG Dual-Role Device");
    peripheral->Disable();
    dualRole->Disable();
    auto* types = new wxBoxSizer(wxHORIZONTAL);
    types->Add(peripheral, 0, wxRIGHT, 8);
    types->Add(dualRole, 0);
    group->Add(types, 0, wxALL, 3);
    auto* hnp = new wxCheckBox(box, ID_HNP, "HNP Support");
    group->Add(hnp, 0, wxALL, 3);

    auto* aGroup = new wxStaticBoxSizer(wxVERTICAL, box, "A-Device");
    aGroup->GetStaticBox()->SetId(ID_A_DEVICE_GROUP);
    auto* srpA = new wxCheckBox(aGroup->GetStaticBox(), ID_SRP_A, "SRP Support");
    aGroup->Add(srpA, 0, wxALL, 3);
    auto* respondTo = new wxStaticText(aGroup->GetStaticBox(), ID_RESPOND_TO, "Respond To");
    auto* dataLine = new wxRadioButton(aGroup->GetStaticBox(), ID_DATA_LINE_PULSING, "Data Line Pulsing",
                                       wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* vbus = new wxRadioButton(aGroup->GetStaticBox(), ID_VBUS_PULSING, "VBUS Pulsing");
    auto* respondRow = new wxBoxSizer(wxHORIZONTAL);
    respondRow->Add(respondTo, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    respondRow->Add(dataLine, 0, wxRIGHT, 6);
    respondRow->Add(vbus, 0);
    aGroup->Add(respondRow, 0, wxALL, 3);
    group->Add(aGroup, 0, wxEXPAND | wxALL, 3);

    auto* bGroup = new wxStaticBoxSizer(wxVERTICAL, box, "B-Device");
    bGroup->GetStaticBox()->SetId(ID_B_DEVICE_GROUP);
    auto* srpB = new wxCheckBox(bGroup->GetStaticBox(), ID_SRP_B, "SRP Support");
    bGroup->Add(srpB, 0, wxALL, 3);
    group->Add(bGroup, 0, wxEXPAND | wxALL, 3);

    auto* otgButton = new wxButton(box, ID_OTG_DESCRIPTOR, "OTG Descriptor");
    group->Add(otgButton, 0, wxALL, 3);
    top->Add(group, 0, wxEXPAND | wxALL, 4);

    m_pOtgSizer = group;
    m_pADeviceSizer = aGroup;
    // The group itself stays enabled: its SRP check is what enables the
    // rest.
    m_aDeviceWindows = {respondTo, dataLine, vbus};
    // The group must already be in the top sizer for Hide to find it. The recursive flag takes the
    // nested A-Device and B-Device groups along.
    top->Hide(group, true);

    // Binds a check box to one attribute bit of the OTG descriptor. The inner handler copies check
    // and bit, because it outlives this function and its local variables.
    auto attribute = [this](wxCheckBox* check, int bit) {
        check->Bind(wxEVT_CHECKBOX, [this, check, bit](wxCommandEvent&) {
            if (!m_pDevice)
                return;
            SetOtgAttribute(*m_pDevice, bit, check->GetValue());
            markModified();
        });
    };
    // Bit 0 is SRP support and bit 1 is HNP support.
    attribute(srpB, 0);
    attribute(hnp, 1);
    srpA->Bind(wxEVT_CHECKBOX, [this, srpA](wxCommandEvent&) {
        if (!m_pDevice)
            return;
        // The A-device's SRP setting is kept as an option of the device, not as an attribute bit.
        // The section is refreshed because this option decides whether the Respond To controls are
        // enabled.
        m_pDevice->SetOtgOption(srpA->GetValue() ? 1 : 0);
        refreshOtgSection();
        markModified();
    });
    // Both buttons share one handler that asks the VBUS button alone: 1 stands for VBUS pulsing, 0
    // for data line pulsing. refreshOtgSection reads respondTo the same way.
    for (wxRadioButton* radio : {dataLine, vbus})
        radio->Bind(wxEVT_RADIOBUTTON, [this, vbus](wxCommandEvent&) {
            if (!m_pDevice)
                return;
            m_pDevice->GetOTGDescriptor()->SetValue(vbus->GetValue() ? 1 : 0);
            markModified();
        });
    otgButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!m_pDevice)
            return;
        RefreshControls();
        if (editDescriptor(m_pDevice->GetOTGDescriptor())) {
            RefreshControls();
            markModified();
        }
    });
}

// Lets PrepareOtgSection work out the state from the emulation kind and the device, then applies
// it to the controls. m_pDevice must be set, since it is dereferenced without a check; the callers
// see to that.
void CAnalAdvDevModeDevicePane::refreshOtgSection()
{
    const SOtgSection section = PrepareOtgSection(m_pDoc ? m_pDoc->GetEmulationKind() : 0, *m_pDevice);
    GetSizer()->Show(m_pOtgSizer, section.shown, true);
    // The layout is redone even when the section is hidden, because the section may have been
    // visible for the previous device.
    if (!section.shown) {
        relayout();
        return;
    }
    // Setting one radio button clears the other of its group, so only the wanted one is looked up.
    // FindWindow searches nested children too, which is how it reaches controls inside the boxes.
    static_cast<wxRadioButton*>(FindWindow(section.deviceType == 1 ? ID_DUAL_ROLE : ID_PERIPHERAL_ONLY))
        ->SetValue(true);
    static_cast<wxCheckBox*>(FindWindow(ID_HNP))->SetValue(section.hnp);
    static_cast<wxCheckBox*>(FindWindow(ID_SRP_B))->SetValue(section.srpB);
    static_cast<wxCheckBox*>(FindWindow(ID_SRP_A))->SetValue(section.srpA);
    static_cast<wxRadioButton*>(FindWindow(section.respondTo == 1 ? ID_VBUS_PULSING : ID_DATA_LINE_PULSING))
        ->SetValue(true);
    // Has to follow the recursive Show above, which makes the A-Device group visible again along
    // with everything else in the section.
    m_pOtgSizer->Show(m_pADeviceSizer, section.aDeviceShown, true);
    for (wxWindow* window : m_aDeviceWindows)
        window->Enable(section.aDeviceEnabled);
    relayout();
}

// The entries depend on the emulation kind, so a position says nothing about the speed. The speed
// code is therefore stored as the entry's client data, as a number in a pointer that is never
// followed.
void CAnalAdvDevModeDevicePane::fillSpeeds()
{
    m_pSpeed->Clear();
    for (const SSpeedChoice& choice : SpeedChoices(m_pDoc ? m_pDoc->GetEmulationKind() : 0))
        m_pSpeed->Append(choice.text, reinterpret_cast<void*>(static_cast<intptr_t>(choice.speed)));
}

// A null or differently typed object clears the pointer and returns false. The page uses
// SetObject(nullptr) in this way to detach a pane. The other panes' SetObject methods work alike.
bool CAnalAdvDevModeDevicePane::SetObject(CObject* object)
{
    auto* device = dynamic_cast<CUSBDev*>(object);
    m_pDevice = device;
    return device != nullptr;
}

// Selects the entry whose client data equals the device's speed. If the entries carried the codes
// 3, 0 and 1, a single device of speed 1 would select position 2. A pair, or a speed without an
// entry, selects the first one.
void CAnalAdvDevModeDevicePane::selectSpeed()
{
    int selection = 0;
    if (!m_bPair)
        for (unsigned n = 0; n < m_pSpeed->GetCount(); ++n)
            if (reinterpret_cast<intptr_t>(m_pSpeed->GetClientData(n)) == m_pDevice->GetDeviceSpeed())
                selection = static_cast<int>(n);
    m_pSpeed->SetSelection(selection);
}

void CAnalAdvDevModeDevicePane::RefreshControls()
{
    if (!m_pDevice)
        return;
    // Must be set before selectSpeed, which reads it.
    m_bPair = m_pDevice->GetDeviceType() != 0;
    // Every mode other than 1 is shown as mode 0, in which the address cannot be edited.
    const int mode = m_pDevice->GetDeviceMode() == 1 ? 1 : 0;
    m_pMode->SetSelection(mode);
    m_pAddress->Enable(mode != 0);
    m_pAddressLabel->Enable(mode != 0);
    selectSpeed();
    m_pAddress->ChangeValue(ToWx(FormatString("%02X", m_pDevice->GetDeviceAddress())));
    CUSBDesDev* descriptor = m_pDevice->GetDeviceDescriptor();
    m_pVendor->ChangeValue(ToWx(FormatString("%04X", descriptor->GetVendorId())));
    m_pProduct->ChangeValue(ToWx(FormatString("%04X", descriptor->GetProductId())));
    // The functions capture the current device's descriptor, so the row has to be attached again
    // for each new device, and before Refresh, which reads through them.
    m_classRow->Attach({[descriptor] { return descriptor->IsClassDescriptorEnabled() != FALSE; },
                        [descriptor](bool on) { descriptor->EnableClassDescriptor(on ? TRUE : FALSE); },
                        [descriptor] { return descriptor->GetClassDescriptorText(); },
                        [descriptor](const CString& text) { descriptor->SetClassDescriptorText(text); }});
    m_classRow->Refresh();
    refreshOtgSection();
}

// The ids are stored first, so that the copy to the twin includes them.
void CAnalAdvDevModeDevicePane::OnHidePane()
{
    storeIds();
    twinCopy();
}

// CopyToTwin returning true shows that the device has a twin, so the pane treats it as one half of
// a pair from then on.
void CAnalAdvDevModeDevicePane::twinCopy()
{
    if (m_pDevice && m_pDoc && CopyToTwin(*m_pDoc, *m_pDevice))
        m_bPair = true;
}

void CAnalAdvDevModeDevicePane::onMode()
{
    if (!m_pDevice)
        return;
    // No selection, which wx reports as -1, also counts as mode 0.
    const int mode = m_pMode->GetSelection() == 1 ? 1 : 0;
    m_pAddress->Enable(mode != 0);
    m_pAddressLabel->Enable(mode != 0);
    m_pDevice->SetDeviceMode(static_cast<BYTE>(mode));
    markModified();
}

// Changing the speed does not convert the device: after a confirmation, the page builds the
// default device for the new speed. During that call SetObject replaces m_pDevice, so a pointer to
// the old device must not be kept across it.
void CAnalAdvDevModeDevicePane::onSpeed()
{
    if (!m_pDevice)
        return;
    if (m_pDoc) {
        if (AfxMessageBox(kSwitchSpeedQuestion, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) {
            // The choice already shows the new entry, so a refusal has to put back the one that
            // matches the device.
            selectSpeed();
            return;
        }
        m_pDoc->SetModifiedFlag(TRUE);
    }
    const int speed =
        static_cast<int>(reinterpret_cast<intptr_t>(m_pSpeed->GetClientData(static_cast<unsigned>(m_pSpeed->GetSelection()))));
    // The page rebuilds the tree and shows this pane again on the new
    // device.
    m_pPage->BuildDefaultTree(speed);
    // An OTG project's host program runs at the device's speed: the
    // traffic page shows it again.
    if (m_pDoc && m_pDoc->GetEmulationKind() == CAnalAdvDevModeDoc::KindOtg) {
        // Code 3 is stored as 1 and the other codes pass unchanged, for example 2 as 2.
        m_pDoc->GetSettings().SetExerciserSpeed(static_cast<BYTE>(speed == 3 ? 1 : speed));
        // The cast gives null when the page sits in another kind of parent, and the refresh is
        // then skipped.
        if (auto* sheet = dynamic_cast<CAnalAdvDevModeSheet*>(m_pPage->GetParent()))
            sheet->RefreshTrafficEditor();
    }
}

// Runs on each change of the text, so typing "1A" sets 01 and then 1A, and an emptied edit sets 0.
// The text is left alone while typing; the focus handler tidies it up.
void CAnalAdvDevModeDevicePane::onAddress()
{
    if (!m_pDevice)
        return;
    m_pDevice->SetDeviceAddress(static_cast<BYTE>(HexValue(m_pAddress->GetValue())));
    twinCopy();
    markModified();
}

// An empty edit stores 0. Calling this more than once is harmless, since it writes what the edits
// show.
void CAnalAdvDevModeDevicePane::storeIds()
{
    if (!m_pDevice)
        return;
    CUSBDesDev* descriptor = m_pDevice->GetDeviceDescriptor();
    descriptor->SetVendorId(static_cast<WORD>(HexValue(m_pVendor->GetValue())));
    descriptor->SetProductId(static_cast<WORD>(HexValue(m_pProduct->GetValue())));
}

// --- configuration ----------------------------------------------------------------------------

CAnalAdvDevModeConfigPane::CAnalAdvDevModeConfigPane(wxWindow* parent, CAnalAdvDevModePage* page,
                                                     CAnalAdvDevModeDoc* doc)
    : CDevEmPane(parent, page, doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pValue = HexEdit(this, ID_VALUE, 2, 60);
    AddRow(top, new wxStaticText(this, wxID_ANY, "Configuration Value"), m_pValue);
    m_classRow = std::make_unique<CClassDescriptorRow>(this, ID_CLASS_CHECK, ID_CLASS_EDIT,
                                                       "Enable Configuration Class Descriptor (Hex)", [this] {
                                                           m_pPage->UpdateDescriptorCounts();
                                                           markModified();
                                                       });
    top->Add(m_classRow->GetCheck(), 0, wxALL, 4);
    top->Add(m_classRow->GetEdit(), 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    auto* button = new wxButton(this, ID_DESCRIPTOR, "Configuration Descriptor");
    top->Add(button, 0, wxALL, 4);
    SetSizer(top);
    m_pValue->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onValue(); });
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!m_pConfiguration)
            return;
        if (editDescriptor(m_pConfiguration)) {
            // The dialog may have changed the configuration value, which the tree label may show,
            // so the node is relabelled in the model and ShowLabel copies the text to the tree.
            RefreshControls();
            m_pPage->UpdateDescriptorCounts();
            if (CDevEmTree::SNode* node = m_pPage->GetModel().Find(m_pConfiguration)) {
                m_pPage->GetModel().Relabel(node);
                m_pPage->ShowLabel(node);
            }
            markModified();
        }
    });
}

bool CAnalAdvDevModeConfigPane::SetObject(CObject* object)
{
    auto* configuration = dynamic_cast<CUSBDesCfg*>(object);
    m_pConfiguration = configuration;
    return configuration != nullptr;
}

void CAnalAdvDevModeConfigPane::RefreshControls()
{
    if (!m_pConfiguration)
        return;
    CUSBDesCfg* configuration = m_pConfiguration;
    // Byte 5 of a USB configuration descriptor is bConfigurationValue, the number the host uses to
    // select the configuration.
    m_pValue->ChangeValue(ToWx(FormatString("%02X", configuration->GetBytes()[5])));
    m_classRow->Attach({[configuration] { return configuration->IsClassDescriptorEnabled() != FALSE; },
                        [configuration](bool on) { configuration->EnableClassDescriptor(on ? TRUE : FALSE); },
                        [configuration] { return configuration->GetClassDescriptorText(); },
                        [configuration](const CString& text) { configuration->SetClassDescriptorText(text); }});
    m_classRow->Refresh();
}

// Checks and stores the value on each change of the text, so an invalid digit is reported while
// typing.
void CAnalAdvDevModeConfigPane::onValue()
{
    if (!m_pConfiguration)
        return;
    const wxString text = m_pValue->GetValue();
    // An emptied edit waits for the next digit.
    if (text.IsEmpty())
        return;
    const unsigned long value = HexValue(text);
    if (!IsConfigurationValue(static_cast<long>(value))) {
        AfxMessageBox(kConfigurationValueRange, MB_OK);
        const BYTE stored = m_pConfiguration->GetBytes()[5];
        // A rejected entry goes back to the stored value: with 2 stored, the edit shows "02"
        // again. If the stored byte is itself outside 1 to 3, say 9, it is set to 1 first, so the
        // edit shows "01". ChangeValue sends no event, so this does not run the handler again.
        if (stored == 0 || stored > 3)
            m_pConfiguration->SetFieldValue(5, 1);
        m_pValue->ChangeValue(ToWx(FormatString("%02X", m_pConfiguration->GetBytes()[5])));
        return;
    }
    m_pConfiguration->SetFieldValue(5, static_cast<DWORD>(value));
    if (CDevEmTree::SNode* node = m_pPage->GetModel().Find(m_pConfiguration)) {
        m_pPage->GetModel().Relabel(node);
        m_pPage->ShowLabel(node);
    }
    markModified();
}

// --- interface --------------------------------------------------------------------------------

CAnalAdvDevModeInterfacePane::CAnalAdvDevModeInterfacePane(wxWindow* parent, CAnalAdvDevModePage* page,
                                                           CAnalAdvDevModeDoc* doc)
    : CDevEmPane(parent, page, doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The entries are the numbers 0 and 1 in order, so position and interface number agree.
    m_pIndex = new wxChoice(this, ID_INDEX);
    for (int n = 0; n < 2; ++n)
        m_pIndex->Append(wxString::Format("%d", n));
    AddRow(top, new wxStaticText(this, wxID_ANY, "Interface Index"), m_pIndex);
    SetSizer(top);
    m_pIndex->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onIndex(); });
}

bool CAnalAdvDevModeInterfacePane::SetObject(CObject* object)
{
    auto* itf = dynamic_cast<CUSBDesInt*>(object);
    m_pInterface = itf;
    return itf != nullptr;
}

void CAnalAdvDevModeInterfacePane::RefreshControls()
{
    // The interface number is read from the first alternate setting, so an interface without one
    // leaves the pane as it is.
    if (!m_pInterface || !m_pInterface->GetAlternate(0))
        return;
    const int number = m_pInterface->GetAlternate(0)->GetInterfaceNumber();
    if (number < static_cast<int>(m_pIndex->GetCount()))
        m_pIndex->SetSelection(number);
    // The number may have changed since the label was made, so the node's label is written anew
    // before the tree shows it.
    if (CDevEmTree::SNode* node = m_pPage->GetModel().Find(m_pInterface)) {
        node->label = InterfaceLabel(number);
        m_pPage->ShowLabel(node);
    }
}

void CAnalAdvDevModeInterfacePane::OnHidePane()
{
    if (!m_pInterface || m_pIndex->GetSelection() < 0)
        return;
    for (int a = 0; a < m_pInterface->GetAlternateCount(); ++a)
        m_pInterface->GetAlternate(a)->SetFieldValue(3, static_cast<DWORD>(m_pIndex->GetSelection()));
}

void CAnalAdvDevModeInterfacePane::onIndex()
{
    CDevEmTree::SNode* node = m_pInterface ? m_pPage->GetModel().Find(m_pInterface) : nullptr;
    if (!node)
        return;
    const int number = std::atoi(m_pIndex->GetStringSelection().utf8_str().data());
    // A number already in use is allowed if the user confirms it. On No, RefreshControls puts back
    // the selection that matches the interface.
    if (m_pPage->GetModel().IsInterfaceNumberUsed(node, number)) {
        const CString question = FormatString(kDuplicateInterface, number);
        if (platform::ShowMessageBox(question.c_str(), "Warning", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            RefreshControls();
            return;
        }
    }
    // The model changes the interface first; ShowLabel then takes the text from the node.
    m_pPage->GetModel().SetInterfaceNumber(node, number);
    m_pPage->ShowLabel(node);
    markModified();
}

// --- alternate setting ------------------------------------------------------------------------

CAnalAdvDevModeAltPane::CAnalAdvDevModeAltPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc)
    : CDevEmPane(parent, page, doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_classRow = std::make_unique<CClassDescriptorRow>(this, ID_CLASS_CHECK, ID_CLASS_EDIT,
                                                       "Enable Alternative Class Descriptor (Hex)", [this] {
                                                           m_pPage->UpdateDescriptorCounts();
                                                           markModified();
                                                       });
    top->Add(m_classRow->GetCheck(), 0, wxALL, 4);
    top->Add(m_classRow->GetEdit(), 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    auto* button = new wxButton(this, ID_DESCRIPTOR, "Alternative Descriptor");
    top->Add(button, 0, wxALL, 4);
    SetSizer(top);
    button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The dialog opens only with an alternate setting attached. After OK the class row is read
        // again, and the counts are redone because the edit may have changed them.
        if (m_pAlternate && editDescriptor(m_pAlternate)) {
            RefreshControls();
            m_pPage->UpdateDescriptorCounts();
            markModified();
        }
    });
}

bool CAnalAdvDevModeAltPane::SetObject(CObject* object)
{
    auto* alternate = dynamic_cast<CUSBDesAlt*>(object);
    m_pAlternate = alternate;
    return alternate != nullptr;
}

void CAnalAdvDevModeAltPane::RefreshControls()
{
    if (!m_pAlternate)
        return;
    CUSBDesAlt* alternate = m_pAlternate;
    // As in the other panes, the functions are bound to the object shown now and must be attached
    // before Refresh.
    m_classRow->Attach({[alternate] { return alternate->IsClassDescriptorEnabled() != FALSE; },
                        [alternate](bool on) { alternate->EnableClassDescriptor(on ? TRUE : FALSE); },
                        [alternate] { return alternate->GetClassDescriptorText(); },
                        [alternate](const CString& text) { alternate->SetClassDescriptorText(text); }});
    m_classRow->Refresh();
}

// --- device qualifier and other-speed configuration -------------------------------------------

CDevEmDescriptorPane::CDevEmDescriptorPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc,
                                           int buttonId, const char* label)
    : CDevEmPane(parent, page, doc)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pButton = new wxButton(this, buttonId, label);
    top->Add(m_pButton, 0, wxALL, 4);
    SetSizer(top);
    // The pane shows no values of its own, so after OK there is nothing to refresh and the
    // document is only marked. m_pDescriptor is set by the derived class's SetObject.
    m_pButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_pDescriptor && editDescriptor(m_pDescriptor))
            markModified();
    });
}

CAnalAdvDevModeQualifierPane::CAnalAdvDevModeQualifierPane(wxWindow* parent, CAnalAdvDevModePage* page,
                                                           CAnalAdvDevModeDoc* doc)
    : CDevEmDescriptorPane(parent, page, doc, ID_DESCRIPTOR, "Device Qualifier Descriptor")
{
}

// Accepts only a qualifier, so the shared button handler in the base class cannot open the dialog
// on another kind of descriptor.
bool CAnalAdvDevModeQualifierPane::SetObject(CObject* object)
{
    auto* qualifier = dynamic_cast<CUSBDesDevQualifier*>(object);
    m_pDescriptor = qualifier;
    return qualifier != nullptr;
}

CAnalAdvDevModeOtherSpeedPane::CAnalAdvDevModeOtherSpeedPane(wxWindow* parent, CAnalAdvDevModePage* page,
                                                             CAnalAdvDevModeDoc* doc)
    : CDevEmDescriptorPane(parent, page, doc, ID_DESCRIPTOR, "Other Speed Configuration Descriptor")
{
}

// Differs from the qualifier pane in the accepted type alone; the button and the dialog come from
// the base class.
bool CAnalAdvDevModeOtherSpeedPane::SetObject(CObject* object)
{
    auto* otherSpeed = dynamic_cast<CUSBDesOtherSpeedCfg*>(object);
    m_pDescriptor = otherSpeed;
    return otherSpeed != nullptr;
}
