/*
 * Implements two drop-down button windows on a shared base that owns the menu and the push button.
 * CreateButton makes the window and its button, and InitMenuCtrl supplies the menu, which may come
 * later. A click on the arrow leads to the menu, and a command chosen there is delivered after its
 * event handler has returned. The two classes differ in how they use m_bClicked: CXDropMenuBtn
 * reports a command only while it is set, CXDropMenu delivers without asking. Both class names are
 * registered during static initialization.
 */
#include "common/XDropMenu.h"

#include "common/WindowClassRegistry.h"

#include <wx/utils.h>

wxIMPLEMENT_DYNAMIC_CLASS(CXDropMenuBtn, wxControl);
wxIMPLEMENT_DYNAMIC_CLASS(CXDropMenu, wxControl);

namespace {

// The class names are known from the start, so that containers can create
// the windows by name before any exists.
const bool registeredButton =
    framlet::RegisterWindowClass("XDropMenuBtn", framlet::CreateDropButtonWindow<CXDropMenuBtn>);
const bool registeredMenu = framlet::RegisterWindowClass("XDropMenu", framlet::CreateDropButtonWindow<CXDropMenu>);

// Where the menu drops: below the window, 12 pixels left of the end of the
// button area.
wxPoint menuPlace(const CRect& buttonRect, const wxWindow* window)
{
    // A button area 100 wide in a window 24 high gives (88, 24).
    return wxPoint(buttonRect.Width() - 12, window->GetSize().y);
}

} // namespace

// --- CXDropMenuBase -----------------------------------------------------------------------------

bool CXDropMenuBase::CreateButton(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                  const wxSize& size, long style, const wxString& className)
{
    if (!CreateWindow(parent, id, title, pos, size, style, className))
        return false;
    // The result is not used, because OnInit also returns false when only the menu is still to
    // come; the push button decides whether creation worked.
    OnInit();
    return m_pButton != nullptr;
}

bool CXDropMenuBase::OnInit()
{
    if (!CreatePushButton())
        return false;
    // Without a menu the watches wait for InitMenuCtrl.
    if (!m_pMenu)
        return false;
    InstallHooks();
    return true;
}

CXDropMenuBase::~CXDropMenuBase()
{
    delete m_pMenu;
    m_pMenu = nullptr;
}

// Takes ownership of menu, which must come from new: the destructor or a later call with another
// menu deletes it. Passing the current menu again keeps it, and passing null deletes it and leaves
// the window without one.
CMenuXP* CXDropMenuBase::InitMenuCtrl(CMenuXP* menu)
{
    if (menu != m_pMenu)
        delete m_pMenu;
    m_pMenu = menu;
    if (!menu)
        return nullptr;
    Resize();
    InstallHooks();
    return menu;
}

void CXDropMenuBase::InitButtonCtrl(const char* text, UINT nID, DWORD style, UINT nPressed, UINT nNormal,
                                    DWORD crText, DWORD dwExtra)
{
    SetButtonParameters(text, nID, style, nPressed, nNormal, crText, dwExtra);
    // A button that exists already takes the new identifier at once; with nID 0 its identifier is
    // not touched here.
    if (nID && m_pButton)
        m_pButton->SetId(static_cast<wxWindowID>(nID));
}

// --- CXDropMenuBtn ------------------------------------------------------------------------------

BOOL CXDropMenuBtn::RegClassXDropMenuBtn()
{
    return RegisterDropButtonClass("XDropMenuBtn", framlet::CreateDropButtonWindow<CXDropMenuBtn>);
}

CXDropMenuBtn::CXDropMenuBtn(int)
{
    (void)registeredButton;
    RegClassXDropMenuBtn();
}

CXDropMenuBtn::CXDropMenuBtn(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                             const wxSize& size, long style)
    : CXDropMenuBtn(0)
{
    Create(parent, id, title, pos, size, style);
}

bool CXDropMenuBtn::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
{
    return CreateButton(parent, id, title, pos, size, style, "XDropMenuBtn");
}

void CXDropMenuBtn::OnLeftButtonDown(CPoint point)
{
    // Set before the click is handled, because OnMenuCommand passes a command on unreported while
    // this is FALSE.
    m_bClicked = TRUE;
    ClickArrowAt(point);
}

void CXDropMenuBtn::DropDown(BOOL bDown)
{
    if (!m_pMenu || !ChangesDropState(bDown))
        return;
    // A command from the menu is reported however the menu was opened.
    if (!m_bDropped)
        m_bClicked = TRUE;
    DropMenuAt(bDown, menuPlace(m_rcButton, this));
}

void CXDropMenuBtn::OnMenuCommand(wxCommandEvent& event)
{
    if (!m_bClicked) {
        event.Skip();
        return;
    }
    // One click or opening accounts for one command; a further one is skipped to other handlers
    // until the flag is set again.
    m_bClicked = FALSE;
    // The identifier is copied because the event no longer exists when the deferred call runs.
    const int id = event.GetId();
    CallAfter([this, id] { DeliverCommand(id); });
}

// --- CXDropMenu ------------------------------------------------------------------------------------

BOOL CXDropMenu::RegClassXDropMenu()
{
    return RegisterDropButtonClass("XDropMenu", framlet::CreateDropButtonWindow<CXDropMenu>);
}

CXDropMenu::CXDropMenu(int)
{
    (void)registeredMenu;
    RegClassXDropMenu();
}

CXDropMenu::CXDropMenu(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                       const wxSize& size, long style)
    : CXDropMenu(0)
{
    Create(parent, id, title, pos, size, style);
}

bool CXDropMenu::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                        const wxSize& size, long style)
{
    return CreateButton(parent, id, title, pos, size, style, "XDropMenu");
}

void CXDropMenu::OnLeftButtonDown(CPoint)
{
    m_bClicked = TRUE;
    // Where the pointer is now, not where the click was.
    const wxPoint mouse = ScreenToClient(wxGetMousePosition());
    // On the arrow a click toggles the menu; elsewhere it only sets the flag.
    if (m_rcArrow.PtInRect(CPoint(mouse.x, mouse.y)))
        DropDown(!IsDropedDown());
}

void CXDropMenu::DropDown(BOOL bDown)
{
    if (!m_pMenu || !ChangesDropState(bDown))
        return;
    Resize();
    // The place is worked out after Resize has run, since it depends on the button area and the
    // window's height. On a false result no member is read again.
    if (!TrackMenu(menuPlace(m_rcButton, this)))
        return;
    if (bDown && m_pButton)
        m_pButton->SetFocus();
}

void CXDropMenu::OnMenuCommand(wxCommandEvent& event)
{
    m_bClicked = FALSE;
    const int id = event.GetId();
    // The flag stays FALSE until the deferred call sets it just before delivery, so code that runs
    // in between sees no pending click.
    CallAfter([this, id] {
        m_bClicked = TRUE;
        DeliverCommand(id);
    });
}

void CXDropMenu::OnMenuSelect(wxMenuEvent& event)
{
    // A handler of the notification may destroy this window; the weak reference then turns null
    // and the base handler is not called on a dead object.
    wxWeakRef<CXDropMenu> self(this);
    Notify(static_cast<UINT>(event.GetMenuId()), DMN_MENUSELECT);
    if (self)
        CDropButtonBase::OnMenuSelect(event);
}
