#include "app/hardware/CapturePatternSettings.h"

#include "platform/Archive.h"

CCapturePatternSettings::CCapturePatternSettings()
{
    Reset();
}

CCapturePatternSettings::~CCapturePatternSettings() = default;

CCapturePatternSettings::CCapturePatternSettings(const CCapturePatternSettings& other)
    : CObject()
{
    *this = other;
}

CCapturePatternSettings& CCapturePatternSettings::operator=(const CCapturePatternSettings& other)
{
    if (this == &other)
        return *this;
    m_nTriggerTransactionType = other.m_nTriggerTransactionType;
    m_nTriggerDataType = other.m_nTriggerDataType;
    m_strTriggerPattern = other.m_strTriggerPattern;
    m_strTriggerAddress = other.m_strTriggerAddress;
    m_strTriggerEndpoint = other.m_strTriggerEndpoint;
    for (int i = 0; i < 14; ++i)
        m_nValues[i] = other.m_nValues[i];
    for (int i = 0; i < 13; ++i)
        m_strTexts[i] = other.m_strTexts[i];
    m_nPartialEnabled = other.m_nPartialEnabled;
    m_nPartialBytes = other.m_nPartialBytes;
    m_nPartialOffset = other.m_nPartialOffset;
    m_nPartialTransaction = other.m_nPartialTransaction;
    m_strPartialAddress = other.m_strPartialAddress;
    m_strPartialEndpoint = other.m_strPartialEndpoint;
    m_wVersion = other.m_wVersion;
    return *this;
}

void CCapturePatternSettings::Reset()
{
    m_nTriggerTransactionType = 1;
    m_nTriggerDataType = 16;
    m_strTriggerPattern.Empty();
    m_strTriggerAddress.Empty();
    m_strTriggerEndpoint.Empty();
    for (int& value : m_nValues)
        value = 0;
    // Member 6 (the fourth value) defaults to 4.
    m_nValues[ValueIndex(6)] = 4;
    for (CString& text : m_strTexts)
        text.Empty();
}

void CCapturePatternSettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_nTriggerTransactionType << m_nTriggerDataType << m_strTriggerPattern
           << m_strTriggerAddress << m_strTriggerEndpoint << m_nPartialEnabled;
        if (m_nPartialEnabled != 0)
            ar << m_nPartialBytes << m_nPartialOffset << m_nPartialTransaction << m_strPartialAddress
               << m_strPartialEndpoint;
        return;
    }
    WORD version = 0;
    ar >> version >> m_nTriggerTransactionType >> m_nTriggerDataType >> m_strTriggerPattern >> m_strTriggerAddress >>
        m_strTriggerEndpoint;
    if (version == 0)
        return;
    ar >> m_nPartialEnabled;
    if (m_nPartialEnabled != 0)
        ar >> m_nPartialBytes >> m_nPartialOffset >> m_nPartialTransaction >> m_strPartialAddress >>
            m_strPartialEndpoint;
}
