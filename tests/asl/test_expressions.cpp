// Evaluating expressions and formatting texts: arithmetic on signed 64-bit
// reads, truth values marked by their width, the built-ins over the packet
// and the context, and the errors that evaluation records and goes past.
#include "asl/AslContext.h"
#include "asl/CompileScripts.h"
#include "asl/Expression.h"
#include "asl/Lexical.h"
#include "asl/UDDPacket.h"

#include <gtest/gtest.h>

namespace {

// The tokens of text as the compiler would keep them for one expression.
CExpression Lex(const std::string& text)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Write("expression.asl", text);
    CErrorHandler errors;
    CLexical lexer;
    lexer.SetErrorHandler(&errors);
    EXPECT_EQ(lexer.ReadyScriptFile(path.c_str()), 1);
    CExpression expression;
    for (CToken token = lexer.GetNextToken(); token != TokEndOfText; token = lexer.GetNextToken())
        expression.AddToken(token);
    lexer.CloseScriptFile();
    EXPECT_EQ(errors.GetNumberOfErrors(), 0) << text;
    return expression;
}

CAdvAnlzData ExpressionsBytes(std::initializer_list<BYTE> bytes)
{
    CByteArray array;
    for (BYTE b : bytes)
        array.Add(b);
    return CAdvAnlzData(array);
}

struct ExpressionCase
{
    const char* text;
    LONGLONG value;  // 64-bit read, signed
    DWORD width;
    asltest::ErrorList errors;
};

class AslExpressionTest : public ::testing::Test
{
protected:
    AslExpressionTest()
    {
        m_context.SetInput(ExpressionsBytes({0x12, 0xFF, 0xAB}));
        CAdvAnlzData one;
        one.SetData(1, 4);
        m_packet.SetErrorHandler(&m_context.Errors());
        m_packet.AddField(0, 4, "M", "m", "m", msbleft, "Msb", one, 1);
        m_packet.AddField(4, 4, "L", "l", "l", lsbleft, "Lsb", one, 1);
        m_context.SetMemValue("Stored", CAdvAnlzData(0x2A, 8));
    }

    void Check(const ExpressionCase& c)
    {
        SCOPED_TRACE(c.text);
        m_context.Errors().RemoveAllErrors();
        const CAdvAnlzData value = Lex(c.text).Evaluate(&m_packet, &m_position, m_context);
        EXPECT_EQ(static_cast<LONGLONG>(value.Cast64Bits()), c.value);
        EXPECT_EQ(value.GetLength(), c.width);
        EXPECT_EQ(asltest::ErrorsOf(m_context.Errors()), c.errors);
    }

    CAslContext m_context;
    CUDDPacket m_packet;
    DWORD m_position = 8;
};

TEST_F(AslExpressionTest, ArithmeticComparisonsAndLogic)
{
    const ExpressionCase cases[] = {
        {"7 / 2", 3, 64, {}},
        {"(0 - 7) / 2", -3, 64, {}},
        // Division by zero: recorded at its line, the left operand stands.
        {"5 / 0", 5, 3, {{15715, 1}}},
        {"\n5 / 0 + 1", 6, 64, {{15715, 2}}},
        {"2 * 3 - 10", -4, 64, {}},
        {"0 - 1 + 1", 0, 64, {}},
        // or of two numbers is bitwise; of truth values logical.
        {"2 or 1", 3, 2, {}},
        {"(1 = 1) or (0 = 1)", 1, 100, {}},
        {"(2 = 1) or (0 = 1)", 0, 100, {}},
        {"0x0F and 0xF3", 0x03, 8, {}},
        {"not 0", 1, 64, {}},
        {"not 5", 0, 64, {}},
        {"not (1 = 1)", 0, 100, {}},
        {"not not (0 = 1)", 0, 100, {}},
        // One comparison, weaker than or and and, signed.
        {"1 + 1 = 2", 1, 100, {}},
        {"(0 - 1) < 0", 1, 100, {}},
        {"3 <= 2", 0, 100, {}},
        {"3 >= 3", 1, 100, {}},
        {"4 > 3", 1, 100, {}},
        {"4 <> 4", 0, 100, {}},
        {"0b101", 5, 3, {}},
        {"0x00F", 15, 12, {}},
        {"300", 300, 9, {}},
    };
    for (const ExpressionCase& c : cases)
        Check(c);
}

TEST_F(AslExpressionTest, BuiltInsReadThePacketThePositionAndTheContext)
{
    const ExpressionCase cases[] = {
        {"curpos", 8, 64, {}},
        {"eod", 0, 100, {}},
        {"lengthof(InputData)", 24, 64, {}},
        {"valueof(Msb)", 1, 4, {}},
        // An lsbleft field is read with its first bit most significant.
        {"valueof(lsb)", 8, 4, {}},
        {"lengthof(Msb)", 4, 64, {}},
        {"startof(LSB)", 4, 64, {}},
        {"valueof(STORED)", 0x2A, 8, {}},
        {"lengthof(stored)", 8, 64, {}},
        {"valueof(nothing)", 0, 0, {{15454, 1}}},
        {"\nlengthof(nothing) + 1", 1, 64, {{15454, 2}}},
        {"startof(Stored)", 0, 0, {{15719, 1}}},
        // find: the first occurrence in data order, in whole digits.
        {"find(0, 0x12)", 0, 1, {}},
        {"find(0, 0xFF)", 8, 4, {}},
        {"find(0, 0xff)", 8, 4, {}},
        {"find(0, 0xbFF)", 8, 4, {}},
        {"find(12, 0xFF)", 24, 5, {}},
        {"find(0, 0x77)", 24, 5, {}},
        {"find(0 - 5, 0xAB)", 16, 5, {}},
        {"find(0, 0b1)", 1, 1, {}},
        {"find(2, 0b1)", 4, 3, {}},
    };
    for (const ExpressionCase& c : cases)
        Check(c);
    m_position = 24;
    Check({"eod", 1, 100, {}});
    // An empty expression is true.
    EXPECT_EQ(CExpression().Evaluate(&m_packet, &m_position, m_context).GetLength(), AslTruthWidth);
}

TEST_F(AslExpressionTest, FormattedTextsTakeTheirValuesInOrder)
{
    struct FormatCase
    {
        const char* text;
        std::vector<const char*> expressions;
        const char* expected;
    };
    const FormatCase cases[] = {
        {"Len %d bits", {"12"}, "Len 12 bits"},
        {"100% of %X", {"255"}, "100% of FF"},
        // A 64-bit result is written whole; a field at its own width.
        {"%x", {"1 + 1"}, "0000000000000002"},
        {"%x|%B", {"valueof(Msb)", "0b101"}, "1|101"},
        {"%d%", {"0 - 3"}, "-3%"},
        {"plain %s text", {}, "plain %s text"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.text);
        CFormattedText text;
        text.SetText(c.text);
        for (const char* e : c.expressions) {
            CExpression* expression = text.AddExpression();
            const CExpression lexed = Lex(e);
            for (const CToken& token : lexed.GetTokens())
                expression->AddToken(token);
        }
        EXPECT_EQ(std::string(text.Format(&m_packet, &m_position, m_context).c_str()), c.expected);
    }
}

} // namespace
