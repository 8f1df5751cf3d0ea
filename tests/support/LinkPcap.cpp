#include "support/LinkPcap.h"

#include <fstream>

namespace testsupport {

namespace {

constexpr uint32_t kSnapLength = 262144;

void put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Zero bytes up to the next multiple of four.
void pad(std::string& out, size_t length)
{
    out.append((4 - length % 4) % 4, '\0');
}

bool SaveFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// A pcapng block: type, total length, the body (padded), total length.
void PutBlock(std::string& out, uint32_t type, const std::string& body)
{
    const uint32_t length = static_cast<uint32_t>(12 + body.size());
    put(out, type, 4);
    put(out, length, 4);
    out += body;
    put(out, length, 4);
}

} // namespace

std::string PcapFileHeader(uint32_t linkType)
{
    std::string header;
    put(header, 0xA1B2C3D4u, 4);
    put(header, 2, 2);
    put(header, 4, 2);
    put(header, 0, 4);
    put(header, 0, 4);
    put(header, kSnapLength, 4);
    put(header, linkType, 4);
    return header;
}

LinkPcapWriter::LinkPcapWriter(uint32_t linkType) : m_file(PcapFileHeader(linkType)) {}

int LinkPcapWriter::Packet(const LinkBytes& bytes)
{
    m_micros += 125;
    put(m_file, m_micros / 1000000, 4);
    put(m_file, m_micros % 1000000, 4);
    put(m_file, bytes.size(), 4);
    put(m_file, bytes.size(), 4);
    m_file.append(bytes.begin(), bytes.end());
    return ++m_frames;
}

bool LinkPcapWriter::Save(const std::string& path) const
{
    return SaveFile(path, m_file);
}

LinkPcapngWriter::LinkPcapngWriter(uint32_t linkType)
{
    // Section header: byte-order magic, version 1.0, section length
    // unknown.
    std::string section;
    put(section, 0x1A2B3C4Du, 4);
    put(section, 1, 2);
    put(section, 0, 2);
    put(section, ~0ull, 8);
    PutBlock(m_file, 0x0A0D0D0Au, section);
    // The interface: link type, snap length; microsecond times.
    std::string interface;
    put(interface, linkType, 2);
    put(interface, 0, 2);
    put(interface, kSnapLength, 4);
    PutBlock(m_file, 1, interface);
}

int LinkPcapngWriter::Packet(const LinkBytes& bytes, LinkDirection direction)
{
    m_micros += 125;
    std::string block;
    put(block, 0, 4);  // interface 0
    put(block, m_micros >> 32, 4);
    put(block, m_micros & 0xFFFFFFFFu, 4);
    put(block, bytes.size(), 4);
    put(block, bytes.size(), 4);
    block.append(bytes.begin(), bytes.end());
    pad(block, bytes.size());
    // epb_flags (option 2): the direction in its two low bits.
    put(block, 2, 2);
    put(block, 4, 2);
    put(block, static_cast<uint32_t>(direction), 4);
    put(block, 0, 4);  // end of options
    PutBlock(m_file, 6, block);
    return ++m_frames;
}

bool LinkPcapngWriter::Save(const std::string& path) const
{
    return SaveFile(path, m_file);
}

} // namespace testsupport
