// The files of the NRZI export, written record by record as a walk over the
// trace hands the packets and bus events over in trace order:
// - a text file: one line per record (packet base), the same with a blank
//   line between transactions (transaction base), or one line per bit time
//   (no base), each optionally followed by the record's idle time;
// - a binary file of the trace's bits, eight bit times to a byte, the first
//   in the most significant bit;
// - in NRZI mode two binary files of the D+ and D- line levels, of equal
//   length: one bit time of idle first, and each full- or low-speed packet
//   followed by its end of packet (single-ended zero, then J), so that a
//   decoder of the lines finds where every packet begins and ends.
//
// Binary output goes out in whole bytes after each transaction; what is
// left of a byte is carried to the next transaction, and only the export's
// last byte is padded (with zeros; the line files with the idle state), so
// the D+ and D- files keep one length.
// The idle time before a record is measured from the writer's own previous
// record, never from links kept in the trace's items. In a binary file the
// bit times of a long idle time or bus event go out in pieces as they are
// made.
#pragma once

#include "app/reports/NrziEncoder.h"
#include "platform/Types.h"

#include <ctime>
#include <string>

class CUSBPacket;

// Where a file of the export goes.
class INrziSink
{
public:
    virtual ~INrziSink() = default;
    virtual void Write(const char* data, size_t size) = 0;
};

// A sink that collects into a string (tests, and the buffer of a file).
class CNrziStringSink : public INrziSink
{
public:
    void Write(const char* data, size_t size) override { text.append(data, size); }
    std::string text;
};

class CNrziWriter
{
public:
    // Layouts of a text file.
    enum TextBase
    {
        PacketBase = 0,
        TransactionBase = 1,
        NoBase = 2
    };
    struct SOptions
    {
        CNrziEncoder::SOptions encoding; // text, NRZI, stuffing, radix
        int textBase = NoBase;
        bool caption = true;
        bool idle = false;
    };

    // Texts of the file.
    static constexpr const char* kMaker = "Tarvenel";
    static constexpr const char* kProduct = "Ostrelva Software";
    static constexpr const char* kDateFormat = "%A, %B %d, %Y at %H:%M:%S\r\n";
    static constexpr const char* kWithStuffing = " with considering Bit Stuffing";
    static constexpr const char* kWithoutStuffing = " with ignoring Bit Stuffing";
    static constexpr const char* kBusIdle = "Bus Idle\t\t";
    // Time steps of one bit time in the one-line-per-bit layout, by speed.
    static constexpr double kBitSteps[3] = {2.08e-9, 8e-08, 6.7e-07};
    // Longest data text of a line before it is broken.
    static constexpr int kDataLineLength = 322;
    static constexpr int kBitsLineLength = 325;

    // main: the text file, the binary file or the D+ file; dMinus: the D-
    // file of a binary NRZI export (else nullptr). Both borrowed.
    CNrziWriter(const SOptions& options, INrziSink& main, INrziSink* dMinus);

    CNrziEncoder& Encoder() { return m_encoder; }
    const SOptions& Options() const { return m_options; }

    // The head of a text file: the trace's file name (folder and its last
    // four characters are dropped, ".smp" follows) and the local time of the
    // export, formatted in the "C" locale.
    static std::string Header(const SOptions& options, const std::string& tracePath, const std::tm& when);
    // The name of a record's type: a packet's PID name, an event's name
    // ("Unknown" for a code outside the table).
    static std::string EventName(int code);
    static std::string CaptionOf(int fieldId);
    // Seconds as the trace's time stamps show them ("000.001 000 00").
    static std::string FormatSeconds(double seconds);

    // The next record of the export, in trace order; firstOfTransaction when
    // it is the first child of its transaction. Records are borrowed for the
    // call only.
    void Record(const CUSBPacket& record, bool firstOfTransaction);
    // The record that follows the export's first record in the trace: a
    // range of one record gets the idle time up to it.
    void SetFollowing(const CUSBPacket& record);
    // A transaction ended: a binary file writes its whole bytes.
    void EndTransaction();
    // The export ended: the pending idle line, the last byte padded.
    void Finish();

    long GetRecordCount() const { return m_nRecords; }
    // The record line of one record (without its idle line).
    std::string RecordLine(const CUSBPacket& record);

private:
    // What the writer keeps of its previous record.
    struct SPrevious
    {
        bool valid = false;
        int speed = 0;
        LONGLONG endPs = 0;      // start plus stored duration: the idle gap's start
        double endSeconds = 0;   // start plus length: the idle line's time
    };
    static SPrevious keep(const CUSBPacket& record);
    static double gapSeconds(const SPrevious& previous, const CUSBPacket& next);

    void textRecord(const CUSBPacket& record, bool firstOfTransaction);
    void bitsRecord(const CUSBPacket& record);
    void binaryRecord(const CUSBPacket& record);
    // Appends count bit times at a speed of one state of the lines (D+ and
    // D- symbols), in bit times of the file's speed, in pieces written out
    // as they fill: a long idle time or bus event (a suspend of minutes)
    // never stands whole in memory. Stops early when the user cancels.
    void appendRepeated(const char* dPlus, const char* dMinus, long long count, int speed);
    void idleLine(const SPrevious& previous, double gap);
    void bitLines(double start, int speed, const std::string& stream, bool pairs);
    void writeText(const std::string& text);
    void flushBytes(bool last);
    std::string packetCaptionText(const CUSBPacket& packet);

    SOptions m_options;
    CNrziEncoder m_encoder;
    INrziSink& m_main;
    INrziSink* m_pDMinus;
    SPrevious m_previous;
    // A range of a single record: the idle time up to the following record.
    bool m_bHasFollowing = false;
    double m_followingGap = 0;
    long m_nRecords = 0;
    // Bits (or D+ levels) not yet written as bytes.
    std::string m_stream;
    std::string m_bytes;
};
