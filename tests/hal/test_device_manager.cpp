#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMIpAddressProvider.h"
#include "hal/ZEMRemoteScanner.h"
#include "hal/ZemIpHlpApi.h"

#include "hal/ZEMBoardTypes.h"
#include "hal/ZEMDeviceGroup.h"
#include "hal/ZEMEEPROM.h"
#include "hal/ZEMMAL.h"
#include "hal/ZEMUsbDevice.h"

#include "HalTestSupport.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace haltest;
using boardsim::EppBoardSpec;
using boardsim::Handshake;
using Bytes = std::vector<std::uint8_t>;
using Mac = std::array<std::uint8_t, 6>;

LONGLONG Id(BYTE portType, const Mac& mac)
{
    return CZEMDeviceManager::MakeDeviceId(portType, mac.data());
}

std::vector<LONGLONG> AvailableIds(CZEMDeviceManager* dm)
{
    CArray<LONGLONG, LONGLONG> ids;
    dm->GetAvailableDevicesIds(ids);
    return std::vector<LONGLONG>(ids.GetData(), ids.GetData() + ids.GetSize());
}

// The single device of each current group, in order.
std::vector<LONGLONG> GroupIds(CZEMDeviceManager* dm)
{
    std::vector<LONGLONG> ids;
    for (int i = 0; i < dm->GetZEMGroupsNo(); ++i) {
        CZEMDeviceGroup* g = dm->GetZEMDeviceGroup(i);
        EXPECT_EQ(g->GetZEMGroupName(), "Group");
        EXPECT_EQ(g->GetNumOfDevices(), 1);
        ids.push_back(g->GetZEMGroupDeviceID(0));
    }
    return ids;
}

const Mac kMacA = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x0A};
const Mac kMacB = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x0B};
const Mac kMacDual = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x20};
const Mac kMacDualSecond = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x21};

using DeviceManager = ManagerFixture;

TEST(DeviceIds, ThePortTypeStandsAboveTheMacBytes)
{
    const BYTE mac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    EXPECT_EQ(CZEMDeviceManager::MakeDeviceId(ZEM_PORT_USB, mac), 0x0200000A1B2C3D4ELL);
    EXPECT_EQ(CZEMDeviceManager::MakeDeviceId(ZEM_PORT_REMOTE, mac), 0x2000000A1B2C3D4ELL);
    // The identifier is signed: a top bit set makes it negative.
    const BYTE high[6] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA};
    EXPECT_EQ(CZEMDeviceManager::MakeDeviceId(0x80, high), static_cast<LONGLONG>(0x8000FFFEFDFCFBFAULL));
    EXPECT_LT(CZEMDeviceManager::MakeDeviceId(0x80, high), 0);
}

TEST_F(DeviceManager, ScansMergeIntoOneListWhoseIndexesStay)
{
    m_ports.Connect(2, EppBoardSpec{0xA8, Handshake::First});
    Plug("1-1", ScanBoard(kAnalyzer, kMacA));
    auto plain = Plug("1-2", ScanBoard(kPlainBoard, kMacB));
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB | ZEM_PORT_EPP);
    ASSERT_EQ(dm->ScanDevices(), 5);

    // The parallel ports first, LPT1 to LPT3, then the USB boards in scan
    // order.
    const BYTE lptMac[6] = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(dm->GetPortType(1), ZEM_PORT_EPP);
    EXPECT_EQ(dm->GetPortNumber(1), 2);
    EXPECT_EQ(dm->GetPortIdentity(1).portNumber, 2u);
    EXPECT_EQ(dm->GetProductId(1), kParallelBoard);
    EXPECT_EQ(dm->GetBoardId(1), 0xA8);
    EXPECT_EQ(dm->IsZEMDevice(1), 1);
    EXPECT_EQ(dm->GetDeviceId(1), CZEMDeviceManager::MakeDeviceId(ZEM_PORT_EPP, lptMac));
    // Ports without one of the boards are listed, unowned and filtered.
    EXPECT_EQ(dm->IsZEMDevice(0), 0);
    EXPECT_EQ(dm->IsFiltered(0), 1);
    EXPECT_NE(dm->GetDeviceId(0), dm->GetDeviceId(2));

    EXPECT_EQ(dm->GetPortType(3), ZEM_PORT_USB);
    EXPECT_EQ(dm->GetPortNumber(3), 0);
    EXPECT_EQ(dm->GetDeviceId(3), Id(ZEM_PORT_USB, kMacA));
    EXPECT_EQ(dm->IsUSB2Device(3), 1);
    char name[1028];
    ASSERT_EQ(dm->GetDeviceFileName(3, name), 1);
    EXPECT_STREQ(name, "1-1");
    // A product without identity reads: the MAC of its scan index.
    EXPECT_EQ(dm->GetDeviceId(4), Id(ZEM_PORT_USB, {1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dm->GetBoardId(4), 0);

    // A second scan keeps the records and what was set on them.
    ASSERT_EQ(dm->SetMultiLinkOrder(3, 2), 1);
    ASSERT_EQ(dm->ScanDevices(), 5);
    EXPECT_EQ(dm->GetDeviceId(3), Id(ZEM_PORT_USB, kMacA));
    EXPECT_EQ(dm->GetMultiLinkOrder(3), 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dm->IsFreshScanned(i), 1) << i;

    // A board unplugged stays, no longer fresh nor available; a board that
    // comes back at another port keeps its index and takes the new port.
    m_bus.Unplug("1-2");
    m_bus.Unplug("1-1");
    Plug("1-3", ScanBoard(kAnalyzer, kMacA));
    ASSERT_EQ(dm->ScanDevices(), 5);
    EXPECT_EQ(dm->IsFreshScanned(4), 0);
    EXPECT_EQ(dm->IsFreshScanned(3), 1);
    ASSERT_EQ(dm->GetDeviceFileName(3, name), 1);
    EXPECT_STREQ(name, "1-3");
    EXPECT_EQ(AvailableIds(dm), std::vector<LONGLONG>({dm->GetDeviceId(1), Id(ZEM_PORT_USB, kMacA)}));
    CByteArray indexes;
    EXPECT_EQ(dm->GetAvailableDevicesIndexes(indexes), 2);
    EXPECT_EQ(indexes[0], 1);
    EXPECT_EQ(indexes[1], 3);

    // A new board is appended; the board without identity reads is known
    // again while its scan index is what it was.
    m_bus.Plug("1-4", plain);
    Plug("1-5", ScanBoard(kOtherGroup, kMacDual));
    ASSERT_EQ(dm->ScanDevices(), 6);
    EXPECT_EQ(dm->GetDeviceId(5), Id(ZEM_PORT_USB, kMacDual));
    EXPECT_EQ(dm->IsFreshScanned(4), 1);
}

TEST_F(DeviceManager, TheTypeFilterDecidesWhatIsOfferedAndGrouped)
{
    Plug("1-1", ScanBoard(kAnalyzer, kMacA));       // group 1
    Plug("1-2", ScanBoard(kDualBoard, kMacDual));   // group 2
    Plug("1-3", ScanBoard(kUnlisted, kMacB));       // in no group
    struct
    {
        DWORD filter;
        std::vector<int> filtered;
    } cases[] = {{0xFFFFFFFF, {0, 0, 1}}, {0x1, {0, 1, 1}}, {0x2, {1, 0, 1}}, {0, {1, 1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        CZEMDeviceManager* dm = Manager(ZEM_PORT_USB, c.filter);
        ASSERT_EQ(dm->ScanDevices(), 3);
        std::vector<LONGLONG> offered;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dm->IsFiltered(i), c.filtered[static_cast<size_t>(i)]) << i;
            if (!c.filtered[static_cast<size_t>(i)])
                offered.push_back(dm->GetDeviceId(i));
        }
        EXPECT_EQ(AvailableIds(dm), offered);
        EXPECT_EQ(GroupIds(dm), offered);
        CZEMDeviceManager::KillInstance();
    }
}

TEST_F(DeviceManager, GroupsAreRebuiltByEveryScan)
{
    Plug("1-1", ScanBoard(kAnalyzer, kMacA));
    Plug("1-2", ScanBoard(kAnalyzer, kMacB));
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 2);
    const LONGLONG a = Id(ZEM_PORT_USB, kMacA);
    const LONGLONG b = Id(ZEM_PORT_USB, kMacB);
    EXPECT_EQ(GroupIds(dm), std::vector<LONGLONG>({a, b}));

    // A group of both (the manager owns it), then the single group of a
    // goes; the pair stays.
    auto* pair = new CZEMDeviceGroup;
    pair->SetZEMGroupName("Pair");
    pair->SetZEMGroupDeviceID(a);
    pair->SetZEMGroupDeviceID(b);
    EXPECT_EQ(dm->SetZEMDeviceGroup(pair), 1);
    EXPECT_EQ(dm->RemoveDeviceFromDeviceGroups(a), 1);
    ASSERT_EQ(dm->GetZEMGroupsNo(), 2);
    EXPECT_EQ(dm->GetZEMDeviceGroup(0)->GetZEMGroupDeviceID(0), b);
    EXPECT_EQ(dm->GetZEMDeviceGroup(1), pair);
    EXPECT_EQ(dm->RemoveDeviceFromDeviceGroups(a), 0);
    EXPECT_EQ(dm->GetZEMDeviceGroup(2), nullptr);
    EXPECT_EQ(dm->RemoveZEMGroup(2), 0);
    EXPECT_EQ(dm->RemoveZEMGroup(0), 1);
    EXPECT_EQ(dm->GetZEMDeviceGroup(0), pair);

    // The next scan puts the default groups back, without the pair.
    ASSERT_EQ(dm->ScanDevices(), 2);
    EXPECT_EQ(GroupIds(dm), std::vector<LONGLONG>({a, b}));

    // Serialized groups are only kept, not owned.
    CZEMDeviceGroup kept;
    dm->SetSerializedGroup(&kept);
    EXPECT_EQ(dm->NumOfSerializedGroups(), 1);
    EXPECT_EQ(dm->GetSerializedGroup(0), &kept);

    // Shutting down empties the list and the groups.
    EXPECT_EQ(dm->ShutDown(), 0u);
    EXPECT_EQ(dm->GetMaxDevices(), 0);
    EXPECT_EQ(dm->GetZEMGroupsNo(), 0);
    EXPECT_EQ(dm->IsInitialized(), 0);
}

TEST_F(DeviceManager, AnInvalidIndexOrUnknownIdGivesTheFailureValues)
{
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 0);
    for (const LONGLONG id : {LONGLONG(0), Id(ZEM_PORT_USB, kMacA), LONGLONG(-1)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(dm->GetPortType(id), 0xFF);
        EXPECT_EQ(dm->GetPortNumber(id), 0xFF);
        EXPECT_EQ(dm->GetBoardId(id), 0xFF);
        EXPECT_EQ(dm->GetProductId(id), 0xFFFF);
        EXPECT_EQ(dm->GetIP(id), 0xFFFFFFFFu);
        EXPECT_EQ(dm->IsBusy(id) + dm->IsConnectable(id) + dm->IsZEMDevice(id) + dm->IsFiltered(id) +
                      dm->IsFreshScanned(id) + dm->IsReadyForMonitoring(id),
                  0);
        EXPECT_EQ(dm->GetMAL(id), nullptr);
        EXPECT_EQ(dm->GetMultiLinkOrder(id), 0xFF);
        EXPECT_EQ(dm->SetMultiLinkOrder(id, 1), 0);
        CString text;
        EXPECT_EQ(dm->GetMacAddress(id, text), 0);
        EXPECT_EQ(text, "FFFFFFFFFFFF");
        char alias[21];
        EXPECT_EQ(dm->GetAliasName(id, alias), 0);
        EXPECT_EQ(dm->GetDeviceIndex(id), -1);
    }
    for (const int index : {0, -1, 7}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(dm->GetPortType(index), 0xFF);
        EXPECT_EQ(dm->GetPortIdentity(index).portNumber, 0xFFFFFFFFu);
        EXPECT_EQ(dm->GetDeviceId(index), 0);
        EXPECT_EQ(dm->IsDeviceIndexValid(index), 0);
        EXPECT_EQ(dm->IsUSB2Device(index), 0);
        EXPECT_EQ(dm->GetRemotePortType(index), 255);
        EXPECT_EQ(dm->SetMAL(index, nullptr), 0);
        EXPECT_EQ(dm->SetHAL(index, nullptr), 0);
        char mac[13] = "unchanged";
        EXPECT_EQ(dm->GetMacAddress(index, mac), 0);
        EXPECT_STREQ(mac, "unchanged");
        char name[1028];
        EXPECT_EQ(dm->GetDeviceFileName(index, name), 0);
        EXPECT_EQ(dm->GetLastErrorMessage(), "The device index is invalid!");
        EXPECT_EQ(dm->PrepareDevice(index, 0), 0);
    }
}

TEST_F(DeviceManager, ABoardsMacAliasAndPortAreReadFromItsRecord)
{
    Plug("1-1", ScanBoard(kAnalyzer, kMacA));
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 1);
    CString text;
    EXPECT_EQ(dm->GetMacAddress(0, text), 1);
    EXPECT_EQ(text, "000A0000000A");
    char digits[13];
    EXPECT_EQ(dm->GetMacAddress(0, digits), 1);
    EXPECT_STREQ(digits, "000A0000000A");
    EXPECT_EQ(dm->GetDeviceIndex(ZEM_PORT_USB, CString("000A0000000A")), 0);
    EXPECT_EQ(dm->GetDeviceIndex(ZEM_PORT_USB, CString("000a0000000a")), -1);
    EXPECT_EQ(dm->GetDeviceIndex(ZEM_PORT_EPP, CString("000A0000000A")), -1);
    EXPECT_EQ(dm->GetDeviceIndex(ZEM_PORT_USB, kMacA.data()), 0);
    // The alias with a NUL after its 20 bytes; the copy counts as done.
    char alias[21];
    std::memset(alias, 'x', sizeof alias);
    EXPECT_EQ(dm->GetAliasName(0, alias), 1);
    EXPECT_STREQ(alias, "Bench board");
    EXPECT_EQ(dm->GetAliasName(Id(ZEM_PORT_USB, kMacA), alias), 1);
    EXPECT_EQ(dm->IsMatchWithSearchPortType(0), 1);
    EXPECT_EQ(dm->IsMatchWithSearchPortType(Id(ZEM_PORT_USB, kMacA)), 1);

    // Setting an alias needs a bound command layer; it reaches the board.
    EXPECT_EQ(dm->SetAliasName(0, "Lab A"), 0);
    auto mal = Attach(dm, 0);
    EXPECT_EQ(dm->SetAliasName(Id(ZEM_PORT_USB, kMacA), "A name of twenty-two"), 1);
    ASSERT_EQ(dm->GetAliasName(0, alias), 1);
    EXPECT_STREQ(alias, "A name of twenty-two");
    const auto eeprom = m_bus.BoardAt("1-1")->Eeprom();
    EXPECT_EQ(std::string(eeprom.begin() + 90, eeprom.begin() + 110), "A name of twenty-two");
    mal->ShutDown();
}

TEST_F(DeviceManager, RecordsGivenByTheCallerAnswerByTheirPortType)
{
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    CArray<SDeviceManager, const SDeviceManager&> list;
    auto record = [](BYTE type, BYTE number, LONGLONG id) {
        SDeviceManager r{};
        r.portType = type;
        r.portNumber = number;
        r.deviceId = id;
        r.ipAddress = 0x0A00A8C0;  // 192.168.0.10
        r.remotePortType = 36;
        return r;
    };
    const BYTE high[6] = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA};
    const LONGLONG negative = CZEMDeviceManager::MakeDeviceId(0x80, high);
    list.Add(record(ZEM_PORT_ETHERNET, 3, 0x0400000A00000001LL));
    list.Add(record(ZEM_PORT_REMOTE, 5, 0x2000000A00000002LL));
    list.Add(record(ZEM_PORT_SIMULATED, 0, negative));
    dm->SetDeviceList(list);
    ASSERT_EQ(dm->GetMaxDevices(), 3);
    EXPECT_EQ(dm->GetPortIdentity(0).ipAddress, 0x0A00A8C0u);
    EXPECT_EQ(dm->GetIP(0), 0x0A00A8C0u);
    EXPECT_EQ(dm->GetPortIdentity(1).portNumber, 5u);
    EXPECT_EQ(dm->GetRemotePortType(1), 36);
    EXPECT_EQ(dm->GetPortIdentity(negative).portNumber, 2u);  // another type: its index
    EXPECT_EQ(dm->GetDeviceIndex(negative), 2);
    EXPECT_EQ(dm->IsMatchWithSearchPortType(0), 0);

    // Flags by identifier reach every record of the identifier.
    list.Add(record(ZEM_PORT_SIMULATED, 1, negative));
    dm->SetDeviceList(list);
    dm->SetConnectableFlag(negative, 1);
    dm->SetBusyFlag(negative, 1);
    EXPECT_EQ(dm->IsConnectable(2) + dm->IsConnectable(3), 2);
    EXPECT_EQ(dm->IsBusy(3), 1);

    // With manual addresses an Ethernet board keeps its record's address
    // (discovery is not open here, so nothing is sent); an address not
    // leased gives nothing back.
    EXPECT_EQ(dm->PrepareDevice(0, 0), 1);
    EXPECT_EQ(dm->GetLastErrorMessage(), "");
    EXPECT_EQ(dm->GetIP(0), 0x0A00A8C0u);
    EXPECT_EQ(dm->ReleaseDevice(0), 0u);

    dm->RemoveDevice(negative);
    EXPECT_EQ(dm->GetMaxDevices(), 3);
    EXPECT_EQ(dm->GetDeviceIndex(negative), 2);  // the second record of it
    CArray<SDeviceManager, const SDeviceManager&> copy;
    dm->GetDeviceList(copy);
    ASSERT_EQ(copy.GetSize(), 3);
    EXPECT_EQ(copy[1].portNumber, 5);
    EXPECT_EQ(copy[2].portNumber, 1);
}

TEST_F(DeviceManager, PreparingALocalBoardLetsItSettle)
{
    Plug("1-1", ScanBoard(kAnalyzer, kMacA));
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 1);
    m_pauses.Clear();
    EXPECT_EQ(dm->PrepareDevice(Id(ZEM_PORT_USB, kMacA), 0), 1);
    EXPECT_EQ(m_pauses.Pauses(), std::vector<DWORD>({1000}));
    EXPECT_EQ(dm->GetLastErrorMessage(), "");
    // An identifier the list does not hold is named in the message.
    const BYTE mac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    EXPECT_EQ(dm->PrepareDevice(CZEMDeviceManager::MakeDeviceId(ZEM_PORT_USB, mac), 0), 0);
    EXPECT_EQ(dm->GetLastErrorMessage(), "Board 000A1B2C3D4E was not detected.");
    EXPECT_EQ(dm->ReleaseDevice(0), 0u);
}

TEST_F(DeviceManager, ADualBoardWithoutItsSecondIsListedAlone)
{
    Plug("1-1", ScanBoard(kDualBoard, kMacDual));
    Plug("1-2", ScanBoard(kAnalyzer, kMacDualSecond));
    Plug("1-3", ScanBoard(kAnalyzer, kMacA));
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 3);
    CArray<LONGLONG, LONGLONG> masters;
    EXPECT_EQ(dm->GetSingleMasterDevices(masters), 0);
    EXPECT_EQ(dm->HasUnreadySlave(0), 0);
    m_bus.Unplug("1-2");
    ASSERT_EQ(dm->ScanDevices(), 3);
    ASSERT_EQ(dm->GetSingleMasterDevices(masters), 1);
    EXPECT_EQ(masters[0], Id(ZEM_PORT_USB, kMacDual));
    EXPECT_EQ(dm->HasUnreadySlave(0), 1);
    EXPECT_EQ(dm->HasUnreadySlave(Id(ZEM_PORT_USB, kMacA)), 0);
}

TEST_F(DeviceManager, ASimulatedSearchGivesOneBoardWithoutHardware)
{
    for (BYTE type : {ZEM_PORT_SIMULATED, ZEM_PORT_SIMULATED2}) {
        CZEMDeviceManager* dm = Manager(type);
        EXPECT_EQ(dm->IsInitialized(), 1);
        ASSERT_EQ(dm->ScanDevices(), 1);
        ASSERT_EQ(dm->ScanDevices(), 1);
        EXPECT_EQ(dm->GetPortType(0), type);
        EXPECT_EQ(dm->GetDeviceId(0), 0);
        EXPECT_EQ(dm->GetPortNumber(0), 0);
        // Its record is all zero: not filtered, whatever the filter, so it
        // has its group like any board.
        EXPECT_EQ(dm->IsFiltered(0), 0);
        ASSERT_EQ(dm->GetZEMGroupsNo(), 1);
        EXPECT_EQ(dm->GetZEMDeviceGroup(0)->GetNumOfDevices(), 1);
        CVantrel hal;
        EXPECT_EQ(dm->SetHAL(0, &hal), 1);
        EXPECT_EQ(dm->GetHAL(0), &hal);
        CZEMDeviceManager::KillInstance();
    }
}

TEST_F(DeviceManager, BindingGivesTheBoardsProductToItsObjects)
{
    Plug("1-1", ScanBoard(kAnalyzer, kMacA));
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 1);
    CZEMMAL mal;
    ASSERT_EQ(mal.Initialize(0, 0), 0u);
    EXPECT_EQ(dm->GetHAL(0), mal.GetHAL());
    mal.GetHAL()->SetProductId(0);
    EXPECT_EQ(dm->SetMAL(Id(ZEM_PORT_USB, kMacA), &mal), 1);
    EXPECT_EQ(mal.GetHAL()->GetProductId(), kAnalyzer);
    EXPECT_EQ(dm->GetMAL(0), &mal);
    mal.ShutDown();
    EXPECT_EQ(dm->GetHAL(0), nullptr);
}

TEST_F(DeviceManager, ACommandLayerThatGoesUnbindsItself)
{
    Plug("1-1", ScanBoard(kAnalyzer, kMacA));
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 1);
    {
        auto mal = Attach(dm, 0);
        EXPECT_EQ(dm->GetMAL(0), mal.get());
    }
    EXPECT_EQ(dm->GetMAL(0), nullptr);
    EXPECT_EQ(dm->GetHAL(0), nullptr);
    EXPECT_EQ(dm->SetAliasName(0, "Gone"), 0);
}

struct InitializeCase
{
    const char* name;
    BYTE searchPortType;
    bool usbMissing;
    bool messagesMissing;
    bool boardTypesMissing;
    DWORD result;
    int initialized;
    const char* lastError;
};

void PrintTo(const InitializeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceManagerInitialize : public ManagerFixture, public ::testing::WithParamInterface<InitializeCase>
{
};

TEST_P(DeviceManagerInitialize, OpensTheFamiliesAskedAndReportsTheOthers)
{
    const InitializeCase& c = GetParam();
    if (c.messagesMissing)
        std::remove(m_temp.Path("EMessages.cfg").c_str());
    if (c.boardTypesMissing)
        std::remove(m_temp.Path("Quasko.inf").c_str());
    if (c.usbMissing)
        CZEMUsbDevice::SetDriverLibraryName("libquasko-missing.so");
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    dm->SetInfFilePath(m_temp.Root().c_str());
    dm->SetEMessageFilePath(m_temp.Root().c_str());
    dm->SetSearchPortType(c.searchPortType);
    dm->SetRemoteServerInfo("127.0.0.1", 1, "code", 0);
    dm->GetLogObject()->EnableLog(1);
    // A computer without a network adapter.
    CZemIpHlpApi::SetAdapterSource([](std::vector<SZemAdapter>& out) {
        out.clear();
        return true;
    });
    EXPECT_EQ(dm->Initialize(), c.result);
    CZemIpHlpApi::SetAdapterSource(nullptr);
    CZemIpHlpApi::KillInstance();
    CZEMUsbDevice::SetDriverLibraryName("libquasko.so");
    EXPECT_EQ(dm->IsInitialized(), c.initialized);
    EXPECT_EQ(dm->GetLastErrorMessage(), c.lastError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceManagerInitialize,
    ::testing::Values(
        InitializeCase{"NoFamily", 0, false, false, false, 0, 1, ""},
        InitializeCase{"UsbAndEpp", ZEM_PORT_USB | ZEM_PORT_EPP, false, false, false, 0, 1, ""},
        InitializeCase{"UsbLibraryMissing", ZEM_PORT_USB, true, false, false, ZEM_USB_E_LIBRARY, 1,
                       "USB boards cannot be reached."},
        InitializeCase{"UsbMissingEppOpened", ZEM_PORT_USB | ZEM_PORT_EPP, true, false, false, 0, 1,
                       "USB boards cannot be reached."},
        InitializeCase{"EthernetWithoutAdapter", ZEM_PORT_ETHERNET, false, false, false, ZEM_IPA_E_ADAPTER, 1,
                       "The network adapters cannot be read."},
        InitializeCase{"RemoteWithoutServer", ZEM_PORT_REMOTE, false, false, false, ZEM_REMOTE_E_NO_SERVER, 1,
                       "The remote server cannot be reached."},
        InitializeCase{"NoMessages", ZEM_PORT_USB, false, true, false, 0xFFFFFFFF, 0,
                       "Incorrect Messages file name or path."},
        InitializeCase{"NoBoardTypes", ZEM_PORT_USB, false, false, true, ZEM_E_NO_INF, 0,
                       "The board list is missing."}),
    [](const ::testing::TestParamInfo<InitializeCase>& info) { return std::string(info.param.name); });

TEST_F(DeviceManager, MessagesAndBoardTypesAreAtHand)
{
    CZEMDeviceManager* dm = Manager(0);
    EXPECT_EQ(dm->GetErrorMessage("IDE_USB_OPENING"), "USB boards cannot be reached.");
    EXPECT_EQ(dm->GetLastErrorMessage(), "USB boards cannot be reached.");
    EXPECT_EQ(dm->GetErrorMessage("IDE_NOTHING"), "Not found the Message id or corrupted Messages file.");
    EXPECT_EQ(dm->GetBoardTypesCount(), 5);
    const SBOARD_TYPES* types = nullptr;
    dm->GetBoardTypes(&types);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types[2].productId, kDualBoard);
    char name[256];
    EXPECT_EQ(dm->GetBoardTypeString(kDualBoard, name), 1);
    EXPECT_STREQ(name, "Board 0220");
    EXPECT_EQ(dm->IsDualBoard(kDualBoard), 1);
    EXPECT_EQ(dm->IsKWTSupportedBoard(kPlainBoard), 0);
    EXPECT_EQ(dm->IsDualRVOBoard(kDualBoard), 0);
}

TEST_F(DeviceManager, TheUsbLibraryMustBeVersionEightOrLater)
{
    Plug("1-1", ScanBoard(kAnalyzer, kMacA));
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 1);
    DWORD v[4] = {9, 9, 9, 9};
    ASSERT_EQ(dm->GetUSBDriverVersion(&v[0], &v[1], &v[2], &v[3]), 0u);
    EXPECT_EQ(std::vector<DWORD>(v, v + 4), std::vector<DWORD>({8, 0, 0, 0}));
    EXPECT_EQ(dm->CheckUSBDriverVersion(), 1);

    // Three numbers: the last goes to d.
    struct RealLibraryAgain
    {
        ~RealLibraryAgain() { CZEMUsbDevice::SetDriverLibraryName("libquasko.so"); }
    } restore;
    CZEMUsbDevice::SetDriverLibraryName("libquasko_old.so");
    ASSERT_EQ(dm->GetUSBDriverVersion(&v[0], &v[1], &v[2], &v[3]), 0u);
    EXPECT_EQ(std::vector<DWORD>(v, v + 4), std::vector<DWORD>({7, 3, 0, 1}));
    EXPECT_EQ(dm->CheckUSBDriverVersion(), 0);
    EXPECT_EQ(dm->GetLastErrorMessage(), "The USB library is too old.");
    // USB scanning is shut down: the board is no longer seen.
    EXPECT_EQ(dm->ScanDevices(), 1);
    EXPECT_EQ(dm->IsFreshScanned(0), 0);

    CZEMUsbDevice::SetDriverLibraryName("libquasko-missing.so");
    EXPECT_EQ(dm->GetUSBDriverVersion(&v[0], &v[1], &v[2], &v[3]), 0xFFFFFFFFu);
    EXPECT_EQ(std::vector<DWORD>(v, v + 4), std::vector<DWORD>({0, 0, 0, 0}));
    EXPECT_EQ(dm->CheckUSBDriverVersion(), 0);
    EXPECT_EQ(dm->GetLastErrorMessage(), "The USB library has no version.");
}

TEST_F(DeviceManager, TheListCanBeReadWhileItIsScanned)
{
    Plug("1-1", ScanBoard(kAnalyzer, kMacA));
    Plug("1-2", ScanBoard(kPlainBoard, kMacB));
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    std::atomic<bool> done{false};
    std::atomic<int> oddSizes{0};
    std::thread reader([&] {
        while (!done) {
            CArray<SDeviceManager, const SDeviceManager&> copy;
            dm->GetDeviceList(copy);
            CString mac;
            dm->GetMacAddress(1, mac);
            dm->IsConnectable(Id(ZEM_PORT_USB, kMacA));
            if (copy.GetSize() != 0 && copy.GetSize() != 2)
                ++oddSizes;
            dm->GetZEMGroupsNo();
        }
    });
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(dm->ScanDevices(), 2);
        if (i % 5 == 4) {
            dm->ShutDown();
            dm->Initialize();
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(oddSizes, 0);
}

} // namespace
