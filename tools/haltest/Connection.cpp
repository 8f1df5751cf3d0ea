/*
 * Connects the host to one board, or to both halves of a dual board, through a port the user
 * selects, and keeps the button states and status text that go with it. A connect method
 * initialises a layer object, registers its raw pointer with the device manager, keeps ownership
 * in a member and only then attaches. The target getters look the object up again in the manager
 * by m_id. Release therefore has to unregister each object before it destroys it, and has to run
 * while m_id still holds the connected board's id.
 */
#include "tools/haltest/Connection.h"

#include "tools/haltest/HexText.h"

#include "devselect/ZEMPortSelect.h"
#include "hal/Vantrel.h"
#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMMAL.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace brenlow {

namespace {

constexpr ButtonSet On = ButtonSet::On;
constexpr ButtonSet Off = ButtonSet::Off;
constexpr ButtonSet Keep = ButtonSet::Keep;

// Each row lists the new button states in the order of kRowButtons. Keep leaves a button alone: a
// failed initialisation after Start still shows On, On, Off, Off, Off, so another connect can be
// tried.
const SButtonRow kButtonRows[] = {
    {ButtonEvent::Start, {On, On, Off, Off, Off}},
    {ButtonEvent::Connected, {Off, Off, On, On, On}},
    // A parallel port has no command layer: no high-level functions.
    {ButtonEvent::ConnectedParallel, {Off, Off, On, On, Off}},
    {ButtonEvent::InitializeFailed, {Keep, Keep, Keep, Off, Off}},
};

// The selection offers: 1 parallel port, 2 USB, 4 Ethernet.
constexpr WORD kSingleChoice = 0x07;
// 2 + 4: the parallel port is left out, since both boards of a dual connection are driven through
// command layers.
constexpr WORD kDualChoice = 0x06;

bool HasCommandLayer(BYTE portType)
{
    return portType == ZEM_PORT_USB || portType == ZEM_PORT_ETHERNET;
}

} // namespace

std::span<const SButtonRow> ButtonRows()
{
    return kButtonRows;
}

// The position of the id in kRowButtons selects the entry of enabled; an id outside the row counts
// as disabled.
bool SButtonStates::Enabled(int id) const
{
    for (size_t i = 0; i < kRowButtons.size(); ++i)
        if (kRowButtons[i] == id)
            return enabled[i];
    return false;
}

void SButtonStates::Apply(ButtonEvent event)
{
    for (const SButtonRow& row : kButtonRows) {
        if (row.event != event)
            continue;
        for (size_t i = 0; i < enabled.size(); ++i)
            if (row.set[i] != ButtonSet::Keep)
                enabled[i] = row.set[i] == ButtonSet::On;
    }
}

std::string ConnectText(LONGLONG id, bool connected)
{
    // Unsigned, so that the shift brings in zeros for a negative id. The halves are printed
    // separately because %08X takes 32 bits: 0x100000002 gives 00000001 and 00000002, shown as
    // 0000000100000002.
    const auto value = static_cast<ULONGLONG>(id);
    return Format(connected ? "Connected to Device (%08X%08X)" : "Error: Can not Connect to Device (%08X%08X)",
                  static_cast<unsigned>(value >> 32), static_cast<unsigned>(value & 0xFFFFFFFFu));
}

std::string InitializeFailedText(DWORD code)
{
    return Format("Error: Initialize failed by Error Code = %X", code);
}

LONGLONG SecondBoardId(LONGLONG id)
{
    // The addition is done unsigned because signed overflow is undefined; id 0x10 gives 0x11.
    return static_cast<LONGLONG>(static_cast<ULONGLONG>(id) + 1);
}

CConnection::CConnection(SFolders folders, devselect::ISelectionUi* ui)
    : m_folders(std::move(folders)), m_ui(ui)
{
    m_buttons.Apply(ButtonEvent::Start);
}

CConnection::~CConnection()
{
    Release();
}

void CConnection::Start()
{
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    dm->SetInfFilePath(m_folders.inf.c_str());
    dm->SetEMessageFilePath(platform::PathWithTrailingSeparator(m_folders.messages).c_str());
}

// Gives the caller ownership of an initialised layer, or null with the nonzero error in code; the
// failed object is destroyed here.
std::unique_ptr<CZEMMAL> CConnection::InitialisedCommandLayer(int index, DWORD& code)
{
    auto mal = std::make_unique<CZEMMAL>();
    code = mal->Initialize(index, 1);
    if (code != 0)
        return nullptr;
    return mal;
}

void CConnection::ConnectSingle()
{
    m_dual = false;
    platform::MakeDirectories(platform::PathFolder(m_folders.portConfig));
    CZEMPortSelect select;
    if (m_ui)
        select.SetUi(m_ui);
    select.SetPortEnability(kSingleChoice);
    // Zero ends the attempt with buttons and status text as they were.
    if (select.SelectPort(m_folders.portConfig.c_str(), 0) == 0)
        return;
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    const BYTE portType = select.GetPortType();
    const int index = select.GetDeviceIndex();
    m_index = index;
    if (HasCommandLayer(portType)) {
        DWORD code = 0;
        std::unique_ptr<CZEMMAL> mal = InitialisedCommandLayer(index, code);
        if (!mal) {
            m_buttons.Apply(ButtonEvent::InitializeFailed);
            m_status = InitializeFailedText(code);
            return;
        }
        m_buttons.Apply(ButtonEvent::Connected);
        m_id = dm->GetDeviceId(index);
        // The manager gets only a raw pointer; m_first owns the object, and Release takes the
        // pointer back before destroying it.
        dm->SetMAL(index, mal.get());
        m_first = std::move(mal);
        // A failed attach changes only the text: the layer stays registered and the buttons stay
        // in their connected state until Disconnect.
        m_status = ConnectText(m_id, m_first->AttachDevice(1) == 0);
    } else if (portType == ZEM_PORT_EPP) {
        auto hal = std::make_unique<CVantrel>();
        const DWORD code = hal->Initialize(ZEM_PORT_EPP, 1);
        if (code != 0) {
            m_buttons.Apply(ButtonEvent::InitializeFailed);
            m_status = InitializeFailedText(code);
            return;
        }
        m_buttons.Apply(ButtonEvent::ConnectedParallel);
        hal->SetPortIdentity(dm->GetPortIdentity(index));
        m_id = dm->GetDeviceId(index);
        dm->SetHAL(index, hal.get());
        m_parallel = std::move(hal);
        m_status = ConnectText(m_id, m_parallel->AttachPort() == 0);
    }
}

void CConnection::ConnectDual()
{
    // The port choice of the dual connection is kept where the single
    // connection keeps it, not in whatever folder is current.
    platform::MakeDirectories(platform::PathFolder(m_folders.portConfig));
    CZEMPortSelect select;
    if (m_ui)
        select.SetUi(m_ui);
    select.SetPortEnability(kDualChoice);
    if (select.SelectPort(m_folders.portConfig.c_str(), 0) == 0)
        return;
    if (!HasCommandLayer(select.GetPortType()))
        return;
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    const int index = select.GetDeviceIndex();
    // Checked before anything is initialised or registered, so returning here leaves nothing to
    // undo.
    if (!dm->IsDualBoard(dm->GetProductId(index))) {
        AfxMessageBox("Device is not dual board!!!");
        return;
    }
    DWORD code = 0;
    std::unique_ptr<CZEMMAL> first = InitialisedCommandLayer(index, code);
    if (!first) {
        m_buttons.Apply(ButtonEvent::InitializeFailed);
        m_status = InitializeFailedText(code);
        return;
    }
    m_buttons.Apply(ButtonEvent::Connected);
    m_index = index;
    m_id = dm->GetDeviceId(index);
    dm->SetMAL(m_id, first.get());
    m_first = std::move(first);
    m_dual = true;
    m_status = ConnectText(m_id, m_first->AttachDevice(1) == 0);

    // The second board's initialisation is checked as the first's: a board
    // that cannot be initialised is reported and not registered.
    const LONGLONG secondId = SecondBoardId(m_id);
    // The second board is found by its own id, one above the first. If it fails, the first stays
    // connected and the status gets a second line with the error.
    std::unique_ptr<CZEMMAL> second = InitialisedCommandLayer(dm->GetDeviceIndex(secondId), code);
    if (!second) {
        m_status += "\n" + InitializeFailedText(code);
        return;
    }
    dm->SetMAL(secondId, second.get());
    m_second = std::move(second);
    m_status += "\n" + ConnectText(secondId, m_second->AttachDevice(1) == 0);
}

// Does nothing for a null layer, such as a second board that failed to initialise.
void CConnection::ReleaseCommandLayer(std::unique_ptr<CZEMMAL>& mal, LONGLONG id)
{
    if (!mal)
        return;
    // Unregistered first, so the manager never holds a pointer to a layer that is being shut down
    // or is already destroyed.
    CZEMDeviceManager::GetInstance()->SetMAL(id, nullptr);
    if (mal->IsAttached())
        mal->DetachDevice();
    mal->ShutDown();
    mal.reset();
}

void CConnection::Release()
{
    // After Exit the destructor comes through here again; with nothing held it returns before
    // asking for the manager instance that Exit has ended.
    if (!m_first && !m_second && !m_parallel)
        return;
    ReleaseCommandLayer(m_first, m_id);
    if (m_parallel) {
        CZEMDeviceManager::GetInstance()->SetHAL(m_id, nullptr);
        if (m_parallel->IsAttached())
            m_parallel->DetachPort();
        m_parallel->ShutDown();
        m_parallel.reset();
    }
    if (m_dual)
        ReleaseCommandLayer(m_second, SecondBoardId(m_id));
    m_second.reset();
    m_dual = false;
}

void CConnection::Disconnect()
{
    m_buttons.Apply(ButtonEvent::Start);
    Release();
    // Cleared only after Release, which needs m_id to unregister the first board and to derive the
    // id of the second.
    m_id = 0;
    m_index = -1;
    m_status = "Disconnected from Device";
}

void CConnection::Exit()
{
    // Must come before the manager is shut down, because releasing unregisters the objects through
    // it.
    Release();
    if (CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance()) {
        dm->ShutDown();
        CZEMDeviceManager::KillInstance();
    }
}

// A command layer brings its own HAL, so that one is preferred; the directly registered HAL serves
// the parallel port. In a dual connection m_id makes this the first board.
CVantrel* CConnection::LowLevelTarget() const
{
    const CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    if (CZEMMAL* mal = dm->GetMAL(m_id))
        return mal->GetHAL();
    return dm->GetHAL(m_id);
}

CZEMMAL* CConnection::HighLevelTarget() const
{
    return CZEMDeviceManager::GetInstance()->GetMAL(m_id);
}

} // namespace brenlow
