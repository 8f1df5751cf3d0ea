// A status bar and a tool bar that each carry one drop-menu button, placed
// just right of one pane or tool and kept there when the bar is resized.
// Each reports 96 pixels more width than its plain bar, room for the button.
#pragma once

#include "common/DropMenuBtn.h"
#include "platform/Geometry.h"

#include <vector>
#include <wx/defs.h>  // before the AUI header, which tests the build options

#include <wx/aui/auibar.h>
#include <wx/statusbr.h>

// The width the bars add for their drop-menu button.
constexpr int kDropMenuBarExtraWidth = 96;

// Where the drop-menu button goes beside an item rectangle: 8 pixels right
// of it, as high as it and 64 pixels wider.
CRect DropMenuBtnPlace(const CRect& item);

class CDMBInplaceStatusBar : public wxStatusBar
{
public:
    // nID: the identifier of the pane beside which the button sits.
    explicit CDMBInplaceStatusBar(UINT nID);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxSTB_DEFAULT_STYLE);
    ~CDMBInplaceStatusBar() override;

    // One pane per identifier.
    bool SetIndicators(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;

    CDropMenuBtn* GetDropMenuBtn() const { return m_pDropMenuBtn; }
    UINT GetPaneID() const { return m_nID; }

    // Places the button beside its pane; nothing when no pane has the identifier.
    virtual void InitDropMenuBtn();
    // The plain bar's size, 96 pixels wider.
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnSizeEvent(wxSizeEvent& event);

    UINT m_nID;
    CDropMenuBtn* m_pDropMenuBtn = nullptr;
    std::vector<UINT> m_ids;
};

class CDMBInplaceToolBar : public wxAuiToolBar
{
public:
    // nID: the command identifier of the tool beside which the button sits.
    explicit CDMBInplaceToolBar(UINT nID);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxAUI_TB_DEFAULT_STYLE);
    ~CDMBInplaceToolBar() override;

    // Lays the tools out, then places the button.
    bool Realize();

    CDropMenuBtn* GetDropMenuBtn() const { return m_pDropMenuBtn; }
    UINT GetToolID() const { return m_nID; }

    virtual void InitDropMenuBtn();
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnSizeEvent(wxSizeEvent& event);

    UINT m_nID;
    CDropMenuBtn* m_pDropMenuBtn = nullptr;
    wxSize m_baseSize;  // the plain bar's size after the last Realize
};
