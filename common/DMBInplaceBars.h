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

// What both bars share: the identifier of the item the button sits beside,
// the button, and keeping it there when the bar is resized.
template <class Bar>
class CDMBInplaceBar : public Bar
{
public:
    CDropMenuBtn* GetDropMenuBtn() const { return m_pDropMenuBtn; }

    // Places the button beside its item; nothing when no item has the
    // identifier.
    virtual void InitDropMenuBtn() = 0;
    // The plain bar's size, 96 pixels wider.
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);

protected:
    explicit CDMBInplaceBar(UINT nID);

    // Creates the button on the bar (once the bar exists) and places it
    // again whenever the bar is resized.
    void AddDropMenuBtn();
    // Puts the button beside an item rectangle of the bar.
    void PlaceDropMenuBtn(const CRect& item);

    UINT m_nID;
    CDropMenuBtn* m_pDropMenuBtn = nullptr;

private:
    void OnSizeEvent(wxSizeEvent& event);
};

extern template class CDMBInplaceBar<wxStatusBar>;
extern template class CDMBInplaceBar<wxAuiToolBar>;

class CDMBInplaceStatusBar : public CDMBInplaceBar<wxStatusBar>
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

    UINT GetPaneID() const { return m_nID; }

    void InitDropMenuBtn() override;

protected:
    wxSize DoGetBestSize() const override;

private:
    std::vector<UINT> m_ids;
};

class CDMBInplaceToolBar : public CDMBInplaceBar<wxAuiToolBar>
{
public:
    // nID: the command identifier of the tool beside which the button sits.
    explicit CDMBInplaceToolBar(UINT nID);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxAUI_TB_DEFAULT_STYLE);
    ~CDMBInplaceToolBar() override;

    // Lays the tools out, then places the button.
    bool Realize();

    UINT GetToolID() const { return m_nID; }

    void InitDropMenuBtn() override;

protected:
    wxSize DoGetBestSize() const override;

private:
    wxSize m_baseSize;  // the plain bar's size after the last Realize
};
