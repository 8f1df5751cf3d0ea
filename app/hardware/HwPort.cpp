#include "app/hardware/HwPort.h"

#include <filesystem>
#include <fstream>
#include <limits>

namespace hw {

namespace {

// Board identity codes by [board type][variant].
constexpr BYTE kIdentity[4][4] = {
    {0xEE, 0xEE, 0xEE, 0x00},
    {0x6D, 0x65, 0x75, 0x00},
    {0x6F, 0x67, 0x77, 0x00},
    {0xEE, 0xEE, 0xEE, 0x00},
};

// The bitstream tables: entry ((board type x 4) + variant) x 2 + OTG
// selector; variant 3 has no file.
using Table = const char* const[32];

constexpr Table kEHigh = {
    "QELT15B4HE.bpf", "QELT15B4HE.bpf", "QELT15B4HE.bpf", "QELT15B4HE.bpf", "QELT15B4HE.bpf", "QELT15B4HE.bpf", "", "",
    "QELT20B2HE.bpf", "QELT20B2HE.bpf", "QELT20B2HE.bpf", "QELT20B2HE.bpf", "QELT20B3HE.bpf", "QELT20B3HE.bpf", "", "",
    "QELT30B2A.bpf",  "QELT30B2A.bpf",  "QELT30B2A.bpf",  "QELT30B2A.bpf",  "QELT30B3A.bpf",  "QELT30B3AOE.bpf", "", "",
    "QELT30B4A.bpf",  "QELT30B4A.bpf",  "QELT30B4A.bpf",  "QELT30B4A.bpf",  "QELT30B4A.bpf",  "QELT30B4AOE.bpf", "", "",
};

constexpr Table kEFull = {
    "QELT15B4FE.bpf", "QELT15B4FE.bpf", "QELT15B4FE.bpf", "QELT15B4FE.bpf", "QELT15B4FE.bpf", "QELT15B4FE.bpf", "", "",
    "QELT20B2FE.bpf", "QELT20B2FE.bpf", "QELT20B2FE.bpf", "QELT20B2FE.bpf", "QELT20B3FE.bpf", "QELT20B3FE.bpf", "", "",
    "QELT30B2A.bpf",  "QELT30B2A.bpf",  "QELT30B2A.bpf",  "QELT30B2A.bpf",  "QELT30B3A.bpf",  "QELT30B3AOE.bpf", "", "",
    "QELT30B4A.bpf",  "QELT30B4A.bpf",  "QELT30B4A.bpf",  "QELT30B4A.bpf",  "QELT30B4A.bpf",  "QELT30B4AOE.bpf", "", "",
};

constexpr Table kSHigh = {
    "QELT15B4HS.bpf", "QELT15B4HS.bpf", "QELT15B4HS.bpf", "QELT15B4HS.bpf", "QELT15B4HS.bpf", "QELT15B4HS.bpf", "", "",
    "QELT20B2HS.bpf", "QELT20B2HS.bpf", "QELT20B2HS.bpf", "QELT20B2HS.bpf", "QELT20B3HS.bpf", "QELT20B3HS.bpf", "", "",
    "QELT30B2P.bpf",  "QELT30B2P.bpf",  "QELT30B2P.bpf",  "QELT30B2P.bpf",  "QELT30B3P.bpf",  "QELT30B3POE.bpf", "", "",
    "QELT30B4P.bpf",  "QELT30B4P.bpf",  "QELT30B4P.bpf",  "QELT30B4P.bpf",  "QELT30B4P.bpf",  "QELT30B4POE.bpf", "", "",
};

constexpr Table kSFull = {
    "QELT15B4FS.bpf", "QELT15B4FS.bpf", "QELT15B4FS.bpf", "QELT15B4FS.bpf", "QELT15B4FS.bpf", "QELT15B4FS.bpf", "", "",
    "QELT20B2FS.bpf", "QELT20B2FS.bpf", "QELT20B2FS.bpf", "QELT20B2FS.bpf", "QELT20B3FS.bpf", "QELT20B3FS.bpf", "", "",
    "QELT30B2P.bpf",  "QELT30B2P.bpf",  "QELT30B2P.bpf",  "QELT30B2P.bpf",  "QELT30B3P.bpf",  "QELT30B3POE.bpf", "", "",
    "QELT30B4P.bpf",  "QELT30B4P.bpf",  "QELT30B4P.bpf",  "QELT30B4P.bpf",  "QELT30B4P.bpf",  "QELT30B4POE.bpf", "", "",
};

// The type-0 bitstreams of boards of hardware version 2 or more, by speed.
constexpr const char* kVersionedHigh = "QELT15b4HE50.bpf";
constexpr const char* kVersionedFull = "QELT15b4FE50.bpf";

} // namespace

BYTE BoardIdentityCode(int boardType, int boardVariant)
{
    if (boardType < 0 || boardType > 3 || boardVariant < 0 || boardVariant > 3)
        return 0;
    return kIdentity[boardType][boardVariant];
}

BitstreamTable BitstreamTableOf(int speed, int mode)
{
    const bool high = speed == 0;
    if (mode >= 0 && mode <= 2)
        return high ? BitstreamTable::EHigh : BitstreamTable::EFull;
    if (mode == 3 || mode == 4)
        return high ? BitstreamTable::SHigh : BitstreamTable::SFull;
    return BitstreamTable::EFull;
}

const char* BitstreamName(BitstreamTable table, int boardType, int boardVariant, int otgSelector)
{
    const int index = ((boardType * 4) + boardVariant) * 2 + otgSelector;
    if (index < 0 || index >= 32)
        return "";
    switch (table) {
    case BitstreamTable::EHigh: return kEHigh[index];
    case BitstreamTable::EFull: return kEFull[index];
    case BitstreamTable::SHigh: return kSHigh[index];
    case BitstreamTable::SFull: return kSFull[index];
    }
    return "";
}

bool OpenBitstreamFile(const CString& path, std::ifstream& file, DWORD& size)
{
    size = 0;
    if (path.IsEmpty())
        return false;
    std::error_code error;
    const std::filesystem::path name(path.c_str());
    if (!std::filesystem::is_regular_file(name, error))
        return false;
    const auto bytes = std::filesystem::file_size(name, error);
    if (error || bytes == 0 || bytes > std::numeric_limits<DWORD>::max())
        return false;
    file.open(name, std::ios::binary);
    if (!file.is_open())
        return false;
    size = static_cast<DWORD>(bytes);
    return true;
}

} // namespace hw

CHwPort::CHwPort(int previousSpeed, IHwHost* host, IHwClock* clock)
    : m_nPreviousSpeed(previousSpeed), m_pHost(host ? host : &hw::DefaultHost()),
      m_pClock(clock ? clock : &hw::SystemClock())
{
}

CHwPort::~CHwPort() = default;

int CHwPort::LoadBoardBitstream(int speed, int mode)
{
    if (speed == -1)
        speed = m_nPreviousSpeed;
    IHwHost& host = Host();
    int otg = host.GetOtgSelector();
    if (otg < 0) {
        otg = 0;
        host.SetOtgSelector(0);
    }
    const int type = host.GetBoardType();
    CString name = hw::BitstreamName(hw::BitstreamTableOf(speed, mode), type, host.GetBoardVariant(), otg);
    if (UsesVersionedNames() && type == 0 && host.GetHardwareVersion() >= 2)
        name = speed == 0 ? hw::kVersionedHigh : hw::kVersionedFull;
    host.SetLastBitstreamName(name);
    return LoadFpga(host.GetInstallSystemDataDir() + name, speed);
}
