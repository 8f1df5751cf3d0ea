// Replaying a player file as two charts, "Event Count Chart" (one series a
// counter) and "Event Time Chart" (one a timer), each a window of the ten
// samples up to the current one, without a window of its own: the player
// control panel turns its buttons, slider, timer and boxes into these
// calls and shows what they leave.
//
// The charts are documents of the program's chart template, reached
// through IPlayerHost and found again by their ids on every use: the user
// may close either at any time.
#pragma once

#include "app/reports/PlayerFile.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CChartDoc;

// What the player needs of the program: chart documents in their windows.
class IPlayerHost
{
public:
    virtual ~IPlayerHost() = default;
    // A new chart document of the chart template, titled, shown in its
    // window; nullptr when none could be made.
    virtual CChartDoc* NewChart(const CString& title) = 0;
    // The chart of that id while it is open; nullptr once it is closed.
    virtual CChartDoc* FindChart(int chartId) = 0;
    // Closes one chart document, and every one of the program.
    virtual void CloseChart(CChartDoc* chart) = 0;
    virtual void CloseAllCharts() = 0;
    // Tiles the program's document windows side by side.
    virtual void TileWindows() = 0;
};

class CPlayerSession
{
public:
    enum EChart
    {
        CountChart = 0,
        TimeChart = 1,
    };
    // The scale choices of the panel, in the charts' own modes.
    enum EScale
    {
        ScaleRelative = 0,
        ScaleLogarithmic = 1,
        ScaleAutoAbsolute = 2,
        ScaleManualAbsolute = 3,
    };
    static constexpr int kWindow = 10;
    static constexpr WORD kLogScaleCount = 17;
    static constexpr WORD kLogScaleTime = 21;
    static constexpr const char* kCountTitle = "Event Count Chart";
    static constexpr const char* kTimeTitle = "Event Time Chart";

    explicit CPlayerSession(IPlayerHost& host) : m_host(host) {}

    // Opens the file (closing the charts of a file before), makes the
    // charts that are to be shown and shows nothing of a sample yet. False
    // with the reason in error when the file is refused: nothing is loaded
    // then.
    bool Open(const char* path, CString& error);
    bool IsLoaded() const { return m_bLoaded; }
    long long SampleCount() const { return m_bLoaded ? m_file.GetHeader().m_nSampleCount : 0; }
    long long Current() const { return m_nCurrent; }
    CPlayerFile& File() { return m_file; }

    // Both charts show the ten samples up to i (before sample 0: zeros with
    // no labels), with legends "name(value of the window's first point)".
    void GoTo(long long sample);
    // The buttons: first sample, ten back, next (one step without
    // legends), ten forward, last sample.
    void First() { GoTo(m_nCurrent = -1); }
    void TenBack();
    void Next() { Step(false); }
    void TenForward();
    void Last() { GoTo(SampleCount() - 1); }
    // One sample on, appended to each open chart (with the legends when
    // asked), with the scale chosen. Nothing at the last sample. A chart
    // found closed clears its box.
    void Step(bool legends);

    // Playing: the timer's steps, with legends; the step that shows the
    // last sample (or finds it shown) stops the play. True when that step
    // stopped it.
    void SetPlaying(bool playing) { m_bPlaying = playing && m_bLoaded; }
    bool IsPlaying() const { return m_bPlaying; }
    bool TimerStep();

    // The "Show ... Chart" boxes: the chart of that kind, when open, is
    // closed; when shown, a new one is made and set up; then tiled.
    void ShowChart(EChart kind, bool show);
    bool IsShown(EChart kind) const { return m_bShown[kind]; }
    int ChartId(EChart kind) const { return m_nChartId[kind]; }
    CChartDoc* Chart(EChart kind) { return m_nChartId[kind] < 0 ? nullptr : m_host.FindChart(m_nChartId[kind]); }
    // The panel's close box: every chart closed when one of the two is
    // open, the play stopped.
    void CloseCharts();

    // The scale: the mode reaches the charts with the next step; "Auto
    // Absolute" sets the value 0; the manual value is taken when its edit
    // is left.
    void SetScaleMode(int mode);
    int GetScaleMode() const { return m_nScaleMode; }
    void SetScaleValue(WORD value) { m_nScaleValue = value; }
    WORD GetScaleValue() const { return m_nScaleValue; }
    // The value a chart gets with its mode.
    WORD ScaleValueFor(EChart kind) const;

    // "Sample: n", or "Sample: " before the first sample.
    CString PositionText() const;

private:
    void makeChart(EChart kind);
    // The value of a counter or timer of a sample, sign-extended.
    long long value(EChart kind, long long sample, int series);
    int seriesCount(EChart kind) const;
    CString seriesName(EChart kind, int series) const;
    void fillWindow(CChartDoc& chart, EChart kind, long long sample);

    IPlayerHost& m_host;
    CPlayerFile m_file;
    long long m_nCurrent = -1;
    bool m_bLoaded = false;
    bool m_bPlaying = false;
    int m_nChartId[2] = {-1, -1};
    bool m_bShown[2] = {true, true};
    int m_nScaleMode = ScaleRelative;
    WORD m_nScaleValue = 0;
};
