// The timing-analyzer window as a user meets it: opened from View > Timing
// Analyzer File and from File > Open, it draws the capture as a timing
// diagram (read back from the screen); its zoom bar, scroll bars, wheel,
// repeat buttons and option buttons are used with real clicks and drags;
// File > Save As writes the document's bytes again. Navigation as a user
// does it: clicks in the sample columns move the cursors, a dragged name
// moves its row, the signal menu and the Delete and Insert keys edit the
// rows, the control bar's Go, Search and Setup Screen open their dialogs,
// F3 and F4 step through the matches.
#include "app/analysis/TAColours.h"
#include "app/analysis/TADocument.h"
#include "app/analysis/ui/TABookmarkDlg.h"
#include "app/analysis/ui/TAControlBar.h"
#include "app/analysis/ui/TASignalColorDlg.h"
#include "app/analysis/ui/TAFileDoc.h"
#include "app/analysis/ui/TASearchDlg.h"
#include "app/analysis/ui/TASignalDlgs.h"
#include "app/analysis/ui/TAView.h"
#include "app/shell/MainFrameBars.h"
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
#include "support/PrintedPages.h"
#include "support/SystemPrintDialog.h"
#include "support/RealInput.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/stattext.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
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

// 800 full-speed samples, the trigger at 400: an SOF packet at 100..139
// (its PID field at 108), Setup packets at 300..339 and 600..639 (PID
// fields at 308 and 608), EOPs, a Reset up to the trigger and Idle between.
bool writeTimingPackets(const fs::path& path)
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
    const struct
    {
        int end, code;
    } events[] = {{99, CTAEvent::Idle}, {139, 105}, {199, CTAEvent::EOP}, {299, CTAEvent::Idle},
                  {339, 113},           {399, CTAEvent::Reset}, {599, CTAEvent::Idle}, {639, 113},
                  {699, CTAEvent::EOP}, {799, CTAEvent::Idle}};
    for (const auto& e : events)
        data.AddEvent(e.end, static_cast<BYTE>(e.code));
    for (const auto& [start, pid] : {std::pair{100, 5}, std::pair{300, 13}, std::pair{600, 13}}) {
        CByteArray value;
        value.Add(static_cast<BYTE>(pid));
        data.AddPacketField(start, start + 7, CTAPacketField::FieldSynch);
        data.AddPacketField(start + 8, start + 15, CTAPacketField::FieldPid, &value);
    }
    data.SetSampleCount(800);
    data.SetTrigger(400);
    data.SetDisplayInfo(0, 800, 400);
    data.SetTimeScale(1.0);
    CTAReportData& report = doc.GetReportData();
    report.SetSpeed(CTAExtractedData::SpeedFull, 1);
    report.SetPid(5, 1);
    report.SetPid(13, 1);
    for (int e : {CTAEvent::Idle, CTAEvent::EOP, CTAEvent::Reset})
        report.SetEvent(e, 1);
    report.SetField(CTAPacketField::FieldSynch, 1);
    report.SetField(CTAPacketField::FieldPid, 1);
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
            });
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

    static CTAControlBar* bar(CTAView* view) { return view->GetControlBar(); }

    static void ClickAt(wxWindow* window, const wxPoint& client)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(client));
        PumpFor(60);
        sim.MouseClick();
        PumpFor(150);
    }
};

// The middle of a table cell, in the diagram's client coordinates.
wxPoint timingCellCentre(CTAView* view, int row, int column)
{
    CRect cell;
    view->GetDrawingTable().GetCellRect(cell, row, column);
    return wxPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

// The table column showing a display position (one sample per column).
int timingColumnOf(CTAView* view, int position)
{
    return position - view->GetScrollPosition(wxHORIZONTAL) + view->GetFirstDataColumn();
}

TEST_F(TimingWindow, ClicksInTheSampleColumnsMoveTheCursorsAndKeysMoveTheSelection)
{
    const fs::path file = m_home->Root() / "clicks.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    wxWindow* diagram = view->GetDiagram();
    const int first = view->GetFirstDataColumn();
    const int dplus = RowOf(view, CTASampleDisplayer::SignalDPlus);

    // A click in the D+ row, five columns in: X moves there, D+ is selected
    // and the X cursor's black line is drawn in that column.
    const int position = view->GetScrollPosition(wxHORIZONTAL) + 5;
    ClickAt(diagram, timingCellCentre(view, dplus, first + 5));
    ASSERT_TRUE(PumpUntil([&] { return view->GetXCursor() == position; }));
    EXPECT_EQ(view->GetSelected(), view->GetDisplayer().FindDisplayed(CTASampleDisplayer::SignalDPlus));
    const wxImage image = Picture(view);
    const CRect marker = Cell(view, 1, first + 5);
    const int below = Cell(view, RowOf(view, CTASampleDisplayer::SignalEvents), first + 5).top + 3;
    EXPECT_TRUE(IsColour(image, tarules::CursorLineX(tarules::CursorX, marker.left), below, wxColour(0, 0, 0)));
    EXPECT_EQ(bar(view)->GetDistanceText(CTAControlBar::ID_XT),
              wxString::Format("%d Clocks", position - view->GetTriggerCursor()));

    // In the time axis's row too.
    ClickAt(diagram, timingCellCentre(view, 0, first + 2));
    ASSERT_TRUE(PumpUntil([&] { return view->GetXCursor() == position - 3; }));

    // The right button moves Y and opens the signal menu, left with Escape.
    std::vector<wxString> entries;
    testsupport::UseDropDownMenu(
        diagram, timingCellCentre(view, dplus, first + 7),
        [&](wxMenu* menu) -> std::vector<int> {
            for (wxMenuItem* item : menu ? menu->GetMenuItems() : wxMenuItemList())
                entries.push_back(item->GetItemLabel());
            return {WXK_ESCAPE};
        },
        wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(view->GetYCursor(), position + 2);
    EXPECT_EQ(view->GetXCursor(), position - 3);
    EXPECT_EQ(entries, (std::vector<wxString>{"&Insert Signal", "&Delete Signal", "Insert &Blank Line", "Set New Bookmark"}));

    // Up and Down move the selection; Delete removes the selected row.
    wxUIActionSimulator sim;
    const int selected = view->GetSelected();
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return view->GetSelected() == selected + 1; }));
    sim.Char(WXK_UP);
    sim.Char(WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return view->GetSelected() == selected - 1; }));
    const int count = view->GetDisplayer().GetDisplayedCount();
    const int removed = view->GetDisplayer().GetDisplayedIndex(selected - 1);
    sim.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return view->GetDisplayer().GetDisplayedCount() == count - 1; }));
    EXPECT_FALSE(view->GetDisplayer().IsDisplayed(removed));

    // Insert offers the hidden signals; "BOOKMARK" goes in at the selection.
    std::vector<wxString> offered;
    ASSERT_TRUE(testsupport::WithModalDialog<CTAInsertSignalDlg>(
        [&](CTAInsertSignalDlg& dialog) {
            wxListBox* list = dialog.GetList();
            for (unsigned i = 0; i < list->GetCount(); ++i)
                offered.push_back(list->GetString(i));
            list->SetSelection(list->FindString("BOOKMARK"));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { sim.Char(WXK_INSERT); }));
    EXPECT_NE(std::find(offered.begin(), offered.end(), "BOOKMARK"), offered.end());
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "D+"), offered.end());
    ASSERT_TRUE(PumpUntil([&] { return view->GetDisplayer().GetDisplayedCount() == count; }));
    EXPECT_EQ(view->GetDisplayer().GetDisplayedIndex(view->GetSelected()), CTASampleDisplayer::SignalBookmark);

    // A held button past the data area's right edge scrolls by itself, ten
    // columns a tick of the 1 ms timer.
    const wxSize client = diagram->GetClientSize();
    sim.MouseMove(diagram->ClientToScreen(timingCellCentre(view, dplus, first + 3)));
    PumpFor(60);
    sim.MouseDown();
    PumpFor(100);
    sim.MouseMove(diagram->ClientToScreen(wxPoint(client.x - 5, timingCellCentre(view, dplus, first).y)));
    ASSERT_TRUE(PumpUntil([&] { return view->GetAutoScroll() == 2; }));
    // The timer runs while the button is held; one tick fired by hand.
    EXPECT_TRUE(view->GetScrollTimer().IsRunning());
    view->GetScrollTimer().Stop();
    const int before = view->GetScrollPosition(wxHORIZONTAL);
    view->GetScrollTimer().Notify();
    EXPECT_EQ(view->GetScrollPosition(wxHORIZONTAL), std::min(before + 10, view->GetScrollLimitOf(wxHORIZONTAL)));
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return view->GetAutoScroll() == 0; }));
    EXPECT_FALSE(view->GetScrollTimer().IsRunning());
    EXPECT_EQ(boxes.Count(), 0u);
    boxes.Answer(IDNO);
    CloseFrame();
}

TEST_F(TimingWindow, ADraggedNameMovesItsRowAndTheSignalMenuEditsTheRows)
{
    const fs::path file = m_home->Root() / "drag.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    wxWindow* diagram = view->GetDiagram();
    const int last = view->GetFirstDataColumn() + view->GetVisibleColumns() - 1;
    const wxColour dplusColour = ConfigColour(34);
    const int dplusRow = RowOf(view, CTASampleDisplayer::SignalDPlus);
    const int eventsRow = RowOf(view, CTASampleDisplayer::SignalEvents);
    ASSERT_GT(eventsRow, dplusRow);
    const CRect eventsStrip = RowStrip(view, CTASampleDisplayer::SignalEvents, last);
    EXPECT_LT(CountIn(Picture(view), eventsStrip, dplusColour), 20);

    // D+'s name dragged onto the Events row: D+ is drawn there now.
    wxUIActionSimulator sim;
    sim.MouseMove(diagram->ClientToScreen(timingCellCentre(view, dplusRow, 0)));
    PumpFor(60);
    sim.MouseDown();
    ASSERT_TRUE(PumpUntil([&] { return view->GetDragged() >= 0; }));
    for (int y = timingCellCentre(view, dplusRow, 0).y; y < timingCellCentre(view, eventsRow, 0).y; y += 10) {
        sim.MouseMove(diagram->ClientToScreen(wxPoint(timingCellCentre(view, 0, 0).x, y)));
        PumpFor(20);
    }
    sim.MouseMove(diagram->ClientToScreen(timingCellCentre(view, eventsRow, 0)));
    PumpFor(60);
    sim.MouseUp();
    ASSERT_TRUE(PumpUntil([&] { return RowOf(view, CTASampleDisplayer::SignalDPlus) == eventsRow; }));
    EXPECT_EQ(view->GetDragged(), -1);
    const wxImage moved = Picture(view);
    EXPECT_GT(CountIn(moved, eventsStrip, dplusColour), 100);
    EXPECT_EQ(RowOf(view, CTASampleDisplayer::SignalEvents), eventsRow - 1);

    // Dropped on its own row: nothing moves.
    sim.MouseMove(diagram->ClientToScreen(timingCellCentre(view, eventsRow, 0)));
    PumpFor(60);
    sim.MouseDown();
    PumpFor(100);
    sim.MouseUp();
    PumpFor(150);
    EXPECT_EQ(RowOf(view, CTASampleDisplayer::SignalDPlus), eventsRow);

    // "Insert &Blank Line" from the signal menu makes the row half as high
    // again; "&Delete Signal" removes it.
    const int height = Cell(view, eventsRow, 0).Height();
    testsupport::UseDropDownMenu(
        diagram, timingCellCentre(view, eventsRow, 0), [&](wxMenu*) -> std::vector<int> { return {'b'}; },
        wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return Cell(view, eventsRow, 0).Height() > height; }));
    EXPECT_EQ(Config().GetExpanded(CTASampleDisplayer::SignalDPlus), 1u);
    const int count = view->GetDisplayer().GetDisplayedCount();
    testsupport::UseDropDownMenu(
        diagram, timingCellCentre(view, eventsRow, 0), [&](wxMenu*) -> std::vector<int> { return {'d'}; },
        wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return view->GetDisplayer().GetDisplayedCount() == count - 1; }));
    EXPECT_FALSE(view->GetDisplayer().IsDisplayed(CTASampleDisplayer::SignalDPlus));
    EXPECT_LT(CountIn(Picture(view), eventsStrip, dplusColour), 20);
    Config().SetExpanded(CTASampleDisplayer::SignalDPlus, 0);
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    CloseFrame();
}

TEST_F(TimingWindow, GoMovesTheViewAndGoToCountsFromTheTrigger)
{
    const fs::path file = m_home->Root() / "go.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    CTAControlBar* controls = bar(view);
    wxWindow* go = controls->FindWindow(CTAControlBar::ID_GO);
    ASSERT_TRUE(go->IsEnabled());

    // "To Sample Number": a number past the capture is refused and the
    // dialog stays; 0 puts X on the trigger cursor.
    view->GetDiagram()->SetFocus();
    wxUIActionSimulator sim;
    sim.Char(WXK_HOME);
    ASSERT_TRUE(PumpUntil([&] { return view->GetScrollPosition(wxHORIZONTAL) == 0; }));
    ClickAt(view->GetDiagram(), timingCellCentre(view, 0, view->GetFirstDataColumn() + 1));
    ASSERT_TRUE(PumpUntil([&] { return view->GetXCursor() == 1; }));
    bool stayed = false;
    std::vector<wxString> entries;
    ASSERT_TRUE(testsupport::WithModalDialog<CTAGoToDlg>(
        [&](CTAGoToDlg& dialog) {
            ASSERT_TRUE(testsupport::TypeIntoField(dialog.GetField(), "402"));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            PumpUntil([&] { return boxes.Count() > 0; });
            stayed = dialog.IsModal();
            ASSERT_TRUE(testsupport::TypeIntoField(dialog.GetField(), "0"));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] {
            testsupport::UseDropDownMenu(
                go, wxPoint(go->GetClientSize().x / 2, go->GetClientSize().y / 2),
                [&](wxMenu* menu) -> std::vector<int> {
                    for (wxMenuItem* item : menu ? menu->GetMenuItems() : wxMenuItemList())
                        entries.push_back(item->GetItemLabel());
                    return {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
                },
                wxMOUSE_BTN_LEFT, controls);
        }));
    EXPECT_EQ(entries,
              (std::vector<wxString>{"To Trigger Cursor", "To X- Cursor", "To Y- Cursor", "To Sample Number"}));
    EXPECT_TRUE(stayed);
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Please enter an integer between -399 and 401.");
    ASSERT_TRUE(PumpUntil([&] { return view->GetXCursor() == view->GetTriggerCursor(); }));
    // Brought into view: the trigger's column in the middle.
    const int column = view->GetXCursor() - view->GetScrollPosition(wxHORIZONTAL);
    EXPECT_NEAR(column, view->GetVisibleColumns() / 2, 1);

    EXPECT_EQ(boxes.Count(), 1u);
}

// The Search bar is a bar of the trace windows: with a trace open beside
// the timing window (as a run of both analyzers leaves them), its go-to
// button serves the timing window while that is in front.
TEST_F(TimingWindow, TheSearchBarsGoToMenuServesTheTimingView)
{
    const fs::path file = m_home->Root() / "searchbar.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    ASSERT_NE(Open(), nullptr);
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    view->GetDiagram()->SetFocus();
    wxUIActionSimulator sim;
    // The Search bar's go-to button serves the timing view too: "To Y-
    // Cursor" after Y went to the start.
    sim.Char(WXK_HOME);
    ASSERT_TRUE(PumpUntil([&] { return view->GetScrollPosition(wxHORIZONTAL) == 0; }));
    view->SetYCursor(700);
    wxAuiToolBar* search = m_frame->GetBar(mainframe::SearchBar);
    ASSERT_NE(search, nullptr);
    if (!search->IsShownOnScreen()) {
        ASSERT_TRUE(ChooseMenu(m_frame, {"View", "Toolbars", "Search"}));
    }
    ASSERT_TRUE(PumpUntil([&] { return search->IsShownOnScreen(); }));
    PumpFor(200);
    const wxRect button = search->GetToolRect(commandids::WxId(mainframe::kGoToButton));
    ASSERT_FALSE(button.IsEmpty());
    testsupport::UseDropDownMenu(search, button.GetPosition() + button.GetSize() / 2,
                                 [&](wxMenu*) -> std::vector<int> { return {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN}; });
    ASSERT_TRUE(PumpUntil([&] { return view->GetScrollPosition(wxHORIZONTAL) > 0; }));
    const int yColumn = 700 - view->GetScrollPosition(wxHORIZONTAL);
    EXPECT_GE(yColumn, 0);
    EXPECT_LT(yColumn, view->GetVisibleColumns());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(TimingWindow, TheSearchDialogFindsSetupPacketsAndF3F4StepThroughThem)
{
    const fs::path file = m_home->Root() / "search.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    CTAControlBar* controls = bar(view);
    wxWindow* searchButton = controls->FindWindow(CTAControlBar::ID_SEARCH);
    wxWindow* next = controls->FindWindow(CTAControlBar::ID_NEXT_SEARCH);
    wxWindow* previous = controls->FindWindow(CTAControlBar::ID_PREVIOUS_SEARCH);
    EXPECT_FALSE(next->IsEnabled());

    // Only the speeds and items the capture has are offered; "Setup"
    // checked enables OK, which searches from the start.
    bool lowEnabled = true, okBefore = true, okAfter = false;
    ASSERT_TRUE(testsupport::WithModalDialog<CTASearchDlg>(
        [&](CTASearchDlg& dialog) {
            lowEnabled = dialog.FindWindow(CTASearchDlg::ID_LOW)->IsEnabled();
            okBefore = dialog.FindWindow(wxID_OK)->IsEnabled();
            testsupport::ClickControl(dialog.GetItemBox(CTASearchForm::ListPackets, 12));
            PumpUntil([&] { return dialog.FindWindow(wxID_OK)->IsEnabled(); });
            okAfter = dialog.FindWindow(wxID_OK)->IsEnabled();
            testsupport::SaveWindowCapture(&dialog, "timing-search-dialog.png");
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { ClickAt(searchButton, wxPoint(searchButton->GetClientSize().x / 2, searchButton->GetClientSize().y / 2)); }));
    EXPECT_FALSE(lowEnabled);
    EXPECT_FALSE(okBefore);
    EXPECT_TRUE(okAfter);
    // The first Setup packet, at its PID field: the search cursor's
    // magenta line is drawn there.
    ASSERT_TRUE(PumpUntil([&] { return view->GetSearchMatch() == 308; }));
    EXPECT_TRUE(next->IsEnabled());
    EXPECT_TRUE(previous->IsEnabled());
    const wxImage image = Picture(view);
    const CRect marker = Cell(view, 1, timingColumnOf(view, 308));
    const int below = Cell(view, RowOf(view, CTASampleDisplayer::SignalEvents), timingColumnOf(view, 308)).top + 3;
    EXPECT_TRUE(IsColour(image, tarules::CursorLineX(tarules::CursorS, marker.left), below, wxColour(255, 0, 255)));

    // The focus is back on Search: F3 reaches the view from there.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == searchButton; }));
    wxUIActionSimulator sim;
    sim.Char(WXK_F3);
    ASSERT_TRUE(PumpUntil([&] { return view->GetSearchMatch() == 608; }));
    sim.Char(WXK_F3);
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Last().text, "No match found");
    EXPECT_FALSE(next->IsEnabled());
    EXPECT_EQ(view->GetSearchMatch(), 608);
    sim.Char(WXK_F4);
    ASSERT_TRUE(PumpUntil([&] { return view->GetSearchMatch() == 308; }));
    EXPECT_TRUE(next->IsEnabled());
}

TEST_F(TimingWindow, SetupScreenAddsEverySignalAndCancelPutsTheRowsBack)
{
    const fs::path file = m_home->Root() / "setup.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    wxWindow* setup = bar(view)->FindWindow(CTAControlBar::ID_SETUP_SCREEN);
    const int count = view->GetDisplayer().GetDisplayedCount();
    ASSERT_LT(count, 12);
    const auto openSetup = [&] { ClickAt(setup, wxPoint(setup->GetClientSize().x / 2, setup->GetClientSize().y / 2)); };

    // "Add All -->>" then Cancel: the rows are as they were.
    size_t active = 0;
    ASSERT_TRUE(testsupport::WithModalDialog<CTAActiveSignalsDlg>(
        [&](CTAActiveSignalsDlg& dialog) {
            testsupport::ClickControl(dialog.FindWindow(CTAActiveSignalsDlg::ID_ADD_ALL));
            PumpUntil([&] { return dialog.GetLists().Active().size() == 12; });
            active = dialog.GetLists().Active().size();
            testsupport::ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        openSetup));
    EXPECT_EQ(active, 12u);
    PumpFor(200);
    EXPECT_EQ(view->GetDisplayer().GetDisplayedCount(), count);

    // A row height of 0 is refused and the dialog stays; then OK with every
    // signal shows 12 rows.
    bool stayed = false;
    ASSERT_TRUE(testsupport::WithModalDialog<CTAActiveSignalsDlg>(
        [&](CTAActiveSignalsDlg& dialog) {
            testsupport::ClickControl(dialog.FindWindow(CTAActiveSignalsDlg::ID_ADD_ALL));
            auto* height = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CTAActiveSignalsDlg::ID_ROW_HEIGHT));
            ASSERT_TRUE(testsupport::TypeIntoField(height, "0"));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
            PumpUntil([&] { return boxes.Count() > 0; });
            stayed = dialog.IsModal();
            ASSERT_TRUE(testsupport::TypeIntoField(height, "20"));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        openSetup));
    EXPECT_TRUE(stayed);
    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Please enter an integer between 1 and 95.");
    ASSERT_TRUE(PumpUntil([&] { return view->GetDisplayer().GetDisplayedCount() == 12; }));
    EXPECT_EQ(Config().GetRowHeight(), 20);
    // The bookmark row, last, is drawn: its name shows in the picture.
    const int row = RowOf(view, CTASampleDisplayer::SignalBookmark);
    ASSERT_GE(row, view->GetFirstDataRow());
    if (row < view->GetFirstDataRow() + view->GetVisibleRows()) {
        EXPECT_GT(CountDark(Picture(view), Cell(view, row, 0)), 10);
    }
    boxes.Answer(IDNO);
    CloseFrame();
}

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
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(copy) && fs::file_size(copy) == fs::file_size(file); }));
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
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() > 0; }));
    EXPECT_EQ(boxes.Last().text.rfind("Failed to open document.\n\n" + file.string() + "\n\nIt is damaged", 0), 0u)
        << boxes.Last().text;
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
    EXPECT_EQ(view->GetControlBar()->GetZoomBar()->GetScrollInfo().minimum, 0);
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
    EXPECT_EQ(info.minimum, 0);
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

TEST_F(TimingWindow, TheBarsLabelsAndStripsAreDrawnAndKeysReachTheViewFromTheBar)
{
    const fs::path file = m_home->Root() / "keys.tas";
    ASSERT_TRUE(writeTimingSquareWave(file));
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    CTAControlBar* bar = view->GetControlBar();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxImage image = Picture(view);

    // The "Zoom" label: blue text on the bar colour.
    wxWindow* zoomLabel = bar->FindWindow(CTAControlBar::ID_ZOOM_LABEL);
    const wxImage label = testsupport::CaptureScreen(zoomLabel->GetScreenRect());
    const int w = label.GetWidth(), h = label.GetHeight();
    EXPECT_TRUE(IsColour(label, 0, 0, face));
    EXPECT_TRUE(IsColour(label, w - 1, h - 1, face) || IsColour(label, w - 1, 0, face));
    int blue = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            blue += IsColour(label, x, y, wxColour(0, 0, 255));
    EXPECT_GT(blue, 20);

    // The strips no bar covers are in the face colour with a raised edge:
    // light grey, then white along the top, grey along the bottom; beside
    // the vertical bar too, above it.
    const wxSize client = view->GetDiagram()->GetClientSize();
    const int strip = client.y - tarules::kScrollBarSize;
    EXPECT_TRUE(IsColour(image, 40, strip, wxColour(192, 192, 192)));
    EXPECT_TRUE(IsColour(image, 40, strip + 1, *wxWHITE));
    EXPECT_TRUE(IsColour(image, 40, strip + 8, face));
    EXPECT_TRUE(IsColour(image, 40, client.y - 1, wxColour(128, 128, 128)));
    const int side = client.x - tarules::kScrollBarSize;
    EXPECT_TRUE(IsColour(image, side + 8, tarules::kControlBarHeight, wxColour(192, 192, 192)));
    EXPECT_TRUE(IsColour(image, side + 8, tarules::kControlBarHeight + 1, *wxWHITE));
    EXPECT_TRUE(IsColour(image, side + 8, tarules::kControlBarHeight + 10, face));
    EXPECT_TRUE(IsColour(image, client.x - 1, tarules::kControlBarHeight + 10, wxColour(128, 128, 128)));

    // With a bar button focused by a click, End, Home and Right go to the
    // view and scroll it.
    wxWindow* xy = bar->FindWindow(CTAControlBar::ID_XY_SWITCH);
    ClickAt(xy, wxPoint(xy->GetClientSize().x / 2, xy->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == xy; }));
    wxUIActionSimulator sim;
    sim.Char(WXK_END);
    ASSERT_TRUE(PumpUntil([&] { return view->GetScrollPosition(wxHORIZONTAL) == view->GetScrollLimitOf(wxHORIZONTAL); }));
    sim.Char(WXK_HOME);
    ASSERT_TRUE(PumpUntil([&] { return view->GetScrollPosition(wxHORIZONTAL) == 0; }));
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return view->GetScrollPosition(wxHORIZONTAL) == 1; }));
    EXPECT_EQ(wxWindow::FindFocus(), xy);

    // A click in the zoom bar's trough zooms; the focus then leaves the bar
    // for Setup Screen, from where Left scrolls the view back one column.
    CScrollBarEx* zoom = bar->GetZoomBar();
    const int widthBefore = Config().GetColumnWidth();
    ClickAt(zoom, wxPoint(zoom->GetClientSize().x - 4, zoom->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return Config().GetColumnWidth() > widthBefore; }));
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == bar->GetSetupScreen(); }));
    const int zoomed = view->GetScrollPosition(wxHORIZONTAL);
    sim.Char(WXK_LEFT);
    ASSERT_TRUE(PumpUntil([&] { return view->GetScrollPosition(wxHORIZONTAL) == zoomed - 1; }));
    EXPECT_EQ(zoom->GetScrollPos(), Config().GetColumnWidth());
    // Closing would ask to save the changed options; the user drops them.
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    CloseFrame();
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

namespace {

// Typed into the Bookmark dialog's name box by real keys, until it shows
// the text (at most three tries).
bool typeIntoTimingCombo(wxComboBox* box, const std::string& text)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        box->SetFocus();
        box->SelectAll();
        PumpFor(60);
        wxUIActionSimulator sim;
        sim.Text(text.c_str());
        // The keys are handled in the pump's first round: a box that does
        // not show them soon after lost them to another window.
        if (PumpUntil([&] { return box->GetValue() == wxString(text); }, 5000))
            return true;
    }
    return false;
}

// Pixels of a cell that are not the window's background.
int timingMarkedPixels(const wxImage& image, const CRect& r)
{
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    int n = 0;
    for (int y = std::max(static_cast<int>(r.top) + 1, 0); y < std::min(static_cast<int>(r.bottom) - 1, image.GetHeight()); ++y)
        for (int x = std::max(static_cast<int>(r.left) + 1, 0); x < std::min(static_cast<int>(r.right) - 1, image.GetWidth()); ++x)
            n += image.GetRed(x, y) != window.Red() || image.GetGreen(x, y) != window.Green() ||
                 image.GetBlue(x, y) != window.Blue();
    return n;
}

} // namespace

// A double click in a signal row opens the Bookmark dialog on that sample;
// the bookmark added there is drawn in the BOOKMARK row, survives File >
// Save and File > Open, and the control bar's "Bookmarks" goes to it.
TEST_F(TimingWindow, ADoubleClickAddsABookmarkThatIsDrawnSavedAndGoneTo)
{
    const fs::path file = m_home->Root() / "bookmarks.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    // The BOOKMARK row shown (as Insert Signal would show it).
    view->GetDisplayer().AppendDisplayed(CTASampleDisplayer::SignalBookmark);
    view->RecalcLayout();
    view->Redraw();
    PumpFor(200);
    wxWindow* diagram = view->GetDiagram();
    const int first = view->GetFirstDataColumn();
    const int position = view->GetScrollPosition(wxHORIZONTAL) + 4;
    const int dplus = RowOf(view, CTASampleDisplayer::SignalDPlus);
    const int marks = RowOf(view, CTASampleDisplayer::SignalBookmark);
    ASSERT_LT(marks, view->GetFirstDataRow() + view->GetVisibleRows());
    const int before = timingMarkedPixels(Picture(view), Cell(view, marks, first + 4));

    wxString sample;
    bool addBefore = false;
    ASSERT_TRUE(testsupport::WithModalDialog<CTABookmarkDlg>(
        [&](CTABookmarkDlg& dialog) {
            sample = dialog.GetSampleText()->GetLabel();
            addBefore = dialog.FindWindow(CTABookmarkDlg::ID_ADD)->IsEnabled();
            ASSERT_TRUE(typeIntoTimingCombo(dialog.GetNameBox(), "enumeration"));
            testsupport::ClickControl(dialog.FindWindow(CTABookmarkDlg::ID_ADD));
            PumpUntil([&] { return dialog.GetList()->GetCount() == 1; });
            testsupport::SaveWindowCapture(&dialog, "timing-bookmark-dialog.png");
            testsupport::ClickControl(dialog.FindWindow(CTABookmarkDlg::ID_CLOSE));
        },
        [&] {
            wxUIActionSimulator sim;
            sim.MouseMove(diagram->ClientToScreen(timingCellCentre(view, dplus, first + 4)));
            PumpFor(60);
            sim.MouseDblClick();
        }));
    EXPECT_EQ(sample, wxString::Format("%d", position - view->GetRecord().GetDisplayTrigger() + 1));
    EXPECT_TRUE(addBefore);
    ASSERT_EQ(view->GetDisplayer().GetBookmarks().size(), 1u);
    EXPECT_EQ(view->GetDisplayer().GetBookmarks()[0].position, position);
    EXPECT_STREQ(view->GetDisplayer().GetBookmarks()[0].name, "enumeration");
    EXPECT_TRUE(view->GetDocument()->IsModified());
    // Its icon is drawn in the BOOKMARK row.
    const wxImage marked = Picture(view);
    EXPECT_GT(timingMarkedPixels(marked, Cell(view, marks, first + 4)), before + 20);
    EXPECT_EQ(boxes.Count(), 0u);

    // File > Save, the window closed, File > Open: the bookmark is read
    // back.
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    ASSERT_TRUE(PumpUntil([&] { return !view->GetDocument()->IsModified(); }));
    m_app->GetDocManager()->CloseDocument(view->GetDocument());
    ASSERT_TRUE(PumpUntil([&] {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CTAView*>(doc->GetFirstView()))
                return false;
        return true;
    }));
    view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetDisplayer().GetBookmarks().size(), 1u);
    EXPECT_EQ(view->GetDisplayer().GetBookmarks()[0].position, position);
    EXPECT_STREQ(view->GetDisplayer().GetBookmarks()[0].name, "enumeration");

    // "Bookmarks" on the control bar: no sample; the bookmark chosen and
    // gone to with Move X ticked.
    view->SetXCursor(700);
    Config().SetOption(CTAViewerConfig::OptionBookmarkMovesX, 0);
    wxWindow* bookmarks = bar(view)->FindWindow(CTAControlBar::ID_BOOKMARKS);
    ASSERT_TRUE(bookmarks->IsEnabled());
    wxString none;
    ASSERT_TRUE(testsupport::WithModalDialog<CTABookmarkDlg>(
        [&](CTABookmarkDlg& dialog) {
            none = dialog.GetSampleText()->GetLabel();
            wxListBox* list = dialog.GetList();
            const wxRect row = wxRect(list->GetClientSize().x / 3, 2, 10, 12);
            wxUIActionSimulator sim;
            sim.MouseMove(list->ClientToScreen(row.GetPosition() + wxPoint(0, 6)));
            PumpFor(60);
            sim.MouseClick();
            PumpUntil([&] { return dialog.FindWindow(CTABookmarkDlg::ID_GO_TO)->IsEnabled(); });
            testsupport::ClickControl(dialog.FindWindow(CTABookmarkDlg::ID_MOVE_X));
            PumpUntil([&] { return dynamic_cast<wxCheckBox*>(dialog.FindWindow(CTABookmarkDlg::ID_MOVE_X))->GetValue(); });
            testsupport::ClickControl(dialog.FindWindow(CTABookmarkDlg::ID_GO_TO));
        },
        [&] { ClickAt(bookmarks, wxPoint(bookmarks->GetClientSize().x / 2, bookmarks->GetClientSize().y / 2)); }));
    EXPECT_EQ(none, "---");
    ASSERT_TRUE(PumpUntil([&] { return view->GetXCursor() == position; }));
    EXPECT_EQ(Config().GetOption(CTAViewerConfig::OptionBookmarkMovesX), 1u);
    EXPECT_EQ(boxes.Count(), 0u);
    boxes.Answer(IDNO);
    CloseFrame();
}

// "Set New Bookmark" of the signal menu opens the dialog on the Y cursor;
// a second bookmark of the same name is refused.
TEST_F(TimingWindow, SetNewBookmarkNamesTheYCursorsSampleAndASecondNameIsRefused)
{
    const fs::path file = m_home->Root() / "newmark.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    CTABookmark existing;
    existing.position = 10;
    existing.SetName("first");
    view->GetDisplayer().GetBookmarks().push_back(existing);
    wxWindow* diagram = view->GetDiagram();
    const int first = view->GetFirstDataColumn();
    const int dplus = RowOf(view, CTASampleDisplayer::SignalDPlus);
    const int yPosition = view->GetScrollPosition(wxHORIZONTAL) + 6;
    wxString sample;
    ASSERT_TRUE(testsupport::WithModalDialog<CTABookmarkDlg>(
        [&](CTABookmarkDlg& dialog) {
            sample = dialog.GetSampleText()->GetLabel();
            ASSERT_TRUE(typeIntoTimingCombo(dialog.GetNameBox(), "first"));
            testsupport::ClickControl(dialog.FindWindow(CTABookmarkDlg::ID_ADD));
            PumpUntil([&] { return boxes.Count() > 0; });
            testsupport::ClickControl(dialog.FindWindow(CTABookmarkDlg::ID_CLOSE));
        },
        [&] {
            testsupport::UseDropDownMenu(
                diagram, timingCellCentre(view, dplus, first + 6),
                [&](wxMenu*) -> std::vector<int> { return {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN}; },
                wxMOUSE_BTN_RIGHT);
        }));
    EXPECT_EQ(view->GetYCursor(), yPosition);
    EXPECT_EQ(sample, wxString::Format("%d", yPosition - view->GetRecord().GetDisplayTrigger() + 1));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, tabook::kRefused);
    EXPECT_EQ(view->GetDisplayer().GetBookmarks().size(), 1u);
    EXPECT_FALSE(view->GetDocument()->IsModified()) << "a refused bookmark changes nothing";
    CloseFrame();
}

namespace {

// The timing view of an open file, once its window is on screen.
CTAView* timingViewOfFile(wxDocManager& docs, const fs::path& path)
{
    CTAView* view = nullptr;
    PumpUntil([&] {
        view = nullptr;
        for (wxDocument* doc : docs.GetDocumentsVector())
            if (doc->GetFilename() == wxString::FromUTF8(path.string()))
                view = dynamic_cast<CTAView*>(doc->GetFirstView());
        return view && view->GetDiagram() && view->GetDiagram()->IsShownOnScreen() && view->GetVisibleColumns() > 3;
    });
    return view;
}

// A capture of `samples` full-speed samples (a multiple of 8): D+ a square
// wave of period 8, D- its inverse, the trigger in the middle.
bool writeLongTimingCapture(const fs::path& path, int samples)
{
    CTADoc doc;
    CTAExtractedData& data = doc.GetExtractedData();
    for (int i = 0; i < samples / 8; ++i) {
        data.AddSample(CTAExtractedData::LineDPlus, 0x0F);
        data.AddSample(CTAExtractedData::LineDMinus, 0xF0);
        data.AddSample(CTAExtractedData::LineRcv, 0x0F);
    }
    data.AddSamplingStretch(samples - 1, CTAExtractedData::SpeedFull);
    data.AddDeviceSpeedStretch(samples - 1, CTAExtractedData::SpeedFull);
    data.AddEvent(samples - 1, CTAEvent::Idle);
    data.SetSampleCount(samples);
    data.SetTrigger(samples / 2);
    data.SetDisplayInfo(0, samples, samples / 2);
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

// Drags the zoom bar's thumb by dx pixels with the mouse.
void dragTimingZoomThumb(CScrollBarEx* zoom, int dx)
{
    const scrollbarex::SScrollInfo& info = zoom->GetScrollInfo();
    const int width = zoom->GetClientSize().x;
    const double span = info.maximum - info.minimum + 1;
    const int thumbX = static_cast<int>((zoom->GetScrollPos() - info.minimum + info.page / 2.0) / span * width);
    const int y = zoom->GetClientSize().y / 2;
    wxUIActionSimulator sim;
    sim.MouseMove(zoom->ClientToScreen(wxPoint(thumbX, y)));
    PumpFor(80);
    sim.MouseDown();
    PumpFor(80);
    const int step = dx < 0 ? -5 : 5;
    for (int moved = step; std::abs(moved) <= std::abs(dx); moved += step) {
        sim.MouseMove(zoom->ClientToScreen(wxPoint(thumbX + moved, y)));
        PumpFor(40);
    }
    sim.MouseUp();
    PumpFor(100);
}

} // namespace

// File > Print while the timing window is active: the popup explains the
// selection for 3000 ms (its timer fired here), then the system's print
// dialog prints all the pages (Print to File, PDF), each with the header,
// the diagram below it (drawn as lines and text) and the page number;
// Print Preview is greyed. A second print with "Selection" chosen in the
// dialog prints the columns between the cursors alone.
TEST_F(TimingWindow, PrintShowsTheSelectionHintThenPrintsPagesWithHeaderAndNumber)
{
    const fs::path file = m_home->Root() / "print.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    wxMenuBar* menus = m_frame->GetMenuBar();
    wxMenuItem* preview = menus->FindItem(wxID_PREVIEW);
    ASSERT_NE(preview, nullptr);
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    menus->GetMenu(menus->FindMenu("File"))->UpdateUI();
    EXPECT_FALSE(preview->IsEnabled());

    const fs::path pdf = m_home->Root() / "timing.pdf";
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] {
            ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."}));
            ASSERT_TRUE(PumpUntil([&] { return view->GetPrintHint() && view->GetPrintHint()->IsShown(); }));
            EXPECT_TRUE(view->GetPrintHintTimer().IsRunning());
            EXPECT_FALSE(testsupport::SystemPrintDialogShown(false)) << "no dialog while the hint shows";
            view->GetPrintHintTimer().Stop();
            view->GetPrintHintTimer().Notify();
        },
        pdf));
    EXPECT_TRUE(PumpUntil([&] { return !view->GetPrintHint(); }));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    // 800 one-sample columns of 60 pixels need many pages across.
    EXPECT_GT(printed.pages, 3);
    const std::string first = printed.Text(1);
    EXPECT_NE(first.find("Tarvenel"), std::string::npos) << first;
    EXPECT_NE(first.find("Ostrelva Software"), std::string::npos) << first;
    EXPECT_NE(first.find(wxDateTime::Now().Format("%b %d, %Y").ToStdString()), std::string::npos) << first;
    EXPECT_NE(first.find("Page 1"), std::string::npos) << first;
    EXPECT_NE(printed.Text(2).find("Page 2"), std::string::npos);
    for (int page = 1; page <= std::min(printed.pages, 3); ++page) {
        SCOPED_TRACE(page);
        // The header in the top margin, the diagram's rows and columns
        // below it, the page number at the foot.
        EXPECT_GT(printed.Page(page).DarkShare(0, 0.08), 0) << "the header";
        EXPECT_GT(printed.Page(page).DarkShare(0.08, 0.9), 0.001) << "the diagram";
        EXPECT_GT(printed.Page(page).DarkShare(0.9, 1, 0.5, 1), 0) << "the page number";
    }
    EXPECT_EQ(boxes.Count(), 0u);
    // Drawn on the printer's resolution as lines and text: a page is no
    // picture of the screen.
    EXPECT_LT(fs::file_size(pdf) / static_cast<uintmax_t>(printed.pages), 150u * 1024u)
        << fs::file_size(pdf) << " bytes for " << printed.pages << " pages";

    // File > Print with the cursors at 500 and 100, "Selection" chosen in
    // the print dialog: the columns from 100 to 500, and no others.
    view->SetXCursor(500);
    view->SetYCursor(100);
    const fs::path selectionPdf = m_home->Root() / "selection.pdf";
    testsupport::SPrintChoice choice;
    choice.pdf = selectionPdf;
    choice.selection = true;
    ASSERT_TRUE(testsupport::PrintThroughSystemDialog(
        [&] {
            ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."}));
            ASSERT_TRUE(PumpUntil([&] { return view->GetPrintHint() && view->GetPrintHint()->IsShown(); }));
            view->GetPrintHintTimer().Stop();
            view->GetPrintHintTimer().Notify();
        },
        choice));
    // The 401 columns between the cursors take as many pages as the 800
    // columns of the whole print do at the same columns a page.
    const int selectionPages = testsupport::pdfPages(selectionPdf.string());
    ASSERT_GT(selectionPages, 0);
    EXPECT_LT(selectionPages, printed.pages);
    bool consistent = false;
    for (int perPage = 1; perPage <= 800 && !consistent; ++perPage)
        consistent = (800 + perPage - 1) / perPage == printed.pages && (401 + perPage - 1) / perPage == selectionPages;
    EXPECT_TRUE(consistent) << printed.pages << " pages for all, " << selectionPages << " for the selection";
    EXPECT_EQ(boxes.Count(), 0u);
    CloseFrame();
}

// Setup Screen's "&Set Colors": a click on the D+ shape (the colour chooser
// answered here) changes the colour D+ is drawn in once both dialogs are
// confirmed; "&Default Colors" then Cancel leaves the configuration, and a
// click on the white background opens no chooser.
TEST_F(TimingWindow, SetColorsChangesTheColourTheDiagramIsDrawnIn)
{
    const fs::path file = m_home->Root() / "colours.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    const COLORREF chosen = RGB(200, 30, 120);
    int asked = 0;
    CTASignalColorDlg::SetChooser([&](wxWindow*, COLORREF& colour) {
        ++asked;
        colour = chosen;
        return true;
    });
    const COLORREF dplusBefore = Config().GetColour(33);
    wxWindow* setup = bar(view)->FindWindow(CTAControlBar::ID_SETUP_SCREEN);
    const auto openSetup = [&] { ClickAt(setup, wxPoint(setup->GetClientSize().x / 2, setup->GetClientSize().y / 2)); };

    // Default Colors then Cancel: nothing changes; the background opens
    // nothing.
    bool blinking = false;
    std::vector<wxString> hints;
    ASSERT_TRUE(testsupport::WithModalDialog<CTAActiveSignalsDlg>(
        [&](CTAActiveSignalsDlg& signals) {
            ASSERT_TRUE(testsupport::WithModalDialog<CTASignalColorDlg>(
                [&](CTASignalColorDlg& colours) {
                    // The hint blinks: each tick of its 700 ms timer hides
                    // or shows it.
                    blinking = colours.GetBlinkTimer().IsRunning() &&
                               colours.GetBlinkTimer().GetInterval() == CTASignalColorDlg::kBlinkMilliseconds;
                    colours.GetBlinkTimer().Stop();
                    for (int tick = 0; tick < 3; ++tick) {
                        hints.push_back(colours.GetHint()->GetLabel());
                        colours.GetBlinkTimer().Notify();
                    }
                    wxWindow* background = colours.FindWindow(CTASignalColorDlg::ID_BACKGROUND);
                    ClickAt(background, wxPoint(3, 3));
                    testsupport::ClickControl(colours.FindWindow(CTASignalColorDlg::ID_DEFAULT_COLORS));
                    PumpFor(100);
                    testsupport::ClickControl(colours.FindWindow(wxID_CANCEL));
                },
                [&] { testsupport::ClickControl(signals.FindWindow(CTAActiveSignalsDlg::ID_SET_COLORS)); }));
            testsupport::ClickControl(signals.FindWindow(wxID_CANCEL));
        },
        openSetup));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Config().GetColour(33), dplusBefore);
    EXPECT_TRUE(blinking);
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_NE(hints[0], hints[1]);
    EXPECT_EQ(hints[0], hints[2]);
    EXPECT_TRUE(hints[0] == "To change colors click on shapes" || hints[1] == "To change colors click on shapes");

    // The D+ shape clicked: its preview takes the colour; OK twice.
    int previewPixels = 0;
    ASSERT_TRUE(testsupport::WithModalDialog<CTAActiveSignalsDlg>(
        [&](CTAActiveSignalsDlg& signals) {
            ASSERT_TRUE(testsupport::WithModalDialog<CTASignalColorDlg>(
                [&](CTASignalColorDlg& colours) {
                    wxWindow* dplus = colours.GetShape(1002);
                    ASSERT_NE(dplus, nullptr);
                    ClickAt(dplus, wxPoint(dplus->GetClientSize().x / 2, dplus->GetClientSize().y / 2));
                    PumpUntil([&] { return asked == 1; });
                    dplus->Refresh();
                    dplus->Update();
                    PumpFor(150);
                    const wxImage image = testsupport::CaptureScreen(dplus->GetScreenRect());
                    for (int y = 0; y < image.GetHeight(); ++y)
                        for (int x = 0; x < image.GetWidth(); ++x)
                            previewPixels += image.GetRed(x, y) == 200 && image.GetGreen(x, y) == 30 &&
                                             image.GetBlue(x, y) == 120;
                    testsupport::SaveWindowCapture(&colours, "timing-signal-colors.png");
                    testsupport::ClickControl(colours.FindWindow(wxID_OK));
                },
                [&] { testsupport::ClickControl(signals.FindWindow(CTAActiveSignalsDlg::ID_SET_COLORS)); }));
            testsupport::ClickControl(signals.FindWindow(wxID_OK));
        },
        openSetup));
    CTASignalColorDlg::SetChooser(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_GT(previewPixels, 20);
    EXPECT_EQ(Config().GetColour(33), chosen);
    const int last = view->GetFirstDataColumn() + view->GetVisibleColumns() - 1;
    EXPECT_GT(CountIn(Picture(view), RowStrip(view, CTASampleDisplayer::SignalDPlus, last), wxColour(200, 30, 120)), 100);
    boxes.Answer(IDNO);
    CloseFrame();
}


// Two timing windows share the program's display options: a zoom made by
// dragging the thumb in one is drawn by the other when the user goes back
// to it, its sample columns across its whole diagram.
TEST_F(TimingWindow, ASecondWindowsZoomIsDrawnAcrossTheFirstWindow)
{
    const fs::path first = m_home->Root() / "first.tas";
    const fs::path second = m_home->Root() / "second.tas";
    ASSERT_TRUE(writeTimingSquareWave(first));
    ASSERT_TRUE(writeTimingSquareWave(second));
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, first.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CTAView* a = timingViewOfFile(*m_app->GetDocManager(), first);
    ASSERT_NE(a, nullptr);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, second.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Open..."}));
    CTAView* b = timingViewOfFile(*m_app->GetDocManager(), second);
    ASSERT_NE(b, nullptr);
    PumpFor(300);
    const int columnsBefore = b->GetVisibleColumns();

    // The thumb dragged left: narrower columns, many more of them.
    dragTimingZoomThumb(b->GetControlBar()->GetZoomBar(), -20);
    ASSERT_TRUE(PumpUntil([&] { return Config().GetColumnWidth() < 30; }));
    const int width = Config().GetColumnWidth();

    // Back in the first window: its columns are as many as the width
    // gives, and D+ is drawn in the right half of its diagram too.
    ASSERT_TRUE(testsupport::ClickNotebookTab(m_frame->GetNotebook(), a->GetFrame()));
    ASSERT_TRUE(PumpUntil([&] { return a->GetDiagram()->IsShownOnScreen(); }));
    const wxImage image = Picture(a);
    testsupport::SaveWindowCapture(a->GetDiagram(), "timing-two-windows-first.png");
    EXPECT_GT(a->GetVisibleColumns(), columnsBefore);
    const wxSize client = a->GetDiagram()->GetClientSize();
    EXPECT_EQ(a->GetVisibleColumns(),
              tarules::VisibleColumns(client.x, tarules::kScrollBarSize, true, width));
    const int last = a->GetFirstDataColumn() + a->GetVisibleColumns() - 1;
    CRect row = RowStrip(a, CTASampleDisplayer::SignalDPlus, last);
    const CRect left(row.left, row.top, (row.left + row.right) / 2, row.bottom);
    const CRect right((row.left + row.right) / 2, row.top, std::min<int>(row.right, client.x - 20), row.bottom);
    EXPECT_GT(CountIn(image, left, ConfigColour(34)), 20);
    EXPECT_GT(CountIn(image, right, ConfigColour(34)), 20) << "the right half of the first window is blank";
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    CloseFrame();
}

// A full memory (2,400,000 samples): the zoom bar's thumb dragged to its
// left end puts N + 2 samples in a column, and the whole capture fits in
// the window: its last column is drawn and the view cannot scroll.
TEST_F(TimingWindow, TheZoomBarsEndShowsAWholeFullMemory)
{
    const fs::path file = m_home->Root() / "full.tas";
    constexpr int kSamples = 2400000;
    ASSERT_TRUE(writeLongTimingCapture(file, kSamples));
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    CScrollBarEx* zoom = view->GetControlBar()->GetZoomBar();
    const int n = kSamples / 620;
    EXPECT_EQ(zoom->GetScrollInfo().minimum, 0);
    dragTimingZoomThumb(zoom, -zoom->GetClientSize().x);
    ASSERT_TRUE(PumpUntil([&] { return zoom->GetScrollPos() == 0; }));
    ASSERT_TRUE(PumpUntil([&] { return view->GetDisplayer().GetSamplesPerColumn() == n + 2; }));
    EXPECT_EQ(Config().GetColumnWidth(), 1);
    const int columns = kSamples / (n + 2);
    ASSERT_LE(columns, 620);
    ASSERT_GE(view->GetVisibleColumns(), columns);
    EXPECT_EQ(view->GetScrollPosition(wxHORIZONTAL), 0);
    const wxImage image = Picture(view);
    // D+ toggles every 4 samples: each column of the capture shows it, up
    // to the last; past the capture the diagram is empty.
    const CRect row = RowStrip(view, CTASampleDisplayer::SignalDPlus, view->GetFirstDataColumn() + columns - 1);
    const int lastX = row.right - 1;
    EXPECT_GT(CountIn(image, CRect(lastX - 20, row.top, lastX + 1, row.bottom), ConfigColour(34)), 10);
    EXPECT_EQ(CountIn(image, CRect(lastX + 3, row.top, std::min(lastX + 40, image.GetWidth() - 20), row.bottom),
                      ConfigColour(34)),
              0);
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    CloseFrame();
}

// A quick click on Next Sample (press and release handled together) moves
// the X cursor by one, and the release steps nothing more.
TEST_F(TimingWindow, AQuickClickOnNextSampleMovesXByOne)
{
    const fs::path file = m_home->Root() / "quick.tas";
    ASSERT_TRUE(writeTimingSquareWave(file));
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    CTARepeatButton* next = bar(view)->GetNextSample();
    const int x = view->GetXCursor();
    wxUIActionSimulator sim;
    sim.MouseMove(next->ClientToScreen(wxPoint(next->GetClientSize().x / 2, next->GetClientSize().y / 2)));
    PumpFor(80);
    // Down and up go out at once: both wait in the queue before the
    // program reads either.
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return view->GetXCursor() != x; }));
    PumpFor(400);
    EXPECT_EQ(view->GetXCursor(), x + 1);
    EXPECT_FALSE(next->GetTimer().IsRunning());
}

// Setting > Load Display Setting of a file saved with the grid off: the
// grid button of the open timing window shows its "off" icon again.
TEST_F(TimingWindow, LoadDisplaySettingGivesTheGridButtonTheLoadedIcon)
{
    const fs::path file = m_home->Root() / "grid.tas";
    ASSERT_TRUE(writeTimingSquareWave(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Config().GetOption(CTAViewerConfig::OptionShowGrid), 0u);
    const fs::path settings = m_home->Root() / "gridoff.cfg";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, m_home->Root().string(), "gridoff.cfg"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Save Display Setting As..."}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(settings) && fs::file_size(settings) > 0; }));

    // The icon's middle, as the screen shows it.
    wxWindow* grid = bar(view)->FindWindow(CTAControlBar::ID_GRID);
    wxUIActionSimulator pointer;
    const auto icon = [&] {
        // The pointer away from the bar, so that the button is not lit.
        const wxRect diagram = view->GetDiagram()->GetScreenRect();
        pointer.MouseMove(diagram.GetPosition() + wxPoint(diagram.width / 2, diagram.height / 2));
        grid->Refresh();
        grid->Update();
        PumpFor(150);
        const wxRect r = grid->GetScreenRect();
        return testsupport::CaptureScreen(wxRect(r.x + r.width / 2 - 5, r.y + r.height / 2 - 5, 10, 10));
    };
    const auto same = [](const wxImage& p, const wxImage& q) {
        return p.GetWidth() == q.GetWidth() && p.GetHeight() == q.GetHeight() &&
               std::equal(p.GetData(), p.GetData() + p.GetWidth() * p.GetHeight() * 3, q.GetData());
    };
    const wxImage off = icon();
    ClickAt(grid, wxPoint(grid->GetClientSize().x / 2, grid->GetClientSize().y / 2));
    ASSERT_TRUE(PumpUntil([&] { return Config().GetOption(CTAViewerConfig::OptionShowGrid) == 1; }));
    view->GetDiagram()->SetFocus();
    const wxImage on = icon();
    ASSERT_FALSE(same(on, off));

    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptFile(chooser, settings.string()); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Setting", "Load Display Setting"}));
    ASSERT_TRUE(PumpUntil([&] { return Config().GetOption(CTAViewerConfig::OptionShowGrid) == 0; }));
    view->GetDiagram()->SetFocus();
    PumpFor(200);
    EXPECT_TRUE(same(icon(), off)) << "the grid button still shows grid lines on";
    // And the diagram draws no grid.
    const CRect area(Cell(view, 2, view->GetFirstDataColumn()).left, Cell(view, 2, 2).top,
                     view->GetDiagram()->GetClientSize().x - 20, view->GetDiagram()->GetClientSize().y - 20);
    EXPECT_LT(CountIn(Picture(view), area, wxColour(192, 192, 192)), 50);
    boxes.Answer(IDNO);
    CloseFrame();
}

// Edit > Go To > To Sample Number from the menu bar while the timing window
// is in front: the Go To dialog, and X on the number's sample.
TEST_F(TimingWindow, EditGoToToSampleNumberFromTheMenuBar)
{
    const fs::path file = m_home->Root() / "editgoto.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    platform::ScriptedMessageBoxes boxes;
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(testsupport::WithModalDialog<CTAGoToDlg>(
        [&](CTAGoToDlg& dialog) {
            ASSERT_TRUE(testsupport::TypeIntoField(dialog.GetField(), "-250"));
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"Edit", "Go To", "To Sample Number"})); }));
    // Numbers count from the trigger cursor (400 - 1).
    ASSERT_TRUE(PumpUntil([&] { return view->GetXCursor() == view->GetTriggerCursor() - 250; }));
    const int column = view->GetXCursor() - view->GetScrollPosition(wxHORIZONTAL);
    EXPECT_GE(column, 0);
    EXPECT_LT(column, view->GetVisibleColumns());
    EXPECT_EQ(boxes.Count(), 0u);
    // The entries go with the window.
    wxMenu* edit = m_frame->GetMenuBar()->GetMenu(m_frame->GetMenuBar()->FindMenu("Edit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(edit->FindItem("Go To"), wxNOT_FOUND);
    ASSERT_TRUE(m_app->GetDocManager()->CloseDocument(view->GetDocument()));
    ASSERT_TRUE(PumpUntil([&] { return edit->FindItem("Go To") == wxNOT_FOUND; }));
}

// The labels are whole: the Search dialog's "Bus Speed" group is as wide as
// its title, and the Signals Color dialog's bands and packet fields hold
// their names between their ends.
TEST_F(TimingWindow, TheSearchAndColourDialogsShowTheirLabelsWhole)
{
    const fs::path file = m_home->Root() / "labels.tas";
    ASSERT_TRUE(writeTimingPackets(file));
    CTAView* view = OpenThroughFileOpen(file);
    ASSERT_NE(view, nullptr);
    wxWindow* search = bar(view)->FindWindow(CTAControlBar::ID_SEARCH);
    int groupWidth = 0, titleWidth = 0;
    ASSERT_TRUE(testsupport::WithModalDialog<CTASearchDlg>(
        [&](CTASearchDlg& dialog) {
            wxWindow* box = dialog.FindWindow(CTASearchDlg::ID_FULL)->GetParent();
            groupWidth = box->GetSize().x;
            titleWidth = box->GetTextExtent("Bus Speed").x;
            testsupport::ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { ClickAt(search, wxPoint(search->GetClientSize().x / 2, search->GetClientSize().y / 2)); }));
    EXPECT_GE(groupWidth, titleWidth + 20);

    // In a shape's middle rows, the pixels of its colour outside the inner
    // band (between the pointed ends) are the two slanted ends alone.
    const auto outsideInner = [](const wxImage& image, int left, int right, const wxColour& colour) {
        int n = 0;
        for (int y = 5; y < image.GetHeight() - 5; ++y)
            for (int x = left; x <= right; ++x)
                n += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                     image.GetBlue(x, y) == colour.Blue();
        return n;
    };
    int unknownOutside = -1, packetGaps = -1, packetWidth = 0;
    wxWindow* setup = bar(view)->FindWindow(CTAControlBar::ID_SETUP_SCREEN);
    ASSERT_TRUE(testsupport::WithModalDialog<CTAActiveSignalsDlg>(
        [&](CTAActiveSignalsDlg& signals) {
            ASSERT_TRUE(testsupport::WithModalDialog<CTASignalColorDlg>(
                [&](CTASignalColorDlg& colours) {
                    PumpFor(200);
                    wxWindow* unknown = colours.GetShape(1014);
                    const wxImage band = testsupport::CaptureScreen(unknown->GetScreenRect());
                    const wxColour speed = ConfigColour(4);
                    const int w = band.GetWidth();
                    unknownOutside = outsideInner(band, 0, tacolour::kBandTip - 1, speed) +
                                     outsideInner(band, w - tacolour::kBandTip, w - 1, speed);
                    wxWindow* packets = colours.GetShape(1010);
                    const wxImage fields = testsupport::CaptureScreen(packets->GetScreenRect());
                    packetWidth = fields.GetWidth();
                    const int each = (packetWidth - tacolour::kPacketFieldGap * 4) / 5;
                    packetGaps = 0;
                    for (int i = 1; i < 5; ++i) {
                        const int gapRight = i * (each + tacolour::kPacketFieldGap) - 1;
                        packetGaps += outsideInner(fields, gapRight - tacolour::kPacketFieldGap + 1, gapRight,
                                                   ConfigColour(37));
                    }
                    testsupport::SaveWindowCapture(&colours, "timing-signal-colors-labels.png");
                    testsupport::ClickControl(colours.FindWindow(wxID_CANCEL));
                },
                [&] { testsupport::ClickControl(signals.FindWindow(CTAActiveSignalsDlg::ID_SET_COLORS)); }));
            testsupport::ClickControl(signals.FindWindow(wxID_CANCEL));
        },
        [&] { ClickAt(setup, wxPoint(setup->GetClientSize().x / 2, setup->GetClientSize().y / 2)); }));
    // Each slanted end crosses a middle row in a pixel or two.
    EXPECT_GE(unknownOutside, 0);
    EXPECT_LE(unknownOutside, 4 * 8) << "\"Unknown-Speed\" runs past its band";
    EXPECT_EQ(packetGaps, 0) << "a packet field's name runs into the next field";
}
