// The radix entry controls: CXMorvenalEdit (an edit) and CXMorvenalComboBox
// (a combo box with an edit part) let a user type one bit-field value (a data
// pattern, an address, a field of a packet) in a chosen radix, with
// don't-care digits written as X.
//
// Both keep the value as a masked field apart from the text being typed
// (common/RadixEntryModel.h), admit only the characters of their radix
// (common/EntryFilters.h), and offer a context menu with Undo, Cut, Copy,
// Paste, Delete, Select All and a Format submenu (Bin, Decimal, Hex, ASCII)
// that rewrites the value in another radix. Beside the control a small
// indicator ("(H)", "(B)", "(D)", "(T)") can show the radix after a format
// change. Callers set radix, width and bit order with Initialize, put text
// in with SetWindowTextA and read the value back as text in any radix
// (GetDataFromEngine), as data and mask bytes, as a masked field or as a
// number.
//
//   CXMorvenalEdit edit(dialog, 1006);
//   edit.Initialize(RadixBinX, 8, 8, TRUE, BitTextMsbLeft);
//   edit.SetWindowTextA("1010XXXX");
//   ... CString hex = edit.GetDataFromEngine(RadixHexX);   // "AX"
//
// Clipboard commands go through the platform clipboard (platform/Clipboard.h).
// The two twins differ where a combo box has no edit of its own: it has no
// character limit and no undo, and Cut and Delete act on its whole text.
#pragma once

#include "common/MorvenalEdit.h"
#include "common/MorvenalString.h"
#include "common/RadixEntryModel.h"

#include <type_traits>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

class wxDC;

template <class Base>
class CRadixEntryCtrl : public Base
{
public:
    ~CRadixEntryCtrl() override;
    // The window's repaint, beside the commit Update(BOOL) below.
    using Base::Update;

    // --- set-up and appearance ---------------------------------------------------
    // Radix, widths in bits (maxBits 0: no limit), Format menu kept or
    // dropped (the radix's own Format item grayed when dropped) and bit
    // order; the current text is taken as the value.
    void Initialize(Radix radix, int maxBits, int minBits, BOOL formatMenu, BitTextOrder order);
    // The same with the radix as a number: 7 and 8 are both RadixASCII.
    void Initialize(int radix, int maxBits, int minBits, int formatMenu, BitTextOrder order);

    // Nothing is converted or redrawn. The int form ignores values outside
    // 0 to 8 and makes 7 RadixASCII.
    void SetRadix(Radix radix);
    void SetRadix(int radix);
    Radix GetRadix() const { return m_model.GetRadix(); }
    // Writes the radix, 8 for 7; leaves the output alone for other values.
    void GetRadix(int* radix) const;

    // The character limit of bits bits in the control's CURRENT radix (edit
    // only; the first argument is not consulted).
    void SetEditLenght(Radix radix, UINT bits);

    void EnableAllFormatMenu(BOOL enable) { m_model.EnableAllFormatMenu(enable); }
    // Enables (enable exactly 1) or grays the Format item of the radix; -1
    // all four.
    void EnableItem(int radix, BOOL enable) { m_model.EnableItem(radix, enable); }
    // Show the radix indicator when the format changes.
    void EnableSetStaticFrameText(BOOL enable) { m_model.EnableSetStaticFrameText(enable); }
    void ShowStaticIndicator(BOOL show);
    // The controls show no tool tip of their own.
    void SetToolTipText(CString) {}

    void SetTextColor(COLORREF color);
    void SetBkgndColor(COLORREF color);

    // --- value access ------------------------------------------------------------
    // Shows the text and, when text is not null, commits it.
    void SetWindowTextA(const char* text);
    // The field's data and mask become the value; the window text stays.
    BOOL SetData(const CAdvAnlzMaskedField& field);
    BOOL GetData(CAdvAnlzMaskedField& field) const { return m_model.GetData(field); }
    // The value's text in a radix, after committing pending typing; empty
    // when that commit fails.
    CString GetDataFromEngine(int radix);
    // The value's length in whole bytes.
    void GetDataLenFromEngine(UINT* bytes) const;
    // The value's bytes (most significant first) and its mask's bytes, as
    // last committed; nothing unless both buffers are given.
    void GetDataFromEngine(BYTE* data, BYTE* mask) const { m_model.GetDataFromEngine(data, mask); }
    BOOL IsDataEntered() const { return m_model.IsModified() ? TRUE : FALSE; }

    // The text as a number (common/EntryFilters.h); SetNumber shows the
    // text without a commit.
    void SetNumber(float value);
    float GetNumber() const;

    // Format changes: RadixDec, RadixHex(X), RadixBin(X), RadixASCII; the
    // int argument is not used.
    void ChangeFormat(Radix radix, int unused);
    // Nothing when the control is binary already.
    void ChangeFormatToBin(int unused);
    void ChangeFormatToHex(int unused);
    void ChangeFormatToDecimal(int unused);
    void ChangeFormatToAscii(int unused);

    BOOL HasValidContent(CMorvenalString text, Radix radix, bool allowQuestion) const
    {
        return framlet::HasValidContent(text, radix, allowQuestion) ? TRUE : FALSE;
    }
    static bool IsDecimalString(CMorvenalString text) { return framlet::IsDecimalString(text); }
    static bool IsHexString(CMorvenalString text) { return framlet::IsHexString(text); }
    static bool IsHexStringX(CMorvenalString text, bool allowQuestion)
    {
        return framlet::IsHexStringX(text, allowQuestion);
    }
    static bool IsBinaryString(CMorvenalString text) { return framlet::IsBinaryString(text); }
    static bool IsBinaryStringX(CMorvenalString text) { return framlet::IsBinaryStringX(text); }

    // Fills the client area with pure red; for classes that draw the
    // control themselves.
    virtual void OnDraw(wxDC* dc);

    // The context menu as it would show now; the caller owns it.
    wxMenu* CreateContextMenu() const;
    // The radix indicator, once made.
    wxStaticText* GetIndicator() const { return m_indicator.get(); }
    const framlet::CRadixEntryModel& GetModel() const { return m_model; }

protected:
    CRadixEntryCtrl() = default;
    // Binds the handlers and places the indicator; the derived Create calls
    // it once the window exists.
    void AttachEntry();

    // Commit: the window text into the value (fromWindow TRUE), or the value
    // printed into the committed text.
    BOOL Update(BOOL fromWindow);
    // Paste with the radix check: a text that the radix does not admit is
    // dropped silently.
    void XPaste();
    // Posts the message to the control's owner (its parent window), which
    // receives it later as an EVT_WINDOW_MESSAGE event
    // (platform/wx/WindowMessage.h).
    void PostMsgToParent(UINT message, WPARAM wParam, LPARAM lParam);

    void OnPopupUndo();
    void OnPopupCut();
    void OnPopupCopy();
    void OnPopupPaste();
    void OnPopupDelete();
    void OnPopupSelectall();
    void OnPopupFormatBin() { RunFormat(framlet::FormatItem::Bin); }
    void OnPopupFormatDec() { RunFormat(framlet::FormatItem::Decimal); }
    void OnPopupFormatHex() { RunFormat(framlet::FormatItem::Hex); }
    void OnPopupFormatAscii() { RunFormat(framlet::FormatItem::Ascii); }

    framlet::CRadixEntryModel m_model;

private:
    static constexpr bool kIsEdit = std::is_base_of_v<wxTextCtrl, Base>;

    CString WindowText() const;
    // Shows a text (without the toolkit's own change notice), optionally
    // commits it, then tells the owner that the text changed.
    void ShowText(const CString& text, bool commit);
    void RunFormat(framlet::FormatItem item);
    // Makes the indicator when the control has a place; positions it.
    void PlaceIndicator();
    void SetStaticFrameText(int radix);
    void ShowContextMenu(const wxPoint& screen);
    void CopySelection(bool cut);

    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnPlacementChanged(wxEvent& event);

    wxWeakRef<wxStaticText> m_indicator;
    wxFont m_indicatorFont;
    BOOL m_bPlaceable = TRUE;
    bool m_keypad = false;
    COLORREF m_crBkgnd = 0xFFFFFF;
    COLORREF m_crText = 0x000000;
};

extern template class CRadixEntryCtrl<wxTextCtrl>;
extern template class CRadixEntryCtrl<wxComboBox>;

class CXMorvenalEdit : public CRadixEntryCtrl<wxTextCtrl>
{
public:
    CXMorvenalEdit() = default;
    CXMorvenalEdit(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    ~CXMorvenalEdit() override;
};

class CXMorvenalComboBox : public CRadixEntryCtrl<wxComboBox>
{
public:
    CXMorvenalComboBox() = default;
    CXMorvenalComboBox(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       const wxArrayString& choices = wxArrayString(), long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                const wxArrayString& choices = wxArrayString(), long style = 0);
    ~CXMorvenalComboBox() override;

    // Row selection by item data, as CMorvenalComboBox.
    void SetCurSelEx(DWORD data) { framlet::SelectRowByItemData(*this, data); }
    DWORD GetCurSelEx() const { return framlet::SelectedRowItemData(*this); }
    void SetItemData(int index, DWORD_PTR data) { framlet::SetRowItemData(*this, index, data); }
    DWORD_PTR GetItemData(int index) const { return framlet::GetRowItemData(*this, index); }
};
