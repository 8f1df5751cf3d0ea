// CAnalAdvDevModeGenDesc: the "Class Requests\Other Descriptors" page, the
// second page of every device-emulation sheet. It edits the document's
// string descriptors, independent descriptors (fetched by type rather than
// within the configuration) and class requests, each shown in a list whose
// first column's icon tells whether the entry is defined; a click in that
// column (or Space) flips it, a click elsewhere loads the entry into the
// edits beside the list, where it is changed. The rules are
// devemgendesc's.
#pragma once

#include "app/emulation/DevEmGenDescRules.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"

#include <memory>
#include <vector>
#include <wx/listctrl.h>

class CAnalAdvDevModeGenDesc;
class CNumericEdit;
class wxButton;
class wxChoice;
class wxImageList;
class wxStaticText;
class wxTextCtrl;

// A list of the page: a left click or Space picks a row; a click in the
// first column or Space also flips the row's defined flag. The column
// under the mouse is found from the column widths.
class CDevModeGenDescList : public wxListCtrl
{
public:
    enum EList : int
    {
        kIndependents = 0,
        kStrings = 1,
        kRequests = 2
    };
    CDevModeGenDescList(wxWindow* parent, int id, CAnalAdvDevModeGenDesc* page, EList list);
    EList GetList() const { return m_list; }
    int GetSelectedRow() const;
    // The column at a point of the rows' window (-1 past the last one).
    int ColumnAt(const wxPoint& point) const;

private:
    void onLeftDown(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);

    CAnalAdvDevModeGenDesc* m_pPage;
    EList m_list;
};

class CDevModeIndDescList : public CDevModeGenDescList
{
public:
    CDevModeIndDescList(wxWindow* parent, int id, CAnalAdvDevModeGenDesc* page)
        : CDevModeGenDescList(parent, id, page, kIndependents)
    {
    }
};

class CDevModeStringList : public CDevModeGenDescList
{
public:
    CDevModeStringList(wxWindow* parent, int id, CAnalAdvDevModeGenDesc* page)
        : CDevModeGenDescList(parent, id, page, kStrings)
    {
    }
};

class CDevModeClassReqList : public CDevModeGenDescList
{
public:
    CDevModeClassReqList(wxWindow* parent, int id, CAnalAdvDevModeGenDesc* page)
        : CDevModeGenDescList(parent, id, page, kRequests)
    {
    }
};

class CAnalAdvDevModeGenDesc : public CDevEmPage
{
public:
    enum : int
    {
        ID_IND_VALUE = 1003,
        ID_RECIPIENT = 1061,
        ID_REQUEST_DATA = 1009,
        ID_REQUEST_NAME = 1006,
        ID_REQUEST_CODE = 1000,
        ID_DIRECTION = 3031,
        ID_TYPE_BITS = 3023,
        ID_IND_LIST = 1004,
        ID_STRING_LIST = 3020,
        ID_REQUEST_LIST = 1007,
        ID_STRING_VALUE = 3017,
        ID_REQUEST_INDEX_BITS = 1001,
        ID_TYPE_INDEX_BITS = 3037,
        ID_ADD_STRING = 3018,
        ID_DELETE_STRING = 3019,
        ID_ADD_IND = 1005,
        ID_DELETE_IND = 3021,
        ID_ADD_REQUEST = 1008,
        ID_DELETE_REQUEST = 3022
    };
    // The first column's images.
    enum : int
    {
        kImageDefined = 0,
        kImageUndefined = 1
    };
    static constexpr const char* kTitle = "Class Requests\\Other Descriptors";

    CAnalAdvDevModeGenDesc(wxWindow* parent, CAnalAdvDevModeDoc* doc);
    ~CAnalAdvDevModeGenDesc() override;

    void OnSetActive() override;
    void OnApply() override;
    void OnRelease() override;

    // The three lists from the document.
    void FillLists();
    // The edits emptied and the bits back to zero (the default device).
    void ClearEdits();
    // A row picked in a list; toggle flips its defined flag.
    void PickRow(CDevModeGenDescList::EList list, int row, bool toggle);

    CDevModeGenDescList* GetList(CDevModeGenDescList::EList list) const { return m_lists[list]; }
    wxTextCtrl* GetRequestName() const { return m_pRequestName; }
    CNumericEdit* GetRequestCode() const { return m_pRequestCode; }
    CNumericEdit* GetTypeBits() const { return m_pTypeBits; }
    wxChoice* GetRecipient() const { return m_pRecipient; }
    wxChoice* GetDirection() const { return m_pDirection; }
    wxTextCtrl* GetStringValue() const { return m_pStringValue; }

private:
    void fillList(CDevModeGenDescList::EList list);
    // Every column of a list as wide as its heading and the texts it can
    // show, measured in the list's font.
    void fitColumns(CDevModeGenDescList::EList list);
    void setRow(CDevModeGenDescList* list, long row, bool defined, const std::vector<CString>& texts);
    void updateButtons();
    void add(CDevModeGenDescList::EList list);
    void remove(CDevModeGenDescList::EList list);
    void onTypeBits();
    void onRequestCode();
    void onFieldChanged(int id);
    void markModified();

    CAnalAdvDevModeDoc* m_pDoc;
    std::unique_ptr<wxImageList> m_images;
    CDevModeGenDescList* m_lists[3] = {};
    std::vector<devemgendesc::SColumn> m_columns[3];
    CNumericEdit* m_pIndValue = nullptr;
    wxChoice* m_pRecipient = nullptr;
    CNumericEdit* m_pRequestData = nullptr;
    wxTextCtrl* m_pRequestName = nullptr;
    CNumericEdit* m_pRequestCode = nullptr;
    wxChoice* m_pDirection = nullptr;
    CNumericEdit* m_pTypeBits = nullptr;
    wxTextCtrl* m_pStringValue = nullptr;
    wxStaticText* m_pRequestIndexBits = nullptr;
    wxStaticText* m_pTypeIndexBits = nullptr;
};
