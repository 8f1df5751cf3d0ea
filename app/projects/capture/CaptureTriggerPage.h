// The rules of the easy capture project's "Data Capture and Trigger" page,
// below its window: which rows the trigger, filter, data-type and condition
// boxes offer, what each choice shows, hides, enables and stores, the
// refusals and their messages, and the value fields' checks. The page
// edits the project's CAnalCapSettings in place and marks the document
// modified through the callback it is given; the window mirrors the state
// kept here (rows, selections, controls shown, enabled and checked) into
// its controls after each event.
//
// Also here: the choices of the "Advanced Trigger setting" dialog and the
// states of the "Transaction Window" dialog.
#pragma once

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/CaptureVocabulary.h"
#include "platform/CString.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace capturepage {

// Control ids of the page.
enum : int
{
    idTriggerList = 1052,
    idManual = 2466,
    idAddressFrame = 3069,
    idTrigAddrLabel = 2783,
    idTrigAddr = 1187,
    idTrigAddrBase = 3116,
    idTrigEpLabel = 2784,
    idTrigEp = 1189,
    idTrigEpBase = 3117,
    idMultiAddr = 1011,
    idMultiAddrBase = 3118,
    idMultiEp = 1012,
    idMultiEpBase = 3120,
    idAdvanced = 3158,
    idModeFrame = 3151,
    idPacket = 3160,
    idPattern = 3149,
    idLength = 3150,
    idMultiple = 3159,
    idTypeLabel = 2782,
    idTypeBox = 1061,
    idPatternLabel = 3152,
    idPatternBox = 1194,
    idPatternBase = 3113,
    idLengthFrame = 3070,
    idConditionLabel = 3153,
    idConditionBox = 3154,
    idLengthLabel = 3155,
    idLengthField = 3156,
    idBytesLabel = 3157,
    idVBusLabel = 3101,
    idVBusField = 3102,
    idCurrentLabel = 3103,
    idCurrentField = 3104,
    idHighGroup = 3068,
    idHighDPlusLabel = 3013,
    idHighDPlus = 1009,
    idHighDMinusLabel = 2787,
    idHighDMinus = 1010,
    idFullGroup = 3067,
    idFullDPlusLabel = 3012,
    idFullDPlus = 1006,
    idFullDMinusLabel = 2785,
    idFullDMinus = 1007,
    idRcvLabel = 2786,
    idRcv = 1008,
    idTransactionsGroup = 3241,
    idExcludeNak = 1250,
    idExcludeNyet = 2632,
    idEventsGroup = 3242,
    idExcludeKeepAlive = 2780,
    idExcludeSof = 2540,
    idCustomCapture = 3169,
    idCustomExclude = 3170,
    idCustomSof = 2541,
    idCustomKeepAlive = 2781,
    idCustomFrame = 3171,
    idGenerate = 2543
};

// The three filter rows' controls, row by row.
inline constexpr int kFilterFrame[3] = {3245, 3172, 3243};
inline constexpr int kFilterBox[3] = {1055, 1054, 1053};
inline constexpr int kFilterAddrLabel[3] = {3173, 3239, 3240};
inline constexpr int kFilterAddr[3] = {1000, 1002, 1004};
inline constexpr int kFilterAddrBase[3] = {3110, 3111, 3112};
inline constexpr int kFilterEpLabel[3] = {3244, 1021, 1063};
inline constexpr int kFilterEp[3] = {1001, 1003, 1005};
inline constexpr int kFilterEpBase[3] = {3119, 3115, 3114};

// Messages, exactly as shown.
inline constexpr const char* kTextCustomTrig = "Selected trig item can't be used by capturing Custom Transaction.";
inline constexpr const char* kTextSpeedMismatch =
    "The selected item's speed is not match with selected trig item\n or other data capture selections.";
inline constexpr const char* kTextCaptureGap = "This selection may cause certain Packets/Events not to be captured ";
inline constexpr const char* kTextExternal = "Select appropriate Mask value in Settings page.";
inline constexpr const char* kTitleInformation = "Information";
inline constexpr const char* kTextNyetOverKeepAlive =
    "Cannot filter out both Nyet Transactions and Keep-Alive at same time.\nChoosing this option will cause to "
    "deselect the Exclude Keep-Alive option.";
inline constexpr const char* kTextKeepAliveOverNyet =
    "Cannot filter out both Nyet Transactions and Keep-Alive at same time.\nChoosing this option will cause to "
    "deselect the Exclude Nyets option.";
inline constexpr const char* kTextBlockTooLarge = "Data block is too large, maximum allowable data block is 2K bytes.";
inline constexpr const char* kTextLargeBlock = "Large Data Block! Only first %d bytes will be considered.";
inline constexpr const char* kTextPatternTooLong = "Maximum length of data is %d bytes.";
inline constexpr const char* kTextLengthTooLarge = "Maximum valid length is %d bytes.";
inline constexpr const char* kTextVBusRange = "Please enter value between 0.1 and 7.5 for VBus measurement value.";
inline constexpr const char* kTextCurrentRange = "Please enter value between %.2f and %.2f for Operating Current value.";

inline constexpr int kMaxPacketBlockBytes = 2048;
inline constexpr int kMaxPatternBytes = 8;
inline constexpr int kMaxPayloadLength = 4096;

// The caption of a base button for a display base: "(Bin)" for 4 and 5,
// "(ASCII)" for 8, "(Hex)" otherwise.
const char* BaseCaption(int base);

// What the page asks of its window.
struct IPrompts
{
    virtual ~IPrompts() = default;
    // A message box with OK; info: the information icon; title: nullptr
    // for the program's own.
    virtual void Message(const CString& text, bool info, const char* title = nullptr) = 0;
    // OK (true) or Cancel.
    virtual bool AskOkCancel(const CString& text) = 0;
    // Runs the Advanced Trigger dialog on the settings; true on OK.
    virtual bool RunAdvancedTrigger(CAnalCapSettings& settings) = 0;
};

struct SControl
{
    bool shown = true;
    bool enabled = true;
    bool checked = false;
};

struct SBox
{
    std::vector<capturevocab::SChoice> rows;
    int sel = -1;
    // The selected row's code; -1 without a selection.
    int Code() const { return sel >= 0 && sel < static_cast<int>(rows.size()) ? rows[sel].code : -1; }
    int Find(int code) const;
};

} // namespace capturepage

class CCaptureTriggerPage
{
public:
    // multiSpeed: the board measures both speed classes (not a fixed-speed
    // board). modified: marks the document modified.
    CCaptureTriggerPage(CAnalCapSettings& settings, bool multiSpeed, capturepage::IPrompts& prompts,
                        std::function<void()> modified);

    // --- life ----------------------------------------------------------------------
    void Init();
    // The page becomes the active one: rebuilds the trigger list.
    void Activate();
    void RefreshTriggerList();

    // --- state for the window --------------------------------------------------------
    const capturepage::SControl& Control(int id) const;
    bool Shown(int id) const { return Control(id).shown; }
    bool Enabled(int id) const { return Control(id).enabled; }
    bool Checked(int id) const { return Control(id).checked; }
    const capturepage::SBox& TriggerBox() const { return m_trigger; }
    const capturepage::SBox& FilterBox(int row) const { return m_filters[row]; }
    const capturepage::SBox& TypeBox() const { return m_type; }
    const capturepage::SBox& ConditionBox() const { return m_condition; }
    CAnalCapSettings& Settings() { return m_s; }
    bool IsMultiSpeed() const { return m_multiSpeed; }
    // The data-pattern and bus-error (SE1) trigger flags the page sets.
    bool DataPatternTrigger() const { return m_bDataPatternTrigger; }
    bool BusErrorTrigger() const { return m_bBusErrorTrigger; }
    // The texts the VBus and current fields show when their trigger is chosen.
    CString VBusText() const;
    CString CurrentText() const;

    // --- choices ---------------------------------------------------------------------
    void ChooseTrigger(int row);
    void ChooseFilter(int filterRow, int row);
    void ChooseDataType(int row);
    void ChooseCondition(int row);
    void ClickExclude(int id, bool checked);
    void ClickCustomCapture();
    void ClickCustomExclude();
    void ClickCustomFlag(int id, bool checked);
    void ClickPacket();
    void ClickPattern();
    void ClickLength();
    void ClickMultipleTransaction(bool checked);
    void ClickAdvancedTrigger();

    // --- value fields ------------------------------------------------------------------
    // Address (isEndpoint false) or endpoint field of the trigger (row 0)
    // or of filter row 1 to 3, with the field's value as bits.
    void EditAddress(int row, bool isEndpoint, const CString& bits);
    void LeaveAddress(int row, bool isEndpoint, const CString& bits);
    void ToggleAddressBase(int row, bool isEndpoint);
    void EditMultipleField(bool isEndpoint, const CString& bits);
    void ToggleMultipleBase(bool isEndpoint);
    void TogglePatternBase();
    // A data block's row chosen in the pattern box; FALSE when refused
    // (the window selects the stored block's row again).
    bool ChooseDataBlock(int index);
    // Reads the settings' data-block file again; false when it cannot be
    // read (the blocks stay as they were). Either way the stored block
    // becomes the first one, or none (-1) when there are no blocks.
    bool ReloadDataBlocks();
    // The pattern box's rows: "[" + name + "]" for each data block.
    std::vector<CString> DataBlockRows() const;
    // Typing in the pattern box: bits is the box's value. Returns the
    // number of characters (in the box's base) the text is to be cut to
    // when the pattern is over 8 bytes in pattern mode; the window cuts it
    // and hands the new value to PatternCut.
    std::optional<int> TypePattern(const CString& bits);
    void PatternCut(const CString& bits);
    void EditLength(int value);
    // Returns the field's text after leaving it.
    CString LeaveLength(const CString& text);
    // Typing in the VBus or current field: before is the text before the
    // change, text after it. Returns the text the field shows.
    CString EditVBus(const CString& before, const CString& text);
    CString LeaveVBus(const CString& text);
    CString EditCurrent(const CString& before, const CString& text);
    CString LeaveCurrent(const CString& text);
    // field: 0 to 2 the full/low-speed D+, D-, RCV, 3 and 4 the high-speed
    // D+, D-. Returns the text shown.
    CString LeaveTimingPattern(int field, const CString& text);

    // The speed class under auto speed on a multi-speed board.
    int TriggerClass() const { return m_triggerClass; }
    int FilterClass(int row) const { return m_filterClass[row]; }

private:
    capturepage::SControl& ctl(int id) { return m_controls[id]; }
    void show(std::initializer_list<int> ids, bool on);
    void enable(std::initializer_list<int> ids, bool on);
    void check(int id, bool on) { ctl(id).checked = on; }
    void setModified() { if (m_modified) m_modified(); }
    bool speedChecks() const;
    int speed() const { return m_s.GetAnalyzerSpeed(); }

    void onTriggerChoice();
    void selectByCode(int boxId, int code);
    capturepage::SBox* boxOf(int boxId);
    void showTriggerDetails();
    void showTimingPatterns(bool on);
    void enableTriggerFields(bool on);
    void applyTriggerAddressRule();
    void updateAddressFields();
    void enableFilterRow(int row, bool flag);
    void updateExclusionBoxes();
    void enableExclusionBoxes(bool enable);
    void showCustomTransaction();
    void showFilterRows(bool on);
    void showMultipleFields(bool on);
    int filterSpeedClass(int row) const;
    bool isFilterSpeedAllowed(int row, int cls) const;
    void resetFilterForTriggerSpeed(int row);
    void captureGapWarning();

    CAnalCapSettings& m_s;
    bool m_multiSpeed;
    capturepage::IPrompts& m_prompts;
    std::function<void()> m_modified;
    std::map<int, capturepage::SControl> m_controls;
    capturepage::SBox m_trigger, m_type, m_condition;
    std::array<capturepage::SBox, 3> m_filters;
    int m_triggerClass = 255;
    std::array<int, 3> m_filterClass{255, 255, 255};
    bool m_bGapWarning = true;
    bool m_bExternalInfo = false;
    bool m_bRefreshing = false;
    bool m_bDataPatternTrigger = false;
    bool m_bBusErrorTrigger = false;
};

// The "Advanced Trigger setting" dialog's two lists.
class CAdvTriggerChoice
{
public:
    explicit CAdvTriggerChoice(const CAnalCapSettings& settings);
    capturepage::SBox transactionTypes;
    capturepage::SBox dataTypes;
    // Stores the selected rows; a list without a selection leaves its
    // setting as it was.
    void Store(CAnalCapSettings& settings) const;
};

// The "Transaction Window" dialog's states: eight packets and "Others".
class CTransWindowStates
{
public:
    CTransWindowStates(const std::array<BYTE, 9>& states, bool enabled) : m_states(states), m_enabled(enabled) {}
    // A click on a row's State cell: Start, Next, Close, Start; None stays.
    // Nothing while the window is not enabled.
    void ClickState(int row);
    void SetEnabled(bool on) { m_enabled = on; }
    bool Enabled() const { return m_enabled; }
    BYTE State(int row) const { return m_states[row]; }
    const char* StateText(int row) const;
    const std::array<BYTE, 9>& States() const { return m_states; }

private:
    std::array<BYTE, 9> m_states;
    bool m_enabled;
};
