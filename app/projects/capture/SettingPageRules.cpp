/*
 * Holds the rules of the exerciser settings page apart from its drawing: the lists and texts it
 * offers, the text file and printed page made from the settings, and a model that keeps a set of
 * control states in step with the project's settings. Init comes first, since it sets the loop
 * maximum and the second-port permission that later calls read; Activate then reloads the settings
 * that can change elsewhere and applies the custom template last. After that each user action
 * writes to the controls and, at once or when the field is left, to the settings. Edits reach the
 * owner through the modified callback.
 */
#include "app/projects/capture/SettingPageRules.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/CustomPrjForm.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/SeqEventExpr.h"
#include "platform/File.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace settingpage {

namespace {

constexpr const char* kRule = "----------------------------------------------------------------";

// Board types 0 and 1 share the small loop counter and the low clock table, and their page has no
// retry group.
bool isFixedRateBoard(int boardType)
{
    return boardType == 0 || boardType == 1;
}

// Accepts plain digits and nothing else: an empty text, a sign, a space or a letter gives 0, so
// "12a" is 0 and not 12. Values too large for a DWORD are held at the maximum, so "4294967296"
// gives 0xFFFFFFFF instead of wrapping to 0.
DWORD parseDecimal(const CString& text)
{
    const std::string s = text.str();
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const unsigned long long value = std::strtoull(s.c_str(), nullptr, 10);
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(value);
}

} // namespace

// The digit count is the width of the maximum: 255 needs three digits, 1048575 (2 to the 20th,
// less 1) needs seven.
SLoopLimits LoopLimits(int boardType)
{
    if (isFixedRateBoard(boardType))
        return {3, 255};
    return {7, 1048575};
}

std::array<const char*, 5> ClockCaptions(int boardType, int clockSpeedCode)
{
    static constexpr std::array<const char*, 5> kLow = {"125 KHz", "250 KHz", "500 KHz", "1   MHz", "External"};
    static constexpr std::array<const char*, 5> kHigh = {"2   MHz", "4   MHz", "6   MHz", "7.5 MHz", "External"};
    if (clockSpeedCode == 4)
        clockSpeedCode = 0;
    // On the other boards code 2 alone selects the low table; codes 0, 1 and 4 show the high one.
    // The captions therefore have to be fetched again whenever the bus speed code changes.
    if (isFixedRateBoard(boardType) || clockSpeedCode == 2)
        return kLow;
    return kHigh;
}

// Builds the choices for what the second port stores. The position in the list is just what the
// user picks; the code is what goes into the settings, so entries may move but their codes may not
// change.
std::vector<SStoreEntry> StoreEntries(bool easyCapture, const CMnemonicSet& patterns)
{
    std::vector<SStoreEntry> entries = {{"Every_Event", CSeqEventExpr::codeAnyEvent},
                                        {"Every_Packet", CSeqEventExpr::codeAnyPacket},
                                        {"NONE", CSeqEventExpr::codeNothing}};
    // Patterns take codes 0 to 7 and their negations 32 to 39, so "!" before pattern 3 is code 35.
    // An easy capture lacks these entries, and a condition holding such a code then matches
    // nothing in the list.
    if (!easyCapture) {
        for (int i = 0; i < 8; ++i)
            entries.push_back({patterns.GetName(i), static_cast<BYTE>(i)});
        for (int i = 0; i < 8; ++i)
            entries.push_back({"!" + patterns.GetName(i), static_cast<BYTE>(32 + i)});
    }
    // The numbers are offsets from 64: Bus_Idle becomes 66 and Suspend 79, clear of the pattern
    // codes.
    static constexpr std::pair<const char*, int> kBusEvents[] = {{"Bus_Idle", 2},   {"Resume", 4},     {"Bus_Reset", 6},
                                                                 {"Disconnect", 11}, {"Keep_Alive", 12}, {"Suspend", 15}};
    for (const auto& [name, number] : kBusEvents)
        entries.push_back({name, static_cast<BYTE>(64 + number)});
    return entries;
}

// The order is that of the list on the page, while the code is the stored value, and the two
// differ: index 0 stores 1 and index 3 stores 0. Code that has an index must go through this table
// to get the stored value.
const std::array<SPartialKind, 4>& PartialKinds()
{
    static constexpr std::array<SPartialKind, 4> kinds = {{{"Any Transaction", 1},
                                                          {"Setup Transaction", 3},
                                                          {"In Transaction", 2},
                                                          {"Out Transaction", 0}}};
    return kinds;
}

// Brings an address into its final form when the field is left: two upper-case hex digits, so "5"
// becomes "05". An empty text or one with a character that is not a hex digit comes back as typed.
CString AddressLeft(const CString& typed)
{
    const std::string s = typed.str();
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return typed;
    const unsigned long value = std::strtoul(s.c_str(), nullptr, 16);
    CString text;
    // A USB device address has seven bits, so the top bit is dropped: "FF" becomes "7F" and "80"
    // becomes "00".
    text.Format("%02lX", value & 0x7F);
    return text;
}

// Pads with zeros on the left to four characters: "1" becomes "0001" and an empty text "0000".
// Longer texts are not cut and the characters are not checked.
CString EndpointLeft(const CString& typed)
{
    CString text = typed;
    while (text.GetLength() < 4)
        text.Insert(0, '0');
    return text;
}

CString OutputTriggerText(const CString& typed)
{
    return typed.Left(8);
}

// Steps through the five modes in a ring, 4 going back to 0. A stored value out of range also
// lands inside it: 7 gives 8 % 5 = 3.
DWORD NextTriggerMode(DWORD mode)
{
    return (mode + 1) % 5;
}

const char* TriggerModeName(DWORD mode)
{
    static constexpr const char* kNames[] = {"Masked", "Trigger on level 1", "Trigger on level 0",
                                             "Trigger on positive edge", "Trigger on negative edge"};
    // The mode comes from the settings and may lie past the table; such a mode has an empty name,
    // and the text and print lines then end after their colon.
    return mode < std::size(kNames) ? kNames[mode] : "";
}

// The condition refers to patterns by number, so the current names of all eight are handed over to
// make the text readable.
CString StoreText(const CAnalPrjSettings& settings)
{
    CSeqEventExpr::PatternNames names;
    for (int i = 0; i < 8; ++i)
        names[static_cast<size_t>(i)] = settings.m_capturePatterns.GetName(i);
    return settings.m_secondPortCondition.ToString(names);
}

// Optional items are left out when off: no external clock or no second port means no line for it,
// whereas the printed page says that the second port is disabled. A loop counter of 0 stands for
// endless looping.
CString SettingsText(const CAnalPrjSettings& settings, const CTime& now)
{
    CString text = "Tarvenel  -  Ostrelva Software  Text File For Exerciser Settings : \r\n";
    text += kRule;
    text += "\r";
    text += now.Format("Created On : %A, %B %d, %Y at %H:%M:%S \n\r");
    text += kRule;
    text += "\r";
    text += "Ostrelva Exerciser : \r";
    if (settings.m_dwLoopCounter == 0)
        text += "\tLoop Counter : Infinite\r";
    else
        text.AppendFormat("\tLoop Counter : %u\r", static_cast<unsigned>(settings.m_dwLoopCounter));
    if (settings.m_bExternalClock)
        text += "Uses External Clock.\r";
    if (settings.m_bSecondPort)
        text.AppendFormat("Second Port Enabled And Store =  %s \r", StoreText(settings).c_str());
    text.AppendFormat("External Trigger Bit 0 : %s \r", TriggerModeName(settings.m_externalTriggerModes[0]));
    text.AppendFormat("External Trigger Bit 1 : %s \r", TriggerModeName(settings.m_externalTriggerModes[1]));
    text.AppendFormat("Data Block File : %s\r", settings.m_strDataBlockFile.c_str());
    return text;
}

// Builds the whole text before the file is touched. On failure the message names the path but not
// the system's reason, which stays in the local exception object; on success error is left as it
// was.
bool SaveSettingsText(const char* path, const CAnalPrjSettings& settings, const CTime& now, CString& error)
{
    const CString text = SettingsText(settings, now);
    CFileException failure;
    if (platform::WriteFileReplacing(path, text.c_str(), static_cast<size_t>(text.GetLength()), &failure))
        return true;
    error.Format("The file %s could not be written.", path);
    return false;
}

CString PrintHeader(const CTime& today)
{
    CString header = "Tarvenel";
    // Pads the title to 45 characters, so the second text starts at the same column whatever the
    // title's length. With its 17 characters and 25 spaces the date starts at column 87, counted
    // from 0.
    while (header.GetLength() < 45)
        header += ' ';
    header += "Ostrelva Software";
    header += CString(' ', 25);
    header += today.Format("%b %d, %Y");
    return header;
}

// Lays the page out as texts with a position and as heights of horizontal lines, without drawing
// anything. Rows are 200 units apart and each text lies 20 below the line above it, so a new row
// has to move all later heights and the frame's bottom by 200.
SPrintPage PrintPage(const CAnalPrjSettings& settings, const CTime& today)
{
    SPrintPage page;
    const bool clock = settings.m_bExternalClock != 0;
    page.frameBottom = clock ? 1860 : 1660;
    page.texts.push_back({0, 0, PrintHeader(today)});
    page.texts.push_back({5, 300, "Exerciser Settings . . . . "});
    page.lines.push_back(480);
    page.texts.push_back({100, 500, "Ostrelva Exerciser : "});
    page.lines.push_back(680);
    CString loop;
    if (settings.m_dwLoopCounter == 0)
        loop = "Loop Counter : Infinite";
    else
        loop.Format("Loop Counter : %u", static_cast<unsigned>(settings.m_dwLoopCounter));
    page.texts.push_back({500, 700, loop});
    page.lines.push_back(880);
    // Without the clock line every later height is 200 less.
    const int shift = clock ? 0 : -200;
    if (clock)
        page.texts.push_back({500, 900, "Uses External Clock."});
    // Without the clock row this is 1080 - 200 = 880, the same height as the line before it, so
    // the missing row leaves no gap.
    page.lines.push_back(1080 + shift);
    CString port;
    if (settings.m_bSecondPort)
        port.Format("Second Port Enabled And Store =  %s ", StoreText(settings).c_str());
    else
        port = "Second Port Disabled.";
    page.texts.push_back({100, 1100 + shift, port});
    page.lines.push_back(1280 + shift);
    CString bit;
    bit.Format("External Trigger Bit 0 : %s ", TriggerModeName(settings.m_externalTriggerModes[0]));
    page.texts.push_back({100, 1300 + shift, bit});
    page.lines.push_back(1480 + shift);
    bit.Format("External Trigger Bit 1 : %s ", TriggerModeName(settings.m_externalTriggerModes[1]));
    page.texts.push_back({100, 1500 + shift, bit});
    page.lines.push_back(1680 + shift);
    CString blocks;
    blocks.Format("Data Block File : %s", settings.m_strDataBlockFile.c_str());
    page.texts.push_back({100, 1700 + shift, blocks});
    return page;
}

// --- the page's state ----------------------------------------------------------------

CSettingPageModel::CSettingPageModel(CAnalPrjSettings& settings, const SPageSetup& setup, std::function<void()> modified,
                                     SPageServices services)
    : m_settings(settings), m_setup(setup), m_modified(std::move(modified)), m_services(std::move(services))
{
    // With a custom template its components decide these two flags and replace what the caller
    // set; without one the caller's values stand. The template is read again on every activation,
    // so it must live as long as the model.
    if (const CCustomPrjTemplateInfo* info = m_setup.templateInfo) {
        m_setup.hasExerciser = customprj::HasExerciserComponent(info);
        m_setup.outputTriggerInSequencer = info->IsComponentEnabled(customprj::CompAdvancedCapture);
    }
}

CString CSettingPageModel::RangeMessage(DWORD low, DWORD high)
{
    CString text;
    text.Format("Please enter an integer between %u and %u.", static_cast<unsigned>(low), static_cast<unsigned>(high));
    return text;
}

void CSettingPageModel::modified()
{
    // The callback is optional, and calling an empty std::function would throw.
    if (m_modified)
        m_modified();
}

// Sets what follows from the board and the project kind, and loads the fields that Activate does
// not read again, such as the partial capture and the output trigger.
void CSettingPageModel::Init()
{
    SControls& c = m_controls;
    const SLoopLimits limits = LoopLimits(m_setup.boardType);
    c.loopDigits = limits.digits;
    c.loopMaximum = limits.maximum;
    c.retryGroupShown = !isFixedRateBoard(m_setup.boardType);
    c.secondPortEnabled = m_setup.secondPortControls;
    c.storeEnabled = m_setup.secondPortControls && m_settings.m_bSecondPort;
    c.dataBlockFile = m_settings.m_strDataBlockFile;
    showCounters();
    // The partial capture: not on boards of type 1, and only in capture
    // projects; the second trigger bit only on boards of type 1.
    c.bit1Shown = m_setup.boardType == 1;
    c.partialShown = m_setup.boardType != 1 &&
                     (m_setup.projectKind == kindEasyCapture || m_setup.projectKind == kindAdvancedCapture);
    c.partial = m_settings.m_bPartialPayload != 0;
    // A stored code that is in none of the entries shows as the first one; the settings keep their
    // code until the user chooses a kind.
    c.partialKind = 0;
    for (size_t i = 0; i < PartialKinds().size(); ++i)
        if (PartialKinds()[i].code == m_settings.m_dwPartialListIndex) {
            c.partialKind = static_cast<int>(i);
            break;
        }
    c.partialAddress = m_settings.m_strPartialAddress;
    c.partialEndpoint = m_settings.m_strPartialEndpoint;
    c.partialByteCount = m_settings.m_dwPartialByteCount;
    c.partialOffset = m_settings.m_dwPartialOffset;
    // Codes 2 and 4 are the two that ChooseClockSpeed stores for the low choice.
    c.lowClockSpeed = m_settings.m_nBusSpeedCode == 2 || m_settings.m_nBusSpeedCode == 4;
    c.outputTrigger = OutputTriggerText(m_settings.m_strCustomPattern);
    // The shortened text goes back into the settings, so that TypeOutputTrigger compares like with
    // like. This is not reported as a modification.
    m_settings.m_strCustomPattern = c.outputTrigger;
}

// In all three counters a stored 0 means infinite. The loop count is stored as it is, but retries
// are stored one higher to leave 0 free: stored 1 shows 0 retries and stored 5 shows 4. An
// infinite loop shows 2, the smallest number the field accepts.
void CSettingPageModel::showCounters()
{
    SControls& c = m_controls;
    c.loopInfinite = m_settings.m_dwLoopCounter == 0;
    c.loopNumber = c.loopInfinite ? 2 : m_settings.m_dwLoopCounter;
    c.nakInfinite = m_settings.m_dwNakRetry == 0;
    c.nakNumber = c.nakInfinite ? 0 : m_settings.m_dwNakRetry - 1;
    c.errorInfinite = m_settings.m_dwErrorRetry == 0;
    c.errorNumber = c.errorInfinite ? 0 : m_settings.m_dwErrorRetry - 1;
    c.exerciserEnabled = m_setup.hasExerciser;
    c.loopNumberEnabled = c.exerciserEnabled && !c.loopInfinite;
    c.nakNumberEnabled = c.exerciserEnabled && !c.nakInfinite;
    c.errorNumberEnabled = c.exerciserEnabled && !c.errorInfinite;
}

// Rebuilds the list on each activation because it contains the names of the capture patterns. The
// selection is found by the code of the condition's first event and is -1 when the list has no
// such code.
void CSettingPageModel::showStore()
{
    SControls& c = m_controls;
    c.store = StoreEntries(m_setup.easyCapture, m_settings.m_capturePatterns);
    c.storeSelection = -1;
    const BYTE first = m_settings.m_secondPortCondition.GetCode(0);
    for (size_t i = 0; i < c.store.size(); ++i)
        if (c.store[i].code == first) {
            c.storeSelection = static_cast<int>(i);
            break;
        }
    c.secondPort = m_settings.m_bSecondPort != 0;
    c.storeEnabled = c.secondPortEnabled && c.secondPort;
}

// The order matters: the speed is settled before the captions, clock and test mode that depend on
// it, and the check boxes are loaded before the two bring-in-line steps, which write them back
// into the settings. The template comes last because it overrides states set above it.
void CSettingPageModel::Activate()
{
    SControls& c = m_controls;
    if (m_setup.easyCapture) {
        // Settings of another class leave the cast null, and the trigger controls are then
        // disabled.
        const auto* easy = dynamic_cast<const CAnalCapSettings*>(&m_settings);
        c.triggerEnabled = easy && static_cast<DWORD>(easy->GetTriggerType()) == kExternalTriggerType;
    }
    showStore();
    showCounters();
    c.keepAlive = m_settings.m_bKeepAliveAtEnd != 0;
    c.nonStandard = nonStandardAllowed() && m_settings.m_bExternalClock != 0;
    // The captions have five entries, 0 to 4, so a larger stored choice shows as the last one. The
    // stored value itself is not changed here.
    c.clock = std::min<int>(m_settings.m_nClockChoice, 4);
    c.triggerModes = {m_settings.m_externalTriggerModes[0], m_settings.m_externalTriggerModes[1]};
    c.testMode = m_settings.m_bHighSpeedTestMode != 0;

    int speed = m_settings.GetAnalyzerSpeed();
    // An easy performance project runs at a chosen speed.
    if (m_setup.projectKind == kindEasyPerformance && speed == speedAuto)
        speed = m_settings.SetAnalyzerSpeed(speedFullLow);
    // A speed that is neither high nor automatic shows as full/low, so one of the three choices is
    // always selected.
    c.speed = speed == speedHigh ? speedHigh : speed == speedAuto ? speedAuto : speedFullLow;
    c.speedEnabled = !m_setup.fixedSpeedBoard;
    updateCaptions();
    bringClockInLine();
    bringTestModeInLine();

    if (m_setup.boardType != 1) {
        c.externalBitsLabel = "Output Trigger";
        c.bit0Label = "Input Trigger";
    } else {
        c.externalBitsLabel = "Output Trigger";
        c.bit0Label = "Bit0";
    }
    c.outputTriggerShown = !m_setup.outputTriggerInSequencer;
    c.outputTriggerEnabled = true;
    c.sequencerNoteShown = m_setup.outputTriggerInSequencer && m_setup.boardType != 1;
    applyTemplate();
}

// Takes away what the project's template does not provide. It runs after the other activation
// steps and, where the template has no rule for the external bits, keeps the visibility they set.
void CSettingPageModel::applyTemplate()
{
    const CCustomPrjTemplateInfo* info = m_setup.templateInfo;
    if (!info)
        return;
    SControls& c = m_controls;
    const auto* easy = dynamic_cast<const CAnalCapSettings*>(&m_settings);
    const int triggerType = easy ? easy->GetTriggerType() : -1;
    const customprj::SSettingsPageControls rules = customprj::EnableControlsByTemplate(
        info, m_setup.projectKind, triggerType, m_settings.m_dwCurrentChipKind);
    // A template without a capture component has no external trigger and no
    // second port to set.
    if (!rules.captureGroupsEnabled) {
        c.triggerEnabled = false;
        c.secondPortEnabled = false;
        // The store list was already enabled or disabled by showStore, so clearing
        // secondPortEnabled alone would not reach it. That flag is set again by Init and not by
        // Activate, so it also holds for later SetSecondPort calls.
        c.storeEnabled = false;
        c.outputTriggerEnabled = false;
    }
    if (rules.externalBitsRuled) {
        c.outputTriggerShown = rules.externalBitsShown;
        c.outputTriggerEnabled = rules.externalBitsShown && rules.captureGroupsEnabled;
    }
}

// A non-standard clock belongs to the two capture kinds of project, and a fixed-speed board loses
// it at high speed.
bool CSettingPageModel::nonStandardAllowed() const
{
    if (m_setup.projectKind != kindEasyCapture && m_setup.projectKind != kindAdvancedCapture)
        return false;
    return !(m_setup.fixedSpeedBoard && m_settings.GetAnalyzerSpeed() == speedHigh);
}

// Must follow each change of speed or bus speed code. At automatic speed the two speed captions
// keep their last texts, since neither pair applies.
void CSettingPageModel::updateCaptions()
{
    SControls& c = m_controls;
    c.clockCaptions = ClockCaptions(m_setup.boardType, m_settings.m_nBusSpeedCode);
    const int speed = m_settings.GetAnalyzerSpeed();
    if (speed == speedHigh) {
        c.fullSpeedCaption = "Regular";
        c.lowSpeedCaption = "TTL Level";
    } else if (speed == speedFullLow) {
        c.fullSpeedCaption = "Full Speed";
        c.lowSpeedCaption = "Low Speed";
    }
}

// Makes the check box and the stored external clock agree. Where such a clock is possible the
// check box wins and is written to the settings; otherwise both are cleared, so a change of speed
// cannot leave a stored clock the page no longer offers.
void CSettingPageModel::bringClockInLine()
{
    SControls& c = m_controls;
    const int speed = m_settings.GetAnalyzerSpeed();
    const bool boardZeroAtHigh = m_setup.boardType == 0 && speed == speedHigh;
    if (speed != speedAuto && nonStandardAllowed() && !boardZeroAtHigh) {
        m_settings.m_bExternalClock = c.nonStandard ? 1 : 0;
        c.clocksEnabled = c.nonStandard;
        c.clockSpeedEnabled = c.nonStandard && (speed == speedHigh || speed == speedFullLow) && !m_setup.fixedSpeedBoard;
        // A timing option other than 0 locks the check box but keeps its state, so the clock can
        // be on while the user cannot switch it.
        c.nonStandardEnabled = m_settings.m_dwTimingOption == 0;
    } else {
        m_settings.m_bExternalClock = 0;
        c.nonStandard = false;
        c.nonStandardEnabled = false;
        c.clocksEnabled = false;
        c.clockSpeedEnabled = false;
    }
}

// Test mode exists at high speed alone. At any other speed it is cleared in the settings too, and
// going back to high speed does not bring it back.
void CSettingPageModel::bringTestModeInLine()
{
    SControls& c = m_controls;
    if (m_settings.GetAnalyzerSpeed() != speedHigh) {
        c.testModeEnabled = false;
        c.testMode = false;
        m_settings.m_bHighSpeedTestMode = 0;
    } else {
        c.testModeEnabled = true;
        m_settings.m_bHighSpeedTestMode = c.testMode ? 1 : 0;
    }
}

void CSettingPageModel::ChooseSpeed(int speed)
{
    SControls& c = m_controls;
    if (speed != speedHigh && speed != speedFullLow && speed != speedAuto)
        return;
    m_settings.SetAnalyzerSpeed(static_cast<BYTE>(speed));
    c.speed = speed;
    if (speed != speedAuto) {
        // These are the codes of the regular clock speed, 0 for high and 1 for full/low. A low
        // code of the former speed would be wrong for the new one, so the low choice and the
        // non-standard clock are reset with it. Automatic speed leaves the code alone.
        m_settings.m_nBusSpeedCode = speed == speedHigh ? 0 : 1;
        c.lowClockSpeed = false;
        c.nonStandard = false;
        m_settings.m_bExternalClock = 0;
    }
    updateCaptions();
    bringClockInLine();
    bringTestModeInLine();
    modified();
}

void CSettingPageModel::SetNonStandard(bool on)
{
    SControls& c = m_controls;
    if (!c.nonStandardEnabled)
        return;
    c.nonStandard = on;
    m_settings.m_bExternalClock = on ? 1 : 0;
    bringClockInLine();
    updateCaptions();
    modified();
}

void CSettingPageModel::ChooseClock(int clock)
{
    if (clock < 0 || clock > 4)
        return;
    m_controls.clock = clock;
    m_settings.m_nClockChoice = static_cast<BYTE>(clock);
    modified();
}

void CSettingPageModel::ChooseClockSpeed(bool low)
{
    const bool fullLow = m_settings.GetAnalyzerSpeed() == speedFullLow;
    // The code joins the speed and the choice: at full/low speed 2 is low and 1 regular, otherwise
    // 4 is low and 0 regular. Of these, 2 is the one that switches the clock captions to the low
    // table.
    m_settings.m_nBusSpeedCode = low ? (fullLow ? 2 : 4) : (fullLow ? 1 : 0);
    m_controls.lowClockSpeed = low;
    updateCaptions();
    modified();
}

// Leaving infinite takes the number in the field if it lies between 2 and the board's maximum, and
// 2 otherwise: with a maximum of 255, a typed 300 is replaced by 2. A 0 must not be stored here,
// as it would mean infinite again.
void CSettingPageModel::ChooseLoopInfinite(bool infinite)
{
    SControls& c = m_controls;
    c.loopInfinite = infinite;
    c.loopNumberEnabled = c.exerciserEnabled && !infinite;
    if (infinite)
        m_settings.m_dwLoopCounter = 0;
    else if (c.loopNumber >= 2 && c.loopNumber <= c.loopMaximum)
        m_settings.m_dwLoopCounter = c.loopNumber;
    else {
        c.loopNumber = 2;
        m_settings.m_dwLoopCounter = 2;
    }
    modified();
}

// Keeps the number in the control without a check, since a half-typed number may be out of range;
// LeaveLoopNumber checks and stores it.
void CSettingPageModel::TypeLoopNumber(DWORD number)
{
    m_controls.loopNumber = number;
    modified();
}

// Returns nothing when the field may be left, or the message to show. A refused number stays in
// the field and the settings keep their last accepted count.
std::optional<CString> CSettingPageModel::LeaveLoopNumber()
{
    SControls& c = m_controls;
    if (c.loopInfinite)
        return std::nullopt;
    if (c.loopNumber < 2 || c.loopNumber > c.loopMaximum)
        return RangeMessage(2, c.loopMaximum);
    m_settings.m_dwLoopCounter = c.loopNumber;
    return std::nullopt;
}

void CSettingPageModel::ChooseRetryInfinite(ERetry retry, bool infinite)
{
    SControls& c = m_controls;
    // References pick the fields of one counter, so both retry counters follow the same steps
    // below.
    DWORD& stored = retry == retryNak ? m_settings.m_dwNakRetry : m_settings.m_dwErrorRetry;
    bool& shownInfinite = retry == retryNak ? c.nakInfinite : c.errorInfinite;
    DWORD& number = retry == retryNak ? c.nakNumber : c.errorNumber;
    bool& enabled = retry == retryNak ? c.nakNumberEnabled : c.errorNumberEnabled;
    if (infinite) {
        stored = 0;
    } else {
        // A counter that was infinite starts at a few retries.
        if (stored == 0)
            number = kNewRetryCount;
        // One more than the shown number, because 0 is taken by infinite: 0 retries are stored as
        // 1.
        stored = number + 1;
    }
    shownInfinite = infinite;
    enabled = c.exerciserEnabled && !infinite;
    modified();
}

void CSettingPageModel::TypeRetryNumber(ERetry retry, DWORD number)
{
    (retry == retryNak ? m_controls.nakNumber : m_controls.errorNumber) = number;
    modified();
}

// Unlike the loop count, 0 is a valid number here. A number above the limit returns the message
// and leaves the stored counter as it was.
std::optional<CString> CSettingPageModel::LeaveRetryNumber(ERetry retry)
{
    const bool infinite = retry == retryNak ? m_controls.nakInfinite : m_controls.errorInfinite;
    if (infinite)
        return std::nullopt;
    const DWORD number = retry == retryNak ? m_controls.nakNumber : m_controls.errorNumber;
    if (number > kMaxRetry)
        return RangeMessage(0, kMaxRetry);
    (retry == retryNak ? m_settings.m_dwNakRetry : m_settings.m_dwErrorRetry) = number + 1;
    return std::nullopt;
}

void CSettingPageModel::SetKeepAlive(bool on)
{
    m_controls.keepAlive = on;
    m_settings.m_bKeepAliveAtEnd = on ? 1 : 0;
    modified();
}

void CSettingPageModel::SetSecondPort(bool on)
{
    SControls& c = m_controls;
    c.secondPort = on;
    m_settings.m_bSecondPort = on ? 1 : 0;
    c.storeEnabled = c.secondPortEnabled && on;
    if (m_services.secondPortChanged) {
        const int size = m_services.secondPortChanged(on);
        // The service's answer is an upper limit for the sample count: with 1000 a count of 4000
        // drops to 1000 and 500 stays. An answer of 0 or less sets no limit, and switching the
        // port back does not restore a lowered count.
        if (size > 0 && m_settings.m_dwSampleCount > static_cast<DWORD>(size))
            m_settings.m_dwSampleCount = static_cast<DWORD>(size);
    }
    modified();
}

// The index refers to the list as showStore last built it. The chosen entry replaces the whole
// condition by a single event.
void CSettingPageModel::ChooseStore(int index)
{
    SControls& c = m_controls;
    if (index < 0 || static_cast<size_t>(index) >= c.store.size())
        return;
    c.storeSelection = index;
    m_settings.m_secondPortCondition.SetSingleEvent(c.store[static_cast<size_t>(index)].code);
    modified();
}

void CSettingPageModel::AdvanceTriggerMode(int bit)
{
    if (bit < 0 || bit > 1)
        return;
    DWORD& mode = m_settings.m_externalTriggerModes[static_cast<size_t>(bit)];
    mode = NextTriggerMode(mode);
    m_controls.triggerModes[static_cast<size_t>(bit)] = mode;
    modified();
}

// The control keeps everything typed while the settings take the first eight characters. Typing a
// ninth one changes nothing stored and so does not mark the project modified.
void CSettingPageModel::TypeOutputTrigger(const CString& text)
{
    const CString taken = OutputTriggerText(text);
    m_controls.outputTrigger = text;
    if (taken == m_settings.m_strCustomPattern)
        return;
    m_settings.m_strCustomPattern = taken;
    modified();
}

// Fills up to eight digits with zeros on the left: "101" becomes "00000101" and an empty field
// eight zeros. The project is marked modified if this changes the stored text.
void CSettingPageModel::LeaveOutputTrigger(const CString& text)
{
    CString digits = OutputTriggerText(text);
    while (digits.GetLength() < 8)
        digits.Insert(0, '0');
    if (digits != m_settings.m_strCustomPattern) {
        m_settings.m_strCustomPattern = digits;
        modified();
    }
    m_controls.outputTrigger = digits;
}

// Tells the service about the user's switch. The clearing in bringTestModeInLine, after a change
// of speed, does not call it.
void CSettingPageModel::SetTestMode(bool on)
{
    m_controls.testMode = on;
    m_settings.m_bHighSpeedTestMode = on ? 1 : 0;
    if (m_services.testModeChanged)
        m_services.testModeChanged(on);
    modified();
}

void CSettingPageModel::SetPartial(bool on)
{
    m_controls.partial = on;
    m_settings.m_bPartialPayload = on ? 1 : 0;
    modified();
}

void CSettingPageModel::ChoosePartialKind(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= PartialKinds().size())
        return;
    m_controls.partialKind = index;
    m_settings.m_dwPartialListIndex = PartialKinds()[static_cast<size_t>(index)].code;
    modified();
}

void CSettingPageModel::TypeAddress(const CString& text)
{
    m_controls.partialAddress = text;
    m_settings.m_strPartialAddress = text;
    modified();
}

// Typing stores the raw text and reports the change; the final form is made here, so the field is
// not rewritten under the user's hands. No second report is made.
void CSettingPageModel::LeaveAddress()
{
    const CString left = AddressLeft(m_settings.m_strPartialAddress);
    m_settings.m_strPartialAddress = left;
    m_controls.partialAddress = left;
}

void CSettingPageModel::TypeEndpoint(const CString& text)
{
    m_controls.partialEndpoint = text;
    m_settings.m_strPartialEndpoint = text;
    modified();
}

void CSettingPageModel::LeaveEndpoint()
{
    const CString left = EndpointLeft(m_settings.m_strPartialEndpoint);
    m_settings.m_strPartialEndpoint = left;
    m_controls.partialEndpoint = left;
}

// A text that is not a plain number is stored as 0, for the offset as well.
void CSettingPageModel::TypeByteCount(const CString& text)
{
    m_controls.partialByteCount = parseDecimal(text);
    m_settings.m_dwPartialByteCount = m_controls.partialByteCount;
    modified();
}

void CSettingPageModel::TypeOffset(const CString& text)
{
    m_controls.partialOffset = parseDecimal(text);
    m_settings.m_dwPartialOffset = m_controls.partialOffset;
    modified();
}

bool CSettingPageModel::ChooseDataBlockFile(const CString& path)
{
    // The path is taken as chosen: names differ by case on this system.
    if (path.IsEmpty() || !m_settings.LoadDataBlockFile(path))
        return false;
    m_settings.m_strDataBlockFile = path;
    m_controls.dataBlockFile = path;
    modified();
    return true;
}

} // namespace settingpage
