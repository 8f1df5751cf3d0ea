/*
 * Turns a window with a push-button child and a drawn arrow strip into one split button that drops
 * a menu and reports to its owner. Input on the arrow or keys on the push button lead to DropDown,
 * which variants define; DropMenuAt runs the menu through TrackMenu and queues the release of the
 * arrow. Clicks and chosen commands leave through Notify. Static handlers on the parent act on the
 * one active button in s_pActive, which follows the push button's focus. CreateWindow has to
 * succeed before CreatePushButton, and InstallHooks does nothing until the push button exists.
 */
#include "common/DropButtonBase.h"

#include "common/MenuCtrl.h"
#include "common/ResourceImages.h"

#include <cmath>
#include <utility>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/renderer.h>
#include <wx/settings.h>

// wxWidgets allots the event type number at run time, so compare against the variable and do not
// store the number as a constant.
wxDEFINE_EVENT(wxEVT_MCCBN_SELCHANGE, CDropMenuNotifyEvent);

CDropMenuNotifyEvent::CDropMenuNotifyEvent(wxEventType type, int id)
    : wxCommandEvent(type, id)
{
}

// Set when a push button gains the focus; cleared when it loses it outside menu tracking, and by
// RemoveHooks, so the static handlers do not reach a destroyed button.
CDropButtonBase* CDropButtonBase::s_pActive = nullptr;
// Stays null until InstallHooks first watches a parent.
std::map<wxWindow*, int>* CDropButtonBase::s_parentHooks = nullptr;

CDropButtonBase::CDropButtonBase() = default;

CDropButtonBase::~CDropButtonBase()
{
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture.
    if (HasCapture())
        ReleaseMouse();
    // The push button is destroyed later, in the base class destructor, when this class's members
    // are already gone. A focus change at that point would call handlers on a half-destroyed
    // object if they were still bound.
    if (m_pButton && m_bHooked) {
        m_pButton->Unbind(wxEVT_SET_FOCUS, &CDropButtonBase::OnPushButtonFocus, this);
        m_pButton->Unbind(wxEVT_KILL_FOCUS, &CDropButtonBase::OnPushButtonKillFocus, this);
        m_pButton->Unbind(wxEVT_KEY_DOWN, &CDropButtonBase::OnPushButtonKey, this);
    }
    RemoveHooks();
    // Gives back the handles that HandleOfMenu reserved; they are valid only as long as this
    // button.
    for (const auto& [menu, handle] : m_handles)
        ReleaseMenuHandle(handle);
    // The push button is a child window: it goes with this one.
}

BOOL CDropButtonBase::RegisterDropButtonClass(const char* className, framlet::WindowFactory factory)
{
    const bool byThisCall = framlet::RegisterWindowClass(className, std::move(factory));
    GetDropMenuFont();
    return byThisCall ? TRUE : FALSE;
}

const wxFont& CDropButtonBase::GetDropMenuFont()
{
    // Made on first use and never deleted, so no font is destroyed after wxWidgets has shut down.
    static wxFont* font = new wxFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));  // kept to the end
    return *font;
}

bool CDropButtonBase::CreateWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& className)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style; OnPaint clears the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The arrow sits at the right end, so a change of width moves it and the whole window has to
    // be repainted.
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
                           wxDefaultValidator, className))
        return false;
    SetLabel(title);
    SetFont(GetDropMenuFont());
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // Bound only after a successful Create, so size events sent during creation do not arrive
    // here; CreatePushButton does the first layout through Resize.
    Bind(wxEVT_PAINT, &CDropButtonBase::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CDropButtonBase::OnLeftDown, this);
    // The second of two quick clicks arrives as a double click; without this line it would not
    // reach the arrow.
    Bind(wxEVT_LEFT_DCLICK, &CDropButtonBase::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CDropButtonBase::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CDropButtonBase::OnMotion, this);
    Bind(wxEVT_RIGHT_UP, &CDropButtonBase::OnRightUp, this);
    Bind(wxEVT_SET_FOCUS, &CDropButtonBase::OnSetFocus, this);
    Bind(wxEVT_SIZE, &CDropButtonBase::OnSizeEvent, this);
    Bind(wxEVT_MENU, &CDropButtonBase::OnMenuEvent, this);
    Bind(wxEVT_MENU_HIGHLIGHT, &CDropButtonBase::OnHighlight, this);
    Bind(wxEVT_BUTTON, &CDropButtonBase::OnButtonEvent, this);
    return true;
}

bool CDropButtonBase::CreatePushButton()
{
    auto* button = new CButtonCtrl;
    // Created with no size, because Resize below gives it its place.
    if (!button->Create(this, static_cast<wxWindowID>(m_nButtonID), m_strButtonText, m_dwButtonStyle,
                        wxDefaultPosition, wxSize(0, 0))) {
        // A failed button has no parent to destroy it. m_pButton is set only after success, so a
        // non-null pointer means a usable push button.
        delete button;
        return false;
    }
    m_pButton = button;
    m_pButton->SetFont(GetDropMenuFont());
    if (HasArrow())
        m_pButton->SetFaceJoinedRight(kFaceJoin);
    Resize();
    return true;
}

void CDropButtonBase::InstallHooks()
{
    // Safe to call again: a second call would otherwise bind the handlers twice and raise the
    // parent's count once too often.
    if (m_bHooked || !m_pButton)
        return;
    m_pButton->Bind(wxEVT_SET_FOCUS, &CDropButtonBase::OnPushButtonFocus, this);
    m_pButton->Bind(wxEVT_KILL_FOCUS, &CDropButtonBase::OnPushButtonKillFocus, this);
    m_pButton->Bind(wxEVT_KEY_DOWN, &CDropButtonBase::OnPushButtonKey, this);
    if (wxWindow* parent = GetParent()) {
        if (!s_parentHooks)
            s_parentHooks = new std::map<wxWindow*, int>;  // kept to the end of the process
        // One watch per parent, shared by every drop-menu button on it and
        // kept until the last of them goes.
        if ((*s_parentHooks)[parent]++ == 0) {
            // The handlers are static and work on s_pActive, so one set serves the buttons of a
            // parent: three buttons give a count of 3 and one binding. Handlers added with Bind
            // run before the parent's static event table, which lets OnParentCommand hold back OK
            // or Cancel.
            parent->Bind(wxEVT_LEFT_DOWN, &CDropButtonBase::OnParentLeftDown);
            parent->Bind(wxEVT_BUTTON, &CDropButtonBase::OnParentCommand);
            parent->Bind(wxEVT_MENU, &CDropButtonBase::OnParentCommand);
        }
        // Remembered so that RemoveHooks finds the same map entry even if the button has been
        // given another parent since.
        m_pHookedParent = parent;
    }
    m_bHooked = true;
}

void CDropButtonBase::RemoveHooks()
{
    if (s_pActive == this)
        s_pActive = nullptr;
    if (m_pHookedParent && s_parentHooks) {
        const auto it = s_parentHooks->find(m_pHookedParent);
        // With two buttons on a parent the first removal takes the count from 2 to 1 and leaves
        // the watch; the second reaches 0 and unbinds it. Erasing the entry also keeps a later
        // window at the same address from inheriting a count.
        if (it != s_parentHooks->end() && --it->second == 0) {
            m_pHookedParent->Unbind(wxEVT_LEFT_DOWN, &CDropButtonBase::OnParentLeftDown);
            m_pHookedParent->Unbind(wxEVT_BUTTON, &CDropButtonBase::OnParentCommand);
            m_pHookedParent->Unbind(wxEVT_MENU, &CDropButtonBase::OnParentCommand);
            s_parentHooks->erase(it);
        }
    }
    m_pHookedParent = nullptr;
    m_bHooked = false;
}

// --- push button ------------------------------------------------------------------------------

void CDropButtonBase::SetButtonParameters(const char* text, UINT nID, DWORD style, UINT nPressed, UINT nNormal,
                                          DWORD crText, DWORD dwExtra)
{
    if (text && *text) {
        m_strButtonText = text;
        if (m_pButton)
            m_pButton->SetButtonText(m_strButtonText);
    }
    if (nID)
        m_nButtonID = nID;
    if (style) {
        // Styles add up: bits can be set here but not taken away.
        m_dwButtonStyle |= style;
        if (m_pButton)
            m_pButton->SetButtonStyle(m_dwButtonStyle, true);
    }
    if (nPressed)
        m_nPressedBitmap = nPressed;
    if (nNormal)
        m_nNormalBitmap = nNormal;
    // The text colour and extra value are not stored in this class, so they take effect only when
    // the push button exists.
    if (m_pButton) {
        // Both stored numbers are passed, so changing one bitmap keeps the other.
        if (nPressed || nNormal)
            m_pButton->SetBitmapIds(m_nPressedBitmap, m_nNormalBitmap);
        m_pButton->SetTextColor(crText);
        m_pButton->SetExtra(dwExtra);
        m_pButton->SetFocus();
    }
}

void CDropButtonBase::SetButtonStyle(UINT nStyle, BOOL bRedraw)
{
    if (m_pButton)
        m_pButton->SetButtonStyle(nStyle, bRedraw != FALSE);
}

UINT CDropButtonBase::GetButtonStyle() const
{
    // WS_CHILD and WS_VISIBLE lie above the low 8 bits, so they drop out of the result.
    return m_pButton ? (m_pButton->GetButtonStyle() & 0xFF) : 0;
}

void CDropButtonBase::SetButtonBitmap(UINT nID, UINT)
{
    if (!m_pButton)
        return;
    m_pButton->SetButtonStyle(m_pButton->GetButtonStyle() | BS_BITMAP);
    m_pButton->SetImage(framlet::LoadBitmapResource(nID));
}

void CDropButtonBase::SetButtonIcon(UINT nID, UINT)
{
    if (!m_pButton)
        return;
    m_pButton->SetButtonStyle(m_pButton->GetButtonStyle() | BS_ICON);
    m_icon = framlet::LoadBitmapResource(nID);
    m_pButton->SetImage(m_icon);
}

void CDropButtonBase::SetButtonBitmap(const wxBitmap& bitmap, UINT style)
{
    if (!m_pButton)
        return;
    m_pButton->SetButtonStyle(m_pButton->GetButtonStyle() | style);
    m_pButton->SetImage(bitmap);
}

void CDropButtonBase::SetButtonIcon(const wxBitmap& icon, UINT style)
{
    SetButtonBitmap(icon, style);
}

// Asking for the image also adds the given style to the push button, so this is not a pure read.
wxBitmap CDropButtonBase::GetButtonImage(UINT style)
{
    if (!m_pButton)
        return wxBitmap();
    m_pButton->SetButtonStyle(m_pButton->GetButtonStyle() | style);
    return m_pButton->GetImage();
}

void CDropButtonBase::SetButtonState(BOOL pushed)
{
    if (m_pButton)
        m_pButton->SetPushed(pushed != FALSE);
}

UINT CDropButtonBase::GetButtonState() const
{
    if (!m_pButton)
        return 0;
    return (m_pButton->GetPushed() ? BST_PUSHED : 0) | (m_pButton->HasFocus() ? BST_FOCUS : 0);
}

// Changes only the area inside the window, not the window itself.
void CDropButtonBase::SetSize(CSize size)
{
    m_rcButton = CRect(m_rcButton.TopLeft(), size);
    Resize();
}

// --- overridables ------------------------------------------------------------------------------

BOOL CDropButtonBase::GetMenuItemInfoA(UINT uItem, MENUITEMINFO* info, BOOL fByPosition)
{
    return framlet::GetMenuItemInfo(
        GetTrackedMenu(), uItem, info, fByPosition, [this](wxMenu* menu) { return HandleOfMenu(menu); }, MenuIds());
}

BOOL CDropButtonBase::SetMenuItemInfoA(UINT uItem, MENUITEMINFO* info, BOOL fByPosition)
{
    return framlet::SetMenuItemInfo(GetTrackedMenu(), uItem, info, fByPosition, MenuIds());
}

// The same menu gets the same handle each time: the first request reserves one, later ones look it
// up by pointer. A null menu gives 0.
HMENU CDropButtonBase::HandleOfMenu(wxMenu* menu)
{
    if (!menu)
        return 0;
    const auto it = m_handles.find(menu);
    if (it != m_handles.end())
        return it->second;
    const HMENU handle = ReserveMenuHandle();
    m_handles[menu] = handle;
    return handle;
}

int CDropButtonBase::SetMultipleHeight(int height)
{
    const int previous = m_nMultipleHeight;
    // The sign is dropped: setting -7 stores 7, and the first such call returns the initial 5.
    m_nMultipleHeight = std::abs(height);
    return previous;
}

double CDropButtonBase::SetRateWidth(double width)
{
    const double previous = m_dRateWidth;
    m_dRateWidth = std::fabs(width);
    return previous;
}

CRect CDropButtonBase::WorkingRect() const
{
    if (!m_rcButton.IsRectEmpty())
        return m_rcButton;
    const wxSize size = GetClientSize();
    return CRect(0, 0, size.x, size.y);
}

// Splits the working area between push button and arrow. An area 100 wide gives the push button 0
// to 86 and the arrow 86 to 100. Without an arrow the push button covers everything and m_rcArrow
// is the whole area.
void CDropButtonBase::Resize()
{
    const CRect working = WorkingRect();
    CRect push = working;
    if (HasArrow()) {
        push.right -= kArrowWidth;
        m_rcArrow = CRect(working.right - kArrowWidth, working.top, working.right, working.bottom);
    } else {
        m_rcArrow = working;
    }
    // An area narrower than the arrow would give a negative width: 10 wide makes push.right -4,
    // which is held at 0.
    if (m_pButton)
        m_pButton->SetSize(push.left, push.top, std::max(0, push.Width()), std::max(0, push.Height()));
    Refresh(false);
}

void CDropButtonBase::DrawButton(wxDC& dc, CRect rect, BOOL bDown)
{
    // Without an arrow nothing is drawn here, although OnPaint still calls this virtual method
    // with the whole area, so a variant can draw there.
    if (!HasArrow() || rect.IsRectEmpty())
        return;
    wxRendererNative& renderer = wxRendererNative::Get();
    const int flags = (bDown ? int(wxCONTROL_PRESSED) : 0) | (IsEnabled() ? 0 : int(wxCONTROL_DISABLED));
    const wxRect arrow(rect.left, rect.top, rect.Width(), rect.Height());
    {
        // The theme's push-button face, begun under the push part (which
        // draws its face on under this one): the two read as one split
        // button, parted by a line in the face's border colour.
        wxDCClipper clip(dc, arrow);
        // For an arrow at x 86 and 14 wide, the face is drawn from 78 and 22 wide. The clip cuts
        // off the first 8 pixels, and with them the rounded left end.
        renderer.DrawPushButton(this, dc, wxRect(arrow.x - kFaceJoin, arrow.y, arrow.width + kFaceJoin, arrow.height),
                                flags);
    }
    dc.SetPen(wxPen(FaceBorderColour()));
    dc.DrawLine(arrow.x, arrow.y, arrow.x, arrow.y + arrow.height);
    renderer.DrawDropArrow(this, dc, arrow, flags);
}

// Worked out anew at each drawing, so a change of theme or background shows at the next paint.
wxColour CDropButtonBase::FaceBorderColour()
{
    // Read off a face drawn aside: the middle of its top edge.
    constexpr int kSide = 24;
    wxBitmap sample(kSide, kSide);
    {
        // The inner block ends the memory DC, and so frees the bitmap, before its pixels are read.
        wxMemoryDC dc(sample);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        wxRendererNative::Get().DrawPushButton(this, dc, wxRect(0, 0, kSide, kSide), 0);
    }
    const wxImage image = sample.ConvertToImage();
    return wxColour(image.GetRed(kSide / 2, 0), image.GetGreen(kSide / 2, 0), image.GetBlue(kSide / 2, 0));
}

// --- arrow and menu ---------------------------------------------------------------------------

void CDropButtonBase::SetButton()
{
    if (!HasArrow() || m_bArrowPressed)
        return;
    m_bArrowPressed = TRUE;
    RefreshRect(wxRect(m_rcArrow.left - 1, m_rcArrow.top - 1, m_rcArrow.Width() + 1, m_rcArrow.Height() + 1), false);
    // Paints at once, since the menu that follows holds up this call until it closes.
    Update();
}

void CDropButtonBase::ReleaseButton()
{
    if (!HasArrow())
        return;
    if (m_bArrowPressed) {
        m_bArrowPressed = FALSE;
        RefreshRect(wxRect(m_rcArrow.left - 1, m_rcArrow.top - 1, m_rcArrow.Width() + 1, m_rcArrow.Height() + 1),
                    false);
    }
    // The menu is closed by now, however it was opened: it can open again.
    m_bDropped = FALSE;
}

bool CDropButtonBase::TrackMenu(wxPoint at)
{
    wxMenu* menu = GetTrackedMenu();
    if (!menu || menu->GetMenuItemCount() == 0)
        return true;  // an empty menu shows nothing and returns at once
    // PopupMenu runs its own event loop, in which a handler may destroy this button. After that no
    // member may be touched, hence the weak reference and the false result.
    wxWeakRef<CDropButtonBase> self(this);
    // Read by OnPushButtonKillFocus, which would otherwise take the menu's appearance for a real
    // loss of focus and deactivate the button.
    m_bTracking = true;
    PopupMenu(menu, at);
    if (!self)
        return false;
    m_bTracking = false;
    return true;
}

// The menu opens whenever m_bDropped is clear, whatever bDown says; bDown decides only the focus.
// ChangesDropState lets a caller check first that there is something to do.
void CDropButtonBase::DropMenuAt(BOOL bDown, wxPoint at)
{
    Resize();
    if (!m_bDropped) {
        if (!TrackMenu(at))
            return;
        // Set after the menu has closed, and cleared by the queued release. Until then another
        // call does not open the menu again.
        m_bDropped = !m_bDropped;
        PostRelease();
    }
    if (bDown && m_pButton)
        m_pButton->SetFocus();
}

void CDropButtonBase::ClickArrowAt(CPoint point)
{
    if (m_rcArrow.PtInRect(point)) {
        SetButton();
        DropDown(!IsDropedDown());
    }
}

void CDropButtonBase::PostRelease()
{
    // Runs after the present event handler has returned. wxWidgets discards queued calls of a
    // destroyed window, so a button that goes first is not called.
    CallAfter([this] { OnRightButtonUp(); });
}

void CDropButtonBase::DeliverCommand(int id)
{
    // The owner's handler may destroy the button, for example by closing its dialog, so its
    // existence is checked before going on.
    wxWeakRef<CDropButtonBase> self(this);
    const bool handled = Notify(static_cast<UINT>(id), DMN_COMMAND);
    if (!self)
        return;
    OnRightButtonUp();
    if (!handled)
        if (wxWindow* parent = GetParent()) {
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(this);
            parent->ProcessWindowEvent(command);
        }
}

wxSize CDropButtonBase::DoGetBestSize() const
{
    // A push button 60 by 22 with an arrow gives 74 by 22; the same base size serves before the
    // push button exists.
    wxSize size = m_pButton ? m_pButton->GetBestSize() : wxSize(60, 22);
    if (HasArrow())
        size.x += kArrowWidth;
    return size;
}

void CDropButtonBase::OnMenuSelect(wxMenuEvent& event)
{
    if (wxWindow* owner = GetOwner()) {
        // The owner hears of the command, not of the item's own identifier.
        const framlet::MenuIdMap ids = MenuIds();
        // A negative identifier does not stand for a command, so it is passed on unmapped.
        const int id = ids.toCommand && event.GetMenuId() >= 0 ? static_cast<int>(ids.toCommand(event.GetMenuId()))
                                                                : event.GetMenuId();
        auto* copy = new wxMenuEvent(event.GetEventType(), id, event.GetMenu());
        copy->SetEventObject(this);
        // The queue takes ownership of the copy and delivers it later, so the owner's handler does
        // not run inside the menu's event.
        wxQueueEvent(owner->GetEventHandler(), copy);
    }
    event.Skip();
}

void CDropButtonBase::OnPushButtonClicked()
{
    // Reports this window's own identifier, not the m_nButtonID of the inner push button.
    Notify(static_cast<UINT>(GetId()), BN_CLICKED);
}

void CDropButtonBase::OnRightButtonUp()
{
    ReleaseButton();
    CaptureMenuCtrl();
}

wxWindow* CDropButtonBase::GetOwner() const
{
    // The reference is weak: once a set owner is destroyed it reads null, and notifications go to
    // the parent again.
    if (wxWindow* owner = m_pOwner.get())
        return owner;
    return GetParent();
}

// Processed synchronously, so the handler's answer is ready on return. No member is used after the
// handler has run; a caller that goes on using the button must check that it still exists.
bool CDropButtonBase::Notify(UINT nID, int nCode, LRESULT* result)
{
    if (result)
        *result = 0;
    wxWindow* owner = GetOwner();
    if (!GetHandle() || !owner)
        return false;
    NMDROPMENU record;
    record.hwndFrom = this;
    record.idFrom = nID;
    record.code = static_cast<UINT>(nCode);
    CDropMenuNotifyEvent event(wxEVT_MCCBN_SELCHANGE, static_cast<int>(nID));
    event.SetEventObject(this);
    event.SetRecord(record);
    // Without an owner of its own the notification starts at the button
    // and goes up through its parents, as command events do.
    const bool handled =
        m_pOwner.get() ? m_pOwner->GetEventHandler()->ProcessEvent(event) : ProcessWindowEvent(event);
    if (result)
        *result = event.GetResult();
    return handled;
}

// A result of 0 can mean that nobody handled the notification or that a handler answered 0; Notify
// tells the two apart.
LRESULT CDropButtonBase::SendNotifyMessageToParent(UINT nID, int nCode)
{
    LRESULT result = 0;
    Notify(nID, nCode, &result);
    return result;
}

// --- events -------------------------------------------------------------------------------------

void CDropButtonBase::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const CRect working = WorkingRect();
    if (HasArrow()) {
        m_rcArrow = CRect(working.right - kArrowWidth, working.top, working.right, working.bottom);
        DrawButton(dc, m_rcArrow, m_bArrowPressed);
    } else {
        m_rcArrow = working;
        DrawButton(dc, m_rcArrow, FALSE);
    }
}

void CDropButtonBase::OnLeftDown(wxMouseEvent& event)
{
    // Not passed on: the menu may have run, and its command may have
    // closed the window, by the time this returns.
    OnLeftButtonDown(CPoint(event.GetX(), event.GetY()));
}

void CDropButtonBase::OnLeftUp(wxMouseEvent& event)
{
    ReleaseButton();
    CaptureMenuCtrl();
    event.Skip();
}

void CDropButtonBase::MouseMovedTo(CPoint point)
{
    // Moving off the pressed arrow releases it and also clears m_bDropped, through ReleaseButton.
    if (m_bArrowPressed && !m_rcArrow.PtInRect(point))
        ReleaseButton();
}

void CDropButtonBase::OnMotion(wxMouseEvent& event)
{
    MouseMovedTo(CPoint(event.GetX(), event.GetY()));
    event.Skip();
}

void CDropButtonBase::OnRightUp(wxMouseEvent& event)
{
    OnRightButtonUp();
    event.Skip();
}

void CDropButtonBase::OnSetFocus(wxFocusEvent&)
{
    // The push button takes the focus.
    if (m_pButton)
        m_pButton->SetFocus();
}

void CDropButtonBase::OnSizeEvent(wxSizeEvent& event)
{
    event.Skip();
    Resize();
}

void CDropButtonBase::OnMenuEvent(wxCommandEvent& event)
{
    OnMenuCommand(event);
}

void CDropButtonBase::OnHighlight(wxMenuEvent& event)
{
    OnMenuSelect(event);
}

void CDropButtonBase::OnButtonEvent(wxCommandEvent& event)
{
    // The push button's own click stops here and becomes a notification. Passed on, it would climb
    // to the parent and OnParentCommand would treat it as a command.
    if (m_pButton && event.GetEventObject() == m_pButton)
        OnPushButtonClicked();
    else
        event.Skip();
}

// --- watching the push button and the parent ------------------------------------------------

void CDropButtonBase::OnPushButtonFocus(wxFocusEvent& event)
{
    s_pActive = this;
    event.Skip();
}

void CDropButtonBase::OnPushButtonKillFocus(wxFocusEvent& event)
{
    CDropButtonBase* active = s_pActive;
    if (active && active->m_bTracking) {
        // The menu takes the keyboard while it shows; the button stays the
        // active one and its arrow stays down.
        event.Skip();
        return;
    }
    if (active) {
        active->DropDown(FALSE);
        // A point outside the arrow, used to release it if it is still pressed.
        active->MouseMovedTo(CPoint(0, 0));
        s_pActive = nullptr;
    }
    event.Skip();
}

void CDropButtonBase::OnPushButtonKey(wxKeyEvent& event)
{
    CDropButtonBase* active = s_pActive;
    const int key = event.GetKeyCode();
    // The modifiers must match exactly: Alt+Shift+Down is passed on, and so is Alt+F4, which keeps
    // its usual meaning of closing the window.
    const bool altArrow = event.GetModifiers() == wxMOD_ALT && (key == WXK_UP || key == WXK_DOWN);
    const bool f4 = event.GetModifiers() == wxMOD_NONE && key == WXK_F4;
    if (!active || !(altArrow || f4)) {
        event.Skip();
        return;
    }
    active->DropDown(!active->IsDropedDown());
    // DropDown may have run the menu and destroyed the button. RemoveHooks clears s_pActive in
    // that case, so this comparison is made before the pointer is used.
    if (s_pActive == active)
        active->CaptureMenuCtrl();
}

void CDropButtonBase::CloseActiveMenu(bool* wasDropped)
{
    CDropButtonBase* active = s_pActive;
    *wasDropped = false;
    if (!active)
        return;
    *wasDropped = active->IsDropedDown() != FALSE;
    // The state is read into wasDropped before this call, which may change it.
    active->DropDown(FALSE);
    active->PostRelease();
}

// Mouse events do not climb from child windows, so this sees clicks on the parent's own surface,
// not on its other controls.
void CDropButtonBase::OnParentLeftDown(wxMouseEvent& event)
{
    bool wasDropped = false;
    CloseActiveMenu(&wasDropped);
    event.Skip();
}

void CDropButtonBase::OnParentCommand(wxCommandEvent& event)
{
    CDropButtonBase* active = s_pActive;
    if (!active) {
        event.Skip();
        return;
    }
    bool wasDropped = false;
    CloseActiveMenu(&wasDropped);
    if (event.GetId() == wxID_OK) {
        // OK while a drop-menu button has the focus selects its item.
        active->SelectCurrentItem();
        return;
    }
    // Cancel with the menu down only closes the menu. With it up, the event goes on and the parent
    // handles it as usual.
    if (event.GetId() == wxID_CANCEL && wasDropped)
        return;
    event.Skip();
}
