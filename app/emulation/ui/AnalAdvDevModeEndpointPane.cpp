/*
 * Edits one endpoint descriptor: RefreshControls copies the endpoint into the controls, and the
 * handlers write changes straight back and mark the document modified. SetObject chooses the
 * endpoint and RefreshControls must follow it, since the class descriptor row stays bound to the
 * endpoint it was last attached to. applyControlStates greys, hides or relabels controls by
 * transfer type, direction, speed, handshake, loop back and emulation kind, so handlers that
 * change one of these store it first and then call it. m_bInitialised keeps the text handlers
 * quiet during a refill. Number and direction together form the address, which is checked against
 * the other endpoints through the page's model.
 */
#include "app/emulation/ui/AnalAdvDevModeEndpointPane.h"

#include "app/controls/CheckControls.h"
#include "app/controls/NumericEdit.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/ui/AnalAdvDevModePage.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <cstdint>
#include <cstdlib>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>

using namespace devemendpoint;

namespace {

constexpr int kDecimal = 0;

long NumberOf(const wxString& text)
{
    // strtol stops at the first character that is not a digit: "12x" gives 12 and an empty edit
    // gives 0. The range checks in onValues rely on that 0.
    return std::strtol(text.utf8_str().data(), nullptr, 10);
}

CNumericEdit* DecimalEdit(wxWindow* parent, int id, int digits, int width)
{
    auto* edit = new CNumericEdit(parent, id, "", wxDefaultPosition, wxSize(width, -1));
    edit->Initialize(kDecimal, digits);
    return edit;
}

} // namespace

CEndpointDataDlg::CEndpointDataDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Data")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The button carries wxID_CANCEL, so the dialog's default handling closes it, and Escape does
    // the same, with no handler here.
    top->Add(new wxButton(this, wxID_CANCEL, "&Close"), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
}

CAnalAdvDevModeEndpointPane::CAnalAdvDevModeEndpointPane(wxWindow* parent, CAnalAdvDevModePage* page,
                                                         CAnalAdvDevModeDoc* doc)
    : CDevEmPane(parent, page, doc)
{
    // The controls scroll inside the pane when the page is lower than
    // they are: squeezed, the toolkit could not draw them.
    auto* body = new wxScrolledWindow(this, wxID_ANY);
    body->SetScrollRate(0, 10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 2));
    // Adds one label and control pair to the grid. A label with its own id is also kept in
    // m_labels with its first text, from which applyControlStates builds the marked text; a
    // wxID_ANY label is left alone.
    auto row = [&](int labelId, const char* text, wxWindow* control) {
        auto* label = new wxStaticText(body, labelId, text);
        if (labelId != wxID_ANY)
            m_labels.emplace_back(labelId, text);
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    };
    m_pNumber = DecimalEdit(body, ID_NUMBER, 1, 40);
    // ChangeValue sends no text event, unlike SetValue. The pane uses it wherever it fills an edit
    // itself, so its own writes are not taken for typing.
    m_pNumber->ChangeValue("1");
    row(wxID_ANY, "Endpoint Number", m_pNumber);
    m_pDirection = new wxChoice(body, ID_DIRECTION);
    row(wxID_ANY, "Data Direction", m_pDirection);
    m_pType = new wxChoice(body, ID_TYPE);
    row(wxID_ANY, "Transfer Type", m_pType);
    auto* dataRow = new wxBoxSizer(wxHORIZONTAL);
    m_pData = new wxComboBox(body, ID_DATA, "", wxDefaultPosition, wxSize(150, -1));
    dataRow->Add(m_pData, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    auto* dataButton = new wxButton(body, ID_DATA_BUTTON, "Data");
    dataRow->Add(dataButton, 0, wxALIGN_CENTER_VERTICAL);
    // This row is added by hand because it holds two controls. Its label is not in m_labels, so it
    // is greyed with the list but its text does not change.
    grid->Add(new wxStaticText(body, ID_DATA_LABEL, "Data"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(dataRow, 0);
    m_pPacketSize = DecimalEdit(body, ID_PACKET_SIZE, 10, 90);
    row(ID_PACKET_LABEL, "Max Packet Size", m_pPacketSize);
    m_pBufferSize = DecimalEdit(body, ID_BUFFER_SIZE, 5, 90);
    row(ID_BUFFER_LABEL, "Buffer Size", m_pBufferSize);
    m_pRatio = DecimalEdit(body, ID_RATIO, 3, 60);
    row(ID_RATIO_LABEL, "Ack Termination Ratio", m_pRatio);
    m_pReplyTime = DecimalEdit(body, ID_REPLY_TIME, 4, 60);
    row(ID_REPLY_LABEL, "Reply Time (Bit Times)", m_pReplyTime);
    m_pHandshake = new wxChoice(body, ID_HANDSHAKE);
    row(ID_HANDSHAKE_LABEL, "Handshake Type", m_pHandshake);
    m_pErrorType = new wxChoice(body, ID_ERROR_TYPE);
    for (const SEntry& entry : ErrorTypeChoices())
        m_pErrorType->Append(entry.text);
    m_pErrorType->SetSelection(0);
    row(wxID_ANY, "Error Type", m_pErrorType);

    // The settings on the left, Loop Back and the errors on the right; the
    // class descriptor and the descriptor button below both.
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(grid, 0, wxALL, 4);
    auto* right = new wxBoxSizer(wxVERTICAL);
    m_pLoopBack = new wxCheckBox(body, ID_LOOP_BACK, "Loop Back");
    right->Add(m_pLoopBack, 0, wxALL, 4);
    auto* errors = new wxStaticBoxSizer(wxVERTICAL, body, "Error Types");
    m_pErrorGroup = errors->GetStaticBox();
    m_pErrorGroup->SetId(ID_ERROR_GROUP);
    // The list is a child of the static box, as wxWidgets recommends for controls placed inside a
    // box.
    m_pErrors = new CCheckListBoxEx(m_pErrorGroup, ID_ERRORS, wxDefaultPosition, wxSize(170, 200));
    errors->Add(m_pErrors, 1, wxEXPAND | wxALL, 3);
    right->Add(errors, 0, wxALL, 4);
    columns->Add(right, 0);
    top->Add(columns, 0);
    m_classRow = std::make_unique<CClassDescriptorRow>(this, ID_CLASS_CHECK, ID_CLASS_EDIT,
                                                       "Enable Endpoint Class Descriptor (Hex)", [this] {
                                                           m_pPage->UpdateDescriptorCounts();
                                                           markModified();
                                                       });
    // The row was made with the pane as parent. Its check and edit move to the scrolled body,
    // because they sit in the body's sizer and must scroll with the rest.
    m_classRow->GetCheck()->Reparent(body);
    m_classRow->GetEdit()->Reparent(body);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_classRow->GetCheck(), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    auto* descriptorButton = new wxButton(body, ID_DESCRIPTOR, "Endpoint Descriptor");
    bottom->Add(descriptorButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(bottom, 0);
    top->Add(m_classRow->GetEdit(), 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    body->SetSizer(top);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(body, 1, wxEXPAND);
    SetSizer(whole);

    // Setting a choice or a check box from code raises no such event, so these handlers run for
    // the user's actions and need no m_bInitialised test.
    m_pType->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onType(); });
    m_pDirection->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onDirection(); });
    m_pHandshake->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onHandshake(); });
    m_pLoopBack->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onLoopBack(); });
    m_pNumber->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onNumber(); });
    m_pNumber->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        // A focus event must be skipped, or the native control misses its own focus handling.
        e.Skip();
        onNumberLeft();
    });
    for (CNumericEdit* edit : {m_pPacketSize, m_pBufferSize, m_pRatio, m_pReplyTime}) {
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onValues(); });
        edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
            e.Skip();
            // After the focus has moved: a message box inside the focus
            // change would take the focus again.
            CallAfter([this] { checkReplyTime(); });
        });
    }
    m_pErrors->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) { onErrorToggled(e.GetInt()); });
    m_pData->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { onDataChosen(); });
    m_pData->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onDataTyped(); });
    dataButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        CEndpointDataDlg dialog(this);
        dialog.ShowModal();
    });
    descriptorButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!m_pEndpoint)
            return;
        // The address is remembered because the dialog writes into the endpoint itself, and
        // afterwards the old value could not be known.
        const int number = m_pEndpoint->GetNumber();
        const bool in = m_pEndpoint->IsIn() != FALSE;
        if (!editDescriptor(m_pEndpoint))
            return;
        // An address another endpoint has is not kept.
        if ((m_pEndpoint->GetNumber() != number || (m_pEndpoint->IsIn() != FALSE) != in) &&
            refuseUsedAddress(m_pEndpoint->GetNumber(), m_pEndpoint->IsIn() != FALSE)) {
            // Number and direction go back together, as the address is the pair. Going from 1 IN
            // to a used 2 IN restores 1 IN, while the dialog's other changes stay.
            m_pEndpoint->SetNumber(number);
            m_pEndpoint->SetDirectionIn(in ? TRUE : FALSE);
        }
        // The dialog may have changed any field shown here, so the controls are filled again
        // before the tree label and the counts.
        RefreshControls();
        relabel();
        m_pPage->UpdateDescriptorCounts();
        markModified();
    });
}

bool CAnalAdvDevModeEndpointPane::SetObject(CObject* object)
{
    // An object of another class leaves m_pEndpoint null and gives false; the handlers test for
    // that null. The controls keep their old contents until RefreshControls runs.
    m_pEndpoint = dynamic_cast<CUSBDesEP*>(object);
    return m_pEndpoint != nullptr;
}

CDevEmTree::SNode* CAnalAdvDevModeEndpointPane::node() const
{
    // The tree node is looked up at each call and not stored, so no stale node is kept when the
    // tree changes.
    return m_pEndpoint ? m_pPage->GetModel().Find(m_pEndpoint) : nullptr;
}

int CAnalAdvDevModeEndpointPane::deviceSpeed() const
{
    CDevEmTree::SNode* device = CDevEmTree::Above(node(), devemtree::kDevice);
    // Speed belongs to the device above the endpoint in the tree. Without such a node the speed is
    // taken as 1.
    return device ? static_cast<CUSBDev*>(device->object)->GetDeviceSpeed() : 1;
}

void CAnalAdvDevModeEndpointPane::fillChoice(wxChoice* choice, const std::vector<SEntry>& entries, DWORD selected)
{
    choice->Clear();
    int selection = 0;
    for (const SEntry& entry : entries) {
        // The number itself travels in the item's client data pointer. It points at nothing and
        // must not be dereferenced or freed.
        const int at = choice->Append(entry.text, reinterpret_cast<void*>(static_cast<uintptr_t>(entry.data)));
        if (entry.data == selected)
            selection = at;
    }
    // If no entry matches the selected value, the first one is shown. The endpoint is not changed
    // by that; it keeps its value until the user chooses.
    choice->SetSelection(selection);
}

DWORD CAnalAdvDevModeEndpointPane::selectedData(wxChoice* choice) const
{
    const int selection = choice->GetSelection();
    // No selection gives 0, the same as an entry whose data is 0.
    if (selection < 0)
        return 0;
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(choice->GetClientData(static_cast<unsigned>(selection))));
}

void CAnalAdvDevModeEndpointPane::RefreshControls()
{
    if (!m_pEndpoint)
        return;
    // While this is false, the number, value and data text handlers return at once, so a
    // half-filled pane cannot write old control values into the new endpoint.
    m_bInitialised = false;
    const int speed = deviceSpeed();
    CUSBDesEP* endpoint = m_pEndpoint;
    m_pNumber->ChangeValue(wxString::Format("%d", endpoint->GetNumber()));
    m_pPacketSize->ChangeValue(wxString::Format("%u", static_cast<unsigned>(endpoint->GetMaxPacketSize())));
    fillChoice(m_pType, TransferTypeChoices(speed), static_cast<DWORD>(endpoint->GetTransferType()));
    // The direction entries are told apart by their data: 2 is IN and 1 is OUT, as in onDirection
    // and addressUsed.
    fillChoice(m_pDirection, DirectionChoices(), endpoint->IsIn() ? 2 : 1);
    fillChoice(m_pHandshake, HandshakeChoices(speed), endpoint->GetHandshakeType());
    m_pBufferSize->ChangeValue(wxString::Format("%u", static_cast<unsigned>(endpoint->GetBufferSize())));
    m_pRatio->ChangeValue(wxString::Format("%u", static_cast<unsigned>(endpoint->GetAckTerminationRatio())));
    m_pReplyTime->ChangeValue(wxString::Format("%u", static_cast<unsigned>(endpoint->GetReplyTime())));
    fillErrors();
    fillData();
    // The four functions hold the endpoint pointer by value, so the row keeps reading and writing
    // this endpoint until the next Attach.
    m_classRow->Attach({[endpoint] { return endpoint->IsClassDescriptorEnabled() != FALSE; },
                        [endpoint](bool on) { endpoint->EnableClassDescriptor(on ? TRUE : FALSE); },
                        [endpoint] { return endpoint->GetClassDescriptorText(); },
                        [endpoint](const CString& text) { endpoint->SetClassDescriptorText(text); }});
    m_classRow->Refresh();
    // The check box is set before applyControlStates, which reads loop back from the box and not
    // from the endpoint.
    m_pLoopBack->SetValue(endpoint->GetLoopBack() != FALSE);
    applyControlStates();
    Layout();
    m_bInitialised = true;
}

void CAnalAdvDevModeEndpointPane::fillErrors()
{
    m_pErrors->Clear();
    // Lines are added in the order of ErrorLines, and the position is the link back to the error
    // bit: onErrorToggled and applyControlStates index the same list.
    for (const SEntry& entry : ErrorLines()) {
        const int line = m_pErrors->Append(entry.text);
        m_pErrors->Check(static_cast<unsigned>(line), m_pEndpoint->TestErrorTypes(entry.data) != 0);
    }
}

void CAnalAdvDevModeEndpointPane::fillData()
{
    m_pData->Clear();
    int selection = wxNOT_FOUND;
    for (const SDataChoice& choice : DataChoices(m_pDoc ? m_pDoc->GetDataBlocks() : nullptr)) {
        const int at = m_pData->Append(platform::wx::ToWx(choice.name),
                                       reinterpret_cast<void*>(static_cast<intptr_t>(choice.index)));
        if (choice.index == m_pEndpoint->GetDataBlockIndex())
            selection = at;
    }
    // A matching block index selects its entry; otherwise the endpoint's own text is shown as if
    // typed.
    if (selection != wxNOT_FOUND)
        m_pData->SetSelection(selection);
    else
        m_pData->ChangeValue(platform::wx::ToWx(m_pEndpoint->GetDataText()));
}

void CAnalAdvDevModeEndpointPane::applyControlStates()
{
    if (!m_pEndpoint)
        return;
    const int speed = deviceSpeed();
    const int kind = m_pDoc ? m_pDoc->GetEmulationKind() : 0;
    fillChoice(m_pHandshake, HandshakeChoices(speed), m_pEndpoint->GetHandshakeType());
    // The rules themselves come from ControlStates; the rest of this method carries its answer to
    // the controls.
    const SControls c = ControlStates(static_cast<DWORD>(m_pEndpoint->GetTransferType()), m_pEndpoint->IsIn() != FALSE,
                                      speed, kind, m_pLoopBack->GetValue(), m_pEndpoint->GetHandshakeType());
    auto enable = [this](int id, bool on) {
        // Controls are found by id because labels have no member of their own; an id that is not
        // found is passed over.
        if (wxWindow* window = FindWindow(id))
            window->Enable(on);
    };
    for (int id : {static_cast<int>(ID_RATIO), static_cast<int>(ID_RATIO_LABEL)})
        enable(id, c.ratio);
    for (int id : {static_cast<int>(ID_DATA), static_cast<int>(ID_DATA_LABEL)})
        enable(id, c.data);
    for (int id : {static_cast<int>(ID_PACKET_SIZE), static_cast<int>(ID_PACKET_LABEL)})
        enable(id, c.packetSize);
    for (int id : {static_cast<int>(ID_BUFFER_SIZE), static_cast<int>(ID_BUFFER_LABEL)})
        enable(id, c.bufferSize);
    for (int id : {static_cast<int>(ID_REPLY_TIME), static_cast<int>(ID_REPLY_LABEL)})
        enable(id, c.replyTime);
    for (int id : {static_cast<int>(ID_HANDSHAKE), static_cast<int>(ID_HANDSHAKE_LABEL)})
        enable(id, c.handshake);
    m_pLoopBack->Enable(c.loopBack);
    if (c.loopBackUnchecked)
        m_pLoopBack->SetValue(false);
    m_pErrorGroup->Enable(c.errorGroup);
    m_pErrors->Enable(c.errorGroup);
    const std::vector<SEntry> lines = ErrorLines();
    // Both bounds are tested because the list control is filled separately, by fillErrors, and may
    // hold fewer lines than ErrorLines gives.
    for (size_t line = 0; line < lines.size() && line < m_pErrors->GetCount(); ++line) {
        m_pErrors->EnableLine(static_cast<unsigned>(line), c.errorEnabled[line]);
        if (c.errorCleared[line]) {
            m_pErrors->Check(static_cast<unsigned>(line), false);
            // An error that these settings rule out is cleared in the endpoint too, so it does not
            // stay set behind an unticked line.
            m_pEndpoint->ClearErrorTypes(lines[line].data);
        }
    }
    // The advanced kind's supported commands answer: the pane keeps the
    // descriptor's fields only.
    for (const auto& [id, text] : m_labels) {
        auto* label = static_cast<wxStaticText*>(FindWindow(id));
        // Starts from the stored text each time, so repeated calls do not pile up marks, and
        // leaving the advanced kind brings the plain label back.
        wxString shown = text;
        if (c.advanced) {
            if (id == ID_REPLY_LABEL)
                shown = kUnusedReplyTimeLabel;
            else if (id == ID_RATIO_LABEL)
                shown = text.Left(25) + kUnusedMark;
            else if (id != ID_HANDSHAKE_LABEL)
                shown = text + kUnusedMark;
        }
        // Setting the text only on a difference avoids needless redrawing, as this method runs
        // after many small changes.
        if (label->GetLabel() != shown)
            label->SetLabel(shown);
    }
    for (wxWindow* edit : {static_cast<wxWindow*>(m_pPacketSize), static_cast<wxWindow*>(m_pBufferSize),
                           static_cast<wxWindow*>(m_pRatio), static_cast<wxWindow*>(m_pReplyTime)})
        edit->Show(!c.advanced);
    if (c.advanced) {
        m_pData->Clear();
        m_pData->ChangeValue("");
    }
}

void CAnalAdvDevModeEndpointPane::relabel()
{
    if (CDevEmTree::SNode* item = node()) {
        // The model computes the new label first, then the page shows it; the other order would
        // show the old one.
        m_pPage->GetModel().Relabel(item);
        m_pPage->ShowLabel(item);
    }
}

bool CAnalAdvDevModeEndpointPane::addressUsed(int number, bool in)
{
    CDevEmTree::SNode* item = node();
    // An endpoint without a tree node has no neighbours to compare with, so its address counts as
    // free.
    return item && m_pPage->GetModel().IsEndpointAddressUsed(item, number, in ? 2 : 1, m_pEndpoint);
}

bool CAnalAdvDevModeEndpointPane::refuseUsedAddress(int number, bool in)
{
    // True means the address was refused and the user has already been told; the caller has to put
    // the old value back.
    if (!addressUsed(number, in))
        return false;
    const CString text = FormatString(kAddressUsed, FormatString("%d", number).c_str());
    platform::ShowMessageBox(text.c_str(), "Warning", MB_OK | MB_ICONEXCLAMATION);
    return true;
}

void CAnalAdvDevModeEndpointPane::onType()
{
    if (!m_pEndpoint)
        return;
    const DWORD type = selectedData(m_pType);
    m_pEndpoint->SetTransferType(static_cast<int>(type));
    // The ratio is worked out from the new type and the old ratio, so it may change with the type;
    // the edit is then rewritten to show it.
    m_pEndpoint->SetAckTerminationRatio(RatioForTransferType(type, m_pEndpoint->GetAckTerminationRatio()));
    m_pRatio->ChangeValue(wxString::Format("%u", static_cast<unsigned>(m_pEndpoint->GetAckTerminationRatio())));
    relabel();
    applyControlStates();
    markModified();
}

void CAnalAdvDevModeEndpointPane::onDirection()
{
    if (!m_pEndpoint)
        return;
    const bool in = selectedData(m_pDirection) == 2;
    // Choosing the present direction again ends here, with no address check and no modified mark.
    if (in == (m_pEndpoint->IsIn() != FALSE))
        return;
    if (refuseUsedAddress(m_pEndpoint->GetNumber(), in)) {
        // The endpoint still has its old direction, so filling the list from it undoes the user's
        // choice on screen.
        fillChoice(m_pDirection, DirectionChoices(), m_pEndpoint->IsIn() ? 2 : 1);
        return;
    }
    m_pEndpoint->SetDirectionIn(in ? TRUE : FALSE);
    relabel();
    applyControlStates();
    markModified();
}

void CAnalAdvDevModeEndpointPane::takeNumber(bool leaving)
{
    if (!m_pEndpoint)
        return;
    CUSBDesEP* endpoint = m_pEndpoint;
    const bool in = endpoint->IsIn() != FALSE;
    // EnterEndpointNumber judges the text and returns the number to keep, the text to show and
    // what to report. The lambda lets it ask about candidate numbers in the present direction.
    const SNumberEntry entry =
        EnterEndpointNumber(CString(platform::wx::FromWx(m_pNumber->GetValue())), endpoint->GetNumber(), leaving,
                            [this, in](int number) { return addressUsed(number, in); });
    if (entry.number != endpoint->GetNumber()) {
        endpoint->SetNumber(entry.number);
        markModified();
    }
    // The edit is rewritten when there is text to show and it differs, so the caret is not
    // disturbed while correct input is typed.
    if (!entry.shown.IsEmpty() && platform::wx::FromWx(m_pNumber->GetValue()) != entry.shown.str())
        m_pNumber->ChangeValue(platform::wx::ToWx(entry.shown));
    std::vector<CString> messages;
    if (entry.outOfRange)
        messages.push_back(kNumberRange);
    if (entry.addressUsed)
        messages.push_back(FormatString(kAddressUsed, FormatString("%d", entry.refused).c_str()));
    if (messages.empty())
        return;
    // The messages are captured by copy because a call put off by CallAfter runs after this method
    // has returned.
    auto tell = [messages] {
        for (const CString& text : messages)
            platform::ShowMessageBox(text.c_str(), "Warning", MB_OK | MB_ICONEXCLAMATION);
    };
    // Leaving the edit, the endpoint and the edit hold the number at once;
    // the messages come once the focus has moved (a message box inside the
    // focus change would take the focus again).
    if (leaving)
        CallAfter(tell);
    else
        tell();
}

void CAnalAdvDevModeEndpointPane::onNumber()
{
    // Called for each change of the text, so the entry may be unfinished; false tells takeNumber
    // that the user is still typing.
    if (m_bInitialised)
        takeNumber(false);
}

void CAnalAdvDevModeEndpointPane::onNumberLeft()
{
    // Leaving the edit ends the entry, so the number is judged as final.
    if (m_bInitialised)
        takeNumber(true);
}

void CAnalAdvDevModeEndpointPane::onValues()
{
    // One handler serves four edits and reads them all, so one keystroke stores the four values
    // again. That is harmless once they match the endpoint, which is why it must wait for the
    // refill to end.
    if (!m_pEndpoint || !m_bInitialised)
        return;
    const long packet = NumberOf(m_pPacketSize->GetValue());
    if (packet >= 0)
        m_pEndpoint->SetMaxPacketSize(static_cast<WORD>(packet & 0xFFFF));
    const long buffer = NumberOf(m_pBufferSize->GetValue());
    // A value outside 1 to 65536 leaves the endpoint's last good size in place. An emptied edit
    // reads as 0, so clearing it to type a new size does not store 0.
    if (buffer >= 1 && buffer <= 65536)
        m_pEndpoint->SetBufferSize(static_cast<DWORD>(buffer));
    const long ratio = NumberOf(m_pRatio->GetValue());
    // Here 0 is allowed, so an emptied edit stores 0, while 251 is passed over and the earlier
    // ratio stays.
    if (ratio >= 0 && ratio <= 250)
        m_pEndpoint->SetAckTerminationRatio(static_cast<DWORD>(ratio));
    const long reply = NumberOf(m_pReplyTime->GetValue());
    if (reply >= 0)
        m_pEndpoint->SetReplyTime(static_cast<DWORD>(reply));
    markModified();
}

void CAnalAdvDevModeEndpointPane::checkReplyTime()
{
    if (!m_pEndpoint || !m_pReplyTime->IsShown())
        return;
    // Checks the value stored in the endpoint, which onValues has already taken from the edit,
    // against the rule for the device's speed.
    const SChecked checked = CheckReplyTime(deviceSpeed(), static_cast<long>(m_pEndpoint->GetReplyTime()));
    if (checked.message.IsEmpty())
        return;
    platform::ShowMessageBox(checked.message.c_str(), "Warning", MB_OK);
    // An empty message above means the value is accepted. Otherwise the replacement goes to the
    // endpoint and the edit alike, and ChangeValue keeps onValues from running again.
    m_pEndpoint->SetReplyTime(static_cast<DWORD>(checked.value));
    m_pReplyTime->ChangeValue(wxString::Format("%ld", checked.value));
}

void CAnalAdvDevModeEndpointPane::OnHidePane()
{
    // Hiding the pane also checks the reply time, so a value does not depend on the edit losing
    // focus to be checked.
    checkReplyTime();
}

void CAnalAdvDevModeEndpointPane::onHandshake()
{
    if (!m_pEndpoint)
        return;
    // Stored first, because applyControlStates refills this list from the endpoint and would
    // otherwise put the old choice back.
    m_pEndpoint->SetHandshakeType(selectedData(m_pHandshake));
    applyControlStates();
    markModified();
}

void CAnalAdvDevModeEndpointPane::onLoopBack()
{
    if (!m_pEndpoint)
        return;
    m_pEndpoint->SetLoopBack(m_pLoopBack->GetValue() ? TRUE : FALSE);
    applyControlStates();
    markModified();
}

void CAnalAdvDevModeEndpointPane::onErrorToggled(int line)
{
    const std::vector<SEntry> lines = ErrorLines();
    // The line comes from the event and is tested against the list before it is used as an index.
    if (!m_pEndpoint || line < 0 || static_cast<size_t>(line) >= lines.size())
        return;
    const DWORD bit = lines[static_cast<size_t>(line)].data;
    // The box has already changed when the event comes, so its new state decides whether this bit
    // is set or cleared; the other errors stay as they were.
    if (m_pErrors->IsChecked(static_cast<unsigned>(line)))
        m_pEndpoint->SetErrorTypes(bit);
    else
        m_pEndpoint->ClearErrorTypes(bit);
    markModified();
}

void CAnalAdvDevModeEndpointPane::onDataChosen()
{
    const int selection = m_pData->GetSelection();
    if (!m_pEndpoint || selection < 0)
        return;
    const int index = static_cast<int>(reinterpret_cast<intptr_t>(m_pData->GetClientData(static_cast<unsigned>(selection))));
    m_pEndpoint->SetDataBlockIndex(index);
    // A negative index stands for an entry that is no data block, so its text is kept as the
    // endpoint's own data. For a real block the index is enough.
    if (index < 0)
        m_pEndpoint->SetDataText(platform::wx::FromWx(m_pData->GetValue()));
    markModified();
}

void CAnalAdvDevModeEndpointPane::onDataTyped()
{
    // A greyed list is emptied by the pane, not by the user: the
    // endpoint keeps its data.
    if (!m_pEndpoint || !m_bInitialised || !m_pData->IsEnabled())
        return;
    // A chosen entry's text arrives here too: it is a block, not typed data.
    if (m_pData->GetSelection() >= 0 && m_pData->GetStringSelection() == m_pData->GetValue())
        return;
    m_pEndpoint->SetDataText(platform::wx::FromWx(m_pData->GetValue()));
    // Index -1 drops a block chosen earlier, so the typed text counts as the endpoint's data and
    // fillData can show it again.
    m_pEndpoint->SetDataBlockIndex(-1);
    markModified();
}
