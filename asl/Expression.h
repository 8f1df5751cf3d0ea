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
#include "platform/CString.h"

#include <memory>
#include <vector>

class CExpression
{
public:
    CExpression() = default;
    virtual ~CExpression() = default;

    void AddToken(const CToken& token) { m_Tokens.push_back(token); }
    const std::vector<CToken>& GetTokens() const { return m_Tokens; }
    bool IsEmpty() const { return m_Tokens.empty(); }

private:
    std::vector<CToken> m_Tokens;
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

private:
    CString m_strText;
    std::vector<std::unique_ptr<CExpression>> m_Expressions;
};
