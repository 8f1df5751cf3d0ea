// The timing view's printing: File > Print shows what the selection means
// for a while, then the print dialog; the diagram is cut into pages of
// signal rows and sample columns (TAPrinting.h), each drawn as the screen
// draws it under a header with the maker, the product and the date and a
// footer with the page number.
#include "app/analysis/ui/TAFileDoc.h"
#include "app/analysis/ui/TAPrintDialog.h"
#include "app/analysis/ui/TAView.h"
#include "app/analysis/TAViewRules.h"
#include "app/controls/CommandIds.h"
#include "app/controls/WaitPopupDlg.h"
#include "platform/MessageBox.h"
#include "platform/wx/MenuPlaces.h"

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/print.h>

#include <algorithm>
#include <climits>

namespace {

// The diagram is laid out in screen pixels, 96 to the inch on paper.
constexpr int kPrintScreenPpi = 96;
// The header's and the footer's bands, in screen pixels.
constexpr int kPrintHeaderBand = 28;
constexpr int kPrintFooterBand = 22;

wxFont printHeaderFont()
{
    return wxFont(wxFontInfo(8).Family(wxFONTFAMILY_TELETYPE).FaceName("Liberation Mono"));
}

} // namespace

class CTAView::CPrintout : public wxPrintout
{
public:
    explicit CPrintout(CTAView& view) : wxPrintout("Timing Analyzer"), m_view(view) {}

    void SetDialog(CTAPrintDialog* dialog) { m_pDialog = dialog; }

    void OnPreparePrinting() override
    {
        const bool selection = m_pDialog && m_pDialog->IsSelection();
        const wxSize usable = usableSize();
        m_pages = m_view.Paginate(usable.x, usable.y, selection);
        if (m_pages.empty())
            AfxMessageBox(taprint::kNothingFits, MB_OK | MB_ICONEXCLAMATION);
    }

    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override
    {
        const int count = static_cast<int>(m_pages.size());
        *minPage = count > 0 ? 1 : 0;
        *maxPage = count;
        *fromPage = count > 0 ? 1 : 0;
        *toPage = count;
    }

    bool HasPage(int page) override { return page >= 1 && page <= static_cast<int>(m_pages.size()); }

    bool OnBeginDocument(int startPage, int endPage) override
    {
        m_nFromPage = startPage;
        return wxPrintout::OnBeginDocument(startPage, endPage);
    }

    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc || !HasPage(page))
            return false;
        const double scale = deviceScale();
        dc->SetUserScale(scale, scale);
        dc->SetDeviceOrigin(0, 0);
        const wxSize usable = usableSize();
        const int left = marginPixels();
        const int right = left + usable.x;
        // The header: the maker, the product in the middle, the date at
        // the right.
        dc->SetFont(printHeaderFont());
        dc->SetTextForeground(*wxBLACK);
        dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const int top = marginPixels();
        dc->DrawText(taprint::kMaker, left, top);
        const wxSize product = dc->GetTextExtent(taprint::kProduct);
        dc->DrawText(taprint::kProduct, left + (usable.x - product.x) / 2, top);
        const wxString date = wxDateTime::Now().Format("%b %d, %Y");
        dc->DrawText(date, right - dc->GetTextExtent(date).x, top);

        // The diagram drawn on the printer's own resolution: lines and
        // texts, not a picture of the screen.
        m_view.DrawPage(*dc, m_pages[static_cast<size_t>(page - 1)], wxPoint(left, top + kPrintHeaderBand));
        dc->SetUserScale(scale, scale);
        dc->SetLogicalOrigin(0, 0);
        dc->SetFont(printHeaderFont());
        dc->SetTextForeground(*wxBLACK);
        dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

        const wxString number = taprint::PageText(page, m_nFromPage);
        const wxSize numberSize = dc->GetTextExtent(number);
        dc->DrawText(number, right - numberSize.x, top + kPrintHeaderBand + usable.y + kPrintFooterBand - numberSize.y);
        return true;
    }

private:
    // Device units a screen pixel takes on the page.
    double deviceScale() const
    {
        int ppiX = 0, ppiY = 0;
        GetPPIPrinter(&ppiX, &ppiY);
        if (ppiX <= 0)
            ppiX = 72;
        double scale = static_cast<double>(ppiX) / kPrintScreenPpi;
        // A preview's or a test's DC may be smaller than the page.
        int pageW = 0, pageH = 0, dcW = 0, dcH = 0;
        GetPageSizePixels(&pageW, &pageH);
        if (GetDC())
            GetDC()->GetSize(&dcW, &dcH);
        if (pageW > 0 && dcW > 0)
            scale *= static_cast<double>(dcW) / pageW;
        return scale;
    }
    int marginPixels() const { return kPrintScreenPpi / 2; }
    // The page less its margins, the header and the footer, in screen
    // pixels.
    wxSize usableSize() const
    {
        int pageW = 0, pageH = 0;
        GetPageSizePixels(&pageW, &pageH);
        int ppiX = 0, ppiY = 0;
        GetPPIPrinter(&ppiX, &ppiY);
        if (ppiX <= 0 || ppiY <= 0)
            ppiX = ppiY = 72;
        const int width = static_cast<int>(static_cast<long long>(pageW) * kPrintScreenPpi / ppiX);
        const int height = static_cast<int>(static_cast<long long>(pageH) * kPrintScreenPpi / ppiY);
        return wxSize(std::max(width - 2 * marginPixels(), 0),
                      std::max(height - 2 * marginPixels() - kPrintHeaderBand - kPrintFooterBand, 0));
    }

    CTAView& m_view;
    CTAPrintDialog* m_pDialog = nullptr;
    std::vector<taprint::SPage> m_pages;
    int m_nFromPage = 1;
};

std::vector<taprint::SPage> CTAView::Paginate(int usableWidth, int usableHeight, bool selection) const
{
    taprint::SLayout layout;
    const int firstRow = GetFirstDataRow();
    const int firstColumn = GetFirstDataColumn();
    CRect heading;
    m_layoutTable.GetCellRect(heading, firstRow - 1, firstColumn - 1);
    layout.headingRight = heading.right - m_layoutTable.GetOriginX();
    layout.headingBottom = heading.bottom - m_layoutTable.GetOriginY();
    const CTASampleDisplayer& display = GetDisplayer();
    for (int i = 0; i < display.GetDisplayedCount(); ++i)
        layout.rowHeights.push_back(m_layoutTable.GetRowHeight(firstRow + i));
    layout.columnCount = sampleColumns();
    const int width = std::max(GetConfig().GetColumnWidth(), 1);
    layout.columnWidth = [width](int) { return width; };
    layout.usableWidth = usableWidth;
    layout.usableHeight = usableHeight;
    if (selection) {
        const taprint::SColumns columns = taprint::SelectionColumns(m_nXCursor, m_nYCursor, samplesPerColumn());
        layout.selection = true;
        layout.selectionFirst = columns.first;
        layout.selectionLast = columns.last;
    }
    return taprint::Paginate(layout);
}

wxSize CTAView::pageFrameSize(const taprint::SPage& page) const
{
    const int firstRow = GetFirstDataRow();
    const int firstColumn = GetFirstDataColumn();
    CRect heading;
    m_layoutTable.GetCellRect(heading, firstRow - 1, firstColumn - 1);
    int height = heading.bottom;
    for (int i = 0; i < page.signalCount; ++i)
        height += m_layoutTable.GetRowHeight(firstRow + page.firstSignal + i) + 1;
    const int width = heading.right + page.columnCount * (std::max(GetConfig().GetColumnWidth(), 1) + 1);
    return wxSize(width, height);
}

void CTAView::DrawPage(wxDC& dc, const taprint::SPage& page, const wxPoint& at)
{
    if (!m_bBarsReady)
        return;
    const wxSize size = pageFrameSize(page);
    // The page's rows and columns stand where the view's scroll positions
    // and visible cells put them; the screen's are put back after.
    const int horz = m_nHorz, vert = m_nVert, rows = m_nVisibleRows, columns = m_nVisibleColumns;
    m_nHorz = page.firstColumn;
    m_nVert = page.firstSignal;
    m_nVisibleRows = page.signalCount;
    m_nVisibleColumns = page.columnCount;
    m_bPrinting = true;
    // The frame's own coordinates in screen pixels, its top (below the
    // control bar's place) at the given point of the page; the caller's
    // scale turns them into the printer's units.
    const int top = tarules::kControlBarHeight;
    dc.SetLogicalOrigin(-at.x, top - at.y);
    dc.SetClippingRegion(0, top, size.x + 1, std::max(size.y - top + 1, 1));
    drawAll(dc, wxSize(size.x + tarules::kScrollBarSize + 2, size.y + tarules::kScrollBarSize + 2));
    dc.DestroyClippingRegion();
    dc.SetLogicalOrigin(0, 0);
    m_bPrinting = false;
    m_nHorz = horz;
    m_nVert = vert;
    m_nVisibleRows = rows;
    m_nVisibleColumns = columns;
    Redraw();
}

void CTAView::OnFilePrint()
{
    if (m_pPrintHint)
        m_pPrintHint->Destroy();
    auto* hint = new CWaitPopupDlg(GetFrame(), TRUE, taprint::kSelectionHint);
    m_pPrintHint = hint;
    hint->ShowAndPaint();
    m_printHintTimer.StartOnce(taprint::kHintMilliseconds);
}

void CTAView::PrintNow()
{
    m_printHintTimer.Stop();
    if (m_pPrintHint)
        m_pPrintHint->Hide();
    CTAPrintDialog dialog(GetFrame());
    CPrintout printout(*this);
    printout.SetDialog(&dialog);
    dialog.Print(printout);
    if (m_pPrintHint)
        m_pPrintHint->Destroy();
}

void CTAView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    wxView::OnActivateView(activate, activeView, deactiveView);
    installFileItems(activate);
    installGoToItems(activate);
}

void CTAView::installGoToItems(bool install)
{
    auto* frame = wxTheApp ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    wxMenu* edit = platform::wx::MenuTitled(frame ? frame->GetMenuBar() : nullptr, "&Edit");
    if (!edit)
        return;
    if (install && !m_pGoToItem) {
        auto* goTo = new wxMenu;
        for (const SGoToEntry& entry : kGoToEntries)
            goTo->Append(commandids::WxId(entry.command), entry.text);
        m_pGoToSeparator = edit->AppendSeparator();
        m_pGoToItem = edit->AppendSubMenu(goTo, "&Go To", "Move the view to a cursor or a sample");
    } else if (!install && m_pGoToItem) {
        for (wxMenuItem** item : {&m_pGoToItem, &m_pGoToSeparator}) {
            if (*item && edit->GetMenuItems().IndexOf(*item) != wxNOT_FOUND)
                edit->Destroy(*item);
            *item = nullptr;
        }
    }
}

void CTAView::installFileItems(bool install)
{
    auto* frame = wxTheApp ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    wxMenu* file = platform::wx::MenuTitled(frame ? frame->GetMenuBar() : nullptr, "&File");
    if (!file)
        return;
    if (install && !m_pPrintItem) {
        // Before the first separator (the recent files and Exit follow).
        size_t pos = platform::wx::FirstSeparator(*file);
        m_pFileSeparator = file->InsertSeparator(pos++);
        m_pPrintItem = file->Insert(pos++, wxID_PRINT, "&Print...\tCtrl+P", "Print the timing diagram");
        m_pPreviewItem = file->Insert(pos++, wxID_PREVIEW, "Print Pre&view", "Print preview");
    } else if (!install && m_pPrintItem) {
        for (wxMenuItem** item : {&m_pPrintItem, &m_pPreviewItem, &m_pFileSeparator}) {
            if (*item && file->GetMenuItems().IndexOf(*item) != wxNOT_FOUND)
                file->Destroy(*item);
            *item = nullptr;
        }
    }
}
