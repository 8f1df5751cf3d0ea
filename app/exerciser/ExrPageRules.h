// What the easy exerciser program page decides, without a window: its
// vocabularies (requests, selectors, hub features, endpoint types, speeds)
// as data, which fields each command shows, the command made from what the
// user entered (and the refusals for a scanned device whose descriptors are
// incomplete), the row texts of a loaded command, the loop markers, the
// field filters, the start-mode rules and the widths of the printed columns.
//
// The page (CAnalExrPage) shows what is decided here.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <optional>
#include <vector>

class CDataBlockList;
class CExrCommand;
class CUSBDesAlt;
class CUSBDesCfg;
class CUSBDesInt;
class CUSBDev;
class CUSBDevScanner;

namespace exrpage {

struct SNamedCode
{
    const char* name;
    int code;
};
using Vocabulary = std::vector<SNamedCode>;

const Vocabulary& StandardRequests();
const Vocabulary& HubRequests();
const Vocabulary& DataTransfers();
const Vocabulary& HubFeatures();
const Vocabulary& SetPortSelectors();
// Holds the change bits 16 to 20 under the names of 0 to 4: entries are
// told apart by code.
const Vocabulary& ClearPortSelectors();
const Vocabulary& EndpointTypes();
const Vocabulary& DescriptorTypes();
// "High" 0, "Full" 1, "Low" 2; without "High" when the list's speed is not
// high.
Vocabulary Speeds(bool withHigh);

// The name of the first entry with the code; nullptr when none has it.
const char* NameOf(const Vocabulary& vocabulary, int code);

inline constexpr const char* kUserDefined = "User Def.";
inline constexpr const char* kNoLoop = "-------";
inline constexpr const char* kTextDeleteOne = "Do you want to delete the command?";
inline constexpr const char* kTextDeleteAll = "Do you want to delete all commands?";
inline constexpr const char* kDeleteCaption = "Delete Alert";
inline constexpr const char* kTextListFull = "The program holds 255 commands; no more can be added.";

// --- the fields a command shows ---------------------------------------------------------

enum EField : unsigned
{
    FieldSelector = 1,
    FieldPort = 2,
    FieldAddress = 4,
    FieldCfgVal = 8,
    FieldDescriptorType = 16,
    FieldData = 32
};
struct SCommandFields
{
    unsigned fields = 0;
    // The Selector's entries; nullptr without a Selector.
    const Vocabulary* selectors = nullptr;
};
SCommandFields FieldsFor(int request);

// The "Endpnt Type" entries of a user-defined device: Control and Interrupt
// for a hub, else the four types.
Vocabulary UserEndpointEntries(bool hub);
// The entries of a scanned device: one per endpoint of the alternate
// setting in descriptor order (its transfer type), then Control.
Vocabulary ScannedEndpointEntries(const CUSBDesAlt& alternate);
// The "Command" entries for an endpoint entry's code: the standard requests
// (and the hub requests for a hub) on control; IN and OUT on a data
// endpoint of a user-defined device; only the endpoint's direction for a
// scanned one (scannedIn set).
Vocabulary CommandEntries(int endpointType, bool hub, std::optional<bool> scannedIn);

// --- a scanned device's chain -----------------------------------------------------------

struct SDeviceChain
{
    CUSBDev* device = nullptr;
    CUSBDesCfg* configuration = nullptr;
    CUSBDesInt* interface = nullptr;
    CUSBDesAlt* alternate = nullptr;
};
enum class EChainFault
{
    None,
    Device,
    Configuration,
    Interface,
    Alternate
};
// The device of the address, its configuration 0, that configuration's
// interface 0 and its alternate setting 0; the first missing link.
EChainFault FindChain(const CUSBDevScanner& scanner, BYTE address, SDeviceChain& chain);
// What the user is told when a command cannot be added for the device.
const char* ChainFaultText(EChainFault fault);

// --- the command from the fields --------------------------------------------------------

struct SPageEntry
{
    // "Attached Dev.": User Def., or a scanned device's address.
    bool userDefined = true;
    BYTE scannedAddress = 0;
    // The user-defined device.
    CString devAddr = "00";
    CString endpoint = "0000";
    int speed = 1;
    bool hub = false;
    // The "Endpnt Type" entry: its code and its position in the list.
    int endpointType = 0;
    int endpointEntry = 0;
    int request = 0x8006;
    int selector = 0;
    CString port = "1";
    CString newAddress = "00";
    CString cfgVal = "00";
    int descriptorType = 1;
    // The "Data" field: a data block's index when its entry is chosen, else
    // the typed hexadecimal text.
    int dataBlock = -1;
    CString dataText;
    // The page's bus speed code.
    BYTE busSpeed = 1;
};

// Hexadecimal text as bytes: an odd count of digits gets a leading zero,
// other characters count as digit 0 in their place.
std::vector<BYTE> HexBytes(const CString& text);
// The decimal port; 0 for text that is no number, kept to a byte.
BYTE PortNumber(const CString& text);

// The command the fields make; false (refusal set) for a scanned device
// whose chain is incomplete.
bool MakeCommand(const SPageEntry& entry, const CUSBDevScanner* scanner, CExrCommand& command, CString& refusal);

// --- rows ---------------------------------------------------------------------------------

enum ELoopState : int
{
    LoopNone = 0,
    LoopStart = 1,
    LoopEnd = 2,
    LoopRepeat = 3
};
const char* LoopText(int state);
int LoopStateOf(const CExrCommand& command);
// The state a click on the Loop cell gives, and the flags it sets.
int NextLoopState(int state);
void ApplyLoopState(CExrCommand& command, int state);

struct SRowTexts
{
    int loopState = LoopNone;
    std::array<CString, 6> cells;
};
// The row of a command as a loaded list shows it.
SRowTexts RowTexts(const CExrCommand& command, const CUSBDevScanner* scanner, const CDataBlockList* blocks);
// The "Attached Dev." text of a scanned device.
CString DeviceText(const CUSBDev& device);

inline constexpr std::array<const char*, 6> kColumnTitles{"Loop", "Device Name", "Endpoint", "Command", "Selector",
                                                          "Data"};
inline constexpr std::array<int, 6> kColumnPixels{42, 100, 85, 120, 110, 128};

// --- field filters ------------------------------------------------------------------------

// Hexadecimal text kept to its low bits, written back with digits digits.
CString FilterHex(const CString& text, int bits, int digits);
// Binary text kept to digits bits.
CString FilterBinary(const CString& text, int digits);

// --- start mode ---------------------------------------------------------------------------

struct SStartInput
{
    bool fixedSpeedBoard = false;
    // The application's analyzer speed setting (fixed-speed boards).
    BYTE appAnalyzerSpeed = 1;
    // The project's analyzer speed: 0 high, 1 full or low, 2 low, 3 auto.
    BYTE projectSpeed = 1;
    // The last project speed the check saw.
    std::optional<BYTE> lastSeen;
    // The page's bus speed code now.
    BYTE busSpeed = 3;
    // The speed a probe run reports (asked only when needed).
    BYTE detectedSpeed = 1;
};
struct SStartResult
{
    bool enabled = true;
    // Set: the list's start mode is forced to it.
    std::optional<DWORD> forcedMode;
    // Set: the page's bus speed code and the list's speed become it.
    std::optional<BYTE> busSpeed;
    std::optional<BYTE> lastSeen;
    // Whether the probe's speed was asked for.
    bool probed = false;
};
SStartResult CheckStartMode(const SStartInput& input);

// After a device search: the radios by the scanned bus speed on a board
// that is not a fixed-speed one (types 2 and 3); nothing on others.
struct SScannedStart
{
    bool ruled = false;
    bool enabled = true;
    DWORD mode = 0;
};
SScannedStart StartAfterScan(int boardType, BYTE scannedSpeed);

// --- printing -----------------------------------------------------------------------------

// The widths of the six printed columns in characters: the longest text of
// each, title included.
std::array<int, 6> PrintColumnWidths(const std::vector<std::array<CString, 6>>& rows);
// Rows per printed page for a drawing height and row height, at least 1.
int PrintRowsPerPage(int height, int rowHeight);
int PrintPageCount(int rows, int rowsPerPage);

} // namespace exrpage
