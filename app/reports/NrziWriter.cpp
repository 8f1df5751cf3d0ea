/*
 * Writes a range of trace records as text lines or as packed bytes of bits or line levels. Record
 * picks one of three routes from the options; each can put the idle time since the previous record
 * in front, and afterwards the record's end is kept for the next gap. Text goes to the main sink
 * at once. Binary output gathers as characters in m_stream and in the encoder's D- accumulator
 * until flushBytes packs eight of them into a byte. The first record sets the time base of a
 * binary file. Finish has to come last, as it pads the final byte or adds the idle line of a
 * single record.
 */
#include "app/reports/NrziWriter.h"

#include "app/model/USBPacket.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace {

// Event names of the text lines, one row per code.
struct SNrziEventName
{
    int code;
    const char* name;
};
constexpr SNrziEventName kNrziEventNames[] = {
    {0, "Packet"},          {1, "FS EOP"},          {2, "Bus_Idle"},        {3, "Unknown"},
    {4, "Resume"},          {5, "HS EOP"},          {6, "Bus_Reset"},       {7, "Unknown"},
    {8, "Unknown"},         {9, "LS EOP"},          {10, "Unknown"},        {11, "Disconnect"},
    {12, "Keep_Alive"},     {13, "HS EOP"},         {14, "Unknown"},        {15, "Suspend"},
    {16, "Unknown"},        {17, "Session_A_Valid"}, {18, "Session_B_Valid"}, {19, "Session_End"},
    {20, "Connect_A"},      {21, "Connect_B"},      {22, "SRP_DPlus"},      {23, "SRP_DMinus"},
    {24, "SRP_VBus"},       {25, ""},               {26, "Chirp_K"},        {27, "Chirp_J"},
    {28, "SE0"},            {29, "HNP"},
};

// Field captions of the text lines, by field id.
constexpr const char* kNrziCaptions[16] = {"HSynch",   "Synch", "PID", "Check", "Device Addr", "Endpoint",
                                           "Frame No.", "Data", "Hub Addr", "SC", "Hub Port", "S",
                                           "E",         "ET",   "CRC5", "CRC16"};

constexpr const char* kSpeedColumns[3] = {"H\t", "F\t", "L\t"};
constexpr const char* kSpeedLetters[3] = {"H", "F", "L"};
constexpr double kPsPerSecond = 1e12;

// Keeps the speed usable as an index into the three-entry tables: a code outside 0 to 2 counts as
// full speed.
int speedOf(const CUSBPacket& record)
{
    const int speed = record.GetSpeed();
    return speed >= 0 && speed <= 2 ? speed : CUSBPacket::SpeedFull;
}

std::string timeColumn(double seconds)
{
    std::string text = CNrziWriter::FormatSeconds(seconds);
    // A space takes the place of the minus sign, so the digits of positive and negative times line
    // up.
    if (text.empty() || text[0] != '-')
        text.insert(0, 1, ' ');
    return text;
}

// Inserts a break into a long text at the positions 'at(i)' for i = 1 to
// length / every, as long as they lie inside the text.
template <typename At>
void insertBreaks(std::string& text, int every, const char* brk, At at)
{
    // The count is taken before anything is inserted, while the positions refer to the text as it
    // grows. The function passed as 'at' must therefore allow for the breaks already put in.
    const int count = static_cast<int>(text.size()) / every;
    for (int i = 1; i <= count; ++i) {
        const size_t where = static_cast<size_t>(at(i));
        if (where > text.size())
            break;
        text.insert(where, brk);
    }
}

} // namespace

// The encoder gets its own copy of the encoding options. dMinus may be null, in which case the D-
// levels are dropped at each flush; otherwise it must stay valid until Finish.
CNrziWriter::CNrziWriter(const SOptions& options, INrziSink& main, INrziSink* dMinus)
    : m_options(options), m_encoder(options.encoding), m_main(main), m_pDMinus(dMinus)
{
}

// --- texts ---------------------------------------------------------------------------------------

std::string CNrziWriter::FormatSeconds(double seconds)
{
    const bool negative = seconds < 0;
    char digits[64];
    // Formatted without its sign, so that the zeros added below do not land in front of a minus.
    std::snprintf(digits, sizeof digits, "%.8f", std::fabs(seconds));
    std::string text = digits;
    if (text.size() < 12)
        text.insert(0, 12 - text.size(), '0');
    // Splits the eight decimals into groups of 3, 3 and 2. For 1.5, "1.50000000" is padded to
    // "001.50000000" and becomes "001.500 000 00".
    const size_t at = text.size() - 5;
    text.insert(at, 1, ' ');
    text.insert(at + 4, 1, ' ');
    return negative ? "-" + text : text;
}

std::string CNrziWriter::EventName(int code)
{
    // Code 25 has a row with an empty name, so it gives an empty text and not the name for unknown
    // codes.
    for (const SNrziEventName& row : kNrziEventNames)
        if (row.code == code)
            return row.name;
    return CNrziEncoder::kUnknownEvent;
}

std::string CNrziWriter::CaptionOf(int fieldId)
{
    return fieldId >= 0 && fieldId < 16 ? kNrziCaptions[fieldId] : "";
}

std::string CNrziWriter::Header(const SOptions& options, const std::string& tracePath, const std::tm& when)
{
    // Takes what follows the last slash, or the whole path when there is none.
    std::string name = tracePath.substr(tracePath.find_last_of('/') == std::string::npos
                                            ? 0
                                            : tracePath.find_last_of('/') + 1);
    // Drops the last four characters whatever they are, so "bus.smp" gives "bus". A name of four
    // characters or fewer becomes empty.
    name = name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
    const std::string dashes(105, '-');
    std::string text = kMaker;
    text += "  -  ";
    text += kProduct;
    text += " \r\n\r\nRaw Data File For \"";
    text += name;
    text += ".smp\"";
    if (options.encoding.nrzi)
        text += options.encoding.bitStuffing ? kWithStuffing : kWithoutStuffing;
    text += " : \r\n\r\n" + dashes + "\r\n";
    char stamp[128] = "";
    // A locale of its own keeps the date text independent of the program's current locale. If it
    // cannot be made, the stamp stays empty and the rest of the header is still written.
    if (locale_t c = newlocale(LC_ALL_MASK, "C", nullptr)) {
        strftime_l(stamp, sizeof stamp, kDateFormat, &when, c);
        freelocale(c);
    }
    text += stamp;
    text += dashes + "\r\n";
    const char* lines = options.encoding.nrzi ? "(D+/D-)" : "";
    if (options.textBase == NoBase)
        text += std::string(" Time Stamp    Speed\t") + lines + "\r\n" + " -------------- ---\t---------- \r\n";
    else
        text += std::string(" Time Stamp\tSpeed\tPacketType\tPacket") + lines + "\r\n" +
                " -------------- ---\t----------\t--------------\r\n";
    return text;
}

// --- records -------------------------------------------------------------------------------------

CNrziWriter::SPrevious CNrziWriter::keep(const CUSBPacket& record)
{
    SPrevious previous;
    previous.valid = true;
    previous.speed = speedOf(record);
    // The end is kept twice: in whole picoseconds to measure the gap, and in seconds for the time
    // column of the idle lines.
    previous.endPs = record.GetTimePs() + record.GetRawDurationPs();
    previous.endSeconds = record.GetEndTime();
    return previous;
}

double CNrziWriter::gapSeconds(const SPrevious& previous, const CUSBPacket& next)
{
    // Subtracts whole picoseconds before converting, so a short gap late in a long trace is not
    // lost to rounding. The result is the distance between the two times, whichever comes first.
    LONGLONG gap = next.GetTimePs() - previous.endPs;
    if (gap < 0)
        gap = -gap;
    return static_cast<double>(gap) / kPsPerSecond;
}

void CNrziWriter::SetFollowing(const CUSBPacket& record)
{
    // Takes effect only when exactly one record has been written, so it belongs after that Record
    // call and before Finish.
    if (!m_previous.valid || m_nRecords != 1)
        return;
    m_bHasFollowing = true;
    m_followingGap = gapSeconds(m_previous, record);
}

void CNrziWriter::Record(const CUSBPacket& record, bool firstOfTransaction)
{
    // Has to be set before the record is written, because the binary route converts to this speed.
    if (m_nRecords == 0)
        m_encoder.SetBaseSpeed(speedOf(record));
    if (!m_options.encoding.text)
        binaryRecord(record);
    else if (m_options.textBase == NoBase)
        bitsRecord(record);
    else
        textRecord(record, firstOfTransaction);
    // Updated only after writing: the routes above still need the end of the record before this
    // one, and the count must still be 0 while the first record is written.
    m_previous = keep(record);
    ++m_nRecords;
}

void CNrziWriter::writeText(const std::string& text)
{
    if (!text.empty())
        m_main.Write(text.data(), text.size());
}

std::string CNrziWriter::packetCaptionText(const CUSBPacket& packet)
{
    std::string text;
    // The fields share one run of the NRZI encoder, so each FormatBits call starts from the level
    // the field before it left. Formatting them in another order would change the levels.
    for (int id = CUSBPacket::FieldHSynch; id <= CUSBPacket::FieldCRC16; ++id) {
        if (!packet.HasField(id))
            continue;
        if (id == CUSBPacket::FieldData) {
            std::string s = m_encoder.FormatBits(CNrziEncoder::PayloadBits(packet));
            // FormatBits gives a single space for an empty payload.
            if (s == " ")
                s = " No Data";
            std::string data = "\r\n\t\t\t\t\t\tData  =" + s + "\r\n\t\t\t\t\t\t";
            // The lead-in "\r\n", six tabs and "Data  =" take 15 characters, and an inserted break
            // takes 9. The breaks fall at L, 2L - 7, 3L - 14 and so on, with L for
            // kDataLineLength. The first line thus holds L - 15 characters of the payload text,
            // its leading space among them, and each full line after it L - 16.
            if (static_cast<int>(data.size()) > kDataLineLength)
                insertBreaks(data, kDataLineLength, "\r\n\t\t\t\t\t\t\t",
                             [](int i) { return kDataLineLength * i - 7 * (i - 1); });
            text += data;
        } else if (id == CUSBPacket::FieldCRC5 || id == CUSBPacket::FieldCRC16) {
            text += CaptionOf(id) + " =" + m_encoder.FormatBits(CNrziEncoder::FieldBits(packet, id));
        } else {
            text += CaptionOf(id) + " =" + m_encoder.FormatBits(CNrziEncoder::FieldBits(packet, id)) + " ";
        }
    }
    // Formatted after the fields, so that in NRZI mode the end bits continue from the last field's
    // level.
    const std::string end = CNrziEncoder::EndBits(packet);
    if (packet.GetSpeed() == CUSBPacket::SpeedHigh && packet.GetPid() != CUSBPacket::PidPre)
        text += "HEOP = " + m_encoder.FormatBits(end);
    return text;
}

std::string CNrziWriter::RecordLine(const CUSBPacket& record)
{
    const int speed = speedOf(record);
    std::string line = timeColumn(record.GetTime()) + "\t" + kSpeedColumns[speed];
    std::string type;
    if (record.IsPacket()) {
        CString name;
        record.GetTypeName(name, FALSE);
        type = name.str();
    } else {
        type = EventName(record.GetEventCode());
    }
    line += type;
    // With tab stops 8 apart, a shorter type name needs one more tab to reach the same column.
    if (type.size() < 8)
        line += "\t";
    line += "\t#" + std::string(record.GetName().str()) + "\t";
    const int eventLine = m_options.encoding.nrzi ? CNrziEncoder::LinePaired : CNrziEncoder::LineDPlus;
    // The encoder must be at the idle level before the first field is formatted. Events are not
    // encoded, so they leave its level alone.
    if (record.IsPacket())
        m_encoder.StartPacket(speed);
    if (m_options.caption) {
        if (record.IsPacket())
            line += packetCaptionText(record);
        else
            line += m_encoder.GetRecordBits(record, eventLine);
    } else {
        // A packet's bits still need encoding and grouping, while an event's text already holds
        // line symbols or a marker.
        std::string s = record.IsPacket() ? m_encoder.FormatBits(m_encoder.GetRecordBits(record, 0))
                                          : m_encoder.GetRecordBits(record, eventLine);
        // A break takes 8 characters here and the positions are L, 2L + 7, 3L + 14, with L for
        // kBitsLineLength, so each full line after the first holds L - 1 characters. The first
        // holds L, one of which is a packet's leading space. That space is removed only
        // afterwards, since removing it earlier would shift the breaks.
        if (static_cast<int>(s.size()) > kBitsLineLength)
            insertBreaks(s, kBitsLineLength, "\r\n\t\t\t\t\t\t", [](int i) { return kBitsLineLength * i + 7 * (i - 1); });
        if (!s.empty() && s[0] == ' ')
            s.erase(0, 1);
        line += s;
    }
    line += "\r\n";
    return line;
}

void CNrziWriter::idleLine(const SPrevious& previous, double gap)
{
    const int line = m_options.encoding.nrzi ? CNrziEncoder::LinePaired : CNrziEncoder::LineDPlus;
    const std::string symbols = m_encoder.IdleSymbols(previous.speed, gap, line, true);
    // A single space means that the gap holds no whole bit time, so no line is written.
    if (symbols == " ")
        return;
    writeText(timeColumn(previous.endSeconds) + "\t" + kSpeedColumns[previous.speed] + kBusIdle + symbols + "\r\n");
}

void CNrziWriter::textRecord(const CUSBPacket& record, bool firstOfTransaction)
{
    // The first record has nothing before it, so it gets neither an idle line nor a blank line.
    // Later the idle line comes before the blank one, which leaves the idle time with the
    // transaction it follows.
    if (m_previous.valid) {
        if (m_options.idle)
            idleLine(m_previous, gapSeconds(m_previous, record));
        if (m_options.textBase == TransactionBase && firstOfTransaction)
            writeText("\r\n");
    }
    writeText(RecordLine(record));
}

void CNrziWriter::bitLines(double start, int speed, const std::string& stream, bool pairs)
{
    const size_t width = pairs ? 2 : 1;
    std::string text;
    // A line is 15 characters of time, 3 of speed and tabs, up to 2 of levels and 2 of line end,
    // so 24 is enough while the seconds have at most three digits.
    text.reserve(stream.size() / width * 24);
    long k = 0;
    for (size_t at = 0; at + width <= stream.size(); at += width, ++k) {
        // Computed from the start each time rather than added up, so rounding errors do not grow
        // along the stream.
        text += timeColumn(start + static_cast<double>(k) * kBitSteps[speed]);
        text += "\t";
        text += kSpeedLetters[speed];
        text += "\t";
        text.append(stream, at, width);
        text += "\r\n";
    }
    writeText(text);
}

void CNrziWriter::bitsRecord(const CUSBPacket& record)
{
    const bool nrzi = m_options.encoding.nrzi;
    const int line = nrzi ? CNrziEncoder::LinePaired : CNrziEncoder::LineDPlus;
    if (m_options.idle && m_previous.valid) {
        const std::string gap = m_encoder.IdleSymbols(m_previous.speed, gapSeconds(m_previous, record), line, false);
        // The flag must be read before the encoder handles the record, because an event sets it
        // anew.
        if (m_encoder.HadMarker())
            writeText(timeColumn(m_previous.endSeconds) + "\t" + kSpeedLetters[m_previous.speed] + "\t" + gap + "\r\n");
        else
            bitLines(m_previous.endSeconds, m_previous.speed, gap, nrzi);
    }
    const int speed = speedOf(record);
    std::string stream;
    if (!record.IsPacket()) {
        stream = m_encoder.GetRecordBits(record, line);
    } else {
        m_encoder.StartPacket(speed);
        // The line argument has no effect for a packet; its bits become levels in the next step.
        const std::string bits = m_encoder.GetRecordBits(record, 0);
        stream = nrzi ? m_encoder.EncodeNrzi(bits, false) : bits;
    }
    // Packets do not touch the marker flag, so it may still be set from the idle time above; it is
    // read for events only.
    if (!record.IsPacket() && m_encoder.HadMarker())
        writeText(timeColumn(record.GetTime()) + "\t" + kSpeedLetters[speed] + "\t" + stream + "\r\n");
    else
        bitLines(record.GetTime(), speed, stream, nrzi);
}

void CNrziWriter::binaryRecord(const CUSBPacket& record)
{
    const bool nrzi = m_options.encoding.nrzi;
    const int base = m_encoder.GetBaseSpeed();
    // Streams are converted to the file's time base after encoding, so that
    // a slower record's levels are stretched, not its bits.
    auto converted = [&](int speed, std::string stream) {
        return speed == base ? stream : m_encoder.ConvertSpeed(speed, stream);
    };
    std::string& dMinus = m_encoder.DMinus();
    if (m_options.idle && m_previous.valid) {
        // Measured in bit times of the previous record's speed, whose idle state fills the gap.
        // The limit of 1e15 used below keeps the cast to long long in range.
        const double gap = gapSeconds(m_previous, record) * CNrziEncoder::kBitRates[m_previous.speed];
        appendRepeated(CNrziEncoder::IdleSymbol(m_previous.speed, CNrziEncoder::LineDPlus),
                       CNrziEncoder::IdleSymbol(m_previous.speed, CNrziEncoder::LineDMinus),
                       gap > 0 ? static_cast<long long>(std::min(gap, 1e15)) : 0, m_previous.speed);
    }
    const int speed = speedOf(record);
    if (nrzi && m_nRecords == 0) {
        // The lines are idle before the first record as before every
        // packet (its encoding starts from J): one bit time of that state
        // lets a decoder of the lines see the first packet's first change.
        m_stream += m_encoder.IdleSymbol(speed, CNrziEncoder::LineDPlus);
        dMinus += m_encoder.IdleSymbol(speed, CNrziEncoder::LineDMinus);
    }
    // An event is one state held for its whole length, so it is appended as a repeated level and
    // not built as a string first.
    if (!record.IsPacket()) {
        const double length = record.GetDuration() * CNrziEncoder::kBitRates[speed];
        appendRepeated(CNrziEncoder::EventSymbol(record.GetEventCode(), speed, CNrziEncoder::LineDPlus),
                       CNrziEncoder::EventSymbol(record.GetEventCode(), speed, CNrziEncoder::LineDMinus),
                       length > 0 ? static_cast<long long>(std::min(length, 1e15)) : 0, speed);
        return;
    }
    m_encoder.StartPacket(speed);
    const std::string bits = m_encoder.GetRecordBits(record, 0);
    if (!nrzi) {
        m_stream += converted(speed, bits);
        return;
    }
    // The line files carry each packet's end of packet, so that a decoder
    // of the lines finds where the packet ends.
    if (speed == base) {
        m_encoder.EncodeNrziInto(bits, true, m_stream);
        m_stream += CNrziEncoder::EopSymbols(record, CNrziEncoder::LineDPlus);
        dMinus += CNrziEncoder::EopSymbols(record, CNrziEncoder::LineDMinus);
        return;
    }
    std::string dPlus;
    // EncodeNrziInto appends D- to the shared accumulator, which already holds converted levels.
    // This mark separates the packet's own part, so that only that part is cut off, converted and
    // put back.
    const size_t dMinusFrom = dMinus.size();
    m_encoder.EncodeNrziInto(bits, true, dPlus);
    // Added before the conversion, because the end of packet is counted in bit times of the
    // packet's own speed.
    dPlus += CNrziEncoder::EopSymbols(record, CNrziEncoder::LineDPlus);
    std::string dMinusPart = dMinus.substr(dMinusFrom);
    dMinusPart += CNrziEncoder::EopSymbols(record, CNrziEncoder::LineDMinus);
    dMinus.resize(dMinusFrom);
    m_stream += converted(speed, dPlus);
    dMinus += converted(speed, dMinusPart);
}

void CNrziWriter::appendRepeated(const char* dPlus, const char* dMinus, long long count, int speed)
{
    const bool nrzi = m_options.encoding.nrzi;
    const int base = m_encoder.GetBaseSpeed();
    std::string& dMinusLine = m_encoder.DMinus();
    if (count < 0 || !*dPlus)
        count = 0;
    // A length past an hour of high-speed bit times is not a bus state but
    // a damaged time stamp; it is cut there so the counts cannot overflow.
    constexpr long long kMostBitTimes = 1800000000000LL;
    // Even stretched by the largest ratio, 320, this limit comes to 5.76e14, which fits a long
    // long.
    count = std::min(count, kMostBitTimes);
    // The state in bit times of the file's speed: a slower speed's repeated
    // by the ratio of the speeds, a faster speed's compressed, one symbol a
    // whole group and one more for the rest, even none (as the encoder
    // converts a stream).
    long long whole = count;
    // Zero means that there is no extra symbol for a rest; only a state faster than the base sets
    // these two.
    char lastPlus = 0;
    char lastMinus = 0;
    // A higher code is a slower speed. Three low-speed bit times in a full-speed file become 24
    // symbols.
    if (speed > base) {
        whole = count * CNrziEncoder::SpeedRatio(base, speed);
    } else if (speed < base) {
        // The same majority rule as in CompressStream, worked out without building the stream.
        // With a ratio of 40, 101 high-speed bit times give 2 symbols and a rest of 21; since 21 >
        // 19, the last symbol repeats the level. A rest of 20 would give '0'.
        const long long ratio = CNrziEncoder::SpeedRatio(speed, base);
        whole = count / ratio;
        const long long rest = count % ratio;
        auto lastOf = [&](const char* c) { return *c == '1' && rest > ratio - rest ? '1' : '0'; };
        lastPlus = lastOf(dPlus);
        lastMinus = lastOf(dMinus);
    }
    // Long states are appended 65536 symbols at a time and written out once 1048576 have gathered,
    // so memory use does not grow with the length of the state.
    constexpr long long kPiece = 1 << 16;
    constexpr size_t kWriteOut = 1 << 20;
    const bool longRun = whole > static_cast<long long>(CNrziEncoder::kMarkerBits);
    for (long long done = 0; done < whole;) {
        const long long piece = std::min(kPiece, whole - done);
        m_stream.append(static_cast<size_t>(piece), *dPlus);
        if (nrzi)
            dMinusLine.append(static_cast<size_t>(piece), *dMinus);
        done += piece;
        if (m_stream.size() >= kWriteOut)
            flushBytes(false);
        // Asked between pieces only, so a run of up to 65536 symbols is never interrupted. A
        // cancel leaves out the remaining pieces and the rest symbol.
        if (longRun && done < whole && m_encoder.PumpCancelled())
            return;
    }
    if (lastPlus) {
        m_stream += lastPlus;
        if (nrzi)
            dMinusLine += lastMinus;
    }
}

void CNrziWriter::EndTransaction()
{
    // Text has already been written by now. Binary output keeps up to seven symbols back until the
    // next flush completes their byte.
    if (!m_options.encoding.text)
        flushBytes(false);
}

void CNrziWriter::flushBytes(bool last)
{
    const bool nrzi = m_options.encoding.nrzi;
    std::string& dMinus = m_encoder.DMinus();
    // The last byte is padded with zeros; the line files with the idle
    // state of the last record's speed, so that they end with the bus idle.
    auto writeBytes = [this](std::string& stream, INrziSink& sink, bool pad, char padding) {
        if (pad && stream.size() % 8)
            stream.append(8 - stream.size() % 8, padding);
        // Only whole bytes are written; without padding the remainder stays in the stream.
        const size_t whole = stream.size() / 8;
        if (whole == 0)
            return;
        m_bytes.resize(whole);
        const char* s = stream.data();
        // The first symbol becomes the highest bit, so "10110100" is packed as 0xB4. Anything but
        // '1', an 'X' included, becomes a 0 bit.
        for (size_t i = 0; i < whole; ++i, s += 8) {
            BYTE b = 0;
            for (int j = 0; j < 8; ++j)
                b = static_cast<BYTE>((b << 1) | (s[j] == '1' ? 1 : 0));
            m_bytes[i] = static_cast<char>(b);
        }
        sink.Write(m_bytes.data(), whole);
        stream.erase(0, whole * 8);
    };
    // At the final flush this is the speed of the last record. An export without records falls
    // back to full speed.
    const int speed = m_previous.valid ? m_previous.speed : CUSBPacket::SpeedFull;
    writeBytes(m_stream, m_main, last, nrzi ? *CNrziEncoder::IdleSymbol(speed, CNrziEncoder::LineDPlus) : '0');
    if (nrzi && m_pDMinus)
        writeBytes(dMinus, *m_pDMinus, last, *CNrziEncoder::IdleSymbol(speed, CNrziEncoder::LineDMinus));
    else if (nrzi)
        dMinus.clear();
}

void CNrziWriter::Finish()
{
    if (!m_options.encoding.text) {
        // Padding belongs at the very end only, as filler in the middle would shift the symbols
        // after it.
        flushBytes(true);
        return;
    }
    // A range of one record still gets its idle time up to the record that
    // follows it in the trace; the last record of a longer range gets none.
    if (m_options.idle && m_options.textBase != NoBase && m_bHasFollowing && m_nRecords == 1)
        idleLine(m_previous, m_followingGap);
}
