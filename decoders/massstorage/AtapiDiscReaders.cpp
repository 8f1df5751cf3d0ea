#include "decoders/massstorage/AtapiDiscReaders.h"

#include "decoders/massstorage/AtapiProtocolSpec.h"

#include <algorithm>
#include <optional>
#include <span>

namespace atapidisc {

namespace {

constexpr FieldByteOrder BE = FieldBytesReversed;

// A row whose length comes from the data length field of its layout.
constexpr WORD kFromDataLength = 0xFFFF;

// One field of a layout: its id, its offset in bits from the start of the
// block (the command block, or the returned data), the bits asked for and
// the byte order (big-endian numbers are stored reversed).
struct SLayoutRow
{
    WORD id;
    WORD offset;
    WORD bits;
    FieldByteOrder order = FieldBytesAsCaptured;
};

// True when every row starts at or behind the end of the row before it.
template <size_t N>
constexpr bool InOrder(const SLayoutRow (&rows)[N], WORD start)
{
    DWORD at = start;
    for (const SLayoutRow& row : rows) {
        if (row.offset < at)
            return false;
        at = row.offset + (row.bits == kFromDataLength ? 0 : row.bits);
    }
    return true;
}

// A returned-data layout and the name of the response it makes. A variable
// last row takes (data length x 8 - variableLess) bits, counted from its
// offset; see VariableBits.
struct SFormat
{
    BYTE value;
    const char* response;
    std::span<const SLayoutRow> rows;
    DWORD variableLess = 0;
};

// --- reading a layout ------------------------------------------------------------------

// Reads the rows of layouts at the cursor. A skipped run of bits is taken
// out of a copy of the data, so that the fields still lie end to end where
// the packet has reached and each holds the bits that follow.
class CLayoutReading
{
public:
    CLayoutReading(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet)
        : m_spec(spec), m_packet(packet), m_cursor(&cursor), m_first(cursor.startBit)
    {
    }

    // A new block starts: the next bit stands at offset at of its layout.
    void Begin(DWORD at = 0) { m_at = at; }

    // Reads one row; width replaces a variable row's length. number, when
    // given, receives the number the field holds (0 when it got no bits).
    void Read(const SLayoutRow& row, DWORD width = 0, ULONGLONG* number = nullptr)
    {
        if (row.offset > m_at)
            Skip(row.offset - m_at);
        m_at = row.offset;
        const DWORD asked = row.bits == kFromDataLength ? width : row.bits;
        m_spec.ReadField(*m_cursor, row.id, row.order, asked, number);
        m_at += asked;
    }

    // Reads the rows in order; values, when given, receives each row's
    // number; width is the length of a variable row.
    void ReadRows(std::span<const SLayoutRow> rows, ULONGLONG* values = nullptr, DWORD width = 0)
    {
        for (size_t i = 0; i < rows.size(); ++i)
            Read(rows[i], width, values ? &values[i] : nullptr);
    }

    // The bits of the data not yet read.
    DWORD Left() const
    {
        const DWORD length = m_cursor->data.GetLength();
        return length > m_cursor->startBit ? length - m_cursor->startBit : 0;
    }

    // The bits of the captured data read or skipped since the start.
    DWORD Consumed() const { return m_cursor->startBit + m_skipped - m_first; }

    CReqRespProtocolPacket& Packet() { return m_packet; }

private:
    void Skip(DWORD bits)
    {
        const DWORD at = m_cursor->startBit;
        const DWORD length = m_cursor->data.GetLength();
        if (at >= length)
            return;
        const DWORD gone = std::min(bits, length - at);
        CAdvAnlzData shown = m_cursor->data.GetBits(0, at);
        if (at + gone < length)
            shown += m_cursor->data.GetBits(at + gone, length - at - gone);
        m_ownCursor.reset();
        m_shown = std::move(shown);
        m_ownCursor.emplace(*m_shown, m_packet);
        m_ownCursor->startBit = at;
        m_cursor = &*m_ownCursor;
        m_skipped += gone;
    }

    CATAPISpec& m_spec;
    CReqRespProtocolPacket& m_packet;
    SFieldCursor* m_cursor;
    std::optional<CAdvAnlzData> m_shown;
    std::optional<SFieldCursor> m_ownCursor;
    DWORD m_first;
    DWORD m_skipped = 0;
    // Where the next bit stands in the layout being read.
    DWORD m_at = 0;
};

// The length of a variable row: data length x 8 less the bits of the fixed
// fields in front of it that the length counts. A data length too small
// for those takes all that is left; a length of 0 takes the field's
// default.
DWORD VariableBits(ULONGLONG dataLength, DWORD less, const CLayoutReading& reading)
{
    const ULONGLONG asked = dataLength * 8;
    if (asked < less)
        return reading.Left();
    return static_cast<DWORD>(asked - less);
}

// The command block: its rows from offset 8, then the request count (the
// operation code included). values, when given, receives each row's number
// (the selectors among them).
void ReadCommand(CLayoutReading& reading, std::span<const SLayoutRow> rows, ULONGLONG* values)
{
    // The operation code has been read: the block's rows start at 8.
    reading.Begin(8);
    reading.ReadRows(rows, values);
    reading.Packet().SetNumberOfRequestFields(reading.Packet().GetNumberOfFields());
}

// The response part: every field behind the request ones, the flag and the
// name.
void EndResponse(CReqRespProtocolPacket& packet, const char* name)
{
    packet.SetNumberOfResponseFields(
        static_cast<BYTE>(packet.GetNumberOfFields() - packet.GetNumberOfRequestFields()));
    packet.SetHasResponse(1);
    packet.SetResponseName(name);
}

// Reads the returned data with the format of the value from where the
// layout stands: its rows (a variable last row sized from the data length,
// the first row's number), then the counts, flag and name. A value without
// a format adds nothing; returns false then.
bool ReadFormat(CLayoutReading& reading, std::span<const SFormat> formats, BYTE value)
{
    for (const SFormat& format : formats) {
        if (format.value != value)
            continue;
        const size_t last = format.rows.size() - 1;
        const bool variable = format.rows[last].bits == kFromDataLength;
        ULONGLONG dataLength = 0;
        for (size_t i = 0; i < format.rows.size(); ++i) {
            DWORD width = 0;
            if (i == last && variable)
                width = VariableBits(dataLength, format.variableLess, reading);
            reading.Read(format.rows[i], width, i == 0 && variable ? &dataLength : nullptr);
        }
        EndResponse(reading.Packet(), format.response);
        return true;
    }
    return false;
}

// --- Load/Unload Medium (A6h) ----------------------------------------------------------

// Offsets count from the operation code.
constexpr SLayoutRow kLoadUnloadCommand[] = {
    {26503, 8, 1},  {AtapiReserved, 9, 23},  {26555, 32, 1}, {26556, 33, 1},
    {AtapiReserved, 34, 30}, {26557, 64, 8}, {AtapiReserved, 72, 16}, {AtapiControlByte, 88, 8},
};
static_assert(InOrder(kLoadUnloadCommand, 8));

// --- Read Sub-channel (42h) --------------------------------------------------------------

constexpr SLayoutRow kSubChannelCommand[] = {
    {AtapiReserved, 8, 1},   {26663, 9, 1},  {AtapiReserved, 10, 12},     {26664, 22, 1},
    {AtapiReserved, 23, 1},  {26665, 24, 8}, {AtapiReserved, 32, 16},     {26666, 48, 8},
    {26533, 56, 16, BE},     {AtapiControlByte, 72, 8},
};
static_assert(InOrder(kSubChannelCommand, 8));
constexpr size_t kSubQRow = 3;
constexpr size_t kSubChannelFormatRow = 5;

constexpr SLayoutRow kSubChannelHeader[] = {
    {AtapiReserved, 0, 8},
    {26667, 8, 8},
    {26668, 16, 16, BE},
};
constexpr SLayoutRow kSubChannelFormatCode = {26669, 32, 8};

constexpr SLayoutRow kCdPosition[] = {
    {26670, 40, 4}, {26671, 44, 4}, {26672, 48, 8}, {26673, 56, 8}, {26674, 64, 32, BE}, {26675, 96, 32, BE},
};
constexpr SLayoutRow kMediaCatalogNumber[] = {
    {AtapiReserved, 40, 24},
    {26676, 64, 128},
};
constexpr SLayoutRow kTrackIsrc[] = {
    {26670, 40, 4}, {26671, 44, 4}, {26672, 48, 8}, {AtapiReserved, 56, 8}, {26677, 64, 128, BE},
};
static_assert(InOrder(kCdPosition, 40) && InOrder(kMediaCatalogNumber, 40) && InOrder(kTrackIsrc, 40));

constexpr SFormat kSubChannelFormats[] = {
    {1, "CDPosition", kCdPosition},
    {2, "MCN", kMediaCatalogNumber},
    {3, "ISRC", kTrackIsrc},
};

// --- Read TOC/PMA/ATIP (43h) --------------------------------------------------------------

constexpr SLayoutRow kTocCommand[] = {
    {AtapiReserved, 8, 1},  {26663, 9, 1},  {AtapiReserved, 10, 6}, {26678, 16, 4},
    {AtapiReserved, 20, 28}, {26679, 48, 8}, {26533, 56, 16, BE},   {AtapiControlByte, 72, 8},
};
static_assert(InOrder(kTocCommand, 8));
constexpr size_t kTocFormatRow = 3;

constexpr SLayoutRow kTocTrackDescriptor[] = {
    {26680, 0, 16, BE}, {26681, 16, 8}, {26682, 24, 8}, {AtapiReserved, 32, 8},   {26683, 40, 4},
    {26684, 44, 4},     {26685, 48, 8}, {AtapiReserved, 56, 8},                    {26686, 64, 32, BE},
};
constexpr SLayoutRow kTocSessionInformation[] = {
    {26680, 0, 16, BE}, {26681, 16, 8}, {26682, 24, 8}, {AtapiReserved, 32, 8},   {26683, 40, 4},
    {26684, 44, 4},     {26687, 48, 8}, {AtapiReserved, 56, 8},                    {26688, 64, 32, BE},
};
constexpr SLayoutRow kTocFull[] = {
    {26680, 0, 16, BE}, {26681, 16, 8}, {26682, 24, 8}, {26689, 32, 8},  {26683, 40, 4},
    {26684, 44, 4},     {26690, 48, 8}, {26691, 56, 8}, {26692, 64, 8},  {26693, 72, 8},
    {26694, 80, 8},     {26695, 88, 8}, {26696, 96, 8}, {26697, 104, 8}, {26698, 112, 8},
};
constexpr SLayoutRow kTocPma[] = {
    {26699, 0, 16, BE}, {AtapiReserved, 16, 24}, {26683, 40, 4},  {26684, 44, 4},   {26690, 48, 8},
    {26691, 56, 8},     {26692, 64, 8},          {26693, 72, 8},  {26694, 80, 8},   {26695, 88, 8},
    {26696, 96, 8},     {26697, 104, 8},         {26698, 112, 8},
};
constexpr SLayoutRow kTocAtip[] = {
    {26700, 0, 16, BE},
    {AtapiReserved, 16, 16},
    {26701, 32, 192},
};
constexpr SLayoutRow kTocCdText[] = {
    {26702, 0, 16, BE},
    {26681, 16, 8},
    {26682, 24, 8},
    {26703, 32, kFromDataLength},
};
static_assert(InOrder(kTocTrackDescriptor, 0) && InOrder(kTocSessionInformation, 0) && InOrder(kTocFull, 0) &&
              InOrder(kTocPma, 0) && InOrder(kTocAtip, 0) && InOrder(kTocCdText, 0));

constexpr SFormat kTocFormats[] = {
    {0, "TOSTrackDes", kTocTrackDescriptor},
    {1, "LogicalBlockAddress", kTocSessionInformation},
    {2, "Toc_Format_FullToc", kTocFull},
    {3, "Toc_Format_Pma", kTocPma},
    {4, "Toc_Format_ATIP", kTocAtip},
    {5, "Toc_Format_CD_Context", kTocCdText},
};

// --- Read Track Information (52h) ---------------------------------------------------------

constexpr SLayoutRow kTrackInfoCommand[] = {
    {26704, 8, 2},          {AtapiReserved, 10, 6}, {26705, 16, 32, BE},
    {AtapiReserved, 48, 8}, {26533, 56, 16, BE},    {AtapiControlByte, 72, 8},
};
static_assert(InOrder(kTrackInfoCommand, 8));

constexpr SLayoutRow kTrackInformation[] = {
    {26706, 0, 16, BE},      {26707, 16, 8},       {26708, 24, 8},       {AtapiReserved, 32, 8},
    {26709, 40, 4},          {26710, 44, 1},       {26711, 45, 1},       {AtapiReserved, 46, 2},
    {26712, 48, 4},          {26713, 52, 1},       {26714, 53, 1},       {26715, 54, 1},
    {26716, 55, 1},          {26717, 56, 1},       {26718, 57, 1},       {AtapiReserved, 58, 6},
    {26719, 64, 32, BE},     {26720, 96, 32, BE},  {26721, 128, 32, BE}, {26722, 160, 32, BE},
    {26723, 192, 32, BE},    {26724, 224, 32, BE}, {26725, 256, 8},      {26726, 264, 8},
    {AtapiReserved, 272, 16},
};
static_assert(InOrder(kTrackInformation, 0));
constexpr SFormat kTrackInformationFormat[] = {{0, "Track_Information", kTrackInformation}};

// --- Read Format Capacities (23h) -----------------------------------------------------------

constexpr SLayoutRow kFormatCapacityCommand[] = {
    {AtapiReserved, 8, 48},
    {26533, 56, 16, BE},
    {AtapiControlByte, 72, 8},
};
static_assert(InOrder(kFormatCapacityCommand, 8));

// The capacity list header and the current/maximum capacity descriptor; its
// block length keeps the stream's byte order.
constexpr SLayoutRow kCapacityHeader[] = {
    {AtapiReserved, 0, 24}, {26738, 24, 8}, {26739, 32, 32, BE}, {26740, 64, 2}, {AtapiReserved, 66, 6},
    {26741, 72, 24},
};
constexpr size_t kCapacityListLengthRow = 1;
// One formattable capacity descriptor, offsets from its start.
constexpr SLayoutRow kFormattableCapacity[] = {
    {26739, 0, 32, BE},
    {AtapiReserved, 32, 2},
    {26742, 34, 6},
    {26743, 40, 24, BE},
};
static_assert(InOrder(kCapacityHeader, 0) && InOrder(kFormattableCapacity, 0));

// --- Read DVD Structure (ADh) ------------------------------------------------------------------

constexpr SLayoutRow kDvdStructureCommand[] = {
    {AtapiReserved, 8, 8},  {26613, 16, 32, BE}, {26614, 48, 8},        {26615, 56, 8},
    {26533, 64, 16, BE},    {AtapiReserved, 80, 6}, {26616, 86, 2},      {AtapiControlByte, 88, 8},
};
static_assert(InOrder(kDvdStructureCommand, 8));
constexpr size_t kDvdFormatRow = 3;

constexpr WORD kDvdDataLength = 26617;

// The layer descriptor: one bit at 55 is skipped; the media-specific data
// takes data length x 8 less the 136 bits from offset 32 to 167.
constexpr SLayoutRow kLayerDescriptor[] = {
    {kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26618, 32, 4},       {26619, 36, 4},
    {26620, 40, 4},              {26621, 44, 4},          {26622, 48, 4},       {26623, 52, 1},
    {26624, 53, 2},              {26625, 56, 4},          {26626, 60, 4},       {26632, 64, 8},
    {26627, 72, 24, BE},         {26632, 96, 8},          {26628, 104, 24, BE}, {26632, 128, 8},
    {26629, 136, 24, BE},        {AtapiReserved, 160, 7}, {26630, 167, 1},      {26631, 168, kFromDataLength},
};
constexpr SLayoutRow kCopyrightInformation[] = {
    {kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26633, 32, 8}, {26634, 40, 8}, {AtapiReserved, 48, 16},
};
// Formats 02h, 03h, 04h, 08h and 0Ch: one block of data length x 8 bits.
constexpr SLayoutRow kDiscKey[] = {{kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26635, 32, kFromDataLength}};
constexpr SLayoutRow kBca[] = {{kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26636, 32, kFromDataLength}};
constexpr SLayoutRow kManufacturing[] = {
    {kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26637, 32, kFromDataLength}};
constexpr SLayoutRow kDds[] = {{kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26640, 32, kFromDataLength}};
constexpr SLayoutRow kRmd[] = {{kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26641, 32, kFromDataLength}};
constexpr SLayoutRow kCopyrightManagement[] = {
    {kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 20}, {26638, 36, 2},
    {AtapiReserved, 38, 1},      {26639, 39, 1},          {AtapiReserved, 40, 24},
};
// The RMD takes data length x 8 less the 32 bits of the RMA field.
constexpr SLayoutRow kRecordingManagement[] = {
    {kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26642, 32, 32, BE}, {26643, 64, kFromDataLength},
};
constexpr SLayoutRow kPrerecorded[] = {
    {kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26644, 32, 8},        {26645, 40, 8},
    {26646, 48, 8},              {26647, 56, 24, BE},     {AtapiReserved, 80, 8},
};
constexpr SLayoutRow kUniqueDiscId[] = {
    {kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 32}, {26648, 48, 16, BE},  {26649, 64, 32, BE},
    {26650, 96, 16, BE},         {26651, 112, 16, BE},    {26652, 128, 16, BE}, {26653, 144, 16, BE},
    {26654, 160, 16, BE},
};
// The block data shows its first byte whatever the data length says.
constexpr SLayoutRow kDiscControlBlock[] = {
    {kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26655, 32, 32, BE},
    {26656, 64, 32, BE},         {26657, 96, 256},        {26658, 352, 8},
};
// The first entry of the list; the six reserved bits at 40 are skipped.
constexpr SLayoutRow kStructureList[] = {
    {kDvdDataLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26659, 32, 8},
    {26660, 46, 1},              {26661, 47, 1},          {26662, 48, 16, BE},
};
static_assert(InOrder(kLayerDescriptor, 0) && InOrder(kCopyrightInformation, 0) && InOrder(kDiscKey, 0) &&
              InOrder(kBca, 0) && InOrder(kManufacturing, 0) && InOrder(kDds, 0) && InOrder(kRmd, 0) &&
              InOrder(kCopyrightManagement, 0) && InOrder(kRecordingManagement, 0) && InOrder(kPrerecorded, 0) &&
              InOrder(kUniqueDiscId, 0) && InOrder(kDiscControlBlock, 0) && InOrder(kStructureList, 0));

constexpr SFormat kDvdFormats[] = {
    {0x00, "LayerDescriptor", kLayerDescriptor, 136},
    {0x01, "DVDformation", kCopyrightInformation},
    {0x02, "Disc_Key", kDiscKey},
    {0x03, "BCAInformation", kBca},
    {0x04, "DiscManufacturingInfo", kManufacturing},
    {0x05, "CopyRightManagementInfo", kCopyrightManagement},
    {0x08, "DDSInfo", kDds},
    {0x0C, "RMD", kRmd},
    {0x0D, "RecordingManagement", kRecordingManagement, 32},
    {0x0E, "PrerecordInfo", kPrerecorded},
    {0x0F, "UniqueDiscId", kUniqueDiscId},
    {0x30, "DiscControlBlock", kDiscControlBlock},
    {0xFF, "StuctureList", kStructureList},
};

// --- Report Key (A4h) ------------------------------------------------------------------------

// The logical block address is the command's own "Logical Block Address".
constexpr SLayoutRow kReportKeyCommand[] = {
    {AtapiReserved, 8, 8}, {26573, 16, 32, BE}, {AtapiReserved, 48, 16}, {26533, 64, 16, BE},
    {26760, 80, 6},        {26616, 86, 2},      {AtapiControlByte, 88, 8},
};
static_assert(InOrder(kReportKeyCommand, 8));
constexpr size_t kKeyFormatRow = 4;

constexpr WORD kReportKeyLength = 26727;

constexpr SLayoutRow kAgid[] = {
    {kReportKeyLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {AtapiReserved, 32, 30}, {26616, 62, 2},
};
constexpr SLayoutRow kChallengeKey[] = {
    {kReportKeyLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26728, 32, 80, BE}, {AtapiReserved, 112, 16},
};
constexpr SLayoutRow kKey1[] = {
    {kReportKeyLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {26729, 32, 40, BE}, {AtapiReserved, 72, 24},
};
constexpr SLayoutRow kTitleKey[] = {
    {kReportKeyLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {AtapiReserved, 32, 4}, {26638, 36, 2},
    {26730, 38, 1},                {26639, 39, 1},          {26731, 40, 40, BE},    {AtapiReserved, 80, 16},
};
constexpr SLayoutRow kAuthenticationSuccess[] = {
    {kReportKeyLength, 0, 16, BE}, {AtapiReserved, 16, 16}, {AtapiReserved, 32, 24},
    {26732, 56, 1},                {AtapiReserved, 57, 7},
};
// The RPC scheme is shown twice: over the first reserved header byte and at
// its place in the state data.
constexpr SLayoutRow kRpcState[] = {
    {kReportKeyLength, 0, 16, BE}, {26733, 16, 8}, {AtapiReserved, 24, 8}, {26734, 32, 3}, {26735, 35, 3},
    {26736, 38, 2},                {26737, 40, 8}, {26733, 48, 8},         {AtapiReserved, 56, 8},
};
static_assert(InOrder(kAgid, 0) && InOrder(kChallengeKey, 0) && InOrder(kKey1, 0) && InOrder(kTitleKey, 0) &&
              InOrder(kAuthenticationSuccess, 0) && InOrder(kRpcState, 0));

constexpr SFormat kKeyFormats[] = {
    {0, "Authentication_Grant_Id", kAgid},
    {1, "ChallengeKey", kChallengeKey},
    {2, "Key1_Value", kKey1},
    {4, "Title_Key", kTitleKey},
    {5, "current state of Authentication_Success_Flag", kAuthenticationSuccess},
    {8, "Logical_Unit_region_settings", kRpcState},
};

// A command whose returned data has one layout per value of one field of
// its block.
template <size_t N>
DWORD ReadSelected(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet,
                   const SLayoutRow (&command)[N], size_t selectorRow, std::span<const SFormat> formats)
{
    CLayoutReading reading(spec, cursor, packet);
    ULONGLONG values[N] = {};
    ReadCommand(reading, command, values);
    reading.Begin();
    ReadFormat(reading, formats, static_cast<BYTE>(values[selectorRow]));
    return reading.Consumed();
}

} // namespace

// --- the entry readers ---------------------------------------------------------------------------

DWORD ReadLoadUnloadMedium(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet)
{
    CLayoutReading reading(spec, cursor, packet);
    ReadCommand(reading, kLoadUnloadCommand, nullptr);
    return reading.Consumed();
}

DWORD ReadSubChannel(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet)
{
    CLayoutReading reading(spec, cursor, packet);
    ULONGLONG values[std::size(kSubChannelCommand)] = {};
    ReadCommand(reading, kSubChannelCommand, values);
    const auto subQ = static_cast<BYTE>(values[kSubQRow]);
    const auto format = static_cast<BYTE>(values[kSubChannelFormatRow]);

    // The header is there whatever was asked; with SUBQ 0 it is all the
    // device returns.
    reading.Begin();
    reading.ReadRows(kSubChannelHeader);
    if (subQ != 0)
        reading.Read(kSubChannelFormatCode);
    // The format asked for, not the one returned, says what follows; what
    // the device sent is shown as a response even without a layout for it.
    if (subQ == 0 || !ReadFormat(reading, kSubChannelFormats, format))
        EndResponse(packet, SubchannelHeaderName);
    return reading.Consumed();
}

DWORD ReadTocPmaAtip(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet)
{
    return ReadSelected(spec, cursor, packet, kTocCommand, kTocFormatRow, kTocFormats);
}

DWORD ReadTrackInformation(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet)
{
    CLayoutReading reading(spec, cursor, packet);
    ReadCommand(reading, kTrackInfoCommand, nullptr);
    reading.Begin();
    ReadFormat(reading, kTrackInformationFormat, 0);
    return reading.Consumed();
}

DWORD ReadFormatCapacity(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet)
{
    CLayoutReading reading(spec, cursor, packet);
    ReadCommand(reading, kFormatCapacityCommand, nullptr);
    reading.Begin();
    ULONGLONG header[std::size(kCapacityHeader)] = {};
    reading.ReadRows(kCapacityHeader, header);
    // The list length counts the bytes of every descriptor, the
    // current/maximum one included: the formattable ones are the rest.
    const DWORD listLength = static_cast<DWORD>(header[kCapacityListLengthRow] & 0xFF);
    const DWORD formattable = listLength == 0 ? 0 : (listLength + 7) / 8 - 1;
    for (DWORD k = 0; k < formattable; ++k) {
        reading.Begin();
        reading.ReadRows(kFormattableCapacity);
    }
    EndResponse(packet, "FormatCapacity");
    return reading.Consumed();
}

DWORD ReadDvdStructure(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet)
{
    return ReadSelected(spec, cursor, packet, kDvdStructureCommand, kDvdFormatRow, kDvdFormats);
}

DWORD ReadReportKey(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet)
{
    return ReadSelected(spec, cursor, packet, kReportKeyCommand, kKeyFormatRow, kKeyFormats);
}

} // namespace atapidisc
