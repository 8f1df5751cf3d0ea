// The numeric entry controls: an edit and a combo box that admit only the
// characters of their entry type (common/EntryFilters.h: 0 decimal, 1 float,
// 2 hexadecimal, 3 hexadecimal with X, 4 binary, 5 binary with X, 6 name;
// any other type admits everything). The edit also reads and writes its
// text as a number and can be coloured; it keeps the toolkit's own context
// menu. The combo box selects its rows by their item data.
#pragma once

#include "common/EntryFilters.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>

namespace framlet {

// Item data of list rows: a 32-bit value kept as the row's untyped client
// data (rows filled through these must not carry wxClientData objects).
void SetRowItemData(wxItemContainer& list, int index, DWORD_PTR data);
DWORD_PTR GetRowItemData(const wxItemContainer& list, int index);
// Selects the first row whose item data is data; when none has it the
// selection stays as it is. Returns the row, or -1.
int SelectRowByItemData(wxItemContainer& list, DWORD data);
// The item data of the selected row; 0xFFFFFFFF (the list's error value)
// when no row is selected.
DWORD SelectedRowItemData(const wxItemContainer& list);

// The typed character of a key event and whether it came from the numeric
// keypad (a keypad key seen by the key-down event before it).
char32_t TypedChar(const wxKeyEvent& event);
bool IsKeypadKey(int keyCode);
// The typed key of a char event; keypadDown, the key-down event's flag,
// counts and is cleared.
EntryKey TakeTypedKey(const wxKeyEvent& event, bool& keypadDown);
// Control characters, and keys with Ctrl held, pass every entry filter.
bool IsUnfilteredKey(const wxKeyEvent& event, char32_t c);

// The text of an entry field and its selection.
EntryTextState TextStateOf(const wxTextEntry& entry);

// Whether the typed key of a char event may go into the entry field, by
// entry type (see TakeTypedKey for keypadDown).
bool EntryTypeAdmitsEvent(int type, const wxKeyEvent& event, bool& keypadDown, const wxTextEntry& entry,
                          bool comboBox);

} // namespace framlet

class CMorvenalEdit : public wxTextCtrl
{
public:
    CMorvenalEdit();
    CMorvenalEdit(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    ~CMorvenalEdit() override;

    // The entry type; maxChars 0 or more becomes the character limit (0: no
    // limit), a negative one leaves the limit as it is.
    void Initialize(int type, int maxChars);

    // Colours of the text and of its background; until the background is
    // set the control keeps the theme's colours.
    void SetTextColor(COLORREF color);
    void SetBkgndColor(COLORREF color);

    // The text as a number, by entry type (0 decimal, 1 float, 2 and 3
    // hexadecimal, 4 and 5 binary; reading: 0, 1, 2 and 4, others 0).
    void SetNumber(float value);
    float GetNumber() const;

    // The entry type; owners may set it directly.
    int m_nEntryType = 5;

protected:
    void SetNumberDecimal(float value) { SetNumberAs(0, value); }
    void SetNumberFloat(float value) { SetNumberAs(1, value); }
    void SetNumberHex(float value) { SetNumberAs(2, value); }
    void SetNumberBin(float value) { SetNumberAs(4, value); }
    float GetNumberDecimal() const { return GetNumberAs(0); }
    float GetNumberFloat() const { return GetNumberAs(1); }
    float GetNumberHex() const { return GetNumberAs(2); }
    float GetNumberBin() const { return GetNumberAs(4); }

private:
    void Init();
    void SetNumberAs(int radix, float value);
    float GetNumberAs(int radix) const;
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);

    bool m_keypad = false;  // the last key down was a keypad key
    COLORREF m_crBkgnd = 0xFFFFFF;
    COLORREF m_crText = 0x000000;
};

class CMorvenalComboBox : public wxComboBox
{
public:
    CMorvenalComboBox();
    CMorvenalComboBox(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                      const wxArrayString& choices = wxArrayString(), long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                const wxArrayString& choices = wxArrayString(), long style = 0);
    ~CMorvenalComboBox() override;

    // Selects the first row carrying data (the selection stays when none
    // does); the selected row's data (0xFFFFFFFF with none).
    void SetCurSelEx(DWORD data) { framlet::SelectRowByItemData(*this, data); }
    DWORD GetCurSelEx() const { return framlet::SelectedRowItemData(*this); }
    // Item data of a row (see framlet::SetRowItemData).
    void SetItemData(int index, DWORD_PTR data) { framlet::SetRowItemData(*this, index, data); }
    DWORD_PTR GetItemData(int index) const { return framlet::GetRowItemData(*this, index); }

    // The entry type, set by the owner; 7 (free text) until then.
    int m_nEntryType = 7;

private:
    void Init();
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);

    bool m_keypad = false;
};
