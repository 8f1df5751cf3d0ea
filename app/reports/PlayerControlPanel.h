// CPlayerControlPanel: the modeless panel that replays a player file as two
// charts. Its buttons step through the samples (first, ten back,
// play/pause, next, ten forward, last), its slider jumps, its timer plays
// one sample every 100 ms, its boxes show or close the charts and its
// radio buttons choose how they scale; CPlayerSession does the work. The
// close box closes the charts with the panel; "&Done" and Esc leave them.
#pragma once

#include "app/reports/PlayerSession.h"

#include <functional>
#include <memory>

#include <wx/dialog.h>

class CNumericEdit;
class wxBitmapButton;
class wxCheckBox;
class wxRadioButton;
class wxSlider;
class wxStaticText;
class wxTimer;

// The clock of the panel's play: a 100 ms timer; tests give one they tick.
class IPlayerClock
{
public:
    virtual ~IPlayerClock() = default;
    virtual void Start(int milliseconds, std::function<void()> tick) = 0;
    virtual void Stop() = 0;
};

class CPlayerControlPanel : public wxDialog
{
public:
    // Control ids.
    enum
    {
        kFirstId = 1100,
        kTenBackId,
        kPlayId,
        kNextId,
        kTenForwardId,
        kLastId,
        kOpenId,
        kSliderId,
        kSampleLabelId,
        kEndLabelId,
        kShowTimeId,
        kShowCountId,
        kRelativeId,
        kLogarithmicId,
        kAutoAbsoluteId,
        kManualAbsoluteId,
        kScaleValueId,
    };
    static constexpr int kTickMs = 100;
    static constexpr const char* kCaption = "Player Control Panel";
    static constexpr const char* kOpenFilter = "Player File (*.paf)|*.paf|";

    // Opens path when it is given, else asks for a file. The panel keeps
    // the host and deletes itself when its window goes. A clock of the
    // caller's replaces the timer.
    CPlayerControlPanel(wxWindow* parent, std::unique_ptr<IPlayerHost> host, const CString& path,
                        std::unique_ptr<IPlayerClock> clock = nullptr);
    ~CPlayerControlPanel() override;

    // What makes the clock of panels opened without one (the timer when
    // nothing is set): tests set one they tick.
    using ClockMaker = std::function<std::unique_ptr<IPlayerClock>()>;
    static void SetClockMaker(ClockMaker maker);

    CPlayerSession& Session() { return m_session; }
    // Whether the play/pause button shows the pause image.
    bool ShowsPause() const { return m_bShowsPause; }

private:
    void onOpenFile();
    void open(const CString& path);
    void onPlay();
    void onTick();
    void onShowChart(CPlayerSession::EChart kind, wxCheckBox* box);
    void onScale(int mode);
    void takeScaleValue();
    void onClose(wxCloseEvent& event);
    // The slider and the sample label at the current sample, the buttons'
    // state and the play image.
    void showPosition();
    void enableSteps(bool enable);

    std::unique_ptr<IPlayerHost> m_host;
    CPlayerSession m_session;
    std::unique_ptr<IPlayerClock> m_clock;
    wxSlider* m_slider = nullptr;
    wxStaticText* m_sampleLabel = nullptr;
    wxStaticText* m_endLabel = nullptr;
    wxBitmapButton* m_play = nullptr;
    wxCheckBox* m_showTime = nullptr;
    wxCheckBox* m_showCount = nullptr;
    CNumericEdit* m_scaleValue = nullptr;
    bool m_bShowsPause = false;
};
