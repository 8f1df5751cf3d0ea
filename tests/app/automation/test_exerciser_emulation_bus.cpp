// The exerciser and device-emulation objects on a session bus of the
// test's own, served from the test's loop on a simulated board with
// devices behind its exerciser port: rows of gdbus calls as a shell script
// makes them, and a python3-dbus script that searches the devices, writes
// commands, runs the project with the exerciser and switches an emulation
// on and off. The program generated from the command list is read back by
// tshark as the control transfers of a usbmon capture.
#include "AutomationBoard.h"

#include "../exerciser/ExrProgramReading.h"
#include "app/automation/AutomationBus.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "support/ChildProcess.h"
#include "support/ScanSimulationFiles.h"
#include "support/TestSessionBus.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace automation;
using automationtest::CAutomationBoard;
using testsupport::RunClient;
using testsupport::SClientResult;

// The test serves the bus itself: RunClient gets the server along with the client's command line,
// so the blocking calls of the Python child are answered from the test's own process while it
// runs. Board, session bus and server are new for each test, so objects left by one cannot show in
// the other's count.
class ExerciserEmulationOnBus : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running. The order matters: the server
        // needs the address of a running private bus, and it must be on that bus before a client
        // calls it.
        ASSERT_TRUE(m_bus.IsRunning()) << m_bus.Error();
        m_gdbus = testsupport::FindProgram("gdbus");
        ASSERT_FALSE(m_gdbus.empty()) << "gdbus (libglib2.0-bin) is needed";
        std::string error;
        ASSERT_TRUE(m_server.Start(m_bus.Address(), error)) << error;
        // A full-speed hub with a storage device and a mouse behind the
        // exerciser port; the board sees a full-speed bus.
        m_board.host.deviceTree = [] { return capture_test::FullSpeedSimulationTree(); };
        m_board.board->Core().Poke(10, 1, {0x02});
    }
    // A python3-dbus script run as a client: its arguments are the bus
    // address, gdbus, the board's identifier and the further ones given.
    SClientResult Python(const std::string& script, std::vector<std::string> arguments = {})
    {
        const std::string path = m_bus.Folder().Write("exerciser_client.py", script);
        // In the script sys.argv[1] is the bus address, [2] gdbus and [3] the board's identifier;
        // what the caller adds starts at [4]. Both scripts rely on these positions, so another
        // fixed argument would shift them.
        std::vector<std::string> args = {"/usr/bin/python3", path, m_bus.Address(), m_gdbus,
                                         automationtest::kBoardId};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return RunClient(args, &m_server);
    }
    // Gives the data of each write to (37, 0) in log order, as the hex text behind the
    // 14-character prefix. After an emulation was switched on and off, the list should hold 01 and
    // end with 00.
    std::vector<std::string> EnableWrites() const
    {
        std::vector<std::string> writes;
        for (const std::string& line : m_board.board->Core().LogText())
            if (line.rfind("write (37, 0) ", 0) == 0)
                writes.push_back(line.substr(14));
        return writes;
    }

    testsupport::CModelHost m_model;
    CAutomationBoard m_board;
    testsupport::CTestSessionBus m_bus;
    // Built from m_board.host, so m_board has to be declared above it. Being declared after the
    // bus too, the server is destroyed before the bus and the board it works on.
    CAutomationBus m_server{m_board.host};
    std::string m_gdbus;
};

// The rows' gdbus calls, each printed as the method's name and gdbus's
// answer (or the error's name).
const char* const kExerciserBusRows = R"(
import dbus, subprocess, sys
address, gdbus, board = sys.argv[1:4]
bus = dbus.bus.BusConnection(address)
N = 'org.ostrelva.Automation'
factory = dbus.Interface(bus.get_object(N, '/org/ostrelva/Automation'), N)
root = str(factory.CreateObject('USB.UsbEasyDataCapturePrj'))
services = str(factory.CreateObject('USB.UsbGeneralServices'))
easy = str(factory.CreateObject('USB.DeviceEmulationEasyMode'))
exr = root + '/EasyExerciser'
E = N + '.EasyExerciser.'
G = N + '.UsbGeneralServices.'
D = N + '.DeviceEmulationEasyMode.'
def call(path, method, *args):
    r = subprocess.run([gdbus, 'call', '--address', address, '--dest', N, '--object-path', path,
                        '--method', method] + list(args), capture_output=True, text=True)
    name = method.split('.')[-1]
    if r.returncode == 0:
        print(name, r.stdout.strip())
    else:
        print(name, r.stderr.split('GDBus.Error:')[-1].split(':')[0])
none = '<int16 0>'
call(exr, E + 'FindDevice')
call(exr, E + 'AddCommand', '0', '0', none, none, none)
call(exr, E + 'GetDeviceEndPointsNo', '0')
call(services, G + 'GetDeviceIDList', '2')
call(services, G + 'AttachToDevice', board)
call(exr, E + 'FindDevice')
call(exr, E + 'GetFoundDevicesNo')
call(exr, E + 'IsDeviceHub', '0')
call(exr, E + 'IsDeviceHub', '1')
call(exr, E + 'GetDeviceEndPointsNo', '1')
call(exr, E + 'GetEndPointDirection', '1', '0')
call(exr, E + 'GetEndPointDirection', '1', '1')
call(exr, E + 'GetEndPointNo', '2', '0')
call(exr, E + 'GetEndPointType', '2', '0')
call(exr, E + 'GetEndPointType', '1', '5')
call(exr, E + 'AddCommand', '1', '1', '<1>', none, none)
call(exr, E + 'AddCommand', '1', '1', '<int16 3>', none, none)
call(exr, E + 'AddCommand', '1', '1', '<int16 1>', none, none)
call(exr, E + 'AddCommand', '7', '1', '<int16 4>', '<int16 1>', none)
call(exr, E + 'AddUserDefineCommand', '1', '69', '0', '0', '7', '<int16 4>', '<int16 1>', none)
call(exr, E + 'InsertCommand', '2', '0', '1', none, none, none)
call(exr, E + 'InsertUserDefineCommand', '0', '3', '9', '0', '0', '0', none, none, none)
call(exr, E + 'SetRepeatCommand', '0', 'true')
call(exr, E + 'GetCommandProperties', '0')
call(exr, E + 'GetCommandProperties', '1')
call(exr, E + 'GetCommandProperties', '2')
call(exr, E + 'SetEndOfLoop', '0', 'true')
call(exr, N + '.Dispatch.Invoke', 'getcommandproperties', '@av [<int16 0>]')
call(exr, N + '.Dispatch.Invoke', 'GETNUMBEROFCOMMANDS', '@av []')
call(exr, E + 'DeleteCommand', '0')
call(exr, E + 'GetNumberOfCommands')
call(exr, E + 'SetStartExerciserWith', '1')
call(easy, D + 'Load', sys.argv[4])
call(easy, D + 'Load', sys.argv[5])
call(easy, D + 'Export', sys.argv[6])
call(easy, D + 'ActivateDevice', 'false')
call('/org/ostrelva/Automation', N + '.CreateObject', 'USB.EasyExerciser')
factory.Release(root)
call(exr, E + 'GetNumberOfCommands')
factory.Release(easy)
factory.Release(services)
)";

TEST_F(ExerciserEmulationOnBus, TheExerciserAndEmulationMethodsAnswerAsTheBusCarriesThem)
{
    // A whole document, but of another kind: Load answers it with 14, while the three-byte damaged
    // file gets 47. The inner block destroys the document before the script runs. The damaged
    // bytes need their explicit length of 3, as the first zero would otherwise end the string
    // after one byte.
    const std::string advanced = m_board.Temp().Path("other.ade");
    {
        CAnalAdvAdvDevModeDoc doc;
        doc.ResetToDefaultDevice();
        ASSERT_TRUE(doc.SaveFile(advanced.c_str()));
    }
    const std::string exported = m_board.Temp().Path("exported.adm");
    const SClientResult r =
        Python(kExerciserBusRows, {m_board.Temp().Write("damaged.adm", std::string("\x01\x00\x00", 3)), advanced, exported});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // 0 is success and 14 a bad argument. After the attach, AddCommand refuses <1> as a 32-bit
    // integer and 3 for its value, and takes int16 1. Device 1 is no hub, hence 42. Address 69 is
    // 0x45, shown as (45). With two commands listed, position and index 2 are out of range, and
    // refused queries still carry their out values. Invoke finds these methods whatever the case
    // of the name and puts the status code before the outputs.
    EXPECT_EQ(r.out, "FindDevice (3,)\n"
                     "AddCommand (14,)\n"
                     "GetDeviceEndPointsNo (14, int16 0)\n"
                     "GetDeviceIDList ('0200000A1B2C3D4E',)\n"
                     "AttachToDevice (0,)\n"
                     "FindDevice (0,)\n"
                     "GetFoundDevicesNo (int16 3,)\n"
                     "IsDeviceHub (0, true)\n"
                     "IsDeviceHub (0, false)\n"
                     "GetDeviceEndPointsNo (0, int16 2)\n"
                     "GetEndPointDirection (0, int16 1)\n"
                     "GetEndPointDirection (0, int16 2)\n"
                     "GetEndPointNo (0, int16 1)\n"
                     "GetEndPointType (0, int16 3)\n"
                     "GetEndPointType (14, int16 -1)\n"
                     "AddCommand (14,)\n"
                     "AddCommand (14,)\n"
                     "AddCommand (0,)\n"
                     "AddCommand (42,)\n"
                     "AddUserDefineCommand (0,)\n"
                     "InsertCommand (14,)\n"
                     "InsertUserDefineCommand (14,)\n"
                     "SetRepeatCommand (0,)\n"
                     "GetCommandProperties (0, 'Repeat', 'VID=781 PID=5567 (03)', '00 (Control)', "
                     "'Get Descriptor  Device', '', '')\n"
                     "GetCommandProperties (0, '', 'User Def. (45)', '00 (Control)', 'Invalid Command', "
                     "'Port_Reset', '  Port  1')\n"
                     "GetCommandProperties (14, '', '', '', '', '', '')\n"
                     "SetEndOfLoop (0,)\n"
                     "Invoke ([<0>, <'End'>, <'VID=781 PID=5567 (03)'>, <'00 (Control)'>, "
                     "<'Get Descriptor  Device'>, <''>, <''>],)\n"
                     "Invoke ([<int16 2>],)\n"
                     "DeleteCommand (0,)\n"
                     "GetNumberOfCommands (int16 1,)\n"
                     "SetStartExerciserWith (0,)\n"
                     "Load (47,)\n"
                     "Load (14,)\n"
                     "Export (0,)\n"
                     "ActivateDevice (0,)\n"
                     "CreateObject org.freedesktop.DBus.Error.NotSupported\n"
                     "GetNumberOfCommands org.freedesktop.DBus.Error.UnknownObject\n");
    // Releasing the root took the exerciser with it, as the UnknownObject answer shows, so after
    // the three releases no object may remain. The export followed two refused loads and must
    // still give a file that the document class can read.
    EXPECT_EQ(m_server.GetObjectCount(), 0u);
    CAnalAdvDevModeDoc readBack;
    EXPECT_TRUE(readBack.LoadFile(exported.c_str()));
}

// The whole way of a client script: the devices searched, commands written
// to them, the project run with the exerciser, an emulation loaded,
// switched on and off.
const char* const kExerciserBusScript = R"(
import dbus, sys
address, gdbus, board, emulation = sys.argv[1:5]
bus = dbus.bus.BusConnection(address)
N = 'org.ostrelva.Automation'
factory = dbus.Interface(bus.get_object(N, '/org/ostrelva/Automation'), N)
def obj(path, name):
    return dbus.Interface(bus.get_object(N, path), N + '.' + name)
services = factory.CreateObject('USB.UsbGeneralServices')
gs = obj(services, 'UsbGeneralServices')
root = factory.CreateObject('USB.UsbEasyDataCapturePrj')
project = obj(root, 'UsbEasyDataCapturePrj')
exr = obj(project.GetExerciser(), 'EasyExerciser')
trigger = obj(project.GetCaptureAndTrigger(), 'CaptureAndTrigger')
S = dbus.Int16
print('attach', int(gs.AttachToDevice(gs.GetDeviceIDList(2).split(',')[0])))
print('find', int(exr.FindDevice()), int(exr.GetFoundDevicesNo()))
devices = range(int(exr.GetFoundDevicesNo()))
hub = [d for d in devices if exr.IsDeviceHub(d)[1]][0]
storage = [d for d in devices if not exr.IsDeviceHub(d)[1] and int(exr.GetDeviceEndPointsNo(d)[1]) == 2][0]
rows = [
    exr.AddCommand(1, storage, S(1), S(0), S(0)),
    exr.AddCommand(5, storage, S(1), S(0), S(0)),
    exr.AddCommand(7, hub, S(1), S(3), S(0)),
    exr.AddCommand(11, hub, S(4), S(2), S(0)),
    exr.AddCommand(10, hub, S(1), S(0), S(0)),
    exr.AddCommand(9, hub, S(0), S(0), S(0)),
    exr.AddUserDefineCommand(1, 9, 0, 0, 3, S(0), S(0), S(0)),
    exr.AddCommand(16, storage, S(0), S(0), S(0)),
    exr.AddCommand(4, storage, S(42), S(0), S(0)),
    exr.AddCommand(1, storage, 1, S(0), S(0)),
]
print('commands', [int(r) for r in rows], int(exr.GetNumberOfCommands()))
print('trigger', int(trigger.SetTriggerType(1)))
project.SetRunExerciser(True)
print('run', int(project.Run()), int(project.Stop()))
em = factory.CreateObject('USB.DeviceEmulationEasyMode')
easy = obj(em, 'DeviceEmulationEasyMode')
print('emulation', int(easy.Load(emulation)), int(easy.ActivateDevice(True)), int(easy.ActivateDevice(False)))
for path in (em, root, services):
    factory.Release(path)
)";

// A text description of a device, which Load takes as well. idProduct is decimal, 24600 being
// 0x6018, next to a hex idVendor. Endpoint 0x81 is IN endpoint 1, and bmAttributes 3 makes it an
// interrupt endpoint.
constexpr const char* kExerciserBusEmulation = "project\ntitle \"Bus Mouse\"\n"
                                               "devices { device {\n"
                                               "  speed full address 0\n"
                                               "  device_descriptor { idVendor 0x1D50 idProduct 24600 }\n"
                                               "  configuration 1 { interface 0 { alternate_setting {\n"
                                               "    endpoint 0x81 { endpoint_descriptor { bmAttributes 3 } }\n"
                                               "  } } }\n"
                                               "} }\n";

// One control request as tshark should report it: requestType and request are bmRequestType and
// bRequest, fields maps further tshark field names to the numbers expected in them, and what
// labels the row in failure messages.
struct SExerciserAsked
{
    const char* what;
    int requestType;
    int request;
    std::map<std::string, int> fields;
};

// Base 0 lets stol take a number in either form, 0x80 or 128. An empty text, meaning the field was
// not in the packet, becomes -1, which no expected number equals, so a missing field fails its
// check instead of passing as 0.
int exerciserBusNumber(const std::string& text)
{
    return text.empty() ? -1 : static_cast<int>(std::stol(text, nullptr, 0));
}

// The packet keeps a list of occurrences for a field, and the last one is used. An absent field
// gives an empty string, which exerciserBusNumber turns into -1.
std::string exerciserBusLastShow(const testsupport::PdmlPacket& packet, const std::string& field)
{
    const auto it = packet.find(field);
    return it == packet.end() || it->second.empty() ? std::string() : it->second.back().show;
}

TEST_F(ExerciserEmulationOnBus, AScriptSearchesWritesCommandsRunsThemAndSwitchesAnEmulation)
{
    const std::string script = m_board.Temp().Write("mouse.txt", kExerciserBusEmulation);
    m_board.board->Core().ClearLog();
    const SClientResult r = Python(kExerciserBusScript, {script});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    // Nine of the ten commands are taken. The last passes a plain Python 1, which dbus-python
    // sends as a 32-bit integer and not as the int16 a parameter has to be, so it answers 14 and
    // is not counted.
    EXPECT_EQ(r.out, "attach 0\n"
                     "find 0 3\n"
                     "commands [0, 0, 0, 0, 0, 0, 0, 0, 0, 14] 9\n"
                     "trigger 0\n"
                     "run 0 0\n"
                     "emulation 0 0 0\n");
    EXPECT_EQ(m_server.GetObjectCount(), 0u);
    EXPECT_EQ(m_board.host.busy, 0);
    // The emulated device went on, then off.
    const std::vector<std::string> enables = EnableWrites();
    ASSERT_GE(enables.size(), 2u);
    EXPECT_NE(std::find(enables.begin(), enables.end(), "01"), enables.end());
    EXPECT_EQ(enables.back(), "00");

    // The run's program, as the run copy keeps it: its control transfers
    // written as a usbmon capture read back in tshark as the commands were
    // given.
    CAnalAdvCapDoc run;
    // Opens the copy of the project that the run left on disk, so this must come after the script
    // has finished. The root object itself is already released by then.
    ASSERT_TRUE(run.OnOpenDocument((m_board.Temp().Root() + "/SystemData/CD&TTemp.acp").c_str()));
    std::vector<exrtest::Stage> setups;
    // A USB setup packet is 8 bytes long, so the length picks out the control transfers; stages
    // without one, such as those of the bulk transfer, are passed over.
    for (const exrtest::Stage& stage : exrtest::Stages(run.GetSettings().m_transfers))
        if (stage.setup.size() == 8)
            setups.push_back(stage);
    // Listed in the order the script added them, which the comparison by index depends on. Nine
    // commands give eight rows, as the bulk IN transfer has no setup. The parameters can be
    // followed across: AddCommand(7, hub, 1, 3) becomes bmRequestType 0x23, bRequest 1, feature 1,
    // port 3.
    const std::vector<SExerciserAsked> asked = {
        {"Get Descriptor", 0x80, 6, {{"usb.bDescriptorType", 1}}},
        {"Set Configuration", 0x00, 9, {{"usb.bConfigurationValue", 1}}},
        {"Clear Port Feature", 0x23, 1, {{"usbhub.setup.PortFeatureSelector", 1}, {"usbhub.setup.Port", 3}}},
        {"Set Port Feature", 0x23, 3, {{"usbhub.setup.PortFeatureSelector", 4}, {"usbhub.setup.Port", 2}}},
        {"Set Hub Feature", 0x20, 3, {{"usbhub.setup.HubFeatureSelector", 1}}},
        {"Get Hub Status", 0xA0, 0, {}},
        {"Get Device Status", 0x80, 0, {}},
        {"Set Address", 0x00, 5, {{"usb.device_address", 42}}},
    };
    ASSERT_EQ(setups.size(), asked.size());

    const std::string tshark = testsupport::FindProgram("tshark");
    // Without tshark the test counts as skipped, but the checks above have already run and a
    // failure in them still stands.
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the program is not read back";
    // The hub announced first, so that tshark reads its class requests.
    testsupport::UsbmonPcapWriter writer;
    testsupport::UsbInterface hubInterface{0, 0, 9, 0, 0, {{0x81, 3, 1, 12}}, {}};
    // Taken from the Clear Port Feature request, the third in the program and sent to the hub, so
    // the announced hub has the address the program really uses.
    const int hubAddress = setups[2].address;
    writer.Enumerate(static_cast<uint8_t>(hubAddress), testsupport::DeviceDescriptor(0x0451, 0x2046, 9, 0, 1),
                     testsupport::ConfigurationDescriptor(1, {hubInterface}));
    // Keeps the frame number of each request. The enumeration has already used up the first
    // frames, so the position in setups does not give the packet.
    std::vector<int> frames;
    for (const exrtest::Stage& stage : setups)
        frames.push_back(writer.ControlTransfer(static_cast<uint8_t>(stage.address),
                                                testsupport::UsbBytes(stage.setup.begin(), stage.setup.end())));
    const std::string capture = m_board.Temp().Path("program.pcap");
    ASSERT_TRUE(writer.Save(capture));
    const std::vector<testsupport::PdmlPacket> packets = testsupport::DissectPdml(tshark, capture);
    ASSERT_EQ(static_cast<int>(packets.size()), writer.Frames());
    for (size_t i = 0; i < asked.size(); ++i) {
        const SExerciserAsked& a = asked[i];
        SCOPED_TRACE(a.what);
        // Frame numbers count from 1 and the vector from 0. The index holds because the dissection
        // was checked to give one packet for each written frame.
        const testsupport::PdmlPacket& packet = packets[static_cast<size_t>(frames[i] - 1)];
        EXPECT_EQ(exerciserBusNumber(testsupport::PdmlShow(packet, "usb.bmRequestType")), a.requestType);
        // tshark shows a hub class request under usbhub.setup.bRequest and a standard one under
        // usb.setup.bRequest, so the hub field is tried first and the general one serves when it
        // is empty. With neither, the number is -1 and the check fails.
        std::string request = testsupport::PdmlShow(packet, "usbhub.setup.bRequest");
        if (request.empty())
            request = testsupport::PdmlShow(packet, "usb.setup.bRequest");
        EXPECT_EQ(exerciserBusNumber(request), a.request);
        for (const auto& [field, value] : a.fields)
            EXPECT_EQ(exerciserBusNumber(exerciserBusLastShow(packet, field)), value) << field;
    }
    // The seventh request is the Get Device Status added by hand for address 9; the address
    // reaches the program as the caller gave it and is not looked up in the scan.
    EXPECT_EQ(setups[6].address, 9);
}

} // namespace
