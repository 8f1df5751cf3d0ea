// The colouring rules of the script editors and the margin's layout.
#include "asl/generator/LineNumberMargin.h"
#include "asl/generator/ScriptColouring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One letter per character: p plain, c comment, s string, n number,
// k keyword, K constant.
std::string StyleMap(const CColouringRules& rules, const std::string& text, std::string* corrected = nullptr)
{
    // Scan hands back the runs of one style and the spelling corrections separately; the text
    // itself is left as it was.
    std::vector<CColouringRules::SRun> runs;
    std::vector<CColouringRules::SCorrection> corrections;
    rules.Scan(text, runs, corrections);
    std::string map;
    int covered = 0;
    for (const auto& run : runs) {
        // The runs must cover the text without gap or overlap: each starts where the one before
        // ended, and the check after the loop wants the last to end with the text.
        EXPECT_EQ(run.from, covered) << "runs leave a gap in '" << text << "'";
        // The style's value is the index into the letters, so they must stay in the order of the
        // enumeration: 0 is plain, 1 comment, up to 5 for constant.
        map.append(static_cast<size_t>(run.to - run.from), "pcsnkK"[run.style]);
        covered = run.to;
    }
    EXPECT_EQ(covered, static_cast<int>(text.size()));
    if (corrected) {
        *corrected = text;
        // A corrected word is as long as the word it replaces, so one replacement does not shift
        // the positions of the next.
        for (const auto& c : corrections)
            corrected->replace(static_cast<size_t>(c.from), c.spelling.size(), c.spelling);
    }
    return map;
}

CColouringRules AslRules()
{
    CColouringRules rules;
    // With 0 as the second character, a single slash opens a comment.
    rules.SetCommentChars('/', 0);
    rules.AddKeywords(kAslKeywordList);
    return rules;
}

} // namespace

TEST(ScriptColouring, TokensOfTheAslList)
{
    // The line end counts as two plain characters: in "a / b\r\nIf" the map is pp for "a ", ccc
    // for "/ b", pp for CR LF and kk for If.
    struct Case
    {
        const char* text;
        const char* styles;
        const char* corrected;
    } cases[] = {
        {"addfield x", "kkkkkkkkpp", "AddField x"},
        {"a / b\r\nIf", "ppcccppkk", "a / b\r\nIf"},             // a lone slash: comment to the line end
        {"x = \"abc\r\ny", "ppppssssppp", "x = \"abc\r\ny"},      // unclosed string: to its line end
        {"\"a\"b", "sssp", "\"a\"b"},
        {"0x1F x1F", "nppppppp", "0x1F x1F"},                     // only the 0 is a number
        {"12.5e3+1e", "nnnnnnpnp", "12.5e3+1e"},
        {"eNdPoInT_2 endpoint", "pppppppppppkkkkkkkk", "eNdPoInT_2 Endpoint"},
        {"rem x", "ppppp", "rem x"},                               // rem is no ASL keyword
        {"ISO iso", "kkkpkkk", "ISO ISO"},
        {"USBControlTrasfer", "kkkkkkkkkkkkkkkkk", "USBControlTrasfer"},  // kept as listed
    };
    const CColouringRules rules = AslRules();
    for (const Case& c : cases) {
        std::string corrected;
        EXPECT_EQ(StyleMap(rules, c.text, &corrected), c.styles) << c.text;
        EXPECT_EQ(corrected, c.corrected);
    }
}

TEST(ScriptColouring, CaseSensitiveListsMatchOnlyTheirSpellingAndCorrectNothing)
{
    CColouringRules rules = AslRules();
    rules.SetCaseSensitive(true);
    std::string corrected;
    EXPECT_EQ(StyleMap(rules, "addfield AddField", &corrected), "pppppppppkkkkkkkk");
    EXPECT_EQ(corrected, "addfield AddField");
    rules.SetCaseSensitive(false);
    // Colouring and correcting are separate: without correction the word is still found in any
    // case and coloured, but keeps its spelling.
    rules.SetCaseCorrection(false);
    EXPECT_EQ(StyleMap(rules, "addfield", &corrected), "kkkkkkkk");
    EXPECT_EQ(corrected, "addfield");
}

TEST(ScriptColouring, CommentWordCountsOnlyAsAKeyword)
{
    CColouringRules rules = AslRules();
    rules.SetCommentWord("rem");
    // The list has no rem yet, so naming it as the comment word changes nothing.
    EXPECT_EQ(StyleMap(rules, "rem x\ny"), "ppppppp");
    rules.AddKeywords(" Rem ");
    std::string corrected;
    // Once it is a keyword, REM takes its listed spelling and colours all 12 characters up to the
    // line end. AddField in it is comment, not keyword.
    EXPECT_EQ(StyleMap(rules, "REM AddField\ny", &corrected), "ccccccccccccpp");
    EXPECT_EQ(corrected, "Rem AddField\ny");
}

TEST(ScriptColouring, ConstantsAndTwoCharacterComments)
{
    CColouringRules rules;
    rules.SetCommentChars('/', '/');
    rules.AddKeywords(kAslKeywordList);
    rules.AddConstants(kScriptEditorConstants);
    std::string corrected;
    // The lone slash in a/b stays plain here; the comment starts at the pair, giving 10 K, 5 p and
    // 4 c.
    EXPECT_EQ(StyleMap(rules, "endoptions a/b // c", &corrected), "KKKKKKKKKKpppppcccc");
    EXPECT_EQ(corrected, "EndOptions a/b // c");
}

TEST(ScriptColouring, DecimalScannerTakesNoPrefix)
{
    // The second value is how many characters belong to the number. "1e+" gives 1 because an
    // exponent without digits is not taken, while "1.5e-3x" gives 6.
    const std::pair<const char*, size_t> cases[] = {{"0x1F", 1}, {"0b101", 1}, {"12", 2},   {"1.", 2},
                                                    {"1.5e-3x", 6}, {"1e+", 1}, {"x1", 0}, {"", 0}};
    for (const auto& [text, length] : cases)
        EXPECT_EQ(ScanDecimalNumber(text, std::char_traits<char>::length(text)), length) << text;
}

TEST(LineNumberMargin, LayoutOfTheVisibleLinesAndTheMarker)
{
    const SMarginLayout layout = LayOutMargin(16, 100, 0, 3);
    ASSERT_EQ(layout.numbers.size(), 7u);
    EXPECT_EQ(layout.numbers.front().number, 1);
    EXPECT_EQ(layout.numbers.back().number, 7);
    EXPECT_EQ(layout.numbers[2].y, 33);
    EXPECT_EQ(layout.markerY, 33);
    EXPECT_EQ(LayOutMargin(16, 100, 10, 3).markerY, -1);      // above the visible lines
    EXPECT_EQ(LayOutMargin(16, 100, 10, 17).markerY, 6 * 16 + 1);  // the last, partly visible
    EXPECT_EQ(LayOutMargin(16, 100, 10, 18).markerY, -1);
    // A line height of 0 gives an empty layout.
    EXPECT_TRUE(LayOutMargin(0, 100, 0, 1).numbers.empty());
}
