// Reading an exerciser program memory image back, as the board plays it.
//
// Written from the memory's format alone (it shares nothing with the
// product's encoder): every 32-bit line holds two 16-bit lanes, the upper
// one (bytes 2-3) with high-speed packet bytes, the lower one (bytes 0-1)
// with full/low-speed line-state symbols. Bit 15 marks a loop start, bit 14
// a loop end, bit 13 a header word (type in bits 12-9, direction in bit 8,
// parameter in bits 7-2). Line 0 holds the program-mode flag.
//
// The lower lane is parsed into records: a header word, the words that
// belong to it (time, countdown, token field or PID words, resume tail) and
// the symbols that follow it (J, K, SE0, five a word) until the next header.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace exrmem {

enum Symbol : int
{
    SE0 = 0,
    J = 1,
    K = 2
};

inline uint16_t LowerWord(const uint8_t* image, int line)
{
    const uint8_t* p = image + 4 * static_cast<size_t>(line);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint16_t UpperWord(const uint8_t* image, int line)
{
    const uint8_t* p = image + 4 * static_cast<size_t>(line) + 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The words of one lane over lines first .. last - 1.
inline std::vector<uint16_t> Lane(const uint8_t* image, int first, int last, bool upper)
{
    std::vector<uint16_t> words;
    for (int line = first; line < last; ++line)
        words.push_back(upper ? UpperWord(image, line) : LowerWord(image, line));
    return words;
}

inline bool IsHeader(uint16_t w) { return (w & 0x2000) != 0; }
inline int HeaderType(uint16_t w) { return (w >> 9) & 0xF; }
inline int HeaderDir(uint16_t w) { return (w >> 8) & 1; }

struct FsRecord
{
    uint16_t header = 0;              // loop marks removed
    std::vector<uint16_t> words;      // the words the header takes
    std::vector<int> symbols;         // the line states that follow
};

// Parses the lower lane from line 1 up to and including the end word (type
// 15). countdownWords is 3 for the host exerciser's boards, 2 for the
// fixed-speed boards and the OTG host role; tailWords the words after a
// resume's second header (3, or 0).
inline std::vector<FsRecord> ParseLower(const std::vector<uint16_t>& lane, int countdownWords, int tailWords)
{
    std::vector<FsRecord> records;
    const bool fieldMode = !lane.empty() && (lane[0] & 1) != 0;
    size_t i = 1;
    while (i < lane.size()) {
        const uint16_t w = static_cast<uint16_t>(lane[i] & 0x3FFF);
        if (!IsHeader(w)) {
            // Symbols without a header: a reader's failure; keep them visible.
            FsRecord stray;
            stray.header = 0xFFFF;
            records.push_back(stray);
            break;
        }
        FsRecord record;
        record.header = w;
        ++i;
        const int type = HeaderType(w);
        const int dir = HeaderDir(w);
        int take = 0;
        bool symbols = false;
        if ((type == 0 || type == 3) && dir == 1)
            take = 3;                                   // token field words
        else if (type == 0 && (w & 3) == 1)
            take = 3, symbols = true;                   // time words, then bits
        else if (type == 0)
            take = countdownWords;                      // an event header on a fixed-speed board
        else if ((type == 1 || type == 2 || type == 3) && dir == 0)
            symbols = true;
        else if (type == 1 && dir == 1)
            take = fieldMode ? 1 : 0;
        else if (type == 8 && (w & 3) == 2)
            take = tailWords;
        else if (type == 8 || type == 9 || type == 10 || type == 11 || type == 13)
            take = countdownWords;
        for (int n = 0; n < take && i < lane.size(); ++n)
            record.words.push_back(static_cast<uint16_t>(lane[i++] & 0x3FFF));
        if (symbols) {
            while (i < lane.size() && !IsHeader(static_cast<uint16_t>(lane[i] & 0x3FFF))) {
                const uint16_t s = lane[i++];
                for (int k = 0; k < 5; ++k)
                    record.symbols.push_back((s >> (2 * k)) & 3);
            }
        }
        records.push_back(record);
        if (type == 15)
            break;
    }
    return records;
}

// Runs of equal symbols: (symbol, length).
inline std::vector<std::pair<int, int>> Runs(const std::vector<int>& symbols)
{
    std::vector<std::pair<int, int>> runs;
    for (int s : symbols) {
        if (!runs.empty() && runs.back().first == s)
            ++runs.back().second;
        else
            runs.emplace_back(s, 1);
    }
    return runs;
}

// A packet read back from symbols: the bytes (least significant bit first
// on the wire, NRZI decoded, stuffed bits removed), the stuffed bits seen,
// and the symbols of its EOP and after it.
struct FsPacket
{
    std::vector<uint8_t> bytes;
    int stuffedBits = 0;
    int se0Symbols = 0;
    int trailingJ = 0;
    bool ok = true;
};

// Decodes one packet drawn at perBit symbols a bit, the line starting at J.
inline FsPacket DecodeFs(const std::vector<int>& symbols, int perBit = 5)
{
    FsPacket packet;
    size_t i = 0;
    int previous = J;
    int ones = 0;
    std::vector<int> bits;
    while (i + static_cast<size_t>(perBit) <= symbols.size() && symbols[i] != SE0) {
        const int level = symbols[i];
        for (int k = 0; k < perBit; ++k)
            if (symbols[i + static_cast<size_t>(k)] != level)
                packet.ok = false;
        i += static_cast<size_t>(perBit);
        const int bit = level == previous ? 1 : 0;
        previous = level;
        if (ones == 6) {
            // A stuffed bit: must be a 0.
            if (bit != 0)
                packet.ok = false;
            ++packet.stuffedBits;
            ones = 0;
            continue;
        }
        ones = bit ? ones + 1 : 0;
        bits.push_back(bit);
    }
    while (i < symbols.size() && symbols[i] == SE0)
        ++packet.se0Symbols, ++i;
    while (i < symbols.size() && symbols[i] == J)
        ++packet.trailingJ, ++i;
    if (i != symbols.size() || bits.size() % 8 != 0)
        packet.ok = false;
    for (size_t b = 0; b + 8 <= bits.size(); b += 8) {
        uint8_t v = 0;
        for (int k = 0; k < 8; ++k)
            v = static_cast<uint8_t>(v | (bits[b + static_cast<size_t>(k)] << k));
        packet.bytes.push_back(v);
    }
    return packet;
}

// The upper lane's packet bytes from consecutive data words (bits 7-0, the
// first bit in bit 0), and how many of them carry the EOP flag (bit 8).
struct HsBytes
{
    std::vector<uint8_t> bytes;
    std::vector<bool> eop;
    std::vector<bool> endMark; // bit 9
};
inline HsBytes ReadHsData(const std::vector<uint16_t>& lane, size_t first, size_t count)
{
    HsBytes out;
    for (size_t i = first; i < first + count && i < lane.size(); ++i) {
        out.bytes.push_back(static_cast<uint8_t>(lane[i] & 0xFF));
        out.eop.push_back((lane[i] & 0x100) != 0);
        out.endMark.push_back((lane[i] & 0x200) != 0);
    }
    return out;
}

// USB CRCs worked out bit by bit from their polynomials.
inline uint16_t Crc16(const std::vector<uint8_t>& bytes)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t b : bytes)
        for (int k = 0; k < 8; ++k) {
            const bool in = ((b >> k) & 1) != (crc & 1);
            crc = static_cast<uint16_t>(crc >> 1);
            if (in)
                crc ^= 0xA001;
        }
    return static_cast<uint16_t>(~crc);
}

} // namespace exrmem
