// The three operating modes (Advanced, Easy, Custom) and what they change:
// the mode entries of the Run menu and of File > New, the Standard
// toolbar's "Last saved project" button and the project side bar. Modes
// change one step at a time around the cycle Easy -> Custom -> Advanced ->
// Easy; the mode commands chain the steps until the wanted mode is reached.
//
// The logic works on a small menu interface, so it runs without a display;
// the main frame gives it its menu bar.
#pragma once

#include "platform/Types.h"

#include <functional>
#include <vector>

namespace modes {

enum EMode : int
{
    Advanced = 0,
    Easy = 1,
    Custom = 2
};

enum EModeMenu
{
    RunMenu,
    FileNewMenu
};

struct SModeEntry
{
    int command;
    const char* text;
};

// The entries of a mode in a menu, in menu order (Custom has the two
// device-emulation entries only).
const std::vector<SModeEntry>& Entries(EMode mode, EModeMenu menu);

// What the mode logic changes in the frame's menus and bars.
class IModeMenus
{
public:
    virtual ~IModeMenus() = default;
    // Whether the menu can be found in the menu bar.
    virtual bool HasMenu(EModeMenu menu) const = 0;
    virtual void Insert(EModeMenu menu, size_t position, const SModeEntry& entry) = 0;
    // Deletes the command from the menu where present.
    virtual void Delete(EModeMenu menu, int command) = 0;
    // The Standard toolbar's button "Last saved project".
    virtual void ShowLastProjectButton(bool show) = 0;
};

// The menus and button of a mode at the frame's creation: Easy and
// Advanced entries at the top of their menus; Custom entries at the top of
// the Run menu and behind the first item of File > New.
void InitModeMenus(IModeMenus& menus, EMode mode);
// After a step into the mode (from the previous mode of the cycle).
void RebuildModeMenus(IModeMenus& menus, EMode to);
// After the menu bar may have been replaced by a menu lacking the entries:
// puts the mode's entries at the top, once each, whether the menus still
// held them or not (nothing for Custom).
void UpdateModeMenus(IModeMenus& menus, EMode mode);

// The question asked before a step closes projects.
constexpr const char* kSwitchQuestion = "Switching mode will close any open projects!";

// The steps. Each returns 1 when made or not needed, 0 when refused; a
// refusal changes nothing.
class COperatingModes
{
public:
    struct SHooks
    {
        // Whether a project document of the mode's templates is open.
        std::function<bool(EMode)> projectsOpen;
        // Saves and closes the project documents; false when refused.
        std::function<bool()> closeProjects;
        std::function<void(bool)> showSideBar;
        // Rebuilds the menus after the mode changed to the given one.
        std::function<void(EMode)> rebuild;
    };

    COperatingModes(int& mode, SHooks hooks) : m_mode(mode), m_hooks(std::move(hooks)) {}

    EMode GetMode() const { return static_cast<EMode>(m_mode); }

    BOOL SwitchEasyToCustom();
    BOOL SwitchCustomToAdvanced();
    BOOL SwitchAdvancedToEasy();
    // The chain of the mode commands: steps around the cycle until the mode
    // is reached; stops at the first refused step.
    BOOL SwitchTo(EMode target);

private:
    // Asks and closes when a project of the mode is open; false on refusal.
    bool leave(EMode mode);

    int& m_mode;
    SHooks m_hooks;
};

} // namespace modes
