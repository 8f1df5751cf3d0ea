/*
 * Holds the menu entries of each operating mode and moves the program from one mode to the next.
 * The free functions edit the menus through IModeMenus, while COperatingModes decides whether a
 * step may be made and calls the hooks that change the window. A step first asks to close the
 * projects of the mode being left, then sets the mode, then has the menus rebuilt. The rebuild
 * relies on the cycle Easy, Custom, Advanced, Easy, as it removes the entries of the mode that
 * comes before.
 */
#include "app/shell/OperatingModes.h"

#include "app/projects/ProjectTexts.h"
#include "app/shell/ShellCommands.h"
#include "platform/MessageBox.h"

namespace modes {

using namespace shellcmd;

const std::vector<SModeEntry>& Entries(EMode mode, EModeMenu menu)
{
    static const std::vector<SModeEntry> easyRun = {
        {ID_RUN_EASY_CAPTURE, projecttexts::kEasyMenu[projecttexts::kindCapture]},
        {ID_RUN_EASY_PERFORMANCE, projecttexts::kEasyMenu[projecttexts::kindPerformance]},
        {ID_RUN_EASY_EMULATION, projecttexts::kEasyMenu[projecttexts::kindEmulation]},
    };
    static const std::vector<SModeEntry> advancedRun = {
        {ID_RUN_ADVANCED_CAPTURE, projecttexts::kAdvancedMenu[projecttexts::kindCapture]},
        {ID_RUN_ADVANCED_PERFORMANCE, projecttexts::kAdvancedMenu[projecttexts::kindPerformance]},
        {ID_RUN_ADVANCED_EMULATION, projecttexts::kAdvancedMenu[projecttexts::kindEmulation]},
    };
    // The Custom entries use the same commands as the emulation entries of Easy and Advanced, with
    // other texts. Deletion goes by command, so old entries must be deleted before new ones are
    // inserted; the other way round, a new entry could be removed with the old.
    static const std::vector<SModeEntry> customRun = {
        {ID_RUN_ADVANCED_EMULATION, projecttexts::kEmulationMenuWithKey[1]},
        {ID_RUN_EASY_EMULATION, projecttexts::kEmulationMenuWithKey[0]},
    };
    static const std::vector<SModeEntry> easyNew = {
        {ID_NEW_EASY_CAPTURE, projecttexts::kEasyMenuWithKey[projecttexts::kindCapture]},
        {ID_NEW_EASY_PERFORMANCE, projecttexts::kEasyMenuWithKey[projecttexts::kindPerformance]},
        {ID_NEW_EASY_EMULATION, projecttexts::kEasyMenuWithKey[projecttexts::kindEmulation]},
    };
    static const std::vector<SModeEntry> advancedNew = {
        {ID_NEW_ADVANCED_CAPTURE, projecttexts::kAdvancedMenuWithKey[projecttexts::kindCapture]},
        {ID_NEW_ADVANCED_PERFORMANCE, projecttexts::kAdvancedMenuWithKey[projecttexts::kindPerformance]},
        {ID_NEW_ADVANCED_EMULATION, projecttexts::kAdvancedMenuWithKey[projecttexts::kindEmulation]},
    };
    static const std::vector<SModeEntry> customNew = {
        {ID_NEW_ADVANCED_EMULATION, projecttexts::kEmulationMenuWithKey[1]},
        {ID_NEW_EASY_EMULATION, projecttexts::kEmulationMenuWithKey[0]},
    };
    // Custom leaves the switch and gets its tables from the last line, as would a value outside
    // the enumeration. The tables are static, so the returned references stay valid.
    switch (mode) {
    case Easy:
        return menu == RunMenu ? easyRun : easyNew;
    case Advanced:
        return menu == RunMenu ? advancedRun : advancedNew;
    case Custom:
        break;
    }
    return menu == RunMenu ? customRun : customNew;
}

namespace {

void insertAt(IModeMenus& menus, EModeMenu menu, EMode mode, size_t position)
{
    if (!menus.HasMenu(menu))
        return;
    // The position moves on with each entry, which keeps the order of the table: three entries
    // inserted at 0 land at 0, 1 and 2.
    for (const SModeEntry& entry : Entries(mode, menu))
        menus.Insert(menu, position++, entry);
}

void deleteAll(IModeMenus& menus, EModeMenu menu, EMode mode)
{
    if (!menus.HasMenu(menu))
        return;
    for (const SModeEntry& entry : Entries(mode, menu))
        menus.Delete(menu, entry.command);
}

} // namespace

void InitModeMenus(IModeMenus& menus, EMode mode)
{
    if (mode == Custom) {
        insertAt(menus, RunMenu, Custom, 0);
        insertAt(menus, FileNewMenu, Custom, 1);
        menus.ShowLastProjectButton(true);
        return;
    }
    insertAt(menus, RunMenu, mode, 0);
    insertAt(menus, FileNewMenu, mode, 0);
    menus.ShowLastProjectButton(false);
}

void RebuildModeMenus(IModeMenus& menus, EMode to)
{
    // The rebuild stops where a menu cannot be found.
    switch (to) {
    case Easy:
        // The last project button is not touched here, because the step comes from Advanced, where
        // it is already hidden. If File > New is missing, the Run menu has been rebuilt by then
        // and stays so.
        for (EModeMenu menu : {RunMenu, FileNewMenu}) {
            if (!menus.HasMenu(menu))
                return;
            deleteAll(menus, menu, Advanced);
            insertAt(menus, menu, Easy, 0);
        }
        break;
    case Advanced:
        // Both menus are checked before anything is inserted. File > New comes first, so if it is
        // missing the Run menu stays unchanged.
        for (EModeMenu menu : {FileNewMenu, RunMenu}) {
            if (!menus.HasMenu(menu))
                return;
            deleteAll(menus, menu, Custom);
        }
        for (EModeMenu menu : {RunMenu, FileNewMenu}) {
            // Easy entries are cleared as well, although the step comes from Custom. Deleting a
            // command that is not in the menu does no harm.
            deleteAll(menus, menu, Easy);
            insertAt(menus, menu, Advanced, 0);
        }
        menus.ShowLastProjectButton(false);
        break;
    case Custom:
        for (EModeMenu menu : {RunMenu, FileNewMenu}) {
            if (!menus.HasMenu(menu))
                return;
            // Both menus lose their Easy entries before the Custom ones go in, since the two modes
            // share the Easy emulation command.
            deleteAll(menus, menu, Easy);
        }
        insertAt(menus, FileNewMenu, Custom, 0);
        insertAt(menus, RunMenu, Custom, 0);
        menus.ShowLastProjectButton(true);
        break;
    }
}

void UpdateModeMenus(IModeMenus& menus, EMode mode)
{
    if (mode == Custom)
        return;
    // The menu bar is usually the frame's own, which still holds the
    // entries: each goes first, so that it stands once.
    for (EModeMenu menu : {RunMenu, FileNewMenu}) {
        deleteAll(menus, menu, mode);
        insertAt(menus, menu, mode, 0);
    }
}

// --- steps ----------------------------------------------------------------------------

bool COperatingModes::leave(EMode mode)
{
    // Without the hook, or with no project of the mode open, there is nothing to ask and the step
    // may go on.
    if (!m_hooks.projectsOpen || !m_hooks.projectsOpen(mode))
        return true;
    if (AfxMessageBox(kSwitchQuestion, MB_OKCANCEL) != IDOK)
        return false;
    // A missing close hook counts as success; a hook that returns false refuses the step even
    // after the user agreed.
    return !m_hooks.closeProjects || m_hooks.closeProjects();
}

BOOL COperatingModes::SwitchEasyToCustom()
{
    // In another mode there is no such step to make, and TRUE means only that nothing was refused,
    // not that Custom is now the mode.
    if (GetMode() != Easy)
        return TRUE;
    // Asked before anything is changed, so a refusal leaves mode, menus and side bar as they were.
    if (!leave(Easy))
        return FALSE;
    // m_mode refers to the owner's variable, so the new mode is visible outside at once, and
    // already when the hooks run.
    m_mode = Custom;
    if (m_hooks.showSideBar)
        m_hooks.showSideBar(true);
    if (m_hooks.rebuild)
        m_hooks.rebuild(Custom);
    return TRUE;
}

BOOL COperatingModes::SwitchCustomToAdvanced()
{
    // Already in Advanced mode: rebuilding again would add its entries a
    // second time.
    if (GetMode() == Advanced)
        return TRUE;
    if (!leave(Custom))
        return FALSE;
    m_mode = Advanced;
    if (m_hooks.rebuild)
        m_hooks.rebuild(Advanced);
    if (m_hooks.showSideBar)
        m_hooks.showSideBar(false);
    return TRUE;
}

// Meant to be called in Advanced mode, as SwitchTo does: it asks only about Advanced projects, and
// the rebuild removes only Advanced entries.
BOOL COperatingModes::SwitchAdvancedToEasy()
{
    if (GetMode() == Easy)
        return TRUE;
    if (!leave(Advanced))
        return FALSE;
    m_mode = Easy;
    if (m_hooks.rebuild)
        m_hooks.rebuild(Easy);
    return TRUE;
}

BOOL COperatingModes::SwitchTo(EMode target)
{
    // No mode is more than two steps away: from Easy to Advanced the way leads through Custom. If
    // the second step is refused, the first is not undone and the program stays in Custom. A
    // stored mode outside the three values makes no step and gives FALSE.
    for (int steps = 0; steps < 3 && GetMode() != target; ++steps) {
        BOOL made = FALSE;
        switch (GetMode()) {
        case Easy:
            made = SwitchEasyToCustom();
            break;
        case Custom:
            made = SwitchCustomToAdvanced();
            break;
        case Advanced:
            made = SwitchAdvancedToEasy();
            break;
        }
        if (!made)
            return FALSE;
    }
    return TRUE;
}

} // namespace modes
