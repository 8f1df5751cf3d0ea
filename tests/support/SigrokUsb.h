// sigrok-cli's USB decoders (usb_signalling, usb_packet) over a two-channel
// logic capture (D+ on channel 0, D- on channel 1, one byte a sample): the
// outside decoder the timing analyzer's lines are held against.
#pragma once

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace testsupport {

constexpr const char* kSigrokCli = "/usr/bin/sigrok-cli";

struct SSigrokUsbLine
{
    int start;
    int end;
    std::string decoder;  // "usb_packet" or "usb_signalling"
    std::string text;
};

// The decoders' lines for a capture at a sample rate ("180000000") and a
// signalling ("full-speed", "low-speed"); signallingRows names the
// usb_signalling rows shown beside every usb_packet line ("eop",
// "eop:reset").
inline std::vector<SSigrokUsbLine> RunSigrokUsb(const std::string& capture, const char* rate, const char* signalling,
                                                const char* signallingRows = "eop")
{
    const std::string command = std::string(kSigrokCli) + " -I binary:numchannels=2:samplerate=" + rate + " -i '" +
                                capture + "' -P usb_signalling:dp=0:dm=1:signalling=" + signalling +
                                ",usb_packet --protocol-decoder-samplenum -A usb_packet,usb_signalling=" +
                                signallingRows + " 2>&1";
    std::vector<SSigrokUsbLine> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    const std::regex line(R"(^(\d+)-(\d+) (usb_packet|usb_signalling)-1: (.*)$)");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::smatch m;
        if (std::regex_match(text, m, line))
            lines.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3], m[4]});
    }
    pclose(pipe);
    return lines;
}

// A PID's number from the name usb_packet gives it; -1 for another name.
inline int SigrokPidOfName(const std::string& name)
{
    static const std::map<std::string, int> pids = {
        {"OUT", 1},   {"ACK", 2}, {"DATA0", 3}, {"PING", 4},  {"SOF", 5},  {"NYET", 6},   {"DATA2", 7}, {"SPLIT", 8},
        {"IN", 9},    {"NAK", 10}, {"DATA1", 11}, {"PRE", 12}, {"SETUP", 13}, {"STALL", 14}, {"MDATA", 15}};
    const auto it = pids.find(name);
    return it == pids.end() ? -1 : it->second;
}

} // namespace testsupport
