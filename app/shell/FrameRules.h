// The main frame's rules that need no display: the Detach And Attach
// countdown, the device-emulation texts and the device menu's marks, the
// trace view's device filter menu, the toolbars' docking rows, the View
// menu's message switches, the small tools' programs, the screen-capture
// rubber band and the file names the frame makes. The frame (MainFrame.cpp,
// MainFrameTools.cpp) turns them into windows.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <string>
#include <vector>

class CDisplaySettings;

namespace framerules {

// --- attach, detach and the countdown -------------------------------------------------

// What the countdown does to the world around it.
class IAttachHooks
{
public:
    virtual ~IAttachHooks() = default;
    // Programs the board when it does not answer and no hardware mode is
    // loaded.
    virtual void EnsureBoardProgrammed() = 0;
    virtual void AttachDevice() = 0;
    virtual void DetachDevice() = 0;
    // The one-second timer of the countdown.
    virtual void StartCountdownTimer(int milliseconds) = 0;
    virtual void StopCountdownTimer() = 0;
    // The floating bar "Detach" with its one button: made when missing
    // (false when it cannot be made: the countdown runs without it), shown.
    virtual bool ShowCountdownBar() = 0;
    virtual void SetCountdownText(const CString& text) = 0;
    virtual void HideCountdownBar() = 0;
    virtual void DestroyCountdownBar() = 0;
};

// The status line's word after Attach Device or Detach Device without a
// board (Simulation Mode): only the simulated device's state moved, and the
// user is told so, since nothing else shows it.
CString SimulatedAttachText(bool detached);

// The device on the analysed link connected and disconnected through the
// board, and the countdown of Detach And Attach. Board type 0 has no
// attach switch: every command does nothing there.
class CAttachControl
{
public:
    explicit CAttachControl(IAttachHooks& hooks) : m_hooks(hooks) {}

    void Attach(int boardType);
    void Detach(int boardType);
    // Detaches, then attaches again on the tick that shows "0", five
    // seconds later; the bar counts " 5 ", "4" ... "0".
    void DetachAndAttach(int boardType);
    // One tick of the countdown's timer.
    void Tick(int boardType);
    // The countdown bar's button: attaches at once.
    void ForceAttach(int boardType);

    // The back-ends attached the board.
    void ClearDetachedFlag() { m_bDetached = FALSE; }
    BOOL IsDetached() const { return m_bDetached; }
    BOOL IsCountdownActive() const { return m_bCountdown; }
    int GetTicks() const { return m_nTicks; }
    int GetLength() const { return m_nLength; }

    // Update rules (enabled, checked) of the three commands; the Detach
    // Device rule first clears the detached flag while the board is being
    // programmed.
    bool AttachEnabled(int boardType) const { return !m_bCountdown && boardType != 0; }
    bool AttachChecked() const { return !m_bDetached; }
    bool DetachEnabled(int boardType, bool programming);
    bool DetachChecked() const { return m_bDetached != FALSE; }
    bool DetachAndAttachEnabled(int boardType) const { return boardType != 0; }
    bool DetachAndAttachChecked() const { return m_bCountdown != FALSE; }

private:
    IAttachHooks& m_hooks;
    BOOL m_bDetached = FALSE;
    BOOL m_bCountdown = FALSE;
    int m_nTicks = 0;
    int m_nLength = 5000;
};

// --- device emulation -------------------------------------------------------------------

constexpr int kIconDeviceActive = 872;
constexpr int kIconDeviceInactive = 864;

// The status pane's text of the emulation state; "" for an emulation word
// other than 0 (device) and 1 (OTG dual-role device). advanced: the last
// compilation was of the advanced kind; aDevice: the OTG device is the A
// device.
CString EmulationText(bool active, DWORD emulationWord, bool advanced, bool aDevice);
inline int EmulationIcon(BOOL inactiveState)
{
    return inactiveState ? kIconDeviceInactive : kIconDeviceActive;
}

// The marks of the device menu's two Activate items.
struct SDeviceItem
{
    bool checked = false;
    bool enabled = false;
};
struct SDeviceMenuMarks
{
    bool changes = false;  // boards of type 0 and 1 keep their menu as it is
    SDeviceItem activateEmulation;  // item 6
    SDeviceItem activateOtg;        // item 7
};
SDeviceMenuMarks DeviceMenuMarks(int boardType, DWORD emulationWord, bool active);

// The frame's status timer, which follows the emulated device on boards
// with device emulation (types 2 and 3): its period, and what one tick
// does. It keeps ticking while the board type has emulation and the
// hardware access layer reports no error (its last error below 1, -1 on
// the direct back-ends); otherwise the device reads inactive and the timer
// stops.
constexpr int kStatusTimerMs = 500;
inline bool StatusTimerRuns(int boardType)
{
    return boardType >= 2;
}
enum class EStatusTick
{
    Stop,
    Follow,
};
inline EStatusTick StatusTick(int boardType, int lastAccessError)
{
    return StatusTimerRuns(boardType) && lastAccessError < 1 ? EStatusTick::Follow : EStatusTick::Stop;
}

// --- the trace view's device filter menu -------------------------------------------------

constexpr int kDeviceFilterFirst = 34132;
constexpr int kDeviceFilterLast = 36307;
// Commands without a control in 34132..36308 go to the viewer pane.
constexpr int kViewerPaneCommandLast = 36308;
inline int DeviceFilterCommand(int address, int endpoint)
{
    return kDeviceFilterFirst + 17 * address + endpoint;
}
inline int AllEndpointsCommand(int address)
{
    return kDeviceFilterFirst + 17 * address + 16;
}
inline bool IsViewerPaneCommand(int command)
{
    return command >= kDeviceFilterFirst && command <= kViewerPaneCommandLast;
}

enum class ECheck
{
    None,
    Checked,
    Partial,  // some endpoints of the device hidden
};
struct SFilterMenuItem
{
    int command = 0;  // 0: a separator
    CString text;
    bool checked = false;
};
struct SFilterMenuDevice
{
    int address = 0;
    CString text;
    ECheck check = ECheck::None;
    std::vector<SFilterMenuItem> items;
};
struct SFilterMenuSource
{
    std::function<bool(int address)> addressPresent;
    std::function<bool(int address, int endpoint)> endpointPresent;
    std::function<bool(int address, int endpoint)> endpointHidden;
    std::function<bool(int address)> deviceHidden;
};
// One entry per device address of the trace, each with its endpoints.
std::vector<SFilterMenuDevice> DeviceFilterMenu(const SFilterMenuSource& source);

// --- toolbars ----------------------------------------------------------------------------

// The bars ArrangeToolBars docks, in mainframe::EBar numbering.
struct SDockPlace
{
    int bar;
    int row;
    int position;
};
// Where each visible bar goes: Standard then Attach-Detach on the first row
// (both placed even while hidden); the visible viewer bars Search,
// Filtering, Viewer View side by side on the next row; then the Inrush
// Current, VBus Droop Measurement and data-report bars each on a row of its
// own. visible: by EBar index.
std::vector<SDockPlace> DockingOrder(const std::vector<bool>& visible);

// --- the View menu's message switches ---------------------------------------------------

// Where a switch keeps its flag.
enum class ESwitchStore
{
    Config,           // a key of the program's configuration
    RunWord3,         // the settings' run word 3 (the non-standard clock alert)
    DisplaySettings,  // a word of the application's display settings, which
                      // the trace pane reads and its message's "Don't show
                      // this message again" writes
};

struct SMessageSwitch
{
    int command;
    const char* text;
    ESwitchStore store;
    const char* key;  // Config: the configuration key
    bool defaultFlag;     // Config: the flag while the key is not there
    bool checkedWhenSet;  // false: the flag switches the message off
    int CDisplaySettings::*word = nullptr;  // DisplaySettings: the word
};
const std::vector<SMessageSwitch>& MessageSwitches();
// View > Show Filtering Message: whether the Filter Alert note is shown.
constexpr int kShowFilteringMessage = 33405;

// --- small tools --------------------------------------------------------------------------

struct SToolProgram
{
    int command;
    const char* key;  // the setting that holds the program and its arguments
    std::vector<const char*> candidates;  // looked for on PATH, in order
};
const std::vector<SToolProgram>& ToolPrograms();
// The program and arguments of a setting's text: words split at blanks,
// "double quotes" keep blanks in a word. Empty for an empty text.
std::vector<std::string> SplitCommandLine(const std::string& text);
// The first candidate found as an executable file in a folder of the PATH
// text; relative folders (the current folder) are never searched. "" when
// none.
std::string FindOnPath(const std::vector<const char*>& candidates, const std::string& pathVariable);
// Why a program cannot be started: a path (it holds a '/') that is not an
// executable file, or a name found in no folder of the PATH text as
// FindOnPath looks. "" when it can be started.
std::string ProgramStartProblem(const std::string& program, const std::string& pathVariable);

// --- screen capture ----------------------------------------------------------------------

struct SRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};
// The rubber band from the start point to the mouse: x outside 1..5119
// becomes 0; normalized.
SRect CaptureRect(int startX, int startY, int x, int y);
// Whether a path chosen in the capture's file dialog is written as PCX
// (it holds ".pcx" in any case) or as a BMP file.
bool CaptureAsPcx(const std::string& path);

// --- files the frame names ----------------------------------------------------------------

// A path with an extension (".smp") at its end unless it already ends so
// (in any case).
std::string WithExtension(const std::string& path, const std::string& extension);
// A trace path with ".smp" at its end unless it already ends so (any case).
inline std::string WithSampleExtension(const std::string& path)
{
    return WithExtension(path, ".smp");
}

// The default project's file in the easy-run folder: boards of type 0 and 1
// by the analyzer speed (0 high speed, any other full speed), boards of
// type 2 and 3 one file whatever the speed.
const char* DefaultProjectFileName(int boardType, int analyzerSpeed);
// The question before a project becomes the default project.
CString DefaultProjectQuestion(const std::string& projectPath);
// Writes a file through a replacement beside it: write fills the new
// content's file (given its name) and the old file is replaced only when it
// succeeded. A read-only file is replaced too. False, with the reason, when
// nothing was written.
bool WriteReplacing(const std::string& path, const std::function<bool(const std::string& partPath)>& write,
                    std::string& error);

// --- the non-standard clock alert ---------------------------------------------------------

// The label of clock button 0..4 for a speed (0 High, 1 Full, 2 Low).
const char* ClockLabel(int speed, int clock);

} // namespace framerules
