// Checks of decoded packets against what the capture builder wrote.
#pragma once

#include "app/model/USBPacket.h"
#include "support/CaptureBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace capture_test {

// Allocates a memory image and writes the words into it, little-endian,
// as its used bytes.
template <class Ram, class Word>
void FillWords(Ram& ram, const std::vector<Word>& words)
{
    // A failed allocation ends only this helper, not the calling test, so a caller that must stop
    // wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(ram.Allocate());
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t b = 0; b < sizeof(Word); ++b)
            ram.GetBuffer()[i * sizeof(Word) + b] = static_cast<BYTE>(words[i] >> (8 * b));
    ram.SetUsedBytes(static_cast<int>(words.size() * sizeof(Word)));
}

// Mirrors the low n bits of v and drops any above them: Reverse(0x05, 5) turns 00101 into 10100,
// which is 0x14.
inline DWORD Reverse(DWORD v, int n)
{
    DWORD r = 0;
    for (int i = 0; i < n; ++i)
        if (v & (1u << i))
            r |= 1u << (n - 1 - i);
    return r;
}

// A packet's bytes put back on the wire from its decoded fields, with the
// CRC fields in the order they are sent.
inline std::vector<BYTE> WireOf(const CUSBPacket& p)
{
    auto f = [&](int id) { return static_cast<DWORD>(p.GetFieldValue(id)); };
    const DWORD pid = f(CUSBPacket::FieldPid);
    // The PID goes in the low nibble and the decoded check field in the high one, so PID 5 with
    // check 10 gives 0xA5. The check is not recomputed, so a wrong one on the wire still shows up.
    std::vector<BYTE> w{static_cast<BYTE>(pid | (f(CUSBPacket::FieldCheck) << 4))};
    auto put = [&](DWORD v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            w.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    auto payload = [&] {
        const CDataPattern& d = p.GetPayload();
        for (int i = 0; i < d.GetLength(); ++i)
            w.push_back(d.GetBytes()[i]);
    };
    switch (pid) {
    case 1:
    case 4:
    case 9:
    case 13:
        // Address in bits 0-6, endpoint in 7-10, CRC5 in 11-15. Address 5, endpoint 1 and a CRC
        // field of 1 (reversed to 16) make 0x8085, sent as 85 80.
        put(f(CUSBPacket::FieldAddress) | (f(CUSBPacket::FieldEndpoint) << 7) |
                (Reverse(f(CUSBPacket::FieldCRC5), 5) << 11),
            2);
        payload();
        break;
    case 5:
        put(f(CUSBPacket::FieldFrame) | (Reverse(f(CUSBPacket::FieldCRC5), 5) << 11), 2);
        payload();
        break;
    case 8:
        // Here the fields fill 24 bits, with the CRC5 in bits 19-23, hence three bytes.
        put(f(CUSBPacket::FieldHubAddress) | (f(CUSBPacket::FieldSC) << 7) | (f(CUSBPacket::FieldHubPort) << 8) |
                (f(CUSBPacket::FieldS) << 15) | (f(CUSBPacket::FieldE) << 16) | (f(CUSBPacket::FieldET) << 17) |
                (Reverse(f(CUSBPacket::FieldCRC5), 5) << 19),
            3);
        payload();
        break;
    case 3:
    case 7:
    case 11:
    case 15:
        // Data packets carry their CRC after the payload, the reverse of the token cases above.
        payload();
        put(Reverse(f(CUSBPacket::FieldCRC16), 16), 2);
        break;
    default:
        payload();
        break;
    }
    return w;
}

// The decoded item against what the builder wrote; base is the decoder's
// base time.
inline void ExpectItem(const SBuiltItem& want, const CUSBPacket& got, LONGLONG base, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(got.IsPacket() != 0, want.isPacket);
    EXPECT_EQ(got.GetPort(), want.port);
    EXPECT_EQ(got.GetSpeed(), want.speed);
    EXPECT_EQ(got.GetTimeClock(), 60000000u);
    EXPECT_EQ(got.GetTimePs(), TicksToPs(want.start - base));
    EXPECT_EQ(got.GetRawDurationPs(), TicksToPs(want.end - want.start));
    EXPECT_EQ(got.IsTrigger() != 0, want.trigger);
    // A bus event has no wire bytes, errors or trailer to compare.
    if (!want.isPacket) {
        EXPECT_EQ(got.GetEventCode(), want.eventCode);
        return;
    }
    std::vector<BYTE> wire = WireOf(got);
    // WireOf writes whole fields even when the capture cut them short, so the surplus is dropped.
    // The min keeps resize from padding a too short result with zeros, which could hide missing
    // bytes.
    if (want.errors & kErrTruncated)
        wire.resize(std::min(wire.size(), want.wire.size()));
    EXPECT_EQ(wire, want.wire);
    EXPECT_EQ(got.GetErrors(), want.errors);
    EXPECT_EQ(got.GetEOPLengthPs(), TicksToPs(want.eop));
    int count = 0;
    const std::vector<BYTE> raw = got.GetRawBytes(count);
    // The count must be twice the trailer's size, but only the first half is compared with the
    // trailer.
    ASSERT_EQ(count, static_cast<int>(2 * want.trailer.size()));
    EXPECT_EQ(std::vector<BYTE>(raw.begin(), raw.begin() + static_cast<ptrdiff_t>(want.trailer.size())),
              want.trailer);
}

} // namespace capture_test
