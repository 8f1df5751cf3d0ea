// Compiled ASL expressions and formatted texts.
//
// CExpression keeps the tokens the compiler accepted for one expression, in
// source order (numbers, operators, parentheses, built-in names,
// identifiers, commas); it is evaluated by walking that list again.
// CFormattedText is a name, description or abbreviation of AddField: its
// text (the constant string without quotes) and one expression for each
// placeholder (% followed by d, x or b in either case), in order.
#pragma once

#include "asl/Lexical.h"
#include "common/AdvAnlzData.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CAslContext;
class CUDDPacket;

// Values are bit strings read little-endian. Arithmetic gives 64-bit
// values; comparisons, eod and the logical or and not give truth values,
// which are 100 bits wide (the width is what marks them). Starts, lengths,
// counts and conditions read the first 32 bits as a signed number.
constexpr DWORD AslTruthWidth = 100;

class CExpression
{
public:
    CExpression() = default;
    virtual ~CExpression() = default;

    void AddToken(const CToken& token);
    const std::vector<CToken>& GetTokens() const { return m_Tokens; }
    bool IsEmpty() const { return m_Tokens.empty(); }

    // Evaluates the expression from its first token against the packet
    // being filled, the current bit position and the context's input copy
    // and memory values. An empty expression is the truth value 1. Errors
    // (division by zero, a name that is neither field nor memory value,
    // startof of a name that is no field) go to the context's list at the
    // line of the token concerned; evaluation goes on.
    CAdvAnlzData Evaluate(const CUDDPacket* packet, const DWORD* position, CAslContext& context) const;
    // The value of a number token, read once when the token was added.
    const CAdvAnlzData& GetNumberValue(size_t index) const { return m_Numbers[index]; }
    // The first 32 bits of the value as a signed number.
    LONG EvaluateInt(const CUDDPacket* packet, const DWORD* position, CAslContext& context) const;

private:
    std::vector<CToken> m_Tokens;
    std::vector<CAdvAnlzData> m_Numbers;  // per token; empty but for numbers
};

class CFormattedText
{
public:
    CFormattedText() = default;
    virtual ~CFormattedText() = default;

    void SetText(const CString& text) { m_strText = text; }
    const CString& GetText() const { return m_strText; }
    // Appends a new, empty expression for the next placeholder.
    CExpression* AddExpression();
    int GetNumberOfExpressions() const { return static_cast<int>(m_Expressions.size()); }
    const CExpression* GetExpression(int index) const { return m_Expressions[static_cast<size_t>(index)].get(); }

    // The number of placeholders in the text: a "%" directly followed by
    // d, x or b in either case. Any other "%" is plain text.
    static int CountPlaceholders(const CString& text);

    // The text with each placeholder, in order, replaced by the value of
    // its expression in the placeholder's radix (b binary, d decimal, x
    // hexadecimal with upper-case digits), the value's whole width
    // written. A placeholder without an expression stays as written.
    CString Format(const CUDDPacket* packet, const DWORD* position, CAslContext& context) const;

private:
    CString m_strText;
    std::vector<std::unique_ptr<CExpression>> m_Expressions;
};
