// Reads the D+ and D- line files of an NRZI export back, for tests: it
// shares nothing with the product's encoder. Files hold one level a bit
// time, eight to a byte, the first in the most significant bit.
//
// - Levels: the bit times of both files as pairs (D+, D-).
// - Packets: the runs of bit times between idle states, NRZI-decoded from
//   the idle J before them (a change is a 0, no change a 1) with the bit
//   after six ones dropped, as bytes least significant bit first.
// - With EOPs: the levels with a two-bit-time single-ended zero put after
//   each packet of the given lengths, so that a bus decoder sees where the
//   packets end (the export writes idle straight after a packet).
#pragma once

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

// Decodes the bits from position at (the first bit time after idle) until
// count bits are read (count < 0: until the line is idle again); returns
// the bit times used.
inline size_t NrziDecodeBits(const std::vector<SLineLevel>& levels, size_t at, int speed, long count,
                             std::string& bits)
{
    SLineLevel last = NrziJOf(speed);
    const SLineLevel idle = NrziIdleOf(speed);
    int ones = 0;
    size_t i = at;
    for (; i < levels.size(); ++i) {
        if (count >= 0 && static_cast<long>(bits.size()) >= count && ones < 6)
            break;
        if (count < 0 && speed == 0 && levels[i] == idle)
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

// The packets of the levels: each the bytes after its sync field (8 bits at
// full and low speed, 32 at high speed). At full and low speed a packet
// must be given its length in bytes (byteCounts, in order), since idle J
// follows it without a change; at high speed it ends where idle begins.
inline std::vector<std::vector<uint8_t>> NrziPacketsOf(const std::vector<SLineLevel>& levels, int speed,
                                                      const std::vector<size_t>& byteCounts = {})
{
    std::vector<std::vector<uint8_t>> packets;
    const SLineLevel idle = NrziIdleOf(speed);
    const size_t sync = speed == 0 ? 32 : 8;
    size_t i = 0;
    while (i < levels.size()) {
        if (levels[i] == idle) {
            ++i;
            continue;
        }
        if (speed != 0 && packets.size() >= byteCounts.size())
            break;
        std::string bits;
        const long count = speed == 0 ? -1 : static_cast<long>(sync + 8 * byteCounts[packets.size()]);
        i += NrziDecodeBits(levels, i, speed, count, bits);
        packets.push_back(NrziBytesOf(bits, sync));
    }
    return packets;
}

// The levels with a two-bit-time SE0 after each full- or low-speed packet
// of the given byte lengths (the idle after each packet must be at least
// three bit times long).
inline std::vector<SLineLevel> NrziWithEops(std::vector<SLineLevel> levels, int speed,
                                            const std::vector<size_t>& byteCounts)
{
    const SLineLevel idle = NrziIdleOf(speed);
    size_t i = 0;
    for (size_t n : byteCounts) {
        while (i < levels.size() && levels[i] == idle)
            ++i;
        std::string bits;
        i += NrziDecodeBits(levels, i, speed, static_cast<long>(8 + 8 * n), bits);
        for (size_t k = 0; k < 2 && i + k < levels.size(); ++k)
            levels[i + k] = {0, 0};
        i += 2;
    }
    return levels;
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
