#include "asl/Expression.h"

#include "asl/AslContext.h"
#include "asl/ErrorTexts.h"
#include "asl/UDDPacket.h"
#include "common/AdvAnlzTools.h"

#include <algorithm>
#include <string>

CExpression* CFormattedText::AddExpression()
{
    m_Expressions.push_back(std::make_unique<CExpression>());
    return m_Expressions.back().get();
}

int CFormattedText::CountPlaceholders(const CString& text)
{
    int count = 0;
    const int length = text.GetLength();
    for (int i = 0; i + 1 < length; ++i) {
        if (text.GetAt(i) != '%')
            continue;
        switch (text.GetAt(i + 1)) {
        case 'd':
        case 'D':
        case 'x':
        case 'X':
        case 'b':
        case 'B':
            ++count;
            ++i;
            break;
        default:
            break;
        }
    }
    return count;
}

// --- evaluation -------------------------------------------------------------------------------

namespace {

constexpr UINT kDivisionByZero = 15715;
constexpr UINT kStartOfNoField = 15719;

bool isTruth(const CAdvAnlzData& value)
{
    return value.GetLength() == AslTruthWidth;
}

CAdvAnlzData truth(bool value)
{
    return CAdvAnlzData(value ? 1 : 0, static_cast<unsigned char>(AslTruthWidth));
}

CAdvAnlzData number(LONGLONG value)
{
    return CAdvAnlzData(static_cast<ULONGLONG>(value), 64);
}

LONGLONG read64(const CAdvAnlzData& value)
{
    return static_cast<LONGLONG>(value.Cast64Bits());
}

// The prefix of a number's text: 16 for 0x, 2 for 0b, else 10.
int radixOf(const CString& text)
{
    if (text.GetLength() > 2) {
        const char c = text.GetAt(1);
        if (c == 'x' || c == 'X')
            return 16;
        if (c == 'b' || c == 'B')
            return 2;
    }
    return 10;
}

CAdvAnlzData readNumber(const CString& text)
{
    CAdvAnlzData value;
    CAdvAnlzTools tools;
    switch (radixOf(text)) {
    case 16:
        tools.ExtractData(text.Mid(2), RadixHex, value, BitTextMsbLeft);
        break;
    case 2:
        tools.ExtractData(text.Mid(2), RadixBin, value, BitTextMsbLeft);
        break;
    default:
        tools.ExtractData(text, RadixDec, value, BitTextMsbLeft);
        break;
    }
    return value;
}

// One walk over an expression's tokens by recursive descent.
class CEvaluator
{
public:
    CEvaluator(const CExpression& expression, const CUDDPacket* packet, const DWORD* position, CAslContext& context)
        : m_expression(expression), m_tokens(expression.GetTokens()), m_packet(packet), m_position(position),
          m_context(context)
    {
    }

    CAdvAnlzData Expression()
    {
        CAdvAnlzData left = simple();
        const EnumTokenType op = peek();
        if (op < TokLess || op > TokNotEqual)
            return left;
        next();
        const LONGLONG a = read64(left);
        const LONGLONG b = read64(simple());
        switch (op) {
        case TokLess:
            return truth(a < b);
        case TokLessEqual:
            return truth(a <= b);
        case TokGreater:
            return truth(a > b);
        case TokGreaterEqual:
            return truth(a >= b);
        case TokEqual:
            return truth(a == b);
        default:
            return truth(a != b);
        }
    }

private:
    EnumTokenType peek() const
    {
        return m_cursor < m_tokens.size() ? m_tokens[m_cursor].m_Type : TokEndOfText;
    }
    const CToken* next()
    {
        if (m_cursor >= m_tokens.size())
            return nullptr;
        m_current = &m_tokens[m_cursor++];
        return m_current;
    }
    // Takes the next token when it is of the kind.
    bool skip(EnumTokenType type)
    {
        if (peek() != type)
            return false;
        next();
        return true;
    }
    int line() const { return m_current ? m_current->m_nLine : 0; }
    void error(UINT code, int at) { m_context.Errors().AddError(code, at); }

    CAdvAnlzData simple()
    {
        CAdvAnlzData left = term();
        for (;;) {
            const EnumTokenType op = peek();
            if (op != TokPlus && op != TokMinus && op != TokOr)
                return left;
            next();
            const CAdvAnlzData right = term();
            if (op == TokPlus)
                left = number(static_cast<LONGLONG>(left.Cast64Bits() + right.Cast64Bits()));
            else if (op == TokMinus)
                left = number(static_cast<LONGLONG>(left.Cast64Bits() - right.Cast64Bits()));
            else if (isTruth(left))
                left = truth(read64(left) == 1 || read64(right) == 1);
            else
                left = left | right;
        }
    }

    CAdvAnlzData term()
    {
        CAdvAnlzData left = factor();
        for (;;) {
            const EnumTokenType op = peek();
            if (op != TokStar && op != TokSlash && op != TokAnd)
                return left;
            next();
            const CAdvAnlzData right = factor();
            if (op == TokStar) {
                left = number(static_cast<LONGLONG>(left.Cast64Bits() * right.Cast64Bits()));
            } else if (op == TokSlash) {
                const LONGLONG a = read64(left);
                const LONGLONG b = read64(right);
                if (b == 0)
                    error(kDivisionByZero, line());
                else if (b == -1)
                    left = number(static_cast<LONGLONG>(0 - static_cast<ULONGLONG>(a)));  // no overflow trap
                else
                    left = number(a / b);
            } else {
                left = left & right;
            }
        }
    }

    CAdvAnlzData factor()
    {
        switch (peek()) {
        case TokNumber:
            next();
            return m_expression.GetNumberValue(m_cursor - 1);
        case TokOpenPar: {
            next();
            CAdvAnlzData value = Expression();
            skip(TokClosePar);
            return value;
        }
        case TokNot: {
            next();
            const CAdvAnlzData value = factor();
            if (isTruth(value)) {
                const LONGLONG v = read64(value);
                if (v == 0 || v == 1)
                    return truth(v == 0);
                return value;
            }
            return number(read64(value) == 0 ? 1 : 0);
        }
        default:
            return primary();
        }
    }

    // The identifier between the parentheses of valueof, lengthof and
    // startof; null when the list holds none.
    const CToken* argument()
    {
        skip(TokOpenPar);
        const CToken* id = next();
        skip(TokClosePar);
        return id;
    }

    CAdvAnlzData primary()
    {
        const CToken* token = next();
        if (!token)
            return CAdvAnlzData();
        switch (token->m_Type) {
        case TokValueOf:
            return valueOf(argument());
        case TokLengthOf:
            return lengthOf(argument());
        case TokStartOf:
            return startOf(argument());
        case TokEod:
            return truth(*m_position >= m_context.GetInput().GetLength());
        case TokCurPos:
            return number(*m_position);
        case TokFind:
            return find();
        default:
            return CAdvAnlzData();
        }
    }

    bool fieldPath(const CString& id, CByteArray& path) const
    {
        return m_packet && m_packet->GetFieldIndex(id, path, 0);
    }

    CAdvAnlzData valueOf(const CToken* id)
    {
        if (!id)
            return CAdvAnlzData();
        CByteArray path;
        if (fieldPath(id->m_strText, path)) {
            BitOrder order = msbleft;
            m_packet->GetFieldBitOrder(order, path);
            if (order == msbleft)
                return m_packet->GetFieldData(path);
            // The field's bits reversed: its first bit becomes the most
            // significant one, in whole hexadecimal digits.
            CAdvAnlzData value;
            CAdvAnlzTools().ExtractData(m_packet->GetFieldDataToString(RadixHex, path), RadixHex, value,
                                        BitTextMsbLeft);
            return value;
        }
        if (const SMemValue* memory = m_context.FindMemValue(id->m_strText))
            return memory->value;
        error(AslErrUndeclaredIdentifier, id->m_nLine);
        return CAdvAnlzData();
    }

    CAdvAnlzData lengthOf(const CToken* id)
    {
        if (!id)
            return CAdvAnlzData();
        if (id->m_Type == TokInputData)
            return number(m_context.GetInput().GetLength());
        CByteArray path;
        if (fieldPath(id->m_strText, path))
            return number(m_packet->GetFieldLength(path));
        if (const SMemValue* memory = m_context.FindMemValue(id->m_strText))
            return number(memory->value.GetLength());
        error(AslErrUndeclaredIdentifier, id->m_nLine);
        return CAdvAnlzData();
    }

    CAdvAnlzData startOf(const CToken* id)
    {
        if (!id)
            return CAdvAnlzData();
        CByteArray path;
        if (fieldPath(id->m_strText, path))
            return number(m_packet->GetFieldStartBit(path));
        error(kStartOfNoField, id->m_nLine);
        return CAdvAnlzData();
    }

    // find(start, pattern): the bit position of the first occurrence of the
    // pattern's digits in the input copy at or after start (in whole digits
    // of the pattern's radix), else the input's width. The digits of a
    // hexadecimal pattern match in either case.
    CAdvAnlzData find()
    {
        skip(TokOpenPar);
        const CAdvAnlzData startValue = Expression();
        skip(TokComma);
        const CToken* pattern = next();
        skip(TokClosePar);
        const CAdvAnlzData& input = m_context.GetInput();
        ULONGLONG result = input.GetLength();
        if (pattern) {
            const int radix = radixOf(pattern->m_strText);
            if (radix != 10) {
                LONGLONG s = static_cast<LONG>(startValue.Cast32Bits());
                if (s < 0)
                    s = 0;
                const int digitBits = radix == 16 ? 4 : 1;
                s /= digitBits;
                CString wanted = pattern->m_strText.Mid(2);
                wanted.MakeUpper();
                const std::string text = input.ToString(radix == 16 ? RadixHex : RadixBin, BitTextMsbLeft).str();
                const std::string digits = wanted.str();
                const LONGLONG searched = static_cast<LONGLONG>(text.size()) - s;
                if (!digits.empty() && searched >= static_cast<LONGLONG>(digits.size())) {
                    const size_t at = text.rfind(digits, static_cast<size_t>(searched) - digits.size());
                    if (at != std::string::npos)
                        result = (text.size() - digits.size() - at) * static_cast<ULONGLONG>(digitBits);
                }
            }
        }
        CAdvAnlzData value;
        CAdvAnlzTools().ExtractData(CString(std::to_string(result)), RadixDec, value, BitTextMsbLeft);
        return value;
    }

    const CExpression& m_expression;
    const std::vector<CToken>& m_tokens;
    const CUDDPacket* m_packet;
    const DWORD* m_position;
    CAslContext& m_context;
    size_t m_cursor = 0;
    const CToken* m_current = nullptr;
};

} // namespace

void CExpression::AddToken(const CToken& token)
{
    m_Tokens.push_back(token);
    m_Numbers.push_back(token.m_Type == TokNumber ? readNumber(token.m_strText) : CAdvAnlzData());
}

CAdvAnlzData CExpression::Evaluate(const CUDDPacket* packet, const DWORD* position, CAslContext& context) const
{
    if (m_Tokens.empty())
        return truth(true);
    DWORD zero = 0;
    CEvaluator evaluator(*this, packet, position ? position : &zero, context);
    return evaluator.Expression();
}

LONG CExpression::EvaluateInt(const CUDDPacket* packet, const DWORD* position, CAslContext& context) const
{
    return static_cast<LONG>(Evaluate(packet, position, context).Cast32Bits());
}

CString CFormattedText::Format(const CUDDPacket* packet, const DWORD* position, CAslContext& context) const
{
    if (m_Expressions.empty())
        return m_strText;
    const std::string& text = m_strText.str();
    std::string out;
    size_t next = 0;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char radix = 0xFF;
        if (text[i] == '%' && i + 1 < text.size() && next < m_Expressions.size()) {
            switch (text[i + 1]) {
            case 'b':
            case 'B':
                radix = RadixBin;
                break;
            case 'd':
            case 'D':
                radix = RadixDec;
                break;
            case 'x':
            case 'X':
                radix = RadixHex;
                break;
            default:
                break;
            }
        }
        if (radix == 0xFF) {
            out += text[i++];
            continue;
        }
        out += m_Expressions[next++]->Evaluate(packet, position, context).ToString(radix, BitTextMsbLeft).str();
        i += 2;
    }
    return CString(out);
}
