// The page memory decoder: item words, runs, split and transfer groups and
// the filter tests, over captures written by the test capture builder.
#include "app/capture/PageMemoryDecoder.h"
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TracePage.h"
#include "app/hardware/MemoryImages.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/CaptureBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace capture_test;

namespace {

using Script = std::function<void(CCaptureBuilder&)>;

// A page over the port-1 records of a scripted capture, built.
struct SBuiltPage
{
    // The page is handed the address of this memory, so it is declared first: members are
    // destroyed in reverse order, and the memory outlives the page.
    CSamplingRam ram;
    CTracePage page;
};

// Returned on the heap because the page has been given the address of the ram beside it; copying
// or moving the pair would leave that address pointing at the old object.
std::unique_ptr<SBuiltPage> BuildPage(const Script& script)
{
    CCaptureBuilder b;
    script(b);
    // Scripts in these tests leave Finish to this function, so that it runs once, after the last
    // record and before Install puts the records of port 1 into the memory.
    b.Finish();
    auto p = std::make_unique<SBuiltPage>();
    // A failed install is recorded without stopping the test, so the page is still built and later
    // expectations may fail as a consequence.
    EXPECT_TRUE(b.Install(p->ram, 1));
    p->page.SetPort1Memory(&p->ram);
    p->page.Build();
    return p;
}

// A word as a short text: "ev<kind>", "pk<pid>", "run<type>x<count>", or
// "tr<type> <address>.<endpoint> hs<pid> n<packets>" with " len<payload>"
// when the payload length is present and " h2d" when bit 48 is set.
std::string Describe(ULONGLONG w)
{
    using D = CPageMemoryDecoder;
    // The type field is read before the class is known because its meaning depends on the class:
    // an event kind, a PID or a transaction type. An SOF packet gives "pk5", while type 5 in a
    // transaction word is a PING, "tr5".
    const int type = D::WordType(w);
    switch (D::WordClassOf(w)) {
    case D::ClassEvent:
        return "ev" + std::to_string(type);
    case D::ClassPacket:
        return "pk" + std::to_string(type);
    case D::ClassTransaction: {
        // Types from kTypeSofRun upwards are runs and not real transactions. Their payload length
        // field holds the number of joined records, so 100 SOFs read "run29x100" and address,
        // endpoint and handshake are left out.
        if (type >= D::kTypeSofRun)
            return "run" + std::to_string(type) + "x" + std::to_string(D::WordPayloadLength(w));
        std::string s = "tr" + std::to_string(type) + " " + std::to_string(D::WordAddress(w)) + "." +
                        std::to_string(D::WordEndpoint(w)) + " hs" + std::to_string(D::WordHandshake(w)) + " n" +
                        std::to_string(D::WordPacketCount(w));
        // Presence is tested apart from the length, so an empty data packet shows as " len0" and a
        // transaction without data shows no length at all.
        if (D::WordHasPayload(w))
            s += " len" + std::to_string(D::WordPayloadLength(w));
        // By the words expected below, the bit follows the first payload byte and not the token:
        // an IN split carrying 1, 2 has it, an IN whose data starts with 0x80 does not. An empty
        // payload leaves it clear.
        if (D::WordHostToDevice(w))
            s += " h2d";
        return s;
    }
    default:
        return "class" + std::to_string(D::WordClassOf(w));
    }
}

std::vector<std::string> Words(const CTracePage& page)
{
    std::vector<std::string> out;
    for (int n = 0; n < page.GetItemWordCount(); ++n) {
        ULONGLONG w = 0;
        // The returned class is not needed here, since n stays below the word count and Describe
        // takes the class from the word itself.
        page.GetItemWord(n, w);
        out.push_back(Describe(w));
    }
    return out;
}

// A script and the words its page must hold.
struct WordsCase
{
    // Printed when the case fails, to tell which row of a table went wrong.
    const char* what;
    Script script;
    std::vector<std::string> words;
};

// Every case gets a capture and page of its own, so no open run or transaction carries over from
// one row to the next. A mismatch does not stop the later rows.
void ExpectWords(std::span<const WordsCase> cases)
{
    for (const WordsCase& c : cases) {
        auto p = BuildPage(c.script);
        EXPECT_EQ(Words(p->page), c.words) << c.what;
    }
}

// Frame numbers go up by one without wrapping at 2048, so a caller that needs the wrap has to
// compute the numbers itself.
void Sofs(CCaptureBuilder& b, int count, int firstFrame = 0, int speed = kFull)
{
    for (int i = 0; i < count; ++i)
        b.Sof(firstFrame + i, speed);
}

// These are eight-byte SETUP payloads. The top bit of the first byte gives the direction of the
// transfer, clear for 0x00 and 0x21 and set for 0x80, and the last two bytes give the length of
// the data stage, low byte first: 0, 18 and 2.
const std::vector<BYTE> kSetConfiguration = {0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::vector<BYTE> kGetDescriptor = {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};
const std::vector<BYTE> kClassWrite = {0x21, 0x09, 0x00, 0x02, 0x00, 0x00, 0x02, 0x00};

// SOF and keep-alive runs are cut at 100 records and chirp runs at 2000, and what is left starts a
// new word: 250 SOFs give 100, 100 and 50. A run of one is not written as a run but as its plain
// packet or event word.
TEST(PageMemoryDecoder, RunsOfSofsKeepAlivesAndChirpsCollapseIntoRunWords)
{
    const WordsCase cases[] = {
        {"250 SOFs", [](CCaptureBuilder& b) { Sofs(b, 250); }, {"run29x100", "run29x100", "run29x50"}},
        {"one SOF", [](CCaptureBuilder& b) { Sofs(b, 1); }, {"pk5"}},
        {"a keep-alive, then an SOF",
         [](CCaptureBuilder& b) {
             // Keep-alives and SOFs do not share a run, so one of each gives two plain words.
             b.Event(kKindKeepAlive, 0, kLow, 60);
             Sofs(b, 1);
         },
         {"ev12", "pk5"}},
        {"150 keep-alives",
         [](CCaptureBuilder& b) {
             for (int i = 0; i < 150; ++i)
                 b.Event(kKindKeepAlive, 0, kLow, 60);
         },
         {"run30x100", "run30x50"}},
        {"a reset with three chirps",
         [](CCaptureBuilder& b) {
             // The reset is counted in the run of the chirps that follow it: one reset and three
             // chirps make a count of 4.
             b.Event(kKindReset, 0, kFull, 600, false);
             for (int i = 0; i < 3; ++i)
                 b.Event(kKindChirp, 1 + (i & 1), kHigh, 60, false);
         },
         {"run31x4"}},
        {"2001 chirps",
         [](CCaptureBuilder& b) {
             // One more than a run word takes. The chirp left over has nothing to join and comes
             // out as the event word "ev7".
             for (int i = 0; i < 2001; ++i)
                 b.Event(kKindChirp, 1, kHigh, 60, false);
         },
         {"run31x2000", "ev7"}},
        {"a reset alone, then a disconnect",
         [](CCaptureBuilder& b) {
             // Without a chirp after it the reset stays an event word, and the disconnect does not
             // join it.
             b.Event(kKindReset, 0, kFull, 600);
             b.Event(kKindDisconnect, 0, kFull, 60);
         },
         {"ev6", "ev11"}},
        {"SOFs broken by a token",
         [](CCaptureBuilder& b) {
             Sofs(b, 3);
             // The token has to end the open run before its own word is written. The SOFs after it
             // start again from 1, giving runs of 3 and 2 instead of one of 5.
             b.Token(kOut, 2, 1, kFull);
             Sofs(b, 2);
         },
         {"run29x3", "tr1 2.1 hs0 n1", "run29x2"}},
    };
    ExpectWords(cases);
}

// These counters go by records and not by words, so collapsing SOFs into runs must not change
// them.
TEST(PageMemoryDecoder, TheWalkCountsPacketsAndEventRecordsAndWidensTheFrameRange)
{
    auto p = BuildPage([](CCaptureBuilder& b) {
        Sofs(b, 250, 10);
        b.Event(kKindKeepAlive, 0, kLow, 60);
        b.Event(kKindReset, 0, kFull, 600, false);
        b.Event(kKindChirp, 1, kHigh, 60);
        b.Transaction(kIn, 1, 1, kNak, kFull);
    });
    // 250 SOFs plus the IN token and its NAK.
    EXPECT_EQ(p->page.m_dwWalkPackets, 252);
    // The keep-alive, the reset and the chirp. A reset and its chirp may share a run word, but
    // they remain two records in this count.
    EXPECT_EQ(p->page.m_dwWalkEvents, 3);
    EXPECT_EQ(p->page.GetSummary().GetLowestFrame(), 10);
    // Frames start at 10 and there are 250 of them, so the last is 10 + 249 = 259.
    EXPECT_EQ(p->page.GetSummary().GetHighestFrame(), 259);
    // The decoder's own tally has to agree with the number of words the page can be asked for.
    EXPECT_EQ(p->page.GetDecoder().GetWordsWritten(), p->page.GetItemWordCount());
}

TEST(PageMemoryDecoder, APageOfMoreThan65535PacketsOverTheFrameNumberWrap)
{
    // More than 2.048 s of frames, so the 11-bit frame number wraps round,
    // then handshakes: more packets than 16 bits count.
    constexpr int kFrames = 2100;
    constexpr int kHandshakes = 68000;
    auto p = BuildPage([](CCaptureBuilder& b) {
        SPacketOptions tight;
        tight.idleAfter = false;
        // Numbers begin at 2000, reach 2047 after 48 frames, go on from 0 and end at 3. With 2100
        // frames over 2048 numbers, the range met is the full one.
        for (int i = 0; i < kFrames; ++i)
            b.Sof((2000 + i) % 2048, kFull, tight);
        for (int i = 0; i < kHandshakes; ++i)
            b.Handshake(kNak, kFull, tight);
        b.Event(kKindReset, 0, kFull, 600);
    });
    // In memory the count is kept whole: 2100 + 68000 = 70100, which is beyond 65535.
    EXPECT_EQ(p->page.m_dwWalkPackets, static_cast<DWORD>(kFrames + kHandshakes));
    EXPECT_EQ(p->page.m_dwWalkEvents, 1u);
    // Lowest and highest frame numbers met: every number occurs.
    EXPECT_EQ(p->page.GetSummary().GetLowestFrame(), 0);
    EXPECT_EQ(p->page.GetSummary().GetHighestFrame(), 2047);
    // The page record's 16-bit field holds the largest value it can.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        p->page.Serialize(ar);
        // The archive buffers what it is given, so it is closed before the file is read back.
        ar.Close();
    }
    // Writing left the file position at the end; loading has to start from the first byte.
    file.SeekToBegin();
    CTracePage back;
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    // The saved count stops at 65535. Cutting 70100 down to its low 16 bits would have given 4564,
    // a believable but wrong number.
    EXPECT_EQ(back.m_dwWalkPackets, 0xFFFFu);
    EXPECT_EQ(back.m_dwWalkEvents, 1u);
}

// In the expected words, n counts all packets of the transaction, SPLIT and PRE included, and hs
// is the handshake PID: 2 for ACK, 10 for NAK, 0 when none is recorded. A packet that fits no
// transaction becomes a "pk" word of its own.
TEST(PageMemoryDecoder, PidSequencesBecomeTransactionWords)
{
    const WordsCase cases[] = {
        {"SETUP, DATA0, ACK",
         [](CCaptureBuilder& b) {
             b.Transaction(kSetup, 3, 0, kData0, kSetConfiguration, kAck, kFull);
         },
         {"tr4 3.0 hs2 n3 len8 h2d"}},
        {"OUT, DATA0, NAK",
         [](CCaptureBuilder& b) {
             b.Transaction(kOut, 3, 1, kData0, {0x11, 0x22}, kNak, kFull);
         },
         {"tr1 3.1 hs10 n3 len2 h2d"}},
        {"IN, NAK",
         [](CCaptureBuilder& b) {
             b.Transaction(kIn, 3, 1, kNak, kFull);
         },
         {"tr0 3.1 hs10 n2"}},
        {"IN, DATA1 with the top bit set, ACK",
         [](CCaptureBuilder& b) {
             // The first byte, 0x80, has its top bit set, so the word carries no " h2d". The other
             // bytes have no say in it.
             b.Transaction(kIn, 3, 1, kData1, {0x80, 1, 2, 3}, kAck, kFull);
         },
         {"tr0 3.1 hs2 n3 len4"}},
        {"IN, zero-length DATA1, ACK",
         [](CCaptureBuilder& b) {
             // The data packet is there but empty, so the length is present with the value 0,
             // unlike in the NAKed IN above.
             b.Transaction(kIn, 3, 1, kData1, {}, kAck, kFull);
         },
         {"tr0 3.1 hs2 n3 len0"}},
        {"PING, NAK, then DATA0",
         [](CCaptureBuilder& b) {
             // The handshake completes a PING, so the DATA0 behind it is not drawn into that
             // transaction and stands alone as PID 3.
             b.Token(kPing, 3, 2, kHigh);
             b.Handshake(kNak, kHigh);
             b.Data(kData0, {1}, kHigh);
         },
         {"tr5 3.2 hs10 n2", "pk3"}},
        {"an OUT token without data, then an SOF",
         [](CCaptureBuilder& b) {
             // A token alone still gives a transaction word, with one packet and no handshake. The
             // SOF closes it and is not counted in it.
             b.Token(kOut, 3, 1, kFull);
             b.Sof(5, kFull);
         },
         {"tr1 3.1 hs0 n1", "pk5"}},
        {"a stray DATA0 and a stray ACK",
         [](CCaptureBuilder& b) {
             // Neither packet has a token before it, and the two are not joined to each other
             // either.
             b.Data(kData0, {1}, kFull);
             b.Handshake(kAck, kFull);
         },
         {"pk3", "pk2"}},
        {"start split bulk IN: its handshake is not recorded",
         [](CCaptureBuilder& b) {
             // The word takes type 6 instead of the plain IN type 0. The ACK is missing from hs
             // but still counted: SPLIT, IN and ACK make 3.
             b.Split(1, false, 2, 0, 0, 2);
             b.Transaction(kIn, 5, 2, kAck, kHigh);
         },
         {"tr6 5.2 hs0 n3"}},
        {"complete split bulk IN with data",
         [](CCaptureBuilder& b) {
             b.Split(1, true, 2, 0, 0, 2);
             // No handshake follows the data here, so the three packets are SPLIT, IN and DATA0.
             b.Transaction(kIn, 5, 2, kData0, {1, 2}, kNoPid, kHigh);
         },
         {"tr13 5.2 hs0 n3 len2 h2d"}},
        {"start split control SETUP, DATA0, ACK",
         [](CCaptureBuilder& b) {
             // In contrast to the bulk IN start split, the ACK is recorded here. The payload
             // starts with 0x80, so there is no " h2d" although the data went out from the host.
             b.Split(1, false, 2, 0, 0, 0);
             b.Transaction(kSetup, 5, 0, kData0, kGetDescriptor, kAck, kHigh);
         },
         {"tr12 5.0 hs2 n4 len8"}},
        {"low-speed OUT behind a preamble",
         [](CCaptureBuilder& b) {
             // Both preambles belong to the transaction: PRE, OUT, PRE, DATA0 and ACK make 5
             // packets.
             b.Pre();
             b.Token(kOut, 4, 1, kLow);
             b.Pre();
             b.Data(kData0, {7}, kLow);
             b.Handshake(kAck, kLow);
         },
         {"tr1 4.1 hs2 n5 len1 h2d"}},
        {"low-speed IN behind a preamble, the host's ACK behind a second one",
         [](CCaptureBuilder& b) {
             b.Pre();
             b.Token(kIn, 4, 1, kLow);
             b.Data(kData1, {0x81}, kLow);
             // This preamble stands between the data and the handshake and must not end the
             // transaction, or the ACK would come out as a stray packet.
             b.Pre();
             b.Handshake(kAck, kLow);
         },
         {"tr0 4.1 hs2 n5 len1"}},
        {"low-speed IN behind a preamble answered with NAK",
         [](CCaptureBuilder& b) {
             b.Pre();
             b.Transaction(kIn, 4, 1, kNak, kLow);
         },
         {"tr0 4.1 hs10 n3"}},
        // A SPLIT or PRE that no token follows stands alone; the packet
        // after it is still summarised.
        {"a SPLIT followed by data",
         [](CCaptureBuilder& b) {
             b.Split(1, false, 2, 0, 0, 2);
             b.Data(kData0, {1}, kHigh);
         },
         {"pk8", "pk3"}},
        // A packet of the reserved PID 0 stands alone, as the transaction
        // recognizer leaves it: between a SPLIT and its token it parts them.
        {"an unknown PID between a SPLIT and its token",
         [](CCaptureBuilder& b) {
             b.Split(1, false, 2, 0, 0, 2);
             // The low four bits of the PID byte are the PID, here 0, and the high four are their
             // complement, 0xF.
             b.Packet({0xF0}, kHigh);
             b.Transaction(kIn, 3, 1, kNak, kHigh);
         },
         {"pk8", "pk0", "tr0 3.1 hs10 n2"}},
        {"an unknown PID between a token and its handshake",
         [](CCaptureBuilder& b) {
             b.Token(kIn, 3, 1, kFull);
             // The token is closed by this packet with n1 and no handshake. The NAK that follows
             // has lost its token and becomes "pk10".
             b.Packet({0xF0}, kFull);
             b.Handshake(kNak, kFull);
         },
         {"tr0 3.1 hs0 n1", "pk0", "pk10"}},
        {"a PRE followed by a PING",
         [](CCaptureBuilder& b) {
             // A PRE is joined to an OUT or IN token but not to a PING, so the PING counts two
             // packets and the PRE stands before it as a word of its own.
             b.Pre();
             b.Transaction(kPing, 4, 1, kAck, kLow);
         },
         {"pk12", "tr5 4.1 hs2 n2"}},
    };
    ExpectWords(cases);
}

TEST(PageMemoryDecoder, TransactionsAreReportedToThePageSummary)
{
    auto p = BuildPage([](CCaptureBuilder& b) {
        b.Transaction(kOut, 3, 1, kData0, {0x11}, kNak, kFull);
        b.Transaction(kIn, 3, 2, kData1, {0x22}, kAck, kFull);
        Sofs(b, 5);  // runs are not transactions
    });
    const CTraceContentSummary& s = p->page.GetSummary();
    // Bits 0 and 1 stand for the transaction types IN and OUT. The SOFs set no further bit,
    // although their run is written as a transaction word.
    EXPECT_EQ(s.GetTypeMask(1), (1u << 0) | (1u << 1));
    EXPECT_EQ(s.GetTypeMask(0), 0u);
    EXPECT_EQ(s.GetDirectionByte(1), CTraceContentSummary::DirOutNak | CTraceContentSummary::DirIn);
    // The NAKed OUT shows in the direction byte above but does not count as a direction here; the
    // acknowledged IN does.
    EXPECT_EQ(s.GetDirections(), CTraceContentSummary::DirIn);
    ASSERT_EQ(s.GetKeyCount(), 2);
    // The address, 3, lies from bit 8 and the endpoint from bit 16. The two transactions differ in
    // type, handshake and endpoint and so make two keys.
    EXPECT_EQ(s.GetKey(0), static_cast<DWORD>(CTraceContentSummary::MakeKeyKind(1, TRUE, TRUE)) | 1u << 6 |
                               3u << 8 | 1u << 16);
    EXPECT_EQ(s.GetKey(1), static_cast<DWORD>(CTraceContentSummary::MakeKeyKind(0, TRUE, FALSE)) | 1u << 6 |
                               3u << 8 | 2u << 16);
}

// A group is listed where its start split stands and gathers later complete splits of the same
// pipe, even across SOFs. Words that join no group keep their own place in the list.
TEST(PageMemoryDecoder, SplitGroupsJoinCompleteSplitsToTheirStartSplit)
{
    auto p = BuildPage([](CCaptureBuilder& b) {
        // Start split, bulk IN to 5.2.
        b.Split(1, false, 2, 0, 0, 2);
        b.Transaction(kIn, 5, 2, kAck, kHigh);
        b.Sof(1, kHigh);
        // Complete split answered with NYET, then with data.
        b.Split(1, true, 2, 0, 0, 2);
        b.Transaction(kIn, 5, 2, kNyet, kHigh);
        b.Split(1, true, 2, 0, 0, 2);
        b.Transaction(kIn, 5, 2, kData0, {1, 2, 3}, kNoPid, kHigh);
        b.Sof(2, kHigh);
        // A complete split with no start split of its pipe.
        b.Split(1, true, 2, 0, 0, 2);
        b.Transaction(kIn, 6, 1, kNak, kHigh);
    });
    const CTracePage& page = p->page;
    EXPECT_EQ(page.m_dwDecoderFlags, CPageMemoryDecoder::kFlagSplitSeen);
    // One start split, three complete splits and two SOFs.
    ASSERT_EQ(page.GetItemWordCount(), 6);
    const CPageMemoryDecoder& d = page.GetDecoder();
    // The start split and two complete splits fold into one entry, leaving that group, the two
    // SOFs and the complete split to 6.1.
    ASSERT_EQ(d.GetSplitCount(), 4);
    EXPECT_EQ(page.GetTopCount(), 4);  // no SETUP: no transfer groups
    EXPECT_TRUE(page.GetTransferGroups().IsEmpty());

    ULONGLONG w = 0;
    ASSERT_EQ(d.GetSplitWord(0, w), CPageMemoryDecoder::ClassSplit);
    EXPECT_EQ(CPageMemoryDecoder::WordSpeed(w), kHigh);
    // The group carries the plain transaction type, 0 for IN, and not the 6 or 13 of its members.
    EXPECT_EQ(CPageMemoryDecoder::WordType(w), 0);  // bulk IN
    EXPECT_EQ(CPageMemoryDecoder::WordAddress(w), 5);
    EXPECT_EQ(CPageMemoryDecoder::WordEndpoint(w), 2);
    EXPECT_EQ((w >> 26) & 0x3FF, 3u);   // words in the group
    // Three packets in each member: SPLIT, IN and then ACK, NYET or DATA0.
    EXPECT_EQ((w >> 36) & 0xFFF, 9u);   // their packets
    EXPECT_EQ((w >> 22) & 0xF, 0u);
    EXPECT_EQ(d.GetSplitWord(1, w), CPageMemoryDecoder::ClassPacket);
    EXPECT_EQ(Describe(w), "pk5");
    EXPECT_EQ(d.GetSplitWord(3, w), CPageMemoryDecoder::ClassTransaction);
    // With no start split to join, the complete split is returned as its plain transaction word
    // and not as a group of one.
    EXPECT_EQ(Describe(w), "tr13 6.1 hs0 n3");
    // An index one past the last entry is answered with ClassNone.
    EXPECT_EQ(d.GetSplitWord(4, w), CPageMemoryDecoder::ClassNone);
    // Without transfer groups the top level is the list of split entries itself.
    EXPECT_EQ(page.GetTopWord(0, w), CPageMemoryDecoder::ClassSplit);
}

// A transfer opens with its SETUP and closes when its status stage is acknowledged. Other traffic
// in between does not end it, and a NAKed status keeps it open.
TEST(PageMemoryDecoder, ControlTransfersGroupTheirStagesUntilTheStatusIsAcknowledged)
{
    auto p = BuildPage([](CCaptureBuilder& b) {
        // A control write: SETUP, OUT data, an SOF, IN status with ACK.
        b.Transaction(kSetup, 3, 0, kData0, kClassWrite, kAck, kFull);
        b.Transaction(kOut, 3, 0, kData1, {1, 2}, kAck, kFull);
        b.Sof(9, kFull);
        // An IN after a write's data is the status stage, and its ACK closes the transfer.
        b.Transaction(kIn, 3, 0, kData1, {}, kAck, kFull);
        // The next OUT of that endpoint belongs to no transfer.
        b.Transaction(kOut, 3, 0, kData0, {3}, kAck, kFull);
        // A control read whose status OUT is NAKed once.
        b.Transaction(kSetup, 3, 0, kData0, kGetDescriptor, kAck, kFull);
        b.Transaction(kIn, 3, 0, kData1, {0x12, 1}, kAck, kFull);
        // The NAK leaves the transfer open, so the repeated status joins it too and the read ends
        // up with four members.
        b.Transaction(kOut, 3, 0, kData1, {}, kNak, kFull);
        b.Transaction(kOut, 3, 0, kData1, {}, kAck, kFull);
    });
    const CTracePage& page = p->page;
    EXPECT_EQ(page.m_dwDecoderFlags, CPageMemoryDecoder::kFlagSetupSeen);
    ASSERT_EQ(page.GetItemWordCount(), 9);
    EXPECT_TRUE(page.GetSplitGroups().IsEmpty());
    ASSERT_EQ(page.GetTopCount(), 4);

    std::vector<std::vector<WORD>> groups;
    for (INT_PTR i = 0; i < page.GetTransferGroups().GetSize(); ++i) {
        // Groups hold indices of item words and are copied out for the comparison. A word outside
        // any transfer makes a group of one, so group i is also top-level item i.
        const CItemGroups::CGroup g = page.GetTransferGroups().GetAt(i);
        groups.emplace_back(g.GetData(), g.GetData() + g.GetSize());
    }
    // Word 2 is the SOF inside the write; it follows the group, whose place is that of its first
    // member. Word 4 is the OUT sent after the write had closed.
    const std::vector<std::vector<WORD>> expected = {{0, 1, 3}, {2}, {4}, {5, 6, 7, 8}};
    EXPECT_EQ(groups, expected);

    ULONGLONG w = 0;
    ASSERT_EQ(page.GetTopWord(0, w), CPageMemoryDecoder::ClassControlTransfer);
    EXPECT_EQ(w & 0xF, 4u);
    EXPECT_EQ((w >> 4) & 7, 1u);     // full speed
    // Taken from the SETUP payload: kClassWrite begins with 0x21, whose top bit is clear.
    EXPECT_EQ((w >> 7) & 1, 1u);     // host-to-device
    EXPECT_EQ((w >> 11) & 0x7F, 3u);
    EXPECT_EQ((w >> 18) & 0xF, 0u);
    EXPECT_EQ((w >> 25) & 0x7FF, 0u);  // the members are item words
    EXPECT_EQ((w >> 36) & 0x3FFF, 3u);
    // Three transactions of three packets; the SOF between them is not counted. The read below has
    // four such transactions, hence 12.
    EXPECT_EQ((w >> 50) & 0x3FFF, 9u);
    ASSERT_EQ(page.GetTopWord(3, w), CPageMemoryDecoder::ClassControlTransfer);
    EXPECT_EQ((w >> 7) & 1, 0u);  // device-to-host
    EXPECT_EQ((w >> 36) & 0x3FFF, 4u);
    EXPECT_EQ((w >> 50) & 0x3FFF, 12u);
    EXPECT_EQ(page.GetTopWord(1, w), CPageMemoryDecoder::ClassPacket);
    EXPECT_EQ(page.GetTopWord(2, w), CPageMemoryDecoder::ClassTransaction);
    EXPECT_EQ(Describe(w), "tr1 3.0 hs2 n3 len1 h2d");
    EXPECT_EQ(page.GetTopWord(4, w), CPageMemoryDecoder::ClassNone);
}

// Grouping happens in two steps: a start split and its complete split make a split group, and the
// transfer then gathers split groups instead of item words.
TEST(PageMemoryDecoder, SplitControlTransfersGroupOverSplitGroups)
{
    auto p = BuildPage([](CCaptureBuilder& b) {
        // SETUP through the hub's transaction translator: start and
        // complete split, then the IN data stage, then the OUT status.
        b.Split(1, false, 2, 0, 0, 0);
        b.Transaction(kSetup, 5, 0, kData0, kGetDescriptor, kAck, kHigh);
        b.Split(1, true, 2, 0, 0, 0);
        b.Transaction(kSetup, 5, 0, kAck, kHigh);
        b.Split(1, false, 2, 0, 0, 0);
        b.Transaction(kIn, 5, 0, kAck, kHigh);
        b.Split(1, true, 2, 0, 0, 0);
        b.Transaction(kIn, 5, 0, kData1, {0x12, 1}, kNoPid, kHigh);
        b.Split(1, false, 2, 0, 0, 0);
        b.Transaction(kOut, 5, 0, kData1, {}, kAck, kHigh);
        b.Split(1, true, 2, 0, 0, 0);
        b.Transaction(kOut, 5, 0, kAck, kHigh);
    });
    const CTracePage& page = p->page;
    EXPECT_EQ(page.m_dwDecoderFlags, CPageMemoryDecoder::kFlagSplitSeen | CPageMemoryDecoder::kFlagSetupSeen);
    EXPECT_EQ(page.GetDecoder().GetSplitCount(), 3);
    ASSERT_EQ(page.GetTopCount(), 1);
    ULONGLONG w = 0;
    ASSERT_EQ(page.GetTopWord(0, w), CPageMemoryDecoder::ClassControlTransfer);
    EXPECT_EQ((w >> 7) & 1, 0u);            // GET_DESCRIPTOR: device-to-host
    // With split groups as members this field counts them, where it was 0 for a transfer made of
    // plain item words.
    EXPECT_EQ((w >> 25) & 0x7FF, 3u);       // three split members
    EXPECT_EQ((w >> 36) & 0x3FFF, 6u);      // six transactions
    // SETUP 4 + 3, IN 3 + 3, OUT 4 + 3, in all 20 packets. The start splits of SETUP and OUT carry
    // a data packet and are one longer.
    EXPECT_EQ((w >> 50) & 0x3FFF, 4u + 3 + 3 + 3 + 4 + 3);
}

CSplitsFilterData Filter(const std::function<void(CSplitsFilterData&)>& set)
{
    CSplitsFilterData f;
    // A case without a filter passes nullptr, and calling an empty std::function would throw.
    if (set)
        set(f);
    return f;
}

// Each script makes exactly one top-level item, so IsHidden for item 0 and AnyVisible for the page
// can be checked against the same expectation.
TEST(PageMemoryDecoder, TheFilterRulesOfOneItem)
{
    const Script outNak = [](CCaptureBuilder& b) {
        b.Transaction(kOut, 3, 1, kData0, {1}, kNak, kFull);
    };
    const Script inNak = [](CCaptureBuilder& b) {
        b.Transaction(kIn, 3, 1, kNak, kFull);
    };
    const Script startSplitIn = [](CCaptureBuilder& b) {
        b.Split(1, false, 2, 0, 0, 2);
        b.Transaction(kIn, 5, 2, kAck, kHigh);
    };
    const Script sofRun = [](CCaptureBuilder& b) { Sofs(b, 3); };
    const Script oneSof = [](CCaptureBuilder& b) { Sofs(b, 1); };
    const Script keepAlive = [](CCaptureBuilder& b) { b.Event(kKindKeepAlive, 0, kLow, 60); };
    // Two chirps join into one run word, which keeps this to a single item.
    const Script chirps = [](CCaptureBuilder& b) {
        b.Event(kKindChirp, 1, kHigh, 60, false);
        b.Event(kKindChirp, 2, kHigh, 60);
    };
    struct Case
    {
        const char* what;
        Script script;
        std::function<void(CSplitsFilterData&)> set;
        bool hidden;
    };
    // Rows come in contrasting pairs. Hiding non-data packets takes the NAKed IN, which has no
    // data, but spares the NAKed OUT, which has some, and also an SOF run. Keep-alives follow
    // their own switch and not the one for SOFs.
    const Case cases[] = {
        {"no filter", outNak, nullptr, false},
        {"NAKed", outNak, [](CSplitsFilterData& f) { f.SetHideNAKedTransactions(1); }, true},
        {"OUT hidden", outNak, [](CSplitsFilterData& f) { f.SetHideOutTransactions(1); }, true},
        {"IN hidden, an OUT", outNak, [](CSplitsFilterData& f) { f.SetHideInTransactions(1); }, false},
        {"non-data, with data", outNak, [](CSplitsFilterData& f) { f.SetHideNonDataPackets(1); }, false},
        {"non-data, without", inNak, [](CSplitsFilterData& f) { f.SetHideNonDataPackets(1); }, true},
        {"non-split", inNak, [](CSplitsFilterData& f) { f.SetHideNonSplitTransactions(1); }, true},
        {"its pipe", outNak, [](CSplitsFilterData& f) { f.SetEndpointFiltered(3, 1, TRUE); }, true},
        {"another pipe", outNak, [](CSplitsFilterData& f) { f.SetEndpointFiltered(3, 2, TRUE); }, false},
        {"its speed", outNak, [](CSplitsFilterData& f) { f.SetSpeedFiltered(1, TRUE); }, true},
        {"port 1", outNak, [](CSplitsFilterData& f) { f.SetPortFiltered(1, TRUE); }, true},
        {"split, non-split hidden", startSplitIn, [](CSplitsFilterData& f) { f.SetHideNonSplitTransactions(1); },
         false},
        {"split, IN hidden", startSplitIn, [](CSplitsFilterData& f) { f.SetHideInTransactions(1); }, true},
        {"SOF run", sofRun, [](CSplitsFilterData& f) { f.SetHideSOFs(1); }, true},
        {"SOF run, non-data hidden", sofRun, [](CSplitsFilterData& f) { f.SetHideNonDataPackets(1); }, false},
        {"one SOF", oneSof, [](CSplitsFilterData& f) { f.SetHideSOFs(1); }, true},
        {"keep-alive", keepAlive, [](CSplitsFilterData& f) { f.SetHideKeepAlives(1); }, true},
        {"keep-alive, SOFs hidden", keepAlive, [](CSplitsFilterData& f) { f.SetHideSOFs(1); }, false},
        // One bus event is tested without its speed.
        {"keep-alive, low speed hidden", keepAlive, [](CSplitsFilterData& f) { f.SetSpeedFiltered(2, TRUE); },
         false},
        {"chirps", chirps, [](CSplitsFilterData& f) { f.SetHideChirps(1); }, true},
    };
    for (const Case& c : cases) {
        auto p = BuildPage(c.script);
        // A wrong item count would make the checks on item 0 meaningless, so it ends the test,
        // with the remaining rows left out.
        ASSERT_EQ(p->page.GetTopCount(), 1) << c.what;
        const CSplitsFilterData f = Filter(c.set);
        EXPECT_EQ(p->page.IsHidden(0, f) != FALSE, c.hidden) << c.what;
        // A page of one word shows it unless the filter hides it (the page
        // test also asks for the speed of a bus event, below).
        if (std::string(c.what) != "keep-alive, low speed hidden") {
            EXPECT_EQ(p->page.AnyVisible(f) != FALSE, !c.hidden) << c.what;
        }
    }
}

TEST(PageMemoryDecoder, AWholePageIsTestedWithTheSpeedOfItsEvents)
{
    // A low-speed keep-alive keeps line-speed bits 0: the page test asks
    // the filter for low speed, never for high.
    auto p = BuildPage([](CCaptureBuilder& b) { b.Event(kKindKeepAlive, 0, kLow, 60); });
    // Filter speed 0 is high and 2 is low. Hiding high speed leaves the low-speed keep-alive in
    // view, and the next line hides it.
    EXPECT_TRUE(p->page.AnyVisible(Filter([](CSplitsFilterData& f) { f.SetSpeedFiltered(0, TRUE); })));
    EXPECT_FALSE(p->page.AnyVisible(Filter([](CSplitsFilterData& f) { f.SetSpeedFiltered(2, TRUE); })));
    auto high = BuildPage([](CCaptureBuilder& b) { b.Event(kKindKeepAlive, 0, kHigh, 60); });
    // The same event at high speed does answer to filter speed 0, so the result above comes from
    // the event's speed and not from events being exempt.
    EXPECT_FALSE(high->page.AnyVisible(Filter([](CSplitsFilterData& f) { f.SetSpeedFiltered(0, TRUE); })));

    // A page without words shows nothing.
    CTracePage empty;
    EXPECT_FALSE(empty.AnyVisible(CSplitsFilterData()));
    // An item that does not exist is reported as not hidden, so a caller cannot take FALSE as
    // proof that there is something to show.
    EXPECT_FALSE(empty.IsHidden(0, CSplitsFilterData()));
    CSamplingRam ram;
    // No records have been put into this memory; building over it has to give zero words.
    empty.SetPort1Memory(&ram);
    empty.Build();
    EXPECT_EQ(empty.GetItemWordCount(), 0);
    EXPECT_FALSE(empty.AnyVisible(CSplitsFilterData()));
}

TEST(PageMemoryDecoder, AGroupIsHiddenOnlyWhenEveryWordUnderItIs)
{
    auto p = BuildPage([](CCaptureBuilder& b) {
        b.Transaction(kSetup, 3, 0, kData0, kClassWrite, kAck, kFull);
        b.Transaction(kOut, 3, 0, kData1, {1, 2}, kAck, kFull);
        b.Transaction(kIn, 3, 0, kData1, {}, kAck, kFull);
        Sofs(b, 4);
    });
    const CTracePage& page = p->page;
    ASSERT_EQ(page.GetTopCount(), 2);
    const CSplitsFilterData setupHidden = Filter([](CSplitsFilterData& f) { f.SetHideSetupTransactions(1); });
    // The filter takes the SETUP word, but the OUT and IN words under the transfer remain visible
    // and keep the whole group in view.
    EXPECT_FALSE(page.IsHidden(0, setupHidden));
    const CSplitsFilterData pipeHidden = Filter([](CSplitsFilterData& f) { f.SetEndpointFiltered(3, 0, TRUE); });
    // All three stages run on endpoint 0 of address 3, so nothing under the group is left to show.
    EXPECT_TRUE(page.IsHidden(0, pipeHidden));
    // The SOF run belongs to no pipe, so a pipe filter leaves it alone and the page still has
    // something visible.
    EXPECT_FALSE(page.IsHidden(1, pipeHidden));
    EXPECT_TRUE(page.AnyVisible(pipeHidden));
    const CSplitsFilterData allHidden = Filter([](CSplitsFilterData& f) {
        f.SetEndpointFiltered(3, 0, TRUE);
        f.SetHideSOFs(1);
    });
    EXPECT_TRUE(page.IsHidden(1, allHidden));
    EXPECT_FALSE(page.AnyVisible(allHidden));
    EXPECT_FALSE(page.IsHidden(2, allHidden));  // no such item
}

TEST(PageMemoryDecoder, OlderRecordsAreSevenBytesLong)
{
    CCaptureBuilder b;
    b.Transaction(kIn, 3, 1, kNak, kFull);
    b.Event(kKindReset, 0, kFull, 600);
    b.Finish();
    // The same records without their second data byte.
    const std::vector<ULONGLONG>& records = b.Records(1);
    CSamplingRam ram;
    // The memory is filled by hand here because the records have to be laid down in the seven-byte
    // form.
    ram.Allocate();
    // Records are packed with a stride of 7. On a little-endian machine, copying the first seven
    // bytes of a 64-bit record drops its top byte.
    for (size_t i = 0; i < records.size(); ++i)
        std::memcpy(ram.GetBuffer() + i * 7, &records[i], 7);
    // The size in use is given in bytes, 7 for each record, and tells the page where the records
    // end.
    ram.SetUsedBytes(static_cast<int>(records.size() * 7));
    CTracePage page;
    // Format 0 selects the seven-byte stride. It is set before Build, which walks the records by
    // it.
    page.m_nRecordFormat = 0;
    page.SetPort1Memory(&ram);
    page.Build();
    // These are the words the same IN, NAK and lone reset give in the eight-byte form.
    EXPECT_EQ(Words(page), (std::vector<std::string>{"tr0 3.1 hs10 n2", "ev6"}));
}

// The capture has both a split and a SETUP so that both kinds of groups are filled. If a second
// build added to them instead of starting afresh, the counts would grow.
TEST(PageMemoryDecoder, BuildingAgainReplacesTheWordsAndGroups)
{
    auto p = BuildPage([](CCaptureBuilder& b) {
        b.Split(1, false, 2, 0, 0, 2);
        b.Transaction(kIn, 5, 2, kAck, kHigh);
        b.Transaction(kSetup, 3, 0, kData0, kSetConfiguration, kAck, kFull);
    });
    CTracePage& page = p->page;
    const int words = page.GetItemWordCount();
    const INT_PTR splits = page.GetSplitGroups().GetSize();
    const INT_PTR transfers = page.GetTransferGroups().GetSize();
    // Without groups to begin with, the comparisons after the second build would hold for 0 and 0
    // and prove nothing.
    ASSERT_GT(splits, 0);
    ASSERT_GT(transfers, 0);
    page.Build();
    EXPECT_EQ(page.GetItemWordCount(), words);
    EXPECT_EQ(page.GetSplitGroups().GetSize(), splits);
    EXPECT_EQ(page.GetTransferGroups().GetSize(), transfers);
    page.GetDecoder().Build();  // the decoder alone replaces them too
    EXPECT_EQ(page.GetSplitGroups().GetSize(), splits);

    // Pointing the decoder at the page clears the two seen flags.
    page.GetDecoder().SetPage(&page);
    EXPECT_EQ(page.m_dwDecoderFlags, 0u);
}

} // namespace
