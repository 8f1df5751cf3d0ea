#include "app/model/DisplayCell.h"

#include "platform/Archive.h"

void CDisplayCell::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nVersion << m_nIdWord << m_nDataFormat << m_nGapSize << m_bHasTip << m_strHeader
           << m_crBackground << m_crText << m_bReadOnly << m_strTip << m_bVisible << m_nLength << m_nDrawKind
           << m_nBitOrdering;
        return;
    }
    int version = 0;
    ar >> version >> m_nIdWord >> m_nDataFormat >> m_nGapSize >> m_bHasTip >> m_strHeader >> m_crBackground >>
        m_crText >> m_bReadOnly >> m_strTip >> m_bVisible >> m_nLength >> m_nDrawKind;
    if (version >= 2)
        ar >> m_nBitOrdering;
}

void CDisplayCell::CopyFrom(const CDisplayCell& other)
{
    m_nDrawKind = other.m_nDrawKind;
    m_crBackground = other.m_crBackground;
    m_crText = other.m_crText;
    m_bVisible = other.m_bVisible;
    m_bReadOnly = other.m_bReadOnly;
    m_bHasTip = other.m_bHasTip;
    m_nGapSize = other.m_nGapSize;
    m_strTip = other.m_strTip;
    m_strHeader = other.m_strHeader;
    m_nDataFormat = other.m_nDataFormat;
    m_nLength = other.m_nLength;
    m_nBitOrdering = other.m_nBitOrdering;
    m_nIdWord = other.m_nIdWord;
}

int CDisplayCell::GetPixelWidth(int charWidth) const
{
    if (m_nDrawKind == 5)
        return 82;
    return charWidth * m_nLength + 12;
}
