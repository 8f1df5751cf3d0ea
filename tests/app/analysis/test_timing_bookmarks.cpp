// The timing window's Bookmark dialog without a window: the sample texts,
// names cut to the record's size, adding on a free position and renaming on
// a taken one, the refusal of a second bookmark with the same position or
// name, deleting, changing, and where Go to Bookmark goes.
#include "app/analysis/TABookmarks.h"
#include "app/analysis/TADocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> bookmarkNames(const CTASampleDisplayer& display)
{
    std::vector<std::string> names;
    for (const CTABookmark& mark : display.GetBookmarks())
        names.emplace_back(mark.name);
    return names;
}

void addBookmark(CTASampleDisplayer& display, int position, const char* name)
{
    CTABookmark mark;
    mark.position = position;
    mark.SetName(name);
    display.GetBookmarks().push_back(mark);
}

TEST(TimingBookmarks, SampleTextsAndNames)
{
    EXPECT_EQ(tabook::SampleText(-1, 400), "---");
    EXPECT_EQ(tabook::SampleText(399, 400), "0");
    EXPECT_EQ(tabook::SampleText(500, 400), "101");
    EXPECT_EQ(tabook::SampleText(0, 400), "-399");
    const std::string fifty(50, 'a');
    EXPECT_EQ(tabook::CutName(fifty), fifty);
    EXPECT_EQ(tabook::CutName(fifty + "b"), std::string(49, 'a'));
    EXPECT_EQ(tabook::CutName(""), "");
}

TEST(TimingBookmarks, AddOnAFreePositionThenTheSameNameOrPositionIsRefused)
{
    CTASampleDisplayer display;
    {
        CTABookmarkForm form(display, 500, 400);
        EXPECT_FALSE(form.IsPositionTaken());
        EXPECT_EQ(form.GetSampleText(), "101");
        EXPECT_TRUE(form.CanAdd());
        EXPECT_FALSE(form.CanDelete());
        form.NameEdited("first");
        EXPECT_TRUE(form.Add());
        EXPECT_TRUE(form.IsPositionTaken());
        EXPECT_FALSE(form.CanAdd());
        EXPECT_EQ(form.name, "");
        EXPECT_TRUE(form.IsModified());
    }
    ASSERT_EQ(display.GetBookmarks().size(), 1u);
    EXPECT_EQ(display.GetBookmarks()[0].position, 500);
    // The same name at another position, then a name over 50 characters.
    {
        CTABookmarkForm form(display, 600, 400);
        form.NameEdited("first");
        EXPECT_FALSE(form.Add());
        EXPECT_FALSE(form.CanAdd()) << "Add waits for the next position all the same";
        EXPECT_EQ(display.GetBookmarks().size(), 1u);
    }
    {
        CTABookmarkForm form(display, 600, 400);
        form.NameEdited(std::string(60, 'n'));
        EXPECT_TRUE(form.Add());
        EXPECT_EQ(bookmarkNames(display), (std::vector<std::string>{"first", std::string(49, 'n')}));
    }
    // Opening on the position of a bookmark shows it and renames it.
    {
        CTABookmarkForm form(display, 500, 400);
        EXPECT_TRUE(form.IsPositionTaken());
        EXPECT_EQ(form.GetSelected(), 0);
        EXPECT_EQ(form.name, "first");
        form.NameEdited("renamed");
        EXPECT_TRUE(form.CanChange());
        EXPECT_TRUE(form.Add());
        EXPECT_EQ(bookmarkNames(display)[0], "renamed");
    }
    // Without a position the position counts as taken.
    CTABookmarkForm none(display, -1, 400);
    EXPECT_TRUE(none.IsPositionTaken());
    EXPECT_EQ(none.GetSampleText(), "---");
    EXPECT_EQ(none.GetSelected(), -1);
    EXPECT_FALSE(none.IsModified());
}

TEST(TimingBookmarks, DeleteSelectsTheSameIndexOrTheOneBefore)
{
    CTASampleDisplayer display;
    addBookmark(display, 10, "a");
    addBookmark(display, 20, "b");
    addBookmark(display, 30, "c");
    CTABookmarkForm form(display, -1, 0);
    form.Select(1);
    EXPECT_EQ(form.GetSampleText(), "21");
    EXPECT_EQ(form.name, "b");
    form.Delete();
    EXPECT_EQ(bookmarkNames(display), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(form.GetSelected(), 1);
    EXPECT_EQ(form.name, "c");
    form.Delete();  // the last entry: the one before
    EXPECT_EQ(form.GetSelected(), 0);
    EXPECT_EQ(form.name, "a");
    form.Delete();
    EXPECT_EQ(form.GetSelected(), -1);
    EXPECT_TRUE(display.GetBookmarks().empty());
    EXPECT_TRUE(form.IsModified());
}

TEST(TimingBookmarks, ChangeRenamesTheSelectionAndGoToFindsTheFirstOfItsName)
{
    CTASampleDisplayer display;
    addBookmark(display, 10, "a");
    addBookmark(display, 20, "b");
    CTABookmarkForm form(display, -1, 0);
    EXPECT_FALSE(form.GoToPosition());
    form.Select(1);
    EXPECT_FALSE(form.CanChange());
    form.NameEdited("b");
    EXPECT_FALSE(form.CanChange()) << "the same name";
    // A name another bookmark has is not refused by Change.
    form.NameEdited("a");
    EXPECT_TRUE(form.CanChange());
    form.Change();
    EXPECT_FALSE(form.CanChange());
    EXPECT_EQ(bookmarkNames(display), (std::vector<std::string>{"a", "a"}));
    // Lookups by name find the first of the two.
    EXPECT_EQ(form.GoToPosition(), 10);
    form.Select(0);
    EXPECT_EQ(form.GoToPosition(), 10);
}

} // namespace
