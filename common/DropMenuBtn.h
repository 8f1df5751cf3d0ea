// The drop-menu button with a menu built from a table of items.
//
// The owner fills the table (AddMenuItem, common/DropMenuTable.h); the
// first click on the window builds the menu, and a click on the arrow drops
// it. A chosen command reaches the owner as wxEVT_MCCBN_SELCHANGE with the
// command identifier (code DMN_COMMAND); a click on the push button as the
// same event with the button's own control identifier (code BN_CLICKED).
// A command nobody handles goes on to the parent as a menu command.
// Window class "DropMenuBtn".
#pragma once

#include "common/DropButtonBase.h"
#include "common/DropMenuTable.h"

class CMenuCtrl;

class CDropMenuBtn : public CDropButtonBase, public CDropMenuTable
{
    wxDECLARE_DYNAMIC_CLASS(CDropMenuBtn);

public:
    // The argument has no effect.
    explicit CDropMenuBtn(int unused = 0);
    CDropMenuBtn(wxWindow* parent, wxWindowID id, const wxString& title = wxString(),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& title = wxString(),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    ~CDropMenuBtn() override;

    // Registers the window class "DropMenuBtn" (once); TRUE when this call
    // registered it.
    static BOOL RegClassDropMenuBtn();

    CMenuCtrl* GetMenuCtrl() const { return m_pMenuCtrl; }
    BOOL IsMenuBuilt() const { return m_bMenuBuilt; }

    // The table: see CDropMenuTable. Modifying an item rebuilds the menu.
    UINT ModifyMenuItem(UINT nID, UINT nStrID, UINT nFlags, UINT fMask, UINT fType, UINT fState, UINT nBitmap,
                        UINT nBmpChecked, UINT nBmpUnChecked) override;

    void DropDown(BOOL bDown) override;

    // Push-button parameters: see CDropButtonBase::SetButtonParameters.
    void SetButtonParameters(const char* text, UINT nID, DWORD style, UINT nPressed, UINT nNormal, DWORD crText,
                             DWORD dwExtra)
    {
        CDropButtonBase::SetButtonParameters(text, nID, style, nPressed, nNormal, crText, dwExtra);
    }

protected:
    // Builds the menu from the table.
    int RunMenu();
    wxMenu* GetTrackedMenu() const override;
    HMENU HandleOfMenu(wxMenu* menu) override;
    framlet::MenuIdMap MenuIds() override;
    void OnLeftButtonDown(CPoint point) override;
    void OnMenuCommand(wxCommandEvent& event) override;

private:
    bool OnInit();

    BOOL m_bMenuBuilt = FALSE;
    CMenuCtrl* m_pMenuCtrl = nullptr;
};
