#pragma once
class CCurveDoc;
struct SReportPlace;

class CMainFrame : public wxAuiMDIParentFrame
{
    void ShowReportBar(CCurveDoc* doc);
};

class CStatusPane final : public wxPanel
{
};
