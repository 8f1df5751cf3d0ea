// Drop buttons whose menu is handed to them ready made.
//
// CXDropMenuBtn looks and behaves like the drop-menu button (a push button
// with the 14-pixel arrow at its right), but drops a menu its owner gives it
// with InitMenuCtrl instead of one built from a table. CXDropMenu shows only
// its push button, covering the whole window; its menu opens from the
// keyboard (Alt+Down, Alt+Up, F4 on the push button) or a click that
// reaches the window itself. Both take the menu over and delete it with
// the window. Until a menu is given, the window is a push button (with an
// arrow that opens nothing). Window classes "XDropMenuBtn" and "XDropMenu".
#pragma once

#include "common/DropButtonBase.h"

// The ready-made menus these buttons drop: ordinary menus, which may carry
// bitmaps.
using CMenuXP = wxMenu;

// What both buttons with a ready-made menu share: the menu they own and
// the push-button parameters.
class CXDropMenuBase : public CDropButtonBase
{
public:
    ~CXDropMenuBase() override;

    // Takes the menu over (it must come from the free store) and makes the
    // button work: returns the menu, or nullptr for none. Call it after the
    // window exists.
    virtual CMenuXP* InitMenuCtrl(CMenuXP* menu);
    CMenuXP* GetMenuCtrl() const { return m_pMenu; }

    // Push-button parameters; a nonzero nID also becomes the push button's
    // identifier.
    void InitButtonCtrl(const char* text, UINT nID, DWORD style, UINT nPressed, UINT nNormal, DWORD crText,
                        DWORD dwExtra);

protected:
    CXDropMenuBase() = default;

    // Creates the window of the named class and its push button; the
    // watches wait for a menu.
    bool CreateButton(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                      const wxSize& size, long style, const wxString& className);
    wxMenu* GetTrackedMenu() const override { return m_pMenu; }

    CMenuXP* m_pMenu = nullptr;

private:
    bool OnInit();
};

class CXDropMenuBtn : public CXDropMenuBase
{
    wxDECLARE_DYNAMIC_CLASS(CXDropMenuBtn);

public:
    // The argument has no effect.
    explicit CXDropMenuBtn(int unused = 0);
    CXDropMenuBtn(wxWindow* parent, wxWindowID id, const wxString& title = wxString(),
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

    static BOOL RegClassXDropMenuBtn();

    void DropDown(BOOL bDown) override;

protected:
    void OnLeftButtonDown(CPoint point) override;
    void OnMenuCommand(wxCommandEvent& event) override;
};

class CXDropMenu : public CXDropMenuBase
{
    wxDECLARE_DYNAMIC_CLASS(CXDropMenu);

public:
    explicit CXDropMenu(int unused = 0);
    CXDropMenu(wxWindow* parent, wxWindowID id, const wxString& title = wxString(),
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

    static BOOL RegClassXDropMenu();

    void DropDown(BOOL bDown) override;

protected:
    bool HasArrow() const override { return false; }
    void OnLeftButtonDown(CPoint point) override;
    void OnMenuCommand(wxCommandEvent& event) override;
    void OnMenuSelect(wxMenuEvent& event) override;
    void OnRightButtonUp() override {}
};
