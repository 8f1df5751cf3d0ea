// The shared name tables: every row as users see it, typos included.
#include "app/model/Vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// Taking the table by reference lets the compiler deduce N from its declaration. A plain pointer
// parameter would lose the row count, and an added or dropped row could then go unseen.
template <size_t N>
Rows RowsOf(const char* const (&table)[N])
{
    // Each const char* becomes a std::string here, so the tables are compared by text and not by
    // address. No row may be a null pointer, since a std::string cannot be built from one; an
    // empty row is fine.
    return Rows(std::begin(table), std::end(table));
}

// One table and the rows it must hold. The cases fill the members by position, so their order here
// has to match the initialisers below.
struct TableCase
{
    // Used only to tell which table failed.
    const char* name;
    Rows actual;
    Rows expected;
};

// Comparing whole vectors checks texts, order and row count at once. Swapping two rows fails as
// surely as a changed spelling, because a row's position is the code that selects it: "Full-Speed"
// must stay at 1 among the speed names.
TEST(Vocabulary, EveryTableHoldsItsTextsInCodeOrder)
{
    const TableCase cases[] = {
        {"speed names", RowsOf(g_szSpeedNames), {"High-Speed", "Full-Speed", "Low-Speed", "Unknown-Speed"}},
        {"analyzer speeds", RowsOf(g_szAnalyzerSpeeds), {"High", "Full/Low", "Low", "Auto"}},
        {"data-match modes",
         RowsOf(g_szDataMatchModes),
         {"Data pattern only", "Data payload length only", "Data (pattern/payload length)"}},
        {"bit orders", RowsOf(g_szBitOrders), {"MSB --> LSB", "LSB --> MSB"}},
        {"pattern transaction kinds",
         RowsOf(g_szPatternTransactionKinds),
         {"Any Transaction", "Setup Transaction", "In Transaction", "Out Transaction"}},
        {"token kinds A", RowsOf(g_szTokenKindsA), {"NONE", "SETUP", "IN", "OUT"}},
        {"token kinds B", RowsOf(g_szTokenKindsB), {"NONE", "IN", "OUT", "SETUP"}},
        {"PID names",
         RowsOf(g_szPidNames),
         {"Error", "Token Out", "ACK", "Data0", "Ping", "SOF", "NYet", "Data2", "Split", "Token In", "NAK", "Data1",
          "Preamble", "Setup", "Stall", "MData", "User Defined"}},
        {"item kinds", RowsOf(g_szItemKinds), {"Event", "Packet", "Transaction", "Split", "Transfer"}},
        {"item levels", RowsOf(g_szItemLevels), {"Packet", "Transaction", "Split", "Transfer"}},
        {"view levels",
         RowsOf(g_szViewLevels),
         {"Packet Level", "Transaction Level", "Split Level", "Transfer Level"}},
        {"outcomes", RowsOf(g_szOutcomes), {"Successful", "Unsuccessful"}},
        {"time unit suffixes", RowsOf(g_szTimeUnitSuffixes), {"(s)", "(ms)", "(us)", "(ns)", "(ps)"}},
        {"time unit names",
         RowsOf(g_szTimeUnitNames),
         {"Second", "Mili Second", "Micro Second", "Nano Second", "Pico Second"}},
        {"bus events",
         RowsOf(g_szBusEventNames),
         {"Packet",     "FS EOP",          "Bus_Idle",        "Unknown",     "Resume",    "HS EOP",
          "Bus_Reset",  "Unknown",         "Unknown",         "LS EOP",      "Unknown",   "Disconnect",
          "Keep_Alive", "HS EOP",          "Unknown",         "Suspend",     "Unknown",   "Session_A_Valid",
          "Session_B_Valid", "Session_End", "Connect_A",      "Connect_B",   "SRP_DPlus", "SRP_DMinus",
          "SRP_VBus",   "",                "Chirp_K",         "Chirp_J",     "SE0",       "HNP"}},
        {"bus states",
         RowsOf(g_szBusStates),
         {"EOP", "Idle", "Resume", "Reset", "Suspend", "KeepAlive", "Disconnect", "Chirp_J", "Chirp_K", "Connect",
          "Session", "SRP", "UnKnown"}},
        {"line states", RowsOf(g_szLineStates), {"J", "K", "SE0", "SE1"}},
        {"signalling errors",
         RowsOf(g_szSignallingErrors),
         {"Invalid EOP", "False EOP", "Bit Width", "Bit Stuff", "Bad Sync", "Jitter_NT", "Jitter_PT", "EndToEnd",
          "InterPacket", "Skew"}},
        {"class decoders",
         RowsOf(g_szClassDecoders),
         {"Mass Storage - SCSI (SPC-2)", "Mass Storage - ATAPI (MMC-2)", "Hub Class", "Hub Notification",
          "Printer Class", "Communication Class", "Communication Notification",
          "Communication Class with AT Command", "Communication Class with PPP", "Bluetooth HCI Command",
          "Bluetooth HCI Event", "Bluetooth ACL Packet", "Bluetooth SCO Packet", "HID Class",
          "Mass Storage - RBC (R10A)"}},
        {"document extensions",
         RowsOf(g_szDocumentExtensions),
         {"ecp", "acp", "app", "atp", "smp", "irc", "dat", "rpt", "sdv", "vdr", "epp", "mnc", "tas", "vbd", "cpr",
          "cfg"}},
        {"save commands", RowsOf(g_szSaveCommands), {"Save As", "Save As Text"}},
        {"directions", RowsOf(g_szDirections), {"IN", "OUT"}},
        {"descriptor offsets", RowsOf(g_szConfigDescOffsets), {"Offset", "0", "1", "2", "4", "5", "6", "7", "8"}},
        {"descriptor sizes", RowsOf(g_szConfigDescSizes), {"Size", "1", "1", "2", "1", "1", "1", "1", "1"}},
        {"descriptor fields",
         RowsOf(g_szConfigDescFields),
         {"Field", "bLength", "bDescriptorType", "wTotalLength", "bNumInterfaces", "bConfigurationValue",
          "iConfiguration", "bmAttributes", "bMaxPower"}},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every table that differs.
    for (const TableCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    // These two are single strings, not tables, so they stay outside the loop and are compared by
    // content.
    EXPECT_STREQ(g_szErrorListFileEnding, "_Errors.txt");
    EXPECT_STREQ(g_szLineEnd, "\r\n");
}

// Checks both sides of a table's end: the last valid code, the first one past it, and a negative
// one.
TEST(Vocabulary, CodesOutsideATableGiveAnEmptyText)
{
    // The speed table has four rows, so 3 is its last code and 4 the first outside.
    EXPECT_STREQ(VocabularyText(g_szSpeedNames, 3), "Unknown-Speed");
    EXPECT_STREQ(VocabularyText(g_szSpeedNames, 4), "");
    // A negative code must be caught as well, not only one that is too large.
    EXPECT_STREQ(VocabularyText(g_szSpeedNames, -1), "");
    // The bus events have 30 rows, so 29 is the last code. Code 25 lies inside that table and has
    // an empty text of its own, so an empty answer alone does not tell that a code is out of
    // range.
    EXPECT_STREQ(VocabularyText(g_szBusEventNames, 29), "HNP");
    EXPECT_STREQ(VocabularyText(g_szBusEventNames, 30), "");
}

} // namespace
