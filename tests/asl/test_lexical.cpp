// The ASL lexer: tokens of short scripts, lines and depths, the script
// file's extension and opening, and scripts longer than one read block.
#include "asl/ErrorTexts.h"
#include "asl/Lexical.h"

#include "asl/LexerChecks.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

struct ExpectedToken
{
    EnumTokenType type;
    std::string text;
    int line = 1;
};

struct LexCase
{
    const char* name;
    std::string script;
    std::vector<ExpectedToken> tokens;  // without the end token
    std::vector<std::pair<UINT, int>> errors = {};  // code, line
};

class LexerTest : public ::testing::Test
{
protected:
    asltest::LexedScript Lex(const std::string& script)
    {
        asltest::LexedScript lexed;
        asltest::LexFile(m_folder.Write("script.asl", script), lexed);
        return lexed;
    }
    testsupport::TempFolder m_folder;
};

std::string Describe(const CToken& t)
{
    return std::to_string(t.m_Type) + " '" + t.m_strText.str() + "' line " + std::to_string(t.m_nLine);
}

TEST_F(LexerTest, ScriptsGiveTheirTokensAndErrors)
{
    const LexCase cases[] = {
        {"less-equal", "a<=b", {{TokIdentifier, "a"}, {TokLessEqual, "<="}, {TokIdentifier, "b"}}},
        {"less then equal", "a< =b", {{TokIdentifier, "a"}, {TokLess, "<"}, {TokEqual, "="}, {TokIdentifier, "b"}}},
        {"not-equal", "x<>y", {{TokIdentifier, "x"}, {TokNotEqual, "<>"}, {TokIdentifier, "y"}}},
        {"greater forms", "a>=b>c", {{TokIdentifier, "a"}, {TokGreaterEqual, ">="}, {TokIdentifier, "b"},
                                      {TokGreater, ">"}, {TokIdentifier, "c"}}},
        {"no separator needed", "x(1)", {{TokIdentifier, "x"}, {TokOpenPar, "("}, {TokNumber, "1"}, {TokClosePar, ")"}}},
        {"punctuation", "+-*,;[]=", {{TokPlus, "+"}, {TokMinus, "-"}, {TokStar, "*"}, {TokComma, ","},
                                     {TokSemicolon, ";"}, {TokOpenBracket, "["}, {TokCloseBracket, "]"}, {TokEqual, "="}}},
        {"no line comment", "a//b", {{TokIdentifier, "a"}, {TokSlash, "/"}, {TokSlash, "/"}, {TokIdentifier, "b"}}},
        {"numbers", "0x1F 0X1f 0b101 0 007 42 0B1", {{TokNumber, "0x1F"}, {TokNumber, "0X1f"}, {TokNumber, "0b101"},
                                                     {TokNumber, "0"}, {TokNumber, "007"}, {TokNumber, "42"},
                                                     {TokNumber, "0B1"}}},
        {"zero then a word", "0a", {{TokNumber, "0"}, {TokIdentifier, "a"}}},
        {"junk after a prefix", "0x_1F;", {{TokNumber, "0x_1F"}, {TokSemicolon, ";"}}},
        {"bad binary digit", "0b2 x", {{TokError, "0b2"}, {TokIdentifier, "x"}}, {{AslErrInvalidNumber, 1}}},
        {"bad hex digit", "0xG1)", {{TokError, "0xG1"}, {TokClosePar, ")"}}, {{AslErrInvalidNumber, 1}}},
        {"letters after decimal", "12ab", {{TokError, "12ab"}}, {{AslErrInvalidNumber, 1}}},
        {"binary run into a name", "0b102x;", {{TokError, "0b102x"}, {TokSemicolon, ";"}}, {{AslErrInvalidNumber, 1}}},
        {"prefix swallows the semicolon", "0b;\r\nx",
         {{TokError, "0b;"}, {TokIdentifier, "x", 2}}, {{AslErrInvalidNumber, 1}}},
        {"prefix at the end", "0x", {{TokError, "0x"}}, {{AslErrInvalidNumber, 1}}},
        {"bad number keeps NUL", std::string("1a\0b c", 6), {{TokError, std::string("1a\0b", 4)}, {TokIdentifier, "c"}},
         {{AslErrInvalidNumber, 1}}},
        {"prefix before a line end", "0b\r\nx", {{TokError, "0b\r"}, {TokIdentifier, "x", 2}},
         {{AslErrInvalidNumber, 1}}},
        {"underscore in a word", "Field_1=2", {{TokError, "Field_1"}, {TokEqual, "="}, {TokNumber, "2"}},
         {{AslErrUndeclaredIdentifier, 1}}},
        {"dot in a word", "a.b c", {{TokError, "a.b"}, {TokIdentifier, "c"}}, {{AslErrUndeclaredIdentifier, 1}}},
        {"leading underscore", "_x", {{TokError, "_"}, {TokIdentifier, "x"}}, {{AslErrInvalidCharacter, 1}}},
        {"invalid characters", "!#\xE9", {{TokError, "!"}, {TokError, "#"}, {TokError, "\xE9"}},
         {{AslErrInvalidCharacter, 1}, {AslErrInvalidCharacter, 1}, {AslErrInvalidCharacter, 1}}},
        {"NUL ends a word", std::string("ab\0", 3), {{TokIdentifier, "ab"}, {TokError, std::string(1, '\0')}},
         {{AslErrInvalidCharacter, 1}}},
        {"keywords in any case", "AddField ADDFIELD addfield GetInterfaceProtocol",
         {{TokAddField, "AddField"}, {TokAddField, "ADDFIELD"}, {TokAddField, "addfield"},
          {TokGetInterfaceProtocol, "GetInterfaceProtocol"}}},
        {"identifiers keep their case", "Field1 fIELD1",
         {{TokIdentifier, "Field1"}, {TokIdentifier, "fIELD1"}}},
        {"string keeps comment marks", "\"a /* b */ c\" d", {{TokConstantString, "\"a /* b */ c\""}, {TokIdentifier, "d"}}},
        {"string ends at its quote", "\"ab\"cd", {{TokConstantString, "\"ab\""}, {TokIdentifier, "cd"}}},
        {"comment holds quotes", "/* say \"hi\" */ x", {{TokIdentifier, "x"}}},
        {"slash in a comment", "/* a / b * / c */ d", {{TokIdentifier, "d"}}},
        {"opening star does not close", "/*/ x */ y", {{TokIdentifier, "y"}}},
        {"open comment dropped", "a /* b", {{TokIdentifier, "a"}}},
        {"open string dropped", "a \"b", {{TokIdentifier, "a"}}},
        {"empty", "", {}},
    };
    for (const LexCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lexed = Lex(c.script);
        ASSERT_EQ(lexed.ready, 1);
        ASSERT_EQ(lexed.tokens.size(), c.tokens.size() + 1);
        for (size_t i = 0; i < c.tokens.size(); ++i) {
            const CToken& t = lexed.tokens[i];
            EXPECT_TRUE(t.m_Type == c.tokens[i].type && t.m_strText.str() == c.tokens[i].text &&
                        t.m_nLine == c.tokens[i].line)
                << "token " << i << ": " << Describe(t);
        }
        EXPECT_TRUE(lexed.tokens.back() == TokEndOfText && lexed.tokens.back().m_strText.IsEmpty());
        EXPECT_TRUE(lexed.endRepeats);
        ASSERT_EQ(lexed.errors.GetNumberOfErrors(), static_cast<int>(c.errors.size()));
        for (size_t i = 0; i < c.errors.size(); ++i) {
            EXPECT_EQ(lexed.errors.GetErrorCode(static_cast<int>(i)), c.errors[i].first);
            EXPECT_EQ(lexed.errors.GetErrorLineNumber(static_cast<int>(i)), c.errors[i].second);
        }
        EXPECT_EQ(asltest::TokenFault(c.script, lexed), "");
    }
}

TEST_F(LexerTest, LinesCountEveryKindOfLineEndOnceWhereverItStands)
{
    struct LineCase
    {
        const char* name;
        std::string script;
        std::vector<std::pair<std::string, int>> tokens;  // text, line
    };
    const LineCase cases[] = {
        {"CR LF, LF and CR", "a\r\nb\nc\rd\r\n\r\ne", {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 6}}},
        {"LF CR is two", "a\n\rb", {{"a", 1}, {"b", 3}}},
        {"comment over lines", "/* one\r\n* two\r\n*/ x", {{"x", 3}}},
        {"comment with lone LFs", "/*\n\n*/x", {{"x", 3}}},
        {"string over lines", "s = \"ab\r\ncd\" t", {{"s", 1}, {"=", 1}, {"\"abcd\"", 2}, {"t", 2}}},
        {"string with a lone LF", "\"a\nb\"", {{"\"ab\"", 2}}},
        {"error token on its line", "\r\n\r\n12ab x", {{"12ab", 3}, {"x", 3}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lexed = Lex(c.script);
        ASSERT_EQ(lexed.tokens.size(), c.tokens.size() + 1);
        for (size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(lexed.tokens[i].m_strText.str(), c.tokens[i].first);
            EXPECT_EQ(lexed.tokens[i].m_nLine, c.tokens[i].second) << c.tokens[i].first;
        }
        for (int e = 0; e < lexed.errors.GetNumberOfErrors(); ++e)
            EXPECT_EQ(lexed.errors.GetErrorLineNumber(e), 3);
    }
}

TEST_F(LexerTest, BracesCarryTheDepthBeforeThem)
{
    const auto lexed = Lex("a { b { c } d } } e");
    const std::vector<int> depths = {0, 0, 1, 1, 2, 2, 1, 1, 0, -1};
    ASSERT_EQ(lexed.tokens.size(), depths.size() + 1);
    for (size_t i = 0; i < depths.size(); ++i)
        EXPECT_EQ(lexed.tokens[i].m_nDepth, depths[i]) << Describe(lexed.tokens[i]);
}

TEST(LexerKeywords, LookupIgnoresCaseAndKnowsEveryKind)
{
    EXPECT_EQ(CLexical::GetTokenType("AddField"), TokAddField);
    EXPECT_EQ(CLexical::GetTokenType("DATASTAGEOFUSBCONTROLTRANSFER"), TokDataStageOfUsbControlTransfer);
    EXPECT_EQ(CLexical::GetTokenType("GetInterfaceProtocol"), TokGetInterfaceProtocol);
    EXPECT_EQ(CLexical::GetTokenType("addfields"), TokIdentifier);
    EXPECT_EQ(CLexical::GetTokenType("addfiel"), TokIdentifier);
    EXPECT_EQ(CLexical::GetTokenType(""), TokIdentifier);
    // Every keyword, lowered and upper-cased, gives its own kind.
    ASSERT_EQ(AslKeywords().size(), 65u);
    for (const SAslKeyword& k : AslKeywords()) {
        CString upper(k.word);
        upper.MakeUpper();
        EXPECT_EQ(CLexical::GetTokenType(k.word), k.type) << k.word;
        EXPECT_EQ(CLexical::GetTokenType(upper), k.type) << k.word;
    }
}

TEST_F(LexerTest, OnlyAslFilesThatCanBeReadAreOpened)
{
    ASSERT_TRUE(m_folder.IsOk());
    m_folder.Write("upper.ASL", "x");
    m_folder.Write("lower.asl", "x");
    m_folder.Write("short.as", "x");
    m_folder.Write("long.aslx", "x");
    m_folder.Write("text.txt", "x");
    m_folder.Write("noextensionasl", "x");
    ASSERT_EQ(mkdir(m_folder.Path("folder.asl").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(m_folder.Path("pipe.asl").c_str(), 0600), 0);
    struct OpenCase
    {
        std::string path;
        int result;
        UINT error;
    };
    const OpenCase cases[] = {
        {m_folder.Path("upper.ASL"), 1, 0},
        {m_folder.Path("lower.asl") + "  ", 1, 0},
        {m_folder.Path("short.as"), 0, AslErrInvalidExtension},
        {m_folder.Path("long.aslx"), 0, AslErrInvalidExtension},
        {m_folder.Path("text.txt"), 0, AslErrInvalidExtension},
        {m_folder.Path("noextensionasl"), 0, AslErrInvalidExtension},
        {m_folder.Path("missing.asl"), 0, AslErrCantOpenFile},
        {m_folder.Path("folder.asl"), 0, AslErrCantOpenFile},
        {m_folder.Path("pipe.asl"), 0, AslErrCantOpenFile},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.path);
        CErrorHandler errors;
        CLexical lexer;
        lexer.SetErrorHandler(&errors);
        EXPECT_EQ(lexer.ReadyScriptFile(c.path.c_str()), c.result);
        if (c.result) {
            EXPECT_EQ(errors.GetNumberOfErrors(), 0);
            EXPECT_EQ(lexer.GetNextToken().m_strText, "x");
        } else {
            ASSERT_EQ(errors.GetNumberOfErrors(), 1);
            EXPECT_EQ(errors.GetErrorCode(0), c.error);
            EXPECT_EQ(errors.GetErrorLineNumber(0), 1);
            EXPECT_TRUE(lexer.GetNextToken() == TokEndOfText);
        }
    }
}

TEST_F(LexerTest, AnOpenScriptIsHeldExclusively)
{
    const std::string path = m_folder.Write("held.asl", "x");
    CErrorHandler errors;
    CLexical first;
    first.SetErrorHandler(&errors);
    ASSERT_EQ(first.ReadyScriptFile(path.c_str()), 1);
    CLexical second;
    second.SetErrorHandler(&errors);
    EXPECT_EQ(second.ReadyScriptFile(path.c_str()), 0);
    first.CloseScriptFile();
    EXPECT_EQ(second.ReadyScriptFile(path.c_str()), 1);
    ASSERT_EQ(errors.GetNumberOfErrors(), 1);
    EXPECT_EQ(errors.GetErrorCode(0), static_cast<UINT>(AslErrCantOpenFile));
}

// A script of about 250,000 bytes (three read blocks) built from pieces,
// some of which are placed to start a few bytes before a block boundary.
struct LongScript
{
    std::string text;
    std::vector<std::pair<std::string, int>> tokens;  // text as the token has it, line
    int line = 1;

    // Words and line ends up to offset, so that the next piece starts there.
    void FillTo(size_t offset)
    {
        int n = 0;
        while (text.size() + 12 < offset) {
            const std::string word = "w" + std::to_string(n++);
            text += word;
            tokens.emplace_back(word, line);
            if (n % 7 == 0) {
                text += "\r\n";
                ++line;
            } else {
                text += ' ';
            }
        }
        text.append(offset - text.size(), ' ');
    }
    void Add(const std::string& piece, const std::string& token, int linesInside = 0)
    {
        text += piece;
        line += linesInside;
        tokens.emplace_back(token, line);
        text += ' ';
    }
};

TEST_F(LexerTest, TokensCrossingReadBlocksComeOutWhole)
{
    constexpr size_t B = CLexical::BlockSize;
    struct BlockCase
    {
        const char* name;
        LongScript script;
    };
    std::vector<BlockCase> cases;
    {
        // A word over the first boundary and a number over the second.
        LongScript s;
        s.FillTo(B - 3);
        s.Add("AcrossTheFirst", "AcrossTheFirst");
        s.FillTo(2 * B - 1);
        s.Add("0x123456789", "0x123456789");
        s.FillTo(250000);
        s.Add("last", "last");
        cases.push_back({"word and number", s});
    }
    {
        // A string with a line end over the first boundary, a comment over
        // the second, whose closing star stands just before it.
        LongScript s;
        s.FillTo(B - 4);
        s.Add("\"ab\r\ncd\"", "\"abcd\"", 1);
        s.FillTo(2 * B - 9);
        s.text += "/* \r\n ***/";
        s.line += 1;
        s.text += ' ';
        s.Add("after", "after");
        s.FillTo(250000);
        cases.push_back({"string and comment", s});
    }
    {
        // A CR LF pair split by the first boundary counts once; a "<="
        // split by the second stays one token.
        LongScript s;
        s.FillTo(B - 2);
        s.text += "x\r\n";
        s.tokens.emplace_back("x", s.line);
        s.line += 1;
        s.Add("y", "y");
        s.FillTo(2 * B - 1);
        s.Add("<=", "<=");
        s.FillTo(250000);
        cases.push_back({"line end and operator", s});
    }
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.script.text.size(), 2 * B);
        const auto lexed = Lex(c.script.text);
        ASSERT_EQ(lexed.errors.GetNumberOfErrors(), 0);
        ASSERT_EQ(lexed.tokens.size(), c.script.tokens.size() + 1);
        for (size_t i = 0; i < c.script.tokens.size(); ++i) {
            ASSERT_EQ(lexed.tokens[i].m_strText.str(), c.script.tokens[i].first) << "token " << i;
            ASSERT_EQ(lexed.tokens[i].m_nLine, c.script.tokens[i].second) << "token " << i;
        }
        EXPECT_EQ(asltest::TokenFault(c.script.text, lexed), "");
    }
}

} // namespace
