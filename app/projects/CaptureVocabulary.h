// The texts and codes an easy capture project's trigger and filters are
// chosen from: one row per entry, the text exactly as shown (blanks
// included), the code the settings store behind it, and which analyzer
// speeds offer the row. A code is never taken from a row's position: the
// lists differ per speed, and a window may leave rows out.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace capturevocab {

// Analyzer speeds as the project settings give them.
enum Speed : int
{
    speedHigh = 0,
    speedFull = 1,
    speedLow = 2,
    speedAuto = 3
};

// Which bus speeds a code fits under auto speed.
enum SpeedClass : int
{
    classHighOnly = 0,
    classFullLowOnly = 1,
    classAny = 3
};

struct SChoice
{
    const char* text;
    int code;
};

// A row of the trigger list: the auto list holds every row; the high-speed
// and the full/low-speed lists the rows marked for them.
struct STriggerRow
{
    const char* text;
    int code;
    bool highSpeed;
    bool fullLowSpeed;
};

inline constexpr STriggerRow kTriggerRows[] = {
    {"Snap Shot", 22, true, true},
    {"Any Transaction", 0, true, true},
    {"Data", 23, true, true},
    {"Bus Reset", 1, true, true},
    {"Resume", 2, true, true},
    {"Suspend", 3, true, true},
    {"Chirp", 24, true, false},
    {"HNP", 25, true, true},
    {"SRP", 26, true, true},
    {"Session", 27, true, true},
    {"Protocol Error", 4, true, true},
    {"Setup Transaction", 6, true, true},
    {"In Transaction", 7, true, true},
    {"Out Transaction", 8, true, true},
    {"Ping Transaction", 11, true, false},
    {"Split Setup  Transaction", 12, true, false},
    {"Split Bulk  IN Transaction", 13, true, false},
    {"Split Bulk OUT Transaction", 14, true, false},
    {"Split Interrupt IN Transaction", 15, true, false},
    {"Split Interrupt OUT Transaction", 16, true, false},
    {"Split Isochronous IN Transaction", 17, true, false},
    {"Split Isochronous OUT  Transaction", 18, true, false},
    {"Setup with Preamble Transaction", 19, false, true},
    {"Asynchronous IN with Preamble Transaction", 20, false, true},
    {"Asynchronous OUT with Preamble Transaction", 21, false, true},
    {"Timing Patterns", 28, true, true},
    {"VBus Measurement", 29, true, true},
    {"Operating Current", 30, true, true},
    {"Bus Error (SE1)", 34, true, true},
    {"Manual", 32, true, true},
    {"External", 33, true, true},
};

// The "Data" row stands for this code too (a data trigger on a pattern or
// a payload length).
inline constexpr int kDataPatternTrigger = 31;
inline constexpr int kDataTrigger = 23;

// A row of the capture filter list, and the lists that offer it: the first
// filter's list at each speed, and the second and third filters' list.
struct SFilterRow
{
    const char* text;
    int code;
    bool firstAuto, firstHigh, firstFullLow;
    bool laterAuto, laterHigh, laterFullLow;
};

inline constexpr SFilterRow kFilterRows[] = {
    {"None", 0, true, true, true, true, true, true},
    {"Everything", 1, true, true, true, false, false, true},
    {"Any Transactions", 18, true, true, true, false, false, true},
    {"Custom Transaction", 19, true, true, true, false, false, true},
    {"Setup Transaction", 2, true, true, true, true, true, true},
    {"In Transaction", 3, true, true, true, true, true, true},
    {"Out Transaction", 4, true, true, true, true, true, true},
    {"Ping Transaction", 7, true, true, false, true, true, false},
    {"Split Setup  Transaction", 8, true, true, false, false, false, false},
    {"Split Bulk  IN Transaction", 9, true, true, false, false, false, false},
    {"Split Bulk OUT Transaction", 10, true, true, false, false, false, false},
    {"Split Interrupt IN Transaction", 11, true, true, false, false, false, false},
    {"Split Interrupt OUT Transaction", 12, true, true, false, false, false, false},
    {"Split Isochronous IN Transaction", 13, true, true, false, false, false, false},
    {"Split Isochronous OUT  Transaction", 14, true, true, false, false, false, false},
    {"Setup with Preamble Transaction", 15, true, false, true, true, false, true},
    {"Asynchronous IN with Preamble Transaction", 16, true, false, true, true, false, true},
    {"Asynchronous OUT with Preamble Transaction", 17, true, false, true, true, false, true},
};

// The trigger list of an analyzer speed (3 auto, 0 high, 1 and 2 full/low).
std::vector<SChoice> TriggerList(int speed);
// The list of the first filter (first true) or of the second and third
// filters at an analyzer speed. The first filter's box leaves out its
// first row, "None".
std::vector<SChoice> FilterList(int speed, bool first);
// The row of a list that holds the code (a trigger list's "Data" row for
// 31 too); -1 when none does.
int FindRow(std::span<const SChoice> list, int code, bool triggerList);
// The speed class of a trigger code and of a filter code under auto speed.
int TriggerSpeedClass(int code);
int FilterSpeedClass(int code);

// The "Type:" box of the data trigger: the item data is the data PID (16:
// any data packet). The box sorts its rows; this is the sorted order.
inline constexpr SChoice kDataTriggerTypes[] = {
    {"Any Data", 16}, {"Data0", 3}, {"Data1", 11}, {"Data2", 7}, {"MData", 15}};
// The data PIDs' names in the order DATA0, DATA1, DATA2, MDATA.
inline constexpr const char* kDataPidNames[] = {"Data0", "Data1", "Data2", "MData"};

// The advanced trigger's lists: the codes are bits 3..2 of the PID (1 any
// transaction, 4 any data).
inline constexpr SChoice kAdvancedTransactionTypes[] = {{"In", 2}, {"Out", 0}, {"Setup", 3}, {"Any Transaction", 1}};
inline constexpr SChoice kAdvancedDataTypes[] = {
    {"Data0", 0}, {"Data1", 2}, {"Data2", 1}, {"MData", 3}, {"Any Data", 4}};

// Payload-length relations: bits 1 less, 2 equal, 4 greater.
inline constexpr SChoice kLengthConditions[] = {
    {"Greater than", 4}, {"Greater or Equal", 6}, {"Equal to", 2}, {"Less than", 1}, {"Less or Equal", 3}};

// Transaction-window states; the text of a state is the entry at its code.
inline constexpr const char* kWindowStates[] = {"None", "Start", "Next", "Close"};

// Transaction kinds of the packet-type and custom-transaction editors: 32
// slots, the first six named.
inline constexpr const char* kTransactionKinds[32] = {"Bulk IN", "Bulk OUT", "Iso IN", "Iso OUT", "SetUp", "PING",
                                                      "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                                                      "", "", "", "", "", "", "", "", "", "", ""};
inline constexpr const char* kHandshakes[] = {"ACK", "NAK", "Stall", "NYet", "ERR"};

} // namespace capturevocab
