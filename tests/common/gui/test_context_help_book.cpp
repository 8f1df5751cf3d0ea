// Context help over the shipped help book: the topics, the help window and
// the hit test of a dialog's controls.
#include "common/MorvenalHtmlHelp.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpfrm.h>

namespace {

// The context numbers the program's help table names, and their pages.
struct Topic
{
    DWORD context;
    // Compared only with the end of the URL found, so the path the book puts before the page name
    // doesn't matter.
    const char* page;
};
const Topic kTopics[] = {
    {0x20068, "index.html"},        {0x20079, "file-new.html"},       {0x2003E, "data-blocks.html"},
    {0x20075, "navigation.html"},   {0x20091, "cache-memory.html"},   {0x200A1, "capture-screen.html"},
    {0x20061, "filter-alert.html"}, {0x20088, "about.html"},
};

TEST(HelpBook, EveryTopicTheProgramNamesIsAPageOfTheShippedBook)
{
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(wxString::FromUTF8(DefaultHtmlHelpBookPath()))) << DefaultHtmlHelpBookPath();
    ASSERT_EQ(data.GetBookRecArray().size(), 1u);
    EXPECT_EQ(data.GetBookRecArray()[0].GetTitle(), "Ostrelva Help");
    for (const Topic& topic : kTopics) {
        const wxString url = data.FindPageById(static_cast<int>(topic.context));
        EXPECT_TRUE(url.EndsWith(topic.page)) << std::hex << topic.context << " -> " << url;
    }
    // 0x2FFFF is not in the table above: an unknown number yields an empty URL, not a fallback
    // page.
    EXPECT_TRUE(data.FindPageById(0x2FFFF).empty());
}

TEST(HelpWindow, ContextHelpOpensTheTopicOfTheControl)
{
    {
        CMorvenalHtmlHelp help(DefaultHtmlHelpBookPath().c_str(), "");
        // Control 33660 is tied to topic 0x20091, which the table pairs with cache-memory.html;
        // hence the title awaited below.
        help.AddNewMorvenalHtmlHelp(33660, 0x20091, "");
        help.MorvenalHtmlHelpContext(nullptr, 33660, HH_HELP_CONTEXT);
        wxHtmlHelpFrame* frame = nullptr;
        // Polls until the window is both shown and titled. Each pass sets frame afresh, so after a
        // timeout the message gives the wrong title or says that there was no window.
        ASSERT_TRUE(testsupport::PumpUntil([&] {
            for (wxWindow* top : wxTopLevelWindows)
                if ((frame = dynamic_cast<wxHtmlHelpFrame*>(top)) != nullptr)
                    return frame->IsShown() && frame->GetTitle().Contains("Cache memory");
            return false;
        })) << (frame ? frame->GetTitle() : wxString("no help window"));
        help.ClearMorvenalHtmlHelp();
    }
    // The help window goes with the help object.
    EXPECT_TRUE(testsupport::PumpUntil([] {
        // A window already marked for deletion may still be in the list, and counts as gone.
        for (wxWindow* top : wxTopLevelWindows)
            if (dynamic_cast<wxHtmlHelpFrame*>(top) && !top->IsBeingDeleted())
                return false;
        return true;
    }));
}

TEST(HelpHitTest, FindsTheRegisteredControlUnderThePoint)
{
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "Hit test", wxPoint(80, 80), wxSize(300, 160));
    auto* first = new wxButton(dialog, 1001, "First", wxPoint(10, 10), wxSize(100, 30));
    auto* second = new wxButton(dialog, 1002, "Second", wxPoint(10, 60), wxSize(100, 30));
    dialog->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return second->IsShownOnScreen(); }));

    CMorvenalHtmlHelp help("book.hhp", "");
    help.AddNewMorvenalHtmlHelp(4711, 0x20001, "");  // a control of another dialog
    help.AddNewMorvenalHtmlHelp(1002, 0x20002, "");
    help.AddNewMorvenalHtmlHelp(1001, 0x20003, "");
    auto pointOn = [&](wxWindow* control) {
        // Relative to the dialog's outer corner, not to its client area, and 5 pixels inside the
        // control.
        const wxPoint p = control->GetScreenRect().GetPosition() + wxPoint(5, 5) - dialog->GetScreenPosition();
        return CPoint(p.x, p.y);
    };
    EXPECT_EQ(help.OnMorvenalHtmlHelpHitTest(dialog, pointOn(first)), 1001u);
    const CPoint onSecond = pointOn(second);
    // This overload takes the point packed into one value, x in the low word and y in the high
    // word.
    EXPECT_EQ(help.OnMorvenalHtmlHelpHitTest(dialog, 0, MAKELONG(onSecond.x, onSecond.y)), 1002u);
    // x = 250 lies right of both buttons, which span 100 pixels from x = 10, so the result is 0.
    EXPECT_EQ(help.OnMorvenalHtmlHelpHitTest(dialog, CPoint(250, 5)), 0u);
    help.ClearMorvenalHtmlHelp();
    dialog->Destroy();
    // Destroy only schedules a shown dialog's deletion; pumping events gives it the chance to
    // happen before the test ends.
    testsupport::PumpFor(20);
}

} // namespace
