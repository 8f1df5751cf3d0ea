// Scripted captures for the tests of the script interpreter: decoding
// scripts whose transfer definition is written by the test, an assignment
// of the script to a device, and the messages the interpreter decoded in a
// trace (the transfer that starts each, its caption and the bytes the
// engine received).
#pragma once

#include "app/exerciser/EndpointConfig.h"
#include "app/hld/UDDHLDInterpreter.h"

#include "HLDTestTrace.h"
#include "support/TempFolder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace hldtest {

// A script of the protocol "Staged" with the given endpoint structures
// and transfer definition. Its decoding names each message after its first
// byte ("Read" 0x28, "Write" 0x2A, else the operation's value) and shows
// the rest as one field; a first byte of 0xEE stops it with a run-time
// error (its sub-field then reaches past its end).
inline std::string StagedScript(const std::string& requirement, const std::string& definition)
{
    return "[ProductName = QELT]\nProtocolName = \"Staged\"\nProtocolTransferRequirement\n{\n" + requirement +
           "}\nProtocolTransferDefinition\n{\n" + definition +
           "}\nEnd\n[Decoding]\nDefineOptions\n  Op = (\"Read\", 0x28; \"Write\", 0x2A);\nEndOptions\n{\n"
           "  Op = AddField(0, 8, \"Operation\", \"op\", \"OP\");\n"
           "  SetTableHeader(Op);\n"
           "  SubFieldOf(Op)\n  {\n    Top = AddField(0, 8 + 8 * (ValueOf(Op) / 200), \"Top\", \"top\", \"T\");\n  }\n"
           "  if LengthOf(InputData) > CurPos then\n  {\n"
           "    Rest = AddField(CurPos, LengthOf(InputData) - CurPos, \"Rest\", \"rest\", \"R\");\n  }\n"
           "}\nEnd\n";
}

// Bulk command OUT 1, data IN 2, status IN 3, 8-byte packets.
inline const char* kBulkEndpoints =
    "  Endpoint = CmdOut { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 8 Direction = Out }\n"
    "  Endpoint = DataIn { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 8 Direction = In }\n"
    "  Endpoint = StatIn { EndpointNumber = 3 EndpointType = Bulk MaximumPacketSize = 8 Direction = In }\n";

inline std::string Hex(const CByteArray& bytes)
{
    std::string text;
    char b[4];
    for (INT_PTR i = 0; i < bytes.GetSize(); ++i) {
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", bytes[i]);
        text += b;
    }
    return text;
}

// One decoded message: where it starts, its caption, the engine's bytes.
struct SDecoded
{
    int transfer = -1;
    std::string caption;
    std::string bytes;
    bool operator==(const SDecoded&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SDecoded& d)
{
    return out << "{" << d.transfer << ", \"" << d.caption << "\", \"" << d.bytes << "\"}";
}

// A trace with one script assigned to device 5.
class CScriptTrace
{
public:
    static constexpr BYTE kDevice = 5;

    // The script, assigned to the endpoints given (number, direction,
    // identifier); none: only endpoint 0.
    void Assign(const std::string& script, const std::vector<std::tuple<BYTE, BYTE, std::string>>& endpoints = {})
    {
        m_scriptPath = m_folder.Write("Staged.asl", script);
        CByteArray e;
        CByteArray d;
        if (endpoints.empty()) {
            e.Add(0);
            d.Add(0);
        }
        m_set.AddProtocol(kDevice, e, d, CHLDProtocolEndPoints::kUserDefined);
        CHLDProtocolEndPoints* entry = m_set.GetDevice(0)->GetProtocol(0);
        entry->SetScriptPath(m_scriptPath.c_str());
        for (const auto& [number, direction, id] : endpoints)
            entry->AddEndpoint(number, direction, id.c_str());
        m_list.SetTrace(&trace);
        m_list.SetEndpointConfig(&config);
        m_list.SetAssignments(&m_set);
    }
    CUDDHLDInterpreter* Interpreter() const { return dynamic_cast<CUDDHLDInterpreter*>(m_list.GetAt(0)); }
    CHLDInterpreterList& List() { return m_list; }
    CHLDProtocolEndPoints* Entry() { return m_set.GetDevice(0)->GetProtocol(0); }
    const std::string& ScriptPath() const { return m_scriptPath; }
    testsupport::TempFolder& Folder() { return m_folder; }

    // Every transfer the list gives the script's interpreter, decoded in
    // order; the messages that gave a caption.
    std::vector<SDecoded> DecodeAll()
    {
        std::vector<SDecoded> out;
        for (int i = 0; i < trace.Count(); ++i) {
            CHLDInterpreter* interpreter = m_list.FindInterpreter(TransferAt(i), 15);
            auto* script = dynamic_cast<CUDDHLDInterpreter*>(interpreter);
            if (!script)
                continue;
            SPackets packets;
            const int before = script->GetItemCount();
            script->InterpretToPackets(TransferAt(i), nullptr, &packets.array);
            if (script->GetItemCount() == before)
                continue;
            const CHLDTransferInfo* info = script->FindItem(TransferAt(i));
            out.push_back({i, info ? info->GetCommand().c_str() : "?", Hex(script->GetLastDecodedBytes())});
        }
        return out;
    }

    CPageTrace trace;
    CEndpointConfig config;

private:
    testsupport::TempFolder m_folder;
    std::string m_scriptPath;
    CHLDAssginProtocolsData m_set;
    CHLDInterpreterList m_list;
};

inline std::unique_ptr<CUSBTransfer> BulkOut(int endpoint, const ByteVector& data)
{
    return Lone(CScriptTrace::kDevice, endpoint, CUSBTransaction::TypeAsyncOut, data);
}

inline std::unique_ptr<CUSBTransfer> BulkIn(int endpoint, const ByteVector& data)
{
    return Lone(CScriptTrace::kDevice, endpoint, CUSBTransaction::TypeAsyncIn, data);
}

} // namespace hldtest
