#include "app/hardware/HwInterface.h"

#include "app/hardware/HwHalPort.h"
#include "app/hardware/HwPort.h"
#include "hal/ZEMMAL.h"

#include <atomic>
#include <filesystem>

namespace {

// Command bytes.
constexpr BYTE kCommandIdle = 0;
constexpr BYTE kCommandEepromClock = 120;
constexpr BYTE kCommandConfigState = 135;
constexpr BYTE kCommandEepromSelect = 150;
constexpr BYTE kCommandEepromStrobe = 165;
// Status bits, over USB and the hardware access layer, and over the
// parallel port.
constexpr BYTE kRunEnded = 0x02;
constexpr BYTE kSampleReady = 0x04;
constexpr BYTE kConfigState = 0x20;
constexpr BYTE kLptRunEnded = 0x40;
constexpr BYTE kLptSampleBusy = 0x80;
constexpr BYTE kLptConfigState = 0x02;
// The serial EEPROM's words: high bytes in group 129, low bytes in 137.
constexpr BYTE kEepromHighGroup = 129;
constexpr BYTE kEepromLowGroup = 137;
constexpr int kEepromLimit = 128;
constexpr DWORD kEepromPause = 1;
// Memory-module code register, expansion-memory registers.
constexpr BYTE kModuleGroup = 4;
constexpr DWORD kModuleAddress = 150;
constexpr BYTE kExpansionGroup = 26;
constexpr DWORD kExpansionControl = 0;
constexpr DWORD kExpansionStatus = 1;
constexpr BYTE kExpansionStart = 4;
constexpr DWORD kPollPause = 1;
constexpr BYTE kCaptureInfoGroup = 24;

// Memory modules by memory-module code: count and size in megabytes.
struct SModules
{
    int count;
    int sizeMB;
};
constexpr SModules kModules[4] = {{12, 16}, {24, 16}, {48, 16}, {3, 1}};

// The capture information over the parallel port: runs of registers of
// group 24 read one by one into the same record bytes, in this order (byte
// 38 is read twice, the second time as the low byte of the word at 38).
struct SRun
{
    int first;
    int count;
};
constexpr SRun kCaptureInfoRuns[] = {{0, 1},  {4, 4},  {16, 4}, {20, 4}, {24, 4}, {28, 4}, {32, 4}, {36, 1},
                                     {38, 1}, {40, 8}, {48, 2}, {50, 2}, {52, 2}, {54, 3}, {38, 2}, {57, 3}};

} // namespace

CHwInterface::CHwInterface(IHwHost* host, IHwClock* clock)
    : m_pHost(host ? host : &hw::DefaultHost()), m_pClock(clock ? clock : &hw::SystemClock())
{
    BeginCapture();
}

void CHwInterface::BeginCapture()
{
    // One count for all interfaces, so that a number never names the
    // captures of two boards.
    static std::atomic<DWORD> next{0};
    DWORD n = ++next;
    if (n == 0)
        n = ++next;
    m_nCaptureGeneration = n;
}

CHwInterface::~CHwInterface() = default;

void CHwInterface::BindPorts(CHwPort* usb, CHwPort* lpt, CHwHalPort* hal)
{
    m_pUsb = usb;
    m_pLpt = lpt;
    m_pHal = hal;
}

CHwPort* CHwInterface::Port() const
{
    switch (m_nKind) {
    case KindUsb: return m_pUsb;
    case KindLpt: return m_pLpt;
    case KindHal: return m_pHal;
    default: return nullptr;
    }
}

// --- bitstreams -----------------------------------------------------------------------------

int CHwInterface::LoadBoardBitstream(int speed, int mode)
{
    CHwPort* port = Port();
    return port ? port->LoadBoardBitstream(speed, mode) : 0;
}

int CHwInterface::LoadFpga(const CString& path)
{
    CHwPort* port = Port();
    return port ? port->LoadFpga(path, -1) : 0;
}

int CHwInterface::LoadExpansionFpga(const CString& path)
{
    CHwPort* port = Port();
    return port ? port->LoadExpansionFpga(path) : 0;
}

BOOL CHwInterface::LoadExpansionMemoryBitstream()
{
    if (!Port())
        return FALSE;
    const CString folder = Host().GetInstallSystemDataDir() + "UMem/";
    std::error_code error;
    std::filesystem::create_directories(folder.c_str(), error);
    return LoadExpansionFpga(folder + "umem.bpf") == kLoadOk ? TRUE : FALSE;
}

int CHwInterface::GetLptNumber()
{
    return m_nKind == KindLpt && m_pLpt ? m_pLpt->GetLptNumber() : -1;
}

// --- memories --------------------------------------------------------------------------------

BOOL CHwInterface::WriteRam(BYTE selectCode, DWORD start, DWORD byteCount, const BYTE* data, const char* name,
                            BOOL busy, const char* text)
{
    CHwPort* port = Port();
    if (!port)
        return FALSE;
    // The direct back-ends show progress of their own: USB takes no busy
    // flag, and neither takes the caller's text.
    switch (m_nKind) {
    case KindUsb: return port->WriteRam(selectCode, start, byteCount, data, name, FALSE, CString());
    case KindLpt: return port->WriteRam(selectCode, start, byteCount, data, name, busy, CString());
    default: return port->WriteRam(selectCode, start, byteCount, data, name, busy, text);
    }
}

BOOL CHwInterface::ReadRam(BYTE selectCode, DWORD start, DWORD byteCount, BYTE* data, const char* name, BOOL busy,
                           const char* text)
{
    CHwPort* port = Port();
    if (!port)
        return FALSE;
    return port->ReadRam(selectCode, start, byteCount, data, name, m_nKind == KindUsb ? FALSE : busy, text);
}

// --- registers and commands --------------------------------------------------------------------

BOOL CHwInterface::WriteRegister(BYTE group, DWORD address, BYTE value)
{
    CHwPort* port = Port();
    return port ? port->WriteRegister(group, address, value) : FALSE;
}

BOOL CHwInterface::WriteRegisters(BYTE group, DWORD first, const BYTE* data, int count)
{
    CHwPort* port = Port();
    if (!port)
        return FALSE;
    if (m_nKind == KindHal)
        return m_pHal->WriteRegisters(group, first, data, count);
    if (count > 0 && !data)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        if (!port->WriteRegister(group, first + static_cast<DWORD>(i), data[i]))
            return FALSE;
    }
    return TRUE;
}

BOOL CHwInterface::ReadRegister(BYTE group, DWORD address, BYTE& value)
{
    CHwPort* port = Port();
    return port ? port->ReadRegister(group, address, value) : FALSE;
}

BOOL CHwInterface::ReadRegisterSlow(BYTE group, DWORD address, BYTE& value)
{
    CHwPort* port = Port();
    return port ? port->ReadRegisterSlow(group, address, value) : FALSE;
}

BOOL CHwInterface::ReadSerialEeprom(BYTE* buffer, int count)
{
    CHwPort* port = Port();
    if (!port)
        return FALSE;
    if (m_nKind == KindHal)
        return m_pHal->ReadSerialEeprom(buffer, count);
    return ReadEepromOver(*port, Host(), Clock(), buffer, count);
}

BOOL CHwInterface::ReadEepromOver(CHwPort& port, IHwHost& host, IHwClock& clock, BYTE* buffer, int count)
{
    const int n = count & 0xFF;
    if ((n & 0xFE) >= kEepromLimit || (n >= 2 && !buffer))
        return FALSE;
    const BYTE identity = hw::BoardIdentityCode(host.GetBoardType(), host.GetBoardVariant());
    auto select = [&port] {
        port.WriteCommand(kCommandEepromSelect);
        port.WriteCommand(kCommandEepromStrobe);
        port.WriteCommand(kCommandEepromClock);
    };
    select();
    for (int i = 0; i < n / 2; ++i) {
        BYTE* word = buffer + 2 * i;
        word[0] = 0;
        word[1] = 0;
        BYTE value = 0;
        select();
        clock.Wait(kEepromPause);
        if (!port.ReadRegisterSlow(kEepromHighGroup, static_cast<DWORD>(i), value))
            return FALSE;
        word[1] = value;
        port.WriteCommand(identity);
        select();
        clock.Wait(kEepromPause);
        if (!port.ReadRegisterSlow(kEepromLowGroup, static_cast<DWORD>(i), value))
            return FALSE;
        word[0] = value;
        port.WriteCommand(identity);
    }
    port.WriteCommand(identity);
    return TRUE;
}

BOOL CHwInterface::WriteCommand(BYTE command)
{
    CHwPort* port = Port();
    return port ? port->WriteCommand(command) : FALSE;
}

// --- status and identity --------------------------------------------------------------------------

BOOL CHwInterface::ReadStatusByte(BYTE& status)
{
    CHwPort* port = Port();
    if (!port || !port->ReadStatus(status))
        return FALSE;
    m_nStatus = status;
    return TRUE;
}

BOOL CHwInterface::ReadStatus()
{
    BYTE status = 0;
    return ReadStatusByte(status);
}

BYTE CHwInterface::ReadBoardId()
{
    CHwPort* port = Port();
    BYTE id = 0xFF;
    if (!port || !port->ReadBoardId(id))
        return 0xFF;
    port->WriteCommand(kCommandIdle);
    return id;
}

BOOL CHwInterface::CheckBoardId()
{
    if (!Port())
        return FALSE;
    if (m_nKind == KindHal)
        return m_pHal->CheckBoardId();
    return ReadBoardId() == hw::BoardIdentityCode(Host().GetBoardType(), Host().GetBoardVariant()) ? TRUE : FALSE;
}

int CHwInterface::IsRunEnded()
{
    if (!Port())
        return 0;
    BYTE status = 0;
    if (!ReadStatusByte(status))
        return -1;
    return (status & (m_nKind == KindLpt ? kLptRunEnded : kRunEnded)) ? 1 : 0;
}

BOOL CHwInterface::GetStatusFlag(int& flag)
{
    BYTE status = 0;
    if (!ReadStatusByte(status))
        return FALSE;
    if (m_nKind == KindLpt)
        flag = (status & kLptSampleBusy) ? 0 : 1;
    else
        flag = (status & kSampleReady) ? 1 : 0;
    return TRUE;
}

int CHwInterface::ReadConfigState()
{
    CHwPort* port = Port();
    if (!port)
        return 0;
    port->WriteCommand(kCommandConfigState);
    BYTE state = 0;
    BOOL read = FALSE;
    BYTE bit = kConfigState;
    if (m_nKind == KindLpt) {
        read = port->ReadDataByte(state);
        bit = kLptConfigState;
    } else {
        read = ReadStatusByte(state);
    }
    port->WriteCommand(kCommandIdle);
    if (!read)
        return -1;
    return (state & bit) ? 1 : 0;
}

int CHwInterface::ReadMemoryModuleCode()
{
    BYTE value = 0;
    if (!ReadRegister(kModuleGroup, kModuleAddress, value))
        return -1;
    m_nMemoryModuleCode = static_cast<BYTE>(value & 3);
    return m_nMemoryModuleCode;
}

void CHwInterface::GetMemoryModules(int& count, int& sizeMB, int& totalMB) const
{
    if (!Port() || m_nMemoryModuleCode > 3)
        return;
    const SModules& m = kModules[m_nMemoryModuleCode];
    count = m.count;
    sizeMB = m.sizeMB;
    totalMB = m.count * m.sizeMB;
}

BOOL CHwInterface::WaitExpansionMemoryReady()
{
    if (!Port())
        return FALSE;
    const ULONGLONG start = Clock().Now();
    for (;;) {
        BYTE status = 0;
        if (!ReadRegister(kExpansionGroup, kExpansionStatus, status))
            return FALSE;
        if (status & 1)
            break;
        if (Clock().Now() - start >= kPollLimitMs)
            return FALSE;
        Clock().Wait(kPollPause);
    }
    WriteRegister(kExpansionGroup, kExpansionControl, kExpansionStart);
    return WriteRegister(kExpansionGroup, kExpansionControl, 0);
}

// --- capture information ------------------------------------------------------------------------

BOOL CHwInterface::LatchCaptureInfo()
{
    CHwPort* port = Port();
    return port ? port->LatchCaptureInfo() : FALSE;
}

BOOL CHwInterface::ReadCaptureInfo(BYTE* record)
{
    CHwPort* port = Port();
    if (!port || !record)
        return FALSE;
    if (m_nKind == KindLpt)
        return ReadCaptureInfoByRegisters(*port, record);
    return port->ReadCaptureInfo(record);
}

BOOL CHwInterface::ReadCaptureInfoByRegisters(CHwPort& port, BYTE* record)
{
    // The board holds the block while its sample flag is up.
    const ULONGLONG start = Clock().Now();
    for (;;) {
        int flag = 0;
        if (!GetStatusFlag(flag))
            return FALSE;
        if (flag == 0)
            break;
        if (Clock().Now() - start >= kPollLimitMs)
            return FALSE;
        Clock().Wait(kPollPause);
    }
    for (const SRun& run : kCaptureInfoRuns) {
        for (int k = run.first; k < run.first + run.count; ++k) {
            if (!port.ReadRegister(kCaptureInfoGroup, static_cast<DWORD>(k), record[k]))
                return FALSE;
        }
    }
    return TRUE;
}

// --- attach ------------------------------------------------------------------------------------------

BOOL CHwInterface::DetachBoard()
{
    BeginCapture();
    CHwPort* port = Port();
    return port ? port->Detach() : FALSE;
}

BOOL CHwInterface::AttachBoard(int index)
{
    BeginCapture();
    CHwPort* port = Port();
    return port ? port->Attach(index) : FALSE;
}

DWORD CHwInterface::GetLastHalError()
{
    if (m_nKind == KindHal && m_pHal)
        return m_pHal->GetLastError();
    return static_cast<DWORD>(-1);
}

void CHwInterface::SetHalCommandLayer(CZEMMAL* layer)
{
    if (m_pHal)
        m_pHal->SetCommandLayer(layer);
    else
        delete layer;  // handed over for good: nobody else would free it
}

void CHwInterface::SetHalDeviceName(const CString& name)
{
    if (m_pHal)
        m_pHal->SetDeviceName(name);
}
