// tshark's full dissection (-T pdml) of a capture file, packet by packet:
// for each field its shown value and the line tshark shows for it, so that
// tests can compare the names an outside dissector gives with their own.
#pragma once

#include "support/ChildProcess.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct PdmlField
{
    std::string show;      // the value as tshark shows it ("0x20", "7", "80:25:00")
    std::string showName;  // the whole line ("Request Code: SET LINE CODING (0x20)")
};

// One packet: the occurrences of each field, in order.
using PdmlPacket = std::map<std::string, std::vector<PdmlField>>;

namespace pdml_detail {

// An attribute's text, with the XML escapes tshark writes undone.
inline std::string Attribute(const std::string& line, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return {};
    const size_t start = at + key.size();
    const size_t end = line.find('"', start);
    std::string raw = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const size_t semi = raw.find(';', i);
        const std::string entity = raw.substr(i + 1, semi - i - 1);
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity.size() > 2 && entity[0] == '#' && entity[1] == 'x')
            out += static_cast<char>(std::stoi(entity.substr(2), nullptr, 16));
        else if (!entity.empty() && entity[0] == '#')
            out += static_cast<char>(std::stoi(entity.substr(1)));
        i = semi;
    }
    return out;
}

} // namespace pdml_detail

// The packets of the capture as tshark dissects them (-n: no name
// resolution), with the further options given; empty when tshark fails.
inline std::vector<PdmlPacket> DissectPdml(const std::string& tshark, const std::string& capture,
                                           const std::vector<std::string>& options = {})
{
    std::string out;
    std::vector<PdmlPacket> packets;
    std::vector<std::string> command = {tshark, "-n", "-r", capture, "-T", "pdml"};
    command.insert(command.end(), options.begin(), options.end());
    if (RunProgram(command, out) != 0)
        return packets;
    std::stringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("<packet>") != std::string::npos) {
            packets.emplace_back();
            continue;
        }
        if (packets.empty() || line.find("<field ") == std::string::npos)
            continue;
        const std::string name = pdml_detail::Attribute(line, "name");
        if (!name.empty())
            packets.back()[name].push_back(
                {pdml_detail::Attribute(line, "show"), pdml_detail::Attribute(line, "showname")});
    }
    return packets;
}

// The option that has tshark read the user link type (147 to 162) with the
// dissector of the protocol ("at", "ppp_raw_hdlc"), through its "user_dlts"
// table.
inline std::vector<std::string> TsharkUserLinkType(int linkType, const std::string& protocol)
{
    return {"-o", "uat:user_dlts:\"User " + std::to_string(linkType - 147) + " (DLT=" + std::to_string(linkType) +
                      ")\",\"" + protocol + "\",\"0\",\"\",\"0\",\"\""};
}

// The first occurrence's shown value in the packet, or empty.
inline std::string PdmlShow(const PdmlPacket& packet, const std::string& field)
{
    const auto it = packet.find(field);
    return it == packet.end() || it->second.empty() ? std::string() : it->second.front().show;
}

// The same for the shown line.
inline std::string PdmlShowName(const PdmlPacket& packet, const std::string& field)
{
    const auto it = packet.find(field);
    return it == packet.end() || it->second.empty() ? std::string() : it->second.front().showName;
}

} // namespace testsupport
