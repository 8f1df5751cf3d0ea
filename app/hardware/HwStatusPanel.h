// CHwStatusPanel: the main frame's balloon that shows the board's live
// state: "Status" on every board, "Speed" and "VBUS" on board types 2 and 3.
// Its lines come from a CHwStatusList; when no hardware answers the balloon
// hides and the list keeps its old lines. It refreshes itself at the
// balloon's period while shown.
#pragma once

#include "app/controls/BalloonTip.h"
#include "app/hardware/HwStatusList.h"

#include <functional>

class CHwStatusPanel : public CBalloonTipWnd
{
public:
    // Icons of the status line.
    enum
    {
        IDI_TRIGGERED = 872,
        IDI_NOT_TRIGGERED = 864
    };

    CHwStatusPanel() = default;

    // The hardware object read, and where the settings' board type comes
    // from.
    void SetHardware(CAnalyzerHardware* hardware) { m_list.SetHardware(hardware); }
    void SetBoardTypeSource(std::function<int()> boardType) { m_boardType = std::move(boardType); }
    // While this answers true (another thread or a long operation uses the
    // board) the periodic refresh leaves the board alone.
    void SetBoardBusySource(std::function<bool()> busy) { m_boardBusy = std::move(busy); }
    const CHwStatusList& GetList() const { return m_list; }

    // Creates the balloon over the parent (once) and fills its lines; hidden
    // when no hardware answers.
    virtual void ShowPanel(wxWindow* parent);
    // Reads the lines again and replaces them; hidden when that fails.
    virtual void UpdatePanel();
    // Reads the lines and, when that works, pops up with the pointer's tip
    // at the screen point.
    virtual void PopupAt(int x, int y);
    virtual void HidePanel();

    // The balloon's periodic refresh reads the board again.
    void RefreshBalloon() override;

private:
    bool ThreeLines() const;
    // Lines 0 to 2 (0 alone on boards of types 0 and 1) from the list; the
    // first showing marks the status line not triggered.
    void SetLines(bool first);

    CHwStatusList m_list;
    std::function<int()> m_boardType;
    std::function<bool()> m_boardBusy;
    bool m_bUpdating = false;
};
