// The endpoint pane's rules, without a display: the entries its lists
// offer for a device's speed, which of its controls are usable for an
// endpoint's transfer type, direction, Loop Back and handshake in a project
// kind, the reply-time range of a speed, the endpoint-number range and the
// data blocks an endpoint may answer with. The pane (app/emulation/ui)
// applies them to its controls.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <vector>

class CDataBlockList;

namespace devemendpoint {

// A list entry: its text and the value the endpoint stores.
struct SEntry
{
    const char* text;
    DWORD data;
};

inline constexpr SEntry kTransferTypes[] = {{"Control", 0}, {"Isochronous", 1}, {"Bulk", 2}, {"Interrupt", 3}};
inline constexpr SEntry kDirections[] = {{"Disabled", 0}, {"Out", 1}, {"In", 2}, {"Bi-directional", 3}};
inline constexpr SEntry kHandshakes[] = {{"Auto Response", 1}, {"No Response", 2}, {"NYet", 32}, {"Stall", 16},
                                         {"Nak", 8},            {"Ack", 4},         {"Err", 64}};
inline constexpr SEntry kErrorTypes[] = {{"No Error", 0},       {"Synch ", 2},     {"PID Error", 4},
                                         {"Invalid PID", 8},    {"Bit Stuff", 16}, {"CRC", 32},
                                         {"EOP Length", 64},    {"Packet Length", 128}, {"Toggle", 256},
                                         {"Time Out", 512},     {"Babble", 1024},  {"Loss Of Activity", 2048}};
inline constexpr DWORD kIsochronous = 1;
inline constexpr DWORD kAutoResponse = 1;
// The error-types list holds every error type but "No Error".
inline constexpr size_t kErrorLines = std::size(kErrorTypes) - 1;

inline constexpr const char* kNumberRange = "Please enter value between 1 to 7 for Endpoint Address";
inline constexpr const char* kReplyTimeRange = "Please enter value between %d to %d for Endpoint Reply Time";
inline constexpr const char* kAddressUsed = "Endpoint Address %s is already defined in this configuration.";
inline constexpr int kMinNumber = 1;
inline constexpr int kMaxNumber = 7;
// What the advanced kind appends to the labels of the settings it leaves
// to its supported commands.
inline constexpr const char* kUnusedMark = "\t -----";
inline constexpr const char* kUnusedReplyTimeLabel = "Reply Time\t-----";

// The transfer types offered (never "Control"; no "Isochronous" for a
// low-speed device), the directions ("Out", "In") and the handshakes
// ("NYet" and "Err" only for a high-speed device). speed: 0 high, 1 full,
// 2 low.
std::vector<SEntry> TransferTypeChoices(int speed);
std::vector<SEntry> DirectionChoices();
std::vector<SEntry> HandshakeChoices(int speed);
// The error-types list's lines: every error type but "No Error".
std::vector<SEntry> ErrorLines();
// The Error Type list: every error type but "EOP Length".
std::vector<SEntry> ErrorTypeChoices();

// The reply time's range in bit times by speed: 400 to 2000 high, 8 to 30
// full, 6 to 30 low.
struct SRange
{
    long minimum;
    long maximum;
};
SRange ReplyTimeRange(int speed);

// A value checked when its edit loses the focus: the value kept and the
// message the user is shown (empty when the value stands).
struct SChecked
{
    long value;
    CString message;
};
// The reply time outside its speed's range becomes the minimum.
SChecked CheckReplyTime(int speed, long value);
// An endpoint number outside 1 to 7 becomes 1 (below) or 7 (above).
SChecked CheckEndpointNumber(long value);

// The endpoint number edit's text taken in: while the user types
// (leaving false), and when the edit loses the focus. An endpoint only ever
// holds a number from 1 to 7 that no other endpoint of its configuration
// has in its direction: while typing, any other text waits in the edit;
// leaving it, a number outside the range is clamped (the range message)
// and then taken on the same terms. A number another endpoint has is
// refused (the address message) and the endpoint keeps its own, which the
// edit shows again.
struct SNumberEntry
{
    // What the endpoint holds afterwards.
    int number = kMinNumber;
    // The edit's text afterwards; empty: the edit keeps what it shows.
    CString shown;
    // kNumberRange is shown.
    bool outOfRange = false;
    // kAddressUsed is shown for `refused`.
    bool addressUsed = false;
    int refused = 0;
};
// usedByAnother: whether another endpoint of the configuration has a
// number in the endpoint's direction.
SNumberEntry EnterEndpointNumber(const CString& text, int current, bool leaving,
                                 const std::function<bool(int)>& usedByAnother);
// The ratio a transfer type takes when it is chosen: an isochronous
// endpoint has no handshake to count, so its ratio is 1; the others keep
// theirs.
DWORD RatioForTransferType(DWORD type, DWORD ratio);

// What the pane's controls allow for an endpoint.
struct SControls
{
    bool ratio = true;
    bool data = true;
    bool packetSize = true;
    bool bufferSize = true;
    bool replyTime = true;
    bool handshake = true;
    bool loopBack = true;
    // Loop Back is shown unchecked (an IN endpoint loops nothing back).
    bool loopBackUnchecked = false;
    bool errorGroup = true;
    // By line of ErrorLines(): usable, and shown unchecked (and cleared
    // in the endpoint).
    std::array<bool, kErrorLines> errorEnabled{};
    std::array<bool, kErrorLines> errorCleared{};
    // The advanced kind: its supported commands answer; the pane keeps
    // number, type, direction and class descriptor only.
    bool advanced = false;
};
// projectKind: 0 easy, 1 OTG dual-role, 2 advanced.
SControls ControlStates(DWORD type, bool in, int speed, int projectKind, bool loopBack, DWORD handshake);

// The data blocks an endpoint may answer with: those without don't-care
// bits, as (name, index in the list).
struct SDataChoice
{
    CString name;
    int index;
};
std::vector<SDataChoice> DataChoices(const CDataBlockList* blocks);

} // namespace devemendpoint
