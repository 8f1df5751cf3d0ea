// The choice of the board as a whole: the port radios of the Device
// Selection Dialog, what each press of OK does against simulated boards
// (with the windows it opens answered by the test), what is remembered in
// the port configuration file, and the remote monitoring choice.
#include "devselect/DeviceSelection.h"
#include "devselect/ZEMPortSelect.h"
#include "hal/ZEMDeviceGroup.h"
#include "platform/MessageBox.h"

#include "support/ScriptedSelectionUi.h"
#include "SelectionLab.h"
#include "support/UserDataFolder.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace devtest;
using devselect::CDeviceSelection;

TEST(DeviceSelection, TheMasksGiveTheRadiosTheAllPortsTextAndThePreselection)
{
    struct Case
    {
        WORD visible, enabled;
        BYTE stored;
        const char* allPorts;
        BYTE available;
        int radio;
        std::vector<bool> shown, usable;  // radios 1, 2, 3, 5, 6
    };
    const Case cases[] = {
        {0xEF, 0x07, 0x02, "All Ports  LPT / USB / Ethernet ", 0x0E, 2,
         {true, true, true, true, false}, {true, true, true, false, false}},
        {0xEF, 0x00, 0x02, "All Ports", 0x00, 0, {true, true, true, true, false}, {false, false, false, false, false}},
        {0xEF, 0x02, 0x04, "All Ports  USB ", 0x02, 0, {true, true, true, true, false}, {false, true, false, false, false}},
        {0x00, 0x07, 0x08, "All Ports", 0x00, 0, {false, false, false, false, false}, {false, false, false, false, false}},
        {0x18, 0x18, 0x20, "All Ports", 0x30, 5, {false, false, false, true, true}, {false, false, false, true, true}},
        {0x18, 0x18, 0x10, "All Ports", 0x30, 6, {false, false, false, true, true}, {false, false, false, true, true}},
        {0xEF, 0x07, 0x01, "All Ports  LPT / USB / Ethernet ", 0x0E, 4,
         {true, true, true, true, false}, {true, true, true, false, false}},
        // A fresh start searches every kind, whatever the masks.
        {0xEF, 0x02, 0xFF, "All Ports  USB ", 0xFF, 0, {true, true, true, true, false}, {false, true, false, false, false}},
        {0xEF, 0x07, 0x33, "All Ports  LPT / USB / Ethernet ", 0x0E, 0,
         {true, true, true, true, false}, {true, true, true, false, false}},
    };
    const int optional[] = {1, 2, 3, 5, 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.visible << " " << c.enabled << " " << int(c.stored));
        devselect::SStoredSelection stored;
        CDeviceSelection s(stored);
        s.m_visibility = c.visible;
        s.m_enability = c.enabled;
        s.m_portKind = c.stored;
        s.InitDialog();
        EXPECT_EQ(s.m_allPortsText, c.allPorts);
        EXPECT_EQ(s.m_available, c.available);
        EXPECT_EQ(s.m_radio, c.radio);
        EXPECT_EQ(s.SearchKindOfRadio(CDeviceSelection::kAllPortsRadio), c.available);
        for (int r : {0, 4})
            EXPECT_TRUE(s.m_shown[r] && s.m_enabled[r]);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(s.m_shown[optional[i]], c.shown[size_t(i)]) << optional[i];
            EXPECT_EQ(s.m_enabled[optional[i]], c.usable[size_t(i)]) << optional[i];
        }
    }
}

class SelectionFlow : public SelectionLab
{
protected:
    SelectionFlow()
    {
        m_path = m_temp.Path("Port.cfg");
        // The device manager as the program sets it up before the choice.
        CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
        dm->SetInfFilePath(m_temp.Root().c_str());
        dm->SetEMessageFilePath(m_temp.Root().c_str());
    }

    // One choice, as the program starts it.
    int Choose(ScriptedSelectionUi& ui, BYTE flags = 0, WORD visible = 0xEF, WORD enabled = 0x07)
    {
        m_ps = std::make_unique<CZEMPortSelect>();
        m_ps->SetUi(&ui);
        m_ps->SetPortVisibility(visible);
        m_ps->SetPortEnability(enabled);
        return m_ps->SelectPort(m_path.c_str(), flags);
    }
    // The next start: a fresh device manager set up the same way.
    void Restart()
    {
        m_ps.reset();
        CZEMDeviceManager::KillInstance();
        CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
        dm->SetInfFilePath(m_temp.Root().c_str());
        dm->SetEMessageFilePath(m_temp.Root().c_str());
    }
    std::string File() const { return testsupport::ReadFile(m_path); }

    std::string m_path;
    std::unique_ptr<CZEMPortSelect> m_ps;
};

TEST_F(SelectionFlow, AFreshStartSearchesEveryKindAndTheBoardChosenIsReconnectedQuietlyNextTime)
{
    PlugSingles();
    const LONGLONG freeId = Id(ZEM_PORT_USB, kMacFree);
    platform::ScriptedMessageBoxes boxes;
    ScriptedSelectionUi ui;
    ui.radios = {CDeviceSelection::kAllPortsRadio};
    BYTE searched = 0;
    ui.select = [&](CZEMDeviceManager& dm, int mode, BYTE flags, CByteArray& chosen) {
        searched = dm.GetSearchPortType();
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(flags, 0);
        return devtest::Choose({freeId})(dm, mode, flags, chosen);
    };
    ASSERT_EQ(Choose(ui), 1);
    EXPECT_EQ(ui.Log(), "dialog OK adapter list0");
    EXPECT_EQ(ui.initialRadio, 0);
    EXPECT_EQ(ui.initialAvailable, 0xFF);
    EXPECT_EQ(searched, 0xFF);
    EXPECT_EQ(ui.captions, std::vector<std::string>({"Device Selection Dialog ( Searching Devices... )",
                                                     "Device Selection Dialog ( Connecting Device... )"}));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(m_ps->GetPortType(), ZEM_PORT_USB);
    EXPECT_EQ(m_ps->GetDeviceId(), freeId);
    CByteArray chosen;
    ASSERT_EQ(m_ps->GetDeviceIndex(chosen), 1);
    EXPECT_EQ(chosen[0], m_ps->GetDeviceIndex());
    EXPECT_EQ(m_ps->Stored().lastIds.GetSize(), 1);
    EXPECT_EQ(m_ps->Stored().lastIds[0], freeId);
    EXPECT_TRUE(m_ps->IsMacAddressEqual("000A0000000A"));
    const std::string written = File();
    EXPECT_EQ(written.substr(0, 7), std::string("\x02\x00\x0A\x00\x00\x00\x0A", 7));

    // The next start finds that board alone (the other is still held) and
    // takes it without a window; the file stays as it was.
    Restart();
    ScriptedSelectionUi next;
    EXPECT_EQ(Choose(next), 1);
    EXPECT_EQ(next.Log(), "");
    EXPECT_EQ(m_ps->GetDeviceId(), freeId);
    EXPECT_EQ(File(), written);
}

TEST_F(SelectionFlow, SimulationIsChosenInTheDialogAtEveryStart)
{
    PlugSingles();
    platform::ScriptedMessageBoxes boxes;
    ScriptedSelectionUi ui;
    ui.radios = {CDeviceSelection::kSimulationRadio};
    ASSERT_EQ(Choose(ui), 1);
    EXPECT_EQ(ui.Log(), "dialog OK");
    EXPECT_EQ(m_ps->GetPortType(), ZEM_PORT_SIMULATED);
    EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetPortType(static_cast<int>(m_ps->GetDeviceIndex())),
              ZEM_PORT_SIMULATED);
    EXPECT_EQ(File()[0], '\x01');

    // Simulation is never taken quietly: the dialog opens on its radio, and
    // its Cancel ends the choice without touching the file.
    Restart();
    const std::string written = File();
    ScriptedSelectionUi next;
    EXPECT_EQ(Choose(next), 0);
    EXPECT_EQ(next.Log(), "dialog");
    EXPECT_EQ(next.initialRadio, CDeviceSelection::kSimulationRadio);
    EXPECT_EQ(File(), written);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SelectionFlow, TheAdapterIsAskedForOnlyWhenEthernetAloneOrEveryKindIsSearched)
{
    struct Case
    {
        int radio;
        bool adapterOk;
        const char* log;
    };
    const Case cases[] = {
        {CDeviceSelection::kAllPortsRadio, true, "dialog OK list0"},  // the masks' kinds, 0x0E
        {CDeviceSelection::kUsbRadio, true, "dialog OK list0"},
        {CDeviceSelection::kEthernetRadio, true, "dialog OK adapter list0"},
        // Its Cancel leaves the dialog open before anything is searched.
        {CDeviceSelection::kEthernetRadio, false, "dialog OK adapter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        Restart();
        std::filesystem::remove(m_path);
        // A stored USB kind keeps the fresh start's "every kind" away.
        ScriptedSelectionUi ui;
        ui.radios = {c.radio};
        ui.adapterOk = c.adapterOk;
        BYTE searched = 0;
        ui.select = [&](CZEMDeviceManager& dm, int, BYTE, CByteArray&) {
            searched = dm.GetSearchPortType();
            return 0;
        };
        m_ps = std::make_unique<CZEMPortSelect>();
        m_ps->SetUi(&ui);
        m_ps->SetPortEnability(0x07);
        m_ps->SetCfgFileName(m_path.c_str());
        m_ps->WriteCFG();  // kind 0xFF
        std::string file = File();
        file[0] = '\x02';
        m_temp.Write("Port.cfg", file);
        EXPECT_EQ(m_ps->SelectPort(m_path.c_str(), 0), 0);
        EXPECT_EQ(ui.Log(), c.log);
        if (c.adapterOk) {
            EXPECT_EQ(searched, c.radio == 0 ? 0x0E : c.radio == CDeviceSelection::kUsbRadio ? 0x02 : 0x04);
        }
    }
}

TEST_F(SelectionFlow, TheLastDualBoardWithoutAReadySecondBoardIsNamedAndTheDialogStaysOpen)
{
    PlugDuals();
    ASSERT_TRUE(HoldInChild("2-4", kMacDual2Second, haltest::kAnalyzer));
    const LONGLONG dual1 = Id(ZEM_PORT_USB, kMacDual1);
    const LONGLONG dual2 = Id(ZEM_PORT_USB, kMacDual2);
    const LONGLONG alone = Id(ZEM_PORT_USB, kMacDualAlone);
    platform::ScriptedMessageBoxes boxes;
    ScriptedSelectionUi ui;
    ui.radios = {CDeviceSelection::kUsbRadio, CDeviceSelection::kUsbRadio, CDeviceSelection::kUsbRadio};
    int attempt = 0;
    ui.select = [&](CZEMDeviceManager& dm, int mode, BYTE flags, CByteArray& chosen) {
        ++attempt;
        if (attempt == 1)
            return devtest::Choose({alone, dual2})(dm, mode, flags, chosen);  // both unready
        if (attempt == 2)
            return devtest::Choose({dual2, alone})(dm, mode, flags, chosen);
        return devtest::Choose({dual1})(dm, mode, flags, chosen);
    };
    ASSERT_EQ(Choose(ui), 1);
    EXPECT_EQ(attempt, 3);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, "The second board of 000A00000030 is not ready.");
    EXPECT_EQ(boxes.Requests()[1].text, "The second board of 000A00000040 is not ready.");
    EXPECT_EQ(m_ps->GetDeviceId(), dual1);
    EXPECT_EQ(m_ps->GetPortType(), ZEM_PORT_USB);
}

TEST_F(SelectionFlow, APreparationThatFailsIsShownAndNothingIsRemembered)
{
    PlugSingles();
    platform::ScriptedMessageBoxes boxes;
    ScriptedSelectionUi ui;
    ui.radios = {CDeviceSelection::kUsbRadio};
    ui.select = [&](CZEMDeviceManager&, int, BYTE, CByteArray& chosen) {
        chosen.Add(200);  // no such slot
        return 1;
    };
    EXPECT_EQ(Choose(ui), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "The device index is invalid!");
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

TEST_F(SelectionFlow, EachAttemptRestartsTheManagerKeepingItsBoardsAndTheStoredOrders)
{
    PlugDuals(false);
    const LONGLONG dual1 = Id(ZEM_PORT_USB, kMacDual1);
    const LONGLONG dual2 = Id(ZEM_PORT_USB, kMacDual2);
    // The last connection linked the two dual boards, the second one first.
    m_temp.Write("Port.cfg", std::string(1, '\x02') + std::string(6, '\0'));
    platform::ScriptedMessageBoxes boxes;
    ScriptedSelectionUi ui;
    ui.radios = {CDeviceSelection::kUsbRadio, CDeviceSelection::kUsbRadio};
    std::vector<CZEMDeviceManager*> managers;
    std::vector<int> slots;
    std::vector<int> fresh;
    ui.select = [&](CZEMDeviceManager& dm, int mode, BYTE flags, CByteArray& chosen) {
        managers.push_back(&dm);
        slots.push_back(dm.GetMaxDevices());
        fresh.push_back(dm.IsFreshScanned(dual2));
        EXPECT_EQ(mode, 1);
        EXPECT_EQ(dm.GetMultiLinkOrder(dual1), 2);
        EXPECT_EQ(dm.GetMultiLinkOrder(dual2), 1);
        if (managers.size() == 1) {
            m_bus.Unplug("2-3");  // the second dual board leaves before the next try
            return 0;
        }
        return devtest::Choose({dual1})(dm, mode, flags, chosen);
    };
    m_ps = std::make_unique<CZEMPortSelect>();
    m_ps->SetUi(&ui);
    m_ps->SetPortEnability(0x02);
    m_ps->Stored().lastIds.Add(dual2);
    m_ps->Stored().lastIds.Add(dual1);
    m_ps->Stored().lastOrders.Add(1);
    m_ps->Stored().lastOrders.Add(2);
    ASSERT_EQ(m_ps->SelectPort(m_path.c_str(), 0x02), 1);
    ASSERT_EQ(managers.size(), 2u);
    EXPECT_EQ(slots[0], slots[1]);  // the board that left is still known...
    EXPECT_EQ(fresh, std::vector<int>({1, 0}));  // ...but not found again
    // The choice replaces the stored devices, with the board's order now.
    ASSERT_EQ(m_ps->Stored().lastIds.GetSize(), 1);
    EXPECT_EQ(m_ps->Stored().lastIds[0], dual1);
    EXPECT_EQ(m_ps->Stored().lastOrders[0], 2);
}

TEST_F(SelectionFlow, GroupModeWithoutBoardsAsksToGoOnInSimulation)
{
    platform::ScriptedMessageBoxes boxes{IDNO, IDYES};
    ScriptedSelectionUi ui;
    ui.radios = {CDeviceSelection::kUsbRadio, CDeviceSelection::kUsbRadio};
    ASSERT_EQ(Choose(ui, CZEMPortSelect::kGroupFlags), 1);
    EXPECT_EQ(ui.Log(), "dialog OK OK");
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, "No board was found. Go on in simulation?");
    EXPECT_EQ(boxes.Last().buttons(), UINT(MB_YESNO));
    EXPECT_EQ(m_ps->GetPortType(), ZEM_PORT_SIMULATED);
    EXPECT_EQ(m_ps->GetDeviceIndex(), 0);
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    EXPECT_EQ(dm->GetSearchPortType(), ZEM_PORT_SIMULATED);
    EXPECT_EQ(dm->GetPortType(0), ZEM_PORT_SIMULATED);
}

TEST_F(SelectionFlow, MonitoringAsksForTheServerAndACancelStillRewritesTheFile)
{
    // A stored server given by address whose code is not remembered.
    platform::ScriptedMessageBoxes boxes;
    {
        CZEMPortSelect ps;
        ps.SetCfgFileName(m_path.c_str());
        ps.Stored().serverByHostName = 0;
        ps.Stored().server = "192.0.2.9";
        ps.Stored().serverPort = 9000;
        ps.Stored().securityCode = "s3cret";
        ps.Stored().internet = 1;
        ps.WriteCFG();
    }
    const std::string stored = File();
    ::chmod(m_path.c_str(), 0644);
    ScriptedSelectionUi ui;
    ui.remoteOk = false;
    EXPECT_EQ(Choose(ui, CZEMPortSelect::kMonitoringFlag), 0);
    EXPECT_EQ(ui.Log(), "remote");
    EXPECT_EQ(ui.remoteGiven.addressKind, 0);
    EXPECT_EQ(ui.remoteGiven.server, "192.0.2.9");
    EXPECT_EQ(ui.remoteGiven.port, 9000u);
    EXPECT_EQ(ui.remoteGiven.securityCode, "");
    EXPECT_EQ(ui.remoteGiven.internet, 1);
    EXPECT_EQ(File(), stored);
    struct stat st {};
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // written again

    // OK stores what the user gave and asks the server (none listens).
    Restart();
    ScriptedSelectionUi ok;
    ok.remoteEdit = [](devselect::SRemoteSettings& s) {
        s.addressKind = 1;
        s.server = "localhost";
        s.port = 1;
        s.securityCode = "code";
        s.rememberCode = 1;
    };
    EXPECT_EQ(Choose(ok, CZEMPortSelect::kMonitoringFlag), 0);
    EXPECT_EQ(m_ps->Stored().server, "localhost");
    EXPECT_EQ(m_ps->Stored().serverPort, 1);
    EXPECT_EQ(m_ps->Stored().rememberCode, 1);
    EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetTCPPortNumber(), 1);
    EXPECT_NE(File().find("code"), std::string::npos);
}

} // namespace

namespace {

using namespace devtest;
using devselect::CDeviceSelection;

// The group whose first member is the board of id, or -1.
int GroupOf(CZEMDeviceManager& dm, LONGLONG id)
{
    for (int g = 0; g < dm.GetZEMGroupsNo(); ++g) {
        const CZEMDeviceGroup* group = dm.GetZEMDeviceGroup(g);
        if (group && group->GetNumOfDevices() > 0 && group->GetZEMGroupDeviceID(0) == id)
            return g;
    }
    return -1;
}

TEST_F(SelectionFlow, GroupModeAsksForTheSecondAddressOfADualBoardAndRemembersTheMembers)
{
    PlugSingles();
    PlugDuals(false);
    const LONGLONG freeId = Id(ZEM_PORT_USB, kMacFree);
    const LONGLONG dual1 = Id(ZEM_PORT_USB, kMacDual1);
    for (DWORD second : {0u, 0x0502000Au}) {
        SCOPED_TRACE(second);
        Restart();
        std::filesystem::remove(m_path);
        platform::ScriptedMessageBoxes boxes;
        ScriptedSelectionUi ui;
        ui.radios = {CDeviceSelection::kUsbRadio};
        ui.secondAddress = second;
        ui.select = [&](CZEMDeviceManager& dm, int mode, BYTE, CByteArray& chosen) {
            EXPECT_EQ(mode, 2);
            chosen.Add(static_cast<BYTE>(GroupOf(dm, freeId)));
            chosen.Add(static_cast<BYTE>(GroupOf(dm, dual1)));
            return 1;
        };
        // A cancelled prompt leaves the dialog open, then Cancel.
        ASSERT_EQ(Choose(ui, CZEMPortSelect::kGroupFlags, 0xEF, 0x02), second ? 1 : 0);
        EXPECT_EQ(ui.Log(), "dialog OK list2 second");
        if (!second) {
            EXPECT_FALSE(std::filesystem::exists(m_path));
            continue;
        }
        CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
        EXPECT_EQ(m_ps->GetPortType(), ZEM_PORT_USB);
        EXPECT_EQ(m_ps->GetDeviceId(), dual1);  // the last member prepared
        CByteArray groups;
        ASSERT_EQ(m_ps->GetDeviceIndex(groups), 2);
        EXPECT_EQ(groups[0], GroupOf(*dm, freeId));
        EXPECT_EQ(groups[1], GroupOf(*dm, dual1));
        ASSERT_EQ(m_ps->Stored().lastIds.GetSize(), 2);
        EXPECT_EQ(m_ps->Stored().lastIds[0], freeId);
        EXPECT_EQ(m_ps->Stored().lastIds[1], dual1);
        // Group mode writes the members without order bytes.
        const std::string file = File();
        ASSERT_GE(file.size(), 20u);
        EXPECT_EQ(file.substr(file.size() - 20, 4), std::string("\x02\x00\x00\x00", 4));
    }
}

} // namespace
