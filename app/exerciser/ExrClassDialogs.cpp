/*
 * Runs the modal dialogs in which the user names classes, edits their requests, picks a class and
 * enters a request value. Callers set a dialog's members before ShowModal(),
 * TransferDataToWindow() puts them into the controls, and the OK handler stores the result before
 * EndModal(), so results are meant to be read only after wxID_OK. The rules come from exrdialogs
 * functions; where one returns a non-empty text, it is shown and the dialog stays open. The class
 * definition dialog changes its data with each button press, and the class selection dialog takes
 * that data over only after OK.
 */
#include "app/exerciser/ExrClassDialogs.h"

#include "app/controls/NumericEdit.h"
#include "app/exerciser/ExrDialogRules.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using platform::wx::FromWx;
using platform::wx::ToWx;

void refuse(const CString& message)
{
    platform::ShowMessageBox(message.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// The dialog opens with the focus in its field and the field's text
// selected, so that what the user types at once replaces it (the toolkit
// would otherwise give the focus to the default button when the dialog
// shows).
void focusFieldWhenShown(wxDialog& dialog, wxTextCtrl* field)
{
    auto focus = [field] {
        field->SetFocus();
        field->SelectAll();
    };
    // Sets the focus at once and again after showing, because the toolkit may move it in between.
    focus();
    // CallAfter() puts the second focus call behind the events still pending, and so behind the
    // toolkit's own choice of focus. The event is also sent on hiding, hence the IsShown() test.
    // The captured dialog reference cannot outlive its target, as the handler belongs to that
    // dialog.
    dialog.Bind(wxEVT_SHOW, [&dialog, focus](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            dialog.CallAfter(focus);
    });
}

} // namespace

// --- class name ----------------------------------------------------------------------------------

CClassNameDlg::CClassNameDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Enter Class Name Dialog")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Enter Class Name:"), 0, wxALL, 8);
    m_edit = new wxTextCtrl(this, kNameId, "", wxDefaultPosition, wxSize(240, -1));
    top->Add(m_edit, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);
    // The handler does not skip the event, so the toolkit's own OK handling does not run and only
    // EndModal() in onOk() closes the dialog with OK.
    Bind(wxEVT_BUTTON, &CClassNameDlg::onOk, this, wxID_OK);
    focusFieldWhenShown(*this, m_edit);
}

// The toolkit calls this when the dialog is initialised for showing, so m_strName must be set
// before ShowModal(). ChangeValue() sets the text without sending a text event.
bool CClassNameDlg::TransferDataToWindow()
{
    m_edit->ChangeValue(ToWx(m_strName));
    return true;
}

void CClassNameDlg::onOk(wxCommandEvent&)
{
    // The member is overwritten before the check, so after a refusal followed by Cancel it holds
    // the refused text.
    m_strName = FromWx(m_edit->GetValue());
    const CString refusal = exrdialogs::CheckClassName(m_strName);
    if (!refusal.IsEmpty()) {
        refuse(refusal);
        return;
    }
    EndModal(wxID_OK);
}

// --- request specification ----------------------------------------------------------------------

CRequestSpecDlg::CRequestSpecDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Request Specification Dialog")
{
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Request Name :"), 0, wxALIGN_CENTER_VERTICAL);
    m_name = new wxTextCtrl(this, kNameId, "", wxDefaultPosition, wxSize(200, -1));
    grid->Add(m_name, 1, wxEXPAND);
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    grid->Add(new wxStaticText(this, wxID_ANY, "Request Type && Code :"), 0, wxALIGN_CENTER_VERTICAL);
    m_typeCode = new CNumericEdit(this, kTypeCodeId);
    m_typeCode->Initialize(2, 4);
    grid->Add(m_typeCode, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Setup Data Default Value :"), 0, wxALIGN_CENTER_VERTICAL);
    m_setup = new CNumericEdit(this, kSetupId);
    m_setup->Initialize(2, 16);
    grid->Add(m_setup, 1, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CRequestSpecDlg::onOk, this, wxID_OK);
    // Leaving the field brings both texts into their normal form. Skip() passes the event on,
    // which the native control needs to complete the loss of focus.
    m_typeCode->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        NormaliseTypeCode();
        e.Skip();
    });
    m_setup->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        NormaliseSetup();
        e.Skip();
    });
}

bool CRequestSpecDlg::TransferDataToWindow()
{
    m_name->ChangeValue(ToWx(m_strName));
    m_typeCode->ChangeValue(ToWx(m_strTypeCode));
    m_setup->ChangeValue(ToWx(m_strSetup));
    return true;
}

// The type code comes first because the setup text is worked out from its normalised form. Both
// results go to the members and back into the fields, so that the user sees what OK will check.
void CRequestSpecDlg::NormaliseTypeCode()
{
    m_strTypeCode = exrdialogs::NormaliseTypeCode(FromWx(m_typeCode->GetValue()));
    m_typeCode->ChangeValue(ToWx(m_strTypeCode));
    m_strSetup = exrdialogs::PrefixSetup(m_strTypeCode, FromWx(m_setup->GetValue()));
    m_setup->ChangeValue(ToWx(m_strSetup));
}

// Uses the type code last stored in m_strTypeCode, not the text now in its field;
// NormaliseTypeCode() must have run after an edit there.
void CRequestSpecDlg::NormaliseSetup()
{
    m_strSetup = exrdialogs::PrefixSetup(m_strTypeCode, FromWx(m_setup->GetValue()));
    m_setup->ChangeValue(ToWx(m_strSetup));
}

void CRequestSpecDlg::onOk(wxCommandEvent&)
{
    m_strName = FromWx(m_name->GetValue());
    // Enter can trigger OK while the focus is still in a field, so the normalising on focus loss
    // may not have happened yet. This call covers the setup field too, and m_strSetup is current
    // for the check below.
    NormaliseTypeCode();
    const CString refusal = exrdialogs::CheckRequest(m_pClass, m_nEditedIndex, m_strSetup);
    if (!refusal.IsEmpty()) {
        refuse(refusal);
        return;
    }
    EndModal(wxID_OK);
}

// --- class definition ----------------------------------------------------------------------------

CClassDefinitionDlg::CClassDefinitionDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, kCaption)
{
    auto* classBox = new wxStaticBoxSizer(wxVERTICAL, this, "Class Name ");
    m_classes = new wxListBox(classBox->GetStaticBox(), IdClassList, wxDefaultPosition, wxSize(150, 200));
    classBox->Add(m_classes, 1, wxEXPAND | wxALL, 4);
    auto* classButtons = new wxBoxSizer(wxHORIZONTAL);
    classButtons->Add(new wxButton(classBox->GetStaticBox(), IdAddClass, "Add Class"), 0, wxRIGHT, 4);
    classButtons->Add(new wxButton(classBox->GetStaticBox(), IdRemoveClass, "Remove Class"));
    classBox->Add(classButtons, 0, wxALL, 4);

    auto* requestBox = new wxStaticBoxSizer(wxVERTICAL, this, " Supported Request(s)");
    m_requests = new wxListCtrl(requestBox->GetStaticBox(), IdRequestList, wxDefaultPosition, wxSize(320, 200),
                                wxLC_REPORT | wxLC_SINGLE_SEL);
    requestBox->Add(m_requests, 1, wxEXPAND | wxALL, 4);
    auto* requestButtons = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, const char*> buttons[] = {
        {IdAdd, "Add"}, {IdRemove, "Remove"}, {IdModify, "Modify"}, {IdRemoveAll, "Remove All"}};
    // The buttons are children of the static box, as are the other controls placed inside it, and
    // not of the dialog itself.
    for (const auto& [id, label] : buttons)
        requestButtons->Add(new wxButton(requestBox->GetStaticBox(), id, label), 0, wxRIGHT, 4);
    requestBox->Add(requestButtons, 0, wxALL, 4);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    lists->Add(classBox, 0, wxEXPAND | wxALL, 6);
    lists->Add(requestBox, 1, wxEXPAND | wxALL, 6);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(lists, 1, wxEXPAND);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);

    m_requests->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 110);
    m_requests->InsertColumn(1, "Type & Code", wxLIST_FORMAT_LEFT, 80);
    m_requests->InsertColumn(2, "Default Setup Data", wxLIST_FORMAT_LEFT, 115);

    Bind(wxEVT_BUTTON, &CClassDefinitionDlg::onOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddClass(); }, IdAddClass);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveClass(); }, IdRemoveClass);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddRequest(); }, IdAdd);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveRequest(); }, IdRemove);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ModifyRequest(); }, IdModify);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveAllRequests(); }, IdRemoveAll);
    // Sent for the user's selections only; code that calls SetSelection() has to call
    // RefreshRequests() itself.
    m_classes->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { RefreshRequests(); });
    m_classes->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { RenameClass(); });
    m_requests->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { ModifyRequest(); });
}

bool CClassDefinitionDlg::TransferDataToWindow()
{
    m_classes->Clear();
    for (int i = 0; i < m_data.GetCount(); ++i)
        m_classes->Append(ToWx(m_data.GetClassAt(i)->GetName()));
    if (m_data.GetCount() > 0)
        m_classes->SetSelection(0);
    // Forgetting the current class makes RefreshRequests() load the list for the first class
    // instead of returning early because the pointer is unchanged.
    m_pCurrent = nullptr;
    RefreshRequests();
    return true;
}

// The search starts before the first row and gives -1 when nothing is selected. The list allows
// one selected row, so the first hit is the only one.
int CClassDefinitionDlg::selectedRow() const
{
    return static_cast<int>(m_requests->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// A row out of range is ignored, so callers may pass 0 for an empty list or a negative row.
void CClassDefinitionDlg::selectRow(int row)
{
    if (row >= 0 && row < m_requests->GetItemCount())
        m_requests->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// A row at or past the end is appended, and the index InsertItem() returns is used for the other
// columns. The second column is cut from the setup text: "8006000100000000" shows "8006" there and
// the whole text in the third.
void CClassDefinitionDlg::setRow(int row, const CString& name, const CString& setup)
{
    if (row >= m_requests->GetItemCount())
        row = static_cast<int>(m_requests->InsertItem(m_requests->GetItemCount(), ToWx(name)));
    else
        m_requests->SetItem(row, 0, ToWx(name));
    m_requests->SetItem(row, 1, ToWx(setup.Left(4)));
    m_requests->SetItem(row, 2, ToWx(setup));
}

// The list box index doubles as the index into m_data, so both must hold the classes in the same
// order. The request list is rebuilt only when the class pointer changes, which keeps the selected
// row when the same class is clicked again. m_nSelected is updated before that test, so it is
// current in either case.
void CClassDefinitionDlg::RefreshRequests()
{
    m_nSelected = m_classes->GetSelection();
    CExrClassReqCodes* c = m_data.GetClassAt(m_nSelected);
    if (c == m_pCurrent)
        return;
    m_pCurrent = c;
    m_requests->DeleteAllItems();
    if (!c)
        return;
    for (int i = 0; i < c->GetRequestCount(); ++i) {
        CString name, setup;
        c->GetRequest(i, name, setup);
        // The list was emptied above, so row i equals the item count each time and setRow()
        // appends.
        setRow(i, name, setup);
    }
    selectRow(0);
}

void CClassDefinitionDlg::AddClass()
{
    CClassNameDlg dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_data.AddClass(dialog.m_strName);
    m_classes->Append(ToWx(dialog.m_strName));
    // Selecting from code sends no list box event, hence the explicit refresh after it.
    m_classes->SetSelection(static_cast<int>(m_classes->GetCount()) - 1);
    RefreshRequests();
}

void CClassDefinitionDlg::RemoveClass()
{
    const int i = m_classes->GetSelection();
    if (i == wxNOT_FOUND)
        return;
    m_classes->Delete(i);
    m_data.RemoveClassAt(i);
    // The count passed is the one after the deletion. A negative result leaves no class selected.
    const int next = exrdialogs::SelectionAfterRemove(i, static_cast<int>(m_classes->GetCount()));
    if (next >= 0)
        m_classes->SetSelection(next);
    // Until this call m_pCurrent still points to the removed class. RefreshRequests() only
    // compares the old pointer before replacing it; anything that uses the current class has to
    // come later.
    RefreshRequests();
}

void CClassDefinitionDlg::RenameClass()
{
    RefreshRequests();
    const int i = m_classes->GetSelection();
    CExrClassReqCodes* c = m_data.GetClassAt(i);
    if (!c)
        return;
    CClassNameDlg dialog(this);
    dialog.m_strName = c->GetName();
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The class object stays the same and only its name changes, so m_pCurrent and the request
    // list need no refresh.
    c->SetName(dialog.m_strName);
    m_classes->SetString(i, ToWx(dialog.m_strName));
    m_classes->SetSelection(i);
}

void CClassDefinitionDlg::AddRequest()
{
    CRequestSpecDlg dialog(this);
    dialog.m_pClass = m_pCurrent;
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (m_pCurrent)
        m_pCurrent->AddRequest(dialog.m_strName, dialog.m_strSetup);
    // Passing the item count as the row makes setRow() append.
    setRow(m_requests->GetItemCount(), dialog.m_strName, dialog.m_strSetup);
    if (m_pCurrent)
        selectRow(m_pCurrent->GetRequestCount() - 1);
}

// The row number is used as the index of the request within the class, so the list must keep the
// order of the class's requests.
void CClassDefinitionDlg::ModifyRequest()
{
    const int i = selectedRow();
    if (i < 0 || !m_pCurrent)
        return;
    CRequestSpecDlg dialog(this);
    dialog.m_pClass = m_pCurrent;
    dialog.m_nEditedIndex = i;
    m_pCurrent->GetRequest(i, dialog.m_strName, dialog.m_strSetup);
    // Requests are stored as a name and setup data only; the type and code are the first four
    // characters of the latter, "8006" for "8006000100000000".
    dialog.m_strTypeCode = dialog.m_strSetup.Left(4);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_pCurrent->SetRequest(i, dialog.m_strName, dialog.m_strSetup);
    setRow(i, dialog.m_strName, dialog.m_strSetup);
    selectRow(i);
}

void CClassDefinitionDlg::RemoveRequest()
{
    const int i = selectedRow();
    if (i < 0)
        return;
    // The row and the request with the same index go together, otherwise later rows would refer to
    // the wrong requests.
    m_requests->DeleteItem(i);
    if (m_pCurrent)
        m_pCurrent->RemoveRequest(i);
    selectRow(exrdialogs::SelectionAfterRemove(i, m_requests->GetItemCount()));
}

void CClassDefinitionDlg::RemoveAllRequests()
{
    m_requests->DeleteAllItems();
    // Each removal moves the rest down, so index 0 is removed until the count reaches 0.
    if (m_pCurrent)
        while (m_pCurrent->GetRequestCount() > 0)
            m_pCurrent->RemoveRequest(0);
}

// The edits are already in m_data by now, so OK only checks them. After Cancel it is up to the
// caller not to take the data over, as EditClasses() does.
void CClassDefinitionDlg::onOk(wxCommandEvent&)
{
    const CString refusal = exrdialogs::CheckClassesHaveRequests(m_data);
    if (!refusal.IsEmpty()) {
        refuse(refusal);
        return;
    }
    EndModal(wxID_OK);
}

// --- select class --------------------------------------------------------------------------------

CSelectClassDlg::CSelectClassDlg(wxWindow* parent, CExrClassesData& classes)
    : wxDialog(parent, wxID_ANY, kCaption), m_classes(classes)
{
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, "Select class name");
    m_combo = new wxChoice(box->GetStaticBox(), kComboId, wxDefaultPosition, wxSize(180, -1));
    box->Add(m_combo, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    box->Add(new wxButton(box->GetStaticBox(), kClassesId, "Classes"), 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(box, 0, wxALL | wxEXPAND, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CSelectClassDlg::onOk, this, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditClasses(); }, kClassesId);
}

// Stores each choice's number directly in the client data pointer, which is never dereferenced;
// onOk() casts it back the same way, and going through intptr_t preserves negative numbers.
// Clear() also drops the selection, so callers have to select again.
void CSelectClassDlg::fill()
{
    m_combo->Clear();
    for (const exrdialogs::SChoice& c : exrdialogs::ClassChoices(m_classes))
        m_combo->Append(ToWx(c.text), reinterpret_cast<void*>(static_cast<intptr_t>(c.data)));
}

bool CSelectClassDlg::TransferDataToWindow()
{
    fill();
    // Preselects the last choice. With an empty list this is -1, which means no selection.
    m_combo->SetSelection(static_cast<int>(m_combo->GetCount()) - 1);
    return true;
}

void CSelectClassDlg::EditClasses()
{
    CClassDefinitionDlg dialog(this);
    dialog.SetClassesData(m_classes);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_classes = dialog.GetClassesData();
    fill();
    // The index from the definition dialog is used as a position in this list, so ClassChoices()
    // must list the classes in their own order. With -1 nothing is selected, and OK then yields
    // class id -1.
    if (dialog.GetSelectedClassIndex() != -1)
        m_combo->SetSelection(dialog.GetSelectedClassIndex());
    // Stays set whichever button closes this dialog later, since the definitions have already been
    // replaced.
    m_bChanged = TRUE;
}

void CSelectClassDlg::onOk(wxCommandEvent&)
{
    const int i = m_combo->GetSelection();
    m_nClassId = i == wxNOT_FOUND ? -1 : static_cast<int>(reinterpret_cast<intptr_t>(m_combo->GetClientData(i)));
    EndModal(wxID_OK);
}

// --- request value -------------------------------------------------------------------------------

CRequestValueDlg::CRequestValueDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Request Value Dialog")
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_prompt = new wxStaticText(this, kPromptId, "");
    row->Add(m_prompt, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_edit = new CNumericEdit(this, kValueId, "", wxDefaultPosition, wxSize(60, -1));
    m_edit->Initialize(2, 2);
    row->Add(m_edit, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxALL, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CRequestValueDlg::onOk, this, wxID_OK);
    focusFieldWhenShown(*this, m_edit);
}

bool CRequestValueDlg::TransferDataToWindow()
{
    SetTitle(ToWx(m_strCaption));
    m_prompt->SetLabel(ToWx(m_strPrompt));
    m_edit->ChangeValue(ToWx(exrdialogs::RequestValueText(m_nValue)));
    // The prompt was empty when the constructor sized the dialog, so the layout and size are
    // worked out again once the real text is in.
    Layout();
    Fit();
    return true;
}

// There is no refusal here: whatever ReadRequestValue() makes of the text becomes the value, and
// the dialog closes.
void CRequestValueDlg::onOk(wxCommandEvent&)
{
    m_nValue = exrdialogs::ReadRequestValue(FromWx(m_edit->GetValue()));
    EndModal(wxID_OK);
}
