#include "asl/Expression.h"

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
