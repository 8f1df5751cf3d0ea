#include "decoders/usbclass/HIDReportSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/usbclass/HIDDescriptorSpec.h"
#include "decoders/usbclass/HIDPhysicalSpec.h"
#include "decoders/usbclass/HIDReportTexts.h"
#include "decoders/usbclass/HIDRequestSpec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

const CFieldBlock kHIDReportFieldBlock(HIDReportFieldRows());

// Item types and the tags the listing treats apart.
enum : ULONGLONG
{
    MainItem = 0,
    GlobalItem = 1,
    LocalItem = 2,
    ReservedItem = 3
};
constexpr ULONGLONG kUsagePageTag = 0;
constexpr ULONGLONG kUsageTag = 0;
constexpr ULONGLONG kLongItemTag = 15;
constexpr ULONGLONG kLongItemSize = 2;
constexpr BYTE kEndCollectionPrefix = 0xC0;

// The data bits of a short item of size code 0 to 3.
constexpr DWORD kDataBits[] = {0, 8, 16, 32};

// The option abbreviation of the radix code the packet's brief pattern
// takes (the hexadecimal digits when the value has none).
constexpr unsigned char kOptionAbbr = 6;

// The most fields an item has (a long item's).
constexpr int kMostItemFields = 6;

} // namespace

int HidItemFieldCount(ULONGLONG size, ULONGLONG type, ULONGLONG tag, ULONGLONG dataSize)
{
    if (type == ReservedItem && size == kLongItemSize && tag == kLongItemTag)
        return dataSize ? 6 : 5;
    const DWORD length = kDataBits[size & 3];
    if (length == 0)
        return 3;
    return type == GlobalItem && length == 32 ? 5 : 4;
}

WORD HidUsageFieldOfPage(ULONGLONG page)
{
    if (page >= 0x01 && page <= 0x0D)
        return static_cast<WORD>(HidReportUsageGenericDesktop + (page - 0x01));
    if (page == 0x14)
        return HidReportUsageAlphanumeric;
    if (page == 0x40)
        return HidReportUsageMedical;
    return HidReportUnexpected;
}

// --- CUSBHIDReportSpec --------------------------------------------------------------------

CUSBHIDReportSpec::CUSBHIDReportSpec() : CFieldBlockSpec(kHIDReportFieldBlock)
{
    InitOptions();
}

CUSBHIDReportSpec::~CUSBHIDReportSpec() = default;

void CUSBHIDReportSpec::InitOptions()
{
    for (const SOptionListRows& list : HIDReportOptionLists()) {
        SFieldOptionList* options = NewOptionList(list);
        AddFieldOptionList(options);
        if (list.fieldId < HidReportUsageGenericDesktop || list.fieldId > HidReportUsageMedical)
            continue;
        // The usage entries by field, for a search by bounds. A page's
        // entries (over its lists) never share a usage id, so the one that
        // holds a value is the one the list-by-list lookup finds.
        std::vector<SUsageEntry>& entries = m_UsageEntries[list.fieldId - HidReportUsageGenericDesktop];
        for (const SFieldOption* option : options->m_Options)
            entries.push_back({option->m_Lowest.Cast64Bits(), option->m_Highest.Cast64Bits(), option});
        std::sort(entries.begin(), entries.end(),
                  [](const SUsageEntry& a, const SUsageEntry& b) { return a.low < b.low; });
    }
}

const SFieldOption* CUSBHIDReportSpec::FindUsage(WORD fieldId, const CAdvAnlzData& value, bool& searched) const
{
    searched = false;
    if (fieldId < HidReportUsageGenericDesktop || fieldId > HidReportUsageMedical || value.GetLength() > 64)
        return nullptr;
    searched = true;
    const std::vector<SUsageEntry>& entries = m_UsageEntries[fieldId - HidReportUsageGenericDesktop];
    const ULONGLONG v = value.Cast64Bits();
    // The last entry starting at or below the value.
    auto at = std::upper_bound(entries.begin(), entries.end(), v,
                               [](ULONGLONG x, const SUsageEntry& e) { return x < e.low; });
    if (at == entries.begin())
        return nullptr;
    --at;
    return v <= at->high ? at->option : nullptr;
}

CString CUSBHIDReportSpec::GetFieldOptionName(WORD fieldId, const CAdvAnlzData& value) const
{
    bool searched = false;
    const SFieldOption* option = FindUsage(fieldId, value, searched);
    if (!searched)
        return CProtocolSpec::GetFieldOptionName(fieldId, value);
    return option ? option->m_strName : CString();
}

CString CUSBHIDReportSpec::GetFieldOptionAbbr(WORD fieldId, const CAdvAnlzData& value) const
{
    bool searched = false;
    const SFieldOption* option = FindUsage(fieldId, value, searched);
    if (!searched)
        return CProtocolSpec::GetFieldOptionAbbr(fieldId, value);
    return option ? option->m_strAbbr : CString();
}

int CUSBHIDReportSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* request = StartDecoding(packet);
    if (!request)
        return 0;
    ReadElements(data, *request);
    return CheckProtocol(*request) == 0 ? 1 : 0;
}

DWORD CUSBHIDReportSpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    packet.SetRequestName("Report Descriptor");
    packet.SetHasResponse(0);
    SFieldCursor cursor(data, packet);
    const DWORD startBit = cursor.startBit;
    int fields = 0;
    // One field of length bits; false when the packet took none (it is
    // full), which ends the decoding.
    const auto read = [&](WORD fieldId, DWORD length, ULONGLONG* number = nullptr) {
        ULONGLONG value = 0;
        if (!ReadNextField(cursor, fieldId, length, FieldBytesAsCaptured, &value))
            return false;
        ++fields;
        if (number)
            *number = value;
        return true;
    };
    // The data of an item, when it has any.
    const auto readData = [&](WORD fieldId, DWORD length) { return length == 0 || read(fieldId, length); };

    ULONGLONG page = 0;
    bool more = true;
    while (more && cursor.DataRemains()) {
        ULONGLONG size = 0;
        ULONGLONG type = 0;
        ULONGLONG tag = 0;
        if (!read(HidReportSize, 2, &size) || !read(HidReportType, 2, &type))
            break;
        const DWORD length = kDataBits[size & 3];
        switch (type) {
        case MainItem:
            more = read(HidReportMainTag, 4) && readData(HidReportData, length);
            break;
        case GlobalItem:
            if (!read(HidReportGlobalTag, 4, &tag)) {
                more = false;
            } else if (length == 32) {
                // Two 16-bit halves; a page comes from the low one.
                ULONGLONG low = 0;
                more = read(tag == kUsagePageTag ? HidReportUsagePage : HidReportData, 16, &low) &&
                       read(HidReportReserved, 16);
                if (tag == kUsagePageTag)
                    page = low;
            } else if (tag == kUsagePageTag) {
                // Size 0 reads nothing and sets page 0.
                page = 0;
                more = length == 0 || read(HidReportUsagePage, length, &page);
            } else {
                more = readData(HidReportData, length);
            }
            break;
        case LocalItem:
            more = read(HidReportLocalTag, 4, &tag) &&
                   readData(tag == kUsageTag ? HidUsageFieldOfPage(page) : WORD(HidReportData), length);
            break;
        default:
            if (!read(HidReportReserved, 4, &tag)) {
                more = false;
            } else if (size == kLongItemSize && tag == kLongItemTag) {
                ULONGLONG dataSize = 0;
                more = read(HidReportLongDataSize, 8, &dataSize) && read(HidReportLongItemTag, 8) &&
                       readData(HidReportData, static_cast<DWORD>(8 * (dataSize & 0xFF)));
            } else {
                more = readData(HidReportData, length);
            }
            break;
        }
    }
    packet.SetNumberOfRequestFields(static_cast<BYTE>(fields));
    packet.SetNumberOfResponseFields(0);
    return cursor.startBit - startBit;
}

// --- the HID specs' lifetimes ----------------------------------------------------------

namespace {

// The spec of a kind and the packets that keep it alive.
struct SSpecHold
{
    std::mutex lock;
    int users = 0;
    CProtocolSpec* spec = nullptr;
};

constexpr int kKinds = 4;

std::array<SSpecHold, kKinds>& SpecHolds()
{
    static std::array<SSpecHold, kKinds> holds;
    return holds;
}

// The kinds whose decoders this library holds.
CProtocolSpec* NewSpecOfKind(int kind)
{
    switch (kind) {
    case CUSBHIDPacket::ClassRequestKind:
        return CUSBHIDRequestSpec::GetInstance();
    case CUSBHIDPacket::ClassDescriptorKind:
        return CUSBHIDSpec::GetInstance();
    case CUSBHIDPacket::ReportDescriptorKind:
        return CUSBHIDReportSpec::GetInstance();
    case CUSBHIDPacket::PhysicalDescriptorKind:
        return CUSBHIDPhysicalSpec::GetInstance();
    default:
        return nullptr;
    }
}

void KillSpecOfKind(int kind)
{
    switch (kind) {
    case CUSBHIDPacket::ClassRequestKind:
        CUSBHIDRequestSpec::KillInstance();
        break;
    case CUSBHIDPacket::ClassDescriptorKind:
        CUSBHIDSpec::KillInstance();
        break;
    case CUSBHIDPacket::ReportDescriptorKind:
        CUSBHIDReportSpec::KillInstance();
        break;
    case CUSBHIDPacket::PhysicalDescriptorKind:
        CUSBHIDPhysicalSpec::KillInstance();
        break;
    default:
        break;
    }
}

// The spec of the kind, built when no packet holds it, counted as held; null
// for a kind without one.
CProtocolSpec* HoldSpec(int kind)
{
    if (kind < 0 || kind >= kKinds)
        return nullptr;
    SSpecHold& hold = SpecHolds()[static_cast<size_t>(kind)];
    std::lock_guard<std::mutex> guard(hold.lock);
    if (hold.users == 0)
        hold.spec = NewSpecOfKind(kind);
    if (!hold.spec)
        return nullptr;
    ++hold.users;
    return hold.spec;
}

// One holder fewer; the last destroys the spec.
void UnholdSpec(int kind)
{
    SSpecHold& hold = SpecHolds()[static_cast<size_t>(kind)];
    std::lock_guard<std::mutex> guard(hold.lock);
    if (hold.users > 0 && --hold.users == 0) {
        KillSpecOfKind(kind);
        hold.spec = nullptr;
    }
}

// All bytes of the value as hexadecimal digits, the last byte first.
std::string HexDigits(const CAdvAnlzData& value)
{
    std::string out;
    for (DWORD i = value.GetByteCount(); i-- > 0;) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", value[i]);
        out += digits;
    }
    return out;
}

// The names of the bits of an Input, Output or Feature item's data.
std::string MainItemBits(const CAdvAnlzData& data, bool volatileBit)
{
    struct SBitNames
    {
        const char* set;
        const char* clear;
    };
    static constexpr SBitNames kBits[] = {
        {"Constant", "Data"},       {"Variable", "Array"},          {"Relative", "Absolute"},
        {"Wrap", "No Wrap"},        {"Non Linear", "Linear"},        {"No Preferred", "Preferred"},
        {"Null State", "No Null Position"}, {"Volatile", "Non Volatile"}, {"Buffered Bytes", "Bit Field"},
    };
    std::string out;
    for (DWORD bit = 0; bit < 9; ++bit) {
        if (bit == 7 && !volatileBit)
            continue;
        if (!out.empty())
            out += ',';
        out += data.GetBit(bit) ? kBits[bit].set : kBits[bit].clear;
    }
    return out;
}

const char* CollectionTypeName(BYTE type)
{
    static constexpr const char* kTypes[] = {"Physical",    "Application",  "Logical",       "Report",
                                             "Named Array", "Usage Switch", "Usage Modifier"};
    return type < std::size(kTypes) ? kTypes[type] : "Reserved";
}

// The number a value item shows: its bytes as an unsigned little-endian
// number, or, for the minimum and maximum items, signed by its top bit.
std::string ItemNumber(const CAdvAnlzData& data, DWORD bytes, bool isSigned)
{
    const DWORD value = data.Cast32Bits();
    if (isSigned && bytes > 0 && data.GetBit(8 * bytes - 1)) {
        const int shift = static_cast<int>(64 - 8 * bytes);
        const auto negative = static_cast<long long>(static_cast<ULONGLONG>(value) << shift) >> shift;
        return std::to_string(negative);
    }
    return std::to_string(value);
}

} // namespace

// --- CUSBHIDPacket ------------------------------------------------------------------------

CUSBHIDPacket::CUSBHIDPacket() : CUSBHIDPacket(ClassDescriptorKind)
{
}

CUSBHIDPacket::CUSBHIDPacket(int kind)
{
    SetHIDSpec(kind);
}

CUSBHIDPacket::CUSBHIDPacket(int kind, const CAdvAnlzData& data) : CUSBHIDPacket(kind)
{
    RestructBy(data);
}

CUSBHIDPacket::CUSBHIDPacket(int kind, const CByteArray& bytes) : CUSBHIDPacket(kind)
{
    RestructBy(CAdvAnlzData(bytes));
}

CUSBHIDPacket::CUSBHIDPacket(const CUSBHIDPacket& other) : CUSBHIDPacket(other.m_nKind)
{
    *this = other;
}

CUSBHIDPacket& CUSBHIDPacket::operator=(const CUSBHIDPacket& other)
{
    if (this == &other)
        return *this;
    if (other.m_nKind != m_nKind)
        SetHIDSpec(other.m_nKind);
    CReqRespProtocolPacket::operator=(other);
    m_ReportItems = other.m_ReportItems;
    return *this;
}

CUSBHIDPacket::~CUSBHIDPacket()
{
    // The fields point into the spec: they go before it may.
    Clean();
    ReleaseSpec();
}

void CUSBHIDPacket::ReleaseSpec()
{
    if (m_bHoldsSpec)
        UnholdSpec(m_nKind);
    m_bHoldsSpec = false;
    m_pSpec = nullptr;
}

int CUSBHIDPacket::SetHIDSpec(int kind)
{
    // The new kind's spec is held before the old one is let go, so that a
    // packet bound again to its own kind never rebuilds it.
    CProtocolSpec* spec = HoldSpec(kind);
    Clean();
    m_ReportItems.clear();
    ReleaseSpec();
    m_nKind = kind;
    m_pSpec = spec;
    m_bHoldsSpec = spec != nullptr;
    return spec ? 1 : 0;
}

int CUSBHIDPacket::RestructBy(const CAdvAnlzData& data)
{
    const int result = CProtocolPacket::RestructBy(data);
    if (m_nKind == ReportDescriptorKind && m_pSpec) {
        SetPacketFormat(ReportListingFormat);
        InterpretReportPacket();
    }
    return result;
}

int CUSBHIDPacket::InterpretReportPacket()
{
    m_ReportItems.clear();
    const int fields = GetNumberOfFields();
    int level = 0;
    ULONGLONG page = 0;
    int n = 1;
    while (n <= fields) {
        SReportItem item;
        // The values of the fields an item can have, read once.
        std::array<CAdvAnlzData, kMostItemFields> values;
        const int held = std::min(kMostItemFields, fields - n + 1);
        for (int k = 0; k < held; ++k)
            GetFieldData(static_cast<BYTE>(n + k), values[static_cast<size_t>(k)]);
        const auto number = [&](int k) { return values[static_cast<size_t>(k - n)].Cast64Bits(); };
        // Fields from..to of the item, joined.
        const auto joined = [&](int from, int to) {
            CAdvAnlzData bits;
            for (int k = from; k <= to; ++k)
                bits += values[static_cast<size_t>(k - n)];
            return bits;
        };
        // An item takes as many fields as its prefix says (fewer when the
        // packet ends first).
        int last = n;
        if (GetFieldId(static_cast<BYTE>(n)) == HidReportSize) {
            const int count = HidItemFieldCount(number(n), number(n + 1), number(n + 2), number(n + 3));
            last = std::min(fields, n + count - 1);
        }
        // The packet's last field holds all a descriptor too long for it has
        // left: with the item it cuts it makes one line.
        if (last == fields && GetFieldId(static_cast<BYTE>(fields)) == CProtocolSpec::UnexpectedFieldId) {
            item.m_Value = joined(n, fields);
            item.m_strText = CString(("Unexpected(" + HexDigits(item.m_Value) + ")").c_str());
            m_ReportItems.push_back(std::move(item));
            break;
        }
        std::string text;
        if (GetFieldId(static_cast<BYTE>(n)) != HidReportSize) {
            // A field no item explains: its digits.
            item.m_Value = values[0];
            text = std::string(GetFieldName(static_cast<BYTE>(n)).c_str()) + "(" + HexDigits(item.m_Value) + ")";
        } else {
            const CAdvAnlzData prefix = joined(n, std::min(n + 2, last));
            const CAdvAnlzData data = last >= n + 3 ? joined(n + 3, last) : CAdvAnlzData();
            item.m_Value = prefix.Cast8Bits() == kEndCollectionPrefix && prefix.GetLength() == 8 ? prefix
                                                                                                 : data + prefix;
            const CAdvAnlzData& size = values[0];
            const BYTE tagField = static_cast<BYTE>(n + 2);
            const bool hasTag = n + 2 <= last;
            const WORD tagId = hasTag ? GetFieldId(tagField) : 0;
            const CAdvAnlzData& tagValue = values[2];
            DWORD bytes = 0;
            bool opens = false;
            // The tag's name, or its digits.
            if (hasTag && m_pSpec)
                text = m_pSpec->GetFieldOptionAbbr(tagId, tagValue).c_str();
            if (hasTag && text.empty())
                text = GetFieldBriefPattern(tagField, kOptionAbbr, bytes).c_str();
            const bool longItem = tagId == HidReportReserved && size.Cast8Bits() == kLongItemSize &&
                                  tagValue.Cast8Bits() == kLongItemTag && last >= n + 4;
            if (longItem) {
                const CAdvAnlzData& dataSize = values[3];
                const CAdvAnlzData& longTag = values[4];
                char tagText[8];
                std::snprintf(tagText, sizeof tagText, "%02X", longTag.Cast8Bits());
                text = std::string("Long Item(Tag ") + tagText + ",Size " + std::to_string(dataSize.Cast8Bits()) + ")";
            } else if (text == "End Collection" && tagId == HidReportMainTag) {
                --level;
            } else if (tagId == HidReportMainTag && (text == "Input" || text == "Output" || text == "Feature")) {
                text += "(" + MainItemBits(data, text != "Input") + ")";
            } else if (tagId == HidReportMainTag && text == "Collection") {
                opens = true;
                text += std::string("(") + CollectionTypeName(data.GetBits(0, 8).Cast8Bits()) + ")";
            } else if ((tagId == HidReportGlobalTag && text == "Usage Page") ||
                       (tagId == HidReportLocalTag && text == "Usage")) {
                std::string name;
                if (last >= n + 3) {
                    // The page or usage field itself: the low half of a
                    // four-byte page.
                    const BYTE dataField = static_cast<BYTE>(n + 3);
                    if (m_pSpec)
                        name = m_pSpec->GetFieldOptionAbbr(GetFieldId(dataField), values[3]).c_str();
                    if (name.empty()) {
                        DWORD all = 0;
                        name = GetFieldBriefPattern(dataField, kOptionAbbr, all).c_str();
                    }
                    if (tagId == HidReportGlobalTag)
                        page = values[3].Cast16Bits();
                } else {
                    // No data: page 0, or usage 0 of the page in force.
                    if (tagId == HidReportGlobalTag)
                        page = 0;
                    const WORD fieldId = tagId == HidReportGlobalTag ? WORD(HidReportUsagePage)
                                                                     : HidUsageFieldOfPage(page);
                    const CAdvAnlzData zero(0, 8);
                    name = m_pSpec ? m_pSpec->GetFieldOptionAbbr(fieldId, zero).c_str() : "";
                    if (name.empty())
                        name = "00";
                }
                text += "(" + name + ")";
            } else {
                const DWORD itemBytes = kDataBits[size.Cast8Bits() & 3] / 8;
                const bool isSigned = tagId == HidReportGlobalTag &&
                                      (text == "Logical Minimum" || text == "Logical Maximum" ||
                                       text == "Physical Minimum" || text == "Physical Maximum");
                text += "(" + ItemNumber(data, itemBytes, isSigned) + ")";
            }
            if (level > 0)
                text.insert(0, static_cast<size_t>(3) * static_cast<size_t>(level), ' ');
            if (opens)
                ++level;
        }
        item.m_strText = CString(text.c_str());
        m_ReportItems.push_back(std::move(item));
        n = last + 1;
    }
    return static_cast<int>(m_ReportItems.size());
}

int CUSBHIDPacket::GetNumberOfReportItems() const
{
    return m_nKind == ReportDescriptorKind ? static_cast<int>(m_ReportItems.size()) : -1;
}

CString CUSBHIDPacket::GetReportItem(int index) const
{
    if (m_nKind != ReportDescriptorKind || index < 0 || index >= static_cast<int>(m_ReportItems.size()))
        return CString();
    return m_ReportItems[static_cast<size_t>(index)].m_strText;
}

CAdvAnlzData CUSBHIDPacket::GetReportValue(int index) const
{
    if (m_nKind != ReportDescriptorKind || index < 0 || index >= static_cast<int>(m_ReportItems.size()))
        return CAdvAnlzData(0, 64);
    return m_ReportItems[static_cast<size_t>(index)].m_Value;
}
