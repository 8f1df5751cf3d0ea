#include "hal/ZEMPortControl.h"

#include "hal/ZEMLog.h"

#include <chrono>
#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CZEMPortControl, CObject)

namespace {

constexpr BYTE kOpReadSEEPROM = 0x15;
constexpr BYTE kOpWriteSEEPROM = 0x17;
constexpr BYTE kOpSetMac = 0x51;
constexpr BYTE kFlagFirst = 0;
constexpr BYTE kFlagMiddle = 1;
constexpr BYTE kFlagLast = 2;
constexpr int kIdentityReply = 10;
constexpr int kBoardIdOffset = 121;
constexpr int kAliasOffset = 90;
constexpr int kAliasSize = 20;

// Only USB, Ethernet and remote boards read and write their EEPROM image.
bool HasSEEPROMImage(BYTE portType)
{
    return portType == ZEM_PORT_USB || portType == ZEM_PORT_ETHERNET || portType == ZEM_PORT_REMOTE;
}

} // namespace

CZEMPortControl::CZEMPortControl() = default;

CZEMPortControl::~CZEMPortControl() = default;

DWORD CZEMPortControl::MonitorPort()
{
    m_monitored = 1;
    return 0;
}

int CZEMPortControl::LoadUSBFirmware(char*, ZemProgressFunction)
{
    return 0;
}

int CZEMPortControl::LoadSpartan(char*, ZemProgressFunction)
{
    return 0;
}

int CZEMPortControl::UpdateProductId(WORD, int)
{
    return 0;
}

void CZEMPortControl::GetIdentityRequest(BYTE request[2])
{
    request[0] = 0x01;
    request[1] = 0x02;
}

void CZEMPortControl::GetDeviceFileName(char* name) const
{
    if (name)
        std::memcpy(name, m_deviceFileName, std::strlen(m_deviceFileName) + 1);
}

void CZEMPortControl::SetDeviceFileName(const char* name)
{
    if (!name)
        return;
    std::strncpy(m_deviceFileName, name, sizeof m_deviceFileName - 1);
    m_deviceFileName[sizeof m_deviceFileName - 1] = '\0';
}

void CZEMPortControl::GetOfflineMacAddress(BYTE mac[6]) const
{
    std::memcpy(mac, m_offlineMac, 6);
}

void CZEMPortControl::SetOfflineMacAddress(const BYTE mac[6])
{
    std::memcpy(m_offlineMac, mac, 6);
}

DWORD CZEMPortControl::PacketsFor(DWORD packetSize)
{
    const DWORD data = packetSize > 2 ? packetSize - 2 : 1;
    return (kSEEPROMSize + data - 1) / data;
}

DWORD CZEMPortControl::ReadIdentity()
{
    std::memset(m_identity, 0, sizeof m_identity);
    BYTE request[2];
    GetIdentityRequest(request);
    DWORD done = 0;
    if (Write(request, 2, &done) != 0 || done < 2)
        return ZEM_E_REQUEST_SHORT;
    BYTE reply[kIdentityReply] = {};
    done = 0;
    if (Read(reply, kIdentityReply, &done) != 0 || done < kIdentityReply)
        return ZEM_E_REPLY_SHORT;
    std::memcpy(m_identity, reply + 2, sizeof m_identity);
    m_featureByte = reply[2];
    return m_portType == ZEM_PORT_USB ? ResetDCM() : 0;
}

BYTE CZEMPortControl::GetBoardId()
{
    if (!m_attached && !m_monitored)
        return 0;
    if (!m_identityValid && ReadIdentity() == 0)
        m_identityValid = 1;
    ReadSEEPROMImage();
    return m_seeprom[kBoardIdOffset] != 0xFF ? m_seeprom[kBoardIdOffset] : m_identity[1];
}

DWORD CZEMPortControl::ReadSEEPROMImage()
{
    std::memset(m_seeprom, 0xFF, sizeof m_seeprom);
    if (!HasSEEPROMImage(m_portType))
        return 0;
    const DWORD p = GetRecvPacketSize();
    if (p <= 2)
        return ZEM_E_REPLY_SHORT;
    const DWORD n = PacketsFor(p);
    BYTE request[2] = {kOpReadSEEPROM, kFlagLast};
    DWORD done = 0;
    if (Write(request, 2, &done) != 0 || done < 2) {
        vantrel::Pause(100);
        return ZEM_E_REQUEST_SHORT;
    }
    const DWORD wanted = n * 2 + kSEEPROMSize;
    std::vector<BYTE> reply(static_cast<size_t>(n) * p);
    done = 0;
    if (Read(reply.data(), wanted, &done) != 0 || done < wanted) {
        vantrel::Pause(100);
        return ZEM_E_REPLY_SHORT;
    }
    BYTE image[kSEEPROMSize];
    DWORD filled = 0;
    for (DWORD i = 0; i < n && filled < kSEEPROMSize; ++i) {
        const DWORD chunk = std::min<DWORD>(p - 2, kSEEPROMSize - filled);
        std::memcpy(image + filled, &reply[static_cast<size_t>(i) * p + 2], chunk);
        filled += chunk;
    }
    std::memcpy(m_seeprom, image, sizeof m_seeprom);
    vantrel::Pause(100);
    return 0;
}

DWORD CZEMPortControl::WriteSEEPROMImage()
{
    if (!HasSEEPROMImage(m_portType))
        return 0;
    const DWORD p = GetSendPacketSize();
    if (p <= 2)
        return ZEM_E_REQUEST_SHORT;
    const DWORD n = PacketsFor(p);
    const DWORD total = n * 2 + kSEEPROMSize;
    DWORD result = 0;
    std::vector<BYTE> packet(std::max<DWORD>(p, 2 + kSEEPROMSize));
    for (DWORD i = 0; i < n; ++i) {
        const DWORD size = i + 1 < n ? p : total - i * p;
        packet[0] = kOpWriteSEEPROM;
        packet[1] = n == 1 ? kFlagLast : (i == 0 ? kFlagFirst : (i + 1 < n ? kFlagMiddle : kFlagLast));
        std::memcpy(&packet[2], m_seeprom + i * (p - 2), size - 2);
        DWORD done = 0;
        if (Write(packet.data(), size, &done) != 0 || done < size)
            result = ZEM_E_REQUEST_SHORT;
        vantrel::Pause(500);
    }
    return result;
}

DWORD CZEMPortControl::EnsureAttached()
{
    if (!m_attached) {
        const DWORD result = AttachPort();
        if (result != 0)
            return result;
    }
    GetBoardId();
    return 0;
}

int CZEMPortControl::GetSEEPROM(BYTE* buffer, int length)
{
    if (!buffer || length < 0 || length > kSEEPROMSize)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(length));
    if (EnsureAttached() != 0)
        return 0;
    if (ReadSEEPROMImage() != 0)
        return 0;
    std::memcpy(buffer, m_seeprom, static_cast<size_t>(length));
    return 1;
}

int CZEMPortControl::SetSEEPROM(const BYTE* buffer, int length)
{
    if (!buffer || length < 0 || length > kSEEPROMSize)
        return 0;
    if (EnsureAttached() != 0)
        return 0;
    // The bytes beyond `length` keep the board's values: without them the
    // image is not written at all.
    if (ReadSEEPROMImage() != 0)
        return 0;
    std::memcpy(m_seeprom, buffer, static_cast<size_t>(length));
    return WriteSEEPROMImage() == 0 ? 1 : 0;
}

int CZEMPortControl::EnsureIdentity(bool rereadImage)
{
    if (EnsureAttached() != 0)
        return 0;
    if (!m_identityValid) {
        if (ReadIdentity() != 0)
            return 0;
        m_identityValid = 1;
        if (rereadImage)
            GetBoardId();
    }
    return 1;
}

int CZEMPortControl::GetMacAddress(BYTE mac[6])
{
    if (!EnsureIdentity(false))
        return 0;
    std::memcpy(mac, m_identity + 2, 6);
    std::memcpy(m_offlineMac, m_identity + 2, 6);
    return 1;
}

int CZEMPortControl::SetMacAddress(const BYTE mac[6])
{
    if (EnsureAttached() != 0)
        return 0;
    if (!m_identityValid)
        return 0;
    BYTE request[8] = {kOpSetMac, kFlagLast};
    std::memcpy(request + 2, mac, 6);
    DWORD done = 0;
    if (Write(request, sizeof request, &done) != 0 || done < sizeof request)
        return 0;
    m_identityValid = 0;
    std::memcpy(m_offlineMac, mac, 6);
    return 1;
}

int CZEMPortControl::GetAliasName(BYTE alias[20])
{
    if (!EnsureIdentity(true))
        return 0;
    std::memcpy(alias, m_seeprom + kAliasOffset, kAliasSize);
    return 1;
}

DWORD CZEMPortControl::Lock(UINT timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_lockMutex);
    if (timeoutMs == INFINITE) {
        m_lockFreed.wait(lock, [this] { return !m_locked; });
    } else if (m_locked) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!m_lockFreed.wait_until(lock, deadline, [this] { return !m_locked; }))
            return ZEM_E_LOCK_TIMEOUT;
    }
    m_locked = true;
    return 0;
}

DWORD CZEMPortControl::UnLock()
{
    {
        std::lock_guard<std::mutex> lock(m_lockMutex);
        m_locked = false;
    }
    m_lockFreed.notify_one();
    return 0;
}

DWORD CZEMPortControl::IsLocked()
{
    std::lock_guard<std::mutex> lock(m_lockMutex);
    return m_locked ? ZEM_E_LOCK_TIMEOUT : 0;
}

DWORD CZEMPortControl::SetLogParameters(CZEMLog* log, int enable, char* boardId, char* folder, int maxLines)
{
    if (!log)
        return 0;
    if (enable) {
        if (boardId)
            log->SetBoardId(boardId);
        if (maxLines > 0)
            log->SetMaxRecordLine(maxLines);
        if (folder && *folder)
            log->SetLogPath(folder);
        log->EnableLog(1);
    } else {
        log->DisableLog();
    }
    return 0;
}
