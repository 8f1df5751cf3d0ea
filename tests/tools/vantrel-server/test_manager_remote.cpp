// The device manager's remote family against the server in a process of its
// own: the manager opens the server, lists its board and serves it to a
// command layer; a wrong code or no server leave the manager with nothing.
#include "hal/HalTestSupport.h"
#include "hal/NetTestSupport.h"

#include "ServerProcess.h"
#include "hal/ZEMRemoteScanner.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace haltest;

namespace {

const char* kCode = "bench code 9";

class ManagerRemote : public ManagerFixture
{
protected:
    // The manager set up for the remote server at this port, initialized:
    // its result.
    DWORD Open(WORD port, const char* code)
    {
        CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
        dm->SetInfFilePath(m_temp.Root().c_str());
        dm->SetEMessageFilePath(m_temp.Root().c_str());
        dm->SetSearchPortType(ZEM_PORT_REMOTE);
        dm->SetRemoteSearchPortType(ZEM_PORT_USB);
        dm->SetRemoteServerInfo("127.0.0.1", port, code, 0);
        return dm->Initialize();
    }
    // No file the test's process wrote holds the code.
    void ExpectCodeNowhere(const char* code)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_temp.Root())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream file(entry.path());
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text.find(code), std::string::npos) << entry.path();
        }
    }
};

TEST_F(ManagerRemote, TheManagerListsTheServersBoardAndServesItToACommandLayer)
{
    servertest::ServerProcess server(kCode);
    ASSERT_NE(server.Port(), 0);
    ASSERT_EQ(Open(server.Port(), kCode), 0u);
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    ASSERT_EQ(dm->ScanDevices(), 1);
    EXPECT_EQ(dm->GetPortType(0), ZEM_PORT_REMOTE);
    EXPECT_EQ(dm->GetRemotePortType(0), 47);
    EXPECT_EQ(dm->GetProductId(0), kAnalyzer);
    EXPECT_EQ(dm->IsBusy(0), 0);
    EXPECT_EQ(dm->IsConnectable(0), 1);
    EXPECT_EQ(dm->IsReadyForMonitoring(0), 1);
    BYTE mac[6] = {};
    ASSERT_EQ(dm->GetMacAddress(0, mac), 1);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + 6),
              std::vector<BYTE>(servertest::kServedMac.begin(), servertest::kServedMac.end()));
    CArray<LONGLONG, LONGLONG> ids;
    ASSERT_EQ(dm->GetAvailableDevicesIds(ids), 1);
    EXPECT_EQ(ids[0], CZEMDeviceManager::MakeDeviceId(ZEM_PORT_REMOTE, mac));

    // The board through the server: registers, its memory.
    ASSERT_EQ(dm->PrepareDevice(0, 0), 1);
    CZEMMAL mal;
    ASSERT_EQ(mal.Initialize(0, 1), 0u);
    ASSERT_EQ(dm->SetMAL(0, &mal), 1);
    ASSERT_EQ(mal.AttachDevice(1), 0u);
    std::vector<BYTE> data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i * 11);
    ASSERT_EQ(mal.GeneralWrite(GeneralRequest(11, 0, 3000).data(), data.data(), 3000), 0u);
    std::vector<BYTE> back(3000);
    ASSERT_EQ(mal.GeneralRead(GeneralRequest(11, 0, 3000).data(), back.data(), 3000), 0u);
    EXPECT_EQ(back, data);
    std::ostringstream memory;
    ASSERT_EQ(mal.DumpMemory(&memory, 0, 99, 0, 0), 0u);
    ASSERT_EQ(memory.str().size(), 1600u);
    EXPECT_EQ(static_cast<BYTE>(memory.str()[1599]), SimBoard::MemoryByte(1599));
    EXPECT_EQ(mal.DetachDevice(), 0u);
    mal.ShutDown();
    EXPECT_EQ(dm->ShutDown(), 0u);
    EXPECT_EQ(server.Finish(), std::vector<std::string>());
    ExpectCodeNowhere(kCode);
}

TEST_F(ManagerRemote, AWrongCodeOrNoServerLeavesTheListEmpty)
{
    servertest::ServerProcess server(kCode);
    ASSERT_NE(server.Port(), 0);
    // A port nobody listens on.
    LoopbackListener gone;
    const WORD closed = gone.Port();
    gone.Stop();
    const struct
    {
        const char* name;
        WORD port;
        const char* code;
        DWORD result;
    } rows[] = {
        {"wrong code", server.Port(), "bench code 8", ZEM_REMOTE_E_LOGIN},
        {"no server", closed, kCode, ZEM_REMOTE_E_NO_SERVER},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Open(r.port, r.code), r.result);
        CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
        EXPECT_EQ(dm->GetLastErrorMessage(), CString("The remote server cannot be reached."));
        EXPECT_EQ(dm->ScanDevices(), 0);
        dm->ShutDown();
        CZEMDeviceManager::KillInstance();
        ExpectCodeNowhere(r.code);
    }
}

} // namespace
