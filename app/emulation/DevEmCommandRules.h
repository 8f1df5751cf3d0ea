// The rules of the advanced and OTG dual-role device-emulation windows,
// without a display:
// - CDevEmCommandEditor, the model of the Supported Commands page: the
//   tree's root and its commands, Add within the board's 31 reply blocks,
//   Delete and Rename, and the traffic of the selected command edited in a
//   working settings object (stored into the command left, loaded from the
//   one selected), with the data-toggle mode the editor's menu chooses;
// - the host loop counter's range;
// - the OTG window: its activate button and label for the board's state
//   (only the clock is compared with what the board was programmed with)
//   and the session buttons' captions and states from the OTG status bits;
// - the advanced and OTG windows' import and export by extension.
#pragma once

#include "app/emulation/DevEmFormRules.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <memory>

class CAnalAdvAdvDevModeDoc;
class CAnalAdvDevModeCmdCellData;
class CAnalPrjSettings;

namespace devemcmds {

inline constexpr const char* kRootLabel = "Commands";
// One reply block a command: the board holds 31.
inline constexpr int kMaxCommands = 31;
inline constexpr const char* kTooManyCommands = "Can not add more commands.";
inline constexpr const char* kTooManyCaption = "Warning";
inline constexpr const char* kRootNotRemoved = "You can not remove root of commands.";
inline constexpr const char* kRootCaption = "Alert";
inline constexpr const char* kDeleteQuestion = "Are you sure you want to delete this command?";
inline constexpr const char* kDeleteCaption = "Notify";
inline constexpr const char* kNameDialogTitle = "Command name";
inline constexpr const char* kNameLabel = "Command name:";
inline constexpr const char* kDefaultName = "Command";
inline constexpr const char* kPageTitle = "Supported Commands";
inline constexpr const char* kPlaceholder = "Select a command to edit the traffic it answers with.";

// The host loop counter: 2 to 255 repeats; a value outside is replaced by
// 2 with the message (formatted with the two bounds).
inline constexpr int kMinLoopCounter = 2;
inline constexpr int kMaxLoopCounter = 255;
inline constexpr const char* kLoopCounterMessage = "Please enter value between %d to %d for Host Loop Counter";
struct SLoopCheck
{
    int value = kMinLoopCounter;
    // The user is told (LoopCounterMessage) and the value replaced.
    bool replaced = false;
};
// The edit's text as the user left it: digits only are a number.
SLoopCheck CheckLoopCounter(const CString& text);
CString LoopCounterMessage();

class CDevEmCommandEditor
{
public:
    // Copies traffic between a command's program and the working settings:
    // store: the command takes the working traffic and its speed; else the
    // working settings take the command's. The page hands the program
    // editor's own step (it clears its rows first); by default a plain copy.
    using TrafficCopy = std::function<void(CAnalPrjSettings& command, bool store)>;

    explicit CDevEmCommandEditor(CAnalAdvAdvDevModeDoc& doc);
    ~CDevEmCommandEditor();
    CDevEmCommandEditor(const CDevEmCommandEditor&) = delete;
    CDevEmCommandEditor& operator=(const CDevEmCommandEditor&) = delete;

    void SetTrafficCopy(TrafficCopy copy) { m_copy = std::move(copy); }
    // The settings the program editor edits: the selected command's traffic.
    CAnalPrjSettings& GetWorking() { return *m_pWorking; }
    CAnalAdvAdvDevModeDoc& GetDocument() { return m_doc; }

    int GetCount() const;
    CString GetName(int index) const;
    CAnalAdvDevModeCmdCellData* GetCommand(int index) const;
    // The selected command; -1: the root (or nothing).
    int GetSelected() const { return m_nSelected; }

    // Another command (-1: the root) comes to the front: the working traffic
    // goes into the command left, the new one's into the working settings.
    // The working settings take the document's data-toggle mode.
    void Select(int index);
    // The working traffic into the selected command (before the document is
    // saved or compiled).
    void StoreSelected();

    // Whether another command fits (a message otherwise).
    bool CanAdd() const { return GetCount() < kMaxCommands; }
    // Appends a command of that name at the speed of the document's device;
    // -1 when none fits. The document is marked modified. The selection
    // stays.
    int Add(const CString& name);
    // Whether the selection may be deleted or renamed (not the root).
    bool CanEditSelected() const { return m_nSelected >= 0 && m_nSelected < GetCount(); }
    // Deletes the selected command; the root is selected then. The document
    // is marked modified. FALSE for the root.
    BOOL DeleteSelected();
    // A new name for a command (empty: the edit was cancelled, nothing
    // changes). The document is marked modified.
    BOOL Rename(int index, const CString& name);
    // The data-toggle mode the editor's menu chose (1 automatic, 0 manual):
    // TRUE when it differs from the document's, which then takes it.
    BOOL SetToggleMode(DWORD mode);
    // The document's command list was replaced (a file or script import):
    // the selection is the root again, nothing is stored.
    void Reload();

private:
    void copyTraffic(CAnalPrjSettings& command, bool store);

    CAnalAdvAdvDevModeDoc& m_doc;
    std::unique_ptr<CAnalPrjSettings> m_pWorking;
    TrafficCopy m_copy;
    int m_nSelected = -1;
};

// --- the OTG window ------------------------------------------------------------------------

inline constexpr const char* kDevEmActiveLabel = "Device Emulation is active, for working with OTG Dual-Role "
                                                 "device you have to deactivate Device Emulation.";
inline constexpr const char* kOtgStatusActive = "Tarvenel A_Device:   Active ";
inline constexpr const char* kOtgStatusInactive = "Tarvenel A_Device:   Inactive ";
inline constexpr const char* kAdvancedStatusActive = "Tarvenel Adv. Device:   Active ";

// The OTG window's activate button and label: like the easy window's, but
// a device emulation (kind 0) running disables it, and only the clock flag
// and clock index are compared with what the board was programmed with
// (the device's speed is not).
devemform::SActivationView OtgActivationState(const devemform::SActivationInputs& in);

// The OTG status (39, 0): bit 0 a session runs, bit 1 set the host may not
// be terminated, bit 2 set the board is the B-device.
struct SSessionButtons
{
    const char* first = nullptr;   // 3070
    const char* second = nullptr;  // 3069
    bool firstEnabled = false;
    bool secondEnabled = false;
};
// live: the OTG device is what the board emulates and it is active.
SSessionButtons SessionButtons(BYTE status, bool live);

} // namespace devemcmds
