/*
 * Decides what an endpoint's controls offer, accept and allow, from the speed, transfer type,
 * direction and project kind passed in. One group filters the header's entry tables into list
 * choices, another checks typed numbers and returns the value to keep with a message, and
 * ControlStates combines its rules into one set of flags. Nothing is stored between calls; the
 * caller applies the results. Error lines are counted from the entry after "No Error", so
 * ErrorLines and the flag arrays share the same indices.
 */
#include "app/emulation/DevEmEndpointRules.h"

#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace devemendpoint {

namespace {

constexpr int kHighSpeed = 0;
constexpr int kLowSpeed = 2;

// The line of an error type in ErrorLines().
size_t ErrorLine(const char* text)
{
    for (size_t line = 0; line < kErrorLines; ++line)
        if (std::strcmp(kErrorTypes[line + 1].text, text) == 0)
            return line;
    return kErrorLines;
}

void DisableLine(SControls& controls, const char* text)
{
    const size_t line = ErrorLine(text);
    controls.errorEnabled[line] = false;
    controls.errorCleared[line] = true;
}

} // namespace

std::vector<SEntry> TransferTypeChoices(int speed)
{
    std::vector<SEntry> out;
    for (const SEntry& entry : kTransferTypes)
        if (entry.data != 0 && !(entry.data == kIsochronous && speed == kLowSpeed))
            out.push_back(entry);
    return out;
}

std::vector<SEntry> DirectionChoices()
{
    return {kDirections[1], kDirections[2]};
}

std::vector<SEntry> HandshakeChoices(int speed)
{
    std::vector<SEntry> out;
    for (const SEntry& entry : kHandshakes)
        if (speed == kHighSpeed || (entry.data != 32 && entry.data != 64))
            out.push_back(entry);
    return out;
}

std::vector<SEntry> ErrorLines()
{
    return {std::begin(kErrorTypes) + 1, std::end(kErrorTypes)};
}

std::vector<SEntry> ErrorTypeChoices()
{
    std::vector<SEntry> out;
    for (const SEntry& entry : kErrorTypes)
        if (entry.data != 64)
            out.push_back(entry);
    return out;
}

SRange ReplyTimeRange(int speed)
{
    if (speed == kHighSpeed)
        return {400, 2000};
    if (speed == kLowSpeed)
        return {6, 30};
    return {8, 30};
}

// A value too high also falls to the minimum: 50 at full speed becomes 8, not 30.
SChecked CheckReplyTime(int speed, long value)
{
    const SRange range = ReplyTimeRange(speed);
    if (value >= range.minimum && value <= range.maximum)
        return {value, {}};
    return {range.minimum, FormatString(kReplyTimeRange, static_cast<int>(range.minimum),
                                        static_cast<int>(range.maximum))};
}

// Unlike the reply time, this clamps to the nearer bound: 9 becomes 7 and 0 becomes 1.
SChecked CheckEndpointNumber(long value)
{
    if (value < kMinNumber)
        return {kMinNumber, kNumberRange};
    if (value > kMaxNumber)
        return {kMaxNumber, kNumberRange};
    return {value, {}};
}

SNumberEntry EnterEndpointNumber(const CString& text, int current, bool leaving,
                                 const std::function<bool(int)>& usedByAnother)
{
    SNumberEntry entry;
    entry.number = current;
    // Digits only make a number (a long run of them is above the range); an
    // emptied edit reads 0 when it is left.
    const std::string& digits = text.str();
    const bool numeric = !digits.empty() &&
                         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    long typed = 0;
    // More than nine digits count as 8, just above the range, without calling strtol, so a long
    // run cannot overflow. Leading zeros count as digits too.
    if (numeric)
        typed = digits.size() > 9 ? kMaxNumber + 1L : std::strtol(digits.c_str(), nullptr, 10);
    // Unfinished text such as "" or "9" returns with the current number and an empty shown, so
    // typing is not disturbed.
    if (!leaving && (!numeric || typed < kMinNumber || typed > kMaxNumber))
        return entry;
    if (leaving) {
        // Other text that is not a number, such as "abc", also reads as 0 here and is clamped to 1
        // with the range message.
        const SChecked checked = CheckEndpointNumber(numeric ? typed : 0);
        entry.outOfRange = !checked.message.IsEmpty();
        typed = checked.value;
    }
    const int number = static_cast<int>(typed);
    // Tested after clamping, so both messages can apply: with current 2, leaving "9" gives 7, and
    // if another endpoint has 7 the endpoint keeps 2. Its own number is never looked up.
    if (number != current && usedByAnother && usedByAnother(number)) {
        entry.addressUsed = true;
        entry.refused = number;
    } else {
        entry.number = number;
    }
    // An accepted number is not written back while the user types; the edit is rewritten on
    // leaving or after a refusal.
    if (leaving || entry.addressUsed)
        entry.shown = FormatString("%d", entry.number);
    return entry;
}

DWORD RatioForTransferType(DWORD type, DWORD ratio)
{
    return type == kIsochronous ? 1 : ratio;
}

// The rules run in order of rising priority: type and direction first, then speed, then project
// kind, where the later ones can only switch more off or override.
SControls ControlStates(DWORD type, bool in, int speed, int projectKind, bool loopBack, DWORD handshake)
{
    SControls c;
    c.errorEnabled.fill(true);
    c.errorCleared.fill(false);
    c.loopBack = !in;
    if (type == kIsochronous) {
        c.ratio = false;
        c.handshake = false;
        if (!in) {
            c.data = false;
            c.replyTime = false;
            // For an OUT endpoint the packet size matters just while Loop Back is on.
            c.packetSize = loopBack;
            c.errorEnabled.fill(false);
            c.errorCleared.fill(true);
        }
    } else {
        if (!in) {
            c.packetSize = loopBack;
            c.data = false;
            for (const char* text : {"Bit Stuff", "CRC", "Toggle"})
                DisableLine(c, text);
        } else {
            c.loopBackUnchecked = true;
        }
        c.ratio = handshake == kAutoResponse;
    }
    // Adds to the lines already disabled: a high-speed bulk OUT endpoint loses "Bit Stuff", "CRC",
    // "Toggle", "Synch " and "Loss Of Activity". Disabling a line twice changes nothing.
    if (speed == kHighSpeed)
        for (const char* text : {"Synch ", "Bit Stuff", "Loss Of Activity"})
            DisableLine(c, text);
    // Has to come last, since it overrides the flags set above. errorCleared is left as it was, so
    // this kind disables every error line without clearing more of them.
    if (projectKind == 2) {
        c.advanced = true;
        c.data = c.packetSize = c.bufferSize = c.ratio = c.replyTime = c.handshake = false;
        c.loopBack = false;
        c.errorGroup = false;
        c.errorEnabled.fill(false);
    }
    return c;
}

std::vector<SDataChoice> DataChoices(const CDataBlockList* blocks)
{
    std::vector<SDataChoice> out;
    if (!blocks)
        return out;
    for (int i = 0; i < blocks->GetSize(); ++i)
        if (const CDataBlock* block = blocks->GetAt(i); block && !block->HasDontCare())
            out.push_back({blocks->GetBlockName(i), i});
    return out;
}

} // namespace devemendpoint
