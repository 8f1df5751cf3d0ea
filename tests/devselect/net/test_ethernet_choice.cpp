// Choosing an Ethernet board in the namespaces: the addresses listed for
// it are applied (an address another station answers for is reported),
// the IP Definition dialog is asked and what it ended on is remembered;
// with automatic addresses the wait window is shown while the board is
// prepared; a remembered board whose address is now taken is chosen again
// in the dialog instead of failing; the DHCP lease of a board the program
// attached is given back when the hardware port lets go of it, and a note
// that DHCP cannot be used is shown once.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwPortSelector.h"
#include "devselect/DeviceSelection.h"
#include "devselect/ZEMPortSelect.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/net/NetFixture.h"
#include "platform/MessageBox.h"

#include "app/hardware/HwTestSupport.h"
#include "devselect/SelectionLab.h"
#include "support/ScriptedSelectionUi.h"
#include "support/boardsim/SimDiscovery.h"
#include "support/boardsim/SimTcpBoard.h"
#include "hal/ZEMTcpDevice.h"
#include "support/UserDataFolder.h"

#include <linux/capability.h>

#include <filesystem>

namespace {

using devselect::CDeviceSelection;
using nettest::Ip;

constexpr std::array<std::uint8_t, 6> kMac{0x00, 0x0A, 0x1B, 0x00, 0x00, 0x55};

std::string Prefix(std::uint32_t ip)
{
    return std::string(CZemIpHlpApi::IpToString(ip).c_str()) + "/24";
}

class EthernetChoice : public nettest::NetFixture
{
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        if (IsSkipped())
            return;
        m_temp.Write("Quasko.inf", haltest::BoardTypesFile());
        m_temp.Write("EMessages.cfg", devtest::SelectionMessages());
        m_board = std::make_shared<boardsim::SimBoard>(haltest::ScanBoard(m_product, kMac));
        netlab::InFar([this] {
            m_discovery = std::make_unique<boardsim::SimDiscovery>();
            m_front = std::make_unique<boardsim::SimTcpBoard>(m_board, "0.0.0.0", CZEMTcpDevice::kDefaultBoardPort);
        });
        ASSERT_TRUE(m_discovery->Listening());
        boardsim::EthernetBoardSpec ethernet;
        ethernet.mac = kMac;
        ethernet.productId = m_product;
        m_discovery->AddBoard(ethernet);
        m_discovery->OnAddress([this](const std::array<std::uint8_t, 6>&, std::uint32_t ip) {
            // Only the first giving counts: a renewal may give it again
            // after the wait window has closed.
            if (m_given == 0)
                m_acquiringWhenGiven = m_ui.acquiringOpen;
            if (m_given == 0 && netlab::RunFar({"ip", "addr", "add", Prefix(ip), "dev", "veth1"}) == 0)
                m_given = ip;
        });
        Reset();
        CZEMDeviceManager::ForgetAddressAssignmentNoteTaken();
        m_path = m_temp.Path("Port.cfg");
        m_ui.adapterOk = true;
        m_ui.radios = {CDeviceSelection::kEthernetRadio};
        m_ui.select = devtest::Choose({Id()});
    }
    void TearDown() override
    {
        m_ps.reset();
        CZEMDeviceManager::KillInstance();
        m_front.reset();
        m_discovery.reset();
        if (m_given != 0)
            netlab::RunFar({"ip", "addr", "del", Prefix(m_given), "dev", "veth1"});
        NetFixture::TearDown();
    }

    // The board forgets the address it was given; a fresh device manager.
    void Reset()
    {
        if (m_given != 0)
            netlab::RunFar({"ip", "addr", "del", Prefix(m_given), "dev", "veth1"});
        m_given = 0;
        m_ui.log.clear();
        CZEMDeviceManager::KillInstance();
        CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
        dm->SetInfFilePath(m_temp.Root().c_str());
        dm->SetEMessageFilePath(m_temp.Root().c_str());
    }
    static LONGLONG Id() { return CZEMDeviceManager::MakeDeviceId(ZEM_PORT_ETHERNET, kMac.data()); }
    // The port selection with the board's listed address.
    CZEMPortSelect& Selection(DWORD listed, DWORD method = 0)
    {
        m_ps = std::make_unique<CZEMPortSelect>();
        m_ps->SetUi(&m_ui);
        m_ps->SetPortEnability(0x04);
        m_ps->Stored().addresses.SetMethod(method);
        if (listed)
            m_ps->Stored().addresses.SetAddresses(kMac.data(), listed, 0);
        return *m_ps;
    }

    WORD m_product = haltest::kAnalyzer;
    std::shared_ptr<boardsim::SimBoard> m_board;
    std::unique_ptr<boardsim::SimDiscovery> m_discovery;
    std::unique_ptr<boardsim::SimTcpBoard> m_front;
    std::uint32_t m_given = 0;
    bool m_acquiringWhenGiven = false;
    devtest::ScriptedSelectionUi m_ui;
    std::unique_ptr<CZEMPortSelect> m_ps;
    std::string m_path;
};

TEST_F(EthernetChoice, AListedAddressThatIsTakenIsReportedAndTheUsersAddressIsRemembered)
{
    struct Case
    {
        const char* listed;
        const char* message;
    };
    const Case cases[] = {
        {netlab::kFarAddress, "Another station answers for 192.0.2.2."},
        {"0.0.0.0", nullptr},  // no record: nothing applied, nothing said
        {"127.0.0.5", "Address 127.0.0.5 is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        Reset();
        std::filesystem::remove(m_path);
        CZEMPortSelect& ps = Selection(Ip(c.listed));
        // The user types the board's address into the IP Definition dialog.
        std::vector<int> shown;
        m_ui.ipEdit = [&](CZEMDeviceManager& m, const CByteArray& boards) {
            for (INT_PTR i = 0; i < boards.GetSize(); ++i)
                shown.push_back(boards[i]);
            EXPECT_EQ(m.SetManuallyIP(static_cast<int>(boards[0]), Ip("192.0.2.60")), 0u);
        };
        platform::ScriptedMessageBoxes boxes;
        ASSERT_EQ(ps.SelectPort(m_path.c_str(), 0), 1);
        EXPECT_EQ(m_ui.Log(), "dialog OK adapter list0 ip");
        if (c.message) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.message);
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], CZEMDeviceManager::GetInstance()->GetDeviceIndex(Id()));
        EXPECT_EQ(m_given, Ip("192.0.2.60"));
        EXPECT_EQ(m_ui.acquiringShown, 0);
        EXPECT_EQ(ps.GetPortType(), ZEM_PORT_ETHERNET);
        DWORD first = 0, second = 1;
        EXPECT_GE(ps.Stored().addresses.Find(kMac.data(), &first, &second), 0);
        EXPECT_EQ(first, Ip("192.0.2.60"));
        EXPECT_EQ(second, 0u);
        EXPECT_EQ(ps.Stored().addresses.GetMethod(), 0u);
        EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetEthernetSearchMode(), 0);
    }
}

TEST_F(EthernetChoice, AutomaticAddressesShowTheWaitWindowWhileTheBoardIsPrepared)
{
    CZEMPortSelect& ps = Selection(0);
    m_ui.ipAutomatic = 1;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_EQ(ps.SelectPort(m_path.c_str(), 0), 1);
    EXPECT_EQ(ps.Stored().addresses.GetMethod(), CIpDefinitionList::kAutomatic);
    EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetEthernetSearchMode(), 8);
    EXPECT_NE(m_given, 0u);
    EXPECT_EQ(m_ui.acquiringShown, 1);
    EXPECT_TRUE(m_acquiringWhenGiven);
    EXPECT_FALSE(m_ui.acquiringOpen);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(EthernetChoice, WithoutThePrivilegeForDhcpTheUserIsToldOnce)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Reset();
        CZEMPortSelect& ps = Selection(0);
        m_ui.ipAutomatic = 1;
        platform::ScriptedMessageBoxes boxes;
        {
            nettest::WithoutCapability unprivileged(CAP_NET_BIND_SERVICE);
            ASSERT_EQ(ps.SelectPort(m_path.c_str(), 0), 1);
        }
        // The board got a free address of the network all the same.
        EXPECT_NE(m_given, 0u);
        EXPECT_EQ(CZEMIpAddressProvider::GetInstance()->GetDhcpClient(), nullptr);
        if (attempt == 0) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_NE(boxes.Last().text.find("cap_net_bind_service"), std::string::npos) << boxes.Last().text;
            EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONINFORMATION);
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
}

TEST_F(EthernetChoice, ARememberedBoardIsTakenQuietlyUnlessItsAddressIsTaken)
{
    struct Case
    {
        const char* listed;
        int result;
        const char* log;
    };
    const Case cases[] = {
        {"192.0.2.61", 1, "adapter"},
        {netlab::kFarAddress, 0, "adapter dialog"},  // then Cancel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        {
            CZEMPortSelect& ps = Selection(Ip(c.listed));
            ps.SetCfgFileName(m_path.c_str());
            ps.Stored().lastIds.Add(Id());
            ps.Stored().lastOrders.Add(0);
            ps.WriteCFG();
        }
        std::string file = testsupport::ReadFile(m_path);
        file[0] = '\x04';
        std::copy(kMac.begin(), kMac.end(), file.begin() + 1);
        m_temp.Write("Port.cfg", file);
        Reset();
        m_ps = std::make_unique<CZEMPortSelect>();
        m_ps->SetUi(&m_ui);
        m_ps->SetPortEnability(0x04);
        m_ui.radios.clear();
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(m_ps->SelectPort(m_path.c_str(), 0), c.result);
        EXPECT_EQ(m_ui.Log(), c.log);
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_EQ(m_given, c.result ? Ip(c.listed) : 0u);
        if (!c.result) {
            EXPECT_EQ(m_ui.initialRadio, CDeviceSelection::kEthernetRadio);
        }
    }
}

// A board the program drives over the hardware access layer.
class EthernetAttach : public EthernetChoice
{
protected:
    EthernetAttach() { m_product = 4615; }
};

TEST_F(EthernetAttach, StartUpAttachesTheChosenBoardThroughACommandLayer)
{
    hwtest::RecordingHost host;
    hwtest::FakeClock clock;
    hwtest::RecordingUsbHost portHost;
    CHwUsbPort usb(&portHost, &host, &clock);
    CHwLptPort lpt(&portHost, &host, &clock);
    CHwHalPort hal(&host, &clock);
    CHwInterface hw(&host, &clock);
    CAnalyzerHardware analyzer;
    CHwPortSelector selector(hw, analyzer, &lpt, &usb, &hal);
    hwtest::TestAttachHost app;
    hwtest::MakeUserSystemData(m_temp.Root(), app);
    analyzer.SetInterface(&hw);
    analyzer.SetHost(nullptr, &clock);
    analyzer.SetAttachParts(&app, &selector, &usb, &m_ui);
    m_ui.ipEdit = [](CZEMDeviceManager& dm, const CByteArray& boards) {
        EXPECT_EQ(dm.SetManuallyIP(static_cast<int>(boards[0]), Ip("192.0.2.60")), 0u);
    };
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(analyzer.SelectAndAttach());
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(m_given, Ip("192.0.2.60"));
    EXPECT_FALSE(analyzer.IsSimulationMode());
    EXPECT_EQ(app.portType, ZEM_PORT_ETHERNET);
    EXPECT_EQ(app.deviceText, "000A1B000055");
    EXPECT_EQ(hw.GetKind(), CHwInterface::KindHal);
    EXPECT_EQ(app.productId, 4615);
    EXPECT_EQ(app.boardType, 3);
    EXPECT_EQ(app.boardVariant, 2);
    ASSERT_NE(hal.GetCommandLayer(), nullptr);
    EXPECT_TRUE(hal.GetCommandLayer()->IsAttached());
    EXPECT_EQ(m_front->Connections(), 1);
    hal.GetCommandLayer()->ShutDown();
    hal.SetCommandLayer(nullptr);
}

TEST_F(EthernetAttach, TheBoardsLeaseIsGivenBackWhenTheHardwarePortGoes)
{
    netlab::DhcpServer dhcp;
    ASSERT_TRUE(dhcp.Running()) << dhcp.Failure();
    netlab::FrameRecorder recorder(Capture("release"));
    m_ui.ipAutomatic = 1;
    platform::ScriptedMessageBoxes boxes;
    {
        hwtest::RecordingHost host;
        hwtest::FakeClock clock;
        hwtest::RecordingUsbHost portHost;
        CHwUsbPort usb(&portHost, &host, &clock);
        CHwLptPort lpt(&portHost, &host, &clock);
        CHwHalPort hal(&host, &clock);
        CHwInterface hw(&host, &clock);
        CAnalyzerHardware analyzer;
        CHwPortSelector selector(hw, analyzer, &lpt, &usb, &hal);
        hwtest::TestAttachHost app;
        hwtest::MakeUserSystemData(m_temp.Root(), app);
        analyzer.SetInterface(&hw);
        analyzer.SetHost(nullptr, &clock);
        analyzer.SetAttachParts(&app, &selector, &usb, &m_ui);
        ASSERT_TRUE(analyzer.SelectAndAttach());
        EXPECT_EQ(boxes.Count(), 0u);
        ASSERT_NE(hal.GetCommandLayer(), nullptr);
        EXPECT_TRUE(hal.GetCommandLayer()->IsAttached());
        // The board's address is a lease of the network's DHCP server.
        ASSERT_EQ(dhcp.Leases().size(), 1u);
        EXPECT_NE(dhcp.Leases()[0].find(" " + std::string(CZemIpHlpApi::IpToString(m_given).c_str()) + " "),
                  std::string::npos)
            << dhcp.Leases()[0];
    }
    // The program let go of the board: the server has the address back.
    for (int i = 0; i < 100 && !dhcp.Leases().empty(); ++i)
        ::usleep(20000);
    EXPECT_TRUE(dhcp.Leases().empty());
    recorder.Finish();
    if (!netlab::HaveTshark())
        GTEST_SKIP() << "tshark is not installed";
    const auto releases = netlab::Tshark(recorder.Path(), "dhcp.option.dhcp == 7", {"dhcp.ip.client", "dhcp.hw.mac_addr"});
    EXPECT_EQ(releases, std::vector<std::string>{CZemIpHlpApi::IpToString(m_given).c_str() + std::string("|00:0a:1b:00:00:55")});
}

} // namespace
