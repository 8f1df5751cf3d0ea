/*
 * Draws and runs a tool bar as a self-painted wxWidgets control that keeps its buttons as TBBUTTON
 * records. Changes to buttons, texts or modes lead to UpdateLayout, which runs the toolbar_layout
 * functions on a copy of the buttons, commits the result and asks the surrounding frame for
 * another size when the current one does not fit. Painting and hit testing both work from the
 * committed rectangles. Outside callers see the enabled bit inverted, as a disabled bit, so
 * GetButton and SetButton flip it on the way out and in. Idle updates and mouse events change the
 * button states.
 */
#include "common/MorvenalToolBar.h"

#include "platform/StringTable.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <wx/aui/framemanager.h>
#include <wx/aui/floatpane.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

using platform::wx::ToWx;

namespace {

// InsideMargins counts this border on both sides of an axis, ContentOrigin on one; the two must
// change together.
constexpr int kBorder = 2;       // room around the buttons on every side
constexpr int kGripperRoom = 10;  // further room on the gripper's side

struct ToolBarResources
{
    std::mutex mutex;
    std::map<UINT, std::vector<UINT>> resources;
};

ToolBarResources& toolBarResources()
{
    // The function-local static is built on first use, so a registration made during static
    // initialisation finds it ready.
    static ToolBarResources* r = new ToolBarResources;  // kept to the end of the process
    return *r;
}

// Packs the style into the low word and the state into the high one: style 0x02 with state 0x04
// gives 0x00040002. SetButtonStyle and SetButtonInfo take it apart again with LOBYTE.
UINT styleWord(const TBBUTTON& b)
{
    return UINT(b.fsStyle) | (UINT(b.fsState) << 16);
}

} // namespace

void RegisterToolBarResource(UINT id, std::vector<UINT> commands)
{
    ToolBarResources& r = toolBarResources();
    std::lock_guard lock(r.mutex);
    // A second registration of the same id replaces the first command list.
    r.resources[id] = std::move(commands);
}

// Returns a pointer into the map, null for an unknown id. It stays valid while other ids are
// registered, as a std::map does not move its nodes, but registering the same id again changes the
// vector it points to. The lock covers the lookup, not the caller's reading.
const std::vector<UINT>* FindToolBarResource(UINT id)
{
    ToolBarResources& r = toolBarResources();
    std::lock_guard lock(r.mutex);
    const auto it = r.resources.find(id);
    return it == r.resources.end() ? nullptr : &it->second;
}

// --- CCoolCmdUI ---------------------------------------------------------------------

UINT CCoolCmdUI::EnabledStyle(UINT style, BOOL bOn)
{
    // Works on the inverted view that GetButtonStyle gives, where a set bit means disabled.
    // Disabling also takes away the pressed state, so the button is not left drawn down.
    UINT result = style & ~TBBS_DISABLED;
    if (!bOn) {
        result |= TBBS_DISABLED;
        result &= ~TBBS_PRESSED;
    }
    return result;
}

UINT CCoolCmdUI::CheckedStyle(UINT style, int nCheck)
{
    // Both bits are cleared first, so that going from 1 to 2 does not leave a button pressed and
    // indeterminate at once. Any value other than 1 or 2 unchecks.
    UINT result = style & ~(TBBS_PRESSED | TBBS_INDETERMINATE);
    if (nCheck == 1)
        result |= TBBS_PRESSED;
    else if (nCheck == 2)
        result |= TBBS_INDETERMINATE;
    return result;
}

void CCoolCmdUI::Enable(BOOL bOn)
{
    // Recorded before the test for a bar, so it is set even when there is no button to change.
    m_bEnableChanged = TRUE;
    if (!m_pOther)
        return;
    const UINT style = m_pOther->GetButtonStyle(static_cast<int>(m_nIndex));
    m_pOther->SetButtonStyle(static_cast<int>(m_nIndex), EnabledStyle(style, bOn));
}

void CCoolCmdUI::SetCheck(int nCheck)
{
    if (!m_pOther)
        return;
    const UINT style = m_pOther->GetButtonStyle(static_cast<int>(m_nIndex));
    const UINT newStyle = CheckedStyle(style, nCheck);
    // Update handlers run again and again; without this test each pass would repaint the whole
    // bar.
    if (newStyle != style) {
        m_pOther->SetButtonStyle(static_cast<int>(m_nIndex), newStyle);
        m_pOther->Refresh(true);
    }
}

// --- CMorvenalToolBar ------------------------------------------------------------------

wxIMPLEMENT_CLASS(CMorvenalToolBar, wxControl);

CMorvenalToolBar::CMorvenalToolBar() = default;

CMorvenalToolBar::CMorvenalToolBar(wxWindow* parent, wxWindowID id, DWORD barStyle, const wxPoint& pos,
                                   const wxSize& size)
{
    Create(parent, id, barStyle, pos, size);
}

bool CMorvenalToolBar::Create(wxWindow* parent, wxWindowID id, DWORD barStyle, const wxPoint& pos,
                              const wxSize& size)
{
    // wxAutoBufferedPaintDC in OnPaint needs this background style. With it the system does not
    // erase the window first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, wxDefaultValidator,
                           "ToolBar"))
        return false;
    m_dwBarStyle = barStyle;
    // Needs the parent that wxControl::Create has just set, and must come before NarrowestSize
    // below, whose margins depend on it.
    m_bFloating = IsFloating();
    Bind(wxEVT_PAINT, &CMorvenalToolBar::OnPaint, this);
    Bind(wxEVT_SIZE, &CMorvenalToolBar::OnSize, this);
    Bind(wxEVT_MOTION, &CMorvenalToolBar::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &CMorvenalToolBar::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &CMorvenalToolBar::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click and not as a button-down event.
    // Without this binding, fast clicking would lose every other click.
    Bind(wxEVT_LEFT_DCLICK, &CMorvenalToolBar::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CMorvenalToolBar::OnLeftUp, this);
    // wxWidgets asserts when a window that captures the mouse does not handle losing it.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CMorvenalToolBar::OnCaptureLost, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CMorvenalToolBar::OnSysColourChanged, this);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    SetMinSize(wxSize(NarrowestSize().cx, -1));
    return true;
}

CMorvenalToolBar::~CMorvenalToolBar()
{
    // wxWidgets requires a window to give up the mouse capture before it is destroyed, and the bar
    // may go while a button is held.
    if (HasCapture())
        ReleaseMouse();
}

// --- buttons -----------------------------------------------------------------------------

BOOL CMorvenalToolBar::LoadToolBar(UINT nIDResource)
{
    // Fails with the bar unchanged when the id is not registered. On success the texts are emptied
    // and the image lists replaced with empty ones, so texts and images must be set after this
    // call.
    const std::vector<UINT>* commands = FindToolBarResource(nIDResource);
    if (!commands)
        return FALSE;
    const BOOL result = SetButtons(commands->data(), static_cast<int>(commands->size()));
    if (!result)
        return FALSE;
    MeasureTextExtent();
    ResizeToolBar();
    CreateImageLists();
    return result;
}

// An id of 0 makes a separator. The field iBitmap then holds its width, while for a button it
// holds the image number. Bad arguments are refused before the old buttons are cleared.
BOOL CMorvenalToolBar::SetButtons(const UINT* ids, int count)
{
    if (count < 0 || (count > 0 && !ids))
        return FALSE;
    m_buttons.clear();
    m_texts.clear();
    // Counts buttons alone, since separators have no image: the ids 100, 0, 101 give image 0, a
    // separator and image 1.
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON b;
        b.fsState = TBSTATE_ENABLED;
        if (ids[i] == 0) {
            b.fsStyle = TBSTYLE_SEP;
            b.iBitmap = kSeparatorWidth;
        } else {
            b.fsStyle = TBSTYLE_BUTTON;
            b.idCommand = static_cast<int>(ids[i]);
            b.iBitmap = image++;
        }
        m_buttons.push_back(b);
        // m_texts runs parallel to m_buttons and is read with the same index, so both must grow
        // together.
        m_texts.emplace_back();
    }
    // Both are indexes into the old button list and would now point at other buttons or past the
    // end.
    m_hot = m_pressed = -1;
    UpdateLayout();
    return TRUE;
}

// Gives the first match when several items share an id, and -1 when none has it.
int CMorvenalToolBar::CommandToIndex(UINT id) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (static_cast<UINT>(m_buttons[i].idCommand) == id)
            return i;
    return -1;
}

UINT CMorvenalToolBar::GetItemID(int index) const
{
    if (index < 0 || index >= GetCount())
        return 0;
    return static_cast<UINT>(m_buttons[index].idCommand);
}

void CMorvenalToolBar::GetItemRect(int index, CRect* rect) const
{
    if (!rect)
        return;
    // m_rects is filled by a committed layout and can be shorter than m_buttons before that. An
    // item without a place gets an empty rectangle that is not shifted, so callers can test it
    // with IsRectEmpty.
    if (index < 0 || index >= static_cast<int>(m_rects.size()) || m_rects[index].IsRectEmpty()) {
        rect->SetRectEmpty();
        return;
    }
    *rect = m_rects[index];
    // Stored rectangles are relative to the content; adding the origin gives the client
    // coordinates that the mouse and repaint code use.
    rect->OffsetRect(ContentOrigin());
}

UINT CMorvenalToolBar::GetButtonStyle(int index) const
{
    // The same value as a plain enabled button has, so a caller cannot recognise a bad index by
    // it.
    if (index < 0 || index >= GetCount())
        return 0;
    TBBUTTON b;
    GetButton(index, &b);
    return styleWord(b);
}

// Takes a word in the form GetButtonStyle returns, with the enabled bit inverted. Bits 8 to 15 and
// 24 to 31 are dropped. Read the style, change the bits and write it back, or the button's other
// states are lost.
void CMorvenalToolBar::SetButtonStyle(int index, UINT style)
{
    if (index < 0 || index >= GetCount())
        return;
    TBBUTTON b;
    GetButton(index, &b);
    if (b.fsStyle == LOBYTE(style) && b.fsState == LOBYTE(style >> 16))
        return;
    b.fsStyle = LOBYTE(style);
    b.fsState = LOBYTE(style >> 16);
    SetButton(index, &b);
}

void CMorvenalToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const
{
    if (index < 0 || index >= GetCount()) {
        id = 0;
        style = 0;
        image = 0;
        return;
    }
    TBBUTTON b;
    GetButton(index, &b);
    id = static_cast<UINT>(b.idCommand);
    style = styleWord(b);
    image = b.iBitmap;
}

// Giving a separator a nonzero id turns it into the place of a child control with that id, with
// image as its width; PlaceControls then moves the control along.
void CMorvenalToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    if (index < 0 || index >= GetCount())
        return;
    TBBUTTON b;
    GetButton(index, &b);
    b.idCommand = static_cast<int>(id);
    b.fsStyle = LOBYTE(style);
    b.fsState = LOBYTE(style >> 16);
    b.iBitmap = image;
    SetButton(index, &b);
}

BOOL CMorvenalToolBar::SetButtonText(int index, const CString& text)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    m_texts[index] = ToWx(text);
    // Comes before the resize, which reads the new text width. In text mode all buttons share the
    // width of the widest text, so one text can change the whole bar; otherwise texts take no
    // room.
    MeasureTextExtent();
    if (m_bTextMode)
        ResizeToolBar();
    else
        InvalidateButton(index);
    return TRUE;
}

CString CMorvenalToolBar::GetButtonText(int index) const
{
    if (index < 0 || index >= GetCount())
        return CString();
    return CString(platform::wx::FromWx(m_texts[index]).c_str());
}

// Hands out a copy with the enabled bit flipped: an enabled button stored with state 0x04 reads as
// 0x00, a disabled one as 0x04. Code that works on m_buttons directly must use the stored sense
// instead. A bad index leaves the caller's record as it was.
void CMorvenalToolBar::GetButton(int index, TBBUTTON* button) const
{
    if (!button || index < 0 || index >= GetCount())
        return;
    *button = m_buttons[index];
    button->fsState ^= TBSTATE_ENABLED;
}

// The counterpart of GetButton: flips the enabled bit back, stores the record and picks the
// cheapest repaint that is enough.
void CMorvenalToolBar::SetButton(int index, TBBUTTON* button)
{
    if (!button || index < 0 || index >= GetCount())
        return;
    TBBUTTON current = m_buttons[index];
    TBBUTTON next = *button;
    // The comparison below takes the whole record, so leftover bytes here could make equal buttons
    // differ. The caller's copy is cleared as well.
    current.bReserved[0] = current.bReserved[1] = 0;
    next.bReserved[0] = next.bReserved[1] = 0;
    button->bReserved[0] = button->bReserved[1] = 0;
    next.fsState ^= TBSTATE_ENABLED;
    // Stops unchanged buttons from being repainted, or even laid out, on each pass of the idle
    // updates.
    if (next == current)
        return;
    m_buttons[index] = next;
    // Whatever changes the room a button takes lays the bar out again.
    const BYTE layoutState = TBSTATE_HIDDEN | TBSTATE_WRAP;
    const BYTE layoutStyle = TBSTYLE_SEP | TBSTYLE_DROPDOWN;
    const bool wasSep = (current.fsStyle & TBSTYLE_SEP) != 0;
    // An iBitmap change matters for layout just where it is a separator's width; for a button it
    // is another image in the same room. A change from or to a separator is already caught by the
    // style test.
    const bool layoutChanged = (current.fsState & layoutState) != (next.fsState & layoutState) ||
                               (current.fsStyle & layoutStyle) != (next.fsStyle & layoutStyle) ||
                               (wasSep && current.iBitmap != next.iBitmap);
    if (layoutChanged) {
        UpdateLayout();
        Refresh(false);
    } else {
        InvalidateButton(index);
    }
}

void CMorvenalToolBar::SetButtonDropDown(int nID)
{
    const int index = CommandToIndex(static_cast<UINT>(nID));
    if (index < 0)
        return;
    // The dropdown style widens the button by kDropArrowWidth, so SetButton lays the bar out
    // again.
    SetButtonStyle(index, GetButtonStyle(index) | TBSTYLE_DROPDOWN);
}

// --- images and modes ------------------------------------------------------------------

CSize CMorvenalToolBar::CalcButtonSize() const
{
    // One size serves all buttons. An image of 16 by 16 gives 24 by 23; in text mode, with a text
    // width of 40 and a text height of 15, it becomes 40 by 38.
    const CSize image = m_nIconMode == 0 ? m_sizeSmall : m_sizeLarge;
    CSize size(image.cx + 8, image.cy + 7);
    if (m_bTextMode) {
        size.cx = std::max(size.cx, LONG(m_nTextWidth));
        size.cy += m_nTextHeight;
    }
    return size;
}

// Mode 0 means small images, any other value large ones. The lists are switched before the resize,
// which takes its sizes from the same mode.
void CMorvenalToolBar::SetIconMode(UINT mode)
{
    m_nIconMode = mode;
    AssignImageList();
    ResizeToolBar();
}

void CMorvenalToolBar::SetTextMode(bool on)
{
    m_bTextMode = on;
    ResizeToolBar();
}

// The bar takes ownership. Storing the list destroys the old one in that slot, which the current
// list pointers may still refer to, so they are fetched again at once.
void CMorvenalToolBar::SetImageList(ImageMode_ mode, std::unique_ptr<wxImageList> list)
{
    if (mode < SmallHot || mode > LargeDisabled)
        return;
    m_imageLists[mode] = std::move(list);
    AssignImageList();
}

void CMorvenalToolBar::AssignImageList()
{
    // Relies on the order of ImageMode_: hot, normal and disabled follow each other, first for
    // small images, then for large ones.
    const int base = m_nIconMode == 0 ? SmallHot : LargeHot;
    m_pHotList = m_imageLists[base].get();
    m_pNormalList = m_imageLists[base + 1].get();
    m_pDisabledList = m_imageLists[base + 2].get();
    Refresh(false);
}

void CMorvenalToolBar::InitImageList()
{
    AssignImageList();
}

// Replaces all lists with empty ones of the right image size. The button count is just the room
// reserved, so until images are added OnPaint finds none to draw.
void CMorvenalToolBar::CreateImageLists()
{
    int buttons = 0;
    for (const TBBUTTON& b : m_buttons)
        if (!(b.fsStyle & TBSTYLE_SEP))
            ++buttons;
    for (int mode = SmallHot; mode <= LargeDisabled; ++mode) {
        const CSize size = mode < LargeHot ? m_sizeSmall : m_sizeLarge;
        m_imageLists[mode] = std::make_unique<wxImageList>(size.cx, size.cy, true, buttons);
    }
    AssignImageList();
}

// Finds the widest text, with 8 pixels of side room, and the line height. Mnemonic marks are
// removed as they are in the drawing. Without any text the height is 0, so text mode adds no empty
// line below the images.
void CMorvenalToolBar::MeasureTextExtent()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int width = 0;
    bool anyText = false;
    for (const wxString& text : m_texts) {
        if (text.empty())
            continue;
        anyText = true;
        width = std::max(width, dc.GetTextExtent(wxControl::RemoveMnemonics(text)).x + 8);
    }
    m_nTextWidth = width;
    m_nTextHeight = anyText ? dc.GetCharHeight() + 2 : 0;
}

// For changes that may alter the size of all buttons. The bar is laid out in its present client
// area at once, and the frame is asked later to give it the size it now needs.
void CMorvenalToolBar::ResizeToolBar()
{
    // The -1 leaves the height free, since it depends on how the buttons wrap.
    SetMinSize(wxSize(NarrowestSize().cx, -1));
    InvalidateBestSize();
    UpdateLayout();
    RequestFrameLayout();
    Refresh(false);
}

// --- layout -------------------------------------------------------------------------------

CSize CMorvenalToolBar::ItemSize(const TBBUTTON& b) const
{
    // The room an item takes in its row. A separator is as high as a button and falls back to
    // kSeparatorWidth when it carries no width of its own.
    const CSize button = CalcButtonSize();
    if (b.fsStyle & TBSTYLE_SEP)
        return CSize(b.iBitmap > 0 ? b.iBitmap : kSeparatorWidth, button.cy);
    if (b.fsStyle & TBSTYLE_DROPDOWN)
        return CSize(button.cx + kDropArrowWidth, button.cy);
    return button;
}

// The size used for measuring and wrapping, adjusted by LayoutSize. Placing uses the plain
// ItemSize instead, so a change to one must be checked against the other.
CSize CMorvenalToolBar::GetButtonSize(const TBBUTTON& button, int) const
{
    return toolbar_layout::LayoutSize(button, ItemSize(button));
}

toolbar_layout::ButtonSizeFn CMorvenalToolBar::SizeFn() const
{
    // The function holds a bare pointer to the bar and must not be kept beyond its life.
    return [this](const TBBUTTON& b, int i) { return GetButtonSize(b, i); };
}

CSize CMorvenalToolBar::CalcSize(const std::vector<TBBUTTON>& buttons) const
{
    return toolbar_layout::CalcSize(buttons, SizeFn());
}

int CMorvenalToolBar::WrapToolBar(std::vector<TBBUTTON>& buttons, int width) const
{
    return toolbar_layout::WrapToolBar(buttons, width, SizeFn());
}

void CMorvenalToolBar::SizeToolBar(std::vector<TBBUTTON>& buttons, int length, BOOL bVert) const
{
    toolbar_layout::SizeToolBar(buttons, length, bVert != FALSE, SizeFn());
}

// Room around the content, both sides together: 14 by 4 when docked horizontally, 4 by 14
// vertically, 4 by 4 when floating, which has no gripper.
CSize CMorvenalToolBar::InsideMargins() const
{
    CSize margins(2 * kBorder, 2 * kBorder);
    if (!m_bFloating) {
        if (IsHorizontal())
            margins.cx += kGripperRoom;
        else
            margins.cy += kGripperRoom;
    }
    return margins;
}

// Top left corner of the content, matching InsideMargins: (12, 2) when docked horizontally, (2,
// 12) vertically, (2, 2) when floating.
CPoint CMorvenalToolBar::ContentOrigin() const
{
    CPoint origin(kBorder, kBorder);
    if (!m_bFloating) {
        if (IsHorizontal())
            origin.x += kGripperRoom;
        else
            origin.y += kGripperRoom;
    }
    return origin;
}

toolbar_layout::LayoutContext CMorvenalToolBar::MakeContext() const
{
    toolbar_layout::LayoutContext context;
    context.barStyle = m_dwBarStyle;
    context.floating = m_bFloating;
    // The layout functions get a copy of the remembered width; CalcLayout stores it back when it
    // commits.
    context.mruWidth = m_nMRUWidth;
    context.insideMargins = InsideMargins();
    context.fixedSize = InsideMargins();
    return context;
}

// Copies the buttons in the inverted view of GetButton. Whoever stores them in m_buttons must flip
// the enabled bit back, as CalcLayout does.
std::vector<TBBUTTON> CMorvenalToolBar::ReadButtons() const
{
    std::vector<TBBUTTON> data(m_buttons.size());
    for (int i = 0; i < GetCount(); ++i)
        GetButton(i, &data[i]);
    return data;
}

// Lays out a copy and changes nothing in the bar, so DoGetBestSize can try sizes freely. The
// wrapped buttons and the context come back through the last two arguments.
CSize CMorvenalToolBar::ComputeLayout(DWORD mode, int length, std::vector<TBBUTTON>& data,
                                      toolbar_layout::LayoutContext& context) const
{
    data = ReadButtons();
    context = MakeContext();
    return toolbar_layout::CalcLayout(data, mode, length, context, SizeFn());
}

// Without LM_COMMIT this just measures. With it, the wrapped buttons, their rectangles and the
// size become the bar's own.
CSize CMorvenalToolBar::CalcLayout(DWORD dwMode, int nLength)
{
    std::vector<TBBUTTON> data;
    toolbar_layout::LayoutContext context;
    const CSize size = ComputeLayout(dwMode, nLength, data, context);
    if (dwMode & LM_COMMIT) {
        m_nMRUWidth = context.mruWidth;
        // Kept so that PlaceControls can tell how far each control's place has moved.
        const std::vector<CRect> oldRects = m_rects;
        // Undoes the inversion from ReadButtons; without it each committed layout would swap
        // enabled and disabled buttons.
        for (TBBUTTON& b : data)
            b.fsState ^= TBSTATE_ENABLED;
        m_buttons = data;
        // The size includes the margins but the rectangles do not: a horizontally docked bar 314
        // wide leaves 300 for the buttons. A size below the margins gives 0.
        const int inside = std::max(0, int(size.cx - InsideMargins().cx));
        m_rects = toolbar_layout::PlaceButtons(m_buttons, [this](const TBBUTTON& b, int) { return ItemSize(b); },
                                               inside);
        m_layoutSize = size;
        PlaceControls(oldRects);
    }
    return size;
}

CSize CMorvenalToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    DWORD mode = 0;
    if (bStretch)
        mode |= LM_STRETCH;
    if (bHorz)
        mode |= LM_HORZ;
    // The length -1 sets no limit, and LM_COMMIT is absent, so the bar keeps its layout.
    return CalcLayout(mode, -1);
}

CSize CMorvenalToolBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    // A plain question for the docked size goes to the fixed layout, which turns LM_HORZDOCK into
    // LM_HORZ. UpdateLayout passes LM_COMMIT and so does not take this way.
    if (nLength == -1 && !(dwMode & (LM_MRUWIDTH | LM_COMMIT)) && (dwMode & (LM_HORZDOCK | LM_VERTDOCK)))
        return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZDOCK) != 0);
    return CalcLayout(dwMode, nLength);
}

// Counts finished rows and adds the last one if it is still open. Five visible buttons with a wrap
// after the second make two rows; a wrap on the last button opens no further row.
int CMorvenalToolBar::GetRowCount() const
{
    int rows = 0;
    bool open = false;
    for (const TBBUTTON& b : m_buttons) {
        if (b.fsState & TBSTATE_HIDDEN)
            continue;
        open = true;
        if (b.fsState & TBSTATE_WRAP) {
            ++rows;
            open = false;
        }
    }
    return rows + (open ? 1 : 0);
}

void CMorvenalToolBar::SetBarStyle(DWORD style)
{
    m_dwBarStyle = style;
    // Brought up to date before the resize, because the minimum size depends on the gripper's
    // room.
    m_bFloating = IsFloating();
    ResizeToolBar();
}

bool CMorvenalToolBar::IsFloating() const
{
    if (m_dwBarStyle & CBRS_FLOATING)
        return true;
    // wxAUI moves a floating pane into a wxAuiFloatingFrame, so the top-level window tells whether
    // the bar floats even when its style does not.
    return dynamic_cast<wxAuiFloatingFrame*>(wxGetTopLevelParent(const_cast<CMorvenalToolBar*>(this))) != nullptr;
}

CSize CMorvenalToolBar::NarrowestSize() const
{
    // The widest single button: the bar can be no narrower.
    CSize widest(0, 0);
    for (const TBBUTTON& b : m_buttons) {
        if (b.fsState & TBSTATE_HIDDEN)
            continue;
        const CSize item = ItemSize(b);
        widest.cx = std::max(widest.cx, item.cx);
        widest.cy = std::max(widest.cy, item.cy);
    }
    const CSize margins = InsideMargins();
    return CSize(widest.cx + margins.cx, widest.cy + margins.cy);
}

// Lays the bar out in its present client area and commits the result. When the size across the bar
// differs from what the layout needs, the frame is asked to lay out again; the size event that
// follows leads back here, and the requests end once the size fits.
void CMorvenalToolBar::UpdateLayout()
{
    const bool floating = IsFloating();
    if (floating != m_bFloating) {
        // The gripper comes or goes with docking.
        m_bFloating = floating;
        SetMinSize(wxSize(NarrowestSize().cx, -1));
        InvalidateBestSize();
    }
    // Before the window exists there is no client area to lay out in.
    if (!GetHandle())
        return;
    const wxSize client = GetClientSize();
    const bool dynamic = (m_dwBarStyle & CBRS_SIZE_DYNAMIC) != 0;
    CSize size;
    bool fits;
    if (IsHorizontal()) {
        // A dynamic bar wraps at its present width; a fixed one, or one without a width yet, is
        // laid out with no limit.
        size = CalcDynamicLayout(dynamic && client.x > 0 ? client.x : -1, LM_HORZ | LM_COMMIT);
        // Just the height is compared, since the frame may well give a bar more width than its
        // buttons need. If the width forces a second row, the needed height exceeds the client
        // height and a new frame layout is requested.
        fits = size.cy == client.y;
    } else {
        // LM_LENGTHY marks the length as a height, because a vertical bar wraps along its height.
        size = CalcDynamicLayout(dynamic && client.y > 0 ? client.y : -1, LM_COMMIT | LM_LENGTHY);
        fits = size.cx == client.x;
    }
    if (!fits) {
        InvalidateBestSize();
        RequestFrameLayout();
    }
    Refresh(false);
}

// Puts the frame layout off until the current event is done, since UpdateLayout may itself be
// running inside a layout of the frame. The flag merges several requests into one.
void CMorvenalToolBar::RequestFrameLayout()
{
    if (m_layoutRequested)
        return;
    m_layoutRequested = true;
    CallAfter([this] {
        // Cleared before the layout, so that a size event during it can make a new request.
        m_layoutRequested = false;
        InvalidateBestSize();
        if (wxAuiManager* manager = wxAuiManager::GetManager(this)) {
            wxAuiPaneInfo& pane = manager->GetPane(this);
            if (pane.IsOk()) {
                // The pane keeps its own copy of the best size, and Update would go on using the
                // old one.
                pane.BestSize(GetBestSize());
                manager->Update();
                return;
            }
        }
        wxWindow* parent = GetParent();
        if (GetContainingSizer() && parent) {
            parent->Layout();
            return;
        }
        // Nobody places the bar: it takes the size its layout needs in the
        // other direction itself.
        const wxSize client = GetClientSize();
        // Resizes just on a difference. The size event then runs UpdateLayout, which finds a fit
        // and asks for nothing more.
        if (IsHorizontal() && m_layoutSize.cy != client.y)
            SetClientSize(client.x, m_layoutSize.cy);
        else if (!IsHorizontal() && m_layoutSize.cx != client.x)
            SetClientSize(m_layoutSize.cx, client.y);
    });
}

// Shifts each child control by as much as its place has moved within the content, which keeps the
// control's own offset. A place going from (0, 0) to (28, 28) takes a control from (14, 5) to (42,
// 33).
void CMorvenalToolBar::PlaceControls(const std::vector<CRect>& oldRects)
{
    const CPoint origin = ContentOrigin();
    for (int i = 0; i < GetCount(); ++i) {
        const TBBUTTON& b = m_buttons[i];
        // A separator with an id is the place of the child window with that id; other items are
        // drawn by the bar itself.
        if (!(b.fsStyle & TBSTYLE_SEP) || b.idCommand == 0)
            continue;
        wxWindow* control = nullptr;
        for (wxWindow* child : GetChildren())
            if (child->GetId() == b.idCommand) {
                control = child;
                break;
            }
        if (!control)
            continue;
        // With no earlier rectangle, the control's position is taken as given for a place at the
        // content's origin.
        const CPoint oldTopLeft =
            i < static_cast<int>(oldRects.size()) ? oldRects[i].TopLeft() + CSize(origin.x, origin.y) : origin;
        const CPoint newTopLeft = m_rects[i].TopLeft() + CSize(origin.x, origin.y);
        const wxPoint at = control->GetPosition();
        control->Move(at.x - oldTopLeft.x + newTopLeft.x, at.y - oldTopLeft.y + newTopLeft.y);
    }
}

wxSize CMorvenalToolBar::DoGetBestSize() const
{
    std::vector<TBBUTTON> data;
    toolbar_layout::LayoutContext context;
    if (!IsHorizontal()) {
        // A vertical bar wraps at its present height; before it has one, -1 sets no limit.
        const int height = GetClientSize().y;
        const CSize size = ComputeLayout(LM_LENGTHY, height > 0 ? height : -1, data, context);
        return wxSize(size.cx, size.cy);
    }
    // As wide as one row; as high as the rows at the width the bar has (or
    // is about to get).
    const CSize oneRow = ComputeLayout(LM_HORZ, -1, data, context);
    // The width announced by a sizer comes before the present one, which is about to change.
    const int width = m_informedWidth > 0 ? m_informedWidth : GetClientSize().x;
    if ((m_dwBarStyle & CBRS_SIZE_DYNAMIC) && width > 0) {
        const CSize wrapped = ComputeLayout(LM_HORZ, width, data, context);
        return wxSize(oneRow.cx, wrapped.cy);
    }
    return wxSize(oneRow.cx, oneRow.cy);
}

// Sizers announce the width before they ask for the height. Keeping it lets DoGetBestSize return
// the height of the rows at that width. The cached best size is dropped when the width changes, or
// the old height would be used.
bool CMorvenalToolBar::InformFirstDirection(int direction, int size, int)
{
    if (direction != wxHORIZONTAL || !IsHorizontal() || !(m_dwBarStyle & CBRS_SIZE_DYNAMIC) || size <= 0)
        return false;
    if (size != m_informedWidth) {
        m_informedWidth = size;
        InvalidateBestSize();
    }
    return true;
}

// --- command state ----------------------------------------------------------------------

void CMorvenalToolBar::OnUpdateCmdUI(wxEvtHandler* target, BOOL)
{
    CCoolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    // The count is read on each turn and the button is copied, because an update handler may
    // change the bar's buttons.
    for (int i = 0; i < GetCount(); ++i) {
        TBBUTTON b;
        GetButton(i, &b);
        if (b.fsStyle & TBSTYLE_SEP)
            continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = static_cast<UINT>(b.idCommand);
        // Asked of the bar first; an update-UI event goes on to the window's
        // parents and the frame when the bar does not answer it.
        wxUpdateUIEvent event(b.idCommand);
        event.SetEventObject(this);
        if (!(b.fsStyle & TBSTYLE_CHECK))
            event.DisallowCheck();
        // With no answer the button keeps its present state; an answer likewise changes just what
        // the handler has set.
        if (!(target ? target : GetEventHandler())->ProcessEvent(event))
            continue;
        if (event.GetSetEnabled())
            state.Enable(event.GetEnabled());
        if (event.GetSetChecked())
            state.SetCheck(event.GetChecked() ? 1 : 0);
    }
}

void CMorvenalToolBar::UpdateWindowUI(long flags)
{
    // wxWidgets calls this in idle time, so the pass over the buttons must be cheap when nothing
    // has changed. A hidden bar skips it.
    wxControl::UpdateWindowUI(flags);
    if (IsShown())
        OnUpdateCmdUI(GetEventHandler(), FALSE);
}

// --- drawing ------------------------------------------------------------------------------

void CMorvenalToolBar::DrawGripper(wxDC& dc) const
{
    if (m_bFloating)
        return;
    const wxSize size = GetSize();
    wxRect rect(0, 0, size.x, size.y);
    // With this inset the two strips of a horizontal bar cover x from 3 to 5 and from 8 to 10, and
    // the buttons start at 12.
    rect.Deflate(3);
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    auto strip = [&](const wxRect& r) {
        // A 3-D frame: light on the top and left, dark on the bottom and right.
        dc.SetPen(wxPen(light));
        dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
        dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
        dc.SetPen(wxPen(dark));
        dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
        // DrawLine leaves out its end point, so the line runs one pixel further to include the
        // left corner.
        dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
    };
    if (IsHorizontal()) {
        strip(wxRect(rect.x, rect.y, 3, rect.height));
        strip(wxRect(rect.x + 5, rect.y, 3, rect.height));
    } else {
        strip(wxRect(rect.x, rect.y, rect.width, 3));
        strip(wxRect(rect.x, rect.y + 5, rect.width, 3));
    }
}

void CMorvenalToolBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    DrawGripper(dc);
    dc.SetFont(GetFont());

    const CPoint origin = ContentOrigin();
    const CSize image = m_nIconMode == 0 ? m_sizeSmall : m_sizeLarge;
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    wxRendererNative& renderer = wxRendererNative::Get();

    // Also bounded by m_rects, which may lag behind m_buttons until a layout is committed.
    for (int i = 0; i < GetCount() && i < static_cast<int>(m_rects.size()); ++i) {
        const TBBUTTON& b = m_buttons[i];
        if ((b.fsState & TBSTATE_HIDDEN) || m_rects[i].IsRectEmpty())
            continue;
        wxRect r(m_rects[i].left + origin.x, m_rects[i].top + origin.y, m_rects[i].Width(), m_rects[i].Height());

        if (b.fsStyle & TBSTYLE_SEP) {
            if (b.idCommand != 0)
                continue;  // a control's place
            // A separator at the end of a row is drawn as a line across the bar between the rows,
            // as is any separator in a vertical bar. The shadow line with a highlight beside it
            // looks like a groove.
            const bool band = (b.fsState & TBSTATE_WRAP) != 0;
            if (band || !IsHorizontal()) {
                const int y = r.y + r.height / 2;
                dc.SetPen(wxPen(shadow));
                dc.DrawLine(r.x + 2, y, r.GetRight() - 1, y);
                dc.SetPen(wxPen(highlight));
                dc.DrawLine(r.x + 2, y + 1, r.GetRight() - 1, y + 1);
            } else {
                const int x = r.x + r.width / 2 - 1;
                dc.SetPen(wxPen(shadow));
                dc.DrawLine(x, r.y + 2, x, r.GetBottom() - 1);
                dc.SetPen(wxPen(highlight));
                dc.DrawLine(x + 1, r.y + 2, x + 1, r.GetBottom() - 1);
            }
            continue;
        }

        const bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
        // A held button is drawn down just while the pointer is over it, showing that a release
        // elsewhere will not click.
        const bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0 || (m_pressed == i && m_hot == i);
        const bool hot = enabled && m_hot == i;
        const bool dropDown = (b.fsStyle & TBSTYLE_DROPDOWN) != 0;
        wxRect face = r;
        wxRect arrow;
        if (dropDown) {
            face.width -= kDropArrowWidth;
            // GetRight is the last pixel inside the face, so the arrow starts one further. HitTest
            // splits the button at the same place.
            arrow = wxRect(face.GetRight() + 1, r.y, kDropArrowWidth, r.height);
        }
        if (down || hot) {
            // The arrow part is not drawn pressed with the face, as a press on it sends its own
            // event.
            renderer.DrawPushButton(this, dc, face, down ? int(wxCONTROL_PRESSED) : int(wxCONTROL_CURRENT));
            if (dropDown)
                renderer.DrawPushButton(this, dc, arrow, hot ? int(wxCONTROL_CURRENT) : 0);
        }
        if (dropDown)
            renderer.DrawDropArrow(this, dc, arrow, enabled ? 0 : int(wxCONTROL_DISABLED));

        // The image, from the list of the button's state.
        const int shift = down ? 1 : 0;
        const int imageX = face.x + (face.width - image.cx) / 2 + shift;
        // Without text the image is centred: in a height of 23 an image of 16 starts at (23 - 16)
        // / 2 = 3, the same 3 as in text mode. The shift moves image and text by a pixel when the
        // button is down.
        const int imageY = (m_bTextMode ? face.y + 3 : face.y + (face.height - image.cy) / 2) + shift;
        const bool indeterminate = (b.fsState & TBSTATE_INDETERMINATE) != 0;
        // A list may be missing or hold fewer images than there are buttons. The hot image then
        // falls back to the normal one, and the disabled image to a greyed copy of it.
        auto has = [&](wxImageList* list) { return list && b.iBitmap >= 0 && b.iBitmap < list->GetImageCount(); };
        if (!enabled || indeterminate) {
            if (has(m_pDisabledList))
                m_pDisabledList->Draw(b.iBitmap, dc, imageX, imageY, wxIMAGELIST_DRAW_TRANSPARENT);
            else if (has(m_pNormalList))
                dc.DrawBitmap(m_pNormalList->GetBitmap(b.iBitmap).ConvertToDisabled(), imageX, imageY, true);
        } else if (hot && has(m_pHotList)) {
            m_pHotList->Draw(b.iBitmap, dc, imageX, imageY, wxIMAGELIST_DRAW_TRANSPARENT);
        } else if (has(m_pNormalList)) {
            m_pNormalList->Draw(b.iBitmap, dc, imageX, imageY, wxIMAGELIST_DRAW_TRANSPARENT);
        }

        if (m_bTextMode && !m_texts[i].empty()) {
            dc.SetTextForeground(wxSystemSettings::GetColour(enabled ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT));
            // Fills what is left under the image: with a face from y 2 to 39 and an image of 16 at
            // y 5, the text starts at 22 and has 18 pixels.
            const wxRect textRect(face.x + shift, imageY + image.cy + 1, face.width, face.GetBottom() - imageY - image.cy);
            dc.DrawLabel(wxControl::RemoveMnemonics(m_texts[i]), textRect, wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP);
        }
    }
}

// Accepts -1 and other bad indexes, for which GetItemRect gives an empty rectangle. The mouse
// handlers rely on this.
void CMorvenalToolBar::InvalidateButton(int index)
{
    CRect rect;
    GetItemRect(index, &rect);
    if (!rect.IsRectEmpty())
        RefreshRect(wxRect(rect.left, rect.top, rect.Width(), rect.Height()), false);
}

// --- mouse --------------------------------------------------------------------------------

int CMorvenalToolBar::HitTest(const wxPoint& point, bool* onArrow) const
{
    // Finds disabled buttons too, so that they can show a tip; callers test the enabled state
    // themselves.
    if (onArrow)
        *onArrow = false;
    for (int i = 0; i < GetCount(); ++i) {
        const TBBUTTON& b = m_buttons[i];
        if ((b.fsState & TBSTATE_HIDDEN) || (b.fsStyle & TBSTYLE_SEP))
            continue;
        CRect rect;
        GetItemRect(i, &rect);
        if (rect.PtInRect(CPoint(point.x, point.y))) {
            if (onArrow && (b.fsStyle & TBSTYLE_DROPDOWN))
                *onArrow = point.x >= rect.right - kDropArrowWidth;
            return i;
        }
    }
    return -1;
}

void CMorvenalToolBar::ShowToolTipFor(int index)
{
    wxString tip;
    if (index >= 0) {
        // The tip is the part of the command's prompt after its line break,
        // else the button's text.
        CString prompt;
        if (platform::LookupString(static_cast<UINT>(m_buttons[index].idCommand), prompt)) {
            const wxString text = ToWx(prompt);
            // Searches from the end, so the text after the last line break counts: "Save the
            // file\nSave" gives "Save". A prompt without a break is shown whole.
            const int nl = text.Find('\n', true);
            tip = nl == wxNOT_FOUND ? text : text.Mid(nl + 1);
        }
        if (tip.empty())
            tip = wxControl::RemoveMnemonics(m_texts[index]);
    }
    // The tip is set just when its text differs, as setting the same one again could restart it on
    // screen.
    if (tip.empty())
        UnsetToolTip();
    else if (!GetToolTip() || GetToolTip()->GetTip() != tip)
        SetToolTip(tip);
}

void CMorvenalToolBar::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const int hit = HitTest(event.GetPosition());
    // A disabled button does not become hot, though the tip below is still chosen by the button
    // that was hit.
    const int hot = hit >= 0 && (m_buttons[hit].fsState & TBSTATE_ENABLED) ? hit : -1;
    if (hot != m_hot) {
        const int old = m_hot;
        m_hot = hot;
        InvalidateButton(old);
        InvalidateButton(hot);
        ShowToolTipFor(hit);
    }
}

void CMorvenalToolBar::OnLeave(wxMouseEvent& event)
{
    event.Skip();
    if (m_hot >= 0) {
        const int old = m_hot;
        m_hot = -1;
        InvalidateButton(old);
    }
}

void CMorvenalToolBar::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    bool onArrow = false;
    const int hit = HitTest(event.GetPosition(), &onArrow);
    if (hit < 0 || !(m_buttons[hit].fsState & TBSTATE_ENABLED))
        return;
    // The arrow acts on the press, not on the release. Returning here leaves m_pressed unset, so
    // no ordinary click follows.
    if (onArrow) {
        wxCommandEvent drop(wxEVT_TOOL_DROPDOWN, m_buttons[hit].idCommand);
        drop.SetEventObject(this);
        drop.SetInt(hit);
        ProcessWindowEvent(drop);
        return;
    }
    m_pressed = hit;
    // OnPaint needs both indexes to draw the button down, and a press may come without a motion
    // event before it.
    m_hot = hit;
    // The capture brings the release to the bar even when the pointer has left it; otherwise the
    // button would stay pressed.
    if (!HasCapture())
        CaptureMouse();
    InvalidateButton(hit);
}

void CMorvenalToolBar::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    if (m_pressed < 0)
        return;
    const int pressed = m_pressed;
    // Cleared first, so that the press is already over when the capture is released and the event
    // handlers run.
    m_pressed = -1;
    if (HasCapture())
        ReleaseMouse();
    InvalidateButton(pressed);
    // Letting go over another button or outside the bar cancels the click.
    if (HitTest(event.GetPosition()) != pressed || pressed >= GetCount())
        return;
    TBBUTTON& b = m_buttons[pressed];
    if (!(b.fsState & TBSTATE_ENABLED))
        return;
    // The state changes before the event, so GetInt gives the handler the new state, 1 or 0. The
    // repaint requested above happens later and shows it.
    if (b.fsStyle & TBSTYLE_CHECK)
        b.fsState ^= TBSTATE_CHECKED;
    wxCommandEvent click(wxEVT_TOOL, b.idCommand);
    click.SetEventObject(this);
    click.SetInt((b.fsState & TBSTATE_CHECKED) ? 1 : 0);
    // Must stay the last step: the handler may replace the buttons, and b refers into m_buttons.
    ProcessWindowEvent(click);
}

// Ends the press without a click. The capture is already gone here, so it must not be released
// again.
void CMorvenalToolBar::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    const int pressed = m_pressed;
    m_pressed = -1;
    InvalidateButton(pressed);
}

void CMorvenalToolBar::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // A new width can change the wrapping, and with it the height the bar needs.
    UpdateLayout();
}

void CMorvenalToolBar::OnSysColourChanged(wxSysColourChangedEvent& event)
{
    event.Skip();
    // The background colour was copied when the bar was created and has to be fetched again; the
    // other colours are read at each paint.
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    Refresh();
}
