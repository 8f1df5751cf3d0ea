/*
 * Lets a script edit the exerciser command list of a capture project, search the bus for devices
 * and read what the search found. ClassRow's table unpacks the arguments and calls CEasyExerciser,
 * which works directly on the project's command list and device scanner. FindDevice fills the
 * scanner's tree and the address list m_found; device numbers in the other calls are positions in
 * m_found, looked up again in the tree on each use. Commands are built in a local copy, completed
 * by readParameters and put into the list by place, so a refused one leaves the list unchanged. A
 * new search can give a device number another meaning.
 */
#include "app/automation/EasyExerciser.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/AutomationHost.h"
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/exerciser/ExrCommand.h"
#include "app/exerciser/ExrPageRules.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/capture/AnalCapSettings.h"

namespace automation {

// The position of a row is the command number a client passes, so a new row belongs at the end:
// one put in the middle would renumber those after it. For the control requests the code joins the
// two first setup bytes, request type high and request low: 0x8006 is type 0x80 (device to host,
// standard, to the device) with request 6, Get Descriptor. The last field marks requests that
// addScanned accepts for hubs only.
const std::array<SExerciserKind, 18>& ExerciserKinds()
{
    using P = EExerciserParams;
    static const std::array<SExerciserKind, 18> kinds = {{
        {"Get Configuration", 0x8008, P::None, false},
        {"Get Descriptor", 0x8006, P::DescriptorType, false},
        {"Get Interface", 0x810A, P::None, false},
        {"Get Device Status", 0x8000, P::None, false},
        {"Set Address", 0x0005, P::NewAddress, false},
        {"Set Configuration", 0x0009, P::Configuration, false},
        {"Clear Hub Feature", 0x2001, P::HubFeature, true},
        {"Clear Port Feature", 0x2301, P::PortFeature, true},
        {"Get Class Descriptor", 0xA006, P::None, true},
        {"Get Hub Status", 0xA000, P::None, true},
        {"Set Hub Feature", 0x2003, P::HubFeature, true},
        {"Set Port Feature", 0x2303, P::PortFeature, true},
        {"Clear TT Buffer", 0x2308, P::None, true},
        {"Reset TT", 0x2309, P::None, true},
        {"Get TT Status", 0xA30A, P::None, true},
        {"Stop TT", 0x230B, P::None, true},
        {"IN", CExrCommand::kDataIn, P::Endpoint, false},
        {"OUT", CExrCommand::kDataOut, P::Endpoint, false},
    }};
    return kinds;
}

} // namespace automation

namespace automation {
namespace {

// The highest feature selector and port a port-feature command takes.
constexpr int kExerciserMaxPortFeature = 13;
constexpr int kExerciserMaxPort = 9;
// A descriptor type of a command that asks for none.
constexpr BYTE kExerciserNoDescriptor = 255;

CEasyExerciser& exerciserSelf(CAutomationObject& object)
{
    return static_cast<CEasyExerciser&>(object);
}

ValueList exerciserStatus(long code)
{
    return {SValue::Long(static_cast<std::int32_t>(code))};
}

short exerciserShort(const ValueList& a, size_t i)
{
    // Keeps the low 16 bits; the range checks follow in the called methods.
    return static_cast<short>(a[i].number);
}

// A status and one short output.
template <class F>
ValueList exerciserShortOutput(F&& query)
{
    // Gives the output a defined value before the query runs. Status and value are both returned
    // even on a refusal, so the result list has the same two entries either way.
    short value = 0;
    const long code = query(value);
    return {SValue::Long(static_cast<std::int32_t>(code)), SValue::Short(value)};
}

// Only a 16-bit integer is a parameter: a variant holding another type, or
// a wider integer handed in directly, is refused.
bool exerciserParameterValid(const SValue& p)
{
    return !p.wrongVariant && (p.type == 'n' || p.type == 'v');
}

const SExerciserKind* exerciserKind(short kind)
{
    const auto& kinds = ExerciserKinds();
    // Null for a number outside the table; both add paths turn that into StatusBadArgument before
    // they read the row.
    return kind >= 0 && kind < static_cast<short>(kinds.size()) ? &kinds[static_cast<size_t>(kind)] : nullptr;
}

// Every command starts so; a command to a found device also on endpoint 0
// of the control type.
CExrCommand exerciserFreshCommand()
{
    CExrCommand command;
    command.m_nPort = 0;
    command.m_nSelector = 0;
    command.m_nNewAddress = 0;
    // One packet is the starting count; readParameters replaces it for Get Descriptor, where the
    // length decides.
    command.m_nPacketCount = 1;
    command.m_nUseDataBlock = 0;
    command.m_nDataBlock = -1;
    command.m_nDescriptorType = kExerciserNoDescriptor;
    command.m_nEndpoint = 0;
    command.m_nEndpointType = 0;
    command.m_nLoopStart = 0;
    command.m_nLoopEnd = 0;
    return command;
}

const std::vector<SMethod>& exerciserMethods()
{
    // The letters give arguments and results: n a short, b a flag, v a variant, i a long status, s
    // a string. The variants are handed on as whole values, without conversion, because
    // readParameters has to see their type to refuse a wrong one. The indexes into the list follow
    // the argument letters, so an added argument shifts those after it.
    static const std::vector<SMethod> methods = {
        {"SetStartOfLoop", "nb", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserStatus(exerciserSelf(o).SetStartOfLoop(exerciserShort(a, 0), a[1].number ? TRUE : FALSE));
         }},
        {"SetEndOfLoop", "nb", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserStatus(exerciserSelf(o).SetEndOfLoop(exerciserShort(a, 0), a[1].number ? TRUE : FALSE));
         }},
        {"SetRepeatCommand", "nb", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserStatus(
                 exerciserSelf(o).SetRepeatCommand(exerciserShort(a, 0), a[1].number ? TRUE : FALSE));
         }},
        {"DeleteCommand", "n", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserStatus(exerciserSelf(o).DeleteCommand(exerciserShort(a, 0)));
         }},
        {"DeleteAllCommands", "", "i",
         [](CAutomationObject& o, const ValueList&) { return exerciserStatus(exerciserSelf(o).DeleteAllCommands()); }},
        {"AddCommand", "nnvvv", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserStatus(
                 exerciserSelf(o).AddCommand(exerciserShort(a, 0), exerciserShort(a, 1), a[2], a[3], a[4]));
         }},
        {"InsertCommand", "nnnvvv", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserStatus(exerciserSelf(o).InsertCommand(exerciserShort(a, 0), exerciserShort(a, 1),
                                                                   exerciserShort(a, 2), a[3], a[4], a[5]));
         }},
        {"AddUserDefineCommand", "nnnnnvvv", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserStatus(exerciserSelf(o).AddUserDefineCommand(
                 exerciserShort(a, 0), exerciserShort(a, 1), exerciserShort(a, 2), exerciserShort(a, 3),
                 exerciserShort(a, 4), a[5], a[6], a[7]));
         }},
        {"InsertUserDefineCommand", "nnnnnnvvv", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserStatus(exerciserSelf(o).InsertUserDefineCommand(
                 exerciserShort(a, 0), exerciserShort(a, 1), exerciserShort(a, 2), exerciserShort(a, 3),
                 exerciserShort(a, 4), exerciserShort(a, 5), a[6], a[7], a[8]));
         }},
        {"FindDevice", "", "i",
         [](CAutomationObject& o, const ValueList&) { return exerciserStatus(exerciserSelf(o).FindDevice()); }},
        {"GetFoundDevicesNo", "", "n",
         [](CAutomationObject& o, const ValueList&) {
             return ValueList{SValue::Short(exerciserSelf(o).GetFoundDevicesNo())};
         }},
        {"GetDeviceEndPointsNo", "n", "in",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserShortOutput(
                 [&](short& v) { return exerciserSelf(o).GetDeviceEndPointsNo(exerciserShort(a, 0), v); });
         }},
        {"GetEndPointType", "nn", "in",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserShortOutput([&](short& v) {
                 return exerciserSelf(o).GetEndPointType(exerciserShort(a, 0), exerciserShort(a, 1), v);
             });
         }},
        {"GetEndPointDirection", "nn", "in",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserShortOutput([&](short& v) {
                 return exerciserSelf(o).GetEndPointDirection(exerciserShort(a, 0), exerciserShort(a, 1), v);
             });
         }},
        {"GetEndPointNo", "nn", "in",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserShortOutput([&](short& v) {
                 return exerciserSelf(o).GetEndPointNo(exerciserShort(a, 0), exerciserShort(a, 1), v);
             });
         }},
        {"IsDeviceHub", "n", "ib",
         [](CAutomationObject& o, const ValueList& a) {
             // Done by hand because exerciserShortOutput only carries a short; the flag is FALSE
             // if the device is refused.
             BOOL hub = FALSE;
             const long code = exerciserSelf(o).IsDeviceHub(exerciserShort(a, 0), hub);
             return ValueList{SValue::Long(static_cast<std::int32_t>(code)), SValue::Bool(hub != FALSE)};
         }},
        {"SetStartExerciserWith", "n", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return exerciserStatus(exerciserSelf(o).SetStartExerciserWith(exerciserShort(a, 0)));
         }},
        {"GetNumberOfCommands", "", "n",
         [](CAutomationObject& o, const ValueList&) {
             return ValueList{SValue::Short(exerciserSelf(o).GetNumberOfCommands())};
         }},
        {"GetCommandProperties", "n", "issssss",
         [](CAutomationObject& o, const ValueList& a) {
             // On a refused index the six texts stay empty but are still returned, so that the
             // result matches its seven letters.
             std::array<std::string, 6> texts;
             const long code = exerciserSelf(o).GetCommandProperties(exerciserShort(a, 0), texts);
             ValueList out{SValue::Long(static_cast<std::int32_t>(code))};
             for (std::string& text : texts)
                 out.push_back(SValue::String(std::move(text)));
             return out;
         }},
    };
    return methods;
}

} // namespace

} // namespace automation

CEasyExerciser::CEasyExerciser(IAutomationHost& host, CAnalCapSettings& project) : m_host(host), m_project(project)
{
    // Devices already in the project's scan tree can be used at once, without a FindDevice first.
    RefillFoundDevices();
}

CEasyExerciser::~CEasyExerciser()
{
    // The scanned devices point at the search's host, which goes with this
    // object: the tree the project keeps must not use it afterwards.
    if (m_scanHost)
        m_project.m_DevScanner.SetScanHost(nullptr);
}

const automation::SClass& CEasyExerciser::ClassRow()
{
    // Only a root object makes one: it needs the root's project.
    static const automation::SClass row = {kProgId, "org.ostrelva.Automation.EasyExerciser", &automation::exerciserMethods, nullptr,
                               "GetExerciser of a \"USB.UsbEasyDataCapturePrj\" object"};
    return row;
}

const automation::SClass& CEasyExerciser::Class() const
{
    return ClassRow();
}

void CEasyExerciser::RefillFoundDevices()
{
    // Takes a snapshot of the addresses in the tree, cut to kMaxFoundDevices. The position in it
    // is the device number clients use, so it changes only here and where a failed search empties
    // it.
    std::vector<BYTE> addresses;
    m_project.m_DevScanner.GetDeviceAddresses(addresses);
    if (addresses.size() > static_cast<size_t>(kMaxFoundDevices))
        addresses.resize(kMaxFoundDevices);
    m_found = std::move(addresses);
}

// --- the command list -------------------------------------------------------------------

CExrCommand* CEasyExerciser::commandAt(short index) const
{
    // Negative indexes are stopped here, the upper end is left to GetAt. Callers must test the
    // result for null.
    return index >= 0 ? m_project.m_ExrCommandList.GetAt(index) : nullptr;
}

// A command marks where a loop starts, where it ends, or both (a command
// repeated on its own); setting one mark clears the other.
long CEasyExerciser::setLoopMarks(short index, bool start, bool end)
{
    CExrCommand* command = commandAt(index);
    if (!command)
        return automation::StatusBadArgument;
    // Both marks are written whatever the flag says: SetStartOfLoop(3, FALSE) also clears an end
    // mark on command 3.
    command->m_nLoopStart = start ? 1 : 0;
    command->m_nLoopEnd = end ? 1 : 0;
    return automation::StatusOk;
}

long CEasyExerciser::SetStartOfLoop(short index, BOOL flag)
{
    return setLoopMarks(index, flag != FALSE, false);
}

long CEasyExerciser::SetEndOfLoop(short index, BOOL flag)
{
    return setLoopMarks(index, false, flag != FALSE);
}

long CEasyExerciser::SetRepeatCommand(short index, BOOL flag)
{
    return setLoopMarks(index, flag != FALSE, flag != FALSE);
}

long CEasyExerciser::DeleteCommand(short index)
{
    // Looks the command up only to report a bad index instead of passing it to RemoveAt.
    if (!commandAt(index))
        return automation::StatusBadArgument;
    m_project.m_ExrCommandList.RemoveAt(index);
    return automation::StatusOk;
}

long CEasyExerciser::DeleteAllCommands()
{
    m_project.m_ExrCommandList.RemoveAll();
    return automation::StatusOk;
}

short CEasyExerciser::GetNumberOfCommands() const
{
    return static_cast<short>(m_project.m_ExrCommandList.GetCount());
}

long CEasyExerciser::SetStartExerciserWith(short value)
{
    // The step through unsigned short prevents sign extension: -1 is stored as 0x0000FFFF, not as
    // 0xFFFFFFFF.
    m_project.m_ExrCommandList.SetStartMode(static_cast<DWORD>(static_cast<unsigned short>(value)));
    return automation::StatusOk;
}

long CEasyExerciser::AddCommand(short kind, short device, const automation::SValue& p1, const automation::SValue& p2, const automation::SValue& p3)
{
    const automation::SValue params[3] = {p1, p2, p3};
    // Position -1 stands for appending; place acts on it.
    return addScanned(-1, kind, device, params);
}

long CEasyExerciser::InsertCommand(short position, short kind, short device, const automation::SValue& p1, const automation::SValue& p2,
                                   const automation::SValue& p3)
{
    // A position equal to the count is refused, so inserting works only in front of an existing
    // command: with four commands 0 to 3 pass, and an empty list takes none. Appending is left to
    // AddCommand.
    if (position < 0 || position >= m_project.m_ExrCommandList.GetCount())
        return automation::StatusBadArgument;
    const automation::SValue params[3] = {p1, p2, p3};
    return addScanned(position, kind, device, params);
}

long CEasyExerciser::AddUserDefineCommand(short speed, short address, short endpoint, short endpointType, short kind,
                                          const automation::SValue& p1, const automation::SValue& p2, const automation::SValue& p3)
{
    const automation::SValue params[3] = {p1, p2, p3};
    return addUserDefined(-1, speed, address, endpoint, endpointType, kind, params);
}

long CEasyExerciser::InsertUserDefineCommand(short position, short speed, short address, short endpoint,
                                             short endpointType, short kind, const automation::SValue& p1, const automation::SValue& p2,
                                             const automation::SValue& p3)
{
    // The same limits as in InsertCommand; without them a negative position would reach place and
    // append.
    if (position < 0 || position >= m_project.m_ExrCommandList.GetCount())
        return automation::StatusBadArgument;
    const automation::SValue params[3] = {p1, p2, p3};
    return addUserDefined(position, speed, address, endpoint, endpointType, kind, params);
}

long CEasyExerciser::addScanned(int position, short kind, short device, const automation::SValue* params)
{
    const automation::SExerciserKind* row = automation::exerciserKind(kind);
    if (!row || device < 0 || device >= GetFoundDevicesNo())
        return automation::StatusBadArgument;
    const CUSBDevScanner& scanner = m_project.m_DevScanner;
    // The tree is asked again by address, as m_found holds addresses and no pointers. An address
    // the tree no longer knows gives StatusNoDevice.
    const CUSBDev* found = scanner.FindDevice(m_found[static_cast<size_t>(device)]);
    if (!found)
        return automation::StatusNoDevice;
    CExrCommand command = automation::exerciserFreshCommand();
    command.m_nAddress = found->GetDeviceAddress();
    // Speeds, address and hub mark come from the scan, so the client only names the device. The
    // endpoint stays 0 unless readParameters sets one.
    command.m_nBusSpeed = scanner.GetBusSpeed();
    command.m_nDeviceSpeed = found->GetDeviceSpeed();
    command.m_nHub = found->IsHub() ? 1 : 0;
    // Checked before the parameters are read, so a hub request to another device reports
    // StatusNotHub even when its parameters are wrong too.
    if (row->hubRequest && !found->IsHub())
        return automation::StatusNotHub;
    command.m_nRequest = row->request;
    if (const long refused = readParameters(*row, command, params, device, false))
        return refused;
    return place(position, command);
}

long CEasyExerciser::addUserDefined(int position, short speed, short address, short endpoint, short endpointType,
                                    short kind, const automation::SValue* params)
{
    const automation::SExerciserKind* row = automation::exerciserKind(kind);
    // An address has 7 bits, an endpoint number 4 and a transfer type 2, which gives the limits
    // 127, 15 and 3. The checks also make the casts to BYTE below lossless.
    if (!row || speed < 0 || speed > 2 || address < 0 || address > 127 || endpoint < 0 || endpoint > 15 ||
        endpointType < 0 || endpointType > 3)
        return automation::StatusBadArgument;
    CExrCommand command = automation::exerciserFreshCommand();
    // With no scanned device to go by, the bus speed is the one kept by the command list, which
    // applyScannedSpeed updates after a search.
    command.m_nBusSpeed = m_project.m_ExrCommandList.GetSpeed();
    command.m_nDeviceSpeed = static_cast<BYTE>(speed);
    command.m_nAddress = static_cast<BYTE>(address);
    command.m_nEndpoint = static_cast<BYTE>(endpoint);
    command.m_nEndpointType = static_cast<BYTE>(endpointType);
    // The address is not looked up, so whether it belongs to a hub is unknown here, and hub
    // requests are not refused.
    command.m_nHub = 0;
    command.m_nRequest = row->request;
    // Device -1 is no valid number. It is not used, because the endpoint branch returns early for
    // user-defined commands.
    if (const long refused = readParameters(*row, command, params, -1, true))
        return refused;
    return place(position, command);
}

long CEasyExerciser::readParameters(const automation::SExerciserKind& kind, CExrCommand& command, const automation::SValue* params,
                                    short device, bool userDefined) const
{
    using P = automation::EExerciserParams;
    // Each branch tests valid before value, since the number of a parameter of another type means
    // nothing. Parameters beyond those a kind needs are not looked at.
    const auto valid = [&](int i) { return automation::exerciserParameterValid(params[i]); };
    // Cuts the number to 16 bits and keeps the sign, so that negative parameters reach the range
    // checks as negative.
    const auto value = [&](int i) { return static_cast<int>(static_cast<std::int16_t>(params[i].number)); };
    switch (kind.params) {
    case P::None:
        return automation::StatusOk;
    case P::DescriptorType: {
        // Only the device descriptor (1) and the configuration descriptor (2) can be asked for.
        if (!valid(0) || (value(0) != 1 && value(0) != 2))
            return automation::StatusBadArgument;
        command.m_nDescriptorType = static_cast<BYTE>(value(0));
        if (value(0) == 1) {
            // Three packets hold the 18 bytes of a device descriptor even at the smallest control
            // packet size of 8: 8 + 8 + 2.
            command.m_nPacketCount = 3;
            return automation::StatusOk;
        }
        // The configuration's whole descriptor set, read in packets of the
        // device's control endpoint. A device the scan does not hold has no
        // length to read, also when the command is addressed by hand.
        exrpage::SDeviceChain chain;
        // Only a missing device or configuration is refused. Other faults in the chain do not
        // matter here, as nothing below the configuration is read.
        if (exrpage::FindChain(m_project.m_DevScanner, command.m_nAddress, chain) == exrpage::EChainFault::Device ||
            !chain.configuration)
            return automation::StatusNoDevice;
        const int packet = chain.device->GetDeviceDescriptor()->GetMaxPacketSize0();
        // Whole packets plus one: 41 bytes at 8 give 5 + 1 = 6, and 32 bytes at 8 give 4 + 1 = 5.
        // A packet size of 0 gives 0 packets and avoids the division by zero.
        command.m_nPacketCount = static_cast<short>(packet ? chain.configuration->GetTotalLength() / packet + 1 : 0);
        return automation::StatusOk;
    }
    case P::NewAddress:
        if (!valid(0) || value(0) < 0 || value(0) > 127)
            return automation::StatusBadArgument;
        command.m_nNewAddress = static_cast<BYTE>(value(0));
        return automation::StatusOk;
    case P::Configuration:
        if (!valid(0))
            return automation::StatusBadArgument;
        // Any 16-bit value is taken; a negative one is stored as its unsigned pattern, -1 as
        // 0xFFFF.
        command.m_nConfiguration = static_cast<WORD>(value(0));
        return automation::StatusOk;
    case P::HubFeature:
        if (!valid(0) || value(0) < 0 || value(0) > 1)
            return automation::StatusBadArgument;
        command.m_nSelector = static_cast<WORD>(value(0));
        return automation::StatusOk;
    case P::PortFeature:
        // The only kind that needs two parameters: the first is the feature selector, the second
        // the port. Both are checked before either is stored.
        if (!valid(0) || !valid(1) || value(0) < 0 || value(0) > automation::kExerciserMaxPortFeature || value(1) < 0 ||
            value(1) > automation::kExerciserMaxPort)
            return automation::StatusBadArgument;
        command.m_nSelector = static_cast<WORD>(value(0));
        command.m_nPort = static_cast<BYTE>(value(1));
        return automation::StatusOk;
    case P::Endpoint: {
        // A user-defined command must also hand in a valid first parameter, although its value is
        // then not used.
        if (!valid(0))
            return automation::StatusBadArgument;
        // The endpoint and its type were already set from the explicit arguments in
        // addUserDefined.
        if (userDefined)
            return automation::StatusOk;
        const CUSBDesEP* endpoint = nullptr;
        // The parameter is the position of the endpoint in the device's alternate setting, not the
        // endpoint number. The number is read from the record found there.
        if (const long refused = endpointOf(device, static_cast<short>(value(0)), endpoint))
            return refused;
        // The low four bits are the endpoint number and bit 7 is the direction, which is dropped:
        // 0x81 becomes 1.
        command.m_nEndpoint = static_cast<BYTE>(endpoint->GetEndpointAddress() & 0x0F);
        command.m_nEndpointType = static_cast<BYTE>(endpoint->GetTransferType());
        return automation::StatusOk;
    }
    }
    // Reached only when a row's parameter kind has no case above.
    return automation::StatusBadArgument;
}

long CEasyExerciser::place(int position, const CExrCommand& command)
{
    CExrCommandList& list = m_project.m_ExrCommandList;
    // A negative position appends. The list may refuse the command itself, which is reported apart
    // from a bad argument.
    const BOOL placed = position < 0 ? list.Add(&command) : list.InsertAt(position, &command);
    return placed ? automation::StatusOk : automation::StatusCommandRefused;
}

// --- the found devices ------------------------------------------------------------------

short CEasyExerciser::GetFoundDevicesNo() const
{
    return static_cast<short>(m_found.size());
}

long CEasyExerciser::chainOf(short device, exrpage::SDeviceChain& chain) const
{
    if (device < 0 || device >= GetFoundDevicesNo())
        return automation::StatusBadArgument;
    // Every fault counts here, unlike in readParameters: callers use chain.alternate without
    // testing it and rely on a chain without fault.
    const exrpage::EChainFault fault =
        exrpage::FindChain(m_project.m_DevScanner, m_found[static_cast<size_t>(device)], chain);
    return fault == exrpage::EChainFault::None ? automation::StatusOk : automation::StatusNoDevice;
}

long CEasyExerciser::endpointOf(short device, short endpoint, const CUSBDesEP*& record) const
{
    exrpage::SDeviceChain chain;
    if (const long refused = chainOf(device, chain))
        return refused;
    if (endpoint < 0 || endpoint >= chain.alternate->GetNumEndpoints())
        return automation::StatusBadArgument;
    // The count comes from the descriptor, so a position below it can still have no record; that
    // gives StatusNoDevice.
    record = chain.alternate->GetEndpoint(endpoint);
    return record ? automation::StatusOk : automation::StatusNoDevice;
}

long CEasyExerciser::GetDeviceEndPointsNo(short device, short& count)
{
    // Set before the checks, so that a refused call does not leave the caller's old value in
    // place. The other queries below do the same.
    count = 0;
    exrpage::SDeviceChain chain;
    if (const long refused = chainOf(device, chain))
        return refused;
    count = chain.alternate->GetNumEndpoints();
    return automation::StatusOk;
}

long CEasyExerciser::GetEndPointType(short device, short endpoint, short& type)
{
    // The failure value is -1 because 0 is a real type, the control endpoint.
    type = -1;
    const CUSBDesEP* record = nullptr;
    if (const long refused = endpointOf(device, endpoint, record))
        return refused;
    type = static_cast<short>(record->GetTransferType());
    return automation::StatusOk;
}

long CEasyExerciser::GetEndPointDirection(short device, short endpoint, short& direction)
{
    // 0 means no direction known; a found endpoint gives 1 or 2.
    direction = 0;
    const CUSBDesEP* record = nullptr;
    if (const long refused = endpointOf(device, endpoint, record))
        return refused;
    // Bit 7 of the endpoint address is set for IN: 0x81 gives 1, 0x02 gives 2.
    direction = (record->GetEndpointAddress() & 0x80) ? 1 : 2;
    return automation::StatusOk;
}

long CEasyExerciser::GetEndPointNo(short device, short endpoint, short& number)
{
    // -1 on failure, as 0 could be taken for endpoint 0.
    number = -1;
    const CUSBDesEP* record = nullptr;
    if (const long refused = endpointOf(device, endpoint, record))
        return refused;
    number = static_cast<short>(record->GetEndpointAddress() & 0x0F);
    return automation::StatusOk;
}

long CEasyExerciser::IsDeviceHub(short device, BOOL& hub)
{
    hub = FALSE;
    if (device < 0 || device >= GetFoundDevicesNo())
        return automation::StatusBadArgument;
    // Needs only the device itself, so it also answers for a device whose configuration chain has
    // a fault.
    const CUSBDev* found = m_project.m_DevScanner.FindDevice(m_found[static_cast<size_t>(device)]);
    if (!found)
        return automation::StatusNoDevice;
    hub = found->IsHub();
    return automation::StatusOk;
}

// --- the search -------------------------------------------------------------------------

void CEasyExerciser::applyScannedSpeed()
{
    const BYTE speed = m_project.m_DevScanner.GetBusSpeed();
    m_project.m_ExrCommandList.SetSpeed(speed);
    // The start mode is replaced only if the rules for this board and speed prescribe one;
    // otherwise the client's choice from SetStartExerciserWith stays.
    const exrpage::SScannedStart start = exrpage::StartAfterScan(m_host.GetBoardType(), speed);
    if (start.ruled)
        m_project.m_ExrCommandList.SetStartMode(start.mode);
}

long CEasyExerciser::FindDevice()
{
    // Clears an older failure first, so that HasHeaderFailure after the search speaks of this
    // search alone.
    m_host.ClearHeaderFailure();
    CAnalyzerHardware& hardware = m_host.GetAnalyzerHardware();
    // Refused before anything is searched; the devices found earlier stay on offer.
    if (!hardware.IsHardwarePresent() || hardware.IsSimulationMode())
        return automation::StatusNoHardware;
    // Made at the first search and kept for later ones. The destructor takes a non-null m_scanHost
    // as the sign that the scanner may still point at it.
    if (!m_scanHost)
        m_scanHost = m_host.MakeDeviceScanHost();
    if (!m_scanHost)
        return automation::StatusScanFailed;
    CUSBDevScanner& scanner = m_project.m_DevScanner;
    scanner.SetScanHost(m_scanHost.get());

    // As the exerciser page searches: the project's speed, probed on the
    // bus unless it is high speed; the devices, then their configurations.
    // The board is told a search runs for as long as it does.
    hardware.SetExerciserScanBit();
    // For speeds 1 to 3 the probe has to succeed, or the search goes on with speed 1. Other values
    // skip the probe.
    BYTE speed = m_project.GetAnalyzerSpeed();
    if (speed >= 1 && speed <= 3 && !scanner.RunRequests(speed))
        speed = 1;
    // Scan runs only if FindDevices succeeded. The result is kept and not acted on yet, because
    // the scan bit set above must be cleared on failure too; a return between the two calls would
    // leave it set.
    const bool searched = scanner.FindDevices(speed) && scanner.Scan();
    hardware.ClearExerciserScanBit();

    // Runs before the result is judged, so the command list also takes over the scanner's bus
    // speed after a failed search.
    applyScannedSpeed();
    // A failed search leaves a tree that may name devices the board no
    // longer answers for: no device of it is offered.
    if (!searched || m_host.HasHeaderFailure()) {
        // Only the numbered list is emptied, the tree stays. With no device numbers left,
        // addScanned and the endpoint queries refuse every device.
        m_found.clear();
        return automation::StatusScanFailed;
    }
    RefillFoundDevices();
    return automation::StatusOk;
}

// --- the texts of a command -------------------------------------------------------------

long CEasyExerciser::GetCommandProperties(short index, std::array<std::string, 6>& texts) const
{
    // The six texts are, in order, loop state, device, endpoint, request, feature selector and
    // value. A refused index leaves the caller's array untouched.
    const CExrCommand* command = commandAt(index);
    if (!command)
        return automation::StatusBadArgument;
    using namespace exrpage;
    const int loop = LoopStateOf(*command);
    texts[0] = loop == LoopNone ? "" : LoopText(loop);

    // An address the scan does not know is shown as user-defined. The address follows in
    // hexadecimal: 18 reads "(12)".
    const CUSBDev* device = m_project.m_DevScanner.FindDevice(command->m_nAddress);
    texts[1] = ((device ? DeviceText(*device) : CString(kUserDefined)) +
                FormatString(" (%02x)", static_cast<unsigned>(command->m_nAddress)))
                   .str();

    // NameOf gives null for a type it does not name; the parentheses then stay empty, as in "02
    // ()".
    const char* type = NameOf(EndpointTypes(), command->m_nEndpointType);
    texts[2] = FormatString("%02x (%s)", static_cast<unsigned>(command->m_nEndpoint), type ? type : "").str();

    const int request = command->m_nRequest;
    // The vocabularies are tried in turn: data transfers, standard requests and, only for a
    // command marked as sent to a hub, hub requests. The first name found is used.
    const char* name = NameOf(DataTransfers(), request);
    if (!name)
        name = NameOf(StandardRequests(), request);
    if (!name && command->m_nHub)
        name = NameOf(HubRequests(), request);
    texts[3] = name ? name : "Invalid Command";
    if (request == 0x8006 || request == 0xA006)
        if (const char* descriptor = NameOf(DescriptorTypes(), command->m_nDescriptorType))
            texts[3] += std::string("  ") + descriptor;

    // Cleared first, as the text stays empty for other requests and for a selector without a name.
    // Clearing and setting a port feature each have a selector list of their own.
    texts[4].clear();
    if (request == 0x2301 || request == 0x2303) {
        const Vocabulary& selectors = request == 0x2301 ? ClearPortSelectors() : SetPortSelectors();
        if (const char* selector = NameOf(selectors, command->m_nSelector))
            texts[4] = selector;
    }

    switch (request) {
    case 0x0005:
        texts[5] = FormatString("  Addr. = %02x", static_cast<unsigned>(command->m_nNewAddress)).str();
        break;
    case 0x0009:
        // Shows the low byte only: a stored 0x0103 reads "03".
        texts[5] = FormatString("  Cfg. Val. = %02x", static_cast<unsigned>(command->m_nConfiguration & 0xFF)).str();
        break;
    case 0x2301:
    case 0x2303:
        // One hexadecimal digit is enough, as readParameters takes ports 0 to 9 only.
        texts[5] = FormatString("  Port  %x", static_cast<unsigned>(command->m_nPort & 0x0F)).str();
        break;
    default:
        // Empties the text, so that an array used for an earlier command does not keep its old
        // value.
        texts[5].clear();
        break;
    }
    return automation::StatusOk;
}
