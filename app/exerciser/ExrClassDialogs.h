// The dialogs of the user-defined classes: the class and request
// definition dialog, the class-name dialog, the request specification
// dialog, the select-class dialog and the request value dialog. What they
// decide is exrdialogs (ExrDialogRules.h); they take the program's class
// set from their opener.
#pragma once

#include "app/exerciser/ExrClassesData.h"
#include "platform/CString.h"

#include <wx/dialog.h>

class CNumericEdit;
class wxButton;
class wxChoice;
class wxListBox;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

class CClassNameDlg : public wxDialog
{
public:
    static constexpr int kNameId = 1000;
    explicit CClassNameDlg(wxWindow* parent);
    CString m_strName = "New";
    bool TransferDataToWindow() override;

private:
    void onOk(wxCommandEvent& event);
    wxTextCtrl* m_edit = nullptr;
};

class CRequestSpecDlg : public wxDialog
{
public:
    static constexpr int kNameId = 1000;
    static constexpr int kSetupId = 1001;
    static constexpr int kTypeCodeId = 1002;
    explicit CRequestSpecDlg(wxWindow* parent);

    CString m_strName = "NewReq";
    CString m_strTypeCode = "2000";
    CString m_strSetup = "2000000000000000";
    // The class whose requests must keep distinct types and codes.
    const CExrClassReqCodes* m_pClass = nullptr;
    int m_nEditedIndex = -1;

    bool TransferDataToWindow() override;
    // Type and code fitted and made a class request, the setup prefixed.
    void NormaliseTypeCode();
    void NormaliseSetup();

private:
    void onOk(wxCommandEvent& event);
    wxTextCtrl* m_name = nullptr;
    CNumericEdit* m_typeCode = nullptr;
    CNumericEdit* m_setup = nullptr;
};

class CClassDefinitionDlg : public wxDialog
{
public:
    static constexpr const char* kCaption = "Class & Class Requests Definition Dialog";
    enum Control
    {
        IdClassList = 1000,
        IdAddClass = 3116,
        IdRemoveClass = 3122,
        IdAdd = 3117,
        IdRemove = 3118,
        IdModify = 3119,
        IdRemoveAll = 3120,
        IdRequestList = 3121
    };
    explicit CClassDefinitionDlg(wxWindow* parent);

    void SetClassesData(const CExrClassesData& set) { m_data = set; }
    const CExrClassesData& GetClassesData() const { return m_data; }
    int GetSelectedClassIndex() const { return m_nSelected; }
    wxListBox* GetClassList() const { return m_classes; }
    wxListCtrl* GetRequestList() const { return m_requests; }

    bool TransferDataToWindow() override;
    // The request rows of the current class again when the selection
    // changed.
    void RefreshRequests();
    void AddClass();
    void RemoveClass();
    void RenameClass();
    void AddRequest();
    void ModifyRequest();
    void RemoveRequest();
    void RemoveAllRequests();

private:
    void onOk(wxCommandEvent& event);
    int selectedRow() const;
    void selectRow(int row);
    void setRow(int row, const CString& name, const CString& setup);

    CExrClassesData m_data;
    CExrClassReqCodes* m_pCurrent = nullptr;
    int m_nSelected = -1;
    wxListBox* m_classes = nullptr;
    wxListCtrl* m_requests = nullptr;
};

class CSelectClassDlg : public wxDialog
{
public:
    static constexpr const char* kCaption = "Select Class Dialog";
    static constexpr int kComboId = 3114;
    static constexpr int kClassesId = 3115;
    // classes: the program's set, edited through "Classes".
    CSelectClassDlg(wxWindow* parent, CExrClassesData& classes);

    int GetClassId() const { return m_nClassId; }
    BOOL IsClassesChanged() const { return m_bChanged; }
    wxChoice* GetCombo() const { return m_combo; }
    bool TransferDataToWindow() override;
    void EditClasses();

private:
    void fill();
    void onOk(wxCommandEvent& event);

    CExrClassesData& m_classes;
    int m_nClassId = -1;
    BOOL m_bChanged = FALSE;
    wxChoice* m_combo = nullptr;
};

class CRequestValueDlg : public wxDialog
{
public:
    static constexpr int kValueId = 1000;
    static constexpr int kPromptId = 3127;
    explicit CRequestValueDlg(wxWindow* parent);

    void SetValue(int value) { m_nValue = value; }
    int GetValue() const { return m_nValue; }
    void SetTexts(const CString& prompt, const CString& caption)
    {
        m_strPrompt = prompt;
        m_strCaption = caption;
    }
    bool TransferDataToWindow() override;

private:
    void onOk(wxCommandEvent& event);
    CString m_strPrompt = "Enter bRequest Value (Hex) :";
    CString m_strCaption = "Request Value Dialog";
    int m_nValue = 0;
    wxStaticText* m_prompt = nullptr;
    CNumericEdit* m_edit = nullptr;
};
