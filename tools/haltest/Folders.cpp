#include "tools/haltest/Folders.h"

#include "platform/Paths.h"

#include <filesystem>

namespace brenlow {
namespace {

namespace fs = std::filesystem;

// Copies the files of the installation's folder that the user's lacks; a
// file already there (the user's own choice) is never overwritten.
void copyAbsentFiles(const std::string& from, const std::string& to)
{
    std::error_code ec;
    if (!fs::is_directory(from, ec))
        return;
    fs::create_directories(to, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = fs::path(to) / entry.path().filename();
        if (entry.is_regular_file(ec) && !fs::exists(fs::symlink_status(target, ec)))
            fs::copy_file(entry.path(), target, fs::copy_options::none, ec);
    }
}

} // namespace

SFolders FoldersOf(const std::string& installedData, const std::string& userData)
{
    SFolders folders;
    const std::string systemData = platform::PathJoin(installedData, "SystemData");
    // The board list and messages come with the installation; the network
    // adapter and address choices are written beside them, so the folder
    // is the user's copy, as the main program keeps it.
    folders.inf = platform::PathJoin(platform::PathJoin(userData, "SystemData"), "Inf");
    copyAbsentFiles(platform::PathJoin(systemData, "Inf"), folders.inf);
    folders.messages = folders.inf;
    folders.portConfig = platform::PathJoin(userData, "Port.Cfg");
    const std::string hardware = platform::PathJoin(systemData, "Hardware");
    const std::string hex = platform::PathJoin(hardware, "Hex");
    folders.fpga = platform::DirectoryExists(hardware) ? hardware : platform::HomeDir();
    folders.firmware = platform::DirectoryExists(hex) ? hex : platform::HomeDir();
    folders.dumpFile = "DumpTest.dmp";
    return folders;
}

SFolders InstalledFolders()
{
    return FoldersOf(platform::InstalledDataDir(), platform::UserDataDir());
}

} // namespace brenlow
