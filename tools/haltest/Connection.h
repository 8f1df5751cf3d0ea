// The connection of the test tool to one board, or to both boards of a dual
// board: the choice through the device selection, the command layer (USB,
// Ethernet) or bare connection object (parallel port) of each board,
// registered with the device manager, the states of the main window's
// buttons and its status text. Plain logic: the window shows what this
// holds; message boxes go through the platform's seam.
#pragma once

#include "tools/haltest/Folders.h"

#include "platform/Types.h"

#include <array>
#include <memory>
#include <span>
#include <string>

class CVantrel;
class CZEMMAL;
namespace devselect {
class ISelectionUi;
}

namespace brenlow {

// The main window's buttons, by their ids.
enum ConnectionButton : int
{
    kIdLowLevel = 1041,
    kIdHighLevel = 1042,
    kIdConnect = 1043,
    kIdStatus = 1044,
    kIdDisconnect = 1045,
    kIdConnectDual = 1068,
};

// What an event does to one button.
enum class ButtonSet : char
{
    On,
    Off,
    Keep,
};

enum class ButtonEvent
{
    Start,              // the window opens; a disconnection
    Connected,          // a command layer initialised (its attach's result aside)
    ConnectedParallel,  // a parallel port's connection object initialised
    InitializeFailed,
};

struct SButtonRow
{
    ButtonEvent event;
    // Connect, Connect dual, Disconnect, Low level, High level.
    std::array<ButtonSet, 5> set;
};

std::span<const SButtonRow> ButtonRows();
// The buttons in the order of a row's states.
constexpr std::array<int, 5> kRowButtons = {kIdConnect, kIdConnectDual, kIdDisconnect, kIdLowLevel, kIdHighLevel};

// Which buttons are enabled.
struct SButtonStates
{
    std::array<bool, 5> enabled{};
    bool Enabled(int id) const;
    void Apply(ButtonEvent event);
};

// "Connected to Device (%08X%08X)" or "Error: Can not Connect to Device
// (%08X%08X)" of an identifier, its upper 32 bits first.
std::string ConnectText(LONGLONG id, bool connected);
std::string InitializeFailedText(DWORD code);
// The second board of a dual board: the identifier plus 1, the carry going
// from the lower 32 bits into the upper.
LONGLONG SecondBoardId(LONGLONG id);

class CConnection
{
public:
    // ui: the windows of the device selection (the toolkit's when null).
    CConnection(SFolders folders, devselect::ISelectionUi* ui);
    // Releases the boards still connected (the device manager stays).
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    // The device manager with the board list and messages.
    void Start();
    void ConnectSingle();
    void ConnectDual();
    void Disconnect();
    // Releases the boards and shuts the device manager down.
    void Exit();

    // The connection object that the low-level dialog works on: the command
    // layer's, or a parallel port's; null when none.
    CVantrel* LowLevelTarget() const;
    // The command layer of the high-level dialog; null when none.
    CZEMMAL* HighLevelTarget() const;

    const std::string& Status() const { return m_status; }
    const SButtonStates& Buttons() const { return m_buttons; }
    int Index() const { return m_index; }
    LONGLONG Id() const { return m_id; }
    bool Dual() const { return m_dual; }

private:
    // Each board of a connection: its command layer or connection object,
    // unregistered, detached, shut down and destroyed.
    void Release();
    void ReleaseCommandLayer(std::unique_ptr<CZEMMAL>& mal, LONGLONG id);
    // Makes, initialises and registers a command layer; null after a failed
    // initialisation (its code in `code`).
    std::unique_ptr<CZEMMAL> InitialisedCommandLayer(int index, DWORD& code);

    SFolders m_folders;
    devselect::ISelectionUi* m_ui;
    std::string m_status;
    SButtonStates m_buttons;
    int m_index = -1;
    LONGLONG m_id = 0;
    bool m_dual = false;
    // The objects of the connected boards (registered with the device
    // manager, which only borrows them).
    std::unique_ptr<CZEMMAL> m_first;
    std::unique_ptr<CZEMMAL> m_second;
    std::unique_ptr<CVantrel> m_parallel;
};

} // namespace brenlow
