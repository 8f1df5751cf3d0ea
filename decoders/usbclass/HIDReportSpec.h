// The HID report descriptor decoder and the packet of the HID decoders.
//
//   CUSBHIDReportSpec  the process-wide spec of report descriptors: field
//                      ids 27700 to 27725, their texts, the names of item
//                      types, tags, usage pages and usages, and the reader
//   CUSBHIDPacket      one decoded HID message of a kind: 0 class request
//                      (HIDRequestSpec.h), 1 HID class descriptor
//                      (HIDDescriptorSpec.h), 2 report descriptor, 3
//                      physical descriptor (HIDPhysicalSpec.h); a report
//                      descriptor also gets its report item listing
//   SReportItem        one line of that listing
//
// A report descriptor is read item after item from the front of the data:
// the prefix byte as bSize (2 bits), bType (2 bits) and the tag (4 bits;
// Main, Global or Local bTag, or Reserved for type 3), then the data:
//   Main, Global, Local  "Data" of the item's 0, 1, 2 or 4 bytes (none for
//                        size 0), but
//     Usage Page         "Usage page", which sets the page in force; size 0
//                        reads nothing and sets page 0; a four-byte page is
//                        read as the low half "Usage page" and the high half
//                        "Reserved", the page coming from the low half
//     other 4-byte Global  "Data" (low half) and "Reserved" (high half)
//     Usage              the usage field of the page in force (pages 0x01 to
//                        0x0D, 0x14 and 0x40), else "Unexpected": the
//                        item's data is always read, so the reader never
//                        loses step
//   type 3, tag 15, size 2  a long item: bDataSize, bLongItemTag, and
//                        bDataSize bytes of "Data"
//   other type 3         "Data" of the item's size
// So an item is three to six fields. The usages of all fifteen pages with a
// usage field have names (decoders/usbclass/HIDReportTexts.cpp); the consumer
// page is held in two lists of one field id, the first of which is the one
// that counts as the field's options.
// Decoding is safe on several threads at once. A packet holds at most 254
// fields: the last holds all that a longer descriptor has left (the field
// reader's rule), and the listing shows it, with the item it cuts, as one
// line "Unexpected(digits)".
//
// Spec lifetime: a HID spec lives while any packet of its kind does (on any
// thread); the last such packet destroys it and the next builds it anew.
// Use a spec through a packet of its kind (GetSpec) and only while that
// packet lives.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

#include <array>
#include <vector>

// The spec's field ids.
enum HIDReportField : WORD
{
    HidReportSize = 27700,
    HidReportType = 27701,
    HidReportMainTag = 27702,
    HidReportGlobalTag = 27703,
    HidReportLocalTag = 27704,
    HidReportReserved = 27705,
    HidReportData = 27706,
    HidReportLongDataSize = 27707,
    HidReportLongItemTag = 27708,
    HidReportUsagePage = 27709,
    HidReportUsageGenericDesktop = 27710,
    HidReportUsageSimulation = 27711,
    HidReportUsageVr = 27712,
    HidReportUsageSport = 27713,
    HidReportUsageGame = 27714,
    HidReportUsageGenericDevice = 27715,
    HidReportUsageKeyboard = 27716,
    HidReportUsageLeds = 27717,
    HidReportUsageButton = 27718,
    HidReportUsageOrdinal = 27719,
    HidReportUsageTelephony = 27720,
    HidReportUsageConsumer = 27721,
    HidReportUsageDigitizer = 27722,
    HidReportUsageAlphanumeric = 27723,
    HidReportUsageMedical = 27724,
    HidReportUnexpected = 27725,
    HidReportFirstField = HidReportSize,
    HidReportLastField = HidReportUnexpected
};

// The number of fields the reader makes of a whole item of the prefix's
// size code, type and tag; for a long item, dataSize is its bDataSize.
int HidItemFieldCount(ULONGLONG size, ULONGLONG type, ULONGLONG tag, ULONGLONG dataSize);

// The field a Usage's data is read as under the usage page: the page's
// usage field, or HidReportUnexpected for a page without one.
WORD HidUsageFieldOfPage(ULONGLONG page);

class CUSBHIDReportSpec : public CFieldBlockSpec<CUSBHIDReportSpec>
{
public:
    ~CUSBHIDReportSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the report descriptor into the packet (see the top of this
    // file); the int is not used. Always 1: the decoder finds no protocol
    // errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

    // The option lookups of the base; a usage field's entry is found by a
    // search over its page's entries sorted by bounds (the same entry as the
    // list-by-list scan, as a page's entries never overlap).
    CString GetFieldOptionName(WORD fieldId, const CAdvAnlzData& value) const override;
    CString GetFieldOptionAbbr(WORD fieldId, const CAdvAnlzData& value) const override;

private:
    friend class CSingleProtocolSpec<CUSBHIDReportSpec>;

    // Made by GetInstance only.
    CUSBHIDReportSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
    // Reads the items into the (empty) packet, names it and counts its
    // fields. Returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);

    // The entry of a usage field that holds the value; searched is false
    // for other fields and for values wider than 64 bits, which the base
    // lookup answers.
    const SFieldOption* FindUsage(WORD fieldId, const CAdvAnlzData& value, bool& searched) const;

    struct SUsageEntry
    {
        ULONGLONG low;
        ULONGLONG high;
        const SFieldOption* option;
    };
    // Per usage field, 27710 to 27724: its entries, owned by the option
    // lists, in ascending order of their low bound.
    std::array<std::vector<SUsageEntry>, HidReportUsageMedical - HidReportUsageGenericDesktop + 1> m_UsageEntries;
};

// One line of a report item listing: the indented text and the item's raw
// bits, its data bits followed by the prefix byte's (so that read as a
// number the prefix stands above the data); for End Collection (0xC0) only
// the prefix.
struct SReportItem
{
    CString m_strText;
    CAdvAnlzData m_Value;
};

class CUSBHIDPacket : public CReqRespProtocolPacket
{
public:
    enum Kind : int
    {
        ClassRequestKind = 0,
        ClassDescriptorKind = 1,
        ReportDescriptorKind = 2,
        PhysicalDescriptorKind = 3
    };
    // The packet format of a packet that carries a report item listing.
    static constexpr BYTE ReportListingFormat = 2;

    // An empty packet of the HID class descriptor kind.
    CUSBHIDPacket();
    // An empty packet of the kind.
    explicit CUSBHIDPacket(int kind);
    // A packet of the kind decoded from the bits / from all bits of the
    // bytes.
    CUSBHIDPacket(int kind, const CAdvAnlzData& data);
    CUSBHIDPacket(int kind, const CByteArray& bytes);
    // Copies the source whole, its kind and listing included.
    CUSBHIDPacket(const CUSBHIDPacket& other);
    CUSBHIDPacket& operator=(const CUSBHIDPacket& other);
    ~CUSBHIDPacket() override;

    // Binds the packet to the spec of the kind and keeps that spec alive
    // while the packet is of the kind. A kind other than 0 to 3 binds no
    // spec: such a packet decodes nothing. Returns 1 when a spec is
    // bound, else 0.
    int SetHIDSpec(int kind);
    int GetKind() const { return m_nKind; }

    using CProtocolPacket::RestructBy;
    // Decodes the data through the spec; a report descriptor's packet then
    // takes format 2 and a new listing in place of the old one. The spec's
    // result (0 without a spec).
    int RestructBy(const CAdvAnlzData& data) override;
    // Builds the listing from the packet's fields, replacing the old one;
    // the number of lines.
    int InterpretReportPacket();

    // The listing: its number of lines (-1 for a packet of another kind
    // than a report descriptor), a line's text and its value. An index out
    // of range, or another kind, gives an empty text and a 64-bit zero.
    int GetNumberOfReportItems() const override;
    CString GetReportItem(int index) const override;
    CAdvAnlzData GetReportValue(int index) const override;

private:
    // Releases the spec held for the packet's kind.
    void ReleaseSpec();

    int m_nKind = -1;
    // True while the packet keeps its kind's spec alive.
    bool m_bHoldsSpec = false;
    std::vector<SReportItem> m_ReportItems;
};
