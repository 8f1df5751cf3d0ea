#include "app/analysis/PAExpressionList.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"

CPAExpression& CPAExpression::operator=(const CPAExpression& other)
{
    m_strName = other.m_strName;
    m_strStored = other.m_strStored;
    m_bEnabled = other.m_bEnabled;
    m_strUnit = other.m_strUnit;
    return *this;
}

void CPAExpression::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_dwFormat << m_strName << m_strStored << m_strUnit << m_bEnabled;
    else
        ar >> m_dwFormat >> m_strName >> m_strStored >> m_strUnit >> m_bEnabled;
}

CPAExpressionList::CPAExpressionList()
{
    static const char* const kNames[] = {"P1Count", "P2Count", "P3Count", "P4Count",     "P1Time",
                                         "P2Time",  "P3Time",  "P4Time",  "TimeInterval"};
    for (size_t i = 0; i < std::size(kNames); ++i)
        m_names[i] = kNames[i];
    m_variableEnabled.fill(1);
}

CPAExpressionList::~CPAExpressionList() = default;

CPAExpressionList& CPAExpressionList::operator=(const CPAExpressionList& other)
{
    m_nVariableCount = other.m_nVariableCount;
    m_names = other.m_names;
    m_values = other.m_values;
    m_variableEnabled = other.m_variableEnabled;
    m_nExpressionCount = other.m_nExpressionCount;
    m_expressions = other.m_expressions;
    return *this;
}

void CPAExpressionList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwFormat << m_nExpressionCount;
        for (int i = 0; i < m_nExpressionCount; ++i)
            m_expressions[static_cast<size_t>(i)].Serialize(ar);
        return;
    }
    DWORD format = 0;
    int count = 0;
    ar >> format >> count;
    if (count < 0 || count > kMaxExpressions)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    // The smallest record: format word, three empty texts, enabled flag.
    ar.RequireRemaining(static_cast<ULONGLONG>(count), 4 + 3 + 4);
    m_dwFormat = format;
    for (int i = 0; i < count; ++i)
        m_expressions[static_cast<size_t>(i)].Serialize(ar);
    m_nExpressionCount = count;
}

CString CPAExpressionList::GetVariableName(int slot) const
{
    return isSlot(slot) ? m_names[static_cast<size_t>(slot)] : CString();
}

void CPAExpressionList::SetVariableName(int slot, const CString& name)
{
    if (isSlot(slot))
        m_names[static_cast<size_t>(slot)] = name;
}

double CPAExpressionList::GetVariableValue(int slot) const
{
    return isSlot(slot) ? m_values[static_cast<size_t>(slot)] : 0.0;
}

double CPAExpressionList::SetVariableValue(int slot, double value)
{
    if (!isSlot(slot))
        return 0.0;
    const double previous = m_values[static_cast<size_t>(slot)];
    m_values[static_cast<size_t>(slot)] = value;
    return previous;
}

DWORD CPAExpressionList::IsVariableEnabled(int slot) const
{
    return isSlot(slot) ? m_variableEnabled[static_cast<size_t>(slot)] : 0;
}

DWORD CPAExpressionList::SetVariableEnabled(int slot, DWORD enabled)
{
    if (!isSlot(slot))
        return 0;
    const DWORD previous = m_variableEnabled[static_cast<size_t>(slot)];
    m_variableEnabled[static_cast<size_t>(slot)] = enabled;
    return previous;
}

const CPAExpression* CPAExpressionList::GetExpression(int index) const
{
    return index >= 0 && index < kMaxExpressions ? &m_expressions[static_cast<size_t>(index)] : nullptr;
}
