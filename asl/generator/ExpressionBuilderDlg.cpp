#include "asl/generator/ExpressionBuilderDlg.h"

#include "asl/generator/ScriptEditCtrl.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

void InsertExpressionItem(std::string& text, int& offset, const std::string& item)
{
    if (offset < 0 || offset > static_cast<int>(text.size()))
        offset = static_cast<int>(text.size());
    text.insert(static_cast<size_t>(offset), item + " ");
    offset += static_cast<int>(item.size()) + 1;
}

std::string FunctionItem(const std::string& name)
{
    return name + (name == "Find" ? "( , )" : "( )");
}

CExpressionBuilderDlg::CExpressionBuilderDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Define Experssions", wxDefaultPosition, wxSize(620, 420))
{
    m_pExpression = new CScriptEditCtrl(this, IdExpression, wxPoint(10, 10), wxSize(590, 110));
    m_pExpression->SetUpForAsl();
    new wxStaticText(this, wxID_ANY, "Operators", wxPoint(10, 130));
    m_pOperators = new wxTreeCtrl(this, IdOperators, wxPoint(10, 150), wxSize(180, 180),
                                  wxTR_HAS_BUTTONS | wxTR_SINGLE);
    new wxStaticText(this, wxID_ANY, "Functions", wxPoint(210, 130));
    m_pFunctions = new wxListBox(this, IdFunctions, wxPoint(210, 150), wxSize(180, 180));
    new wxStaticText(this, wxID_ANY, "Fields", wxPoint(410, 130));
    m_pFields = new wxListBox(this, IdFields, wxPoint(410, 150), wxSize(190, 180));
    m_pAddOperation = new wxButton(this, IdAddOperation, "Add Operation", wxPoint(10, 340), wxSize(180, -1));
    m_pAddFunction = new wxButton(this, IdAddFunction, "Add Function", wxPoint(210, 340), wxSize(180, -1));
    m_pAddField = new wxButton(this, IdAddField, "Add Field", wxPoint(410, 340), wxSize(190, -1));
    new wxButton(this, wxID_OK, "OK", wxPoint(410, 375), wxSize(90, -1));
    new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(510, 375), wxSize(90, -1));

    for (const char* f : {"LenghtOf", "ValueOf", "StartOf", "Find"})
        m_pFunctions->Append(f);
    const wxTreeItemId root = m_pOperators->AddRoot("Operators");
    const std::pair<const char*, std::vector<const char*>> groups[] = {
        {"Arithmetic", {"+", "-", "*", "/"}}, {"Logical", {"or", "and", "not"}}, {"Comparison", {"<", ">", "<>", "="}}};
    for (const auto& [group, items] : groups) {
        const wxTreeItemId g = m_pOperators->AppendItem(root, group);
        for (const char* item : items)
            m_pOperators->AppendItem(g, item);
    }
    m_pOperators->Expand(root);

    m_pAddFunction->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addFunction(); });
    m_pFunctions->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { addFunction(); });
    m_pAddField->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addField(); });
    m_pFields->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { addField(); });
    m_pAddOperation->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addOperation(); });
    m_pOperators->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { addOperation(); });
    m_pOperators->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { updateButtons(); });
    m_pFunctions->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { updateButtons(); });
    m_pFields->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { updateButtons(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        m_result = std::string(m_pExpression->GetScriptText());
        e.Skip();
    }, wxID_OK);
    updateButtons();
}

void CExpressionBuilderDlg::SetFieldIdentifiers(const std::vector<std::string>& ids)
{
    m_pFields->Clear();
    for (const std::string& id : ids)
        m_pFields->Append(wxString::FromUTF8(id));
    updateButtons();
}

void CExpressionBuilderDlg::updateButtons()
{
    m_pAddFunction->Enable(m_pFunctions->GetSelection() != wxNOT_FOUND);
    m_pAddField->Enable(m_pFields->GetSelection() != wxNOT_FOUND);
    const wxTreeItemId item = m_pOperators->GetSelection();
    m_pAddOperation->Enable(item.IsOk() && !m_pOperators->ItemHasChildren(item));
}

void CExpressionBuilderDlg::insert(const std::string& item)
{
    const int length = static_cast<int>(m_pExpression->GetScriptText().size());
    if (m_nOffset > length)
        m_nOffset = length;
    m_pExpression->SelectRange(m_nOffset, m_nOffset);
    m_pExpression->ReplaceSelectedText(item + " ");
    m_nOffset += static_cast<int>(item.size()) + 1;
}

void CExpressionBuilderDlg::addFunction()
{
    const int at = m_pFunctions->GetSelection();
    if (at != wxNOT_FOUND)
        insert(FunctionItem(std::string(m_pFunctions->GetString(at).utf8_str())));
}

void CExpressionBuilderDlg::addField()
{
    const int at = m_pFields->GetSelection();
    if (at != wxNOT_FOUND)
        insert(std::string(m_pFields->GetString(at).utf8_str()));
}

void CExpressionBuilderDlg::addOperation()
{
    const wxTreeItemId item = m_pOperators->GetSelection();
    if (item.IsOk() && !m_pOperators->ItemHasChildren(item))
        insert(std::string(m_pOperators->GetItemText(item).utf8_str()));
}
