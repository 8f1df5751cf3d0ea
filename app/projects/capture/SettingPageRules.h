// What the "Settings" page of the analyzer projects does, without a window:
// the captions and limits that depend on the board, the store list of the
// second port, the enabling of the clock, speed and exerciser controls,
// what each control writes into the project settings, and the page's text
// file and printed page. CAnalSettingPage (SettingPage.h) shows the
// controls as CSettingPageModel::Controls() says and hands it the user's
// clicks and keys.
#pragma once

#include "platform/CString.h"
#include "platform/Time.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

class CAnalPrjSettings;
class CCustomPrjTemplateInfo;
class CMnemonicSet;

namespace settingpage {

// The project kinds the page serves.
enum EProjectKind : int
{
    kindEasyCapture = 1,
    kindAdvancedCapture = 2,
    kindEasyPerformance = 3,
    kindAdvancedPerformance = 4
};

// Analyzer speed codes of the settings.
enum ESpeed : int
{
    speedHigh = 0,
    speedFullLow = 1,
    speedAuto = 3
};

// The easy capture trigger that hands the capture to the external trigger
// inputs.
constexpr DWORD kExternalTriggerType = 33;

// What the sheet tells the page when it builds it, and the board facts.
struct SPageSetup
{
    int projectKind = kindEasyCapture;
    // The second-port controls are offered.
    bool secondPortControls = true;
    // The store list offers no mnemonics.
    bool easyCapture = false;
    int boardType = 2;
    bool fixedSpeedBoard = false;
    // A custom project's template: whether it has the exerciser, and
    // whether the output trigger is set in its sequencer (component 0).
    // Without a template both keep these values.
    bool hasExerciser = true;
    bool outputTriggerInSequencer = false;
    // The template of a custom project (it outlives the page), or none. With
    // one, the two answers above come from it, and the capture groups and
    // the output trigger follow its components at each activation.
    const CCustomPrjTemplateInfo* templateInfo = nullptr;
};

struct SLoopLimits
{
    int digits = 7;
    DWORD maximum = 1048575;
};
// The loop number field's length and the largest loop count of the board.
SLoopLimits LoopLimits(int boardType);

// The captions of the five clock radios for the board type and the
// non-standard clock speed code (4 counts as 0).
std::array<const char*, 5> ClockCaptions(int boardType, int clockSpeedCode);

struct SStoreEntry
{
    CString name;
    BYTE code = 0;
};
// The store list's entries in order: the three general ones, the eight
// mnemonics and their "!" forms (not in an easy capture project), the bus
// events.
std::vector<SStoreEntry> StoreEntries(bool easyCapture, const CMnemonicSet& patterns);

// The partial capture's transaction kinds in the list's order.
struct SPartialKind
{
    const char* name;
    DWORD code;
};
const std::array<SPartialKind, 4>& PartialKinds();

// The address field when left: its hexadecimal value's low 7 bits in two
// digits ("FF" gives "7F"). A text with don't-care digits stays as it is.
CString AddressLeft(const CString& typed);
// The endpoint field when left: "0" added on the left up to 4 characters.
CString EndpointLeft(const CString& typed);
// The output trigger edit's text as the settings keep it: its first 8
// characters.
CString OutputTriggerText(const CString& typed);
// The mode after a click on an external trigger bit's button.
DWORD NextTriggerMode(DWORD mode);
// The name of an external trigger mode ("" for an unknown one).
const char* TriggerModeName(DWORD mode);

// The second port's store condition as text (event and mnemonic names).
CString StoreText(const CAnalPrjSettings& settings);

// The exerciser settings as the page's text file, made at the time given.
CString SettingsText(const CAnalPrjSettings& settings, const CTime& now);
// Writes that text to path, beside the old file and renamed over it.
// False, with the reason in error, when it could not be written.
bool SaveSettingsText(const char* path, const CAnalPrjSettings& settings, const CTime& now, CString& error);

// The printed page, in units of a page 4500 wide: texts at their points
// and lines across the page at their heights, inside a frame.
struct SPrintText
{
    int x = 0;
    int y = 0;
    CString text;
};
struct SPrintPage
{
    std::vector<SPrintText> texts;
    std::vector<int> lines;
    int frameTop = 250;
    int frameBottom = 1660;
};
SPrintPage PrintPage(const CAnalPrjSettings& settings, const CTime& today);
// The header at the top of every printed project page.
CString PrintHeader(const CTime& today);

// What the page's controls show.
struct SControls
{
    int speed = speedFullLow;
    bool speedEnabled = true;
    bool nonStandard = false;
    bool nonStandardEnabled = true;
    int clock = 0;
    bool clocksEnabled = false;
    std::array<const char*, 5> clockCaptions{};
    // "Low Speed" chosen rather than "Full Speed".
    bool lowClockSpeed = false;
    bool clockSpeedEnabled = false;
    CString fullSpeedCaption = "Full Speed";
    CString lowSpeedCaption = "Low Speed";

    bool exerciserEnabled = true;
    bool retryGroupShown = true;
    int loopDigits = 7;
    DWORD loopMaximum = 1048575;
    bool loopInfinite = true;
    DWORD loopNumber = 2;
    bool loopNumberEnabled = false;
    bool nakInfinite = true;
    DWORD nakNumber = 0;
    bool nakNumberEnabled = false;
    bool errorInfinite = false;
    DWORD errorNumber = 3;
    bool errorNumberEnabled = true;
    bool keepAlive = false;

    bool secondPortEnabled = true;
    bool secondPort = false;
    bool storeEnabled = false;
    std::vector<SStoreEntry> store;
    int storeSelection = -1;

    bool triggerEnabled = true;
    std::array<DWORD, 2> triggerModes{};
    bool bit1Shown = false;
    CString externalBitsLabel = "Output Trigger";
    CString bit0Label = "Input Trigger";
    CString outputTrigger;
    bool outputTriggerShown = true;
    bool outputTriggerEnabled = true;
    bool sequencerNoteShown = false;

    bool testMode = false;
    bool testModeEnabled = false;

    bool partialShown = true;
    bool partial = false;
    int partialKind = 0;
    CString partialAddress;
    CString partialEndpoint;
    DWORD partialByteCount = 0;
    DWORD partialOffset = 0;

    CString dataBlockFile;
};

// The services the page asks of the program around it.
struct SPageServices
{
    // The board learns the second port's state; returns the sample memory
    // then available (0 or less: not known).
    std::function<int(bool on)> secondPortChanged;
    // The board learns the high-speed test mode.
    std::function<void(bool on)> testModeChanged;
};

class CSettingPageModel
{
public:
    enum ERetry
    {
        retryNak,
        retryError
    };
    static constexpr DWORD kMaxRetry = 32766;
    static constexpr DWORD kNewRetryCount = 3;

    // modified: marks the project modified.
    CSettingPageModel(CAnalPrjSettings& settings, const SPageSetup& setup, std::function<void()> modified,
                      SPageServices services = {});

    // The page is built: limits, counters and the partial capture fields.
    void Init();
    // The page becomes active: the controls show the settings again. Never
    // marks the project modified.
    void Activate();
    const SControls& Controls() const { return m_controls; }
    const SPageSetup& Setup() const { return m_setup; }
    CAnalPrjSettings& Settings() { return m_settings; }

    void ChooseSpeed(int speed);
    void SetNonStandard(bool on);
    void ChooseClock(int clock);
    void ChooseClockSpeed(bool low);

    void ChooseLoopInfinite(bool infinite);
    // The loop number as typed; the number is taken when the field is left.
    void TypeLoopNumber(DWORD number);
    // Leaving the field: the number stored, or the range message when it
    // lies outside 2 to the board's maximum (nothing stored).
    std::optional<CString> LeaveLoopNumber();
    void ChooseRetryInfinite(ERetry retry, bool infinite);
    void TypeRetryNumber(ERetry retry, DWORD number);
    std::optional<CString> LeaveRetryNumber(ERetry retry);

    void SetKeepAlive(bool on);
    void SetSecondPort(bool on);
    void ChooseStore(int index);
    void AdvanceTriggerMode(int bit);
    void TypeOutputTrigger(const CString& text);
    void LeaveOutputTrigger(const CString& text);
    void SetTestMode(bool on);
    void SetPartial(bool on);
    void ChoosePartialKind(int index);
    void TypeAddress(const CString& text);
    void LeaveAddress();
    void TypeEndpoint(const CString& text);
    void LeaveEndpoint();
    void TypeByteCount(const CString& text);
    void TypeOffset(const CString& text);
    // A data-block file chosen: loaded into the settings' data blocks; only
    // when that worked it becomes the settings' file. True then.
    bool ChooseDataBlockFile(const CString& path);

    // The framework's range message.
    static CString RangeMessage(DWORD low, DWORD high);

private:
    void modified();
    bool nonStandardAllowed() const;
    void bringClockInLine();
    void bringTestModeInLine();
    // What a custom project's template enables.
    void applyTemplate();
    void updateCaptions();
    void showCounters();
    void showStore();

    CAnalPrjSettings& m_settings;
    SPageSetup m_setup;
    std::function<void()> m_modified;
    SPageServices m_services;
    SControls m_controls;
};

} // namespace settingpage
