// The script interpreter in a trace: which transfers start a message of
// the user's protocol, which bytes of the following transfers make up its
// command, data and status stages (the bytes the engine receives are
// checked), the captions and run-time errors, control-transfer commands,
// descriptors, and the binding of the script's endpoints to the assigned
// ones.
#include "ScriptCaptures.h"

#include "app/model/HLDProtocolEndPoints.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDPacket.h"
#include "asl/UDDTransferRequirement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using namespace hldtest;

ByteVector CountingBytes(int count, BYTE first)
{
    ByteVector bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<BYTE>(first + i));
    return bytes;
}

std::string HexOf(const std::vector<ByteVector>& parts)
{
    CByteArray all;
    for (const ByteVector& part : parts)
        for (BYTE b : part)
            all.Add(b);
    return Hex(all);
}

const ByteVector kFullCommand = {0x28, 1, 2, 3, 4, 5, 6, 7};
const ByteVector kShortCommand = {0x2A, 9, 9};

struct SCapture
{
    const char* name;
    std::string definition;
    // Interrupt IN endpoint 4 of the device in the configuration.
    bool interruptEndpoint4;
    bool noBreak;
    std::function<void(CPageTrace&)> build;
    std::vector<SDecoded> expected;
};

class StagedCaptures : public ::testing::TestWithParam<SCapture>
{
};

TEST_P(StagedCaptures, EngineReceivesTheMessageBytes)
{
    const SCapture& c = GetParam();
    CScriptTrace t;
    if (c.interruptEndpoint4)
        t.config.AddEntry(CScriptTrace::kDevice, 4, 1, CEndpointConfig::kTypeInterrupt, 8, FALSE, TRUE);
    if (c.noBreak)
        t.config.SetNoBreakAddress(CScriptTrace::kDevice, TRUE);
    c.build(t.trace);
    t.Assign(StagedScript(kBulkEndpoints, c.definition));
    EXPECT_EQ(t.DecodeAll(), c.expected);
}

const std::string kAllStages = "  ProtocolCommand = CmdOut MCS = 16\n  ProtocolData = DataIn MDS = 20\n"
                               "  ProtocolStatus = StatIn\n";
const std::string kOptionalData = "  ProtocolCommand = CmdOut MCS = 16\n  ProtocolData = DataIn IsOptional\n"
                                  "  ProtocolStatus = StatIn\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, StagedCaptures,
    ::testing::Values(
        // A full-size command packet and a short one are one command; the
        // short packet does not start a message of its own.
        SCapture{"FullThenShortCommand", kAllStages, false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kFullCommand));
                     tr.Add(BulkOut(1, kShortCommand));
                     tr.Add(BulkIn(2, {0xD1, 0xD2, 0xD3}));
                     tr.Add(BulkIn(3, {0x53, 0x00}));
                 },
                 {{0, "Read", HexOf({kFullCommand, kShortCommand, {0xD1, 0xD2, 0xD3}, {0x53, 0x00}})}}},
        // A zero-length packet ends the command stage.
        SCapture{"ZeroLengthEndsCommand", kAllStages, false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kFullCommand));
                     tr.Add(BulkOut(1, {}));
                     tr.Add(BulkIn(2, CountingBytes(8, 0x40)));
                     tr.Add(BulkIn(2, CountingBytes(2, 0x50)));
                     tr.Add(BulkIn(3, {0x53}));
                 },
                 {{0, "Read", HexOf({kFullCommand, CountingBytes(8, 0x40), CountingBytes(2, 0x50), {0x53}})}}},
        // Two messages one after the other, the second with a short
        // command: each is decoded from its own command.
        SCapture{"TwoMessages", kAllStages, false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kShortCommand));
                     tr.Add(BulkIn(3, {0x01}));
                     tr.Add(BulkOut(1, {0x28}));
                     tr.Add(BulkIn(2, {0xAA}));
                     tr.Add(BulkIn(3, {0x02}));
                 },
                 {{0, "Write", HexOf({kShortCommand, {0x01}})}, {2, "Read", HexOf({{0x28}, {0xAA}, {0x02}})}}},
        // A data stage that would exceed its 20 bytes is cut before the
        // packet that overflows, and the message decoded as collected.
        SCapture{"StageOverMaximumIsCut", kAllStages, false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kShortCommand));
                     tr.Add(BulkIn(2, CountingBytes(8, 0x10)));
                     tr.Add(BulkIn(2, CountingBytes(8, 0x20)));
                     tr.Add(BulkIn(2, CountingBytes(8, 0x30)));
                     tr.Add(BulkIn(3, {0x53}));
                 },
                 {{0, "Write", HexOf({kShortCommand, CountingBytes(8, 0x10), CountingBytes(8, 0x20)})}}},
        // Interrupt traffic of another endpoint between the packets of a
        // stage is passed over...
        SCapture{"InterleavedInterruptSkipped", kAllStages, true, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kFullCommand));
                     tr.Add(BulkIn(4, {0x99}));
                     tr.Add(BulkOut(1, kShortCommand));
                     tr.Add(BulkIn(3, {0x53}));
                 },
                 {{0, "Read", HexOf({kFullCommand, kShortCommand, {0x53}})}}},
        // ...unless the device is "Do Not Break On Non-INT Eps": then it
        // ends the stage.
        SCapture{"InterleavedInterruptEndsStageOfNoBreakDevice", kAllStages, true, true,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kFullCommand));
                     tr.Add(BulkIn(4, {0x99}));
                     tr.Add(BulkOut(1, kShortCommand));
                     tr.Add(BulkIn(3, {0x53}));
                 },
                 {{0, "Read", HexOf({kFullCommand})}}},
        // Other traffic the other way (not interrupt) ends the stage.
        SCapture{"InterleavedBulkEndsStage", kAllStages, false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kFullCommand));
                     tr.Add(BulkIn(4, {0x99}));
                     tr.Add(BulkOut(1, kShortCommand));
                 },
                 {{0, "Read", HexOf({kFullCommand})}}},
        // A status met while the command goes on, before a mandatory data
        // stage, ends the message...
        SCapture{"StatusBeforeMandatoryData", kAllStages, false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kFullCommand));
                     tr.Add(BulkIn(3, {0x53}));
                 },
                 {{0, "Read", HexOf({kFullCommand})}}},
        // ...but is taken as the status when the data stage is optional.
        SCapture{"StatusWithOptionalData", kOptionalData, false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kFullCommand));
                     tr.Add(BulkIn(3, {0x53}));
                 },
                 {{0, "Read", HexOf({kFullCommand, {0x53}})}}},
        // NAKed and other devices' transactions are not part of a message.
        SCapture{"RefusedAndForeignTrafficIgnored", kAllStages, false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kShortCommand));
                     auto nak = BulkIn(2, {0xEE});
                     SetHandshake(*nak, CUSBPacket::PidNak);
                     tr.Add(std::move(nak));
                     tr.Add(Lone(7, 2, CUSBTransaction::TypeAsyncIn, {0x77}));
                     tr.Add(BulkIn(2, {0xD1}));
                     tr.Add(BulkIn(3, {0x53}));
                 },
                 {{0, "Write", HexOf({kShortCommand, {0xD1}, {0x53}})}}},
        // A command whose decoding fails is captioned "Run Time Error".
        SCapture{"RunTimeError", kAllStages, false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, {0xEE, 1}));
                     tr.Add(BulkIn(3, {0x53}));
                 },
                 {{0, "Run Time Error", HexOf({{0xEE, 1}, {0x53}})}}},
        // A command-only protocol: the command stage alone, also after a
        // full-size packet (kind 1, command only).
        SCapture{"CommandOnly", "  ProtocolCommand = CmdOut MCS = 16\n", false, false,
                 [](CPageTrace& tr) {
                     tr.Add(BulkOut(1, kFullCommand));
                     tr.Add(BulkOut(1, {0x01}));
                     tr.Add(BulkOut(1, {0x2A}));
                 },
                 {{0, "Read", HexOf({kFullCommand, {0x01}})}, {2, "Write", "2A"}}}),
    [](const ::testing::TestParamInfo<SCapture>& info) { return std::string(info.param.name); });

// Commands carried by control transfers: "USBControlTransfer" decodes any
// class request of the required type with its setup bytes first;
// "DataStageOfUSBControlTransfer" decodes only the listed requests, without
// the setup bytes, and collects the data and status stages that follow.
// (A message starting with the setup bytes names no operation: its
// caption is empty.)
TEST(ScriptControlCommands, SetupBytesOnlyForWholeControlTransfers)
{
    const ByteVector classOut = {0x21, 0x09, 0, 0, 0, 0, 2, 0};
    const ByteVector vendorOut = {0x41, 0x09, 0, 0, 0, 0, 2, 0};
    const ByteVector unlisted = {0x21, 0x0A, 0, 0, 0, 0, 2, 0};
    const std::string control = "  USBControlTransfer { ControlType = Class ControlRequest = 9 }\n";
    struct SCase
    {
        std::string requirement;
        std::string definition;
        std::vector<SDecoded> expected;
    };
    const std::vector<SCase> cases = {
        {control, "  ProtocolCommand = USBControlTransfer\n",
         {{0, "", HexOf({classOut, {0x2A, 0x01}})}, {3, "", HexOf({unlisted, {0x2A, 0x03}})}}},
        {control, "  ProtocolCommand = DataStageOfUSBControlTransfer\n", {{0, "Write", "2A 01"}}},
        {control + kBulkEndpoints, "  ProtocolCommand = DataStageOfUSBControlTransfer\n  ProtocolStatus = StatIn\n",
         {{0, "Write", "2A 01 53"}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.definition);
        CScriptTrace t;
        t.trace.Add(Control(CScriptTrace::kDevice, classOut, {0x2A, 0x01}));
        t.trace.Add(Control(CScriptTrace::kDevice, vendorOut, {0x2A, 0x02}));
        t.trace.Add(BulkIn(3, {0x53}));
        t.trace.Add(Control(CScriptTrace::kDevice, unlisted, {0x2A, 0x03}));
        t.Assign(StagedScript(c.requirement, c.definition));
        EXPECT_EQ(t.DecodeAll(), c.expected);
    }
}

// A standard GET_DESCRIPTOR of a type the script defines goes through its
// descriptor section; one with an empty data stage decodes nothing, and
// other standard requests are not decoded.
TEST(ScriptDescriptors, DefinedDescriptorTypesDecodeFromTheDataStage)
{
    const std::string script =
        "[ProductName = QELT]\nProtocolName = \"Desc\"\nProtocolTransferRequirement\n{\n"
        "  USBControlTransfer { ControlType = Vendor ControlRequest = 1 }\n}\n"
        "ProtocolTransferDefinition\n{\n  ProtocolCommand = USBControlTransfer\n}\nEnd\n"
        "[Decoding]\n{\n  K = AddField(0, 8, \"Kind\", \"kind\", \"K\");\n}\nEnd\n"
        "[USB Descriptors]\nDescriptor(0x24)\n{\n"
        "  Length = AddField(0, 8, \"bLength\", \"length\", \"bLength\");\n"
        "  Sub = AddField(16, 8, \"bDescriptorSubtype\", \"subtype\", \"ST\");\n}\nEnd\n";
    CScriptTrace t;
    t.trace.Add(Control(CScriptTrace::kDevice, {0x80, 0x06, 0, 0x24, 0, 0, 5, 0}, {5, 0x24, 6, 0, 1}));
    t.trace.Add(Control(CScriptTrace::kDevice, {0x80, 0x06, 0, 0x24, 0, 0, 5, 0}, {}));
    t.trace.Add(Control(CScriptTrace::kDevice, {0x80, 0x06, 0, 0x02, 0, 0, 5, 0}, {5, 2, 0, 0, 0}));
    t.trace.Add(Control(CScriptTrace::kDevice, {0x00, 0x09, 1, 0, 0, 0, 0, 0}, {}));
    t.Assign(script);
    const std::vector<SDecoded> decoded = t.DecodeAll();
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].transfer, 0);
    EXPECT_EQ(decoded[0].bytes, "05 24 06 00 01");
}

// What the trace items do with the interpreter: the caption's protocol
// text is the script's protocol name, and the engine's errors after a
// failed decoding are there to be copied into the item.
TEST(ScriptCaptions, ProtocolNameAndRunTimeErrors)
{
    CScriptTrace t;
    t.trace.Add(BulkOut(1, {0xEE}));
    t.trace.Add(BulkOut(1, {0x28}));
    t.Assign(StagedScript(kBulkEndpoints, "  ProtocolCommand = CmdOut\n"));
    CUDDHLDInterpreter* script = t.Interpreter();
    ASSERT_NE(script, nullptr);
    SPackets packets;
    script->InterpretToPackets(TransferAt(0), nullptr, &packets.array);
    EXPECT_EQ(packets.array.GetSize(), 0);
    ASSERT_NE(script->GetScriptErrors(), nullptr);
    EXPECT_GT(script->GetScriptErrors()->GetNumberOfErrors(), 0);
    ASSERT_NE(script->FindItem(TransferAt(0)), nullptr);
    EXPECT_EQ(std::string(script->FindItem(TransferAt(0))->GetProtocolText().c_str()), "Staged");

    script->InterpretToPackets(TransferAt(1), nullptr, &packets.array);
    ASSERT_EQ(packets.array.GetSize(), 1);
    EXPECT_EQ(script->GetScriptErrors(), nullptr);
    EXPECT_EQ(std::string(static_cast<CUDDPacket*>(packets.array[0])->GetPacketName().c_str()), "Read");
    // A decoding again of the same transfer keeps its first caption and
    // gives the packets afresh.
    script->InterpretToPackets(TransferAt(1), nullptr, &packets.array);
    EXPECT_EQ(packets.array.GetSize(), 1);
    EXPECT_EQ(script->GetItemCount(), 2);
}

// The script is compiled when the interpreter is made, its log written
// beside it; a script that does not compile gives an interpreter that
// decodes nothing.
TEST(ScriptCompile, LogBesideTheScriptAndBrokenScriptsDecodeNothing)
{
    CScriptTrace t;
    t.trace.Add(BulkOut(1, {0x28}));
    t.Assign("[ProductName = QELT]\nProtocolName = \"Broken\"\nEnd\n[Decoding]\n{\n  Op = AddField(0, 8;\n}\nEnd\n");
    ASSERT_NE(t.Interpreter(), nullptr);
    const std::string log = t.Folder().Path("Staged.txt");
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_GT(std::filesystem::file_size(log), 0u);
    EXPECT_TRUE(t.DecodeAll().empty());
}

// Which items the list gives the interpreter: the command endpoint in its
// direction (any direction for a split or transaction), or endpoint 0 when
// the command travels in control transfers.
TEST(ScriptInterpreterChoice, CommandEndpointChoosesTheInterpreter)
{
    CScriptTrace t;
    t.trace.Add(BulkOut(1, {0x28}));
    t.trace.Add(BulkIn(1, {0x28}));
    t.trace.Add(BulkIn(2, {0x28}));
    t.trace.Add(Control(CScriptTrace::kDevice, {0x21, 0x09, 0, 0, 0, 0, 0, 0}));
    t.Assign(StagedScript(kBulkEndpoints, kAllStages));
    EXPECT_NE(t.List().FindInterpreter(TransferAt(0), 15), nullptr);
    EXPECT_EQ(t.List().FindInterpreter(TransferAt(1), 15), nullptr);
    EXPECT_EQ(t.List().FindInterpreter(TransferAt(2), 15), nullptr);
    EXPECT_EQ(t.List().FindInterpreter(TransferAt(3), 15), nullptr);
    EXPECT_NE(t.List().FindInterpreter(SplitAt(1), 7), nullptr);
    EXPECT_NE(t.List().FindInterpreter(TransactionAt(0), 3), nullptr);

    CScriptTrace control;
    control.trace.Add(Control(CScriptTrace::kDevice, {0x21, 0x09, 0, 0, 0, 0, 0, 0}));
    control.trace.Add(BulkOut(1, {0x28}));
    control.Assign(StagedScript("  USBControlTransfer { ControlType = Class ControlRequest = 9 }\n",
                                "  ProtocolCommand = USBControlTransfer\n"));
    EXPECT_NE(control.List().FindInterpreter(TransferAt(0), 15), nullptr);
    EXPECT_EQ(control.List().FindInterpreter(TransferAt(1), 15), nullptr);
}

// Binding the script's endpoints to the assigned ones: by identifier when
// every assigned endpoint names one; the type and packet size come from the
// trace's configuration, or stay the script's for an endpoint the
// configuration does not know; an assignment of another endpoint count
// leaves the script's own endpoints.
TEST(ScriptEndpointBinding, AssignedEndpointsReplaceTheScriptsOwn)
{
    const std::string twoEndpoints =
        "  Endpoint = CmdOut { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 8 Direction = Out }\n"
        "  Endpoint = DataIn { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 8 Direction = In }\n";
    const std::string definition = "  ProtocolCommand = CmdOut\n  ProtocolData = DataIn\n";
    using Endpoints = std::vector<std::tuple<BYTE, BYTE, std::string>>;
    struct SCase
    {
        const char* name;
        Endpoints assigned;
        // Command and data endpoints after binding: number, type, size.
        std::string expected;
        // Identifiers the entry holds afterwards.
        std::string ids;
    };
    const std::vector<SCase> cases = {
        {"named", {{6, 2, "CmdOut"}, {7, 1, "DataIn"}}, "6/1/64 7/2/255", "CmdOut,DataIn"},
        {"named in other order", {{7, 1, "DataIn"}, {6, 2, "CmdOut"}}, "6/1/64 7/2/255", "DataIn,CmdOut"},
        {"unnamed, by direction", {{7, 1, ""}, {6, 2, ""}}, "6/1/64 7/2/255", "DataIn,CmdOut"},
        {"unnamed, no direction matches", {{7, 1, ""}, {6, 1, ""}}, "7/2/255 6/1/64", ","},
        {"other count", {{6, 2, "CmdOut"}}, "1/1/8 2/1/8", "CmdOut"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptTrace t;
        // Endpoints 6 OUT and IN are bulk endpoints of 64 bytes, 7 IN an
        // interrupt endpoint of 255.
        t.config.AddEntry(CScriptTrace::kDevice, 6, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        t.config.AddEntry(CScriptTrace::kDevice, 7, 1, CEndpointConfig::kTypeInterrupt, 255, FALSE, TRUE);
        t.config.AddEntry(CScriptTrace::kDevice, 6, 1, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        t.Assign(StagedScript(twoEndpoints, definition), c.assigned);
        CUDDHLDInterpreter* script = t.Interpreter();
        ASSERT_NE(script, nullptr);
        const CUDDTransferRequirment* r =
            script->GetEngine()->GetUDDUSBExtractionParameters()->GetTransferRequirment();
        std::ostringstream out;
        for (int i = 0; i < r->GetEndPointCount(); ++i) {
            const CString id = r->GetEndPointId(i);
            out << (i ? " " : "") << int(r->GetEndPointNumber(id)) << "/" << int(r->GetEndPointType(id)) << "/"
                << r->GetMaximumPacketSize(id);
        }
        EXPECT_EQ(out.str(), c.expected);
        std::string ids;
        CStringArray& held = t.Entry()->GetEndpointIds();
        for (INT_PTR i = 0; i < held.GetSize(); ++i)
            ids += std::string(i ? "," : "") + held[i].c_str();
        EXPECT_EQ(ids, c.ids);
    }
}

// An endpoint the configuration does not know keeps the script's type and
// packet size when it is bound (not 0xFF and 255): the stage still ends at
// the script's short packet.
TEST(ScriptEndpointBinding, UnknownEndpointKeepsTheScriptsPacketSize)
{
    CScriptTrace t;
    t.trace.Add(Lone(CScriptTrace::kDevice, 9, CUSBTransaction::TypeAsyncOut, kFullCommand));
    t.trace.Add(Lone(CScriptTrace::kDevice, 9, CUSBTransaction::TypeAsyncOut, {0x01}));
    t.trace.Add(Lone(CScriptTrace::kDevice, 9, CUSBTransaction::TypeAsyncOut, {0x2A}));
    t.Assign(StagedScript("  Endpoint = CmdOut { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 8 "
                          "Direction = Out }\n",
                          "  ProtocolCommand = CmdOut MCS = 16\n"),
             {{9, 2, "CmdOut"}});
    const CUDDTransferRequirment* r =
        t.Interpreter()->GetEngine()->GetUDDUSBExtractionParameters()->GetTransferRequirment();
    EXPECT_EQ(r->GetEndPointNumber("CmdOut"), 9);
    EXPECT_EQ(r->GetEndPointType("CmdOut"), 1);
    EXPECT_EQ(r->GetMaximumPacketSize("CmdOut"), 8u);
    const std::vector<SDecoded> expected = {{0, "Read", HexOf({kFullCommand, {0x01}})}, {2, "Write", "2A"}};
    EXPECT_EQ(t.DecodeAll(), expected);
}

// A command on an interrupt endpoint collects that endpoint's transfers
// only: the device's other traffic between its packets is not looked at.
TEST(ScriptInterruptCommand, OnlyTheCommandEndpointIsWalked)
{
    CScriptTrace t;
    t.trace.Add(Lone(CScriptTrace::kDevice, 1, CUSBTransaction::TypeAsyncIn, kFullCommand));
    t.trace.Add(BulkOut(2, {0x77}));
    t.trace.Add(Lone(CScriptTrace::kDevice, 1, CUSBTransaction::TypeAsyncIn, {0x05}));
    t.Assign(StagedScript("  Endpoint = Events { EndpointNumber = 1 EndpointType = Interrupt MaximumPacketSize = 8 "
                          "Direction = In }\n"
                          "  Endpoint = Out2 { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 8 "
                          "Direction = Out }\n",
                          "  ProtocolCommand = Events MCS = 16\n  ProtocolData = Out2 IsOptional\n"));
    const std::vector<SDecoded> decoded = t.DecodeAll();
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded[0], (SDecoded{0, "Read", HexOf({kFullCommand, {0x05}})}));
}

} // namespace
