// CPayLoadStatusBar: the status panes at the bottom of a payload report
// window, one per entry of payloadpanes::StatusEntries, their widths by the
// entries' weights.
#pragma once

#include "payloadreport/PayLoadDataWriter.h"

#include <string>

#include <wx/statusbr.h>

class CTallyraDoc;

class CPayLoadStatusBar : public wxStatusBar, public IPayLoadSelectionSink
{
public:
    explicit CPayLoadStatusBar(wxWindow* parent);

    void SetDocument(const CTallyraDoc* doc) { m_pDoc = doc; }
    // Lays the panes out over width.
    void ResizePanes(int width);
    void ShowSelection(const CPayLoadDrawItem& start, const CPayLoadDrawItem& end, int startOffset, int endOffset,
                       unsigned long long length) override;
    void ShowCaptions() override;
    std::string GetPaneText(int pane) const;

private:
    void showTexts(const std::vector<std::string>& texts);

    const CTallyraDoc* m_pDoc = nullptr;
};
