/*
 * Status bar with one pane per status entry. It divides its width anew on each size event and
 * shows texts that payloadpanes composes from the document and the selection. Until SetDocument
 * has supplied a document, ShowSelection and ShowCaptions leave the panes as they are.
 */
#include "payloadreport/PayLoadStatusBar.h"

#include "payloadreport/PayLoadStatusPanes.h"

CPayLoadStatusBar::CPayLoadStatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY, wxSTB_SHOW_TIPS)
{
    SetName("CPayLoadStatusBar");
    SetFieldsCount(static_cast<int>(payloadpanes::StatusEntries().size()));
    // Skip passes the event on, so that wxStatusBar's own size handling still runs.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        ResizePanes(e.GetSize().x);
        e.Skip();
    });
}

void CPayLoadStatusBar::ResizePanes(int width)
{
    // An empty result means no entries or no weights; the current widths then stay.
    const std::vector<int> widths = payloadpanes::PaneWidths(payloadpanes::StatusEntries(), width);
    if (!widths.empty())
        SetStatusWidths(static_cast<int>(widths.size()), widths.data());
}

void CPayLoadStatusBar::showTexts(const std::vector<std::string>& texts)
{
    // Texts beyond the last field are dropped, and fields beyond the last text keep what they
    // show.
    for (size_t i = 0; i < texts.size() && static_cast<int>(i) < GetFieldsCount(); ++i)
        SetStatusText(wxString::FromUTF8(texts[i]), static_cast<int>(i));
}

void CPayLoadStatusBar::ShowSelection(const CPayLoadDrawItem& start, const CPayLoadDrawItem& end, int startOffset,
                                      int endOffset, unsigned long long length)
{
    if (m_pDoc)
        showTexts(payloadpanes::SelectionTexts(payloadpanes::StatusEntries(), *m_pDoc, start, end, startOffset,
                                               endOffset, length));
}

void CPayLoadStatusBar::ShowCaptions()
{
    if (m_pDoc)
        showTexts(payloadpanes::CaptionTexts(payloadpanes::StatusEntries(), *m_pDoc));
}

std::string CPayLoadStatusBar::GetPaneText(int pane) const
{
    return std::string(GetStatusText(pane).utf8_str());
}
