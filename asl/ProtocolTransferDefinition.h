// CProtocolTransferDefinition: how one message of a script's protocol is
// carried over USB in up to three stages, command, data and status, each
// named by endpoint identifiers of the script's transfer requirement
// (asl/UDDTransferRequirement.h), with the largest size of each stage, the
// stages that may be missing and the endpoints whose data toggle the
// protocol uses. The parser fills it; the trace's user-defined decoding
// reads it to cut transfers into messages.
//
// Stage numbers: 0 command, 1 data, 2 status. A stage is defined when its
// identifier is non-empty (command, status) or it has at least one data
// identifier (data). The command stage is never optional.
#pragma once

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

// The command identifiers that stand for a control transfer rather than an
// endpoint of the script.
inline constexpr const char* kCommandInControlTransfer = "ControlTransfer";
inline constexpr const char* kCommandInControlDataStage = "DataStageOfControlTransfer";

// What GetProtocolCommandType answers.
enum ProtocolCommandType : unsigned char
{
    CommandOnEndpoint = 1,       // an endpoint identifier of the script
    CommandInControlTransfer = 2,
    CommandInControlDataStage = 3,
    CommandUndefined = 4
};

class CProtocolTransferDefinition : public CObject
{
public:
    static constexpr UINT DefaultMaxCommandSize = 10000;
    static constexpr UINT DefaultMaxDataSize = 1000000;
    static constexpr UINT DefaultMaxStatusSize = 1000000;

    CProtocolTransferDefinition() = default;
    ~CProtocolTransferDefinition() override = default;

    // --- set by the parser ---------------------------------------------------
    void SetProtocolCommand(const CString& id) { m_strCommand = id; }
    void SetProtocolStatus(const CString& id) { m_strStatus = id; }
    // Sets the data identifier at index, growing the list (new places
    // empty); a negative index is ignored.
    void SetProtocolData(int index, const CString& id);
    // Sets the toggle endpoint at index, growing the list (new places 0); a
    // negative index is ignored.
    void SetToggleEndPoints(int index, unsigned char endpoint);
    void SetMaxCommandSize(UINT size) { m_nMaxCommandSize = size; }
    void SetMaxDataSize(UINT size) { m_nMaxDataSize = size; }
    void SetMaxStatusSize(UINT size) { m_nMaxStatusSize = size; }
    void SetDataOptional(int optional) { m_nDataOptional = optional; }
    void SetStatusOptional(int optional) { m_nStatusOptional = optional; }

    // --- read by the decoding --------------------------------------------------
    // CommandInControlTransfer or CommandInControlDataStage for the two
    // fixed identifiers (case counts), CommandOnEndpoint for any other
    // non-empty identifier, CommandUndefined for none.
    unsigned char GetProtocolCommandType() const;
    const CString& GetProtocolCommandEndPointId() const { return m_strCommand; }
    const CString& GetProtocolStatusEndPointId() const { return m_strStatus; }
    // At most 255.
    unsigned char GetNumberOfProtocolDataEndPointIds() const;
    // Empty for an index past the list.
    CString GetProtocolDataEndPointId(unsigned char index) const;
    // Empties endpoints, then appends every toggle endpoint in order.
    void GetToggleEndPoints(CByteArray& endpoints) const;
    UINT GetMaxCommandSize() const { return m_nMaxCommandSize; }
    UINT GetMaxDataSize() const { return m_nMaxDataSize; }
    UINT GetMaxStatusSize() const { return m_nMaxStatusSize; }
    // 0 for a stage number above 2.
    UINT GetStageMaxSize(unsigned char stage) const;
    int IsDataOptional() const { return m_nDataOptional; }
    int IsStatusOptional() const { return m_nStatusOptional; }
    int IsStageOptional(unsigned char stage) const;
    int IsStageDefined(unsigned char stage) const;
    // A command identifier and neither data nor status.
    int IsCommandOnlyDefined() const;

private:
    CString m_strCommand;
    CStringArray m_DataIds;
    CString m_strStatus;
    CByteArray m_ToggleEndPoints;
    int m_nDataOptional = 0;
    int m_nStatusOptional = 0;
    UINT m_nMaxCommandSize = DefaultMaxCommandSize;
    UINT m_nMaxDataSize = DefaultMaxDataSize;
    UINT m_nMaxStatusSize = DefaultMaxStatusSize;
};
