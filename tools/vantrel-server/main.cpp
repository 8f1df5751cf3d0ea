// vantrel-server: serves the boards of this computer to the suite on other
// computers. The security code is read from the file named by --code-file
// (its first line) or from the environment variable VANTREL_SERVER_CODE,
// never from the command line, where other users could see it.
//
//   vantrel-server [--address A] [--port N] [--ports TYPES] [--data DIR] [--code-file FILE]
//
// TYPES: the port families searched (2 USB, 4 Ethernet, 8 parallel port,
// added up; 2 unless given). DIR: the folder of the messages file and the
// board list (the installation's by default).
#include "VantrelServer.h"

#include "hal/ZEMDeviceManager.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

CVantrelServer* g_server = nullptr;

void OnSignal(int)
{
    if (g_server)
        g_server->Stop();
}

} // namespace

int main(int argc, char** argv)
{
    std::string address = "0.0.0.0";
    int port = 2010;
    int types = 2;
    std::string data = OSTRELVA_DATA_DIR;
    std::string codeFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--address")
            address = argv[i + 1];
        else if (option == "--port")
            port = std::atoi(argv[i + 1]);
        else if (option == "--ports")
            types = std::atoi(argv[i + 1]);
        else if (option == "--data")
            data = argv[i + 1];
        else if (option == "--code-file")
            codeFile = argv[i + 1];
        else {
            std::fprintf(stderr, "vantrel-server: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    std::string code;
    if (!codeFile.empty()) {
        std::ifstream file(codeFile);
        std::getline(file, code);
    } else if (const char* env = std::getenv("VANTREL_SERVER_CODE")) {
        code = env;
    }
    if (code.empty()) {
        std::fprintf(stderr, "vantrel-server: no security code (--code-file or VANTREL_SERVER_CODE)\n");
        return 2;
    }
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    dm->SetInfFilePath(data.c_str());
    dm->SetEMessageFilePath(data.c_str());
    dm->SetSearchPortType(static_cast<BYTE>(types));
    if (dm->Initialize() != 0)
        std::fprintf(stderr, "vantrel-server: %s\n", dm->GetLastErrorMessage().c_str());
    dm->ScanDevices();
    CVantrelServer server(code.c_str());
    if (!server.Listen(address.c_str(), static_cast<WORD>(port))) {
        std::fprintf(stderr, "vantrel-server: cannot listen on %s:%d\n", address.c_str(), port);
        return 1;
    }
    std::printf("vantrel-server: listening on %s:%u\n", address.c_str(), server.Port());
    std::fflush(stdout);
    g_server = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    server.Run();
    dm->ShutDown();
    CZEMDeviceManager::KillInstance();
    return 0;
}
