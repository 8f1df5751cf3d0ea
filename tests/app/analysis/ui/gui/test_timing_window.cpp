// The timing-analyzer window as a user meets it: opened from View > Timing
// Analyzer File and from File > Open, it draws the capture as a timing
// diagram (read back from the screen); its zoom bar, scroll bars, wheel,
// repeat buttons and option buttons are used with real clicks and drags;
// File > Save As writes the document's bytes again.
#include "app/analysis/TADocument.h"
#include "app/analysis/ui/TAControlBar.h"
#include "app/analysis/ui/TAFileDoc.h"
#include "app/analysis/ui/TAView.h"
#include "app/controls/CommandIds.h"
#include "app/controls/ScrollBarEx.h"
#include "app/shell/DocManager.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/RealInput.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// A capture of 800 full-speed samples: D+ a square wave of period 4 (two
// high, two low), D- its inverse, the trigger at sample 400, and four bus
// events of 200 samples each.
bool writeTimingSquareWave(const fs::path& path)
{
    CTADoc doc;
    CTAExtractedData& data = doc.GetExtractedData();
    for (int i = 0; i < 100; ++i) {
        data.AddSample(CTAExtractedData::LineDPlus, 0x33);
        data.AddSample(CTAExtractedData::LineDMinus, 0xCC);
        data.AddSample(CTAExtractedData::LineRcv, 0x33);
    }
    data.AddSamplingStretch(799, CTAExtractedData::SpeedFull);
    data.AddDeviceSpeedStretch(799, CTAExtractedData::SpeedFull);
    data.AddEvent(199, CTAEvent::Idle);
    data.AddEvent(399, CTAEvent::Reset);
    data.AddEvent(599, CTAEvent::Idle);
    data.AddEvent(799, CTAEvent::Suspend);
    data.SetSampleCount(800);
    data.SetTrigger(400);
    data.SetDisplayInfo(0, 800, 400);
    data.SetTimeScale(1.0);
    CFile file;
    if (!file.Open(path.string().c_str(), CFile::modeCreate | CFile::modeWrite))
        return false;
    CArchive ar(&file, CArchive::store);
    doc.Serialize(ar);
    ar.Close();
    file.Close();
    return true;
}

std::string readTimingBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TimingWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        testsupport::CTraceShellTest::SetUp();
        // The window shows with the configuration's defaults, whatever an
        // earlier test left in the program's settings.
        CTAViewerConfig& config = m_app->GetApplication()->GetSettings().GetTAViewerConfig();
        config = CTAViewerConfig();
        config.SetColumnWidth(60);
        config.SetZoomMode(0);
        config.SetOption(CTAViewerConfig::OptionShowGrid, 0);
        config.SetDefaultColors();
    }

    CTAViewerConfig& Config() { return m_app->GetApplication()->GetSettings().GetTAViewerConfig(); }

    // The timing view of the open document, once its window is on screen
    // and painted.
    CTAView* ShownView()
    {
        CTAView* view = nullptr;
        PumpUntil(
            [&] {
                for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                    if (auto* v = dynamic_cast<CTAView*>(doc->GetFirstView()))
                        view = v;
                return view && view->GetDiagram() && view->GetDiagram()->IsShownOnScreen() &&
                       view->GetVisibleColumns() > 3;
            },
            10000);
        if (view)
            PumpFor(300);
        return view;
    }

    // What the diagram window shows, painted afresh.
    static wxImage Picture(CTAView* view)
    {
        view->GetDiagram()->Refresh();
        view->GetDiagram()->Update();
        PumpFor(150);
        return testsupport::CaptureScreen(view->GetDiagram()->GetScreenRect());
    }

    static bool IsColour(const wxImage& image, int x, int y, const wxColour& colour)
    {
        return x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() && image.GetRed(x, y) == colour.Red() &&
               image.GetGreen(x, y) == colour.Green() && image.GetBlue(x, y) == colour.Blue();
    }
    // Pixels of a colour inside a rectangle of the picture.
    static int CountIn(const wxImage& image, const CRect& r, const wxColour& colour)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += IsColour(image, x, y, colour);
        return n;
    }
    // Pixels of dark text inside a rectangle.
    static int CountDark(const wxImage& image, const CRect& r)
    {
        int n = 0;
        for (int y = std::max(static_cast<int>(r.top), 0); y < std::min(static_cast<int>(r.bottom), image.GetHeight()); ++y)
            for (int x = std::max(static_cast<int>(r.left), 0); x < std::min(static_cast<int>(r.right), image.GetWidth()); ++x)
                n += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 200;
        return n;
    }
    // A signal's row across the visible sample columns.
    static CRect RowStrip(CTAView* view, int signal, int lastColumn)
    {
        const int row = RowOf(view, signal);
        const CRect a = Cell(view, row, view->GetFirstDataColumn()), b = Cell(view, row, lastColumn);
        return CRect(a.left, a.top, b.right, b.bottom);
    }
    wxColour ConfigColour(int number)
    {
        const COLORREF c = Config().GetColour(number - 1);
        return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
    }

    // The table row of a displayed signal.
    static int RowOf(CTAView* view, int signal)
    {
        const int position = view->GetDisplayer().FindDisplayed(signal);
        return position < 0 ? -1 : view->GetFirstDataRow() + position - view->GetScrollPosition(wxVERTICAL);
    }

    static CRect Cell(CTAView* view, int row, int column)
    {
        CRect cell;
        view->GetDrawingTable().GetCellRect(cell, row, column);
        return cell;
    }

    // Opens a timing file through File > Open.
    CTAView* OpenThroughFileOpen(const fs::path& file)
    {
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
        EXPECT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
        return ShownView();
    }

    static void ClickAt(wxWindow* window, const wxPoint& client)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(client));
        PumpFor(60);
        sim.MouseClick();
        PumpFor(150);
    }
};

TEST_F(TimingWindow, TheShippedDemonstrationOpensFromTheViewMenuAndShowsItsSignals)
{
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    const fs::path shipped = fs::path(resources ? resources : "resources") / "SystemData/Simulation/Timing1.tas";
    const fs::path file = m_home->Root() / "Timing1.tas";
    ASSERT_TRUE(fs::copy_file(shipped, file));

    platform::ScriptedMessageBoxes boxes;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Timing Analyzer File"}));
    CTAView* view = ShownView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(boxes.Count(), 0u);

    // Both cursors start on the trigger cursor, in the middle of the view.
    const int t = view->GetTriggerCursor();
    EXPECT_EQ(view->GetXCursor(), t);
    EXPECT_EQ(view->GetYCursor(), t);
    const int firstColumn = view->GetFirstDataColumn();
    const int tColumn = t - view->GetScrollPosition(wxHORIZONTAL) + firstColumn;
    ASSERT_GE(tColumn, firstColumn);
    ASSERT_LT(tColumn, firstColumn + view->GetVisibleColumns() - 1);
    EXPECT_EQ(view->GetControlBar()->GetDistanceText(CTAControlBar::ID_XT), "0 Clocks");

    const wxImage image = Picture(view);
    testsupport::SaveWindowCapture(view->GetFrame(), "timing-window-demo.png");
    // The T cursor's red line runs down through the signal rows, one pixel
    // right of the X cursor's black one.
    const CRect marker = Cell(view, 1, tColumn);
    const int below = Cell(view, RowOf(view, CTASampleDisplayer::SignalDMinus), tColumn).top + 2;
    EXPECT_TRUE(IsColour(image, tarules::CursorLineX(tarules::CursorT, marker.left), below, wxColour(255, 0, 0)));
    EXPECT_TRUE(IsColour(image, tarules::CursorLineX(tarules::CursorX, marker.left), below, wxColour(0, 0, 0)));
    EXPECT_TRUE(IsColour(image, tarules::CursorLineX(tarules::CursorY, marker.left), below, wxColour(0, 255, 0)));

    // D+ is drawn in its colour across its row; the line states in the
    // colours of J and K.
    const int last = firstColumn + view->GetVisibleColumns() - 1;
    EXPECT_GT(CountIn(image, RowStrip(view, CTASampleDisplayer::SignalDPlus, last), ConfigColour(34)), 100);
    EXPECT_GT(CountIn(image, RowStrip(view, CTASampleDisplayer::SignalLineStatus, last), ConfigColour(15)), 50);
    EXPECT_GT(CountIn(image, RowStrip(view, CTASampleDisplayer::SignalLineStatus, last), ConfigColour(16)), 50);
    // The time axis carries the numbers: dark text in the trigger's cell.
    const CRect axis = Cell(view, 0, tColumn);
    EXPECT_GT(CountDark(image, CRect(axis.left + 2, axis.top, axis.left + 20, axis.bottom - 1)), 5);
}

TEST_F(TimingWindow, ASquareWaveOpensFromFileOpenIsDrawnAsItsLevelsAndSavesItsOwnBytes)
{
    const fs::path file = m_home->Root() / "square.tas";
    ASSERT_TRUE(writeTimingSquareWave(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);

    const wxImage image = Picture(view);
    const wxColour dplus = ConfigColour(34);
    const int row = RowOf(view, CTASampleDisplayer::SignalDPlus);
    const int firstColumn = view->GetFirstDataColumn();
    int checked = 0;
    for (int c = firstColumn; c < firstColumn + view->GetVisibleColumns() - 1; ++c) {
        const int position = c - firstColumn + view->GetScrollPosition(wxHORIZONTAL);
        const bool high = position % 4 < 2;
        const CRect cell = Cell(view, row, c);
        const int mid = (cell.left + cell.right) / 2;
        SCOPED_TRACE(testing::Message() << "position " << position);
        EXPECT_EQ(IsColour(image, mid, cell.top + 4, dplus), high);
        EXPECT_EQ(IsColour(image, mid, cell.bottom - 4, dplus), !high);
        ++checked;
    }
    EXPECT_GE(checked, 5);
    // The bus events are bands in their colours: Reset up to the trigger,
    // Idle after it.
    const int lastVisible = firstColumn + view->GetVisibleColumns() - 1;
    EXPECT_GT(CountIn(image, RowStrip(view, CTASampleDisplayer::SignalEvents, lastVisible), ConfigColour(22)), 20);
    EXPECT_GT(CountIn(image, RowStrip(view, CTASampleDisplayer::SignalEvents, lastVisible), ConfigColour(20)), 20);
    testsupport::SaveWindowCapture(view->GetFrame(), "timing-window-square-wave.png");
    // The axis counts from the trigger cursor: 0 at it, -1 one before.
    EXPECT_EQ(tarules::AxisNumber(view->GetTriggerCursor(), 1, 400), 0);

    // Save As writes the same bytes.
    const fs::path copy = m_home->Root() / "copy.tas";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, m_home->Root().string(), "copy.tas"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save As..."}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(copy) && fs::file_size(copy) == fs::file_size(file); }, 10000));
    EXPECT_EQ(readTimingBytes(copy), readTimingBytes(file));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TimingWindow, ADamagedFileIsRefusedAndLeavesNoWindow)
{
    const fs::path file = m_home->Root() / "damaged.tas";
    std::ofstream(file, std::ios::binary) << "not a timing capture";
    platform::ScriptedMessageBoxes boxes;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() > 0; }, 10000));
    EXPECT_EQ(boxes.Last().text, "Failed to open document.");
    PumpFor(200);
    EXPECT_EQ(m_app->GetDocManager()->GetDocuments().GetCount(), 0u);

    // A file that claims the longest capture with no samples opens and
    // draws; nothing is sized by the length it claims.
    const fs::path claims = m_home->Root() / "claims.tas";
    {
        CTADoc doc;
        doc.GetExtractedData().SetDisplayInfo(0, INT_MAX, INT_MIN);
        CFile out;
        ASSERT_TRUE(out.Open(claims.string().c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&out, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    CTAView* view = OpenThroughFileOpen(claims);
    ASSERT_NE(view, nullptr);
    const wxImage image = Picture(view);
    EXPECT_GT(image.GetWidth(), 100);
    EXPECT_EQ(view->GetControlBar()->GetZoomBar()->GetScrollInfo().minimum, INT_MAX / 620);
}

TEST_F(TimingWindow, TheZoomBarScrollBarsAndWheelMoveTheDiagram)
{
    const fs::path file = m_home->Root() / "zoom.tas";
    ASSERT_TRUE(writeTimingSquareWave(file));
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);

    // The wheel: two notches towards the user scroll two columns right.
    const int before = view->GetScrollPosition(wxHORIZONTAL);
    const wxRect diagram = view->GetDiagram()->GetScreenRect();
    ASSERT_TRUE(testsupport::WheelAt(diagram.GetPosition() + wxPoint(diagram.width / 2, diagram.height / 2), -2));
    ASSERT_TRUE(PumpUntil([&] { return view->GetScrollPosition(wxHORIZONTAL) != before; }));
    PumpFor(100);
    EXPECT_EQ(view->GetScrollPosition(wxHORIZONTAL), before + 2);

    // A click in the horizontal bar's trough right of its thumb scrolls on.
    CScrollBarEx* horizontal = view->GetHorzScrollDlg()->GetBar();
    const int scrolled = view->GetScrollPosition(wxHORIZONTAL);
    ClickAt(horizontal, wxPoint(horizontal->GetClientSize().x - 4, horizontal->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return view->GetScrollPosition(wxHORIZONTAL) > scrolled; }));
    EXPECT_EQ(view->GetScrollPosition(wxHORIZONTAL), horizontal->GetScrollPos());

    // A drag of the zoom bar's thumb to the right widens the columns: the
    // width follows the thumb (N = 800 / 620 = 1).
    CScrollBarEx* zoom = view->GetControlBar()->GetZoomBar();
    const scrollbarex::SScrollInfo& info = zoom->GetScrollInfo();
    EXPECT_EQ(info.minimum, 1);
    EXPECT_EQ(zoom->GetScrollPos(), 1 + 60 - 1);
    const int width = zoom->GetClientSize().x;
    const double span = info.maximum - info.minimum + 1;
    const int thumbX = static_cast<int>((zoom->GetScrollPos() - info.minimum + info.page / 2.0) / span * width);
    const int columnsBefore = view->GetVisibleColumns();
    wxUIActionSimulator sim;
    sim.MouseMove(zoom->ClientToScreen(wxPoint(thumbX, zoom->GetClientSize().y / 2)));
    PumpFor(80);
    sim.MouseDown();
    PumpFor(80);
    for (int dx = 5; dx <= 40; dx += 5) {
        sim.MouseMove(zoom->ClientToScreen(wxPoint(thumbX + dx, zoom->GetClientSize().y / 2)));
        PumpFor(40);
    }
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return Config().GetColumnWidth() > 60; }));
    PumpFor(100);
    EXPECT_EQ(Config().GetColumnWidth(), zoom->GetScrollPos() - 1 + 1);
    EXPECT_EQ(view->GetDisplayer().GetSamplesPerColumn(), 1);
    EXPECT_LT(view->GetVisibleColumns(), columnsBefore);
    // Zoomed about the X cursor: it stays in view.
    const int xColumn = view->GetXCursor() - view->GetScrollPosition(wxHORIZONTAL);
    EXPECT_GE(xColumn, 0);
    EXPECT_LT(xColumn, view->GetVisibleColumns());

    // The zoom bar's context menu shows the zoom mode's radio mark.
    Config().SetZoomMode(tarules::ZoomBetweenXY);
    bool marked = false, others = true;
    testsupport::UseDropDownMenu(
        zoom, wxPoint(zoom->GetClientSize().x / 2, zoom->GetClientSize().y / 2),
        [&](wxMenu* menu) -> std::vector<int> {
            if (!menu)
                return {};
            marked = menu->IsChecked(commandids::WxId(CTAControlBar::kZoomCommands[tarules::ZoomBetweenXY]));
            others = menu->IsChecked(commandids::WxId(CTAControlBar::kZoomCommands[tarules::ZoomAboutX]));
            return {WXK_ESCAPE};
        },
        wxMOUSE_BTN_RIGHT, view->GetControlBar());
    EXPECT_TRUE(marked);
    EXPECT_FALSE(others);
}

TEST_F(TimingWindow, AHeldSampleButtonRepeatsAndTheOptionButtonsChangeTheDrawing)
{
    const fs::path file = m_home->Root() / "buttons.tas";
    ASSERT_TRUE(writeTimingSquareWave(file));
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    CTAControlBar* bar = view->GetControlBar();

    // Next Sample held: once at the press, then at every tick of its timer
    // (fired here); the interval halves after three; the release's click
    // does not step again.
    CTARepeatButton* next = bar->GetNextSample();
    const int x = view->GetXCursor();
    wxUIActionSimulator sim;
    sim.MouseMove(next->ClientToScreen(wxPoint(next->GetClientSize().x / 2, next->GetClientSize().y / 2)));
    PumpFor(80);
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return view->GetXCursor() == x + 1; }));
    EXPECT_TRUE(next->GetTimer().IsRunning());
    EXPECT_EQ(next->GetTimer().GetInterval(), 300);
    for (int i = 0; i < 3; ++i)
        next->GetTimer().Notify();
    EXPECT_EQ(view->GetXCursor(), x + 4);
    EXPECT_EQ(next->GetTimer().GetInterval(), 150);
    sim.MouseUp();
    PumpFor(300);
    EXPECT_FALSE(next->GetTimer().IsRunning());
    EXPECT_EQ(view->GetXCursor(), x + 4);
    EXPECT_EQ(bar->GetDistanceText(CTAControlBar::ID_XT), "4 Clocks");

    // The values button hides the value column: the sample columns start
    // at the marker column after the names.
    ASSERT_EQ(view->GetFirstDataColumn(), 3);
    const wxImage withValues = Picture(view);
    wxWindow* values = bar->FindWindow(CTAControlBar::ID_VALUES);
    ClickAt(values, wxPoint(values->GetClientSize().x / 2, values->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return view->GetFirstDataColumn() == 2; }));
    const wxImage withoutValues = Picture(view);
    // Where the value column stood, the data area's white now shows.
    const int y = Cell(view, RowOf(view, CTASampleDisplayer::SignalDPlus), 0).top + 8;
    EXPECT_FALSE(IsColour(withValues, 150, y, *wxWHITE));
    EXPECT_TRUE(IsColour(withoutValues, 150, y, *wxWHITE));

    // The grid button draws light grey grid lines.
    const CRect area(Cell(view, 2, 2).left, Cell(view, 2, 2).top, view->GetDiagram()->GetClientSize().x - 20,
                     view->GetDiagram()->GetClientSize().y - 20);
    const int greyBefore = CountIn(withoutValues, area, wxColour(192, 192, 192));
    wxWindow* grid = bar->FindWindow(CTAControlBar::ID_GRID);
    ClickAt(grid, wxPoint(grid->GetClientSize().x / 2, grid->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return Config().GetOption(CTAViewerConfig::OptionShowGrid) == 1; }));
    EXPECT_GT(CountIn(Picture(view), area, wxColour(192, 192, 192)), greyBefore + 200);

    // X|Y: the sample buttons now move the Y cursor.
    wxWindow* xy = bar->FindWindow(CTAControlBar::ID_XY_SWITCH);
    ClickAt(xy, wxPoint(xy->GetClientSize().x / 2, xy->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return Config().GetOption(CTAViewerConfig::OptionWorkingCursor) == 0; }));
    const int yCursor = view->GetYCursor();
    sim.MouseMove(next->ClientToScreen(wxPoint(next->GetClientSize().x / 2, next->GetClientSize().y / 2)));
    PumpFor(60);
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return view->GetYCursor() == yCursor + 1; }));
    sim.MouseUp();
    PumpFor(200);
    EXPECT_EQ(view->GetYCursor(), yCursor + 1);
    EXPECT_EQ(view->GetXCursor(), x + 4);
    EXPECT_TRUE(view->GetTADocument()->IsModified());
    // Closing would ask to save the changed options; the user drops them.
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    CloseFrame();
    EXPECT_EQ(boxes.Count(), 1u);
}

} // namespace
