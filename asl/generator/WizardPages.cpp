/*
 * Builds the pages of the script wizard and turns what the user enters in them into changes of the
 * script. A page reads its controls into a state object or plain strings, hands them to the form's
 * script writer and then calls compile(), which reaches the form as an editor command. The model
 * holds what the compiled script contains, and LoadFromModel brings a page's controls back into
 * line with it. Tree pages find the record behind an item by its address in the model. The pages
 * own no document data: model, writer, editor and endpoint list are all reached through the form,
 * so a page works only while the form has its document.
 */
#include "asl/generator/WizardPages.h"

#include "asl/generator/ExpressionBuilderDlg.h"
#include "asl/generator/LineNumberMargin.h"
#include "asl/generator/ScriptEditorView.h"
#include "asl/generator/WeftworkDoc.h"
#include "asl/generator/WeftworkView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace weftwork {

namespace {

// Text kept outside the controls is UTF-8 in std::string, so it passes through here on its way
// into a control. Bytes that are not valid UTF-8 give an empty string, not a partly converted one.
wxString wx(const std::string& s)
{
    return wxString::FromUTF8(s);
}

// Copies the bytes, because the buffer utf8_str() returns may be a temporary that is gone at the
// end of the statement.
std::string utf8(const wxString& s)
{
    return std::string(s.utf8_str());
}

// This is real text in the Description box, not a greyed placeholder: if the user leaves it there
// and presses Add, it goes into the entry as its description.
const char* const kDescriptionHint = "  /* Add your description */";

// Tree item data: the record an item stands for.
struct CItemRecord : public wxTreeItemData
{
    explicit CItemRecord(const void* r) : record(r) {}
    // Not owned. The tree deletes this object together with its item, but the record itself
    // belongs to the model, so the pointer must not be followed once the model has dropped that
    // record.
    const void* record;
};

// Gives null for an invalid item and for items added without a record, which are the root and the
// two headings "Add New Field" and "Edit Exist Fields".
const void* recordOf(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    auto* data = item.IsOk() ? dynamic_cast<CItemRecord*>(tree->GetItemData(item)) : nullptr;
    return data ? data->record : nullptr;
}

} // namespace

// --- base ------------------------------------------------------------------------------

CWizardPage::CWizardPage(wxWindow* parent, CWeftworkForm* form) : wxPanel(parent, wxID_ANY), m_pForm(form) {}

// Looked up afresh on each call and not checked for null, so it must not be called once the form
// has let go of its document.
CWeftworkData& CWizardPage::model()
{
    return m_pForm->GetDocument()->GetModel();
}

// Sends the form the same command event the editor would send for a compile. ProcessEvent runs the
// handler before it returns, which is why callers read section positions from the model right
// after this call.
void CWizardPage::compile()
{
    wxCommandEvent event(EVT_SCRIPT_EDITOR_COMMAND, CWeftworkForm::IdEditor);
    event.SetInt(CScriptEditorView::CompileScript);
    m_pForm->GetEventHandler()->ProcessEvent(event);
}

// --- Protocol Definition -----------------------------------------------------------

CDefProtocolPage::CDefProtocolPage(wxWindow* parent, CWeftworkForm* form) : CWizardPage(parent, form)
{
    // wxRB_GROUP starts the group and the next radio button joins it, so the two exclude each
    // other.
    m_pCreate = new wxRadioButton(this, IdCreate, "Create new script", wxPoint(20, 20), wxDefaultSize, wxRB_GROUP);
    m_pLoad = new wxRadioButton(this, IdLoad, "Load existing script", wxPoint(20, 50));
    m_pNameLabel = new wxStaticText(this, IdNameLabel, "Script Name", wxPoint(20, 92));
    m_pName = new wxTextCtrl(this, IdName, "", wxPoint(130, 88), wxSize(300, -1));
    new wxStaticText(this, wxID_ANY, "Location", wxPoint(20, 132));
    m_pLocation = new wxTextCtrl(this, IdLocation, "", wxPoint(130, 128), wxSize(460, -1));
    auto* browse = new wxButton(this, IdBrowse, "...", wxPoint(600, 126), wxSize(40, -1));
    m_pCreate->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onCreate(); });
    m_pLoad->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onLoad(); });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBrowse(); });
    // Runs within the constructor, so the form must already have its document when the page is
    // made.
    LoadFromModel();
}

// Replaces m_fields as a whole, so anything typed but not yet validated gives way to what the
// model says.
void CDefProtocolPage::LoadFromModel()
{
    m_fields = DefinitionFieldsOf(model());
    write();
}

void CDefProtocolPage::OnSetActive()
{
    m_pForm->SetHostCaption("Protocol Extraction - Protocol Defenition");
}

void CDefProtocolPage::read()
{
    m_fields.mode = m_pLoad->GetValue() ? LoadExisting : CreateNew;
    m_fields.name = utf8(m_pName->GetValue());
    m_fields.location = utf8(m_pLocation->GetValue());
}

// ChangeValue, unlike SetValue, sends no text event, so filling the boxes does not look like
// typing. The name belongs only to a new script; in load mode its box is hidden but keeps its
// text, and read() still picks it up.
void CDefProtocolPage::write()
{
    m_pCreate->SetValue(m_fields.mode == CreateNew);
    m_pLoad->SetValue(m_fields.mode == LoadExisting);
    m_pName->ChangeValue(wx(m_fields.name));
    m_pLocation->ChangeValue(wx(m_fields.location));
    m_pNameLabel->Show(m_fields.mode == CreateNew);
    m_pName->Show(m_fields.mode == CreateNew);
}

// read() is not used here, because the radio buttons already show the new choice when the event
// arrives. Only the texts are taken over, so m_fields still holds the mode being left when
// SwitchToCreate gets it.
void CDefProtocolPage::onCreate()
{
    const int was = m_fields.mode;
    const std::string location = utf8(m_pLocation->GetValue());
    m_fields.name = utf8(m_pName->GetValue());
    m_fields.location = location;
    m_fields.mode = was;
    SwitchToCreate(m_fields);
    write();
}

// Works like onCreate in the other direction: the texts are read, the mode is still the old one,
// and SwitchToLoad makes the change.
void CDefProtocolPage::onLoad()
{
    const int was = m_fields.mode;
    m_fields.name = utf8(m_pName->GetValue());
    m_fields.location = utf8(m_pLocation->GetValue());
    m_fields.mode = was;
    SwitchToLoad(m_fields);
    write();
}

// The location means a folder when creating and an .asl file when loading, so the mode picks the
// dialog. After a cancel, write() puts back the location that read() has just taken.
void CDefProtocolPage::onBrowse()
{
    read();
    if (m_fields.mode == CreateNew) {
        wxDirDialog dialog(this, "Direction", wx(m_fields.location));
        if (dialog.ShowModal() == wxID_OK)
            m_fields.location = utf8(dialog.GetPath());
    } else {
        wxFileDialog dialog(this, "Open Script", wxString(), wxString(), "Script File (*.asl)|*.asl",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            m_fields.location = utf8(dialog.GetPath());
    }
    write();
}

// The fields are written back to the controls whether or not the check succeeds, so the page shows
// what m_fields holds after the call. A result of 0 means failure and leaves the document's title
// alone.
int CDefProtocolPage::ValidateAndOpen()
{
    read();
    std::string title;
    // The namespace is needed: without it the name would find this method and not the free
    // function.
    const int result = weftwork::ValidateAndOpen(m_fields, model(), m_pForm->GetWriter(), title);
    write();
    if (result)
        m_pForm->GetDocument()->SetTitle(wx(title));
    return result;
}

// --- Protocol Extraction ------------------------------------------------------------

CProExtractionPage::CProExtractionPage(wxWindow* parent, CWeftworkForm* form)
    : CWizardPage(parent, form), m_state(form->GetDocument()->GetModel())
{
    new wxStaticText(this, wxID_ANY, "Endpoint ID", wxPoint(10, 14));
    m_pId = new wxTextCtrl(this, IdId, "", wxPoint(130, 10), wxSize(160, -1));
    new wxStaticText(this, wxID_ANY, "Endpoint No.", wxPoint(10, 50));
    m_pNumber = new wxTextCtrl(this, IdNumber, "", wxPoint(130, 46), wxSize(160, -1));
    new wxStaticText(this, wxID_ANY, "Type", wxPoint(10, 86));
    // The read-only boxes start empty; write() fills Type and Direction the first time it runs.
    m_pType = new wxComboBox(this, IdType, "", wxPoint(130, 82), wxSize(160, -1), 0, nullptr, wxCB_READONLY);
    new wxStaticText(this, wxID_ANY, "Max Packet Size", wxPoint(10, 122));
    m_pSize = new wxTextCtrl(this, IdSize, "", wxPoint(130, 118), wxSize(160, -1));
    new wxStaticText(this, wxID_ANY, "Direction", wxPoint(10, 158));
    m_pDirection = new wxComboBox(this, IdDirection, "", wxPoint(130, 154), wxSize(160, -1), 0, nullptr,
                                  wxCB_READONLY);
    m_pAdd = new wxButton(this, IdAdd, ">>", wxPoint(310, 30), wxSize(70, -1));
    m_pRemove = new wxButton(this, IdRemove, "<<", wxPoint(310, 70), wxSize(70, -1));
    m_pModify = new wxButton(this, IdModify, "Modify", wxPoint(310, 110), wxSize(70, -1));
    m_pCommandLabel = new wxStaticText(this, IdCommandLabel, "Protocol Command", wxPoint(400, 14));
    m_pCommand = new wxComboBox(this, IdCommand, "", wxPoint(540, 10), wxSize(240, -1), 0, nullptr, wxCB_READONLY);
    m_pScriptType = new wxStaticBox(this, IdScriptType, "Script Type", wxPoint(400, 50), wxSize(200, 110));
    m_pControlType = new wxListBox(this, IdControlType, wxPoint(410, 72), wxSize(180, 80));
    // The three endpoint buttons share one order. read() must come first, since it takes the
    // selected row from the list and fillList() empties that list. write() comes last, so that the
    // boxes and the Modify button follow the changed state.
    m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        read();
        m_state.Add();
        fillList();
        write();
    });
    m_pRemove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        read();
        m_state.Remove();
        fillList();
        write();
    });
    m_pModify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        read();
        m_state.Modify();
        fillList();
        write();
    });
    // The command's position in the box is what the state works with, so the box must keep the
    // order of m_state.commands; it is created without a sort style for that reason.
    m_pCommand->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        read();
        m_state.SelectCommand(m_pCommand->GetSelection());
        write();
    });
}

// Moves the controls into m_state, including the row selected in the form's endpoint list.
// Anything set in m_state but not yet shown by write() is lost here, so a change of state has to
// be followed by write() before the next read().
void CProExtractionPage::read()
{
    m_state.id = utf8(m_pId->GetValue());
    m_state.number = utf8(m_pNumber->GetValue());
    m_state.size = utf8(m_pSize->GetValue());
    // GetSelection gives -1 when nothing is chosen; max turns that into 0, the first entry, so the
    // index can be used for a lookup.
    m_state.typeIndex = std::max(0, m_pType->GetSelection());
    m_state.directionIndex = std::max(0, m_pDirection->GetSelection());
    // With no selection the earlier control type stays, where type and direction fall back to 0.
    if (m_pControlType->GetSelection() != wxNOT_FOUND)
        m_state.controlTypeIndex = m_pControlType->GetSelection();
    wxListCtrl* list = m_pForm->GetEndpointList();
    // The search starts before the first row and gives -1 when no row is selected; write()
    // disables Modify for that value.
    m_state.selectedRow =
        static_cast<int>(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CProExtractionPage::write()
{
    m_pId->ChangeValue(wx(m_state.id));
    m_pNumber->ChangeValue(wx(m_state.number));
    m_pSize->ChangeValue(wx(m_state.size));
    // The type and direction texts are fixed, so they are added once and kept. The commands are
    // rebuilt on each call, because the state's list can change.
    if (m_pType->GetCount() == 0)
        for (const std::string& t : CExtractionState::TypeTexts())
            m_pType->Append(wx(t));
    if (m_pDirection->GetCount() == 0)
        for (const std::string& t : CExtractionState::DirectionTexts())
            m_pDirection->Append(wx(t));
    m_pType->SetSelection(m_state.typeIndex);
    m_pDirection->SetSelection(m_state.directionIndex);
    m_pCommand->Clear();
    for (const std::string& c : m_state.commands)
        m_pCommand->Append(wx(c));
    m_pCommand->SetSelection(m_state.commandIndex);
    // The order gives the meaning of controlTypeIndex: 0 is Class and 1 is Vendor.
    if (m_pControlType->GetCount() == 0) {
        m_pControlType->Append("Class");
        m_pControlType->Append("Vendor");
    }
    m_pControlType->SetSelection(m_state.controlTypeIndex);
    // A descriptor script takes no endpoints and no command here: the command and script type
    // controls are hidden, while the endpoint boxes, their buttons and the form's list stay
    // visible but disabled.
    const bool descriptors = m_state.IsDescriptorScript();
    m_pControlType->Show(m_state.controlTypeShown && !descriptors);
    m_pScriptType->Show(m_state.controlTypeShown && !descriptors);
    m_pCommand->Show(!descriptors);
    m_pCommandLabel->Show(!descriptors);
    // The element type is spelled out because the pointers are of different control classes, and a
    // bare brace list would have no common type to deduce.
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pType, m_pDirection, m_pNumber, m_pId, m_pSize, m_pAdd,
                                                        m_pRemove, m_pForm->GetEndpointList()})
        w->Enable(!descriptors);
    m_pModify->Enable(m_state.selectedRow >= 0);
}

// Rebuilds the list so that row i is m_state.rows[i]; selectedRow can then index both. The columns
// are id, number, type, size and direction, an order that differs from that of the boxes on the
// page.
void CProExtractionPage::fillList()
{
    wxListCtrl* list = m_pForm->GetEndpointList();
    list->DeleteAllItems();
    for (size_t i = 0; i < m_state.rows.size(); ++i) {
        const SEndpointRow& r = m_state.rows[i];
        const long item = list->InsertItem(static_cast<long>(i), wx(r.id));
        list->SetItem(item, 1, wx(r.number));
        list->SetItem(item, 2, wx(r.type));
        list->SetItem(item, 3, wx(r.size));
        list->SetItem(item, 4, wx(r.direction));
    }
    // Clearing the list lost the selection, so it is set again if the row still exists. If the
    // last of three rows was removed and selectedRow were still 2, the count of 2 would rule it
    // out and nothing would be selected.
    if (m_state.selectedRow >= 0 && m_state.selectedRow < list->GetItemCount())
        list->SetItemState(m_state.selectedRow, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void CProExtractionPage::OnSetActive()
{
    // The state is set up only on the first visit, so coming back to the page does not run Init
    // again. write() must follow Init at once, because OnSelectEndpoint below begins with read()
    // and would otherwise take the empty controls over the fresh state.
    if (!m_bInitialised) {
        m_bInitialised = true;
        m_state.Init();
        write();
    }
    compile();
    m_pForm->SetHostCaption("Protocol Extraction");
    OnSelectEndpoint();
}

// The state is reloaded first, then the list and the boxes are drawn from it; the controls are not
// read, so unsaved text in them does not survive.
void CProExtractionPage::LoadFromModel()
{
    m_state.ReloadFromModel();
    fillList();
    write();
}

// read() fetches the newly selected row along with the boxes, SelectRow applies it to the state,
// and write() shows the outcome. The row may be -1 when nothing is selected.
void CProExtractionPage::OnSelectEndpoint()
{
    read();
    m_state.SelectRow(m_state.selectedRow);
    write();
}

// Reads the controls once more, so that edits made without pressing a button are in the state
// before it is written. The state's result is passed on unchanged.
int CProExtractionPage::WriteOnNext()
{
    read();
    return m_state.WriteOnNext(m_pForm->GetWriter());
}

int CProExtractionPage::LeavePage()
{
    return 1;
}

// --- Define Options ----------------------------------------------------------------

CDefOptionsPage::CDefOptionsPage(wxWindow* parent, CWeftworkForm* form) : CWizardPage(parent, form)
{
    m_pTree = new wxTreeCtrl(this, IdTree, wxPoint(10, 10), wxSize(320, 190),
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    new wxStaticText(this, wxID_ANY, "Field ID", wxPoint(350, 14));
    m_pFieldId = new wxTextCtrl(this, IdFieldId, "", wxPoint(450, 10), wxSize(220, -1));
    new wxStaticText(this, wxID_ANY, "Description", wxPoint(350, 50));
    m_pDescription = new wxTextCtrl(this, IdDescription, "", wxPoint(450, 46), wxSize(320, -1));
    m_pValue = new wxRadioButton(this, IdValue, "Value", wxPoint(350, 84), wxDefaultSize, wxRB_GROUP);
    m_pRangeValues = new wxRadioButton(this, IdRangeValues, "RangeValues", wxPoint(450, 84));
    // This label and "From" stand on the same spot; onMode() shows one of them at a time.
    m_pLowLabel = new wxStaticText(this, 4026, "Value", wxPoint(350, 124));
    m_pFromLabel = new wxStaticText(this, 4027, "From", wxPoint(350, 124));
    m_pLow = new wxTextCtrl(this, IdLow, "", wxPoint(450, 120), wxSize(120, -1));
    m_pToLabel = new wxStaticText(this, 4028, "To", wxPoint(590, 124));
    m_pHigh = new wxTextCtrl(this, IdHigh, "", wxPoint(630, 120), wxSize(120, -1));
    m_pAdd = new wxButton(this, IdAdd, "Add", wxPoint(450, 160), wxSize(100, -1));
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { onSelect(); });
    // Only typing reaches onEdit(), since this page fills its boxes with ChangeValue, which sends
    // no event.
    for (wxTextCtrl* edit : {m_pDescription, m_pLow, m_pHigh})
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onEdit(); });
    m_pValue->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onMode(); });
    m_pRangeValues->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onMode(); });
    m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAdd(); });
    // Setting a radio button from code sends no event either, so onMode() has to be called by
    // hand.
    m_pValue->SetValue(true);
    onMode();
}

void CDefOptionsPage::OnSetActive()
{
    m_pForm->SetHostCaption("Define Options");
    // The compile comes before the position is asked for, because edits made on an earlier step
    // may have moved the options section.
    compile();
    int sl, sc, el, ec;
    model().GetPosDefOptionSec(sl, sc, el, ec);
    m_pForm->ShowLine(sl);
}

void CDefOptionsPage::fillTree()
{
    // Emptying and filling the tree can send selection events. The flag makes onSelect() ignore
    // them, so it never works with a half-built tree.
    m_bRefreshing = true;
    m_pTree->DeleteAllItems();
    const wxTreeItemId root = m_pTree->AddRoot("Fields");
    m_newField = m_pTree->AppendItem(root, "Add New Field");
    m_existing = m_pTree->AppendItem(root, "Edit Exist Fields");
    // The editor's current line decides which item gets selected, so the tree follows the caret.
    // Without an editor it is -1.
    const int current = m_pForm->GetEditor() ? m_pForm->GetEditor()->CurrentLineNumber() : -1;
    wxTreeItemId select = m_existing;
    CWeftworkData& m = model();
    for (int i = 0; i < m.GetOptionFieldsNo(); ++i) {
        const COptionFields* field = m.GetOptionField(i);
        const wxTreeItemId fieldItem = m_pTree->AppendItem(m_existing, wx(field->m_strFieldId.str()), -1, -1,
                                                           new CItemRecord(field));
        // The first match wins: once select has left the heading, no later item can replace it.
        if (field->m_nLine == current && select == m_existing)
            select = fieldItem;
        for (const auto& value : field->m_Values) {
            // A value named Read with bounds 0x1 and 0x5 shows as "Read (0x1-0x5)"; with an empty
            // upper bound it shows as "Read (0x1)".
            std::string text = value->m_strName.str() + " (" + value->m_strLow.str();
            if (!value->m_strHigh.IsEmpty())
                text += "-" + value->m_strHigh.str();
            text += ")";
            const wxTreeItemId valueItem = m_pTree->AppendItem(fieldItem, wx(text), -1, -1,
                                                               new CItemRecord(value.get()));
            if (select == m_existing &&
                (current <= value->m_nNameLine || current <= value->m_nHighLine || current <= value->m_nLowLine) &&
                current >= field->m_nLine)
                select = valueItem;
        }
    }
    m_pTree->Expand(root);
    m_pTree->Expand(m_existing);
    // The flag is cleared before the selection is set, and onSelect() is then called directly, so
    // the inputs are filled even if SelectItem sends no event.
    m_bRefreshing = false;
    m_pTree->SelectItem(select);
    onSelect();
}

void CDefOptionsPage::LoadFromModel()
{
    fillTree();
}

// Sets the inputs and m_nMode from the selected item, and onAdd() later acts on that mode: 0 makes
// a new field, 1 adds a value to an existing field, 2 changes a value, 3 allows nothing. The
// item's pointer is only compared with the model's present records and used through the match, so
// a record the model no longer has ends in mode 3.
void CDefOptionsPage::onSelect()
{
    if (m_bRefreshing)
        return;
    const wxTreeItemId item = m_pTree->GetSelection();
    const void* record = recordOf(m_pTree, item);
    CWeftworkData& m = model();
    const COptionFields* field = nullptr;
    const COptionFieldValue* value = nullptr;
    for (int i = 0; i < m.GetOptionFieldsNo() && record; ++i) {
        const COptionFields* f = m.GetOptionField(i);
        if (f == record)
            field = f;
        for (const auto& v : f->m_Values)
            if (v.get() == record)
                value = v.get();
    }
    bool enableInputs = true;
    if (item.IsOk() && item == m_newField) {
        m_nMode = 0;
        m_pFieldId->ChangeValue("NewField");
        m_pFieldId->SetEditable(true);
        m_pDescription->ChangeValue(kDescriptionHint);
        m_pLow->ChangeValue("0x0");
        m_pHigh->ChangeValue("0x0");
        m_pAdd->SetLabel("Add");
        // Stays disabled until onEdit() sees a change in the description or a bound.
        m_pAdd->Disable();
    } else if (field) {
        m_nMode = 1;
        m_pFieldId->ChangeValue(wx(field->m_strFieldId.str()));
        m_pFieldId->SetEditable(false);
        m_pDescription->ChangeValue(kDescriptionHint);
        m_pLow->ChangeValue("0x0");
        m_pHigh->ChangeValue("0x0");
        m_pAdd->SetLabel("Add");
        // Enabled at once, so the hint and the 0x0 bound can be added as they stand.
        m_pAdd->Enable();
        m_pForm->ShowLine(field->m_nLine);
    } else if (value) {
        // A value with an upper bound opens in range mode, one without in single-value mode; the
        // onMode() call at the end then shows the fitting boxes.
        m_nMode = 2;
        m_pFieldId->ChangeValue(wx(value->m_pOwner ? value->m_pOwner->m_strFieldId.str() : std::string()));
        m_pFieldId->SetEditable(false);
        m_pDescription->ChangeValue(wx(value->m_strName.str()));
        m_pLow->ChangeValue(wx(value->m_strLow.str()));
        m_pHigh->ChangeValue(wx(value->m_strHigh.str()));
        m_pAdd->SetLabel("Modify");
        m_pAdd->Enable();
        (value->m_strHigh.IsEmpty() ? m_pValue : m_pRangeValues)->SetValue(true);
        m_pForm->ShowLine(value->m_nNameLine);
    } else {
        // Reached for the root, for the "Edit Exist Fields" heading and when nothing is selected.
        m_nMode = 3;
        m_pFieldId->ChangeValue("");
        m_pFieldId->SetEditable(false);
        m_pAdd->SetLabel("Add");
        m_pAdd->Disable();
        enableInputs = false;
    }
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_pFieldId, m_pValue, m_pRangeValues, m_pLow, m_pHigh,
                                                        m_pDescription})
        w->Enable(enableInputs);
    onMode();
}

// Only shows and hides; text in the hidden upper box stays, and onAdd() leaves it out in
// single-value mode.
void CDefOptionsPage::onMode()
{
    const bool range = m_pRangeValues->GetValue();
    m_pLowLabel->Show(!range);
    m_pFromLabel->Show(range);
    m_pToLabel->Show(range);
    m_pHigh->Show(range);
}

// The upper bound counts only in range mode: with a description, a low of 0x1 and an empty high,
// Add is enabled for Value and disabled for RangeValues.
void CDefOptionsPage::onEdit()
{
    const bool range = m_pRangeValues->GetValue();
    m_pAdd->Enable(m_nMode != 3 && !m_pDescription->IsEmpty() && !m_pLow->IsEmpty() &&
                   !(range && m_pHigh->IsEmpty()));
}

void CDefOptionsPage::onAdd()
{
    if (m_nMode == 3)
        return;
    const std::string id = utf8(m_pFieldId->GetValue());
    // The hidden upper box may still hold the 0x0 that onSelect() put there, so single-value mode
    // passes an empty string, which stands for no upper bound.
    const std::string high = m_pRangeValues->GetValue() ? utf8(m_pHigh->GetValue()) : std::string();
    const std::string entry = scripttext::OptionEntry(utf8(m_pDescription->GetValue()), utf8(m_pLow->GetValue()), high);
    const void* record = recordOf(m_pTree, m_pTree->GetSelection());
    const COptionFieldValue* value = nullptr;
    std::string text;
    if (m_nMode == 0) {
        text = scripttext::NewOptionFieldText(id, entry);
    } else if (m_nMode == 1) {
        // The casts rely on the mode: onSelect() sets 1 only for an item that holds a field and 2
        // only for one that holds a value. A void pointer carries no type, so a new kind of item
        // needs its own mode here.
        const auto* field = static_cast<const COptionFields*>(record);
        // The writer gets the field's last value to go by, or null when the field has no values
        // yet.
        value = field && !field->m_Values.empty() ? field->m_Values.back().get() : nullptr;
        text = scripttext::FurtherOptionValueText(entry);
    } else {
        value = static_cast<const COptionFieldValue*>(record);
        text = entry;
    }
    m_pForm->GetWriter().WriteOptionText(m_nMode, text, value);
    // The boxes are cleared before the compile, so that a refresh of the page during the compile
    // can fill them again. The record pointers are not used past this point, since compiling may
    // replace the model's records.
    m_pHigh->ChangeValue("");
    m_pLow->ChangeValue("");
    m_pDescription->ChangeValue("");
    m_pAdd->Disable();
    compile();
}

// --- Define Valid Ranges ------------------------------------------------------------

CValidRangesPage::CValidRangesPage(wxWindow* parent, CWeftworkForm* form) : CWizardPage(parent, form)
{
    m_pTree = new wxTreeCtrl(this, IdTree, wxPoint(10, 10), wxSize(320, 190),
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    new wxStaticText(this, wxID_ANY, "Field ID", wxPoint(350, 14));
    m_pFieldId = new wxTextCtrl(this, IdFieldId, "", wxPoint(450, 10), wxSize(220, -1));
    new wxStaticText(this, wxID_ANY, "Lower", wxPoint(350, 50));
    m_pLower = new wxTextCtrl(this, IdLower, "", wxPoint(450, 46), wxSize(120, -1));
    new wxStaticText(this, wxID_ANY, "Upper", wxPoint(350, 86));
    m_pUpper = new wxTextCtrl(this, IdUpper, "", wxPoint(450, 82), wxSize(120, -1));
    m_pAdd = new wxButton(this, IdAdd, "Add Field Id Range ", wxPoint(450, 124), wxSize(200, -1));
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { onSelect(); });
    // The field id is watched too, unlike on the options page, because onEdit() here also requires
    // it to be filled.
    for (wxTextCtrl* edit : {m_pFieldId, m_pLower, m_pUpper})
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onEdit(); });
    m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAdd(); });
}

void CValidRangesPage::OnSetActive()
{
    m_pForm->SetHostCaption("Protocol Decoding - Define Valid Ranges");
    compile();
    int sl, sc, el, ec;
    model().GetPosValidRangeSec(sl, sc, el, ec);
    // A negative line means the script has no valid-range section. The editor then goes to the
    // second position of the options section, its end: ol and oc take the start, which is not
    // needed, and sl receives the end line.
    if (sl < 0) {
        int ol, oc;
        model().GetPosDefOptionSec(ol, oc, sl, sc);
    }
    m_pForm->ShowLine(sl);
}

void CValidRangesPage::LoadFromModel()
{
    fillTree();
}

// Works like the tree of the options page, with one level less. A range on field Length from 0x0
// to 0x40 shows as "Length (0x0-0x40)".
void CValidRangesPage::fillTree()
{
    m_bRefreshing = true;
    m_pTree->DeleteAllItems();
    const wxTreeItemId root = m_pTree->AddRoot("Fields");
    m_newField = m_pTree->AppendItem(root, "Add New Field");
    m_existing = m_pTree->AppendItem(root, "Edit Exist Fields");
    const int current = m_pForm->GetEditor() ? m_pForm->GetEditor()->CurrentLineNumber() : -1;
    wxTreeItemId select = m_existing;
    CWeftworkData& m = model();
    for (int i = 0; i < m.GetValidRangeFieldsNo(); ++i) {
        const CValidRange* range = m.GetValidRangeField(i);
        const std::string text =
            range->m_strFieldId.str() + " (" + range->m_strLow.str() + "-" + range->m_strHigh.str() + ")";
        const wxTreeItemId item = m_pTree->AppendItem(m_existing, wx(text), -1, -1, new CItemRecord(range));
        // Only the exact line of the field id counts here; with the caret on another line the
        // heading stays selected.
        if (range->m_nIdLine == current && select == m_existing)
            select = item;
    }
    m_pTree->Expand(root);
    m_pTree->Expand(m_existing);
    m_bRefreshing = false;
    m_pTree->SelectItem(select);
    onSelect();
}

// Uses the mode numbers of the options page without 1, since a range has no values below it to add
// to. As there, the item's pointer is matched against the model before it is used.
void CValidRangesPage::onSelect()
{
    if (m_bRefreshing)
        return;
    const wxTreeItemId item = m_pTree->GetSelection();
    const void* record = recordOf(m_pTree, item);
    const CValidRange* range = nullptr;
    for (int i = 0; i < model().GetValidRangeFieldsNo() && record; ++i)
        if (model().GetValidRangeField(i) == record)
            range = model().GetValidRangeField(i);
    if (item.IsOk() && item == m_newField) {
        m_nMode = 0;
        m_pFieldId->ChangeValue("NewField");
        m_pFieldId->SetEditable(true);
        m_pLower->ChangeValue("0x0");
        m_pUpper->ChangeValue("0x0");
        m_pAdd->SetLabel("Add Field Id Range ");
        // Waits for the first edit, since ChangeValue above did not trigger onEdit().
        m_pAdd->Disable();
        m_pLower->Enable();
        m_pUpper->Enable();
    } else if (range) {
        m_nMode = 2;
        m_pFieldId->ChangeValue(wx(range->m_strFieldId.str()));
        m_pFieldId->SetEditable(false);
        m_pLower->ChangeValue(wx(range->m_strLow.str()));
        m_pUpper->ChangeValue(wx(range->m_strHigh.str()));
        m_pLower->Enable();
        m_pUpper->Enable();
        m_pAdd->SetLabel("Modify Field Id Range ");
        m_pForm->ShowLine(range->m_nIdLine);
    } else {
        m_nMode = 3;
        m_pFieldId->ChangeValue("");
        m_pFieldId->SetEditable(false);
        m_pAdd->Disable();
        m_pLower->Disable();
        m_pUpper->Disable();
    }
}

void CValidRangesPage::onEdit()
{
    // Both bounds are required here, as a valid range has no single-value form. In mode 3 the
    // button stays off whatever the boxes hold.
    m_pAdd->Enable(m_nMode != 3 && !m_pFieldId->IsEmpty() && !m_pLower->IsEmpty() && !m_pUpper->IsEmpty());
}

void CValidRangesPage::onAdd()
{
    const std::string low = utf8(m_pLower->GetValue()), high = utf8(m_pUpper->GetValue());
    // Only a new range clears the boxes. After a change they keep their text, and Add is switched
    // off until the next edit.
    if (m_nMode == 0) {
        m_pForm->GetWriter().WriteNewValidRange(utf8(m_pFieldId->GetValue()), low, high);
        m_pFieldId->ChangeValue("");
        m_pLower->ChangeValue("");
        m_pUpper->ChangeValue("");
    } else if (m_nMode == 2) {
        // In mode 2 the item holds a CValidRange, so the cast fits; with no record the write is
        // skipped. The range is handed over before compile(), which may replace the model's
        // records.
        if (const auto* range = static_cast<const CValidRange*>(recordOf(m_pTree, m_pTree->GetSelection())))
            m_pForm->GetWriter().ModifyValidRange(*range, low, high);
    } else {
        // Leaves before the compile, because nothing was written.
        return;
    }
    m_pAdd->Disable();
    compile();
}

// --- Decoding Statements ------------------------------------------------------------

CDecodingStatementsPage::CDecodingStatementsPage(wxWindow* parent, CWeftworkForm* form) : CWizardPage(parent, form)
{
    new wxStaticText(this, wxID_ANY, "Command", wxPoint(10, 14));
    wxArrayString names;
    for (const std::string& name : StatementCommands())
        names.Add(wx(name));
    // The list is sorted for display, so a position in it is not the command's number.
    // SelectedCommand() goes by the text instead.
    m_pCommand = new wxChoice(this, IdCommand, wxPoint(90, 10), wxSize(200, -1), names, wxCB_SORT);
    m_pAdd = new wxButton(this, IdAdd, "Add Command", wxPoint(90, 50), wxSize(200, -1));
    m_pGroup = new wxStaticBox(this, IdGroup, "", wxPoint(310, 2), wxSize(480, 206));
    m_pFieldLabel = new wxStaticText(this, wxID_ANY, "Field Id", wxPoint(320, 26));
    m_pFieldId = new wxComboBox(this, IdFieldId, "", wxPoint(450, 22), wxSize(200, -1), 0, nullptr, wxCB_SORT);
    // This label and the value list share the place of "Field Id" and its box; ApplyLayout()
    // decides which pair shows.
    m_pValueLabel = new wxStaticText(this, wxID_ANY, "Field Id", wxPoint(320, 26));
    m_pValueList = new wxChoice(this, IdValueList, wxPoint(450, 22), wxSize(200, -1));
    for (int i = 0; i < 6; ++i) {
        // The rows are 26 pixels apart: input 0 stands at 56, input 1 at 82 and input 5 at 186.
        // The two "..." buttons below use 56 and 82 to line up with the first two inputs.
        const int y = 56 + i * 26;
        m_pLabels[i] = new wxStaticText(this, kLabelIds[i], "", wxPoint(320, y + 4));
        m_pInputs[i] = new wxTextCtrl(this, kInputIds[i], "", wxPoint(450, y), wxSize(270, -1));
    }
    m_pBuild[0] = new wxButton(this, IdBuild1, "...", wxPoint(730, 56), wxSize(40, -1));
    m_pBuild[1] = new wxButton(this, IdBuild2, "...", wxPoint(730, 82), wxSize(40, -1));
    m_pSeparated = new wxCheckBox(this, IdSeparated, "Seperated", wxPoint(450, 60));
    m_pHeaderLabel = new wxStaticText(this, wxID_ANY, "HeaderType", wxPoint(320, 164));
    m_pString = new wxRadioButton(this, IdString, "String", wxPoint(450, 164), wxDefaultSize, wxRB_GROUP);
    m_pFieldHeader = new wxRadioButton(this, IdFieldHeader, "FieldId", wxPoint(560, 164));
    m_pCommand->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyLayout(); });
    m_pValueList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        // Command 2 is the condition statement, whose list holds the kinds "if", "else if" and
        // "else". An else has no condition, so its label, input and builder button are hidden.
        if (SelectedCommand() == 2) {
            const bool isElse = m_pValueList->GetStringSelection() == "else";
            m_pLabels[0]->Show(!isElse);
            m_pInputs[0]->Show(!isElse);
            m_pBuild[0]->Show(!isElse);
        }
    });
    m_pBuild[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBuild(0); });
    m_pBuild[1]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onBuild(1); });
    m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAdd(); });
    m_pCommand->SetSelection(0);
    // Setting the selection sends no event, so the first layout is applied by hand.
    ApplyLayout();
}

// Gives the command's number in the unsorted order, the one kLayouts and StatementOf() work with,
// or -1 when nothing is selected.
int CDecodingStatementsPage::SelectedCommand() const
{
    const int at = m_pCommand->GetSelection();
    return at == wxNOT_FOUND ? -1 : StatementCommandIndex(utf8(m_pCommand->GetString(at)));
}

void CDecodingStatementsPage::OnSetActive()
{
    m_pForm->SetHostCaption("Protocol Decoding - Decoding Statements");
    compile();
    int sl, sc, el, ec;
    model().GetPosDecodingSec(sl, sc, el, ec);
    m_pForm->ShowLine(sl);
}

// Refreshes the field lists without losing the user's place: the box is emptied and refilled, then
// its text is put back, even if it is not among the ids.
void CDecodingStatementsPage::LoadFromModel()
{
    const wxString shown = m_pFieldId->GetValue();
    m_pFieldId->Clear();
    for (const CString& id : model().GetDecodingFieldsArray())
        m_pFieldId->Append(wx(id.str()));
    m_pFieldId->ChangeValue(shown);
    // For command 2 the list holds condition kinds and not fields, so it is left alone. IsShown()
    // tells about the control itself, whether or not its page is the one on view.
    if (m_pValueList->IsShown() && SelectedCommand() != 2) {
        const int at = m_pValueList->GetSelection();
        m_pValueList->Clear();
        for (const CString& id : model().GetDecodingFieldsArray())
            m_pValueList->Append(wx(id.str()));
        // Keeps the position, not the name: position 4 stays if at least five ids remain,
        // otherwise the first id is selected.
        if (m_pValueList->GetCount())
            m_pValueList->SetSelection(at != wxNOT_FOUND && at < static_cast<int>(m_pValueList->GetCount()) ? at : 0);
    }
}

// Arranges the shared controls for the chosen command. It also clears all six inputs, so changing
// the command drops what was typed in them.
void CDecodingStatementsPage::ApplyLayout()
{
    struct SLayout
    {
        bool fieldCombo, valueList;
        const char* valueLabel;
        const char* labels[6];
        bool builders[2];
        bool header, separated;
    };
    // One row per command, by the number SelectedCommand() gives, so the rows must stay in that
    // order and a new command needs a row of its own. A null label hides both the label and its
    // input. Row 1, for example, shows the value list and only input 1, "Bit Number", with the
    // second builder button.
    static const SLayout kLayouts[9] = {
        {true, false, "", {"StartBit", "Lenght", "Name", "Description", "Abbreriation", nullptr}, {true, true}, false,
         false},
        {false, true, "Field Id", {nullptr, "Bit Number", nullptr, nullptr, nullptr, nullptr}, {false, true}, false,
         false},
        {false, true, "ConditionType", {"Condition", nullptr, nullptr, nullptr, nullptr, nullptr}, {true, false},
         false, false},
        {true, false, "", {"Start Bit", "Length", nullptr, nullptr, nullptr, nullptr}, {true, true}, false, false},
        {false, false, "", {"Condition", nullptr, nullptr, nullptr, nullptr, nullptr}, {true, false}, false, false},
        {false, false, "", {"Condition", nullptr, nullptr, nullptr, nullptr, nullptr}, {true, false}, false, false},
        {false, true, "Field Id", {nullptr, "FieldTableHeader", nullptr, nullptr, nullptr, nullptr}, {false, false},
         true, false},
        {false, false, "", {"Table Header", nullptr, nullptr, nullptr, nullptr, nullptr}, {false, false}, true, false},
        {false, true, "Field Id", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, {false, false}, false,
         true},
    };
    const int command = SelectedCommand();
    if (command < 0)
        return;
    const SLayout& l = kLayouts[command];
    m_pGroup->SetLabel(m_pCommand->GetStringSelection());
    m_pFieldLabel->Show(l.fieldCombo);
    m_pFieldId->Show(l.fieldCombo);
    // For the other commands the field id stays as it was typed or chosen.
    if (command == 3)
        m_pFieldId->ChangeValue("");
    m_pValueLabel->SetLabel(l.valueLabel);
    m_pValueLabel->Show(l.valueList);
    m_pValueList->Show(l.valueList);
    m_pValueList->Clear();
    if (command == 2) {
        // The order matters: onAdd() passes the position as conditionType, 0 for "if", 1 for "else
        // if" and 2 for "else".
        for (const char* kind : {"if", "else if", "else"})
            m_pValueList->Append(kind);
    } else if (l.valueList) {
        for (const CString& id : model().GetDecodingFieldsArray())
            m_pValueList->Append(wx(id.str()));
        if (m_pValueList->GetCount())
            m_pValueList->SetSelection(0);
    }
    for (int i = 0; i < 6; ++i) {
        const bool shown = l.labels[i] != nullptr;
        m_pLabels[i]->SetLabel(shown ? l.labels[i] : "");
        m_pLabels[i]->Show(shown);
        m_pInputs[i]->Show(shown);
        m_pInputs[i]->ChangeValue("");
    }
    m_pBuild[0]->Show(l.builders[0]);
    m_pBuild[1]->Show(l.builders[1]);
    m_pHeaderLabel->Show(l.header);
    m_pString->Show(l.header);
    m_pFieldHeader->Show(l.header);
    // Each layout starts with a string header and no separation, whatever the last statement used.
    m_pString->SetValue(true);
    m_pSeparated->Show(l.separated);
    m_pSeparated->SetValue(false);
}

// Offers the expression dialog the ids of the fields known to the model and puts its result in the
// input beside the pressed button, replacing what was there.
void CDecodingStatementsPage::onBuild(int input)
{
    CExpressionBuilderDlg dialog(this);
    std::vector<std::string> ids;
    for (const CString& id : model().GetDecodingFieldsArray())
        ids.push_back(id.str());
    dialog.SetFieldIdentifiers(ids);
    dialog.ShowModal();
    const int command = SelectedCommand();
    // Matches the builder columns of kLayouts: the second button serves commands 0, 1 and 3.
    // Command 1 has no first button, so allowing input 0 for it has no effect. A change to those
    // columns must be made here as well.
    if ((input == 0 && command >= 0 && command <= 5) || (input == 1 && (command == 0 || command == 1 || command == 3)))
        m_pInputs[input]->ChangeValue(wx(dialog.GetResultExpression()));
}

void CDecodingStatementsPage::onAdd()
{
    const int command = SelectedCommand();
    SStatementInputs in;
    // Which of the two controls is shown tells where the field id is. For command 2 the shown list
    // gives the condition kind, so its text lands in fieldId, and the position is passed
    // separately below.
    in.fieldId = m_pValueList->IsShown() ? utf8(m_pValueList->GetStringSelection()) : utf8(m_pFieldId->GetValue());
    // Hidden inputs are read too; they are empty, because ApplyLayout() clears them all.
    for (int i = 0; i < 6; ++i)
        in.inputs[i] = utf8(m_pInputs[i]->GetValue());
    if (command == 2)
        in.conditionType = m_pValueList->GetSelection();
    in.headerIsString = m_pString->GetValue();
    in.separated = m_pSeparated->GetValue();
    m_pForm->GetWriter().InsertStatement(StatementOf(command, in));
    compile();
    // Brings the field lists up to date after the compile, so that a field the new statement added
    // can be chosen for the next one. The inputs keep their text, as ApplyLayout() is not run.
    LoadFromModel();
}

} // namespace weftwork
