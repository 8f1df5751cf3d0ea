// The inrush curve window as a user meets it: opened from View > Inrush
// Current File and from File > Open, it shows the "Inrush Current" bar with
// the verdict and draws the curve (read back from the screen); the bar's
// buttons, keys, a real drag of a rectangle and the context menu work on
// it; File > Save As Text, the context menu's Save as PCX (PCX or BMP by
// the name's extension) and printing write what the user then reads.
// Closing the last curve window hides the bar.
#include "app/analysis/CurvePlot.h"
#include "app/analysis/ui/CurveDoc.h"
#include "app/analysis/ui/CurveStrokes.h"
#include "app/analysis/ui/CurveView.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ShellCommands.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/PrintedPages.h"
#include "support/SystemPrintDialog.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"
#include "CurvePageChecks.h"

#include <gtest/gtest.h>

#include <wx/arrstr.h>
#include <wx/aui/auibar.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/prntbase.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// A curve of 2000 samples at 1 us: 0 for 100 samples, then a jump to
// 1.5 A decaying with 300 us, in 1 mA counts from 0 A.
bool writeInrushCurve(const fs::path& path)
{
    CCurveDoc doc;
    doc.m_curve.m_dValueScale = 0.001;
    doc.m_curve.m_dValueOffset = 0.0;
    doc.m_curve.m_dTimeStep = 1e-6;
    std::vector<int32_t> samples(2000, 0);
    for (size_t i = 100; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(1500 * std::exp(-(static_cast<double>(i) - 100) / 300.0));
    doc.m_curve.SetSamples(samples);
    return doc.OnSaveDocument(path.string().c_str()) != FALSE;
}

// A curve of these raw samples at 1 us, 1 mA a count from 0 A.
bool writeCurveWindowSamples(const fs::path& path, const std::vector<int32_t>& samples)
{
    CCurveDoc doc;
    doc.m_curve.m_dValueScale = 0.001;
    doc.m_curve.m_dValueOffset = 0.0;
    doc.m_curve.m_dTimeStep = 1e-6;
    doc.m_curve.SetSamples(samples);
    return doc.OnSaveDocument(path.string().c_str()) != FALSE;
}

std::string readCurveWindowFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CurveWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        m_file = m_home->Root() / "inrush.irc";
        ASSERT_TRUE(writeInrushCurve(m_file));
    }

    // The curve views open now.
    std::vector<CCurveView*> Views()
    {
        std::vector<CCurveView*> views;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* v = dynamic_cast<CCurveView*>(doc->GetFirstView()))
                views.push_back(v);
        return views;
    }

    // The curve view once its window is on screen and painted.
    CCurveView* ShownView(size_t count = 1)
    {
        CCurveView* view = nullptr;
        PumpUntil(
            [&] {
                const std::vector<CCurveView*> views = Views();
                view = views.size() == count ? views.back() : nullptr;
                return view && view->GetCanvas() && view->GetCanvas()->IsShownOnScreen() &&
                       view->GetPlotRect().Width() > 300;
            });
        if (view)
            PumpFor(300);
        return view;
    }

    CCurveView* OpenFromViewMenu()
    {
        testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, m_file.string()); });
        EXPECT_TRUE(ChooseMenu(m_frame, {"View", "Inrush Current File"}));
        return ShownView();
    }

    wxAuiToolBar* Bar() { return m_frame->GetBar(mainframe::InrushBar); }
    wxString BarText(int id)
    {
        auto* box = dynamic_cast<wxTextCtrl*>(Bar()->FindWindow(id));
        return box ? box->GetValue() : wxString("<none>");
    }

    // What the canvas shows, painted afresh.
    static wxImage Picture(CCurveView* view)
    {
        wxWindow* canvas = view->GetCanvas();
        canvas->Refresh();
        canvas->Update();
        PumpFor(200);
        return testsupport::CaptureScreen(wxRect(canvas->ClientToScreen(wxPoint(0, 0)), canvas->GetClientSize()));
    }
    static bool Is(const wxImage& image, int x, int y, const wxColour& c)
    {
        return x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() && image.GetRed(x, y) == c.Red() &&
               image.GetGreen(x, y) == c.Green() && image.GetBlue(x, y) == c.Blue();
    }
    static int Count(const wxImage& image, const CRect& r, const wxColour& c)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Is(image, x, y, c);
        return n;
    }

    // Pixels of the dotted grid's grey (its dots are blended).
    static int Greys(const wxImage& image, const CRect& r)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const int g = image.GetGreen(x, y);
                n += image.GetRed(x, y) == g && image.GetBlue(x, y) == g && g >= 40 && g <= 200;
            }
        return n;
    }
    // A button of the bar as the toolbar sends it to the frame.
    // A real click on the bar's button.
    void Tool(int command) { EXPECT_TRUE(testsupport::ClickTool(Bar(), shellcmd::WxId(command))) << command; }

    // Where a sample of the curve lands in the canvas.
    static wxPoint PointOf(CCurveView* view, int index)
    {
        const curveplot::SWindow& w = view->GetPlotWindow();
        const CRect plot = view->GetPlotRect();
        const CCurveData& curve = view->GetCurveDocument()->m_curve;
        return wxPoint(curveplot::XOf(w, plot, index), curveplot::YOf(w, plot, curve.GetSample(index)));
    }

    void Key(CCurveView* view, int key, int modifiers = wxMOD_NONE)
    {
        view->GetCanvas()->SetFocus();
        PumpFor(50);
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        PumpFor(200);
    }

    fs::path m_file;
};

TEST_F(CurveWindow, TheViewMenuShowsTheCurveTheBarAndTheVerdict)
{
    platform::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(m_frame->IsBarShown(mainframe::InrushBar));
    CCurveView* view = OpenFromViewMenu();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::InrushBar));

    // The charge: 1.4 A above the baseline decaying with 300 us is far
    // more than the limits allow, so the verdict fails.
    const wxString verdict = BarText(CCurveView::IDC_VERDICT);
    EXPECT_TRUE(verdict.StartsWith("In Rush Failur.")) << verdict;
    EXPECT_TRUE(verdict.EndsWith(" (Fail)")) << verdict;

    // The whole curve, the cursor on the peak.
    const curveplot::SWindow& w = view->GetPlotWindow();
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.last, 1999);
    EXPECT_EQ(w.cursor, 100);
    EXPECT_EQ(w.valueMax, 1650);

    const wxImage image = Picture(view);
    testsupport::SaveWindowCapture(view->GetFrame(), "curve-window.png");
    const CRect plot = view->GetPlotRect();
    // The curve in green along its samples: the flat start, points on the
    // decay.
    int onCurve = 0;
    for (int i : {20, 60, 300, 600, 1000, 1500}) {
        const wxPoint p = PointOf(view, i);
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
            near = near || Is(image, p.x, p.y + dy, CCurveView::kCurve);
        onCurve += near;
    }
    EXPECT_GE(onCurve, 4);
    EXPECT_GT(Count(image, plot, CCurveView::kCurve), 300);
    // The crosshair through the peak: a white column and row.
    const wxPoint peak = PointOf(view, 100);
    EXPECT_TRUE(Is(image, peak.x, plot.top + 5, CCurveView::kCursor));
    EXPECT_TRUE(Is(image, plot.right - 20, peak.y, CCurveView::kCursor));
    // The dotted grey grid; the information box starts hidden.
    EXPECT_GT(Greys(image, plot), 50);
    EXPECT_EQ(Count(image, curveplot::InfoBoxArea(CRect(0, 0, image.GetWidth(), image.GetHeight())),
                    wxColour(230, 230, 230)),
              0);
}

// The window's curve drawn through the DC, line by line and point by
// point: what the window's own stroke drawing (straight to cairo, the
// points filled at the end) must give pixel for pixel.
class CurveWindowPointByPoint : public curveplot::IStrokeSink
{
public:
    explicit CurveWindowPointByPoint(wxDC& dc) : m_dc(dc) {}
    void MoveTo(int x, int y) override
    {
        m_x = x;
        m_y = y;
    }
    void LineTo(int x, int y) override
    {
        if (x != m_x || y != m_y)
            m_dc.DrawLine(m_x, m_y, x, y);
        m_dc.DrawPoint(x, y);
        m_x = x;
        m_y = y;
    }

private:
    wxDC& m_dc;
    int m_x = 0;
    int m_y = 0;
};

wxImage curveWindowStrokes(const CCurveData& curve, const curveplot::SWindow& window, const CRect& client,
                           bool windowsOwn)
{
    const CRect plot = curveplot::PlotRect(client);
    wxBitmap bitmap(client.Width(), client.Height(), 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(CCurveView::kBackground));
        dc.Clear();
        dc.SetClippingRegion(plot.left, plot.top, plot.Width() + 1, plot.Height() + 1);
        dc.SetPen(wxPen(CCurveView::kCurve, 1));
        if (windowsOwn) {
            CCurveDcStrokes strokes(dc);
            curveplot::PlotCurve(curve, window, plot, strokes);
            strokes.Finish();
        } else {
            CurveWindowPointByPoint strokes(dc);
            curveplot::PlotCurve(curve, window, plot, strokes);
        }
        // Drawn after the curve, as the grid is: the curve is all down
        // before it, and the DC's pen is its own again.
        dc.SetPen(wxPen(CCurveView::kGrid, 1));
        dc.DrawLine(plot.left, plot.top + plot.Height() / 2, plot.right, plot.top + plot.Height() / 2);
    }
    return bitmap.ConvertToImage();
}

// The window's stroke drawing leaves the picture as the DC draws it: the
// curve of the window (zoomed in too) and a noisy capture of 50,000
// samples.
TEST_F(CurveWindow, TheWindowsStrokeDrawingGivesTheDcsOwnPixels)
{
    CCurveView* view = OpenFromViewMenu();
    ASSERT_NE(view, nullptr);
    CCurveData noisy;
    std::vector<int32_t> samples(50000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int32_t>(40 + 1000 * std::exp(-static_cast<double>(i) / 5000.0) + (i * 7919 % 13));
    noisy.SetSamples(samples);
    curveplot::SWindow zoomed = view->GetPlotWindow();
    zoomed.first = 80;
    zoomed.last = 400;
    struct Case
    {
        const char* name;
        const CCurveData& curve;
        curveplot::SWindow window;
    } cases[] = {
        {"the window's curve", view->GetCurveDocument()->m_curve, view->GetPlotWindow()},
        {"zoomed in", view->GetCurveDocument()->m_curve, zoomed},
        {"50,000 samples", noisy, curveplot::InitialWindow(noisy)},
    };
    const CRect client(0, 0, 1061, 440);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxImage expected = curveWindowStrokes(c.curve, c.window, client, false);
        const wxImage drawn = curveWindowStrokes(c.curve, c.window, client, true);
        int curvePixels = 0;
        int differing = 0;
        for (int y = 0; y < client.Height(); ++y)
            for (int x = 0; x < client.Width(); ++x) {
                curvePixels += Is(expected, x, y, CCurveView::kCurve);
                differing += expected.GetRed(x, y) != drawn.GetRed(x, y) ||
                             expected.GetGreen(x, y) != drawn.GetGreen(x, y) ||
                             expected.GetBlue(x, y) != drawn.GetBlue(x, y);
            }
        EXPECT_GT(curvePixels, 300);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(CurveWindow, FileOpenShowsASecondWindowAndTheBarGoesWithTheLast)
{
    platform::ScriptedMessageBoxes boxes;
    ASSERT_NE(OpenFromViewMenu(), nullptr);
    const fs::path second = m_home->Root() / "second.irc";
    fs::copy_file(m_file, second);
    testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, second.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CCurveView* view = ShownView(2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_GT(Count(Picture(view), view->GetPlotRect(), CCurveView::kCurve), 300);

    // Closing one window keeps the bar, closing the last hides it.
    std::vector<CCurveView*> views = Views();
    ASSERT_EQ(views.size(), 2u);
    views[0]->GetFrame()->Close();
    ASSERT_TRUE(PumpUntil([&] { return Views().size() == 1; }));
    EXPECT_TRUE(m_frame->IsBarShown(mainframe::InrushBar));
    Views()[0]->GetFrame()->Close();
    ASSERT_TRUE(PumpUntil([&] { return Views().empty(); }));
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->IsBarShown(mainframe::InrushBar); }));
}

TEST_F(CurveWindow, ADamagedFileIsRefusedNamingIt)
{
    std::string bytes = readCurveWindowFile(m_file);
    bytes.resize(260);
    std::ofstream(m_file, std::ios::binary | std::ios::trunc) << bytes;
    platform::ScriptedMessageBoxes boxes;
    testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, m_file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Inrush Current File"}));
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() > 0; }));
    PumpFor(300);
    EXPECT_NE(boxes.Last().text.find(m_file.string()), std::string::npos) << boxes.Last().text;
    EXPECT_TRUE(Views().empty());
    EXPECT_FALSE(m_frame->IsBarShown(mainframe::InrushBar));
}

TEST_F(CurveWindow, BarButtonsAndKeysZoomToggleAndMoveTheCursor)
{
    CCurveView* view = OpenFromViewMenu();
    ASSERT_NE(view, nullptr);
    // Zoom In centres on the cursor (sample 100): a quarter of the window.
    Tool(CCurveView::ID_ZOOM_IN);
    EXPECT_EQ(view->GetPlotWindow().first, 0);
    EXPECT_EQ(view->GetPlotWindow().last, 100 + 1999 / 8);
    Tool(CCurveView::ID_BEST_FIT);
    EXPECT_EQ(view->GetPlotWindow().last, 1999);

    // Grids and Cursor buttons take the grid and the crosshair away.
    Tool(CCurveView::ID_SHOW_GRID);
    Tool(CCurveView::ID_SHOW_CURSOR);
    wxImage image = Picture(view);
    EXPECT_FALSE(view->IsGridShown());
    EXPECT_FALSE(view->IsCursorShown());
    EXPECT_EQ(Greys(image, view->GetPlotRect()), 0);
    EXPECT_EQ(Count(image, view->GetPlotRect(), CCurveView::kCursor), 0);

    // Info shows the box with its frame.
    Tool(CCurveView::ID_SHOW_INFO);
    image = Picture(view);
    EXPECT_TRUE(view->IsInfoShown());
    EXPECT_GT(Count(image, curveplot::InfoBoxArea(CRect(0, 0, image.GetWidth(), image.GetHeight())),
                    wxColour(230, 230, 230)),
              100);

    // Keys: Ctrl+R hides the box, Ctrl+U brings the cursor back, Ctrl+G
    // the grid, Ctrl+= zooms in, Ctrl+- out, Ctrl+B fits.
    Key(view, 'r', wxMOD_CONTROL);
    EXPECT_FALSE(view->IsInfoShown());
    Key(view, 'u', wxMOD_CONTROL);
    EXPECT_TRUE(view->IsCursorShown());
    Key(view, 'g', wxMOD_CONTROL);
    EXPECT_TRUE(view->IsGridShown());
    Key(view, '=', wxMOD_CONTROL);
    EXPECT_EQ(view->GetPlotWindow().last, 100 + 1999 / 8);
    Key(view, '-', wxMOD_CONTROL);
    EXPECT_EQ(view->GetPlotWindow().last, 100 + 3 * (100 + 1999 / 8) / 2);
    Key(view, 'b', wxMOD_CONTROL);
    EXPECT_EQ(view->GetPlotWindow().last, 1999);

    // The arrows move the cursor by one sample and write the read-outs.
    Key(view, WXK_RIGHT);
    EXPECT_EQ(view->GetPlotWindow().cursor, 101);
    EXPECT_EQ(BarText(CCurveView::IDC_READOUT_X), " X : 101.000 us");
    EXPECT_TRUE(BarText(CCurveView::IDC_READOUT_Y).StartsWith(" Y : ")) << BarText(CCurveView::IDC_READOUT_Y);
    Key(view, WXK_LEFT);
    Key(view, WXK_LEFT);
    EXPECT_EQ(view->GetPlotWindow().cursor, 99);
    // Without the cursor the arrows scroll a zoomed window by ten.
    Key(view, 'u', wxMOD_CONTROL);
    Key(view, '=', wxMOD_CONTROL);
    const int first = view->GetPlotWindow().first;
    Key(view, WXK_RIGHT);
    EXPECT_EQ(view->GetPlotWindow().first, first + 10);
}

// The bar's three switches stand pressed while the crosshair, the grid and
// the information box are shown.
TEST_F(CurveWindow, TheBarsSwitchesArePressedWhileWhatTheySwitchIsShown)
{
    CCurveView* view = OpenFromViewMenu();
    ASSERT_NE(view, nullptr);
    struct Case
    {
        int command;
        bool shownAtFirst;
        bool (CCurveView::*shown)() const;
    };
    const Case cases[] = {
        {CCurveView::ID_SHOW_CURSOR, true, &CCurveView::IsCursorShown},
        {CCurveView::ID_SHOW_GRID, true, &CCurveView::IsGridShown},
        {CCurveView::ID_SHOW_INFO, false, &CCurveView::IsInfoShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const int id = shellcmd::WxId(c.command);
        EXPECT_TRUE(PumpUntil([&] { return Bar()->GetToolToggled(id) == c.shownAtFirst; }));
        Tool(c.command);
        EXPECT_EQ((view->*c.shown)(), !c.shownAtFirst);
        EXPECT_TRUE(PumpUntil([&] { return Bar()->GetToolToggled(id) == !c.shownAtFirst; }));
        Tool(c.command);
        EXPECT_EQ((view->*c.shown)(), c.shownAtFirst);
        EXPECT_TRUE(PumpUntil([&] { return Bar()->GetToolToggled(id) == c.shownAtFirst; }));
    }
}

// The verdict box shows the verdict and the compliance text as two lines,
// each whole: no line-break glyph in one line, nothing cut at the box's
// right edge (its pixels read back: ink in two bands, none at the edge).
TEST_F(CurveWindow, TheVerdictBoxShowsBothLinesWhole)
{
    CCurveView* view = OpenFromViewMenu();
    ASSERT_NE(view, nullptr);
    auto* box = dynamic_cast<wxTextCtrl*>(Bar()->FindWindow(CCurveView::IDC_VERDICT));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsMultiLine());
    ASSERT_EQ(box->GetNumberOfLines(), 2);
    EXPECT_EQ(box->GetLineText(0), "In Rush Failur. ");
    const wxString second = box->GetLineText(1);
    EXPECT_EQ(second, "Absolute measured maximum is 42.680000 guC. (Fail)");
    // Every verdict's lines fit the box.
    for (const CString& text : curveplot::BarVerdictTexts())
        for (const wxString& line : wxSplit(platform::wx::ToWx(text), '\n', '\0'))
            EXPECT_LT(box->GetTextExtent(line).GetWidth(), box->GetClientSize().GetWidth() - 4) << line;

    box->Refresh();
    box->Update();
    PumpFor(200);
    const wxImage image = testsupport::CaptureScreen(box->GetScreenRect());
    testsupport::SaveWindowCapture(m_frame, "curve-verdict-box.png");
    const int inset = 4;
    auto inked = [&](int x, int y) {
        return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 110;
    };
    // The rows with ink, as bands.
    std::vector<std::pair<int, int>> bands;
    int rightmost = 0;
    for (int y = inset; y < image.GetHeight() - inset; ++y) {
        bool any = false;
        for (int x = inset; x < image.GetWidth() - inset; ++x)
            if (inked(x, y)) {
                any = true;
                rightmost = std::max(rightmost, x);
            }
        if (any && (bands.empty() || bands.back().second != y - 1))
            bands.push_back({y, y});
        else if (any)
            bands.back().second = y;
    }
    EXPECT_EQ(bands.size(), 2u) << "two lines of text";
    EXPECT_LT(rightmost, image.GetWidth() - 2 * inset) << "the longer line ends inside the box";
}

// The read-out boxes are shared by the curve windows: switching to another
// window (a click on its tab) shows that window's cursor.
TEST_F(CurveWindow, TheReadOutsFollowTheActiveWindow)
{
    CCurveView* first = OpenFromViewMenu();
    ASSERT_NE(first, nullptr);
    const fs::path other = m_home->Root() / "other.irc";
    fs::copy_file(m_file, other);
    testsupport::WhenFileChooserOpen([&](GtkWidget* c) { testsupport::AcceptFile(c, other.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CCurveView* second = ShownView(2);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    Key(second, WXK_RIGHT);
    Key(second, WXK_RIGHT);
    ASSERT_EQ(second->GetPlotWindow().cursor, 102);
    EXPECT_EQ(BarText(CCurveView::IDC_READOUT_X), " X : 102.000 us");

    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), first->GetFrame()));
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetActiveChild() == first->GetFrame(); }));
    EXPECT_TRUE(PumpUntil([&] { return BarText(CCurveView::IDC_READOUT_X) == " X : 100.000 us"; }))
        << BarText(CCurveView::IDC_READOUT_X);
    EXPECT_EQ(BarText(CCurveView::IDC_READOUT_Y),
              platform::wx::ToWx(curveplot::CursorYText(first->GetCurveDocument()->m_curve, 100)));
}

// Curves a stranger hands over, opened by File > Open: the value range
// takes the samples in without wrapping, the value axis' labels rise with
// the height, the curve is drawn, and a curve without a charge to judge is
// not judged a pass.
TEST_F(CurveWindow, AStrangersExtremeCurvesOpenWithSensibleRangesAndVerdicts)
{
    platform::ScriptedMessageBoxes boxes;
    struct Case
    {
        const char* name;
        std::vector<int32_t> samples;
        int valueMin;
        int valueMax;
        const char* verdict;
    };
    const Case cases[] = {
        {"near 2^31", {0, 5, INT_MAX - 1, 5, 0}, 0, INT_MAX, "In Rush Failur. \n"},
        {"down to INT_MIN", {100, INT_MIN, 100, 100}, 110 - INT_MAX, 110, "In Rush Pass. \n"},
        {"empty", {}, 0, 0, curveplot::kNoVerdictBar},
        {"one sample", {700}, 0, 770, curveplot::kNoVerdictBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_home->Root() / (std::string(c.name) + ".irc");
        ASSERT_TRUE(writeCurveWindowSamples(file, c.samples));
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
        ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
        CCurveView* view = ShownView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(boxes.Count(), 0u);
        const curveplot::SWindow& w = view->GetPlotWindow();
        EXPECT_EQ(w.valueMin, c.valueMin);
        EXPECT_EQ(w.valueMax, c.valueMax);
        EXPECT_TRUE(BarText(CCurveView::IDC_VERDICT).StartsWith(c.verdict)) << BarText(CCurveView::IDC_VERDICT);

        const CRect plot = view->GetPlotRect();
        const CCurveData& curve = view->GetCurveDocument()->m_curve;
        const std::vector<curveplot::STick> ticks = curveplot::ValueTicks(curve, w, plot);
        double below = curve.ValueOf(w.valueMin) * 1000 - 1;
        for (const curveplot::STick& tick : ticks) {
            const double value = std::strtod(tick.label.c_str(), nullptr);
            EXPECT_GE(value, below) << tick.label.str();
            EXPECT_LE(value, curve.ValueOf(w.valueMax) * 1000 + 1) << tick.label.str();
            below = value;
        }
        if (c.samples.size() >= 2) {
            EXPECT_FALSE(ticks.empty());
            // The curve's steep strokes are smoothed: green of any shade.
            const wxImage image = Picture(view);
            int green = 0;
            for (int y = plot.top; y < plot.bottom; ++y)
                for (int x = plot.left; x < plot.right; ++x)
                    green += image.GetGreen(x, y) > 60 && image.GetRed(x, y) < image.GetGreen(x, y) / 2 &&
                             image.GetBlue(x, y) < image.GetGreen(x, y) / 2;
            EXPECT_GT(green, plot.Height() / 2) << "the curve is drawn";
        }
        view->GetFrame()->Close();
        ASSERT_TRUE(PumpUntil([&] { return Views().empty(); }));
    }
}

TEST_F(CurveWindow, ADraggedRectangleBecomesTheWindowAndAClickMovesTheCursor)
{
    CCurveView* view = OpenFromViewMenu();
    ASSERT_NE(view, nullptr);
    const CRect plot = view->GetPlotRect();
    wxWindow* canvas = view->GetCanvas();
    const wxPoint from(plot.left + plot.Width() / 4, plot.top + plot.Height() / 5);
    const wxPoint to(plot.left + plot.Width() / 2, plot.top + 4 * plot.Height() / 5);
    curveplot::SWindow expected = view->GetPlotWindow();
    ASSERT_EQ(curveplot::ApplyRubberBand(expected, plot, CRect(from.x, from.y, to.x, to.y)),
              curveplot::EBand::Applied);
    const CCurveData& curve = view->GetCurveDocument()->m_curve;
    curveplot::MoveCursor(expected, curve, curveplot::SampleAtX(expected, plot, to.x));

    wxUIActionSimulator sim;
    sim.MouseMove(canvas->ClientToScreen(from));
    PumpFor(60);
    sim.MouseDown();
    PumpFor(60);
    for (int step = 1; step <= 4; ++step) {
        sim.MouseMove(canvas->ClientToScreen(from + (to - from) * step / 4));
        PumpFor(40);
    }
    sim.MouseUp();
    PumpFor(200);
    const curveplot::SWindow& w = view->GetPlotWindow();
    // The pointer's last pixel may differ by one from the one aimed at.
    EXPECT_NEAR(w.first, expected.first, 2);
    EXPECT_NEAR(w.last, expected.last, 2);
    EXPECT_NEAR(w.bottom, expected.bottom, 8);
    EXPECT_NEAR(w.top, expected.top, 8);
    EXPECT_NEAR(w.cursor, expected.cursor, 2);

    // A click moves the cursor to the sample under it.
    const wxPoint click(plot.left + plot.Width() / 3, plot.top + plot.Height() / 2);
    testsupport::ClickAtScreen(canvas->ClientToScreen(click));
    EXPECT_NEAR(view->GetPlotWindow().cursor, curveplot::SampleAtX(view->GetPlotWindow(), plot, click.x), 2);
    EXPECT_NEAR(view->GetPlotWindow().last, expected.last, 2);
}

TEST_F(CurveWindow, SaveAsTextWritesTheHeadingAndALinePerSample)
{
    CCurveView* view = OpenFromViewMenu();
    ASSERT_NE(view, nullptr);
    const fs::path out = m_home->Root() / "export.txt";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* c) { testsupport::AcceptName(c, m_home->Root().string(), "export.txt"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save As Text"}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(out); }));
    PumpFor(200);
    const std::string text = readCurveWindowFile(out);
    const std::string dashes(64, '-');
    const std::string heading = "Tarvenel  -  Ostrelva Software  Output File For Inrush : \r\n\r\n\r\n" + dashes +
                                "\r\n      Time (us)                             Current (mA)\r\n" + dashes + "\r\n";
    ASSERT_EQ(text.substr(0, heading.size()), heading);
    const std::string lines = text.substr(heading.size());
    size_t count = 0;
    for (size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at + 2))
        ++count;
    EXPECT_EQ(count, 2000u);
    // Sample 100 at 100 us, 1500 mA.
    EXPECT_NE(lines.find("    100.0000000" + std::string(28, ' ') + "1500.0000000  \r\n"), std::string::npos);

    // While the curve window is active the File menu offers printing.
    EXPECT_NE(testsupport::FindMenuPath(m_frame->GetMenuBar(), {"File", "Print..."}), nullptr);
    EXPECT_NE(testsupport::FindMenuPath(m_frame->GetMenuBar(), {"File", "Print Preview"}), nullptr);
}

TEST_F(CurveWindow, TheContextMenuSavesThePictureAsPcxOrBitmap)
{
    CCurveView* view = OpenFromViewMenu();
    ASSERT_NE(view, nullptr);
    wxWindow* canvas = view->GetCanvas();
    const CRect plot = view->GetPlotRect();
    const wxPoint at(plot.left + 40, plot.top + 40);
    struct Case
    {
        const char* name;
        bool pcx;
    };
    for (const Case c : {Case{"curve.PCX", true}, Case{"curve.bmp", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path out = m_home->Root() / c.name;
        testsupport::WhenFileChooserOpen(
            [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, m_home->Root().string(), c.name); });
        std::vector<wxString> labels;
        testsupport::UseDropDownMenu(
            canvas, at,
            [&](wxMenu* menu) -> std::vector<int> {
                if (!menu)
                    return {};
                for (wxMenuItem* item : menu->GetMenuItems())
                    labels.push_back(item->GetItemLabelText());
                EXPECT_NE(menu->FindItem(shellcmd::WxId(CCurveView::ID_SAVE_AS_PCX)), nullptr);
                // Down to the eighth entry, Save as PCX.
                return {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
            },
            wxMOUSE_BTN_RIGHT);
        EXPECT_EQ(labels, (std::vector<wxString>{"Zoom In", "Zoom Out", "Best Fit", "Show Cursor", "Show Grid",
                                                 "Show Info.", "Save As Text", "Save as PCX"}));
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(out) && fs::file_size(out) > 100; }));
        PumpFor(300);
        const std::string bytes = readCurveWindowFile(out);
        wxImage picture;
        if (c.pcx) {
            ASSERT_EQ(static_cast<unsigned char>(bytes[0]), 10u);  // PCX
            const fs::path ppm = m_home->Root() / "curve.ppm";
            const std::string command = "pcxtoppm '" + out.string() + "' > '" + ppm.string() + "' 2>/dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0);
            ASSERT_TRUE(picture.LoadFile(ppm.string(), wxBITMAP_TYPE_PNM));
        } else {
            ASSERT_EQ(bytes.substr(0, 2), "BM");
            ASSERT_TRUE(picture.LoadFile(out.string(), wxBITMAP_TYPE_BMP));
        }
        // The whole client area, with the curve in green in it.
        EXPECT_EQ(picture.GetSize(), canvas->GetClientSize());
        EXPECT_GT(Count(picture, plot, CCurveView::kCurve), 300);
        const wxPoint peak = PointOf(view, 100);
        EXPECT_TRUE(Is(picture, peak.x, plot.top + 5, CCurveView::kCursor));
    }
}

// File > Print, chosen with the mouse, goes through the system's print
// dialog (Print to File, PDF): one page with the heading, the curve in
// black between its axes and the four result lines. File > Print Preview
// shows that page too, its texts as large as on paper.
TEST_F(CurveWindow, PrintsTheHeadingTheCurveAndTheResults)
{
    CCurveView* view = OpenFromViewMenu();
    ASSERT_NE(view, nullptr);
    const CRect plot = view->GetPlotRect();
    const fs::path pdf = m_home->Root() / "curve.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    ASSERT_EQ(printed.pages, 1);
    const std::string text = printed.Text();
    for (const char* line : {"Tarvenel", "Ostrelva Software", "The Result is as Below :", "Area Under the Curve Is :",
                             "Inrush Failure.", "Minimum = 0 And Maximum = 1500"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    curvepage::ExpectCurvePage(printed.Page(1), plot, "printed");

    ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print Preview"}));
    wxPreviewFrame* preview = testsupport::ShownPreviewFrame();
    ASSERT_NE(preview, nullptr);
    curvepage::ExpectCurvePage(testsupport::ReadPreviewPage(preview), plot, "preview");
    EXPECT_TRUE(testsupport::ClosePreview(preview));
}

} // namespace
