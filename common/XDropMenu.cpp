#include "common/XDropMenu.h"

#include "common/WindowClassRegistry.h"

#include <wx/utils.h>

wxIMPLEMENT_DYNAMIC_CLASS(CXDropMenuBtn, wxControl);
wxIMPLEMENT_DYNAMIC_CLASS(CXDropMenu, wxControl);

namespace {

template <class T>
wxWindow* createWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxRect& rect, DWORD style)
{
    auto* window = new T(0);
    if (!window->Create(parent, id, title, rect.GetPosition(), rect.GetSize())) {
        delete window;
        return nullptr;
    }
    if (!(style & WS_VISIBLE))
        window->Hide();
    return window;
}

// The class names are known from the start, so that containers can create
// the windows by name before any exists.
const bool registeredButton = framlet::RegisterWindowClass("XDropMenuBtn", createWindow<CXDropMenuBtn>);
const bool registeredMenu = framlet::RegisterWindowClass("XDropMenu", createWindow<CXDropMenu>);

// Where the menu drops: below the window, 12 pixels left of the end of the
// button area.
wxPoint menuPlace(const CRect& buttonRect, const wxWindow* window)
{
    return wxPoint(buttonRect.Width() - 12, window->GetSize().y);
}

} // namespace

// --- CXDropMenuBtn ------------------------------------------------------------------------------

BOOL CXDropMenuBtn::RegClassXDropMenuBtn()
{
    const bool byThisCall = framlet::RegisterWindowClass("XDropMenuBtn", createWindow<CXDropMenuBtn>);
    GetDropMenuFont();
    return byThisCall ? TRUE : FALSE;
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
    if (!CreateWindow(parent, id, title, pos, size, style, "XDropMenuBtn"))
        return false;
    OnInit();
    return m_pButton != nullptr;
}

bool CXDropMenuBtn::OnInit()
{
    if (!CreatePushButton())
        return false;
    // Without a menu the watches wait for InitMenuCtrl.
    if (!m_pMenu)
        return false;
    InstallHooks();
    return true;
}

CXDropMenuBtn::~CXDropMenuBtn()
{
    delete m_pMenu;
    m_pMenu = nullptr;
}

CMenuXP* CXDropMenuBtn::InitMenuCtrl(CMenuXP* menu)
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

void CXDropMenuBtn::InitButtonCtrl(const char* text, UINT nID, DWORD style, UINT nPressed, UINT nNormal,
                                   DWORD crText, DWORD dwExtra)
{
    SetButtonParameters(text, nID, style, nPressed, nNormal, crText, dwExtra);
    if (nID && m_pButton)
        m_pButton->SetId(static_cast<wxWindowID>(nID));
}

void CXDropMenuBtn::OnLeftButtonDown(CPoint point)
{
    m_bClicked = TRUE;
    if (m_rcArrow.PtInRect(point)) {
        SetButton();
        DropDown(!IsDropedDown());
    }
}

void CXDropMenuBtn::DropDown(BOOL bDown)
{
    if (!m_pMenu || !IsShownOnScreen() || (m_bDropped != FALSE) == (bDown != FALSE))
        return;
    Resize();
    if (!m_bDropped) {
        // A command from the menu is reported however the menu was opened.
        m_bClicked = TRUE;
        if (!TrackMenu(menuPlace(m_rcButton, this)))
            return;
        m_bDropped = !m_bDropped;
        PostRelease();
    }
    if (bDown && m_pButton)
        m_pButton->SetFocus();
}

void CXDropMenuBtn::OnMenuCommand(wxCommandEvent& event)
{
    if (!m_bClicked) {
        event.Skip();
        return;
    }
    m_bClicked = FALSE;
    const int id = event.GetId();
    CallAfter([this, id] { DeliverCommand(id); });
}

// --- CXDropMenu ------------------------------------------------------------------------------------

BOOL CXDropMenu::RegClassXDropMenu()
{
    const bool byThisCall = framlet::RegisterWindowClass("XDropMenu", createWindow<CXDropMenu>);
    GetDropMenuFont();
    return byThisCall ? TRUE : FALSE;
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
    if (!CreateWindow(parent, id, title, pos, size, style, "XDropMenu"))
        return false;
    OnInit();
    return m_pButton != nullptr;
}

bool CXDropMenu::OnInit()
{
    if (!CreatePushButton())
        return false;
    if (!m_pMenu)
        return false;
    InstallHooks();
    return true;
}

CXDropMenu::~CXDropMenu()
{
    delete m_pMenu;
    m_pMenu = nullptr;
}

CMenuXP* CXDropMenu::InitMenuCtrl(CMenuXP* menu)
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

void CXDropMenu::InitButtonCtrl(const char* text, UINT nID, DWORD style, UINT nPressed, UINT nNormal, DWORD crText,
                                DWORD dwExtra)
{
    SetButtonParameters(text, nID, style, nPressed, nNormal, crText, dwExtra);
    if (nID && m_pButton)
        m_pButton->SetId(static_cast<wxWindowID>(nID));
}

void CXDropMenu::OnLeftButtonDown(CPoint)
{
    m_bClicked = TRUE;
    // Where the pointer is now, not where the click was.
    const wxPoint mouse = ScreenToClient(wxGetMousePosition());
    if (m_rcArrow.PtInRect(CPoint(mouse.x, mouse.y)))
        DropDown(!IsDropedDown());
}

void CXDropMenu::DropDown(BOOL bDown)
{
    if (!m_pMenu || !IsShownOnScreen() || (m_bDropped != FALSE) == (bDown != FALSE))
        return;
    Resize();
    if (!TrackMenu(menuPlace(m_rcButton, this)))
        return;
    if (bDown && m_pButton)
        m_pButton->SetFocus();
}

void CXDropMenu::OnMenuCommand(wxCommandEvent& event)
{
    m_bClicked = FALSE;
    const int id = event.GetId();
    CallAfter([this, id] {
        m_bClicked = TRUE;
        DeliverCommand(id);
    });
}

void CXDropMenu::OnMenuSelect(wxMenuEvent& event)
{
    wxWeakRef<CXDropMenu> self(this);
    Notify(static_cast<UINT>(event.GetMenuId()), DMN_MENUSELECT);
    if (self)
        CDropButtonBase::OnMenuSelect(event);
}
