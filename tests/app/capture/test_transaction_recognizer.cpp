// The transaction recognizer: PID sequences of every kind of transaction
// (plain, low speed through a hub, start and complete splits), runs of bus
// events and SOFs, both ports merged by time, and data marking.
#include "app/capture/CaptureBoard.h"
#include "app/capture/CaptureParameters.h"
#include "app/capture/TransactionRecognizer.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/AnalPrjSettings.h"
#include "GroupingCheck.h"

#include <gtest/gtest.h>

using namespace capture_test;

namespace {

// Writes the packets of one declared transaction.
template <typename Write>
void Declare(CCaptureBuilder& b, int type, Write&& write)
{
    b.BeginTransaction(type);
    write();
    b.EndTransaction();
}

struct Case
{
    const char* what;
    CScriptedCapture::Script script;
};

// Every transaction as scripted: rebuilt from the capture, and handed the
// packets the table's walk kept (the first time; a second time rebuilds it).
void ExpectRecognizedAsScripted(const Case& c)
{
    SCOPED_TRACE(c.what);
    CScriptedCapture capture(c.script);
    ASSERT_TRUE(capture.IsInstalled());
    for (const BOOL keep : {FALSE, TRUE}) {
        SCOPED_TRACE(keep ? "kept packets, then rebuilt" : "rebuilt");
        CTransactionRecognizer r;
        r.SetKeepPackets(keep);
        ASSERT_EQ(capture.Recognize(r), 1);
        ExpectTransactions(capture.script, MakeExpectedTree(capture.script), r);
        if (keep)
            ExpectTransactions(capture.script, MakeExpectedTree(capture.script), r);
    }
}

constexpr int kFs = kFull;
constexpr int kLs = kLow;
constexpr int kHs = kHigh;
constexpr BYTE kErr = kPre;  // ERR shares its PID with PRE

TEST(TransactionRecognizer, PlainTransactionsByTheirPids)
{
    const Case cases[] = {
        {"SETUP, DATA0 and ACK",
         [](CCaptureBuilder& b) {
             Declare(b, 4, [&] { b.Transaction(kSetup, 1, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kFs); });
         }},
        {"OUT answered by NAK",
         [](CCaptureBuilder& b) { Declare(b, 1, [&] { b.Transaction(kOut, 2, 1, kData1, {1, 2, 3}, kNak, kFs); }); }},
        {"IN with data and the host's ACK",
         [](CCaptureBuilder& b) { Declare(b, 0, [&] { b.Transaction(kIn, 2, 1, kData1, {1, 2, 3}, kAck, kHs); }); }},
        {"IN answered by STALL",
         [](CCaptureBuilder& b) { Declare(b, 0, [&] { b.Transaction(kIn, 2, 1, kStall, kFs); }); }},
        {"IN without an answer",
         [](CCaptureBuilder& b) {
             Declare(b, 0, [&] { b.Token(kIn, 2, 1, kFs); });
             b.Sof(5, kFs);
         }},
        {"a bus event after a token is not taken into the transaction",
         [](CCaptureBuilder& b) {
             Declare(b, 4, [&] { b.Token(kSetup, 1, 0, kFs); });
             b.Event(kKindReset, 0, kFs, 6000);
             b.Sof(5, kFs);
         }},
        {"a bus event after the data",
         [](CCaptureBuilder& b) {
             Declare(b, 1, [&] { b.Transaction(kOut, 1, 2, kData0, {9}, kNoPid, kFs); });
             b.Event(kKindKeepAlive, 0, kLs, 100);
             b.Sof(5, kFs);
         }},
        {"PING with and without a handshake",
         [](CCaptureBuilder& b) {
             Declare(b, 5, [&] { b.Transaction(kPing, 3, 2, kNyet, kHs); });
             Declare(b, 5, [&] { b.Token(kPing, 3, 2, kHs); });
             b.Sof(5, kHs);
         }},
        {"data and handshakes without a token stand alone",
         [](CCaptureBuilder& b) {
             b.Data(kData0, {1}, kFs);
             b.Handshake(kAck, kFs);
             b.Handshake(kNak, kFs);
         }},
        {"one hundred SOFs make a run, the next stands alone",
         [](CCaptureBuilder& b) {
             Declare(b, 29, [&] {
                 for (int i = 0; i < 100; ++i)
                     b.Sof(i, kHs);
             });
             b.Sof(100, kHs);
             Declare(b, 0, [&] { b.Token(kIn, 1, 1, kHs); });
         }},
        {"one hundred keep-alives make a run, the next stands alone",
         [](CCaptureBuilder& b) {
             Declare(b, 30, [&] {
                 for (int i = 0; i < 100; ++i)
                     b.Event(kKindKeepAlive, 0, kLs, 100);
             });
             b.Event(kKindKeepAlive, 0, kLs, 100);
             b.Sof(1, kLs);
         }},
        {"a reset with the chirps after it",
         [](CCaptureBuilder& b) {
             Declare(b, 31, [&] {
                 b.Event(kKindReset, 0, kFs, 6000, false);
                 b.Event(kKindChirp, 1, kHs, 3000, false);
                 b.Event(kKindChirp, 2, kHs, 3000, false);
                 b.Event(kKindChirp, 4, kHs, 3000);
             });
             b.Sof(1, kHs);
         }},
        {"chirps on their own",
         [](CCaptureBuilder& b) {
             Declare(b, 31, [&] {
                 b.Event(kKindChirp, 1, kHs, 3000, false);
                 b.Event(kKindChirp, 2, kHs, 3000);
             });
         }},
        {"a suspend followed by a disconnect and a connect",
         [](CCaptureBuilder& b) {
             Declare(b, 28, [&] {
                 b.Event(kKindSuspend, 0, kFs, 3000);
                 b.Event(kKindDisconnect, 0, kFs, 3000);
                 b.Event(kKindConnect, 1, kFs, 3000);
             });
         }},
        {"a suspend followed by anything else stands alone",
         [](CCaptureBuilder& b) {
             b.Event(kKindSuspend, 0, kFs, 3000);
             b.Event(kKindConnect, 1, kFs, 3000);
             b.Event(kKindDisconnect, 0, kFs, 3000);
         }},
    };
    for (const Case& c : cases)
        ExpectRecognizedAsScripted(c);
}

// A low-speed transaction by its PIDs in order, declared as one of a type:
// tokens to device 6 (endpoint 0 for a SETUP, 1 otherwise), a data packet
// with the payload, PRE for the host's full-speed preamble; then an SOF
// where asked.
struct LowSpeedCase
{
    const char* what;
    int type;
    std::vector<BYTE> pids;
    std::vector<BYTE> payload;
    bool sofAfter;

    void Script(CCaptureBuilder& b) const
    {
        Declare(b, type, [&] {
            for (BYTE pid : pids) {
                if (pid == kPre)
                    b.Pre();
                else if (pid == kOut || pid == kIn || pid == kSetup)
                    b.Token(pid, 6, pid == kSetup ? 0 : 1, kLs);
                else if (pid == kData0 || pid == kData1)
                    b.Data(pid, payload, kLs);
                else
                    b.Handshake(pid, kLs);
            }
        });
        if (sofAfter)
            b.Sof(3, kFs);
    }
};

TEST(TransactionRecognizer, LowSpeedTrafficBehindAHub)
{
    // The host sends a full-speed PRE before each of its low-speed packets.
    const LowSpeedCase sequences[] = {
        {"OUT with data and handshake", 1, {kPre, kOut, kPre, kData0, kAck}, {1, 2}, false},
        {"SETUP answered at once", 4, {kPre, kSetup, kPre, kStall}, {}, false},
        {"IN answered by NAK", 0, {kPre, kIn, kNak}, {}, false},
        {"IN with data, the host's PRE and ACK", 0, {kPre, kIn, kData1, kPre, kAck}, {7}, false},
        {"IN answered by the host's PRE and handshake", 0, {kPre, kIn, kPre, kAck}, {}, false},
        {"IN with data but no PRE after it", 0, {kPre, kIn, kData1}, {7}, true},
        {"data without a handshake", 1, {kPre, kOut, kPre, kData0}, {1, 2}, true},
    };
    for (const LowSpeedCase& c : sequences)
        ExpectRecognizedAsScripted({c.what, [&c](CCaptureBuilder& b) { c.Script(b); }});

    const Case cases[] = {
        {"a PRE before a full-speed token stands alone",
         [](CCaptureBuilder& b) {
             b.Pre();
             Declare(b, 4, [&] { b.Transaction(kSetup, 6, 0, kData0, {0, 5, 6, 0, 0, 0, 0, 0}, kAck, kFs); });
         }},
        // A PRE the bus goes idle after, then no low-speed packet.
        {"a second PRE followed soon by something else is let go",
         [](CCaptureBuilder& b) {
             Declare(b, 1, [&] {
                 b.Pre();
                 b.Token(kOut, 6, 1, kLs);
             });
             b.Packet({kPre}, kFs);
             b.Sof(3, kFs);  // within 6 microseconds of the PRE
         }},
        {"a second PRE followed late by something else stays",
         [](CCaptureBuilder& b) {
             Declare(b, 1, [&] {
                 b.Pre();
                 b.Token(kOut, 6, 1, kLs);
                 b.Packet({kPre}, kFs);
             });
             b.Wait(1000);
             b.Sof(3, kFs);
         }},
    };
    for (const Case& c : cases)
        ExpectRecognizedAsScripted(c);
}

// A SPLIT to hub 1, port 2, then a high-speed token to device 7 with its
// data and handshake (kNoPid: none), declared as one transaction of a type;
// a SPLIT that stands alone is left out of it.
struct SplitCase
{
    enum EShape
    {
        kOneTransaction,
        kThenSof,          // an SOF follows
        kWholePayload,     // an isochronous OUT payload in one part (S 1, E 1)
        kSplitStandsAlone  // the token's transaction begins after the SPLIT
    };
    const char* what;
    int type;
    bool complete;
    int endpointType;  // 0 control, 1 isochronous, 2 bulk, 3 interrupt
    BYTE token;
    int endpoint;
    BYTE dataPid;
    std::vector<BYTE> payload;
    BYTE handshake;
    EShape shape;

    void Script(CCaptureBuilder& b) const
    {
        const int part = shape == kWholePayload ? 1 : 0;
        if (shape == kSplitStandsAlone)
            b.Split(1, complete, 2, part, part, endpointType);
        Declare(b, type, [&] {
            if (shape != kSplitStandsAlone)
                b.Split(1, complete, 2, part, part, endpointType);
            b.Transaction(token, 7, endpoint, dataPid, payload, handshake, kHs);
        });
        if (shape == kThenSof)
            b.Sof(1, kHs);
    }
};

TEST(TransactionRecognizer, StartAndCompleteSplitsByEndpointType)
{
    using S = SplitCase;
    const SplitCase cases[] = {
        {"bulk IN start split", 6, false, 2, kIn, 1, kNoPid, {}, kAck, S::kOneTransaction},
        {"control IN start split without an answer", 24, false, 0, kIn, 0, kNoPid, {}, kNoPid, S::kThenSof},
        {"bulk OUT start split", 7, false, 2, kOut, 2, kData0, {1, 2, 3}, kAck, S::kOneTransaction},
        {"control OUT start split answered at once", 26, false, 0, kOut, 0, kNoPid, {}, kNak, S::kOneTransaction},
        {"SETUP start split", 12, false, 0, kSetup, 0, kData0, {0x80, 6, 0, 1, 0, 0, 8, 0}, kAck,
         S::kOneTransaction},
        {"isochronous IN start split", 8, false, 1, kIn, 3, kNoPid, {}, kNoPid, S::kThenSof},
        {"isochronous OUT start split", 9, false, 1, kOut, 3, kData0, {1, 2, 3}, kNoPid, S::kWholePayload},
        {"interrupt IN start split", 10, false, 3, kIn, 1, kNoPid, {}, kNoPid, S::kOneTransaction},
        {"interrupt OUT start split", 11, false, 3, kOut, 2, kData1, {4}, kNoPid, S::kOneTransaction},
        {"an isochronous start split before a SETUP stands alone", 4, false, 1, kSetup, 0, kData0,
         {0, 9, 1, 0, 0, 0, 0, 0}, kAck, S::kSplitStandsAlone},
        {"bulk IN complete split answered NYET", 13, true, 2, kIn, 1, kNoPid, {}, kNyet, S::kOneTransaction},
        {"control IN complete split with data", 25, true, 0, kIn, 0, kData1, {0x12, 1}, kNoPid, S::kOneTransaction},
        {"bulk OUT complete split", 14, true, 2, kOut, 2, kNoPid, {}, kAck, S::kOneTransaction},
        {"control OUT complete split stalled", 27, true, 0, kOut, 0, kNoPid, {}, kStall, S::kOneTransaction},
        {"SETUP complete split", 19, true, 0, kSetup, 0, kNoPid, {}, kAck, S::kOneTransaction},
        {"isochronous IN complete split with MDATA", 15, true, 1, kIn, 3, kMData, {1, 2}, kNoPid, S::kOneTransaction},
        {"isochronous IN complete split answered ERR", 15, true, 1, kIn, 3, kNoPid, {}, kErr, S::kOneTransaction},
        {"an isochronous complete split with an OUT token stands alone", 1, true, 1, kOut, 3, kData0, {1}, kNoPid,
         S::kSplitStandsAlone},
        {"interrupt IN complete split answered ERR", 17, true, 3, kIn, 1, kNoPid, {}, kErr, S::kOneTransaction},
        {"interrupt OUT complete split", 18, true, 3, kOut, 2, kNoPid, {}, kNyet, S::kOneTransaction},
    };
    for (const SplitCase& c : cases)
        ExpectRecognizedAsScripted({c.what, [&c](CCaptureBuilder& b) { c.Script(b); }});
}

TEST(TransactionRecognizer, BothPortsMergeByTimePortTwoFirstOnEqualTimes)
{
    CScriptedCapture capture([](CCaptureBuilder& b) {
        // Both ports start at the same tick with the same packet.
        b.SetPort(1);
        Declare(b, 0, [&] { b.Transaction(kIn, 1, 1, kNak, kHs); });
        b.Wait(100);
        Declare(b, 0, [&] { b.Transaction(kIn, 1, 1, kNak, kHs); });
        b.SetPort(2);
        Declare(b, 0, [&] { b.Transaction(kIn, 2, 1, kNak, kHs); });
    });
    ASSERT_EQ(capture.script.Items(1)[0].start, capture.script.Items(2)[0].start);
    CTransactionRecognizer r;
    ASSERT_EQ(capture.Recognize(r), 1);
    ExpectTransactions(capture.script, MakeExpectedTree(capture.script), r);
    CUSBTransaction t;
    ASSERT_EQ(r.GetTransaction(0, &t, 0), 1);
    EXPECT_EQ(t.GetPort(), 2);
    EXPECT_EQ(r.GetMergedNumber(0, 2), 0);
    EXPECT_EQ(r.GetMergedNumber(0, 1), 1);
    EXPECT_EQ(r.GetMergedNumber(1, 1), 2);
    EXPECT_EQ(r.GetMergedNumber(2, 1), -1);
}

TEST(TransactionRecognizer, AResumeTakesItsEndMarksAlongWithoutShowingThem)
{
    CScriptedCapture capture([](CCaptureBuilder& b) {
        b.Event(kKindResume, 0, kFs, 20 * 60000);
        b.Event(kKindTrailer, 0, kFs, 10);   // event code 5
        b.Event(kKindHighEnd, 0, kFs, 10);   // event code 13
        b.Event(kKindFullEnd, 0, kFs, 10);   // event code 1
        b.Sof(7, kFs);
    });
    CTransactionRecognizer r;
    ASSERT_EQ(capture.Recognize(r), 1);
    ASSERT_EQ(r.GetTransactionCount(1), 2u);
    CUSBTransaction t;
    ASSERT_EQ(r.GetTransaction(0, &t, 1), 1);
    ASSERT_EQ(t.GetPacketCount(), 1);
    EXPECT_EQ(t.GetPacketAt(0)->GetEventCode(), 4);
    const CTransactionRecognizer::SStep step = r.Recognize(0, nullptr, 1, TRUE);
    EXPECT_EQ(step.first, 0u);
    EXPECT_EQ(step.count, 4);
    ASSERT_EQ(r.GetTransaction(1, &t, 1), 1);
    EXPECT_EQ(t.GetPacketAt(0)->GetPid(), CUSBPacket::PidSof);
    // Past the items.
    EXPECT_EQ(r.Recognize(5, nullptr, 1, TRUE).count, -1);
}

// --- data marking ---------------------------------------------------------------------

// Address 5 endpoint 1 IN, OUT and SETUP transactions with data, and one
// IN of address 6.
void ScriptMarking(CCaptureBuilder& b)
{
    b.Transaction(kSetup, 5, 0, kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kAck, kFs);
    b.Transaction(kIn, 5, 1, kData1, {1}, kAck, kFs);
    b.Transaction(kOut, 5, 1, kData0, {2}, kAck, kFs);
    b.Transaction(kIn, 6, 1, kData1, {3}, kAck, kFs);
}

// Which of the four transactions got their data packet marked.
std::string Marked(CTransactionRecognizer& r)
{
    std::string marks;
    CUSBTransaction t;
    for (LONG n = 0; n < static_cast<LONG>(r.GetTransactionCount(1)); ++n) {
        r.GetTransaction(n, &t, 1);
        const CUSBPacket* data = t.GetPacketAt(1);
        marks += data && data->HasExtraMark() ? '1' : '0';
        // Only data packets are marked.
        EXPECT_FALSE(t.GetPacketAt(0)->HasExtraMark());
        EXPECT_FALSE(t.GetPacketAt(2)->HasExtraMark());
    }
    return marks;
}

TEST(TransactionRecognizer, DataMarkingByModeAndPatterns)
{
    struct MarkCase
    {
        DWORD enable;
        DWORD mode;
        const char* address;
        const char* endpoint;
        const char* marked;  // SETUP 5.0, IN 5.1, OUT 5.1, IN 6.1
    };
    const MarkCase cases[] = {
        {0, 1, "XX", "XXXX", "0000"},    {1, 1, "XX", "XXXX", "1111"},   {1, 0, "XX", "XXXX", "0010"},
        {1, 2, "XX", "XXXX", "0101"},    {1, 3, "XX", "XXXX", "1000"},   {1, 1, "05", "XXXX", "1110"},
        {1, 1, "0x", "xxx1", "0111"},    {1, 2, "X6", "0001", "0001"},   {1, 1, "5", "XXXX", "0000"},
        {1, 1, "XX", "XXX", "0000"},     {1, 4, "XX", "XXXX", "0000"},
    };
    CScriptedCapture capture(ScriptMarking);
    for (const MarkCase& c : cases) {
        SCaptureParameters params;
        params.m_nDataMarkEnable = c.enable;
        params.m_nDataMarkMode = c.mode;
        params.m_strAddressPattern = c.address;
        params.m_strEndpointPattern = c.endpoint;
        for (const BOOL keep : {FALSE, TRUE}) {
            CTransactionRecognizer r;
            r.SetKeepPackets(keep);
            ASSERT_EQ(capture.Recognize(r, &params), 1);
            EXPECT_EQ(Marked(r), c.marked) << "mode " << c.mode << " address " << c.address << " endpoint "
                                           << c.endpoint << (keep ? " kept" : "");
        }
    }
}

TEST(TransactionRecognizer, AFreshCaptureTakesTheMarkingFromTheAnalyzerHardware)
{
    CScriptedCapture capture(ScriptMarking);
    CAnalPrjSettings settings;
    auto recognize = [&](CTransactionRecognizer& r, const SCaptureBoard& board) {
        r.GetDecoder()->Attach(settings.GetCaptureSettings(), board, &capture.errors, &capture.port1, nullptr);
        ASSERT_EQ(r.GetDecoder()->BuildIndexes(1, TRUE), 1);
        r.Configure(settings.GetCaptureSettings(), board);
        ASSERT_EQ(r.BuildTable(), 1);
    };
    {
        // Without hardware: no marking.
        CTransactionRecognizer r;
        recognize(r, SCaptureBoard{});
        EXPECT_EQ(r.GetDataMarkEnable(), 0u);
        EXPECT_EQ(Marked(r), "0000");
    }
    CAnalyzerHardware hw;
    hw.SetSimulationMode(TRUE);
    hw.m_nDataMarkEnable = 1;
    hw.m_nDataMarkMode = 2;
    hw.m_strDataMarkAddress = "05";
    hw.m_strDataMarkEndpoint = "XXXX";
    CTransactionRecognizer r;
    recognize(r, SCaptureBoard{&hw, FALSE});
    EXPECT_EQ(r.GetDataMarkMode(), 2u);
    EXPECT_EQ(Marked(r), "0100");
}

TEST(TransactionRecognizer, PatternMatching)
{
    EXPECT_TRUE(CTransactionRecognizer::PatternMatches("05", "05"));
    EXPECT_TRUE(CTransactionRecognizer::PatternMatches("05", "x5"));
    EXPECT_FALSE(CTransactionRecognizer::PatternMatches("X5", "07"));
    EXPECT_TRUE(CTransactionRecognizer::PatternMatches("x5", "05"));
    EXPECT_FALSE(CTransactionRecognizer::PatternMatches("005", "05"));
    EXPECT_TRUE(CTransactionRecognizer::PatternMatches("", ""));
}

} // namespace
