// The folders the test tool reads and writes, handed to its windows by the
// program (tests hand their own).
#pragma once

#include <string>

namespace brenlow {

struct SFolders
{
    std::string inf;         // the board list "Quasko.inf"
    std::string messages;    // the messages "EMessages.cfg"
    std::string portConfig;  // the port choice "Port.Cfg" (both connections)
    std::string fpga;        // where the FPGA image choosers start
    std::string firmware;    // where the firmware choosers start
    std::string dumpFile;    // the memory dump's file
};

// The installation's: board list and messages from the user's copy of its
// SystemData/Inf (made under the user's data folder, where the network
// adapter choice is written too), the port choice in the user's data folder, the choosers in SystemData/Hardware
// and SystemData/Hardware/Hex when they exist (else the home folder), the
// dump "DumpTest.dmp" in the current folder.
SFolders InstalledFolders();
// The same for the given installation and user data folders.
SFolders FoldersOf(const std::string& installedData, const std::string& userData);

} // namespace brenlow
