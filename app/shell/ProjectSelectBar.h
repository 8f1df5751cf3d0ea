// CProjectSelectBar: the main frame's side bar that holds the project
// selection pane. Pinned, it is docked at the frame's left edge; unpinned,
// it floats without caption over the left of the documents area and hides
// itself again when the user moves or clicks away from it: while it is
// shown, an application event filter hands every mouse event to a
// CAutoHideRule. The pin button (1003) docks and undocks it, the close
// button (3204) hides it; the frame's commands show it again.
#pragma once

#include "app/projects/AutoHideRule.h"
#include "platform/Types.h"

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

class wxAuiManager;
class wxBitmapButton;
class wxFrame;

class CProjectSelectBar : public wxPanel
{
public:
    enum
    {
        IDD = 139,
        IDC_PIN = 1003,
        IDC_CLOSE = 3204
    };
    static constexpr const char* kPaneName = "ProjectBar";
    static constexpr const char* kHookError = "Error creating hook";
    // Room around the bar in its floating frame: a press there is a press
    // on the bar's own border.
    static constexpr int kFloatBorder = 3;

    // The bar starts as a child of the frame, docked at its left (hidden)
    // in the frame's manager; `client` is the documents area it floats over.
    CProjectSelectBar(wxWindow* frame, wxAuiManager& manager, wxWindow* client, int id);
    ~CProjectSelectBar() override;

    // Places the pane (made with this bar as its parent) below the buttons
    // and makes the bar as wide as the pane needs.
    void SetHostedPane(wxWindow* pane);
    wxWindow* GetHostedPane() const { return m_pPane; }

    // Shows the bar (pinned: docked at the left; unpinned: floating at the
    // top left of the documents area, hiding itself by the rule) or hides
    // it. Showing applies the pane's pair rule again through `onShown`.
    void ShowBar(bool show, bool pinned);
    // Installs the mouse filter; a second installation is refused with a
    // message and changes nothing.
    void InstallHook();
    bool IsHookInstalled() const;

    bool IsBarShown() const { return m_bShown; }
    bool IsPinned() const { return m_rule.IsPinned(); }
    bool IsFloating() const { return m_bFloating; }
    // The window that is on screen while the bar is shown: its floating
    // frame, or the bar itself when docked.
    wxWindow* GetOuterWindow() const;
    wxFrame* GetFloatingFrame() const { return m_pFloat; }
    wxBitmapButton* GetPinButton() const { return m_pPin; }
    wxBitmapButton* GetCloseButton() const { return m_pClose; }
    const CAutoHideRule& GetRule() const { return m_rule; }
    // Called after the bar is shown (the pane's pair rule).
    void SetShownHandler(std::function<void()> onShown) { m_onShown = std::move(onShown); }

    // The filter's decision for one mouse event (also what tests feed).
    int FilterMouse(wxEvent& event);

private:
    class CMouseFilter;

    void InitBar();
    void OnPin();
    void OnClose();
    void SetPinned(bool pinned);
    // Floats the bar over the documents area's top left.
    void Float();
    wxPoint FloatingPosition() const;
    void PlaceFloating();
    void Dock();
    void HideOuter();
    void RemoveHook();
    void HideByRule();
    wxSize FloatingSize() const;
    void OnClientSize(wxSizeEvent& event);
    void OnFrameMove(wxMoveEvent& event);
    void OnFrameShow(wxShowEvent& event);

    wxWindow* m_pFrame = nullptr;
    wxAuiManager& m_manager;
    // The documents area may go before the bar when the frame closes.
    wxWeakRef<wxWindow> m_pClient;
    wxWindow* m_pPane = nullptr;
    wxFrame* m_pFloat = nullptr;
    wxBitmapButton* m_pPin = nullptr;
    wxBitmapButton* m_pClose = nullptr;
    wxBitmap m_bmpClose;
    wxBitmap m_bmpUnpinned;
    wxBitmap m_bmpPinned;
    std::unique_ptr<CMouseFilter> m_filter;
    std::function<void()> m_onShown;
    CAutoHideRule m_rule;
    int m_nPaneWidth = 0;
    bool m_bShown = false;
    bool m_bFloating = false;
    bool m_bInAui = false;
};
