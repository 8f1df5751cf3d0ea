// The library's tool bar: flat buttons with small or large images, an
// optional text mode, drop-down buttons, a gripper, and a wrap layout in
// which every button keeps its own width and height.
//
// The bar is its own control: given a width narrower than its buttons (by
// its sizer or dock), it breaks into rows (common/ToolBarLayout.h) and asks
// its container for the height the rows need. A click on a button sends
// wxEVT_TOOL with the button's command identifier (it reaches the frame
// like a menu command); a click on the arrow of a drop-down button sends
// wxEVT_TOOL_DROPDOWN. Buttons are enabled and checked through update-UI
// events (CCoolCmdUI), as menu items are.
#pragma once

#include "common/ToolBarLayout.h"
#include "platform/CString.h"

#include <array>
#include <memory>
#include <vector>
#include <wx/control.h>
#include <wx/imaglist.h>

class CMorvenalToolBar;

// The update-UI state with which the bar enables, checks and presses its
// buttons: a checked button shows pressed.
class CCoolCmdUI
{
public:
    CCoolCmdUI() = default;
    CCoolCmdUI(const CCoolCmdUI&) = default;
    CCoolCmdUI& operator=(const CCoolCmdUI&) = default;
    virtual ~CCoolCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
    virtual void SetText(const char*) {}

    // The button style word after Enable (bOn) and after SetCheck (nCheck).
    static UINT EnabledStyle(UINT style, BOOL bOn);
    static UINT CheckedStyle(UINT style, int nCheck);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMorvenalToolBar* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// A tool-bar resource: the command identifiers of its buttons, 0 for a
// separator. Programs register theirs by number for LoadToolBar.
void RegisterToolBarResource(UINT id, std::vector<UINT> commands);
const std::vector<UINT>* FindToolBarResource(UINT id);

class CMorvenalToolBar : public wxControl
{
    wxDECLARE_CLASS(CMorvenalToolBar);

public:
    enum ImageMode_ {
        SmallHot = 0,
        SmallNormal = 1,
        SmallDisabled = 2,
        LargeHot = 3,
        LargeNormal = 4,
        LargeDisabled = 5,
    };

    // Width of the arrow part of a drop-down button.
    static constexpr int kDropArrowWidth = 14;
    // Width of a separator that does not say its own.
    static constexpr int kSeparatorWidth = 8;

    CMorvenalToolBar();
    CMorvenalToolBar(wxWindow* parent, wxWindowID id = wxID_ANY, DWORD barStyle = CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, DWORD barStyle = CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CMorvenalToolBar() override;

    // --- buttons -----------------------------------------------------------------
    // Loads the buttons of a registered tool-bar resource, measures the text
    // extent, sizes the buttons and makes six empty image lists. FALSE (and
    // nothing else) when there is no such resource.
    virtual BOOL LoadToolBar(UINT nIDResource);
    // One button per identifier, 0 making a separator; images are numbered
    // in order over the buttons.
    BOOL SetButtons(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    // The button's rectangle in the bar's client area (empty when hidden or
    // out of range).
    void GetItemRect(int index, CRect* rect) const;
    // Style word: style bits, and state bits from bit 16 (TBBS_*).
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    BOOL SetButtonText(int index, const CString& text);
    CString GetButtonText(int index) const;
    // Button records, with the enabled bit turned round (set: disabled).
    void GetButton(int index, TBBUTTON* button) const;
    void SetButton(int index, TBBUTTON* button);
    // Gives the button of the command the drop-down style.
    void SetButtonDropDown(int nID);

    // --- images and modes -----------------------------------------------------------
    void SetIconMode(UINT mode);  // 0 small images, 1 large images
    UINT GetIconMode() const { return m_nIconMode; }
    void SetTextMode(bool on);
    bool GetTextMode() const { return m_bTextMode; }
    // Takes the list over.
    void SetImageList(ImageMode_ mode, std::unique_ptr<wxImageList> list);
    wxImageList* GetImageList(ImageMode_ mode) const { return m_imageLists[mode].get(); }
    virtual void InitImageList();
    // Applies the current image and button sizes.
    void ResizeToolBar();
    CSize GetSmallImageSize() const { return m_sizeSmall; }
    CSize GetLargeImageSize() const { return m_sizeLarge; }
    // Size of a button of the current mode (before separators and arrows).
    CSize GetButtonSizeForMode() const { return CalcButtonSize(); }
    // The text extent: extra height and least width of a button in text mode.
    CSize GetTextExtent() const { return CSize(m_nTextWidth, m_nTextHeight); }

    // --- layout -----------------------------------------------------------------------
    // The size button `index` (with the record's current state) counts for.
    virtual CSize GetButtonSize(const TBBUTTON& button, int index) const;
    CSize CalcSize(const std::vector<TBBUTTON>& buttons) const;
    int WrapToolBar(std::vector<TBBUTTON>& buttons, int width) const;
    void SizeToolBar(std::vector<TBBUTTON>& buttons, int length, BOOL bVert) const;
    CSize CalcLayout(DWORD dwMode, int nLength = -1);
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    // Number of rows of the current layout.
    int GetRowCount() const;

    DWORD GetBarStyle() const { return m_dwBarStyle; }
    void SetBarStyle(DWORD style);
    bool IsHorizontal() const { return (m_dwBarStyle & CBRS_ORIENT_VERT) == 0; }
    // Floating: the bar's flag, or a floating dock pane holds it.
    bool IsFloating() const;

    // --- command state ---------------------------------------------------------------
    virtual void OnUpdateCmdUI(wxEvtHandler* target, BOOL bDisableIfNoHndler);
    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

    bool InformFirstDirection(int direction, int size, int availableOtherDir) override;
    bool AcceptsFocus() const override { return false; }

protected:
    virtual void AssignImageList();
    void DrawGripper(wxDC& dc) const;
    wxSize DoGetBestSize() const override;

private:
    CSize CalcButtonSize() const;
    CSize ItemSize(const TBBUTTON& button) const;
    CSize InsideMargins() const;  // total (left + right, top + bottom)
    CPoint ContentOrigin() const;
    toolbar_layout::LayoutContext MakeContext() const;
    toolbar_layout::ButtonSizeFn SizeFn() const;
    std::vector<TBBUTTON> ReadButtons() const;
    // The layout for a mode and length, on a copy of the buttons.
    CSize ComputeLayout(DWORD mode, int length, std::vector<TBBUTTON>& data, toolbar_layout::LayoutContext& context) const;
    CSize NarrowestSize() const;
    void MeasureTextExtent();
    void CreateImageLists();
    void UpdateLayout();
    void RequestFrameLayout();
    void PlaceControls(const std::vector<CRect>& oldRects);
    int HitTest(const wxPoint& point, bool* onArrow = nullptr) const;
    void InvalidateButton(int index);
    void ShowToolTipFor(int index);

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSysColourChanged(wxSysColourChangedEvent& event);

    bool m_bFloating = false;
    UINT m_nIconMode = 1;
    bool m_bTextMode = false;
    int m_nTextHeight = 0;
    int m_nTextWidth = 0;
    CSize m_sizeSmall{16, 16};
    CSize m_sizeLarge{32, 32};
    std::array<std::unique_ptr<wxImageList>, 6> m_imageLists;

    wxImageList* m_pHotList = nullptr;
    wxImageList* m_pNormalList = nullptr;
    wxImageList* m_pDisabledList = nullptr;

    std::vector<TBBUTTON> m_buttons;  // enabled bit as the control keeps it (set: enabled)
    std::vector<wxString> m_texts;
    std::vector<CRect> m_rects;       // relative to the content origin
    DWORD m_dwBarStyle = CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC;
    int m_nMRUWidth = 32767;
    int m_informedWidth = -1;  // the width a sizer is about to give
    CSize m_layoutSize;        // the bar's size for its current width

    int m_hot = -1;
    int m_pressed = -1;
    bool m_layoutRequested = false;
};
