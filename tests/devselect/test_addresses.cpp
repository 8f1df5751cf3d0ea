#include "devselect/AdapterChoice.h"
#include "devselect/DeviceRows.h"
#include "devselect/IpDefinition.h"
#include "hal/ZemIpHlpApi.h"

#include "SelectionLab.h"
#include "support/TempFolder.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

using namespace devtest;
using devselect::AddressText;
using devselect::CAdapterChoice;
using devselect::SAdapter;

DWORD Ip(const char* text)
{
    return inet_addr(text);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(Addresses, DottedTextStartsWithTheLowestByte)
{
    EXPECT_EQ(AddressText(Ip("10.0.0.5")), "10.0.0.5");
    EXPECT_EQ(AddressText(devselect::MakeAddress(192, 168, 1, 20)), "192.168.1.20");
    EXPECT_EQ(AddressText(0), "0.0.0.0");
    EXPECT_EQ(AddressText(0xFFFFFFFF), "255.255.255.255");
}

SAdapter Adapter(const char* name, std::vector<BYTE> mac)
{
    SAdapter a;
    a.description = name;
    a.ip = "192.0.2.1";
    a.mac = std::move(mac);
    return a;
}

class AdapterFile : public ::testing::Test
{
protected:
    std::string Path() const { return m_temp.Root() + "/adapter.cfg"; }
    CAdapterChoice Choice(std::vector<SAdapter> adapters)
    {
        CAdapterChoice c([adapters] { return adapters; });
        c.SetConfigFolder(m_temp.Root().c_str());
        return c;
    }
    testsupport::TempFolder m_temp;
    const SAdapter m_a = Adapter("eth0", {0x02, 0x00, 0x00, 0x00, 0x00, 0x01});
    const SAdapter m_b = Adapter("eth1", {0x02, 0x00, 0x00, 0x00, 0xAB, 0x02});
};

TEST_F(AdapterFile, OneAdapterIsSavedWithoutAsking)
{
    CAdapterChoice c = Choice({m_a});
    EXPECT_EQ(c.GetFilePath(), Path().c_str());
    EXPECT_EQ(c.IsChoiceNeeded(), 0);
    EXPECT_EQ(ReadFile(Path()), "020000000001");
}

TEST_F(AdapterFile, SeveralAdaptersAskUnlessTheFileNamesOneExactly)
{
    struct Case
    {
        const char* file;  // nullptr: no file
        int needed;
    } cases[] = {
        {nullptr, 1},
        {"02000000ab02", 0},
        {"02000000AB02", 1},  // the comparison is exact
        {"020000000009", 1},
    };
    for (const Case& c : cases) {
        std::remove(Path().c_str());
        if (c.file)
            std::ofstream(Path()) << c.file;
        CAdapterChoice choice = Choice({m_a, m_b});
        EXPECT_EQ(choice.IsChoiceNeeded(), c.needed) << (c.file ? c.file : "no file");
    }
    // The user's choice is written over the file.
    CAdapterChoice choice = Choice({m_a, m_b});
    choice.IsChoiceNeeded();
    ASSERT_TRUE(choice.Save(1));
    EXPECT_EQ(ReadFile(Path()), "02000000ab02");
    EXPECT_EQ(choice.IsChoiceNeeded(), 0);
}

TEST_F(AdapterFile, NoAdapterKeepsTheRememberedChoice)
{
    std::ofstream(Path()) << "02000000ab02";
    CAdapterChoice c = Choice({});
    EXPECT_EQ(c.IsChoiceNeeded(), 0);
    EXPECT_EQ(ReadFile(Path()), "02000000ab02");
}

TEST_F(AdapterFile, AReadOnlyFileIsMadeWritableAndRewritten)
{
    std::ofstream(Path()) << "ffffffffffff";
    ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
    CAdapterChoice c = Choice({m_a});
    EXPECT_EQ(c.IsChoiceNeeded(), 0);
    EXPECT_EQ(ReadFile(Path()), "020000000001");
    struct stat st;
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
}

TEST_F(AdapterFile, AFolderWithOrWithoutItsFinalSlashGivesOnePath)
{
    CAdapterChoice c;
    c.SetConfigFolder((m_temp.Root() + "/").c_str());
    EXPECT_EQ(c.GetFilePath(), Path().c_str());
    c.SetConfigFolder(m_temp.Root().c_str());
    EXPECT_EQ(c.GetFilePath(), Path().c_str());
}

// Ethernet boards with addresses in the adapter's network; nobody else
// answers on it.
class IpDefinition : public SelectionLab
{
protected:
    IpDefinition()
    {
        CZemIpHlpApi::SetAdapterSource([](std::vector<SZemAdapter>& out) {
            SZemAdapter a;
            a.name = "veth0";
            a.macLength = 6;
            a.mac[0] = 2;
            a.addresses = {Ip("192.0.2.1")};
            a.masks = {Ip("255.255.255.0")};
            out = {a};
            return true;
        });
        CZemIpHlpApi::SetAddressProbe([](DWORD, BYTE*) { return DWORD(1); });
        CZemIpHlpApi::KillInstance();
        CZemIpHlpApi::GetInstance()->Initialize();
        m_dm = Manager(ZEM_PORT_ETHERNET);
        CArray<SDeviceManager, const SDeviceManager&> records;
        // A single board, a dual board and its second board (id + 1).
        const char* ips[] = {"192.0.2.10", "192.0.2.20", "192.0.2.21"};
        const WORD products[] = {haltest::kAnalyzer, haltest::kDualBoard, haltest::kAnalyzer};
        const Mac macs[] = {kMacFree, kMacDual1, kMacDual1Second};
        for (int i = 0; i < 3; ++i) {
            SDeviceManager r{};
            r.portType = ZEM_PORT_ETHERNET;
            std::copy(macs[i].begin(), macs[i].end(), r.mac);
            r.deviceId = Id(ZEM_PORT_ETHERNET, macs[i]);
            r.productId = products[i];
            r.ipAddress = Ip(ips[i]);
            r.freshScanned = 1;
            records.Add(r);
        }
        m_dm->SetDeviceList(records);
        m_boards.Add(0);
        m_boards.Add(1);
    }
    ~IpDefinition() override
    {
        CZemIpHlpApi::KillInstance();
        CZemIpHlpApi::SetAdapterSource(nullptr);
        CZemIpHlpApi::SetAddressProbe(nullptr);
    }

    devselect::CIpDefinition Dialog()
    {
        devselect::CIpDefinition d(*m_dm, [this](const CString& text) { m_messages.push_back(text.c_str()); });
        d.SetBoards(m_boards);
        d.SetMethod(0);
        d.SelectRow(d.Fill(0));
        return d;
    }

    CZEMDeviceManager* m_dm = nullptr;
    CByteArray m_boards;
    std::vector<std::string> m_messages;
};

TEST_F(IpDefinition, RowsShowTheBoardsAndTheirAddresses)
{
    auto d = Dialog();
    ASSERT_EQ(d.Rows().size(), 2u);
    EXPECT_EQ(d.Rows()[0].device, "000A0000000A");
    EXPECT_EQ(d.Rows()[0].first, "192.0.2.10");
    EXPECT_EQ(d.Rows()[0].second, "Not required");
    EXPECT_EQ(d.Rows()[1].second, "192.0.2.21");
    EXPECT_FALSE(d.IsDual());
    EXPECT_EQ(d.SecondAddress(), 0u);
    d.SelectRow(1);
    EXPECT_TRUE(d.IsDual());
    EXPECT_EQ(AddressText(d.FirstAddress()), "192.0.2.20");
    EXPECT_EQ(AddressText(d.SecondAddress()), "192.0.2.21");
    EXPECT_EQ(d.Fill(7), 0);  // outside the rows: row 0

    // The method codes.
    struct Case
    {
        int code;
        int automatic;
    } cases[] = {{1, 1}, {0, 0}, {2, 0}, {4, 0}, {8, 0}, {3, 0}};
    for (const Case& c : cases) {
        d.SetMethod(c.code);
        EXPECT_EQ(d.IsAutomatic(), c.automatic) << c.code;
    }
    d.SetMethod(1);
    EXPECT_TRUE(d.Ok(0, 0).close);  // automatic: closes at once
}

TEST_F(IpDefinition, SetToListChecksAndAppliesTheAddresses)
{
    auto d = Dialog();
    // Its own address is free; a new one in the network is applied.
    EXPECT_EQ(d.SetToList(Ip("192.0.2.10"), 0), 1);
    EXPECT_EQ(d.SetToList(Ip("192.0.2.50"), 0), 1);
    EXPECT_EQ(AddressText(m_dm->GetIP(0)), "192.0.2.50");
    EXPECT_EQ(d.Rows()[0].first, "192.0.2.50");
    EXPECT_TRUE(m_messages.empty());

    struct Case
    {
        const char* first;
        const char* second;
        const char* message;
    } cases[] = {
        {"192.0.2.20", "0.0.0.0", "Address 192.0.2.20 belongs to another board."},
        {"198.51.100.7", "0.0.0.0", "Address 198.51.100.7 is outside the adapter's network."},
        {"0.0.0.0", "0.0.0.0", "Address 0.0.0.0 is not valid."},
    };
    for (const Case& c : cases) {
        m_messages.clear();
        EXPECT_EQ(d.SetToList(Ip(c.first), Ip(c.second)), 0) << c.first;
        ASSERT_EQ(m_messages.size(), 1u) << c.first;
        EXPECT_EQ(m_messages[0], c.message);
    }
    EXPECT_EQ(AddressText(m_dm->GetIP(0)), "192.0.2.50");
}

TEST_F(IpDefinition, ADualBoardNeedsTwoDifferentFreeAddresses)
{
    auto d = Dialog();
    d.SelectRow(1);
    // Both fields 0.0.0.0: not "given twice" (refused as invalid instead).
    EXPECT_EQ(d.SetToList(0, 0), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Address 0.0.0.0 is not valid.");
    m_messages.clear();
    EXPECT_EQ(d.SetToList(Ip("192.0.2.30"), Ip("192.0.2.30")), 0);
    EXPECT_EQ(m_messages.at(0), "Address 192.0.2.30 is given twice.");

    // A second address that another board holds: the first is applied, the
    // operation fails (so that OK does not close).
    m_messages.clear();
    EXPECT_EQ(d.SetToList(Ip("192.0.2.30"), Ip("192.0.2.10")), 0);
    EXPECT_EQ(m_messages.at(0), "Address 192.0.2.10 belongs to another board.");
    EXPECT_EQ(AddressText(m_dm->GetIP(1)), "192.0.2.30");
    EXPECT_EQ(AddressText(m_dm->GetIP(2)), "192.0.2.21");
    EXPECT_FALSE(d.Ok(Ip("192.0.2.30"), Ip("192.0.2.10")).close);

    m_messages.clear();
    EXPECT_EQ(d.SetToList(Ip("192.0.2.30"), Ip("192.0.2.31")), 1);
    EXPECT_EQ(d.Rows()[1].second, "192.0.2.31");
    EXPECT_TRUE(d.Ok(Ip("192.0.2.30"), Ip("192.0.2.31")).close);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(IpDefinition, OkRefusesTwoBoardsOfOneAddress)
{
    // The single board has the dual board's second address.
    CArray<SDeviceManager, const SDeviceManager&> records;
    m_dm->GetDeviceList(records);
    records[0].ipAddress = Ip("192.0.2.21");
    m_dm->SetDeviceList(records);
    auto d = Dialog();
    const auto result = d.Ok(Ip("192.0.2.21"), 0);
    EXPECT_FALSE(result.close);
    EXPECT_EQ(result.refillRow, 1);
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), "Address 192.0.2.21 belongs to another board.");
}

} // namespace
