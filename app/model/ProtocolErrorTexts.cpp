#include "app/model/ProtocolErrorTexts.h"

#include <array>

namespace {

constexpr const char* kReserved = "Reserved";
constexpr const char* kPidCheck =
    "All USB devices perform the PID check and ignore the packet if an error is detected, since the definition "
    "of the packet is unknown.";

// clang-format off
constexpr ProtocolErrorText kErrors[] = {
    // Packets and bus events.
    {0, "Bit Stuff", "Bit stuffing ensures that the sender and receiver of NRZI data maintain synchronization by "
                     "forcing a transition into the data stream after detecting six consecutive 1s."},
    {1, "PID Error", kPidCheck},
    {2, "PID Unknown", kPidCheck},
    {3, "Sync Error", "This Error indicates that the sent packet does not have the correct format for "
                      "synchronization(Synch) field."},
    {4, "CRC5 Error", "This Error indicates an error with the calculated CRC5 for the Token Packets."},
    {5, "CRC16 Error", "This Error indicates an error with the calculated CRC16 for the Data Packets."},
    {6, "Frame Len", "This Error indicates a timing problem between two consecutive SOFs."},
    {7, "Babble", "This Error indicates the device on the bus fails to end the transaction. It is detected at "
                  "the end of frame."},
    {8, "Data Toggle", "This Error indicates the toggling of data faces with the problem as it has been sent "
                       "with a data0 but it is sent through the data1."},
    {9, "EOP Error", "This Error indicates the receiver detects the end of packet prior to the transmitter having "
                     "actually completed its transfer."},
    {10, "Loss of Activity", "This Error indicates that a device starting a packet transfer followed by a "
                             "constant J or K state on the bus and no EOP."},
    {11, "Timeout", "This Error indicates that the transmitter or receiver involved in a transaction waited for a "
                    "response longer than the specified time"},
    {12, "Bus Error (SE1)", "This Error indicates Single-Ended 1 (SE1)bus condition"},
    {13, "Short Inter Packet Delay", "This error indicates that the required Idle time after a packet was "
                                     "shorter than expected."},
    {14, "Truncated Transaction", "The error happens when data or handshake part of a transaction is missed "
                                  "regarding to not sending by host or devices or not being seen on the part of "
                                  "bus passing through our analyzer."},
    {15, kReserved, kReserved},
    {16, "SOF at low speed", "Start of frame packet, SOF, cannot be used in Low Speed mode. Instead of this packet "
                             "\"Keep Alive\" event is expected."},
    {17, "Packet Size Too Big", "This Error indicates that the total number of bits received for a given packet "
                                "exceeds the expected number"},
    {18, "Truncated Packet", "This Error indicates that the total number of bits received for a given packet is "
                             "less than the expected number."},
    {19, "Invalid speed", "This packet is not allowed in this speed."},
    {20, kReserved, kReserved},
    {21, kReserved, kReserved},
    {22, kReserved, kReserved},
    {23, kReserved, kReserved},
    {24, kReserved, kReserved},
    {25, kReserved, kReserved},
    {26, kReserved, kReserved},
    {27, kReserved, kReserved},
    {28, kReserved, kReserved},
    {29, kReserved, kReserved},
    {30, kReserved, kReserved},
    {31, kReserved, kReserved},
    // Transactions.
    {32, "Invalid Idle after packet", "This error indicates that the required Idle time after a packet was "
                                      "shorter than expected."},
    {33, "Timeout after packet", "This error indicates that the required Idle time after a packet was longer "
                                 "than expected."},
    {34, "DATA0 not found", "DATA0 is required in this transaction, but not found."},
    {35, "ACK not found", "This error indicates that required ACK handshake was not received in this "
                          "transaction."},
    {36, "Data payload Error", "This error indicates that expected 8 byte data payload for setup transaction was "
                               "incorrect."},
    {37, "DATA0/1 not found", "DATA0/1 is expected but not found in its position."},
    {38, "Handshake not found", "Handshake is expected in this transaction but not found."},
    // Splits.
    {39, "Start Split has Smash", "Start Split transaction of this Split is smashed. Transaction has not been "
                                  "completed successfully"},
    {40, "Complete Split has Smash", "Complete Split transaction of this Split is smashed. Transaction has not "
                                     "been completed successfully"},
    {41, "Endpoint Halt has occurred", "Endpoint Halt occurs when 3 retries have been done with errors in High or "
                                       "Full/Low Speed."},
    {42, "Full/Low Speed side Smash", "Transaction Smash on Full/Low Speed side, Full/Low Speed transaction has "
                                      "not been completed successfully."},
    // Transfers.
    {43, "Invalid Data payload", "Data payload of the transaction during this transfer is invalid."},
    {44, "Error in Status Stage", "Status Stage has error "},
    {45, "No Status Stage", "Status Stage for this Transfer is not found."},
    {46, "Data Payload Speed Error", "Invalid Speed for Data Payload"},
    {47, "Status Stage Speed Error", "Invalid Speed for Status Stage"},
};
// clang-format on

constexpr std::array<ErrorCodeRange, 4> kLevels = {{{0, 31}, {32, 38}, {39, 42}, {43, 47}}};

const ProtocolErrorText* find(ErrorLevel level, int code)
{
    const ErrorCodeRange r = ErrorCodesOf(level);
    return code >= r.first && code <= r.last ? &kErrors[code] : nullptr;
}

} // namespace

std::span<const ProtocolErrorText> ProtocolErrorTexts()
{
    return kErrors;
}

ErrorCodeRange ErrorCodesOf(ErrorLevel level)
{
    return kLevels[static_cast<size_t>(level)];
}

std::span<const ProtocolErrorText> ProtocolErrorsOf(ErrorLevel level)
{
    const ErrorCodeRange r = ErrorCodesOf(level);
    return std::span<const ProtocolErrorText>(kErrors).subspan(static_cast<size_t>(r.first),
                                                               static_cast<size_t>(r.last - r.first + 1));
}

const char* ProtocolErrorName(ErrorLevel level, int code)
{
    const ProtocolErrorText* e = find(level, code);
    return e ? e->name : "";
}

const char* ProtocolErrorDescription(ErrorLevel level, int code)
{
    const ProtocolErrorText* e = find(level, code);
    return e ? e->description : "";
}

CString ProtocolErrorCellText(ErrorLevel level, const WORD* codes, int count)
{
    if (!codes || count <= 0)
        return CString();
    if (count == 1) {
        CString text;
        text.Format("#%d - %s", codes[0], ProtocolErrorName(level, codes[0]));
        return text;
    }
    CString text;
    for (int i = 0; i < count; ++i) {
        CString one;
        one.Format(i ? ",#%d" : "#%d", codes[i]);
        text += one;
    }
    return text;
}
