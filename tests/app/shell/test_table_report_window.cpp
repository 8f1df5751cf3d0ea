// A table report as the user meets it: a golden file opened through File >
// Open (the ".rpt" routed by its content), the window's picture read back,
// real clicks on the scroll bars moving the tables while the header table
// and the row labels stay, the texts drawn as the toolkit draws them, and
// File > Save As writing the same bytes.
#include "app/model/ViewerFont.h"
#include "app/reports/ReportPainter.h"
#include "app/reports/ReportsDoc.h"
#include "app/reports/ui/ReportSurfaceDC.h"
#include "app/reports/ui/ReportsView.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"
#include "tests/app/reports/ReportFileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/scrolbar.h>

namespace {

namespace fs = std::filesystem;
using namespace reporttest;
using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

constexpr DWORD kHeaderFill = 0xC0C0FF;  // the header's cells, light red
constexpr int kColumns = 20;
constexpr int kRows = 150;

// A header table (a fixed "Name" cell and twenty column titles on light
// red), then 150 tables of one row: a fixed label and twenty values.
Bytes ReportFile()
{
    auto row = [](const std::string& label, DWORD fill, const std::string& prefix) {
        Bytes cells = Cell(10, 1, label, 1, 0, fill);
        for (int c = 1; c <= kColumns; ++c)
            cells = Concat({cells, Cell(8, 1, prefix + std::to_string(c), 0, 0, fill)});
        return Concat({Le32(1), Int(1), Int(kColumns + 1), cells});
    };
    Bytes tables = row("Name", kHeaderFill, "Col ");
    for (int r = 1; r <= kRows; ++r)
        tables = Concat({tables, row("Row " + std::to_string(r), 0xE6FFFF, std::to_string(r) + ".")});
    return Concat({Header(), Le32(1), PageSetup(), Int(0), Int(1), Int(-1), Int(-1), Int(0), Int(0), Int(kRows + 1),
                   tables});
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A band of an image, as its bytes.
std::string Band(const wxImage& image, const wxRect& band)
{
    const wxImage part = image.GetSubImage(band);
    if (!part.IsOk())
        return std::string();
    const unsigned char* data = part.GetData();
    return std::string(data, data + static_cast<size_t>(part.GetWidth()) * part.GetHeight() * 3);
}

size_t PixelsOf(const wxImage& image, unsigned char r, unsigned char g, unsigned char b)
{
    size_t n = 0;
    const unsigned char* p = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
        n += p[0] == r && p[1] == g && p[2] == b;
    return n;
}

class TableReportWindow : public testsupport::CScriptedShellTest
{
protected:
    std::vector<CReportsDoc*> Reports() const
    {
        std::vector<CReportsDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* report = dynamic_cast<CReportsDoc*>(doc))
                found.push_back(report);
        return found;
    }
    // The view once its picture is drawn and shown.
    CReportsView* OpenedView()
    {
        CReportsView* view = nullptr;
        PumpUntil([&] {
            const auto reports = Reports();
            view = reports.size() == 1 ? dynamic_cast<CReportsView*>(reports[0]->GetFirstView()) : nullptr;
            return view && view->GetArea() && view->GetArea()->IsShownOnScreen() && view->GetPicture().IsOk() &&
                   view->GetArea()->GetClientSize().y > 200;
        });
        PumpFor(300);
        return view;
    }
    wxImage Shown(CReportsView* view)
    {
        PumpFor(200);
        return testsupport::CaptureScreen(view->GetArea()->GetScreenRect());
    }
    // A real click on a bar just below (right of) its thumb.
    static void ClickPastThumb(wxScrollBar* bar)
    {
        const wxRect r = bar->GetScreenRect();
        const int length = bar->IsVertical() ? r.height : r.width;
        const int thumbEnd = length * (bar->GetThumbPosition() + bar->GetThumbSize()) / bar->GetRange();
        if (bar->IsVertical())
            testsupport::ClickAtScreen(wxPoint(r.x + r.width / 2, r.y + thumbEnd + 4));
        else
            testsupport::ClickAtScreen(wxPoint(r.x + thumbEnd + 4, r.y + r.height / 2));
    }
};

TEST_F(TableReportWindow, AReportFileOpensScrollsUnderItsHeaderAndIsSavedAsItWas)
{
    const fs::path folder = m_home->Root() / "reports";
    fs::create_directories(folder);
    const fs::path file = folder / "run.rpt";
    std::ofstream(file, std::ios::binary) << AsString(ReportFile());

    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CReportsView* view = OpenedView();
    ASSERT_NE(view, nullptr) << (boxes->Count() ? boxes->Last().text : "no report window");
    CReportsDoc* doc = view->GetReportsDoc();
    EXPECT_EQ(doc->GetTableSet().GetTableCount(), kRows + 1);
    EXPECT_EQ(m_app->GetApplication()->FindReportDocument(doc->GetReportId()), doc);
    EXPECT_EQ(m_app->GetApplication()->FindReportDocument(doc->GetReportId() + 1), nullptr);

    // The header's light red and the rows' light yellow are drawn, and the
    // texts in black.
    const int cw = view->GetCharWidth();
    const int ch = view->GetCharHeight();
    ASSERT_GT(cw, 3);
    ASSERT_GT(ch, 8);
    const wxImage before = Shown(view);
    testsupport::SaveWindowCapture(view->GetArea(), "table-report.png");
    const wxRect headerBand(0, 0, before.GetWidth(), ch);
    EXPECT_GT(PixelsOf(before.GetSubImage(headerBand), 0xFF, 0xC0, 0xC0), 1000u) << "the header's fill";
    EXPECT_GT(PixelsOf(before, 0xFF, 0xFF, 0xE6), 10000u) << "the rows' fill";
    EXPECT_GT(PixelsOf(before, 0, 0, 0), 500u) << "outlines and texts";
    const int bandWidth = std::min(before.GetWidth(), (10 + 8 * kColumns) * cw);
    auto band = [&](int row) { return wxRect(0, row * ch, bandWidth, ch); };

    // A click on the vertical bar below its thumb: the rows move up by the
    // bar's new position, the header stays.
    wxScrollBar* vbar = view->GetVScrollBar();
    ASSERT_EQ(vbar->GetThumbPosition(), 0);
    const int rowsShown = before.GetHeight() / ch;
    ASSERT_EQ(vbar->GetRange(), kRows + 1) << "positions 0 to the rows below the header";
    ASSERT_EQ(vbar->GetThumbSize(), rowsShown - 1);
    ClickPastThumb(vbar);
    ASSERT_TRUE(PumpUntil([&] { return vbar->GetThumbPosition() > 0; }));
    PumpFor(300);
    const int moved = vbar->GetThumbPosition();
    ASSERT_LT(moved + 2, rowsShown);
    const wxImage down = Shown(view);
    testsupport::SaveWindowCapture(view->GetArea(), "table-report-down.png");
    EXPECT_EQ(Band(down, band(0)), Band(before, band(0))) << "the header stays";
    EXPECT_EQ(Band(down, band(1)), Band(before, band(1 + moved))) << "the row " << moved << " rows down is on top";
    EXPECT_EQ(Band(down, band(rowsShown - 2 - moved)), Band(before, band(rowsShown - 2)));
    EXPECT_NE(Band(down, band(1)), Band(before, band(1)));

    // A click on the horizontal bar right of its thumb: the values move
    // left by the bar's new position, the fixed labels stay.
    wxScrollBar* hbar = view->GetHScrollBar();
    ASSERT_EQ(hbar->GetThumbPosition(), 0);
    const int columnsShown = before.GetWidth() / cw;
    ClickPastThumb(hbar);
    ASSERT_TRUE(PumpUntil([&] { return hbar->GetThumbPosition() > 0; }));
    PumpFor(300);
    const int q = hbar->GetThumbPosition();
    const wxImage right = Shown(view);
    testsupport::SaveWindowCapture(view->GetArea(), "table-report-right.png");
    const int height = std::min(rowsShown, 10) * ch;
    const wxRect labels(0, 0, 10 * cw, height);
    EXPECT_EQ(Band(right, labels), Band(down, labels)) << "the row labels stay";
    // The first value that stood whole right of the cut one, and two more.
    int column = 10;
    while (column < q + 18)
        column += 8;
    ASSERT_LE(column + 24, columnsShown) << "scrolled by " << q;
    EXPECT_EQ(Band(right, wxRect((column - q) * cw, 0, 24 * cw, height)), Band(down, wxRect(column * cw, 0, 24 * cw, height)))
        << "the values moved " << q << " columns";
    EXPECT_NE(Band(right, wxRect(10 * cw, 0, 24 * cw, height)), Band(down, wxRect(10 * cw, 0, 24 * cw, height)));

    // File > Save As writes the file the report was read from, with what
    // the view keeps in it: the report's size in the page setup's extent
    // and the tables it shows.
    const CReportTableSet& set = doc->GetTableSet();
    EXPECT_EQ(doc->GetTotalWidth(), 10 + 8 * kColumns);
    EXPECT_EQ(doc->GetTotalHeight(), kRows + 1);
    Bytes expected = ReportFile();
    auto patch = [&](size_t offset, int value) {
        const Bytes word = Int(value);
        std::copy(word.begin(), word.end(), expected.begin() + static_cast<long>(offset));
    };
    patch(208 + 4 + 8, doc->GetTotalWidth());
    patch(208 + 4 + 12, doc->GetTotalHeight());
    patch(208 + 4 + 44 + 16, set.m_nFirstVisible);
    patch(208 + 4 + 44 + 20, set.m_nLastVisible);
    EXPECT_GT(set.m_nFirstVisible, 1);
    const fs::path copy = folder / "copy.rpt";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "copy.rpt"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save As..."}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(copy); })) << (boxes->Count() ? boxes->Last().text : "");
    PumpFor(200);
    EXPECT_TRUE(ReadAll(copy) == AsString(expected)) << "the saved file differs from the one opened";
    EXPECT_EQ(doc->GetPathName().str(), copy.string());
    EXPECT_EQ(boxes->Count(), 0u) << (boxes->Count() ? boxes->Last().text : "");
}

// The window draws its texts through the texts it keeps laid out: what it
// shows, after a scroll and after a second one back, is, band by band, the
// picture the painter draws with the toolkit's own text drawing.
TEST_F(TableReportWindow, TheTextsDrawnAreThoseOfTheToolkitsOwnDrawing)
{
    const fs::path file = m_home->Root() / "texts.rpt";
    std::ofstream(file, std::ios::binary) << AsString(ReportFile());
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CReportsView* view = OpenedView();
    ASSERT_NE(view, nullptr);
    CReportsDoc* doc = view->GetReportsDoc();
    CReportTableSet& set = doc->GetTableSet();
    const int ch = view->GetCharHeight();
    // The same tables drawn with the toolkit's text drawing, as the window
    // has laid them out now.
    auto reference = [&] {
        const wxSize size = view->GetArea()->GetClientSize();
        wxBitmap picture(size.x, size.y);
        {
            wxMemoryDC dc(picture);
            CViewerFont font;
            font.SetLogFont(doc->GetPageSetup().m_font);
            dc.SetFont(font.GetFont());
            dc.SetBackground(wxBrush(CDCReportSurface::Colour(doc->GetPageSetup().m_backgroundColour)));
            dc.Clear();
            CDCReportSurface surface(dc);
            CReportPainter painter;
            painter.DrawPage(surface, set, set.m_nFirstVisible, set.m_nLastVisible, view->GetRowUnit(), false);
        }
        return picture.ConvertToImage();
    };
    auto expectSameBands = [&](const char* when) {
        const wxImage shown = Shown(view);
        const wxImage drawn = reference();
        ASSERT_EQ(shown.GetSize(), drawn.GetSize()) << when;
        for (int row = 0; (row + 1) * ch <= shown.GetHeight(); ++row) {
            const wxRect band(0, row * ch, shown.GetWidth(), ch);
            EXPECT_TRUE(Band(shown, band) == Band(drawn, band)) << when << ": row band " << row;
        }
    };
    // The screen is read once it shows the whole picture (or the limit
    // passed); the bands then tell what differs.
    auto showsTheDrawing = [&] {
        const wxImage shown = Shown(view);
        const wxImage drawn = reference();
        return shown.GetSize() == drawn.GetSize() &&
               Band(shown, wxRect(wxPoint(0, 0), shown.GetSize())) == Band(drawn, wxRect(wxPoint(0, 0), drawn.GetSize()));
    };
    PumpUntil(showsTheDrawing, 5000);
    expectSameBands("opened");
    wxScrollBar* vbar = view->GetVScrollBar();
    ClickPastThumb(vbar);
    ASSERT_TRUE(PumpUntil([&] { return vbar->GetThumbPosition() > 0; }, 3000));
    PumpUntil(showsTheDrawing, 5000);
    expectSameBands("a page down");
    wxScrollBar* hbar = view->GetHScrollBar();
    ClickPastThumb(hbar);
    ASSERT_TRUE(PumpUntil([&] { return hbar->GetThumbPosition() > 0; }, 3000));
    PumpUntil(showsTheDrawing, 5000);
    expectSameBands("scrolled right, the cut cells' texts clipped");
}

// A producer's new report (the report template, no file) closes the report
// open before it and takes the next id; the program finds it by that id.
TEST_F(TableReportWindow, ANewReportClosesTheOneBefore)
{
    COstrelvaDocManager* docs = m_app->GetDocManager();
    auto* first =
        dynamic_cast<CReportsDoc*>(docs->OpenWithTemplate(ostrelva::TemplateReport, wxString(), wxDOC_NEW));
    ASSERT_NE(first, nullptr);
    const int firstId = first->GetReportId();
    EXPECT_EQ(m_app->GetApplication()->FindReportDocument(firstId), first);
    auto* second =
        dynamic_cast<CReportsDoc*>(docs->OpenWithTemplate(ostrelva::TemplateReport, wxString(), wxDOC_NEW));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetReportId(), firstId + 1);
    PumpFor(200);
    EXPECT_EQ(Reports(), std::vector<CReportsDoc*>{second});
    EXPECT_EQ(m_app->GetApplication()->FindReportDocument(firstId), nullptr);
    EXPECT_EQ(m_app->GetApplication()->FindReportDocument(firstId + 1), second);
    EXPECT_EQ(boxes->Count(), 0u);
}

// A damaged report is refused by name and opens no window.
TEST_F(TableReportWindow, FileOpenRefusesADamagedReport)
{
    const fs::path file = m_home->Root() / "damaged.rpt";
    Bytes bytes = ReportFile();
    bytes.resize(bytes.size() - 40);
    std::ofstream(file, std::ios::binary) << AsString(bytes);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() > 0; }, 60000));
    EXPECT_NE(boxes->Last().text.find(file.string()), std::string::npos) << boxes->Last().text;
    PumpFor(200);
    EXPECT_TRUE(Reports().empty());
}

} // namespace
