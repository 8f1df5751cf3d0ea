// The context help table and the help requests it makes.
#include "common/MorvenalHtmlHelp.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

// Keeps every request instead of showing help.
class RecordingViewer : public IHtmlHelpViewer
{
public:
    // Answering true reports each request as handled, so a test sees the requests the help object
    // makes and needs no real viewer.
    bool Perform(const HtmlHelpRequest& request) override
    {
        // A copy is stored, because the tests read the requests after the help call that made them
        // has returned.
        requests.push_back(request);
        return true;
    }
    std::vector<HtmlHelpRequest> requests;
};

// Fixture with three items in a fixed order that the tests index directly: 0 gives control id 0, 1
// gives 0x1234 and 2 gives 627. The second constructor argument is empty, so no window suffix
// joins the path here.
class ContextHelp : public testing::Test
{
protected:
    ContextHelp() : help("/usr/share/ostrelva/help/ostrelva.hhp", "")
    {
        // The help object gets the viewer's address. The viewer is declared first among the
        // members, so it is built before the help object and destroyed after it.
        help.SetHelpViewer(&viewer);
        help.AddNewMorvenalHtmlHelp(0, 0x20068, "");
        help.AddNewMorvenalHtmlHelp(0x1234, 0x20075, "Goes to the trigger");
        help.AddNewMorvenalHtmlHelp(627, 0, "");
    }
    // Some tests have already cleared the table by this point, so clearing an empty table has to
    // work.
    ~ContextHelp() override { help.ClearMorvenalHtmlHelp(); }

    RecordingViewer viewer;
    CMorvenalHtmlHelp help;
};

TEST_F(ContextHelp, TableKeepsTheFirstItemOfAControlIdAndAnswersOutOfRangeIndexes)
{
    // The control id is the key. A second item for 0x1234 is refused with false, the count stays
    // at 3 and index 1 keeps 0x20075.
    EXPECT_FALSE(help.AddNewMorvenalHtmlHelp(0x1234, 0x20099, "later"));
    ASSERT_EQ(help.GetNumberOfMorvenalHtmlHelps(), 3);
    EXPECT_EQ(help.GetMorvenalHtmlHelpControlID(1), 0x1234);
    EXPECT_EQ(help.GetMorvenalHtmlHelpHelpID(1), 0x20075);
    EXPECT_STREQ(help.GetMorvenalHtmlHelpString(1), "Goes to the trigger");
    // A help id of 0 is a stored value, distinct from the -1 that marks an index outside the
    // table.
    EXPECT_EQ(help.GetMorvenalHtmlHelpHelpID(2), 0);

    // With three items, 3 is the first index past the end and -1 the last one before the start.
    for (int bad : {3, -1}) {
        EXPECT_EQ(help.GetMorvenalHtmlHelpControlID(bad), -1);
        EXPECT_EQ(help.GetMorvenalHtmlHelpHelpID(bad), -1);
        // A bad index gives a text of the single character 0xFF. An empty text could not serve,
        // since items 0 and 2 really have one.
        EXPECT_EQ(help.GetMorvenalHtmlHelpString(bad), CString('\xFF'));
    }

    CObArray items;
    items.Add(nullptr);  // replaced, not appended to
    EXPECT_EQ(help.GetMorvenalHtmlHelp(items), 3);
    // Array indexes follow table indexes. Had the null entry been kept, the item for 627 would be
    // at 3 instead of 2.
    EXPECT_EQ(static_cast<CHtmlHelpItem*>(items[2])->m_dwControlID, 627u);

    help.SetMenuHelpIDs();
    // The list holds control id and help id in turn: three items give six numbers, and a closing
    // pair of zeros makes eight. The leading 0 is the first item's control id.
    EXPECT_EQ(help.GetMenuHelpIDs(), (std::vector<DWORD>{0, 0x20068, 0x1234, 0x20075, 627, 0, 0, 0}));

    help.ClearMorvenalHtmlHelp();
    EXPECT_EQ(help.GetNumberOfMorvenalHtmlHelps(), 0);
    // Clearing frees the control ids too, so the pair refused at the start of this test is now
    // accepted.
    EXPECT_TRUE(help.AddNewMorvenalHtmlHelp(0x1234, 0x20099, ""));
}

TEST_F(ContextHelp, ContextOpensTheContentsThenTheItemsTopicByTheLow16Bits)
{
    // 0x51234 cut to 16 bits is 0x1234, which finds the second item. Only the control id is cut:
    // the topic 0x20075 keeps its higher bits.
    help.MorvenalHtmlHelpContext(nullptr, 0x51234, HH_HELP_CONTEXT);
    ASSERT_EQ(viewer.requests.size(), 2u);
    EXPECT_EQ(viewer.requests[0].command, HH_DISPLAY_TOC);
    EXPECT_STREQ(viewer.requests[0].file, "/usr/share/ostrelva/help/ostrelva.hhp");
    EXPECT_EQ(viewer.requests[1].command, HH_HELP_CONTEXT);
    EXPECT_EQ(viewer.requests[1].data, 0x20075u);

    // An id no item carries: the contents, then the default topic.
    viewer.requests.clear();
    help.MorvenalHtmlHelpContext(nullptr, 4711, HH_HELP_CONTEXT);
    ASSERT_EQ(viewer.requests.size(), 2u);
    EXPECT_EQ(viewer.requests[0].command, HH_DISPLAY_TOC);
    EXPECT_EQ(viewer.requests[1].command, HH_DISPLAY_TOPIC);

    // Control id 0 is an item like any other (the application's default).
    viewer.requests.clear();
    // Item 0 is found, so its own topic 0x20068 is requested and not the fallback used for an
    // unknown id.
    help.MorvenalHtmlHelpContext(nullptr, 0, HH_HELP_CONTEXT);
    ASSERT_EQ(viewer.requests.size(), 2u);
    EXPECT_EQ(viewer.requests[1].data, 0x20068u);
}

TEST(ContextHelpPath, WindowAndPopupSuffixesAreAddedOnceInTheOrderOfFirstUse)
{
    RecordingViewer viewer;
    // The window name is given apart from the path. The path gains ">main" during the context
    // calls, and the second call must not add it again.
    CMorvenalHtmlHelp help("book.hhp", "main");
    help.SetHelpViewer(&viewer);
    help.AddNewMorvenalHtmlHelp(7, 0x20001, "seven");

    help.MorvenalHtmlHelpContext(nullptr, 7, HH_HELP_CONTEXT);
    help.MorvenalHtmlHelpContext(nullptr, 7, HH_HELP_CONTEXT);
    EXPECT_STREQ(help.GetHelpPath(), "book.hhp>main");
    help.MorvenalHtmlHelpPopupText(nullptr, 7, "popups.txt", HH_TP_HELP_WM_HELP);
    // The path already has a popup file, so "other.txt" is not added and "popups.txt" stays.
    help.MorvenalHtmlHelpPopupText(nullptr, 7, "other.txt", HH_TP_HELP_WM_HELP);
    EXPECT_STREQ(help.GetHelpPath(), "book.hhp>main::/popups.txt");
    EXPECT_EQ(viewer.requests.back().command, HH_TP_HELP_WM_HELP);
    // The request carries the one matching pair, 7 and 0x20001, with a single closing 0, unlike
    // the whole table's list, which ends in two.
    EXPECT_EQ(viewer.requests.back().ids, (std::vector<DWORD>{7, 0x20001, 0}));

    // No item has control id 8, so the popup request turns into one for a topic.
    help.MorvenalHtmlHelpPopupText(nullptr, 8, "popups.txt", HH_TP_HELP_WM_HELP);
    EXPECT_EQ(viewer.requests.back().command, HH_DISPLAY_TOPIC);
    help.ClearMorvenalHtmlHelp();
}

TEST_F(ContextHelp, TextPopupsShowTheItemsTextOrHelpNotFound)
{
    // An empty popup file name selects the text popup, which takes the item's own text and leaves
    // the help path alone.
    help.MorvenalHtmlHelpPopupText(nullptr, 0x1234, "", HH_TP_HELP_WM_HELP);
    ASSERT_EQ(viewer.requests.size(), 1u);
    EXPECT_EQ(viewer.requests[0].command, HH_DISPLAY_TEXT_POPUP);
    EXPECT_TRUE(viewer.requests[0].file.IsEmpty());
    EXPECT_STREQ(viewer.requests[0].text, "Goes to the trigger");
    EXPECT_STREQ(help.GetHelpPath(), "/usr/share/ostrelva/help/ostrelva.hhp") << "no popup file added";

    help.ClearMorvenalHtmlHelp();
    // The same control id had a text before the table was cleared, so only the missing item can
    // cause the fallback text.
    help.DisplayTextPopup(nullptr, 0x1234);
    EXPECT_STREQ(viewer.requests.back().text, "Help not found !...");
}

TEST_F(ContextHelp, ContentsIndexAndSearchGoToTheHelpPath)
{
    help.MorvenalHtmlHelpContents(nullptr);
    help.MorvenalHtmlHelpIndex(nullptr, "Trigger");
    help.MorvenalHtmlHelpSearch(nullptr, "cache");
    ASSERT_EQ(viewer.requests.size(), 3u);
    // Commands and texts are listed in the order of the three calls above. The contents call takes
    // no text, so its request must carry an empty one.
    const UINT commands[] = {HH_DISPLAY_TOC, HH_DISPLAY_INDEX, HH_DISPLAY_SEARCH};
    const char* texts[] = {"", "Trigger", "cache"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(viewer.requests[i].command, commands[i]);
        EXPECT_STREQ(viewer.requests[i].file, help.GetHelpPath());
        EXPECT_STREQ(viewer.requests[i].text, texts[i]);
    }
}

TEST_F(ContextHelp, CreateDefinesTheWindowTypeThenOpensTheFirstText)
{
    // Each text differs from the others, as do the four window numbers, so two swapped arguments
    // would show up in the checks below.
    help.OnMorvenalHtmlHelpCreate(nullptr, "start.html", "toc.hhc", "index.hhk", "home.html", "J1", "J2", "U1", "U2",
                                  "TypeName", "Caption", 1, 2, 3, 4);
    ASSERT_EQ(viewer.requests.size(), 2u);
    const HtmlHelpRequest& define = viewer.requests[0];
    EXPECT_EQ(define.command, HH_SET_WIN_TYPE);
    EXPECT_TRUE(define.file.IsEmpty());
    const HtmlHelpWindowType& type = define.windowType;
    EXPECT_STREQ(type.typeName, "TypeName");
    EXPECT_STREQ(type.caption, "Caption");
    EXPECT_STREQ(type.defaultFile, "start.html");
    EXPECT_STREQ(type.contentsFile, "toc.hhc");
    EXPECT_STREQ(type.indexFile, "index.hhk");
    EXPECT_STREQ(type.homeFile, "home.html");
    EXPECT_STREQ(type.jump1, "J1");
    EXPECT_STREQ(type.urlJump2, "U2");
    // The flag words are compared whole, so one bit added or dropped fails the test.
    EXPECT_EQ(type.validMembers, 0x502u);
    EXPECT_EQ(type.properties, 0x220u);
    EXPECT_EQ(type.toolbarFlags, 0xC107Eu);
    EXPECT_EQ(type.notificationId, 100);
    EXPECT_EQ((std::vector<int>{type.helpWindow, type.toolbarWindow, type.navigationWindow, type.htmlWindow}),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(viewer.requests[1].command, HH_DISPLAY_TOPIC);
    EXPECT_STREQ(viewer.requests[1].file, "start.html");
}

TEST_F(ContextHelp, NotificationsShowNoMessageBoxes)
{
    // The counter is set up before the first notification, so its count covers all four calls.
    platform::ScriptedMessageBoxes boxes;
    HtmlHelpNotification navigated;
    navigated.code = HHN_NAVCOMPLETE;
    navigated.url = "index.html";
    HtmlHelpNotification track;
    track.code = HHN_TRACK;
    track.action = 3;
    LRESULT result = 0;
    EXPECT_TRUE(help.OnMorvenalHtmlHelpNotify(nullptr, 100, &navigated, &result));
    EXPECT_TRUE(help.OnMorvenalHtmlHelpNotify(nullptr, 100, &track, &result));
    // Neither an unfamiliar id, 101, nor the null notification in the next call changes the
    // answer: both return true.
    EXPECT_TRUE(help.OnMorvenalHtmlHelpNotify(nullptr, 101, &track, &result));
    EXPECT_TRUE(help.OnMorvenalHtmlHelpNotify(nullptr, 100, nullptr, &result));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_STREQ(navigated.url, "index.html") << "the notification is left as it came";
}

TEST(ContextHelpPath, SplitsBookPageAndWindow)
{
    struct Case
    {
        const char* path;
        const char* book;
        const char* page;
        const char* window;
    };
    // The window and page suffixes may come in either order, and the last two cases give the same
    // parts. The separators, including the slash of "::/", belong to no part.
    const Case cases[] = {
        {"/h/book.hhp", "/h/book.hhp", "", ""},
        {"/h/book.hhp>main", "/h/book.hhp", "", "main"},
        {"/h/book.hhp::/pop.txt", "/h/book.hhp", "pop.txt", ""},
        {"/h/book.hhp>main::/pop.txt", "/h/book.hhp", "pop.txt", "main"},
        {"/h/book.hhp::/pop.txt>main", "/h/book.hhp", "pop.txt", "main"},
    };
    for (const Case& c : cases) {
        const HtmlHelpPathParts parts = SplitHtmlHelpPath(c.path);
        EXPECT_EQ(parts.book, c.book) << c.path;
        EXPECT_EQ(parts.page, c.page) << c.path;
        EXPECT_EQ(parts.window, c.window) << c.path;
    }
}

} // namespace
