// The automation objects on the user's session bus. The program serves the
// name org.ostrelva.Automation; the factory object /org/ostrelva/Automation
// (interface org.ostrelva.Automation) creates objects by ProgID
// (CreateObject(s) -> o) and releases them (Release(o)). Every object
// /org/ostrelva/Automation/<n> carries its class's methods on the class's
// interface, letter for letter and in table order (AutomationObject.h),
// and Invoke(s name, av arguments) -> av results on
// org.ostrelva.Automation.Dispatch, which finds a method in any case.
//
// Only the user's own session bus on a local socket is served, only
// callers of the program's own user id are answered (AccessDenied
// otherwise), a client holds at most kObjectsPerClient objects
// (LimitsExceeded beyond), and the objects of a client that leaves the bus
// are released. Calls run where Process runs: the program's event loop
// watches GetPollData's socket and calls Process on the user-interface
// thread; nothing here starts a thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class IAutomationHost;

namespace automation {

constexpr const char* kBusName = "org.ostrelva.Automation";
constexpr const char* kFactoryPath = "/org/ostrelva/Automation";
constexpr const char* kFactoryInterface = "org.ostrelva.Automation";
constexpr const char* kDispatchInterface = "org.ostrelva.Automation.Dispatch";
constexpr std::size_t kObjectsPerClient = 256;
// All clients together.
constexpr std::size_t kObjectsInAll = 4096;

// Whether every entry of a bus address is a local socket of this user: a
// "unix:" address whose path is a socket the user owns, or an abstract
// one. An empty address stands for the user's bus in $XDG_RUNTIME_DIR.
// FALSE with the reason otherwise (a TCP bus, a socket of another user).
bool IsOwnLocalBusAddress(const std::string& address, std::string& why);

struct SPollData
{
    int fd = -1;
    short events = 0;
    // Absolute CLOCK_MONOTONIC time in microseconds by which Process must
    // run (0: at once; UINT64_MAX: none).
    std::uint64_t deadlineUsec = UINT64_MAX;
};

class CAutomationBus
{
public:
    explicit CAutomationBus(IAutomationHost& host);
    ~CAutomationBus();
    CAutomationBus(const CAutomationBus&) = delete;
    CAutomationBus& operator=(const CAutomationBus&) = delete;

    // Connects to the session bus at address (empty: the bus that started
    // the program, DBUS_STARTER_ADDRESS, else DBUS_SESSION_BUS_ADDRESS, else
    // the user's bus in $XDG_RUNTIME_DIR) and serves the objects under
    // kBusName. FALSE with the reason when the address is refused, the bus
    // cannot be reached or another program holds the name.
    bool Start(const std::string& address, std::string& error);
    bool IsStarted() const;
    SPollData GetPollData() const;
    // Handles at most maxMessages waiting messages; true when more wait.
    bool Process(int maxMessages = 64);

    // With on, releasing the last object (by Release or by its client
    // leaving) ends the program one second later: a program the bus
    // started for the objects only.
    void SetQuitWhenLastReleased(bool on);
    std::size_t GetObjectCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace automation
