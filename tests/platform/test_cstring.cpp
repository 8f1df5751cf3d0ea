/*
 * Checks what callers can observe of CString: cutting out parts, searching, printf-style
 * formatting, editing in place, comparing, tokenizing, direct buffer access and loading text by
 * numeric id. Where a test edits one string step by step, its statements depend on their order,
 * because each expected value starts from the previous result. The load test also goes through the
 * platform namespace: it registers a table, then reads a text file, and looks up ids from both
 * through LoadString and FormatId.
 */
#include "platform/CString.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

// One call on "abcdef" and its result. Only "Mid2" passes b on; in the other rows it is a filler
// that still shows in the failure message.
struct ExtractCase
{
    const char* op;
    int a;
    int b;
    const char* expected;
};

TEST(CString, ExtractionClampsPositionsAndCounts)
{
    const CString s("abcdef");
    // A negative start counts as 0 without shortening the count, so Mid(-2, 3) gives "abc". A
    // count is cut to what remains, so Mid(4, 10) gives "ef", and a negative count gives nothing.
    const ExtractCase cases[] = {
        {"Mid", 2, -1, "cdef"},  {"Mid", -3, -1, "abcdef"}, {"Mid", 6, -1, ""},    {"Mid", 9, -1, ""},
        {"Mid2", 1, 3, "bcd"},   {"Mid2", 4, 10, "ef"},     {"Mid2", 2, -1, ""},   {"Mid2", -2, 3, "abc"},
        {"Left", 3, 0, "abc"},   {"Left", 0, 0, ""},        {"Left", -1, 0, ""},   {"Left", 99, 0, "abcdef"},
        {"Right", 2, 0, "ef"},   {"Right", -4, 0, ""},      {"Right", 99, 0, "abcdef"},
    };
    for (const auto& c : cases) {
        CString r;
        std::string op = c.op;
        if (op == "Mid")
            r = s.Mid(c.a);
        else if (op == "Mid2")
            r = s.Mid(c.a, c.b);
        else if (op == "Left")
            r = s.Left(c.a);
        else
            r = s.Right(c.a);
        EXPECT_STREQ(c.expected, r) << op << "(" << c.a << ", " << c.b << ")";
    }
}

TEST(CString, FindAnswersMinusOneWhenAbsentOrPastTheEnd)
{
    const CString s("a,b,,c");
    EXPECT_EQ(1, s.Find(','));
    EXPECT_EQ(3, s.Find(',', 2));
    EXPECT_EQ(-1, s.Find('x'));
    EXPECT_EQ(-1, s.Find(',', 6));
    EXPECT_EQ(-1, s.Find(',', 100));
    EXPECT_EQ(3, s.Find(",,"));
    // The pair starts at 3; from 4 on there is a single comma left, so a match may not begin
    // before the start position.
    EXPECT_EQ(-1, s.Find(",,", 4));
    EXPECT_EQ(4, s.ReverseFind(','));
    EXPECT_EQ(-1, s.ReverseFind('z'));
    // The lowest position of any listed character wins: the comma at 1 comes before the c at 5.
    EXPECT_EQ(1, s.FindOneOf(",c"));
    EXPECT_EQ(-1, s.FindOneOf("xyz"));
    EXPECT_EQ(-1, CString().Find('a'));
}

TEST(CString, FormatPrintsLikePrintfIncludingLongOutput)
{
    CString s;
    s.Format("%d-%05X-%s-%.2f", -7, 0xABCu, "txt", 1.5);
    EXPECT_STREQ("-7-00ABC-txt-1.50", s);
    // The 64-bit prefix of stored formats (not known to the compiler's
    // format checks, hence the format in a variable).
    const char* stored = "%I64d|%I64X|%I32u";
    s.Format(stored, static_cast<long long>(-5), 0x1234567890ull, 42u);
    EXPECT_STREQ("-5|1234567890|42", s);
    // 2000 characters and two brackets make 2002, so output cut to a smaller fixed buffer would
    // show here.
    std::string big(2000, 'q');
    s.Format("<%s>", big.c_str());
    EXPECT_EQ(2002, s.GetLength());
    s.AppendFormat("%c", '!');
    EXPECT_EQ('!', s[s.GetLength() - 1]);
    EXPECT_STREQ("100%", FormatString("%d%%", 100));
}

TEST(CString, TrimReplaceRemoveInsertDelete)
{
    CString s(" \t abc \r\n");
    s.TrimLeft();
    EXPECT_STREQ("abc \r\n", s);
    s.TrimRight();
    EXPECT_STREQ("abc", s);
    CString z("xxaxbxx");
    z.Trim('x');
    EXPECT_STREQ("axb", z);
    CString set("-+-value+-");
    set.TrimLeft("+-").TrimRight("+-");
    EXPECT_STREQ("value", set);

    CString r("one two one two");
    EXPECT_EQ(2, r.Replace("one", "three"));
    EXPECT_STREQ("three two three two", r);
    // An empty search text matches nothing and leaves the string as it was.
    EXPECT_EQ(0, r.Replace("", "x"));
    // Both words go but the spaces around them stay, which leaves the three spaces that Remove
    // counts next.
    EXPECT_EQ(2, r.Replace("two", ""));
    EXPECT_STREQ("three  three ", r);
    EXPECT_EQ(3, r.Remove(' '));
    EXPECT_STREQ("threethree", r);
    EXPECT_EQ(4, r.Replace('e', 'E'));

    CString i("ac");
    // Insert returns the new length, and an index past the end appends: "abc" plus "def" gives 6.
    EXPECT_EQ(3, i.Insert(1, 'b'));
    EXPECT_EQ(6, i.Insert(99, "def"));
    EXPECT_STREQ("abcdef", i);
    EXPECT_EQ(4, i.Delete(1, 2));
    EXPECT_STREQ("adef", i);
    // Delete also returns the resulting length. A count that is too large is cut, and a start past
    // the end changes nothing.
    EXPECT_EQ(2, i.Delete(2, 99));
    EXPECT_EQ(2, i.Delete(5));
    EXPECT_STREQ("ad", i);
}

TEST(CString, CaseAndComparison)
{
    CString s("MixEd 123 \xE9");
    CString u = s;
    u.MakeUpper();
    EXPECT_STREQ("MIXED 123 \xE9", u);  // 8-bit characters are left alone
    EXPECT_EQ(0, s.CompareNoCase("mixed 123 \xE9"));
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("b").Compare("a"), 0);
    EXPECT_LT(CString("a").Compare("\xE9"), 0);  // unsigned byte order
    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE("x" == CString("x"));
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("a") != "b");
}

TEST(CString, TokenizeSkipsRunsOfDelimitersAndEndsWithMinusOne)
{
    CString s(";;a;bb;;c;");
    int pos = 0;
    std::vector<std::string> tokens;
    // pos carries the state between calls. The call that finds no further token sets it to -1, and
    // the loop checks that before storing the empty result.
    for (CString t = s.Tokenize(";", pos); pos != -1; t = s.Tokenize(";", pos))
        tokens.push_back(t.c_str());
    EXPECT_EQ((std::vector<std::string>{"a", "bb", "c"}), tokens);
    pos = 0;
    EXPECT_TRUE(CString(";;;").Tokenize(";", pos).IsEmpty());
    EXPECT_EQ(-1, pos);
}

TEST(CString, GetBufferReleaseBufferTakesTheWrittenLength)
{
    CString s("old");
    // GetBuffer(16) has to leave room for 16 characters and the terminator, hence the 17 below.
    // ReleaseBuffer without a length then measures up to the terminator.
    char* p = s.GetBuffer(16);
    std::snprintf(p, 17, "%s", "new text");
    s.ReleaseBuffer();
    EXPECT_STREQ("new text", s);
    EXPECT_EQ(8, s.GetLength());
    p = s.GetBuffer(0);
    p[0] = 'N';
    s.ReleaseBuffer(3);
    EXPECT_STREQ("New", s);
    p = s.GetBufferSetLength(2);
    s.ReleaseBuffer();
    EXPECT_STREQ("Ne", s);
}

TEST(CString, AccessOutsideTheStringIsHarmless)
{
    CString s("ab");
    EXPECT_EQ(0, s.GetAt(2));
    EXPECT_EQ(0, s[-1]);
    s.SetAt(5, 'x');
    EXPECT_STREQ("ab", s);
    EXPECT_STREQ("", CString(static_cast<const char*>(nullptr)));
    EXPECT_STREQ("ab", CString("abc", 2));
    EXPECT_STREQ("---", CString('-', 3));
    EXPECT_STREQ("", CString("abc", -1));
}

TEST(CString, LoadStringFromRegisteredTablesAndFiles)
{
    static const platform::StringEntry table[] = {{61001, "Hello %s"}, {61002, "Second"}};
    platform::RegisterStrings(table);
    CString s;
    EXPECT_TRUE(s.LoadString(61002));
    EXPECT_STREQ("Second", s);
    s.FormatId(61001, "you");
    EXPECT_STREQ("Hello you", s);
    // A failed load clears the string instead of leaving "Hello you" in it.
    EXPECT_FALSE(s.LoadString(61999));
    EXPECT_TRUE(s.IsEmpty());

    std::string path = ::testing::TempDir() + "strings.txt";
    {
        std::ofstream out(path);
        // A real tab separates id and text, while the backslash pairs are escapes that the loader
        // turns into characters. 61002 is already registered, so the text from the file has to
        // win.
        out << "# comment\n\n61002\tReplaced\\tby\\nfile\r\n0xEE10\tHex id\n";
    }
    std::string error;
    ASSERT_TRUE(platform::LoadStringFile(path, &error)) << error;
    EXPECT_TRUE(s.LoadString(61002));
    EXPECT_STREQ("Replaced\tby\nfile", s);
    EXPECT_TRUE(s.LoadString(0xEE10));
    EXPECT_STREQ("Hex id", s);

    {
        std::ofstream out(path);
        out << "12x\tbad\n";
    }
    EXPECT_FALSE(platform::LoadStringFile(path, &error));
    EXPECT_NE(std::string::npos, error.find(":1:"));
    EXPECT_FALSE(platform::LoadStringFile(path + ".missing"));
    std::remove(path.c_str());
}

} // namespace
