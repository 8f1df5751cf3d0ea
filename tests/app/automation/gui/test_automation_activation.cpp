// The program as the session bus starts it: registration writes the
// service file, a client's call on a fresh bus starts the program with
// --automation (no board, no window), the objects answer, and
// ReleaseAllComponents ends the program about a second later, with no
// toolkit assertion on the way.
#include "platform/wx/AssertReport.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestSessionBus.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::RunClient;
using testsupport::SClientResult;

// The program beside this test program.
std::string activationProgram()
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / "ostrelva").string();
}

TEST(AutomationActivation, AClientOfAFreshBusStartsTheProgramThroughTheRegisteredServiceFile)
{
    const std::string program = activationProgram();
    ASSERT_TRUE(fs::exists(program)) << program;
    testsupport::TempFolder home;
    const std::vector<std::string> environment = {
        "XDG_DATA_HOME=" + home.Path("data"), "XDG_CONFIG_HOME=" + home.Path("config"),
        "XDG_CACHE_HOME=" + home.Path("cache"), "HOME=" + home.Root(), "G_DEBUG="};

    // The server's registration, in mixed case, writes the service file.
    const SClientResult registered = RunClient({program, "/RegServer"}, nullptr, 30s, environment);
    ASSERT_FALSE(registered.timedOut);
    const fs::path service = fs::path(home.Path("data")) / "dbus-1/services/org.ostrelva.Automation.service";
    ASSERT_TRUE(fs::exists(service)) << registered.out << registered.err;
    std::ifstream in(service);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[D-BUS Service]\nName=org.ostrelva.Automation\nExec=\"" + program + "\" --automation\n");

    testsupport::CTestSessionBus::SOptions options;
    options.serviceDir = service.parent_path().string();
    // The program the bus starts ends with a report on a failed toolkit
    // assertion instead of waiting in the toolkit's box.
    options.environment = environment;
    options.environment.push_back(std::string(platform::wx::kAssertExitVariable) + "=1");
    options.keepErrors = true;
    testsupport::CTestSessionBus bus(options);
    ASSERT_TRUE(bus.IsRunning()) << bus.Error();
    // One client drives the started program; it holds its object to the
    // end, so the program's end comes from ReleaseAllComponents.
    testsupport::TempFolder scripts;
    const std::string script = scripts.Write("activate.py", R"(
import dbus, sys, time
bus = dbus.bus.BusConnection(sys.argv[1])
name = 'org.ostrelva.Automation'
factory = dbus.Interface(bus.get_object(name, '/org/ostrelva/Automation'), 'org.ostrelva.Automation')
path = factory.CreateObject('USB.UsbGeneralServices', timeout=60)
gs = dbus.Interface(bus.get_object(name, path), 'org.ostrelva.Automation.UsbGeneralServices')
print('memory', [int(v) for v in gs.GetMaxMemorySize()])
print('error 12', bool(gs.IsProtocolErrorEnabled(12)))
driver = dbus.Interface(bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus'), 'org.freedesktop.DBus')
pid = int(driver.GetConnectionUnixProcessID(name))
print('pid', pid)
with open('/proc/%d/environ' % pid, 'rb') as environ:
    print('switch', b'OSTRELVA_ASSERT_EXIT=1' in environ.read().split(b'\0'))
sys.stdout.flush()
gs.ReleaseAllComponents()
start = time.monotonic()
while driver.NameHasOwner(name) and time.monotonic() - start < 30:
    time.sleep(0.05)
print('ended', not driver.NameHasOwner(name), time.monotonic() - start >= 0.9)
)");
    const SClientResult r = RunClient({"/usr/bin/python3", script, bus.Address()}, nullptr, 120s);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Started for automation: no board attached, protocol error 12 off.
    EXPECT_EQ(r.out.substr(0, r.out.find("pid")), "memory [3, 0]\nerror 12 False\n");
    EXPECT_NE(r.out.find("ended True True\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("switch True\n"), std::string::npos) << r.out;
    const size_t at = r.out.find("pid ");
    ASSERT_NE(at, std::string::npos);
    const pid_t pid = static_cast<pid_t>(std::stol(r.out.substr(at + 4)));
    // The process itself is gone, not only its name.
    const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process >= 0) {
        pollfd ended{process, POLLIN, 0};
        const int gone = ::poll(&ended, 1, 30000);
        EXPECT_EQ(gone, 1);
        if (gone != 1)
            ::kill(pid, SIGKILL);  // nothing of the test stays behind
        ::close(process);
    }
    EXPECT_EQ(bus.ErrorOutput().find("toolkit assertion"), std::string::npos) << bus.ErrorOutput();
}

} // namespace
