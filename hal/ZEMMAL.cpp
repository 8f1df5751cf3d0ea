/*
 * Carries commands to an analyzer board through the port object m_hal and turns the replies into
 * values or dumps. Most commands go through Command, which logs them and holds the port lock while
 * the body calls Run. Run prepares the command set, and SendRecvPackets writes the request
 * packets, then reads, checks and parses the reply. A failed transfer or parse ends in GiveUp,
 * which detaches the board, so the next exchange starts by re-attaching it. Initialize comes
 * first, then AttachDevice, which sets the buffer sizes that exchanges need. Some replies and
 * settings stay in members for later calls.
 */
#include "hal/ZEMMAL.h"

#include "hal/ZEMDeviceManager.h"
#include "hal/ZEMEEPROM.h"
#include "hal/ZEMLog.h"
#include "hal/ZEMPortControl.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>
#include <vector>

namespace {

constexpr const char* kLibraryVersion = "7.7.5.7";
// Must stay even and at most 254, because ExReadBurstData sends the rounded-up count in one byte:
// a block of 255 would round to 256 and go out as 0.
constexpr DWORD kBurstReadBlock = 254;
// Even as well, so the pad byte of an odd block never pushes it past 60 data bytes.
constexpr DWORD kBurstWriteBlock = 60;
// Size of one dump entry, used to work out a block's length when the board is not asked for the
// real one.
constexpr DWORD kEntryBytes = 16;
// Length of the request block of GeneralRead and GeneralWrite; their callers must supply that many
// bytes.
constexpr DWORD kGeneralRequest = 14;
// HugeRead's step on an Ethernet port; the larger step below replaces it when the port reports
// speed-up as enabled.
constexpr DWORD kEthernetChunk = 994;
constexpr DWORD kEthernetSpeedUpChunk = 21030;
constexpr DWORD kEthernetWriteChunk = 1408;

// Reads the low byte first whatever the host's byte order, and needs no alignment: the bytes 34 12
// give 0x1234.
WORD Le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}

// Each byte is widened to DWORD before its shift, because a high byte of 0x80 or more moved up by
// 24 would not fit a signed int.
DWORD Le32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// Works from the highest byte down, so the bytes 01 02 with n = 2 give 2, then 2 << 8 | 1 = 0x201.
// n may be at most 8; with more, the upper bytes would be shifted out.
ULONGLONG LeN(const BYTE* p, int n)
{
    ULONGLONG v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void PutLe16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void PutLe32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Adds the lowest bit to the number itself: 5 becomes 6, and 6 stays 6.
DWORD RoundUpToEven(DWORD n)
{
    return n + (n & 1);
}

CZEMDeviceManager* Manager()
{
    return CZEMDeviceManager::GetInstance();
}

} // namespace

// The dump buffer is allocated here and lasts as long as the object. ShutDown releases the
// transfer and scratch buffers but leaves this one.
CZEMMAL::CZEMMAL()
    : m_commands(std::make_unique<CZEMCommandSet>()), m_dumpBuffer(std::make_unique<BYTE[]>(kDumpBufferSize))
{
}

CZEMMAL::~CZEMMAL()
{
    // The device manager must not keep pointers to objects that are gone.
    if (CZEMDeviceManager* dm = CZEMDeviceManager::ms_pDeviceManager) {
        // A registration is cleared only while it still points to this object; another one
        // registered under the same device id stays untouched. Device id 0 means Initialize never
        // got as far as setting it.
        if (m_deviceId != 0 && dm->GetMAL(m_deviceId) == this)
            dm->SetMAL(m_deviceId, nullptr);
        if (m_deviceId != 0 && dm->GetHAL(m_deviceId) == &m_hal)
            dm->SetHAL(m_deviceId, nullptr);
    }
}

// --- logging ------------------------------------------------------------------------------------------

bool CZEMMAL::Logging() const
{
    // The log object can be missing, so it is tested before its state. The helpers below rely on
    // this test and then use the pointer without checking it again.
    CZEMLog* log = m_hal.GetLogObject();
    return log && log->IsEnable();
}

// With the log off the result is an empty string. It can still go to Enter, which then ignores it;
// callers that need a name in any case test IsEmpty and fall back to the short one. The arguments
// must match the format's placeholders in number and type.
template <typename... Args>
CString CZEMMAL::Text(const char* format, Args... args) const
{
    // Formatted only when someone reads it: a command never allocates for a
    // log that is off.
    return Logging() ? FormatString(format, args...) : CString();
}

// Entry and exit lines set the indentation of nested operations, so a path that calls Enter must
// also reach one Leave before it returns.
void CZEMMAL::Enter(const char* text)
{
    if (Logging())
        m_hal.GetLogObject()->AddText(text, CZEMLog::kEnter);
}

void CZEMMAL::Leave(const char* text)
{
    if (Logging())
        m_hal.GetLogObject()->AddText(text, CZEMLog::kLeave);
}

void CZEMMAL::Line(const char* text)
{
    if (Logging())
        m_hal.GetLogObject()->AddText(text, CZEMLog::kLine);
}

// Unlike the other helpers this one causes a file write, since the log saves its kept lines with
// the error. The calls logged before it give the error its context.
void CZEMMAL::Error(const char* text, DWORD code)
{
    if (Logging())
        m_hal.GetLogObject()->AddErrorCode(text, code);
}

// --- life cycle ---------------------------------------------------------------------------------------

DWORD CZEMMAL::Initialize(int deviceIndex, int notifyWindow)
{
    // A second call on an initialized object succeeds without opening the port again.
    if (m_initialized)
        return 0;
    Enter("Initialize");
    CZEMDeviceManager* dm = Manager();
    DWORD result = 0;
    if (!dm->IsInitialized()) {
        result = ZEM_MAL_STAGE_INITIALIZE;
    } else {
        const BYTE portType = dm->GetPortType(deviceIndex);
        // A simulated port opens nothing. With m_simulation set, Command returns 0 before running
        // its body, so commands succeed but leave the caller's output variables as they were.
        if (portType == ZEM_PORT_SIMULATED || portType == ZEM_PORT_SIMULATED2) {
            m_simulation = 1;
        } else {
            m_simulation = 0;
            result = m_hal.Initialize(portType, notifyWindow, dm->GetServerName(), dm->GetTCPPortNumber(),
                                      dm->GetRemotePortType(deviceIndex), dm->GetSecurityCode());
            if (result != 0) {
                // The stage bits are added to the port's own code, so the result tells both where
                // and why it failed.
                result |= ZEM_MAL_STAGE_INITIALIZE;
            } else {
                // The rest runs only once the port is open. The port object gets its identity,
                // file name and offline MAC address before it is registered with the device
                // manager, and m_initialized is set last, so a failed call can be repeated.
                m_commands->BuildTable();
                m_hal.SetPortIdentity(dm->GetPortIdentity(deviceIndex));
                char name[sizeof SDeviceManager::deviceFileName] = {};
                dm->GetDeviceFileName(deviceIndex, name);
                m_hal.SetDeviceFileName(name);
                BYTE mac[6] = {};
                dm->GetMacAddress(deviceIndex, mac);
                m_hal.SetOfflineMacAddress(mac);
                dm->SetHAL(deviceIndex, &m_hal);
                // Later calls use this id, not the index, to ask for the connectable flag, to
                // prepare the device and to release it.
                m_deviceId = dm->GetDeviceId(deviceIndex);
                m_initialized = 1;
            }
        }
    }
    if (result != 0)
        Error("Initialize", result);
    Leave("Initialize");
    return result;
}

void CZEMMAL::ShutDown()
{
    if (m_simulation) {
        m_initialized = 0;
        return;
    }
    Enter("ShutDown");
    if (m_hal.IsInitialized()) {
        const DWORD r = m_hal.ShutDown();
        // A failed port shutdown is only logged; the unregistering and the freeing of buffers go
        // on regardless.
        if (r != 0)
            Error("ShutDown", r);
        Manager()->SetHAL(m_deviceId, nullptr);
    }
    if (m_initialized) {
        // Sizes, buffers and capacities are cleared together. SetBufferSize keeps a buffer whose
        // capacity matches the wanted size, so a capacity left behind would make it keep a null
        // pointer. The zero sizes make SendRecvPackets refuse to run until the next attach.
        ResetBufferSize();
        m_sendBuffer.reset();
        m_recvBuffer.reset();
        m_writeScratch.reset();
        m_readScratch.reset();
        m_sendCapacity = m_recvCapacity = 0;
        m_initialized = 0;
    }
    Leave("ShutDown");
}

// Takes the transfer sizes from the port and makes the buffers and the command set agree with
// them. Returns 1 when all is ready, and 0 when the port reports no buffer size or an allocation
// fails.
int CZEMMAL::SetBufferSize()
{
    m_send = {m_hal.GetSendPacketBufferSize(), m_hal.GetSendPacketDataSize(), m_hal.GetSendBufferSize(),
              m_hal.GetSendDataSize()};
    m_recv = {m_hal.GetRecvPacketBufferSize(), m_hal.GetRecvPacketDataSize(), m_hal.GetRecvBufferSize(),
              m_hal.GetRecvDataSize()};
    if (m_send.buffer == 0 || m_recv.buffer == 0)
        return 0;
    // Buffers of the right size are kept: a command that re-attaches its
    // board has already handed them to the packet layer.
    if (m_sendCapacity != m_send.buffer) {
        m_sendBuffer.reset(new (std::nothrow) BYTE[m_send.buffer]);
        // On a failed allocation the capacity becomes 0, so the next call tries again instead of
        // taking the buffer as present.
        m_sendCapacity = m_sendBuffer ? m_send.buffer : 0;
    }
    if (m_recvCapacity != m_recv.buffer) {
        m_recvBuffer.reset(new (std::nothrow) BYTE[m_recv.buffer]);
        m_recvCapacity = m_recvBuffer ? m_recv.buffer : 0;
    }
    // An existing scratch buffer is never replaced here. GeneralRead and GeneralWrite pass its
    // address to Run before SendRecvPackets may re-attach the board, and that address has to
    // survive the call.
    if (!m_writeScratch)
        m_writeScratch.reset(new (std::nothrow) BYTE[kScratchSize]);
    if (!m_readScratch)
        m_readScratch.reset(new (std::nothrow) BYTE[kScratchSize]);
    if (!m_sendBuffer || !m_recvBuffer || !m_writeScratch || !m_readScratch)
        return 0;
    // The command set builds and parses packets in these buffers, so it must work with exactly the
    // sizes they were allocated for.
    m_commands->SetSendSizes(m_send.packet, m_send.packetData, m_send.buffer, m_send.data);
    m_commands->SetRecvSizes(m_recv.packet, m_recv.packetData, m_recv.buffer, m_recv.data);
    return 1;
}

void CZEMMAL::ResetBufferSize()
{
    m_send = {};
    m_recv = {};
}

// Shared body of AttachDevice and MonitorDevice. The sizes are set as soon as the port is open,
// and a second time if the board is then switched to the larger Ethernet transfers.
DWORD CZEMMAL::AttachOrMonitor(int checkBoard, bool monitor)
{
    if (m_simulation)
        return 0;
    const char* name = monitor ? "MonitorDevice" : "AttachDevice";
    Enter(name);
    DWORD r = monitor ? m_hal.MonitorPort() : m_hal.AttachPort();
    if (r == 0) {
        ResetBufferSize();
        SetBufferSize();
    }
    if (checkBoard) {
        if (r != 0) {
            r |= ZEM_MAL_STAGE_ATTACH;
        } else {
            m_hal.GetBoardId();  // reads the identity and the EEPROM image
            // Mode 2 forces the adjusted sizes, mode 0 leaves the choice to what the port reports,
            // and another value keeps the sizes as they are. Once AdjustBufferSize has changed
            // them, the buffers and the command set must be brought in line again by
            // SetBufferSize.
            if (m_ethernetMode == 2 || (m_ethernetMode == 0 && m_hal.IsSpeedupEthernetEnable() == 1)) {
                ResetBufferSize();
                m_hal.AdjustBufferSize(1);
                SetBufferSize();
            }
        }
    }
    if (r != 0)
        Error(name, r);
    Leave(name);
    // Monitoring ends here: it neither turns locking on nor asks the board for its version.
    if (monitor)
        return r;
    // From here on Lock and UnLock reach the port; while m_lockEnable is 0 both return success
    // without touching it.
    if (m_hal.GetPortType() == ZEM_PORT_REMOTE)
        m_lockEnable = 1;
    // The version is asked only of a device already marked connectable. GetMcsVersion may run an
    // exchange, which starts with ReAttachInPowerCycle; without the mark that would call
    // AttachDevice again from inside this attach.
    if (Manager()->IsConnectable(m_deviceId) && (m_hal.IsAttached() || m_hal.IsBeingMonitored())) {
        WORD mcs = 0;
        GetMcsVersion(&mcs);
        m_hal.GetLogObject()->SetVersions(kLibraryVersion, mcs);
    }
    return r;
}

DWORD CZEMMAL::AttachDevice(int checkBoard)
{
    return AttachOrMonitor(checkBoard, false);
}

DWORD CZEMMAL::MonitorDevice(int checkBoard)
{
    return AttachOrMonitor(checkBoard, true);
}

// The device manager is told to release the device even when the port failed to detach. A failed
// release shows only in the log, and the caller gets the detach result.
DWORD CZEMMAL::DetachDevice()
{
    Enter("DetachDevice");
    DWORD r = m_hal.DetachPort();
    if (r != 0) {
        r |= ZEM_MAL_STAGE_DETACH;
        Error("DetachDevice", r);
    }
    Enter("ReleaseDevice");
    const DWORD released = Manager()->ReleaseDevice(m_deviceId);
    Leave(released ? "ReleaseDevice" : "ReleaseDevice failed!");
    Leave("DetachDevice");
    return r;
}

int CZEMMAL::IsAttached()
{
    // A simulated device counts as attached, so callers need no special case for it.
    return m_simulation ? 1 : m_hal.IsAttached();
}

int CZEMMAL::IsBeingMonitored()
{
    return m_simulation ? 1 : m_hal.IsBeingMonitored();
}

DWORD CZEMMAL::SetLockTimeout(UINT ms)
{
    // Kept here as well, because Lock passes the timeout with each attempt.
    m_lockTimeout = ms;
    return m_hal.SetLockTimeout(ms);
}

DWORD CZEMMAL::SetDedicatedAccess(int dedicated)
{
    m_dedicatedAccess = dedicated;
    return m_hal.SetDedicatedAccess(dedicated);
}

// Reads a large block straight from the port, without command packets. Ports other than Ethernet
// take it in one call; on Ethernet it is split into steps, so 2,000 bytes at the normal step
// become 994, 994 and 12.
DWORD CZEMMAL::HugeRead(BYTE* buffer, DWORD size, DWORD* done)
{
    DWORD ignored = 0;
    // total always refers to a valid variable, so the code below can count whether or not the
    // caller asked for the number.
    DWORD& total = done ? *done : ignored;
    total = 0;
    if (m_hal.GetPortType() != ZEM_PORT_ETHERNET)
        return m_hal.Read(buffer, size, &total);
    const DWORD chunk = m_hal.IsSpeedupEthernetEnable() == 1 ? kEthernetSpeedUpChunk : kEthernetChunk;
    DWORD at = 0;
    for (; size - at >= chunk; at += chunk) {
        DWORD got = 0;
        const DWORD r = m_hal.Read(buffer + at, chunk, &got);
        if (r != 0)
            return r;
        total += got;
        // Sent after each full step, but not after the shorter rest read below.
        m_hal.ForceAck();
    }
    // A size that is an exact multiple of the step, or 0, leaves no rest to read.
    if (at == size)
        return 0;
    DWORD got = 0;
    const DWORD r = m_hal.Read(buffer + at, size - at, &got);
    total += got;
    return r;
}

// The writing counterpart of HugeRead. On Ethernet the data goes out in pieces of at most 1,408
// bytes: 3,000 bytes become 1,408, 1,408 and 184. It stops at the first error, with done holding
// the bytes sent up to then.
DWORD CZEMMAL::HugeWrite(BYTE* buffer, DWORD size, DWORD* done)
{
    DWORD ignored = 0;
    DWORD& total = done ? *done : ignored;
    total = 0;
    if (m_hal.GetPortType() != ZEM_PORT_ETHERNET)
        return m_hal.Write(buffer, size, &total);
    for (DWORD at = 0; at < size;) {
        const DWORD n = std::min(kEthernetWriteChunk, size - at);
        DWORD sent = 0;
        const DWORD r = m_hal.Write(buffer + at, n, &sent);
        total += sent;
        if (r != 0)
            return r;
        at += n;
    }
    return 0;
}

// The check is passed to the port layer on a remote port only; for others the answer is 0 and the
// arguments are not used.
DWORD CZEMMAL::CheckBinFile(char* a, char* b, DWORD c, int d, BYTE* e, int* f)
{
    return m_hal.GetPortType() == ZEM_PORT_REMOTE ? m_hal.CheckBinFile(a, b, c, d, e, f) : 0;
}

DWORD CZEMMAL::LoadFpga(const char* file, char* extra, int offset, DWORD end, int fpgaIndex)
{
    // On a remote port the file name is handed on and this process does not open the file.
    if (m_hal.GetPortType() == ZEM_PORT_REMOTE)
        return m_hal.LoadFpga(const_cast<char*>(file), extra, offset, end, fpgaIndex);
    std::FILE* f = file ? std::fopen(file, "rb") : nullptr;
    if (!f)
        return ZEM_MAL_STAGE_FPGA_FILE;
    const long from = offset < 0 ? 0 : offset;
    // end is exclusive and a negative offset counts as 0: offset 20 and end 100 load 80 bytes. An
    // end at or before the offset gives size 0, and LoadData then sends nothing.
    const DWORD size = end > static_cast<DWORD>(from) ? end - static_cast<DWORD>(from) : 0;
    std::vector<BYTE> data(size);
    // The whole range must be in the file: bytes that are not are never sent.
    const bool read = std::fseek(f, from, SEEK_SET) == 0 && std::fread(data.data(), 1, size, f) == size;
    std::fclose(f);
    if (!read)
        return ZEM_MAL_STAGE_FPGA_FILE;
    return LoadFpga(data.data(), size, fpgaIndex);
}

// --- the exchange ----------------------------------------------------------------------------------------

DWORD CZEMMAL::Lock()
{
    // Success without a lock: m_lockEnable is set in AttachOrMonitor for remote ports.
    if (!m_lockEnable)
        return 0;
    Enter("Lock");
    DWORD r = m_hal.Lock(m_lockTimeout);
    // A port that is no longer attached gets one re-attach and one more attempt. If the re-attach
    // fails, its code is returned as it is, without the lock stage bits.
    if (r == ZEM_HAL_E_NOT_ATTACHED) {
        Error("m_HAL.Lock", r);
        const DWORD again = ReAttachInPowerCycle();
        if (again != 0) {
            Leave("Lock");
            return again;
        }
        r = m_hal.Lock(m_lockTimeout);
    }
    if (r != 0) {
        r |= ZEM_MAL_STAGE_LOCK;
        Error("m_HAL.Lock After correct re-Attach", r);
    }
    Leave("Lock");
    return r;
}

DWORD CZEMMAL::UnLock()
{
    if (!m_lockEnable)
        return 0;
    Enter("UnLock");
    const DWORD r = m_hal.UnLock();
    Leave("UnLock");
    return r;
}

// Brings the board back after a power cycle or a failed exchange. It runs before each exchange, so
// the normal case, a connectable device that is attached or monitored, returns at once and logs
// nothing.
DWORD CZEMMAL::ReAttachInPowerCycle()
{
    CZEMDeviceManager* dm = Manager();
    if (dm->IsConnectable(m_deviceId) && (m_hal.IsAttached() || m_hal.IsBeingMonitored()))
        return 0;
    Enter("ReAttachInPowerCycle");
    DWORD result = 0;
    if (!dm->PrepareDevice(m_deviceId, 1)) {
        result = ZEM_MAL_STAGE_ARGUMENT;
        Error(FormatString("[%s]", dm->GetLastErrorMessage().c_str()).c_str(), result);
    } else {
        DWORD r = AttachDevice(1);
        if (r != 0) {
            r |= ZEM_MAL_STAGE_ATTACH;
            Error("ReAttachInPowerCycle{AttachDevice}", r);
            result = r;
        } else {
            BYTE mac[6] = {};
            if (m_hal.GetMacAddress(mac)) {
                // The device id is rebuilt from the port type and the MAC address that answered,
                // and the connectable flag is set only if it matches the id from Initialize.
                // Without this check, commands could reach a different board on the same port.
                if (CZEMDeviceManager::MakeDeviceId(m_hal.GetPortType(), mac) == m_deviceId) {
                    dm->SetConnectableFlag(m_deviceId, 1);
                } else {
                    // Another board answered: it is not ours to command.
                    result = ZEM_MAL_STAGE_ARGUMENT;
                    Error("ReAttachInPowerCycle{MakeDeviceId}", result);
                    m_hal.DetachPort();
                }
            }
        }
    }
    Leave("ReAttachInPowerCycle");
    return result;
}

// Ends a failed exchange. Clearing the flag makes the next ReAttachInPowerCycle attach afresh, so
// no later command tries to continue a half-finished transfer. The code is returned unchanged to
// let callers write it in their return statement; a detach error is only logged.
DWORD CZEMMAL::GiveUp(DWORD code)
{
    Manager()->SetConnectableFlag(m_deviceId, 0);
    DetachDevice();
    return code;
}

// bytesRead covers the whole reply so far, including packet overhead and the bytes of the failed
// read, and serves only the log line.
DWORD CZEMMAL::ReadFailure(DWORD code, ULONGLONG bytesRead)
{
    code |= ZEM_MAL_STAGE_READ;
    if (Logging()) {
        Line(FormatString("An error detected but 0x%x%x bytes read successfully.", static_cast<UINT>(bytesRead >> 32),
                          static_cast<UINT>(bytesRead))
                 .c_str());
    }
    return GiveUp(code);
}

// Runs the command that Run has prepared: all request packets first, then the reply. Full receive
// buffers are read in a loop and the rest in one shorter read. Any failure after the checks at the
// top goes through GiveUp.
DWORD CZEMMAL::SendRecvPackets()
{
    // Must come before the sizes are tested and the buffer pointers taken, because a re-attach can
    // change the sizes and replace the buffers.
    const DWORD again = ReAttachInPowerCycle();
    if (again != 0)
        return again;
    // A port without transfer sizes carries no command packets.
    if (m_send.buffer == 0 || m_recv.buffer == 0 || m_recv.data == 0 || m_recv.packetData == 0)
        return ZEM_MAL_STAGE_WRITE | ZEM_MAL_E_NO_BUFFERS;
    BYTE* send = m_sendBuffer.get();
    // The argument 1 starts the request and 0 continues it; a result of 0 means that no packets
    // are left. The same buffer is filled again for each round.
    for (DWORD n = m_commands->BuildSendPackets(1, send); n > 0; n = m_commands->BuildSendPackets(0, send)) {
        DWORD done = 0;
        DWORD r = m_hal.Write(send, n, &done);
        // A write that reports success but took fewer bytes is an error too, since the board would
        // be left with an incomplete request.
        if (r == 0 && done != n)
            r = ZEM_E_REQUEST_SHORT;
        if (r != 0)
            return GiveUp(r | ZEM_MAL_STAGE_WRITE);
    }
    const DWORD total = static_cast<DWORD>(m_commands->GetRecvSize());
    // Commands without a reply end here.
    if (total == 0)
        return 0;
    BYTE* receive = m_recvBuffer.get();
    ULONGLONG bytesRead = 0;
    // Counted in payload bytes, while the reads ask for m_recv.buffer bytes including packet
    // overhead. With 620 payload bytes per buffer, a reply of 1,340 bytes takes two full buffers
    // and leaves a rest of 100.
    const DWORD fullBuffers = total / m_recv.data;
    for (DWORD k = 0; k < fullBuffers; ++k) {
        DWORD done = 0;
        const DWORD r = m_hal.Read(receive, m_recv.buffer, &done);
        bytesRead += done;
        if (r != 0)
            return ReadFailure(r, bytesRead);
        // Every length from the board is checked before it is used.
        if (done != m_recv.buffer)
            return ReadFailure(ZEM_MAL_E_REPLY_LENGTH, bytesRead);
        // Only commands started with forceAck in their Exchange get this, which here means the
        // dumps and GeneralRead.
        if (m_commands->IsForceAck())
            m_hal.ForceAck();
        const DWORD parsed = m_commands->ParseRecvPackets(receive, m_recv.buffer);
        if (parsed != 0)
            return GiveUp(parsed | ZEM_MAL_STAGE_PARSE);
    }
    const DWORD rest = total - fullBuffers * m_recv.data;
    if (rest == 0)
        return 0;
    // Each packet, the last partial one included, adds two bytes to its payload. A rest of 100
    // with 62 payload bytes per packet needs (100 + 61) / 62 = 2 packets, so 104 bytes are read.
    const DWORD wanted = rest + 2 * ((rest + m_recv.packetData - 1) / m_recv.packetData);
    DWORD done = 0;
    const DWORD r = m_hal.Read(receive, wanted, &done);
    bytesRead += done;
    if (r != 0)
        return ReadFailure(r, bytesRead);
    if (done != wanted)
        return ReadFailure(ZEM_MAL_E_REPLY_LENGTH, bytesRead);
    const DWORD parsed = m_commands->ParseRecvPackets(receive, done);
    if (parsed != 0)
        return GiveUp(parsed | ZEM_MAL_STAGE_PARSE);
    return 0;
}

// Performs one exchange without taking the lock or writing entry and exit lines; that is left to
// Command. It returns when the reply is complete, so the buffers in the Exchange may be locals of
// the caller. Its fields are opcode, send size, send data, receive size, receive buffer and
// forceAck. A size of 0 leaves the length to the command set, as in GetFpgaId, which passes 0 and
// still gets two bytes.
DWORD CZEMMAL::Run(const Exchange& x)
{
    if (!m_commands->SelectCommand(x.opcode, x.sendSize, x.recvSize, 0))
        return ZEM_MAL_STAGE_COMMAND;
    m_commands->SetSendData(x.send);
    m_commands->SetRecvData(x.recv);
    if (x.forceAck)
        m_commands->SetForceAck();
    return SendRecvPackets();
}

// Frame around the commands: it logs entry and exit, locks the port and runs the body under that
// lock. A body may call Run several times, and the lock then covers the whole series.
template <typename Body>
DWORD CZEMMAL::Command(const char* entry, const char* shortName, const char* errorText, Body body)
{
    if (m_simulation)
        return 0;
    Enter(entry);
    const DWORD locked = Lock();
    // Without the lock the body does not run, and there is nothing to unlock.
    if (locked != 0) {
        Leave(shortName);
        return locked;
    }
    const DWORD error = body();
    if (error != 0)
        Error(errorText ? errorText : shortName, error);
    // The unlock follows a failed body too, or the port would stay locked. Both results are
    // combined by OR, so 0 comes back only if both succeeded.
    const DWORD unlocked = UnLock();
    Leave(shortName);
    return unlocked | error;
}

// For commands that are a single exchange with no work on the reply.
DWORD CZEMMAL::Simple(const char* name, const Exchange& x)
{
    return Command(name, name, nullptr, [&] { return Run(x); });
}

// For queries: done copies values out of the reply and runs only after a successful exchange, so
// the caller's variables keep their values on failure. Where the reply buffer is a member, the
// exchange writes into that member directly.
template <typename Done>
DWORD CZEMMAL::Ask(const char* name, BYTE opcode, BYTE* reply, Done done)
{
    return Command(name, name, nullptr, [&] {
        const DWORD r = Run({opcode, 0, nullptr, 0, reply, false});
        if (r == 0)
            done();
        return r;
    });
}

// --- commands ------------------------------------------------------------------------------------------------

DWORD CZEMMAL::StartupRequest(BYTE* boardId, CString* mac)
{
    // The reply holds the board id in byte 1 and the MAC address in bytes 2 to 7, which is
    // returned as twelve hexadecimal digits without separators.
    return Ask("StartupRequest", ZEM_OP_STARTUP_REQUEST, m_startupInfo, [&] {
        if (boardId)
            *boardId = m_startupInfo[1];
        if (mac) {
            const BYTE* m = m_startupInfo + 2;
            *mac = FormatString("%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
        }
    });
}

// Common path of the FPGA and program loads. entry is the detailed log text, empty when logging is
// off; shortName then takes its place.
DWORD CZEMMAL::LoadData(BYTE opcode, const CString& entry, const char* shortName, const BYTE* data, DWORD size)
{
    return Command(entry.IsEmpty() ? shortName : entry.c_str(), shortName, nullptr, [&]() -> DWORD {
        // Nothing to load sends nothing (a size left from an earlier load
        // must not be sent again).
        if (size == 0)
            return m_commands->SelectCommand(opcode, 0, 0, 0) ? 0 : ZEM_MAL_STAGE_COMMAND;
        return Run({opcode, size, data, 0, nullptr, false});
    });
}

DWORD CZEMMAL::LoadFpga(const BYTE* data, DWORD size, int fpgaIndex)
{
    const CString entry = Text("LoadFpga (Size=%#X , VirtexIndex=%d)", size, fpgaIndex);
    if (fpgaIndex != 1 && fpgaIndex != 2) {
        // Only two FPGAs have a load command: any other index is refused
        // before anything is sent.
        return Command(entry.IsEmpty() ? "LoadFpga" : entry.c_str(), "LoadFpga", nullptr,
                       [] { return ZEM_MAL_STAGE_COMMAND; });
    }
    return LoadData(fpgaIndex == 2 ? ZEM_OP_LOAD_FPGA_2 : ZEM_OP_LOAD_FPGA_1, entry, "LoadFpga", data, size);
}

// The value goes into byte 1 of the two-byte select, and DisableVirtexBus is the same command with
// 0, so it appears in the log as EnableVirtexBus.
DWORD CZEMMAL::EnableVirtexBus(BYTE bus)
{
    // Byte 0 of the bus select is not set by this layer.
    m_busSelect[1] = bus;
    return Simple("EnableVirtexBus", {ZEM_OP_VIRTEX_BUS, 0, m_busSelect, 0, nullptr, false});
}

DWORD CZEMMAL::DisableVirtexBus()
{
    return EnableVirtexBus(0);
}

DWORD CZEMMAL::GetFpgaId(WORD* id, int fpgaIndex)
{
    return Command("GetFpgaId", "GetFpgaId", "GetFpgId::SendRecvPackets", [&]() -> DWORD {
        if (fpgaIndex != 1 && fpgaIndex != 2)
            return ZEM_MAL_STAGE_COMMAND;
        BYTE reply[2] = {};
        const Exchange x{fpgaIndex == 2 ? ZEM_OP_GET_FPGA_ID_2 : ZEM_OP_GET_FPGA_ID_1, 0, nullptr, 0, reply, false};
        DWORD r = Run(x);
        // A failed query is tried once more. If the transfer failed, GiveUp has detached the
        // board, so the second Run first re-attaches it. The first failure is logged here; a
        // second one is logged by Command.
        if (r != 0) {
            Error("GetFpgId::SendRecvPackets(*)", r);
            r = Run(x);
        }
        if (r == 0 && id)
            *id = Le16(reply);
        return r;
    });
}

DWORD CZEMMAL::SetFpgaId(WORD id, int fpgaIndex)
{
    return Command(Text("SetFpgaId (Id=%#X)", id).c_str(), "SetFpgaId", "SetFpgId", [&]() -> DWORD {
        if (fpgaIndex != 1 && fpgaIndex != 2)
            return ZEM_MAL_STAGE_COMMAND;
        BYTE data[2];
        PutLe16(data, id);
        return Run({fpgaIndex == 2 ? ZEM_OP_SET_FPGA_ID_2 : ZEM_OP_SET_FPGA_ID_1, 0, data, 0, nullptr, false});
    });
}

// Unlike LoadFpga, this refuses no index: 2 selects the second processor's opcode and any other
// value the first's.
DWORD CZEMMAL::LoadProgram(const BYTE* data, DWORD size, int processorIndex)
{
    return LoadData(processorIndex == 2 ? ZEM_OP_LOAD_PROGRAM_2 : ZEM_OP_LOAD_PROGRAM_1,
                    Text("LoadProgram (Size=%#X , APUIndex=%d)", size, processorIndex), "LoadProgram", data, size);
}

DWORD CZEMMAL::StartDevice()
{
    return Simple("StartAnalyzer", {ZEM_OP_START_DEVICE, 0, nullptr, 0, nullptr, false});
}

DWORD CZEMMAL::StopDevice()
{
    return Simple("StopAnalyzer", {ZEM_OP_STOP_DEVICE, 0, nullptr, 0, nullptr, false});
}

DWORD CZEMMAL::ResetDevice()
{
    return Simple("ResetDevice", {ZEM_OP_RESET_DEVICE, 0, nullptr, 0, nullptr, false});
}

DWORD CZEMMAL::GetDeviceStatus(int* a, int* b)
{
    // Reports the two lowest bits of the first status byte separately: 0x02 gives a = 0 and b = 1.
    // The overload below returns the first two bytes as one word.
    return Ask("GetDeviceStatus", ZEM_OP_GET_DEVICE_STATUS, m_deviceStatus, [&] {
        if (a)
            *a = m_deviceStatus[0] & 1;
        if (b)
            *b = (m_deviceStatus[0] >> 1) & 1;
    });
}

DWORD CZEMMAL::GetDeviceStatus(WORD* status)
{
    return Ask("GetDeviceStatus", ZEM_OP_GET_DEVICE_STATUS, m_deviceStatus, [&] {
        if (status)
            *status = Le16(m_deviceStatus);
    });
}

DWORD CZEMMAL::GetDeviceConfig(WORD* config, BYTE* data)
{
    return Ask("GetDeviceConfig", ZEM_OP_GET_DEVICE_CONFIG, m_deviceConfig, [&] {
        if (config)
            *config = Le16(m_deviceConfig);
        // The caller's array must hold 8 bytes, which follow the two-byte configuration word.
        if (data)
            std::memcpy(data, m_deviceConfig + 2, 8);
    });
}

// Shares m_deviceConfig with GetDeviceConfig. With a null data pointer, the 8 bytes kept from the
// last get or set are sent again with the new word.
DWORD CZEMMAL::SetDeviceConfig(WORD config, const BYTE* data)
{
    PutLe16(m_deviceConfig, config);
    if (data)
        std::memcpy(m_deviceConfig + 2, data, 8);
    return Simple("SetDeviceConfig", {ZEM_OP_SET_DEVICE_CONFIG, 0, m_deviceConfig, 0, nullptr, false});
}

DWORD CZEMMAL::SetMemorySetting(DWORD bufferSize, DWORD postTriggerSize)
{
    // Kept also when the command fails.
    m_memoryBufferSize = bufferSize;
    m_memoryPostTriggerSize = postTriggerSize;
    BYTE data[8];
    PutLe32(data, bufferSize);
    PutLe32(data + 4, postTriggerSize);
    return Simple("SetMemorySetting", {ZEM_OP_SET_MEMORY_SETTING, 0, data, 0, nullptr, false});
}

DWORD CZEMMAL::GetSeepromData(BYTE* out, BYTE length)
{
    return Ask("GetSeepromData", ZEM_OP_GET_SEEPROM, m_seeprom, [&] {
        // length is the room in the caller's array; a larger value than the kept array is cut to
        // its size.
        if (out)
            std::memcpy(out, m_seeprom, std::min<DWORD>(length, sizeof m_seeprom));
    });
}

DWORD CZEMMAL::SetSeepromData(const BYTE* data, BYTE length)
{
    const DWORD n = std::min<DWORD>(length, sizeof m_seeprom);
    // The whole array is prepared, so the bytes beyond the caller's data become 0xFF: a length of
    // 4 leaves four data bytes followed by 0xFF up to the end. A null pointer fills all of it with
    // 0xFF.
    std::memset(m_seeprom, 0xFF, sizeof m_seeprom);
    if (data)
        std::memcpy(m_seeprom, data, n);
    return Simple("SetSeepromData", {ZEM_OP_SET_SEEPROM, 0, m_seeprom, 0, nullptr, false});
}

DWORD CZEMMAL::UpdateMemoryStatus()
{
    // Cleared first so that after a failed update the getters at the end do not return the
    // previous status as if it were new.
    std::memset(m_memoryStatus, 0, sizeof m_memoryStatus);
    return Simple("UpdateMemoryStatus", {ZEM_OP_UPDATE_MEMORY_STATUS, 0, nullptr, 0, m_memoryStatus, false});
}

DWORD CZEMMAL::GetRamStatus(BYTE selector, DWORD* a, DWORD* b, DWORD* c, DWORD* d, WORD* e, LONGLONG* f)
{
    return RamStatus(selector, 24, a, b, c, d, e, f, nullptr);
}

DWORD CZEMMAL::GetRamStatus(BYTE selector, DWORD* a, DWORD* b, DWORD* c, DWORD* d, WORD* e, LONGLONG* f,
                            LONGLONG* g)
{
    return RamStatus(selector, 32, a, b, c, d, e, f, g);
}

// Both forms share the first 24 bytes: four 32-bit words, a 16-bit word at 16 and a 48-bit number
// at 18. The 32-byte form adds a 64-bit number at 24. Null outputs are skipped.
DWORD CZEMMAL::RamStatus(BYTE selector, DWORD size, DWORD* a, DWORD* b, DWORD* c, DWORD* d, WORD* e, LONGLONG* f,
                         LONGLONG* g)
{
    return Command("GetRamStatus", "GetRamStatus", nullptr, [&]() -> DWORD {
        BYTE opcode;
        if (selector == 'R' || selector == 'r')
            opcode = ZEM_OP_RAM_STATUS_R;
        else if (selector == 'T' || selector == 't')
            opcode = ZEM_OP_RAM_STATUS_T;
        else
            return ZEM_MAL_STAGE_COMMAND;
        const DWORD r = Run({opcode, 0, nullptr, size, m_ramStatus, false});
        if (r != 0)
            return r;
        DWORD* words[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i) {
            if (words[i])
                *words[i] = Le32(m_ramStatus + 4 * i);
        }
        if (e)
            *e = Le16(m_ramStatus + 16);
        // Six bytes are at most 2^48 - 1, so this value is never negative.
        if (f)
            *f = static_cast<LONGLONG>(LeN(m_ramStatus + 18, 6));
        if (g && size == 32)
            *g = static_cast<LONGLONG>(LeN(m_ramStatus + 24, 8));
        return 0;
    });
}

// out must have room for the whole kept stream array, because no length is passed.
DWORD CZEMMAL::PAGetStream(BYTE opcode, const char* name, BYTE* out)
{
    return Ask(name, opcode, m_streamData, [&] {
        if (out)
            std::memcpy(out, m_streamData, sizeof m_streamData);
    });
}

DWORD CZEMMAL::PAGetUpStream(BYTE* out, int index)
{
    return PAGetStream(index == 2 ? ZEM_OP_PA_UP_STREAM_2 : ZEM_OP_PA_UP_STREAM_1, "PAGetUpStream", out);
}

DWORD CZEMMAL::PAGetDownStream(BYTE* out, int index)
{
    return PAGetStream(index == 2 ? ZEM_OP_PA_DOWN_STREAM_2 : ZEM_OP_PA_DOWN_STREAM_1, "PAGetDownStream", out);
}

// The value is kept before it is sent, so m_analysisControl changes even if the command fails;
// PAGetCtrlReg changes it only after a good reply.
DWORD CZEMMAL::PASetCtrlReg(WORD value)
{
    m_analysisControl = value;
    BYTE data[2];
    PutLe16(data, value);
    return Simple("PASetCtrlReg", {ZEM_OP_PA_SET_CTRL_REG, 0, data, 0, nullptr, false});
}

DWORD CZEMMAL::PAGetCtrlReg(WORD* value)
{
    BYTE reply[2] = {};
    return Ask("PAGetCtrlReg", ZEM_OP_PA_GET_CTRL_REG, reply, [&] {
        m_analysisControl = Le16(reply);
        if (value)
            *value = m_analysisControl;
    });
}

// A null pointer sends the interval kept from the last call again; SetMacAddress treats its
// argument in the same way.
DWORD CZEMMAL::PASetTimeInterval(const BYTE* interval)
{
    if (interval)
        std::memcpy(m_timeInterval, interval, sizeof m_timeInterval);
    return Simple("PASetTimeInterval", {ZEM_OP_PA_SET_TIME_INTERVAL, 0, m_timeInterval, 0, nullptr, false});
}

DWORD CZEMMAL::SetMacAddress(const BYTE* mac)
{
    if (mac)
        std::memcpy(m_mac, mac, sizeof m_mac);
    return Simple("SetMacAddress", {ZEM_OP_SET_MAC_ADDRESS, 0, m_mac, 0, nullptr, false});
}

// Takes one of two routes, and both leave the version in m_fpgaVersion. A failure of the chip
// route gets its own stage bits; a failure of the normal route comes back as Run returned it.
DWORD CZEMMAL::GetSpartanVer(DWORD* version)
{
    return Command("GetSpartanVer", "GetSpartanVer", nullptr, [&]() -> DWORD {
        if (m_hal.InterfaceIsFX2Chip() == 1) {
            // Boards with the USB 2.0 controller tell it through the chip.
            const DWORD r = m_hal.GetSpartanVerFX2Chip(&m_fpgaVersion);
            if (r != 0)
                return r | ZEM_MAL_STAGE_FX2_VERSION;
        } else {
            BYTE reply[4] = {};
            const DWORD r = Run({ZEM_OP_GET_SPARTAN_VER, 0, nullptr, 0, reply, false});
            if (r != 0)
                return r;
            m_fpgaVersion = Le32(reply);
        }
        if (version)
            *version = m_fpgaVersion;
        return 0;
    });
}

DWORD CZEMMAL::GetMcsVersion(WORD* version)
{
    return Command("GetMcsVersion", "GetMcsVersion", nullptr, [&]() -> DWORD {
        CZEMEEPROM* eeprom = m_hal.GetEEPROM();
        const WORD kept = eeprom ? eeprom->GetMcsVersion() : 0;
        // The board is asked only if the version kept in the EEPROM is new enough. Numbers with
        // the top bit set form a second series with its own limit: 0x0106 and 0x8106 are asked
        // for, 0x0105 and 0x8105 are not. 0 and 0xFFFF do not count as versions.
        const bool boardKnows = kept != 0 && kept != 0xFFFF &&
                                ((kept & 0x8000) == 0 ? kept >= 0x0106 : kept >= 0x8106);
        if (!boardKnows) {
            // Older boards keep the version in their EEPROM only.
            Line("GetMcsVersion by EEPROM");
            m_mcsVersion = kept;
        } else {
            BYTE reply[2] = {};
            const DWORD r = Run({ZEM_OP_GET_MCS_VERSION, 0, nullptr, 0, reply, false});
            if (r != 0)
                return r;
            m_mcsVersion = Le16(reply);
        }
        if (version)
            *version = m_mcsVersion;
        return 0;
    });
}

DWORD CZEMMAL::SetHWFrequency(WORD frequency)
{
    m_frequency = frequency;
    BYTE data[2];
    PutLe16(data, frequency);
    return Command(Text("SetHWFrequency (Freq=%#X)", frequency).c_str(), "SetHWFrequency", nullptr,
                   [&] { return Run({ZEM_OP_SET_HW_FREQUENCY, 0, data, 0, nullptr, false}); });
}

// data is both input and output: its value goes out with the request and is replaced by the
// board's byte on success.
DWORD CZEMMAL::ExReadSingleData(BYTE address, BYTE* data)
{
    return Command(Text("ExReadSingleData (Address=%#X)", address).c_str(), "ExReadSingleData", nullptr,
                   [&]() -> DWORD {
                       m_singleData[0] = data ? *data : 0;
                       m_singleData[1] = address;
                       BYTE reply[2] = {};
                       const DWORD r = Run({ZEM_OP_EX_READ_SINGLE, 0, m_singleData, 0, reply, false});
                       if (r != 0)
                           return r | ZEM_MAL_STAGE_EX_READ_SINGLE;
                       // The board repeats the address in its reply; a different one means the
                       // byte does not belong to this request, and data is left unchanged.
                       if (reply[1] != address)
                           return ZEM_MAL_STAGE_EX_READ_SINGLE;
                       std::memcpy(m_singleData, reply, 2);
                       if (data)
                           *data = reply[0];
                       return 0;
                   });
}

DWORD CZEMMAL::ExWriteSingleData(BYTE address, BYTE data)
{
    return Command(Text("ExWriteSingleData (Address=%#X , Data=%#X)", address, data).c_str(), "ExWriteSingleData",
                   nullptr, [&]() -> DWORD {
                       m_singleData[0] = data;
                       m_singleData[1] = address;
                       const DWORD r = Run({ZEM_OP_EX_WRITE_SINGLE, 0, m_singleData, 0, nullptr, false});
                       return r ? r | ZEM_MAL_STAGE_EX_WRITE_SINGLE : 0;
                   });
}

// Reads in blocks of at most 254 bytes, all with the same address. 255 bytes take two exchanges:
// 254 bytes, then one byte asked for as a count of 2, whose reply is 4 bytes long and of which one
// data byte is copied. Size 0 sends nothing.
DWORD CZEMMAL::ExReadBurstData(BYTE address, BYTE* out, DWORD size)
{
    return Command(Text("ExReadBurstData (Address=%#X , Size=%#X)", address, size).c_str(), "ExReadBurstData",
                   nullptr, [&]() -> DWORD {
                       for (DWORD at = 0; at < size;) {
                           const DWORD n = std::min(kBurstReadBlock, size - at);
                           // The board answers the even count it is given:
                           // that many data bytes after the count and the
                           // address echo.
                           const DWORD count = RoundUpToEven(n);
                           const BYTE request[2] = {static_cast<BYTE>(count), address};
                           DWORD r = Run({ZEM_OP_EX_READ_BURST, 2, request, count + 2, m_burstBlock, false});
                           if (r != 0)
                               r |= ZEM_MAL_STAGE_EX_READ_BURST;
                           else if (m_burstBlock[1] != address)
                               r = ZEM_MAL_STAGE_EX_READ_BURST;
                           if (r != 0)
                               return r;
                           // Copies n and not the rounded count, so the pad byte cannot run past
                           // the end of the caller's buffer.
                           if (out)
                               std::memcpy(out + at, m_burstBlock + 2, n);
                           at += n;
                       }
                       return DWORD(0);
                   });
}

DWORD CZEMMAL::ExWriteBurstData(BYTE address, const BYTE* data, DWORD size)
{
    return Command(Text("ExWriteBurstData (Address=%#X , Size=%#X)", address, size).c_str(), "ExWriteBurstData",
                   nullptr, [&]() -> DWORD {
                       for (DWORD at = 0; at < size;) {
                           const DWORD n = std::min(kBurstWriteBlock, size - at);
                           // An odd block carries its zero pad byte, as its
                           // even count tells the board.
                           const DWORD count = RoundUpToEven(n);
                           // The block buffer is shared with ExReadBurstData and reused in each
                           // round, so old bytes must be cleared before the new ones go in. The
                           // cleared bytes also serve as the pad and, with a null data pointer, as
                           // the data itself. 61 bytes go out as a block of 60 and one with count
                           // 2.
                           std::memset(m_burstBlock, 0, kBurstWriteBlock + 2);
                           m_burstBlock[0] = static_cast<BYTE>(count);
                           m_burstBlock[1] = address;
                           if (data)
                               std::memcpy(m_burstBlock + 2, data + at, n);
                           const DWORD r =
                               Run({ZEM_OP_EX_WRITE_BURST, count + 2, m_burstBlock, 0, nullptr, false});
                           if (r != 0)
                               return r | ZEM_MAL_STAGE_EX_WRITE_BURST;
                           at += n;
                       }
                       return DWORD(0);
                   });
}

// The three words are kept in m_ptrnGenSetting before sending, and GetPtrnGenSetting overwrites
// them with what the board reports.
DWORD CZEMMAL::SetPtrnGenSetting(WORD addressA, WORD addressB, WORD option)
{
    m_ptrnGenSetting[0] = addressA;
    m_ptrnGenSetting[1] = addressB;
    m_ptrnGenSetting[2] = option;
    BYTE data[6];
    for (int i = 0; i < 3; ++i)
        PutLe16(data + 2 * i, m_ptrnGenSetting[i]);
    return Command(Text("SetPtrnGenSetting (AddressA=%#X , AddressB=%#X , Option=%#X)", addressA, addressB, option)
                       .c_str(),
                   "SetPtrnGenSetting", nullptr,
                   [&] { return Run({ZEM_OP_SET_PTRN_GEN_SETTING, 0, data, 0, nullptr, false}); });
}

DWORD CZEMMAL::GetPtrnGenSetting(WORD* addressA, WORD* addressB, WORD* option)
{
    BYTE reply[6] = {};
    return Ask("GetPtrnGenSetting", ZEM_OP_GET_PTRN_GEN_SETTING, reply, [&] {
        WORD* outs[3] = {addressA, addressB, option};
        for (int i = 0; i < 3; ++i) {
            m_ptrnGenSetting[i] = Le16(reply + 2 * i);
            if (outs[i])
                *outs[i] = m_ptrnGenSetting[i];
        }
    });
}

DWORD CZEMMAL::GetPtrnGenStatus(WORD* status)
{
    BYTE reply[2] = {};
    return Ask("GetPtrnGenStatus", ZEM_OP_GET_PTRN_GEN_STATUS, reply, [&] {
        if (status)
            *status = Le16(reply);
    });
}

DWORD CZEMMAL::LoadPtrnGenHostProgram(const BYTE* data, DWORD size)
{
    return LoadData(ZEM_OP_LOAD_PTRN_GEN_HOST, Text("LoadPtrnGenHostProgram (Size=%#X)", size),
                    "LoadPtrnGenHostProgram", data, size);
}

DWORD CZEMMAL::LoadPtrnGenDeviceProgram(const BYTE* data, DWORD size)
{
    return LoadData(ZEM_OP_LOAD_PTRN_GEN_DEVICE, Text("LoadPtrnGenDeviceProgram (Size=%#X)", size),
                    "LoadPtrnGenDeviceProgram", data, size);
}

// One block of a pattern dump, run inside the lock taken by DumpPtrnGenProgram. The caller must
// make sure that the rows fit the dump buffer.
DWORD CZEMMAL::DumpPtrnGenBlock(BYTE opcode, DWORD start, DWORD end, BYTE rowSize)
{
    if (opcode != ZEM_OP_DUMP_PTRN_GEN_HOST && opcode != ZEM_OP_DUMP_PTRN_GEN_DEVICE)
        return ZEM_MAL_STAGE_ARGUMENT;
    if (end < start)
        return ZEM_MAL_STAGE_ARGUMENT;
    m_dumpStart = start;
    m_dumpEnd = end;
    BYTE request[8];
    PutLe32(request, start);
    PutLe32(request + 4, end);
    // Both ends are included: rows 0 to 9 with 16 bytes each make 160 bytes.
    const DWORD size = (end - start + 1) * rowSize;
    return Run({opcode, 0, request, size, m_dumpBuffer.get(), true});
}

// Reads the range block by block and writes each one out before the next is read, so after a
// failure the stream keeps the blocks already written. A null stream still reads them all and
// drops the data.
DWORD CZEMMAL::DumpPtrnGenProgram(BYTE opcode, const char* shortName, std::ostream* out, DWORD start, DWORD end,
                                  BYTE rowSize)
{
    const CString entry = Text("%s (Start=%#X , End=%#X , RowSize=%d)", shortName, start, end, rowSize);
    return Command(entry.IsEmpty() ? shortName : entry.c_str(), shortName, nullptr, [&]() -> DWORD {
        // A block of 64,000 rows must fit the dump buffer.
        if (start > end || rowSize == 0 || rowSize > kMaxPatternRow)
            return ZEM_MAL_STAGE_ARGUMENT;
        // The counter is 64 bits wide because end may be 0xFFFFFFFF: the step after the last block
        // is then 0x100000000 and ends the loop, where a 32-bit counter would return to 0 and
        // never finish.
        for (ULONGLONG from = start; from <= end;) {
            const DWORD blockEnd = static_cast<DWORD>(std::min<ULONGLONG>(from + kEntriesPerBlock - 1, end));
            const DWORD r = DumpPtrnGenBlock(opcode, static_cast<DWORD>(from), blockEnd, rowSize);
            if (r != 0)
                return r;
            const DWORD bytes = (blockEnd - static_cast<DWORD>(from) + 1) * rowSize;
            if (out) {
                out->write(reinterpret_cast<const char*>(m_dumpBuffer.get()), bytes);
                if (out->bad())
                    return ZEM_MAL_STAGE_DUMP_OUTPUT;
            }
            from = static_cast<ULONGLONG>(blockEnd) + 1;
        }
        return DWORD(0);
    });
}

DWORD CZEMMAL::DumpPtrnGenHostProgram(std::ostream* out, DWORD start, DWORD end, BYTE rowSize)
{
    return DumpPtrnGenProgram(ZEM_OP_DUMP_PTRN_GEN_HOST, "DumpPtrnGenHostProgram", out, start, end, rowSize);
}

DWORD CZEMMAL::DumpPtrnGenDeviceProgram(std::ostream* out, DWORD start, DWORD end, BYTE rowSize)
{
    return DumpPtrnGenProgram(ZEM_OP_DUMP_PTRN_GEN_DEVICE, "DumpPtrnGenDeviceProgram", out, start, end, rowSize);
}

// Asks how many bytes the board holds for a range. It calls Run directly, since DumpMemoryTo
// already holds the lock, and therefore writes its own log lines. size must not be null.
DWORD CZEMMAL::GetRealDumpSize(DWORD start, DWORD end, DWORD* size)
{
    Enter(Text("GetRealDumpSize (Start=%#X , End=%#X)", start, end).c_str());
    BYTE request[8];
    PutLe32(request, start);
    PutLe32(request + 4, end);
    BYTE reply[4] = {};
    const DWORD r = Run({ZEM_OP_GET_REAL_DUMP_SIZE, 0, request, 0, reply, false});
    if (r != 0) {
        Error("GetRealDumpSize", r);
        Leave("GetRealDumpSize");
        return r;
    }
    m_realDumpSize = Le32(reply);
    *size = m_realDumpSize;
    Leave(Text("GetRealDumpSize (RealDumpSize=%#X)", m_realDumpSize).c_str());
    return 0;
}

// Reads one block into the dump buffer; the caller has to check receiveSize against that buffer
// first.
DWORD CZEMMAL::DumpBlock(DWORD start, DWORD end, DWORD receiveSize, int debug)
{
    // A block can turn out to be empty. It must not reach Run, where a receive size of 0 leaves
    // the length to the command set.
    if (receiveSize == 0)
        return 0;
    if (end < start)
        return ZEM_MAL_STAGE_ARGUMENT;
    m_dumpStart = start;
    m_dumpEnd = end;
    BYTE request[8];
    PutLe32(request, start);
    PutLe32(request + 4, end);
    return Run({debug ? ZEM_OP_DEBUG_DUMP_BLOCK : ZEM_OP_DUMP_BLOCK, 0, request, receiveSize, m_dumpBuffer.get(),
                true});
}

// Common loop of both DumpMemory forms. write gets each non-empty block and returns false to stop
// the dump. With blocks of 64,000 entries, a range from 0 to 99,999 is read as 0 to 63,999 and
// 64,000 to 99,999.
template <typename Write>
DWORD CZEMMAL::DumpMemoryTo(Write write, DWORD start, DWORD end, int realSize, int debug)
{
    const CString entry = Text("DumpMemory (Start=%#X , End=%#X)", start, end);
    return Command(entry.IsEmpty() ? "DumpMemory" : entry.c_str(), "DumpMemory", nullptr, [&]() -> DWORD {
        if (start > end)
            return ZEM_MAL_STAGE_ARGUMENT;
        for (ULONGLONG from = start; from <= end;) {
            const DWORD blockStart = static_cast<DWORD>(from);
            const DWORD blockEnd = static_cast<DWORD>(std::min<ULONGLONG>(from + kEntriesPerBlock - 1, end));
            DWORD bytes = 0;
            if (realSize) {
                const DWORD r = GetRealDumpSize(blockStart, blockEnd, &bytes);
                if (r != 0)
                    return r;
                // The board's count is checked before anything is read for it.
                if (bytes > kDumpBufferSize)
                    return ZEM_MAL_STAGE_PARSE | ZEM_MAL_E_DUMP_SIZE;
            } else {
                // Without realSize the length follows from the range alone: 10 entries make 160
                // bytes.
                bytes = (blockEnd - blockStart + 1) * kEntryBytes;
            }
            const DWORD r = DumpBlock(blockStart, blockEnd, bytes, debug);
            if (r != 0)
                return r;
            if (bytes > 0 && !write(m_dumpBuffer.get(), bytes))
                return ZEM_MAL_STAGE_DUMP_OUTPUT;
            from = static_cast<ULONGLONG>(blockEnd) + 1;
        }
        return DWORD(0);
    });
}

// A null stream makes the first non-empty block fail with the output code, whereas the pattern
// dumps accept one.
DWORD CZEMMAL::DumpMemory(std::ostream* out, DWORD start, DWORD end, int realSize, int debug)
{
    return DumpMemoryTo(
        [out](const BYTE* bytes, DWORD n) {
            if (!out)
                return false;
            out->write(reinterpret_cast<const char*>(bytes), n);
            return !out->bad();
        },
        start, end, realSize, debug);
}

DWORD CZEMMAL::DumpMemory(CFile* file, DWORD start, DWORD end, int realSize, int debug)
{
    return DumpMemoryTo(
        [file](const BYTE* bytes, DWORD n) {
            if (!file)
                return false;
            // CFile reports a failed write by an exception. It is turned into false here, so that
            // the dump returns its error code and Command still unlocks the port.
            try {
                file->Write(bytes, n);
            } catch (const CFileException&) {
                return false;
            }
            return true;
        },
        start, end, realSize, debug);
}

DWORD CZEMMAL::GetAnalyzerInfo(BYTE* out)
{
    return Ask("GetAnalyzerInfo", ZEM_OP_GET_ANALYZER_INFO, m_analyzerInfo, [&] {
        if (out)
            std::memcpy(out, m_analyzerInfo, sizeof m_analyzerInfo);
    });
}

// request must point to 14 bytes. The board is asked for an even number of bytes, so the reply
// goes to the scratch buffer first: 5 bytes are asked for as 6, and 5 are copied.
DWORD CZEMMAL::GeneralRead(const BYTE* request, BYTE* out, DWORD size)
{
    return Command(Text("GeneralRead (Size=%#X)", size).c_str(), "GeneralRead", nullptr, [&]() -> DWORD {
        const DWORD even = RoundUpToEven(size);
        // Refused before anything is sent: a size the scratch cannot hold,
        // or none at all (a size left from an earlier read would be asked).
        if (size == 0 || even > kScratchSize)
            return ZEM_MAL_STAGE_ARGUMENT;
        if (!m_readScratch)
            m_readScratch.reset(new (std::nothrow) BYTE[kScratchSize]);
        if (!m_readScratch)
            return ZEM_MAL_STAGE_ARGUMENT;
        const DWORD r =
            Run({ZEM_OP_GENERAL_READ, kGeneralRequest, request, even, m_readScratch.get(), true});
        // The caller's buffer gets the board's bytes only.
        if (r == 0 && out)
            std::memcpy(out, m_readScratch.get(), size);
        return r;
    });
}

// Sends the 14-byte request and then, if there is data, the data as a second exchange with the
// same opcode. Both run under one lock, so another user of the port cannot come between them.
DWORD CZEMMAL::GeneralWrite(const BYTE* request, const BYTE* data, DWORD size)
{
    return Command(Text("GeneralWrite (Size=%#X)", size).c_str(), "GeneralWrite", nullptr, [&]() -> DWORD {
        const bool withData = data && size != 0;
        const DWORD even = RoundUpToEven(size);
        if (withData && even > kScratchSize)
            return ZEM_MAL_STAGE_ARGUMENT;
        if (withData && !m_writeScratch)
            m_writeScratch.reset(new (std::nothrow) BYTE[kScratchSize]);
        if (withData && !m_writeScratch)
            return ZEM_MAL_STAGE_ARGUMENT;
        const DWORD r = Run({ZEM_OP_GENERAL_WRITE, kGeneralRequest, request, 0, nullptr, false});
        // A request without data is complete after the first exchange.
        if (r != 0 || !withData)
            return r;
        // Zeroed up to the even length, so that an odd size ends in a zero byte: 3 bytes are sent
        // as 4.
        std::memset(m_writeScratch.get(), 0, even);
        std::memcpy(m_writeScratch.get(), data, size);
        return Run({ZEM_OP_GENERAL_WRITE, even, m_writeScratch.get(), 0, nullptr, false});
    });
}

DWORD CZEMMAL::GetAnalyzerBusInfo(DWORD* info)
{
    BYTE reply[4] = {};
    return Ask("GetAnalyzerBusInfo", ZEM_OP_GET_ANALYZER_BUS_INFO, reply, [&] {
        m_busInfo = Le32(reply);
        if (info)
            *info = m_busInfo;
    });
}

DWORD CZEMMAL::SwitchVirtexTo(WORD fpga)
{
    // Kept before sending, so the member shows the last value asked for, even if the command
    // failed.
    m_fpgaSwitch = fpga;
    BYTE data[2];
    PutLe16(data, fpga);
    return Command(Text("SwitchVirtexTo (Vrtex=%#X)", fpga).c_str(), "SwitchVirtexTo", nullptr,
                   [&] { return Run({ZEM_OP_SWITCH_VIRTEX, 0, data, 0, nullptr, false}); });
}

// --- kept replies -------------------------------------------------------------------------------------------

WORD CZEMMAL::GetMemoryStatusTx(DWORD* a, DWORD* b, DWORD* c, DWORD* d) const
{
    DWORD* words[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        if (words[i])
            *words[i] = Le32(m_memoryStatus + 4 * i);
    }
    return Le16(m_memoryStatus + 16);
}

// The Rx part has the same layout 18 bytes further on, with its returned word at 34.
WORD CZEMMAL::GetMemoryStatusRx(DWORD* a, DWORD* b, DWORD* c, DWORD* d) const
{
    DWORD* words[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        if (words[i])
            *words[i] = Le32(m_memoryStatus + 18 + 4 * i);
    }
    return Le16(m_memoryStatus + 34);
}

int CZEMMAL::IsRoolOverTx() const
{
    // Tests bit 0 of the word that GetMemoryStatusTx returns; the Rx form does the same with byte
    // 34.
    return m_memoryStatus[16] & 1;
}

int CZEMMAL::IsRoolOverRx() const
{
    return m_memoryStatus[34] & 1;
}

// Gives the six bytes after the Rx part as they came, lowest first. The overload below turns the
// same bytes into a number: 01 02 00 00 00 00 becomes 513.
void CZEMMAL::GetTrigTimeStamp(BYTE stamp[6]) const
{
    std::memcpy(stamp, m_memoryStatus + 36, 6);
}

LONGLONG CZEMMAL::GetTrigTimeStamp() const
{
    return static_cast<LONGLONG>(LeN(m_memoryStatus + 36, 6));
}
