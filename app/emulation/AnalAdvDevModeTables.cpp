/*
 * Saves and loads the emulation tables' entries; each Serialize must keep the same field order in
 * both branches, or stored entries load into the wrong fields.
 */
#include "app/emulation/AnalAdvDevModeTables.h"

#include "platform/Archive.h"
#include "platform/CString.h"

void CAnalAdvDevModeStringData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_bDefined << m_strText;
    else
        ar >> m_bDefined >> m_strText;
}

void CAnalAdvDevModeIndDescData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_bDefined << m_strValue << m_nType;
    else
        ar >> m_bDefined >> m_strValue >> m_nType;
}

// The code keeps just the low byte of the index: 256 gives "Req 256" with code 0.
CAnalAdvDevModeClassReqData::CAnalAdvDevModeClassReqData(int index)
    : m_strName(FormatString("Req %d", index)), m_nRequest(static_cast<BYTE>(index))
{
}

void CAnalAdvDevModeClassReqData::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_bDefined << m_strData << m_nDirection << m_nRecipient << m_strName << m_nRequest;
    else
        ar >> m_bDefined >> m_strData >> m_nDirection >> m_nRecipient >> m_strName >> m_nRequest;
}
