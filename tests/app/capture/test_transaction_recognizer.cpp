// The transaction recognizer: PID sequences of every kind of transaction
// (plain, low speed through a hub, start and complete splits), runs of bus
// events and SOFs, both ports merged by time, and data marking.
#include "app/capture/CaptureParameters.h"
#include "app/capture/TransactionRecognizer.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/shell/OstrelvaApp.h"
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

void ExpectRecognizedAsScripted(const Case& c)
{
    SCOPED_TRACE(c.what);
    CScriptedCapture capture(c.script);
    ASSERT_TRUE(capture.IsInstalled());
    CTransactionRecognizer r;
    ASSERT_EQ(capture.Recognize(r), 1);
    ExpectTransactions(capture.script, MakeExpectedTree(capture.script), r);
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
             Declare(b, 4, [&] {
                 b.Token(kSetup, 1, 0, kFs);
                 b.Data(kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kFs);
                 b.Handshake(kAck, kFs);
             });
         }},
        {"OUT answered by NAK",
         [](CCaptureBuilder& b) {
             Declare(b, 1, [&] {
                 b.Token(kOut, 2, 1, kFs);
                 b.Data(kData1, {1, 2, 3}, kFs);
                 b.Handshake(kNak, kFs);
             });
         }},
        {"IN with data and the host's ACK",
         [](CCaptureBuilder& b) {
             Declare(b, 0, [&] {
                 b.Token(kIn, 2, 1, kHs);
                 b.Data(kData1, {1, 2, 3}, kHs);
                 b.Handshake(kAck, kHs);
             });
         }},
        {"IN answered by STALL",
         [](CCaptureBuilder& b) {
             Declare(b, 0, [&] {
                 b.Token(kIn, 2, 1, kFs);
                 b.Handshake(kStall, kFs);
             });
         }},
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
             Declare(b, 1, [&] {
                 b.Token(kOut, 1, 2, kFs);
                 b.Data(kData0, {9}, kFs);
             });
             b.Event(kKindKeepAlive, 0, kLs, 100);
             b.Sof(5, kFs);
         }},
        {"PING with and without a handshake",
         [](CCaptureBuilder& b) {
             Declare(b, 5, [&] {
                 b.Token(kPing, 3, 2, kHs);
                 b.Handshake(kNyet, kHs);
             });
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

TEST(TransactionRecognizer, LowSpeedTrafficBehindAHub)
{
    // The host sends a full-speed PRE before each of its low-speed packets.
    const Case cases[] = {
        {"OUT with data and handshake",
         [](CCaptureBuilder& b) {
             Declare(b, 1, [&] {
                 b.Pre();
                 b.Token(kOut, 6, 1, kLs);
                 b.Pre();
                 b.Data(kData0, {1, 2}, kLs);
                 b.Handshake(kAck, kLs);
             });
         }},
        {"SETUP answered at once",
         [](CCaptureBuilder& b) {
             Declare(b, 4, [&] {
                 b.Pre();
                 b.Token(kSetup, 6, 0, kLs);
                 b.Pre();
                 b.Handshake(kStall, kLs);
             });
         }},
        {"IN answered by NAK",
         [](CCaptureBuilder& b) {
             Declare(b, 0, [&] {
                 b.Pre();
                 b.Token(kIn, 6, 1, kLs);
                 b.Handshake(kNak, kLs);
             });
         }},
        {"IN with data, the host's PRE and ACK",
         [](CCaptureBuilder& b) {
             Declare(b, 0, [&] {
                 b.Pre();
                 b.Token(kIn, 6, 1, kLs);
                 b.Data(kData1, {7}, kLs);
                 b.Pre();
                 b.Handshake(kAck, kLs);
             });
         }},
        {"IN answered by the host's PRE and handshake",
         [](CCaptureBuilder& b) {
             Declare(b, 0, [&] {
                 b.Pre();
                 b.Token(kIn, 6, 1, kLs);
                 b.Pre();
                 b.Handshake(kAck, kLs);
             });
         }},
        {"IN with data but no PRE after it",
         [](CCaptureBuilder& b) {
             Declare(b, 0, [&] {
                 b.Pre();
                 b.Token(kIn, 6, 1, kLs);
                 b.Data(kData1, {7}, kLs);
             });
             b.Sof(3, kFs);
         }},
        {"a PRE before a full-speed token stands alone",
         [](CCaptureBuilder& b) {
             b.Pre();
             Declare(b, 4, [&] {
                 b.Token(kSetup, 6, 0, kFs);
                 b.Data(kData0, {0, 5, 6, 0, 0, 0, 0, 0}, kFs);
                 b.Handshake(kAck, kFs);
             });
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
        {"data without a handshake",
         [](CCaptureBuilder& b) {
             Declare(b, 1, [&] {
                 b.Pre();
                 b.Token(kOut, 6, 1, kLs);
                 b.Pre();
                 b.Data(kData0, {1, 2}, kLs);
             });
             b.Sof(3, kFs);
         }},
    };
    for (const Case& c : cases)
        ExpectRecognizedAsScripted(c);
}

TEST(TransactionRecognizer, StartAndCompleteSplitsByEndpointType)
{
    // Hub 1, port 2; endpoint types 0 control, 1 isochronous, 2 bulk, 3
    // interrupt.
    auto split = [](CCaptureBuilder& b, bool complete, int et, int s = 0, int e = 0) {
        b.Split(1, complete, 2, s, e, et);
    };
    const Case cases[] = {
        {"bulk IN start split",
         [&](CCaptureBuilder& b) {
             Declare(b, 6, [&] {
                 split(b, false, 2);
                 b.Token(kIn, 7, 1, kHs);
                 b.Handshake(kAck, kHs);
             });
         }},
        {"control IN start split without an answer",
         [&](CCaptureBuilder& b) {
             Declare(b, 24, [&] {
                 split(b, false, 0);
                 b.Token(kIn, 7, 0, kHs);
             });
             b.Sof(1, kHs);
         }},
        {"bulk OUT start split",
         [&](CCaptureBuilder& b) {
             Declare(b, 7, [&] {
                 split(b, false, 2);
                 b.Token(kOut, 7, 2, kHs);
                 b.Data(kData0, {1, 2, 3}, kHs);
                 b.Handshake(kAck, kHs);
             });
         }},
        {"control OUT start split answered at once",
         [&](CCaptureBuilder& b) {
             Declare(b, 26, [&] {
                 split(b, false, 0);
                 b.Token(kOut, 7, 0, kHs);
                 b.Handshake(kNak, kHs);
             });
         }},
        {"SETUP start split",
         [&](CCaptureBuilder& b) {
             Declare(b, 12, [&] {
                 split(b, false, 0);
                 b.Token(kSetup, 7, 0, kHs);
                 b.Data(kData0, {0x80, 6, 0, 1, 0, 0, 8, 0}, kHs);
                 b.Handshake(kAck, kHs);
             });
         }},
        {"isochronous IN start split",
         [&](CCaptureBuilder& b) {
             Declare(b, 8, [&] {
                 split(b, false, 1);
                 b.Token(kIn, 7, 3, kHs);
             });
             b.Sof(1, kHs);
         }},
        {"isochronous OUT start split",
         [&](CCaptureBuilder& b) {
             Declare(b, 9, [&] {
                 split(b, false, 1, 1, 1);
                 b.Token(kOut, 7, 3, kHs);
                 b.Data(kData0, {1, 2, 3}, kHs);
             });
         }},
        {"interrupt IN start split",
         [&](CCaptureBuilder& b) {
             Declare(b, 10, [&] {
                 split(b, false, 3);
                 b.Token(kIn, 7, 1, kHs);
             });
         }},
        {"interrupt OUT start split",
         [&](CCaptureBuilder& b) {
             Declare(b, 11, [&] {
                 split(b, false, 3);
                 b.Token(kOut, 7, 2, kHs);
                 b.Data(kData1, {4}, kHs);
             });
         }},
        {"an isochronous start split before a SETUP stands alone",
         [&](CCaptureBuilder& b) {
             split(b, false, 1);
             Declare(b, 4, [&] {
                 b.Token(kSetup, 7, 0, kHs);
                 b.Data(kData0, {0, 9, 1, 0, 0, 0, 0, 0}, kHs);
                 b.Handshake(kAck, kHs);
             });
         }},
        {"bulk IN complete split answered NYET",
         [&](CCaptureBuilder& b) {
             Declare(b, 13, [&] {
                 split(b, true, 2);
                 b.Token(kIn, 7, 1, kHs);
                 b.Handshake(kNyet, kHs);
             });
         }},
        {"control IN complete split with data",
         [&](CCaptureBuilder& b) {
             Declare(b, 25, [&] {
                 split(b, true, 0);
                 b.Token(kIn, 7, 0, kHs);
                 b.Data(kData1, {0x12, 1}, kHs);
             });
         }},
        {"bulk OUT complete split",
         [&](CCaptureBuilder& b) {
             Declare(b, 14, [&] {
                 split(b, true, 2);
                 b.Token(kOut, 7, 2, kHs);
                 b.Handshake(kAck, kHs);
             });
         }},
        {"control OUT complete split stalled",
         [&](CCaptureBuilder& b) {
             Declare(b, 27, [&] {
                 split(b, true, 0);
                 b.Token(kOut, 7, 0, kHs);
                 b.Handshake(kStall, kHs);
             });
         }},
        {"SETUP complete split",
         [&](CCaptureBuilder& b) {
             Declare(b, 19, [&] {
                 split(b, true, 0);
                 b.Token(kSetup, 7, 0, kHs);
                 b.Handshake(kAck, kHs);
             });
         }},
        {"isochronous IN complete split with MDATA",
         [&](CCaptureBuilder& b) {
             Declare(b, 15, [&] {
                 split(b, true, 1);
                 b.Token(kIn, 7, 3, kHs);
                 b.Data(kMData, {1, 2}, kHs);
             });
         }},
        {"isochronous IN complete split answered ERR",
         [&](CCaptureBuilder& b) {
             Declare(b, 15, [&] {
                 split(b, true, 1);
                 b.Token(kIn, 7, 3, kHs);
                 b.Handshake(kErr, kHs);
             });
         }},
        {"an isochronous complete split with an OUT token stands alone",
         [&](CCaptureBuilder& b) {
             split(b, true, 1);
             Declare(b, 1, [&] {
                 b.Token(kOut, 7, 3, kHs);
                 b.Data(kData0, {1}, kHs);
             });
         }},
        {"interrupt IN complete split answered ERR",
         [&](CCaptureBuilder& b) {
             Declare(b, 17, [&] {
                 split(b, true, 3);
                 b.Token(kIn, 7, 1, kHs);
                 b.Handshake(kErr, kHs);
             });
         }},
        {"interrupt OUT complete split",
         [&](CCaptureBuilder& b) {
             Declare(b, 18, [&] {
                 split(b, true, 3);
                 b.Token(kOut, 7, 2, kHs);
                 b.Handshake(kNyet, kHs);
             });
         }},
    };
    for (const Case& c : cases)
        ExpectRecognizedAsScripted(c);
}

TEST(TransactionRecognizer, BothPortsMergeByTimePortTwoFirstOnEqualTimes)
{
    CScriptedCapture capture([](CCaptureBuilder& b) {
        // Both ports start at the same tick with the same packet.
        b.SetPort(1);
        Declare(b, 0, [&] {
            b.Token(kIn, 1, 1, kHs);
            b.Handshake(kNak, kHs);
        });
        b.Wait(100);
        Declare(b, 0, [&] {
            b.Token(kIn, 1, 1, kHs);
            b.Handshake(kNak, kHs);
        });
        b.SetPort(2);
        Declare(b, 0, [&] {
            b.Token(kIn, 2, 1, kHs);
            b.Handshake(kNak, kHs);
        });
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
    b.Token(kSetup, 5, 0, kFs);
    b.Data(kData0, {0x80, 6, 0, 1, 0, 0, 18, 0}, kFs);
    b.Handshake(kAck, kFs);
    b.Token(kIn, 5, 1, kFs);
    b.Data(kData1, {1}, kFs);
    b.Handshake(kAck, kFs);
    b.Token(kOut, 5, 1, kFs);
    b.Data(kData0, {2}, kFs);
    b.Handshake(kAck, kFs);
    b.Token(kIn, 6, 1, kFs);
    b.Data(kData1, {3}, kFs);
    b.Handshake(kAck, kFs);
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
        CTransactionRecognizer r;
        ASSERT_EQ(capture.Recognize(r, &params), 1);
        EXPECT_EQ(Marked(r), c.marked) << "mode " << c.mode << " address " << c.address << " endpoint "
                                       << c.endpoint;
    }
}

TEST(TransactionRecognizer, AFreshCaptureTakesTheMarkingFromTheAnalyzerHardware)
{
    CScriptedCapture capture(ScriptMarking);
    CAnalPrjSettings settings;
    auto recognize = [&](CTransactionRecognizer& r) {
        r.GetDecoder()->Attach(&settings, &capture.errors, &capture.port1, nullptr);
        ASSERT_EQ(r.GetDecoder()->BuildIndexes(1, TRUE), 1);
        r.Configure(&settings);
        ASSERT_EQ(r.BuildTable(), 1);
    };
    {
        // Without an application: no marking.
        CTransactionRecognizer r;
        recognize(r);
        EXPECT_EQ(r.GetDataMarkEnable(), 0u);
        EXPECT_EQ(Marked(r), "0000");
    }
    COstrelvaApp app;
    CAnalyzerHardware& hw = app.GetAnalyzerHardware();
    hw.SetSimulationMode(TRUE);
    hw.m_nDataMarkEnable = 1;
    hw.m_nDataMarkMode = 2;
    hw.m_strDataMarkAddress = "05";
    hw.m_strDataMarkEndpoint = "XXXX";
    CTransactionRecognizer r;
    recognize(r);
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
