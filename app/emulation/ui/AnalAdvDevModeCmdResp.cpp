/*
 * Shows the emulated device's commands as a tree and keeps three things in step: the tree's
 * selection, the command selected in m_editor and the traffic shown in m_pPane. User actions go to
 * the editor first, and the tree is changed to match its answer. Selection changes meet in
 * onSelectionChanged, which hands the index to the editor; the editor moves traffic through the
 * callback set in the constructor. m_bFilling silences that handler while the tree is rebuilt or
 * an item is removed. The pane works directly on the editor's working settings, so the editor must
 * outlive it.
 */
#include "app/emulation/ui/AnalAdvDevModeCmdResp.h"

#include "app/emulation/AnalAdvDevModeCmdsData.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmCommandRules.h"
#include "app/exerciser/ExrProgramEditing.h"
#include "app/exerciser/ui/ExrProgramPane.h"
#include "app/projects/AnalPrjSettings.h"
#include "common/ResourceImages.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using devemcmds::CDevEmCommandEditor;

namespace {

// The tree's two images: the root and a command (the Device Structure
// page's device and endpoint pictures).
constexpr unsigned kCmdRespRootImage = 824;
constexpr unsigned kCmdRespCommandImage = 818;

// Ties a tree item to its record by pointer instead of by index, because indexes shift when a
// command is deleted. The tree owns this object and frees it with the item; the record itself is
// not owned here.
class CCmdRespItemData : public wxTreeItemData
{
public:
    explicit CCmdRespItemData(CAnalAdvDevModeCmdCellData* record) : record(record) {}
    CAnalAdvDevModeCmdCellData* record;
};

} // namespace

// The editor is made in the initialiser list because the body already needs its working settings
// for the pane.
CAnalAdvDevModeCmdResp::CAnalAdvDevModeCmdResp(wxWindow* parent, CAnalAdvAdvDevModeDoc* doc)
    : CDevEmPage(parent, StartSize(parent, wxSize(740, 300))), m_pDoc(doc),
      m_editor(std::make_unique<CDevEmCommandEditor>(*doc))
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    m_pTree = new wxTreeCtrl(this, ID_TREE, wxDefaultPosition, wxSize(220, 260),
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxTR_EDIT_LABELS);
    m_pTree->SetForegroundColour(wxColour(1, 0, 102));
    m_pTree->SetFont(wxFont(wxFontInfo(9).FaceName("Arial").Bold()));
    // SetImageList does not take ownership, so the page holds the list for as long as the tree
    // uses it.
    m_images = std::make_unique<wxImageList>(16, 16, true, 2);
    for (unsigned id : {kCmdRespRootImage, kCmdRespCommandImage}) {
        wxBitmap bitmap = framlet::LoadBitmapResource(id, wxSize(16, 16));
        // A blank picture stands in for one that fails to load, so the root stays image 0 and a
        // command image 1, the numbers fillTree passes.
        if (!bitmap.IsOk())
            bitmap = wxBitmap(16, 16);
        m_images->Add(bitmap);
    }
    m_pTree->SetImageList(m_images.get());
    left->Add(m_pTree, 1, wxEXPAND | wxLEFT | wxTOP | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [id, label] : {std::pair{int(ID_ADD), "&Add"}, std::pair{int(ID_DELETE), "&Delete"},
                                    std::pair{int(ID_EDIT), "&Edit"}})
        buttons->Add(new wxButton(this, id, label), 0, wxALL, 3);
    left->Add(buttons, 0, wxALL, 5);
    top->Add(left, 0, wxEXPAND);

    // The traffic of the selected command, or the placeholder text.
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, "Traffic");
    frame->GetStaticBox()->SetId(ID_FRAME);
    m_pPlaceholder = new wxStaticText(this, ID_PLACEHOLDER, devemcmds::kPlaceholder);
    frame->Add(m_pPlaceholder, 0, wxALL, 10);
    CAnalPrjSettings& working = m_editor->GetWorking();
    // The pane gets addresses inside the working settings, not copies, so edits land there at
    // once. Those settings must stay at the same address while the pane exists.
    m_pPane = new CExrProgramPane(doc, &working.m_transfers, &working.m_exrProgram, &working.m_endpoints);
    m_pPane->SetEditorKind(1);
    m_pPane->AttachProgram(&working.m_transfers, &working);
    m_pPane->Create(592, this);
    m_pPane->SetViewerKind(101);
    // Its first layout at its least area, never at a few pixels.
    m_pPane->SetSize(wxSize(500, 260));
    m_pPane->SetMinSize(wxSize(500, 260));
    frame->Add(m_pPane, 1, wxEXPAND | wxALL, 3);
    top->Add(frame, 1, wxEXPAND | wxALL, 5);
    SetSizer(top);
    // The page starts with the placeholder showing; showEditor swaps the two when a command is
    // selected.
    frame->Hide(m_pPane);

    // The editor carries traffic with its own step: its rows go before the
    // program it shows is replaced.
    m_editor->SetTrafficCopy([this](CAnalPrjSettings& command, bool store) {
        m_pPane->LoadCommandProgram(&command, store ? TRUE : FALSE);
    });

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, ID_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, ID_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, ID_EDIT);
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { onSelectionChanged(); });
    m_pTree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { OnEdit(); });
    m_pTree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& e) {
        // The root has no record, so indexOf gives -1 and its label cannot be edited.
        if (indexOf(e.GetItem()) < 0)
            e.Veto();
    });
    m_pTree->Bind(wxEVT_TREE_END_LABEL_EDIT, &CAnalAdvDevModeCmdResp::onEndLabelEdit, this);
    Bind(EVT_EXR_TOGGLE_MODE, [this](wxCommandEvent& e) { onToggleMode(e.GetInt()); });
    // Filling comes last: it selects the first command, which already needs the pane, the buttons
    // and the traffic callback.
    fillTree();
}

CAnalAdvDevModeCmdResp::~CAnalAdvDevModeCmdResp()
{
    // The editor's rows point into the working settings, which go with
    // the page's members: the editor goes first.
    m_editor->SetTrafficCopy(nullptr);
    // Left to the base class, the children would go after m_editor and m_images, and the pane and
    // tree would hold dangling pointers meanwhile.
    DestroyChildren();
}

wxButton* CAnalAdvDevModeCmdResp::GetButton(int id) const
{
    // Gives null for an unknown id or a window that is not a button, so callers test the result.
    return dynamic_cast<wxButton*>(FindWindow(id));
}

void CAnalAdvDevModeCmdResp::fillTree()
{
    // Deleting and adding items can raise selection events; with the flag set onSelectionChanged
    // ignores them until the tree and the list agree again.
    m_bFilling = true;
    m_pTree->DeleteAllItems();
    m_root = m_pTree->AddRoot(devemcmds::kRootLabel, 0);
    if (m_pDoc) {
        CAnalAdvDevModeCmdsData& list = m_pDoc->GetCommandList();
        for (int i = 0; i < list.GetSize(); ++i)
            m_pTree->AppendItem(m_root, platform::wx::ToWx(list.GetAt(i)->GetName()), 1, -1,
                                new CCmdRespItemData(list.GetAt(i)));
    }
    m_pTree->Expand(m_root);
    m_bFilling = false;
    // The editor reloads after the flag is dropped and before a command is selected, so the
    // selection below starts from its fresh state.
    m_editor->Reload();
    SelectCommand(0);
    // With an empty list SelectCommand(0) finds no child. The root is then selected, and the
    // direct call disables Edit and Delete and shows the placeholder even if no event comes.
    if (!m_pTree->GetSelection().IsOk()) {
        m_pTree->SelectItem(m_root);
        onSelectionChanged();
    }
}

int CAnalAdvDevModeCmdResp::indexOf(const wxTreeItemId& item) const
{
    if (!item.IsOk() || !m_pDoc)
        return -1;
    auto* data = dynamic_cast<CCmdRespItemData*>(m_pTree->GetItemData(item));
    if (!data)
        return -1;
    CAnalAdvDevModeCmdsData& list = m_pDoc->GetCommandList();
    // Searches by record pointer at each call, so the answer follows the present list: after
    // command 1 of 0, 1, 2 is deleted, the item that gave 2 gives 1.
    for (int i = 0; i < list.GetSize(); ++i)
        if (list.GetAt(i) == data->record)
            return i;
    return -1;
}

void CAnalAdvDevModeCmdResp::SelectCommand(int index)
{
    // An index past the last item runs out of the loop below and leaves the selection as it was.
    if (index < 0 || !m_root.IsOk())
        return;
    wxTreeItemIdValue cookie;
    int n = 0;
    for (wxTreeItemId item = m_pTree->GetFirstChild(m_root, cookie); item.IsOk();
         item = m_pTree->GetNextChild(m_root, cookie), ++n)
        if (n == index) {
            m_pTree->SelectItem(item);
            // The toolkit tells no change for the item already selected.
            if (m_editor->GetSelected() != index)
                onSelectionChanged();
            return;
        }
}

CAnalAdvDevModeCmdCellData* CAnalAdvDevModeCmdResp::GetSelectedCommand() const
{
    // Asks the editor, not the tree, so the answer is the command whose traffic is being edited.
    return m_editor->GetCommand(m_editor->GetSelected());
}

void CAnalAdvDevModeCmdResp::StoreSelected()
{
    if (m_pDoc)
        m_editor->StoreSelected();
}

void CAnalAdvDevModeCmdResp::showEditor(bool show)
{
    wxSizer* frame = m_pPane->GetContainingSizer();
    if (frame) {
        frame->Show(m_pPane, show);
        frame->Show(m_pPlaceholder, !show);
    }
    Layout();
}

void CAnalAdvDevModeCmdResp::onSelectionChanged()
{
    if (m_bFilling || !m_pDoc)
        return;
    const int index = indexOf(m_pTree->GetSelection());
    // The same command can be reported twice, by the event and by SelectCommand, and is taken
    // once. An index of -1 goes on, so the root still sets the buttons and the placeholder.
    if (index == m_editor->GetSelected() && index >= 0)
        return;
    m_editor->Select(index);
    // The editor's own selection decides what is shown, not the index it was asked for.
    const bool command = m_editor->GetSelected() >= 0;
    if (wxButton* b = GetButton(ID_EDIT))
        b->Enable(command);
    if (wxButton* b = GetButton(ID_DELETE))
        b->Enable(command);
    showEditor(command);
}

void CAnalAdvDevModeCmdResp::OnAdd()
{
    if (!m_pDoc)
        return;
    if (!m_editor->CanAdd()) {
        platform::ShowMessageBox(devemcmds::kTooManyCommands, devemcmds::kTooManyCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CString name;
    {
        CCommandNameDlg dialog(this);
        if (dialog.ShowModal() != wxID_OK)
            return;
        name = dialog.GetCommandName();
    }
    const int index = m_editor->Add(name);
    // A negative index means the editor added nothing, so the tree gets no item.
    if (index < 0)
        return;
    // The item goes to the end of the tree and the present selection stays, so the traffic being
    // edited is not swapped.
    m_pTree->AppendItem(m_root, platform::wx::ToWx(name), 1, -1, new CCmdRespItemData(m_editor->GetCommand(index)));
    m_pTree->Expand(m_root);
}

void CAnalAdvDevModeCmdResp::OnDelete()
{
    if (!m_pDoc)
        return;
    const wxTreeItemId item = m_pTree->GetSelection();
    if (indexOf(item) < 0) {
        platform::ShowMessageBox(devemcmds::kRootNotRemoved, devemcmds::kRootCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (platform::ShowMessageBox(devemcmds::kDeleteQuestion, devemcmds::kDeleteCaption, MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // The editor deletes its own selection, which must therefore match the tree's item at this
    // point.
    m_editor->DeleteSelected();
    // Both tree calls below can raise events while the tree and the list differ. They are
    // silenced, and one call at the end settles the editor and the buttons on the root.
    m_bFilling = true;
    m_pTree->Delete(item);
    m_pTree->SelectItem(m_root);
    m_bFilling = false;
    onSelectionChanged();
}

void CAnalAdvDevModeCmdResp::OnEdit()
{
    const wxTreeItemId item = m_pTree->GetSelection();
    // Starts the edit in place; the new name is taken later, in onEndLabelEdit.
    if (indexOf(item) >= 0)
        m_pTree->EditLabel(item);
}

void CAnalAdvDevModeCmdResp::onEndLabelEdit(wxTreeEvent& event)
{
    const int index = indexOf(event.GetItem());
    if (event.IsEditCancelled() || index < 0)
        return;
    const CString name(platform::wx::FromWx(event.GetLabel()));
    // When the editor refuses the name, the veto makes the tree keep the old label, so both show
    // the same name.
    if (!m_editor->Rename(index, name))
        event.Veto();
}

void CAnalAdvDevModeCmdResp::onToggleMode(int mode)
{
    // Any nonzero mode counts as 1. The program is retimed when the editor answers true.
    if (m_pDoc && m_editor->SetToggleMode(mode ? 1 : 0))
        m_pPane->RetimeProgram(TRUE);
}

void CAnalAdvDevModeCmdResp::OnApply()
{
    if (m_pDoc)
        fillTree();
}

void CAnalAdvDevModeCmdResp::OnRelease()
{
    // From here indexOf gives -1 and the handlers that test m_pDoc return early, so late events do
    // not reach the document.
    m_pDoc = nullptr;
}

// --- the Command name dialog -----------------------------------------------------------------

CCommandNameDlg::CCommandNameDlg(wxWindow* parent, const CString& name)
    : wxDialog(parent, wxID_ANY, devemcmds::kNameDialogTitle)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, devemcmds::kNameLabel), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pEdit = new wxTextCtrl(this, ID_NAME, platform::wx::ToWx(name), wxDefaultPosition, wxSize(220, -1));
    row->Add(m_pEdit, 1, wxALL, 5);
    top->Add(row, 0, wxEXPAND | wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    // The whole name is selected in the edit, so typing replaces it.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& e) {
        // Skipping lets the dialog's default initialisation run as well.
        e.Skip();
        m_pEdit->SetFocus();
        m_pEdit->SelectAll();
    });
}

CString CCommandNameDlg::GetCommandName() const
{
    // Reads the live edit, so it must be called before the dialog is destroyed; OnAdd copies the
    // name out first.
    return CString(platform::wx::FromWx(m_pEdit->GetValue()));
}
