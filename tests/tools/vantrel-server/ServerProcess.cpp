#include "ServerProcess.h"

#include "VantrelServer.h"
#include "hal/HalTestSupport.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace servertest {

namespace {

// The lines of everything a descriptor delivers until its end.
std::vector<std::string> ReadLines(int fd, bool firstOnly)
{
    std::vector<std::string> lines;
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (firstOnly)
            break;
    }
    return lines;
}

} // namespace

int Serve()
{
    const char* code = std::getenv("VANTREL_SERVER_CODE");
    if (!code)
        return 2;
    testsupport::TempFolder temp;
    CZEMLog::SetDataRoot(temp.Root().c_str());
    temp.Write("Quasko.inf", haltest::BoardTypesFile());
    temp.Write("EMessages.cfg", haltest::MessagesFile());
    boardsim::SimUsbBus bus;
    boardsim::UsbSimulatorScope scope(bus);
    auto board = std::make_shared<boardsim::SimBoard>(haltest::ScanBoard(haltest::kAnalyzer, kServedMac));
    bus.Plug("1-2", board);
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    dm->SetInfFilePath(temp.Root().c_str());
    dm->SetEMessageFilePath(temp.Root().c_str());
    dm->SetSearchPortType(ZEM_PORT_USB);
    if (dm->Initialize() != 0 || dm->ScanDevices() != 1)
        return 1;
    CVantrelServer server(code);
    if (!server.Listen("127.0.0.1", 0))
        return 1;
    std::printf("%u\n", server.Port());
    std::fflush(stdout);
    std::thread serving([&server] { server.Run(); });
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    server.Stop();
    serving.join();
    for (const std::string& error : board->ProtocolErrors())
        std::printf("%s\n", error.c_str());
    std::fflush(stdout);
    dm->ShutDown();
    CZEMDeviceManager::KillInstance();
    return 0;
}

ServerProcess::ServerProcess(const std::string& code)
{
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    // Everything the child needs is made before the fork: it only execs.
    std::vector<std::string> variables = {"VANTREL_SERVER_CODE=" + code};
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("VANTREL_SERVER_CODE=", 0) != 0)
            variables.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char option[64];
    std::snprintf(option, sizeof option, "%s", kServeOption);
    char* argv[] = {self, option, nullptr};
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::execve(self, argv, envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
    if (m_pid < 0)
        return;
    const std::vector<std::string> first = ReadLines(m_out, true);
    if (!first.empty())
        m_port = static_cast<std::uint16_t>(std::atoi(first[0].c_str()));
}

ServerProcess::~ServerProcess()
{
    Finish();
}

std::vector<std::string> ServerProcess::Finish()
{
    if (m_in >= 0)
        ::close(m_in);
    m_in = -1;
    std::vector<std::string> lines;
    if (m_out >= 0) {
        lines = ReadLines(m_out, false);
        ::close(m_out);
    }
    m_out = -1;
    if (m_pid > 0) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    return lines;
}

} // namespace servertest
