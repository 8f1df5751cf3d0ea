/*
 * Drives the hardware classes against simulated boards so that tests need no device. HalBoard,
 * UsbBoard and LptBoard each connect a simulated board to a simulated bus or parallel port, attach
 * a port object to it, bind that port to a CHwInterface, and then clear the logs so that a test
 * sees only its own traffic. A failed attach does not stop construction but leaves m_ready false.
 * The recording hosts turn callbacks into text events kept in call order, and Backends() offers
 * the three connections as factories so that one test body can run over each.
 */
#include "HwTestSupport.h"

#include "hal/HalTypes.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMLog.h"
#include "hal/ZEMMAL.h"
#include "hal/ZEMMessages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace hwtest {

void RecordingHost::SetOtgSelector(int selector)
{
    otgSelector = selector;
    events.push_back("otg selector " + std::to_string(selector));
}

void RecordingHost::SetLastBitstreamName(const CString& name)
{
    lastBitstream = name;
    events.push_back(std::string("bitstream ") + name.c_str());
}

// The quotes make an empty path visible in the event, as ''.
void RecordingHost::CloseSampleFileBeforeProgramming(const CString& path)
{
    events.push_back(std::string("close sample file '") + path.c_str() + "'");
}

HalBoard::HalBoard(const boardsim::CoreSpec& core, bool highSpeed)
    : m_scope(m_bus), m_port(&m_host, &m_clock), m_interface(&m_host, &m_clock)
{
    // The layer's own pauses (re-attaching a board) are not waited.
    m_previousPause = vantrel::SetPauseHandler([](DWORD) {});
    CZEMLog::SetDataRoot(m_folder.Root().c_str());
    // The message table is a shared instance, so one left by an earlier test is dropped before
    // this folder's files are written.
    CZEMMessageTable::KillInstance();
    m_folder.Write("Quasko.inf", "; HALTAG_PID=0210\" HALTAG_DESC=Analyzer\" HALTAG_GROUP=1\" "
                                 "HALTAG_ISDUALBOARD=0\" HALTAG_KWT_SUPPORTED=1\"\n");
    m_folder.Write("EMessages.cfg", "1\n2\n3\n4\n5\n6\nIDE_USB_OPENING\nUSB boards cannot be reached.\n");
    boardsim::BoardSpec spec;
    spec.highSpeed = highSpeed;
    m_board = std::make_shared<boardsim::SimBoard>(spec, core);
    m_bus.Plug("1-1", m_board);

    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    dm->SetInfFilePath(m_folder.Root().c_str());
    dm->SetEMessageFilePath(m_folder.Root().c_str());
    dm->SetSearchPortType(ZEM_PORT_USB);
    auto layer = std::make_unique<CZEMMAL>();
    // The chain stops at the first step that does not return its expected value, so a layer is
    // registered only after the scan finds exactly one device and the layer has initialized.
    m_ready = dm->Initialize() == 0 && dm->ScanDevices() == 1 && layer->Initialize(0, 0) == 0 &&
              dm->SetMAL(0, layer.get()) == 1 && layer->AttachDevice(1) == 0;
    m_interface.BindPorts(nullptr, nullptr, &m_port);
    m_interface.SetKind(CHwInterface::KindHal);
    // The unique_ptr gives up the layer here; the destructor reaches it again through m_port.
    m_interface.SetHalCommandLayer(layer.release());
    m_interface.SetHalDeviceName("000A1B2C3D4E");
    m_board->ClearLog();
}

// The layer is shut down while the device manager still exists. The manager, data root and pause
// handler are process-wide, so they are reset here to keep this fixture's state out of the next
// test.
HalBoard::~HalBoard()
{
    if (CZEMMAL* layer = m_port.GetCommandLayer())
        layer->ShutDown();
    m_port.SetCommandLayer(nullptr);
    CZEMDeviceManager::KillInstance();
    CZEMLog::SetDataRoot(nullptr);
    vantrel::SetPauseHandler(std::move(m_previousPause));
}

CZEMDeviceManager* HalBoard::Manager() const
{
    return CZEMDeviceManager::GetInstance();
}

std::vector<std::pair<std::uint8_t, Bytes>> HalBoard::Commands() const
{
    std::vector<std::pair<std::uint8_t, Bytes>> commands;
    for (const boardsim::SimBoard::Command& c : m_board->Commands())
        commands.emplace_back(c.opcode, c.data);
    return commands;
}

void RecordingUsbHost::SetUsbAttached(BOOL on)
{
    attached = on;
    events.push_back(on ? "usb attached" : "usb detached");
}

void RecordingUsbHost::SetBoardIdentity(const std::array<BYTE, 16>& id)
{
    identity = id;
    events.push_back("identity stored");
}

void RecordingUsbHost::SetBoardTypeAndVariant(int type, int variant)
{
    boardType = type;
    boardVariant = variant;
    events.push_back("board " + std::to_string(type) + " " + std::to_string(variant));
}

void RecordingUsbHost::SetBusy(BOOL on)
{
    busy = on;
    events.push_back(on ? "busy" : "not busy");
}

// The event is recorded first, so the count offered is kept whichever way the answer is made; a
// chooser callback, if set, overrides the fixed choice.
int RecordingUsbHost::ChooseBoard(int count)
{
    events.push_back("choose of " + std::to_string(count));
    return chooser ? chooser(count) : choice;
}

void RecordingUsbHost::OnBoardRemoved()
{
    events.push_back("board removed");
    // Called after the event is stored, so anything the callback records follows "board removed".
    if (onRemoved)
        onRemoved();
}

// Filters out the attach and detach events and keeps the rest in order, for tests that do not care
// about those toggles.
Lines RecordingUsbHost::Told() const
{
    Lines told;
    for (const std::string& e : events) {
        if (e != "usb attached" && e != "usb detached")
            told.push_back(e);
    }
    return told;
}

// Seed 0 keeps the EEPROM of the given core; other seeds fill a copy with their own pattern, so
// boards on one bus can be told apart. Seed 1 gives 0x37, 0x3A, 0x3D and so on, while seed 2
// starts at 0x3E. The cast wraps larger sums to a byte.
std::shared_ptr<boardsim::SimBoard> UsbBoard::MakeBoard(const boardsim::CoreSpec& core, int seed)
{
    boardsim::CoreSpec own = core;
    if (seed == 0)
        return std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), own);
    for (size_t i = 0; i < own.eeprom.size(); ++i)
        own.eeprom[i] = static_cast<std::uint8_t>(0x30 + seed * 7 + i * 3);
    return std::make_shared<boardsim::SimBoard>(boardsim::DirectBoardSpec(), own);
}

UsbBoard::UsbBoard(const boardsim::CoreSpec& core, int boards, bool tellStarts)
    : m_scope(m_bus), m_interface(&m_host, &m_clock)
{
    m_host.boardType = core.boardType;
    m_host.boardVariant = core.boardVariant;
    for (int i = 0; i < boards; ++i) {
        m_boards.push_back(MakeBoard(core, i));
        m_bus.Plug(PathOf(i), m_boards.back());
    }
    m_port = std::make_unique<CHwUsbPort>(&m_usbHost, &m_host, &m_clock);
    m_port->SetPortIndex(0);
    // Ready requires the attach result to equal the number of boards plugged in, not just to be
    // nonzero.
    m_ready = m_port->AttachFirstBoard() == boards;
    CHwPort* port = m_port.get();
    // The interface then talks to the wrapper around the real port. This uses the first board, so
    // at least one must have been plugged in.
    if (tellStarts) {
        m_telling = std::make_unique<StartTellingPort>(*m_port, *m_boards[0], &m_host, &m_clock);
        port = m_telling.get();
    }
    m_interface.BindPorts(port, nullptr, nullptr);
    m_interface.SetKind(CHwInterface::KindUsb);
    std::array<BYTE, 16> identity{};
    // Skipped when the attach failed, which leaves the identity all zeros.
    m_ready = m_ready && m_interface.ReadSerialEeprom(identity.data(), 16);
    m_usbHost.identity = identity;
    m_usbHost.events.clear();
    m_host.events.clear();
    m_clock.waits.clear();
    for (auto& board : m_boards)
        board->ClearLog();
}

UsbBoard::~UsbBoard()
{
    // Resetting in the destructor body tears the port down before member destruction begins, while
    // the bus, hosts and clock it uses still exist.
    m_port.reset();
}

LptBoard::LptBoard(const boardsim::CoreSpec& core, int lpt)
    : m_scope(m_ports), m_board(std::make_shared<boardsim::SimLptBoard>(core)), m_interface(&m_host, &m_clock)
{
    m_host.boardType = core.boardType;
    m_host.boardVariant = core.boardVariant;
    m_ports.ConnectAnalyzer(lpt, m_board);
    m_port = std::make_unique<CHwLptPort>(&m_portHost, &m_host, &m_clock);
    BYTE id = 0;
    // DetectBoard fills id, so it has to come first; && guarantees that order.
    m_ready = m_port->DetectBoard(id, 0) == lpt && id == m_board->Core().IdentityByte();
    m_interface.BindPorts(nullptr, m_port.get(), nullptr);
    m_interface.SetKind(CHwInterface::KindLpt);
    m_portHost.events.clear();
    m_host.events.clear();
    m_board->Core().ClearLog();
    m_ports.ClearLog();
}

LptBoard::~LptBoard()
{
    m_port.reset();
    // Checked after the port is gone, so protocol errors made during its teardown also fail the
    // test.
    EXPECT_EQ(m_board->ProtocolErrors(), Lines{});
}

std::vector<Backend> Backends()
{
    return {
        {"DirectUsb",
         [](const boardsim::CoreSpec& core) -> std::unique_ptr<BoardConnection> {
             return std::make_unique<UsbBoard>(core);
         },
         false, false, {}},
        {"HardwareAccessLayer",
         [](const boardsim::CoreSpec& core) -> std::unique_ptr<BoardConnection> {
             return std::make_unique<HalBoard>(core);
         },
         true, true, {}},
        {"ParallelPort",
         [](const boardsim::CoreSpec& core) -> std::unique_ptr<BoardConnection> {
             return std::make_unique<LptBoard>(core);
         },
         true, true, Bytes{0xFF}},
    };
}

// Builds a data tree under root from the shipped files and points the host at it.
// OSTRELVA_RESOURCES must be set beforehand. A missing shipped file makes copy_file throw, while
// files from an earlier run are overwritten.
void MakeUserSystemData(const std::string& root, TestAttachHost& host)
{
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(std::getenv("OSTRELVA_RESOURCES")) / "SystemData" / "Inf";
    const fs::path data = fs::path(root) / "SystemData";
    fs::create_directories(data / "Inf");
    fs::create_directories(data / "Cfg");
    for (const char* name : {"Quasko.inf", "EMessages.cfg"})
        fs::copy_file(shipped / name, data / "Inf" / name, fs::copy_options::overwrite_existing);
    // Both paths end in a slash: root "/tmp/a" gives "/tmp/a/SystemData/" and
    // "/tmp/a/SystemData/Cfg/".
    host.systemData = (data.string() + "/").c_str();
    host.cfg = ((data / "Cfg").string() + "/").c_str();
}

} // namespace hwtest
