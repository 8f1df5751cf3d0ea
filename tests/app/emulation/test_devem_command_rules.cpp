// The advanced and OTG device-emulation windows' rules without a display:
// the Supported Commands page's model (the 31-command limit, the root that
// cannot go, a rename kept by the list's stream, the traffic carried between
// the editor and the commands, the data-toggle mode), the host loop
// counter's range, the OTG session buttons and activate button from the
// board's state, and the kinds' imports and exports by extension.
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmCommandRules.h"
#include "app/emulation/DevEmStructure.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"

#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace devemcmds;

class DevEmCommandEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        doc.ResetToDefaultDevice();
        doc.SetModifiedFlag(FALSE);
    }
    // Transfers in the editor's program.
    int WorkingTransfers() { return editor.GetWorking().m_transfers.GetCount(); }
    int CommandTransfers(int index) { return editor.GetCommand(index)->GetProgram().m_transfers.GetCount(); }

    CAnalAdvAdvDevModeDoc doc;
    CDevEmCommandEditor editor{doc};
};

TEST_F(DevEmCommandEditorTest, AddStopsAtThirtyOneCommandsAtTheDevicesSpeed)
{
    ASSERT_EQ(editor.GetCount(), 1) << "a new project has its one default command";
    // A high-speed device: new commands' traffic is at high speed.
    doc.GetFirstDevice()->SetDeviceSpeed(0);
    for (int i = 1; i < kMaxCommands; ++i)
        ASSERT_EQ(editor.Add(CString("C") + std::to_string(i).c_str()), i);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(editor.GetName(30), "C30");
    EXPECT_EQ(editor.GetCommand(30)->GetProgram().GetExerciserSpeed(), 0);
    EXPECT_FALSE(editor.CanAdd());
    EXPECT_EQ(editor.Add("One too many"), -1);
    EXPECT_EQ(editor.GetCount(), kMaxCommands);
    EXPECT_EQ(editor.GetName(kMaxCommands - 1), "C30");
}

TEST_F(DevEmCommandEditorTest, TheRootIsNeitherDeletedNorRenamedAndADeletedCommandGoes)
{
    editor.Add("Second");
    editor.Select(-1);
    EXPECT_FALSE(editor.CanEditSelected());
    EXPECT_FALSE(editor.DeleteSelected());
    EXPECT_FALSE(editor.Rename(-1, "Root"));
    EXPECT_EQ(editor.GetCount(), 2);
    doc.SetModifiedFlag(FALSE);

    editor.Select(0);
    ASSERT_TRUE(editor.DeleteSelected());
    EXPECT_EQ(editor.GetCount(), 1);
    EXPECT_EQ(editor.GetName(0), "Second");
    EXPECT_EQ(editor.GetSelected(), -1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DevEmCommandEditorTest, ARenameIsWhatTheCommandListStores)
{
    EXPECT_FALSE(editor.Rename(0, "")) << "a cancelled edit keeps the name";
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(editor.Rename(0, "Get Status"));
    EXPECT_TRUE(doc.IsModified());
    const testsupport::Bytes stored =
        testsupport::StoreBytes([this](CArchive& ar) { doc.GetCommandList().Serialize(ar); });
    CAnalAdvDevModeCmdsData copy;
    testsupport::LoadBytes(stored, [&copy](CArchive& ar) { copy.Serialize(ar); });
    ASSERT_EQ(copy.GetSize(), 1);
    EXPECT_EQ(copy.GetAt(0)->GetName(), "Get Status");
}

TEST_F(DevEmCommandEditorTest, TrafficGoesIntoTheCommandLeftAndComesFromTheOneSelected)
{
    editor.Add("Second");
    editor.Select(0);
    EXPECT_EQ(WorkingTransfers(), 0);
    // The user edits the first command's traffic in the editor.
    editor.GetWorking().m_transfers.AddNew();
    editor.GetWorking().m_transfers.AddNew();
    editor.GetWorking().SetExerciserSpeed(0);
    EXPECT_EQ(CommandTransfers(0), 0) << "nothing is stored before the command is left";

    editor.Select(1);
    EXPECT_EQ(CommandTransfers(0), 2);
    EXPECT_EQ(editor.GetCommand(0)->GetProgram().GetExerciserSpeed(), 0);
    EXPECT_EQ(WorkingTransfers(), 0);
    EXPECT_EQ(editor.GetWorking().GetExerciserSpeed(), 1);
    editor.GetWorking().m_transfers.AddNew();

    // The root: the second command keeps its edit, the editor is left as it
    // was; back to the first: its traffic.
    editor.Select(-1);
    EXPECT_EQ(CommandTransfers(1), 1);
    editor.Select(0);
    EXPECT_EQ(WorkingTransfers(), 2);
    EXPECT_EQ(editor.GetWorking().GetExerciserSpeed(), 0);
    EXPECT_EQ(CommandTransfers(1), 1);

    // The program editor's own step is used when the page hands it.
    std::vector<std::pair<int, bool>> steps;
    editor.SetTrafficCopy([&](CAnalPrjSettings& command, bool store) {
        steps.push_back({&command == &editor.GetCommand(0)->GetProgram() ? 0 : 1, store});
    });
    editor.Select(1);
    EXPECT_EQ(steps, (std::vector<std::pair<int, bool>>{{0, true}, {1, false}}));
}

TEST_F(DevEmCommandEditorTest, TheToggleModeMarksTheProjectOnlyWhenItChanges)
{
    ASSERT_EQ(doc.GetResponseMode(), 1u);
    EXPECT_FALSE(editor.SetToggleMode(1));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(editor.SetToggleMode(0));
    EXPECT_EQ(doc.GetResponseMode(), 0u);
    EXPECT_EQ(editor.GetWorking().m_bAutoToggle, 0u);
    EXPECT_TRUE(doc.IsModified());
    // The mode follows into the editor when another command is selected.
    doc.SetResponseMode(1);
    editor.Select(0);
    EXPECT_EQ(editor.GetWorking().m_bAutoToggle, 1u);
}

TEST(DevEmCommandRules, LoopCounterRange)
{
    const struct
    {
        const char* text;
        int value;
        bool replaced;
    } rows[] = {
        {"2", 2, false},   {"255", 255, false}, {"17", 17, false},       {"1", 2, true},  {"256", 2, true},
        {"0", 2, true},    {"", 2, true},       {"12a", 2, true},        {"-5", 2, true}, {"99999999999", 2, true},
    };
    for (const auto& row : rows) {
        const SLoopCheck check = CheckLoopCounter(row.text);
        EXPECT_EQ(check.value, row.value) << row.text;
        EXPECT_EQ(check.replaced, row.replaced) << row.text;
    }
    EXPECT_EQ(LoopCounterMessage(), "Please enter value between 2 to 255 for Host Loop Counter");
}

TEST(DevEmCommandRules, SessionButtonsFromTheOtgStatus)
{
    const struct
    {
        BYTE status;
        bool live;
        const char* first;
        const char* second;
        bool firstOn;
        bool secondOn;
    } rows[] = {
        // A-device (bit 2 clear): a session running allows only its drop.
        {0x0, true, "Start Session", "Drop Session", true, false},
        {0x1, true, "Start Session", "Drop Session", false, true},
        {0x3, true, "Start Session", "Drop Session", false, true},
        {0x1, false, "Start Session", "Drop Session", false, false},
        // B-device: a request while no session runs; terminate while bit 1
        // is clear.
        {0x4, true, "Request Session", "Terminate Host", true, true},
        {0x5, true, "Request Session", "Terminate Host", false, true},
        {0x6, true, "Request Session", "Terminate Host", true, false},
        {0x7, true, "Request Session", "Terminate Host", false, false},
        {0x4, false, "Request Session", "Terminate Host", false, false},
    };
    for (const auto& row : rows) {
        const SSessionButtons b = SessionButtons(row.status, row.live);
        const std::string what = "status " + std::to_string(row.status) + (row.live ? " live" : " idle");
        EXPECT_STREQ(b.first, row.first) << what;
        EXPECT_STREQ(b.second, row.second) << what;
        EXPECT_EQ(b.firstEnabled, row.firstOn) << what;
        EXPECT_EQ(b.secondEnabled, row.secondOn) << what;
    }
}

TEST(DevEmCommandRules, OtgActivationComparesOnlyTheClock)
{
    using namespace devemform;
    auto in = [](int kind, bool board) {
        SActivationInputs i;
        i.emulationOff = 1;
        i.activeKind = kind;
        i.boardActive = board;
        i.programmed = {1, 3, 0};
        i.document = {1, 3, 0};
        return i;
    };
    SActivationInputs otherSpeed = in(1, true);
    otherSpeed.document.range = 2;
    SActivationInputs otherClock = in(1, true);
    otherClock.document.choice = 4;
    SActivationInputs modified = in(1, true);
    modified.documentModified = true;
    SActivationInputs simulatedOn = in(1, false);
    simulatedOn.simulation = true;
    simulatedOn.emulationOff = 0;
    const struct
    {
        const char* what;
        SActivationInputs in;
        const char* caption;
        bool enabled;
        const char* label;
    } rows[] = {
        {"board off", in(1, false), kActivateCaption, true, nullptr},
        {"device emulation runs", in(0, true), kActivateCaption, false, kDevEmActiveLabel},
        {"a negative word counts as device emulation", in(-1, true), kActivateCaption, false, kDevEmActiveLabel},
        {"OTG runs as programmed", in(1, true), kDeactivateCaption, true, nullptr},
        {"only the speed differs", otherSpeed, kDeactivateCaption, true, nullptr},
        {"the clock differs", otherClock, nullptr, true, kChangedLabel},
        {"the project changed", modified, nullptr, true, kChangedLabel},
        {"without a board, switched on", simulatedOn, kDeactivateCaption, true, nullptr},
    };
    for (const auto& row : rows) {
        const SActivationView view = OtgActivationState(row.in);
        EXPECT_STREQ(view.caption ? view.caption : "-", row.caption ? row.caption : "-") << row.what;
        EXPECT_EQ(view.enabled, row.enabled) << row.what;
        EXPECT_STREQ(view.label ? view.label : "-", row.label ? row.label : "-") << row.what;
    }
}

// A loaded OTG project whose host traffic is of another speed than its
// device loses the traffic; one of the same speed keeps it.
TEST(DevEmCommandRules, AnOtgProjectLoadedAtAnotherSpeedLosesItsTraffic)
{
    testsupport::TempFolder folder;
    for (const BYTE trafficSpeed : {BYTE(1), BYTE(0)}) {
        SCOPED_TRACE(int(trafficSpeed));
        const std::string path = folder.Path("otg.aoe");
        {
            CAnalAdvOTGDualRoleExrDoc saved;
            saved.ResetToDefaultDevice();
            saved.LoadDefaultDevice(0);
            saved.GetSettings().SetExerciserSpeed(trafficSpeed);
            saved.GetSettings().m_transfers.AddNew();
            ASSERT_TRUE(saved.SaveFile(path.c_str()));
        }
        CAnalAdvOTGDualRoleExrDoc doc;
        CDevEmStructure structure(doc);
        ASSERT_TRUE(structure.LoadStructureFile(path.c_str()));
        const bool other = trafficSpeed != 0;
        EXPECT_EQ(doc.GetSettings().m_transfers.GetCount(), other ? 0 : 1);
        EXPECT_EQ(doc.GetSettings().GetExerciserSpeed(), 0);
        EXPECT_EQ(doc.IsModified(), other);
    }
}

// A new or default project of each kind carries its own title (an OTG one
// is never named as an easy one), and a load fills the settings object the
// pages already edit instead of replacing it (the traffic page's editor
// holds it).
TEST(DevEmCommandRules, EachKindsDefaultTitleAndALoadKeepsTheSettingsObject)
{
    testsupport::TempFolder folder;
    struct Row
    {
        std::unique_ptr<CAnalAdvDevModeDoc> doc;
        const char* title;
        const char* file;
    };
    Row rows[] = {{std::make_unique<CAnalAdvDevModeDoc>(), "Easy Device Emulation", "e.adm"},
                  {std::make_unique<CAnalAdvOTGDualRoleExrDoc>(), "Advanced OTG Dual-Role Device", "o.aoe"},
                  {std::make_unique<CAnalAdvAdvDevModeDoc>(), "Advanced Device Emulation", "a.ade"}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.title);
        CAnalAdvDevModeDoc& doc = *row.doc;
        CDevEmStructure structure(doc);
        structure.SetDefaultDevice();
        EXPECT_EQ(doc.GetEmulationTitle(), row.title);

        // Traffic at the full-speed device's own speed (an OTG project keeps
        // only that).
        doc.GetSettings().SetExerciserSpeed(1);
        doc.GetSettings().m_transfers.AddNew();
        doc.GetSettings().m_dwLoopCounter = 17;
        const std::string path = folder.Path(row.file);
        ASSERT_TRUE(doc.SaveFile(path.c_str()));
        structure.SetDefaultDevice();
        CAnalPrjSettings* edited = &doc.GetSettings();
        edited->m_transfers.RemoveAll();
        ASSERT_TRUE(structure.LoadStructureFile(path.c_str()));
        EXPECT_EQ(&doc.GetSettings(), edited);
        EXPECT_EQ(edited->m_transfers.GetCount(), 1);
        EXPECT_EQ(edited->m_dwLoopCounter, 17u);
    }
}

} // namespace
