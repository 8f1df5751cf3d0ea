// Construction, children and parsing of the descriptor records.
#include "app/descriptors/USBDescriptors.h"

#include <algorithm>
#include <cstring>

// Turns raw USB descriptor bytes into a tree of owned records and supplies the defaults, child
// lists and field readers of those records. Parsing descends from configuration to interface to
// alternate setting to endpoint; each level takes its own descriptor, then hands the position to
// its children. One remaining-byte counter is passed by reference through all levels, so whatever
// a child consumes is already gone when its parent resumes. The position returned is where the
// next level up continues, and nullptr ends the walk everywhere. Class-specific descriptors met on
// the way are attached to the record in force at that point.
IMPLEMENT_SERIAL(CUSBDesStandard, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CUSBDesNonStandard, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_DYNAMIC(CUSBDesDev, CObject)
IMPLEMENT_DYNAMIC(CUSBDesDevQualifier, CObject)
IMPLEMENT_DYNAMIC(CUSBDesCfg, CObject)
IMPLEMENT_DYNAMIC(CUSBDesOtherSpeedCfg, CUSBDesCfg)
IMPLEMENT_DYNAMIC(CUSBDesInt, CObject)
IMPLEMENT_DYNAMIC(CUSBDesAlt, CObject)
IMPLEMENT_SERIAL(CUSBDesEP, CObject, 1)
IMPLEMENT_SERIAL(CUSBDesOTG, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

// A walk over a block of descriptors. Every descriptor is consumed by
// min(bLength, remaining) bytes; a descriptor whose length byte is 0 cannot
// be consumed and ends the walk, as does the end of the block.
struct Walk
{
    // Null marks a finished walk, so check atEnd() before calling type(), length() or available(),
    // which read through it unguarded.
    const BYTE* pos;
    // A reference to the caller's counter: a nested Parse given the same variable keeps this walk
    // in step, and only the position has to be assigned back.
    WORD& remaining;

    bool atEnd() const { return pos == nullptr || remaining == 0; }
    // The descriptor type at the position; 0 when the block holds only its
    // length byte (no descriptor has type 0).
    BYTE type() const { return remaining >= 2 ? pos[1] : 0; }
    BYTE length() const { return pos[0]; }
    // The descriptor's byte count that the block holds.
    WORD available() const { return std::min<WORD>(pos[0], remaining); }
    // Steps over the descriptor at the position; false (and the walk ended)
    // when its length byte is 0.
    bool consume()
    {
        // With bLength 9 and 5 bytes remaining, n is 5, so a truncated descriptor uses up the
        // block and never runs past it.
        const WORD n = available();
        // Only the position is cleared here; remaining keeps its value, so a caller tells the end
        // by the null position and not by a zero count.
        if (n == 0) {
            pos = nullptr;
            return false;
        }
        pos += n;
        remaining = static_cast<WORD>(remaining - n);
        if (remaining == 0)
            pos = nullptr;
        return true;
    }
    // The position to hand back: nullptr when nothing is left.
    const BYTE* result() const { return atEnd() ? nullptr : pos; }
};

// Copies the received part of one descriptor onto a record's bytes and
// returns the received length.
int copyReceived(BYTE* raw, int size, const BYTE* data, int available)
{
    // Bytes beyond n keep what the record held before, which for a new record are its defaults.
    // The received length tells the two apart.
    const int n = std::clamp(available, 0, size);
    if (n > 0)
        std::memcpy(raw, data, static_cast<size_t>(n));
    return n;
}

WORD le16(const BYTE* p)
{
    // The low byte comes first: 0x00, 0x02 gives 0x0200.
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// The fields of a record built by hand.
constexpr BYTE kDeviceDefaults[CUSBDesDev::kSize] = {18, 1, 0x00, 0x02, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
constexpr BYTE kQualifierDefaults[CUSBDesDevQualifier::kSize] = {10, 6, 0x00, 0x01, 0, 0, 0, 8, 1, 0};
// Bytes 2 and 3 form the total length, 16 here; 0xC0 marks a self-powered device and 0x40 is 64
// units of 2 mA, thus 128 mA.
constexpr BYTE kConfigurationDefaults[CUSBDesCfg::kSize] = {9, 2, 16, 0, 1, 1, 0, 0xC0, 0x40};
constexpr BYTE kInterfaceDefaults[CUSBDesAlt::kSize] = {9, 4, 0, 0, 1, 0, 0, 0, 0};
// Address 0x81 is IN endpoint 1, attribute 2 is bulk, and the packet size is 8.
constexpr BYTE kEndpointDefaults[CUSBDesEP::kSize] = {7, 5, 0x81, 2, 8, 0, 0xFF};
constexpr BYTE kOTGDefaults[CUSBDesOTG::kSize] = {3, 9, 3};

template <class T>
T* childAt(const std::vector<std::unique_ptr<T>>& list, int index)
{
    // The index counts as an unsigned byte, as the records address at most
    // 256 children.
    const size_t i = static_cast<BYTE>(index);
    return i < list.size() ? list[i].get() : nullptr;
}

} // namespace

// --- CUSBDesStandard, CUSBDesNonStandard -------------------------------------------

const BYTE* CUSBDesStandard::Parse(const BYTE* data, WORD& remaining)
{
    Walk walk{data, remaining};
    if (walk.atEnd())
        return nullptr;
    // The bytes are stored before the length test, so a zero length byte leaves this record empty.
    // Bytes are copied whole, with no cap at a standard size.
    m_bytes.assign(data, data + walk.available());
    if (walk.length() == 0)
        return nullptr;
    walk.consume();
    return walk.result();
}

void CUSBDesStandard::GetData(CByteArray& bytes) const
{
    bytes.SetSize(static_cast<INT_PTR>(m_bytes.size()));
    for (size_t i = 0; i < m_bytes.size(); ++i)
        bytes[static_cast<INT_PTR>(i)] = m_bytes[i];
}

BYTE CUSBDesStandard::GetDescriptorType() const
{
    return m_bytes.size() >= 2 ? m_bytes[1] : 0xFF;
}

void CUSBDesNonStandard::SetData(const BYTE* data, WORD length, BYTE requestedType)
{
    // Null data and zero length both empty the record, yet the requested type is still stored, so
    // an unanswered request keeps its type.
    if (data && length)
        m_bytes.assign(data, data + length);
    else
        m_bytes.clear();
    m_nRequestedType = requestedType;
}

void CUSBDesNonStandard::GetData(CByteArray& bytes) const
{
    bytes.SetSize(static_cast<INT_PTR>(m_bytes.size()));
    for (size_t i = 0; i < m_bytes.size(); ++i)
        bytes[static_cast<INT_PTR>(i)] = m_bytes[i];
}

BYTE CUSBDesNonStandard::GetDescriptorType() const
{
    return m_bytes.size() >= 2 ? m_bytes[1] : 0xFF;
}

// --- CUSBDesDev ----------------------------------------------------------------------

CUSBDesDev::CUSBDesDev() : CUSBDesFields(kDeviceDefaults)
{
}

// Defined here, where CUSBDesCfg is a complete type; the header declares the owning list while
// that class is only forward-declared.
CUSBDesDev::~CUSBDesDev() = default;

WORD CUSBDesDev::GetUSBVersion() const
{
    return le16(m_raw + 2);
}

WORD CUSBDesDev::GetVendorId() const
{
    return le16(m_raw + 8);
}

WORD CUSBDesDev::GetProductId() const
{
    return le16(m_raw + 10);
}

CUSBDesCfg* CUSBDesDev::GetConfiguration(int index) const
{
    return childAt(m_configurations, index);
}

// The list owns the new record. The pointer survives later additions, because growing the vector
// moves only the unique_ptrs, and it dies with the record's removal. bNumConfigurations is not
// adjusted.
CUSBDesCfg* CUSBDesDev::AddConfiguration()
{
    m_configurations.push_back(std::make_unique<CUSBDesCfg>());
    return m_configurations.back().get();
}

// --- CUSBDesDevQualifier ---------------------------------------------------------------

CUSBDesDevQualifier::CUSBDesDevQualifier() : CUSBDesFields(kQualifierDefaults)
{
}

// --- CUSBDesCfg ------------------------------------------------------------------------

CUSBDesCfg::CUSBDesCfg() : CUSBDesFields(kConfigurationDefaults)
{
}

CUSBDesCfg::~CUSBDesCfg() = default;

WORD CUSBDesCfg::GetTotalLength() const
{
    return le16(m_raw + 2);
}

CUSBDesInt* CUSBDesCfg::GetInterface(int index) const
{
    return childAt(m_interfaces, index);
}

// Leaves bNumInterfaces and the total length alone; a caller building a configuration by hand sets
// those fields itself.
CUSBDesInt* CUSBDesCfg::AddInterface()
{
    m_interfaces.push_back(std::make_unique<CUSBDesInt>());
    return m_interfaces.back().get();
}

// Searches downwards, from the configuration's own list through interfaces and alternates to
// endpoints, and stops at the first hit.
BOOL CUSBDesCfg::HasClassDescriptors() const
{
    if (!m_classDescriptors.empty())
        return TRUE;
    for (const auto& item : m_interfaces)
        if (item->HasClassDescriptors())
            return TRUE;
    return FALSE;
}

const BYTE* CUSBDesCfg::parseClassDescriptors(const BYTE* data, WORD& remaining)
{
    Walk walk{data, remaining};
    while (!walk.atEnd()) {
        const BYTE type = walk.type();
        // OTG stops the walk here because the configuration keeps a record for it. HID is not in
        // the list, so at this level it is collected like a class descriptor.
        if (type == DescDevice || type == DescConfiguration || type == DescInterface || type == DescEndpoint ||
            type == DescOtherSpeedConfiguration || type == DescOTG || type == DescHub)
            break;
        auto descriptor = std::make_unique<CUSBDesStandard>();
        // Parse returns nullptr on a zero length byte, which ends the loop; without that the walk
        // would stay on the same byte forever.
        walk.pos = descriptor->Parse(walk.pos, remaining);
        m_classDescriptors.push_back(std::move(descriptor));
    }
    return walk.result();
}

// Accepts class descriptors ahead of the configuration header, then takes the header from whatever
// descriptor follows, without checking its type. For a block of 9 + 9 + 7 bytes (configuration,
// interface, endpoint) remaining goes 25, 16, 7, 0 and the result is nullptr.
const BYTE* CUSBDesCfg::Parse(const BYTE* data, WORD& remaining)
{
    RemoveAllInterfaces();
    m_pOTG.reset();

    Walk walk{parseClassDescriptors(data, remaining), remaining};
    if (walk.atEnd())
        return nullptr;
    m_nReceived = copyReceived(m_raw, kSize, walk.pos, walk.available());
    if (!walk.consume() || walk.atEnd())
        return nullptr;

    for (;;) {
        walk.pos = parseClassDescriptors(walk.pos, remaining);
        if (walk.atEnd())
            break;
        // Only the first OTG descriptor fills the record. Any other descriptor that stopped the
        // collection opens a new interface, whose Parse consumes it, so each pass moves on or ends
        // the walk.
        if (walk.type() == DescOTG && !m_pOTG) {
            m_pOTG = std::make_unique<CUSBDesOTG>();
            walk.pos = m_pOTG->Parse(walk.pos, remaining);
        } else {
            walk.pos = AddInterface()->Parse(walk.pos, remaining);
        }
        if (walk.atEnd())
            break;
    }
    return walk.result();
}

CUSBDesOtherSpeedCfg::CUSBDesOtherSpeedCfg()
{
    // The base constructor has already written type 2. A later Parse replaces this byte with the
    // received one.
    m_raw[1] = DescOtherSpeedConfiguration;
}

// --- CUSBDesInt ------------------------------------------------------------------------

CUSBDesInt::CUSBDesInt() = default;
CUSBDesInt::~CUSBDesInt() = default;

CUSBDesAlt* CUSBDesInt::GetAlternate(int index) const
{
    return childAt(m_alternates, index);
}

CUSBDesAlt* CUSBDesInt::AddAlternate()
{
    m_alternates.push_back(std::make_unique<CUSBDesAlt>());
    return m_alternates.back().get();
}

BOOL CUSBDesInt::HasClassDescriptors() const
{
    for (const auto& alternate : m_alternates)
        if (alternate->HasClassDescriptors())
            return TRUE;
    return FALSE;
}

// Gathers consecutive interface descriptors with the same number. Given interface 0 alternate 0,
// interface 0 alternate 1 and interface 1, it builds two alternates and returns the position of
// interface 1, from which the configuration starts its next interface.
const BYTE* CUSBDesInt::Parse(const BYTE* data, WORD& remaining)
{
    RemoveAllAlternates();
    Walk walk{data, remaining};
    if (walk.atEnd())
        return nullptr;
    // Read before the alternate's Parse moves the position. The value -1 stands for a descriptor
    // cut off before its number and equals no byte, so no further alternate can match it.
    const int number = remaining >= 3 ? walk.pos[2] : -1;
    walk.pos = AddAlternate()->Parse(walk.pos, remaining);

    while (!walk.atEnd()) {
        // Skip to the next standard descriptor, dropping the others.
        while (!walk.atEnd()) {
            const BYTE type = walk.type();
            if (type == DescDevice || type == DescConfiguration || type == DescInterface ||
                type == DescEndpoint || type == DescHID || type == DescHub)
                break;
            if (walk.length() == 0) {
                // A zero length byte here takes the rest of the block.
                walk.pos += remaining;
                remaining = 0;
                walk.pos = nullptr;
                break;
            }
            walk.consume();
        }
        if (walk.atEnd())
            break;
        // The three-byte check protects the read of pos[2]. A mismatch leaves the descriptor
        // unconsumed for the caller.
        if (walk.type() != DescInterface || remaining < 3 || walk.pos[2] != number)
            break;
        walk.pos = AddAlternate()->Parse(walk.pos, remaining);
    }
    return walk.result();
}

// --- CUSBDesAlt ------------------------------------------------------------------------

CUSBDesAlt::CUSBDesAlt() : CUSBDesFields(kInterfaceDefaults)
{
}

CUSBDesAlt::~CUSBDesAlt() = default;

CUSBDesEP* CUSBDesAlt::GetEndpoint(int index) const
{
    return childAt(m_endpoints, index);
}

// Does not touch bNumEndpoints, so the list may be longer than the descriptor says.
CUSBDesEP* CUSBDesAlt::AddEndpoint()
{
    m_endpoints.push_back(std::make_unique<CUSBDesEP>());
    return m_endpoints.back().get();
}

BOOL CUSBDesAlt::HasClassDescriptors() const
{
    if (!m_classDescriptors.empty())
        return TRUE;
    for (const auto& endpoint : m_endpoints)
        if (endpoint->HasClassDescriptors())
            return TRUE;
    return FALSE;
}

const BYTE* CUSBDesAlt::parseClassDescriptors(const BYTE* data, WORD& remaining)
{
    Walk walk{data, remaining};
    while (!walk.atEnd()) {
        const BYTE type = walk.type();
        // OTG and other-speed types are absent from this list, unlike at configuration level, so
        // inside an interface they are stored as class descriptors.
        if (type == DescDevice || type == DescConfiguration || type == DescInterface || type == DescEndpoint ||
            type == DescHub)
            break;
        auto descriptor = std::make_unique<CUSBDesStandard>();
        walk.pos = descriptor->Parse(walk.pos, remaining);
        // Codes such as the HID class give a class descriptor its meaning, so they travel with it.
        // They come from this record's bytes, which Parse must have filled first.
        descriptor->SetInterfaceClass(GetInterfaceClass());
        descriptor->SetInterfaceSubClass(GetInterfaceSubClass());
        descriptor->SetInterfaceProtocol(GetInterfaceProtocol());
        // An endpoint's class descriptors follow it on the wire, so the last endpoint parsed gets
        // them. release() passes ownership to AddClassDescriptor.
        if (!m_endpoints.empty())
            m_endpoints.back()->AddClassDescriptor(descriptor.release());
        else
            m_classDescriptors.push_back(std::move(descriptor));
    }
    return walk.result();
}

const BYTE* CUSBDesAlt::Parse(const BYTE* data, WORD& remaining)
{
    // Must come first: an endpoint left from an earlier parse would otherwise receive the class
    // descriptors that belong to the interface.
    RemoveAllEndpoints();
    Walk walk{data, remaining};
    if (walk.atEnd())
        return nullptr;
    m_nReceived = copyReceived(m_raw, kSize, walk.pos, walk.available());
    // An interface descriptor that ends the block, or has a zero length byte, returns here with an
    // empty endpoint list; the extra default endpoint is added only after the loop below.
    if (!walk.consume() || walk.atEnd())
        return nullptr;

    while (!walk.atEnd()) {
        walk.pos = parseClassDescriptors(walk.pos, remaining);
        if (walk.atEnd() || walk.type() != DescEndpoint)
            break;
        walk.pos = AddEndpoint()->Parse(walk.pos, remaining);
    }
    // The list keeps one default endpoint beyond those parsed; readers walk
    // the endpoints by bNumEndpoints.
    AddEndpoint();
    return walk.result();
}

// --- CUSBDesEP -------------------------------------------------------------------------

CUSBDesEP::CUSBDesEP() : CUSBDesFields(kEndpointDefaults)
{
}

CUSBDesEP::~CUSBDesEP() = default;

const BYTE* CUSBDesEP::Parse(const BYTE* data, WORD& remaining)
{
    Walk walk{data, remaining};
    if (walk.atEnd())
        return nullptr;
    // A 9-byte endpoint descriptor, as audio devices use, keeps its first 7 bytes here while the
    // walk steps over all 9.
    m_nReceived = copyReceived(m_raw, kSize, walk.pos, walk.available());
    // The result can be ignored, since a zero length byte nulls the position and result() then
    // reports the end.
    walk.consume();
    return walk.result();
}

WORD CUSBDesEP::GetMaxPacketSize() const
{
    // The field is returned unmasked. On high-speed periodic endpoints bits 12 and 11 hold extra
    // transactions per microframe: 0x1400 means 1024 bytes with two more.
    return le16(m_raw + 4);
}

const char* CUSBDesEP::GetTransferTypeName() const
{
    // Ordered by the two low bits of bmAttributes; GetTransferType masks with 3, so the index
    // stays within the four names.
    static const char* const names[] = {"Control", "Isochronous", "Bulk", "Interrupt"};
    return names[GetTransferType()];
}

CString CUSBDesEP::GetLabel() const
{
    return FormatString("%s %s Endpoint %d", GetTransferTypeName(), IsIn() ? "IN" : "OUT", GetNumber());
}

// Takes ownership of a heap-allocated descriptor; the caller must not delete it. Null is ignored.
void CUSBDesEP::AddClassDescriptor(CUSBDesStandard* descriptor)
{
    if (descriptor)
        m_classDescriptors.emplace_back(descriptor);
}

// --- CUSBDesOTG ------------------------------------------------------------------------

CUSBDesOTG::CUSBDesOTG() : CUSBDesFields(kOTGDefaults)
{
}

const BYTE* CUSBDesOTG::Parse(const BYTE* data, WORD& remaining)
{
    Walk walk{data, remaining};
    if (walk.atEnd())
        return nullptr;
    // The count is at most 3, so narrowing it to the record's BYTE member loses nothing.
    m_nReceived = static_cast<BYTE>(copyReceived(m_raw, kSize, walk.pos, walk.available()));
    walk.consume();
    return walk.result();
}

// --- CUSBDesString ---------------------------------------------------------------------

CUSBDesString::CUSBDesString()
{
    std::memset(m_raw, 0, sizeof(m_raw));
    // Length 4 stands for the two header bytes and one zero 16-bit unit, matching the default
    // received length.
    m_raw[0] = 4;
    m_raw[1] = DescString;
}

// Returns a count, not a position, so the caller advances its own pointer. A zero length byte sets
// the received length to 0 and leaves remaining unchanged.
WORD CUSBDesString::Parse(const BYTE* data, WORD& remaining)
{
    if (!data || remaining == 0)
        return remaining;
    m_nReceived = copyReceived(m_raw, kMaxSize, data, std::min<int>(remaining, data[0]));
    remaining = static_cast<WORD>(remaining - std::min<WORD>(data[0], remaining));
    return remaining;
}

CString CUSBDesString::GetText() const
{
    CString text;
    // Uses received bytes, not bLength: 8 received bytes give 3 characters, from offsets 2, 4 and
    // 6. Below 4 bytes the count is zero or negative and the text stays empty; an odd last byte is
    // dropped.
    const int units = (m_nReceived - 2) / 2;
    for (int i = 0; i < units; ++i)
        text += static_cast<char>(m_raw[2 + 2 * i]);
    return text;
}

int CUSBDesString::GetRowCount() const
{
    // Based on the declared bLength, so units that did not arrive still get rows: bLength 6 gives
    // 2 + 3 = 5.
    return m_bLanguageList ? (static_cast<int>(m_raw[0]) - 2) / 2 + 3 : 4;
}
