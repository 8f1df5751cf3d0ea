#include "asl/UDDTransferRequirement.h"

#include <algorithm>

// --- CUDDTransferRequirment --------------------------------------------------

int CUDDTransferRequirment::AddEndPoint()
{
    m_EndPoints.emplace_back();
    return static_cast<int>(m_EndPoints.size()) - 1;
}

void CUDDTransferRequirment::SetEndpoint(int index, const CString& id, BYTE number, BYTE type, DWORD maxPacketSize,
                                         BYTE direction)
{
    if (index < 0 || index >= GetEndPointCount())
        return;
    SEndPoint& ep = m_EndPoints[static_cast<size_t>(index)];
    ep.strId = id;
    ep.nNumber = number;
    ep.nType = type;
    ep.dwMaxPacketSize = maxPacketSize;
    ep.nDirection = direction;
}

void CUDDTransferRequirment::SetControlTransferRequest(BYTE request, int position)
{
    if (position >= 0)
        m_ControlTransferRequests.SetAtGrow(position, request);
}

WORD CUDDTransferRequirment::GetNumberOfControlTransferRequests() const
{
    return static_cast<WORD>(std::min<INT_PTR>(m_ControlTransferRequests.GetSize(), 0xFFFF));
}

BYTE CUDDTransferRequirment::GetControlTransferRequest(BYTE position) const
{
    return position < m_ControlTransferRequests.GetSize() ? m_ControlTransferRequests[position] : 0;
}

BYTE CUDDTransferRequirment::GetEndPointAt(int index) const
{
    return index >= 0 && index < GetEndPointCount() ? m_EndPoints[static_cast<size_t>(index)].nNumber : 0;
}

CString CUDDTransferRequirment::GetEndPointId(int index) const
{
    return index >= 0 && index < GetEndPointCount() ? m_EndPoints[static_cast<size_t>(index)].strId : CString();
}

int CUDDTransferRequirment::GetEndPointIndex(const CString& id) const
{
    for (size_t i = 0; i < m_EndPoints.size(); ++i)
        if (m_EndPoints[i].strId.CompareNoCase(id) == 0)
            return static_cast<int>(i);
    return -1;
}

const SEndPoint* CUDDTransferRequirment::GetEndPoint(const CString& id) const
{
    const int index = GetEndPointIndex(id);
    return index < 0 ? nullptr : &m_EndPoints[static_cast<size_t>(index)];
}

BYTE CUDDTransferRequirment::GetEndPointNumber(const CString& id) const
{
    const SEndPoint* ep = GetEndPoint(id);
    return ep ? ep->nNumber : kUnknownEndPoint;
}

BYTE CUDDTransferRequirment::GetEndPointType(const CString& id) const
{
    const SEndPoint* ep = GetEndPoint(id);
    return ep ? ep->nType : kUnknownEndPoint;
}

BYTE CUDDTransferRequirment::GetEndPointDirection(const CString& id) const
{
    const SEndPoint* ep = GetEndPoint(id);
    return ep ? ep->nDirection : kUnknownEndPoint;
}

DWORD CUDDTransferRequirment::GetMaximumPacketSize(const CString& id) const
{
    const SEndPoint* ep = GetEndPoint(id);
    return ep ? ep->dwMaxPacketSize : 0;
}

BYTE CUDDTransferRequirment::GetDirection(BYTE number) const
{
    for (const SEndPoint& ep : m_EndPoints)
        if (ep.nNumber == number)
            return ep.nDirection;
    return kUnknownEndPoint;
}

// --- CUDDUSBExtractionParameters ---------------------------------------------

CUDDUSBExtractionParameters::CUDDUSBExtractionParameters(CParser* parser)
    : m_pParser(parser), m_pRequirement(std::make_unique<CUDDTransferRequirment>()),
      m_pDefinition(std::make_unique<CProtocolTransferDefinition>())
{
}

CUDDUSBExtractionParameters::~CUDDUSBExtractionParameters() = default;

void CUDDUSBExtractionParameters::AddUsedEndPoint(CByteArray& numbers, CByteArray& directions, BYTE number,
                                                  BYTE direction)
{
    const INT_PTR n = std::min(numbers.GetSize(), directions.GetSize());
    for (INT_PTR i = 0; i < n; ++i)
        if (numbers[i] == number && directions[i] == direction)
            return;
    numbers.Add(number);
    directions.Add(direction);
}

void CUDDUSBExtractionParameters::AddUsedEndPoint(CByteArray& numbers, CByteArray& directions, CStringArray& ids,
                                                  BYTE number, BYTE direction, const CString& id)
{
    const INT_PTR before = numbers.GetSize();
    AddUsedEndPoint(numbers, directions, number, direction);
    if (numbers.GetSize() != before)
        ids.Add(id);
}

void CUDDUSBExtractionParameters::collectUsed(CByteArray& numbers, CByteArray& directions, CStringArray* ids) const
{
    const CUDDTransferRequirment& req = *m_pRequirement;
    const CProtocolTransferDefinition& def = *m_pDefinition;
    auto add = [&](const CString& id) {
        const BYTE number = req.GetEndPointNumber(id);
        const BYTE direction = req.GetEndPointDirection(id);
        if (ids) {
            const int index = req.GetEndPointIndex(id);
            AddUsedEndPoint(numbers, directions, *ids, number, direction, index < 0 ? id : req.GetEndPointId(index));
        } else {
            AddUsedEndPoint(numbers, directions, number, direction);
        }
    };
    if (def.GetProtocolCommandType() == CommandOnEndpoint) {
        add(def.GetProtocolCommandEndPointId());
    } else {
        // The command travels in a control transfer, or none is defined.
        numbers.Add(0);
        directions.Add(0);
        if (ids)
            ids->Add(CString());
    }
    for (unsigned char i = 0; i < def.GetNumberOfProtocolDataEndPointIds(); ++i)
        add(def.GetProtocolDataEndPointId(i));
    if (!def.GetProtocolStatusEndPointId().IsEmpty())
        add(def.GetProtocolStatusEndPointId());
}

void CUDDUSBExtractionParameters::GetUsedEndpoint(CByteArray& numbers, CByteArray& directions) const
{
    collectUsed(numbers, directions, nullptr);
}

void CUDDUSBExtractionParameters::GetUsedEndpoint(CByteArray& numbers, CByteArray& directions,
                                                  CStringArray& ids) const
{
    collectUsed(numbers, directions, &ids);
}
