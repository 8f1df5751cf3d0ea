// The timing view's bars: the control bar across its top (zoom bar, cursor
// distances, values, X|Y and grid buttons, the sample-stepping repeat
// buttons, search, go, bookmarks and setup buttons), and the horizontal and
// vertical scroll-bar panels that pass their bar's requests to the view.
#pragma once

#include "app/analysis/TAViewRules.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <vector>

class CScrollBarEx;
class CTAView;
class wxStaticText;

// A button that, held down, sends its command again and again, faster and
// faster: at the press, then three times every 300 ms, three every 150 and
// so on down to every millisecond.
class CTARepeatButton : public wxButton
{
public:
    // The command a press and its repeats send carries this as its number;
    // the button's own click on release does not.
    static constexpr int kPressed = 1;

    CTARepeatButton(wxWindow* parent, wxWindowID id, const wxString& label);
    ~CTARepeatButton() override;
    wxTimer& GetTimer() { return m_timer; }
    int GetInterval() const { return m_schedule.Interval(); }

private:
    void sendCommand();
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onTimer(wxTimerEvent& event);

    wxTimer m_timer;
    tarules::CRepeatSchedule m_schedule;
};

class CTAControlBar : public wxPanel
{
public:
    enum EId
    {
        IDD = 676,
        ID_GRID = 330,
        ID_GO = 331,
        ID_ZOOM_BAR = 1573,
        ID_ZOOM_LABEL = 1574,
        ID_XT_LABEL = 1630,
        ID_YT_LABEL = 1631,
        ID_XY_LABEL = 1632,
        ID_SETUP_SCREEN = 1633,
        ID_YT = 1304,
        ID_XT = 1305,
        ID_XY = 1306,
        ID_BOOKMARKS = 1828,
        ID_XY_SWITCH = 1829,
        ID_NEXT_SEARCH = 1831,
        ID_PREVIOUS_SEARCH = 1832,
        ID_PREVIOUS_SAMPLE = 1836,
        ID_NEXT_SAMPLE = 1837,
        ID_VALUES = 1864,
        ID_SEARCH = 2839,
    };
    // The zoom menu's command numbers, in the order of the zoom modes (their
    // wx ids: commandids::WxId).
    static constexpr int kZoomCommands[4] = {33149, 32912, 32913, 32955};
    static constexpr int kHeight = 50;

    CTAControlBar(wxWindow* parent, CTAView& view);

    CScrollBarEx* GetZoomBar() const { return m_pZoomBar; }
    CTARepeatButton* GetNextSample() const { return m_pNext; }
    CTARepeatButton* GetPreviousSample() const { return m_pPrevious; }
    // The texts of the X - T, Y - T and X - Y distances.
    wxString GetDistanceText(int id) const;
    // The distances after a paint.
    void UpdateCursorTexts();
    // The zoom bar's range 0 .. N + 300 with its thumb at the current zoom.
    void ResetZoomBar();
    // The same when the thumb does not stand where the zoom puts it (the
    // zoom changed in another window).
    void FollowZoom();
    // The labels take the sample displayer's bar colour as background.
    void UpdateLabelColours();
    wxButton* GetSetupScreen() const { return m_pSetup; }
    // The button labels after an option changed.
    void UpdateIcons();
    // Next Search and Previous Search, after a search.
    void EnableSearchSteps(bool next, bool previous);
    void EnableSearchStep(int id, bool enable);
    // "Setup Screen": the Active Signals dialog over the configuration.
    void OnSetupScreen();
    // "Go": the go-to menu below the button.
    void ShowGoMenu();

private:
    wxButton* addButton(int id, const wxString& label, const wxString& tip, bool enabled = true);
    void onCommand(wxCommandEvent& event);
    void onZoomScroll(wxScrollEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void toggleOption(int option, bool layout);

    CTAView& m_view;
    CScrollBarEx* m_pZoomBar = nullptr;
    CTARepeatButton* m_pNext = nullptr;
    CTARepeatButton* m_pPrevious = nullptr;
    wxStaticText* m_pXT = nullptr;
    wxStaticText* m_pYT = nullptr;
    wxStaticText* m_pXY = nullptr;
    wxButton* m_pGrid = nullptr;
    wxButton* m_pXYSwitch = nullptr;
    wxButton* m_pValues = nullptr;
    wxButton* m_pSetup = nullptr;
    std::vector<wxStaticText*> m_labels;
};

// A panel holding one scroll bar that fills it; the bar's requests go to
// the view with the bar's position.
class CTAScrollDlg : public wxPanel
{
public:
    CTAScrollDlg(wxWindow* parent, CTAView& view, int id, int barId, long style);
    CScrollBarEx* GetBar() const { return m_pBar; }

private:
    void onScroll(wxScrollEvent& event);
    CTAView& m_view;
    CScrollBarEx* m_pBar;
    bool m_bVertical;
};

class CTAHorzScrollDlg : public CTAScrollDlg
{
public:
    CTAHorzScrollDlg(wxWindow* parent, CTAView& view);
};

class CTAVertScrollDlg : public CTAScrollDlg
{
public:
    CTAVertScrollDlg(wxWindow* parent, CTAView& view);
};
