// The main frame's logic without a display: command ids, bars, status
// panes, speed combo and the operating modes with their menus.
#include "app/shell/MainFrameBars.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/ShellCommands.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace mainframe;

TEST(ShellCommands, EveryCommandHasOneRowAndAMenuIdWxAccepts)
{
    std::set<int> numbers, ids;
    for (const shellcmd::SCommand& command : shellcmd::Commands()) {
        SCOPED_TRACE(command.id);
        EXPECT_TRUE(numbers.insert(command.id).second) << "two rows for one command";
        const int id = shellcmd::WxId(command.id);
        EXPECT_LE(id, 32767);
        EXPECT_NE(id, -1);
        EXPECT_TRUE(ids.insert(id).second) << "two commands share a wx id";
        EXPECT_EQ(shellcmd::WxId(command.id), id) << "the id changed";
        EXPECT_EQ(shellcmd::CommandOf(id), command.id);
    }
    EXPECT_EQ(shellcmd::WxId(shellcmd::ID_EDIT_COPY), wxID_COPY);
    EXPECT_EQ(shellcmd::CommandOf(12345678), 0);
    // Every toolbar button and mode entry has its row.
    for (const SToolBarSpec& bar : ToolBars()) {
        for (const SToolButton& button : bar.buttons) {
            if (button.kind != EButton::ReadOut && button.command >= 32768 && bar.bar == StandardBar) {
                EXPECT_NE(shellcmd::FindCommand(button.command), nullptr) << button.command;
            }
        }
    }
}

TEST(MainFrameBars, EveryMenuEntryIsACommandWithTextAndRunIsFourth)
{
    ASSERT_GE(MainMenus().size(), 4u);
    EXPECT_STREQ(MainMenus()[3].title, "&Run");
    std::vector<std::vector<int>> lists{NewMenuEntries(), ToolbarsMenuEntries()};
    for (const SMenuSpec& menu : MainMenus())
        lists.push_back(menu.entries);
    for (const auto& entries : lists) {
        for (int entry : entries) {
            if (entry == MenuSeparator || entry == MenuRecentFiles || entry == MenuNew || entry == MenuToolbars)
                continue;
            const shellcmd::SCommand* row = shellcmd::FindCommand(entry);
            ASSERT_NE(row, nullptr) << entry;
            EXPECT_STRNE(row->menuText, "") << entry;
        }
    }
}

TEST(MainFrameBars, ToolbarsTheirOrderAndVisibilityAtStart)
{
    std::vector<std::string> captions;
    for (const SToolBarSpec& bar : ToolBars())
        captions.push_back(bar.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"Standard", "Attach-Detach", "Search", "Filtering", "Viewer View",
                                                  "Inrush Current", "VBus Droop Measurement", "Data Report",
                                                  "Packets Viewer"}));
    std::vector<int> standard;
    for (const SToolButton& button : ToolBar(StandardBar).buttons)
        standard.push_back(button.command);
    EXPECT_EQ(standard, (std::vector<int>{33683, 57601, 32919, 33117, 57635, 57634, 57637, 33667, 33500, 32825,
                                          33232, 32928, 32925, 32924, 33692, 57669}));
    // The buttons the bars leave out are not on them.
    for (EBar bar : {FilteringBar, ViewerViewBar}) {
        const auto& unused = bar == FilteringBar ? UnusedFilteringButtons() : UnusedViewerViewButtons();
        for (const SToolButton& button : ToolBar(bar).buttons)
            EXPECT_EQ(std::count(unused.begin(), unused.end(), button.command), 0) << button.command;
    }
    for (int flags = 0; flags < 4; ++flags) {
        const bool standardFlag = flags & 1, attachFlag = flags & 2;
        for (const SToolBarSpec& bar : ToolBars()) {
            const bool expected = bar.bar == StandardBar ? standardFlag : bar.bar == AttachDetachBar && attachFlag;
            EXPECT_EQ(ShownAtStart(bar.bar, standardFlag, attachFlag), expected) << bar.caption << " flags " << flags;
        }
    }
}

TEST(MainFrameBars, SpeedComboSelectionAndFont)
{
    ASSERT_EQ(SpeedItems().size(), 2u);
    EXPECT_STREQ(SpeedItems()[0].text, "Full/Low Speed");
    EXPECT_EQ(SpeedItems()[0].data, 1);
    EXPECT_STREQ(SpeedItems()[1].text, "High Speed");
    EXPECT_EQ(SpeedItems()[1].data, 0);
    const int selections[][2] = {{0, 1}, {1, 0}, {2, 0}, {3, -1}, {-1, -1}};
    for (const auto& s : selections)
        EXPECT_EQ(SpeedSelection(s[0]), s[1]) << "speed " << s[0];
    EXPECT_EQ(SpeedComboFontHeight(-0.1), 13);
    EXPECT_EQ(SpeedComboFontHeight(0.122), 10);
    EXPECT_EQ(SpeedComboFontHeight(0.0), 12);
}

TEST(MainFrameBars, StatusPanesByBoardAndConnection)
{
    SConnection simulation;
    auto panes = StatusPanes(1, simulation);
    ASSERT_EQ(panes.size(), 5u);
    EXPECT_EQ(panes[1].id, kPaneDeviceState);
    EXPECT_EQ(panes[1].text, "Device Emulation: N/A");
    EXPECT_EQ(panes[2].id, kPaneDeviceButton);
    EXPECT_EQ(panes[2].width, 0);
    EXPECT_EQ(panes[2].text, "------");
    EXPECT_EQ(panes[3].text, "Simulation Mode");
    EXPECT_EQ(panes[3].width, 92);
    EXPECT_EQ(panes[4].width, 0);

    panes = StatusPanes(2, simulation);
    EXPECT_EQ(panes[1].width, 180);
    EXPECT_EQ(panes[2].width, 65);

    const struct
    {
        int portType;
        int width;
        const char* atSetUp;
        const char* atUpdate;
    } ports[] = {
        {2, 50, "   USB", "   USB"},
        {4, 153, "Ethernet: 0xC0A80102", " Ethernet: 0xC0A80102"},
        {8, 25, "LPT1", "LPT1"},
        {16, 92, "Simulation mode", "Simulation mode"},
    };
    for (const auto& p : ports) {
        SCOPED_TRACE(p.portType);
        SConnection board;
        board.simulation = false;
        board.portType = p.portType;
        board.address = "C0A80102";
        board.parallelPort = 1;
        panes = StatusPanes(2, board);
        EXPECT_EQ(panes[3].width, p.width);
        EXPECT_EQ(panes[3].text, p.atSetUp);
        EXPECT_EQ(PortPaneText(board), p.atUpdate);
    }
    SConnection simulated;
    simulated.portType = 2;
    EXPECT_EQ(PortPaneText(simulated), "Simulation Mode");
}

// The Run and File > New menus as lists of command numbers.
class MenuModel : public modes::IModeMenus
{
public:
    std::vector<int> run{32865, 32825};      // items of the menu below the mode entries
    std::vector<int> fileNew{33155};         // File > New's own first item
    bool hasRun = true;
    bool lastProjectButton = false;

    bool HasMenu(modes::EModeMenu menu) const override { return menu == modes::RunMenu ? hasRun : true; }
    void Insert(modes::EModeMenu menu, size_t position, const modes::SModeEntry& entry) override
    {
        auto& items = of(menu);
        items.insert(items.begin() + std::min(position, items.size()), entry.command);
    }
    void Delete(modes::EModeMenu menu, int command) override
    {
        auto& items = of(menu);
        items.erase(std::remove(items.begin(), items.end(), command), items.end());
    }
    void ShowLastProjectButton(bool show) override { lastProjectButton = show; }

private:
    std::vector<int>& of(modes::EModeMenu menu) { return menu == modes::RunMenu ? run : fileNew; }
};

TEST(OperatingModes, MenusAtStartInEachMode)
{
    const struct
    {
        modes::EMode mode;
        std::vector<int> run;
        std::vector<int> fileNew;
        bool button;
    } cases[] = {
        {modes::Easy, {32896, 32965, 33491, 32865, 32825}, {33154, 33156, 33471, 33155}, false},
        {modes::Advanced, {32930, 32931, 33608, 32865, 32825}, {33152, 33153, 33610, 33155}, false},
        // Custom at start: behind File > New's first item.
        {modes::Custom, {33608, 33491, 32865, 32825}, {33155, 33610, 33471}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MenuModel menus;
        menus.lastProjectButton = !c.button;
        modes::InitModeMenus(menus, c.mode);
        EXPECT_EQ(menus.run, c.run);
        EXPECT_EQ(menus.fileNew, c.fileNew);
        EXPECT_EQ(menus.lastProjectButton, c.button);
    }
}

// A frame's modes: the mode word, what is open, what was asked and shown.
struct ModeFixture
{
    int mode = modes::Easy;
    MenuModel menus;
    std::set<int> openProjects;  // modes with a project open
    bool closeRefused = false;
    std::vector<bool> sideBar;
    modes::COperatingModes steps{mode, {[this](modes::EMode m) { return openProjects.count(m) > 0; },
                                        [this] {
                                            if (closeRefused)
                                                return false;
                                            openProjects.clear();
                                            return true;
                                        },
                                        [this](bool show) { sideBar.push_back(show); },
                                        [this](modes::EMode to) { modes::RebuildModeMenus(menus, to); }}};

    explicit ModeFixture(modes::EMode start)
    {
        mode = start;
        modes::InitModeMenus(menus, start);
    }
};

TEST(OperatingModes, EasyToAdvancedPassesThroughCustomAndAsksOnce)
{
    ModeFixture f(modes::Easy);
    f.openProjects.insert(modes::Easy);
    platform::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_TRUE(f.steps.SwitchTo(modes::Advanced));
    EXPECT_EQ(f.mode, modes::Advanced);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, modes::kSwitchQuestion);
    EXPECT_EQ(boxes.Last().buttons(), MB_OKCANCEL);
    EXPECT_EQ(f.sideBar, (std::vector<bool>{true, false}));
    EXPECT_EQ(f.menus.run, (std::vector<int>{32930, 32931, 33608, 32865, 32825}));
    EXPECT_EQ(f.menus.fileNew, (std::vector<int>{33152, 33153, 33610, 33155}));
    EXPECT_FALSE(f.menus.lastProjectButton);

    // On round the cycle: Advanced -> Easy, then Easy -> Custom.
    EXPECT_TRUE(f.steps.SwitchTo(modes::Custom));
    EXPECT_EQ(f.mode, modes::Custom);
    EXPECT_EQ(f.menus.run, (std::vector<int>{33608, 33491, 32865, 32825}));
    EXPECT_EQ(f.menus.fileNew, (std::vector<int>{33610, 33471, 33155}));
    EXPECT_TRUE(f.menus.lastProjectButton);
    EXPECT_EQ(boxes.Count(), 1u) << "nothing was open: no question";
}

TEST(OperatingModes, RefusedStepsChangeNothing)
{
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel" : "a document refused to close");
        ModeFixture f(modes::Easy);
        const MenuModel before = f.menus;
        f.openProjects.insert(modes::Easy);
        f.closeRefused = !cancel;
        platform::ScriptedMessageBoxes boxes;
        boxes.Answer(cancel ? IDCANCEL : IDOK);
        EXPECT_FALSE(f.steps.SwitchTo(modes::Advanced));
        EXPECT_EQ(f.mode, modes::Easy);
        EXPECT_EQ(f.menus.run, before.run);
        EXPECT_EQ(f.menus.fileNew, before.fileNew);
        EXPECT_TRUE(f.sideBar.empty());
    }
    // Already there: nothing asked, nothing rebuilt, also for the direct
    // steps that are not needed.
    ModeFixture f(modes::Advanced);
    f.openProjects.insert(modes::Advanced);
    const MenuModel before = f.menus;
    platform::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(f.steps.SwitchTo(modes::Advanced));
    EXPECT_TRUE(f.steps.SwitchEasyToCustom());
    EXPECT_TRUE(f.steps.SwitchCustomToAdvanced());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(f.menus.run, before.run);
}

TEST(OperatingModes, UpdateLeavesEachModeEntryOnceWhetherTheMenusHeldThemOrNot)
{
    // A menu that lacks them gets them at the top.
    MenuModel menus;
    menus.run = {32825};
    menus.fileNew = {};
    modes::UpdateModeMenus(menus, modes::Easy);
    EXPECT_EQ(menus.run, (std::vector<int>{32896, 32965, 33491, 32825}));
    // The frame's own menus still hold them: every trace that opens calls
    // the update, and the entries stay once.
    MenuModel held;
    modes::InitModeMenus(held, modes::Advanced);
    const MenuModel before = held;
    modes::UpdateModeMenus(held, modes::Advanced);
    modes::UpdateModeMenus(held, modes::Advanced);
    EXPECT_EQ(held.run, before.run);
    EXPECT_EQ(held.fileNew, before.fileNew);
    MenuModel custom;
    modes::UpdateModeMenus(custom, modes::Custom);
    EXPECT_EQ(custom.run, (std::vector<int>{32865, 32825}));
    // Without a Run menu the rebuild stops there.
    MenuModel noRun;
    noRun.hasRun = false;
    modes::RebuildModeMenus(noRun, modes::Easy);
    EXPECT_EQ(noRun.fileNew, (std::vector<int>{33155}));
}

} // namespace
