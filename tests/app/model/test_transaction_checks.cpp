// The protocol checks of a transaction: by speed and type, the packet
// sequence and the gaps between the packets' start times give the codes 32
// to 38.
#include "app/model/USBTransaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using P = CUSBPacket::Pid;

constexpr int HS = CUSBPacket::SpeedHigh;
constexpr int FS = CUSBPacket::SpeedFull;
constexpr int LS = CUSBPacket::SpeedLow;

// One packet: PID, start time in nanoseconds, payload bytes of a data
// packet, and whether the device sent it.
struct Pkt
{
    // The times are absolute start times, not gaps. A payload of 0 leaves the packet's data empty,
    // and the default sender is the host.
    int pid;
    double ns;
    int payload = 0;
    bool device = false;
};

// A device packet.
Pkt Dev(int pid, double ns)
{
    // The payload stays 0, so data packets built here are empty. That suits the IN rows, where the
    // payload length is not checked.
    return Pkt{pid, ns, 0, true};
}

struct Case
{
    // The expected codes are compared as a list, so their order and repeats count: they must come
    // in the order in which the checks find them.
    const char* what;
    int speed;
    int type;
    std::vector<Pkt> packets;
    std::vector<WORD> codes;
};

// Builds the transaction packet by packet and returns the codes that GetErrorCodes reports. The
// speed is set on the packets, since the transaction itself is given only its type.
std::vector<WORD> Check(const Case& c)
{
    CUSBTransaction t(c.type, FALSE);
    for (const Pkt& p : c.packets) {
        t.AddPacket(p.pid, TRUE);
        // AddPacket appends, so the packet just added is the last one. It is owned by the
        // transaction and is filled in place.
        CUSBPacket* packet = t.GetPacketAt(t.GetPacketCount() - 1);
        // The packet keeps its time in seconds: 2000 ns becomes 0.000002.
        packet->SetTime(p.ns * 1e-9);
        packet->SetSpeed(c.speed);
        packet->SetHostPacket(p.device ? FALSE : TRUE);
        // The rows depend on the number of payload bytes and not on their content, so any fill
        // character will do.
        if (p.payload > 0)
            packet->GetPayload().Fill('0', p.payload);
    }
    WORD codes[CUSBTransaction::kMaxErrorCodes] = {};
    // Starts at a value other than 0, so that GetErrorCodes has to write the count itself, also
    // when it finds no error.
    WORD count = 99;
    t.GetErrorCodes(codes, count);
    EXPECT_LE(count, CUSBTransaction::kMaxErrorCodes) << c.what;
    return std::vector<WORD>(codes, codes + count);
}

// Gaps of 2 us pass every limit; the short and long gaps are named.
constexpr double us2 = 2000;
// In nanoseconds, like us2. A gap this long brings code 33, but just at the places where a timeout
// is checked.
constexpr double kLong = 200e9;  // 200 s: beyond the timeout

// At this speed control, bulk and interrupt style transactions of types 0, 1 and 4 are checked,
// while the isochronous and PING rows show types that pass whatever they hold: the PING handshake
// follows after 1 ns and still gives no code.
TEST(TransactionChecks, FullSpeed)
{
    // The sender matters as well as the PID: a NAK from the device is a valid answer to IN, but
    // the same NAK from the host gives 37. In "IN data too soon" the data comes after 100 ns,
    // under the limit of 166.6 ns, and the ACK 1900 ns later, above its limit of 1330 ns, so there
    // is one 32 and not two. A SETUP without data stops at 34 and reports no payload error on top.
    const Case cases[] = {
        {"IN DATA0 ACK", FS, 0, {{P::PidIn, 0}, Dev(P::PidData0, us2), {P::PidAck, 2 * us2}}, {}},
        {"IN alone", FS, 0, {{P::PidIn, 0}}, {37}},
        {"IN answered NAK", FS, 0, {{P::PidIn, 0}, Dev(P::PidNak, us2)}, {}},
        {"IN with a host NAK", FS, 0, {{P::PidIn, 0}, {P::PidNak, us2}}, {37}},
        {"IN data too soon", FS, 0, {{P::PidIn, 0}, Dev(P::PidData0, 100), {P::PidAck, us2}}, {32}},
        // No timeout between token and data of an IN.
        {"IN data late", FS, 0, {{P::PidIn, 0}, Dev(P::PidData0, kLong)}, {}},
        {"IN ack late", FS, 0, {{P::PidIn, 0}, Dev(P::PidData1, us2), {P::PidAck, kLong}}, {33}},
        {"OUT ACK", FS, 1, {{P::PidOut, 0}, Dev(P::PidAck, us2)}, {37}},
        {"OUT DATA1 ACK", FS, 1, {{P::PidOut, 0}, {P::PidData1, us2}, Dev(P::PidAck, 2 * us2)}, {}},
        {"OUT ACK late", FS, 1, {{P::PidOut, 0}, {P::PidData0, us2}, Dev(P::PidAck, kLong)}, {33}},
        {"SETUP 8 bytes ACK", FS, 4, {{P::PidSetup, 0}, {P::PidData0, us2, 8}, Dev(P::PidAck, 2 * us2)}, {}},
        {"SETUP 7 bytes", FS, 4, {{P::PidSetup, 0}, {P::PidData0, us2, 7}, Dev(P::PidAck, 2 * us2)}, {36}},
        {"SETUP NAKed", FS, 4, {{P::PidSetup, 0}, {P::PidData0, us2, 8}, Dev(P::PidNak, 2 * us2)}, {35}},
        {"SETUP without data", FS, 4, {{P::PidSetup, 0}, Dev(P::PidAck, us2)}, {34}},
        {"SETUP alone", FS, 4, {{P::PidSetup, 0}}, {34}},
        {"iso IN", FS, 2, {{P::PidIn, 0}}, {}},
        {"PING", FS, 5, {{P::PidPing, 0}, Dev(P::PidAck, 1)}, {}},
    };
    // EXPECT lets the remaining rows run after a failure, and the row's name tells which one
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(Check(c), c.codes) << c.what;
}

// Low speed differs from full speed in its limits, in a timeout between token and data of a plain
// IN, and in going on after a wrong packet, so that one transaction can collect several codes.
TEST(TransactionChecks, LowSpeed)
{
    // In "OUT ACK DATA0" the ACK stands where data belongs (37), the next packet follows after 500
    // ns, under 1330 (32), and it is no handshake (38). "SETUP ACK" gives 36 besides 34, because
    // the ACK in the data's place has no 8 bytes. The PRE rows keep types 0, 1 and 4, so the
    // leading PRE packet itself shifts the checks: in PRE OUT PRE DATA0 ACK the data is the fourth
    // packet. Behind a PRE, late IN data brings no timeout, unlike the plain row above.
    const Case cases[] = {
        {"IN DATA0 ACK", LS, 0, {{P::PidIn, 0}, Dev(P::PidData0, us2), {P::PidAck, 2 * us2}}, {}},
        {"IN data too soon", LS, 0, {{P::PidIn, 0}, Dev(P::PidData0, 1000), {P::PidAck, 2 * us2}}, {32}},
        {"IN data late", LS, 0, {{P::PidIn, 0}, Dev(P::PidData0, kLong)}, {33}},
        {"IN alone", LS, 0, {{P::PidIn, 0}}, {37}},
        // The second packet is a handshake: no data, a short gap, and a
        // third packet that is no handshake.
        {"OUT ACK DATA0", LS, 1, {{P::PidOut, 0}, Dev(P::PidAck, us2), {P::PidData0, us2 + 500}}, {37, 32, 38}},
        {"OUT DATA0 ACK", LS, 1, {{P::PidOut, 0}, {P::PidData0, us2}, Dev(P::PidAck, 2 * us2)}, {}},
        {"SETUP 8 bytes ACK", LS, 4, {{P::PidSetup, 0}, {P::PidData0, us2, 8}, Dev(P::PidAck, 2 * us2)}, {}},
        {"SETUP DATA1 NAK", LS, 4, {{P::PidSetup, 0}, {P::PidData1, us2, 8}, Dev(P::PidNak, 2 * us2)}, {34, 35}},
        {"SETUP ACK", LS, 4, {{P::PidSetup, 0}, Dev(P::PidAck, us2)}, {34, 36}},
        // Behind a preamble the packets after the PRE are checked.
        {"PRE IN DATA0 ACK", LS, 0, {{P::PidPre, 0}, {P::PidIn, us2}, Dev(P::PidData0, 2 * us2), {P::PidAck, 3 * us2}}, {}},
        {"PRE IN data late", LS, 0, {{P::PidPre, 0}, {P::PidIn, us2}, Dev(P::PidData0, kLong)}, {}},
        {"PRE IN ack soon", LS, 0, {{P::PidPre, 0}, {P::PidIn, us2}, Dev(P::PidData0, 2 * us2), {P::PidAck, 2 * us2 + 100}}, {32}},
        {"PRE OUT PRE DATA0 ACK", LS, 1,
         {{P::PidPre, 0}, {P::PidOut, us2}, {P::PidPre, 2 * us2}, {P::PidData0, 3 * us2}, Dev(P::PidAck, 4 * us2)}, {}},
        {"PRE OUT PRE NAK", LS, 1, {{P::PidPre, 0}, {P::PidOut, us2}, {P::PidPre, 2 * us2}, Dev(P::PidNak, 3 * us2)}, {37}},
        {"PRE OUT PRE DATA0 PRE", LS, 1,
         {{P::PidPre, 0}, {P::PidOut, us2}, {P::PidPre, 2 * us2}, {P::PidData0, 3 * us2}, {P::PidPre, 4 * us2}}, {38}},
        {"PRE SETUP PRE 7 bytes ACK", LS, 4,
         {{P::PidPre, 0}, {P::PidSetup, us2}, {P::PidPre, 2 * us2}, {P::PidData0, 3 * us2, 7}, Dev(P::PidAck, 4 * us2)},
         {36}},
        {"PRE SETUP PRE DATA0 NAK", LS, 4,
         {{P::PidPre, 0}, {P::PidSetup, us2}, {P::PidPre, 2 * us2}, {P::PidData0, 3 * us2, 8}, Dev(P::PidNak, 4 * us2)},
         {35}},
        {"iso OUT", LS, 3, {{P::PidOut, 0}}, {}},
    };
    // Each row gets a new transaction inside Check, so no packet or code carries over to the next
    // row.
    for (const Case& c : cases)
        EXPECT_EQ(Check(c), c.codes) << c.what;
}

// High speed adds the split transactions, types 6 to 15 and 17 to 19, and checks PING. The type
// selects which packets are expected, so the same packets can pass under one type and fail under
// another.
TEST(TransactionChecks, HighSpeed)
{
    // PRE and ERR share one PID value, so a PidPre from the device is the ERR answer to an IN. A
    // NAK after SETUP data gives 38 here, where the slower speeds give 35. In "every check fails"
    // the gaps are 10, 10 and 5 ns: token too soon (32), data too soon (32), DATA1 instead of
    // DATA0 (34), last packet too soon (32) and no handshake (38). These five codes must fit into
    // kMaxErrorCodes. The last rows have gaps down to 1 ns and stay without codes because of their
    // type.
    const Case cases[] = {
        {"IN DATA0 ACK", HS, 0, {{P::PidIn, 0}, Dev(P::PidData0, us2), {P::PidAck, 2 * us2}}, {}},
        {"IN data 10 ns after", HS, 0, {{P::PidIn, 0}, Dev(P::PidData0, 10), {P::PidAck, us2}}, {32}},
        {"IN alone", HS, 0, {{P::PidIn, 0}}, {37}},
        {"IN answered ERR", HS, 0, {{P::PidIn, 0}, Dev(P::PidPre, us2)}, {}},
        {"IN answered ACK", HS, 0, {{P::PidIn, 0}, {P::PidAck, us2}}, {37}},
        {"IN ack late", HS, 0, {{P::PidIn, 0}, Dev(P::PidMData, us2), {P::PidAck, kLong}}, {33}},
        {"OUT DATA2 ACK", HS, 1, {{P::PidOut, 0}, {P::PidData2, us2}, Dev(P::PidAck, 2 * us2)}, {}},
        {"OUT data too soon", HS, 1, {{P::PidOut, 0}, {P::PidData0, 150}, Dev(P::PidAck, us2)}, {32}},
        {"OUT ACK", HS, 1, {{P::PidOut, 0}, Dev(P::PidAck, us2)}, {37}},
        {"SETUP DATA0 ACK", HS, 4, {{P::PidSetup, 0}, {P::PidData0, us2, 8}, Dev(P::PidAck, 2 * us2)}, {}},
        {"SETUP DATA0 NAK", HS, 4, {{P::PidSetup, 0}, {P::PidData0, us2, 8}, Dev(P::PidNak, 2 * us2)}, {38}},
        {"SETUP DATA1", HS, 4, {{P::PidSetup, 0}, {P::PidData1, us2, 8}}, {34}},
        {"SETUP alone", HS, 4, {{P::PidSetup, 0}}, {34}},
        {"PING ACK soon", HS, 5, {{P::PidPing, 0}, Dev(P::PidAck, 10)}, {32}},
        {"PING alone", HS, 5, {{P::PidPing, 0}}, {}},
        {"bulk IN start split without handshake", HS, 6, {{P::PidSplit, 0}, {P::PidIn, us2}, {P::PidData0, 2 * us2}}, {38}},
        {"bulk OUT start split", HS, 7,
         {{P::PidSplit, 0}, {P::PidOut, us2}, {P::PidData0, 2 * us2}, Dev(P::PidAck, 3 * us2)}, {}},
        {"bulk OUT start split DATA0 DATA0", HS, 7,
         {{P::PidSplit, 0}, {P::PidOut, us2}, {P::PidData0, 2 * us2}, {P::PidData0, 3 * us2}}, {38}},
        {"iso IN start split token soon", HS, 8, {{P::PidSplit, 0}, {P::PidIn, 100}}, {32}},
        {"int IN start split", HS, 10, {{P::PidSplit, 0}, {P::PidIn, us2}}, {}},
        {"iso OUT start split without data", HS, 9, {{P::PidSplit, 0}, {P::PidOut, us2}, Dev(P::PidAck, 2 * us2)}, {37}},
        {"int OUT start split", HS, 11, {{P::PidSplit, 0}, {P::PidOut, us2}, {P::PidData1, 2 * us2}}, {}},
        {"setup start split without data", HS, 12, {{P::PidSplit, 0}, {P::PidSetup, us2}}, {34}},
        {"setup start split", HS, 12,
         {{P::PidSplit, 0}, {P::PidSetup, us2}, {P::PidData0, 2 * us2, 8}, Dev(P::PidAck, 3 * us2)}, {}},
        {"setup start split, every check fails", HS, 12,
         {{P::PidSplit, 0}, {P::PidSetup, 10}, {P::PidData1, 20}, {P::PidData0, 25}}, {32, 32, 34, 32, 38}},
        {"bulk IN complete split NYET", HS, 13, {{P::PidSplit, 0}, {P::PidIn, us2}, Dev(P::PidNyet, 2 * us2)}, {}},
        {"bulk IN complete split ACK", HS, 13, {{P::PidSplit, 0}, {P::PidIn, us2}, Dev(P::PidAck, 2 * us2)}, {37}},
        {"int IN complete split data", HS, 17, {{P::PidSplit, 0}, {P::PidIn, us2}, Dev(P::PidData0, 2 * us2)}, {}},
        {"bulk OUT complete split NYET", HS, 14, {{P::PidSplit, 0}, {P::PidOut, us2}, Dev(P::PidNyet, 2 * us2)}, {}},
        {"bulk OUT complete split data", HS, 14, {{P::PidSplit, 0}, {P::PidOut, us2}, {P::PidData0, 2 * us2}}, {38}},
        {"setup complete split soon", HS, 19, {{P::PidSplit, 0}, {P::PidSetup, us2}, Dev(P::PidAck, us2 + 10)}, {32}},
        {"iso IN complete split ACK", HS, 15, {{P::PidSplit, 0}, {P::PidIn, us2}, Dev(P::PidAck, 2 * us2)}, {37}},
        {"int OUT complete split data", HS, 18, {{P::PidSplit, 0}, {P::PidOut, us2}, {P::PidData0, 2 * us2}}, {38}},
        {"int OUT complete split STALL", HS, 18, {{P::PidSplit, 0}, {P::PidOut, us2}, Dev(P::PidStall, 2 * us2)}, {}},
        // Never checked at high speed.
        {"iso IN", HS, 2, {{P::PidIn, 0}}, {}},
        {"iso OUT", HS, 3, {{P::PidOut, 0}, {P::PidData0, 10}}, {}},
        {"iso OUT complete split", HS, 16, {{P::PidSplit, 0}}, {}},
        {"lone packet", HS, 20, {{P::PidIn, 0}}, {}},
        {"preamble IN", HS, 21, {{P::PidPre, 0}, {P::PidIn, 10}}, {}},
        {"SOF run", HS, 29, {{P::PidSof, 0}, {P::PidSof, 1}}, {}},
    };
    // The codes come back in checking order, which the row with five codes depends on.
    for (const Case& c : cases)
        EXPECT_EQ(Check(c), c.codes) << c.what;
}

// One gap of a transaction set just below or above the limits that tell the
// checks apart: 16.67 ns, 166.6 ns, 183.3 ns and 1.33 us. Every other gap is
// 2 us. Code 32 comes exactly when the gap is shorter than that gap's limit.
TEST(TransactionChecks, GapsAroundEveryLimitAtEverySpeed)
{
    // One transaction that is valid except for the gap under test, so that code 32 is the only one
    // that can appear.
    struct Row
    {
        const char* what;
        int speed;
        int type;
        std::vector<Pkt> packets;  // start times are set from the gaps
        size_t gapAfter;           // the gap tested: packet gapAfter to the next
        double limitNs;
    };
    // SETUP rows need exactly 8 bytes, or code 36 would be added to the expected list. The time 0
    // is a placeholder that the loop below overwrites.
    const Pkt data8{P::PidData0, 0, 8};
    // A limit belongs to a speed, a type and a place in the sequence. Token to data of an IN has
    // 166.6 ns at full speed, 1330 at low and 16.67 at high speed, and SETUP data to handshake has
    // 166.6 at full but 1330 at low speed. A change to one limit should therefore move the result
    // of its own rows alone.
    const Row rows[] = {
        {"IN token to data", FS, 0, {{P::PidIn, 0}, Dev(P::PidData0, 0), {P::PidAck, 0}}, 0, 166.6},
        {"IN data to handshake", FS, 0, {{P::PidIn, 0}, Dev(P::PidData0, 0), {P::PidAck, 0}}, 1, 1330},
        {"OUT token to data", FS, 1, {{P::PidOut, 0}, {P::PidData0, 0}, Dev(P::PidAck, 0)}, 0, 166.6},
        {"OUT data to handshake", FS, 1, {{P::PidOut, 0}, {P::PidData0, 0}, Dev(P::PidAck, 0)}, 1, 1330},
        {"SETUP token to data", FS, 4, {{P::PidSetup, 0}, data8, Dev(P::PidAck, 0)}, 0, 166.6},
        {"SETUP data to handshake", FS, 4, {{P::PidSetup, 0}, data8, Dev(P::PidAck, 0)}, 1, 166.6},

        {"IN token to data", LS, 0, {{P::PidIn, 0}, Dev(P::PidData0, 0), {P::PidAck, 0}}, 0, 1330},
        {"IN data to handshake", LS, 0, {{P::PidIn, 0}, Dev(P::PidData0, 0), {P::PidAck, 0}}, 1, 1330},
        {"OUT token to data", LS, 1, {{P::PidOut, 0}, {P::PidData0, 0}, Dev(P::PidAck, 0)}, 0, 166.6},
        {"OUT data to handshake", LS, 1, {{P::PidOut, 0}, {P::PidData0, 0}, Dev(P::PidAck, 0)}, 1, 1330},
        {"SETUP token to data", LS, 4, {{P::PidSetup, 0}, data8, Dev(P::PidAck, 0)}, 0, 166.6},
        {"SETUP data to handshake", LS, 4, {{P::PidSetup, 0}, data8, Dev(P::PidAck, 0)}, 1, 1330},
        {"PRE IN token to data", LS, 0, {{P::PidPre, 0}, {P::PidIn, 0}, Dev(P::PidData0, 0), {P::PidAck, 0}}, 1, 1330},
        {"PRE IN data to handshake", LS, 0, {{P::PidPre, 0}, {P::PidIn, 0}, Dev(P::PidData0, 0), {P::PidAck, 0}}, 2,
         1330},
        {"PRE OUT token to PRE", LS, 1,
         {{P::PidPre, 0}, {P::PidOut, 0}, {P::PidPre, 0}, {P::PidData0, 0}, Dev(P::PidAck, 0)}, 1, 166.6},
        {"PRE OUT data to handshake", LS, 1,
         {{P::PidPre, 0}, {P::PidOut, 0}, {P::PidPre, 0}, {P::PidData0, 0}, Dev(P::PidAck, 0)}, 3, 1330},

        {"IN token to data", HS, 0, {{P::PidIn, 0}, Dev(P::PidData0, 0), {P::PidAck, 0}}, 0, 16.67},
        {"IN data to handshake", HS, 0, {{P::PidIn, 0}, Dev(P::PidData0, 0), {P::PidAck, 0}}, 1, 16.67},
        {"OUT token to data", HS, 1, {{P::PidOut, 0}, {P::PidData0, 0}, Dev(P::PidAck, 0)}, 0, 183.3},
        {"OUT data to handshake", HS, 1, {{P::PidOut, 0}, {P::PidData0, 0}, Dev(P::PidAck, 0)}, 1, 16.67},
        {"SETUP token to data", HS, 4, {{P::PidSetup, 0}, data8, Dev(P::PidAck, 0)}, 0, 183.3},
        {"bulk OUT start split token to data", HS, 7,
         {{P::PidSplit, 0}, {P::PidOut, 0}, {P::PidData0, 0}, Dev(P::PidAck, 0)}, 1, 183.3},
        {"bulk OUT complete split token to handshake", HS, 14,
         {{P::PidSplit, 0}, {P::PidOut, 0}, Dev(P::PidNyet, 0)}, 1, 16.67},
    };
    // One pair on either side of each limit: 16 and 17 around 16.67, 166 and 167 around 166.6, 183
    // and 184 around 183.3, 1329 and 1331 around 1330. No gap equals a limit, so rounding in the
    // conversion to seconds cannot tip a result.
    const double gaps[] = {16, 17, 166, 167, 183, 184, 1329, 1331};
    for (const Row& row : rows)
        for (double gap : gaps) {
            // Works on a copy, since the start times are rewritten for each gap and the row is
            // used eight times.
            Case c{row.what, row.speed, row.type, row.packets, {}};
            double ns = 0;
            for (size_t i = 0; i < c.packets.size(); ++i) {
                c.packets[i].ns = ns;
                // Adds the gap after the packet's own time is stored, so it delays the next
                // packet. With gapAfter 1 and a gap of 17, three packets start at 0, 2000 and 2017
                // ns.
                ns += i == row.gapAfter ? gap : us2;
            }
            // For a limit of 166.6 the gaps 16, 17 and 166 give one code 32 and those from 167 on
            // give none. The other gaps of 2000 ns lie above the largest limit, 1330, and far
            // below the timeout, so they add nothing.
            const std::vector<WORD> expected = gap < row.limitNs ? std::vector<WORD>{32} : std::vector<WORD>{};
            EXPECT_EQ(Check(c), expected) << row.what << " at speed " << row.speed << ", gap " << gap << " ns";
        }
}

TEST(TransactionChecks, EmptyTransactionHasNoSpeedAndNoCodes)
{
    // The high speed given here has no effect: it is set packet by packet and there is no packet.
    // GetErrorCodes must still bring the count down to 0.
    const Case c{"empty", HS, 0, {}, {}};
    EXPECT_EQ(Check(c), c.codes);
}

TEST(TransactionChecks, CodesHaveNamesAndDescriptions)
{
    EXPECT_STREQ(CUSBTransaction::GetErrorName(32), "Invalid Idle after packet");
    EXPECT_STREQ(CUSBTransaction::GetErrorName(38), "Handshake not found");
    EXPECT_STREQ(CUSBTransaction::GetErrorDescription(36),
                 "This error indicates that expected 8 byte data payload for setup transaction was incorrect.");
    // Codes just below and above the range 32 to 38 answer an empty string and not null, which
    // EXPECT_STREQ would tell apart, so a caller can print the result without a check.
    EXPECT_STREQ(CUSBTransaction::GetErrorName(31), "");
    EXPECT_STREQ(CUSBTransaction::GetErrorDescription(39), "");
}

} // namespace
