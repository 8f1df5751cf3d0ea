#include "asl/ProtocolTransferDefinition.h"

#include <algorithm>

void CProtocolTransferDefinition::SetProtocolData(int index, const CString& id)
{
    if (index >= 0)
        m_DataIds.SetAtGrow(index, id);
}

void CProtocolTransferDefinition::SetToggleEndPoints(int index, unsigned char endpoint)
{
    if (index >= 0)
        m_ToggleEndPoints.SetAtGrow(index, endpoint);
}

unsigned char CProtocolTransferDefinition::GetProtocolCommandType() const
{
    if (m_strCommand == kCommandInControlTransfer)
        return CommandInControlTransfer;
    if (m_strCommand == kCommandInControlDataStage)
        return CommandInControlDataStage;
    return m_strCommand.IsEmpty() ? CommandUndefined : CommandOnEndpoint;
}

unsigned char CProtocolTransferDefinition::GetNumberOfProtocolDataEndPointIds() const
{
    return static_cast<unsigned char>(std::min<INT_PTR>(m_DataIds.GetSize(), 255));
}

CString CProtocolTransferDefinition::GetProtocolDataEndPointId(unsigned char index) const
{
    return index < m_DataIds.GetSize() ? m_DataIds[index] : CString();
}

void CProtocolTransferDefinition::GetToggleEndPoints(CByteArray& endpoints) const
{
    endpoints.RemoveAll();
    endpoints.Append(m_ToggleEndPoints);
}

UINT CProtocolTransferDefinition::GetStageMaxSize(unsigned char stage) const
{
    switch (stage) {
    case 0: return m_nMaxCommandSize;
    case 1: return m_nMaxDataSize;
    case 2: return m_nMaxStatusSize;
    default: return 0;
    }
}

int CProtocolTransferDefinition::IsStageOptional(unsigned char stage) const
{
    switch (stage) {
    case 1: return m_nDataOptional;
    case 2: return m_nStatusOptional;
    default: return 0;
    }
}

int CProtocolTransferDefinition::IsStageDefined(unsigned char stage) const
{
    switch (stage) {
    case 0: return m_strCommand.IsEmpty() ? 0 : 1;
    case 1: return m_DataIds.GetSize() > 0 ? 1 : 0;
    case 2: return m_strStatus.IsEmpty() ? 0 : 1;
    default: return 0;
    }
}

int CProtocolTransferDefinition::IsCommandOnlyDefined() const
{
    return !m_strCommand.IsEmpty() && m_DataIds.GetSize() == 0 && m_strStatus.IsEmpty() ? 1 : 0;
}
