/*
 * Supplies the droop-specific parts that the curve window in CCurveView asks for through virtual
 * methods: command ids, bar, unit, information lines and print texts. Nothing is stored here; each
 * answer about the curve is worked out anew from the document, and the methods that need one cope
 * with its absence.
 */
#include "app/analysis/ui/VBusDroopCurveViewer.h"

#include "app/analysis/CurvePlot.h"
#include "app/analysis/ui/CurveDoc.h"
#include "app/analysis/ui/MeasureWindowHost.h"

wxIMPLEMENT_DYNAMIC_CLASS(CVBusDroopCurveViewer, CCurveView);

const CCurveView::SCommandIds& CVBusDroopCurveViewer::CommandIds() const
{
    // Static because the method returns a reference, which has to outlive the call.
    static const SCommandIds ids{ID_DROOP_ZOOM_IN,   ID_DROOP_ZOOM_OUT,  ID_DROOP_BEST_FIT, ID_DROOP_SHOW_CURSOR,
                                 ID_DROOP_SHOW_GRID, ID_DROOP_SHOW_INFO, ID_SAVE_AS_TEXT,   ID_DROOP_SAVE_AS_PCX};
    return ids;
}

int CVBusDroopCurveViewer::curveBar() const
{
    return curvebar::VBusDroop;
}

CString CVBusDroopCurveViewer::valueUnit() const
{
    const CCurveDoc* doc = GetCurveDocument();
    return doc ? doc->m_curve.m_strValueUnit : CString("v");
}

std::vector<CCurveView::SInfoLine> CVBusDroopCurveViewer::infoLines() const
{
    const CCurveDoc* doc = GetCurveDocument();
    if (!doc)
        return {};
    const curveplot::SDroopVerdict verdict = curveplot::DroopVerdict(doc->GetPeakToPeakDroop());
    // The lines are indexed up to 3 below without a size check, so DroopInfoLines must return at
    // least four.
    const std::vector<CString> lines = curveplot::DroopInfoLines(doc->m_curve, verdict, doc->GetDroopVoltageText());
    const wxColour verdictColour = verdict.pass ? wxColour(0, 255, 0) : wxColour(255, 0, 0);
    return {{lines[0], *wxWHITE}, {lines[1], *wxWHITE}, {lines[2], verdictColour}, {lines[3], *wxWHITE}};
}

std::vector<CString> CVBusDroopCurveViewer::printedResults() const
{
    const CCurveDoc* doc = GetCurveDocument();
    return doc ? curveplot::DroopPrintedResults(doc->m_curve, doc->GetDroopVoltageText()) : std::vector<CString>();
}

CString CVBusDroopCurveViewer::textHeading() const
{
    return curveplot::DroopTextHeading();
}
