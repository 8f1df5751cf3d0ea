// The bit streams of the NRZI export: a packet's bits in bus order, the
// line states of a bus event and of the idle time between two records,
// NRZI encoding with bit stuffing for the D+ and D- lines, conversion of
// streams to the time base of another bus speed, and the text form of bits.
//
// Streams are strings of characters: a bit stream holds '0' and '1' (and
// 'X' for a don't-care bit), one a bit; a line stream one level ('1' high,
// '0' low) a bit time; a paired stream two characters a bit time, D+ then
// D- ("10", "01", or "00" for a single-ended zero).
#pragma once

#include "platform/Types.h"

#include <functional>
#include <string>

class CUSBPacket;

class CNrziEncoder
{
public:
    // Line selectors.
    enum Line
    {
        LineDPlus = 0,
        LineDMinus = 1,
        LinePaired = 2
    };
    // Bit times a second of the three speeds (0 high, 1 full, 2 low).
    static constexpr double kBitRates[3] = {480769230.7692308, 12048192.771084337, 1501501.5015015015};
    // Idle or event time of this many bit times or more becomes a single
    // marker line in a text file.
    static constexpr double kMarkerBits = 51;
    // Event codes outside the name table are named this.
    static constexpr const char* kUnknownEvent = "Unknown";

    struct SOptions
    {
        bool text = false;       // a text file (markers); else a binary one
        bool nrzi = true;        // line states instead of bits
        bool bitStuffing = true; // a stuffed zero after six ones
        bool hex = false;        // hexadecimal radix in text files
    };

    CNrziEncoder() = default;
    explicit CNrziEncoder(const SOptions& options) : m_options(options) {}

    const SOptions& Options() const { return m_options; }
    void SetOptions(const SOptions& options) { m_options = options; }
    // The speed code of the first record exported: the time base.
    int GetBaseSpeed() const { return m_nBaseSpeed; }
    void SetBaseSpeed(int speed) { m_nBaseSpeed = speed; }

    // Let the message queue run during long repetitions; the answer is true
    // when the user cancelled the export.
    void SetPump(std::function<bool()> pump) { m_pump = std::move(pump); }
    // Lets the message queue run; true when the user cancelled.
    bool PumpCancelled() { return m_pump && m_pump(); }

    // The bit stream of a packet: its fields 0 to 15 in bus order (the
    // payload and the ordinary fields least significant bit first, the CRCs
    // most significant first), then at high speed but for PRE the raw end
    // bytes. For an event its line symbols (see EventSymbols).
    std::string GetRecordBits(const CUSBPacket& record, int line, bool noMarker = false);
    // The bits of the payload alone, each byte least significant bit first.
    static std::string PayloadBits(const CUSBPacket& packet);
    // The bits of one field (0 to 15 but the payload) in bus order.
    static std::string FieldBits(const CUSBPacket& packet, int id);
    // The raw end bytes of a high-speed packet, each byte least significant
    // bit first; empty for other packets and for PRE.
    static std::string EndBits(const CUSBPacket& packet);

    // An event's line symbols: the symbol of its code, speed and line
    // repeated for its length in bit times, or in a text file from 51 bit
    // times on (unless noMarker) one marker "Bit 0..N =s" (NRZI: the D+ and
    // D- levels); sets the marker flag accordingly. Empty when cancelled.
    std::string EventSymbols(const CUSBPacket& event, int line, bool noMarker);
    // The level of a line in an event of a code at a speed ("" for a
    // high-speed end of packet, which puts nothing on the lines).
    static const char* EventSymbol(int code, int speed, int line);
    // The level of a line while the bus at a speed is idle.
    static const char* IdleSymbol(int speed, int line);

    // The end of packet of a full- or low-speed packet, in bit times of its
    // speed: the board records its whole length, from the single-ended zero
    // to the idle that follows. The lines show SE0 for the usual two bit
    // times (one when the recorded length is shorter than three) and J for
    // the rest, at least one; a packet without a recorded length gets two
    // of SE0 and one of J. None at high speed (the end is in the packet's
    // raw end bits) and for an event. A recorded length past that of a bus
    // reset is cut to it.
    struct SEop
    {
        long se0 = 0;
        long j = 0;
    };
    static SEop EopBitTimes(const CUSBPacket& packet);
    // The end of packet on a line: the SE0 symbols, then the J symbols.
    static std::string EopSymbols(const CUSBPacket& packet, int line);

    // The idle time of gapSeconds after a record of a speed: the idle symbol
    // for each whole bit time, or in a text file from 51 bit times on one
    // marker. With grouped the symbols are cut into groups of 8 (NRZI 2)
    // characters, each followed by a space (hexadecimal digits in the hex
    // radix); the text then always ends with a space.
    std::string IdleSymbols(int speed, double gapSeconds, int line, bool grouped);

    // A stream of a record's speed in bit times of the base speed.
    std::string ConvertSpeed(int recordSpeed, const std::string& stream) const;
    // One symbol for each n characters: '1' where the ones outnumber the
    // zeros; a shorter rest gives one more symbol, counted against n.
    static std::string CompressStream(const std::string& stream, int n);
    // How many bit times of the faster of two speeds make one of the slower.
    static int SpeedRatio(int fasterSpeed, int slowerSpeed);

    // NRZI: a one keeps the level, any other bit changes it; with stuffing
    // on, six ones in a row are followed by one more bit time at the changed
    // level. Paired (twoLines false): the paired stream. Two lines: the D+
    // line, and the D- line appended to the D- accumulator. The level and
    // the ones count run on from call to call.
    std::string EncodeNrzi(const std::string& bits, bool twoLines);
    // The same, appending to out (D+ or paired) and, for two lines, to the
    // D- accumulator.
    void EncodeNrziInto(const std::string& bits, bool twoLines, std::string& out);
    // Starts a packet: the lines are idle (J) before every packet, so its
    // encoding starts from the J level of its speed with no ones counted.
    void StartPacket(int speed);

    // The text form of bits: in NRZI mode their paired NRZI stream in groups
    // of 2, else the bits in groups of 8, each group preceded by a space
    // (hexadecimal digits in the hex radix). " " for no bits.
    std::string FormatBits(const std::string& bits);

    // The encoder state.
    char GetLevel() const { return m_cLevel; }
    void SetLevel(char level) { m_cLevel = level; }
    int GetOnesCount() const { return m_nOnes; }
    std::string& DMinus() { return m_strDMinus; }
    bool HadMarker() const { return m_bMarker; }

private:
    bool pumpCancelled(long index, double count);
    std::string groupSymbols(const std::string& symbols, bool pairs) const;

    SOptions m_options;
    int m_nBaseSpeed = 0;
    char m_cLevel = '1';
    int m_nOnes = 0;
    std::string m_strDMinus;
    bool m_bMarker = false;
    std::function<bool()> m_pump;
};
