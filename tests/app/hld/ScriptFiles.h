// Small decoding scripts for the tests of the script registry and the
// assignment dialog, written into a test's own folder.
#pragma once

#include <string>

namespace testsupport {

// A script of the protocol name (it may be empty) whose transfers run over
// the endpoints given as the text of its endpoint structures and transfer
// definition (both empty: a script of no endpoints).
inline std::string ScriptText(const std::string& protocolName, const std::string& endpoints = {},
                              const std::string& definition = {}, bool broken = false)
{
    std::string text = "[ProductName = QELT]\n";
    text += "ProtocolName = \"" + protocolName + "\"\n";
    if (!endpoints.empty())
        text += "ProtocolTransferRequirement\n{\n" + endpoints + "}\n";
    if (!definition.empty())
        text += "ProtocolTransferDefinition\n{\n" + definition + "}\n";
    text += "End\n[Decoding]\n{\n  Op = AddField(0, 8, \"Operation\", \"op\", \"OP\");\n";
    if (broken)
        text += "  Op = AddField(0, 8;\n";
    text += "}\nEnd\n";
    return text;
}

// A script whose command goes OUT on endpoint 1 and whose data comes IN on
// endpoint 2 (identifiers "CmdOut" and "DataIn").
inline std::string TwoEndpointScript(const std::string& protocolName, bool broken = false)
{
    return ScriptText(protocolName,
                      "  Endpoint = CmdOut { EndpointNumber = 0x01 EndpointType = Bulk MaximumPacketSize = 512 "
                      "Direction = Out }\n"
                      "  Endpoint = DataIn { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 512 "
                      "Direction = In }\n",
                      "  ProtocolCommand = CmdOut\n  ProtocolData = DataIn\n", broken);
}

} // namespace testsupport
