#include "app/capture/SplitsFilterData.h"

#include "app/capture/TraceInventory.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/ReplaceFile.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CSplitsFilterData, CObject)

CSplitsFilterData::CSplitsFilterData() = default;

CSplitsFilterData::CSplitsFilterData(const CSplitsFilterData& other) : CObject()
{
    copyFrom(other);
}

CSplitsFilterData& CSplitsFilterData::operator=(const CSplitsFilterData& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void CSplitsFilterData::copyFrom(const CSplitsFilterData& other)
{
    m_nVersion = other.m_nVersion;
    std::copy(&other.m_dwEndpoints[0][0], &other.m_dwEndpoints[0][0] + kAddressCount * kEndpointCount,
              &m_dwEndpoints[0][0]);
    std::copy(std::begin(other.m_dwFields), std::end(other.m_dwFields), m_dwFields);
    m_dwHighSpeed = other.m_dwHighSpeed;
    m_dwFullSpeed = other.m_dwFullSpeed;
    m_dwLowSpeed = other.m_dwLowSpeed;
    m_dwPort1 = other.m_dwPort1;
    m_dwPort2 = other.m_dwPort2;
    m_dwSofs = other.m_dwSofs;
    m_dwKeepAlives = other.m_dwKeepAlives;
    m_dwEops = other.m_dwEops;
    m_dwChirps = other.m_dwChirps;
    m_dwNonData = other.m_dwNonData;
    m_dwNaked = other.m_dwNaked;
    m_dwIn = other.m_dwIn;
    m_dwOut = other.m_dwOut;
    m_dwSetup = other.m_dwSetup;
    m_dwNonSplit = other.m_dwNonSplit;
    m_dwReserved = other.m_dwReserved;
}

BOOL CSplitsFilterData::IsDifferent(const CSplitsFilterData& other) const
{
    const bool same =
        m_nVersion == other.m_nVersion &&
        std::equal(&m_dwEndpoints[0][0], &m_dwEndpoints[0][0] + kAddressCount * kEndpointCount,
                   &other.m_dwEndpoints[0][0]) &&
        std::equal(std::begin(m_dwFields), std::end(m_dwFields), other.m_dwFields) &&
        m_dwHighSpeed == other.m_dwHighSpeed && m_dwFullSpeed == other.m_dwFullSpeed &&
        m_dwLowSpeed == other.m_dwLowSpeed && m_dwPort1 == other.m_dwPort1 && m_dwPort2 == other.m_dwPort2 &&
        m_dwSofs == other.m_dwSofs && m_dwKeepAlives == other.m_dwKeepAlives && m_dwEops == other.m_dwEops &&
        m_dwChirps == other.m_dwChirps && m_dwNonData == other.m_dwNonData && m_dwNaked == other.m_dwNaked &&
        m_dwIn == other.m_dwIn && m_dwOut == other.m_dwOut && m_dwSetup == other.m_dwSetup &&
        m_dwNonSplit == other.m_dwNonSplit && m_dwReserved == other.m_dwReserved;
    return same ? FALSE : TRUE;
}

DWORD CSplitsFilterData::IsEndpointFiltered(BYTE address, BYTE endpoint) const
{
    if (address >= kAddressCount || endpoint >= kEndpointCount)
        return 0;
    return m_dwEndpoints[address][endpoint];
}

DWORD CSplitsFilterData::IsDeviceFiltered(BYTE address, const CTraceInventory* inventory) const
{
    if (address >= kAddressCount)
        return 0;
    for (int ep = 0; ep < kEndpointCount; ++ep) {
        if (inventory && !inventory->IsEndpointPresent(address, ep))
            continue;
        if (m_dwEndpoints[address][ep] == 0)
            return 0;
    }
    return 1;
}

DWORD CSplitsFilterData::IsSpeedFiltered(BYTE speed) const
{
    switch (speed) {
    case 0:
        return m_dwHighSpeed;
    case 1:
        return m_dwFullSpeed;
    case 2:
        return m_dwLowSpeed;
    default:
        return 0;
    }
}

DWORD CSplitsFilterData::IsPortFiltered(BYTE port) const
{
    if (port == 1 && m_dwPort1)
        return 1;
    if (port == 2 && m_dwPort2)
        return 2;
    return 0;
}

DWORD CSplitsFilterData::IsPacketFiltered(int pid) const
{
    switch (pid) {
    case 3:
    case 7:
    case 11:
    case 15:
        return 0;
    case 5:
        return m_dwSofs || m_dwNonData ? 1 : 0;
    default:
        return m_dwNonData ? 1 : 0;
    }
}

DWORD CSplitsFilterData::IsBusEventFiltered(int code, BOOL isKind) const
{
    if (isKind) {
        switch (code) {
        case 0:
            code = 1;
            break;
        case 5:
            code = 12;
            break;
        case 7:
            code = 7;
            break;
        default:
            return 0;
        }
    }
    switch (code) {
    case 7:
    case 26:
    case 27:
    case 28:
        return m_dwChirps;
    case 12:
        return m_dwKeepAlives;
    case 1:
    case 5:
    case 9:
    case 13:
        return m_dwEops;
    default:
        return 0;
    }
}

DWORD CSplitsFilterData::IsTransactionTypeFiltered(UINT type) const
{
    bool hidden = false;
    switch (type) {
    case 0:
    case 2:
    case 21:
        hidden = m_dwIn || m_dwNonSplit;
        break;
    case 1:
    case 3:
    case 22:
        hidden = m_dwOut || m_dwNonSplit;
        break;
    case 4:
    case 23:
        hidden = m_dwSetup || m_dwNonSplit;
        break;
    case 5:
        hidden = m_dwNonSplit != 0;
        break;
    case 6:
    case 8:
    case 10:
    case 13:
    case 15:
    case 17:
    case 24:
    case 25:
        hidden = m_dwIn != 0;
        break;
    case 7:
    case 9:
    case 11:
    case 14:
    case 16:
    case 18:
    case 26:
    case 27:
        hidden = m_dwOut != 0;
        break;
    case 12:
    case 19:
        hidden = m_dwSetup != 0;
        break;
    default:
        break;
    }
    return hidden ? 1 : 0;
}

DWORD CSplitsFilterData::HidesAnythingPresent(BOOL includeFields, const CTraceInventory* inventory) const
{
    if (!inventory)
        return 0;
    for (int address = 0; address < kAddressCount; ++address) {
        if (!inventory->IsAddressPresent(address))
            continue;
        for (int ep = 0; ep < kEndpointCount; ++ep) {
            if (m_dwEndpoints[address][ep] && inventory->IsEndpointPresent(address, ep))
                return 1;
        }
    }
    if (includeFields && std::any_of(std::begin(m_dwFields), std::end(m_dwFields), [](DWORD f) { return f != 0; }))
        return 1;
    for (BYTE speed = 0; speed < 3; ++speed) {
        if (IsSpeedFiltered(speed) && inventory->IsSpeedPresent(speed))
            return 1;
    }
    if (m_dwNaked && inventory->HasNakTransactions())
        return 1;
    for (BYTE port = 1; port <= 2; ++port) {
        if (IsPortFiltered(port) && inventory->IsPortPresent(port))
            return 1;
    }
    // The inventory is asked for a PID as the PID value minus one.
    if (m_dwSofs && inventory->IsPidPresent(5 - 1))
        return 1;
    // Event kinds 5 keep-alive, 0 end of packet, 7 chirp.
    if ((m_dwKeepAlives && inventory->IsEventPresent(5)) || (m_dwEops && inventory->IsEventPresent(0)) ||
        (m_dwChirps && inventory->IsEventPresent(7)))
        return 1;
    if (m_dwNonData && inventory->HasNonDataPids())
        return 1;
    if ((m_dwIn && inventory->HasInTransactions()) || (m_dwOut && inventory->HasOutTransactions()) ||
        (m_dwSetup && inventory->HasSetupTransactions()))
        return 1;
    if (m_dwNonSplit && inventory->HasPlainTransactions())
        return 1;
    return 0;
}

void CSplitsFilterData::SetSpeedFiltered(BYTE speed, BOOL hide)
{
    const DWORD v = hide ? 1 : 0;
    switch (speed) {
    case 0:
        m_dwHighSpeed = v;
        break;
    case 1:
        m_dwFullSpeed = v;
        break;
    case 2:
        m_dwLowSpeed = v;
        break;
    default:
        break;
    }
}

void CSplitsFilterData::SetPortFiltered(BYTE port, BOOL hide)
{
    if (port == 1)
        m_dwPort1 = hide ? 1 : 0;
    else if (port == 2)
        m_dwPort2 = hide ? 1 : 0;
}

void CSplitsFilterData::SetEndpointFiltered(BYTE address, BYTE endpoint, BOOL hide)
{
    if (address < kAddressCount && endpoint < kEndpointCount)
        m_dwEndpoints[address][endpoint] = hide ? 1 : 0;
}

void CSplitsFilterData::SetDeviceFiltered(BYTE address, BOOL hide)
{
    if (address >= kAddressCount)
        return;
    for (int ep = 0; ep < kEndpointCount; ++ep)
        m_dwEndpoints[address][ep] = hide ? 1 : 0;
}

DWORD CSplitsFilterData::IsAnyEndpointFiltered(BYTE address, const CTraceInventory* inventory) const
{
    if (address >= kAddressCount)
        return 0;
    for (int ep = 0; ep < kEndpointCount; ++ep) {
        if (inventory && !inventory->IsEndpointPresent(address, ep))
            continue;
        if (m_dwEndpoints[address][ep])
            return 1;
    }
    return 0;
}

DWORD CSplitsFilterData::IsSameEffect(const CSplitsFilterData& other) const
{
    const CTraceInventory* inventory = m_pInventory;
    if (!inventory)
        return 0;
    const auto same = [](DWORD a, DWORD b) { return (a != 0) == (b != 0); };
    for (int address = 0; address < kAddressCount; ++address) {
        if (!inventory->IsAddressPresent(address))
            continue;
        for (int ep = 0; ep < kEndpointCount; ++ep) {
            if (inventory->IsEndpointPresent(address, ep) &&
                !same(m_dwEndpoints[address][ep], other.m_dwEndpoints[address][ep]))
                return 0;
        }
    }
    for (BYTE speed = 0; speed < 3; ++speed) {
        if (inventory->IsSpeedPresent(speed) && !same(IsSpeedFiltered(speed), other.IsSpeedFiltered(speed)))
            return 0;
    }
    for (BYTE port = 1; port <= 2; ++port) {
        if (inventory->IsPortPresent(port) && !same(IsPortFiltered(port), other.IsPortFiltered(port)))
            return 0;
    }
    // Each kind flag counts only when the trace holds items of that kind.
    const struct
    {
        BOOL present;
        DWORD mine;
        DWORD theirs;
    } kinds[] = {
        {inventory->IsPidPresent(5 - 1), m_dwSofs, other.m_dwSofs},
        {inventory->IsEventPresent(5), m_dwKeepAlives, other.m_dwKeepAlives},
        {inventory->IsEventPresent(0), m_dwEops, other.m_dwEops},
        {inventory->IsEventPresent(7), m_dwChirps, other.m_dwChirps},
        {inventory->HasNonDataPids(), m_dwNonData, other.m_dwNonData},
        {inventory->HasNakTransactions(), m_dwNaked, other.m_dwNaked},
        {inventory->HasInTransactions(), m_dwIn, other.m_dwIn},
        {inventory->HasOutTransactions(), m_dwOut, other.m_dwOut},
        {inventory->HasSetupTransactions(), m_dwSetup, other.m_dwSetup},
        {inventory->HasPlainTransactions(), m_dwNonSplit, other.m_dwNonSplit},
    };
    for (const auto& kind : kinds) {
        if (kind.present && !same(kind.mine, kind.theirs))
            return 0;
    }
    return 1;
}

// --- stored form -----------------------------------------------------------------

namespace {

constexpr UINT kWord = 4;

} // namespace

void CSplitsFilterData::Serialize(CArchive& ar)
{
    // The words after the field flags, in their stored order.
    if (ar.IsStoring()) {
        ar << static_cast<int>(m_nVersion) << static_cast<int>(kAddressCount);
        for (const auto& device : m_dwEndpoints)
            for (DWORD flag : device)
                ar << flag;
        ar << m_dwEops << static_cast<int>(kFieldCount);
        for (DWORD flag : m_dwFields)
            ar << flag;
        for (DWORD word : {m_dwHighSpeed, m_dwFullSpeed, m_dwLowSpeed, m_dwPort1, m_dwPort2, m_dwSofs,
                           m_dwKeepAlives, m_dwChirps, m_dwNonData, m_dwNaked, m_dwIn, m_dwOut, m_dwSetup,
                           m_dwNonSplit, m_dwReserved})
            ar << word;
        return;
    }

    // Read into a copy so that a form that ends early changes nothing.
    CSplitsFilterData read(*this);
    int version = 0;
    int devices = 0;
    ar >> version >> devices;
    version = std::clamp(version, 0, kVersion);
    if (devices < 0 || devices > kAddressCount)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    const UINT perDevice = version < 1 ? 1 : kEndpointCount;
    ar.RequireRemaining(static_cast<ULONGLONG>(devices) * perDevice, kWord);
    for (int device = 0; device < devices; ++device) {
        if (perDevice == 1) {
            DWORD flag = 0;
            ar >> flag;
            std::fill(std::begin(read.m_dwEndpoints[device]), std::end(read.m_dwEndpoints[device]), flag);
        } else {
            for (DWORD& flag : read.m_dwEndpoints[device])
                ar >> flag;
        }
    }
    if (version >= 2)
        ar >> read.m_dwEops;
    int fields = 0;
    ar >> fields;
    if (fields < 0 || fields > kFieldCount)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    ar.RequireRemaining(static_cast<ULONGLONG>(fields) + 15, kWord);
    for (int id = 0; id < fields; ++id)
        ar >> read.m_dwFields[id];
    for (DWORD* word : {&read.m_dwHighSpeed, &read.m_dwFullSpeed, &read.m_dwLowSpeed, &read.m_dwPort1,
                        &read.m_dwPort2, &read.m_dwSofs, &read.m_dwKeepAlives, &read.m_dwChirps, &read.m_dwNonData,
                        &read.m_dwNaked, &read.m_dwIn, &read.m_dwOut, &read.m_dwSetup, &read.m_dwNonSplit,
                        &read.m_dwReserved})
        ar >> *word;
    if (read.m_dwNonData)
        read.m_dwSofs = 1;
    // The version read is not kept: the next store writes this object's.
    read.m_nVersion = m_nVersion;
    copyFrom(read);
}

CSplitsFilterData::LoadResult CSplitsFilterData::LoadFromFile(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return LoadResult::NotOpened;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path;
        Serialize(ar);
    } catch (const CException&) {
        return LoadResult::Damaged;
    }
    return LoadResult::Loaded;
}

bool CSplitsFilterData::SaveToFile(const char* path) const
{
    return platform::SaveArchiveFile(path,
                                     [this](CArchive& ar) { const_cast<CSplitsFilterData*>(this)->Serialize(ar); });
}
