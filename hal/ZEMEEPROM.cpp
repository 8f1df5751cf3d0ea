#include "hal/ZEMEEPROM.h"

#include "hal/Vantrel.h"

#include <cstring>

namespace {

constexpr int kDefaultGateway = 76;
constexpr int kSubnetMask = 80;
constexpr int kIpAddress = 84;
constexpr int kPhyId = 88;
constexpr int kAlias = 90;
constexpr int kAliasSize = 20;
constexpr int kVelDbVersion = 110;
constexpr int kTcpPorts = 112;
constexpr int kUdpPorts = 114;
constexpr int kMcsVersion = 116;
constexpr int kProductId = 118;
constexpr int kMemoryBanks = 120;
constexpr int kBoardId = 121;
constexpr int kMac = 122;

} // namespace

CZEMEEPROM::CZEMEEPROM(CVantrel* hal) : m_hal(hal) {}

CZEMEEPROM::~CZEMEEPROM()
{
    m_hal = nullptr;
    m_loaded = 0;
    m_modified = 0;
}

int CZEMEEPROM::LoadEEPROM(int force)
{
    if (!m_hal) {
        std::memset(m_image, 0, sizeof m_image);
        return 1;
    }
    if (m_loaded && !force)
        return 1;
    std::memset(m_image, 0, sizeof m_image);
    m_size = m_hal->GetSEEPROMSize();
    if (m_size <= 0 || m_size > kImageSize)
        return 0;
    if (!m_hal->GetSEEPROM(m_image, m_size)) {
        std::memset(m_image, 0, sizeof m_image);
        return 0;
    }
    m_loaded = 1;
    return 1;
}

int CZEMEEPROM::SaveEEPROM(int force)
{
    if (!m_hal)
        return 1;
    if (!m_modified && !force)
        return 1;
    if (!m_hal->SetSEEPROM(m_image, m_size))
        return 0;
    m_modified = 0;
    return 1;
}

WORD CZEMEEPROM::GetWord(int offset)
{
    LoadEEPROM(0);
    return static_cast<WORD>(m_image[offset] << 8 | m_image[offset + 1]);
}

void CZEMEEPROM::SetWord(int offset, WORD value)
{
    const BYTE bytes[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    SetBytes(offset, bytes, 2);
}

DWORD CZEMEEPROM::GetLong(int offset)
{
    LoadEEPROM(0);
    return static_cast<DWORD>(m_image[offset]) | static_cast<DWORD>(m_image[offset + 1]) << 8 |
           static_cast<DWORD>(m_image[offset + 2]) << 16 | static_cast<DWORD>(m_image[offset + 3]) << 24;
}

void CZEMEEPROM::SetLong(int offset, DWORD value)
{
    LoadEEPROM(0);
    for (int i = 0; i < 4; ++i)
        m_image[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

void CZEMEEPROM::SetBytes(int offset, const BYTE* bytes, int count)
{
    LoadEEPROM(0);
    if (std::memcmp(m_image + offset, bytes, static_cast<size_t>(count)) == 0)
        return;
    std::memcpy(m_image + offset, bytes, static_cast<size_t>(count));
    m_modified = 1;
}

void CZEMEEPROM::GetMacAddress(BYTE mac[6])
{
    LoadEEPROM(0);
    std::memcpy(mac, m_image + kMac, 6);
}

BYTE CZEMEEPROM::GetBoardId()
{
    LoadEEPROM(0);
    return m_image[kBoardId];
}

BYTE CZEMEEPROM::GetMemoryBankNumbers()
{
    LoadEEPROM(0);
    return m_image[kMemoryBanks];
}

WORD CZEMEEPROM::GetProductId() { return GetWord(kProductId); }
WORD CZEMEEPROM::GetMcsVersion() { return GetWord(kMcsVersion); }
WORD CZEMEEPROM::GetUdpPorts() { return GetWord(kUdpPorts); }
WORD CZEMEEPROM::GetTcpPorts() { return GetWord(kTcpPorts); }
WORD CZEMEEPROM::GetVelDbVersion() { return GetWord(kVelDbVersion); }
WORD CZEMEEPROM::GetPhyId() { return GetWord(kPhyId); }
DWORD CZEMEEPROM::GetDefaultGateway() { return GetLong(kDefaultGateway); }
DWORD CZEMEEPROM::GetSubnetMask() { return GetLong(kSubnetMask); }
DWORD CZEMEEPROM::GetIPAddress() { return GetLong(kIpAddress); }

void CZEMEEPROM::GetAliasName(BYTE alias[20])
{
    LoadEEPROM(0);
    std::memcpy(alias, m_image + kAlias, kAliasSize);
}

void CZEMEEPROM::SetMacAddress(const BYTE mac[6]) { SetBytes(kMac, mac, 6); }
void CZEMEEPROM::SetBoardId(BYTE id) { SetBytes(kBoardId, &id, 1); }
void CZEMEEPROM::SetMemoryBankNumbers(BYTE banks) { SetBytes(kMemoryBanks, &banks, 1); }
void CZEMEEPROM::SetProductId(WORD id) { SetWord(kProductId, id); }
void CZEMEEPROM::SetMcsVersion(WORD version) { SetWord(kMcsVersion, version); }
void CZEMEEPROM::SetUdpPorts(WORD ports) { SetWord(kUdpPorts, ports); }
void CZEMEEPROM::SetTcpPorts(WORD ports) { SetWord(kTcpPorts, ports); }
void CZEMEEPROM::SetVelDbVersion(WORD version) { SetWord(kVelDbVersion, version); }
void CZEMEEPROM::SetAliasName(const BYTE alias[20]) { SetBytes(kAlias, alias, kAliasSize); }
void CZEMEEPROM::SetPhyId(WORD id) { SetWord(kPhyId, id); }
void CZEMEEPROM::SetDefaultGateway(DWORD address) { SetLong(kDefaultGateway, address); }
void CZEMEEPROM::SetSubnetMask(DWORD mask) { SetLong(kSubnetMask, mask); }
void CZEMEEPROM::SetIPAddress(DWORD address) { SetLong(kIpAddress, address); }
