// The project note without a window: the note and its time in the
// settings, its text file byte for byte, and the note wrapped onto pages.
#include "app/projects/capture/NotePageRules.h"
#include "app/projects/AnalPrjSettings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace notepage;

// Checks the project note's rules as plain function calls, comparing whole strings and lists so
// that one wrong character or line end fails. A change goes in through NoteChanged and is read
// back through NoteOf and NoteTime. WrapNote and NotePages are tested apart, with the paging fed
// by lines made by hand.
std::string ReadAll(const std::string& path)
{
    // Binary mode keeps \r\n as stored; text mode could translate it and hide a wrong line end.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NotePageRules, AChangeStampsTheNoteAndMarksTheProject)
{
    CAnalPrjSettings settings;
    settings.m_creationTime = CTime(2025, 1, 2, 3, 4, 5);
    // Before the first change the note's time is the project's creation time.
    EXPECT_EQ(DateText(NoteTime(settings)), "Jan 02, 2025");
    EXPECT_EQ(TimeText(NoteTime(settings)), "03:04:05");
    int marks = 0;
    const CTime now(2026, 12, 16, 9, 30, 0);
    NoteChanged(settings, "first line", now, [&] { ++marks; });
    EXPECT_EQ(NoteOf(settings), "first line");
    EXPECT_EQ(NoteTime(settings).GetTime(), now.GetTime());
    EXPECT_EQ(marks, 1);
}

TEST(NotePageRules, TheTextFileByteForByte)
{
    const CTime when(2026, 3, 4, 5, 6, 7);
    const std::string rule(64, '-');
    // The header lines end in \r\n, while the note keeps its own mixed line ends and gets none
    // added at its end.
    const std::string expected = "Tarvenel  -  Ostrelva Software  Text File For Your Notes. : \r\n" + rule + "\r\n" +
                                 "Created On : Wednesday, March 04, 2026 at 05:06:07 \r\n" + rule + "\r\n" +
                                 "one\ntwo\r\nthree";
    EXPECT_EQ(NoteFileText("one\ntwo\r\nthree", when).str(), expected);

    testsupport::TempFolder folder;
    // The file already exists, so the save has to replace its content, not append to it.
    const std::string path = folder.Write("note.txt", "an older and longer note file");
    CString error;
    ASSERT_TRUE(SaveNoteText(path.c_str(), "one\ntwo\r\nthree", when, error));
    EXPECT_EQ(ReadAll(path), expected);
    // The folder in this path was not made, so the save must return false and fill in the error
    // text.
    EXPECT_FALSE(SaveNoteText(folder.Path("missing/note.txt").c_str(), "x", when, error));
    EXPECT_FALSE(error.IsEmpty());
}

TEST(NotePageRules, LinesAreWrappedAtTheWidthAndEveryLineEndCounts)
{
    struct Case
    {
        const char* note;
        int columns;
        std::vector<CString> lines;
    };
    // At width 10 "the quick" takes 9 columns and "brown" no longer fits, so the line breaks at
    // the blank, which is dropped. A word of 16 letters at width 5 is cut into 5, 5, 5 and 1. A
    // tab becomes one blank.
    const Case cases[] = {
        {"", 10, {""}},
        {"short", 10, {"short"}},
        {"one\ntwo", 10, {"one", "two"}},
        {"one\r\ntwo\rthree", 10, {"one", "two", "three"}},
        {"a\n\nb", 10, {"a", "", "b"}},
        {"the quick brown fox", 10, {"the quick", "brown fox"}},
        {"abcdefghijklmnop", 5, {"abcde", "fghij", "klmno", "p"}},
        {"ab\tcd", 10, {"ab cd"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapNote(c.note, c.columns), c.lines) << c.note;
}

TEST(NotePageRules, ALongNoteGoesOnFurtherPages)
{
    std::vector<CString> lines;
    for (int i = 0; i < 130; ++i)
        lines.push_back(CString(std::to_string(i)));
    // The first page holds 50 lines and later ones 60, so 130 lines give 50 + 60 + 20.
    const auto pages = NotePages(lines, 50, 60);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].size(), 50u);
    EXPECT_EQ(pages[1].size(), 60u);
    EXPECT_EQ(pages[2].size(), 20u);
    EXPECT_EQ(pages[2].back(), "129");
    // A note without lines still gets one page.
    EXPECT_EQ(NotePages({}, 50, 60).size(), 1u);
}

} // namespace
