// A simulated USB board scanned by the device manager and attached through
// a command layer, for the test tool's dialogs' work; and a board on
// Ethernet behind a TCP server on 127.0.0.1, its command layer made from a
// device list that names it.
#pragma once

#include "hal/HalTestSupport.h"
#include "hal/NetTestSupport.h"

#include "hal/ZEMEEPROM.h"
#include "hal/ZEMTcpDevice.h"
#include "platform/MessageBox.h"
#include "support/boardsim/SimTcpBoard.h"

#include <memory>
#include <string>
#include <vector>

namespace brenlowtest {

using Bytes = std::vector<std::uint8_t>;

inline boardsim::BoardSpec ToolBoard()
{
    boardsim::BoardSpec spec = haltest::ScanBoard(haltest::kAnalyzer, {0x00, 0x0A, 0x00, 0x00, 0x00, 0x0A});
    spec.boardId = 0x21;
    return spec;
}

class UsbBoardLab : public haltest::ManagerFixture
{
protected:
    UsbBoardLab()
    {
        m_board = Plug("1-1", ToolBoard());
        CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
        EXPECT_EQ(dm->ScanDevices(), 1);
        m_mal = Attach(dm, 0);
        m_board->ClearLog();
    }
    ~UsbBoardLab() override
    {
        if (m_mal) {
            m_mal->DetachDevice();
            m_mal->ShutDown();
        }
    }

    std::vector<std::uint8_t> Opcodes() const
    {
        std::vector<std::uint8_t> ops;
        for (const boardsim::SimBoard::Command& c : m_board->Commands())
            ops.push_back(c.opcode);
        return ops;
    }

    std::shared_ptr<boardsim::SimBoard> m_board;
    std::unique_ptr<CZEMMAL> m_mal;
    platform::ScriptedMessageBoxes m_boxes;
};

// The board's command layer on Ethernet, initialised from a device list
// that holds the board at 127.0.0.1, and attached.
class EthernetBoardLab : public haltest::ManagerFixture
{
protected:
    EthernetBoardLab() : m_adapter("127.0.0.1", "255.0.0.0")
    {
        CZEMTcpDevice::SetDefaultBoardPort(m_front.Port());
        CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
        SDeviceManager record{};
        record.portType = ZEM_PORT_ETHERNET;
        record.boardId = 0xFF;
        const BYTE mac[6] = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
        std::copy(mac, mac + 6, record.mac);
        record.productId = haltest::kAnalyzer;
        record.ipAddress = haltest::Ip("127.0.0.1");
        record.deviceId = CZEMDeviceManager::MakeDeviceId(ZEM_PORT_ETHERNET, mac);
        record.connectable = 1;
        record.ownBoard = 1;
        record.freshScanned = 1;
        CArray<SDeviceManager, const SDeviceManager&> list;
        list.Add(record);
        dm->SetDeviceList(list);
        m_mal = std::make_unique<CZEMMAL>();
        EXPECT_EQ(m_mal->Initialize(0, 0), 0u);
        dm->SetMAL(0, m_mal.get());
        EXPECT_EQ(m_mal->AttachDevice(1), 0u);
        m_board->ClearLog();
    }
    ~EthernetBoardLab() override
    {
        m_mal->DetachDevice();
        m_mal->ShutDown();
        m_mal.reset();
        CZEMTcpDevice::SetDefaultBoardPort(CZEMTcpDevice::kDefaultBoardPort);
    }

    haltest::OneAdapter m_adapter;
    std::shared_ptr<boardsim::SimBoard> m_board = std::make_shared<boardsim::SimBoard>(ToolBoard());
    boardsim::SimTcpBoard m_front{m_board};
    std::unique_ptr<CZEMMAL> m_mal;
    platform::ScriptedMessageBoxes m_boxes;
};

inline std::vector<std::string> Boxes(const platform::ScriptedMessageBoxes& boxes)
{
    std::vector<std::string> texts;
    for (const platform::MessageBoxRequest& r : boxes.Requests())
        texts.push_back(r.text);
    return texts;
}

} // namespace brenlowtest
