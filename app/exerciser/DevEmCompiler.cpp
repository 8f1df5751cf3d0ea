/*
 * Translates a device model into the descriptor memory and registers of the emulation board and
 * starts the emulated device. SetSource supplies the models; Compile then checks them against the
 * board's areas, stops the device, clears the registers and writes the general tables. For each
 * model devicePass walks configurations, interfaces, settings and endpoints, and endpointVisit
 * fills one endpoint's map entries and slot registers. The passes share the masks and the endpoint
 * table, so Compile resets these before the first pass and writes the table after the last. The
 * OTG class adds control bits and a host program around the same Compile.
 */
#include "app/exerciser/DevEmCompiler.h"

#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/exerciser/ExrCompiler.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/PacketRamBuilder.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include <cstdio>
#include <cstdlib>

namespace {

// These select codes are passed as the group of a register access or as the target of a memory
// write.
constexpr BYTE kDescriptors = 36;
constexpr BYTE kRegisters = 37;
constexpr BYTE kOtg = 39;
constexpr BYTE kRunControl = 15;
constexpr DWORD kRegisterFileBytes = 0x8000;

// One value for all compiler objects. Compile sets it before its checks, so it tells the kind of
// the last model tried, even if that model was then refused.
int g_nEmulationKind = 0;

// The packet-recognition image re-typed for the advanced emulation: 0x80000
// records of 4 bytes (2 MiB), select code 36.
class CEmulationImage : public CPort1PacketRam
{
public:
    // The third argument is the power of two of the record count: 2 to the 19th is 0x80000 here,
    // and 2 to the 15th is 32768 in the table below.
    CEmulationImage() { SetGeometry(0x80000, 4, 19, "Device Emulation", 36); }
};

// Its first 32,768 records: the request-matching table.
class CMatchingTable : public CPort1PacketRam
{
public:
    CMatchingTable() { SetGeometry(32768, 4, 15, "Device Emulation", 36); }
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any other character counts as 0 and still takes up a digit's place, so separators in a
    // hexadecimal text are not skipped.
    return 0;
}

// A field table's rows as (size, value): column 2 the size, column 3 the
// value text ("0x..").
template <class Record>
std::vector<std::pair<int, DWORD>> FieldRows(const Record& record, int rows)
{
    std::vector<std::pair<int, DWORD>> fields;
    for (int row = 1; row <= rows; ++row) {
        // Rows are counted from 1. Base 0 lets strtoul read "0x12" as hexadecimal and "18" as
        // decimal, and text that starts with no number gives 0.
        const int size = static_cast<int>(std::strtoul(record.GetTableText(row, 2).c_str(), nullptr, 0));
        const DWORD value = static_cast<DWORD>(std::strtoul(record.GetTableText(row, 3).c_str(), nullptr, 0));
        fields.emplace_back(size, value);
    }
    return fields;
}

// A block's bit characters (most significant first) as hexadecimal text;
// any character but '1' counts 0.
CString BitsToHex(const CString& bits)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    const std::string& b = bits.str();
    // Works in whole groups of four, so "10100001" becomes "A1" and one to three bits left over at
    // the end are dropped.
    for (size_t i = 0; i + 4 <= b.size(); i += 4) {
        int v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v * 2 + (b[i + k] == '1' ? 1 : 0);
        hex.push_back(digits[v]);
    }
    return CString(hex.c_str());
}

// Turns the model's speed code round for the board: 0 (high) becomes 2, 1 (full) stays 1 and 2
// (low) becomes 0. Anything else gives 3, which validate keeps out of a compile by refusing speeds
// above 2.
int HardwareSpeedBits(int speedCode)
{
    switch (speedCode) {
    case 0: return 2;
    case 1: return 1;
    case 2: return 0;
    default: return 3;
    }
}

} // namespace

CDevEmCompiler::CDevEmCompiler(CAnalyzerHardware& hardware, IDevEmHost& host) : m_hardware(hardware), m_host(host) {}

// A null source is ignored and the earlier one stays in use. The models and the data block list
// are fetched once here, so a source that replaces them has to be set again before the next
// compile.
void CDevEmCompiler::SetSource(IDevEmSource* source)
{
    if (!source)
        return;
    m_pSource = source;
    m_pFirst = source->GetFirstModel();
    m_pSecond = source->GetSecondModel();
    m_pDataBlocks = source->GetDataBlocks();
}

int CDevEmCompiler::LastEmulationKind() { return g_nEmulationKind; }
BOOL CDevEmCompiler::IsAdvancedEmulationCompiled() { return g_nEmulationKind == 2; }

std::vector<BYTE> CDevEmCompiler::HexToBytes(const CString& text)
{
    std::string hex = text.str();
    // An odd number of digits is filled up at the front, so "123" gives the bytes 01 and 23. Empty
    // text gives no bytes. The size checks and the writes both use this function and therefore
    // agree on the length.
    if (hex.size() % 2)
        hex.insert(hex.begin(), '0');
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])));
    return bytes;
}

// --- board access --------------------------------------------------------------------------

BOOL CDevEmCompiler::write(BYTE group, DWORD address, BYTE value)
{
    // A missing interface counts as a failed write, so callers need to test only one result.
    CHwInterface* hw = m_hardware.GetInterface();
    return hw && hw->WriteRegister(group, address, value);
}

BOOL CDevEmCompiler::write16(BYTE group, DWORD address, DWORD value)
{
    // The low byte goes to the lower address: 0x1234 is written as 34, then 12. Bits above 16 are
    // dropped, and a failed first write leaves the second undone.
    return write(group, address, static_cast<BYTE>(value & 0xFF)) && write(group, address + 1, static_cast<BYTE>((value >> 8) & 0xFF));
}

BOOL CDevEmCompiler::writeBlock(BYTE group, DWORD address, const std::vector<BYTE>& bytes)
{
    CHwInterface* hw = m_hardware.GetInterface();
    return hw && hw->WriteRegisters(group, address, bytes.data(), static_cast<int>(bytes.size()));
}

BOOL CDevEmCompiler::writeRam(BYTE select, DWORD address, const std::vector<BYTE>& bytes, BOOL busy)
{
    CHwInterface* hw = m_hardware.GetInterface();
    // An empty vector may have a null data pointer, so a write of length 0 is given the address of
    // this byte instead.
    static const BYTE none = 0;
    return hw
        && hw->WriteRam(select, address, static_cast<DWORD>(bytes.size()), bytes.empty() ? &none : bytes.data(),
                        kProgressName, busy, "");
}

BOOL CDevEmCompiler::read(BYTE group, DWORD address, BYTE& value)
{
    CHwInterface* hw = m_hardware.GetInterface();
    return hw && hw->ReadRegister(group, address, value);
}

// Keeps the reason for the caller, shows it, and gives FALSE so that a check can refuse and return
// in one statement.
BOOL CDevEmCompiler::refuse(const CString& reason)
{
    m_strRefusal = reason;
    AfxMessageBox(reason.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// --- activation and status ------------------------------------------------------------------

BOOL CDevEmCompiler::setEmulationRunBit(BOOL on)
{
    // The register is read first and only bit 3 is changed, because the other run-control bits
    // must keep their values.
    BYTE value = 0;
    if (!read(kRunControl, 1, value))
        return FALSE;
    value = static_cast<BYTE>(on ? (value | 0x08) : (value & ~0x08));
    return write(kRunControl, 1, value);
}

BOOL CDevEmCompiler::ActivateDevice(BOOL on)
{
    if (m_hardware.IsSimulationMode())
        return TRUE;
    BYTE value = 0;
    if (!read(kRegisters, 0, value))
        return FALSE;
    // Bit 0 switches the device while the register's other bits are kept. The run bit is changed
    // last, and only if both register writes succeeded.
    value = static_cast<BYTE>(on ? (value | 1) : (value & ~1));
    if (!write(kRegisters, 0, value) || !write(kRegisters, 1, 0))
        return FALSE;
    return setEmulationRunBit(on);
}

BOOL CDevEmCompiler::IsDeviceActive()
{
    // In simulation or on a fixed-speed board no register is read, and the answer is always FALSE.
    // A failed read below gives FALSE too.
    if (m_hardware.IsSimulationMode() || m_host.IsFixedSpeedBoard())
        return FALSE;
    BYTE value = 0;
    if (!read(kRegisters, 0, value))
        return FALSE;
    return (value & 1) ? TRUE : FALSE;
}

int CDevEmCompiler::GetClockSettings(int& enable, int& choice, int& range) const
{
    DWORD storedChoice = 0;
    DWORD storedRange = 0;
    BYTE storedEnable = 0;
    m_hardware.GetStoredTriple(storedChoice, storedRange, storedEnable);
    enable = storedEnable;
    choice = static_cast<int>(storedChoice);
    // A stored range of 3 is reported as 0 and a larger one as 1, while 0 to 2 pass unchanged: 5
    // gives 1 and 2 gives 2.
    range = storedRange == 3 ? 0 : storedRange > 3 ? 1 : static_cast<int>(storedRange);
    return enable;
}

// --- refusal of what the board cannot hold ------------------------------------------------------

BOOL CDevEmCompiler::validate(const CUSBDev& model, int kind)
{
    if (model.GetDeviceSpeed() > 2)
        return refuse("The device model's speed (high and full speed in one model) has no area in the "
                      "descriptor memory: give each speed a model of its own.");
    CUSBDev& m = const_cast<CUSBDev&>(model);
    int endpoints = 0;
    // Slot 0 belongs to endpoint 0, so the other endpoints have one slot fewer than the board
    // holds for this kind.
    const int slots = (kind == 1 ? kOtgSlots : kSlots) - 1;
    const CUSBDesDev* device = m.GetDeviceDescriptor();
    for (int p = 0; p < device->GetConfigurationCount(); ++p) {
        const CUSBDesCfg* cfg = device->GetConfiguration(p);
        // The configuration value has two bits in the endpoint map's index and picks a 0x200-byte
        // area, so 4 would run into the neighbouring fields.
        if (cfg->GetConfigurationValue() > 3)
            return refuse(FormatString("Configuration %d has the value %d: the device emulation holds the "
                                       "values 0 to 3.",
                                       p + 1, cfg->GetConfigurationValue()));
        // Counts the bytes devicePass will write for this set: 9 for the configuration, 3 for the
        // OTG descriptor of kind 1, 9 for each alternate setting and 7 for each endpoint, plus any
        // class descriptors. One setting with two endpoints takes 9 + 9 + 14 = 32 bytes, or 35
        // with OTG.
        int setBytes = 9 + (kind == 1 ? 3 : 0)
            + (cfg->IsClassDescriptorEnabled() ? static_cast<int>(HexToBytes(cfg->GetClassDescriptorText()).size()) : 0);
        int configurationEndpoints = 0;
        for (int i = 0; i < cfg->GetInterfaceCount(); ++i) {
            const CUSBDesInt* itf = cfg->GetInterface(i);
            for (int a = 0; a < itf->GetAlternateCount(); ++a) {
                const CUSBDesAlt* alt = itf->GetAlternate(a);
                // endpointVisit makes map entries for interface numbers 0 and 1 only, so an
                // endpoint of any other interface could not be reached.
                if (alt->GetInterfaceNumber() > 1)
                    return refuse(FormatString("Configuration %d has interface number %d: the device emulation "
                                               "holds interfaces 0 and 1.",
                                               cfg->GetConfigurationValue(), alt->GetInterfaceNumber()));
                setBytes += 9 + (alt->IsClassDescriptorEnabled()
                                     ? static_cast<int>(HexToBytes(alt->GetClassDescriptorText()).size()) : 0);
                for (int e = 0; e < alt->GetEndpointCount(); ++e) {
                    const CUSBDesEP* ep = alt->GetEndpoint(e);
                    // The number has three bits in the map index, and 0 is reserved for the
                    // control endpoint, which the model keeps as a record of its own.
                    if (ep->GetNumber() > 7 || ep->GetNumber() == 0)
                        return refuse(FormatString("Endpoint %d of configuration %d: the device emulation holds "
                                                   "endpoints 1 to 7.",
                                                   ep->GetNumber(), cfg->GetConfigurationValue()));
                    setBytes += 7 + (ep->IsClassDescriptorEnabled()
                                         ? static_cast<int>(HexToBytes(ep->GetClassDescriptorText()).size()) : 0);
                    ++configurationEndpoints;
                }
            }
        }
        if (setBytes > kConfigurationArea)
            return refuse(FormatString("The descriptors of configuration %d take %d bytes: the device emulation "
                                       "holds %d.",
                                       cfg->GetConfigurationValue(), setBytes, kConfigurationArea));
        // Configuration 1 is visited twice (as value 0 too) on the same slots.
        endpoints = p == 0 ? configurationEndpoints : endpoints + configurationEndpoints;
    }
    // The sum runs over all configurations and alternate settings because each endpoint takes a
    // slot of its own: configurations with 3 and 4 endpoints need 7 slots.
    if (endpoints > slots)
        return refuse(FormatString("The device has %d endpoints besides endpoint 0: the device emulation holds %d.",
                                   endpoints, slots));
    return TRUE;
}

// --- the compile ------------------------------------------------------------------------------------

BOOL CDevEmCompiler::Compile(BOOL activate)
{
    m_strRefusal.Empty();
    if (!m_pSource || !m_pFirst)
        return FALSE;
    const int kind = static_cast<int>(m_pFirst->GetOtgDeviceType());
    g_nEmulationKind = kind;
    const int enable = m_pSource->GetClockEnable();
    const int choice = m_pSource->GetClockChoice();
    const int range = m_pSource->GetClockRange();
    // Without a board only the clock choice is stored. The compile then succeeds without checking
    // the model or writing anything.
    if (m_hardware.IsSimulationMode()) {
        m_hardware.SetStoredTriple(static_cast<DWORD>(choice), static_cast<DWORD>(range), static_cast<BYTE>(enable));
        return TRUE;
    }

    // What the board's areas cannot hold is refused before anything is written.
    for (int i = 0; i < 7; ++i) {
        const IDevEmSource::SString s = m_pSource->GetString(i);
        if (s.present && s.text.GetLength() > kMaxStringChars)
            return refuse(FormatString("String %d has %d characters: a string descriptor holds %d.", i + 1,
                                       s.text.GetLength(), kMaxStringChars));
    }
    for (int j = 0; j < 4; ++j) {
        const IDevEmSource::SIndependent d = m_pSource->GetIndependent(j);
        if (d.present && HexToBytes(d.hex).size() > static_cast<size_t>(kIndependentArea))
            return refuse(FormatString("Independent descriptor %d has %d bytes: its area holds %d.", j + 1,
                                       static_cast<int>(HexToBytes(d.hex).size()), kIndependentArea));
    }
    for (int i = 0; i < 8; ++i) {
        const IDevEmSource::SRequest r = m_pSource->GetRequest(i);
        // Only an enabled response is written further down, so the length of a disabled one does
        // not matter.
        if (r.present && r.responseEnabled && HexToBytes(r.hex).size() > static_cast<size_t>(kResponseArea))
            return refuse(FormatString("The response of request %d has %d bytes: its area holds %d.", i + 1,
                                       static_cast<int>(HexToBytes(r.hex).size()), kResponseArea));
    }
    if (!validate(*m_pFirst, kind) || (m_pSecond && !validate(*m_pSecond, kind)))
        return FALSE;

    m_host.LoadHardwareMode(m_pSource->GetAnalyzerSpeed(), 1);
    // The device is stopped while its tables are rewritten, and a failure before the final
    // activation returns with it still stopped.
    if (!ActivateDevice(FALSE))
        return FALSE;
    // Clears the register file so that slots and map entries of an earlier compile do not remain.
    // This has to come before the other writes to this memory, which it would wipe out.
    if (!writeRam(kRegisters, 0, std::vector<BYTE>(kRegisterFileBytes, 0), TRUE))
        return FALSE;
    // String descriptor 0, the language list: length 4, type 3 and the language code 0x0409 (US
    // English) with its low byte first.
    if (!writeRam(kDescriptors, 0x3000, {4, 3, 9, 4}))
        return FALSE;

    // Strings: one byte a character in the low half of each code unit.
    DWORD stringMask = 1;
    for (int i = 0; i < 7; ++i) {
        const IDevEmSource::SString s = m_pSource->GetString(i);
        if (!s.present)
            continue;
        const int n = s.text.GetLength();
        std::vector<BYTE> descriptor;
        // The length byte counts itself, the type byte and two bytes for each character: "AB"
        // gives 6, 3, 'A', 0, 'B', 0.
        descriptor.push_back(static_cast<BYTE>(2 * n + 2));
        descriptor.push_back(3);
        for (char c : s.text.str()) {
            descriptor.push_back(static_cast<BYTE>(c));
            descriptor.push_back(0);
        }
        // Each string has 0x200 bytes of its own from 0x3200 on, so the third one starts at
        // 0x3600.
        if (!writeRam(kDescriptors, 0x3200 + 0x200 * static_cast<DWORD>(i), descriptor))
            return FALSE;
        // Bit 0 stands for the language list and is always set, so string i has bit i + 1. A
        // string that is present but not enabled is written while its bit stays clear.
        if (s.enabled)
            stringMask |= 1u << (i + 1);
    }
    if (!write16(kRegisters, 0x0e, stringMask))
        return FALSE;

    DWORD independentMask = 0;
    BYTE independentLengths[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j) {
        const IDevEmSource::SIndependent d = m_pSource->GetIndependent(j);
        if (!d.present)
            continue;
        const std::vector<BYTE> bytes = HexToBytes(d.hex);
        if (!writeRam(kDescriptors, 0x100 * static_cast<DWORD>(j), bytes))
            return FALSE;
        independentLengths[j] = static_cast<BYTE>(bytes.size());
        // Bits 0 to 3 enable the four descriptors. The type without its two lowest bits goes in
        // from bit 4 on, in one field that all present descriptors are ORed into: type 0x21 gives
        // 0x80.
        independentMask |= (d.enabled ? 1u : 0u) << j;
        independentMask |= static_cast<DWORD>(d.type >> 2) << 4;
    }
    if (!write16(kRegisters, 0x10, independentMask))
        return FALSE;
    // All four lengths are written, with 0 for a descriptor that is not present.
    for (int j = 0; j < 4; ++j)
        if (!write(kRegisters, 0x12 + static_cast<DWORD>(j), independentLengths[j]))
            return FALSE;

    DWORD requestWords[2] = {0, 0};
    DWORD prefix = 0;
    for (int i = 0; i < 8; ++i) {
        const IDevEmSource::SRequest r = m_pSource->GetRequest(i);
        if (!r.present)
            continue;
        // Four bits describe a request: direction in bit 3, type in bits 1 and 2, response enabled
        // in bit 0. Direction 1, type 2 and a response give 13. Each word holds four requests, so
        // the one at index 5 takes bits 4 to 7 of the second word.
        const DWORD nibble = static_cast<DWORD>((r.direction & 1) << 3 | (r.type & 3) << 1 | (r.responseEnabled ? 1 : 0));
        requestWords[i / 4] |= nibble << (4 * (i % 4));
        // There is one prefix for all eight requests: the code without its three lowest bits, as
        // set by the last request present.
        prefix = r.code >> 3;
        if (r.responseEnabled && !writeRam(kDescriptors, 0x800 + 0x100 * static_cast<DWORD>(i), HexToBytes(r.hex)))
            return FALSE;
    }
    if (!write16(kRegisters, 0x16, prefix) || !write16(kRegisters, 0x18, requestWords[0])
        || !write16(kRegisters, 0x1a, requestWords[1]))
        return FALSE;

    // Presets the map entries of endpoint 0 to the value 1, which is slot 0 as endpointVisit
    // writes it. The block at 0x1000 covers direction 0 and the one at 0x1800 direction 1, because
    // the direction is bit 10 of the entry number and each entry takes two bytes.
    std::vector<BYTE> endpointZero(255, 0);
    for (size_t i = 0; i < endpointZero.size(); i += 2)
        endpointZero[i] = 1;
    if (!writeRam(kRegisters, 0x1800, endpointZero) || !writeRam(kRegisters, 0x1000, endpointZero))
        return FALSE;

    // The command image exists only for kind 2, and only when the source has a command list.
    if (kind == 2 && m_pSource->GetCommands() && !compileMatchingRam())
        return FALSE;

    // Both models add their bits to this table and to the two masks, so these are reset once here
    // and not in devicePass, where the second model would erase the first one's bits.
    m_endpointTable.assign(2048, 0);
    m_nConfigurationMask = 0;
    m_nInterfaceMask = 0;
    if (!devicePass(*m_pFirst, kind))
        return FALSE;
    if (m_pSecond && !devicePass(*m_pSecond, kind))
        return FALSE;
    // Written only now, when the passes over all models have put in their bits.
    if (!writeBlock(kRegisters, 0x400, m_endpointTable))
        return FALSE;

    // The external clock bit is written in either case, but the bus speed only when that clock is
    // enabled.
    m_hardware.SetExternalClockBit(enable ? TRUE : FALSE, 1);
    if (enable && !m_hardware.WriteBusSpeed(choice, range))
        return FALSE;
    m_hardware.SetStoredTriple(static_cast<DWORD>(choice), static_cast<DWORD>(range), static_cast<BYTE>(enable));

    // Activation comes after all tables are in place. With activate FALSE the device stays off,
    // and the caller starts it later.
    if (!ActivateDevice(activate) || !m_hardware.WriteRunControl())
        return FALSE;
    m_host.StartTimer(kStatusTimer, kStatusTimerMs);
    return TRUE;
}

BOOL CDevEmCompiler::writeFields(const std::vector<std::pair<int, DWORD>>& fields, DWORD& address)
{
    for (const auto& [size, value] : fields) {
        // Each value is written low byte first and the address moves on by its size, so the next
        // block follows without a gap. Size 2 and value 0x0200 at 0x1000 write 00 and 02 and leave
        // the address at 0x1002.
        std::vector<BYTE> bytes;
        for (int b = 0; b < size; ++b)
            bytes.push_back(static_cast<BYTE>((value >> (8 * b)) & 0xFF));
        if (!writeBlock(kDescriptors, address, bytes))
            return FALSE;
        address += static_cast<DWORD>(size);
    }
    return TRUE;
}

BOOL CDevEmCompiler::devicePass(CUSBDev& model, int kind)
{
    const int s = model.GetDeviceSpeed();
    const int b = HardwareSpeedBits(s);
    CUSBDesDev& device = *model.GetDeviceDescriptor();
    // Each model's endpoints take slots from 1: a second model must not go
    // on from the first one's count, past the board's slots.
    m_nSlotCounter = 0;
    // Slot 0's packet size. The three known speeds use fixed sizes here, and endpointVisit writes
    // the same register again whenever it reaches endpoint 0.
    const DWORD maxPacket0 = s == 0 ? 64 : s == 1 ? 16 : s == 2 ? 8 : device.GetMaxPacketSize0();
    if (!write16(kRegisters, 0x100, maxPacket0))
        return FALSE;
    const int mode = model.GetDeviceMode();
    // The speed code is in bits 0 and 1, or 3 there for a nonzero device type, and the mode starts
    // at bit 2. Kind 2 adds bit 4, and bit 5 for automatic toggling. Mode 1 at high speed gives 6,
    // and 0x16 for kind 2.
    DWORD flags = static_cast<DWORD>(mode << 2) | (model.GetDeviceType() ? 3u : static_cast<DWORD>(b));
    if (kind == 2)
        flags |= 0x10 | (m_pSource->GetAutoToggle() ? 0x20u : 0u);
    if (!write(kRegisters, 2, static_cast<BYTE>(flags)) || !write(kRegisters, 3, 0))
        return FALSE;
    // A nonzero mode starts the device with the model's address and a 1 in register 6. Mode 0 sets
    // both to 0.
    if (!write(kRegisters, 4, mode ? model.GetDeviceAddress() : 0) || !write(kRegisters, 5, 0)
        || !write(kRegisters, 6, mode ? 1 : 0) || !write(kRegisters, 7, 0))
        return FALSE;

    // Full and low speed share one descriptor area and high speed has another, so a full-speed and
    // a high-speed model can be held together.
    DWORD address = b <= 1 ? 0x1000 : b == 2 ? 0x1800 : 0;
    if (!writeFields(FieldRows(device, CUSBDesDev::kRows), address))
        return FALSE;
    if (kind == 1) {
        DWORD otgAddress = 0x9000;
        if (!writeFields(FieldRows(*model.GetOTGDescriptor(), CUSBDesOTG::kRows), otgAddress))
            return FALSE;
    }
    // writeFields has moved the address past the device descriptor, so the class descriptor
    // follows it directly.
    if (device.IsClassDescriptorEnabled() && !writeBlock(kDescriptors, address, HexToBytes(device.GetClassDescriptorText())))
        return FALSE;

    const int n = device.GetConfigurationCount();
    // Goes round once more than there are configurations: round 0 lays out the first one under the
    // value 0, and round p the p-th under its own value. Two configurations give three rounds, and
    // none gives no round at all.
    for (int p = 0; p <= n && n > 0; ++p) {
        CUSBDesCfg& r = *device.GetConfiguration(p == 0 ? 0 : p - 1);
        const int v = p == 0 ? 0 : r.GetConfigurationValue();
        // The first configuration is about to be visited again and must get the same slots as in
        // round 0. Later configurations count on from there.
        if (p == 1)
            m_nSlotCounter = 0;
        DWORD setAddress = 0;
        if (b <= 1) {
            setAddress = 0x2000 + 0x200 * static_cast<DWORD>(v);
            // Bits 0 to 3 mark configuration values at full or low speed, and bits 4 to 7 those at
            // high speed. Value 2 sets 0x04 or 0x40 and has its set at 0x2400 or 0x2C00.
            m_nConfigurationMask |= 1u << v;
        } else if (b == 2) {
            setAddress = 0x2800 + 0x200 * static_cast<DWORD>(v);
            m_nConfigurationMask |= 0x10u << v;
        }
        if (!writeFields(FieldRows(r, CUSBDesCfg::kRows), setAddress))
            return FALSE;
        // In the set of kind 1 the OTG descriptor stands directly after the configuration
        // descriptor. These are the 3 extra bytes that validate counts.
        if (kind == 1 && !writeFields(FieldRows(*model.GetOTGDescriptor(), CUSBDesOTG::kRows), setAddress))
            return FALSE;
        if (r.IsClassDescriptorEnabled()) {
            const std::vector<BYTE> cls = HexToBytes(r.GetClassDescriptorText());
            if (!writeBlock(kDescriptors, setAddress, cls))
                return FALSE;
            setAddress += static_cast<DWORD>(cls.size());
        }
        for (int i = 0; i < r.GetInterfaceCount(); ++i) {
            CUSBDesInt& itf = *r.GetInterface(i);
            if (itf.GetAlternateCount() == 0)
                continue;
            const int f = itf.GetAlternate(0)->GetInterfaceNumber();
            // Round 0 is left out because its value 0 would make the shift negative for interface
            // 0.
            if (v != 0)
                m_nInterfaceMask |= static_cast<DWORD>(b <= 1 ? 4 : b == 2 ? 0x40 : 0) << (v - 1 + f);
            for (int a = 0; a < itf.GetAlternateCount(); ++a) {
                CUSBDesAlt& alt = *itf.GetAlternate(a);
                if (!writeFields(FieldRows(alt, CUSBDesAlt::kRows), setAddress))
                    return FALSE;
                if (alt.IsClassDescriptorEnabled()) {
                    const std::vector<BYTE> cls = HexToBytes(alt.GetClassDescriptorText());
                    if (!writeBlock(kDescriptors, setAddress, cls))
                        return FALSE;
                    setAddress += static_cast<DWORD>(cls.size());
                }
                const int c0 = p == 0 ? 0 : r.GetConfigurationValue();
                for (int k = 0; k <= alt.GetEndpointCount(); ++k) {
                    // Endpoint 0 is not part of a setting: its record belongs to the model and is
                    // visited again for every alternate setting.
                    CUSBDesEP* record = k == 0 ? model.GetEndpointDescriptor() : alt.GetEndpoint(k - 1);
                    // This changes the model itself: its endpoint 0 record takes over the packet
                    // size of the device descriptor.
                    if (k == 0 && alt.GetEndpointCount() > 0)
                        record->SetMaxPacketSize(device.GetMaxPacketSize0());
                    // In round 0 only endpoint 0 is entered under the value 0. The other endpoints
                    // already use the configuration's own value there.
                    const int c = k == 0 ? c0 : r.GetConfigurationValue();
                    if (!endpointVisit(model, kind, *record, k, a, f, c, itf.GetAlternateCount(), false, setAddress))
                        return FALSE;
                    // A loop-back endpoint is visited a second time to map the opposite direction
                    // onto the same slot.
                    if (record->GetLoopBack() && !endpointVisit(model, kind, *record, k, a, f, c, itf.GetAlternateCount(), true, setAddress))
                        return FALSE;
                }
            }
        }
    }
    // The masks keep growing from model to model, so the second model's write contains the bits of
    // both.
    return write16(kRegisters, 0x0a, m_nConfigurationMask) && write16(kRegisters, 0x0c, m_nInterfaceMask);
}

// Enters one endpoint on the board. k is its place in the setting, with 0 for the control
// endpoint; a is the alternate setting, f the interface number and c the configuration value. The
// second visit of a loop-back endpoint changes only the direction used in the map.
BOOL CDevEmCompiler::endpointVisit(CUSBDev& model, int kind, CUSBDesEP& record, int k, int a, int f, int c,
                                   int alternates, bool secondVisit, DWORD& setAddress)
{
    const int speed = model.GetDeviceSpeed();
    const DWORD hs = speed == 0 ? 1 : 0;
    const int e = k == 0 ? 0 : record.GetNumber();
    const DWORD realIn = record.IsIn() ? 1 : 0;
    const DWORD d = secondVisit ? realIn ^ 1 : realIn;
    // The descriptor is written and a slot taken on the first visit only, so the second visit
    // neither repeats the descriptor in the set nor uses up another slot. Endpoint 0 has slot 0
    // and no descriptor here.
    if (k >= 1 && !secondVisit) {
        if (!writeFields(FieldRows(record, CUSBDesEP::kRows), setAddress))
            return FALSE;
        if (record.IsClassDescriptorEnabled()) {
            const std::vector<BYTE> cls = HexToBytes(record.GetClassDescriptorText());
            if (!writeBlock(kDescriptors, setAddress, cls))
                return FALSE;
            setAddress += static_cast<DWORD>(cls.size());
        }
        ++m_nSlotCounter;
    }
    const int slot = k == 0 ? 0 : m_nSlotCounter;
    // The slot number starts at bit 1 and bit 0 is set: slot 3 gives 7.
    const DWORD value = k == 0 ? 1 : (static_cast<DWORD>(slot) << 1) | 1;

    // Endpoint map: one entry for each alternate setting of the other interface.
    auto entry = [&](DWORD a0, DWORD a1, DWORD cfg, DWORD high, DWORD dir) {
        // The entry number has the settings of interfaces 0 and 1 in bits 0 to 3, then
        // configuration, high speed, endpoint and direction. Setting 1 of interface 0 with setting
        // 0 of interface 1, configuration 1, high speed, endpoint 2, IN gives 0x551 and so
        // register 0x1AA2.
        const DWORD n = a0 | (a1 << 2) | (cfg << 4) | (high << 6) | (static_cast<DWORD>(e) << 7) | (dir << 10);
        return write16(kRegisters, 0x1000 + 2 * n, value);
    };
    for (DWORD other = 0; other < 4; ++other) {
        if (f == 0 && !entry(static_cast<DWORD>(a), other, static_cast<DWORD>(c), hs, d))
            return FALSE;
        if (f == 1 && !entry(other, static_cast<DWORD>(a), static_cast<DWORD>(c), hs, d))
            return FALSE;
    }
    // Configuration value 0 gets one more entry with the speed and direction bits clear, whatever
    // the speed of the model.
    if (c == 0 && !entry(static_cast<DWORD>(a), 0, 0, 0, 0))
        return FALSE;

    // The index has the endpoint from bit 1, the IN bit at 4, the configuration from bit 5 and
    // high speed at bit 7. Endpoint 2 IN of configuration 1 at high speed gives 0xB4. The low half
    // of that byte takes the slot value.
    const DWORD index = (static_cast<DWORD>(e) << 1) | (realIn << 4) | (static_cast<DWORD>(c) << 5) | (hs << 7);
    m_endpointTable[index & 0xFF] |= static_cast<BYTE>(c == 0 ? 1 : value & 0x0F);
    if (alternates >= 2) {
        // With more than one setting the high half of a byte marks which settings exist, one bit
        // each: setting 1 sets 0x20. The byte is found by interface number in place of the
        // endpoint, and ORing leaves its low half as it is.
        const DWORD alternateIndex = (static_cast<DWORD>(f) << 1) | (static_cast<DWORD>(c) << 5) | (hs << 7);
        m_endpointTable[alternateIndex & 0xFF] |= static_cast<BYTE>((1u << a) << 4);
    }

    // Slot registers.
    const DWORD o = 2 * static_cast<DWORD>(slot);
    IDevEmCommands* commands = kind == 2 ? m_pSource->GetCommands() : nullptr;
    const DWORD active = commands ? commands->GetActiveCommandMask() : 0;
    for (DWORD i = 0; i < 4; ++i)
        if (!write(kRegisters, 0x1c + o + i, static_cast<BYTE>((active >> (8 * i)) & 0xFF)))
            return FALSE;
    // The transfer type is in the low bits, the direction from bit 2 (2 for IN, 1 for OUT) and
    // loop-back in bit 4. Type 2 with IN gives 0x0A, or 0x1A with loop-back.
    const DWORD attributes = static_cast<DWORD>(record.GetTransferType()) | ((realIn ? 2u : 1u) << 2)
        | (record.GetLoopBack() ? 0x10u : 0u);
    if (!write(kRegisters, 0x40 + o, static_cast<BYTE>(attributes)) || !write(kRegisters, 0x41 + o, 0)
        || !write(kRegisters, 0x80 + o, static_cast<BYTE>(record.GetHandshakeType() & 0xFF))
        || !write(kRegisters, 0x81 + o, 0) || !write16(kRegisters, 0xc0 + o, record.TestErrorTypes(0xFFFF)))
        return FALSE;

    CString data;
    // An index of 0 or more names a block of the shared list, whose bits are converted to
    // hexadecimal; a negative one means the record's own text. A block that is not found leaves
    // the data empty.
    if (record.GetDataBlockIndex() >= 0) {
        const CDataBlock* block = m_pDataBlocks ? m_pDataBlocks->GetAt(record.GetDataBlockIndex()) : nullptr;
        if (block)
            data = BitsToHex(block->GetDataString());
    } else {
        data = record.GetDataText();
    }
    DWORD maxPacket = record.GetMaxPacketSize();
    // An IN endpoint with nothing to send has the low byte of its packet size cleared, so 0x0040
    // becomes 0. Loop-back endpoints are excepted, as they need no data of their own.
    if (k >= 1 && data.IsEmpty() && record.IsIn() && !record.GetLoopBack())
        maxPacket &= 0xFF00;
    if (!write16(kRegisters, 0x100 + o, maxPacket))
        return FALSE;

    const DWORD t = record.GetReplyTime();
    // Scales the reply time by speed: 16 gives 2 at high, 80 at full and 640 at low speed, in the
    // ratio of the bit times at 480, 12 and 1.5 Mbit/s. Endpoint 0 at high speed uses a fixed 500,
    // which gives 62.
    const DWORD clocks = speed == 0 ? (k == 0 ? 500u : t) / 8 : speed == 1 ? t * 5 : speed == 2 ? t * 40 : t;
    if (!write16(kRegisters, 0x140 + o, clocks) || !write16(kRegisters, 0x180 + o, t))
        return FALSE;
    if (kind == 2) {
        // The advanced kind's command masks come with its command list.
        const DWORD mask = commands ? commands->GetEndpointCommandMask(e) : 0;
        // Kind 2 uses these two registers for the halves of its command mask, where the other
        // kinds keep the buffer size and the ratio. It returns here, so no endpoint data is
        // written for it.
        return write16(kRegisters, 0x1c0 + o, mask & 0xFFFF) && write16(kRegisters, 0x200 + o, mask >> 16);
    }
    // The register holds the ratio less one: 4 is written as 3, and 0 stays 0 instead of wrapping
    // round.
    const DWORD ratio = record.GetAckTerminationRatio();
    if (!write16(kRegisters, 0x1c0 + o, record.GetBufferSize()) || !write(kRegisters, 0x200 + o, static_cast<BYTE>(ratio ? ratio - 1 : 0))
        || !write(kRegisters, 0x201 + o, 0))
        return FALSE;
    // Each slot has a data area of 0x10000 bytes, so slot 2 starts at 0x20000. The area from 0 up
    // to 0x10000 holds the descriptors, and endpoint 0 therefore gets no data here.
    if (k >= 1 && !writeRam(kDescriptors, 0x10000 * static_cast<DWORD>(slot), HexToBytes(data)))
        return FALSE;
    return TRUE;
}

// --- advanced emulation image ------------------------------------------------------------------

BOOL CDevEmCompiler::compileCommands(IDevEmCommands& commands)
{
    const int count = commands.GetCount();
    if (count == 0) {
        // With no commands the image ends after the matching table, and that is all the caller
        // uploads.
        m_pImage->SetUsedBytes(kMatchingRecords * 4);
        return TRUE;
    }
    int b = 0;
    for (int i = 0; i < count; ++i) {
        commands.SetDataBlocks(i, m_pDataBlocks);
        int blocks = 0;
        // Each command is compiled behind the blocks of those before it and reports how many it
        // took. A command that fails or goes past kMaxBlocks ends the loop with a message that
        // gives its name and number.
        if (!commands.Compile(i, *m_pImage, b * kBlockRecords, blocks) || b + blocks > kMaxBlocks) {
            AfxMessageBox(FormatString(kTextAdvancedFilled, commands.GetName(i).c_str(), i + 1, i + 1).c_str(),
                          MB_OK | MB_ICONEXCLAMATION);
            m_pImage->SetUsedBytes(kOverflowRecords * 4);
            return FALSE;
        }
        b += blocks;
    }
    // The size counts 16 blocks more than the commands took, at 4 bytes a record. The caller uses
    // it for both the upload and the dump.
    m_pImage->SetUsedBytes((b + 16) * kBlockRecords * 4);
    return TRUE;
}

BOOL CDevEmCompiler::compileMatchingRam()
{
    IDevEmCommands& commands = *m_pSource->GetCommands();
    commands.SetLoopCounter(m_pSource->GetLoopCounter());
    // The image is made at the first compile and kept for later ones, so it has to be cleared each
    // time before the commands go in.
    if (!m_pImage)
        m_pImage = std::make_unique<CEmulationImage>();
    m_pImage->Allocate();
    m_pImage->Clear();
    CMnemonicSet patterns(kMaxBlocks);
    compileCommands(commands);
    commands.FillMatchPatterns(patterns);
    patterns.SetDataBlocks(m_pDataBlocks);
    // The table is built into the first 32,768 records only (a view of
    // them), so that a long pattern cannot run into the commands' blocks.
    CMatchingTable table;
    table.AttachBuffer(m_pImage->GetBuffer(), kMatchingRecords * 4);
    table.SetUsedBytes(kMatchingRecords * 4);
    CPacketRamBuilder(patterns, table).BuildDataMatch();
    // The table only borrowed the image's memory and gives it up before going out of scope,
    // because m_pImage is still read below.
    table.DetachBuffer();

    const BYTE* records = m_pImage->GetBuffer();
    const int count = m_pImage->GetUsedBytes() / 4;
    std::vector<BYTE> bytes(records, records + static_cast<size_t>(count) * 4);
    if (!writeRam(kDescriptors, kImageAddress, bytes, TRUE))
        return FALSE;

    // The dump of the image, saved beside the old one and renamed over it.
    std::string text = "Line Address (Hex)  Ram\r\n--------------------------\r\n";
    // A line takes 21 characters, so 22 for each record is enough to build the text without
    // growing the string again.
    text.reserve(text.size() + static_cast<size_t>(count) * 22);
    char line[40];
    for (int i = 0; i < count; ++i) {
        // A record is put together low byte first: the bytes 78 56 34 12 are shown as 12345678.
        const DWORD value = records[4 * i] | records[4 * i + 1] << 8 | records[4 * i + 2] << 16
            | static_cast<DWORD>(records[4 * i + 3]) << 24;
        std::snprintf(line, sizeof line, "%.8x\t%.8x \t\r\n", static_cast<unsigned>(i), static_cast<unsigned>(value));
        text += line;
    }
    CString folder = m_host.GetDeviceModeDir();
    if (!folder.IsEmpty() && folder.Right(1) != "/")
        folder += "/";
    // The result is not looked at, so a dump that cannot be written does not fail the compile.
    platform::WriteFileReplacing((folder + kMatchingDumpName).c_str(), text.data(), text.size());
    return TRUE;
}

BOOL CAdvDevEmCompiler::CompileAndActivate()
{
    // Each step runs only if the one before succeeded, so the device is started only after a
    // complete compile.
    return ActivateDevice(FALSE) && Compile(FALSE) && ActivateDevice(TRUE);
}

// --- OTG dual-role device ------------------------------------------------------------------------

BOOL COTGDevEmCompiler::writeCommand(WORD value)
{
    // The value is remembered even in simulation, where ReadStatusBit0 answers from it. Only its
    // low byte goes to the board.
    m_nCommand = value;
    if (m_hardware.IsSimulationMode())
        return TRUE;
    return write(kOtg, 18, static_cast<BYTE>(value));
}

BOOL COTGDevEmCompiler::setControlBit(WORD bit, BOOL on)
{
    // The control word is built up in memory and not read back, so each call writes the bits set
    // so far together with the new one.
    m_nControl = static_cast<WORD>(on ? (m_nControl | bit) : (m_nControl & ~bit));
    if (m_hardware.IsSimulationMode())
        return TRUE;
    return write(kOtg, 16, static_cast<BYTE>(m_nControl));
}

BOOL COTGDevEmCompiler::readStatus(BYTE& value)
{
    if (!read(kOtg, 0, value))
        return FALSE;
    // A status that was read replaces the remembered command. After a failed read the old value
    // stays.
    m_nCommand = value;
    return TRUE;
}

BOOL COTGDevEmCompiler::IsDeviceActive()
{
    // Simulation counts as active here, while the same question to the base class gives FALSE.
    if (m_hardware.IsSimulationMode())
        return TRUE;
    BYTE status = 0;
    // A status that cannot be read is no proof of an active device.
    if (!readStatus(status))
        return FALSE;
    return (status & 0x04) ? FALSE : TRUE;
}

BOOL COTGDevEmCompiler::ReadStatusBit0()
{
    if (m_hardware.IsSimulationMode())
        return m_nCommand & 1;
    BYTE status = 0;
    readStatus(status);
    return status & 1;
}

BOOL COTGDevEmCompiler::IsStatusBit1Clear()
{
    if (m_hardware.IsSimulationMode())
        return TRUE;
    BYTE status = 0;
    readStatus(status);
    return (status & 0x02) ? FALSE : TRUE;
}

BOOL COTGDevEmCompiler::CompileAndActivate()
{
    if (!m_pSource || !m_pFirst)
        return FALSE;
    // A model of type 0 has no second role, so an ordinary compile that also activates the device
    // is enough.
    if (m_pFirst->GetOtgDeviceType() == 0)
        return Compile(TRUE);
    // The device is switched off and the command cleared before the compile, which leaves the
    // device off until the role settings and the host program are in place.
    if (!ActivateDevice(FALSE) || !writeCommand(0) || !Compile(FALSE))
        return FALSE;
    if (m_hardware.IsSimulationMode())
        return TRUE;
    // Bit 0 of the attributes stands for SRP support and bit 1 for HNP support, so a value of 3
    // sets both.
    const CUSBDesOTG& otg = *m_pFirst->GetOTGDescriptor();
    // Starts from no bits, so that options of an earlier model do not stay set through the
    // remembered word.
    m_nControl = 0;
    // The OTG record's value is the A-device's pulsing choice: 0 data-line
    // pulsing, anything else VBUS pulsing.
    if (!SetSrpBit(m_pFirst->GetOtgOption() != 0, FALSE) || !SetSrpBit(otg.GetAttributes() & 1, TRUE)
        || !SetHnpSupport((otg.GetAttributes() >> 1) & 1) || !SetDataLinePulsing(otg.GetValue() == 0))
        return FALSE;
    if (!prepareHostRole())
        return FALSE;
    return ActivateDevice(TRUE);
}

BOOL COTGDevEmCompiler::prepareHostRole()
{
    if (!m_hardware.WriteRegister39(m_pSource->GetLoopCounter()))
        return FALSE;
    // The run-control word is read from the board before bit 13 is set, so that writing it back
    // keeps the other bits.
    if (!m_hardware.ReadRunControlWord())
        return FALSE;
    m_hardware.SetRunBit13(TRUE);
    if (!m_hardware.WriteRunControl())
        return FALSE;
    return compileHostProgram();
}

BOOL COTGDevEmCompiler::compileHostProgram()
{
    CExerciserProgramRam image;
    // The program may use half of the lines left after the reserve. The depth is set before the
    // compiler gets the image, so a longer program is compiled against this limit.
    image.SetDepth((image.GetDepth() - CExrEncoder::kReserveLines) / 2);
    COTGExrCompiler compiler(&image, m_pSource->GetHostProgramList(), m_pSource->GetHostProgram(), m_pDataBlocks);
    if (!compiler.Compile())
        return FALSE;
    CExerciserProgramRam& kept = m_hardware.GetExerciserProgram(1);
    // If the kept image already equals the new one, the upload is skipped.
    if (kept.IsAllocated() && kept == image)
        return TRUE;
    kept.Assign(image);
    // Only the records in use are written, starting from the first, and not the whole depth of the
    // memory.
    const int records = image.GetUsedBytes() / image.GetRecordSize();
    return kept.WriteRange(0, records);
}
