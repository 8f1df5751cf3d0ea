// The capture record decoder's results, every item of several traces
// against digests of the packets it gave when the decoder was known good:
// every getter of each packet, its archive record and its flat image. Any
// change of what an item decodes to, however small, changes a digest.
//
// Each trace is also read a second time into one packet reused in reverse
// order after it held a program packet's values (a name, rare values, a
// long trailer, a masked payload): every item must come out the same as
// into a fresh packet.
#include "app/capture/CaptureBoard.h"
#include "app/capture/CaptureParameters.h"
#include "app/capture/RawRecordDecoder.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/USBPacket.h"
#include "DecodeCheck.h"
#include "support/ArchiveBytes.h"
#include "support/CaptureSessions.h"
#include "support/ExampleTraceDoc.h"
#include "support/ScriptedCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

using namespace capture_test;

namespace {

// FNV-1a, 64 bits.
class CDigest
{
public:
    void Add(const void* data, size_t n)
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        for (size_t i = 0; i < n; ++i) {
            m_value ^= p[i];
            m_value *= 0x100000001B3ull;
        }
    }
    template <class T>
    void Value(T v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Add(&v, sizeof v);
    }
    void Text(const CString& s) { Add(static_cast<const char*>(s), static_cast<size_t>(s.GetLength()) + 1); }
    ULONGLONG Get() const { return m_value; }

private:
    ULONGLONG m_value = 0xCBF29CE484222325ull;
};

// Everything a packet tells about itself.
ULONGLONG PacketDigest(CUSBPacket& p)
{
    CDigest d;
    d.Value(p.IsPacket());
    d.Value(p.GetPid());
    d.Value(p.GetEventCode());
    d.Value(p.GetSpeed());
    d.Value(p.GetPort());
    d.Value(p.GetFlags());
    d.Value(p.GetSecondFlags());
    d.Value(p.GetErrors());
    d.Value(p.GetHeader());
    d.Value(p.GetDontCareMask());
    d.Value(p.GetSyncByte());
    d.Value(p.GetSyncDontCare());
    const CDataPattern& payload = p.GetPayload();
    d.Value(payload.GetLength());
    d.Add(payload.GetBytes(), static_cast<size_t>(payload.GetLength()));
    d.Value(payload.HasMask());
    if (payload.GetMask())
        d.Add(payload.GetMask(), static_cast<size_t>(payload.GetLength()));
    d.Value(payload.GetDataBlockIndex());
    d.Value(payload.UsesDataBlock());
    int rawCount = 0;
    const std::vector<BYTE> raw = p.GetRawBytes(rawCount);
    d.Value(rawCount);
    d.Value(raw.size());
    d.Add(raw.data(), raw.size());
    d.Value(p.GetTimePs());
    d.Value(p.GetRawDurationPs());
    d.Value(p.GetEOPLengthPs());
    d.Value(p.GetTimeClock());
    d.Value(p.GetSamplingClock());
    d.Value(p.IsSamplingMode());
    d.Value(p.IsTrigger());
    d.Value(p.HasVBusFlag());
    d.Value(p.HasVBusVoltage());
    d.Value(p.HasVBusCurrent());
    d.Value(p.GetVBusVoltage());
    d.Value(p.GetVBusCurrent());
    d.Value(p.GetVersion());
    d.Value(p.GetNameNumber());
    d.Text(p.GetName());
    d.Text(p.GetBookmarkComment());
    d.Value(p.GetDataBlockList() != nullptr);
    d.Value(p.GetViewDefaults());
    d.Value(p.GetNextPacket() != nullptr);
    for (int i = 0; i < 32; ++i)
        d.Value(p.GetBitWidthCode(i));
    for (int i = 0; i < 8; ++i)
        d.Value(p.GetSecondBitWidthCode(i));
    d.Value(p.GetByteCount());
    d.Value(p.GetMaxLength());
    d.Value(p.GetErrorCount());
    for (int id = CUSBPacket::FieldHSynch; id <= CUSBPacket::FieldType; ++id) {
        d.Value(p.HasField(id));
        d.Value(p.GetFieldValue(id));
    }
    const testsupport::Bytes stored = testsupport::StoreBytes([&](CArchive& ar) { p.Serialize(ar); });
    d.Value(stored.size());
    d.Add(stored.data(), stored.size());
    std::vector<BYTE> flat(p.GetBufferSize());
    p.CopyToBuffer(flat.data());
    d.Value(flat.size());
    d.Add(flat.data(), flat.size());
    return d.Get();
}

// A packet holding what a program or pattern packet may hold, all of it
// cleared by reading an item into it.
void Dirty(CUSBPacket& p)
{
    p.SetPid(CUSBPacket::PidData1);
    p.SetName("Dirty");
    p.SetBookmarkComment("left over");
    p.SetVBusVoltage(4.5f);
    p.SetVBusCurrent(0.5f);
    p.SetFieldText(CUSBPacket::FieldPid, "X0X1", CDataPattern::FormatBinary);
    p.GetPayload().Fill('X', 40);
    const BYTE trailer[100] = {1, 2, 3};
    p.SetRawBytes(trailer, 100);
    p.SetEOPLength(777);
    p.SetSamplingClock(1234);
    p.SetTimeClock(1000);
    p.SetTimePs(55);
    p.AddErrors(0xFFFFFFFFu);
    p.SetBitWidthCode(3, 1);
    p.SetTrigger(TRUE);
    p.SetPort(2);
}

struct SDecoded
{
    DWORD items1 = 0;
    DWORD items2 = 0;
    ULONGLONG digest = 0;
};

// Reads every item of both ports into a fresh packet each, digests them
// all, and checks that a reused, dirtied packet read in reverse order
// gives each item the same.
SDecoded DecodeAll(CRawRecordDecoder& decoder, const std::string& what)
{
    SDecoded out;
    out.items1 = decoder.GetItemCount(1);
    out.items2 = decoder.GetItemCount(2);
    CDigest all;
    std::vector<ULONGLONG> digests[2];
    for (int port = 1; port <= 2; ++port) {
        const DWORD n = decoder.GetItemCount(port);
        for (DWORD i = 0; i < n; ++i) {
            CUSBPacket packet;
            EXPECT_EQ(decoder.ReadItem(i, &packet, port), 1) << what;
            digests[port - 1].push_back(PacketDigest(packet));
            all.Value(digests[port - 1].back());
        }
        CUSBPacket fresh;
        EXPECT_EQ(decoder.ReadItem(n, &fresh, port), 0) << what;
    }
    out.digest = all.Get();

    CUSBPacket reused;
    Dirty(reused);
    for (int port = 2; port >= 1; --port) {
        for (DWORD i = decoder.GetItemCount(port); i-- > 0;) {
            EXPECT_EQ(decoder.ReadItem(i, &reused, port), 1);
            EXPECT_EQ(PacketDigest(reused), digests[port - 1][i])
                << what << ": port " << port << " item " << i << " read into a reused packet";
            if (i % 97 == 0)
                Dirty(reused);
        }
    }
    return out;
}

// Records of every kind in random order and damaged shapes: data runs of
// any length (a few very long ones), end marks and trailer runs with and
// without data before them (some longer than either port's limit), events
// of every kind and sub-code, skipped records, stamps that go backwards and
// past the 40-bit sign.
std::vector<ULONGLONG> RandomRecords(std::mt19937_64& random, size_t n)
{
    std::vector<ULONGLONG> records;
    LONGLONG tick = 0x7FFFFF0000LL;  // crosses the sign bit of the stamp
    while (records.size() < n) {
        const ULONGLONG r = random();
        const int shape = static_cast<int>(r % 16);
        auto put = [&](int kind, BYTE low) {
            tick += static_cast<LONGLONG>((r >> 40) % 90) - 5;
            records.push_back(MakeRecord(kind, low, tick, static_cast<BYTE>(r >> 20), static_cast<BYTE>(r >> 28)));
        };
        const BYTE low = static_cast<BYTE>(r >> 8);
        if (shape < 7) {
            const size_t length = shape == 0 && (r >> 60) == 0 ? (r >> 16) % 1500 : 1 + (r >> 16) % 70;
            for (size_t i = 0; i < length; ++i)
                put(kKindData, static_cast<BYTE>(random()));
            if (shape == 1)
                continue;  // data straight into whatever follows
            static constexpr int kMarks[] = {kKindFullEnd, kKindLowEnd, kKindHighEnd, kKindTrailer, kKindIdle};
            const int mark = kMarks[(r >> 32) % 5];
            if (mark == kKindTrailer) {
                const size_t run = (r >> 34) % 8 == 0 ? 100 + (r >> 36) % 200 : 1 + (r >> 36) % 6;
                for (size_t i = 0; i < run; ++i)
                    put(kKindTrailer, static_cast<BYTE>(random()));
                if ((r >> 50) & 1)
                    put(kKindHighEnd, low);
            } else {
                put(mark, low);
            }
        } else if (shape < 9) {
            put(kKindIdle, low);
        } else {
            put(static_cast<int>((r >> 56) % 16), low);
        }
    }
    records.resize(n);
    return records;
}

// The scripted traces and how each is attached.
struct SScriptedCase
{
    const char* name;
    void (*script)(CCaptureBuilder&);
    // How the decoder is attached: 0 stored parameters, 1 stored
    // parameters in sampling mode with VBus values, 2 a fresh capture's
    // settings in sampling mode at analyzer speed 0, 3 stored parameters
    // with the error words shifted by five records and cut short.
    int attach;
    DWORD items1;
    DWORD items2;
    ULONGLONG digest;
};

void PrintTo(const SScriptedCase& c, std::ostream* os)
{
    *os << c.name;
}

void Mixed(CCaptureBuilder& b)
{
    ScriptMixedSession(b);
}
void Example(CCaptureBuilder& b)
{
    ScriptExampleSession(b);
}
void FullSpeed(CCaptureBuilder& b)
{
    ScriptFullSpeedTraffic(b, 30000, 5);
}
void Hub(CCaptureBuilder& b)
{
    ScriptHubTraffic(b, 30000, 9, true);
}
void Traffic(CCaptureBuilder& b)
{
    ScriptTraffic(b, 30000, 3);
}

class DecodedItemDigests : public ::testing::TestWithParam<SScriptedCase>
{
};

TEST_P(DecodedItemDigests, EveryItemDecodesAsBefore)
{
    const SScriptedCase& c = GetParam();
    CScriptedCapture capture(c.script);
    ASSERT_TRUE(capture.IsInstalled());
    CRawRecordDecoder decoder;
    SCaptureParameters params;
    switch (c.attach) {
    case 1:
        params.m_nSamplingFlag = 1;
        params.m_nSamplingClock = 7500000;
        params.m_fVBusVoltage = 5.02f;
        params.m_fVBusCurrent = 0.25f;
        params.m_nVBusFlag = 1;
        decoder.AttachStored(&params, &capture.errors, &capture.port1, capture.Port2());
        break;
    case 2: {
        SCaptureSettings settings;
        settings.externalClock = 1;
        settings.analyzerSpeed = 0;
        settings.clockChoice = 1;
        settings.busSpeedCode = 2;
        decoder.Attach(settings, SCaptureBoard{}, &capture.errors, &capture.port1, capture.Port2());
        break;
    }
    case 3:
        capture.port1.SetBaseRecord(5);
        ASSERT_TRUE(capture.script.InstallErrors(capture.errors, 0, capture.script.ErrorWords().size() / 2));
        decoder.AttachStored(&params, &capture.errors, &capture.port1, capture.Port2());
        break;
    default:
        decoder.AttachStored(&params, &capture.errors, &capture.port1, capture.Port2());
        break;
    }
    ASSERT_EQ(decoder.BuildIndexes(1, TRUE), 1);
    const SDecoded got = DecodeAll(decoder, c.name);
    EXPECT_EQ(got.items1, c.items1);
    EXPECT_EQ(got.items2, c.items2);
    EXPECT_EQ(got.digest, c.digest) << std::hex << "0x" << got.digest;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DecodedItemDigests,
    ::testing::Values(SScriptedCase{"Mixed", Mixed, 0, 207, 11, 0xAFE2C69839EB78E7ull}, SScriptedCase{"MixedSampled", Mixed, 1, 207, 11, 0xA51A69AD66AB1FFDull},
                      SScriptedCase{"MixedSettings", Mixed, 2, 207, 11, 0x42599C828A2670EDull},
                      SScriptedCase{"MixedShiftedErrors", Mixed, 3, 207, 11, 0x8ED298B3F705828Dull},
                      SScriptedCase{"Example", Example, 0, 94, 0, 0xE25B6D60CB2042D6ull},
                      SScriptedCase{"FullSpeed", FullSpeed, 0, 6791, 0, 0xB693DF237DDB2C1Full},
                      SScriptedCase{"FullSpeedSampled", FullSpeed, 2, 6791, 0, 0x88B21C1754A98142ull},
                      SScriptedCase{"Hub", Hub, 0, 6069, 0, 0xF89E1525CBE837B9ull}, SScriptedCase{"HubSampled", Hub, 1, 6069, 0, 0x40BFE3CA1587AA2Aull},
                      SScriptedCase{"Traffic", Traffic, 0, 566, 0, 0xC417A54CA904F8A5ull}),
    [](const ::testing::TestParamInfo<SScriptedCase>& info) { return std::string(info.param.name); });

// Damaged memories of random records on both ports, with random error words.
TEST(DecodedItemDigestsOfDamagedMemories, EveryItemDecodesAsBefore)
{
    struct SCase
    {
        unsigned seed;
        bool sampled;
        DWORD items1;
        DWORD items2;
        ULONGLONG digest;
    };
    const SCase cases[] = {{1, false, 2200, 423, 0x3F059D126499412Aull},
                           {2, true, 1344, 386, 0x2DE6DE2FCDC3B2ACull},
                           {3, false, 1579, 307, 0x706A2320949E3ABFull}};
    for (const SCase& c : cases) {
        std::mt19937_64 random(c.seed);
        CSamplingRam port1;
        CSamplingRam port2;
        CProtocolErrorRam errors;
        FillWords(port1, RandomRecords(random, 20000));
        FillWords(port2, RandomRecords(random, 9000));
        std::vector<DWORD> words(19000);
        for (DWORD& w : words)
            w = random() % 4 == 0 ? static_cast<DWORD>(random()) : 0;
        FillWords(errors, words);
        port1.SetBaseRecord(static_cast<DWORD>(random() % 3));
        port1.SetTriggerRecord(static_cast<int>(random() % 20000));
        port2.SetTriggerRecord(-1);
        SCaptureParameters params;
        params.m_nSamplingFlag = c.sampled ? 1 : 0;
        params.m_nSamplingClock = c.sampled ? 6000000 : 0;
        params.m_fVBusVoltage = 4.9f;
        CRawRecordDecoder decoder;
        decoder.AttachStored(&params, &errors, &port1, &port2);
        ASSERT_EQ(decoder.BuildIndexes(1, TRUE), 1);
        const std::string what = "seed " + std::to_string(c.seed);
        const SDecoded got = DecodeAll(decoder, what);
        EXPECT_EQ(got.items1, c.items1) << what;
        EXPECT_EQ(got.items2, c.items2) << what;
        EXPECT_EQ(got.digest, c.digest) << what << std::hex << ": 0x" << got.digest;
    }
}

// The program's example trace, page by page, read back from its file as an
// open reads it.
TEST(DecodedItemDigestsOfTheExampleTrace, EveryItemDecodesAsBefore)
{
    const ULONGLONG kDigests[] = {0xEDD55A5EBDE47CF8ull, 0x961E63986E94552Aull, 0x61535F2C6C828466ull,
                                  0x8D588761E6760797ull, 0x94192EA73E343479ull, 0x33D048C55472E369ull,
                                  0x87192426A70671D8ull};
    testsupport::WithExampleTraceStore([&](CTraceStore& store) {
        ASSERT_NE(store.GetSampleFile(), nullptr);
        std::vector<ULONGLONG> got;
        for (int p = 0; p < store.GetPageCount(); ++p) {
            CTraceStore::SPageImages images;
            CSamplingRam* port1 = nullptr;
            CProtocolErrorRam* errors = nullptr;
            CTraceStore::ReadPageMemories(*store.GetSampleFile(), *store.GetPage(p), 0, images, port1, errors);
            ASSERT_NE(port1, nullptr);
            CRawRecordDecoder decoder;
            decoder.AttachStored(nullptr, errors, port1, nullptr);
            ASSERT_EQ(decoder.BuildIndexes(1, TRUE), 1);
            const SDecoded decoded = DecodeAll(decoder, "example page " + std::to_string(p));
            EXPECT_GT(decoded.items1, 0u);
            got.push_back(decoded.digest);
        }
        std::string text;
        for (ULONGLONG d : got) {
            char hex[24];
            std::snprintf(hex, sizeof hex, "0x%016llX, ", static_cast<unsigned long long>(d));
            text += hex;
        }
        EXPECT_EQ(got, std::vector<ULONGLONG>(std::begin(kDigests), std::end(kDigests))) << text;
    });
}

} // namespace
