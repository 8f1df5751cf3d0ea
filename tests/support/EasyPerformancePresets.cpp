#include "support/EasyPerformancePresets.h"

#include "app/model/USBPacket.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/EasyCaptureMnemonics.h"

#include <array>
#include <ctime>
#include <filesystem>
#include <vector>

namespace capture_test {

// A named namespace: the support library is compiled in batches of files.
namespace easyperfpresets {

using namespace easycapture;

// The speed a preset is made for; Any serves every speed (the speed is
// the easy project's at run time).
enum class Speed
{
    High,
    Full,
    Low,
    Any
};

// A named packet pattern and the PIDs it matches.
struct SPattern
{
    const char* name;
    std::vector<int> pids;
};

const std::vector<int> kAllPids = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const std::vector<int> kHandshakePids = {pidAck, pidNak, pidStall, pidNyet};
const std::vector<int> kDataPids = {pidData0, pidData1, pidData2, pidMData};

// PID 12 is the preamble at full and low speed and the split
// transactions' ERR handshake at high speed.
SPattern pid12(Speed speed)
{
    return speed == Speed::Full || speed == Speed::Low ? SPattern{"PRE", {pidPre}} : SPattern{"ERR", {pidPre}};
}

// The two pattern sets. A packet's column of the transaction matrix is its
// lowest matching pattern: the single PIDs come first, the groups after
// them, and "Packet" (every PID) last, so that a start-of-frame or split
// token (matching "Packet" alone) has column 7.
enum class Patterns
{
    // SETUP, IN, OUT, PING (PRE at full and low speed), ACK, the
    // handshakes, the data packets, every packet.
    Transactions,
    // Each handshake, ERR (PRE at full and low speed), the handshakes, the
    // data packets, every packet.
    Handshakes
};

std::array<SPattern, 8> patternsOf(Patterns kind, Speed speed)
{
    const bool high = speed == Speed::High || speed == Speed::Any;
    if (kind == Patterns::Transactions)
        return {{{"SETUP", {pidSetup}},
                 {"IN", {pidIn}},
                 {"OUT", {pidOut}},
                 high ? SPattern{"PING", {pidPing}} : pid12(speed),
                 {"ACK", {pidAck}},
                 {"Handshake", kHandshakePids},
                 {"Data", kDataPids},
                 {"Packet", kAllPids}}};
    return {{{"ACK", {pidAck}},
             {"NAK", {pidNak}},
             {"STALL", {pidStall}},
             {"NYET", {pidNyet}},
             pid12(speed),
             {"Handshake", kHandshakePids},
             {"Data", kDataPids},
             {"Packet", kAllPids}}};
}

// A counter or timer: its condition (an OR of pattern names, bus events
// or Protocol_Error; null when unused) and its transaction matrix row,
// one character a column (patterns 0 to 7, then packets matching none):
// 'S' a packet of that column opens the counter or timer, 'R' closes it
// (after the packet), '.' changes nothing. Without a row it is always open.
struct SUnit
{
    const char* condition = nullptr;
    const char* gate = nullptr;
};

struct SExpression
{
    const char* name;
    const char* text;
    const char* unit;
};

struct SPresetRow
{
    const char* file;
    Speed speed;
    Patterns patterns;
    std::array<SUnit, 4> counters;
    std::array<SUnit, 4> timers;
    std::vector<SExpression> expressions;
};

// Timed from a packet that opens it to the end of the packet that closes
// it: every packet and the idle bus between them.
constexpr const char* kWholeBus = "Packet+Bus_Idle";

// Expressions evaluate a chain of '*' and '/' from the left (a/b*c is
// (a/b)*c, a/b/c is (a/b)/c): each chain below has at most one '/', at its
// end, so it reads the same either way.
const std::vector<SPresetRow>& presetRows()
{
    using P = Patterns;
    static const std::vector<SPresetRow> kRows = {
        // --- general performance
        {"GP_BusUtilization.app", Speed::Any, P::Transactions, {}, {{{"Bus_Idle"}}},
         {{"Bus Utilization", "(TimeInterval-P1Time)*100/TimeInterval", "%"}}},
        {"GP_IdleTime.app", Speed::Any, P::Transactions, {}, {{{"Bus_Idle"}}},
         {{"Bus Idle Time", "P1Time", "us"}}},
        {"GP_EventsTime.app", Speed::Any, P::Transactions, {}, {{{"Resume+Bus_Reset+Keep_Alive+Suspend+Chirp"}}},
         {{"Events Time", "P1Time", "us"}}},
        {"GP_AllPackets.app", Speed::Any, P::Transactions, {}, {{{"Packet"}}},
         {{"Packets Time", "P1Time", "us"}}},
        // Bits of a data packet: its time at 480, 12 or 1.5 bits a
        // microsecond, less the sync, PID, CRC16 and end of packet (64
        // bits at high speed, 35 at full and low speed).
        {"GP_AverageDataPayloadHS.app", Speed::High, P::Transactions, {{{"Data"}}}, {{{"Data"}}},
         {{"Average Data Payload", "(P1Time*480-64*P1Count)/(8*P1Count)", "Byte"}}},
        {"GP_AverageDataPayloadFS.app", Speed::Full, P::Transactions, {{{"Data"}}}, {{{"Data"}}},
         {{"Average Data Payload", "(P1Time*12-35*P1Count)/(8*P1Count)", "Byte"}}},
        {"GP_AverageDataPayloadLS.app", Speed::Low, P::Transactions, {{{"Data"}}}, {{{"Data"}}},
         {{"Average Data Payload", "(P1Time*1.5-35*P1Count)/(8*P1Count)", "Byte"}}},
        {"GP_DataRateHS.app", Speed::High, P::Transactions, {{{"Data"}}}, {{{"Data"}}},
         {{"Data Rate", "(P1Time*480-64*P1Count)/(8*TimeInterval)", "Byte/us"}}},
        {"GP_DataRateFS.app", Speed::Full, P::Transactions, {{{"Data"}}}, {{{"Data"}}},
         {{"Data Rate", "(P1Time*12-35*P1Count)/(8*TimeInterval)", "Byte/us"}}},
        {"GP_DataRateLS.app", Speed::Low, P::Transactions, {{{"Data"}}}, {{{"Data"}}},
         {{"Data Rate", "(P1Time*1.5-35*P1Count)/(8*TimeInterval)", "Byte/us"}}},
        {"GP_ErrorRatio.app", Speed::Any, P::Transactions, {{{"Protocol_Error"}, {"Packet"}}}, {},
         {{"Error Ratio", "P1Count*100/P2Count", "%"}}},

        // --- bus utilization: a transaction timed from its token to its
        // handshake; another token, a start of frame or a split token ends
        // one without a handshake.
        //                                          SETUP IN OUT PING/PRE ACK Handshake Data Packet none
        {"BU_SetupHS.app", Speed::High, P::Transactions, {}, {{{kWholeBus, "SRRRRR.R."}}},
         {{"Setup", "P1Time", "us"}}},
        // The second timer also stops at a preamble: what the first times
        // beyond it is the part of low-speed setups after their preamble.
        {"BU_SetupFS.app", Speed::Full, P::Transactions, {}, {{{kWholeBus, "SRR.RR.R."}, {kWholeBus, "SRRRRR.R."}}},
         {{"Setup", "P1Time", "us"}, {"Preamble Setup", "P1Time-P2Time", "us"}}},
        {"BU_Ping.app", Speed::Any, P::Transactions, {}, {{{kWholeBus, "RRRSRR.R."}}},
         {{"Ping", "P1Time", "us"}}},
        {"BU_InHS.app", Speed::High, P::Transactions, {}, {{{kWholeBus, "RSRRRR.R."}}},
         {{"In Trans", "P1Time", "us"}}},
        {"BU_InFS.app", Speed::Full, P::Transactions, {}, {{{kWholeBus, "RSR.RR.R."}}},
         {{"In Trans", "P1Time", "us"}}},
        {"BU_OutHS.app", Speed::High, P::Transactions, {}, {{{kWholeBus, "RRSRRR.R."}}},
         {{"Out Trans", "P1Time", "us"}}},
        {"BU_OutFS.app", Speed::Full, P::Transactions, {}, {{{kWholeBus, "RRS.RR.R."}}},
         {{"Out Trans", "P1Time", "us"}}},

        // --- transaction termination: one handshake among all; at high
        // speed the split transactions' ERR is a handshake too.
        {"TT_AckHS.app", Speed::High, P::Handshakes, {{{"ACK"}, {"Handshake+ERR"}}}, {},
         {{"ACK", "P1Count*100/P2Count", "%"}}},
        {"TT_AckFS.app", Speed::Full, P::Handshakes, {{{"ACK"}, {"Handshake"}}}, {},
         {{"ACK", "P1Count*100/P2Count", "%"}}},
        {"TT_NakHS.app", Speed::High, P::Handshakes, {{{"NAK"}, {"Handshake+ERR"}}}, {},
         {{"NAK", "P1Count*100/P2Count", "%"}}},
        {"TT_NakFS.app", Speed::Full, P::Handshakes, {{{"NAK"}, {"Handshake"}}}, {},
         {{"NAK", "P1Count*100/P2Count", "%"}}},
        {"TT_StallHS.app", Speed::High, P::Handshakes, {{{"STALL"}, {"Handshake+ERR"}}}, {},
         {{"Stall", "P1Count*100/P2Count", "%"}}},
        {"TT_StallFS.app", Speed::Full, P::Handshakes, {{{"STALL"}, {"Handshake"}}}, {},
         {{"Stall", "P1Count*100/P2Count", "%"}}},
        {"TT_NYet.app", Speed::Any, P::Handshakes, {{{"NYET"}, {"Handshake+ERR"}}}, {},
         {{"NYet", "P1Count*100/P2Count", "%"}}},
        {"TT_Err.app", Speed::Any, P::Handshakes, {{{"ERR"}, {"Handshake+ERR"}}}, {},
         {{"ERR", "P1Count*100/P2Count", "%"}}},

        // --- efficiency. Counter 1: the ACKs of OUT and SETUP
        // transactions (open from their token to an IN or PING token);
        // counter 2: the data packets of IN transactions (open from the IN
        // token to the handshake or another token); counter 3: every
        // transaction's token.
        //                                          SETUP IN OUT PING ACK Handshake Data Packet none
        {"EF_Device.app", Speed::Any, P::Transactions,
         {{{"ACK", "SRSR....."}, {"Data", "RSRRRR..."}, {"SETUP+IN+OUT+PING"}}}, {},
         {{"Device Efficiency", "(P1Count+P2Count)*100/P3Count", "%"}}},
        {"EF_Transfer.app", Speed::Any, P::Transactions, {{{"ACK"}, {"SETUP+IN+OUT+PING"}}}, {},
         {{"Transfer Efficiency", "P1Count*100/P2Count", "%"}}},
    };
    return kRows;
}

bool setPatterns(CMnemonicSet& set, const std::array<SPattern, 8>& patterns)
{
    for (int slot = 0; slot < 8; ++slot) {
        const SPattern& p = patterns[static_cast<size_t>(slot)];
        CUSBPacket* packet = set.GetPattern(slot);
        const CString bits = PidSetPattern(p.pids);
        if (packet == nullptr || bits.IsEmpty())
            return false;
        set.SetName(slot, p.name);
        packet->SetPid(pidUserDefined);
        if (!SetPidPattern(*packet, bits))
            return false;
    }
    return true;
}

// A counter's or timer's condition and its matrix row (an unused one keeps
// the new project's condition, disabled, with a row that changes nothing).
bool setUnit(CAnalAdvPASettings& s, const SUnit& unit, CSeqEventExpr& condition, DWORD& enable, int row,
             const CSeqEventExpr::PatternNames& names)
{
    if (unit.condition == nullptr)
        return unit.gate == nullptr;
    if (!condition.Parse(unit.condition, names))
        return false;
    enable = 1;
    if (unit.gate == nullptr)
        return true;
    const CString gate(unit.gate);
    if (gate.GetLength() != CAnalPrjSettings::kEventMaskColumns)
        return false;
    for (int column = 0; column < CAnalPrjSettings::kEventMaskColumns; ++column) {
        const char c = gate[column];
        if (c != 'S' && c != 'R' && c != '.')
            return false;
        s.SetEventMaskCell(row, column, c == 'S' ? 1 : c == 'R' ? 3 : 2);
    }
    return true;
}

bool writePreset(const std::filesystem::path& path, const SPresetRow& row)
{
    CAnalAdvPADoc project;
    CAnalAdvPASettings& s = project.GetSettings();
    s.m_strProjectName = path.stem().string().c_str();
    // 2026-01-01 00:00 UTC, whatever the machine's zone.
    s.m_creationTime = CTime(static_cast<std::time_t>(1767225600));
    if (row.speed != Speed::Any)
        s.SetAnalyzerSpeed(row.speed == Speed::High ? 0 : row.speed == Speed::Full ? 1 : 2);
    if (!setPatterns(s.m_capturePatterns, patternsOf(row.patterns, row.speed)))
        return false;
    CSeqEventExpr::PatternNames names;
    for (int i = 0; i < 8; ++i)
        names[static_cast<size_t>(i)] = s.m_capturePatterns.GetName(i);
    for (size_t i = 0; i < 4; ++i) {
        if (!setUnit(s, row.counters[i], s.m_counterConditions[i], s.m_counterEnables[i], static_cast<int>(i), names) ||
            !setUnit(s, row.timers[i], s.m_timerConditions[i], s.m_timerEnables[i], static_cast<int>(8 + i), names))
            return false;
    }
    // The easy run shows the expressions in a report; opened as an
    // advanced project the expressions have their chart too.
    for (const SExpression& e : row.expressions) {
        if (s.m_expressions.ValidateExpression(e.text) != 1 || !s.m_expressions.AddExpression(e.name, e.text, e.unit))
            return false;
    }
    s.m_bExprReport = 1;
    s.m_bExprChart = 1;
    s.m_bCountsChart = 0;
    return project.OnSaveDocument(path.string().c_str()) != FALSE;
}

} // namespace easyperfpresets

std::vector<std::string> EasyPerformancePresetNames()
{
    std::vector<std::string> names;
    for (const easyperfpresets::SPresetRow& row : easyperfpresets::presetRows())
        names.emplace_back(row.file);
    return names;
}

bool WriteEasyPerformancePresets(const std::string& folder, std::string* failed)
{
    for (const easyperfpresets::SPresetRow& row : easyperfpresets::presetRows()) {
        if (!easyperfpresets::writePreset(std::filesystem::path(folder) / row.file, row)) {
            if (failed)
                *failed = row.file;
            return false;
        }
    }
    return true;
}

} // namespace capture_test
