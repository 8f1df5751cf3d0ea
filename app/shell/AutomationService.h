// The automation objects served from the program's event loop: the bus
// connection (app/automation/AutomationBus.h) watched by the wx event loop,
// its messages handled on the user-interface thread, and the program's end
// that ReleaseAllComponents asks for.
#pragma once

#include <memory>
#include <string>

class COstrelvaApp;
namespace automation {
class CAutomationBus;
}

class CAutomationService
{
public:
    explicit CAutomationService(COstrelvaApp& app);
    ~CAutomationService();
    CAutomationService(const CAutomationService&) = delete;
    CAutomationService& operator=(const CAutomationService&) = delete;

    // Serves the objects on the user's session bus; with quitWhenLastReleased
    // (a program started for automation) releasing the last object ends the
    // program. False with the reason when the bus is refused or the name
    // is served by another program.
    bool Start(bool quitWhenLastReleased, std::string& error);
    automation::CAutomationBus* GetBus() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
