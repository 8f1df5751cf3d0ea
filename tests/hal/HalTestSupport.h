// Shared set-up of the hardware access layer's tests: a simulated USB bus
// and parallel ports under the driver libraries, the layer's pauses counted
// instead of waited, and its logs in a temporary folder.
#pragma once

#include "hal/HalTypes.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMLog.h"
#include "hal/ZEMMAL.h"
#include "hal/ZEMMessages.h"
#include "support/TempFolder.h"
#include "support/boardsim/SimParallelPort.h"
#include "support/boardsim/SimUsbBus.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace haltest {

using boardsim::BoardSpec;
using boardsim::SimBoard;

// A board with the USB 2.0 controller at high or full speed.
inline BoardSpec Fx2Board(bool highSpeed)
{
    BoardSpec spec;
    spec.bcdUSB = 0x0200;
    spec.highSpeed = highSpeed;
    for (int i = 0; i < 128; ++i)
        spec.eeprom[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
    return spec;
}

// A full-speed board of the other controller.
inline BoardSpec OtherBoard()
{
    BoardSpec spec = Fx2Board(false);
    spec.bcdUSB = 0x0110;
    spec.bcdDevice = 0x0100;
    return spec;
}

// A high-speed board of the product with this MAC, board id 0x21 in its
// EEPROM and the alias "Bench board".
inline BoardSpec ScanBoard(WORD productId, std::array<std::uint8_t, 6> mac)
{
    BoardSpec spec = Fx2Board(true);
    spec.productId = productId;
    spec.mac = mac;
    spec.eeprom[121] = 0x21;
    const char alias[] = "Bench board";
    std::copy(alias, alias + sizeof alias, spec.eeprom.begin() + 90);
    return spec;
}

// The 14-byte request of a general read or write: kind 0, the target
// (address << 8) + group, the parameter, a reserved 0; little-endian.
inline std::vector<std::uint8_t> GeneralRequest(DWORD group, DWORD address, DWORD parameter)
{
    std::vector<std::uint8_t> r = {0, 0};
    for (DWORD v : {(address << 8) + group, parameter, DWORD(0)}) {
        for (int i = 0; i < 4; ++i)
            r.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return r;
}

// Records the layer's pauses instead of waiting.
class PauseRecorder
{
public:
    PauseRecorder()
    {
        m_previous = vantrel::SetPauseHandler([this](DWORD ms) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pauses.push_back(ms);
        });
    }
    ~PauseRecorder() { vantrel::SetPauseHandler(std::move(m_previous)); }

    std::vector<DWORD> Pauses() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pauses;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pauses.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<DWORD> m_pauses;
    vantrel::PauseHandler m_previous;
};

// A simulated bus under the USB library, pauses recorded, logs kept in a
// temporary folder.
class UsbFixture : public ::testing::Test
{
protected:
    UsbFixture() : m_scope(m_bus) { CZEMLog::SetDataRoot(m_temp.Root().c_str()); }
    ~UsbFixture() override { CZEMLog::SetDataRoot(nullptr); }

    std::shared_ptr<SimBoard> Plug(const std::string& path, const BoardSpec& spec)
    {
        auto board = std::make_shared<SimBoard>(spec);
        m_bus.Plug(path, board);
        return board;
    }

    // An entry point of the USB library as the system loaded it.
    template <typename F>
    F Quasko(const char* name)
    {
        return reinterpret_cast<F>(dlsym(m_scope.Library(), name));
    }

    // The data the busy table holds for a path (1 when a living process
    // published it).
    int BusyData(const std::string& path, BYTE mac[6], WORD* productId)
    {
        return Quasko<int (*)(const char*, BYTE*, WORD*)>("QuaskoGetBusyDeviceData")(path.c_str(), mac, productId);
    }

    testsupport::TempFolder m_temp;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_scope;
    PauseRecorder m_pauses;
};

// Simulated parallel ports under the port I/O library.
class PortFixture : public ::testing::Test
{
protected:
    PortFixture() : m_scope(m_ports) { CZEMLog::SetDataRoot(m_temp.Root().c_str()); }
    ~PortFixture() override { CZEMLog::SetDataRoot(nullptr); }

    testsupport::TempFolder m_temp;
    boardsim::SimParallelPort m_ports;
    boardsim::PortSimulatorScope m_scope;
    PauseRecorder m_pauses;
};

// Products of the board-type file of the device manager's tests.
constexpr WORD kAnalyzer = 0x0210;     // group 1, reads its identity
constexpr WORD kPlainBoard = 0x0110;   // group 1, no identity reads
constexpr WORD kDualBoard = 0x0220;    // group 2, first board of a pair
constexpr WORD kParallelBoard = 0x0120; // group 4
constexpr WORD kOtherGroup = 0x0330;   // group 8
constexpr WORD kUnlisted = 0x0999;     // not in the file

inline std::string BoardTypesFile()
{
    auto board = [](const char* pid, const char* group, char dual, char kwt) {
        return std::string("; HALTAG_PID=") + pid + "\" HALTAG_DESC=Board " + pid + "\" HALTAG_GROUP=" + group +
               "\" HALTAG_ISDUALBOARD=" + dual + "\" HALTAG_KWT_SUPPORTED=" + kwt + "\"\n";
    };
    return "[Version]\n" + board("0210", "0001", '0', '1') + board("0110", "0001", '0', '0') +
           board("0220", "0002", '1', '1') + board("0120", "0004", '0', '1') + board("0330", "0008", '0', '1');
}

// Six lines of heading, then identifier and text lines in pairs.
inline std::string MessagesFile()
{
    const char* pairs[][2] = {
        {"IDE_NO_INF_EXIST", "The board list is missing."},
        {"IDE_USB_OPENING", "USB boards cannot be reached."},
        {"IDE_TCP_OPENING", "Ethernet boards cannot be reached."},
        {"IDE_PLINVO_OPENING", "Parallel ports cannot be reached."},
        {"IDE_REMOTE_OPENING", "The remote server cannot be reached."},
        {"IDE_BOARD_WAS_NOT_DETECTED", "Board %04X%08X was not detected."},
        {"IDE_GET_FREE_IP_REQUEST", "No free address for the board."},
        {"IDE_ERROR_READ_ADAPTER_INFO", "The network adapters cannot be read."},
        {"IDE_CONFLICT_AUTOIP", "Address %s is used by another station."},
        {"IDE_IP_ASSIGNING_ERROR", "Address %s could not be given to board %s."},
        {"IDE_USB_GET_DRIVER_VERSION_FAILED", "The USB library has no version."},
        {"IDE_USB_WRONG_DRIVER_VERSION", "The USB library is too old."},
    };
    std::string text = "Messages\n1\n2\n3\n4\n5\n";
    for (const auto& pair : pairs)
        text += std::string(pair[0]) + "\n" + pair[1] + "\n";
    return text;
}

// A simulated USB bus and parallel ports under the driver libraries, the
// device manager's files in a temporary folder; the manager is destroyed
// after each test.
class ManagerFixture : public ::testing::Test
{
protected:
    ManagerFixture() : m_usbScope(m_bus), m_portScope(m_ports)
    {
        CZEMLog::SetDataRoot(m_temp.Root().c_str());
        CZEMMessageTable::KillInstance();  // read afresh from this test's file
        m_temp.Write("Quasko.inf", BoardTypesFile());
        m_temp.Write("EMessages.cfg", MessagesFile());
    }
    ~ManagerFixture() override
    {
        CZEMDeviceManager::KillInstance();
        CZEMLog::SetDataRoot(nullptr);
    }

    // The manager set up for the port types, initialized.
    CZEMDeviceManager* Manager(BYTE searchPortType, DWORD filter = 0xFFFFFFFF)
    {
        CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
        dm->SetInfFilePath(m_temp.Root().c_str());
        dm->SetEMessageFilePath(m_temp.Root().c_str());
        dm->SetSearchPortType(searchPortType);
        dm->SetDeviceTypeFilter(filter);
        EXPECT_EQ(dm->Initialize(), 0u);
        return dm;
    }

    std::shared_ptr<SimBoard> Plug(const std::string& path, const BoardSpec& spec)
    {
        auto board = std::make_shared<SimBoard>(spec);
        m_bus.Plug(path, board);
        return board;
    }

    // The data the busy table holds for a path (1 when a living process
    // published it).
    int BusyData(const std::string& path, BYTE mac[6], WORD* productId)
    {
        auto get = reinterpret_cast<int (*)(const char*, BYTE*, WORD*)>(
            dlsym(m_usbScope.Library(), "QuaskoGetBusyDeviceData"));
        return get(path.c_str(), mac, productId);
    }

    // A command layer bound to the board at `index`, attached, with its log
    // on.
    std::unique_ptr<CZEMMAL> Attach(CZEMDeviceManager* dm, int index)
    {
        auto mal = std::make_unique<CZEMMAL>();
        EXPECT_EQ(mal->Initialize(index, 0), 0u);
        EXPECT_EQ(dm->SetMAL(index, mal.get()), 1);
        mal->GetHAL()->SetLogParameters(1, const_cast<char*>("board"), nullptr, 1000);
        EXPECT_EQ(mal->AttachDevice(1), 0u);
        return mal;
    }

    testsupport::TempFolder m_temp;
    boardsim::SimUsbBus m_bus;
    boardsim::UsbSimulatorScope m_usbScope;
    boardsim::SimParallelPort m_ports;
    boardsim::PortSimulatorScope m_portScope;
    PauseRecorder m_pauses;
};

// What a log holds since it was last enabled: the lines written to its file
// (after the file's heading) and the lines kept, without their indentation.
inline std::vector<std::string> LogLines(CZEMLog& log)
{
    std::vector<std::string> lines;
    std::ifstream file(log.GetLogFile().c_str());
    std::string line;
    int heading = 0;
    while (std::getline(file, line)) {
        if (heading < 3) {
            ++heading;
            continue;
        }
        lines.push_back(line);
    }
    for (const std::string& kept : log.GetLines())
        lines.push_back(kept);
    for (std::string& l : lines)
        l.erase(0, l.find_first_not_of('\t'));
    return lines;
}

} // namespace haltest
