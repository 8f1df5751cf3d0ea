// CUSBPacket: construction, kind, fields, errors, times, comparison and
// persistence. The texts and the row layout are in USBPacketText.cpp.
#include "app/model/USBPacket.h"

#include "app/model/DataBlockList.h"
#include "app/model/FlatRecord.h"
#include "app/model/ModelHost.h"
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/Vocabulary.h"
#include "platform/Archive.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// --- name tables -------------------------------------------------------------

// PID names by code; codes without a packet type have an empty name.
constexpr const char* kPidNames[] = {"",         "Token Out", "ACK",     "Data0",    "Ping",  "SOF",  "NYet",
                                     "Data2",    "Split",     "Token In", "NAK",     "Data1", "Preamble",
                                     "Setup",    "Stall",     "MData",   "User Defined", "",  "",
                                     "No Response"};

constexpr const char* kFieldNames[] = {
    "HSynch",    "Synch",    "PID", "Check", "Device Addr", "Endpoint",   "Frame No.",     "Data",
    "Hub Addr",  "SC",       "Hub Port", "S", "E",          "ET",         "CRC5",          "CRC16",
    "P",         "Name",     "Speed", "Type", "Start Time", "Duration Time", "EOP Duration Time",
    "Protocol Error", "Mnemonics", "HandShake", "Interpret Data", "Idle Time"};

// Names of the bus events as the packet's type name gives them.
constexpr const char* kEventNames[] = {
    "",        "End_Of_Packet", "Bus_Idle",  "",          "Resume",       "",             "Bus_Reset", "Chirp",
    "",        "",              "",          "Disconnect", "Keep_Alive",  "",             "Connect",   "Suspend",
    "",        "Session_A_Valid", "Session_B_Valid", "Session_End", "Connect_A", "Connect_B", "SRP_DPlus",
    "SRP_DMinus", "SRP_VBus",   "",          "",          "",             "",             "HNP"};

// --- header layout -----------------------------------------------------------

struct FieldPlace
{
    int shift;  // lowest bit in the header's high word
    int width;
};

// Places of the fields of the header's high word, by field id (width 0: the
// field has no bits there).
constexpr FieldPlace kPlaces[16] = {
    {0, 0},   // HSynch: low word
    {0, 0},   // Synch: sync byte
    {28, 4},  // PID
    {24, 4},  // Check
    {17, 7},  // Device Addr
    {13, 4},  // Endpoint
    {13, 11}, // Frame No.
    {0, 0},   // Data: payload
    {17, 7},  // Hub Addr
    {16, 1},  // SC
    {9, 7},   // Hub Port
    {8, 1},   // S
    {7, 1},   // E
    {5, 2},   // ET
    {0, 5},   // CRC5, bits reversed
    {8, 16},  // CRC16, bits reversed
};

constexpr double kPsPerSecond = 1e12;

bool isToken(int pid)
{
    return pid == 1 || pid == 4 || pid == 5 || pid == 9 || pid == 13;
}

bool isHandshake(int pid)
{
    return pid == 2 || pid == 6 || pid == 10 || pid == 12 || pid == 14;
}

bool isData(int pid)
{
    return pid == 3 || pid == 7 || pid == 11 || pid == 15;
}

DWORD reverseBits(DWORD value, int width)
{
    DWORD out = 0;
    for (int i = 0; i < width; ++i)
        if ((value >> i) & 1u)
            out |= 1u << (width - 1 - i);
    return out;
}

} // namespace

LONGLONG CUSBPacket::ticksToPs(LONGLONG ticks, DWORD clock)
{
    // Lengths and short times fit 64 bits with their picoseconds (the same
    // quotient, without a 128-bit division).
    constexpr LONGLONG kPsPerSecondTicks = 1000000000000LL;
    constexpr LONGLONG kFits = INT64_MAX / kPsPerSecondTicks;
    if (ticks >= -kFits && ticks <= kFits)
        return ticks * kPsPerSecondTicks / static_cast<LONGLONG>(clock);
    return static_cast<LONGLONG>(static_cast<__int128>(ticks) * kPsPerSecondTicks / clock);
}

// --- construction ------------------------------------------------------------------

CUSBPacket::CUSBPacket()
{
    Reset();
    m_dwFlags = 0x0A002460u;
    m_nHeader = 0x000000A5u;
    m_nSync = 0x80;
    m_nVersion = kCurrentVersion;
    m_bPayloadValid = TRUE;
    m_nStoredType = 0;
}

CUSBPacket::CUSBPacket(int code, BOOL bPacket) : CUSBPacket()
{
    if (bPacket)
        SetPid(code);
    else
        SetEvent(code);
}

CUSBPacket::~CUSBPacket() = default;

void CUSBPacket::Reset()
{
    resetFields();
}

inline void CUSBPacket::resetFields()
{
    m_nDuration = 0;
    m_nTime = 0;
    m_nHeader = 0;
    m_nSync = 0;
    m_nBitWidthA = 0xFFFFFFFFu;
    m_nBitWidthB = 0xFFFFFFFFu;
    m_nBitWidthByteA = 0xFF;
    m_nBitWidthByteB = 0xFF;
    m_dwErrors = 0;
    m_strName.Empty();
    m_pRare.reset();
    m_nNameNumber = itemnumbers::kNone;
    m_dwFlags = 0x02002460u;
    m_dwFlags2 = 0;
    m_nTimeClock = 0;
    m_pRaw.reset();
    m_nRawCount = 0;
    m_pNext = nullptr;
    m_nSpare = 0xFF;
    m_nVersion = kCurrentVersion;
}

const CUSBPacket::SRare& CUSBPacket::noRare()
{
    static const SRare defaults;
    return defaults;
}

CUSBPacket::SRare& CUSBPacket::rareForWrite()
{
    if (!m_pRare)
        m_pRare = std::make_unique<SRare>();
    return *m_pRare;
}

void CUSBPacket::SetDataBlockList(CDataBlockList* list)
{
    setRare(&SRare::dataBlocks, list);
}

void CUSBPacket::SetBookmarkComment(const CString& comment)
{
    setRare(&SRare::comment, comment);
}

void CUSBPacket::SetVBusVoltage(float volts)
{
    setRare(&SRare::vbusVoltage, volts);
}

void CUSBPacket::SetVBusCurrent(float amperes)
{
    setRare(&SRare::vbusCurrent, amperes);
}

CUSBPacket& CUSBPacket::operator=(const CUSBPacket& other)
{
    if (this == &other)
        return *this;
    m_nRawCount = other.m_nRawCount;
    m_wReserved = other.m_wReserved;
    m_payload = other.m_payload;
    m_nSamplingClock = other.m_nSamplingClock;
    m_nHeader = other.m_nHeader;
    m_nBitWidthA = other.m_nBitWidthA;
    m_nBitWidthB = other.m_nBitWidthB;
    m_nBitWidthByteA = other.m_nBitWidthByteA;
    m_nBitWidthByteB = other.m_nBitWidthByteB;
    m_nSync = other.m_nSync;
    m_nDuration = other.m_nDuration;
    m_nTime = other.m_nTime;
    m_nEOPLength = other.m_nEOPLength;
    m_dwFlags = other.m_dwFlags;
    m_dwFlags2 = other.m_dwFlags2;
    m_nTimeClock = other.m_nTimeClock;
    m_dwErrors = other.m_dwErrors;
    m_strName = other.m_strName;
    m_nNameNumber = other.m_nNameNumber;
    if (other.m_pRare)
        rareForWrite() = *other.m_pRare;
    else
        m_pRare.reset();
    if (other.m_pRaw && other.m_nRawCount) {
        m_pRaw.Allocate(other.m_nRawCount);
        std::memcpy(m_pRaw.get(), other.m_pRaw.get(), other.m_nRawCount);
    } else {
        m_pRaw.reset();
        m_nRawCount = 0;
    }
    m_bPayloadValid = other.m_bPayloadValid;
    m_nStoredType = other.m_nStoredType;
    return *this;
}

// --- kind ------------------------------------------------------------------------

void CUSBPacket::SetPid(int code)
{
    m_nHeader = 0;
    setDontCare(0);
    m_nSync = 0;
    setSyncDontCare(0);
    m_nDuration = 0;
    m_payload.Clear();
    m_dwFlags &= ~static_cast<DWORD>(FlagNonStandard);
    m_dwFlags |= FlagPacket;

    if (code >= 1 && code <= 15) {
        DWORD maskHigh = 0;
        m_nSync = 0x80;
        if (isToken(code))
            maskHigh = 0x00FFE01Fu;
        else if (isData(code))
            maskHigh = 0x00FFFF00u;
        else if (code == PidSplit) {
            maskHigh = 0x00FFFFFFu;
            m_nSync = 0;
        }
        const DWORD high = (static_cast<DWORD>(code) << 28) | (static_cast<DWORD>(15 - code) << 24);
        m_nHeader = (static_cast<ULONGLONG>(high) << 32) | 0x80000000u;
        setDontCare(static_cast<ULONGLONG>(maskHigh) << 32);
    } else if (code == PidUserDefined) {
        m_dwFlags |= FlagNonStandard;
    } else if (code == PidNoResponse) {
        m_dwFlags |= FlagNonStandard;
        SetNonStandardPid(PidNoResponse);
    }
}

void CUSBPacket::SetEvent(int code)
{
    m_dwFlags &= ~static_cast<DWORD>(FlagPacket);
    m_nHeader = static_cast<DWORD>(code);
    m_nBitWidthA = 0;
    m_nBitWidthB = 0;
    m_nBitWidthByteA = 0;
    m_nBitWidthByteB = 0;
}

void CUSBPacket::SetWireBytes(const BYTE* bytes, int n, int speed)
{
    SetWireBytes(bytes, n, speed, 1);
}

void CUSBPacket::SetWireBytes(const BYTE* bytes, int n, int speed, size_t stride)
{
    constexpr DWORD kTooBig = 1u << 17;
    constexpr DWORD kTruncated = 1u << 18;

    resetFields();
    m_payload.Clear();
    m_nEOPLength = 0;
    m_nSamplingClock = 0;
    m_dwFlags |= FlagPacket;
    SetSpeed(speed);
    if (speed == SpeedHigh)
        m_nHeader = 0x80000000u;
    else
        m_nSync = 0x80;
    if (!bytes || n <= 0) {
        m_dwErrors |= kTruncated;
        return;
    }

    // Byte i of the packet, 0 past its end: a truncated packet keeps the
    // bits it has.
    auto at = [&](int i) -> DWORD { return i < n ? bytes[static_cast<size_t>(i) * stride] : 0u; };
    const DWORD pid = bytes[0] & 0x0Fu;
    DWORD high = (pid << 28) | (static_cast<DWORD>(bytes[0] >> 4) << 24);
    int fixed = 1;  // the PID's fixed length, PID byte included
    if (isToken(static_cast<int>(pid))) {
        fixed = 3;
        const DWORD w = at(1) | (at(2) << 8);
        if (pid == PidSof)
            high |= (w & 0x7FFu) << 13;
        else
            high |= ((w & 0x7Fu) << 17) | (((w >> 7) & 0xFu) << 13);
        high |= (w >> 11) & 0x1Fu;
    } else if (pid == PidSplit) {
        fixed = 4;
        const DWORD v = at(1) | (at(2) << 8) | (at(3) << 16);
        high |= ((v & 0x7Fu) << 17) | (((v >> 7) & 1u) << 16) | (((v >> 8) & 0x7Fu) << 9) |
                (((v >> 15) & 1u) << 8) | (((v >> 16) & 1u) << 7) | (((v >> 17) & 3u) << 5) | ((v >> 19) & 0x1Fu);
    } else if (isData(static_cast<int>(pid))) {
        fixed = 3;
        if (n >= 3)
            high |= (at(n - 2) | (at(n - 1) << 8)) << 8;
    }
    m_nHeader |= static_cast<ULONGLONG>(high) << 32;

    if (isData(static_cast<int>(pid))) {
        if (n < 3) {
            m_dwErrors |= kTruncated;
            return;
        }
        m_payload.SetBytes(bytes + stride, n - 3, stride);
        int maxLength = GetMaxLength();
        if (maxLength <= 0)  // unknown speed: the largest the PID allows
            maxLength = 1027;
        if (n > maxLength)
            m_dwErrors |= kTooBig;
        return;
    }
    if (n < fixed) {
        m_dwErrors |= kTruncated;
    } else if (n > fixed) {
        m_payload.SetBytes(bytes + static_cast<size_t>(fixed) * stride, n - fixed, stride);
        m_dwErrors |= kTooBig;
    }
}

int CUSBPacket::GetEventCode() const
{
    if (IsPacket())
        return -1;
    return static_cast<int>(m_nHeader & 0xFF);
}

int CUSBPacket::GetPid() const
{
    if (!IsPacket())
        return -1;
    if (m_dwFlags & FlagNonStandard)
        return (m_dwFlags & FlagTrigger) ? static_cast<int>(m_nStoredType) : PidUserDefined;
    return static_cast<int>(GetHeaderHigh() >> 28);
}

void CUSBPacket::SetNonStandardPid(int code)
{
    m_dwFlags |= FlagTrigger;
    m_nStoredType = static_cast<DWORD>(code);
}

BOOL CUSBPacket::GetTypeCode(int& code) const
{
    code = IsPacket() ? GetPid() : GetEventCode();
    return IsPacket();
}

int CUSBPacket::GetPidKind() const
{
    const int pid = GetPid();
    if (pid == PidOut || pid == PidPing || pid == PidIn || pid == PidSetup)
        return 0;
    if (isData(pid))
        return 1;
    if (isHandshake(pid))
        return 2;
    return 3;
}

void CUSBPacket::SetExtraMark(BOOL b)
{
    if (b)
        m_dwFlags2 |= 1u;
    else
        m_dwFlags2 &= ~1u;
}

// --- fields -------------------------------------------------------------------------

BOOL CUSBPacket::HasField(int id) const
{
    if (!IsPacket())
        return FALSE;
    const bool highSpeed = GetSpeed() == SpeedHigh;
    switch (id) {
    case FieldHSynch:
        return highSpeed ? TRUE : FALSE;
    case FieldSynch:
        return highSpeed ? FALSE : TRUE;
    case FieldPid:
    case FieldCheck:
    case FieldName:
    case FieldType:
        return TRUE;
    case FieldPort:
    case FieldSpeed:
        return FALSE;
    default:
        break;
    }
    return PidHasField(GetPid(), id);
}

BOOL CUSBPacket::PidHasField(int pid, int id)
{
    if (pid == PidOut || pid == PidPing || pid == PidIn || pid == PidSetup)
        return (id == FieldAddress || id == FieldEndpoint || id == FieldCRC5) ? TRUE : FALSE;
    if (pid == PidSof)
        return (id == FieldFrame || id == FieldCRC5) ? TRUE : FALSE;
    if (pid == PidSplit)
        return ((id >= FieldHubAddress && id <= FieldET) || id == FieldCRC5) ? TRUE : FALSE;
    if (isData(pid))
        return (id == FieldData || id == FieldCRC16) ? TRUE : FALSE;
    if (pid == PidUserDefined)
        return id == FieldData ? TRUE : FALSE;
    return FALSE;
}

int CUSBPacket::GetFieldValue(int id) const
{
    if (!IsPacket())
        return -1;
    const DWORD high = GetHeaderHigh();
    switch (id) {
    case FieldHSynch:
        return static_cast<int>(GetHeaderLow());
    case FieldSynch:
        return m_nSync;
    case FieldPid:
        return (m_dwFlags & FlagNonStandard) ? PidUserDefined : static_cast<int>(high >> 28);
    case FieldCRC5:
        return static_cast<int>(reverseBits(high & 0x1F, 5));
    case FieldCRC16:
        return static_cast<int>(reverseBits((high >> 8) & 0xFFFF, 16));
    case FieldPort:
        return GetPort();
    case FieldSpeed:
        return GetSpeed();
    default:
        break;
    }
    if (id < 0 || id > FieldCRC16 || kPlaces[id].width == 0)
        return -1;
    const FieldPlace place = kPlaces[id];
    return static_cast<int>((high >> place.shift) & ((1u << place.width) - 1u));
}

int CUSBPacket::GetFieldWidth(int id) const
{
    switch (id) {
    case FieldHSynch:
        return GetSpeed() == SpeedHigh ? 32 : 0;
    case FieldSynch:
        return GetSpeed() == SpeedHigh ? 0 : 8;
    case FieldData:
        switch (GetSpeed()) {
        case SpeedHigh:
            return 8192;
        case SpeedFull:
            return 8184;
        case SpeedLow:
            return 64;
        default:
            return 0;
        }
    case FieldPort:
        return 1;
    case FieldName:
        return 10;
    case FieldSpeed:
        return 1;
    default:
        break;
    }
    if (id < 0 || id > FieldCRC16)
        return 0;
    return kPlaces[id].width;
}

CString CUSBPacket::fieldBits(int id) const
{
    DWORD value = 0;
    DWORD mask = 0;
    int width = 0;
    switch (id) {
    case FieldHSynch:
        value = GetHeaderLow();
        mask = static_cast<DWORD>(GetDontCareMask());
        width = 32;
        break;
    case FieldSynch:
        value = m_nSync;
        mask = GetSyncDontCare();
        width = 8;
        break;
    default:
        if (id < 0 || id > FieldCRC16 || kPlaces[id].width == 0)
            return CString();
        width = kPlaces[id].width;
        value = GetHeaderHigh() >> kPlaces[id].shift;
        mask = static_cast<DWORD>(GetDontCareMask() >> 32) >> kPlaces[id].shift;
        break;
    }
    std::string bits(static_cast<size_t>(width), '0');
    for (int i = 0; i < width; ++i) {
        const int bit = width - 1 - i;
        if ((mask >> bit) & 1u)
            bits[static_cast<size_t>(i)] = 'X';
        else if ((value >> bit) & 1u)
            bits[static_cast<size_t>(i)] = '1';
    }
    return CString(std::move(bits));
}

BOOL CUSBPacket::HasDontCareField() const
{
    if (!IsPacket())
        return FALSE;
    // The don't-care bits of each present field, read from the masks (the
    // 'X' digits of its binary text).
    if (GetSyncDontCare() != 0 && HasField(FieldSynch))
        return TRUE;
    if (static_cast<DWORD>(GetDontCareMask()) != 0 && HasField(FieldHSynch))
        return TRUE;
    const DWORD high = static_cast<DWORD>(GetDontCareMask() >> 32);
    if (high == 0)
        return FALSE;
    for (int id = FieldPid; id <= FieldET; ++id) {
        const FieldPlace place = kPlaces[id];
        if (place.width != 0 && ((high >> place.shift) & ((1u << place.width) - 1u)) != 0 && HasField(id))
            return TRUE;
    }
    return FALSE;
}

void CUSBPacket::putField(int id, DWORD value, DWORD mask)
{
    switch (id) {
    case FieldHSynch:
        m_nHeader = (m_nHeader & 0xFFFFFFFF00000000ULL) | value;
        setDontCare((GetDontCareMask() & 0xFFFFFFFF00000000ULL) | mask);
        return;
    case FieldSynch:
        m_nSync = static_cast<BYTE>(value);
        setSyncDontCare(static_cast<BYTE>(mask));
        return;
    default:
        break;
    }
    if (id < 0 || id > FieldCRC16 || kPlaces[id].width == 0)
        return;
    const FieldPlace place = kPlaces[id];
    const DWORD bits = (1u << place.width) - 1u;
    const ULONGLONG fieldMask = static_cast<ULONGLONG>(bits) << (place.shift + 32);
    m_nHeader = (m_nHeader & ~fieldMask) | (static_cast<ULONGLONG>(value & bits) << (place.shift + 32));
    setDontCare((GetDontCareMask() & ~fieldMask) | (static_cast<ULONGLONG>(mask & bits) << (place.shift + 32)));
}

BOOL CUSBPacket::SetFieldValue(int id, DWORD value)
{
    if (!IsPacket())
        return FALSE;
    int width = 0;
    if (id == FieldHSynch)
        width = 32;
    else if (id == FieldSynch)
        width = 8;
    else if (id >= FieldPid && id <= FieldCRC16 && id != FieldData)
        width = kPlaces[id].width;
    else
        return FALSE;
    if (width < 32)
        value &= (1u << width) - 1u;
    // The header keeps the CRC fields with their bits reversed.
    if (id == FieldCRC5 || id == FieldCRC16)
        value = reverseBits(value, width);
    putField(id, value, 0);
    return TRUE;
}

BOOL CUSBPacket::SetFieldBits(int id, const CString& bitText)
{
    return SetFieldText(id, bitText, CDataPattern::FormatBinary);
}

int CUSBPacket::GetBitWidthCode(int i) const
{
    if (!IsPacket() || i < 0 || i > 31)
        return 255;
    return static_cast<int>(((m_nBitWidthB >> i) & 1u) * 2 + ((m_nBitWidthA >> i) & 1u));
}

void CUSBPacket::SetBitWidthCode(int i, int code)
{
    if (!IsPacket() || i < 0 || i > 31)
        return;
    const DWORD bit = 1u << i;
    m_nBitWidthA = (code & 1) ? (m_nBitWidthA | bit) : (m_nBitWidthA & ~bit);
    m_nBitWidthB = (code & 2) ? (m_nBitWidthB | bit) : (m_nBitWidthB & ~bit);
}

int CUSBPacket::GetSecondBitWidthCode(int i) const
{
    if (!IsPacket() || i < 0 || i > 7)
        return 255;
    return ((m_nBitWidthByteB >> i) & 1) * 2 + ((m_nBitWidthByteA >> i) & 1);
}

void CUSBPacket::SetSecondBitWidthCode(int i, int code)
{
    if (!IsPacket() || i < 0 || i > 7)
        return;
    const BYTE bit = static_cast<BYTE>(1u << i);
    m_nBitWidthByteA = static_cast<BYTE>((code & 1) ? (m_nBitWidthByteA | bit) : (m_nBitWidthByteA & ~bit));
    m_nBitWidthByteB = static_cast<BYTE>((code & 2) ? (m_nBitWidthByteB | bit) : (m_nBitWidthByteB & ~bit));
}

// --- payload ----------------------------------------------------------------------

const CDataBlockList* CUSBPacket::dataBlocks() const
{
    // Without a collection of its own: the program's, if any.
    return rare().dataBlocks ? rare().dataBlocks : modelhost::ProgramDataBlocks();
}

int CUSBPacket::GetPayloadByteCount() const
{
    if (m_payload.UsesDataBlock()) {
        const CDataBlockList* blocks = dataBlocks();
        const CDataBlock* block = blocks ? blocks->GetAt(m_payload.GetDataBlockIndex()) : nullptr;
        return block ? static_cast<int>(block->GetBitLength() / 8) : 0;
    }
    return m_payload.GetLength();
}

int CUSBPacket::GetByteCount() const
{
    if (!IsPacket())
        return 0;
    const int pid = GetPid();
    if (isToken(pid))
        return 3;
    if (isHandshake(pid))
        return 1;
    if (pid == PidSplit)
        return 4;
    if (isData(pid))
        return GetPayloadByteCount() + 3;
    return 0;
}

int CUSBPacket::GetMaxLength() const
{
    const int pid = GetPid();
    if (isToken(pid))
        return 3;
    if (isHandshake(pid))
        return 1;
    switch (pid) {
    case PidSplit:
        return 4;
    case PidData2:
    case PidMData:
        return 1027;
    case PidData0:
    case PidData1:
        switch (GetSpeed()) {
        case SpeedHigh:
            return 1027;
        case SpeedFull:
            return 1026;
        case SpeedLow:
            return 11;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// --- name -------------------------------------------------------------------------

CString CUSBPacket::GetName() const
{
    return m_nNameNumber != itemnumbers::kNone ? itemnumbers::Text(m_nNameNumber) : m_strName.Get();
}

void CUSBPacket::SetName(const CString& name)
{
    if (name.IsEmpty())
        return;
    m_strName = name;
    m_nNameNumber = itemnumbers::kNone;
}

bool CUSBPacket::sameName(const CUSBPacket& other) const
{
    if (m_nNameNumber != itemnumbers::kNone && other.m_nNameNumber != itemnumbers::kNone)
        return m_nNameNumber == other.m_nNameNumber;
    return GetName() == other.GetName();
}

int CUSBPacket::GetNameNumber() const
{
    return itemnumbers::NameValue(m_nNameNumber, m_strName.Get());
}

// --- raw trailer ----------------------------------------------------------------------

void CUSBPacket::replaceRaw(int count)
{
    m_pRaw.reset();
    m_nRawCount = static_cast<BYTE>(count);
    // Value-initialised: the part not filled by the caller is zero, so the
    // stored record never carries stray memory.
    if (count > 0)
        m_pRaw.Allocate(static_cast<size_t>(count));
}

BYTE* CPacketRawBytes::allocateHeap(size_t n)
{
    return new BYTE[n]();
}

void CUSBPacket::SetRawBytes(const BYTE* bytes, int n)
{
    if (!bytes || n <= 0) {
        replaceRaw(0);
        return;
    }
    // The count of hexadecimal digits must fit its byte.
    if (n > 127)
        n = 127;
    replaceRaw(2 * n);
    std::memcpy(m_pRaw.get(), bytes, static_cast<size_t>(n));
}

std::vector<BYTE> CUSBPacket::GetRawBytes(int& count) const
{
    count = m_nRawCount;
    if (!m_pRaw)
        return {};
    return std::vector<BYTE>(m_pRaw.get(), m_pRaw.get() + m_nRawCount);
}

// --- errors -----------------------------------------------------------------------------

int CUSBPacket::GetErrorCount() const
{
    return std::popcount(m_dwErrors);
}

void CUSBPacket::GetErrorList(WORD* list, int& count)
{
    const int pid = GetPid();
    const int speed = GetSpeed();
    const bool fullOrLow = speed == SpeedFull || speed == SpeedLow;
    if (fullOrLow && (pid == PidPing || pid == PidNyet || pid == PidData2 || pid == PidSplit || pid == PidMData))
        m_dwErrors |= 1u << 19;
    if (pid == PidSof && speed == SpeedLow)
        m_dwErrors |= 1u << 16;
    if (pid == PidPre && speed != SpeedFull)
        m_dwErrors |= 1u << 19;
    count = 0;
    for (int n = 0; n < 32; ++n)
        if ((m_dwErrors >> n) & 1u) {
            if (list)
                list[count] = static_cast<WORD>(n);
            ++count;
        }
}

// --- times ---------------------------------------------------------------------------

double CUSBPacket::SetTime(double seconds)
{
    m_nTime = static_cast<LONGLONG>(seconds * kPsPerSecond);
    return GetDuration() + seconds;
}

void CUSBPacket::SetDuration(double seconds)
{
    m_nDuration = static_cast<LONGLONG>(seconds * kPsPerSecond);
}

double CUSBPacket::GetTime() const
{
    return static_cast<double>(m_nTime) / kPsPerSecond;
}

double CUSBPacket::GetRawDuration() const
{
    return static_cast<double>(m_nDuration) / kPsPerSecond;
}

double CUSBPacket::GetDuration() const
{
    if (!IsPacket())
        return GetRawDuration();
    const int pid = GetPid();
    int bytes = 0;
    if (isToken(pid))
        bytes = 3;
    else if (isHandshake(pid))
        bytes = 1;
    else if (pid == PidSplit)
        bytes = 4;
    else if (isData(pid))
        bytes = 3 + (IsHostPacket() ? GetPayloadByteCount() : 0);
    else if (pid == PidUserDefined)
        bytes = IsHostPacket() ? GetPayloadByteCount() : 0;
    switch (GetSpeed()) {
    case SpeedHigh:
        return (m_nRawCount + 8.0 * bytes + 32) * 2.0833333333333334e-9;
    case SpeedFull:
        return (8.0 * bytes + 10) * 8.333333333333334e-8;
    case SpeedLow:
        return (8.0 * bytes + 10) * 6.666666666666667e-7;
    default:
        // No bit time at an unknown speed: the measured length is all there is.
        return GetRawDuration();
    }
}

// A packet's stored duration already runs to the end of its end-of-packet
// (the decoder ends it at the record after the end mark): the EOP length
// tells how long that signalling took and is not added again.
double CUSBPacket::GetEndTimeWithEOP() const
{
    return static_cast<double>(m_nTime + m_nDuration) / kPsPerSecond;
}

double CUSBPacket::GetBusTime() const
{
    return m_nDuration > 0 ? static_cast<double>(m_nDuration) / kPsPerSecond : 0.0;
}

double CUSBPacket::bitRate() const
{
    switch (GetSpeed()) {
    case SpeedHigh:
        return 480769230.7692308;
    case SpeedFull:
        return 12048192.771084337;
    case SpeedLow:
        return 1501501.5015015015;
    default:
        return 0.0;
    }
}

double CUSBPacket::GetDurationBits() const
{
    const double rate = IsSamplingMode() ? static_cast<double>(m_nSamplingClock) : bitRate();
    return GetRawDuration() * rate;
}

double CUSBPacket::GetDurationSamples() const
{
    return IsSamplingMode() ? GetRawDuration() * m_nSamplingClock : GetRawDuration();
}

int CUSBPacket::GetTimeUnit(int which) const
{
    const LONGLONG ps = which == 0 ? m_nDuration : m_nEOPLength;
    if (ps >= 1000000000000LL)
        return 0;
    if (ps >= 1000000000LL)
        return 1;
    if (ps >= 1000000LL)
        return 2;
    if (ps >= 1000LL)
        return 3;
    return 4;
}

double CUSBPacket::GetIdleTime() const
{
    if (!m_pNext)
        return 0.0;
    const LONGLONG end = m_nTime + m_nDuration;
    LONGLONG gap = m_pNext->m_nTime - end;
    if (gap < 0)
        gap = -gap;
    return static_cast<double>(gap) / kPsPerSecond;
}

// --- comparison ----------------------------------------------------------------------

BOOL CUSBPacket::IsEqual(const CUSBPacket& other) const
{
    if (m_nVersion != other.m_nVersion || !sameName(other) || m_dwFlags != other.m_dwFlags ||
        m_nHeader != other.m_nHeader || GetDontCareMask() != other.GetDontCareMask() || m_nBitWidthA != other.m_nBitWidthA ||
        m_nBitWidthB != other.m_nBitWidthB || m_nBitWidthByteA != other.m_nBitWidthByteA ||
        m_nBitWidthByteB != other.m_nBitWidthByteB || m_nSync != other.m_nSync ||
        GetSyncDontCare() != other.GetSyncDontCare() || m_nTime != other.m_nTime || m_nDuration != other.m_nDuration ||
        m_nTimeClock != other.m_nTimeClock || m_dwErrors != other.m_dwErrors ||
        GetBookmarkComment() != other.GetBookmarkComment() || m_nEOPLength != other.m_nEOPLength ||
        m_nSamplingClock != other.m_nSamplingClock || m_nRawCount != other.m_nRawCount)
        return FALSE;
    if (m_nRawCount && std::memcmp(m_pRaw.get(), other.m_pRaw.get(), m_nRawCount) != 0)
        return FALSE;
    if (IsPacket() && isData(GetPid()) && !(m_payload == other.m_payload))
        return FALSE;
    return TRUE;
}

BOOL CUSBPacket::MatchesPattern(const CUSBPacket& pattern) const
{
    const DWORD care = ~static_cast<DWORD>((GetDontCareMask() | pattern.GetDontCareMask()) >> 32);
    if ((GetHeaderHigh() & care) != (pattern.GetHeaderHigh() & care))
        return FALSE;
    const CDataPattern& wanted = pattern.m_payload;
    if (wanted.UsesDataBlock()) {
        const CDataBlockList* blocks = pattern.dataBlocks();
        return m_payload.MatchesDataBlock(blocks ? blocks->GetAt(wanted.GetDataBlockIndex()) : nullptr);
    }
    return m_payload.Matches(wanted);
}

// --- archive record ----------------------------------------------------------------------

DWORD CUSBPacket::storedFlags() const
{
    DWORD flags = m_dwFlags & ~static_cast<DWORD>(FlagHidden | FlagSelected | FlagHasHSynch | FlagHasBitWidths |
                                                  FlagHasErrorsLow | FlagHasErrorsHigh | FlagLongDuration |
                                                  FlagHasSyncDontCare | FlagHasDontCare);
    if (GetHeaderLow() != 0)
        flags |= FlagHasHSynch;
    if (GetDontCareMask() != 0)
        flags |= FlagHasDontCare;
    if ((static_cast<ULONGLONG>(m_nDuration) >> 32) != 0)
        flags |= FlagLongDuration;
    if (GetSyncDontCare() != 0)
        flags |= FlagHasSyncDontCare;
    if (m_dwErrors & 0xFFFFu)
        flags |= FlagHasErrorsLow;
    if (m_dwErrors & 0xFFFF0000u)
        flags |= FlagHasErrorsHigh;
    if (m_nBitWidthA != 0xFFFFFFFFu || m_nBitWidthB != 0xFFFFFFFFu || m_nBitWidthByteA != 0xFF ||
        m_nBitWidthByteB != 0xFF)
        flags |= FlagHasBitWidths;
    return flags;
}

void CUSBPacket::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const DWORD flags = storedFlags();
        // The presence flags follow the values in memory too; the hidden and
        // selected marks stay in memory only.
        m_dwFlags = (flags & ~static_cast<DWORD>(FlagHidden | FlagSelected)) |
                    (m_dwFlags & (FlagHidden | FlagSelected));
        const BYTE version = m_nVersion;
        ar << version << GetName() << flags << GetHeaderHigh();
        if (flags & FlagHasHSynch)
            ar << GetHeaderLow();
        if (flags & FlagHasDontCare)
            ar << GetDontCareMask();
        if (flags & FlagPacket) {
            ar << m_nSync;
            if (flags & FlagHasSyncDontCare)
                ar << GetSyncDontCare();
            if (flags & FlagHasBitWidths)
                ar << m_nBitWidthA << m_nBitWidthB;
            if (flags & FlagHasErrorsLow)
                ar << static_cast<WORD>(m_dwErrors & 0xFFFFu);
            if (flags & FlagHasErrorsHigh)
                ar << static_cast<WORD>(m_dwErrors >> 16);
            if (HasField(FieldData)) {
                if (m_bPayloadValid) {
                    m_payload.Serialize(ar);
                } else {
                    CDataPattern empty;
                    empty.Serialize(ar);
                }
            }
        }
        ar << m_nTime;
        if (flags & FlagLongDuration)
            ar << m_nDuration;
        else
            ar << static_cast<DWORD>(m_nDuration);
        if (flags & FlagHasBitWidths)
            ar << m_nBitWidthByteA << m_nBitWidthByteB;
        if (version > 3)
            ar << static_cast<DWORD>(m_bKeepComment);
        if (flags & FlagBookmark) {
            if (version < 4 || m_bKeepComment)
                ar << GetBookmarkComment();
            else if (m_pRare)
                m_pRare->comment.Empty();
        }
        ar << m_nRawCount;
        if (m_nRawCount)
            ar.Write(m_pRaw.get(), m_nRawCount);
        if (version > 1)
            ar << m_nEOPLength;
        if (version > 2)
            ar << m_nSamplingClock;
        if (flags & FlagVBusVoltage)
            ar << GetVBusVoltage();
        if (flags & FlagVBusCurrent)
            ar << GetVBusCurrent();
        if (version > 5)
            ar << m_nSpare;
        if (version >= 7)
            ar << m_nStoredType << m_dwFlags2;
        return;
    }

    BYTE version = 0;
    ar >> version;
    // A record of a later layout cannot be read field by field.
    if (version > kCurrentVersion)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    m_nVersion = version;
    ar >> m_strName.ForWrite();
    m_nNameNumber = itemnumbers::kNone;
    DWORD flags = 0;
    DWORD high = 0;
    DWORD low = 0;
    ar >> flags >> high;
    flags &= ~static_cast<DWORD>(FlagHidden | FlagSelected);
    if (flags & FlagHasHSynch)
        ar >> low;
    ULONGLONG dontCare = 0;
    if (flags & FlagHasDontCare)
        ar >> dontCare;
    setDontCare(dontCare);
    m_dwFlags = flags;
    m_nHeader = (static_cast<ULONGLONG>(high) << 32) | low;

    // An event's record holds no sync bytes, errors or payload: the sync
    // bytes stay as they are.
    m_dwErrors = 0;
    m_payload.Clear();
    if (flags & FlagPacket) {
        ar >> m_nSync;
        BYTE syncDontCare = 0;
        if (flags & FlagHasSyncDontCare)
            ar >> syncDontCare;
        setSyncDontCare(syncDontCare);
        m_nBitWidthA = m_nBitWidthB = 0xFFFFFFFFu;
        if (flags & FlagHasBitWidths)
            ar >> m_nBitWidthA >> m_nBitWidthB;
        WORD half = 0;
        if (flags & FlagHasErrorsLow) {
            ar >> half;
            m_dwErrors |= half;
        }
        if (flags & FlagHasErrorsHigh) {
            ar >> half;
            m_dwErrors |= static_cast<DWORD>(half) << 16;
        }
        if (HasField(FieldData))
            m_payload.Serialize(ar);
    } else {
        // An event's code words are not stored: they are 0 (as SetEvent makes
        // them) whenever the record says the codes differ from the default.
        const DWORD words = (flags & FlagHasBitWidths) ? 0u : 0xFFFFFFFFu;
        m_nBitWidthA = m_nBitWidthB = words;
    }

    ar >> m_nTime;
    if (flags & FlagLongDuration) {
        ar >> m_nDuration;
    } else {
        DWORD duration = 0;
        ar >> duration;
        m_nDuration = duration;
    }
    m_nBitWidthByteA = m_nBitWidthByteB = 0xFF;
    if (flags & FlagHasBitWidths)
        ar >> m_nBitWidthByteA >> m_nBitWidthByteB;
    if (version > 3) {
        DWORD keep = 0;
        ar >> keep;
        m_bKeepComment = keep != 0;
    }
    CString comment;
    if ((flags & FlagBookmark) && (version < 4 || m_bKeepComment))
        ar >> comment;
    SetBookmarkComment(comment);

    BYTE rawCount = 0;
    ar >> rawCount;
    replaceRaw(rawCount);
    if (rawCount)
        ar.EnsureRead(m_pRaw.get(), rawCount);

    if (version > 1) {
        ar >> m_nEOPLength;
    } else if (IsPacket()) {
        switch (GetSpeed()) {
        case SpeedHigh:
            m_nEOPLength = static_cast<LONGLONG>(rawCount) * 8 * 2080;
            break;
        case SpeedFull:
            m_nEOPLength = static_cast<LONGLONG>(rawCount) * 8 * 83000;
            break;
        case SpeedLow:
            m_nEOPLength = 10656000;
            break;
        default:
            m_nEOPLength = 0;
            break;
        }
    } else {
        m_nEOPLength = 0;
    }
    m_nSamplingClock = 0;
    if (version > 2)
        ar >> m_nSamplingClock;
    if (version < 5)
        m_dwFlags |= FlagRowStateSet | FlagRowExpanded;
    float volts = 0.0f;
    float amperes = 0.0f;
    if (flags & FlagVBusVoltage)
        ar >> volts;
    if (flags & FlagVBusCurrent)
        ar >> amperes;
    SetVBusVoltage(volts);
    SetVBusCurrent(amperes);
    m_nSpare = 0xFF;
    if (version > 5)
        ar >> m_nSpare;
    m_nStoredType = 0;
    m_dwFlags2 = 0;
    if (version >= 7)
        ar >> m_nStoredType >> m_dwFlags2;
}

// --- flat image ----------------------------------------------------------------------

namespace {
// Every fixed item of the flat image: the leading 0, the size, the comment
// length, the trailer count and the items after the trailer up to the
// payload length.
constexpr DWORD kFlatFixedSize = 74;
} // namespace

DWORD CUSBPacket::GetBufferSize() const
{
    return kFlatFixedSize + static_cast<DWORD>(GetBookmarkComment().GetLength()) + m_nRawCount +
           m_payload.GetRecordSize();
}

void CUSBPacket::CopyToBuffer(BYTE* buffer) const
{
    flatrecord::Writer w(buffer);
    const DWORD payloadSize = m_payload.GetRecordSize();
    w.put<DWORD>(0);
    w.put<DWORD>(GetBufferSize());
    const CString& comment = GetBookmarkComment();
    w.put<DWORD>(static_cast<DWORD>(comment.GetLength()));
    w.bytes(comment.c_str(), static_cast<DWORD>(comment.GetLength()));
    w.put<BYTE>(m_nRawCount);
    if (m_nRawCount)
        w.bytes(m_pRaw.get(), m_nRawCount);
    w.put<DWORD>(m_nTimeClock);
    w.put<BYTE>(m_nBitWidthByteA);
    w.put<BYTE>(m_nBitWidthByteB);
    w.put<ULONGLONG>(m_nHeader);
    w.put<ULONGLONG>(GetDontCareMask());
    w.put<DWORD>(m_nBitWidthA);
    w.put<DWORD>(m_nBitWidthB);
    w.put<DWORD>(m_dwErrors);
    w.put<DWORD>(m_dwFlags);
    w.put<BYTE>(m_nSync);
    w.put<BYTE>(GetSyncDontCare());
    w.put<LONGLONG>(m_nDuration);
    w.put<LONGLONG>(m_nTime);
    w.put<BYTE>(m_nVersion);
    w.put<DWORD>(payloadSize);
    m_payload.WriteRecord(w.pos());
}

BOOL CUSBPacket::CopyFromBuffer(const BYTE* buffer, DWORD available)
{
    if (!buffer || available < 4)
        return FALSE;
    const DWORD size = flatrecord::ReadDword(buffer);
    // The size counts from the leading kind word, which the caller has
    // read: the fields after the size word take size - 8 bytes.
    if (size < kFlatFixedSize || size - 4 > available)
        return FALSE;
    flatrecord::Reader r(buffer + 4, size - 8);

    DWORD commentLength = 0;
    if (!r.get(commentLength) || commentLength > r.left())
        return FALSE;
    CString comment(reinterpret_cast<const char*>(r.pos()), static_cast<int>(commentLength));
    r.skip(commentLength);
    BYTE rawCount = 0;
    if (!r.get(rawCount) || rawCount > r.left())
        return FALSE;
    std::vector<BYTE> raw(r.pos(), r.pos() + rawCount);
    r.skip(rawCount);

    DWORD timeClock = 0, widthA = 0, widthB = 0, errors = 0, flags = 0, payloadSize = 0;
    BYTE byteA = 0, byteB = 0, sync = 0, syncDontCare = 0, version = 0;
    ULONGLONG header = 0, dontCare = 0;
    LONGLONG duration = 0, time = 0;
    if (!r.get(timeClock) || !r.get(byteA) || !r.get(byteB) || !r.get(header) || !r.get(dontCare) ||
        !r.get(widthA) || !r.get(widthB) || !r.get(errors) || !r.get(flags) || !r.get(sync) ||
        !r.get(syncDontCare) || !r.get(duration) || !r.get(time) || !r.get(version) || !r.get(payloadSize))
        return FALSE;
    // A record of a later layout than this program writes is refused, as
    // in the archive.
    if (version > kCurrentVersion || payloadSize > r.left())
        return FALSE;
    CDataPattern payload;
    if (payload.ReadRecord(r.pos(), payloadSize) != payloadSize)
        return FALSE;

    SetBookmarkComment(comment);
    replaceRaw(rawCount);
    if (rawCount)
        std::memcpy(m_pRaw.get(), raw.data(), rawCount);
    m_nTimeClock = timeClock;
    m_nBitWidthByteA = byteA;
    m_nBitWidthByteB = byteB;
    m_nHeader = header;
    setDontCare(dontCare);
    m_nBitWidthA = widthA;
    m_nBitWidthB = widthB;
    m_dwErrors = errors;
    m_dwFlags = flags;
    m_nSync = sync;
    setSyncDontCare(syncDontCare);
    m_nDuration = duration;
    m_nTime = time;
    m_nVersion = version;
    m_payload = payload;
    return TRUE;
}

// --- names ------------------------------------------------------------------------------

const char* CUSBPacket::GetPidName(int code)
{
    return VocabularyText(kPidNames, code);
}

const char* CUSBPacket::GetFieldName(int id)
{
    return VocabularyText(kFieldNames, id);
}

const char* CUSBPacket::GetEventName(int code)
{
    return VocabularyText(kEventNames, code);
}

const char* CUSBPacket::GetErrorName(int n)
{
    return ProtocolErrorName(ErrorLevel::Packet, n);
}

const char* CUSBPacket::GetErrorDescription(int n)
{
    return ProtocolErrorDescription(ErrorLevel::Packet, n);
}
