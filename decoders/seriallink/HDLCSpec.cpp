#include "decoders/seriallink/HDLCSpec.h"

#include "decoders/seriallink/HDLCTexts.h"

#include <vector>

namespace {

const CFieldBlock kFieldBlock(HDLCFieldRows());

constexpr BYTE FlagOctet = 0x7E;
constexpr BYTE EscapeOctet = 0x7D;
constexpr BYTE EscapeBit = 0x20;
constexpr BYTE AllStations = 0xFF;

// What an octet of the frames is, its transparency removed.
enum class UnitKind : BYTE
{
    Data,     // an octet as it was sent
    Escaped,  // an octet sent after an escape
    Flag
};

struct SUnit
{
    BYTE value;
    // 8, or fewer for the bits of a last partial octet.
    BYTE bits;
    UnitKind kind;
};

} // namespace

// A decoding under way: the octets of the frames without their
// transparency, as a bit string the fields are read from end to end.
struct CAdvAnlzHDLCSpec::SDecoding
{
    explicit SDecoding(CProtocolPacket& packet) : packet(packet) {}

    void Add(BYTE value, BYTE bits, UnitKind kind)
    {
        value = static_cast<BYTE>(bits >= 8 ? value : value & ((1u << bits) - 1));
        const DWORD offset = length % 8;
        if (offset == 0) {
            octets.Add(value);
        } else {
            octets[octets.GetSize() - 1] |= static_cast<BYTE>(value << offset);
            if (offset + bits > 8)
                octets.Add(static_cast<BYTE>(value >> (8 - offset)));
        }
        units.push_back({value, bits, kind});
        starts.push_back(length);
        length += bits;
    }

    // Octets 0x7E are flags, 0x7D escapes the whole octet after it.
    void RemoveEscapes(const CAdvAnlzData& data)
    {
        const DWORD whole = data.GetLength() / 8;
        for (DWORD i = 0; i < whole; ++i) {
            const BYTE octet = data[i];
            if (octet == FlagOctet)
                Add(octet, 8, UnitKind::Flag);
            else if (octet == EscapeOctet && i + 1 < whole)
                Add(static_cast<BYTE>(data[++i] ^ EscapeBit), 8, UnitKind::Escaped);
            else
                Add(octet, 8, UnitKind::Data);
        }
        if (const DWORD rest = data.GetLength() % 8)
            Add(data[whole], static_cast<BYTE>(rest), UnitKind::Data);
    }

    // The pattern 01111110 is a flag wherever it starts; between flags a 0
    // after five 1 bits was inserted for transparency and is removed.
    // Before the first flag the bits stay as they are.
    void RemoveStuffedBits(const CAdvAnlzData& data)
    {
        std::vector<BYTE> bits;
        bits.reserve(data.GetLength());
        bool framed = false;
        int ones = 0;
        // The bit before the current run of 1 bits is a 0 kept in bits.
        bool keptZeroBefore = false;
        const auto flush = [&] {
            for (size_t at = 0; at < bits.size(); at += 8) {
                BYTE value = 0;
                const size_t count = std::min<size_t>(8, bits.size() - at);
                for (size_t k = 0; k < count; ++k)
                    value |= static_cast<BYTE>(bits[at + k] << k);
                Add(value, static_cast<BYTE>(count), UnitKind::Data);
            }
            bits.clear();
        };
        const DWORD end = data.GetLength();
        for (DWORD n = 0; n < end; ++n) {
            if ((data[n / 8] >> (n % 8)) & 1) {
                ++ones;
                bits.push_back(1);
                continue;
            }
            if (ones == 6) {
                // The flag: its six 1 bits, and its first 0 unless that was
                // an inserted bit, the last 0 of the flag before, or before
                // the data.
                bits.resize(bits.size() - 6 - (keptZeroBefore ? 1 : 0));
                flush();
                Add(FlagOctet, 8, UnitKind::Flag);
                framed = true;
                keptZeroBefore = false;
            } else if (ones == 5 && framed) {
                keptZeroBefore = false;
            } else {
                bits.push_back(0);
                keptZeroBefore = true;
            }
            ones = 0;
        }
        flush();
    }

    CProtocolPacket& packet;
    CByteArray octets;
    DWORD length = 0;
    std::vector<SUnit> units;
    // Where each unit starts in the bit string.
    std::vector<DWORD> starts;
    bool full = false;
};

CAdvAnlzHDLCSpec::CAdvAnlzHDLCSpec() : CFieldBlockSpec(kFieldBlock)
{
}

CAdvAnlzHDLCSpec::~CAdvAnlzHDLCSpec() = default;

int CAdvAnlzHDLCSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int framing)
{
    StartDecoding(packet);
    SDecoding d(packet);
    if (framing == HdlcBitStuffed)
        d.RemoveStuffedBits(data);
    else
        d.RemoveEscapes(data);
    ReadFrames(d);
    return CheckProtocol(packet) == 0 ? 1 : 0;
}

void CAdvAnlzHDLCSpec::ReadFrames(SDecoding& d)
{
    const CAdvAnlzData frames(d.octets, d.length);
    SFieldCursor cursor(frames, d.packet);
    const size_t count = d.units.size();
    // The first unit not yet in a field.
    size_t from = 0;
    const auto field = [&](WORD id, size_t units) {
        const DWORD end = from + units < count ? d.starts[from + units] : d.length;
        const DWORD bits = end - d.starts[from];
        from += units;
        if (d.full)
            return false;
        const DWORD left = d.length - cursor.startBit;
        if (d.packet.GetNumberOfFields() >= CAdvAnlzPacket::MaxFields - 1 && bits < left) {
            // The last field the packet holds takes the rest of the data.
            d.full = true;
            ReadNextField(cursor, HdlcInformation, left);
            return false;
        }
        if (!ReadNextField(cursor, id, bits))
            d.full = true;
        return !d.full;
    };
    // The octets since the last field: before any flag "Data"; in a frame
    // its information and, the last two, its FCS; one octet alone is
    // information.
    bool framed = false;
    const auto pending = [&](size_t end) {
        const size_t units = end - from;
        if (units == 0)
            return true;
        if (!framed)
            return field(HdlcData, units);
        if (units > 2)
            return field(HdlcInformation, units - 2) && field(HdlcFcs, 2);
        return field(units == 2 ? HdlcFcs : HdlcInformation, units);
    };

    size_t i = 0;
    while (i < count) {
        if (d.units[i].kind != UnitKind::Flag) {
            ++i;
            continue;
        }
        if (!pending(i) || !field(HdlcFlag, 1))
            return;
        framed = true;
        ++i;
        const auto is = [&](UnitKind kind, BYTE value) {
            return i < count && d.units[i].kind == kind && d.units[i].bits == 8 && d.units[i].value == value;
        };
        if (!is(UnitKind::Data, AllStations))
            continue;
        if (!field(HdlcAddress, 1))
            return;
        ++i;
        if (i < count && d.units[i].kind != UnitKind::Flag && !is(UnitKind::Data, 0x00)) {
            if (!field(HdlcControl, 1))
                return;
            ++i;
        }
    }
    // What is left: the information of a frame without its closing flag,
    // or, without any flag, all of the data as one "Information".
    if (!framed && from < count) {
        field(HdlcInformation, count - from);
        return;
    }
    pending(count);
}

BYTE CAdvAnlzHDLCSpec::CheckProtocol(CProtocolPacket& packet) const
{
    packet.ClearPErrors();
    const BYTE fields = packet.GetNumberOfFields();
    const auto id = [&](BYTE k) { return packet.CProtocolPacket::GetFieldId(k); };
    const auto length = [&](BYTE k) { return packet.GetFieldLength(k); };
    BYTE flag = 0;
    BYTE address = 0;
    BYTE fcs = 0;
    for (BYTE k = fields; k >= 1; --k) {
        switch (id(k)) {
        case HdlcFlag:
            flag = k;
            break;
        case HdlcAddress:
            address = k;
            break;
        case HdlcFcs:
            fcs = k;
            break;
        default:
            break;
        }
    }
    int failed = 0;
    const auto record = [&](WORD code) {
        packet.AddPError(code);
        return 1;
    };
    if (!flag) {
        failed += record(HdlcErrorNoFlag);
    } else {
        bool broken = false;
        if (flag == fields)
            broken = record(HdlcErrorLastField);
        if (length(flag) != 8)
            broken = record(HdlcErrorFieldLength);
        failed += broken ? 1 : 0;
    }
    if (address == fields && address) {
        failed += record(HdlcErrorLastField);
    } else if (address) {
        if (id(static_cast<BYTE>(address + 1)) != HdlcControl)
            failed += record(HdlcErrorOtherField);
        if (length(address) != 8 || length(static_cast<BYTE>(address + 1)) != 8)
            failed += record(HdlcErrorFieldLength);
    }
    if (!fcs)
        failed += record(HdlcErrorNoFcs);
    else if (length(fcs) != 16)
        failed += record(HdlcErrorFieldLength);
    return static_cast<BYTE>(failed);
}
