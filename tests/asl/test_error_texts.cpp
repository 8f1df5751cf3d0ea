// The ASL error texts and the error log file.
//
// tests/data/asl/error-texts.txt holds the text of every code byte for byte,
// misspellings and doubled blanks included, one row per code: the code, a
// blank, the text in double quotes (blanks inside the quotes, trailing ones
// too, belong to the text).
#include "asl/ErrorHandler.h"
#include "asl/ErrorTexts.h"
#include "asl/Lexical.h"
#include "asl/UDDInterpreterEngine.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks the table of error texts against a data file, ties the texts for expected tokens to the
// lexer's token kinds, and compares written logs byte for byte. The path under test runs from a
// code and line in CErrorHandler through the text lookup to one log line. Files are read in binary
// mode, so that line endings and trailing blanks reach the comparison unchanged; a file that does
// not open reads as an empty string. The last test uses the list shared by engines and empties it
// before and after.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(AslErrorTexts, EveryRowIsTheKnownTextByteForByte)
{
    const char* root = std::getenv("OSTRELVA_TEST_DATA");
    // Has to come before the path is built, because a std::string made from a null pointer is
    // undefined behaviour.
    ASSERT_NE(root, nullptr);
    std::ifstream in(std::string(root) + "/asl/error-texts.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<std::pair<UINT, std::string>> known;
    for (std::string line; std::getline(in, line);) {
        const size_t open = line.find(" \"");
        // The order of the two conditions matters: an empty line has no separator and fails there,
        // before back() would be called on an empty string. A carriage return left at the end of a
        // line fails as well.
        ASSERT_TRUE(open != std::string::npos && line.back() == '"') << line;
        // Skips the blank and the opening quote and drops the closing one. For 15716 "Invalid
        // range." the separator is at 5, the text starts at 7, and 22 - 5 - 3 gives its 14
        // characters.
        known.emplace_back(static_cast<UINT>(std::stoul(line.substr(0, open))),
                           line.substr(open + 2, line.size() - open - 3));
    }
    ASSERT_EQ(known.size(), 115u);

    const auto rows = AslErrorTexts();
    // Equal sizes are needed before the loop, which indexes both lists with the same i. Rows must
    // therefore also stand in the file's order.
    ASSERT_EQ(rows.size(), known.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].nCode, known[i].first) << "row " << i;
        EXPECT_EQ(std::string(rows[i].pszText), known[i].second) << rows[i].nCode;
        // Looking up by code must lead back to the same row, which would fail if one code stood
        // twice with different texts.
        EXPECT_EQ(FindAslErrorText(known[i].first), rows[i].pszText) << known[i].first;
    }
    // Blanks are part of the texts.
    EXPECT_STREQ(FindAslErrorText(15733), "Expected In or Out not found or invalid string used before it. ");
    EXPECT_STREQ(FindAslErrorText(15530),
                 "Invalid keyword or Expected Equal not found  or invalid string used before it..");
    EXPECT_STREQ(FindAslErrorText(15778), "Field length cannot be more than 1000 bytes.");
    for (UINT missing : {15448u, 15450u, 15455u, 15541u, 15699u, 15710u, 15788u})
        EXPECT_EQ(FindAslErrorText(missing), nullptr) << missing;
}

// The parser's expected-token error is 15455 + the expected token's kind;
// the texts of that band name the token they expect.
TEST(AslErrorTexts, ExpectedTokenTextsMatchTheTokenKinds)
{
    struct Expected
    {
        int kind;
        const char* named;    // as the text names it
        const char* keyword;  // the keyword of that kind, nullptr for other tokens
    };
    // The names follow the spelling in the texts, so some differ from their keyword: "Discriptor"
    // beside Descriptor, "Request" beside ControlRequest.
    const Expected expected[] = {
        {TokThen, "then", "then"},
        {TokDefineOptions, "DefineOptions", "DefineOptions"},
        {TokValidRanges, "ValidRanges", "ValidRanges"},
        {TokEndOptions, "EndOptions", "EndOptions"},
        {TokEndValidRanges, "EndValidRanges", "EndValidRanges"},
        {TokProductName, "ProductName", "ProductName"},
        {TokQelt, "QELT", "QELT"},
        {TokProtocolName, "ProtocolName", "ProtocolName"},
        {TokControlRequest, "Request", "ControlRequest"},
        {TokProtocolTransferDefinition, "ProtocolTransferDefinition", "ProtocolTransferDefinition"},
        {TokEnd, "End", "End"},
        {TokUsb, "USB", "USB"},
        {TokDescriptors, "Discriptors", "Descriptors"},
        {TokDescriptor, "Discriptor", "Descriptor"},
        {TokDecoding, "Decoding", "Decoding"},
        {TokSeparated, "Separated", "Separated"},
        {TokNumber, "Number", nullptr},
        {TokIdentifier, "Identifier", nullptr},
        {TokEqual, "Equal", nullptr},
        {TokComma, "Comma", nullptr},
        {TokSemicolon, "SemiColon", nullptr},
        {TokOpenPar, "OpenPar", nullptr},
        {TokClosePar, "ClosePar", nullptr},
        {TokOpenBrace, "OpenBrace", nullptr},
        {TokCloseBrace, "CloseBrace", nullptr},
        {TokConstantString, "ConstantString", nullptr},
        {TokOpenBracket, "OpenBracket", nullptr},
        {TokCloseBracket, "CloseBracket", nullptr},
    };
    // Counts the table's texts whose codes lie in the expected-token band. The count must equal
    // the list above, so a text added to the band needs an entry there too.
    size_t inBand = 0;
    for (const SAslErrorText& row : AslErrorTexts())
        if (row.nCode >= AslErrExpectedTokenBase && row.nCode <= AslExpectedTokenError(TokEndOfText))
            ++inBand;
    EXPECT_EQ(inBand, std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.named);
        const char* text = FindAslErrorText(AslExpectedTokenError(e.kind));
        ASSERT_NE(text, nullptr);
        // The blank after the name ends the match: "Expected Discriptor " is not found in a text
        // that goes on with "Discriptors", and "End" does not match "EndOptions".
        EXPECT_NE(std::string(text).find(std::string("Expected ") + e.named + " "), std::string::npos) << text;
        // Closes the circle for words: the lexer must give the keyword the same kind from which
        // the error code was formed. Numbers, identifiers, strings and punctuation have no fixed
        // word to look up.
        if (e.keyword) {
            EXPECT_EQ(CLexical::GetTokenType(e.keyword), e.kind);
        }
    }
    // A token kind without a text gives an empty string.
    CErrorHandler errors;
    errors.AddError(AslExpectedTokenError(TokAddField), 4);
    errors.AddError(AslExpectedTokenError(TokSemicolon), 5);
    // The record without a text keeps its place in the list, so the semicolon's text is found at
    // index 1.
    EXPECT_EQ(errors.GetErrorString(0), "");
    EXPECT_EQ(errors.GetErrorString(1), "Expected SemiColon not found or invalid string used before it.");
}

// GoogleTest builds a new fixture object for each test, so each one works with its own folder
// object.
class ErrorLogTest : public ::testing::Test
{
protected:
    testsupport::TempFolder m_folder;
};

TEST_F(ErrorLogTest, LinesAreTextCodeAndLineEndingInCrLf)
{
    struct LogCase
    {
        const char* name;
        std::vector<std::pair<UINT, int>> records;
        std::string bytes;
    };
    // No blank stands between the closing parenthesis and "in". Code 15455 has no text, so its
    // line starts with the parenthesis, and line numbers 0 and -1 are written as they are.
    const LogCase cases[] = {
        {"one record", {{15715, 12}}, "Division by zero.(15715)in Line 12\r\n"},
        {"empty list", {}, ""},
        {"trailing blank, no text, line 0",
         {{15733, 3}, {15455, 0}, {15779, -1}},
         "Expected In or Out not found or invalid string used before it. (15733)in Line 3\r\n"
         "(15455)in Line 0\r\n"
         "Undeclared field.(15779)in Line -1\r\n"},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.name);
        CErrorHandler errors;
        for (const auto& [code, line] : c.records)
            errors.AddError(code, line);
        const std::string path = m_folder.Path("script.txt");
        // An older, longer log is replaced, not overwritten in part.
        m_folder.Write("script.txt", std::string(500, 'x'));
        // An empty list is a success too and leaves an empty file, with nothing of the 500 old
        // bytes.
        EXPECT_EQ(errors.LogErrosToFile(path.c_str()), 1);
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

TEST_F(ErrorLogTest, AFileThatCannotBeOpenedGivesZeroAndNoFile)
{
    CErrorHandler errors;
    errors.AddError(15715, 12);
    const std::string inMissingFolder = m_folder.Path("missing/script.txt");
    EXPECT_EQ(errors.LogErrosToFile(inMissingFolder.c_str()), 0);
    // A folder that already has the log's name makes the open fail. The test stops if it cannot be
    // made, since the log would then be written normally.
    ASSERT_EQ(mkdir(m_folder.Path("folder.txt").c_str(), 0700), 0);
    EXPECT_EQ(errors.LogErrosToFile(m_folder.Path("folder.txt").c_str()), 0);
    struct stat st{};
    // The failed attempt must not have created the missing folder or a file in it.
    EXPECT_NE(stat(inMissingFolder.c_str(), &st), 0);
}

TEST_F(ErrorLogTest, TheEngineLogsAndNamesTheSharedList)
{
    CUDDInterpreterEngine engine;
    // Other tests use the same shared list, and the checks below expect the new error at index 0.
    engine.RemoveAllErrors();
    engine.GetErrorHandler()->AddError(15716, 7);
    EXPECT_EQ(engine.GetError(0), "Invalid range.");
    EXPECT_EQ(engine.GetErrorString(0), "Invalid range.");
    const std::string path = m_folder.Path("engine.txt");
    EXPECT_EQ(engine.LogErrosToFile(path.c_str()), 1);
    EXPECT_EQ(ReadBytes(path), "Invalid range.(15716)in Line 7\r\n");
    engine.Reset();
}

} // namespace
