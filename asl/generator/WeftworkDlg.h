// The script generator's wizard in a modal dialog of its own, instead of
// the document window: CWeftworkeratorCtrl::ShowScriptGnr runs it without a
// parent. The dialog holds a script model of its own (a document that no
// document manager knows) and the wizard's form over it; Finish writes the
// script as the document window does and ends the dialog.
#pragma once

#include <memory>
#include <string>
#include <wx/dialog.h>

class CWeftworkDoc;
class CWeftworkForm;

class CWeftworkDlg : public wxDialog
{
public:
    enum
    {
        IDD = 6001
    };
    static constexpr const char* kCaption = "Script Generator";

    explicit CWeftworkDlg(wxWindow* parent);
    ~CWeftworkDlg() override;

    // Where a new script goes (the current folder unless set) and where the
    // temporary copies live (the system's temporary folder unless set).
    void SetScriptFolder(const std::string& folder);
    void SetTempFolder(const std::string& folder);

    CWeftworkForm* GetForm() const { return m_pForm; }
    CWeftworkDoc* GetDocument() const { return m_pDoc.get(); }

private:
    std::unique_ptr<CWeftworkDoc> m_pDoc;
    CWeftworkForm* m_pForm = nullptr;
};

class CWeftworkeratorCtrl
{
public:
    virtual ~CWeftworkeratorCtrl() = default;
    // Runs the generator's dialog modally, without a parent; its result.
    int ShowScriptGnr();
};
