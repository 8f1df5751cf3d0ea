// A reader of the display settings record written for the tests from the
// record's published layout, independent of the program's own reader: it
// walks the bytes field by field and keeps where each versioned block
// starts, so tests can check what was written and build records of older
// versions by leaving blocks out.
#pragma once

#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace rendertest {

using testsupport::Bytes;

struct CellRecord
{
    int version = 0;
    int idWord = 0;
    int format = 0;
    int gap = 0;
    int hasTip = 0;
    std::string header;
    DWORD background = 0;
    DWORD text = 0;
    int readOnly = 0;
    std::string tip;
    int visible = 0;
    int length = 0;
    int drawKind = 0;
    int bitOrdering = -1;  // -1: not in the record
};

struct SettingsRecord
{
    int version = 0;
    DWORD colours[7] = {};
    int traceMode = 0;
    std::vector<CellRecord> groups[5];
    std::vector<CellRecord> fixed;  // port 1 ... Protocol Error
    int fontWords[5] = {};
    BYTE fontBytes[8] = {};
    std::string face;
    Bytes faceBytes;
    CellRecord transferNumber;
    std::vector<CellRecord> transferFields;
    CellRecord mnemonics, handshake, interpretedData;
    std::vector<int> options;  // words 1 to 21, then the versioned ones in order
    std::vector<CellRecord> otherFields;
    CellRecord compactMode, idleTime;
    int bitOrderingByte = -1;
    // Offsets of the versioned blocks: [0] option 22 (version 4), [1] 23-24
    // (5), [2] 25 ... idle time (6), [3] 27-28 (7), [4] 29 and the byte
    // (9), [5] 31 (10), [6] 32 (11), [7] the end.
    size_t blockStart[8] = {};
};

class Cursor
{
public:
    explicit Cursor(const Bytes& b) : m_b(b) {}
    size_t pos() const { return m_pos; }
    bool atEnd() const { return m_pos == m_b.size(); }
    BYTE byte()
    {
        need(1);
        return m_b[m_pos++];
    }
    int word()
    {
        need(4);
        DWORD v = 0;
        std::memcpy(&v, &m_b[m_pos], 4);
        m_pos += 4;
        return static_cast<int>(v);
    }
    std::string text()
    {
        const BYTE n = byte();
        if (n == 0xFF)
            throw std::runtime_error("long strings are not expected here");
        need(n);
        std::string s(m_b.begin() + static_cast<long>(m_pos), m_b.begin() + static_cast<long>(m_pos + n));
        m_pos += n;
        return s;
    }
    Bytes raw(size_t n)
    {
        need(n);
        Bytes out(m_b.begin() + static_cast<long>(m_pos), m_b.begin() + static_cast<long>(m_pos + n));
        m_pos += n;
        return out;
    }

private:
    void need(size_t n) const
    {
        if (m_pos + n > m_b.size())
            throw std::runtime_error("record ends early");
    }
    const Bytes& m_b;
    size_t m_pos = 0;
};

inline CellRecord ReadCell(Cursor& c)
{
    CellRecord r;
    r.version = c.word();
    r.idWord = c.word();
    r.format = c.word();
    r.gap = c.byte();
    r.hasTip = c.word();
    r.header = c.text();
    r.background = static_cast<DWORD>(c.word());
    r.text = static_cast<DWORD>(c.word());
    r.readOnly = c.word();
    r.tip = c.text();
    r.visible = c.word();
    r.length = c.byte();
    r.drawKind = c.byte();
    if (r.version >= 2)
        r.bitOrdering = c.byte();
    return r;
}

inline SettingsRecord ReadSettings(const Bytes& bytes)
{
    Cursor c(bytes);
    SettingsRecord s;
    s.version = c.word();
    for (DWORD& colour : s.colours)
        colour = static_cast<DWORD>(c.word());
    s.traceMode = c.word();
    for (auto& group : s.groups) {
        const int n = c.word();
        for (int i = 0; i < n; ++i)
            group.push_back(ReadCell(c));
    }
    for (int i = 0; i < 10; ++i)
        s.fixed.push_back(ReadCell(c));
    for (int& w : s.fontWords)
        w = c.word();
    for (BYTE& b : s.fontBytes)
        b = c.byte();
    s.faceBytes = c.raw(50);
    s.face = std::string(reinterpret_cast<const char*>(s.faceBytes.data()));
    s.transferNumber = ReadCell(c);
    const int transfers = c.word();
    for (int i = 0; i < transfers; ++i)
        s.transferFields.push_back(ReadCell(c));
    s.mnemonics = ReadCell(c);
    s.handshake = ReadCell(c);
    s.interpretedData = ReadCell(c);
    for (int i = 0; i < 21; ++i)
        s.options.push_back(c.word());
    s.blockStart[0] = c.pos();
    if (s.version >= 4)
        s.options.push_back(c.word());
    s.blockStart[1] = c.pos();
    if (s.version >= 5) {
        s.options.push_back(c.word());
        s.options.push_back(c.word());
    }
    s.blockStart[2] = c.pos();
    if (s.version >= 6) {
        s.options.push_back(c.word());
        const int others = c.word();
        for (int i = 0; i < others; ++i)
            s.otherFields.push_back(ReadCell(c));
        s.compactMode = ReadCell(c);
        s.options.push_back(c.word());
        s.idleTime = ReadCell(c);
    }
    s.blockStart[3] = c.pos();
    if (s.version >= 7) {
        s.options.push_back(c.word());
        s.options.push_back(c.word());
    }
    s.blockStart[4] = c.pos();
    if (s.version >= 9) {
        s.options.push_back(c.word());
        s.bitOrderingByte = c.byte();
    }
    s.blockStart[5] = c.pos();
    if (s.version >= 10)
        s.options.push_back(c.word());
    s.blockStart[6] = c.pos();
    if (s.version >= 11)
        s.options.push_back(c.word());
    s.blockStart[7] = c.pos();
    if (!c.atEnd())
        throw std::runtime_error("bytes left after the record");
    return s;
}

// The record of version `version` made from a version-11 record: the
// version word replaced and the blocks that version lacks left out.
inline Bytes RecordOfVersion(const Bytes& v11, int version)
{
    const SettingsRecord s = ReadSettings(v11);
    // The first version holding each block.
    const int since[7] = {4, 5, 6, 7, 9, 10, 11};
    Bytes out(v11.begin(), v11.begin() + static_cast<long>(s.blockStart[0]));
    for (int b = 0; b < 7; ++b)
        if (version >= since[b])
            out.insert(out.end(), v11.begin() + static_cast<long>(s.blockStart[b]),
                       v11.begin() + static_cast<long>(s.blockStart[b + 1]));
    const Bytes v = testsupport::Le32(static_cast<DWORD>(version));
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

} // namespace rendertest
