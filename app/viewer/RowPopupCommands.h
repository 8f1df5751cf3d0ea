// The row window's popup commands: their ids and texts as one table, a menu
// model that the popups are built in and prepared on without a display,
// and the rules that enable, check or remove popup items before a popup is
// shown (filtering, view configuration, header mode, cell format, idle
// time, decoded-field format, data stage insertion).
//
// The command ids are the suite's own; a wx menu cannot carry ids above
// 32767, so the menus built for the toolkit map them through
// CCommandIdMap to ids from the toolkit's allocator and back.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class wxMenu;

namespace rowmenus {

// --- commands ----------------------------------------------------------------------------

enum ECommand : int
{
    kStartLoop = 32773,
    kEndLoop = 32774,
    kBookmarks = 32775,
    kBitWidth = 33030,
    kDelete = 33029,
    kExpandAllSplits = 33122,
    kExpandAllTransactions = 33123,
    kViewFullScreen = 33125,
    kSetting = 33126,
    kSearch = 33127,
    kNextSearch = 33128,
    kPreviousSearch = 33129,
    kShowTransactions = 33130,
    kShowSplits = 33131,
    kSearchForBookmark = 33133,
    kCheckDataToggles = 33145,
    kExpandAllDataFields = 33147,
    kSmpNotes = 33161,
    kShowWave = 33167,
    kImportProgram = 33178,
    kExpandAllTransfers = 33179,
    kShowTransfers = 33180,
    kRetry = 33191,
    kHasEOP = 33192,
    kSaveAsText = 33195,
    kCopy = 33196,
    kCut = 33197,
    kPaste = 33198,
    kCopyData = 33199,
    kHasBitStuff = 33201,
    kStatisticalReport = 33203,
    kDataReport = 33204,
    kViewerDataReport = 33231,
    kAllNakedTransactions = 33411,
    kFilteringDialog = 33412,
    kPort1 = 33413,
    kPort2 = 33414,
    kAllKeepAlives = 33415,
    kAllSofs = 33416,
    kColor = 33417,
    kFormatBinary = 33419,
    kFormatHex = 33420,
    kFormatDecimal = 33421,
    kFormatAscii = 33422,
    kExpandAllInterpretData = 33423,
    kFormatBit = 33433,
    kFormatTime = 33434,
    kShowHeader = 33506,
    kFilterIdleTime = 33515,
    kIdleColor = 33516,
    kIdleFormatBit = 33518,
    kIdleFormatTime = 33519,
    kShowAllHeaders = 33521,
    kHideAllHeaders = 33522,
    kHideRepeatedHeaders = 33523,
    kFieldFormatBinary = 33531,
    kFieldFormatHex = 33532,
    kFieldFormatDecimal = 33533,
    kFieldFormatAscii = 33534,
    kFieldFormatUnicode = 33562,
    kBitOrderMsb = 33569,
    kBitOrderLsb = 33570,
    kBitOrderAllMsb = 33571,
    kBitOrderAllLsb = 33572,
    kByteOrderMsb = 33602,
    kByteOrderLsb = 33603,
    kInsertDataStage = 33607,
    kUseDataBlock = 33611,
    kIgnoreDataBlock = 33612,
    kAdvancedRefresh = 33613,
    kCorrectData0 = 33638,
    kCorrectData1 = 33639,
    kCorrectFirstData = 33640,
    kAutoToggle = 33681,
    kManualToggle = 33682,
    kEditCopy = 57634,
    // The device and endpoint filter items: 34132 + 17 x address + endpoint
    // (endpoint 16: all endpoints of the address).
    kFirstEndpointFilter = 34132,
    kLastEndpointFilter = 36307
};

// One row of the command table.
struct SCommand
{
    int id;
    const char* text;  // the item's text in its popup
};

// Every command of the popups with its text; one row each.
const std::vector<SCommand>& CommandTable();
// The text of a command; nullptr for an id outside the table.
const char* CommandText(int id);

// The endpoint filter item's id, and the address and endpoint of an id
// (endpoint 16: all endpoints); nothing outside the range.
int EndpointFilterId(int address, int endpoint);
std::optional<std::pair<int, int>> EndpointOfFilterId(int id);

// --- the menu model -----------------------------------------------------------------------

struct SMenuItem
{
    int id = 0;            // the command; 0 for a separator or a popup
    CString text;          // empty for a separator
    std::vector<SMenuItem> children;  // the items of a popup
    bool popup = false;
    bool enabled = true;
    bool checked = false;
    bool radio = false;        // checked as a radio mark
    bool partialMark = false;  // the partial-filter check image

    bool IsSeparator() const { return !popup && id == 0; }
};

SMenuItem Item(int id, const char* text = nullptr);
SMenuItem Separator();
SMenuItem Popup(const char* text, std::vector<SMenuItem> children);

class CMenuModel
{
public:
    CMenuModel() = default;
    explicit CMenuModel(std::vector<SMenuItem> items) : m_items(std::move(items)) {}

    std::vector<SMenuItem>& Items() { return m_items; }
    const std::vector<SMenuItem>& Items() const { return m_items; }

    // The item of a command anywhere in the tree; nullptr.
    SMenuItem* Find(int id);
    const SMenuItem* Find(int id) const;
    // The popup whose text is given anywhere in the tree; nullptr.
    SMenuItem* FindPopup(const char* text);
    // The position of the item whose text equals text among items; -1.
    static int FindItemByText(const std::vector<SMenuItem>& items, const char* text);

    void Enable(int id, bool enabled);
    void Check(int id, bool checked);
    // Checks one item of a group as a radio mark and clears the others.
    void CheckRadio(std::initializer_list<int> group, int id);
    // Removes the items of a command wherever they are.
    void Remove(int id);
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;

private:
    std::vector<SMenuItem> m_items;
};

// Grays a popup and everything in it.
void GrayPopup(SMenuItem& popup);

// --- menu states ---------------------------------------------------------------------------

// What the Filtering submenu shows.
struct SFilteringState
{
    bool filteringOn = true;
    bool port1Traffic = false;
    bool port2Traffic = false;
    bool port1Hidden = false;
    bool port2Hidden = false;
    bool otherKindPresent = false;   // items that NAK
    bool nakHidden = false;
    bool keepAlivePresent = false;
    bool keepAliveHidden = false;
    bool sofPresent = false;
    bool sofHidden = false;
    struct SDevice
    {
        int address = 0;
        std::vector<int> endpoints;       // present, ascending
        std::vector<int> hiddenEndpoints;
        bool wholeDeviceHidden = false;
    };
    std::vector<SDevice> devices;        // present, ascending by address
};
void PrepareFilteringMenu(SMenuItem& filtering, const SFilteringState& state);

struct SViewConfigurationState
{
    bool notHighSpeed = false;
    BYTE expandFlags = 0;   // 0x40 splits, 0x20 transactions, 0x08 interpreted data, 0x10 data fields, 0x80 transfers
    int levelMask = 15;
    bool fullScreen = false;
    int headerMode = 0;     // 0 show all, 1 hide all, 2 hide repeated
};
void PrepareViewConfigurationMenu(CMenuModel& menu, const SViewConfigurationState& state);
void CheckHeaderModeItems(CMenuModel& menu, int headerMode);

struct SCellFormatState
{
    int viewerKind = 100;
    int cellId = 0;
    int cellFormat = 0;    // 0 decimal, 2/3 hex, 4/5 binary, 7 ASCII; 1 and 6: no choice
    int currentLevel = 15;
    bool timeInBits = false;
};
void PrepareFormatMenu(CMenuModel& menu, const SCellFormatState& state);

struct SIdleTimeState
{
    bool idleFiltered = false;
    bool timeInBits = false;
};
void PrepareIdleTimeMenu(CMenuModel& menu, const SIdleTimeState& state);

struct SFieldFormatState
{
    int format = -1;
    bool hasByteOrder = false;
    int byteOrder = 1;    // 1 most significant byte first
};
void PrepareFieldFormatMenu(CMenuModel& menu, const SFieldFormatState& state);

// The insert-data-stage item of the program editor's cell menu.
struct SDataStageState
{
    bool packetLevel = false;
    bool transferExists = false;
    int transferKind = 0;
    bool namesTransaction = false;
    bool namesSplit = false;
    int splitIndex = -1;
};
void PrepareInsertDataStageItem(CMenuModel& menu, const SDataStageState& state);

// --- building for the toolkit -------------------------------------------------------------

// The suite's command ids and the toolkit's menu ids, both ways; toolkit ids
// come from its allocator and are kept for the map's life.
class CCommandIdMap
{
public:
    CCommandIdMap() = default;
    ~CCommandIdMap();
    CCommandIdMap(const CCommandIdMap&) = delete;
    CCommandIdMap& operator=(const CCommandIdMap&) = delete;

    int ToWx(int command);
    // The command of a toolkit id; -1 when it is not one of ours.
    int ToCommand(int wxId) const;

private:
    std::map<int, int> m_toWx;
    std::map<int, int> m_toCommand;
};

// A toolkit menu of the model (owned by the caller).
wxMenu* BuildWxMenu(const CMenuModel& model, CCommandIdMap& ids);

} // namespace rowmenus
