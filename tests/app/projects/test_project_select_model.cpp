// The project selection pane's logic: the built-in templates, the pair rule
// between the two options of capture, exerciser and performance, when a
// project can be created, the template it is made from, the tools of the
// tool folders and the templates kept across a restart.
#include "app/projects/ProjectSelectModel.h"

#include <gtest/gtest.h>

namespace {

using Model = CProjectSelectModel;
using States = std::vector<BYTE>;
// One letter per state keeps the rows below readable. The built-in states {0, 1, 0, 1, 1, 1} of
// folder 0 are {U, T, U, T, T, T} in these letters.
constexpr BYTE U = Model::STATE_UNAVAILABLE, T = Model::STATE_TICKED, N = Model::STATE_UNTICKED;

TEST(ProjectSelectModel, BuiltInTemplatesAndFolders)
{
    const Model m;
    struct SCase
    {
        const char* name;
        DWORD launchMode;
        States ids;
        States states;
        const char* title;
        size_t entries;
    };
    // A row's position is its folder number and also the project kind expected of that folder's
    // template. Folder 1 reuses ids 2, 3 and 5 of folder 0 but has no id 4, so its note entry is
    // at position 4 instead of 5.
    const SCase cases[] = {
        {" Easy Capture", 0, {0, 1, 2, 3, 4, 5}, {0, 1, 0, 1, 1, 1}, " Capture & Timing Analyzer", 6},
        {" Easy Performance", 0, {6, 7, 2, 3, 5}, {0, 1, 0, 1, 1}, " Performance Analyzer", 5},
        {" Advance Device Emulation", 1, {}, {}, " Device Emulation & OTG Exerciser", 3},
        {" Advance Device Emulation", 1, {}, {}, " Current & Voltage Measurements", 6},
    };
    for (int folder = 0; folder < Model::kFolderCount; ++folder) {
        const SCase& c = cases[folder];
        SCOPED_TRACE(folder);
        const CCustomPrjTemplateInfo& t = m.Template(folder);
        EXPECT_EQ(std::string(t.GetName()), c.name);
        EXPECT_EQ(t.GetProjectKind(), static_cast<DWORD>(folder));
        EXPECT_EQ(t.GetLaunchMode(), c.launchMode);
        EXPECT_EQ(t.GetComponentIds(), c.ids);
        EXPECT_EQ(t.GetComponentStates(), c.states);
        EXPECT_EQ(m.EntryStates(folder), c.states);
        EXPECT_EQ(std::string(Model::FolderTitle(folder)), c.title);
        // The entry texts are counted apart from the states, because folders 2 and 3 show entries
        // while their templates hold no ids or states.
        EXPECT_EQ(Model::EntryTexts(folder).size(), c.entries);
    }
    EXPECT_EQ(Model::EntryTexts(3).back(), " VBUS Droop ");
    EXPECT_EQ(Model::EntryTexts(0).front(), " Capture and Trigger - Advanced Option");
    EXPECT_EQ(Model::EntryImage(2, 0), 13);
    EXPECT_EQ(Model::EntryImage(2, 2), 14);
    EXPECT_EQ(Model::EntryImage(3, 5), 5);
    // A tick folder's entry has no image, which is reported as -1.
    EXPECT_EQ(Model::EntryImage(0, 0), -1);
    EXPECT_EQ(m.GetOpenFolder(), 0);
}

// Clicks in a tick folder, starting from the built-in states; each row is a
// click sequence and the entry states it leaves.
TEST(ProjectSelectModel, ClicksFollowThePairRule)
{
    struct SCase
    {
        const char* what;
        int folder;
        std::vector<int> clicks;
        States after;
    };
    // Positions 0 and 1 form one pair, 2 and 3 the other. Ticking one option greys its partner,
    // and unticking it makes both available. For clicks {1, 0}, the first click turns {U, T} into
    // {N, N} and the second turns that into {T, U}. Clicking 0 first would do nothing, as it
    // starts greyed.
    const SCase cases[] = {
        {"untick easy capture: both capture options available", 0, {1}, {N, N, U, T, T, T}},
        {"tick advanced capture: easy greyed", 0, {1, 0}, {T, U, U, T, T, T}},
        {"untick easy exerciser: both available", 0, {3}, {U, T, N, N, T, T}},
        {"swap to advanced exerciser", 0, {3, 2}, {U, T, T, U, T, T}},
        {"greyed entry does not change", 0, {0}, {U, T, U, T, T, T}},
        {"timing and note toggle alone", 0, {4, 5}, {U, T, U, T, N, N}},
        {"out of range", 0, {6, -1}, {U, T, U, T, T, T}},
        {"performance: advanced after easy", 1, {1, 0}, {T, U, U, T, T}},
        {"performance: note", 1, {4}, {U, T, U, T, N}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        // Clicks go to the open folder, so it has to be chosen before the first one.
        m.OpenFolder(c.folder);
        for (int entry : c.clicks)
            EXPECT_EQ(m.Click(entry), Model::TOOL_NONE);
        EXPECT_EQ(m.EntryStates(c.folder), c.after);
        // The entry states shown and the template's component states must agree after any click
        // sequence, not only at the start.
        EXPECT_EQ(m.Template(c.folder).GetComponentStates(), c.after);
    }
}

TEST(ProjectSelectModel, ToolEntriesStartTheirToolAndChangeNoTemplate)
{
    struct SCase
    {
        int folder;
        int entry;
        Model::ETool tool;
    };
    // The rows {2, 3} and {3, 6} lie one past the last entry of their folder and start no tool.
    const SCase cases[] = {
        {2, 0, Model::TOOL_EASY_EMULATION},     {2, 1, Model::TOOL_ADVANCED_EMULATION},
        {2, 2, Model::TOOL_OTG_EXERCISER},      {2, 3, Model::TOOL_NONE},
        {3, 0, Model::TOOL_INRUSH_CURRENT},     {3, 1, Model::TOOL_UNCONFIGURED_CURRENT},
        {3, 2, Model::TOOL_SUSPEND_CURRENT},    {3, 3, Model::TOOL_OPERATING_CURRENT},
        {3, 4, Model::TOOL_VBUS},               {3, 5, Model::TOOL_VBUS_DROOP},
        {3, 6, Model::TOOL_NONE},
    };
    for (const SCase& c : cases) {
        Model m;
        std::vector<std::unique_ptr<CCustomPrjTemplateInfo>> before, after;
        m.Save(before);
        m.OpenFolder(c.folder);
        EXPECT_EQ(m.Click(c.entry), c.tool) << c.folder << "/" << c.entry;
        // The open folder is saved along with the templates, so folder 0 is opened again to take
        // both saves from the same position.
        m.OpenFolder(0);
        m.Save(after);
        for (int i = 0; i < Model::kFolderCount; ++i) {
            EXPECT_EQ(after[i]->GetComponentStates(), before[i]->GetComponentStates());
            EXPECT_EQ(after[i]->GetName(), before[i]->GetName());
        }
    }
}

TEST(ProjectSelectModel, CreateIsPossibleOnlyIdleInATickFolderWithAnAnalyzerOption)
{
    struct SCase
    {
        const char* what;
        int folder;
        std::vector<int> clicks;
        int busy;
        bool can;
    };
    // The exerciser, timing and note entries do not count. With clicks {1} in folder 0 the states
    // are {N, N, U, T, T, T}, and a project still cannot be created although three entries are
    // ticked.
    const SCase cases[] = {
        {"easy capture ticked", 0, {}, 0, true},
        {"advanced capture ticked", 0, {1, 0}, 0, true},
        {"no capture option", 0, {1}, 0, false},
        {"busy", 0, {}, 1, false},
        {"easy performance ticked", 1, {}, 0, true},
        {"no performance option", 1, {1}, 0, false},
        {"device emulation folder", 2, {}, 0, false},
        {"measurements folder", 3, {}, 0, false},
    };
    for (const SCase& c : cases) {
        Model m;
        m.OpenFolder(c.folder);
        for (int entry : c.clicks)
            m.Click(entry);
        EXPECT_EQ(m.CanCreateProject(c.busy), c.can) << c.what;
    }
}

TEST(ProjectSelectModel, NewProjectTemplateHasTickedComponentsOnly)
{
    Model m;
    // Easy capture, easy exerciser and note ticked; timing unticked.
    m.Click(4);
    // Greyed and unticked entries both become 0 in the new project's template. Here {U, T, U, T,
    // N, T} gives {0, 1, 0, 1, 0, 1}, while the id list keeps all six components.
    CCustomPrjTemplateInfo made = m.MakeProjectTemplate();
    EXPECT_EQ(made.GetComponentStates(), (States{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(made.GetComponentIds(), (States{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(made.GetProjectKind(), 0u);
    EXPECT_EQ(made.GetLaunchMode(), 0u);
    EXPECT_TRUE(made.IsComponentEnabled(1));
    EXPECT_FALSE(made.IsComponentEnabled(4));

    m.OpenFolder(1);
    m.Click(1);
    m.Click(0);
    made = m.MakeProjectTemplate();
    // The two clicks leave {T, U, U, T, T}, hence {1, 0, 0, 1, 1}. The first two ids are now 6 and
    // 7, so a state belongs to the id at the same position and not to the id of the same number.
    EXPECT_EQ(made.GetComponentStates(), (States{1, 0, 0, 1, 1}));
    EXPECT_EQ(made.GetComponentIds(), (States{6, 7, 2, 3, 5}));
    EXPECT_EQ(made.GetProjectKind(), 1u);
}

TEST(ProjectSelectModel, TemplatesAndOpenFolderSurviveARestart)
{
    // Declared outside the block so that it outlives the first model. What was saved has to stand
    // on its own once that model is destroyed.
    std::vector<std::unique_ptr<CCustomPrjTemplateInfo>> kept;
    {
        Model m;
        m.Click(1); // untick easy capture
        m.Click(0); // tick advanced capture
        m.Click(5); // untick note
        m.OpenFolder(1);
        m.Click(3);
        m.Click(2);
        m.Save(kept);
    }
    ASSERT_EQ(kept.size(), 4u);
    Model restarted;
    restarted.Restore(kept);
    EXPECT_EQ(restarted.GetOpenFolder(), 1);
    EXPECT_EQ(restarted.EntryStates(0), (States{T, U, U, T, T, N}));
    EXPECT_EQ(restarted.EntryStates(1), (States{U, T, T, U, T}));
    // The open folder travels as the selected kind of template 0, so a restart needs no separate
    // value for it.
    EXPECT_EQ(restarted.Template(0).GetSelectedKind(), 1u);
}

// Saved templates come from a settings file: odd lengths, unknown bytes,
// contradictory pairs, tool-folder entries and an out-of-range folder are
// bounded, never trusted.
TEST(ProjectSelectModel, StrangeSavedTemplatesAreBounded)
{
    struct SCase
    {
        const char* what;
        States savedStates;
        States savedIds;
        DWORD launchMode;
        DWORD selectedKind;
        States after;
        int openFolder;
    };
    // Missing and unknown states become unticked, and states beyond the folder's entries are
    // dropped: {7, T, 9, 9, ...} gives {N, T, N, N, N, N}. When both options of a pair are ticked,
    // the first one stays and the second is greyed. Only pair options may be greyed, so a greyed
    // timing or note entry becomes unticked. A template with launch mode 1 is ignored whole,
    // including its selected kind 3, which leaves the built-in states and folder 0.
    const SCase cases[] = {
        {"short state list", {T, U}, {0, 1, 2, 3, 4, 5}, 0, 0, {T, U, N, N, N, N}, 0},
        {"long state list and unknown bytes", {7, T, 9, 9, 9, 9, 9, 9}, {0, 1}, 0, 2, {N, T, N, N, N, N}, 2},
        {"both options of a pair ticked", {T, T, T, T, T, T}, {0, 1, 2, 3, 4, 5}, 0, 0, {T, U, T, U, T, T}, 0},
        {"folder out of range", {U, T, U, T, T, T}, {0, 1, 2, 3, 4, 5}, 0, 99, {U, T, U, T, T, T}, 0},
        {"launch mode 1 is not taken", {N, N, N, N, N, N}, {}, 1, 3, {U, T, U, T, T, T}, 0},
        {"timing greyed becomes available", {U, T, U, T, U, U}, {0, 1, 2, 3, 4, 5}, 0, 0, {U, T, U, T, N, N}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<CCustomPrjTemplateInfo>> saved;
        saved.push_back(std::make_unique<CCustomPrjTemplateInfo>());
        saved[0]->AddComponentStates(c.savedStates);
        saved[0]->AddComponentIds(c.savedIds);
        saved[0]->SetLaunchMode(c.launchMode);
        // Kind 3 does not fit the first position. The restored template must take its kind from
        // its position, so 0 is expected below.
        saved[0]->SetProjectKind(3);
        saved[0]->SetSelectedKind(c.selectedKind);
        // A null entry and a list shorter than four templates must both be accepted; the folders
        // they leave out keep their built-in states.
        saved.push_back(nullptr);
        Model m;
        m.Restore(saved);
        EXPECT_EQ(m.EntryStates(0), c.after);
        EXPECT_EQ(m.Template(0).GetComponentStates(), c.after);
        // The ids always come from the model's own table, even in the rows that save only {0, 1}
        // or no ids.
        EXPECT_EQ(m.Template(0).GetComponentIds(), Model::ComponentIds(0));
        EXPECT_EQ(m.Template(0).GetProjectKind(), 0u);
        EXPECT_EQ(m.GetOpenFolder(), c.openFolder);
        EXPECT_EQ(m.EntryStates(1), (States{U, T, U, T, T}));
    }
}

} // namespace
