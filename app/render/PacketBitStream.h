// The bit-level view of one packet: its fields as named runs of bits in the
// order they go on the bus, and the levels of the two data lines after NRZI
// encoding, one level per bit. The painters draw the field ruler and the
// two waveforms of a range of bits into a device context.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class wxDC;
class CDisplaySettings;
class CUSBPacket;

// A named run of bits: bits[i - start] is bit i for start <= i < end.
class CBitSegment
{
public:
    virtual ~CBitSegment() = default;
    BOOL Holds(int bit) const { return bit >= m_nStart && bit < m_nEnd; }
    int GetBit(int bit) const { return m_strBits[bit - m_nStart] != '0' ? 1 : 0; }

    CString m_strName;
    COLORREF m_crColour = 0xFFFFFF;
    CString m_strBits;
    int m_nEnd = 0;
    int m_nStart = 0;
};

// The levels of one data line, one per bit; outside the line a level and
// its inverse both read 0.
class CSignalLine : public CObject
{
public:
    int GetLevel(int i) const { return i >= 0 && i < GetCount() ? m_levels[static_cast<size_t>(i)] : 0; }
    int GetInvertedLevel(int i) const { return i >= 0 && i < GetCount() ? 1 - m_levels[static_cast<size_t>(i)] : 0; }
    int GetCount() const { return static_cast<int>(m_levels.size()); }
    void Add(int level) { m_levels.push_back(static_cast<BYTE>(level ? 1 : 0)); }
    void RemoveAll() { m_levels.clear(); }

    CString m_strName;
    COLORREF m_crColour = 0xFFFFFF;

private:
    std::vector<BYTE> m_levels;
};

class CPacketBitStream
{
public:
    CPacketBitStream() = default;
    virtual ~CPacketBitStream() = default;

    void SetDisplaySettings(const CDisplaySettings* settings) { m_pSettings = settings; }
    // Stores the packet and decomposes it; a missing packet or settings, or
    // a bus event, leaves the stream invalid and empty.
    void SetPacket(const CUSBPacket* packet);
    void Clear();

    BOOL IsValid() const { return m_nValid; }
    const CUSBPacket* GetPacket() const { return m_pPacket; }
    int GetSegmentCount() const { return static_cast<int>(m_segments.size()); }
    const CBitSegment* GetSegment(int i) const
    {
        return i >= 0 && i < GetSegmentCount() ? m_segments[static_cast<size_t>(i)].get() : nullptr;
    }
    const std::vector<std::unique_ptr<CBitSegment>>& GetSegments() const { return m_segments; }
    // The number of bits of the stream.
    int GetBitCount() const;
    const CSignalLine& GetFirstLine() const { return m_firstLine; }
    const CSignalLine& GetSecondLine() const { return m_secondLine; }
    // The lines' names and colours are the hosting dialog's to set.
    CSignalLine& GetFirstLine() { return m_firstLine; }
    CSignalLine& GetSecondLine() { return m_secondLine; }

    // Width of one bit on screen (the dialog keeps it between 3 and 25).
    int m_nBitWidth = 15;
    // Extent of "D" in the view's font, set before each drawing.
    int m_nCharWidth = 0;
    int m_nCharHeight = 0;

private:
    void addSegment(const CString& name, COLORREF colour, const CString& bits);

    int m_nValid = 0;
    const CUSBPacket* m_pPacket = nullptr;
    const CDisplaySettings* m_pSettings = nullptr;
    CSignalLine m_firstLine;
    CSignalLine m_secondLine;
    std::vector<std::unique_ptr<CBitSegment>> m_segments;
};

// The field ruler: segment names, bit values and ticks of a range of bits.
class CBitFieldRuler
{
public:
    explicit CBitFieldRuler(const CPacketBitStream& stream) : m_stream(stream) {}
    virtual ~CBitFieldRuler() = default;

    // The name of the first segment holding the bit (empty: none), and the
    // bit's value there (0: none).
    CString GetFieldNameAt(int bit) const;
    int GetBitAt(int bit) const;
    void Draw(wxDC& dc) const;

    int m_nX = 0;
    int m_nY = 0;
    int m_nFirst = 0;
    int m_nLast = 0;  // the bit after the last one shown

private:
    const CPacketBitStream& m_stream;
};

// The waveform of one line over a range of bits: 35 units high, level 1
// along the top.
class CSignalTrace
{
public:
    CSignalTrace(const CPacketBitStream& stream, const CSignalLine& line) : m_stream(stream), m_line(line) {}
    virtual ~CSignalTrace() = default;
    void Draw(wxDC& dc) const;

    int m_nX = 0;
    int m_nY = 0;
    int m_nFirst = 0;
    int m_nLast = 0;

private:
    const CPacketBitStream& m_stream;
    const CSignalLine& m_line;
};
