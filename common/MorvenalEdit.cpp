/*
 * Filters typed characters in an edit and a combo box, and ties list rows to 32-bit values. A key
 * passes through two events: key-down records in m_keypad whether it came from the keypad, then
 * the char event consumes that flag and asks EntryTypeAdmitsEvent for a verdict. An admitted
 * character is skipped on to the native control; a refused one stops in the handler. The edit also
 * converts its text to and from a number according to the same entry type.
 */
#include "common/MorvenalEdit.h"

#include "common/OwnerDrawButton.h"
#include "platform/wx/Text.h"

namespace framlet {

// An index outside the list is ignored, so a failed lookup's -1 can be passed on.
void SetRowItemData(wxItemContainer& list, int index, DWORD_PTR data)
{
    if (index >= 0 && static_cast<unsigned>(index) < list.GetCount())
        list.SetClientData(static_cast<unsigned>(index), reinterpret_cast<void*>(data));
}

// Gives 0 for a bad index and for a list without untyped data, so a stored 0 looks the same as
// none. The HasClientUntypedData test comes before GetClientData, which expects such data to
// exist.
DWORD_PTR GetRowItemData(const wxItemContainer& list, int index)
{
    if (index < 0 || static_cast<unsigned>(index) >= list.GetCount() || !list.HasClientUntypedData())
        return 0;
    return reinterpret_cast<DWORD_PTR>(list.GetClientData(static_cast<unsigned>(index)));
}

int SelectRowByItemData(wxItemContainer& list, DWORD data)
{
    // Compares the low 32 bits, so on a 64-bit build a row holding 0x100000005 matches 5.
    // Searching for 0 also finds rows without data.
    for (unsigned i = 0; i < list.GetCount(); ++i)
        if (static_cast<DWORD>(GetRowItemData(list, static_cast<int>(i))) == data) {
            list.SetSelection(static_cast<int>(i));
            return static_cast<int>(i);
        }
    return -1;
}

DWORD SelectedRowItemData(const wxItemContainer& list)
{
    const int selected = list.GetSelection();
    if (selected == wxNOT_FOUND)
        return 0xFFFFFFFFu;
    return static_cast<DWORD>(GetRowItemData(list, selected));
}

char32_t TypedChar(const wxKeyEvent& event)
{
    const wxChar c = event.GetUnicodeKey();
    return c == WXK_NONE ? 0 : static_cast<char32_t>(c);
}

// Keypad operators, and the navigation codes sent with Num Lock off, do not count.
bool IsKeypadKey(int keyCode)
{
    return (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9) || keyCode == WXK_NUMPAD_DECIMAL ||
           keyCode == WXK_NUMPAD_SEPARATOR;
}

EntryKey TakeTypedKey(const wxKeyEvent& event, bool& keypadDown)
{
    // The flag must be read into key before it is cleared; clearing it keeps one keypad press from
    // marking a later character.
    const EntryKey key{TypedChar(event), keypadDown || IsKeypadKey(event.GetKeyCode())};
    keypadDown = false;
    return key;
}

// The range below 0x20 includes the 0 that TypedChar gives for keys without a character, as well
// as Backspace (0x08) and Enter (0x0D).
bool IsUnfilteredKey(const wxKeyEvent& event, char32_t c)
{
    return c < 0x20 || c == 0x7F || event.ControlDown();
}

EntryTextState TextStateOf(const wxTextEntry& entry)
{
    // With nothing selected, both ends equal the insertion point.
    long from = 0;
    long to = 0;
    entry.GetSelection(&from, &to);
    return EntryTextState{CString(platform::wx::FromWx(entry.GetValue())), static_cast<int>(from),
                          static_cast<int>(to)};
}

bool EntryTypeAdmitsEvent(int type, const wxKeyEvent& event, bool& keypadDown, const wxTextEntry& entry,
                          bool comboBox)
{
    // Runs first, so the flag is used up even when the key passes unfiltered; the text is read
    // only for keys that need filtering.
    const EntryKey key = TakeTypedKey(event, keypadDown);
    return IsUnfilteredKey(event, key.ch) || EntryTypeAdmitsKey(type, key, TextStateOf(entry), comboBox);
}

} // namespace framlet

// --- CMorvenalEdit --------------------------------------------------------------------

CMorvenalEdit::CMorvenalEdit() = default;

CMorvenalEdit::CMorvenalEdit(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                             const wxSize& size, long style)
{
    Create(parent, id, value, pos, size, style);
}

bool CMorvenalEdit::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                           const wxSize& size, long style)
{
    if (!wxTextCtrl::Create(parent, id, value, pos, size, style))
        return false;
    // Handlers are bound only once the window exists, so a failed Create leaves none behind.
    Init();
    return true;
}

CMorvenalEdit::~CMorvenalEdit() = default;

void CMorvenalEdit::Init()
{
    Bind(wxEVT_KEY_DOWN, &CMorvenalEdit::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CMorvenalEdit::OnChar, this);
}

// Changes what later keystrokes may enter; text already in the field is not checked again. The
// limit is left alone on a multi-line control, since SetMaxLength is meant for single-line ones.
void CMorvenalEdit::Initialize(int type, int maxChars)
{
    m_nEntryType = type;
    if (maxChars >= 0 && !IsMultiLine())
        SetMaxLength(static_cast<unsigned long>(maxChars));
}

void CMorvenalEdit::SetTextColor(COLORREF color)
{
    m_crText = color;
    SetForegroundColour(framlet::ColourFromRef(color));
    Refresh(false);
}

void CMorvenalEdit::SetBkgndColor(COLORREF color)
{
    m_crBkgnd = color;
    SetBackgroundColour(framlet::ColourFromRef(color));
    // With a background of its own the text takes the control's text
    // colour (black unless set), not the theme's, which may not contrast.
    SetForegroundColour(framlet::ColourFromRef(m_crText));
    Refresh(false);
}

void CMorvenalEdit::SetNumber(float value)
{
    SetNumberAs(m_nEntryType, value);
}

float CMorvenalEdit::GetNumber() const
{
    return GetNumberAs(m_nEntryType);
}

// When the conversion yields no text, the field keeps what it shows. Otherwise SetValue replaces
// it and, as usual in wx, sends a text event.
void CMorvenalEdit::SetNumberAs(int radix, float value)
{
    if (const std::optional<CString> text = framlet::NumberToEntryText(radix, value))
        SetValue(platform::wx::ToWx(*text));
}

float CMorvenalEdit::GetNumberAs(int radix) const
{
    return framlet::EntryTextToNumber(radix, CString(platform::wx::FromWx(GetValue())));
}

// Assigns the flag on each key-down, so an earlier key that produced no character leaves nothing
// stale. Skip is required: without it wx would not go on to generate the char event.
void CMorvenalEdit::OnKeyDown(wxKeyEvent& event)
{
    m_keypad = framlet::IsKeypadKey(event.GetKeyCode());
    event.Skip();
}

// Leaving out Skip is what rejects a character, as the native control then does not receive it.
void CMorvenalEdit::OnChar(wxKeyEvent& event)
{
    if (framlet::EntryTypeAdmitsEvent(m_nEntryType, event, m_keypad, *this, false))
        event.Skip();
}

// --- CMorvenalComboBox ----------------------------------------------------------------

CMorvenalComboBox::CMorvenalComboBox() = default;

CMorvenalComboBox::CMorvenalComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                     const wxSize& size, const wxArrayString& choices, long style)
{
    Create(parent, id, value, pos, size, choices, style);
}

bool CMorvenalComboBox::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                               const wxSize& size, const wxArrayString& choices, long style)
{
    if (!wxComboBox::Create(parent, id, value, pos, size, choices, style))
        return false;
    Init();
    return true;
}

CMorvenalComboBox::~CMorvenalComboBox() = default;

// The same pairing of events as in the edit, with a flag of its own.
void CMorvenalComboBox::Init()
{
    Bind(wxEVT_KEY_DOWN, &CMorvenalComboBox::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CMorvenalComboBox::OnChar, this);
}

void CMorvenalComboBox::OnKeyDown(wxKeyEvent& event)
{
    m_keypad = framlet::IsKeypadKey(event.GetKeyCode());
    event.Skip();
}

// Differs from the edit's handler in the final true, which tells the entry filter that the field
// belongs to a combo box.
void CMorvenalComboBox::OnChar(wxKeyEvent& event)
{
    if (framlet::EntryTypeAdmitsEvent(m_nEntryType, event, m_keypad, *this, true))
        event.Skip();
}
