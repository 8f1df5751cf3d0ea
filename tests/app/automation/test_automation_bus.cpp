// The automation objects on a session bus of the test's own, served from
// the test's loop on a simulated board; clients are child processes
// (python3-dbus scripts, gdbus) as scripts drive the program.
#include "AutomationBoard.h"

#include "app/automation/AutomationBus.h"
#include "support/ChildProcess.h"
#include "support/ExampleTrace.h"
#include "support/TestSessionBus.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace automation;
using automationtest::CAutomationBoard;
using testsupport::RunClient;
using testsupport::SClientResult;

// Given as a full path so that the interpreter does not depend on PATH; the scripts need the dbus
// module installed for it.
const char* const kAutomationPython = "/usr/bin/python3";

// Resident memory of this process in kB.
long automationResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // A line such as "VmRSS:     12345 kB" gives 12345: substr drops the six characters of the
        // label, and stol skips the blanks and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Gives a test a bus of its own, a simulated board and the server on that bus. The server is
// served from the test's loop, so clients are run with &m_server handed to RunClient; a client run
// without it would wait for answers that nobody gives.
class AutomationOnBus : public testing::Test
{
protected:
    // The server needs the address of a running bus, so the bus is checked first. A failed ASSERT
    // in SetUp keeps the test body from running, so the tests can rely on a started server.
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.IsRunning()) << m_bus.Error();
        m_gdbus = testsupport::FindProgram("gdbus");
        ASSERT_FALSE(m_gdbus.empty()) << "gdbus (libglib2.0-bin) is needed";
        std::string error;
        ASSERT_TRUE(m_server.Start(m_bus.Address(), error)) << error;
    }

    // A python3-dbus script run as a client; its first argument is the
    // bus address.
    SClientResult Python(const std::string& script, std::vector<std::string> arguments = {})
    {
        const std::string path = m_bus.Folder().Write("client.py", script);
        // The script finds the bus address as sys.argv[1]; the caller's own arguments begin at
        // sys.argv[2].
        std::vector<std::string> args = {kAutomationPython, path, m_bus.Address()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return RunClient(args, &m_server);
    }
    // gdbus call on an object of the program.
    SClientResult Call(const std::string& path, const std::string& method, std::vector<std::string> arguments = {})
    {
        // Each call is a gdbus process with a connection of its own. An object created this way
        // goes when gdbus exits, so a test that needs an object over several calls holds it in a
        // Python client.
        std::vector<std::string> args = {m_gdbus, "call", "--address", m_bus.Address(), "--dest", kBusName,
                                         "--object-path", path, "--method", method};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return RunClient(args, &m_server);
    }
    // Creates an object through gdbus and returns its path. The creating connection has ended by
    // then, so the path proves that the program answered but is no object to go on working with.
    std::string Create()
    {
        const SClientResult r =
            Call(kFactoryPath, std::string(kFactoryInterface) + ".CreateObject", {"USB.UsbGeneralServices"});
        // "(objectpath '/org/ostrelva/Automation/1',)"
        const size_t open = r.out.find('\''), close = r.out.rfind('\'');
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
        // compile in a function that returns a string.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // In the answer shown above the quotes stand at 12 and 39, so 39 - 12 - 1 = 26 characters
        // are the path. With no quote, or a single one, the result is empty, which the callers
        // check.
        return open == std::string::npos || close == open ? std::string() : r.out.substr(open + 1, close - open - 1);
    }

    testsupport::CModelHost m_model;
    CAutomationBoard m_board;
    testsupport::CTestSessionBus m_bus;
    // Declared after the board and the bus, so it is built on an existing host and destroyed
    // first, while both are still there.
    CAutomationBus m_server{m_board.host};
    std::string m_gdbus;
};

// Takes the way of a typical script, from listing the boards to releasing the object, and checks
// it from both sides: by what the client printed and by what changed in the board and the host.
TEST_F(AutomationOnBus, AScriptAttachesTheSimulatedBoardSetsErrorsAndSavesASampleAsText)
{
    const std::filesystem::path folder = m_board.Temp().Root();
    const std::string sample = testsupport::CopyExampleTrace(folder).string();
    const std::string text = (folder / "example.txt").string();
    const SClientResult r = Python(R"(
import dbus, sys
bus = dbus.bus.BusConnection(sys.argv[1])
name = 'org.ostrelva.Automation'
factory = dbus.Interface(bus.get_object(name, '/org/ostrelva/Automation'), 'org.ostrelva.Automation')
path = factory.CreateObject('USB.UsbGeneralServices')
gs = dbus.Interface(bus.get_object(name, path), 'org.ostrelva.Automation.UsbGeneralServices')
ids = gs.GetDeviceIDList(2)
print('ids', ids)
r, size = gs.GetMaxMemorySize()
print('before', int(r), int(size))
print('attach', int(gs.AttachToDevice(ids.split(',')[0])))
r, size = gs.GetMaxMemorySize()
print('memory', int(r), int(size) > 0)
print('enable', int(gs.EnableProtocolError(12, True)), int(gs.EnableProtocolError(3, False)))
print('enabled', bool(gs.IsProtocolErrorEnabled(12)), bool(gs.IsProtocolErrorEnabled(3)))
print('text', int(gs.SaveSmpAsText(sys.argv[2], sys.argv[3])))
d = dbus.Interface(bus.get_object(name, path), 'org.ostrelva.Automation.Dispatch')
print('invoke', [int(v) for v in d.Invoke('getmaxmemorysize', [])][0])
factory.Release(path)
)",
                                   {sample, text});
    // Checked before the output, because a Python exception ends the script with a traceback in
    // r.err, which says more than a shortened output.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Without a board the memory call answers 3 with size 0, after attaching 0 with a size above
    // 0. The size is printed as a comparison, so the text does not depend on the simulated board's
    // memory.
    EXPECT_EQ(r.out, "ids 0200000A1B2C3D4E\n"
                     "before 3 0\n"
                     "attach 0\n"
                     "memory 0 True\n"
                     "enable 0 0\n"
                     "enabled True False\n"
                     "text 0\n"
                     "invoke 0\n");
    EXPECT_FALSE(m_board.hardware.IsSimulationMode());
    // Bit n of the mask stands for error n. Switching off error 3 clears 1 << 3 = 8, which makes
    // 0xFFFFFFFF into 0xFFFFFFF7; error 12 was switched on, so its bit is set.
    EXPECT_EQ(m_board.host.errorMask, 0xFFFFFFF7u);
    EXPECT_GT(std::filesystem::file_size(text), 100u);
    EXPECT_EQ(m_server.GetObjectCount(), 0u);
    // An ordinary start goes on without objects.
    EXPECT_TRUE(m_board.host.quits.empty());
}

TEST_F(AutomationOnBus, AProgramStartedForTheObjectsEndsWithItsLastOne)
{
    // Without this switch the last release asks for no quit, which the test above checks with its
    // empty list.
    m_server.SetQuitWhenLastReleased(true);
    const SClientResult r = Python(R"(
import dbus, sys
bus = dbus.bus.BusConnection(sys.argv[1])
factory = dbus.Interface(bus.get_object('org.ostrelva.Automation', '/org/ostrelva/Automation'), 'org.ostrelva.Automation')
first = factory.CreateObject('USB.UsbGeneralServices')
second = factory.CreateObject('USB.UsbGeneralServices')
factory.Release(first)
print('one left')
sys.stdout.flush()
factory.Release(second)
)");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A single entry: releasing the first object while the second lived asked for nothing, and
    // releasing the second asked once. The value is the delay in milliseconds, one second.
    EXPECT_EQ(m_board.host.quits, std::vector<unsigned>{1000});
    // A client leaving with its objects ends it as well.
    m_board.host.quits.clear();
    // Here no Release is called; gdbus just exits. The list was cleared before, so a new entry can
    // come only from the lost client.
    ASSERT_FALSE(Create().empty());
    // The bus reports a client's departure on its own time, possibly after the process has ended,
    // so the server has to be served until the news arrives.
    EXPECT_TRUE(testsupport::ServeUntil(&m_server, [this] { return !m_board.host.quits.empty(); }));
}

// call_blocking sends the arguments with exactly the signature given, so wrong types and wrong
// names reach the program instead of being refused in the client. Errors are printed by their
// D-Bus name, which leaves the message wording free to change.
TEST_F(AutomationOnBus, CallsAreCheckedAsTheBusCarriesThem)
{
    // One client holds its object through the table (a client's objects
    // go when it leaves); each row: the call, its signature and arguments,
    // and the answer or the error.
    const SClientResult r = Python(R"(
import dbus, sys
bus = dbus.bus.BusConnection(sys.argv[1])
N = 'org.ostrelva.Automation'
F = '/org/ostrelva/Automation'
GS = 'org.ostrelva.Automation.UsbGeneralServices'
D = 'org.ostrelva.Automation.Dispatch'
path = bus.call_blocking(N, F, N, 'CreateObject', 's', ['USB.UsbGeneralServices'])
def plain(v):
    if v is None:
        return 'done'
    if isinstance(v, dbus.Boolean):
        return 'true' if v else 'false'
    if isinstance(v, (list, tuple)):
        return '[' + ','.join(plain(x) for x in v) + ']'
    return str(v)
def call(iface, method, sig, args, at=None):
    try:
        print(method, plain(bus.call_blocking(N, at or path, iface, method, sig, args)))
    except dbus.exceptions.DBusException as e:
        print(method, e.get_dbus_name())
call(GS, 'IsProtocolErrorEnabled', 'n', [0])
call(GS, 'IsHardwareStopped', '', [])
call(GS, 'AttachToDevice', 's', ['12345'])
call(GS, 'EnableProtocolError', 'nb', [15, True])
call(GS, 'EnableProtocolError', 'ib', [15, True])
call(GS, 'IsProtocolErrorEnabled', '', [])
call(GS, 'GetDeviceIDList', 's', ['2'])
call(GS, 'getdeviceidlist', 'i', [2])
call(D, 'Invoke', 'sav', ['ISPROTOCOLERRORENABLED', [dbus.Int16(12)]])
call(D, 'Invoke', 'sav', ['IsProtocolErrorEnabled', [dbus.Byte(0)]])
call(D, 'Invoke', 'sav', ['IsProtocolErrorEnabled', [dbus.Int32(100000)]])
call(D, 'Invoke', 'sav', ['IsProtocolErrorEnabled', [dbus.String('0')]])
call(D, 'Invoke', 'sav', ['IsProtocolErrorEnabled', dbus.Array([], signature='v')])
call(D, 'Invoke', 'sav', ['Run', dbus.Array([], signature='v')])
call(D, 'Invoke', 'sav', ['getMaxMemorySize', dbus.Array([], signature='v')])
call(N, 'CreateObject', 's', ['USB.NoSuchClass'], F)
call(N, 'Release', 'o', [path], F)
call(N, 'Release', 'o', [path], F)
call(GS, 'IsHardwareStopped', '', [])
)");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A value outside the range is an ordinary answer, a wrong type is a bus error: error number
    // 15 sent as int16 gives 14, the same 15 sent as int32 gives InvalidArgs. Direct method names
    // are matched with their case, so getdeviceidlist is unknown, while Invoke accepts
    // ISPROTOCOLERRORENABLED. Invoke also converts whole numbers that fit: the byte 0 is taken,
    // but 100000 is beyond int16 and the string '0' is not converted. After Release the path is
    // unknown both to a second Release and to calls on the object.
    EXPECT_EQ(r.out, "IsProtocolErrorEnabled true\n"
                     "IsHardwareStopped [3,false]\n"
                     "AttachToDevice 14\n"
                     "EnableProtocolError 14\n"
                     "EnableProtocolError org.freedesktop.DBus.Error.InvalidArgs\n"
                     "IsProtocolErrorEnabled org.freedesktop.DBus.Error.InvalidArgs\n"
                     "GetDeviceIDList org.freedesktop.DBus.Error.InvalidArgs\n"
                     "getdeviceidlist org.freedesktop.DBus.Error.UnknownMethod\n"
                     "Invoke [false]\n"
                     "Invoke [true]\n"
                     "Invoke org.freedesktop.DBus.Error.InvalidArgs\n"
                     "Invoke org.freedesktop.DBus.Error.InvalidArgs\n"
                     "Invoke org.freedesktop.DBus.Error.InvalidArgs\n"
                     "Invoke org.freedesktop.DBus.Error.UnknownMethod\n"
                     "Invoke [3,0]\n"
                     "CreateObject org.freedesktop.DBus.Error.InvalidArgs\n"
                     "Release done\n"
                     "Release org.freedesktop.DBus.Error.UnknownObject\n"
                     "IsHardwareStopped org.freedesktop.DBus.Error.UnknownObject\n");
}

// Two clients misbehave in turn. The first asks for too many objects, sends strings of 1 MiB and
// wrong types, and leaves without releasing; the second is killed with a call under way. After
// both, the program must answer a new client and hold no objects.
TEST_F(AutomationOnBus, HostileClientsLeaveTheProgramAnsweringWithBoundedMemory)
{
    // Taken before the first client, so the growth measured at the end covers both.
    const long before = automationResidentKb();
    // With introspect=False the Python library does not fetch the method signatures, so it has
    // nothing to check the wrong arguments against and sends them on to the program.
    const SClientResult flood = Python(R"(
import dbus, sys
bus = dbus.bus.BusConnection(sys.argv[1])
name = 'org.ostrelva.Automation'
factory = dbus.Interface(bus.get_object(name, '/org/ostrelva/Automation', introspect=False), 'org.ostrelva.Automation')
made = []
try:
    while len(made) < 1000:
        made.append(factory.CreateObject('USB.UsbGeneralServices'))
except dbus.exceptions.DBusException as e:
    print('refused after', len(made), e.get_dbus_name())
gs = dbus.Interface(bus.get_object(name, made[0], introspect=False), 'org.ostrelva.Automation.UsbGeneralServices')
big = 'x' * (1 << 20)
print('long id', int(gs.AttachToDevice(big)))
print('long path', int(gs.SaveSmpAsText('/' + big, '/' + big)))
try:
    factory.CreateObject(big)
except dbus.exceptions.DBusException as e:
    print('long progid', e.get_dbus_name(), len(e.get_dbus_message()) < 200)
for wrong in [dbus.String('a'), dbus.Int32(1), dbus.Array([], signature='i')]:
    try:
        gs.get_dbus_method('GetMaxMemorySize')(wrong)
    except dbus.exceptions.DBusException as e:
        print('wrong', e.get_dbus_name())
factory.Release(made[0])
try:
    gs.GetMaxMemorySize()
except dbus.exceptions.DBusException as e:
    print('released', e.get_dbus_name())
)");
    ASSERT_EQ(flood.exitCode, 0) << flood.err;
    // The 257th object is refused; the loop's bound of 1000 just keeps the script finite if the
    // limit were gone. The overlong strings get ordinary answers, and the error about the long
    // class name stays below 200 characters, so the 1 MiB name is not sent back in it.
    EXPECT_EQ(flood.out, "refused after 256 org.freedesktop.DBus.Error.LimitsExceeded\n"
                         "long id 2\n"
                         "long path 14\n"
                         "long progid org.freedesktop.DBus.Error.InvalidArgs True\n"
                         "wrong org.freedesktop.DBus.Error.InvalidArgs\n"
                         "wrong org.freedesktop.DBus.Error.InvalidArgs\n"
                         "wrong org.freedesktop.DBus.Error.InvalidArgs\n"
                         "released org.freedesktop.DBus.Error.UnknownObject\n");
    // The client left holding 255 objects: they go with it.
    EXPECT_TRUE(testsupport::ServeUntil(&m_server, [this] { return m_server.GetObjectCount() == 0; }));

    // A client killed in the middle of a call, holding objects.
    const SClientResult killed = Python(R"(
import dbus, os, signal, sys
bus = dbus.bus.BusConnection(sys.argv[1])
name = 'org.ostrelva.Automation'
factory = dbus.Interface(bus.get_object(name, '/org/ostrelva/Automation', introspect=False), 'org.ostrelva.Automation')
for i in range(10):
    factory.CreateObject('USB.UsbGeneralServices')
path = factory.CreateObject('USB.UsbGeneralServices')
gs = bus.get_object(name, path, introspect=False)
gs.GetDeviceIDList(dbus.Int32(2), dbus_interface='org.ostrelva.Automation.UsbGeneralServices',
                   reply_handler=lambda *a: None, error_handler=lambda *a: None)
bus.flush()
os.kill(os.getpid(), signal.SIGKILL)
)");
    // The exit code is not compared, since the script ends itself by SIGKILL. Its last call was
    // sent without waiting, and bus.flush() pushed it out before the kill, so the program may have
    // to answer a client that is gone.
    EXPECT_FALSE(killed.timedOut);
    // The program still answers, and nothing of either client is left.
    const std::string path = Create();
    EXPECT_FALSE(path.empty());
    // gdbus left too.
    EXPECT_TRUE(testsupport::ServeUntil(&m_server, [this] { return m_server.GetObjectCount() == 0; }));
    // The limit is in kB like the readings, so it is 64 MiB. It is read after the object count has
    // reached 0, so it measures what stays behind after 256 + 11 + 1 objects and about 4 MiB of
    // long strings.
    EXPECT_LT(automationResidentKb() - before, 64 * 1024);
}

TEST_F(AutomationOnBus, ASecondProgramFindsTheNameServed)
{
    // Shares the host with m_server but opens a connection of its own to the same bus, where
    // m_server already holds the name. Start has to report this as a failure and not wait for the
    // name to become free.
    CAutomationBus second(m_board.host);
    std::string error;
    EXPECT_FALSE(second.Start(m_bus.Address(), error));
    EXPECT_NE(error.find("another program serves org.ostrelva.Automation"), std::string::npos) << error;
}

TEST(AutomationBusAddress, OnlyLocalSocketsOfTheUserAreServed)
{
    // A real bus is needed because a unix:path address is accepted only when a socket exists
    // there.
    testsupport::CTestSessionBus bus;
    ASSERT_TRUE(bus.IsRunning()) << bus.Error();
    struct Case
    {
        std::string address;
        bool served;
    };
    // The rows come in two kinds. Some are refused by their form: tcp, nonce-tcp, unixexec,
    // tmpdir, which is an address for listening, and a lone ';' that names no address. Others are
    // refused by what lies at the path: nothing, or a plain file. In a ';' list one tcp entry
    // behind a good address is enough to refuse the whole, since a D-Bus client may go on to the
    // next entry when one fails. An added guid does no harm.
    const Case cases[] = {
        {bus.Address(), true},
        {bus.Address() + ",guid=0123456789abcdef0123456789abcdef", true},
        {"unix:abstract=/tmp/dbus-test", true},
        {"tcp:host=127.0.0.1,port=4711", false},
        {"nonce-tcp:host=localhost,port=4711", false},
        {bus.Address() + ";tcp:host=127.0.0.1,port=4711", false},
        {"unix:path=/nonexistent/bus", false},
        {"unix:path=/etc/passwd", false},  // not a socket
        {"unixexec:path=/bin/sh", false},
        {"unix:tmpdir=/tmp", false},
        {";", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        std::string why;
        EXPECT_EQ(IsOwnLocalBusAddress(c.address, why), c.served);
        // The reason is filled exactly when the address is refused, so a caller can show it
        // without testing it first.
        EXPECT_EQ(why.empty(), c.served) << why;
    }
    CAutomationBoard board;
    CAutomationBus server(board.host);
    std::string error;
    // Start applies the same check itself, so a caller that did not ask beforehand is still kept
    // off a network address and the server stays unstarted.
    EXPECT_FALSE(server.Start("tcp:host=127.0.0.1,port=4711", error));
    EXPECT_NE(error.find("not a local socket"), std::string::npos) << error;
    EXPECT_FALSE(server.IsStarted());

    // The bus of another user, whose socket that user owns.
    if (::geteuid() == 0) {
        // Root is needed to give a file away. bind creates the socket file owned by the caller,
        // and chown then hands it to user 65534, so the owner is the one thing that speaks against
        // this address. Nobody listens on it, which does not matter for the check.
        const std::string socket = bus.Folder().Path("stranger");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path has a fixed size and snprintf cuts a longer path. The chown below uses the full
        // path, so a cut name would fail its assertion and not test the wrong file.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::chown(socket.c_str(), 65534, 65534), 0);
        std::string why;
        EXPECT_FALSE(IsOwnLocalBusAddress("unix:path=" + socket, why));
        EXPECT_NE(why.find("belongs to another user"), std::string::npos) << why;
        ::close(fd);
    }
}

TEST(AutomationBusLost, TheServerLetsGoOfABusThatWentAway)
{
    testsupport::CModelHost model;
    CAutomationBoard board;
    // Held by pointer so that the bus can be ended while the server still lives.
    auto bus = std::make_unique<testsupport::CTestSessionBus>();
    ASSERT_TRUE(bus->IsRunning()) << bus->Error();
    CAutomationBus server(board.host);
    std::string error;
    ASSERT_TRUE(server.Start(bus->Address(), error)) << error;
    bus.reset();
    // The server learns of the broken connection only while it is served, so the state is awaited
    // and not checked at once.
    EXPECT_TRUE(testsupport::ServeUntil(&server, [&server] { return !server.IsStarted(); }));
    // poll() ignores a negative descriptor, so a loop that still asks for the poll data does not
    // wake up again and again for a closed connection.
    EXPECT_EQ(server.GetPollData().fd, -1);
    EXPECT_FALSE(server.Process());
}

TEST(AutomationBusUsers, ACallerOfAnotherUserIsDenied)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a client of another user id needs root to start it (setpriv)";
    const std::string setpriv = testsupport::FindProgram("setpriv");
    const std::string gdbus = testsupport::FindProgram("gdbus");
    ASSERT_FALSE(setpriv.empty() || gdbus.empty());
    testsupport::CTestSessionBus::SOptions open;
    // A bus that lets in just its own user would turn the stranger away itself, and the program's
    // check would not be reached.
    open.openToEveryone = true;
    testsupport::CTestSessionBus bus(open);
    ASSERT_TRUE(bus.IsRunning()) << bus.Error();
    testsupport::CModelHost model;
    CAutomationBoard board;
    CAutomationBus server(board.host);
    std::string error;
    ASSERT_TRUE(server.Start(bus.Address(), error)) << error;
    // The same command serves both callers, so the user id is the one difference between the
    // refused call and the accepted one.
    const std::vector<std::string> call = {gdbus, "call", "--address", bus.Address(), "--dest", kBusName,
                                           "--object-path", kFactoryPath, "--method",
                                           std::string(kFactoryInterface) + ".CreateObject", "USB.UsbGeneralServices"};
    // All three options are needed to shed root's identity: changing the user and group ids alone
    // would leave root's supplementary groups in place.
    std::vector<std::string> stranger = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    stranger.insert(stranger.end(), call.begin(), call.end());
    const SClientResult refused = RunClient(stranger, &server);
    EXPECT_NE(refused.exitCode, 0);
    // Refused by the program, not by the bus.
    EXPECT_NE(refused.err.find("org.freedesktop.DBus.Error.AccessDenied: only the user running the program"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(server.GetObjectCount(), 0u);
    // The user's own call on the same bus goes through.
    const SClientResult own = RunClient(call, &server);
    EXPECT_EQ(own.exitCode, 0) << own.err;
}

TEST_F(AutomationOnBus, ACaptureProjectHandsOutItsSettingsWhichGoWithIt)
{
    // The script holds the root object; every row is a gdbus call of its
    // own, as a shell script would make it.
    const SClientResult r = Python(R"(
import dbus, subprocess, sys
address, gdbus, sample = sys.argv[1:4]
bus = dbus.bus.BusConnection(address)
N = 'org.ostrelva.Automation'
factory = dbus.Interface(bus.get_object(N, '/org/ostrelva/Automation'), N)
root = str(factory.CreateObject('USB.UsbEasyDataCapturePrj'))
setting = root + '/Setting'
P = N + '.UsbEasyDataCapturePrj.'
S = N + '.Setting.'
def call(path, method, *args):
    r = subprocess.run([gdbus, 'call', '--address', address, '--dest', N, '--object-path', path,
                        '--method', method] + list(args), capture_output=True, text=True)
    name = method.split('.')[-1]
    if r.returncode == 0:
        print(name, r.stdout.strip().replace(root, 'ROOT').replace(sample, 'SAMPLE'))
    else:
        error = r.stderr.split('GDBus.Error:')[-1]
        print(name, error.split(':')[0], 'GetSetting' in error)
call(root, P + 'SetPreTrigger', '100')
call(root, P + 'SetPreTrigger', '25')
call(root, P + 'GetPreTrigger')
call(root, P + 'SetAnalyzerType', '1')
call(root, P + 'GetAnalyzerType')
call(root, P + 'SetSamplesNo', '9')
call(root, P + 'SetPAOutputFile', sample)
call(root, P + 'SetPAOutputFile', 'relative.smp')
call(root, P + 'GetPAOutputFile')
call(root, P + 'GetSetting')
call(setting, S + 'SetAnalyzerSpeed', '2')
call(setting, S + 'GetAnalyzerSpeed')
call(setting, S + 'SetExerciserLoopCounter', '1')
call(setting, S + 'SetSecondPortStore', '5')
call(setting, S + 'GetSecondPortStore')
call(setting, N + '.Dispatch.Invoke', 'getanalyzerspeed', '@av []')
call('/org/ostrelva/Automation', N + '.CreateObject', 'USB.Setting')
factory.Release(root)
call(setting, S + 'GetAnalyzerSpeed')
)",
                                   {m_gdbus, m_board.Temp().Path("Scripted.smp")});
    // The script puts ROOT and SAMPLE in place of the object path and the file name, so the
    // expected text depends neither on object numbers nor on the temporary folder.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A refused value leaves the accepted one: 25 after 100 was refused, and the full sample path
    // after the relative one. The settings object is reached below its root and cannot be created
    // alone; that error mentions GetSetting, hence the True at the end of its row. The last row
    // calls the settings after the root's release, when their path is unknown as well. The calls
    // come from other connections than the one that created the root, which is allowed.
    EXPECT_EQ(r.out, "SetPreTrigger (14,)\n"
                     "SetPreTrigger (0,)\n"
                     "GetPreTrigger (int16 25,)\n"
                     "SetAnalyzerType (0,)\n"
                     "GetAnalyzerType (int16 1,)\n"
                     "SetSamplesNo (14,)\n"
                     "SetPAOutputFile (0,)\n"
                     "SetPAOutputFile (14,)\n"
                     "GetPAOutputFile ('SAMPLE',)\n"
                     "GetSetting (objectpath 'ROOT/Setting',)\n"
                     "SetAnalyzerSpeed (0,)\n"
                     "GetAnalyzerSpeed (int16 2,)\n"
                     "SetExerciserLoopCounter (14,)\n"
                     "SetSecondPortStore (0,)\n"
                     "GetSecondPortStore (int16 5,)\n"
                     "Invoke ([<int16 2>],)\n"
                     "CreateObject org.freedesktop.DBus.Error.NotSupported True\n"
                     "GetAnalyzerSpeed org.freedesktop.DBus.Error.UnknownObject False\n");
    EXPECT_EQ(m_server.GetObjectCount(), 0u);
}

} // namespace
