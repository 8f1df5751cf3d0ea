// CChartDoc: the document of a live chart window: up to twelve series of
// ten points, their legends and point labels, which the chart's creator (a
// meter dialog, a performance run) writes before it updates the views, and
// how the view scales them into the chart (ScalePoint).
//
// A chart is known by its id, which the program's chart counter gives when
// the document is made (CChartIdCounter, owned by the application object);
// the creator keeps it and finds the chart again by it. A chart document
// holds nothing worth keeping: it is never modified and is not saved.
#pragma once

#include "app/analysis/ChartModel.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <vector>
#include <wx/docview.h>

// Hands out chart ids: 0, 1, 2, ... for the charts of one run of the
// program.
class CChartIdCounter
{
public:
    int Next() { return m_nNext++; }

private:
    int m_nNext = 0;
};

class CChartDoc : public wxDocument
{
    wxDECLARE_DYNAMIC_CLASS(CChartDoc);

public:
    // How the view scales a point's values into the chart.
    enum EScaleMode : int
    {
        ScaleRelative = 0,     // the point's largest value reaches the top
        ScaleLogarithmic = 1,  // ln(x + 1) against the divisor
        ScalePeakHold = 2,     // against a full scale that follows the peaks
        ScaleFixed = 3,        // against the divisor, clipped to the top
    };

    // A chart without an id of the program's counter (-1).
    CChartDoc() : CChartDoc(-1) {}
    explicit CChartDoc(int chartId);

    void SetLegend(int index, const CString& text);
    // The legend of a series; "" at or beyond the series count.
    CString GetLegend(int index) const;
    const CString* GetLegends() const { return m_strLegends.data(); }
    void SetSeriesCount(int count);
    int GetSeriesCount() const { return m_nSeriesCount; }
    void SetFullRedraw(int full) { m_bFullRedraw = full; }
    int GetFullRedraw() const { return m_bFullRedraw; }
    void SetMaximum(WORD maximum) { m_nMaximum = maximum; }
    WORD GetMaximum() const { return m_nMaximum; }
    int GetChartId() const { return m_nChartId; }
    // The largest value of the series at point p, at least 0.
    int64_t GetMaxAtPoint(int p) const;

    // The values of point p scaled into a chart whose vertical scale runs
    // from bottom to top, one per series (seriesCount of them, at most
    // twelve), each truncated toward zero. The peak-hold mode moves this
    // chart's full scale (the divisor) and its decay count.
    std::vector<int64_t> ScalePoint(int p, double top, double bottom, int seriesCount);
    // Updates in a row that the peak-hold full scale has waited to shrink.
    int GetDecayCount() const { return m_nDecayCount; }

    // Nothing is stored or read: a chart lives only while its window is
    // open.
    bool IsModified() const override { return false; }
    void Modify(bool) override {}
    bool OnSaveDocument(const wxString&) override { return false; }

    // Written by the creator.
    std::array<CString, chart::kMaxSeries> m_strLegends;
    std::array<std::array<int64_t, chart::kPoints>, chart::kMaxSeries> m_values{};
    std::array<CString, chart::kPoints> m_strLabels;
    // The full scale of the logarithmic, peak-hold and fixed modes. 32
    // bits, so that the peak hold follows maxima above 65,535.
    DWORD m_nScaleDivisor = 0;
    int m_bFullRedraw = 0;
    int m_nSeriesCount = 0;
    int m_nScaleMode = ScaleRelative;
    WORD m_nMaximum = 100;

private:
    int m_nChartId;
    // Kept per chart, so that two peak-hold charts do not disturb each
    // other's decay.
    int m_nDecayCount = 0;
};
