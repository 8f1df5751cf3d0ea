// CExpressionBuilderDlg ("Define Experssions"): composes a condition or a
// value from field identifiers, functions and operators. Each item the
// user adds goes in at the dialog's own running offset followed by one
// space, so items stand in the order chosen wherever the caret is. OK
// keeps the text as the result; Cancel leaves the result empty.
#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class CScriptEditCtrl;
class wxButton;
class wxListBox;
class wxTreeCtrl;

// What an add inserts: the text and one space at offset; the offset
// moves past both.
void InsertExpressionItem(std::string& text, int& offset, const std::string& item);
// A function as the builder adds it: "Find( , )", the others "Name( )".
std::string FunctionItem(const std::string& name);

class CExpressionBuilderDlg : public wxDialog
{
public:
    enum : int
    {
        IdExpression = 4032,
        IdAddOperation = 1003,
        IdAddFunction = 1002,
        IdAddField = 4001,
        IdOperators = 1007,
        IdFunctions = 1006,
        IdFields = 1005
    };

    explicit CExpressionBuilderDlg(wxWindow* parent);

    void SetFieldIdentifiers(const std::vector<std::string>& ids);
    const std::string& GetResultExpression() const { return m_result; }
    CScriptEditCtrl* GetExpression() const { return m_pExpression; }

private:
    void insert(const std::string& item);
    void addFunction();
    void addField();
    void addOperation();
    void updateButtons();

    CScriptEditCtrl* m_pExpression;
    wxButton* m_pAddOperation;
    wxButton* m_pAddFunction;
    wxButton* m_pAddField;
    wxTreeCtrl* m_pOperators;
    wxListBox* m_pFunctions;
    wxListBox* m_pFields;
    int m_nOffset = 0;
    std::string m_result;
};
