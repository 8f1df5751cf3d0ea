#include "decoders/seriallink/HDLCSpec.h"

#include "decoders/seriallink/HDLCTexts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

const CFieldBlock kHDLCFieldBlock(HDLCFieldRows());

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

// The runs of 1 bits of eight bits taken from the least significant on:
// the run they start with, the run they end with, and where the first 0
// that follows a run of five or more 1 bits after the first run lies (8:
// nowhere).
struct SOctetRuns
{
    BYTE first;
    BYTE last;
    BYTE innerEvent;
};

constexpr std::array<SOctetRuns, 256> OctetRuns()
{
    std::array<SOctetRuns, 256> table{};
    for (unsigned octet = 0; octet < 256; ++octet) {
        SOctetRuns runs{0, 0, 8};
        unsigned bit = 0;
        while (bit < 8 && ((octet >> bit) & 1)) {
            ++runs.first;
            ++bit;
        }
        BYTE run = 0;
        for (; bit < 8; ++bit) {
            if ((octet >> bit) & 1) {
                ++run;
                continue;
            }
            if (run >= 5 && runs.innerEvent == 8)
                runs.innerEvent = static_cast<BYTE>(bit);
            run = 0;
        }
        runs.last = octet == 0xFF ? 8 : run;
        table[octet] = runs;
    }
    return table;
}

constexpr std::array<SOctetRuns, 256> kOctetRuns = OctetRuns();

struct SUnit
{
    BYTE value;
    // 8, or fewer for the bits of a last partial octet.
    BYTE bits;
    UnitKind kind;
    // Where it starts in the frames' bit string.
    DWORD start;
};

} // namespace

// A decoding under way: the octets of the frames without their
// transparency, as a bit string the fields are read from end to end.
struct CAdvAnlzHDLCSpec::SDecoding
{
    SDecoding(const CAdvAnlzData& data, CProtocolPacket& packet) : packet(packet)
    {
        // Removing escapes never lengthens the data; flags found between
        // octets, or sharing their zeros, may (Add grows the stores then).
        // Short data is worked on the stack.
        const DWORD octets = data.GetByteCount();
        if (octets > kShort) {
            rawHeap.resize(octets);
            unitsHeap.resize(octets + 1);
            raw = rawHeap.data();
            units = unitsHeap.data();
            capacity = unitsHeap.size();
        }
        data.GetStream(raw);
        rawBits = data.GetLength();
        frames.SetSize(static_cast<INT_PTR>(octets) + 2);
    }

    void Add(BYTE value, BYTE bits, UnitKind kind)
    {
        value = static_cast<BYTE>(bits >= 8 ? value : value & ((1u << bits) - 1));
        if (count == capacity) {
            std::vector<SUnit> more(2 * capacity);
            std::copy(units, units + count, more.begin());
            unitsHeap.swap(more);
            units = unitsHeap.data();
            capacity = unitsHeap.size();
        }
        if (length / 8 + 2 > static_cast<DWORD>(frames.GetSize()))
            frames.SetSize(2 * frames.GetSize() + 2);
        BYTE* out = frames.GetData();
        const DWORD offset = length % 8;
        if (offset == 0) {
            out[length / 8] = value;
        } else {
            out[length / 8] |= static_cast<BYTE>(value << offset);
            if (offset + bits > 8)
                out[length / 8 + 1] = static_cast<BYTE>(value >> (8 - offset));
        }
        units[count++] = {value, bits, kind, length};
        length += bits;
    }

    // Octets 0x7E are flags, 0x7D escapes the whole octet after it.
    void RemoveEscapes()
    {
        const DWORD whole = rawBits / 8;
        for (DWORD i = 0; i < whole; ++i) {
            const BYTE octet = raw[i];
            if (octet == FlagOctet)
                Add(octet, 8, UnitKind::Flag);
            else if (octet == EscapeOctet && i + 1 < whole)
                Add(static_cast<BYTE>(raw[++i] ^ EscapeBit), 8, UnitKind::Escaped);
            else
                Add(octet, 8, UnitKind::Data);
        }
        if (const DWORD rest = rawBits % 8)
            Add(raw[whole], static_cast<BYTE>(rest), UnitKind::Data);
    }

    // The pattern 01111110 is a flag wherever it starts; between flags a 0
    // after five 1 bits was inserted for transparency and is removed.
    // Before the first flag the bits stay as they are.
    void RemoveStuffedBits()
    {
        // The bits of the frame under way not yet made octets; the last
        // eight stay, as a flag found takes back up to seven of them.
        uint64_t held = 0;
        int heldBits = 0;
        const auto push = [&](uint64_t bit) {
            held |= bit << heldBits;
            if (++heldBits == 16) {
                Add(static_cast<BYTE>(held), 8, UnitKind::Data);
                held >>= 8;
                heldBits = 8;
            }
        };
        const auto flush = [&] {
            for (; heldBits > 0; heldBits -= 8, held >>= 8)
                Add(static_cast<BYTE>(held), static_cast<BYTE>(heldBits < 8 ? heldBits : 8), UnitKind::Data);
            held = 0;
            heldBits = 0;
        };
        bool framed = false;
        int ones = 0;
        // The bit before the current run of 1 bits is a 0 that was kept.
        bool keptZeroBefore = false;
        // The bit that a run of five or more 1 bits ends: taken one by one.
        DWORD event = 0;
        bool eventKnown = false;
        for (DWORD n = 0; n < rawBits; ++n) {
            // Bits in which no 0 follows five or more 1 bits (those before
            // them included) hold no flag and no inserted bit: up to eight
            // of them are kept as they are, in one step.
            if (!(eventKnown && n == event) && n + 8 <= rawBits) {
                const DWORD shift = n % 8;
                const BYTE eight = static_cast<BYTE>(
                    shift ? (raw[n / 8] | unsigned{raw[n / 8 + 1]} << 8) >> shift : raw[n / 8]);
                const SOctetRuns runs = kOctetRuns[eight];
                const DWORD take = runs.first < 8 && ones + runs.first >= 5 ? runs.first : runs.innerEvent;
                if (take > 0) {
                    const BYTE all = static_cast<BYTE>(take == 8 ? 0xFF : (1u << take) - 1);
                    const BYTE taken = static_cast<BYTE>(eight & all);
                    held |= uint64_t{taken} << heldBits;
                    heldBits += static_cast<int>(take);
                    if (heldBits >= 16) {
                        Add(static_cast<BYTE>(held), 8, UnitKind::Data);
                        held >>= 8;
                        heldBits -= 8;
                    }
                    if (taken == all) {
                        ones += static_cast<int>(take);
                    } else {
                        ones = std::countl_one(static_cast<BYTE>(taken << (8 - take)));
                        keptZeroBefore = true;
                    }
                    n += take;
                }
                if (take == 8) {
                    --n;
                    continue;
                }
                event = n;
                eventKnown = true;
            }
            if ((raw[n / 8] >> (n % 8)) & 1) {
                ++ones;
                push(1);
                continue;
            }
            if (ones == 6) {
                // The flag: its six 1 bits, and its first 0 unless that was
                // an inserted bit, the last 0 of the flag before, or before
                // the data.
                heldBits -= 6 + (keptZeroBefore ? 1 : 0);
                held &= heldBits ? (uint64_t{1} << heldBits) - 1 : 0;
                flush();
                Add(FlagOctet, 8, UnitKind::Flag);
                framed = true;
                keptZeroBefore = false;
            } else if (ones == 5 && framed) {
                keptZeroBefore = false;
            } else {
                push(0);
                keptZeroBefore = true;
            }
            ones = 0;
        }
        flush();
    }

    static constexpr DWORD kShort = 256;

    CProtocolPacket& packet;
    std::array<BYTE, kShort> rawShort;
    std::vector<BYTE> rawHeap;
    BYTE* raw = rawShort.data();
    DWORD rawBits = 0;
    CByteArray frames;
    DWORD length = 0;
    std::array<SUnit, kShort + 1> unitsShort;
    std::vector<SUnit> unitsHeap;
    SUnit* units = unitsShort.data();
    size_t capacity = unitsShort.size();
    size_t count = 0;
    bool full = false;
};

CAdvAnlzHDLCSpec::CAdvAnlzHDLCSpec() : CFieldBlockSpec(kHDLCFieldBlock)
{
}

CAdvAnlzHDLCSpec::~CAdvAnlzHDLCSpec() = default;

int CAdvAnlzHDLCSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int framing)
{
    StartDecoding(packet);
    SDecoding d(data, packet);
    if (framing == HdlcBitStuffed)
        d.RemoveStuffedBits();
    else
        d.RemoveEscapes();
    ReadFrames(d);
    return CheckProtocol(packet) == 0 ? 1 : 0;
}

void CAdvAnlzHDLCSpec::ReadFrames(SDecoding& d)
{
    const CAdvAnlzData frames(d.frames, d.length);
    SFieldCursor cursor(frames, d.packet);
    const size_t count = d.count;
    // The first unit not yet in a field.
    size_t from = 0;
    const auto field = [&](WORD id, size_t units) {
        const DWORD end = from + units < count ? d.units[from + units].start : d.length;
        const DWORD bits = end - d.units[from].start;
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
