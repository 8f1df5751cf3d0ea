// CUDDHLDInterpreter: the interpreter of one ASL script assigned to one
// device. It owns the ASL engine, compiled with the script once, when the
// interpreter is made. For a transfer of the device it decides from the
// script's transfer requirement and transfer definition which bytes of the
// trace form one message of the user's protocol (a command stage, then the
// data and status stages the script defines, each possibly spread over
// several transactions), hands them to the engine as one byte string and
// records the outcome: a caption at the position and the decoded packets.
// Standard GET_DESCRIPTOR and SET_DESCRIPTOR transfers of a descriptor type
// the script defines go through the script's descriptor section.
//
// After a decoding the items of the trace copy the engine's errors into
// their own error lists.
#pragma once

#include "app/model/HLDInterpreter.h"
#include "platform/Collections.h"
#include "platform/CString.h"

class CEndpointConfig;
class CUDDFieldFormatStore;
class CProtocolTransferDefinition;
class CUDDInterpreterEngine;
class CUDDTransferRequirment;
class CUDDUSBExtractionParameters;

class CUDDHLDInterpreter : public CHLDInterpreter
{
public:
    // Creates the engine and compiles the script; its errors go to the log
    // beside it ("Proto.asl" logs to "Proto.txt"). A script that does not
    // compile still gives an interpreter, which decodes nothing.
    explicit CUDDHLDInterpreter(const CString& scriptPath);
    // Deletes the engine.
    ~CUDDHLDInterpreter() override;

    // The engine; owned by the interpreter.
    CUDDInterpreterEngine* GetEngine() const { return m_pEngine; }

    BOOL RunsScript() const override { return TRUE; }
    // The engine's error list when its last decoding found any.
    const CErrorHandler* GetScriptErrors() const override;
    const CString& GetScriptPath() const { return m_strScriptPath; }
    // The script's protocol name; empty when it did not compile.
    CString GetProtocolName() const;

    // The trace's endpoint configuration (not owned), which binding and the
    // skipping of interleaved interrupt traffic read.
    void SetEndpointConfig(CEndpointConfig* config) { m_pEndpointConfig = config; }
    // Maps the script's endpoint identifiers to the assignment's endpoints.
    // When the assignment names as many endpoints (other than 0) as the
    // script declares, each script endpoint takes the number and direction
    // assigned to it, and the type and maximum packet size the endpoint
    // configuration gives; an endpoint the configuration does not know
    // keeps the script's type and size. Otherwise the script keeps its own.
    void BindEndpoints();
    // Whether an item on the endpoint (direction 0: any) belongs to the
    // interpreter: endpoint 0 when the command travels in control
    // transfers (or the script has none), else the command endpoint.
    BOOL MatchesCommandEndpoint(BYTE endpoint, BYTE direction) const;

    void InterpretToPackets(CTracePosition position, CTracePosition* second, CObArray* packets) override;
    // The script's descriptor decoding; a packet without fields is dropped.
    void DecodeClassDescriptor(const CByteArray& bytes, BYTE type, BYTE interfaceClass, BYTE subClass,
                               BYTE protocol, CObArray& packets) const override;
    void InterpretDescriptorObject(CTracePosition position, CObArray* packets,
                                   CUSBDesNonStandard* descriptor) override;

    // The program's store of script field settings (not owned).
    void SetFieldFormatStore(CUDDFieldFormatStore* store) { m_pFormatStore = store; }
    // The script's field settings from the store (made there when missing);
    // nullptr without a store.
    CUDDScriptFieldFormats* GetFieldFormats() const override;

    // The bytes handed to the engine by the last decoding of a message.
    const CByteArray& GetLastDecodedBytes() const { return m_lastBytes; }

private:
    // The first split's address and the first transaction's endpoint,
    // direction, type, handshake and data of a transfer.
    struct SItem
    {
        CUSBTransfer* transfer = nullptr;
        int address = -1;
        int endpoint = -1;
        int direction = 0;
        int splitType = -1;
        int transactionType = -1;
        int handshake = 0;
        bool hasTransaction = false;
        CByteArray data;
    };
    bool readItem(const CTracePosition& at, SItem& item) const;
    // Next or previous transfer of the device; false at the end.
    bool stepDevice(CTracePosition& at, int endpointFilter, bool forward) const;

    void DecodeControlCommand(const CTracePosition& position, CUSBTransfer* transfer, CObArray* packets);
    void DecodeStagedCommand(const CTracePosition& position, CUSBTransfer* transfer, CObArray* packets);
    void DecodeDataStageCommandOnly(const CTracePosition& position, CUSBTransfer* transfer, CObArray* packets);
    void DecodeEndpointCommandOnly(const CTracePosition& position, CObArray* packets);
    void DecodeDataStageCommandTransfer(const CTracePosition& position, CUSBTransfer* transfer,
                                        CObArray* packets);
    void DecodeEndpointCommandTransfer(const CTracePosition& position, CObArray* packets);
    // Data and status stages after the command, from p.
    void CollectAfterCommand(const CTracePosition& position, CTracePosition p, CByteArray& message,
                             CObArray* packets);
    bool acceptsDataStageCommand(CUSBTransfer* transfer, CByteArray& bytes) const;
    bool acceptsEndpointCommand(const CTracePosition& position, bool refusePing) const;

    void CollectStage(BYTE stage, const CString& id, CTracePosition& p, CByteArray& bytes, bool& incomplete) const;
    BOOL IsCommandStart(const CTracePosition& position, BYTE address) const;
    BOOL IsListedControlRequest(BYTE request) const;
    BOOL IsToggleEndpoint(int endpoint) const;
    BOOL IsStageEndpoint(int endpoint, int direction, BYTE stage) const;
    BOOL IsOtherStageEndpoint(int endpoint, int direction, BYTE stage, bool& incomplete) const;
    bool isEndpointOf(const CString& id, int endpoint, int direction) const;
    bool isDataEndpoint(int endpoint, int direction) const;

    void DecodePacketBytes(const CTracePosition& position, const CByteArray& bytes, CObArray* packets);
    void DecodeDescriptorBytes(const CTracePosition& position, const CByteArray& bytes, CObArray* packets,
                               BYTE type);
    void record(const CTracePosition& position, int ok, CObject* packet, CObArray* packets);

    CUDDInterpreterEngine* m_pEngine = nullptr;
    CString m_strScriptPath;
    CUDDUSBExtractionParameters* m_pParameters = nullptr;
    CProtocolTransferDefinition* m_pDefinition = nullptr;
    CUDDTransferRequirment* m_pRequirement = nullptr;
    CEndpointConfig* m_pEndpointConfig = nullptr;
    CUDDFieldFormatStore* m_pFormatStore = nullptr;
    CByteArray m_lastBytes;
};
