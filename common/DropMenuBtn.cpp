/*
 * Joins the item table inherited from CDropMenuTable to a CMenuCtrl that turns the records into a
 * menu. The owner creates the window and fills the table; the first left click or DropDown call
 * then builds the menu, and modifying an item builds it again. m_bMenuBuilt keeps later opens from
 * repeating the build. m_pMenuCtrl stays null until OnInit has got past the push button, so the
 * methods that use it test it first.
 */
#include "common/DropMenuBtn.h"

#include "common/MenuCtrl.h"
#include "common/WindowClassRegistry.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDropMenuBtn, wxControl);

namespace {

// The class name is known from the start, so that containers can create
// the window by name before any exists.
const bool registered = framlet::RegisterWindowClass("DropMenuBtn", framlet::CreateDropButtonWindow<CDropMenuBtn>);

} // namespace

BOOL CDropMenuBtn::RegClassDropMenuBtn()
{
    return RegisterDropButtonClass("DropMenuBtn", framlet::CreateDropButtonWindow<CDropMenuBtn>);
}

CDropMenuBtn::CDropMenuBtn(int)
{
    (void)registered;
    RegClassDropMenuBtn();
}

CDropMenuBtn::CDropMenuBtn(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
    : CDropMenuBtn(0)
{
    Create(parent, id, title, pos, size, style);
}

bool CDropMenuBtn::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                          const wxSize& size, long style)
{
    if (!CreateWindow(parent, id, title, pos, size, style, "DropMenuBtn"))
        return false;
    return OnInit();
}

bool CDropMenuBtn::OnInit()
{
    if (!CreatePushButton())
        return false;
    m_pMenuCtrl = new CMenuCtrl(this);
    InstallHooks();
    return true;
}

CDropMenuBtn::~CDropMenuBtn()
{
    // The base class destructors run after this body, so the table and the window base still exist
    // while the menu control goes.
    delete m_pMenuCtrl;
    m_pMenuCtrl = nullptr;
}

int CDropMenuBtn::RunMenu()
{
    if (!m_pMenuCtrl)
        return 0;
    m_bMenuBuilt = TRUE;
    return m_pMenuCtrl->BuildMenu(this);
}

UINT CDropMenuBtn::ModifyMenuItem(UINT nID, UINT nStrID, UINT nFlags, UINT fMask, UINT fType, UINT fState,
                                  UINT nBitmap, UINT nBmpChecked, UINT nBmpUnChecked)
{
    // The record changes first, because the rebuild reads the table.
    CDropMenuTable::ModifyMenuItem(nID, nStrID, nFlags, fMask, fType, fState, nBitmap, nBmpChecked, nBmpUnChecked);
    if (m_pMenuCtrl) {
        m_pMenuCtrl->RebuildMenu(this);
        m_bMenuBuilt = TRUE;
    }
    return 1;
}

wxMenu* CDropMenuBtn::GetTrackedMenu() const
{
    return m_pMenuCtrl;
}

HMENU CDropMenuBtn::HandleOfMenu(wxMenu* menu)
{
    if (m_pMenuCtrl)
        if (const HMENU handle = m_pMenuCtrl->HandleOf(menu))
            return handle;
    return CDropButtonBase::HandleOfMenu(menu);
}

framlet::MenuIdMap CDropMenuBtn::MenuIds()
{
    framlet::MenuIdMap ids;
    if (m_pMenuCtrl) {
        // Both functions read m_pMenuCtrl through this when called, so the map must not be used
        // after the button is gone.
        ids.toItem = [this](UINT command) { return m_pMenuCtrl->ToItemId(command); };
        ids.toCommand = [this](int item) { return m_pMenuCtrl->ToCommand(item); };
    }
    return ids;
}

void CDropMenuBtn::OnLeftButtonDown(CPoint point)
{
    if (!m_bMenuBuilt)
        RunMenu();
    ClickArrowAt(point);
}

void CDropMenuBtn::DropDown(BOOL bDown)
{
    if (!ChangesDropState(bDown))
        return;
    // Opened from the keyboard before any click, the menu is built now.
    if (!m_bMenuBuilt)
        RunMenu();
    DropMenuAt(bDown, wxPoint(0, GetSize().y));
}

void CDropMenuBtn::OnMenuCommand(wxCommandEvent& event)
{
    const int id = m_pMenuCtrl ? static_cast<int>(m_pMenuCtrl->ToCommand(event.GetId())) : event.GetId();
    // The identifier is worked out now because the event does not outlive this handler; delivery
    // waits until the handler has returned.
    CallAfter([this, id] { DeliverCommand(id); });
}
