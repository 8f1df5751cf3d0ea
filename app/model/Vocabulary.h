// The shared name tables of the main program: speeds, PIDs, bus events,
// item kinds and levels, time units, file extensions, class decoders and
// the like. The row number of a table is the code it names. The texts are
// shown to users and written into reports and exports as they stand.
//
// Tables that name the codes of one item class live with that class (the
// packet's PID display names, field names and errors with CUSBPacket, and so
// on).
#pragma once

#include <cstddef>

// The text of a table's row, or an empty text for a code outside the table.
template <size_t N>
constexpr const char* VocabularyText(const char* const (&table)[N], int code)
{
    return code >= 0 && static_cast<size_t>(code) < N ? table[code] : "";
}

// --- speeds and capture choices ----------------------------------------------

// Speed codes: 0 high, 1 full, 2 low, 3 unknown.
inline constexpr const char* g_szSpeedNames[] = {"High-Speed", "Full-Speed", "Low-Speed", "Unknown-Speed"};

// The analyzer's speed choices.
inline constexpr const char* g_szAnalyzerSpeeds[] = {"High", "Full/Low", "Low", "Auto"};

// How a data pattern is matched.
inline constexpr const char* g_szDataMatchModes[] = {"Data pattern only", "Data payload length only",
                                                     "Data (pattern/payload length)"};

// Bit orders of binary texts.
inline constexpr const char* g_szBitOrders[] = {"MSB --> LSB", "LSB --> MSB"};

// Transaction kinds of a pattern.
inline constexpr const char* g_szPatternTransactionKinds[] = {"Any Transaction", "Setup Transaction",
                                                              "In Transaction", "Out Transaction"};

// Token kinds in two orders.
inline constexpr const char* g_szTokenKindsA[] = {"NONE", "SETUP", "IN", "OUT"};
inline constexpr const char* g_szTokenKindsB[] = {"NONE", "IN", "OUT", "SETUP"};

// --- codes of the traffic model ----------------------------------------------

// PID names by PID value (16: user defined).
inline constexpr const char* g_szPidNames[] = {"Error", "Token Out", "ACK",      "Data0", "Ping",  "SOF",
                                               "NYet",  "Data2",     "Split",    "Token In", "NAK", "Data1",
                                               "Preamble", "Setup",  "Stall",    "MData", "User Defined"};

// Item kinds: 0 event, 1 packet, 2 transaction, 3 split, 4 transfer.
inline constexpr const char* g_szItemKinds[] = {"Event", "Packet", "Transaction", "Split", "Transfer"};

// Item levels: 0 packet, 1 transaction, 2 split, 3 transfer.
inline constexpr const char* g_szItemLevels[] = {"Packet", "Transaction", "Split", "Transfer"};

// View levels, as the search offers them.
inline constexpr const char* g_szViewLevels[] = {"Packet Level", "Transaction Level", "Split Level",
                                                 "Transfer Level"};

// Outcome of an item.
inline constexpr const char* g_szOutcomes[] = {"Successful", "Unsuccessful"};

// Time units: 0 seconds, 1 milliseconds, 2 microseconds, 3 nanoseconds,
// 4 picoseconds.
inline constexpr const char* g_szTimeUnitSuffixes[] = {"(s)", "(ms)", "(us)", "(ns)", "(ps)"};
inline constexpr const char* g_szTimeUnitNames[] = {"Second", "Mili Second", "Micro Second", "Nano Second",
                                                    "Pico Second"};

// Bus-event names by event code (code 25 has an empty name).
inline constexpr const char* g_szBusEventNames[] = {
    "Packet",          "FS EOP",          "Bus_Idle",    "Unknown",    "Resume",     "HS EOP",
    "Bus_Reset",       "Unknown",         "Unknown",     "LS EOP",     "Unknown",    "Disconnect",
    "Keep_Alive",      "HS EOP",          "Unknown",     "Suspend",    "Unknown",    "Session_A_Valid",
    "Session_B_Valid", "Session_End",     "Connect_A",   "Connect_B",  "SRP_DPlus",  "SRP_DMinus",
    "SRP_VBus",        "",                "Chirp_K",     "Chirp_J",    "SE0",        "HNP"};

// --- bus signalling of the timing analysis ------------------------------------

inline constexpr const char* g_szBusStates[] = {"EOP",       "Idle",       "Resume",  "Reset",   "Suspend",
                                                "KeepAlive", "Disconnect", "Chirp_J", "Chirp_K", "Connect",
                                                "Session",   "SRP",        "UnKnown"};

inline constexpr const char* g_szLineStates[] = {"J", "K", "SE0", "SE1"};

inline constexpr const char* g_szSignallingErrors[] = {"Invalid EOP", "False EOP", "Bit Width", "Bit Stuff",
                                                       "Bad Sync",    "Jitter_NT", "Jitter_PT", "EndToEnd",
                                                       "InterPacket", "Skew"};

// --- class-level decoders, by decoder code -----------------------------------

inline constexpr const char* g_szClassDecoders[] = {"Mass Storage - SCSI (SPC-2)",
                                                    "Mass Storage - ATAPI (MMC-2)",
                                                    "Hub Class",
                                                    "Hub Notification",
                                                    "Printer Class",
                                                    "Communication Class",
                                                    "Communication Notification",
                                                    "Communication Class with AT Command",
                                                    "Communication Class with PPP",
                                                    "Bluetooth HCI Command",
                                                    "Bluetooth HCI Event",
                                                    "Bluetooth ACL Packet",
                                                    "Bluetooth SCO Packet",
                                                    "HID Class",
                                                    "Mass Storage - RBC (R10A)"};

// --- files and texts ---------------------------------------------------------

// The document file extensions, in the order the program registers its
// file types.
inline constexpr const char* g_szDocumentExtensions[] = {"ecp", "acp", "app", "atp", "smp", "irc", "dat", "rpt",
                                                         "sdv", "vdr", "epp", "mnc", "tas", "vbd", "cpr", "cfg"};

// The save commands of report documents.
inline constexpr const char* g_szSaveCommands[] = {"Save As", "Save As Text"};

// Directions: 0 in, 1 out.
inline constexpr const char* g_szDirections[] = {"IN", "OUT"};

// The ending of the file, named after a device-emulation script without its
// extension, into which the script compiler's errors are written.
inline constexpr const char* g_szErrorListFileEnding = "_Errors.txt";

// The line end of text files.
inline constexpr const char* g_szLineEnd = "\r\n";

// --- configuration descriptor layout -----------------------------------------

// Three parallel tables; row 0 is the column heading.
inline constexpr const char* g_szConfigDescOffsets[] = {"Offset", "0", "1", "2", "4", "5", "6", "7", "8"};
inline constexpr const char* g_szConfigDescSizes[] = {"Size", "1", "1", "2", "1", "1", "1", "1", "1"};
inline constexpr const char* g_szConfigDescFields[] = {"Field",          "bLength",
                                                       "bDescriptorType", "wTotalLength",
                                                       "bNumInterfaces",  "bConfigurationValue",
                                                       "iConfiguration",  "bmAttributes",
                                                       "bMaxPower"};
