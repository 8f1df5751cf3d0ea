// Capture files of any link type for the outside readers (tshark) that
// tests compare against: the classic pcap form, whose packets are the link
// layer's bytes alone, and the pcapng form, whose packets also carry the
// direction they went in (the enhanced packet block's flags word), by which
// a reader tells what a host sent from what it received.
//
// Both are written in little-endian byte order, one interface, no
// truncation; packets are 125 microseconds apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using LinkBytes = std::vector<uint8_t>;

// Link types of note: the user link types 147 to 162 carry whatever a
// reader is told they carry (tshark: the "user_dlts" table); 9 is PPP
// without HDLC-like framing.
constexpr uint32_t kLinkTypeUser0 = 147;
constexpr uint32_t kLinkTypePpp = 9;

// The 24 bytes that open a classic pcap file of the link type (little
// endian, version 2.4, microsecond stamps).
std::string PcapFileHeader(uint32_t linkType);

class LinkPcapWriter
{
public:
    explicit LinkPcapWriter(uint32_t linkType);

    // One packet of the link type. Returns its frame number (from 1).
    int Packet(const LinkBytes& bytes);

    int Frames() const { return m_frames; }
    const std::string& Bytes() const { return m_file; }
    // Writes the file; false when it cannot be written.
    bool Save(const std::string& path) const;

private:
    std::string m_file;
    uint64_t m_micros = 0;
    int m_frames = 0;
};

// The direction of a packet of a pcapng file: as the flags word has it,
// outbound being what the capturing side sent.
enum class LinkDirection : uint32_t
{
    Unknown = 0,
    Inbound = 1,
    Outbound = 2
};

class LinkPcapngWriter
{
public:
    explicit LinkPcapngWriter(uint32_t linkType);

    // One packet and its direction. Returns its frame number (from 1).
    int Packet(const LinkBytes& bytes, LinkDirection direction);

    int Frames() const { return m_frames; }
    const std::string& Bytes() const { return m_file; }
    bool Save(const std::string& path) const;

private:
    std::string m_file;
    uint64_t m_micros = 0;
    int m_frames = 0;
};

} // namespace testsupport
