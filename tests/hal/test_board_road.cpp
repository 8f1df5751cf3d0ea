// The road of one board from the search to its last command: the device
// manager set up, initialized and scanning, a board chosen and prepared, a
// command layer bound and attached, commands, detach and shut-down.
#include "hal/ZEMDeviceManager.h"

#include "hal/ZEMMAL.h"

#include "HalTestSupport.h"

#include <sstream>

namespace {

using namespace haltest;
using Bytes = std::vector<std::uint8_t>;

// The device manager as the analyzer hardware control sets it up.
CZEMDeviceManager* SetUpManager(const std::string& folder, BYTE searchPortType)
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    EXPECT_EQ(dm->IsInitialized(), 0);
    dm->SetSearchPortType(searchPortType);
    dm->SetInfFilePath(folder.c_str());
    dm->SetEMessageFilePath(folder.c_str());
    EXPECT_EQ(dm->Initialize(), 0u);
    EXPECT_EQ(dm->IsInitialized(), 1);
    return dm;
}

using BoardRoad = ManagerFixture;

TEST_F(BoardRoad, AUsbBoardFromTheScanToItsLastCommand)
{
    BoardSpec spec = Fx2Board(true);
    spec.productId = kAnalyzer;
    auto board = Plug("2-4", spec);
    CZEMDeviceManager* dm = SetUpManager(m_temp.Root(), ZEM_PORT_USB);
    ASSERT_EQ(dm->ScanDevices(), 1);

    CArray<LONGLONG, LONGLONG> ids;
    ASSERT_EQ(dm->GetAvailableDevicesIds(ids), 1);
    const LONGLONG id = ids[0];
    const int index = dm->GetDeviceIndex(id);
    ASSERT_EQ(index, 0);
    ASSERT_EQ(dm->PrepareDevice(index, 0), 1);

    auto mal = std::make_unique<CZEMMAL>();
    ASSERT_EQ(mal->Initialize(index, 1), 0u);
    ASSERT_EQ(dm->SetMAL(index, mal.get()), 1);
    EXPECT_EQ(mal->GetDeviceId(), id);
    EXPECT_EQ(dm->GetHAL(id), mal->GetHAL());
    ASSERT_EQ(mal->AttachDevice(1), 0u);
    EXPECT_EQ(mal->IsAttached(), 1);
    board->ClearLog();

    // What the main program asks of a board: registers, its EEPROM, a run,
    // its memory.
    const BYTE value = 0x5A;
    ASSERT_EQ(mal->GeneralWrite(GeneralRequest(11, 2, 1).data(), &value, 1), 0u);
    BYTE back[2] = {};
    ASSERT_EQ(mal->GeneralRead(GeneralRequest(11, 2, 2).data(), back, 1), 0u);
    EXPECT_EQ(back[0], 0x5A);
    BYTE image[64] = {};
    ASSERT_EQ(mal->GetSeepromData(image, 64), 0u);
    EXPECT_EQ(image[63], 63);
    ASSERT_EQ(mal->SetMemorySetting(0x1000, 0x800), 0u);
    ASSERT_EQ(mal->StartDevice(), 0u);
    WORD status = 0;
    ASSERT_EQ(mal->GetDeviceStatus(&status), 0u);
    ASSERT_EQ(mal->StopDevice(), 0u);
    ASSERT_EQ(mal->UpdateMemoryStatus(), 0u);
    std::ostringstream memory;
    ASSERT_EQ(mal->DumpMemory(&memory, 0, 99, 0, 0), 0u);
    EXPECT_EQ(memory.str().size(), 1600u);
    std::vector<std::uint8_t> ops;
    for (const SimBoard::Command& c : board->Commands())
        ops.push_back(c.opcode);
    EXPECT_EQ(ops, Bytes({0x5F, 0x5F, 0x5D, 0x15, 0x13, 0x07, 0x0B, 0x09, 0x1D, 0x1B}));
    EXPECT_EQ(board->ProtocolErrors(), std::vector<std::string>());

    // Detached, the board is free for other programs again.
    EXPECT_EQ(mal->DetachDevice(), 0u);
    EXPECT_EQ(mal->IsAttached(), 0);
    BYTE mac[6];
    WORD productId = 0;
    EXPECT_EQ(BusyData("2-4", mac, &productId), 0);
    mal->ShutDown();
    EXPECT_EQ(dm->GetHAL(id), nullptr);
    mal.reset();
    EXPECT_EQ(dm->GetMAL(id), nullptr);
    EXPECT_EQ(dm->ShutDown(), 0u);
    EXPECT_EQ(dm->GetMaxDevices(), 0);
    CZEMDeviceManager::KillInstance();
    EXPECT_EQ(CZEMDeviceManager::ms_pDeviceManager, nullptr);
}

TEST_F(BoardRoad, AParallelPortBoardFromTheScanToItsDetach)
{
    m_ports.Connect(2, boardsim::EppBoardSpec{0x6D, boardsim::Handshake::Second});
    CZEMDeviceManager* dm = SetUpManager(m_temp.Root(), ZEM_PORT_EPP);
    ASSERT_EQ(dm->ScanDevices(), 3);

    // LPT2 holds the one board the system knows; the other ports are listed,
    // not offered.
    CByteArray indexes;
    ASSERT_EQ(dm->GetAvailableDevicesIndexes(indexes), 1);
    const int index = indexes[0];
    EXPECT_EQ(index, 1);
    EXPECT_EQ(dm->GetProductId(index), kAnalyzer);
    EXPECT_EQ(dm->GetBoardId(index), 0x6D);
    EXPECT_FALSE(m_ports.IsOpen(2));
    ASSERT_EQ(dm->PrepareDevice(index, 0), 1);

    CZEMMAL mal;
    ASSERT_EQ(mal.Initialize(index, 1), 0u);
    ASSERT_EQ(dm->SetMAL(index, &mal), 1);
    ASSERT_EQ(mal.AttachDevice(1), 0u);
    EXPECT_TRUE(m_ports.IsOpen(2));
    EXPECT_EQ(mal.GetHAL()->IsZEMDevice(), 1);

    // The port gives no packet sizes: board commands are refused, nothing is
    // driven onto the data lines, and the board stays attached.
    m_ports.ClearLog();
    BYTE out[2];
    EXPECT_EQ(mal.GeneralRead(GeneralRequest(11, 2, 2).data(), out, 1), ZEM_MAL_STAGE_WRITE | ZEM_MAL_E_NO_BUFFERS);
    EXPECT_TRUE(m_ports.DataWrites(2).empty());
    EXPECT_EQ(dm->IsConnectable(index), 1);

    EXPECT_EQ(mal.DetachDevice(), 0u);
    EXPECT_FALSE(m_ports.IsOpen(2));
    mal.ShutDown();
    EXPECT_EQ(dm->ShutDown(), 0u);
}

} // namespace
