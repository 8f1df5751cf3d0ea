// CVBusDroopCurveViewer: the window of a VBus droop curve (".vbd" files of
// the droop template). It plots, zooms, scrolls, prints and exports as the
// inrush curve window does (CCurveView), with the main frame's "VBus Droop
// Measurement" bar and its own command ids, a value read-out in the
// curve's unit (volts), an information box with the extremes, the droop
// verdict (from peak to peak: 330 mV or more fails) and the droop voltage
// (from the baseline), and the droop's printed results and text heading.
// It writes no verdict into the bar. The bar goes with the last droop
// window, whatever inrush windows stay open.
#pragma once

#include "app/analysis/ui/CurveView.h"

class CVBusDroopCurveViewer : public CCurveView
{
    wxDECLARE_DYNAMIC_CLASS(CVBusDroopCurveViewer);

public:
    // Commands of the droop bar and of the context menu.
    enum EDroopCommand : int
    {
        ID_DROOP_ZOOM_IN = 33550,
        ID_DROOP_ZOOM_OUT = 33551,
        ID_DROOP_BEST_FIT = 33552,
        ID_DROOP_SHOW_CURSOR = 33553,
        ID_DROOP_SHOW_GRID = 33554,
        ID_DROOP_SHOW_INFO = 33555,
        ID_DROOP_SAVE_AS_PCX = 33556,
    };
    // The information box's top, below the client's top.
    static constexpr int kInfoTop = 120;

    CVBusDroopCurveViewer() = default;

    const SCommandIds& CommandIds() const override;

protected:
    int curveBar() const override;
    void writeVerdict() override {}
    CString valueUnit() const override;
    int infoBoxTop() const override { return kInfoTop; }
    std::vector<SInfoLine> infoLines() const override;
    std::vector<CString> printedResults() const override;
    CString textHeading() const override;
};
