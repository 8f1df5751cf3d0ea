#include "app/capture/TraceContentSummary.h"

#include "app/capture/CountedValues.h"
#include "app/capture/SplitsFilterData.h"
#include "platform/Archive.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSofPid = 5;

BOOL isSpeed(int speed)
{
    return speed >= 0 && speed < CTraceContentSummary::kSpeedCount;
}

} // namespace

CTraceContentSummary::CTraceContentSummary()
{
    Reset();
}

CTraceContentSummary::~CTraceContentSummary() = default;

CTraceContentSummary::CTraceContentSummary(const CTraceContentSummary& other)
{
    copyFrom(other);
}

CTraceContentSummary& CTraceContentSummary::operator=(const CTraceContentSummary& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void CTraceContentSummary::copyFrom(const CTraceContentSummary& other)
{
    m_keys.Copy(other.m_keys);
    m_dwVersion = other.m_dwVersion;
    m_endpoints.Copy(other.m_endpoints);
    m_addresses.Copy(other.m_addresses);
    std::memcpy(m_addressSet, other.m_addressSet, sizeof m_addressSet);
    m_nPorts = other.m_nPorts;
    m_nSpeeds = other.m_nSpeeds;
    m_nDirections = other.m_nDirections;
    m_dwPlainTransactions = other.m_dwPlainTransactions;
    std::copy(std::begin(other.m_dwTypeMask), std::end(other.m_dwTypeMask), m_dwTypeMask);
    std::copy(std::begin(other.m_wPidMask), std::end(other.m_wPidMask), m_wPidMask);
    std::copy(std::begin(other.m_wErrantMask), std::end(other.m_wErrantMask), m_wErrantMask);
    m_dwEventMask = other.m_dwEventMask;
    m_dwErrorMask = other.m_dwErrorMask;
    std::copy(std::begin(other.m_nDirectionBytes), std::end(other.m_nDirectionBytes), m_nDirectionBytes);
    m_wLowestFrame = other.m_wLowestFrame;
    m_wHighestFrame = other.m_wHighestFrame;
    std::copy(std::begin(other.m_dwExtra), std::end(other.m_dwExtra), m_dwExtra);
    m_extraWords.Copy(other.m_extraWords);
}

void CTraceContentSummary::Reset()
{
    m_keys.RemoveAll();
    m_endpoints.RemoveAll();
    m_addresses.RemoveAll();
    std::memset(m_addressSet, 0, sizeof m_addressSet);
    m_nPorts = 0;
    m_nSpeeds = 0;
    m_nDirections = 0;
    m_dwPlainTransactions = 0;
    for (int s = 0; s < kSpeedCount; ++s) {
        m_dwTypeMask[s] = 0;
        m_wPidMask[s] = 0;
        m_wErrantMask[s] = 0;
        m_nDirectionBytes[s] = 0;
    }
    m_dwEventMask = 0;
    m_dwErrorMask = 0;
    m_wLowestFrame = kNoLowestFrame;
    m_wHighestFrame = 0;
}

// --- traffic keys ---------------------------------------------------------------------

BOOL CTraceContentSummary::ClassifyType(int type, int& keyClass, BOOL& split)
{
    split = FALSE;
    switch (type) {
    case 0: case 2: case 21:
        keyClass = KeyClassIn;
        return TRUE;
    case 1: case 3: case 22:
        keyClass = KeyClassOut;
        return TRUE;
    case 4: case 23:
        keyClass = KeyClassSetup;
        return TRUE;
    case 5:
        keyClass = KeyClassPing;
        return TRUE;
    case 6: case 8: case 10: case 13: case 15: case 17:
        keyClass = KeyClassIn;
        split = TRUE;
        return TRUE;
    case 7: case 9: case 11: case 14: case 16: case 18:
        keyClass = KeyClassOut;
        split = TRUE;
        return TRUE;
    case 12: case 19:
        keyClass = KeyClassSetup;
        split = TRUE;
        return TRUE;
    default:
        keyClass = KeyClassIn;
        return FALSE;
    }
}

BYTE CTraceContentSummary::MakeKeyKind(int type, BOOL payload, BOOL nak)
{
    int keyClass = 0;
    BOOL split = FALSE;
    const BOOL known = ClassifyType(type, keyClass, split);
    DWORD kind = static_cast<DWORD>(keyClass) << kKeyClassShift;
    if (split)
        kind |= kKeySplit;
    if (known && payload && keyClass != KeyClassPing)
        kind |= kKeyPayload;
    if (nak)
        kind |= kKeyNak;
    return static_cast<BYTE>(kind);
}

void CTraceContentSummary::AddKey(BYTE kind, int speed, int address, int endpoint)
{
    const DWORD key = (kind & 0x3Fu) | ((static_cast<DWORD>(speed) & 3u) << kKeySpeedShift) |
                      ((static_cast<DWORD>(address) & 0xFFu) << kKeyAddressShift) |
                      ((static_cast<DWORD>(endpoint) & 0xFu) << kKeyEndpointShift);
    for (DWORD k : m_keys) {
        if (k == key)
            return;
    }
    m_keys.Add(key);
}

void CTraceContentSummary::CopyKeys(const CTraceContentSummary& other)
{
    if (this != &other)
        m_keys.Copy(other.m_keys);
}

DWORD CTraceContentSummary::GetKey(int i) const
{
    return (i >= 0 && i < GetKeyCount()) ? m_keys[i] : 0;
}

// --- addresses and endpoints ------------------------------------------------------------

void CTraceContentSummary::AddEndpoint(BYTE endpoint)
{
    for (BYTE e : m_endpoints) {
        if (e == endpoint)
            return;
    }
    m_endpoints.Add(endpoint);
}

void CTraceContentSummary::SetAddress(int address)
{
    if (address >= 0 && address < 128)
        m_addressSet[address / 8] |= static_cast<BYTE>(1u << (address % 8));
}

BOOL CTraceContentSummary::IsAddressSet(int address) const
{
    if (address < 0 || address >= 128)
        return FALSE;
    return (m_addressSet[address / 8] >> (address % 8)) & 1u ? TRUE : FALSE;
}

void CTraceContentSummary::RebuildAddressList()
{
    m_addresses.RemoveAll();
    for (int a = 0; a < 128; ++a) {
        if (IsAddressSet(a))
            m_addresses.Add(static_cast<BYTE>(a));
    }
}

// --- masks -----------------------------------------------------------------------------

DWORD CTraceContentSummary::GetTypeMask(int speed) const
{
    return isSpeed(speed) ? m_dwTypeMask[speed] : 0;
}

void CTraceContentSummary::SetTypeMask(int speed, DWORD mask)
{
    if (isSpeed(speed))
        m_dwTypeMask[speed] = mask;
}

WORD CTraceContentSummary::GetPidMask(int speed) const
{
    return isSpeed(speed) ? m_wPidMask[speed] : 0;
}

void CTraceContentSummary::SetPidMask(int speed, WORD mask)
{
    if (isSpeed(speed))
        m_wPidMask[speed] = mask;
}

WORD CTraceContentSummary::GetErrantMask(int speed) const
{
    return isSpeed(speed) ? m_wErrantMask[speed] : 0;
}

void CTraceContentSummary::SetErrantMask(int speed, WORD mask)
{
    if (isSpeed(speed))
        m_wErrantMask[speed] = mask;
}

BYTE CTraceContentSummary::GetDirectionByte(int speed) const
{
    return isSpeed(speed) ? m_nDirectionBytes[speed] : 0;
}

void CTraceContentSummary::SetDirectionByte(int speed, BYTE bits)
{
    if (isSpeed(speed))
        m_nDirectionBytes[speed] = bits;
}

BYTE CTraceContentSummary::DirectionBitOf(int type)
{
    switch (type) {
    case 0: case 2: case 6: case 8: case 10: case 13: case 15: case 17: case 21:
        return DirIn;
    case 1: case 3: case 7: case 9: case 11: case 14: case 16: case 18: case 22:
        return DirOut;
    case 4: case 12: case 19: case 23:
        return DirSetup;
    case 5:
        return DirPing;
    default:
        return 0;
    }
}

void CTraceContentSummary::NoteTransaction(int type, int speed, BOOL nak)
{
    if (!isSpeed(speed) || type < 0 || type > 31)
        return;
    m_dwTypeMask[speed] |= 1u << type;
    const BYTE bit = DirectionBitOf(type);
    if (nak) {
        m_nDirectionBytes[speed] |= static_cast<BYTE>(bit << 4);
    } else {
        m_nDirectionBytes[speed] |= bit;
        // The directions present keep IN, OUT and PING (bits 1, 2, 4).
        m_nDirections |= static_cast<BYTE>(bit & (DirIn | DirOut | DirPing));
    }
}

void CTraceContentSummary::WidenFrameRange(WORD frame)
{
    if (frame < m_wLowestFrame)
        m_wLowestFrame = frame;
    if (frame > m_wHighestFrame)
        m_wHighestFrame = frame;
}

// --- queries -----------------------------------------------------------------------------

BOOL CTraceContentSummary::SofSeenAtAnySpeed() const
{
    for (int s = 0; s < kSpeedCount; ++s) {
        if (((m_wPidMask[s] | m_wErrantMask[s]) >> kSofPid) & 1u)
            return TRUE;
    }
    return FALSE;
}

BOOL CTraceContentSummary::AnyKeyVisible(const CSplitsFilterData& filter) const
{
    if (!filter.GetHideSOFs() && SofSeenAtAnySpeed())
        return TRUE;
    const BOOL byDevice = m_dwVersion == 4 || m_dwVersion == 5;
    for (DWORD key : m_keys) {
        const DWORD keyClass = (key >> kKeyClassShift) & 7u;
        if (keyClass == KeyClassIn && filter.GetHideInTransactions())
            continue;
        if (keyClass == KeyClassOut && filter.GetHideOutTransactions())
            continue;
        if (keyClass == KeyClassSetup && filter.GetHideSetupTransactions())
            continue;
        if ((key & kKeyNak) && filter.GetHideNAKedTransactions())
            continue;
        if (!(key & kKeyPayload) && filter.GetHideNonDataPackets())
            continue;
        if (!(key & kKeySplit) && filter.GetHideNonSplitTransactions())
            continue;
        const BYTE address = static_cast<BYTE>(key >> kKeyAddressShift);
        const BYTE endpoint = static_cast<BYTE>((key >> kKeyEndpointShift) & 0xFu);
        if (byDevice) {
            // Keys of these versions carry no endpoint.
            if (filter.IsDeviceFiltered(address, filter.GetInventory()))
                continue;
        } else if (filter.IsEndpointFiltered(address, endpoint)) {
            continue;
        }
        const BYTE speed = static_cast<BYTE>((key >> kKeySpeedShift) & 3u);
        if (speed < 3) {
            if (!filter.IsSpeedFiltered(speed))
                return TRUE;
        } else if (!filter.IsSpeedFiltered(1) || !filter.IsSpeedFiltered(2)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CTraceContentSummary::HasDataTraffic(int address, int endpoint) const
{
    for (DWORD key : m_keys) {
        if (static_cast<int>((key >> kKeyAddressShift) & 0xFFu) != address)
            continue;
        if (endpoint != 255 && static_cast<int>((key >> kKeyEndpointShift) & 0xFu) != endpoint)
            continue;
        if ((key & kKeyPayload) && !(key & kKeyNak))
            return TRUE;
    }
    return FALSE;
}

BOOL CTraceContentSummary::HasDirectionalTraffic(int dir, int address, BOOL alsoOther) const
{
    const DWORD wanted = dir == 1 ? KeyClassIn : KeyClassOut;
    const DWORD other = dir == 1 ? KeyClassOut : KeyClassIn;
    for (DWORD key : m_keys) {
        if (static_cast<int>((key >> kKeyAddressShift) & 0xFFu) != address)
            continue;
        const DWORD keyClass = (key >> kKeyClassShift) & 7u;
        if (keyClass == wanted && (key & kKeyPayload) && !(key & kKeyNak))
            return TRUE;
        if (alsoOther && (keyClass == other || keyClass == KeyClassSetup))
            return TRUE;
    }
    return FALSE;
}

void CTraceContentSummary::MergeFrom(const CTraceContentSummary& other)
{
    for (int s = 0; s < kSpeedCount; ++s) {
        m_dwTypeMask[s] |= other.m_dwTypeMask[s];
        m_wPidMask[s] |= other.m_wPidMask[s];
        m_wErrantMask[s] |= other.m_wErrantMask[s];
        m_nDirectionBytes[s] |= other.m_nDirectionBytes[s];
    }
    m_dwEventMask |= other.m_dwEventMask;
    m_nSpeeds |= other.m_nSpeeds;
    m_nPorts |= other.m_nPorts;
    m_nDirections |= other.m_nDirections;
    for (size_t i = 0; i < sizeof m_addressSet; ++i)
        m_addressSet[i] |= other.m_addressSet[i];
    m_dwPlainTransactions |= other.m_dwPlainTransactions;
}

// --- record ------------------------------------------------------------------------------

void CTraceContentSummary::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwVersion;
    } else {
        DWORD read = 0;
        ar >> read;
        // A record of a later layout cannot be read field by field.
        if (read > kCurrentVersion)
            AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
        m_dwVersion = read;
    }
    const DWORD version = m_dwVersion;

    SerializeCountedValues(ar, m_endpoints);
    SerializeCountedValues(ar, m_addresses);

    if (ar.IsStoring()) {
        ar << m_nPorts << m_nSpeeds << m_nDirections;
        for (DWORD m : m_dwTypeMask)
            ar << m;
        for (WORD m : m_wPidMask)
            ar << m;
        for (WORD m : m_wErrantMask)
            ar << m;
        if (version < 5)
            ar << static_cast<WORD>(m_dwEventMask);
        else
            ar << m_dwEventMask;
        ar << m_dwErrorMask;
        for (BYTE b : m_addressSet)
            ar << b;
        for (BYTE b : m_nDirectionBytes)
            ar << b;
        ar << m_wHighestFrame << m_wLowestFrame;
        if (version >= 3)
            ar << m_dwPlainTransactions;
        if (version == 4 || version == 5) {
            // The framework's word-array record; keys cut to 16 bits.
            ar.WriteCount(static_cast<DWORD_PTR>(m_keys.GetSize()));
            for (DWORD k : m_keys)
                ar << static_cast<WORD>(k);
        } else if (version >= 6) {
            SerializeCountedValues(ar, m_keys);
        }
        if (version >= 7) {
            for (DWORD v : m_dwExtra)
                ar << v;
            m_extraWords.Serialize(ar);
        }
        return;
    }

    ar >> m_nPorts >> m_nSpeeds >> m_nDirections;
    for (DWORD& m : m_dwTypeMask)
        ar >> m;
    for (WORD& m : m_wPidMask)
        ar >> m;
    for (WORD& m : m_wErrantMask)
        ar >> m;
    if (version < 5) {
        WORD w = 0;
        ar >> w;
        m_dwEventMask = w;
    } else {
        ar >> m_dwEventMask;
    }
    ar >> m_dwErrorMask;
    for (BYTE& b : m_addressSet)
        ar >> b;
    for (BYTE& b : m_nDirectionBytes)
        ar >> b;
    ar >> m_wHighestFrame >> m_wLowestFrame;
    if (version >= 3)
        ar >> m_dwPlainTransactions;
    if (version == 4 || version == 5) {
        const DWORD_PTR count = ar.ReadCount();
        ar.RequireRemaining(count, 2);
        m_keys.SetSize(static_cast<INT_PTR>(count));
        for (DWORD& k : m_keys) {
            WORD w = 0;
            ar >> w;
            k = w;
        }
    } else if (version >= 6) {
        SerializeCountedValues(ar, m_keys);
    } else {
        m_keys.RemoveAll();
    }
    if (version >= 7) {
        for (DWORD& v : m_dwExtra)
            ar >> v;
        m_extraWords.Serialize(ar);
    }
}
