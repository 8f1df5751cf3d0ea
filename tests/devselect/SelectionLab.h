// The boards the device selection is tried on: simulated USB boards (one
// held by another process through the busy table, so that it is really in
// use), a parallel-port board, dual boards with and without their second
// board, scanned by a device manager whose messages file carries the
// selection's texts.
#pragma once

#include "drivers/usb/Quasko.h"
#include "hal/HalTestSupport.h"
#include "hal/ZEMDeviceManager.h"
#include "support/boardsim/SimParallelPort.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

namespace devtest {

using Mac = std::array<std::uint8_t, 6>;

const Mac kMacFree = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x0A};
const Mac kMacHeld = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x0B};
const Mac kMacDual1 = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x20};
const Mac kMacDual1Second = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x21};
const Mac kMacDual2 = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x30};
const Mac kMacDual2Second = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x31};
const Mac kMacDualAlone = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x40};

inline LONGLONG Id(BYTE portType, const Mac& mac)
{
    return CZEMDeviceManager::MakeDeviceId(portType, mac.data());
}

inline std::string SelectionMessages()
{
    const char* pairs[][2] = {
        {"IDS_NO_DEVICE_FOUND", "No board was found."},
        {"IDE_EQUAL_FIRST_SECOND_IP", "The second address %s is the first address."},
        {"IDE_REDEFINE_IP", "Address %s belongs to another board."},
        {"IDE_REPEATED_IP", "Address %s is given twice."},
        {"IDE_INVALID_IP", "Address %s is not valid."},
        {"IDE_CONFLICT_IP", "Another station answers for %s."},
        {"IDE_OUT_OF_SUBNET_IP_IN_LIST", "Address %s is outside the adapter's network."},
        {"IDE_SAVE_PORT_CFG", "The port choice could not be saved."},
        {"IDE_SECOND_BOARD_WAS_NOT_DETECTED", "The second board was not found."},
        {"IDE_SECOND_BOARD_IS_NOT_READY", "The second board of %04X%08X is not ready."},
        {"IDE_NO_HARDWARE_GOTO_SIMULATION", "No board was found. Go on in simulation?"},
    };
    std::string text = haltest::MessagesFile();
    for (const auto& pair : pairs)
        text += std::string(pair[0]) + "\n" + pair[1] + "\n";
    return text;
}

class SelectionLab : public haltest::ManagerFixture
{
protected:
    SelectionLab() { m_temp.Write("EMessages.cfg", SelectionMessages()); }
    ~SelectionLab() override { Release(); }

    // A board plugged at `path` and attached by a child process, which
    // publishes it in the busy table until Release.
    bool HoldInChild(const std::string& path, const Mac& mac, WORD productId)
    {
        auto attach = reinterpret_cast<decltype(&QuaskoAttachDevice)>(
            dlsym(m_usbScope.Library(), "QuaskoAttachDevice"));
        auto publish = reinterpret_cast<decltype(&QuaskoSetBusyDeviceData)>(
            dlsym(m_usbScope.Library(), "QuaskoSetBusyDeviceData"));
        if (!attach || !publish)
            return false;
        int ready[2], stop[2];
        if (pipe(ready) != 0 || pipe(stop) != 0)
            return false;
        m_child = fork();
        if (m_child == 0) {
            void* device = nullptr;
            char ok = attach(&device, path.c_str(), nullptr) && publish(path.c_str(), mac.data(), productId);
            (void)!write(ready[1], &ok, 1);
            char byte;
            (void)!read(stop[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(stop[0]);
        m_stop = stop[1];
        char ok = 0;
        (void)!read(ready[0], &ok, 1);
        close(ready[0]);
        return ok == 1;
    }

    void Release()
    {
        if (m_child <= 0)
            return;
        const char byte = 1;
        (void)!write(m_stop, &byte, 1);
        close(m_stop);
        int status = 0;
        waitpid(m_child, &status, 0);
        m_child = -1;
    }

    // A free board and a held one on USB.
    void PlugSingles()
    {
        Plug("1-1", haltest::ScanBoard(haltest::kAnalyzer, kMacFree));
        Plug("1-2", haltest::ScanBoard(haltest::kAnalyzer, kMacHeld));
        ASSERT_TRUE(HoldInChild("1-2", kMacHeld, haltest::kAnalyzer));
    }
    // Two dual boards with their second boards, one without.
    void PlugDuals(bool lonelyToo = true)
    {
        Plug("2-1", haltest::ScanBoard(haltest::kDualBoard, kMacDual1));
        Plug("2-2", haltest::ScanBoard(haltest::kAnalyzer, kMacDual1Second));
        Plug("2-3", haltest::ScanBoard(haltest::kDualBoard, kMacDual2));
        Plug("2-4", haltest::ScanBoard(haltest::kAnalyzer, kMacDual2Second));
        if (lonelyToo)
            Plug("2-5", haltest::ScanBoard(haltest::kDualBoard, kMacDualAlone));
    }
    void ConnectParallelBoard() { m_ports.Connect(2, boardsim::EppBoardSpec{0xA8, boardsim::Handshake::First}); }

    // The manager after one scan of the port types.
    CZEMDeviceManager* Scanned(BYTE portTypes)
    {
        CZEMDeviceManager* dm = Manager(portTypes);
        dm->ScanDevices();
        return dm;
    }

private:
    pid_t m_child = -1;
    int m_stop = -1;
};

} // namespace devtest
