// Importing a recorded trace as a program: the completion of partly
// recorded transactions, preamble growth, reset runs and chirp merging, SOF
// and keep-alive runs, the page and transfer limits, the one message at the
// end, pages that cannot be read, and a scripted capture saved as a sample
// file imported page by page.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/exerciser/ExrProgramImport.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/exerciser/ui/ExrProgramImporting.h"
#include "platform/MessageBox.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"

#include "ExrProgramReading.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using B = CExrProgramBuilder;
using P = CUSBPacket;
using T = CUSBTransaction;

// The same codes serve for recorded packets in Record and, through Use, for the speed of the
// program they are imported into.
constexpr int H = P::SpeedHigh;
constexpr int F = P::SpeedFull;
constexpr int L = P::SpeedLow;

// Pages held in memory; some may refuse to load.
class MemoryPages : public exrimport::IPages
{
public:
    // Asking for a page creates it and each one before it: Page(2) on an empty set makes pages 0,
    // 1 and 2. The lists sit behind unique_ptr, so a reference stays good when the vector grows.
    CTransferList& Page(int p)
    {
        while (static_cast<int>(pages.size()) <= p)
            pages.push_back(std::make_unique<CTransferList>());
        return *pages[static_cast<size_t>(p)];
    }
    int GetPageCount() override { return static_cast<int>(pages.size()); }
    // Attempts are counted before the refusal is decided, so a page that refuses shows how often
    // it was tried. The index is not checked: p must be below GetPageCount(). The list returned
    // still belongs to this class.
    CTransferList* LoadPage(int p) override
    {
        ++loads[p];
        return broken.count(p) ? nullptr : pages[static_cast<size_t>(p)].get();
    }
    void ReleasePage(int p) override { released.push_back(p); }

    std::vector<std::unique_ptr<CTransferList>> pages;
    // Zero-based page indices; LoadPage gives null for them on each attempt, not just the first.
    std::set<int> broken;
    // A page without a key was never asked for, which is why tests probe it with count():
    // operator[] would insert an entry.
    std::map<int, int> loads;
    std::vector<int> released;
};

// A recorded transfer holding one plain transaction of the records given
// (PID codes, or -code for a bus event).
CUSBTransaction* Record(CTransferList& page, int type, std::vector<int> records, int speed, int endpoint = 0,
                        int transferType = CUSBTransfer::TypeBulk)
{
    CUSBTransfer* transfer = page.AddNew();
    transfer->SetType(transferType, FALSE);
    CUSBSplit* split = transfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    split->AddTransaction(type, FALSE);
    CUSBTransaction* t = split->GetTransactionAt(0);
    // Drops whatever packets the new transaction may have come with, so that it holds exactly the
    // records listed.
    t->RemoveAllPackets();
    // The sign picks the kind: -27 is added as event 27 with FALSE, a PID as it stands with TRUE.
    for (int r : records)
        t->AddPacket(r < 0 ? -r : r, r < 0 ? FALSE : TRUE);
    t->SetSpeed(speed);
    // Endpoint 0 leaves the token as it was built, so a case that passes 0 relies on the model's
    // default.
    if (endpoint)
        t->SetEndpoint(endpoint);
    return t;
}

// A lone bus event at a time, lasting a while.
CUSBPacket* Event(CTransferList& page, int code, int speed, double time = 0.0, double duration = 0.0, bool hnp = false)
{
    // The code is negated because Record takes negative numbers for events. It must be above 0: a
    // 0 has no sign and would be added as a packet.
    CUSBTransaction* t = Record(page, T::TypeSingle, {-code}, speed, 0, CUSBTransfer::TypeNone);
    CUSBPacket* e = t->GetPacketAt(0);
    e->SetTime(time);
    e->SetDuration(duration);
    e->SetHNP(hnp ? TRUE : FALSE);
    return e;
}

// Joins the PIDs with single spaces, as in "PRE IN PRE DATA0 ACK". A PID outside the table appears
// as its decimal number, and a null transaction gives an empty string, so a failed lookup shows up
// as a text mismatch.
std::string Pids(const CUSBTransaction* t)
{
    static const std::map<int, std::string> names = {
        {P::PidOut, "OUT"},   {P::PidIn, "IN"},     {P::PidSetup, "SETUP"}, {P::PidData0, "DATA0"},
        {P::PidData1, "DATA1"}, {P::PidAck, "ACK"}, {P::PidNak, "NAK"},     {P::PidPre, "PRE"},
        {P::PidSof, "SOF"}};
    std::string out;
    for (int i = 0; t && i < t->GetPacketCount(); ++i) {
        const CUSBPacket* p = t->GetPacketAt(i);
        const auto n = names.find(p->GetPid());
        if (!out.empty())
            out += ' ';
        out += n == names.end() ? std::to_string(p->GetPid()) : n->second;
    }
    return out;
}

// Looks only at the first transaction of the first split and gives null if the transfer, or the
// split, is not there.
const CUSBTransaction* FirstTransaction(const CTransferList& list, int i)
{
    const CUSBTransfer* transfer = list.GetAt(i);
    const CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
    return split ? split->GetTransactionAt(0) : nullptr;
}

// The builder gets a program but no transfer list, since imports are built in `aside`. Each TEST_F
// has a fresh fixture, but the rows of a table share one, so those loops must empty `pages` and
// `aside` themselves.
class ProgramImport : public testing::Test
{
protected:
    ProgramImport() { builder.SetProgram(&program); }
    // Speed and editor kind are each held twice, in the facts handed to Import and in the program
    // or builder. Setting them here together keeps the two copies in agreement.
    void Use(BYTE speed, bool emulationEditor = false)
    {
        program.SetSpeed(speed);
        facts.speed = speed;
        facts.emulationEditor = emulationEditor;
        builder.SetEmulationFlag(emulationEditor ? 1 : 0);
    }
    exrimport::SResult Run() { return exrimport::Import(pages, facts, builder, aside); }

    CExrProgram program{1};
    CExrProgramBuilder builder;
    CTransferList aside;
    MemoryPages pages;
    exrimport::SProgramFacts facts;
};

// --- completion of partly recorded transactions --------------------------------------------

struct CompletionCase
{
    const char* name;
    // Passed to Use; when true, the test also checks the type of the resulting transfer.
    bool emulationEditor;
    int type;
    std::vector<int> records;
    int endpoint;
    int resultType;
    const char* resultPids;
};

// Shows how endpoint and handshake decide the type. IN with DATA1 on endpoint 2 has no handshake
// and becomes isochronous, left at two packets; the same records on endpoint 0 stay asynchronous
// and gain an ACK. With the emulation editor on, endpoint 2 gains the ACK as well.
TEST_F(ProgramImport, CompletionOfPlainAndPreambleTransactions)
{
    // A NAK gives way to DATA0 and ACK. A recorded DATA1 is kept in the plain rows, whereas the
    // preamble row that starts with DATA1 is expected to end with DATA0.
    const CompletionCase cases[] = {
        {"IN alone", false, T::TypeAsyncIn, {P::PidIn}, 1, T::TypeAsyncIn, "IN DATA0 ACK"},
        {"IN answered by NAK", false, T::TypeAsyncIn, {P::PidIn, P::PidNak}, 1, T::TypeAsyncIn, "IN DATA0 ACK"},
        {"IN and data on endpoint 2", false, T::TypeAsyncIn, {P::PidIn, P::PidData1}, 2, T::TypeIsoIn, "IN DATA1"},
        {"IN and data on endpoint 0", false, T::TypeAsyncIn, {P::PidIn, P::PidData1}, 0, T::TypeAsyncIn, "IN DATA1 ACK"},
        {"OUT alone", false, T::TypeAsyncOut, {P::PidOut}, 1, T::TypeAsyncOut, "OUT DATA0 ACK"},
        {"OUT and data on endpoint 2", false, T::TypeAsyncOut, {P::PidOut, P::PidData0}, 2, T::TypeIsoOut, "OUT DATA0"},
        {"SETUP and data", false, T::TypeSetup, {P::PidSetup, P::PidData0}, 0, T::TypeSetup, "SETUP DATA0 ACK"},
        {"complete IN untouched", false, T::TypeAsyncIn, {P::PidIn, P::PidData0, P::PidAck}, 1, T::TypeAsyncIn,
         "IN DATA0 ACK"},
        {"PRE and IN", false, T::TypeAsyncIn, {P::PidPre, P::PidIn}, 1, T::TypeAsyncInPre, "PRE IN PRE DATA0 ACK"},
        {"PRE, OUT and data", false, T::TypeAsyncOut, {P::PidPre, P::PidOut, P::PidData1}, 1, T::TypeAsyncOutPre,
         "PRE OUT PRE DATA0 ACK"},
        {"split walk: OUT and data on endpoint 2", true, T::TypeAsyncOut, {P::PidOut, P::PidData0}, 2,
         T::TypeAsyncOut, "OUT DATA0 ACK"},
        {"split walk: IN and data on endpoint 2", true, T::TypeAsyncIn, {P::PidIn, P::PidData1}, 2, T::TypeAsyncIn,
         "IN DATA1 ACK"},
    };
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        pages.pages.clear();
        aside.RemoveAll();
        Use(F, c.emulationEditor);
        Record(pages.Page(0), c.type, c.records, F, c.endpoint);
        const exrimport::SResult r = Run();
        // Completing a transaction is not a refusal, so no row may produce a message.
        EXPECT_TRUE(r.Message().IsEmpty()) << r.Message().c_str();
        ASSERT_EQ(aside.GetCount(), 1);
        const CUSBTransaction* t = FirstTransaction(aside, 0);
        EXPECT_EQ(t->GetType(), c.resultType);
        EXPECT_EQ(Pids(t), c.resultPids);
        // Record made the transfer with its default TypeBulk, so TypeNone here shows that the
        // recorded transfer type was not carried over.
        if (c.emulationEditor) {
            EXPECT_EQ(aside.GetAt(0)->GetType(), CUSBTransfer::TypeNone) << "a transfer of its own per split";
        }
    }
}

// Data and handshake run in opposite directions, and the sides swap between IN and OUT. The
// packets checked were added or replaced by the import, so their side cannot simply come from the
// recording.
TEST_F(ProgramImport, TheCompletedPacketsComeFromTheRightSide)
{
    Use(F);
    // Position 1 held the device's NAK; after completion it holds the data, with the new ACK at
    // position 2.
    Record(pages.Page(0), T::TypeAsyncIn, {P::PidIn, P::PidNak}, F, 1);
    Record(pages.Page(0), T::TypeAsyncOut, {P::PidOut}, F, 1);
    Run();
    ASSERT_EQ(aside.GetCount(), 2);
    const CUSBTransaction* in = FirstTransaction(aside, 0);
    EXPECT_FALSE(in->GetPacketAt(1)->IsHostPacket()) << "the device sends the data";
    EXPECT_TRUE(in->GetPacketAt(2)->IsHostPacket()) << "the host acknowledges";
    const CUSBTransaction* out = FirstTransaction(aside, 1);
    EXPECT_TRUE(out->GetPacketAt(1)->IsHostPacket());
    EXPECT_FALSE(out->GetPacketAt(2)->IsHostPacket()) << "the device acknowledges";
}

// --- what is refused, and the message -------------------------------------------------------

TEST_F(ProgramImport, OneMessageAtTheEndTheSpeedBeforeTheRefusal)
{
    struct Case
    {
        const char* name;
        BYTE speed;
        // A plain function pointer, so the lambdas in the table can capture nothing; they get by
        // with the constants and helpers at namespace scope.
        void (*fill)(CTransferList&);
        const char* message;
    } const cases[] = {
        {"high-speed trace into full speed", F,
         [](CTransferList& p) { Record(p, T::TypeAsyncIn, {P::PidIn}, H, 1); }, exrimport::kSpeedMismatch},
        {"both marks", F,
         [](CTransferList& p) {
             // This record alone gives the speed message and the event below alone gives the
             // refusal, as the neighbouring rows show. Together they must yield just the speed
             // message.
             Record(p, T::TypeAsyncIn, {P::PidIn}, H, 1);
             Event(p, 26, F);
         },
         exrimport::kSpeedMismatch},
        {"a chirp alone", F, [](CTransferList& p) { Event(p, 26, F); }, exrimport::kRefused},
        {"a suspend run", F, [](CTransferList& p) { Record(p, 28, {-15}, F); }, exrimport::kRefused},
        {"HNP idle into a host program", F, [](CTransferList& p) { Event(p, 2, F, 0, 0, true); }, exrimport::kRefused},
        {"plain idle into a host program", F, [](CTransferList& p) { Event(p, 2, F); }, ""},
        {"keep-alive run into high speed", H,
         [](CTransferList& p) { Record(p, 30, {-12, -12}, H); }, exrimport::kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.pages.clear();
        aside.RemoveAll();
        Use(c.speed);
        c.fill(pages.Page(0));
        EXPECT_EQ(std::string(Run().Message().c_str()), c.message);
    }
}

TEST_F(ProgramImport, SpeedCodeFollowsTheImportedTransfers)
{
    struct Case
    {
        const char* name;
        BYTE speed;
        int recorded;  // -1: nothing importable
        // The code expected in the result; `facts.speedCode` is the one going in.
        DWORD code;
    } const cases[] = {
        {"low-speed trace", F, L, B::CommandLowSpeedTiming},
        {"full-speed trace", F, F, B::CommandFullSpeedTiming},
        {"nothing imported keeps the mode", F, -1, B::CommandLowSpeedTiming},
        {"high-speed program, nothing imported", H, -1, B::CommandHighSpeedTiming},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages.pages.clear();
        aside.RemoveAll();
        Use(c.speed);
        // Seeding the low-speed code makes a kept mode visible: the full-speed program with
        // nothing imported must return this value, while the high-speed program must return its
        // own code despite it.
        facts.speedCode = B::CommandLowSpeedTiming;
        // Event 26 is refused on import, so it provides a page that has content but yields no
        // transfers.
        if (c.recorded >= 0)
            Record(pages.Page(0), T::TypeAsyncOut, {P::PidOut}, c.recorded, 1);
        else
            Event(pages.Page(0), 26, c.speed);
        EXPECT_EQ(Run().speedCode, c.code);
    }
}

// --- runs -----------------------------------------------------------------------------------

TEST_F(ProgramImport, SofAndKeepAliveRunsBecomeOneItemEach)
{
    Use(F);
    Record(pages.Page(0), 29, {P::PidSof, P::PidSof, P::PidSof}, F);
    // Low-speed records in a full-speed program do not count as a speed mismatch: the message must
    // stay empty.
    Record(pages.Page(0), 30, {-12, -12}, L);
    const exrimport::SResult r = Run();
    EXPECT_TRUE(r.Message().IsEmpty()) << r.Message().c_str();
    EXPECT_EQ(exrtest::Runs(aside), "SOF*3 Keep_Alive*2");
}

TEST_F(ProgramImport, AResetRunBecomesOneResetLastingTheRun)
{
    Use(H);
    double total = 0.0;
    for (int i = 0; i < 3; ++i) {
        CUSBTransaction* t = Record(pages.Page(0), 31, {-27, -28}, H, 0, CUSBTransfer::TypeNone);
        t->GetPacketAt(0)->SetTime(i * 0.001);
        t->GetPacketAt(0)->SetDuration(0.0002);
        t->GetPacketAt(1)->SetTime(i * 0.001 + 0.0003);
        t->GetPacketAt(1)->SetDuration(0.0001);
        // Summed from what the transaction reports once its times are set, not from the two event
        // durations, because the events have a gap between them: the first ends at 0.0002 s and
        // the second starts at 0.0003 s.
        total += t->GetDuration();
    }
    // A different item after the run shows that the three transactions fold into one reset without
    // swallowing what follows.
    Record(pages.Page(0), T::TypeAsyncIn, {P::PidIn}, H, 1);
    // Guards the comparison below, which would prove nothing about the merging if the durations
    // were zero.
    ASSERT_GT(total, 0.0);
    Run();
    ASSERT_EQ(exrtest::Runs(aside), "Bus_Reset IN");
    EXPECT_NEAR(exrtest::FirstRecord(aside.GetAt(0))->GetDuration(), total, 1e-9);
}

// The run's first part is a lone reset event on page 0 and the rest is on page 1. The import has
// to lengthen the item it already built instead of starting a second one, which means carrying
// state across the page change.
TEST_F(ProgramImport, AResetRunCutByAPageGoesOnInTheResetBefore)
{
    Use(H);
    Event(pages.Page(0), 6, H, 0.0, 0.0005);
    CUSBTransaction* t = Record(pages.Page(1), 31, {-27}, H, 0, CUSBTransfer::TypeNone);
    t->GetPacketAt(0)->SetDuration(0.0003);
    const double more = t->GetDuration();
    ASSERT_GT(more, 0.0);
    Run();
    ASSERT_EQ(exrtest::Runs(aside), "Bus_Reset");
    EXPECT_NEAR(exrtest::FirstRecord(aside.GetAt(0))->GetDuration(), 0.0005 + more, 1e-9);
}

// The length is measured from the reset's start to the last chirp's end: 0.015 + 0.0005 - 0.010 =
// 0.0055 s. Adding the three durations would give only 0.0035 s, because the gaps count too.
TEST_F(ProgramImport, AHighSpeedResetLastsToTheEndOfItsChirps)
{
    Use(H);
    Event(pages.Page(0), 6, H, 0.010, 0.002);
    Event(pages.Page(0), 26, H, 0.013, 0.001);
    Event(pages.Page(0), 27, H, 0.015, 0.0005);
    // The resume comes after the chirps and must neither stretch the reset nor be merged into it.
    Event(pages.Page(0), 4, H, 0.020, 0.001);
    const exrimport::SResult r = Run();
    ASSERT_EQ(exrtest::Runs(aside), "Bus_Reset Resume");
    EXPECT_NEAR(exrtest::FirstRecord(aside.GetAt(0))->GetDuration(), 0.0055, 1e-9);
    EXPECT_EQ(std::string(r.Message().c_str()), exrimport::kRefused) << "the chirps themselves are refused";
}

// --- limits and pages -----------------------------------------------------------------------

TEST(ProgramImportLimits, InterfaceKindThreeReadsMore)
{
    EXPECT_EQ(exrimport::LimitsFor(1).pages, 10);
    EXPECT_EQ(exrimport::LimitsFor(0).perPage, 10000);
    EXPECT_EQ(exrimport::LimitsFor(3).pages, 40);
    EXPECT_EQ(exrimport::LimitsFor(3).perPage, 40000);
    // Eleven pages are one over the limit of 10 but well within 40.
    EXPECT_TRUE(exrimport::IsTooLarge(11, exrimport::LimitsFor(1)));
    EXPECT_FALSE(exrimport::IsTooLarge(11, exrimport::LimitsFor(3)));
}

TEST_F(ProgramImport, PagesPastTheLimitsAreNotRead)
{
    Use(F);
    // Eleven pages of three transfers make 33; with ten pages allowed, 30 come through.
    for (int p = 0; p < 11; ++p)
        for (int i = 0; i < 3; ++i)
            Record(pages.Page(p), T::TypeAsyncOut, {P::PidOut}, F, 1);
    facts.limits = exrimport::LimitsFor(1);
    Run();
    EXPECT_EQ(aside.GetCount(), 30) << "pages 0 to 9";
    EXPECT_EQ(pages.loads.count(10), 0u);

    aside.RemoveAll();
    // Forgets the first run's loads, which included page 4; otherwise the check at the end would
    // see them.
    pages.loads.clear();
    facts.limits.perPage = 2;
    // The total counts recorded transfers, not those taken. The pages bring it to 3, 6 and 9, so
    // page 2 still begins at 6 and page 3 does not at 9. Counting the two taken per page would
    // reach only 6 after three pages and let a fourth begin.
    facts.limits.totalTransfers = 7;
    Run();
    EXPECT_EQ(aside.GetCount(), 6) << "two a page; no page begun after 9 recorded transfers";
    EXPECT_EQ(pages.loads.count(4), 0u);
}

TEST_F(ProgramImport, APageThatCannotBeReadIsTriedOnceMoreThenLeftOutAndNamed)
{
    Use(F);
    for (int p = 0; p < 3; ++p)
        Record(pages.Page(p), T::TypeAsyncOut, {P::PidOut}, F, p + 1);
    pages.broken = {1};
    const exrimport::SResult r = Run();
    EXPECT_EQ(pages.loads[1], 2);
    EXPECT_EQ(aside.GetCount(), 2);
    // The result lists zero-based indices while the message counts from one, so index 1 is
    // reported as page 2. The space after the number keeps "Page 20" from matching.
    EXPECT_EQ(r.leftOutPages, std::vector<int>{1});
    EXPECT_NE(std::string(r.PagesMessage().c_str()).find("Page 2 "), std::string::npos) << r.PagesMessage().c_str();
}

TEST_F(ProgramImport, TheProgramIsReplacedOnlyByCommit)
{
    Use(F);
    CTransferList programList;
    // The builder is attached to the program's own list on purpose: Import uses this same builder,
    // and the list must still hold just its SOF afterwards.
    builder.SetTransferList(&programList);
    builder.SetInsertPosition(-1, -1, -1, -1, -1);
    builder.AddItem(B::CommandAdd, B::LevelPacket, P::PidSof);
    Record(pages.Page(0), T::TypeAsyncOut, {P::PidOut}, F, 1);
    Record(pages.Page(0), T::TypeAsyncIn, {P::PidIn}, F, 1);
    const exrimport::SResult r = Run();
    EXPECT_EQ(exrtest::Runs(programList), "SOF") << "the walk builds aside";
    // Commit replaces rather than appends: the SOF is gone, and `aside` is left empty.
    exrimport::Commit(aside, programList, builder, r);
    EXPECT_EQ(exrtest::Runs(programList), "OUT IN");
    EXPECT_EQ(aside.GetCount(), 0);
}

// --- a sample file --------------------------------------------------------------------------

void BulkSession(capture_test::CCaptureBuilder& b)
{
    using namespace capture_test;
    // Each round gives one SOF, one IN and one OUT, which is where the three totals of 40 in the
    // test below come from.
    for (int i = 0; i < 40; ++i) {
        b.Sof(100 + i, kFull);
        b.Transaction(kIn, 3, 1, kNak, kFull);                      // IN answered by NAK
        // With no handshake on a nonzero endpoint, this is the form the import takes for
        // isochronous OUT.
        b.Transaction(kOut, 3, 2, kData0, {1, 2, 3, 4}, kNoPid, kFull);  // data without handshake
    }
    b.Finish();
}

TEST(ProgramImportFile, ASampleFileIsImportedPageByPage)
{
    platform::ScriptedMessageBoxes boxes;
    testsupport::TempFolder dir;
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    const std::string path = dir.Path("bulk.smp");
    ASSERT_FALSE(capture_test::WriteScriptedTrace(path, BulkSession, 120, &host).empty());
    CTransfersDoc doc(&host);
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    exrimporting::CEnginePages pages(doc.GetEngine());
    // With fewer pages the test would say little about reading page by page.
    ASSERT_GT(pages.GetPageCount(), 2) << "several pages";
    // Ten is the page limit LimitsFor(1) gives; if pages were left unread, the totals of 40 could
    // not be reached.
    ASSERT_LE(pages.GetPageCount(), 10) << "all of them read";

    CExrProgram program{1};
    CExrProgramBuilder builder;
    builder.SetProgram(&program);
    CTransferList aside;
    // Left at its defaults, unlike in the fixture tests, where Use fills in the speed.
    exrimport::SProgramFacts facts;
    const exrimport::SResult r = exrimport::Import(pages, facts, builder, aside);
    // The pages are read through the document's engine, so the file is closed only after Import
    // returns. The checks below need just `aside` and the result.
    doc.CloseSampleFile();
    EXPECT_TRUE(r.leftOutPages.empty());
    int ins = 0, isoOuts = 0, sofs = 0;
    for (int i = 0; i < aside.GetCount(); ++i) {
        const CUSBTransaction* t = FirstTransaction(aside, i);
        ASSERT_NE(t, nullptr);
        if (t->GetType() == T::TypeAsyncIn) {
            ++ins;
            EXPECT_EQ(Pids(t), "IN DATA0 ACK");
        } else if (t->GetType() == T::TypeIsoOut) {
            ++isoOuts;
            EXPECT_EQ(Pids(t), "OUT DATA0");
        } else if (exrtest::Label(aside.GetAt(i)) == "SOF") {
            // The SOFs stay separate items because an IN and an OUT lie between each two of them;
            // SOFs recorded as one run would have become a single item.
            ++sofs;
        }
    }
    EXPECT_EQ(ins, 40);
    EXPECT_EQ(isoOuts, 40);
    EXPECT_EQ(sofs, 40);
    EXPECT_EQ(r.speedCode, static_cast<DWORD>(B::CommandFullSpeedTiming));
}

} // namespace
