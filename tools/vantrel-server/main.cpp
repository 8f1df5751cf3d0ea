// vantrel-server: serves the boards of this computer to the suite on other
// computers. The security code is read from the file named by --code-file
// (its first line) or from the environment variable VANTREL_SERVER_CODE,
// never from the command line, where other users could see it.
#include "VantrelServer.h"

#include "hal/ZEMDeviceManager.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The one path from the signal handler to the server. It points at a local of main and owns
// nothing; main sets it just before installing the handlers and clears it as soon as Run returns,
// so outside that span a signal finds null and does nothing.
CVantrelServer* g_server = nullptr;

void OnSignal(int)
{
    // Only a flag: Run sees it within its next poll.
    if (g_server)
        g_server->RequestStop();
}

// The defaults in brackets are typed by hand; they must change together with the initial values in
// main and with kDefaultMinCodeLength.
constexpr const char* kUsage =
    "usage: vantrel-server [options]\n"
    "Serves the boards of this computer to the suite on other computers.\n"
    "\n"
    "  --address A          the address to listen on (0.0.0.0)\n"
    "  --port N             the TCP port to listen on (2010)\n"
    "  --ports TYPES        the port families served: 2 USB, 4 Ethernet, 8 parallel\n"
    "                       port, added up (2)\n"
    "  --data DIR           the folder of the messages file and the board list\n"
    "                       (the installation's)\n"
    "  --code-file FILE     the file whose first line is the security code; without\n"
    "                       it, the environment variable VANTREL_SERVER_CODE\n"
    "  --code-min-length N  the shortest security code accepted (8); a shorter one\n"
    "                       is refused at start\n"
    "  --max-connections N  clients served at once (8); a connection beyond them is\n"
    "                       closed at once\n"
    "  --max-unproved N     connections of one address that have not proved the code\n"
    "                       yet (2); one beyond them is closed at once\n"
    "  --help               this text\n"
    "\n"
    "The code is proved by challenge and response and never sent; every frame after\n"
    "that carries an HMAC-SHA-256 tag. The link is authenticated, not encrypted.\n"
    "A wrong code is logged on standard error with the peer's address and refused;\n"
    "that address's connections are then refused at once for a wait that grows\n"
    "with each further failure of that peer.\n";

// A whole number in [low, high] from text; false when it is none.
bool Number(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // Each test catches a different failure: errno a number too large for long, end == text a text
    // without digits (also an empty one), *end trailing characters as in "80x". The caller's value
    // is left as it was on failure.
    if (errno != 0 || !end || end == text || *end != '\0' || v < low || v > high)
        return false;
    out = v;
    return true;
}

} // namespace

// Options and the code are checked before the device manager is touched. The exit status is 2 for
// a bad option or code, 1 when the socket cannot be had, 0 for the help text or an orderly end.
int main(int argc, char** argv)
{
    std::string address = "0.0.0.0";
    long port = 2010;
    long types = 2;
    long minLength = CVantrelServer::kDefaultMinCodeLength;
    long maxConnections = 8;
    long maxUnproved = 2;
    std::string data = OSTRELVA_DATA_DIR;
    std::string codeFile;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "vantrel-server: %s needs a value (see --help)\n", option.c_str());
            return 2;
        }
        // Steps i onto the value, so the loop's own ++i goes to the next option; the value is
        // taken as it stands, even if it begins with "--".
        const char* value = argv[++i];
        bool good = true;
        // For --ports the range is not enough: 3 lies within 1 to 14, but 3 & ~14 leaves 1 and is
        // refused, while 6 (USB and Ethernet) leaves 0 and passes.
        if (option == "--address")
            address = value;
        else if (option == "--port")
            good = Number(value, 0, 65535, port);
        else if (option == "--ports")
            good = Number(value, 1, 14, types) && (types & ~14L) == 0;
        else if (option == "--data")
            data = value;
        else if (option == "--code-file")
            codeFile = value;
        else if (option == "--code-min-length")
            good = Number(value, 1, 1024, minLength);
        else if (option == "--max-connections")
            good = Number(value, 1, 1024, maxConnections);
        else if (option == "--max-unproved")
            good = Number(value, 1, 1024, maxUnproved);
        else {
            std::fprintf(stderr, "vantrel-server: unknown option %s (see --help)\n", option.c_str());
            return 2;
        }
        if (!good) {
            std::fprintf(stderr, "vantrel-server: %s %s is not a valid value (see --help)\n", option.c_str(), value);
            return 2;
        }
    }
    std::string code;
    // A named file wins: the environment is not consulted then, even if the file's first line is
    // empty.
    if (!codeFile.empty()) {
        std::ifstream file(codeFile);
        if (!file) {
            std::fprintf(stderr, "vantrel-server: cannot read the code file %s\n", codeFile.c_str());
            return 2;
        }
        std::getline(file, code);
        // getline removes only the '\n'; the '\r' of a file with CRLF line ends would otherwise
        // count as part of the code, and the proof would not match the client's.
        if (!code.empty() && code.back() == '\r')
            code.pop_back();
    } else if (const char* env = std::getenv("VANTREL_SERVER_CODE")) {
        code = env;
    }
    const std::string problem = CVantrelServer::CodeProblem(code, static_cast<int>(minLength));
    if (!problem.empty()) {
        std::fprintf(stderr,
                     "vantrel-server: %s (--code-file or VANTREL_SERVER_CODE; the shortest code accepted is "
                     "set by --code-min-length)\n",
                     problem.c_str());
        return 2;
    }
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    dm->SetInfFilePath(data.c_str());
    dm->SetEMessageFilePath(data.c_str());
    dm->SetSearchPortType(static_cast<BYTE>(types));
    // A failed Initialize is only reported; the scan and the server still start.
    if (dm->Initialize() != 0)
        std::fprintf(stderr, "vantrel-server: %s\n", dm->GetLastErrorMessage().c_str());
    dm->ScanDevices();
    SVantrelServerOptions options;
    // The same mask the device manager searches with, so the families offered to clients are those
    // scanned for; at most 14, it fits a BYTE.
    options.ports = static_cast<BYTE>(types);
    options.maxConnections = static_cast<int>(maxConnections);
    options.maxUnprovedPerAddress = static_cast<int>(maxUnproved);
    CVantrelServer server(code.c_str(), options);
    if (!server.Listen(address.c_str(), static_cast<WORD>(port))) {
        std::fprintf(stderr, "vantrel-server: cannot listen on %s:%ld\n", address.c_str(), port);
        return 1;
    }
    // Port() rather than the option's value, since --port 0 lets the system choose.
    std::printf("vantrel-server: listening on %s:%u\n", address.c_str(), server.Port());
    // Run blocks, and stdout sent to a pipe or file is buffered, so without the flush a waiting
    // script would not see the port.
    std::fflush(stdout);
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    server.Run();
    g_server = nullptr;
    // Sessions use boards of the device manager, so they must have ended before it is shut down.
    // The server's destructor would come too late, as it runs only when main returns.
    server.Stop();
    dm->ShutDown();
    CZEMDeviceManager::KillInstance();
    return 0;
}
