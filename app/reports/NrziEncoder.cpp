/*
 * Turns packets, bus events and idle gaps into strings that hold one character for a bit or a line
 * level. A packet's fields are first joined into a bit string, which the NRZI part then turns into
 * line levels. Events and idle time skip that step, because their table symbols are levels
 * already. The level and the count of ones live in the object and run on between calls, so
 * StartPacket has to come before a packet is encoded and its pieces must be encoded in bus order.
 * EventSymbols and IdleSymbols also set the marker flag, which holds only until the next such
 * call.
 */
#include "app/reports/NrziEncoder.h"

#include "app/model/USBPacket.h"
#include "common/ConvertBases.h"

#include <algorithm>
#include <cstdio>

namespace {

// The levels of D+, D- and the pair, one row per event code, for high,
// full and low speed.
struct SEventSymbolRow
{
    int code;
    // Indexed by speed code, then by line selector; the third text is the first two joined, D+
    // before D-.
    const char* levels[3][3];
};
// Used for a code without a row above: both lines low, whatever the speed.
constexpr const char* kOtherEvent[3] = {"0", "0", "00"};
constexpr SEventSymbolRow kEventSymbols[] = {
    {1, {{"", "", ""}, {"0", "1", "01"}, {"0", "1", "01"}}},         // FS EOP
    {2, {{"0", "0", "00"}, {"1", "0", "10"}, {"0", "1", "01"}}},     // Bus_Idle
    {4, {{"0", "1", "01"}, {"0", "1", "01"}, {"1", "0", "10"}}},     // Resume
    {15, {{"0", "0", "00"}, {"1", "0", "10"}, {"0", "1", "01"}}},    // Suspend
    {20, {{"0", "0", "00"}, {"1", "0", "10"}, {"0", "1", "01"}}},    // Connect_A
    {21, {{"0", "0", "00"}, {"1", "0", "10"}, {"0", "1", "01"}}},    // Connect_B
    {22, {{"1", "0", "10"}, {"1", "0", "10"}, {"1", "0", "10"}}},    // SRP_DPlus
    {23, {{"0", "1", "01"}, {"0", "1", "01"}, {"0", "1", "01"}}},    // SRP_DMinus
};
constexpr const char* kIdleSymbols[3][3] = {{"0", "0", "00"}, {"1", "0", "10"}, {"0", "1", "01"}};

// Keeps table lookups in range: a speed code outside 0 to 2 counts as full speed.
int speedIndex(int speed)
{
    return speed >= 0 && speed <= 2 ? speed : CUSBPacket::SpeedFull;
}

int lineIndex(int line)
{
    return line >= 0 && line <= 2 ? line : 0;
}

BYTE hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<BYTE>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<BYTE>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<BYTE>(c - 'A' + 10);
    return 0;
}

// Each byte of a hexadecimal text, least significant bit first; a
// don't-care digit gives four 'X'.
std::string hexBytesToWireBits(const std::string& hex)
{
    std::string bits;
    bits.reserve(hex.size() * 4);
    // Takes two digits at a time; a single digit left at the end is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const char hi = hex[i];
        const char lo = hex[i + 1];
        const auto nibble = [&bits](char c) {
            if (c == 'X' || c == 'x' || c == '?') {
                bits += "XXXX";
                return;
            }
            const BYTE v = hexDigit(c);
            for (int b = 0; b < 4; ++b)
                bits += ((v >> b) & 1) ? '1' : '0';
        };
        // The low digit goes first because bit 0 of the byte leads. "2D" gives "1011" for D, then
        // "0100" for 2.
        nibble(lo);
        nibble(hi);
    }
    return bits;
}

std::string markerCount(double bits)
{
    char text[32];
    // The cast drops the fraction, so 51.9 bit times are shown as 51.
    std::snprintf(text, sizeof text, "%i", static_cast<int>(bits));
    return text;
}

std::string toHex(const std::string& bits)
{
    return CConvertBases::BinToHex(CString(bits.c_str()), true).str();
}

} // namespace

// --- packet bits ---------------------------------------------------------------------------

std::string CNrziEncoder::FieldBits(const CUSBPacket& packet, int id)
{
    std::string bits = packet.GetFieldText(id, 4).str();
    // The text is fitted to the field's width at its left end, so the low-order digits survive.
    // With width 4, "101" becomes "0101" and, once reversed, "1010". A width of 0 leaves the
    // length alone.
    const size_t width = static_cast<size_t>(std::max(0, packet.GetFieldWidth(id)));
    if (width > 0 && bits.size() < width)
        bits.insert(0, width - bits.size(), '0');
    else if (width > 0 && bits.size() > width)
        bits.erase(0, bits.size() - width);
    // The CRCs go on the bus most significant bit first, every other field
    // least significant first.
    if (id != CUSBPacket::FieldCRC5 && id != CUSBPacket::FieldCRC16)
        std::reverse(bits.begin(), bits.end());
    return bits;
}

std::string CNrziEncoder::PayloadBits(const CUSBPacket& packet)
{
    return hexBytesToWireBits(packet.GetDataText(3).str());
}

std::string CNrziEncoder::EndBits(const CUSBPacket& packet)
{
    if (!packet.IsPacket() || packet.GetSpeed() != CUSBPacket::SpeedHigh || packet.GetPid() == CUSBPacket::PidPre)
        return std::string();
    return hexBytesToWireBits(packet.GetRawBytesText(2, FALSE).str());
}

std::string CNrziEncoder::GetRecordBits(const CUSBPacket& record, int line, bool noMarker)
{
    // An event has no fields to collect. The line and noMarker arguments matter only on this path.
    if (!record.IsPacket())
        return EventSymbols(record, line, noMarker);
    std::string bits;
    // The order of the field ids is the order of the bits in the result, so renumbering the ids
    // would reorder the stream.
    for (int id = CUSBPacket::FieldHSynch; id <= CUSBPacket::FieldCRC16; ++id) {
        if (!record.HasField(id))
            continue;
        bits += id == CUSBPacket::FieldData ? PayloadBits(record) : FieldBits(record, id);
    }
    bits += EndBits(record);
    return bits;
}

// --- events and idle time --------------------------------------------------------------------

const char* CNrziEncoder::EventSymbol(int code, int speed, int line)
{
    const int s = speedIndex(speed);
    const int l = lineIndex(line);
    for (const SEventSymbolRow& row : kEventSymbols)
        if (row.code == code)
            return row.levels[s][l];
    return kOtherEvent[l];
}

const char* CNrziEncoder::IdleSymbol(int speed, int line)
{
    return kIdleSymbols[speedIndex(speed)][lineIndex(line)];
}

CNrziEncoder::SEop CNrziEncoder::EopBitTimes(const CUSBPacket& packet)
{
    const int speed = packet.GetSpeed();
    // Past this test the speed is 1 or 2, so it can index kBitRates directly.
    if (!packet.IsPacket() || (speed != CUSBPacket::SpeedFull && speed != CUSBPacket::SpeedLow))
        return {};
    // On the bus: two bit times of SE0, then J.
    constexpr long kUsualSe0 = 2;
    constexpr double kResetSeconds = 0.01;
    const LONGLONG ps = packet.GetEOPLengthPs();
    if (ps <= 0)
        return {kUsualSe0, 1};
    // Cutting the length before the multiplication also keeps the later cast to long in range.
    const double bits = std::min(static_cast<double>(ps) / 1e12, kResetSeconds) * kBitRates[speed];
    // Rounds to whole bit times, with at least two so that SE0 and J get one each. 250000 ps at
    // full speed is 3.01 bit times, hence 3: two of SE0 and one of J. 166000 ps gives 2: one of
    // each.
    const long whole = std::max(2L, static_cast<long>(bits + 0.5));
    const long se0 = std::min(kUsualSe0, whole - 1);
    return {se0, whole - se0};
}

std::string CNrziEncoder::EopSymbols(const CUSBPacket& packet, int line)
{
    const SEop eop = EopBitTimes(packet);
    // Zero SE0 is how EopBitTimes says that there is no end of packet to draw.
    if (eop.se0 == 0)
        return std::string();
    const int l = lineIndex(line);
    static constexpr const char* kSe0[3] = {"0", "0", "00"};
    const char* j = IdleSymbol(packet.GetSpeed(), l);
    std::string out;
    out.reserve(static_cast<size_t>(eop.se0 + eop.j) * (l == LinePaired ? 2 : 1));
    for (long i = 0; i < eop.se0; ++i)
        out += kSe0[l];
    for (long i = 0; i < eop.j; ++i)
        out += j;
    return out;
}

bool CNrziEncoder::pumpCancelled(long index, double count)
{
    // The cheap tests come first, so the pump runs only at index 0 and each hundredth index after
    // it, and only for runs longer than the marker limit.
    return !m_options.text && m_pump && count > kMarkerBits && index % 100 == 0 && m_pump();
}

std::string CNrziEncoder::EventSymbols(const CUSBPacket& event, int line, bool noMarker)
{
    const int speed = speedIndex(event.GetSpeed());
    const double count = event.GetDuration() * kBitRates[speed];
    // Only whole bit times count; a zero or negative duration gives no symbols.
    const long n = count > 0 ? static_cast<long>(count) : 0;
    const std::string symbol = EventSymbol(event.GetEventCode(), speed, line);
    if (symbol.empty()) {
        m_bMarker = false;
        return std::string();
    }
    if (m_options.text && !noMarker && n >= static_cast<long>(kMarkerBits)) {
        m_bMarker = true;
        const std::string bits = markerCount(count);
        if (m_options.nrzi) {
            // The marker names both lines, so the pair is looked up again whichever line was asked
            // for.
            const std::string pair = EventSymbol(event.GetEventCode(), speed, LinePaired);
            return "D+(Bit 0.." + bits + ")=" + pair.substr(0, 1) + " ,\tD-(Bit 0.." + bits + ")=" + pair.substr(1, 1);
        }
        return "Bit 0.." + bits + " =" + symbol;
    }
    m_bMarker = false;
    std::string out;
    out.reserve(static_cast<size_t>(n) * symbol.size());
    for (long i = 0; i < n; ++i) {
        if (pumpCancelled(i, count))
            return std::string();
        out += symbol;
    }
    return out;
}

std::string CNrziEncoder::groupSymbols(const std::string& symbols, bool pairs) const
{
    // A pair must stay together, since its two characters belong to one bit time.
    const size_t chunk = pairs ? 2 : 8;
    std::string out;
    out.reserve(symbols.size() + symbols.size() / chunk + 2);
    size_t at = 0;
    for (; at + chunk <= symbols.size(); at += chunk) {
        const std::string part = symbols.substr(at, chunk);
        out += m_options.hex ? toHex(part) : part;
        out += ' ';
    }
    // The rest is followed by a space even when it is empty. Ten bits "1011010011" give "10110100
    // 11 ", and no symbols at all give " ", which callers can test for.
    const std::string rest = symbols.substr(at);
    out += m_options.hex && !rest.empty() ? toHex(rest) : rest;
    out += ' ';
    return out;
}

std::string CNrziEncoder::IdleSymbols(int speed, double gapSeconds, int line, bool grouped)
{
    speed = speedIndex(speed);
    const double count = gapSeconds > 0 ? gapSeconds * kBitRates[speed] : 0;
    const std::string symbol = IdleSymbol(speed, line);
    if (m_options.text && count >= kMarkerBits) {
        m_bMarker = true;
        const std::string bits = markerCount(count);
        if (m_options.nrzi) {
            const char* pair = IdleSymbol(speed, LinePaired);
            return "D+(Bit 0.." + bits + ")=" + pair[0] + "\t,D-(Bit 0.." + bits + ")=" + pair[1];
        }
        return "Bit 0.." + bits + " =" + symbol;
    }
    m_bMarker = false;
    const long n = static_cast<long>(count);
    std::string out;
    out.reserve(static_cast<size_t>(n) * symbol.size());
    for (long i = 0; i < n; ++i) {
        // A cancelled run keeps the symbols made so far, and they are still grouped below.
        if (pumpCancelled(i, count))
            break;
        out += symbol;
    }
    if (grouped)
        return groupSymbols(out, m_options.nrzi && line == LinePaired);
    return out;
}

// --- speeds ------------------------------------------------------------------------------------

int CNrziEncoder::SpeedRatio(int fasterSpeed, int slowerSpeed)
{
    // Whole-number ratios of the nominal speeds (480 to 12 Mbit/s is 40), because streams are
    // stretched and compressed by whole characters. Equal speeds, or a pair given in the wrong
    // order, give 1.
    if (fasterSpeed == CUSBPacket::SpeedHigh && slowerSpeed == CUSBPacket::SpeedFull)
        return 40;
    if (fasterSpeed == CUSBPacket::SpeedFull && slowerSpeed == CUSBPacket::SpeedLow)
        return 8;
    if (fasterSpeed == CUSBPacket::SpeedHigh && slowerSpeed == CUSBPacket::SpeedLow)
        return 320;
    return 1;
}

std::string CNrziEncoder::ConvertSpeed(int recordSpeed, const std::string& stream) const
{
    const int base = speedIndex(m_nBaseSpeed);
    recordSpeed = speedIndex(recordSpeed);
    if (recordSpeed == base)
        return stream;
    // Speed codes grow as the bus gets slower.
    if (recordSpeed > base) {
        // Each character is repeated on its own, so the stream must hold one character a bit time.
        // A paired stream would have its pairs torn apart. With a high-speed base, a full-speed
        // "10" becomes 40 ones and 40 zeros.
        const size_t factor = static_cast<size_t>(SpeedRatio(base, recordSpeed));
        std::string out;
        out.reserve(stream.size() * factor);
        for (char c : stream)
            out.append(factor, c);
        return out;
    }
    return CompressStream(stream, SpeedRatio(recordSpeed, base));
}

std::string CNrziEncoder::CompressStream(const std::string& stream, int n)
{
    if (n <= 0)
        return stream;
    const size_t size = static_cast<size_t>(n);
    std::string out;
    out.reserve(stream.size() / size + 1);
    auto symbolOf = [n](const char* from, size_t length) {
        const long ones = std::count(from, from + length, '1');
        // Counting against n treats the places a short rest lacks as zeros, and an 'X' counts as a
        // zero too. With n = 8, "11111" gives '1' because 5 > 3, but "1111" gives '0' because 4 is
        // not greater than 4.
        return ones > n - ones ? '1' : '0';
    };
    size_t at = 0;
    for (; at + size <= stream.size(); at += size)
        out += symbolOf(stream.data() + at, size);
    // The rest, even an empty one, gives one more symbol.
    out += symbolOf(stream.data() + at, stream.size() - at);
    return out;
}

// --- NRZI ---------------------------------------------------------------------------------------

void CNrziEncoder::StartPacket(int speed)
{
    // J: D+ high at full and high speed, D- high at low speed.
    m_cLevel = speed == CUSBPacket::SpeedLow ? '0' : '1';
    // Ones that ended the previous packet must not count towards a stuffed bit in this one. The D-
    // accumulator is left as it is.
    m_nOnes = 0;
}

void CNrziEncoder::EncodeNrziInto(const std::string& bits, bool twoLines, std::string& out)
{
    // Leaves room for the stuffed bits, at most one for six bits of input.
    out.reserve(out.size() + bits.size() * (twoLines ? 1 : 2) + bits.size() / 6 + 2);
    if (twoLines)
        m_strDMinus.reserve(m_strDMinus.size() + bits.size() + bits.size() / 6 + 2);
    auto emit = [&] {
        if (twoLines) {
            out += m_cLevel;
            m_strDMinus += m_cLevel == '1' ? '0' : '1';
        } else {
            out += m_cLevel == '1' ? "10" : "01";
        }
    };
    auto flip = [this] { m_cLevel = m_cLevel == '1' ? '0' : '1'; };
    for (char b : bits) {
        if (b == '1') {
            ++m_nOnes;
        } else {
            // Anything but '1' changes the level, an 'X' included.
            flip();
            m_nOnes = 0;
        }
        emit();
        // The stuffed bit follows the sixth one at once, even when no more bits come. From level
        // '1', "1111110" gives D+ "11111101": six unchanged levels, the stuffed change, then the
        // change for the zero.
        if (m_options.bitStuffing && m_nOnes >= 6) {
            flip();
            emit();
            m_nOnes = 0;
        }
    }
}

std::string CNrziEncoder::EncodeNrzi(const std::string& bits, bool twoLines)
{
    std::string out;
    EncodeNrziInto(bits, twoLines, out);
    return out;
}

// --- text form ------------------------------------------------------------------------------------

std::string CNrziEncoder::FormatBits(const std::string& bits)
{
    const bool pairs = m_options.nrzi;
    // Encoding moves the level and the ones count on, so in NRZI mode a packet's fields must be
    // formatted once each and in bus order.
    const std::string stream = pairs ? EncodeNrzi(bits, false) : bits;
    const size_t chunk = pairs ? 2 : 8;
    std::string out;
    out.reserve(stream.size() + stream.size() / chunk + 2);
    size_t at = 0;
    for (; at + chunk <= stream.size(); at += chunk) {
        out += ' ';
        const std::string part = stream.substr(at, chunk);
        out += m_options.hex ? toHex(part) : part;
    }
    const std::string rest = stream.substr(at);
    // Written even when nothing is left over, so whole groups end in a space and empty input gives
    // " ".
    out += ' ';
    out += m_options.hex && !rest.empty() ? toHex(rest) : rest;
    return out;
}
