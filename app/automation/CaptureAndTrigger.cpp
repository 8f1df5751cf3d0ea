/*
 * Lets an automation client set and read the trigger, the three data captures, the exclusions and
 * the timing patterns of a capture project. A call arrives at a row of the method table, whose
 * lambda unpacks the argument list, calls the matching member function and packs the results in
 * the order of the row's out signature. The member functions keep their settings in m_project and
 * translate between the client's small indices and the codes stored there. A setter with a status
 * checks its arguments before it writes, so a call answered with 14 leaves the project as it was.
 */
#include "app/automation/CaptureAndTrigger.h"

#include "app/automation/AutomationCodes.h"
#include "app/model/DataBlockList.h"
#include "app/projects/CaptureVocabulary.h"
#include "app/projects/capture/AnalCapSettings.h"
#include "common/ConvertBases.h"

#include <algorithm>
#include <cctype>
#include <iterator>

using namespace automation;

namespace {

// A USB device address has 7 bits and an endpoint number 4, and a pattern gives one character to
// each bit.
constexpr size_t kAddressPositions = 7;
constexpr size_t kEndpointPositions = 4;
// Timing patterns 0 to 2 need eight characters, those from 3 on need four.
constexpr size_t kFullSpeedTimingPositions = 8;
constexpr size_t kHighSpeedTimingPositions = 4;
// Serves twice: findBlock returns it for no match, and the project stores it while the trigger
// compares a typed pattern instead of a data block.
constexpr int kNoDataBlock = -1;

// The trigger's data packet kinds in client order, by the PID the project
// stores (16: any data packet).
constexpr int kPacketCodes[] = {16, 3, 11, 7, 15};

// Index 0 is the trigger's address and endpoint, 1 to 3 the captures'.
constexpr size_t kTriggerFields = 0;

// The cast is unchecked, so a row of this table may only be called with an object whose Class() is
// this class's row.
CCaptureAndTrigger& self(CAutomationObject& object)
{
    return static_cast<CCaptureAndTrigger&>(object);
}

ValueList status(long code)
{
    // A long has 64 bits on 64-bit Linux, while the 'i' of the out signature carries 32.
    return {SValue::Long(static_cast<std::int32_t>(code))};
}

ValueList flag(BOOL value)
{
    return {SValue::Bool(value != FALSE)};
}

ValueList text(const std::string& value)
{
    return {SValue::String(value)};
}

// There is no bounds check here: the list must already match the row's in signature, so that a[i]
// exists and holds a number.
short shortArgument(const ValueList& a, size_t i = 0)
{
    return static_cast<short>(a[i].number);
}

BOOL boolArgument(const ValueList& a, size_t i = 0)
{
    return a[i].number ? TRUE : FALSE;
}

SMethod setCapture(const char* name, int capture)
{
    // The capture number is bound into the lambda, so three rows share one member function:
    // SetDataCapture2 with (kind, address, endpoint) becomes SetDataCapture(2, kind, address,
    // endpoint).
    return {name, "nss", "i", [capture](CAutomationObject& o, const ValueList& a) {
                return status(self(o).SetDataCapture(capture, shortArgument(a), a[1].text, a[2].text));
            }};
}

SMethod getCapture(const char* name, int capture)
{
    // The three by-reference outputs become three results, in the order "nss" promises.
    return {name, "", "nss", [capture](CAutomationObject& o, const ValueList&) {
                short kind = 0;
                std::string address, endpoint;
                self(o).GetDataCapture(capture, kind, address, endpoint);
                return ValueList{SValue::Short(kind), SValue::String(address), SValue::String(endpoint)};
            }};
}

// A flag's setter and reader.
template <void (CCaptureAndTrigger::*Set)(BOOL)>
SMethod setFlag(const char* name)
{
    // The member function is a template parameter, so the lambda needs no capture; the empty list
    // matches the empty out signature.
    return {name, "b", "", [](CAutomationObject& o, const ValueList& a) {
                (self(o).*Set)(boolArgument(a));
                return ValueList{};
            }};
}

template <BOOL (CCaptureAndTrigger::*Get)() const>
SMethod getFlag(const char* name)
{
    return {name, "", "b", [](CAutomationObject& o, const ValueList&) { return flag((self(o).*Get)()); }};
}

// The methods in dispatch order.
const std::vector<SMethod>& captureAndTriggerMethods()
{
    using C = CCaptureAndTrigger;
    // Row order is the dispatch order, so a new row must not shift the existing ones. Each in
    // signature must agree with the positions its lambda reads from the list.
    static const std::vector<SMethod> methods = {
        {"SetTriggerType", "n", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).SetTriggerType(shortArgument(a))); }},
        setFlag<&C::SetManualTrig>("SetManualTrig"),
        getFlag<&C::IsManualTrigSet>("IsManualTrigSet"),
        {"GetTriggerType", "", "n",
         [](CAutomationObject& o, const ValueList&) { return ValueList{SValue::Short(self(o).GetTriggerType())}; }},
        {"SetTiggerDeviceAddress", "s", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).SetTiggerDeviceAddress(a[0].text)); }},
        {"GetTriggerDeviceAddress", "", "s",
         [](CAutomationObject& o, const ValueList&) { return text(self(o).GetTriggerDeviceAddress()); }},
        {"SetTriggerEndPoint", "s", "i",
         [](CAutomationObject& o, const ValueList& a) { return status(self(o).SetTriggerEndPoint(a[0].text)); }},
        {"GetTriggerEndPoint", "", "s",
         [](CAutomationObject& o, const ValueList&) { return text(self(o).GetTriggerEndPoint()); }},
        {"SetTriggerDataPacket", "nsb", "i",
         [](CAutomationObject& o, const ValueList& a) {
             // The BOOL is the third argument, hence the explicit index 2; shortArgument takes the
             // first by default.
             return status(self(o).SetTriggerDataPacket(shortArgument(a), a[1].text, boolArgument(a, 2)));
         }},
        {"GetTriggerDataPacket", "", "nsb",
         [](CAutomationObject& o, const ValueList&) {
             short kind = 0;
             std::string data;
             BOOL useDataBlock = FALSE;
             self(o).GetTriggerDataPacket(kind, data, useDataBlock);
             return ValueList{SValue::Short(kind), SValue::String(data), SValue::Bool(useDataBlock != FALSE)};
         }},
        setCapture("SetDataCapture1", 1),
        setCapture("SetDataCapture2", 2),
        setCapture("SetDataCapture3", 3),
        getCapture("GetDataCapture1", 1),
        getCapture("GetDataCapture2", 2),
        getCapture("GetDataCapture3", 3),
        setFlag<&C::ExcludeNAKedTransactions>("ExcludeNAKedTransactions"),
        getFlag<&C::IsNAKedTransactionsExcluded>("IsNAKedTransactionsExcluded"),
        setFlag<&C::ExcludeNYETedTransactions>("ExcludeNYETedTransactions"),
        getFlag<&C::IsNYETedTransactionsExcluded>("IsNYETedTransactionsExcluded"),
        setFlag<&C::ExcludeKeepAliveEvents>("ExcludeKeepAliveEvents"),
        getFlag<&C::IsKeepAliveEventsExcluded>("IsKeepAliveEventsExcluded"),
        setFlag<&C::ExcludeSOFPackets>("ExcludeSOFPackets"),
        getFlag<&C::IsSOFPacketsExcluded>("IsSOFPacketsExcluded"),
        {"SetTimingPattern", "ns", "i",
         [](CAutomationObject& o, const ValueList& a) {
             return status(self(o).SetTimingPattern(shortArgument(a), a[1].text));
         }},
        {"GetTimingPattern", "n", "s",
         [](CAutomationObject& o, const ValueList& a) { return text(self(o).GetTimingPattern(shortArgument(a))); }},
    };
    return methods;
}

// The row index of a code in a vocabulary table; 0 for a code no row holds.
template <typename Row, size_t N>
short indexOfCode(const Row (&rows)[N], int code)
{
    // Turns a stored code back into the index a client would have passed to the setter, the
    // reverse of rows[index].code.
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].code == code)
            return static_cast<short>(i);
    }
    return 0;
}

std::string upper(std::string s)
{
    // Taking the character as unsigned char matters: toupper is undefined for the negative values
    // a plain char can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The first block whose upper-cased name is the upper-cased name given.
int findBlock(const CDataBlockList& blocks, const std::string& name)
{
    // Only the block's name is upper-cased here, so the caller must pass a name that is
    // upper-cased already or nothing with letters will match.
    for (int i = 0; i < blocks.GetSize(); ++i) {
        if (upper(blocks.GetBlockName(i).c_str()) == name)
            return i;
    }
    return kNoDataBlock;
}

} // namespace

bool automation::IsBitPattern(const std::string& text, size_t positions)
{
    // The length must match exactly, with no padding or trimming: for 7 positions "0000X01"
    // passes, while "101" and "0000 01" fail.
    return text.size() == positions && std::all_of(text.begin(), text.end(), [](char c) {
               return c == '0' || c == '1' || c == 'X' || c == 'x';
           });
}

bool automation::IsHexPattern(const std::string& text)
{
    // Empty text passes, since all_of holds for an empty range, and the number of digits is not
    // limited.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == 'X' || c == 'x';
    });
}

CCaptureAndTrigger::CCaptureAndTrigger(CAnalCapSettings& project) : m_project(project) {}

const SClass& CCaptureAndTrigger::ClassRow()
{
    // Only a root object makes one: it needs the root's project.
    static const SClass row = {kProgId, "org.ostrelva.Automation.CaptureAndTrigger", &captureAndTriggerMethods,
                               nullptr, "GetCaptureAndTrigger of a \"USB.UsbEasyDataCapturePrj\" object"};
    return row;
}

const SClass& CCaptureAndTrigger::Class() const
{
    return ClassRow();
}

long CCaptureAndTrigger::SetTriggerType(short index)
{
    // The upper bound comes from the table itself, so a row added to kTriggerRows becomes
    // selectable without a change here.
    if (index < 0 || index >= static_cast<short>(std::size(capturevocab::kTriggerRows)))
        return StatusBadArgument;
    m_project.m_nTriggerType = capturevocab::kTriggerRows[index].code;
    return StatusOk;
}

short CCaptureAndTrigger::GetTriggerType() const
{
    // A stored code that is in no row reads as 0, the same answer as for the first row.
    return indexOfCode(capturevocab::kTriggerRows, m_project.m_nTriggerType);
}

void CCaptureAndTrigger::SetManualTrig(BOOL manual)
{
    // The project holds the flag as a number; any non-zero BOOL is stored as 1.
    m_project.m_bManualTrig = manual ? 1 : 0;
}

BOOL CCaptureAndTrigger::IsManualTrigSet() const
{
    return m_project.m_bManualTrig != 0 ? TRUE : FALSE;
}

long CCaptureAndTrigger::SetTiggerDeviceAddress(const std::string& address)
{
    // Address 5 is written "0000101", the highest bit first and with its leading zeros; a shorter
    // form is refused.
    if (!IsBitPattern(address, kAddressPositions))
        return StatusBadArgument;
    m_project.m_strAddress[kTriggerFields] = address.c_str();
    return StatusOk;
}

std::string CCaptureAndTrigger::GetTriggerDeviceAddress() const
{
    return m_project.m_strAddress[kTriggerFields].c_str();
}

long CCaptureAndTrigger::SetTriggerEndPoint(const std::string& endpoint)
{
    // Four characters are needed even for small numbers: endpoint 1 is "0001".
    if (!IsBitPattern(endpoint, kEndpointPositions))
        return StatusBadArgument;
    m_project.m_strEndpoint[kTriggerFields] = endpoint.c_str();
    return StatusOk;
}

std::string CCaptureAndTrigger::GetTriggerEndPoint() const
{
    return m_project.m_strEndpoint[kTriggerFields].c_str();
}

long CCaptureAndTrigger::SetTriggerDataPacket(short kind, const std::string& data, BOOL useDataBlock)
{
    // The kind is checked ahead of both branches and stored after them, so a bad name or pattern
    // returns before the block, the pattern or the PID has changed.
    if (kind < 0 || kind >= static_cast<short>(std::size(kPacketCodes)))
        return StatusBadArgument;
    if (useDataBlock) {
        // The name as written first: the list's own names end in a bracket
        // ("DataBlock [2]") that the bracketed form would lose.
        const std::string written = upper(data);
        // A client may also write a name in brackets: "[Setup]" gives the bare form "SETUP". At
        // most one bracket is taken from each end, and each end is tested for emptiness on its own
        // because "[" alone is empty after the first step.
        std::string bare = written;
        if (!bare.empty() && bare.front() == '[')
            bare.erase(0, 1);
        if (!bare.empty() && bare.back() == ']')
            bare.pop_back();
        // The written form wins over the bare one: "DataBlock [2]" matches as "DATABLOCK [2]",
        // whereas its bare form would be "DATABLOCK [2". The list position is stored, not the
        // name.
        int found = findBlock(m_project.m_dataBlocks, written);
        if (found == kNoDataBlock)
            found = findBlock(m_project.m_dataBlocks, bare);
        if (found == kNoDataBlock)
            return StatusBadArgument;
        // The pattern stays as it was: the block stands for it.
        m_project.m_nTriggerDataBlock = found;
    } else {
        if (!IsHexPattern(data))
            return StatusBadArgument;
        // A lower-case x is a digit not compared as well.
        std::string hex = data;
        // Done before the conversion, so HexToBin sees only the capital form: "1x" goes in as
        // "1X".
        std::replace(hex.begin(), hex.end(), 'x', 'X');
        // Clearing the block makes the pattern count again; GetTriggerDataPacket looks at the
        // block first and would otherwise go on reporting it.
        m_project.m_nTriggerDataBlock = kNoDataBlock;
        m_project.m_strTriggerDataPattern = CConvertBases::HexToBin(CString(hex.c_str()), -1);
    }
    // Kind 2 stores 11, the PID of DATA1; kind 0 stores 16, which lies beyond the 4-bit PIDs and
    // so cannot clash with one.
    m_project.m_nTriggerDataPid = kPacketCodes[kind];
    return StatusOk;
}

void CCaptureAndTrigger::GetTriggerDataPacket(short& kind, std::string& data, BOOL& useDataBlock) const
{
    // Kind 0 is the default and the search starts at 1, so 16 and a value outside the table both
    // read as "any data packet".
    kind = 0;
    for (size_t i = 1; i < std::size(kPacketCodes); ++i) {
        if (kPacketCodes[i] == m_project.m_nTriggerDataPid)
            kind = static_cast<short>(i);
    }
    if (m_project.m_nTriggerDataBlock != kNoDataBlock) {
        useDataBlock = TRUE;
        // The name is looked up afresh from the stored position. If the list has no block there,
        // the name comes back empty while useDataBlock stays TRUE.
        const int block = m_project.m_nTriggerDataBlock;
        data = block >= 0 && block < m_project.m_dataBlocks.GetSize()
                   ? std::string(m_project.m_dataBlocks.GetBlockName(block).c_str())
                   : std::string();
    } else {
        useDataBlock = FALSE;
        // An empty pattern is answered directly, without going through BinToHex.
        data = m_project.m_strTriggerDataPattern.IsEmpty()
                   ? std::string()
                   : std::string(CConvertBases::BinToHex(m_project.m_strTriggerDataPattern).c_str());
    }
}

long CCaptureAndTrigger::SetDataCapture(int capture, short kind, const std::string& address,
                                        const std::string& endpoint)
{
    if (capture < 1 || capture > 3)
        return StatusBadArgument;
    // Capture 1 cannot be given kind 0, whereas captures 2 and 3 can.
    const short first = capture == 1 ? 1 : 0;
    if (kind < first || kind >= static_cast<short>(std::size(capturevocab::kFilterRows)))
        return StatusBadArgument;
    const int code = capturevocab::kFilterRows[kind].code;
    // Kinds of the class classHighOnly are accepted for capture 1 alone.
    if (capture != 1 && capturevocab::FilterSpeedClass(code) == capturevocab::classHighOnly)
        return StatusBadArgument;
    // Both patterns are checked whatever the kind, so a client must send well-formed ones even
    // with a kind that turns the capture off.
    if (!IsBitPattern(address, kAddressPositions) || !IsBitPattern(endpoint, kEndpointPositions))
        return StatusBadArgument;
    const size_t i = static_cast<size_t>(capture);
    // The arrays are offset against each other: type and on flag count from 0, while address and
    // endpoint keep slot 0 for the trigger. Capture 2 therefore uses m_nDataCaptureType[1] and
    // m_bDataCaptureOn[1], but m_strAddress[2] and m_strEndpoint[2].
    m_project.m_nDataCaptureType[i - 1] = code;
    // The translation reads a capture only while it is on: the first always
    // is, the later ones are while they capture something.
    m_project.m_bDataCaptureOn[i - 1] = capture == 1 || code != 0 ? 1 : 0;
    m_project.m_strAddress[i] = address.c_str();
    m_project.m_strEndpoint[i] = endpoint.c_str();
    return StatusOk;
}

void CCaptureAndTrigger::GetDataCapture(int capture, short& kind, std::string& address, std::string& endpoint) const
{
    // The outputs are reset first, so a capture number outside 1 to 3 yields kind 0 and two empty
    // strings rather than the caller's old values.
    kind = 0;
    address.clear();
    endpoint.clear();
    if (capture < 1 || capture > 3)
        return;
    const size_t i = static_cast<size_t>(capture);
    // The on flag is not consulted: type, address and endpoint are reported for a capture that is
    // off, too.
    kind = indexOfCode(capturevocab::kFilterRows, m_project.m_nDataCaptureType[i - 1]);
    address = m_project.m_strAddress[i].c_str();
    endpoint = m_project.m_strEndpoint[i].c_str();
}

void CCaptureAndTrigger::ExcludeNAKedTransactions(BOOL exclude)
{
    m_project.m_bExcludeNAK = exclude ? 1 : 0;
}

BOOL CCaptureAndTrigger::IsNAKedTransactionsExcluded() const
{
    // Any non-zero stored value reads as TRUE, not just the 1 the setter writes.
    return m_project.m_bExcludeNAK != 0 ? TRUE : FALSE;
}

void CCaptureAndTrigger::ExcludeNYETedTransactions(BOOL exclude)
{
    m_project.m_bExcludeNYET = exclude ? 1 : 0;
}

BOOL CCaptureAndTrigger::IsNYETedTransactionsExcluded() const
{
    return m_project.m_bExcludeNYET != 0 ? TRUE : FALSE;
}

void CCaptureAndTrigger::ExcludeKeepAliveEvents(BOOL exclude)
{
    m_project.m_bExcludeKeepAlive = exclude ? 1 : 0;
}

BOOL CCaptureAndTrigger::IsKeepAliveEventsExcluded() const
{
    return m_project.m_bExcludeKeepAlive != 0 ? TRUE : FALSE;
}

void CCaptureAndTrigger::ExcludeSOFPackets(BOOL exclude)
{
    m_project.m_bExcludeSOF = exclude ? 1 : 0;
}

BOOL CCaptureAndTrigger::IsSOFPacketsExcluded() const
{
    return m_project.m_bExcludeSOF != 0 ? TRUE : FALSE;
}

long CCaptureAndTrigger::SetTimingPattern(short index, const std::string& pattern)
{
    if (index < 0 || index >= kTimingPatterns)
        return StatusBadArgument;
    // One client index covers two arrays: 0 to 2 are the full-speed patterns, and from 3 on the
    // high-speed ones follow, so index 4 is m_highSpeedTimingPatterns[1] and takes four
    // characters.
    const bool fullSpeed = index < 3;
    if (!IsBitPattern(pattern, fullSpeed ? kFullSpeedTimingPositions : kHighSpeedTimingPositions))
        return StatusBadArgument;
    if (fullSpeed)
        m_project.m_timingPatterns[static_cast<size_t>(index)] = pattern.c_str();
    else
        m_project.m_highSpeedTimingPatterns[static_cast<size_t>(index - 3)] = pattern.c_str();
    return StatusOk;
}

std::string CCaptureAndTrigger::GetTimingPattern(short index) const
{
    // This method has no status result, so an index out of range is answered with an empty string.
    if (index < 0 || index >= kTimingPatterns)
        return {};
    // The split at 3 must stay the same as in SetTimingPattern, or a pattern would be read from
    // another slot than it was written to.
    if (index < 3)
        return m_project.m_timingPatterns[static_cast<size_t>(index)].c_str();
    return m_project.m_highSpeedTimingPatterns[static_cast<size_t>(index - 3)].c_str();
}
