// Reads the D+ and D- line files of an NRZI export back, for tests: it
// shares nothing with the product's encoder. Files hold one level a bit
// time, eight to a byte, the first in the most significant bit.
//
// - Levels: the bit times of both files as pairs (D+, D-).
// - Packets: the runs of bit times from a change away from the idle state
//   to the packet's end, NRZI-decoded from the idle J before them (a
//   change is a 0, no change a 1) with the bit after six ones dropped, as
//   bytes least significant bit first. A full- or low-speed packet ends at
//   its end of packet (single-ended zero, both lines low), a high-speed one
//   where the lines are idle (both low) again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct SLineLevel
{
    int dPlus = 0;
    int dMinus = 0;
    bool operator==(const SLineLevel&) const = default;
};

inline std::vector<SLineLevel> NrziLevelsOf(const std::string& dPlusFile, const std::string& dMinusFile)
{
    std::vector<SLineLevel> levels;
    const size_t bytes = std::min(dPlusFile.size(), dMinusFile.size());
    for (size_t i = 0; i < bytes; ++i)
        for (int bit = 7; bit >= 0; --bit)
            levels.push_back({(static_cast<unsigned char>(dPlusFile[i]) >> bit) & 1,
                              (static_cast<unsigned char>(dMinusFile[i]) >> bit) & 1});
    return levels;
}

// The J state of a speed (0 high, 1 full, 2 low): D+ high, but D- at low
// speed.
inline SLineLevel NrziJOf(int speed)
{
    return speed == 2 ? SLineLevel{0, 1} : SLineLevel{1, 0};
}

// The idle state between packets: J at full and low speed, both lines low
// at high speed.
inline SLineLevel NrziIdleOf(int speed)
{
    return speed == 0 ? SLineLevel{0, 0} : NrziJOf(speed);
}

// The single-ended zero: both lines low.
inline SLineLevel NrziSe0()
{
    return SLineLevel{0, 0};
}

// Decodes the bits from position at (the first bit time after idle) up to
// the packet's end: at full and low speed an SE0, at high speed the idle
// state; returns the bit times used.
inline size_t NrziDecodeBits(const std::vector<SLineLevel>& levels, size_t at, int speed, std::string& bits)
{
    SLineLevel last = NrziJOf(speed);
    int ones = 0;
    size_t i = at;
    for (; i < levels.size(); ++i) {
        if (levels[i] == NrziSe0())
            break;
        const bool same = levels[i] == last;
        last = levels[i];
        if (ones == 6) {
            // A stuffed bit: dropped.
            ones = 0;
            continue;
        }
        bits += same ? '1' : '0';
        ones = same ? ones + 1 : 0;
    }
    return i - at;
}

// The bytes of a bit string, least significant bit first.
inline std::vector<uint8_t> NrziBytesOf(const std::string& bits, size_t from)
{
    std::vector<uint8_t> bytes;
    for (size_t at = from; at + 8 <= bits.size(); at += 8) {
        uint8_t b = 0;
        for (int i = 0; i < 8; ++i)
            if (bits[at + static_cast<size_t>(i)] == '1')
                b = static_cast<uint8_t>(b | (1u << i));
        bytes.push_back(b);
    }
    return bytes;
}

// A packet read back: its bytes after the sync field, and at full and low
// speed the bit times of SE0 that end it and whether J follows them (the
// end of packet a bus decoder waits for).
struct SNrziPacket
{
    std::vector<uint8_t> bytes;
    size_t se0 = 0;
    bool jAfter = false;
};

// The packets of the levels, each the bytes after its sync field (8 bits
// at full and low speed, 32 at high speed). A full- or low-speed packet the
// levels end inside, without its SE0, is left out.
inline std::vector<SNrziPacket> NrziPacketsOf(const std::vector<SLineLevel>& levels, int speed)
{
    std::vector<SNrziPacket> packets;
    const SLineLevel idle = NrziIdleOf(speed);
    const size_t sync = speed == 0 ? 32 : 8;
    size_t i = 0;
    while (i < levels.size()) {
        if (levels[i] == idle) {
            ++i;
            continue;
        }
        std::string bits;
        const size_t used = NrziDecodeBits(levels, i, speed, bits);
        if (used == 0) {
            // An SE0 that ends no packet.
            ++i;
            continue;
        }
        i += used;
        SNrziPacket packet;
        packet.bytes = NrziBytesOf(bits, sync);
        if (speed != 0) {
            while (i < levels.size() && levels[i] == NrziSe0()) {
                ++packet.se0;
                ++i;
            }
            if (packet.se0 == 0)
                break;
            packet.jAfter = i < levels.size() && levels[i] == NrziJOf(speed);
        }
        packets.push_back(std::move(packet));
    }
    return packets;
}

// Four samples a bit time, D+ in bit 0 and D- in bit 1 of each byte: a
// two-channel logic file for sigrok-cli's binary input.
inline std::string NrziLogicSamples(const std::vector<SLineLevel>& levels, int samplesPerBit = 4)
{
    std::string samples;
    samples.reserve(levels.size() * static_cast<size_t>(samplesPerBit));
    for (const SLineLevel& l : levels)
        samples.append(static_cast<size_t>(samplesPerBit), static_cast<char>(l.dPlus | (l.dMinus << 1)));
    return samples;
}

} // namespace testsupport
