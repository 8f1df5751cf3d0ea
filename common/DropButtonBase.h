// What the library's drop-menu buttons have in common.
//
// A drop-menu button is a child window made of a push button (CButtonCtrl)
// and, at its right end, a drop arrow 14 pixels wide. A click on the arrow
// (or Alt+Down, Alt+Up or F4 on the focused push button) drops a pop-up menu
// below the window; the command chosen from it, and a click on the push
// button, reach the button's owner (its parent unless another owner is set)
// as a wxEVT_MCCBN_SELCHANGE event carrying the notification record. While
// a push button has the focus its drop-menu button is the active one: a
// click on the parent window, or a command on it, closes the active
// button's menu, and OK on the parent selects its current item instead of
// closing the dialog.
#pragma once

#include "common/ButtonCtrl.h"
#include "common/DropMenuTable.h"
#include "common/MenuCtrl.h"
#include "common/WindowClassRegistry.h"

#include <map>
#include <wx/control.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/menu.h>
#include <wx/weakref.h>

// The notification record of a drop-menu button.
struct NMDROPMENU
{
    wxWindow* hwndFrom = nullptr;  // the drop-menu button
    UINT_PTR idFrom = 0;           // the command, or the button's control identifier
    UINT code = 0;                 // the notification code
    DWORD dwValue1 = 0;            // two values for the receiver, both 0
    DWORD dwValue2 = 0;
};

// The notification code of a click or command, and of a menu item being
// highlighted (reported by the variant that shows no arrow).
constexpr int DMN_COMMAND = 0;
constexpr int DMN_MENUSELECT = 0x011F;

// The notification of a drop-menu button. Its identifier is the record's
// idFrom; a handler may answer it with SetResult.
class CDropMenuNotifyEvent : public wxCommandEvent
{
public:
    explicit CDropMenuNotifyEvent(wxEventType type = wxEVT_NULL, int id = 0);
    CDropMenuNotifyEvent(const CDropMenuNotifyEvent&) = default;
    wxEvent* Clone() const override { return new CDropMenuNotifyEvent(*this); }

    const NMDROPMENU& GetRecord() const { return m_record; }
    void SetRecord(const NMDROPMENU& record) { m_record = record; }
    LRESULT GetResult() const { return m_result; }
    void SetResult(LRESULT result) { m_result = result; }

private:
    NMDROPMENU m_record;
    LRESULT m_result = 0;
};

wxDECLARE_EVENT(wxEVT_MCCBN_SELCHANGE, CDropMenuNotifyEvent);

using CDropMenuNotifyEventFunction = void (wxEvtHandler::*)(CDropMenuNotifyEvent&);
#define CDropMenuNotifyEventHandler(func) wxEVENT_HANDLER_CAST(CDropMenuNotifyEventFunction, func)
#define EVT_MCCBN_SELCHANGE(id, func) wx__DECLARE_EVT1(wxEVT_MCCBN_SELCHANGE, id, CDropMenuNotifyEventHandler(func))

namespace framlet {

// The window class factory of a drop-menu button of type T: a window made
// with T's Create, hidden unless the style word has WS_VISIBLE.
template <class T>
wxWindow* CreateDropButtonWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxRect& rect,
                                 DWORD style)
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

} // namespace framlet

class CDropButtonBase : public wxControl
{
public:
    // Width of the drop arrow.
    static constexpr int kArrowWidth = 14;
    // How far each part's face runs on under the other, hiding the rounded
    // ends where they meet.
    static constexpr int kFaceJoin = 8;
    // The identifier the push button is created with.
    static constexpr UINT kPushButtonId = 1001;

    ~CDropButtonBase() override;

    // --- the push button (these need the window) ---------------------------------------
    CButtonCtrl* GetButton() const { return m_pButton; }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
    UINT GetButtonStyle() const;  // the low 8 bits
    // Images by resource number; the second argument is not used.
    void SetButtonBitmap(UINT nID, UINT unused = 0);
    void SetButtonIcon(UINT nID, UINT unused = 0);
    // Images given, with a style added to the push button.
    void SetButtonBitmap(const wxBitmap& bitmap, UINT style);
    void SetButtonIcon(const wxBitmap& icon, UINT style);
    wxBitmap GetButtonImage(UINT style);
    void SetButtonState(BOOL pushed);
    UINT GetButtonState() const;

    // The area of push button and arrow: its top-left corner stays, its
    // size changes. An empty area is the whole window.
    using wxControl::SetSize;
    void SetSize(CSize size);
    CRect GetButtonRect() const { return m_rcButton; }
    CRect GetArrowRect() const { return m_rcArrow; }
    BOOL IsArrowPressed() const { return m_bArrowPressed; }
    const CString& GetButtonText() const { return m_strButtonText; }
    UINT GetButtonId() const { return m_nButtonID; }

    // --- overridables ----------------------------------------------------------------------
    virtual BOOL GetMenuItemInfoA(UINT uItem, MENUITEMINFO* info, BOOL fByPosition);
    virtual BOOL SetMenuItemInfoA(UINT uItem, MENUITEMINFO* info, BOOL fByPosition);
    // Kept and returned; they change nothing else.
    virtual int SetMultipleHeight(int height);
    virtual double SetRateWidth(double width);
    int GetMultipleHeight() const { return m_nMultipleHeight; }
    double GetRateWidth() const { return m_dRateWidth; }
    virtual void SetCurrentItem(int) {}
    virtual BOOL IsDropedDown() const { return m_bDropped; }
    virtual void DropDown(BOOL bDown) = 0;
    virtual void CaptureMenuCtrl() {}
    virtual void SelectCurrentItem() {}
    virtual void Search(const char*) {}
    // Draws the arrow part into rect: the theme's push-button face, joined
    // to the push part at its left, and the drop arrow; pressed when bDown.
    virtual void DrawButton(wxDC& dc, CRect rect, BOOL bDown);
    virtual void Resize();

    // --- the owner ------------------------------------------------------------------------------
    // Sends the notification record to the owner and returns its answer; 0
    // when the window or the owner does not exist.
    LRESULT SendNotifyMessageToParent(UINT nID, int nCode);
    void SetOwner(wxWindow* owner) { m_pOwner = owner; }
    // The owner, or the parent when none was set.
    wxWindow* GetOwner() const;

    // The drop-menu button whose push button has the focus, or nullptr.
    static CDropButtonBase* GetActive() { return s_pActive; }
    // The font of the windows and their push buttons.
    static const wxFont& GetDropMenuFont();
    // The event type number of the notification.
    static int GetSelChangeMessage() { return static_cast<int>(wxEVT_MCCBN_SELCHANGE); }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

protected:
    CDropButtonBase();

    // Registers a window class name of the drop-menu buttons (once) and
    // makes their font; TRUE when this call registered the name.
    static BOOL RegisterDropButtonClass(const char* className, framlet::WindowFactory factory);

    // Creates the window (named with its window class) and the push button.
    bool CreateWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                      long style, const wxString& className);
    bool CreatePushButton();
    // Watches the push button and the parent window (once).
    void InstallHooks();

    // Push-button parameters: a non-empty text (copied), a nonzero
    // identifier, style and bitmaps, and always the text colour and the
    // extra value; the push button then takes the focus.
    void SetButtonParameters(const char* text, UINT nID, DWORD style, UINT nPressed, UINT nNormal, DWORD crText,
                             DWORD dwExtra);

    // The client area, or the button area when one is set.
    CRect WorkingRect() const;
    // Whether the button has its arrow (else the push button covers all).
    virtual bool HasArrow() const { return true; }
    // The menu the button drops down (nullptr: none).
    virtual wxMenu* GetTrackedMenu() const = 0;
    virtual HMENU HandleOfMenu(wxMenu* menu);
    // How commands map to the menu's item identifiers (none: the same).
    virtual framlet::MenuIdMap MenuIds() { return framlet::MenuIdMap(); }

    // Draws the arrow pressed / released.
    void SetButton();
    void ReleaseButton();
    // Shows the menu at a point of the window and waits until it closes.
    // False when the window was destroyed meanwhile.
    bool TrackMenu(wxPoint at);
    // Whether DropDown(bDown) has something to do: the window is shown and
    // its menu is not already down (or up) as asked.
    bool ChangesDropState(BOOL bDown) const { return IsShownOnScreen() && (m_bDropped != FALSE) != (bDown != FALSE); }
    // Drops the menu at a point unless it is down already; it stays down
    // until released. Dropping down gives the push button the focus.
    void DropMenuAt(BOOL bDown, wxPoint at);
    // A click at a point of the arrow presses it and drops the menu, or
    // closes it when it is down.
    void ClickArrowAt(CPoint point);
    void PostRelease();
    // Reports a chosen command once the menu has closed (as a command
    // posted by the menu is): notifies the owner, releases the arrow, and
    // hands a command nobody handled on to the parent as a menu command.
    void DeliverCommand(int id);
    wxSize DoGetBestSize() const override;

    virtual void OnLeftButtonDown(CPoint point) = 0;
    virtual void OnMenuCommand(wxCommandEvent& event) = 0;
    virtual void OnMenuSelect(wxMenuEvent& event);
    virtual void OnPushButtonClicked();
    virtual void OnRightButtonUp();
    // Whether the notification was handled, and its answer.
    bool Notify(UINT nID, int nCode, LRESULT* result = nullptr);

    BOOL m_bClicked = FALSE;  // a click reached the window (variants without a table)
    int m_nMultipleHeight = 5;
    double m_dRateWidth = 0.0;
    CButtonCtrl* m_pButton = nullptr;
    CString m_strButtonText = "Buttun";
    DWORD m_dwButtonStyle = WS_CHILD | WS_VISIBLE;
    CRect m_rcButton;
    UINT m_nButtonID = kPushButtonId;
    UINT m_nPressedBitmap = 0;
    UINT m_nNormalBitmap = 0;
    wxBitmap m_icon;
    BOOL m_bDropped = FALSE;
    BOOL m_bArrowPressed = FALSE;
    CRect m_rcArrow;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnSizeEvent(wxSizeEvent& event);
    void OnMenuEvent(wxCommandEvent& event);
    void OnHighlight(wxMenuEvent& event);
    void OnButtonEvent(wxCommandEvent& event);
    void MouseMovedTo(CPoint point);
    // The colour of the theme's push-button border.
    wxColour FaceBorderColour();

    void OnPushButtonFocus(wxFocusEvent& event);
    void OnPushButtonKillFocus(wxFocusEvent& event);
    void OnPushButtonKey(wxKeyEvent& event);
    static void OnParentLeftDown(wxMouseEvent& event);
    static void OnParentCommand(wxCommandEvent& event);
    static void CloseActiveMenu(bool* wasDropped);
    void RemoveHooks();

    wxWeakRef<wxWindow> m_pOwner;
    wxWindow* m_pHookedParent = nullptr;
    bool m_bHooked = false;
    bool m_bTracking = false;  // the menu is showing
    std::map<wxMenu*, HMENU> m_handles;  // handles given out for a menu without a table

    static CDropButtonBase* s_pActive;
    static std::map<wxWindow*, int>* s_parentHooks;  // parent -> drop-menu buttons on it
};
