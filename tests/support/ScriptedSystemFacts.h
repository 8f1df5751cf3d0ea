// System facts that a test chooses, for the information header's records:
// installed while the object lives, so gathering runs without the machine's
// own values and without a display.
#pragma once

#include "fileinfo/SystemFacts.h"

namespace testsupport {

// Each override reads its public field at the time of the call, so a test may change a field after
// construction and the next gathering sees it.
class CScriptedSystemFacts : public garnice::ISystemFacts
{
public:
    CScriptedSystemFacts() { m_previous = garnice::SetSystemFacts(this); }
    // Objects may nest but must end in reverse order: an outer one ending first would later be put
    // back, already destroyed, by the inner one.
    ~CScriptedSystemFacts() override { garnice::SetSystemFacts(m_previous); }
    CScriptedSystemFacts(const CScriptedSystemFacts&) = delete;
    CScriptedSystemFacts& operator=(const CScriptedSystemFacts&) = delete;

    std::string CpuModel() override { return cpuModel; }
    double CpuMHz() override { return cpuMHz; }
    std::string OSDescription() override { return osDescription; }
    bool Memory(garnice::SMemoryFacts& out) override
    {
        // Filled in even when memoryKnown is false; the return value alone says the facts are
        // unknown.
        out = memory;
        return memoryKnown;
    }
    std::vector<garnice::SDriveFacts> Drives() override { return drives; }
    bool DisplayMode(garnice::SDisplayMode& out) override
    {
        out = display;
        return hasDisplay;
    }
    WORD LanguageId() override { return languageId; }
    std::string SystemFolder() override { return systemFolder; }
    std::string ProgramPath() override { return programPath; }

    std::string cpuModel = "Test CPU 3000";
    double cpuMHz = 2999.6;
    std::string osDescription = "Test Linux 1.0";
    // The first value is 8 GiB; the ull suffix matters because 8 << 30 does not fit a 32-bit int.
    garnice::SMemoryFacts memory{8ull << 30, 3ull << 30, 2ull << 30, 1ull << 30};
    bool memoryKnown = true;
    std::vector<garnice::SDriveFacts> drives{{"/", "ext4", 100ull << 30, 40ull << 30},
                                             {"/home", "xfs", 500ull << 20, 250ull << 20}};
    garnice::SDisplayMode display{1280, 1024, 24};
    bool hasDisplay = true;
    WORD languageId = 0x409;
    std::string systemFolder = "/";
    std::string programPath = "/usr/bin/ostrelva";

private:
    garnice::ISystemFacts* m_previous = nullptr;
};

} // namespace testsupport
