// The compiled protocol part of an ASL script: which protocol it decodes and
// over which USB endpoints and transfers that protocol travels.
//
// CUDDTransferRequirment: the endpoint structures the protocol needs and
// the control requests it uses. CUDDUSBExtractionParameters: the protocol
// name with the transfer requirement and the transfer definition (asl/
// ProtocolTransferDefinition.h), one per engine. The parser fills them; the
// program reads them to match a script's endpoints with a device's, to know
// the protocol's control requests and to list the endpoints a script uses.
//
// Endpoint identifiers, like every ASL identifier, are compared without
// regard to case, and are kept as the script wrote them.
#pragma once

#include "asl/ProtocolTransferDefinition.h"
#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CParser;

// One endpoint structure of a script.
struct SEndPoint
{
    CString strId;              // the name by which the transfer definition refers to it
    BYTE nNumber = 0;           // 0 to 15
    BYTE nDirection = 0;        // 1 In, 2 Out
    BYTE nType = 0;             // 1 Bulk, 2 Interrupt, 3 ISO
    DWORD dwMaxPacketSize = 0;  // 0 to 1024
};

// What the lookups by identifier answer for an identifier that names no
// endpoint (also a valid endpoint number).
inline constexpr BYTE kUnknownEndPoint = 4;

class CUDDTransferRequirment : public CObject
{
public:
    CUDDTransferRequirment() = default;
    ~CUDDTransferRequirment() override = default;

    // Appends an endpoint (empty identifier, zeros); returns its index.
    int AddEndPoint();
    // Overwrites endpoint index (nothing for an index outside the list).
    void SetEndpoint(int index, const CString& id, BYTE number, BYTE type, DWORD maxPacketSize, BYTE direction);

    // 1 Class, 2 Vendor; 0 without a USBControlTransfer block.
    void SetControlTransferType(BYTE type) { m_nControlTransferType = type; }
    BYTE GetControlTransferType() const { return m_nControlTransferType; }
    // Stores the request at position, growing the list (new places 0); a
    // negative position is ignored.
    void SetControlTransferRequest(BYTE request, int position);
    WORD GetNumberOfControlTransferRequests() const;
    // 0 for a position past the list.
    BYTE GetControlTransferRequest(BYTE position) const;

    int GetEndPointCount() const { return static_cast<int>(m_EndPoints.size()); }
    // Number and identifier of endpoint index; 0 and empty outside the list.
    BYTE GetEndPointAt(int index) const;
    CString GetEndPointId(int index) const;
    // The index of the first endpoint with the identifier, or -1.
    int GetEndPointIndex(const CString& id) const;
    // That member of the first endpoint with the identifier; kUnknownEndPoint
    // when none has it.
    BYTE GetEndPointNumber(const CString& id) const;
    BYTE GetEndPointType(const CString& id) const;
    BYTE GetEndPointDirection(const CString& id) const;
    // 0 when no endpoint has the identifier.
    DWORD GetMaximumPacketSize(const CString& id) const;
    // The direction of the first endpoint with the number; kUnknownEndPoint
    // when none has it.
    BYTE GetDirection(BYTE number) const;

protected:
    // The first endpoint with the identifier, or null.
    const SEndPoint* GetEndPoint(const CString& id) const;

private:
    BYTE m_nControlTransferType = 0;
    CByteArray m_ControlTransferRequests;
    std::vector<SEndPoint> m_EndPoints;
};

class CUDDUSBExtractionParameters : public CObject
{
public:
    explicit CUDDUSBExtractionParameters(CParser* parser = nullptr);
    ~CUDDUSBExtractionParameters() override;

    CUDDUSBExtractionParameters(const CUDDUSBExtractionParameters&) = delete;
    CUDDUSBExtractionParameters& operator=(const CUDDUSBExtractionParameters&) = delete;

    // The parser that fills the parameters; not owned.
    void SetParser(CParser* parser) { m_pParser = parser; }
    CParser* GetParser() const { return m_pParser; }

    void SetProtocolName(const CString& name) { m_strProtocolName = name; }
    const CString& GetProtocolName() const { return m_strProtocolName; }

    CUDDTransferRequirment* GetTransferRequirment() const { return m_pRequirement.get(); }
    CProtocolTransferDefinition* GetTransferDefinition() const { return m_pDefinition.get(); }

    // Appends to the caller's parallel arrays the endpoints (number,
    // direction) that the protocol's transfers run over: the command
    // stage's endpoint, or (0, 0) when the command travels in a control
    // transfer or is not defined (appended on every call); then each data
    // endpoint and the status endpoint, each pair once. An identifier that
    // names no endpoint gives (4, 4).
    void GetUsedEndpoint(CByteArray& numbers, CByteArray& directions) const;
    // The same, with the identifier of each pair: as the endpoint structure
    // spells it, as the transfer definition does for an unknown one, empty
    // for (0, 0).
    void GetUsedEndpoint(CByteArray& numbers, CByteArray& directions, CStringArray& ids) const;

protected:
    // Appends the pair (and identifier) unless the arrays hold the pair.
    static void AddUsedEndPoint(CByteArray& numbers, CByteArray& directions, BYTE number, BYTE direction);
    static void AddUsedEndPoint(CByteArray& numbers, CByteArray& directions, CStringArray& ids, BYTE number,
                                BYTE direction, const CString& id);

private:
    void collectUsed(CByteArray& numbers, CByteArray& directions, CStringArray* ids) const;

    CParser* m_pParser;
    CString m_strProtocolName;
    std::unique_ptr<CUDDTransferRequirment> m_pRequirement;
    std::unique_ptr<CProtocolTransferDefinition> m_pDefinition;
};
