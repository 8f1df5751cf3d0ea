/*
 * Gives a text control and a combo box the same entry of values in a chosen radix, from one
 * template. Create makes the window and then AttachEntry binds the handlers; m_model holds the
 * radix, the committed value and the modified flag. Typed keys are judged in OnChar and pastes in
 * XPaste, while Update hands the window's text to the model. A change of format gets its new text
 * from the model and shows it through ShowText. A small label in the parent window shows the radix
 * to the right of the control.
 */
#include "common/XMorvenalEdit.h"

#include "common/EntryFilters.h"
#include "common/OwnerDrawButton.h"
#include "platform/Clipboard.h"
#include "platform/wx/Text.h"
#include "platform/wx/WindowMessage.h"

#include <algorithm>
#include <memory>
#include <wx/dc.h>

namespace {

// The indicator is a label without an id of its own.
constexpr wxWindowID kIndicatorId = wxID_STATIC;

// A menu text in the toolkit's form: the shortcut after the tab written
// without blanks ("Undo\t Ctrl +Z" shows as "Undo" with the shortcut
// Ctrl+Z).
wxString menuLabel(const char* text)
{
    const wxString label = platform::wx::ToWx(text);
    const int tab = label.Find('\t');
    if (tab == wxNOT_FOUND)
        return label;
    wxString shortcut = label.Mid(static_cast<size_t>(tab) + 1);
    shortcut.Replace(" ", "");
    return label.Left(static_cast<size_t>(tab)) + "\t" + shortcut;
}

} // namespace

// The label is a child of the parent, not of this control, and would stay on screen without this.
template <class Base>
CRadixEntryCtrl<Base>::~CRadixEntryCtrl()
{
    if (m_indicator)
        m_indicator->Destroy();
}

// Needs the window to exist, as PlaceIndicator reads its rectangle and its parent. Call it once
// for a window: a second call would bind each handler again.
template <class Base>
void CRadixEntryCtrl<Base>::AttachEntry()
{
    this->Bind(wxEVT_KEY_DOWN, &CRadixEntryCtrl::OnKeyDown, this);
    this->Bind(wxEVT_CHAR, &CRadixEntryCtrl::OnChar, this);
    this->Bind(wxEVT_CONTEXT_MENU, &CRadixEntryCtrl::OnContextMenu, this);
    // OnMenu hears only of ids inside this range, so a new menu entry has to get an id between
    // these two.
    this->Bind(wxEVT_MENU, &CRadixEntryCtrl::OnMenu, this, framlet::RadixEntryMenuId(framlet::ID_POPUP_UNDO),
               framlet::RadixEntryMenuId(framlet::ID_POPUP_FORMAT_DEC));
    // A middle click pastes the primary selection: the text changes as by
    // typing.
    this->Bind(wxEVT_MIDDLE_DOWN, [this](wxMouseEvent& event) {
        m_model.SetModified(true);
        event.Skip();
    });
    this->Bind(wxEVT_MOVE, &CRadixEntryCtrl::OnPlacementChanged, this);
    this->Bind(wxEVT_SIZE, &CRadixEntryCtrl::OnPlacementChanged, this);
    PlaceIndicator();
}

// --- set-up and appearance -----------------------------------------------------------

template <class Base>
void CRadixEntryCtrl<Base>::Initialize(Radix radix, int maxBits, int minBits, BOOL formatMenu, BitTextOrder order)
{
    // The radix goes to the model first because SetEditLenght ignores its radix argument and asks
    // GetRadix(); the other way round the limit would be that of the old radix. The model's own
    // Initialize comes last and gets the text already in the window.
    m_model.SetRadix(radix);
    SetEditLenght(radix, static_cast<UINT>(maxBits));
    m_model.Initialize(radix, maxBits, minBits, formatMenu, order, WindowText());
}

// A number RadixFromInt does not know is passed on as it stands, where SetRadix(int) ignores it.
template <class Base>
void CRadixEntryCtrl<Base>::Initialize(int radix, int maxBits, int minBits, int formatMenu, BitTextOrder order)
{
    const Radix mapped = framlet::CRadixEntryModel::RadixFromInt(radix).value_or(static_cast<Radix>(radix));
    Initialize(mapped, maxBits, minBits, static_cast<BOOL>(formatMenu), order);
}

template <class Base>
void CRadixEntryCtrl<Base>::SetRadix(Radix radix)
{
    m_model.SetRadix(radix);
}

// An unknown number leaves the radix as it is. The text in the window is not converted;
// ChangeFormat does that.
template <class Base>
void CRadixEntryCtrl<Base>::SetRadix(int radix)
{
    if (const std::optional<Radix> mapped = framlet::CRadixEntryModel::RadixFromInt(radix))
        m_model.SetRadix(*mapped);
}

template <class Base>
void CRadixEntryCtrl<Base>::GetRadix(int* radix) const
{
    if (const std::optional<Radix> mapped = framlet::CRadixEntryModel::RadixFromInt(GetRadix()); mapped && radix)
        *radix = *mapped;
}

// The limit depends on the radix, as the same bits take more characters in binary than in hex: 8
// bits are "11111111" but "FF". It is set only on a single-line edit, the kind for which
// wxTextCtrl supports one.
template <class Base>
void CRadixEntryCtrl<Base>::SetEditLenght(Radix, UINT bits)
{
    if constexpr (kIsEdit) {
        if (!this->IsMultiLine())
            this->SetMaxLength(framlet::EditCharLimit(GetRadix(), bits));
    }
}

// Makes no label if there is none yet. A hidden label comes back with the next SetStaticFrameText
// that the model lets through, as that ends by showing it.
template <class Base>
void CRadixEntryCtrl<Base>::ShowStaticIndicator(BOOL show)
{
    if (m_indicator)
        m_indicator->Show(show != FALSE);
}

template <class Base>
void CRadixEntryCtrl<Base>::SetTextColor(COLORREF color)
{
    m_crText = color;
    this->SetForegroundColour(framlet::ColourFromRef(color));
    this->Refresh(false);
}

template <class Base>
void CRadixEntryCtrl<Base>::SetBkgndColor(COLORREF color)
{
    m_crBkgnd = color;
    this->SetBackgroundColour(framlet::ColourFromRef(color));
    // On a background of its own the text takes the control's text colour
    // (black unless set), not the theme's, which may not contrast.
    this->SetForegroundColour(framlet::ColourFromRef(m_crText));
    this->Refresh(false);
}

// --- value access ------------------------------------------------------------------

template <class Base>
CString CRadixEntryCtrl<Base>::WindowText() const
{
    return CString(platform::wx::FromWx(this->GetValue()));
}

template <class Base>
void CRadixEntryCtrl<Base>::ShowText(const CString& text, bool commit)
{
    // ChangeValue sends no wxEVT_TEXT, unlike SetValue; with SetValue the owner would hear twice,
    // the first time before the commit.
    this->ChangeValue(platform::wx::ToWx(text));
    if (commit)
        Update(TRUE);
    // The owner hears of the new text once the value matches it.
    wxCommandEvent changed(wxEVT_TEXT, this->GetId());
    changed.SetEventObject(this);
    changed.SetString(this->GetValue());
    this->ProcessWindowEvent(changed);
}

template <class Base>
BOOL CRadixEntryCtrl<Base>::Update(BOOL fromWindow)
{
    return fromWindow ? m_model.Commit(WindowText()) : m_model.CommitFromField();
}

// An empty text is committed like any other; a null pointer skips the commit.
template <class Base>
void CRadixEntryCtrl<Base>::SetWindowTextA(const char* text)
{
    ShowText(CString(text), text != nullptr);
}

template <class Base>
BOOL CRadixEntryCtrl<Base>::SetData(const CAdvAnlzMaskedField& field)
{
    return m_model.SetData(field);
}

template <class Base>
CString CRadixEntryCtrl<Base>::GetDataFromEngine(int radix)
{
    return m_model.GetDataFromEngine(radix, WindowText());
}

template <class Base>
void CRadixEntryCtrl<Base>::GetDataLenFromEngine(UINT* bytes) const
{
    if (bytes)
        *bytes = m_model.GetDataLength();
}

// Without a text for this radix and value the window keeps what it shows. The new text is shown
// but not committed; that is left to a later Update(TRUE).
template <class Base>
void CRadixEntryCtrl<Base>::SetNumber(float value)
{
    if (const std::optional<CString> text = framlet::NumberToEntryText(GetRadix(), value))
        ShowText(*text, false);
}

// Reads the text in the window, so typing not yet committed counts.
template <class Base>
float CRadixEntryCtrl<Base>::GetNumber() const
{
    return framlet::EntryTextToNumber(GetRadix(), WindowText());
}

// --- format changes ----------------------------------------------------------------

template <class Base>
void CRadixEntryCtrl<Base>::ChangeFormat(Radix radix, int unused)
{
    switch (radix) {
    case RadixDec:
        ChangeFormatToDecimal(unused);
        break;
    case RadixHex:
    case RadixHexX:
        ChangeFormatToHex(unused);
        break;
    case RadixBin:
    case RadixBinX:
        ChangeFormatToBin(unused);
        break;
    case RadixASCII:
        ChangeFormatToAscii(unused);
        break;
    default:
        break;
    }
}

template <class Base>
void CRadixEntryCtrl<Base>::ChangeFormatToBin(int)
{
    // Already binary in either form: nothing to do. The hex, decimal and ASCII commands run
    // without such a test.
    if (GetRadix() != RadixBin && GetRadix() != RadixBinX)
        OnPopupFormatBin();
}

template <class Base>
void CRadixEntryCtrl<Base>::ChangeFormatToHex(int)
{
    OnPopupFormatHex();
}

template <class Base>
void CRadixEntryCtrl<Base>::ChangeFormatToDecimal(int)
{
    OnPopupFormatDec();
}

template <class Base>
void CRadixEntryCtrl<Base>::ChangeFormatToAscii(int)
{
    OnPopupFormatAscii();
}

// No text from the model means no change, and the window stays as it is. Otherwise the order
// counts: the limit for the new radix is set before the text arrives, as the old limit could cut a
// longer one ("FF" in hex is "11111111" in binary). The text comes from the model, so it is shown
// without a commit.
template <class Base>
void CRadixEntryCtrl<Base>::RunFormat(framlet::FormatItem item)
{
    const std::optional<CString> text = m_model.ChangeFormat(item, WindowText());
    if (!text)
        return;
    SetEditLenght(GetRadix(), m_model.GetMaxBits());
    ShowText(*text, false);
    SetStaticFrameText(GetRadix());
}

// --- radix indicator ---------------------------------------------------------------

template <class Base>
void CRadixEntryCtrl<Base>::PlaceIndicator()
{
    const wxRect rect = this->GetRect();
    wxWindow* parent = this->GetParent();
    if (rect.IsEmpty() || !parent) {
        m_bPlaceable = FALSE;
        return;
    }
    m_bPlaceable = TRUE;
    if (!m_indicatorFont.IsOk())
        m_indicatorFont = wxFont(wxFontInfo(wxSize(0, 10)).Family(wxFONTFAMILY_SWISS));
    if (!m_indicator) {
        // The label lies outside the control's rectangle, so it has to be a child of the parent.
        // It is made once, hidden and empty, and SetStaticFrameText fills and shows it.
        auto* indicator = new wxStaticText(parent, kIndicatorId, wxString());
        indicator->Hide();
        indicator->SetFont(m_indicatorFont);
        m_indicator = indicator;
    }
    // Right of the control, from its top; at least 12 pixels wide.
    const wxSize best = m_indicator->GetBestSize();
    // For a control at x 10, 100 wide and 24 high, GetRight() is 109, so the label starts at x 110
    // and is 16 high, or more if its text needs it.
    m_indicator->SetSize(rect.GetRight() + 1, rect.y, std::max(12, best.x), std::max(rect.height - 8, best.y));
}

template <class Base>
void CRadixEntryCtrl<Base>::SetStaticFrameText(int radix)
{
    if (!m_model.IsIndicatorWanted())
        return;
    if (!m_indicator || !m_bPlaceable)
        PlaceIndicator();
    if (!m_indicator)
        return;
    m_indicator->SetFont(m_indicatorFont);
    m_indicator->SetLabel(framlet::RadixIndicatorText(radix));
    // Placed again because the new text changes the best size, and with it the width.
    PlaceIndicator();
    m_indicator->Show();
}

// Moves a label that exists but never makes one. Skip lets the control do its own work on the move
// or resize.
template <class Base>
void CRadixEntryCtrl<Base>::OnPlacementChanged(wxEvent& event)
{
    event.Skip();
    if (m_indicator)
        PlaceIndicator();
}

template <class Base>
void CRadixEntryCtrl<Base>::OnDraw(wxDC* dc)
{
    if (!dc)
        return;
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(wxBrush(wxColour(255, 0, 0)));
    dc->DrawRectangle(wxPoint(0, 0), this->GetClientSize());
}

// --- context menu ------------------------------------------------------------------

template <class Base>
wxMenu* CRadixEntryCtrl<Base>::CreateContextMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    // Everything up to Select All; the last separator goes with Format.
    for (const framlet::RadixEntryMenuItem& item : framlet::kRadixEntryMenu) {
        if (item.id == framlet::ID_POPUP_SELECTALL) {
            menu->Append(framlet::RadixEntryMenuId(item.id), menuLabel(item.text), item.prompt);
            break;
        }
        if (item.id == 0)
            menu->AppendSeparator();
        else
            menu->Append(framlet::RadixEntryMenuId(item.id), menuLabel(item.text), item.prompt);
    }
    // Undo stays grey where kIsEdit is off, which matches OnPopupUndo doing nothing there.
    bool canUndo = false;
    if constexpr (kIsEdit)
        canUndo = this->CanUndo();
    menu->Enable(framlet::RadixEntryMenuId(framlet::ID_POPUP_UNDO), canUndo);

    if (m_model.IsFormatMenuEnabled()) {
        auto* format = new wxMenu;
        for (const framlet::RadixEntryMenuItem& item : framlet::kRadixEntryFormatMenu) {
            format->AppendCheckItem(framlet::RadixEntryMenuId(item.id), menuLabel(item.text),
                                    item.prompt ? wxString(item.prompt) : wxString());
        }
        const std::optional<framlet::FormatItem> current = framlet::CRadixEntryModel::FormatItemOf(GetRadix());
        const std::pair<framlet::FormatItem, UINT> items[] = {
            {framlet::FormatItem::Bin, framlet::ID_POPUP_FORMAT_BIN},
            {framlet::FormatItem::Decimal, framlet::ID_POPUP_FORMAT_DEC},
            {framlet::FormatItem::Hex, framlet::ID_POPUP_FORMAT_HEX},
            {framlet::FormatItem::Ascii, framlet::ID_POPUP_FORMAT_ASCII},
        };
        for (const auto& [which, id] : items) {
            format->Enable(framlet::RadixEntryMenuId(id), m_model.IsFormatItemEnabled(which));
            format->Check(framlet::RadixEntryMenuId(id), current == which);
        }
        menu->AppendSeparator();
        // The menu takes the submenu over and deletes it with itself.
        menu->AppendSubMenu(format, framlet::kRadixEntryFormatMenuText);
    }
    return menu.release();
}

// PopupMenu returns after the menu has closed, so it can be deleted at the end of this function.
// It wants client coordinates, hence the conversion.
template <class Base>
void CRadixEntryCtrl<Base>::ShowContextMenu(const wxPoint& screen)
{
    std::unique_ptr<wxMenu> menu(CreateContextMenu());
    this->PopupMenu(menu.get(), this->ScreenToClient(screen));
}

template <class Base>
void CRadixEntryCtrl<Base>::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint screen = event.GetPosition();
    // From the keyboard: below the control's left edge.
    if (screen == wxDefaultPosition)
        screen = this->ClientToScreen(wxPoint(0, this->GetClientSize().y));
    ShowContextMenu(screen);
}

// Turns the toolkit's id back into the command; an id that is none of these is skipped, so another
// handler can take it.
template <class Base>
void CRadixEntryCtrl<Base>::OnMenu(wxCommandEvent& event)
{
    switch (framlet::RadixEntryCommandOf(event.GetId())) {
    case framlet::ID_POPUP_UNDO:
        OnPopupUndo();
        break;
    case framlet::ID_POPUP_CUT:
        OnPopupCut();
        break;
    case framlet::ID_POPUP_COPY:
        OnPopupCopy();
        break;
    case framlet::ID_POPUP_PASTE:
        OnPopupPaste();
        break;
    case framlet::ID_POPUP_DELETE:
        OnPopupDelete();
        break;
    case framlet::ID_POPUP_SELECTALL:
        OnPopupSelectall();
        break;
    case framlet::ID_POPUP_FORMAT_BIN:
        OnPopupFormatBin();
        break;
    case framlet::ID_POPUP_FORMAT_DEC:
        OnPopupFormatDec();
        break;
    case framlet::ID_POPUP_FORMAT_HEX:
        OnPopupFormatHex();
        break;
    case framlet::ID_POPUP_FORMAT_ASCII:
        OnPopupFormatAscii();
        break;
    default:
        event.Skip();
        break;
    }
}

// --- edit commands -----------------------------------------------------------------

template <class Base>
void CRadixEntryCtrl<Base>::CopySelection(bool cut)
{
    long from = 0;
    long to = 0;
    this->GetSelection(&from, &to);
    // With nothing selected the clipboard keeps its content.
    if (from == to)
        return;
    platform::GetClipboard().SetText(platform::wx::FromWx(this->GetValue().Mid(static_cast<size_t>(from),
                                                                               static_cast<size_t>(to - from))));
    if (cut) {
        // Set before the removal, so that a handler of the text event this causes finds the flag
        // already set.
        m_model.SetModified(true);
        this->Remove(from, to);
    }
}

template <class Base>
void CRadixEntryCtrl<Base>::OnPopupUndo()
{
    if constexpr (kIsEdit) {
        if (this->CanUndo()) {
            m_model.SetModified(true);
            this->Undo();
        }
    }
}

template <class Base>
void CRadixEntryCtrl<Base>::OnPopupCut()
{
    if constexpr (kIsEdit) {
        // With nothing selected and the caret at the start the whole text
        // goes; otherwise the selection.
        long from = 0;
        long to = 0;
        this->GetSelection(&from, &to);
        if (from == 0 && to == 0)
            this->SelectAll();
    } else {
        this->SelectAll();
    }
    CopySelection(true);
}

template <class Base>
void CRadixEntryCtrl<Base>::OnPopupCopy()
{
    CopySelection(false);
}

template <class Base>
void CRadixEntryCtrl<Base>::OnPopupPaste()
{
    XPaste();
}

// Clears the whole text, not only the selection, and leaves the clipboard alone. An empty text is
// not marked as modified.
template <class Base>
void CRadixEntryCtrl<Base>::OnPopupDelete()
{
    this->SelectAll();
    if (this->GetLastPosition() > 0) {
        m_model.SetModified(true);
        this->Remove(0, this->GetLastPosition());
    }
}

template <class Base>
void CRadixEntryCtrl<Base>::OnPopupSelectall()
{
    this->SelectAll();
}

// PasteResult gives the complete new text, not just the piece put in, so it replaces everything in
// the window and is committed by SetWindowTextA. Nothing from it means that the paste is refused
// and the window stays as it was.
template <class Base>
void CRadixEntryCtrl<Base>::XPaste()
{
    const std::optional<std::string> clip = platform::GetClipboard().GetText();
    if (!clip)
        return;
    // Read before the text changes, as the old selection is needed again below.
    const framlet::EntryTextState state = framlet::TextStateOf(*this);
    const std::optional<CString> result = framlet::PasteResult(GetRadix(), state, *clip);
    if (!result)
        return;
    SetWindowTextA(result->c_str());
    const long length = this->GetLastPosition();
    // The new text may be shorter than the old: a selection from 2 to 6 in a text now 4 long
    // becomes 2 to 4.
    const long from = std::clamp<long>(std::min(state.selStart, state.selEnd), 0, length);
    const long to = std::clamp<long>(std::max(state.selStart, state.selEnd), 0, length);
    // The cast picks the text selection with two ends; wxComboBox also has a SetSelection for the
    // item in its list.
    static_cast<wxTextEntry*>(this)->SetSelection(from, to);
}

template <class Base>
void CRadixEntryCtrl<Base>::PostMsgToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    platform::wx::PostWindowMessage(this->GetParent(), message, wParam, lParam, this);
}

// --- keyboard ------------------------------------------------------------------------

template <class Base>
void CRadixEntryCtrl<Base>::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Ctrl with Alt does not count, since AltGr can arrive as that pair and is used for typing.
    const bool ctrl = event.ControlDown() && !event.AltDown();
    const bool shift = event.ShiftDown();
    // Kept for OnChar, which gets the same key press as a separate event and passes this to
    // TakeTypedKey.
    m_keypad = framlet::IsKeypadKey(key);

    // These return without Skip: the control's own paste would put the text in without
    // PasteResult's check. Ctrl is tested first, so Ctrl+Shift+Insert copies.
    if (key == WXK_INSERT || key == WXK_NUMPAD_INSERT) {
        if (ctrl) {
            OnPopupCopy();
            return;
        }
        if (shift) {
            m_model.SetModified(true);
            XPaste();
            return;
        }
    }
    if (key == WXK_MENU || (shift && !ctrl && key == WXK_F10)) {
        ShowContextMenu(this->ClientToScreen(wxPoint(0, this->GetClientSize().y)));
        return;
    }
    // Key-down events carry letters as capitals, so 'A' stands for both cases. Ctrl+Shift
    // combinations are left to the control.
    if (ctrl && !shift) {
        switch (key) {
        case 'A':
            OnPopupSelectall();
            return;
        case 'C':
            OnPopupCopy();
            return;
        case 'X':
            // The selection only, as a plain text control cuts; the menu's
            // Cut takes the whole text when nothing is selected.
            CopySelection(true);
            return;
        case 'V':
            // The same paste as the menu's, with the radix check.
            m_model.SetModified(true);
            XPaste();
            return;
        default:
            break;
        }
    }
    if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE || key == WXK_BACK)
        m_model.SetModified(true);
    // Without Skip no character event would follow, and OnChar would never see the key.
    event.Skip();
}

template <class Base>
void CRadixEntryCtrl<Base>::OnChar(wxKeyEvent& event)
{
    const framlet::EntryKey key = framlet::TakeTypedKey(event, m_keypad);
    // Swallowed before the radix is asked, so '?' cannot be typed in any radix, ASCII included.
    if (key.ch == '?')
        return;
    if (framlet::IsUnfilteredKey(event, key.ch)) {
        event.Skip();
        return;
    }
    // A return without Skip keeps the character out of the text. Accept and AcceptUnfiltered both
    // let it in; only Accept marks the text as modified.
    switch (framlet::RadixKeyVerdict(GetRadix(), key, framlet::TextStateOf(*this))) {
    case framlet::KeyVerdict::Refuse:
        return;
    case framlet::KeyVerdict::Accept:
        m_model.SetModified(true);
        event.Skip();
        return;
    case framlet::KeyVerdict::AcceptUnfiltered:
        event.Skip();
        return;
    }
}

// The member functions are defined in this file, so each base has to be instantiated here; a
// control on a third base needs its own line.
template class CRadixEntryCtrl<wxTextCtrl>;
template class CRadixEntryCtrl<wxComboBox>;

// --- the two controls ------------------------------------------------------------------

CXMorvenalEdit::CXMorvenalEdit(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                               const wxSize& size, long style)
{
    // Runs this class's Create, not the toolkit's, so the handlers get bound too.
    Create(parent, id, value, pos, size, style);
}

bool CXMorvenalEdit::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                            const wxSize& size, long style)
{
    if (!wxTextCtrl::Create(parent, id, value, pos, size, style))
        return false;
    AttachEntry();
    return true;
}

CXMorvenalEdit::~CXMorvenalEdit() = default;

CXMorvenalComboBox::CXMorvenalComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                       const wxSize& size, const wxArrayString& choices, long style)
{
    Create(parent, id, value, pos, size, choices, style);
}

// Has to be used in place of wxComboBox::Create, which alone would give a combo box without the
// key checks, the menu and the label.
bool CXMorvenalComboBox::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                const wxSize& size, const wxArrayString& choices, long style)
{
    if (!wxComboBox::Create(parent, id, value, pos, size, choices, style))
        return false;
    AttachEntry();
    return true;
}

CXMorvenalComboBox::~CXMorvenalComboBox() = default;
