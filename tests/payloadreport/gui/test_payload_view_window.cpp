// The payload view's window pieces in an owner of the test's own: the
// multi-line hover window (its lines, its size, what hides it, a click
// passed to its owner) and the two rows of the report window (the form's
// row hidden at first, shown at 30 %, closed by the form's own request),
// the settings saved when the window closes, and a document of fewer than
// three parameters.
#include "payloadreport/MultiLineToolTip.h"
#include "payloadreport/PayLoadGotoHeaders.h"
#include "payloadreport/PayLoadHistogram.h"
#include "payloadreport/PayLoadSaveDlg.h"
#include "payloadreport/PayLoadSearchDlg.h"
#include "payloadreport/TallyraDoc.h"
#include "payloadreport/TallyraView.h"

#include "common/ResourceImages.h"

#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "statreport/STRFormView.h"
#include "statreport/STRReportGrid.h"

#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using testsupport::PumpFor;
using testsupport::PumpUntil;

// These tests drive the payload windows mostly with simulated mouse and key input and check
// pictures, selections, dialogs and saved files. PayLoadViewWindowTest::Open() writes a report
// through one document, opens the file in a second one and puts a view on it. Input and dialogs
// arrive through the event loop, so a test pumps it until a condition holds, and sets up its
// answer to a chooser before the key that opens it. Expected rows, bytes and numbers follow from
// Open(): payload p holds the bytes p * 7 + b, has p as both sub-parameters and shares its
// parameters with the others of its group of three.
TEST(PayLoadTipLines, CutAtLineFeedsWithoutATrailingLine)
{
    using Lines = std::vector<std::string>;
    // A line feed ends a line instead of starting another, so the last one adds nothing, while two
    // in a row leave an empty line between "a" and "c".
    EXPECT_EQ(CMultiLineToolTip::SplitLines("a\nbb\n"), (Lines{"a", "bb"}));
    EXPECT_EQ(CMultiLineToolTip::SplitLines("a\n\nc"), (Lines{"a", "", "c"}));
    EXPECT_EQ(CMultiLineToolTip::SplitLines("one"), (Lines{"one"}));
    // No text gives no lines at all, rather than one empty line.
    EXPECT_TRUE(CMultiLineToolTip::SplitLines("").empty());
}

namespace {

// Gives the tip an owner window that is really on screen, since the simulated mouse works with
// screen positions. Points handed to the tip are in the panel's client coordinates.
class PayLoadTipWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_owner = new wxFrame(nullptr, wxID_ANY, "tip owner", wxPoint(60, 60), wxSize(400, 300));
        m_keys = new wxPanel(m_owner, wxID_ANY, wxPoint(0, 0), wxSize(40, 40));
        m_owner->Show();
        ASSERT_TRUE(PumpUntil([&] { return m_owner->IsShownOnScreen(); }));
        // The panel fills the frame: it is the tip's owner.
        m_keys->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { m_clicks.push_back(e.GetPosition()); });
        ASSERT_TRUE(m_tip.Create(m_keys));
        m_tip.Enable(true);
    }
    void TearDown() override
    {
        // The tip is a member and outlives the frame, so its window is taken down here, before the
        // frame goes with the panel that owns it.
        m_tip.DestroyWindow();
        testsupport::DestroyAndWait(m_owner);
    }
    // Rests the mouse on a point of the owner and arms the tip there.
    void RestAt(const wxPoint& point, const std::string& text)
    {
        // The simulated move takes effect only through the event loop, so the pointer's real
        // position is awaited before Set() arms the tip for that point.
        wxUIActionSimulator sim;
        sim.MouseMove(m_keys->ClientToScreen(point));
        PumpUntil([&] { return wxGetMousePosition() == m_keys->ClientToScreen(point); });
        m_tip.Set(point, text);
    }

    wxFrame* m_owner = nullptr;
    wxPanel* m_keys = nullptr;  // fills the frame: owns the tip, takes the key
    CMultiLineToolTip m_tip;
    std::vector<wxPoint> m_clicks;
};

} // namespace

TEST_F(PayLoadTipWindowTest, ShowsAfterRestingSizedToItsLinesAndAKeyHidesIt)
{
    RestAt(wxPoint(100, 80), "a\nbb\n");
    EXPECT_TRUE(m_tip.IsTiming());
    EXPECT_FALSE(m_tip.IsShown()) << "not before the delay";
    ASSERT_TRUE(PumpUntil([&] { return m_tip.IsShown(); }));
    EXPECT_EQ(CMultiLineToolTip::Current(), &m_tip);
    int wBB = 0, h = 0;
    // The text is measured in the font the tip is expected to use, so that the size checks below
    // hold on systems with different fonts.
    const wxFont font = wxSystemSettings::GetFont(wxSYS_ANSI_VAR_FONT);
    m_tip.GetTipWindow()->GetTextExtent("bb", &wBB, &h, nullptr, nullptr, &font);
    const wxRect shown = m_tip.GetTipWindow()->GetScreenRect();
    const wxPoint anchor = m_keys->ClientToScreen(wxPoint(100, 80));
    EXPECT_EQ(shown.x, anchor.x + 7 - 4 + CMultiLineToolTip::kMarginX);
    EXPECT_EQ(shown.y, anchor.y + 9 - 2 + CMultiLineToolTip::kMarginY);
    EXPECT_GE(shown.width, wBB + 8);
    EXPECT_GE(shown.height, 2 * h);
    // Two lines need at least 2 * h; the upper bound leaves less than one more line height plus 4
    // pixels for the borders, so a third line with its borders would not fit.
    EXPECT_LT(shown.height, 3 * h + 4) << "two lines, none for the last line feed";

    // The same point again keeps the first text.
    m_tip.Set(wxPoint(100, 80), "other");
    EXPECT_EQ(m_tip.GetText(), "a\nbb\n");

    // The key goes to the window with the focus, which is the owner and not the tip: the tip has
    // to notice keys that are meant for another window.
    m_keys->SetFocus();
    wxUIActionSimulator sim;
    sim.Char('x');
    EXPECT_TRUE(PumpUntil([&] { return !m_tip.IsShown(); })) << "a key hides the tip";
    // Current() names the tip on screen, so it has to be cleared when that tip hides.
    EXPECT_EQ(CMultiLineToolTip::Current(), nullptr);
}

TEST_F(PayLoadTipWindowTest, AnEmptyTextNeverShowsAndAClickReachesTheOwner)
{
    RestAt(wxPoint(50, 50), "");
    // Nothing happens that could be waited for when a tip stays away, so a fixed time is pumped
    // instead.
    PumpFor(700);
    EXPECT_FALSE(m_tip.IsShown());

    RestAt(wxPoint(120, 90), "info\nmore");
    ASSERT_TRUE(PumpUntil([&] { return m_tip.IsShown(); }));
    const wxRect shown = m_tip.GetTipWindow()->GetScreenRect();
    const wxPoint on(shown.x + 5, shown.y + 5);
    wxUIActionSimulator sim;
    sim.MouseMove(on);
    PumpFor(40);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return !m_clicks.empty(); }));
    // The click landed on the tip's window, yet the owner gets it in its own client coordinates;
    // turned back into screen coordinates they must give the clicked point.
    EXPECT_EQ(m_keys->ClientToScreen(m_clicks.front()), on) << "at the same screen place";
    EXPECT_FALSE(m_tip.IsShown());
}

namespace {

// A payload document of the test's own: parameters as given, two
// sub-parameters, a report of a few payloads opened from its file.
class PayLoadWindowDoc : public CTallyraDoc
{
public:
    // The document that writes the report and the one that opens it are both built here with the
    // same number of parameters, so that captions and summary page fit the file.
    explicit PayLoadWindowDoc(int params)
    {
        SetMaxParams(params);
        SetMaxSubParams(2);
        for (int p = 0; p < params; ++p)
            SetParamCaption(p, "Param" + std::to_string(p));
        SetSubParamCaption(0, "Transfer");
        SetSubParamCaption(1, "Transaction");
        // One summary page: payloads by their parameters.
        SetSTRPageNumbers(1);
        SetPageInfo(0, "Transactions", 923);
        // Column p of the page shows parameter p. Payloads with equal parameters share a row, so
        // the summary has one row for each group of three.
        for (int p = 0; p < params; ++p)
            SetPageColInfo(0, p, ptParam, p);
        SetPageCountBase(0, ptPayloadSize, -1);
    }
};

// Opens a view on a report file in a temporary folder and closes it again after the test. The view
// is never held here; m_doc is a plain pointer because the document is deleted together with its
// last view.
class PayLoadViewWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_owner = new wxFrame(nullptr, wxID_ANY, "payload owner", wxPoint(20, 20), wxSize(900, 700));
        wxTheApp->SetTopWindow(m_owner);
        m_owner->Show();
        ASSERT_TRUE(PumpUntil([&] { return m_owner->IsShownOnScreen(); }));
        // The window's frame, as the program's frame maker gives one.
        CTallyraView::SetFrameMaker([this](wxDocument*, wxView*) -> wxFrame* {
            return new wxFrame(m_owner, wxID_ANY, "payload report", wxPoint(40, 40), wxSize(860, 640));
        });
    }
    void TearDown() override
    {
        CTallyraView::SetFrameMaker(nullptr);
        // The document goes with its last view.
        if (m_doc)
            m_doc->DeleteAllViews();
        testsupport::DestroyAndWait(m_owner);
    }

    // payloads of size bytes each, a group for every three.
    CTallyraView* Open(int params, int payloads = 6, int size = 10)
    {
        const std::string path = m_folder.Path("view.rpt");
        {
            // The builder lives in a scope of its own, so that it is finished and destroyed before
            // the file is opened again below.
            PayLoadWindowDoc builder(params);
            builder.SetTallyraFilePathName(path.c_str());
            std::vector<BYTE> bytes(static_cast<size_t>(size));
            for (int p = 0; p < payloads; ++p) {
                // For three parameters, payload 4 gets 4 / 3 = 1 and so the parameters 1, 2, 3,
                // the same as payloads 3 and 5. Both sub-parameters are 4, so a new run starts at
                // each payload.
                CDWordArray ids, subs;
                for (int i = 0; i < params; ++i)
                    ids.Add(static_cast<DWORD>(p / 3 + i));
                subs.Add(static_cast<DWORD>(p)), subs.Add(static_cast<DWORD>(p));
                // Payload 1 of ten bytes holds 0x07 to 0x10. In long reports p * 7 + b passes 255
                // and the cast keeps the low eight bits.
                for (int b = 0; b < size; ++b)
                    bytes[static_cast<size_t>(b)] = static_cast<BYTE>(p * 7 + b);
                builder.AddDataPayLoad(ids, subs, bytes.data(), static_cast<DWORD>(size));
            }
            builder.Finish();
        }
        m_doc = new PayLoadWindowDoc(params);
        // Temporary files and saved settings go into the test's own folder, so one test cannot
        // find the settings another has saved.
        m_doc->SetTempDir(m_folder.Path("").c_str());
        m_doc->SetCfgPath(m_folder.Path("").c_str());
        if (!m_doc->OnOpenDocument(path))
            return nullptr;
        auto* view = new CTallyraView;
        view->SetDocument(m_doc);
        if (!view->OnCreate(m_doc, 0))
            return nullptr;
        m_doc->UpdateAllViews();
        // Tests send keys to the canvas and read the picture straight away, so both have to be
        // there before the view is handed out.
        PumpUntil([&] { return view->GetCanvas()->IsShownOnScreen() && view->GetPicture().IsOk(); });
        return view;
    }

    testsupport::TempFolder m_folder;
    wxFrame* m_owner = nullptr;
    PayLoadWindowDoc* m_doc = nullptr;
};

} // namespace

TEST_F(PayLoadViewWindowTest, TheFormsRowOpensAt30PercentAndClosesOnItsRequest)
{
    CTallyraView* view = Open(3);
    ASSERT_NE(view, nullptr);
    CTallyraPanel* panel = view->GetPanel();
    EXPECT_FALSE(panel->IsFormShown());
    EXPECT_FALSE(panel->GetForm()->IsShown());
    panel->ShowForm(true);
    ASSERT_TRUE(panel->IsFormShown());
    const int height = panel->GetSplitter()->GetClientSize().y;
    // The sash position counts from the top: of a height of 600 the rows keep 420 and the form
    // gets the 180 below, which is 30 percent. Two pixels are allowed either way.
    EXPECT_NEAR(panel->GetSplitter()->GetSashPosition(), height * 70 / 100, 2);
    // The form asks to be closed, as its close button does.
    wxCommandEvent close(EVT_STR_CLOSE);
    // ProcessEvent() runs the handlers before it returns, so the next check needs no pumping.
    close.SetEventObject(panel->GetForm());
    panel->GetForm()->GetEventHandler()->ProcessEvent(close);
    EXPECT_FALSE(panel->IsFormShown());

    // Closing the window saves the display settings beside the others.
    const std::filesystem::path saved = m_folder.Path(CTallyraSetting::kFileName);
    // Opening and closing the form has written nothing yet; the file appears only when the window
    // closes.
    EXPECT_FALSE(std::filesystem::exists(saved));
    m_doc->DeleteAllViews();
    // The document went with its last view, so TearDown() must not touch the pointer again.
    m_doc = nullptr;
    EXPECT_TRUE(std::filesystem::exists(saved));
}

TEST_F(PayLoadViewWindowTest, ADocumentOfTwoParametersGetsTwoHeaderColumns)
{
    CTallyraView* view = Open(2);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsInitialised());
    // Six payloads of ten bytes take one row each, and the header rows come on top of them.
    EXPECT_GT(view->GetTotalRows(), 6);
    EXPECT_EQ(view->GetHeaderPainterColumns(), 2);
    const wxImage picture = view->GetPicture().ConvertToImage();
    EXPECT_GT(testsupport::CountColours(picture).colours, 2u) << "the rows are drawn";
}

namespace {

// A wxImage keeps three bytes a pixel, row after row without padding, so a single loop over width
// times height reaches all of them.
int PixelsOfColour(const wxImage& image, const wxColour& colour)
{
    int n = 0;
    const unsigned char* p = image.GetData();
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
        n += p[0] == colour.Red() && p[1] == colour.Green() && p[2] == colour.Blue();
    return n;
}

// The sizes are compared first because std::equal reads as many bytes from b as a has; for a
// smaller b it would run past the end.
bool SamePictures(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
}

} // namespace

TEST_F(PayLoadViewWindowTest, RowsScrolledByTheKeysLookAsIfDrawnAnew)
{
    CTallyraView* view = Open(3, 60, 40);
    ASSERT_NE(view, nullptr);
    // The keys below go down to first row 3 at most; with over four rows beyond a page, the end of
    // the report cannot stop them.
    ASSERT_GT(view->GetTotalRows(), view->GetRowsPerPage() + 4);
    // A selection across rows, so that moved and new rows both show it.
    view->GetWriter().SetSelection(4, 3, 9, 5);
    view->Redraw();
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    int expected = 0;
    // The first visible row goes 1, 2, 3, 2, 3, 2, 1, so both directions are tried, and a turn
    // from one to the other too.
    for (int key : {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_UP, WXK_DOWN, WXK_UP, WXK_UP}) {
        sim.Char(key);
        expected += key == WXK_DOWN ? 1 : -1;
        ASSERT_TRUE(PumpUntil([&] { return view->GetFirstVisibleRow() == expected; })) << expected;
        // This picture comes from the scroll step just made; Redraw() then paints the same rows
        // anew, and any pixel that differs shows a row moved or filled in wrongly.
        const wxImage moved = view->GetPicture().ConvertToImage();
        view->Redraw();
        EXPECT_TRUE(SamePictures(moved, view->GetPicture().ConvertToImage())) << "first row " << expected;
    }
}

TEST_F(PayLoadViewWindowTest, CtrlTShowsTheSummaryWhoseGoToSelectsThePayload)
{
    CTallyraView* view = Open(3, 12, 10);
    ASSERT_NE(view, nullptr);
    CTallyraPanel* panel = view->GetPanel();
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    sim.Char('t', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return panel->IsFormShown(); }));
    EXPECT_EQ(view->IsCommandChecked(payloadcmd::Statistics), true);
    CSTRReportGrid* grid = panel->GetForm()->GetGrid(0);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return grid->IsShownOnScreen(); }));
    PumpFor(200);
    // The count of the second row (payloads 3 to 5: one size, count 3).
    const int countColumn = grid->GetNumberCols() - 2;
    // CellToRect() gives a place in the whole grid; CalcScrolledPosition() turns it into a place
    // in the visible window, and ClientToScreen() into the one the mouse needs.
    const wxRect cell = grid->CellToRect(CSTRReportGrid::kFirstDataRow + 1, countColumn);
    const wxPoint at = grid->GetGridWindow()->ClientToScreen(grid->CalcScrolledPosition(cell.GetPosition()) +
                                                             wxPoint(cell.width / 2, cell.height / 2));
    sim.MouseMove(at);
    PumpFor(50);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return panel->GetForm()->IsLinkEnabled() != FALSE; }));
    EXPECT_EQ(panel->GetForm()->GetLinkMaximum(), 3);
    sim.Char(WXK_RETURN);
    // The first payload of the group is selected and the X-cursor is on it.
    ASSERT_TRUE(PumpUntil([&] { return view->GetWriter().HasSelection(); }));
    // The four numbers are first row, first byte, last row and last byte of the selection, rows
    // and bytes counted from 0.
    const std::array<int, 4> selection = view->GetWriter().GetSelection();
    EXPECT_EQ(view->GetWriter().GetXCursorRow(), selection[0]);
    EXPECT_EQ(selection[2], selection[0]) << "ten bytes: one row";
    EXPECT_GT(PixelsOfColour(view->GetPicture().ConvertToImage(), wxColour(0, 0, 0x96)), 20)
        << "the selection is drawn";

    // Ctrl+T again hides it.
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    sim.Char('t', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return !panel->IsFormShown(); }));
}

TEST_F(PayLoadViewWindowTest, CtrlHShowsTheHistogramWithItsBarsTipAndMarkBars)
{
    CTallyraView* view = Open(3, 12, 10);
    ASSERT_NE(view, nullptr);
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    // A failed ASSERT inside the function below leaves only that function, not the test, so this
    // flag tells whether the checks ran to their end.
    bool looked = false;
    // The dialog is modal, so the first function does its checks while the dialog is open; the
    // second one sends the key that opens it.
    const bool ran = testsupport::WithModalDialog<CPayLoadHistogramDlg>(
        [&](CPayLoadHistogramDlg& dialog) {
            PumpFor(200);
            const wxImage withMarks = dialog.GetPicture().ConvertToImage();
            const int bars = PixelsOfColour(withMarks, wxColour(210, 230, 5));
            EXPECT_GT(bars, 30) << "the even values' bars";
            EXPECT_GT(PixelsOfColour(withMarks, wxColour(80, 190, 196)), 30) << "the odd values' bars";
            // Hide Mark Bars: fewer pixels of the bars' colour.
            auto* button = dynamic_cast<wxButton*>(dialog.FindWindow(CPayLoadHistogramDlg::idMarkBars));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->GetLabel(), "Hide Mark Bars");
            testsupport::ClickControl(button);
            ASSERT_TRUE(PumpUntil([&] { return !dialog.AreMarkBarsShown(); }));
            EXPECT_EQ(button->GetLabel(), "Show Mark Bars");
            // Only the mark bars go; the bars of the even values keep the same colour, so the
            // count falls but not to zero.
            EXPECT_LT(PixelsOfColour(dialog.GetPicture().ConvertToImage(), wxColour(210, 230, 5)), bars);
            // Resting on the bar of 0x07 (payload 1 begins with it; payload
            // 0 has it too) names its count.
            wxWindow* chart = button->GetParent();
            const int bottom = chart->GetClientSize().y;
            // Bars stand 10 pixels apart with value 0 at x = 53, so the bar of 0x07 is at 53 + 70
            // = 123. The y is taken from the bottom edge, where a bar begins, so that a low one is
            // hit too.
            sim.MouseMove(chart->ClientToScreen(wxPoint(53 + 10 * 7, bottom - 52)));
            ASSERT_TRUE(PumpUntil([&] { return dialog.GetTip().IsShown(); }));
            EXPECT_EQ(dialog.GetTip().GetText(), " Byte Value = 0x7\n Byte Count = 2\n");
            looked = true;
        },
        [&] { sim.Char('h', wxMOD_CONTROL); });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(looked);
}

TEST_F(PayLoadViewWindowTest, CtrlGHeadersListsTheGroupsAndAClickGoesToOne)
{
    CTallyraView* view = Open(3, 60, 40);
    ASSERT_NE(view, nullptr);
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    std::vector<wxString> labels;
    testsupport::UseMenuOpenedBy(
        view->GetCanvas(), [&] { sim.Char('g', wxMOD_CONTROL); },
        [&](wxMenu* menu) -> std::vector<int> {
            // Without a menu the labels stay empty and the comparison below reports it.
            if (menu)
                for (wxMenuItem* item : menu->GetMenuItems())
                    labels.push_back(item->GetItemLabelText());
            // Three times Down reaches the third entry, "Header(s)", and Return chooses it.
            return {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
        });
    EXPECT_EQ(labels, (std::vector<wxString>{"X-Cursor", "Y-Cursor", "Header(s)"}));
    ASSERT_TRUE(PumpUntil([&] { return view->GetGoToHeaders() && view->GetGoToHeaders()->IsShownOnScreen(); }));
    wxListCtrl* list = view->GetGoToHeaders()->GetList();
    ASSERT_EQ(list->GetItemCount(), 20) << "one row per group of three payloads";
    EXPECT_EQ(list->GetColumnCount(), 3);
    // Group 4 holds payloads 12 to 14, whose parameters are 4, 5 and 6; column 1 shows the middle
    // one.
    EXPECT_EQ(list->GetItemText(4, 1), "5") << "group 4's second parameter";
    PumpFor(200);
    // A click on the fifth group's row.
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(4, rect));
    sim.MouseMove(list->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2)));
    PumpFor(50);
    sim.MouseClick();
    const int groupRow = view->GetBuilder().GetGroupHeaders()[4]->m_nFirstRow;
    ASSERT_TRUE(PumpUntil([&] { return view->GetWriter().GetXCursorRow() == groupRow; }));
    // The view puts the group's first row at the top unless fewer rows than a page follow it. With
    // 200 rows and 30 to a page, row 180 would leave row 170 at the top; a report shorter than a
    // page stays at row 0.
    EXPECT_EQ(view->GetFirstVisibleRow(),
              std::min(groupRow, std::max(0, view->GetTotalRows() - view->GetRowsPerPage())));
}

TEST_F(PayLoadViewWindowTest, CtrlFFindsAPatternAcrossTwoPayloadsThenF3AndF4)
{
    CTallyraView* view = Open(3, 12, 10);
    ASSERT_NE(view, nullptr);
    // While this object lives, the test can count the message boxes and read the text of the last
    // one.
    platform::ScriptedMessageBoxes boxes;
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    // The last byte of payload 0 (0x09) and the first two of payload 1.
    const bool ran = testsupport::WithModalDialog<CPayLoadSearchDlg>(
        [&](CPayLoadSearchDlg& dialog) {
            EXPECT_EQ(dialog.GetTitle(), "Search Dialog");
            EXPECT_FALSE(dialog.FindWindow(CPayLoadSearchDlg::idFromCurrent)->IsEnabled()) << "nothing selected";
            dialog.FindWindow(CPayLoadSearchDlg::idPattern)->SetFocus();
            PumpFor(100);
            sim.Text("090708");
            PumpFor(200);
            testsupport::ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { sim.Char('f', wxMOD_CONTROL); });
    ASSERT_TRUE(ran);
    // If no hit gets selected, the text of the last message box is printed to tell why.
    ASSERT_TRUE(PumpUntil([&] { return view->GetWriter().HasSelection(); }))
        << (boxes.Count() ? boxes.Last().text : "");
    const std::array<int, 4> hit = view->GetWriter().GetSelection();
    // Rows count from 0: the group header takes rows 0 to h - 1, the first run header row h,
    // payload 0 row h + 1, the second run header row h + 2 and payload 1 row h + 3. With one
    // header line the hit goes from row 2 to row 4.
    const int h = view->GetHeaderLines();
    // Header, sub-header, payload 0 (15 + 9 bytes... in rows of 15), sub-header, payload 1.
    EXPECT_EQ(hit[0], h + 1 + 0) << "payload 0's only row";
    // Bytes count from 0 within the row: 9 is the last byte of payload 0, and the 1 below is the
    // second byte of payload 1.
    EXPECT_EQ(hit[1], 9);
    EXPECT_EQ(hit[2], h + 3);
    EXPECT_EQ(hit[3], 1);
    EXPECT_GT(PixelsOfColour(view->GetPicture().ConvertToImage(), wxColour(0, 0, 0x96)), 20) << "drawn selected";
    EXPECT_EQ(view->IsCommandEnabled(payloadcmd::SearchNext), true);
    EXPECT_EQ(view->IsCommandEnabled(payloadcmd::SearchPrevious), false);

    // F4 does nothing yet; F3 finds no second one.
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    // With no earlier hit the key must not even raise a message, so the test waits a fixed time
    // and finds the count still at zero.
    sim.Char(WXK_F4);
    PumpFor(200);
    EXPECT_EQ(boxes.Count(), 0u);
    sim.Char(WXK_F3);
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Last().text, "Pattern not found");
    EXPECT_EQ(view->GetWriter().GetSelection(), hit) << "the hit stays selected";
    // The failed search has shown there is no further hit, so the command is switched off until
    // something changes.
    EXPECT_EQ(view->IsCommandEnabled(payloadcmd::SearchNext), false);
}

TEST_F(PayLoadViewWindowTest, HeaderItemsToggleFromTheContextMenuButOneStaysShown)
{
    CTallyraView* view = Open(3, 12, 10);
    ASSERT_NE(view, nullptr);
    platform::ScriptedMessageBoxes boxes;
    const CPayLoadDataWriter& w = view->GetWriter();
    const int h = view->GetHeaderLines();
    // The middle of the second byte cell, 4 pixels into the row of payload 0: a place among the
    // data, where a right click opens the context menu.
    const wxPoint byte(w.GetDataX() + w.GetCellWidth() + w.GetCellWidth() / 2, (h + 1) * w.GetRowHeight() + 4);
    // View Setting > Show/Hide Header Items > the parameter's entry.
    auto toggle = [&](int parameter) {
        // Two times Down reaches View Setting, Right opens it with its first entry marked, and six
        // more reach the header items. Right then marks parameter 0, so parameter 2 needs two
        // more.
        std::vector<int> keys = {WXK_DOWN, WXK_DOWN, WXK_RIGHT};
        keys.insert(keys.end(), 6, WXK_DOWN);
        keys.push_back(WXK_RIGHT);
        keys.insert(keys.end(), static_cast<size_t>(parameter), WXK_DOWN);
        keys.push_back(WXK_RETURN);
        testsupport::UseDropDownMenu(view->GetCanvas(), byte, [&](wxMenu*) { return keys; }, wxMOUSE_BTN_RIGHT);
    };
    // Each change is awaited before the next menu is opened, as the rule about the last item
    // depends on what is already hidden.
    toggle(0);
    ASSERT_TRUE(PumpUntil([&] { return !view->GetSetting().IsParamShown(0); }));
    toggle(1);
    ASSERT_TRUE(PumpUntil([&] { return !view->GetSetting().IsParamShown(1); }));
    EXPECT_EQ(boxes.Count(), 0u);
    // The last one shown stays, with a word why.
    toggle(2);
    // Parameters 0 and 1 are hidden by now, so hiding 2 would leave the header without any item.
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }));
    EXPECT_EQ(boxes.Last().text, "At least one item has to be checked");
    EXPECT_TRUE(view->GetSetting().IsParamShown(2));
    // Shown again from the menu.
    toggle(0);
    EXPECT_TRUE(PumpUntil([&] { return view->GetSetting().IsParamShown(0); }));
}

namespace {

// Binary mode keeps line ends and bytes of any value as they were written. A file that cannot be
// opened gives an empty string.
std::string PayLoadWindowFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes n bytes counting up from first, highest bit first and each followed by a space: (7, 2)
// gives "00000111 00001000 ". A byte takes nine characters, the last one included.
std::string PayLoadWindowBits(int first, int n)
{
    std::string text;
    for (int b = first; b < first + n; ++b)
        for (int bit = 7; bit >= 0; --bit)
            text += (b >> bit) & 1 ? '1' : '0', text += bit ? "" : " ";
    return text;
}

// The controls below the chooser of the save dialog open now.
wxWindow* SaveDialogControl(int id)
{
    // The result is null when no save dialog is open, when it has no extra panel or when the panel
    // lacks the id; a dynamic_cast of it then gives null as well.
    CPayLoadSaveDlg* dialog = CPayLoadSaveDlg::Open();
    wxWindow* panel = dialog ? dialog->GetExtraPanel() : nullptr;
    return panel ? panel->FindWindow(id) : nullptr;
}

// A real click on a control below the chooser, once it is on screen.
void ClickSaveDialogControl(int id)
{
    wxWindow* control = SaveDialogControl(id);
    // A failed ASSERT here returns from this helper only, and the calling test goes on.
    ASSERT_NE(control, nullptr) << id;
    ASSERT_TRUE(PumpUntil([&] { return control->IsShownOnScreen(); })) << id;
    PumpFor(100);
    testsupport::ClickControl(control);
    // A radio button shows its new state only after the click has gone through the event loop;
    // other controls are clicked without a check.
    auto* radio = dynamic_cast<wxRadioButton*>(control);
    if (radio) {
        EXPECT_TRUE(PumpUntil([&] { return radio->GetValue(); })) << id;
    }
}

} // namespace

TEST_F(PayLoadViewWindowTest, CtrlSSavesTheRowsBetweenTheCursorsAsBinaryDigits)
{
    CTallyraView* view = Open(3, 12, 10);
    ASSERT_NE(view, nullptr);
    platform::ScriptedMessageBoxes boxes;
    // The first payload's row to the second's: its run header between them.
    const int h = view->GetHeaderLines();
    view->GetWriter().SetCursorRows(h + 1, h + 3);
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    const std::string folder = m_folder.Path("out");
    std::filesystem::create_directories(folder);
    bool answered = false;
    // The function is only registered here and runs once the chooser is open, so this has to come
    // before Ctrl+S. It may use the test's variables by reference, as the test stays in scope
    // until the file is written.
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Save As Text");
        auto* hint = dynamic_cast<wxStaticText*>(SaveDialogControl(CPayLoadSaveDlg::idHint));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->GetLabel(), "Please select save format (Binary/Text) from save as type combo box.");
        EXPECT_FALSE(SaveDialogControl(CPayLoadRangeDlg::idSelection)->IsEnabled()) << "nothing selected";
        ClickSaveDialogControl(CPayLoadSaveDlg::idBinary);
        ClickSaveDialogControl(CPayLoadRangeDlg::idCursors);
        // Stays false if a failed ASSERT has left the function early.
        answered = true;
        // The name is typed without an ending; the save adds ".txt".
        testsupport::AcceptName(chooser, folder, "Rows");
    });
    wxUIActionSimulator sim;
    sim.Char('s', wxMOD_CONTROL);
    const std::string written = folder + "/Rows.txt";
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(written); }, 60000));
    EXPECT_TRUE(answered);
    EXPECT_EQ(boxes.Count(), 0u);
    const std::string text = PayLoadWindowFile(written);

    // " Mmm dd, yyyy at hh:mm:ss" and the title.
    const size_t tab = text.find('\t');
    ASSERT_NE(tab, std::string::npos);
    // Three letters and the terminating zero, the most that %3s can write.
    char month[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    EXPECT_EQ(std::sscanf(text.substr(0, tab).c_str(), " %3s %2d, %4d at %2d:%2d:%2d", month, &day, &year, &hour,
                          &minute, &second),
              6)
        << text.substr(0, tab);
    EXPECT_EQ(tab, std::string(" Mmm dd, yyyy at hh:mm:ss").size());
    // Rows of 15 bytes in binary: 17 tab stops, 210 dashes; 10 bytes take
    // 90 characters, six tabs to the value shown inside the rows.
    const std::string d(210, '-');
    // Ten bytes come before payload 1, so its second column says 0000000a. With tab stops of 8,
    // the 90 characters of ten bytes fill 11 stops and reach into the twelfth, which leaves 17 -
    // 11 = 6 tabs.
    const std::string expected = "\tTarvenel Ostrelva Suite DATA REPORT  \r\n\r\n"
                                 "\r\n |0             | 00000000 |\t" + PayLoadWindowBits(0, 10) + "\t\t\t\t\t\t0" +
                                 "\r\n " + d + "\r\n\t\t\tTransfer: 1\t\r\n " + d +
                                 "\r\n |1             | 0000000a |\t" + PayLoadWindowBits(7, 10) + "\t\t\t\t\t\t1";
    EXPECT_EQ(text.substr(tab), expected);
}

TEST_F(PayLoadViewWindowTest, TheContextMenusSaveAsTextWritesTheSelectionAsABinaryFile)
{
    CTallyraView* view = Open(3, 12, 10);
    ASSERT_NE(view, nullptr);
    platform::ScriptedMessageBoxes boxes;
    const int h = view->GetHeaderLines();
    // From the sixth byte of the first payload to the third of the second.
    view->GetWriter().SetSelection(h + 1, 5, h + 3, 2);
    view->Redraw();
    const std::string folder = m_folder.Path("out");
    std::filesystem::create_directories(folder);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        // Choosing the file type changes which controls are enabled, so it comes before the check
        // of the radix button and before the name is accepted.
        ASSERT_TRUE(testsupport::ChooseFileType(chooser, "Binary File"));
        // The radix is for text files only.
        wxWindow* hex = SaveDialogControl(CPayLoadSaveDlg::idHex);
        ASSERT_NE(hex, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return !hex->IsEnabled(); }));
        ClickSaveDialogControl(CPayLoadRangeDlg::idSelection);
        testsupport::AcceptName(chooser, folder, "picked");
    });
    const CPayLoadDataWriter& w = view->GetWriter();
    const wxPoint byte(w.GetDataX() + w.GetCellWidth() + w.GetCellWidth() / 2, (h + 1) * w.GetRowHeight() + 4);
    // Copy Selection As, View Setting, Save As Text.
    testsupport::UseDropDownMenu(
        view->GetCanvas(), byte, [](wxMenu*) { return std::vector<int>{WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN}; },
        wxMOUSE_BTN_RIGHT);
    const std::string written = folder + "/picked.bin";
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(written); }, 60000));
    // Bytes 5 to 9 of payload 0 are followed directly by bytes 0 to 2 of payload 1; the run header
    // between them is selected too but adds nothing. None of the bytes is zero, so the literal is
    // compared in full.
    EXPECT_EQ(PayLoadWindowFile(written), std::string("\x05\x06\x07\x08\x09\x07\x08\x09"));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(view->GetWriter().GetSelection(), (std::array<int, 4>{h + 1, 5, h + 3, 2})) << "the view keeps its selection";
}

TEST_F(PayLoadViewWindowTest, ACancelledSaveLeavesTheOlderFileAndTheDocumentAnswersItsCommand)
{
    CTallyraView* view = Open(3, 12, 10);
    ASSERT_NE(view, nullptr);
    platform::ScriptedMessageBoxes boxes;
    const std::string folder = m_folder.Path("out");
    std::filesystem::create_directories(folder);
    const std::string kept = folder + "/kept.txt";
    {
        // The inner scope closes the stream, so the old text is on disk before the save begins.
        std::ofstream old(kept, std::ios::binary);
        old << "older export";
    }
    // Cancel in the progress window once the first item is written.
    platform::ScriptedProgress progress;
    // The cancel is set up before the save starts, because the progress window runs while the rows
    // are being written.
    progress.CancelAfter(1);
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder, "kept"); });
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    sim.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return progress.OpenCount() == 1 && progress.Record(0).cancelled; }, 60000));
    EXPECT_EQ(progress.Record(0).options.text, "Saving Data Report As Text File");
    // A cancelled save must not have touched the file of that name, nor may it leave its partial
    // file behind.
    EXPECT_EQ(PayLoadWindowFile(kept), "older export");
    EXPECT_FALSE(std::filesystem::exists(kept + ".part"));

    // The document's Save As Text command opens the same dialog, not in
    // the folder the last one ended in; Cancel there writes nothing.
    bool cancelled = false;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        // GTK returns a newly allocated string or null here, so null is handled when the folder is
        // compared, and the string is released with g_free().
        gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
        EXPECT_NE(std::string(current ? current : ""), folder);
        g_free(current);
        cancelled = true;
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    wxCommandEvent command(wxEVT_MENU, CTallyraDoc::kSaveAsTextCommand);
    // The command is handled before ProcessEvent() returns, the modal dialog included, so the flag
    // can be checked at once.
    m_doc->ProcessEvent(command);
    EXPECT_TRUE(cancelled);
    // The count stays at the one of the first save: after Cancel no progress window opens.
    EXPECT_EQ(progress.OpenCount(), 1u);
    EXPECT_EQ(PayLoadWindowFile(kept), "older export");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(PayLoadViewWindowTest, F3AndF4InTheSummaryStepThroughARowsPayloadsAndEscAndItsCloseButtonHideIt)
{
    CTallyraView* view = Open(3, 12, 10);
    ASSERT_NE(view, nullptr);
    CTallyraPanel* panel = view->GetPanel();
    const int h = view->GetHeaderLines();
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    wxUIActionSimulator sim;
    sim.Char('t', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return panel->IsFormShown(); }));
    CSTRReportGrid* grid = panel->GetForm()->GetGrid(0);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return grid->IsShownOnScreen(); }));
    PumpFor(200);
    // The page's tab shows the picture of its icon 923: three packets, the
    // token's yellow among them.
    wxImageList* icons = panel->GetForm()->GetTabs()->GetImageList();
    ASSERT_NE(icons, nullptr);
    const wxImage icon = icons->GetBitmap(0).ConvertToImage();
    const wxImage picture = framlet::LoadImageResource(923);
    ASSERT_TRUE(picture.IsOk());
    EXPECT_EQ(icon.GetSize(), wxSize(32, 16));
    // Counting the same colour in the stored picture and in the tab's icon shows that the icon got
    // there unscaled and with its colours kept.
    EXPECT_EQ(PixelsOfColour(picture, wxColour(230, 200, 40)), 28);
    EXPECT_EQ(PixelsOfColour(icon, wxColour(230, 200, 40)), 28);
    // The count of the second group's payloads (3 to 5).
    const int countColumn = grid->GetNumberCols() - 2;
    const wxRect cell = grid->CellToRect(CSTRReportGrid::kFirstDataRow + 1, countColumn);
    sim.MouseMove(grid->GetGridWindow()->ClientToScreen(grid->CalcScrolledPosition(cell.GetPosition()) +
                                                        wxPoint(cell.width / 2, cell.height / 2)));
    PumpFor(50);
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return panel->GetForm()->IsLinkEnabled() != FALSE; }));
    // The group's rows: header, then a run header and a row per payload.
    auto payLoadRow = [&](int k) { return (h + 6) + h + 1 + 2 * k; };
    // Gives -1 without a selection, which no row equals. In payLoadRow the first group takes h + 6
    // rows, then come h header rows and two rows per payload: with h = 1 the payloads of the
    // second group are at rows 9, 11 and 13.
    auto selectedRow = [&] { return view->GetWriter().HasSelection() ? view->GetWriter().GetSelection()[0] : -1; };
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return selectedRow() == payLoadRow(0); })) << selectedRow();
    // The X-cursor has to follow each step, not just the selection.
    for (int k : {1, 2}) {
        sim.Char(WXK_F3);
        ASSERT_TRUE(PumpUntil([&] { return selectedRow() == payLoadRow(k); })) << k << ": " << selectedRow();
        EXPECT_EQ(view->GetWriter().GetXCursorRow(), payLoadRow(k));
    }
    // No fourth payload: F3 stays; F4 goes back.
    sim.Char(WXK_F3);
    PumpFor(200);
    EXPECT_EQ(selectedRow(), payLoadRow(2));
    sim.Char(WXK_F4);
    ASSERT_TRUE(PumpUntil([&] { return selectedRow() == payLoadRow(1); })) << selectedRow();
    EXPECT_GT(PixelsOfColour(view->GetPicture().ConvertToImage(), wxColour(0, 0, 0x96)), 20) << "drawn selected";

    // Esc in the summary hides it and clears the check mark.
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsFormShown(); }));
    // The check mark of the command has to follow the form whichever way it is hidden, or the next
    // Ctrl+T would show the wrong state.
    EXPECT_EQ(view->IsCommandChecked(payloadcmd::Statistics), false);
    // Shown again; its close button hides it.
    view->GetCanvas()->SetFocus();
    PumpFor(100);
    sim.Char('t', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return panel->IsFormShown(); }));
    EXPECT_EQ(view->IsCommandChecked(payloadcmd::Statistics), true);
    // Here the real button is clicked, where the first view test only sends the event it causes.
    wxWindow* close = panel->GetForm()->FindWindow(CSTRFormView::kCloseId);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return close->IsShownOnScreen(); }));
    PumpFor(100);
    testsupport::ClickControl(close);
    ASSERT_TRUE(PumpUntil([&] { return !panel->IsFormShown(); }));
    EXPECT_EQ(view->IsCommandChecked(payloadcmd::Statistics), false);
}

TEST_F(PayLoadViewWindowTest, ANumberedRangeTypedInTheDialogRunsFromTheFirstToTheLastPayloadOrIsRefused)
{
    CTallyraView* view = Open(3, 12, 10);
    ASSERT_NE(view, nullptr);
    platform::ScriptedMessageBoxes boxes;
    const std::string folder = m_folder.Path("out");
    std::filesystem::create_directories(folder);
    // Transfer p is payload p: "From" Transfer 3 "To" Transfer 1 runs from
    // the first payload of transfer 1 to the last of transfer 3.
    std::vector<wxString> types;
    auto save = [&](const std::string& from, const std::string& to, const std::string& name) {
        // The function may run after save() has returned, when the event loop is pumped further
        // down, so from, to and name are copied. The types and the folder belong to the test
        // itself and can be held by reference.
        testsupport::WhenFileChooserOpen([&types, &folder, from, to, name](GtkWidget* chooser) {
            ASSERT_TRUE(testsupport::ChooseFileType(chooser, "Binary File"));
            auto* list = dynamic_cast<wxChoice*>(SaveDialogControl(CPayLoadRangeDlg::idFromType));
            ASSERT_NE(list, nullptr);
            // The list is read anew at each save, so entries from an earlier dialog do not add up.
            types.clear();
            for (unsigned i = 0; i < list->GetCount(); ++i)
                types.push_back(list->GetString(i));
            ClickSaveDialogControl(CPayLoadRangeDlg::idNumbers);
            EXPECT_TRUE(testsupport::TypeIntoField(
                dynamic_cast<wxTextCtrl*>(SaveDialogControl(CPayLoadRangeDlg::idFromNumber)), from));
            // An empty "to" means the second field is not touched and keeps the number it starts
            // with.
            if (!to.empty()) {
                EXPECT_TRUE(testsupport::TypeIntoField(
                    dynamic_cast<wxTextCtrl*>(SaveDialogControl(CPayLoadRangeDlg::idToNumber)), to));
            }
            testsupport::AcceptName(chooser, folder, name);
        });
        view->GetCanvas()->SetFocus();
        PumpFor(100);
        wxUIActionSimulator sim;
        sim.Char('s', wxMOD_CONTROL);
    };
    save("3", "1", "numbers");
    const std::string written = folder + "/numbers.bin";
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(written); }, 60000));
    EXPECT_EQ(types, (std::vector<wxString>{"Transfer", "Transaction"}));
    std::string expected;
    // Payloads 1 to 3 in rising order although the numbers were typed as 3 and 1: 0x07 to 0x10,
    // 0x0e to 0x17 and 0x15 to 0x1e, 30 bytes in all.
    for (int p = 1; p <= 3; ++p)
        for (int b = 0; b < 10; ++b)
            expected += static_cast<char>(p * 7 + b);
    EXPECT_EQ(PayLoadWindowFile(written), expected);
    EXPECT_EQ(boxes.Count(), 0u);

    // Transfer 40 does not exist (the "To" number left at 0).
    save("40", "", "missing");
    ASSERT_TRUE(PumpUntil([&] { return boxes.Count() == 1; }, 60000));
    EXPECT_EQ(boxes.Last().text, "Invalid start Transfer number 40");
    // The refusal comes before anything is written, so no file of that name appears.
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing.bin"));
}

TEST(PayLoadRangeDlgWindow, OffersTheCursorsAndTypesGivenAndAClickIntoANumberChoosesTheNumberedRange)
{
    auto* owner = new wxFrame(nullptr, wxID_ANY, "range owner", wxPoint(40, 40), wxSize(640, 300));
    CPayLoadRangeInfo info;
    for (const char* name : {"Transfer", "Transaction", "Split", "Other", "Fifth"})
        info.m_typeNamesA.Add(name);
    // The offers go with the names by index: Transfer, Transaction and Fifth are offered, Split
    // and Other are not.
    for (BYTE offer : {1, 1, 0, 0, 1})
        info.m_typeOfferA.Add(offer);
    info.m_nFromCursor = CPayLoadRangeInfo::cursorY;
    info.m_nToCursor = CPayLoadRangeInfo::cursorT;  // not offered: the first entry instead
    info.m_nToType = 4;
    // The four flags say whether the X-cursor, the Y-cursor, the T-cursor and the selection can be
    // chosen, in that order.
    auto* range = new CPayLoadRangeDlg(owner, info, true, true, false, false);
    owner->Show();
    ASSERT_TRUE(PumpUntil([&] { return range->IsShownOnScreen(); }));
    PumpFor(100);

    // Returns no texts if the control is missing or is not a choice, since the loop tests the
    // pointer first.
    auto entries = [&](int id) {
        std::vector<wxString> texts;
        auto* list = dynamic_cast<wxChoice*>(range->FindWindow(id));
        for (unsigned i = 0; list && i < list->GetCount(); ++i)
            texts.push_back(list->GetString(i));
        return texts;
    };
    EXPECT_EQ(entries(CPayLoadRangeDlg::idFromCursor), (std::vector<wxString>{"X-Cursor", "Y-Cursor"}));
    EXPECT_EQ(entries(CPayLoadRangeDlg::idFromType), (std::vector<wxString>{"Transfer", "Transaction", "Fifth"}));
    EXPECT_FALSE(range->FindWindow(CPayLoadRangeDlg::idSelection)->IsEnabled());
    // Without a wish in the given info, the range of all payloads is chosen at first.
    EXPECT_TRUE(dynamic_cast<wxRadioButton*>(range->FindWindow(CPayLoadRangeDlg::idAll))->GetValue());

    // A click into the "To" number chooses the numbered range.
    auto* to = dynamic_cast<wxTextCtrl*>(range->FindWindow(CPayLoadRangeDlg::idToNumber));
    ASSERT_TRUE(testsupport::TypeIntoField(to, "12"));
    EXPECT_TRUE(PumpUntil([&] { return dynamic_cast<wxRadioButton*>(range->FindWindow(CPayLoadRangeDlg::idNumbers))->GetValue(); }));
    // ReadBack() takes the values from the controls, so it shows what the user would have chosen,
    // with entries not on offer already replaced.
    const CPayLoadRangeInfo& read = range->ReadBack();
    EXPECT_EQ(read.m_nRangeKind, CPayLoadRangeInfo::rangeNumbers);
    EXPECT_EQ(read.m_dwToNumber, 12u);
    EXPECT_EQ(read.m_nFromCursor, CPayLoadRangeInfo::cursorY);
    EXPECT_EQ(read.m_nToCursor, CPayLoadRangeInfo::cursorX);
    EXPECT_EQ(read.m_nToType, 4) << "Fifth: its data is its index among all the names";
    EXPECT_EQ(read.m_nFromType, 0);

    // Nothing numbered to offer: that range cannot be chosen.
    CPayLoadRangeInfo bare;
    // The numbered range is asked for but there are no type names, so the dialog has to fall back
    // to the range of all payloads.
    bare.m_nRangeKind = CPayLoadRangeInfo::rangeNumbers;
    auto* without = new CPayLoadRangeDlg(owner, bare, true, true, false, true);
    for (int id : {CPayLoadRangeDlg::idNumbers, CPayLoadRangeDlg::idFromType, CPayLoadRangeDlg::idToType,
                   CPayLoadRangeDlg::idFromNumber, CPayLoadRangeDlg::idToNumber})
        EXPECT_FALSE(without->FindWindow(id)->IsEnabled()) << id;
    EXPECT_TRUE(without->FindWindow(CPayLoadRangeDlg::idSelection)->IsEnabled());
    EXPECT_EQ(without->ReadBack().m_nRangeKind, CPayLoadRangeInfo::rangeAll);
    // Both range panels are children of the owner and are destroyed with it.
    testsupport::DestroyAndWait(owner);
}
