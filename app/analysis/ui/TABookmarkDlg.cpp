/*
 * Puts the bookmark form m_form on screen and feeds it from the controls. Adding, deleting,
 * changing and selecting copy the controls' state into the form, let it act and then call
 * showFields, which rewrites the controls from the form. Leaving goes through finish, which stores
 * the two move options in the view's configuration, marks the document if the form was modified,
 * and ends or hides the dialog. A jump moves the view only after that.
 */
#include "app/analysis/ui/TABookmarkDlg.h"

#include "app/analysis/ui/TAFileDoc.h"
#include "app/analysis/ui/TAView.h"
#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

CTABookmarkDlg::CTABookmarkDlg(CTAView& view, int position, wxWindow* parent)
    : wxDialog(parent, IDD, "Bookmark"), m_view(view),
      m_form(view.GetDisplayer(), position, view.GetRecord().GetDisplayTrigger())
{
    m_pName = new wxComboBox(this, ID_NAME, wxEmptyString, wxDefaultPosition, wxSize(260, -1), 0, nullptr,
                             wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    m_pList = new wxListBox(this, ID_LIST, wxDefaultPosition, wxSize(260, 160));
    m_pMoveX = new wxCheckBox(this, ID_MOVE_X, "Move &X ");
    m_pMoveY = new wxCheckBox(this, ID_MOVE_Y, "Move &Y ");
    m_pMoveX->SetToolTip("Move X Cursor to selected Bookmark");
    m_pMoveY->SetToolTip("Move Y Cursor to selected Bookmark");
    wxString file;
    if (wxDocument* doc = view.GetDocument())
        file = doc->GetFilename();
    m_pSample = new wxStaticText(this, ID_SAMPLE, wxEmptyString, wxDefaultPosition, wxSize(120, -1));

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    // The rows give the buttons from top to bottom; an empty tip, as Change has, leaves the button
    // without a tooltip.
    const struct
    {
        int id;
        const char* text;
        const char* tip;
    } buttonRows[] = {{ID_ADD, "&Add", "Add new Bookmark"},
                      {ID_DELETE, "&Delete", "Delete selected Bookmark"},
                      {ID_GO_TO, "&Go to Bookmark", "Go to selected Bookmark"},
                      {ID_CHANGE, "C&hange", ""},
                      {ID_CLOSE, "&Close", "Close Bookmark Dialog "}};
    for (const auto& row : buttonRows) {
        auto* button = new wxButton(this, row.id, row.text);
        if (*row.tip)
            button->SetToolTip(row.tip);
        buttons->Add(button, 0, wxEXPAND | wxALL, 3);
    }
    buttons->AddSpacer(6);
    buttons->Add(m_pMoveX, 0, wxALL, 3);
    buttons->Add(m_pMoveY, 0, wxALL, 3);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_pName, 0, wxEXPAND | wxALL, 3);
    left->Add(m_pList, 1, wxEXPAND | wxALL, 3);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxStaticText(this, wxID_ANY, "Sample File : "), 0, wxALIGN_CENTER_VERTICAL);
    fileRow->Add(new wxStaticText(this, ID_FILE, file), 1, wxALIGN_CENTER_VERTICAL);
    auto* sampleRow = new wxBoxSizer(wxHORIZONTAL);
    sampleRow->Add(new wxStaticText(this, wxID_ANY, "Sample No : "), 0, wxALIGN_CENTER_VERTICAL);
    sampleRow->Add(m_pSample, 1, wxALIGN_CENTER_VERTICAL);
    left->Add(fileRow, 0, wxEXPAND | wxALL, 3);
    left->Add(sampleRow, 0, wxEXPAND | wxALL, 3);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 1, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxALL, 6);
    SetSizerAndFit(top);

    // The controls get their first contents before the Bind calls below, so none of the handlers
    // runs for this filling.
    const CTAViewerConfig& config = view.GetConfig();
    m_pMoveX->SetValue(config.GetOption(CTAViewerConfig::OptionBookmarkMovesX) != 0);
    m_pMoveY->SetValue(config.GetOption(CTAViewerConfig::OptionBookmarkMovesY) != 0);
    showFields();

    // Escape does not close the dialog; Close and the title bar do.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_BUTTON, &CTABookmarkDlg::onAdd, this, ID_ADD);
    Bind(wxEVT_TEXT_ENTER, &CTABookmarkDlg::onAdd, this, ID_NAME);
    Bind(wxEVT_BUTTON, &CTABookmarkDlg::onDelete, this, ID_DELETE);
    Bind(wxEVT_BUTTON, &CTABookmarkDlg::onChange, this, ID_CHANGE);
    Bind(wxEVT_BUTTON, &CTABookmarkDlg::onGoTo, this, ID_GO_TO);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finish(wxID_CANCEL); }, ID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { finish(wxID_CANCEL); });
    Bind(wxEVT_LISTBOX, &CTABookmarkDlg::onSelect, this, ID_LIST);
    Bind(wxEVT_COMBOBOX, &CTABookmarkDlg::onSelect, this, ID_NAME);
    Bind(wxEVT_TEXT, &CTABookmarkDlg::onNameEdited, this, ID_NAME);
}

void CTABookmarkDlg::showFields()
{
    // Replacing the contents of the controls can raise selection and text events; while the flag
    // is set, onSelect and onNameEdited ignore them instead of feeding half-filled controls back
    // into the form.
    m_bFilling = true;
    const std::vector<std::string> names = m_form.Names();
    wxArrayString items;
    for (const std::string& n : names)
        items.Add(wxString::FromUTF8(n));
    // The lists are rebuilt only when a name changed. This comes before the name is written below,
    // because replacing a combo box's items can clear its text.
    if (m_pList->GetStrings() != items) {
        m_pList->Set(items);
        m_pName->Set(items);
    }
    // Any negative index from the form means no selection and becomes wxNOT_FOUND.
    m_pList->SetSelection(m_form.GetSelected() >= 0 ? m_form.GetSelected() : wxNOT_FOUND);
    if (m_pName->GetValue() != wxString::FromUTF8(m_form.name))
        m_pName->ChangeValue(wxString::FromUTF8(m_form.name));
    m_pSample->SetLabel(wxString::FromUTF8(m_form.GetSampleText()));
    FindWindow(ID_ADD)->Enable(m_form.CanAdd());
    FindWindow(ID_DELETE)->Enable(m_form.CanDelete());
    FindWindow(ID_GO_TO)->Enable(m_form.CanGoTo());
    FindWindow(ID_CHANGE)->Enable(m_form.CanChange());
    m_bFilling = false;
}

void CTABookmarkDlg::storeMoves()
{
    CTAViewerConfig& config = m_view.GetConfig();
    config.SetOption(CTAViewerConfig::OptionBookmarkMovesX, m_pMoveX->GetValue() ? 1 : 0);
    config.SetOption(CTAViewerConfig::OptionBookmarkMovesY, m_pMoveY->GetValue() ? 1 : 0);
}

void CTABookmarkDlg::finish(int code)
{
    // Runs its steps once: a second call, such as a close event after a button has already ended
    // the dialog, returns before it stores or marks anything.
    if (m_bFinished)
        return;
    m_bFinished = true;
    storeMoves();
    // Only the dialog's own changes mark the document: a change made
    // before it opened stays marked.
    if (m_form.IsModified()) {
        if (CTADocument* doc = m_view.GetTADocument())
            doc->Modify(true);
        m_view.Redraw();
    }
    // EndModal is valid only while ShowModal runs; a dialog shown modeless is hidden instead, and
    // the object stays alive.
    if (IsModal())
        EndModal(code);
    else
        Hide();
}

void CTABookmarkDlg::onAdd(wxCommandEvent&)
{
    m_form.name = m_pName->GetValue().ToStdString();
    const bool added = m_form.Add();
    showFields();
    m_view.Redraw();
    // The box comes last, so the fields and the view are already up to date while it waits for an
    // answer.
    if (!added)
        AfxMessageBox(tabook::kRefused, MB_OK | MB_ICONEXCLAMATION);
}

void CTABookmarkDlg::onDelete(wxCommandEvent&)
{
    // The list's row is passed to the form first, so the deletion applies to the row the user sees
    // selected.
    m_form.Select(m_pList->GetSelection());
    m_form.Delete();
    showFields();
    m_view.Redraw();
}

void CTABookmarkDlg::onChange(wxCommandEvent&)
{
    m_form.Select(m_pList->GetSelection());
    // Taken after Select, so that the typed text is the name in the form when Change runs,
    // whatever Select put there.
    m_form.name = m_pName->GetValue().ToStdString();
    m_form.Change();
    showFields();
}

void CTABookmarkDlg::onGoTo(wxCommandEvent&)
{
    // Stored before the position is asked for, so the ticks are kept even when there is no
    // position and the dialog stays open.
    storeMoves();
    m_form.Select(m_pList->GetSelection());
    const std::optional<int> position = m_form.GoToPosition();
    if (!position)
        return;
    // The dialog is finished first, so the view scrolls after the modal state has been ended or
    // the window hidden.
    finish(wxID_OK);
    m_view.GoToSample(*position);
}

void CTABookmarkDlg::onSelect(wxCommandEvent& event)
{
    if (m_bFilling)
        return;
    // Serves the list and the name box alike: showFields gives both the same items, so an index
    // means the same bookmark in either.
    m_form.Select(event.GetSelection());
    showFields();
}

void CTABookmarkDlg::onNameEdited(wxCommandEvent&)
{
    if (m_bFilling)
        return;
    // Only the two buttons are refreshed here; a full showFields could rewrite the box while the
    // user is typing in it.
    m_form.NameEdited(m_pName->GetValue().ToStdString());
    FindWindow(ID_ADD)->Enable(m_form.CanAdd());
    FindWindow(ID_CHANGE)->Enable(m_form.CanChange());
}
