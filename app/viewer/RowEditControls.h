// The row window's two in-place editors as the rows use them: the numeric
// edit box (control id 60000) typed into over a field, and the drop-down
// list (control id 10000) of fields with a fixed set of values. Each wraps
// its toolkit control behind the rows' control interfaces (RowControls.h).
// Also the row window's side of the in-place editing (RowInPlaceEdit.h).
#pragma once

#include "app/render/RowControls.h"
#include "app/viewer/RowInPlaceEdit.h"

#include <functional>

class CMorvenalComboBox;
class CNumericEdit;
class CViewerTransfers;
class wxWindow;

class CRowEditBox : public CRowEditControl
{
public:
    static constexpr int kControlId = 60000;

    // Creates the hidden edit box over the parent's client area.
    void Create(wxWindow* parent);
    CNumericEdit* GetControl() const { return m_pEdit; }
    bool IsShown() const;
    bool IsReadOnly() const;
    // Client coordinates of the parent.
    CRect GetRect() const;

    // CRowEditControl
    void Initialize(int editMode, int format, int textLimit) override;
    void SetText(const CString& text) override;
    CString GetText(int format) const override;
    void Place(const CRect& rect) override;
    void ShowAndFocus() override;
    void Hide() override;
    void SetUpperCase(BOOL on) override { m_bUpperCase = on; }

private:
    CNumericEdit* m_pEdit = nullptr;  // owned by the window tree
    BOOL m_bUpperCase = TRUE;
};

class CRowComboList : public CRowValueList
{
public:
    static constexpr int kControlId = 10000;

    // Creates the hidden list (a plain drop-down list until a row asks for
    // an editable one); bind is run on every control made, so that its
    // owner hears its events.
    void Create(wxWindow* parent, std::function<void(CMorvenalComboBox&)> bind);
    CMorvenalComboBox* GetControl() const { return m_pCombo; }
    bool IsShown() const;
    CRect GetRect() const;
    // Whether its list is dropped down.
    bool IsDropped() const { return m_bDropped; }
    void SetDropped(bool dropped) { m_bDropped = dropped; }
    // Closes the list and hides the control.
    void HideAll();

    // CRowValueList
    void Clear() override;
    void Add(const CString& text, int data) override;
    void SelectData(int data) override;
    int GetSelectedData() const override;
    CString GetSelectedText() const override;
    CString GetEditText() const override;
    void SetEditText(const CString& text) override;
    void Place(const CRect& rect, BOOL editable) override;
    void Drop() override;
    void HideList() override;

private:
    void make(bool editable);

    wxWindow* m_pParent = nullptr;
    CMorvenalComboBox* m_pCombo = nullptr;  // owned by the window tree
    bool m_bEditable = false;
    bool m_bDropped = false;
    std::function<void(CMorvenalComboBox&)> m_bind;
};

// What the in-place editing reads and drives of a row window.
class CRowWindowEditHost : public rowedit::IEditHost
{
public:
    explicit CRowWindowEditHost(CViewerTransfers& window) : m_window(window) {}

    int GetViewerKind() const override;
    DWORD GetLevelMask() const override;
    std::vector<CTraceRowRenderer*> GetEditRows() override;
    bool IsEditBoxVisible() const override;
    bool IsEditBoxReadOnly() const override;
    CRect GetEditBoxRect() const override;
    void HideEditBox() override;
    bool IsComboVisible() const override;
    CRect GetComboRect() const override;
    void HideCombo() override;
    void TakeFocus() override;
    CTracePosition* GetXCursor() override;
    void Redraw() override;
    void FillRows() override;
    CExrEditHistory* GetEditHistory() override;
    void EnableUndoRedo(BOOL undo, BOOL redo) override;

private:
    CViewerTransfers& m_window;
};
