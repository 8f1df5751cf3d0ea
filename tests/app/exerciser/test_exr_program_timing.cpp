// The program builder's timing walks (full, low and high speed), the timing
// of a range, the frame timer, and the shapes of a program: its split view
// and its frame-filled form.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/model/TracePosition.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using B = CExrProgramBuilder;
constexpr double us = 1e-6;
constexpr double ms = 1e-3;
constexpr double kTolerance = 1e-12; // one picosecond

class ProgramTiming : public ::testing::Test
{
protected:
    ProgramTiming()
    {
        builder.SetTransferList(&list);
        builder.SetProgram(&program);
        builder.SetSpeedCodeTarget(&speedCode);
    }
    CUSBTransfer* Append(int level, int type)
    {
        builder.SetInsertPosition(-1, -1, -1, -1, -1);
        builder.AddItem(B::CommandAdd, level, type);
        return list.GetLast();
    }
    void Retime(int speed)
    {
        program.SetSpeed(static_cast<BYTE>(speed));
        builder.AddItem(speed == 0 ? B::CommandHighSpeedTiming
                        : speed == 1 ? B::CommandFullSpeedTiming
                                     : B::CommandLowSpeedTiming,
                        -1, -1);
    }
    static CUSBPacket* At(const CTransferList& l, int t, int s = 0, int x = 0, int p = 0)
    {
        return l.GetAt(t)->GetSplitAt(s)->GetTransactionAt(x)->GetPacketAt(p);
    }
    // Payload of the host's data packets, so that their lengths are known.
    static void SetPayload(CUSBTransfer* t, const char* hex)
    {
        for (int s = 0; s < t->GetSplitCount(); ++s)
            for (int x = 0; x < t->GetSplitAt(s)->GetTransactionCount(); ++x) {
                const CUSBTransaction* transaction = t->GetSplitAt(s)->GetTransactionAt(x);
                for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                    CUSBPacket* packet = transaction->GetPacketAt(p);
                    const int pid = packet->GetPid();
                    if (pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1)
                        packet->SetDataText(hex, 2);
                }
            }
    }

    CTransferList list;
    CExrProgram program{1};
    DWORD speedCode = 0;
    CExrProgramBuilder builder;
};

TEST_F(ProgramTiming, FullAndLowSpeedGapsAndTurnArounds)
{
    // Bulk OUT with two data bytes, then bulk IN, at full and low speed.
    // Packet lengths: token 34 bits, DATA0 with 2 bytes 50 bits, ACK 18 bits,
    // the device's DATA0 counted without payload 34 bits; a full-speed bit is
    // 1/12 us, a low-speed bit 2/3 us.
    struct Case
    {
        int speed;
        std::vector<double> times; // OUT, DATA0, ACK, IN, DATA0, ACK
    };
    const double fsBit = 1.0 / 12 * us;
    const double lsBit = 2.0 / 3 * us;
    std::vector<double> fs, ls;
    {
        double t = 0;
        const double turn = 4.98 * us;
        fs.push_back(t);
        fs.push_back(t += 34 * fsBit + turn);
        fs.push_back(t += 50 * fsBit + turn);
        fs.push_back(t += 18 * fsBit + turn);
        fs.push_back(t += 34 * fsBit + turn);
        fs.push_back(t += 34 * fsBit + 1.992 * us + turn); // the device's IN data
        t = 0;
        const double lturn = 39.96 * us;
        ls.push_back(t);
        ls.push_back(t += 34 * lsBit + lturn);
        ls.push_back(t += 50 * lsBit + lturn);
        ls.push_back(t += 18 * lsBit + lturn);
        ls.push_back(t += 34 * lsBit + lturn);
        ls.push_back(t += 34 * lsBit + 15.984 * us + lturn);
    }
    const Case cases[] = {{1, fs}, {2, ls}};
    for (const Case& c : cases) {
        list.RemoveAll();
        program.SetSpeed(static_cast<BYTE>(c.speed));
        SetPayload(Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut), "0102");
        Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn);
        Retime(c.speed);
        std::vector<double> got;
        for (int t = 0; t < 2; ++t)
            for (int p = 0; p < 3; ++p)
                got.push_back(At(list, t, 0, 0, p)->GetTime());
        ASSERT_EQ(got.size(), c.times.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.times[i], 1e-9) << "speed " << c.speed << " record " << i;
        EXPECT_EQ(At(list, 1, 0, 0, 1)->GetSpeed(), c.speed);
    }
    EXPECT_EQ(speedCode, DWORD(B::CommandLowSpeedTiming));
}

TEST_F(ProgramTiming, FullSpeedSofsOnMillisecondBoundaries)
{
    Append(B::LevelPacket, CUSBPacket::PidSof);
    Append(B::LevelPacket, CUSBPacket::PidSof);
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut);
    Append(B::LevelPacket, CUSBPacket::PidSof);
    Retime(1);
    // The first lies on 0 and stays; the second goes to the next boundary
    // although the first lay on one; after the OUT the SOF goes to the next.
    EXPECT_NEAR(At(list, 0)->GetTime(), 0.0, kTolerance);
    EXPECT_NEAR(At(list, 1)->GetTime(), 1 * ms, kTolerance);
    EXPECT_GT(At(list, 2)->GetTime(), 1 * ms);
    EXPECT_NEAR(At(list, 3)->GetTime(), 2 * ms, kTolerance);
    for (int i : {0, 1, 3})
        EXPECT_EQ(At(list, i)->GetFieldValue(CUSBPacket::FieldFrame), i == 3 ? 2 : i);
    // The timing command renumbers: packets on their own count.
    EXPECT_EQ(At(list, 1)->GetName(), CString("1"));
    EXPECT_EQ(At(list, 2, 0, 0, 2)->GetName(), CString("4"));
    EXPECT_EQ(At(list, 3)->GetName(), CString("5"));
    EXPECT_EQ(list.GetAt(2)->GetName(), CString("0")) << "the first transfer that is no lone item";

    // A range retimed from an SOF lying on 5 ms keeps it there and numbers
    // on from the frame before it.
    At(list, 1)->SetTime(5 * ms);
    At(list, 0)->SetFieldText(CUSBPacket::FieldFrame, "40", 0);
    speedCode = B::CommandFullSpeedTiming;
    CTracePosition from, to;
    from.SetTransferIndex(1);
    to.SetTransferIndex(3);
    builder.RetimeRange(&from, &to);
    EXPECT_NEAR(At(list, 0)->GetTime(), 0.0, kTolerance) << "before the range";
    EXPECT_NEAR(At(list, 1)->GetTime(), 5 * ms, kTolerance);
    EXPECT_EQ(At(list, 1)->GetFieldValue(CUSBPacket::FieldFrame), 41);
    EXPECT_NEAR(At(list, 3)->GetTime(), 6 * ms, kTolerance);
    EXPECT_EQ(At(list, 3)->GetFieldValue(CUSBPacket::FieldFrame), 42);
    // Another speed code, or no position, retimes nothing.
    speedCode = 0;
    At(list, 3)->SetTime(0.5);
    builder.RetimeRange(&from, &to);
    speedCode = B::CommandFullSpeedTiming;
    builder.RetimeRange(nullptr, &to);
    EXPECT_DOUBLE_EQ(At(list, 3)->GetTime(), 0.5);
}

TEST_F(ProgramTiming, LowSpeedKeepAlives)
{
    program.SetSpeed(2);
    Append(B::LevelEvent, B::EventKeepAlive);
    Append(B::LevelEvent, B::EventKeepAlive);
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn);
    Append(B::LevelEvent, B::EventKeepAlive);
    Retime(2);
    EXPECT_NEAR(At(list, 0)->GetTime(), 0.0, kTolerance);
    EXPECT_NEAR(At(list, 1)->GetTime(), 1 * ms, kTolerance);
    // The record after a keep-alive follows it by 4.98 us.
    EXPECT_NEAR(At(list, 2)->GetTime(), 1 * ms + At(list, 1)->GetRawDuration() + 4.98 * us, 1e-9);
    EXPECT_NEAR(At(list, 3)->GetTime(), 2 * ms, kTolerance);
}

TEST_F(ProgramTiming, ControlStagesWaitForTheDevice)
{
    struct Case
    {
        int speed;
        double delay;
    };
    for (const Case& c : {Case{1, 8 * ms}, Case{0, 4 * ms}}) {
        list.RemoveAll();
        program.SetSpeed(static_cast<BYTE>(c.speed));
        CUSBTransfer* control = Append(B::LevelTransfer, CUSBTransfer::TypeControl);
        ASSERT_EQ(control->GetSplitCount(), 2);
        Retime(c.speed);
        const CUSBTransaction* setup = control->GetSplitAt(0)->GetTransactionAt(0);
        const CUSBPacket* last = setup->GetPacketAt(setup->GetPacketCount() - 1);
        const CUSBPacket* status = control->GetSplitAt(1)->GetTransactionAt(0)->GetPacketAt(0);
        const double gap = status->GetTime() - (last->GetTime() + last->GetDuration());
        // Full speed: the turn-around of 4.98 us; high speed: after the
        // device's ACK that followed the board's data, 0.52 us.
        EXPECT_NEAR(gap, c.delay + (c.speed == 1 ? 4.98 * us : 0.52 * us), 1e-9) << c.speed;
    }
}

TEST_F(ProgramTiming, HighSpeedMicroFramesAndTurnArounds)
{
    program.SetSpeed(0);
    for (int i = 0; i < 9; ++i)
        Append(B::LevelPacket, CUSBPacket::PidSof);
    SetPayload(Append(B::LevelTransfer, CUSBTransfer::TypeBulkOut), "0102");
    Append(B::LevelTransfer, CUSBTransfer::TypeBulkIn);
    Retime(0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(At(list, i)->GetTime(), i * 125 * us, kTolerance) << i;
        EXPECT_EQ(At(list, i)->GetFieldValue(CUSBPacket::FieldFrame), i < 8 ? 0 : 1) << i;
    }
    // What follows a record depends on that record and the one before it:
    // 0.416 us when both come from the same side, 0.52 us when the board
    // sent the one before and the device this one, else 1.56 us; the
    // device's IN data adds its 17.03936 us.
    const auto end = [](const CUSBPacket* p) { return p->GetTime() + p->GetDuration(); };
    const CUSBPacket* sof = At(list, 8);
    const CUSBPacket* out = At(list, 9, 0, 0, 0);
    const CUSBPacket* data = At(list, 9, 0, 0, 1);
    const CUSBPacket* ack = At(list, 9, 0, 0, 2);
    const CUSBPacket* in = At(list, 10, 0, 0, 0);
    const CUSBPacket* inData = At(list, 10, 0, 0, 1);
    const CUSBPacket* inAck = At(list, 10, 0, 0, 2);
    EXPECT_NEAR(out->GetTime() - end(sof), 0.416 * us, 1e-11);    // SOF after SOF
    EXPECT_NEAR(data->GetTime() - end(out), 0.416 * us, 1e-11);   // OUT after SOF
    EXPECT_NEAR(ack->GetTime() - end(data), 0.416 * us, 1e-11);   // DATA0 after OUT
    EXPECT_NEAR(in->GetTime() - end(ack), 0.52 * us, 1e-11);      // the device's ACK after DATA0
    EXPECT_NEAR(inData->GetTime() - end(in), 1.56 * us, 1e-11);   // IN after the device's ACK
    EXPECT_NEAR(inAck->GetTime() - end(inData), (17.03936 + 0.52) * us, 1e-11); // the device's data after IN
}

TEST_F(ProgramTiming, HighSpeedFrameNumbersWrap)
{
    program.SetSpeed(0);
    const int count = 2048 * 8 + 1;
    for (int i = 0; i < count; ++i) {
        CUSBTransfer* t = list.AddNew();
        t->AppendNewSplit(CUSBSplit::TypePlain, TRUE);
        At(list, i)->SetPid(CUSBPacket::PidSof);
    }
    Retime(0);
    EXPECT_EQ(At(list, count - 2)->GetFieldValue(CUSBPacket::FieldFrame), 2047);
    EXPECT_EQ(At(list, count - 1)->GetFieldValue(CUSBPacket::FieldFrame), 0);
    EXPECT_NEAR(At(list, count - 1)->GetTime(), (count - 1) * 125 * us, 1e-9);
}

TEST(ProgramFrameTimer, FollowsFrameBoundaries)
{
    CExrProgram program(1);
    CExrProgramBuilder builder;
    builder.SetProgram(&program);
    builder.AdvanceFrameTimer(0.0105, FALSE);
    EXPECT_EQ(builder.GetNextFrameStart(), 0.0) << "not enabled";
    builder.AdvanceFrameTimer(0.0105, TRUE);
    EXPECT_DOUBLE_EQ(builder.GetFrameStart(), 0.0115);
    EXPECT_DOUBLE_EQ(builder.GetNextFrameStart(), 0.0115);
    builder.AdvanceFrameTimer(0.011, TRUE);
    EXPECT_DOUBLE_EQ(builder.GetNextFrameStart(), 0.0115) << "before the next frame";
    program.SetSpeed(0);
    builder.AdvanceFrameTimer(0.0115, TRUE);
    EXPECT_DOUBLE_EQ(builder.GetNextFrameStart(), 0.0115 + 125e-6);
    program.SetSpeed(2);
    builder.AdvanceFrameTimer(1.0, TRUE);
    EXPECT_DOUBLE_EQ(builder.GetNextFrameStart(), 0.0115 + 125e-6) << "low speed has no frames";
    CTransferList list;
    builder.SetTransferList(&list);
    EXPECT_EQ(builder.GetFrameStart(), 0.0);
}

// --- shapes --------------------------------------------------------------------------

// A program of each speed from the request generator, with control
// transfers of several stages and data transfers, renumbered.
void Generated(CTransferList& list, CExrProgram& program, BYTE speed)
{
    CExrRequestGenerator generator;
    generator.Attach(&list, &program, FALSE);
    CExrCommandList commands(speed);
    CExrCommand get;
    get.m_nDeviceSpeed = speed == 0 ? 0 : speed;
    get.m_nAddress = 2;
    get.m_nPacketCount = 2;
    commands.Add(&get);
    CExrCommand out = get;
    out.m_nRequest = CExrCommand::kDataOut;
    out.m_nEndpointType = 2;
    out.m_nEndpoint = 1;
    const BYTE bytes[] = {1, 2, 3};
    out.SetData(bytes, 3);
    commands.Add(&out);
    CExrCommand split = get;
    split.m_nDeviceSpeed = 1; // behind a hub at high speed
    commands.Add(&split);
    generator.SetCommandList(commands, nullptr);
    generator.Generate();
}

// Hand-made transfers of several splits: a control transfer, a split bulk
// IN, a bulk OUT of three transactions, a split control transfer.
void HandMade(CTransferList& list, CExrProgram& program)
{
    program.SetSpeed(0);
    CExrProgramBuilder builder;
    builder.SetTransferList(&list);
    builder.SetProgram(&program);
    for (int type : {CUSBTransfer::TypeControl, CUSBTransfer::TypeSplitBulkIn, CUSBTransfer::TypeBulkOut,
                     CUSBTransfer::TypeSplitControl}) {
        builder.SetInsertPosition(-1, -1, -1, -1, -1);
        builder.AddItem(B::CommandAdd, B::LevelTransfer, type);
    }
    // A bulk OUT of three transactions, every one to the transfer's endpoint.
    CUSBTransfer* out = list.GetAt(2);
    out->SetTransactionCount(3);
    out->SetDeviceAddress(2);
    out->SetEndpoint(1);
    builder.RefreshTransfer(out);
    builder.UpdateDataToggles(-1);
    builder.AddItem(B::CommandHighSpeedTiming, -1, -1);
}

bool SameLists(const CTransferList& a, const CTransferList& b, std::string& why)
{
    if (a.GetCount() != b.GetCount()) {
        why = "counts " + std::to_string(a.GetCount()) + " and " + std::to_string(b.GetCount());
        return false;
    }
    for (int i = 0; i < a.GetCount(); ++i)
        if (*a.GetAt(i) != *b.GetAt(i)) {
            why = "transfer " + std::to_string(i);
            return false;
        }
    return true;
}

TEST(ProgramShapes, CollapsingTheSplitViewGivesTheProgramBack)
{
    struct Case
    {
        const char* what;
        int speed; // -1: hand made
    };
    for (const Case& c : {Case{"high speed", 0}, Case{"full speed", 1}, Case{"low speed", 2}, Case{"hand made", -1}}) {
        CTransferList program;
        CExrProgram record(1);
        if (c.speed < 0)
            HandMade(program, record);
        else
            Generated(program, record, static_cast<BYTE>(c.speed));
        ASSERT_GT(program.GetCount(), 0) << c.what;
        CTransferList before;
        before.Copy(program);

        CTransferList view;
        CExrProgramBuilder builder;
        builder.SetProgram(&record);
        builder.SetTransferList(&view);
        builder.ExpandToSplits(&program);
        int splits = 0;
        for (int i = 0; i < program.GetCount(); ++i)
            splits += program.GetAt(i)->GetSplitCount();
        EXPECT_EQ(view.GetCount(), splits) << c.what;
        for (int i = 0; i < view.GetCount(); ++i)
            ASSERT_EQ(view.GetAt(i)->GetSplitCount(), 1) << c.what;

        builder.CollapseToTransfers(&program);
        std::string why;
        EXPECT_TRUE(SameLists(program, before, why)) << c.what << ": " << why;
        EXPECT_TRUE(SameLists(view, before, why)) << c.what << ": the view is the program again, " << why;
    }
}

TEST(ProgramShapes, CollapseTakesTheEditsOfTheSplitView)
{
    CTransferList program;
    CExrProgram record(0);
    HandMade(program, record);
    CTransferList view;
    CExrProgramBuilder builder;
    builder.SetProgram(&record);
    builder.SetTransferList(&view);
    builder.ExpandToSplits(&program);
    const int splitsOfControl = program.GetAt(0)->GetSplitCount();

    // A new transfer in the view (no origin) stays a transfer of its own, in
    // its place; a deleted split leaves its transfer; a split readdressed
    // starts a transfer of its own.
    builder.SetInsertPosition(1, -1, -1, -1, -1);
    builder.AddItem(B::CommandInsert, B::LevelPacket, CUSBPacket::PidSof);
    ASSERT_EQ(view.GetAt(1)->GetOrigin(), nullptr);
    view.RemoveAt(2); // the control transfer's second split
    const int last = view.GetCount() - 1;
    builder.SetTokenField(CUSBPacket::FieldAddress, 9, view.GetAt(last));
    builder.CollapseToTransfers(&program);

    ASSERT_GE(program.GetCount(), 5);
    EXPECT_EQ(program.GetAt(0)->GetSplitCount(), splitsOfControl - 1);
    EXPECT_EQ(program.GetAt(1)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0)->GetPid(), CUSBPacket::PidSof);
    EXPECT_EQ(program.GetAt(program.GetCount() - 1)->GetDeviceAddress(), 9);
    EXPECT_EQ(program.GetAt(program.GetCount() - 1)->GetSplitCount(), 1);
}

TEST(ProgramShapes, FrameFillKeepsTheBusAlive)
{
    struct Case
    {
        const char* what;
        BYTE speed;
        DWORD code;
        double period;
        bool keepAlives;
    };
    const Case cases[] = {
        {"full speed", 1, B::CommandFullSpeedTiming, 1e-3, false},
        {"low speed", 2, B::CommandLowSpeedTiming, 1e-3, true},
        {"high speed", 0, B::CommandHighSpeedTiming, 125e-6, false},
    };
    for (const Case& c : cases) {
        CTransferList generated;
        CExrProgram record(c.speed);
        Generated(generated, record, c.speed);
        // The program's own transactions without its SOFs and keep-alives:
        // the idle gaps the fill must keep alive.
        CTransferList source;
        for (int i = 0; i < generated.GetCount(); ++i) {
            const CUSBTransfer* t = generated.GetAt(i);
            const CUSBPacket* first = t->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
            const bool wait = first->IsPacket() ? first->GetPid() == CUSBPacket::PidSof
                                                : first->GetEventCode() == B::EventKeepAlive;
            if (!wait)
                source.AddNew()->Assign(*t);
        }
        std::vector<double> starts, ends;
        for (int i = 0; i < source.GetCount(); ++i)
            for (int s = 0; s < source.GetAt(i)->GetSplitCount(); ++s)
                for (int x = 0; x < source.GetAt(i)->GetSplitAt(s)->GetTransactionCount(); ++x) {
                    const CUSBTransaction* transaction = source.GetAt(i)->GetSplitAt(s)->GetTransactionAt(x);
                    starts.push_back(transaction->GetStartTime());
                    ends.push_back(transaction->GetEndTime());
                }

        CTransferList filled;
        DWORD speedCode = c.code;
        CExrProgramBuilder builder;
        builder.SetProgram(&record);
        builder.SetSpeedCodeTarget(&speedCode);
        builder.SetTransferList(&filled);
        builder.ExpandWithFrameFill(&source);

        // Every transaction of the source in order, one per transfer, each
        // after as many fillers as its idle gap holds frames of period + 1 us.
        size_t next = 0;
        long long fillers = 0;
        for (int i = 0; i < filled.GetCount(); ++i) {
            const CUSBTransfer* t = filled.GetAt(i);
            ASSERT_EQ(t->GetSplitCount(), 1);
            ASSERT_EQ(t->GetSplitAt(0)->GetTransactionCount(), 1);
            if (t->GetOrigin() == t) {
                const CUSBPacket* filler = t->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
                if (c.keepAlives)
                    EXPECT_EQ(filler->GetEventCode(), B::EventKeepAlive) << c.what;
                else
                    EXPECT_EQ(filler->GetPid(), CUSBPacket::PidSof) << c.what;
                ++fillers;
                continue;
            }
            ASSERT_LT(next, starts.size()) << c.what;
            const double idle = next == 0 ? 0.0 : std::max(0.0, starts[next] - ends[next - 1]);
            EXPECT_EQ(fillers, static_cast<long long>(idle / (c.period + 1e-6))) << c.what << " transaction " << next;
            fillers = 0;
            ++next;
        }
        EXPECT_EQ(next, starts.size()) << c.what;
        EXPECT_EQ(speedCode, c.code) << "retimed at the program's speed";
    }
}

} // namespace
