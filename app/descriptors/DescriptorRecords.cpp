// Copies, assignments, removal by pointer, emulation settings and the stored
// forms of the descriptor records.
//
// Stored forms (little-endian, texts in the archive's string form): each
// record that has one leads with a 32-bit record-format word; a word read as
// negative, or absent in records older than version 5, means the extended
// part (emulated class descriptor, endpoint loop-back flag) is absent.
// Storing always writes the newest layout with a format word of 0. Received
// lengths (but the OTG record's), speed codes, received class descriptors,
// the device's string record and a configuration's OTG record are not
// stored: a loaded record counts as complete.
#include "app/descriptors/USBDescriptors.h"

#include "platform/Archive.h"

#include <algorithm>
#include <cstring>

// Copies, edits, stores and loads a tree of USB descriptor records: a device holds configurations,
// these hold interfaces, then alternate settings, then endpoints. CopyFrom and Serialize walk down
// this tree, each level emptying its own child list, adding a fresh record per child and handing
// the work on to it. Parents own their children through unique_ptr lists, so removing or reloading
// a level destroys the records below it. Loading has to read in exactly the order in which storing
// writes, because the archive data carries no field names.
IMPLEMENT_DYNAMIC(CUSBDesCls, CObject)

namespace {

// Smallest stored size of a child record, for checking a count read from a
// file against what the file still holds before records are made for it.
constexpr ULONGLONG kMinConfigurationBytes = 1 + CUSBDesCfg::kSize;
// An interface has no bytes of its own, so in versions without a format word its smallest form is
// the count byte alone.
constexpr ULONGLONG kMinInterfaceBytes = 1;
// The descriptor bytes plus the endpoint count; the format word and emulation settings are left
// out because older versions lack them.
constexpr ULONGLONG kMinAlternateBytes = CUSBDesAlt::kSize + 1;
// Up to version 3 an endpoint is stored as its descriptor bytes and nothing more.
constexpr ULONGLONG kMinEndpointBytes = CUSBDesEP::kSize;

// The format word every record is stored with.
constexpr int kStoredFormat = 0;

// Reads the record-format word when the version has one; -1 (extended part
// absent) otherwise.
int readFormat(CArchive& ar, int version)
{
    // Starting at -1 makes the callers' test for format >= 0 fail for old versions, so they don't
    // try to read an extended part.
    int format = -1;
    if (version >= 5)
        ar >> format;
    return format;
}

// The number of children to store: the list's size, as one byte.
BYTE storedCount(size_t size)
{
    // Without the cap a list of 256 would be stored as 0. The callers loop up to this same count,
    // so count byte and written records agree even when a longer list is cut at 255.
    return static_cast<BYTE>(std::min<size_t>(size, 255));
}

// Callers use this before adding the first child, so that the check against the remaining data
// comes ahead of any allocation.
BYTE readCount(CArchive& ar, ULONGLONG minChildBytes)
{
    BYTE n = 0;
    ar >> n;
    ar.RequireRemaining(n, minChildBytes);
    return n;
}

// Finds the child by address, not by content. Erasing it destroys the record, so the caller's
// pointer is dead afterwards and later children move down one index. Returns the index it had, or
// -1 with the list unchanged when the pointer isn't in it.
template <class T>
int removeChild(std::vector<std::unique_ptr<T>>& list, T* item)
{
    auto it = std::find_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
    if (it == list.end())
        return -1;
    const int index = static_cast<int>(it - list.begin());
    list.erase(it);
    return index;
}

// loadEmulated must read these two values in the same order.
void storeEmulated(CArchive& ar, const SEmulatedClassDescriptor& emulated)
{
    ar << static_cast<int>(emulated.enabled) << emulated.text;
}

// The flag goes through an int, so its width in the file doesn't depend on the type of the field.
void loadEmulated(CArchive& ar, SEmulatedClassDescriptor& emulated)
{
    int enabled = 0;
    ar >> enabled;
    emulated.enabled = enabled;
    ar >> emulated.text;
}

// Writes the low byte first, as USB descriptors require, whatever the byte order of the host:
// 0x1234 becomes 34 12.
void putWord(BYTE* p, WORD value)
{
    p[0] = static_cast<BYTE>(value & 0xFF);
    p[1] = static_cast<BYTE>(value >> 8);
}

} // namespace

// --- CUSBDesDev ----------------------------------------------------------------------

CUSBDesDev& CUSBDesDev::operator=(const CUSBDesDev& src)
{
    if (this != &src) {
        assignFields(src);
        m_emulated = src.m_emulated;
    }
    return *this;
}

void CUSBDesDev::SetVendorId(WORD id)
{
    putWord(m_raw + 8, id);
}

void CUSBDesDev::SetProductId(WORD id)
{
    putWord(m_raw + 10, id);
}

int CUSBDesDev::RemoveConfiguration(CUSBDesCfg* configuration)
{
    return removeChild(m_configurations, configuration);
}

// The source isn't const because its configurations are given the device's speed on the way.
void CUSBDesDev::CopyFrom(CUSBDesDev& src)
{
    // Copying onto itself would otherwise delete the very configurations that are to be copied.
    if (this == &src)
        return;
    m_nSpeed = src.m_nSpeed;
    RemoveAllConfigurations();
    for (int i = 0; i < src.GetNumConfigurations(); ++i) {
        CUSBDesCfg* source = src.GetConfiguration(i);
        if (!source)
            break;
        // The configuration's CopyFrom takes its speed from its source, so the source must have
        // the right speed first. The same step at each level carries the device's speed down to
        // the endpoints.
        source->SetSpeed(m_nSpeed);
        AddConfiguration()->CopyFrom(*source);
    }
    // Copied after the children are added, so that the source's bytes are what the record ends up
    // with.
    std::memcpy(m_raw, src.m_raw, kSize);
    m_emulated = src.m_emulated;
}

// The configurations lie in the archive before the device's own bytes, in both directions.
void CUSBDesDev::Serialize(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        const BYTE n = storedCount(m_configurations.size());
        ar << kStoredFormat << n;
        for (BYTE i = 0; i < n; ++i)
            m_configurations[i]->Serialize(ar, version);
        ar.Write(m_raw, kSize);
        storeEmulated(ar, m_emulated);
        return;
    }
    const int format = readFormat(ar, version);
    // Loading replaces the present configurations rather than adding to them.
    RemoveAllConfigurations();
    const BYTE n = readCount(ar, kMinConfigurationBytes);
    for (BYTE i = 0; i < n; ++i)
        AddConfiguration()->Serialize(ar, version);
    ar.EnsureRead(m_raw, kSize);
    // The field tables show "Not Received" for bytes beyond this count, so a loaded record needs
    // the full size here.
    m_nReceived = kSize;
    // For an older form the emulation settings keep the values they had before loading.
    if (format >= 0)
        loadEmulated(ar, m_emulated);
}

// --- CUSBDesDevQualifier ---------------------------------------------------------------

CUSBDesDevQualifier& CUSBDesDevQualifier::operator=(const CUSBDesDevQualifier& src)
{
    if (this != &src) {
        assignFields(src);
    }
    return *this;
}

// This record has neither format word nor version: its stored form is just the descriptor bytes.
void CUSBDesDevQualifier::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.Write(m_raw, kSize);
        return;
    }
    ar.EnsureRead(m_raw, kSize);
    m_nReceived = kSize;
}

// --- CUSBDesCfg ------------------------------------------------------------------------

CUSBDesCfg& CUSBDesCfg::operator=(const CUSBDesCfg& src)
{
    if (this != &src) {
        assignFields(src);
        m_emulated = src.m_emulated;
    }
    return *this;
}

// Sets bytes 2 and 3, wTotalLength. Adding or removing interfaces in this file's code doesn't call
// it.
void CUSBDesCfg::SetTotalLength(WORD length)
{
    putWord(m_raw + 2, length);
}

int CUSBDesCfg::RemoveInterface(CUSBDesInt* item)
{
    return removeChild(m_interfaces, item);
}

// The speed must be taken over before the loop, which passes it on to each interface. As with the
// device, the self check protects the list that is about to be emptied.
void CUSBDesCfg::CopyFrom(CUSBDesCfg& src)
{
    if (this == &src)
        return;
    RemoveAllInterfaces();
    m_nSpeed = src.m_nSpeed;
    for (const auto& source : src.m_interfaces) {
        source->SetSpeed(m_nSpeed);
        AddInterface()->CopyFrom(*source);
    }
    std::memcpy(m_raw, src.m_raw, kSize);
    m_emulated = src.m_emulated;
}

// Same order as the device: format word, count, interfaces, own bytes, emulation settings.
void CUSBDesCfg::Serialize(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        const BYTE n = storedCount(m_interfaces.size());
        ar << kStoredFormat << n;
        for (BYTE i = 0; i < n; ++i)
            m_interfaces[i]->Serialize(ar, version);
        ar.Write(m_raw, kSize);
        storeEmulated(ar, m_emulated);
        return;
    }
    const int format = readFormat(ar, version);
    RemoveAllInterfaces();
    const BYTE n = readCount(ar, kMinInterfaceBytes);
    for (BYTE i = 0; i < n; ++i)
        AddInterface()->Serialize(ar, version);
    ar.EnsureRead(m_raw, kSize);
    m_nReceived = kSize;
    if (format >= 0)
        loadEmulated(ar, m_emulated);
}

// --- CUSBDesInt ------------------------------------------------------------------------

int CUSBDesInt::RemoveAlternate(CUSBDesAlt* alternate)
{
    return removeChild(m_alternates, alternate);
}

// Only the speed and the alternate settings are copied, as an interface is a grouping without
// descriptor bytes of its own here.
void CUSBDesInt::CopyFrom(CUSBDesInt& src)
{
    if (this == &src)
        return;
    RemoveAllAlternates();
    m_nSpeed = src.m_nSpeed;
    for (const auto& source : src.m_alternates) {
        source->SetSpeed(m_nSpeed);
        AddAlternate()->CopyFrom(*source);
    }
}

void CUSBDesInt::Serialize(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        const BYTE n = storedCount(m_alternates.size());
        ar << kStoredFormat << n;
        for (BYTE i = 0; i < n; ++i)
            m_alternates[i]->Serialize(ar, version);
        return;
    }
    // Read just to move past the word; an interface has no extended part that would depend on it.
    readFormat(ar, version);
    RemoveAllAlternates();
    const BYTE n = readCount(ar, kMinAlternateBytes);
    for (BYTE i = 0; i < n; ++i)
        AddAlternate()->Serialize(ar, version);
}

// --- CUSBDesAlt ------------------------------------------------------------------------

CUSBDesAlt& CUSBDesAlt::operator=(const CUSBDesAlt& src)
{
    if (this != &src) {
        assignFields(src);
        m_emulated = src.m_emulated;
    }
    return *this;
}

// Unlike the other removals this one doesn't report the index.
void CUSBDesAlt::RemoveEndpoint(CUSBDesEP* endpoint)
{
    removeChild(m_endpoints, endpoint);
}

void CUSBDesAlt::CopyFrom(CUSBDesAlt& src)
{
    if (this == &src)
        return;
    std::memcpy(m_raw, src.m_raw, kSize);
    m_nSpeed = src.m_nSpeed;
    RemoveAllEndpoints();
    for (int i = 0; i < src.GetNumEndpoints(); ++i) {
        const CUSBDesEP* source = src.GetEndpoint(i);
        if (!source)
            break;
        CUSBDesEP* endpoint = AddEndpoint();
        endpoint->CopyFrom(*source);
        // Must follow CopyFrom, which brings the source's reply time along; here the default for
        // the speed replaces it, for example 500 at high speed.
        endpoint->SetSpeedDefaults(m_nSpeed);
    }
    m_emulated = src.m_emulated;
}

// Here the descriptor bytes come before the child count, the other way round from device and
// configuration.
void CUSBDesAlt::Serialize(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        const BYTE n = storedCount(m_endpoints.size());
        ar << kStoredFormat;
        ar.Write(m_raw, kSize);
        ar << n;
        for (BYTE i = 0; i < n; ++i)
            m_endpoints[i]->Serialize(ar, version);
        storeEmulated(ar, m_emulated);
        return;
    }
    const int format = readFormat(ar, version);
    ar.EnsureRead(m_raw, kSize);
    m_nReceived = kSize;
    RemoveAllEndpoints();
    const BYTE n = readCount(ar, kMinEndpointBytes);
    for (BYTE i = 0; i < n; ++i)
        AddEndpoint()->Serialize(ar, version);
    if (format >= 0)
        loadEmulated(ar, m_emulated);
}

// --- CUSBDesEP -------------------------------------------------------------------------

void CUSBDesEP::CopyFrom(const CUSBDesEP& src)
{
    if (this == &src)
        return;
    std::memcpy(m_raw, src.m_raw, kSize);
    m_nReceived = src.m_nReceived;
    m_nBufferSize = src.m_nBufferSize;
    m_nAckRatio = src.m_nAckRatio;
    m_nReplyTime = src.m_nReplyTime;
    m_nErrorTypes = src.m_nErrorTypes;
    m_nHandshake = src.m_nHandshake;
    m_nEmulationValue = src.m_nEmulationValue;
    m_nDataBlock = src.m_nDataBlock;
    m_emulated = src.m_emulated;
    m_bLoopBack = src.m_bLoopBack;
}

void CUSBDesEP::SetMaxPacketSize(WORD size)
{
    putWord(m_raw + 4, size);
}

// Changes just bit 7 of the address byte: 0x02 becomes 0x82 for IN, and back for OUT.
void CUSBDesEP::SetDirectionIn(BOOL in)
{
    if (in)
        m_raw[2] |= 0x80;
    else
        m_raw[2] &= 0x7F;
}

// Keeps the direction bit and takes the low four bits of number: address 0x81 with number 2 gives
// 0x82, and 18 also counts as 2.
void CUSBDesEP::SetNumber(int number)
{
    m_raw[2] = static_cast<BYTE>((m_raw[2] & 0xF0) | (number & 15));
}

void CUSBDesEP::SetTransferType(int type)
{
    m_raw[3] = static_cast<BYTE>((m_raw[3] & ~7) | (type & 3));
}

// A speed other than high, full or low leaves the reply time as it is.
void CUSBDesEP::SetSpeedDefaults(BYTE speed)
{
    if (speed == SpeedHigh)
        m_nReplyTime = 500;
    else if (speed == SpeedFull || speed == SpeedLow)
        m_nReplyTime = 10;
}

void CUSBDesEP::Serialize(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        ar << kStoredFormat;
        ar.Write(m_raw, kSize);
        ar << m_nBufferSize << m_nAckRatio << m_nReplyTime << m_nErrorTypes << m_nHandshake << m_nDataBlock;
        ar << m_nEmulationValue << m_strData;
        ar << static_cast<int>(m_bLoopBack);
        storeEmulated(ar, m_emulated);
        return;
    }
    const int format = readFormat(ar, version);
    ar.EnsureRead(m_raw, kSize);
    m_nReceived = kSize;
    // Older versions hold no transfer settings, so the fields keep their present values.
    if (version > 3) {
        ar >> m_nBufferSize >> m_nAckRatio >> m_nReplyTime >> m_nErrorTypes >> m_nHandshake >> m_nDataBlock;
        ar >> m_nEmulationValue >> m_strData;
    }
    // The loop-back flag precedes the emulation settings, as in storing.
    if (format >= 0) {
        int loopBack = 0;
        ar >> loopBack;
        m_bLoopBack = loopBack;
        loadEmulated(ar, m_emulated);
    }
}

// --- CUSBDesOTG ------------------------------------------------------------------------

CUSBDesOTG& CUSBDesOTG::operator=(const CUSBDesOTG& src)
{
    if (this != &src) {
        assignFields(src);
    }
    return *this;
}

// Takes no version: the format word is expected in each stored OTG record, and its value isn't
// used.
void CUSBDesOTG::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kStoredFormat;
        ar.Write(m_raw, kSize);
        ar << static_cast<int>(m_nReceived) << m_nValue;
        return;
    }
    int format = 0;
    ar >> format;
    ar.EnsureRead(m_raw, kSize);
    int received = 0;
    ar >> received;
    // The count is one byte of at most 3 in memory; a damaged file's value
    // is kept within that.
    m_nReceived = static_cast<BYTE>(std::clamp(received, 0, kSize));
    ar >> m_nValue;
}

// --- CUSBDesCls ------------------------------------------------------------------------

CUSBDesCls::CUSBDesCls()
{
    // Parse overwrites only what arrives, so these values remain in the fields that a short answer
    // doesn't reach.
    const BYTE defaults[kFieldBytes] = {10, DescHub, 4, 0, 0, 16, 100, 0, 0xFF};
    std::memcpy(m_raw, defaults, kFieldBytes);
}

CUSBDesCls& CUSBDesCls::operator=(const CUSBDesCls& src)
{
    if (this != &src) {
        std::memcpy(m_raw, src.m_raw, kFieldBytes);
        m_nReceived = src.m_nReceived;
    }
    return *this;
}

// The received count is the smallest of the transfer length, the length the descriptor states and
// kSize. With 4 bytes transferred and a stated length of 9, 4 bytes are copied and 9 is returned,
// so the caller can see that more is to be had. Null or empty data returns 0 and changes nothing.
BYTE CUSBDesCls::Parse(const BYTE* data, WORD length)
{
    if (!data || length == 0)
        return 0;
    const int received = std::min<int>({length, data[0], kSize});
    m_nReceived = received;
    // Only the bytes that arrived are copied: a short answer leaves the
    // fields beyond it as they were.
    std::memcpy(m_raw, data, static_cast<size_t>(std::min(received, kFieldBytes)));
    return data[0];
}

namespace {
// Offset and size of the hub class fields 1 to 8.
constexpr int kClsOffset[] = {0, 1, 2, 3, 5, 6, 7, 8};
// Field 4 is the one 16-bit field, at bytes 3 and 4, which is why field 5 starts at offset 5. Both
// arrays are indexed by field number less one and must stay in step.
constexpr int kClsSize[] = {1, 1, 1, 2, 1, 1, 1, 1};
} // namespace

// Numbers outside 1 to 8 are ignored. For a one-byte field the upper half of value is dropped;
// field 4 set to 0x0102 stores 02 01.
void CUSBDesCls::SetField(int number, WORD value)
{
    if (number < 1 || number > 8)
        return;
    const int at = kClsOffset[number - 1];
    m_raw[at] = static_cast<BYTE>(value & 0xFF);
    if (kClsSize[number - 1] == 2)
        m_raw[at + 1] = static_cast<BYTE>(value >> 8);
}

// An unknown number gives 0, which can't be told from a field that holds 0.
DWORD CUSBDesCls::GetField(int number) const
{
    if (number < 1 || number > 8)
        return 0;
    const int at = kClsOffset[number - 1];
    return kClsSize[number - 1] == 2 ? static_cast<DWORD>(m_raw[at] | (m_raw[at + 1] << 8)) : m_raw[at];
}

// Field 8 is one byte but is shown with four digits like the 16-bit field, so 0xFF reads "00ff";
// the other fields get two upper-case digits.
CString CUSBDesCls::GetHexText(int number) const
{
    if (number < 1 || number > 8)
        return CString();
    if (kClsSize[number - 1] == 2 || number == 8)
        return FormatString("%04x", static_cast<unsigned>(GetField(number)));
    return FormatString("%02X", static_cast<unsigned>(GetField(number)));
}

void CUSBDesCls::Serialize(CArchive& ar, int version)
{
    if (ar.IsStoring()) {
        ar << kStoredFormat;
        ar.Write(m_raw, kFieldBytes);
        return;
    }
    // Skips the format word; no extended part follows for this record.
    readFormat(ar, version);
    ar.EnsureRead(m_raw, kFieldBytes);
    m_nReceived = kSize;
}
