#include "decoders/seriallink/OBEXSpec.h"

#include "decoders/seriallink/OBEXTexts.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(COBEXPacket, CReqRespProtocolPacket)

namespace {

const CFieldBlock kOBEXFieldBlock(OBEXFieldRows());

// The request codes that a Connect's flags must not equal.
bool IsRequestCode(ULONGLONG flags)
{
    switch (flags) {
    case 0x80: case 0x81: case 0x02: case 0x82: case 0x03: case 0x83:
    case 0x04: case 0x84: case 0x85: case 0xFF: case 0x06: case 0x10:
        return true;
    default:
        return false;
    }
}

// The response codes the check knows without a layout of their own.
bool IsOtherResponse(BYTE c)
{
    return c == 0x00 || c == 0x10 || (c >= 0x20 && c <= 0x26) || (c >= 0x30 && c <= 0x35) ||
           (c >= 0x40 && c <= 0x55) || c == 0x60 || c == 0x61 || c == 0x90 || (c >= 0xA1 && c <= 0xA6) ||
           (c >= 0xB0 && c <= 0xB5) || (c >= 0xC0 && c <= 0xD5) || c == 0xE0 || c == 0xE1;
}

// The octet that tells a Success response with headers from a Connect
// response: a known header identifier, or 0x30.
bool StartsHeaders(BYTE octet)
{
    return CAdvAnlzOBEXSpec::IsKnownHeaderId(octet) || octet == 0x30;
}

// The header encodings (the identifier's top two bits).
enum HeaderEncoding : BYTE
{
    EncodingText = 0,      // null-terminated Unicode text, 16-bit length
    EncodingBytes = 1,     // byte sequence, 16-bit length
    EncodingOneOctet = 2,  // a one-octet value
    EncodingFourOctets = 3 // a four-octet value
};

} // namespace

// A decoding under way: where it reads and whether the packet is full.
struct CAdvAnlzOBEXSpec::SDecoding
{
    SDecoding(const CAdvAnlzData& data, CProtocolPacket& packet) : cursor(data, packet), end(data.GetLength()) {}

    // Data is left to read.
    bool More() const { return !full && cursor.startBit < end; }
    // The next octet (a last partial one as the bits it has).
    BYTE NextOctet() const
    {
        const DWORD at = cursor.startBit;
        const BYTE octet = cursor.data[at / 8];
        return end - at >= 8 ? octet : static_cast<BYTE>(octet & ((1u << (end - at)) - 1));
    }

    SFieldCursor cursor;
    const DWORD end;
    // The packet's last field is taken.
    bool full = false;
};

// --- CAdvAnlzOBEXSpec: tables ------------------------------------------------------

CAdvAnlzOBEXSpec::CAdvAnlzOBEXSpec() : CFieldBlockSpec(kOBEXFieldBlock)
{
    InitFormats();
    InitOptions();
}

CAdvAnlzOBEXSpec::~CAdvAnlzOBEXSpec() = default;

void CAdvAnlzOBEXSpec::InitFormats()
{
    for (const SFormatRow& row : OBEXFormatRows())
        AddFormat(static_cast<BYTE>(row.id), row.name);
}

void CAdvAnlzOBEXSpec::InitOptions()
{
    for (const SOptionListRows& list : OBEXOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

bool CAdvAnlzOBEXSpec::IsKnownCode(BYTE c)
{
    return c == 0x00 || c == 0x02 || c == 0x03 || c == 0x04 || c == 0x06 || c == 0x10 || (c >= 0x20 && c <= 0x26) ||
           (c >= 0x30 && c <= 0x35) || (c >= 0x40 && c <= 0x55) || c == 0x60 || c == 0x61 || (c >= 0x80 && c <= 0x85) ||
           c == 0x90 || (c >= 0xA0 && c <= 0xA6) || (c >= 0xB0 && c <= 0xB5) || (c >= 0xC0 && c <= 0xD5) || c == 0xE0 ||
           c == 0xE1 || c == 0xFF;
}

bool CAdvAnlzOBEXSpec::IsKnownHeaderId(BYTE id)
{
    switch (id) {
    case 0x01: case 0x05: case 0x42: case 0x44: case 0x46: case 0x47: case 0x48: case 0x49: case 0x4A:
    case 0x4C: case 0x4D: case 0x4E: case 0x4F: case 0xC0: case 0xC3: case 0xC4: case 0xCB:
        return true;
    default:
        return false;
    }
}

// --- CAdvAnlzOBEXSpec: decoding ----------------------------------------------------

int CAdvAnlzOBEXSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    StartDecoding(packet);
    SDecoding d(data, packet);
    ReadElements(d);
    return CheckProtocol(packet) == 0 ? 1 : 0;
}

void CAdvAnlzOBEXSpec::ReadElements(SDecoding& d)
{
    if (!d.More())
        return;
    ULONGLONG code = 0;
    if (!Append(d, ObexOpCode, 8, FieldBytesAsCaptured, &code))
        return;
    const BYTE c = static_cast<BYTE>(code);
    if (!IsKnownCode(c)) {
        // Nothing of an unknown message is decoded.
        d.cursor.packet.SetPacketFormat(ObexUnknownFormat);
        if (d.More())
            Append(d, ObexUnexpectedData, CProtocolSpec::RestOfData);
        return;
    }
    d.cursor.packet.SetPacketFormat(c);
    ULONGLONG length = 0;
    if (!d.More() || !Append(d, ObexPacketLength, 16, FieldBytesReversed, &length))
        return;
    switch (c) {
    case 0x80:
        ReadConnectFields(d);
        break;
    case 0x85:
        if (d.More() && Append(d, ObexSetPathFlags, 8) && d.More())
            Append(d, ObexSetPathConstants, 8);
        break;
    case 0xA0:
        // A Success response that answers a Connect carries the connect
        // fields; one whose fourth octet starts a header does not.
        if (length > 3 && d.More() && !StartsHeaders(d.NextOctet()))
            ReadConnectFields(d);
        break;
    default:
        break;
    }
    ReadHeaders(d);
}

void CAdvAnlzOBEXSpec::ReadConnectFields(SDecoding& d)
{
    if (d.More() && Append(d, ObexVersion, 8) && d.More() && Append(d, ObexFlags, 8) && d.More())
        Append(d, ObexMaxPacketLength, 16, FieldBytesReversed);
}

void CAdvAnlzOBEXSpec::ReadHeaders(SDecoding& d)
{
    while (d.More()) {
        ULONGLONG number = 0;
        if (!Append(d, ObexHeaderId, 8, FieldBytesAsCaptured, &number))
            return;
        const BYTE id = static_cast<BYTE>(number);
        if (!IsKnownHeaderId(id) && !IsUserDefinedHeaderId(id)) {
            // What follows an identifier the decoder cannot lay out.
            if (d.More())
                Append(d, ObexUnexpectedData, CProtocolSpec::RestOfData);
            return;
        }
        if (!d.More())
            return;
        switch (static_cast<HeaderEncoding>(id >> 6)) {
        case EncodingText:
        case EncodingBytes: {
            if (!Append(d, ObexHeaderLength, 16, FieldBytesReversed, &number))
                return;
            // The length counts the identifier and itself. A length below 3,
            // or a text length of 0x8000 or more, counts as negative: its
            // bit count lies beyond any data, so the value takes the rest.
            const int32_t value = id >> 6 == EncodingText ? static_cast<int16_t>(number) : static_cast<int32_t>(number);
            const int32_t octets = value - 3;
            if (octets != 0 && d.More())
                Append(d, ObexData, static_cast<DWORD>(octets) * 8u);
            break;
        }
        case EncodingOneOctet:
            // The header's one-octet value.
            Append(d, ObexHeaderLength, 8);
            break;
        case EncodingFourOctets:
            switch (id) {
            case 0xC0:
                Append(d, ObexCount, 32, FieldBytesReversed);
                break;
            case 0xC3:
                Append(d, ObexObjectLength, 32, FieldBytesReversed);
                break;
            case 0xCB:
                Append(d, ObexConnectionId, 32, FieldBytesReversed);
                break;
            default:
                Append(d, ObexData, 32);
                break;
            }
            break;
        }
    }
}

bool CAdvAnlzOBEXSpec::Append(SDecoding& d, WORD fieldId, DWORD bits, FieldByteOrder order, ULONGLONG* number)
{
    if (d.full)
        return false;
    const DWORD left = d.end - d.cursor.startBit;
    if (d.cursor.packet.GetNumberOfFields() >= CAdvAnlzPacket::MaxFields - 1 && bits < left) {
        // The last field the packet holds takes the rest of the data.
        d.full = true;
        ReadNextField(d.cursor, ObexUnexpectedData, left);
        return false;
    }
    // Only whole octets are reversed: a number cut short by the end of the
    // data stays as captured.
    const DWORD taken = std::min(bits, left);
    if (taken % 8 != 0)
        order = FieldBytesAsCaptured;
    if (!ReadNextField(d.cursor, fieldId, taken, order, number)) {
        d.full = true;
        return false;
    }
    return true;
}

// --- CAdvAnlzOBEXSpec: the check -----------------------------------------------------

// A walk over the fields of a decoded packet, taking them in order as the
// layout of the packet's code expects them. Every step counts the rules it
// finds broken.
class CAdvAnlzOBEXSpec::CCheck
{
public:
    explicit CCheck(CProtocolPacket& packet) : m_packet(packet), m_fields(packet.GetNumberOfFields()) {}

    BYTE Elements()
    {
        int count = 0;
        if (!Begin(1, count))
            return Count(count);
        const BYTE f = Take();
        if (Id(f) != ObexOpCode)
            count += Raise(ObexErrorOtherField);
        if (Length(f) != 8)
            return Count(count + Raise(ObexErrorFieldLength));
        const BYTE c = static_cast<BYTE>(Value(f));
        switch (c) {
        case 0x80:
            count += Connect();
            break;
        case 0x81:
        case 0xFF:
            count += Disconnect();
            break;
        case 0x02:
        case 0x03:
        case 0x82:
        case 0x83:
            count += PutGet();
            break;
        case 0x85:
            count += SetPath();
            break;
        case 0xA0:
            count += Success();
            break;
        default:
            if (!IsOtherResponse(c))
                count += Raise(ObexErrorUnknownOpCode);
            break;
        }
        return Count(count);
    }

private:
    // No field: id 0, length 0, value 0.
    WORD Id(BYTE k) const { return k ? m_packet.CProtocolPacket::GetFieldId(k) : 0; }
    DWORD Length(BYTE k) const { return k ? m_packet.GetFieldLength(k) : 0; }
    ULONGLONG Value(BYTE k) const
    {
        if (!k)
            return 0;
        CAdvAnlzData value;
        m_packet.CProtocolPacket::GetFieldData(k, value);
        return value.Cast64Bits();
    }
    int Left() const { return m_fields - (m_position - 1); }
    // The next field's number, 0 when none is left.
    BYTE Take()
    {
        if (Left() <= 0)
            return 0;
        return static_cast<BYTE>(m_position++);
    }
    int Raise(WORD code)
    {
        m_packet.AddPError(code);
        return 1;
    }
    static BYTE Count(int count) { return static_cast<BYTE>(std::min(count, 255)); }

    // The start of every step: false when it ends at once, with what it
    // counts in count. The last field left is never examined; fewer fields
    // than the step's minimum are missing ones (0x35).
    bool Begin(int minimum, int& count)
    {
        const int left = Left();
        if (left == 1) {
            count = 0;
            return false;
        }
        if (left < minimum) {
            count = Raise(ObexErrorNoField);
            return false;
        }
        return true;
    }

    // Fields of the layout that follow one another: their ids and lengths.
    struct SExpected
    {
        WORD id;
        DWORD bits;
    };
    // Takes as many fields as the layout has (fewer when fewer are left:
    // the missing ones have no id and no length); 0x36 once for any other
    // id, 0x37 once for any other length. The fields taken go into taken.
    int Layout(std::initializer_list<SExpected> layout, BYTE* taken)
    {
        bool otherId = false;
        bool otherLength = false;
        for (const SExpected& expected : layout) {
            const BYTE k = Take();
            *taken++ = k;
            otherId = otherId || Id(k) != expected.id;
            otherLength = otherLength || Length(k) != expected.bits;
        }
        return (otherId ? Raise(ObexErrorOtherField) : 0) + (otherLength ? Raise(ObexErrorFieldLength) : 0);
    }

    int FlagsRule(BYTE flags) { return flags && IsRequestCode(Value(flags)) ? Raise(ObexErrorConnectFlags) : 0; }

    int Connect()
    {
        int count = 0;
        if (!Begin(2, count))
            return count;
        BYTE f[4];
        count += Layout({{ObexPacketLength, 16}, {ObexVersion, 8}, {ObexFlags, 8}, {ObexMaxPacketLength, 16}}, f);
        count += FlagsRule(f[2]);
        if (f[3]) {
            const ULONGLONG max = Value(f[3]);
            if (max > 63999 || max < 255)
                count += Raise(ObexErrorMaxPacketLength);
        }
        if (Left() > 0)
            count += Headers();
        return count;
    }

    int Disconnect()
    {
        int count = 0;
        if (!Begin(1, count))
            return count;
        BYTE f[1];
        return Layout({{ObexPacketLength, 16}}, f);
    }

    int PutGet()
    {
        int count = 0;
        if (!Begin(2, count))
            return count;
        BYTE f[1];
        count += Layout({{ObexPacketLength, 16}}, f);
        return count + Headers();
    }

    // A SetPath request: its length, flags and constants, then its headers.
    int SetPath()
    {
        int count = 0;
        if (!Begin(2, count))
            return count;
        BYTE f[3];
        count += Layout({{ObexPacketLength, 16}, {ObexSetPathFlags, 8}, {ObexSetPathConstants, 8}}, f);
        if (Left() > 0)
            count += Headers();
        return count;
    }

    int Success()
    {
        int count = 0;
        if (!Begin(1, count))
            return count;
        const BYTE length = Take();
        if (Id(length) != ObexPacketLength)
            count += Raise(ObexErrorOtherField);
        // A Connect response, told as the decoder tells it; the headers of
        // a response are not checked.
        if (Value(length) > 3 && !StartsHeaders(static_cast<BYTE>(Value(3)))) {
            BYTE f[3];
            count += Layout({{ObexVersion, 8}, {ObexFlags, 8}, {ObexMaxPacketLength, 16}}, f);
            count += FlagsRule(f[1]);
        }
        if (Length(length) != 16)
            count += Raise(ObexErrorFieldLength);
        return count;
    }

    int Headers()
    {
        int count = 0;
        if (!Begin(2, count))
            return count;
        for (;;) {
            const BYTE header = Take();
            if (Id(header) != ObexHeaderId)
                count += Raise(ObexErrorOtherField);
            const BYTE id = static_cast<BYTE>(Value(header));
            // A value follows unless the header's length says there is none.
            bool value = true;
            if (id >> 6 != EncodingFourOctets) {
                const BYTE length = Take();
                if (Id(length) != ObexHeaderLength)
                    count += Raise(ObexErrorOtherField);
                else if (Length(length) == 16 && Value(length) == 3)
                    value = false;
            }
            if (IsKnownHeaderId(id)) {
                if (value)
                    Take();
                if (Left() <= 0)
                    return count;
                continue;
            }
            // Nothing after a user-defined header is checked.
            if (IsUserDefinedHeaderId(id))
                return count;
            return count + Raise(ObexErrorUnknownHeader);
        }
    }

    CProtocolPacket& m_packet;
    const int m_fields;
    // The number of fields taken, plus one.
    int m_position = 1;
};

BYTE CAdvAnlzOBEXSpec::CheckProtocol(CProtocolPacket& packet) const
{
    return CCheck(packet).Elements();
}

// --- COBEXPacket ------------------------------------------------------------------------

COBEXPacket::COBEXPacket() : CReqRespProtocolPacket(CAdvAnlzOBEXSpec::GetInstance())
{
}

COBEXPacket::COBEXPacket(const CAdvAnlzData& data) : COBEXPacket()
{
    RestructBy(data);
}

COBEXPacket::COBEXPacket(const CByteArray& bytes) : COBEXPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

COBEXPacket::COBEXPacket(const COBEXPacket& other) = default;

COBEXPacket& COBEXPacket::operator=(const COBEXPacket& other)
{
    if (this != &other)
        CReqRespProtocolPacket::operator=(other);
    return *this;
}

COBEXPacket::~COBEXPacket() = default;
