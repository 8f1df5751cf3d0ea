#include "tools/haltest/Folders.h"

#include "platform/Paths.h"

namespace brenlow {

SFolders InstalledFolders()
{
    SFolders folders;
    const std::string data = platform::InstalledDataDir();
    const std::string systemData = platform::PathJoin(data, "SystemData");
    folders.inf = platform::PathJoin(systemData, "Inf");
    folders.messages = folders.inf;
    const std::string user = platform::UserDataDir();
    folders.portConfig = platform::PathJoin(user, "Port.Cfg");
    const std::string hardware = platform::PathJoin(systemData, "Hardware");
    const std::string hex = platform::PathJoin(hardware, "Hex");
    folders.fpga = platform::DirectoryExists(hardware) ? hardware : platform::HomeDir();
    folders.firmware = platform::DirectoryExists(hex) ? hex : platform::HomeDir();
    folders.dumpFile = "DumpTest.dmp";
    return folders;
}

} // namespace brenlow
