// The trigger sequence an easy capture is translated into, written as text
// state by state and compared with sequences worked out by hand; a sweep
// over the trigger page's choices checks what every translation must keep.
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/EasyCaptureMnemonics.h"
#include "app/projects/capture/EasyCaptureTranslator.h"
#include "app/model/USBPacket.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/sequencer/Sequencer.h"
#include "tests/app/sequencer/SeqImages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace easycapture;

namespace {
// Turns one expression code into its short name by range: 0 to 7 print as m plus the code, 32 to
// 39 as s plus the code less 32, 64 to 100 as ev plus the code less 64. So 1 gives m1, 33 gives s1
// and 70 gives ev6. The same number after m and s therefore names the same slot in two forms, and
// the expected texts below depend on these offsets staying put.
std::string Code(int c)
{
    if (c >= 0 && c <= 7)
        return "m" + std::to_string(c);
    if (c >= 32 && c <= 39)
        return "s" + std::to_string(c - 32);
    if (c >= 64 && c <= 100)
        return "ev" + std::to_string(c - 64);
    // Operators are codes in the same stream as operands, so !, + and * are handled here with the
    // named events.
    switch (c) {
    case 128:
        return "PE";
    case 130:
        return "Any";
    case 131:
        return "Pkt";
    case 132:
        return "Stop";
    case 184:
        return "Timeout";
    case 166:
        return "!";
    case 167:
        return "+";
    case 169:
        return "*";
    // A code with no name keeps its number, for example ?168, so an unexpected code shows up in
    // the text comparison instead of vanishing from the expression.
    default:
        return "?" + std::to_string(c);
    }
}

// Joins the codes in stored order with nothing between them; the operators are codes too, so 0,
// 167, 1 prints as m0+m1. Order counts: m4+m5 and m5+m4 are different texts even where they would
// match the same packets, so a golden also pins the order in which the translator adds its terms.
// An expression without codes gives an empty string.
std::string Expr(const CSeqEventExpr& e)
{
    std::string out;
    for (int i = 0; i < e.GetCodeCount(); ++i)
        out += Code(e.GetCode(i));
    return out;
}

// Prints one transition: the condition, then T when the event is tagged, D when it is discarded,
// and the target state's number. "m6 D ->1" is a discarding rule back to state 1. Both marks can
// appear, always with T first.
std::string Rule(const CSeqStatement& s)
{
    std::string out = Expr(s.GetCondition());
    if (s.GetTagEvent())
        out += " T";
    if (s.GetDiscard())
        out += " D";
    return out + " ->" + std::to_string(s.GetNextState());
}

// One line a state, in creation order: number, trigger actions with the
// external bits value, capture expression, If, then each Else If.
std::string Print(const CSequencer& seq)
{
    // Each state is printed whether or not some rule leads to it, and each line ends in a newline,
    // the last one too. Callers that cut the text into lines rely on that newline, and a sequencer
    // without states gives an empty string.
    std::string out;
    for (int i = 0; i < seq.GetStateCount(); ++i) {
        const CSeqState& st = *seq.GetState(i);
        out += std::to_string(st.GetNumber()) + ":";
        if (st.GetAction(CSeqState::SetTrigger)) {
            // Room for a full 32-bit value: six characters of " Trig(", up to eight hex digits,
            // the closing bracket and the terminator make sixteen.
            char bits[16];
            snprintf(bits, sizeof bits, " Trig(%02X)", st.GetExternalBitsValue());
            out += bits;
        }
        out += " cap " + Expr(st.GetCaptureCondition());
        out += " | " + Rule(st.GetIfStatement());
        // Else Ifs follow the If in index order. They are tried as a chain, so two sequences with
        // the same rules in another order are different sequences and must print differently.
        for (int r = 0; r < st.GetStatementCount(); ++r)
            out += " | " + Rule(*st.GetStatement(r));
        out += "\n";
    }
    return out;
}

// One hand-worked case. The text in sequence is compared whole with what Print returns, so a
// change in state numbering, rule order or expression order fails it as surely as a missing state.
struct SGolden
{
    // Shown with a failure through SCOPED_TRACE; it does not influence the translation.
    const char* what;
    // Changes only what the case is about. It runs on fresh settings already put at full speed, so
    // high-speed cases have to call SetAnalyzerSpeed(0) themselves.
    std::function<void(CAnalCapSettings&)> setup;
    const char* sequence;
};

// Makes the custom transaction hold exactly the given packets in the given order; an empty list
// leaves it without packets. Type and packets are set separately, so the caller has to pass a pair
// that fits. The cases here use 0 for bulk IN, 1 for OUT with handshake, 2 for isochronous IN, 3
// for isochronous OUT, 4 for setup and 5 for PING.
void AddTransaction(CAnalCapSettings& s, int type, const std::vector<int>& pids)
{
    s.m_CustomTransaction.SetType(type, FALSE);
    // The list is emptied after the type is set and before the first packet is added, so packets
    // from an earlier state of the settings cannot end up in front of the new ones. Tests address
    // the third packet by index 2 and need that position to hold.
    s.m_CustomTransaction.RemoveAllPackets();
    for (int pid : pids)
        s.m_CustomTransaction.AddPacket(pid, TRUE);
}

const std::vector<SGolden>& Goldens()
{
    // Built once, on the first call. In these texts state 0 is the idle state before the trigger.
    // In the catalog filter cases state 1 is the idle state after it and state 2 is a triggering
    // state with rules like those of state 1; the custom layouts number their states differently.
    // Reading a case is easiest by following the targets: rules returning to 0 belong to the part
    // before the trigger.
    static const std::vector<SGolden> goldens = {
        {"snap shot", [](CAnalCapSettings& s) { s.m_nTriggerType = CAnalCapSettings::triggerSnapShot; },
            "0: Trig(A5) cap Stop | Any ->1\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"},
        {"any transaction, everything, full speed", [](CAnalCapSettings&) {},
            "0: cap Any | s0 ->3\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"
            "3: Trig(A5) cap Any | Any ->1\n"},
        {"IN trigger, IN capture, full speed: preamble skip states",
            [](CAnalCapSettings& s) {
                // The trigger's token is m0 and the capture's is m1. Before the trigger, m0 leads
                // to state 5, which triggers, while m1 leads to state 7 and returns to 0. At full
                // speed slot 7 is the preamble: m7 goes to state 10 before the trigger and to
                // state 9 after it, and each lets one packet pass without recording it before
                // going back to its idle state.
                s.m_nTriggerType = 7;
                s.m_nDataCaptureType[0] = 3;
            },
            "0: cap m0+m1 | m7 ->10 | m0 T ->5 | m1 T ->7\n"
            "1: cap m1 | m7 ->9 | m1 T ->3\n"
            "2: Trig(A5) cap m1 | m7 ->9 | m1 T ->3\n"
            "3: cap m4+m5+m6+m1 | m7 ->9 | m4 ->4 | m6 ->1 | m5 ->1 | m1 T ->3 | s4*s6 ->1\n"
            "4: cap m5+m6+m1 | m7 ->9 | m5+m6 ->1 | m1 T ->3 | s6*s5 ->1\n"
            "5: Trig(A5) cap m6+m4+m5+m1 | m7 ->9 | m4 ->6 | m6 ->1 | m5 ->1 | m1 T ->3 | s4*s6*s5 ->1\n"
            "6: cap m5+m6+m1 | m7 ->9 | m5+m6 ->1 | m1 T ->3 | s5*s6 ->1\n"
            "7: cap m4+m5+m6+m1 | m7 ->10 | m6 ->7 | m5 ->0 | m1 T ->3 | s4*s6 ->0\n"
            "8: cap m5+m6+m1 | m7 ->10 | m5+m6 ->0 | m1 T ->3 | s6*s5 ->0\n"
            "9: cap Stop | Pkt ->1\n"
            "10: cap Stop | Pkt ->0\n"},
        {"custom bulk IN, third packet ACK (K = 0), capture mode",
            [](CAnalCapSettings& s) {
                // Filter code 19 selects the custom transaction, so its packets must be supplied
                // as well. With K = 0 the token waits for data first: m1 goes to state 2, m2 to
                // state 7, and m6 there completes the transaction without a discard mark. A
                // timeout or another packet on the way returns to state 0 with the mark. States 5,
                // 6 and 8 repeat this after the trigger.
                s.m_nDataCaptureType[0] = 19;
                AddTransaction(s, 0, {pidIn, pidData0, pidAck});
            },
            "0: cap s0+m1+m3+m7 | s0 ->1 | m1 T ->2 | m3 T ->3 | m7 T ->9\n"
            "1: Trig(A5) cap m1+m3+m4+m5+m7 | m1 T ->6 | m3 T ->4 | m4 ->1 | m5 ->5 | m7 T ->10 | s1+s3+s4+s5+s7 ->5\n"
            "2: cap m2+s2 | Timeout D ->0 | m2 ->7 | s2 D ->0\n"
            "3: cap m1+s1 | Timeout D ->0 | m1 D ->0 | s1 D ->0\n"
            "4: cap m1+s1 | Timeout D ->5 | m1 D ->5 | s1 D ->5\n"
            "5: cap m1+m3+m7 | m1 T ->6 | m3 T ->4 | m7 T ->10\n"
            "6: cap m2+s2 | Timeout D ->5 | m2 ->8 | s2 D ->5\n"
            "7: cap m6+s6 | Timeout D ->0 | m6 ->0 | s6 D ->0\n"
            "8: cap m6+s6 | Timeout D ->5 | m6 ->5 | s6 D ->5\n"
            "9: cap m1+s1 | Timeout D ->0 | m1 ->11 | s1 D ->0\n"
            "10: cap m1+s1 | Timeout D ->5 | m1 ->12 | s1 D ->5\n"
            "11: cap m7+m2+m6 | Timeout D ->0 | m7 ->11 | m2 ->11 | m6 ->0 | s7+s2+s6 D ->0\n"
            "12: cap m7+m2+m6 | Timeout D ->5 | m7 ->12 | m2 ->12 | m6 ->5 | s7+s2+s6 D ->5\n"},
        {"split interrupt OUT trigger and capture, NAKs and NYETs left out, high speed",
            [](CAnalCapSettings& s) {
                // Trigger and capture both begin with a split token, so the token alone cannot
                // tell them apart. State 3 looks at the next packet: m0 goes to state 7, which
                // triggers, m1 goes to state 8, and anything else is discarded. The exclusions add
                // "m6+m7 D" to the ordinary capture states 6 and 8, while triggering state 7
                // records m6 and m7 and keeps them.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 16;
                s.m_nDataCaptureType[0] = 12;
                s.m_bExcludeNAK = 1;
                s.m_bExcludeNYET = 1;
            },
            "0: cap m2+m3 | m2 T ->3 | m3 T ->8\n"
            "1: cap m3 | m3 T ->5\n"
            "2: Trig(A5) cap m3 | m3 T ->5\n"
            "3: cap m1+m0 | m0 ->7 | m1 ->8 | s1*s0 D ->0\n"
            "4: cap m1 | m1 ->5 | s1 D ->1\n"
            "5: cap m1 | m1 ->6 | s1 D ->1\n"
            "6: cap m5+m4+m3 | m4 ->1 | m6+m7 D ->1 | m5 ->1 | m3 T ->5 | s5*s4 ->1\n"
            "7: Trig(A5) cap m5+m7+m6+m4+m3 | m4 ->1 | m5+m7+m6 ->1 | m3 T ->5 | s5*s7*s6*s4 ->1\n"
            "8: cap m5+m4+m3 | m4 ->0 | m6+m7 D ->0 | m5 ->0 | m3 T ->5 | s5*s4 ->0\n"},
        {"custom iso IN, exclude mode without SOF and keep-alive, IN trigger",
            [](CAnalCapSettings& s) {
                // In exclude mode the discard marks sit on the transaction that matches. An
                // isochronous transaction has no handshake, so a timeout after the data means it
                // was complete: states 7 and 8 discard on Timeout and keep the packets when m5
                // arrives. The isochronous OUT case in capture mode has the two the other way
                // round.
                s.m_nTriggerType = 7;
                s.m_nDataCaptureType[0] = 19;
                s.m_bExcludeCustom = 1;
                s.m_bCustomExcludeSOF = 1;
                s.m_bCustomExcludeKeepAlive = 1;
                AddTransaction(s, 2, {pidIn, pidData0});
            },
            "0: cap !m0*!ev12 | m0 ->1 | m1 T ->2 | m3 T ->3 | m7 ->9\n"
            "1: Trig(A5) cap m1+m3+m4+m5+m7 | m1 T ->6 | m3 T ->4 | m4 ->1 | m5 ->5 | m7 T ->10 | s1+s3+s4+s5+s7 ->5\n"
            "2: cap m2+s2 | Timeout ->0 | m2 ->7 | s2 ->0\n"
            "3: cap m1+s1 | Timeout ->0 | m4 ->3 | m5 ->0 | m1+s1 ->3\n"
            "4: cap m1+s1 | Timeout ->5 | m4 ->4 | m5 ->5 | m1+s1 ->4\n"
            "5: cap !m0*!ev12 | m1 T ->6 | m3 T ->4 | m7 ->10\n"
            "6: cap m2+s2 | Timeout ->5 | m2 ->8 | s2 ->5\n"
            "7: cap m5 | Timeout D ->0 | m5 ->0\n"
            "8: cap m5 | Timeout D ->5 | m5 ->5\n"
            "9: cap m1+m7+m4+m5+s1 | Timeout ->0 | m7 ->9 | m4 ->9 | m5 ->0 | m1 ->9 | s1 ->9\n"
            "10: cap m1+m7+m4+m5+s1 | Timeout ->5 | m7 ->10 | m4 ->10 | m5 ->5 | m1 ->10 | s1 ->10\n"},
        {"custom PING, capture mode, any transaction trigger",
            [](CAnalCapSettings& s) {
                // A PING has no data stage, so the token leads straight to the wait for the
                // handshake: m1 goes to state 2 before the trigger and to state 3 after it. That
                // makes the layout shorter than the bulk one and puts the idle state after the
                // trigger at 4 instead of 5.
                s.m_nDataCaptureType[0] = 19;
                AddTransaction(s, 5, {pidPing, pidAck});
            },
            "0: cap s0+m1 | s0 ->1 | m1 T ->2\n"
            "1: Trig(A5) cap m1+m5+m4 | m1 T ->3 | m4 ->1 | m5 ->4 | s1+s4+s5 ->4\n"
            "2: cap m6+s6 | Timeout D ->0 | m6 ->0 | s6 D ->0\n"
            "3: cap m6+s6 | Timeout D ->4 | m6 ->4 | s6 D ->4\n"
            "4: cap m1 | m1 T ->3\n"
            "5: cap m0+s0 | Timeout D ->0 | m0 ->6 | s0 D ->0\n"
            "6: cap m7+m5+m4 | Timeout D ->0 | m7 ->6 | m5 ->0 | m4 ->6 | s7+s4+s5 D ->0\n"},
        {"preamble IN trigger, IN capture, full speed: the skip after the trigger only",
            [](CAnalCapSettings& s) {
                // Before the trigger the preamble is the start of the trigger itself, m7 to state
                // 3 and then m0 to triggering state 6, so states 0, 9 and 10 must not skip it.
                // After the trigger it only announces a packet to pass over, hence the single skip
                // state 11 that returns to 1. The plain IN trigger above needs two skip states.
                s.m_nTriggerType = 20;
                s.m_nDataCaptureType[0] = 3;
            },
            "0: cap m7+m1 | m7 T ->3 | m1 T ->9\n"
            "1: cap m1 | m7 ->11 | m1 T ->4\n"
            "2: Trig(A5) cap m1 | m7 ->11 | m1 T ->4\n"
            "3: cap m0 | m0 ->6 | Pkt D ->0\n"
            "4: cap m4+m5+m6+m1 | m7 ->11 | m4 ->5 | m6 ->1 | m5 ->1 | m1 T ->4 | s4*s6 ->1\n"
            "5: cap m5+m6+m1 | m7 ->11 | m5+m6 ->1 | m1 T ->4 | s6*s5 ->1\n"
            "6: Trig(A5) cap m6+m5+m4+m1 | m7 ->11 | m4 ->7 | m6 ->1 | m5 ->1 | m1 T ->4 | s4*s6*s5 ->1\n"
            "7: cap m7 | m7 ->8 | s7 ->1\n"
            "8: cap m5+m6 | m7 ->11 | m5+m6 ->1 | s5*s6 ->1\n"
            "9: cap m4+m5+m6+m1 | m6 ->9 | m5 ->0 | m1 T ->4 | s4*s6 ->0\n"
            "10: cap m5+m6+m1 | m5+m6 ->0 | m1 T ->4 | s6*s5 ->0\n"
            "11: cap Stop | Pkt ->1\n"},
        {"preamble IN capture, NAKs left out, IN trigger, full speed: no skip states",
            [](CAnalCapSettings& s) {
                // Here the captured transaction starts with the preamble, so skipping what follows
                // m7 would lose it. The rule for m7 therefore enters the capture, state 3 before
                // the trigger and state 4 after it, and the next packet decides: m1 goes on, any
                // other packet is discarded.
                s.m_nTriggerType = 7;
                s.m_nDataCaptureType[0] = 16;
                s.m_bExcludeNAK = 1;
            },
            "0: cap m0+m7 | m0 T ->8 | m7 T ->3\n"
            "1: cap m7 | m7 T ->4\n"
            "2: Trig(A5) cap m7 | m7 T ->4\n"
            "3: cap m1 | m1 ->10 | Pkt D ->0\n"
            "4: cap m1 | m1 ->5 | Pkt D ->1\n"
            "5: cap m5+m4+m7 | m4 ->6 | m6 D ->1 | m5 ->1 | m7 T ->4 | s4*s5*s6 D ->1\n"
            "6: cap m7+m7 | m7 ->7 | m7 T ->4 | s7 D ->1\n"
            "7: cap m5+m1 | m6 D ->1 | m5 ->1 | m1 ->5 | s5*s6 D ->1\n"
            "8: Trig(A5) cap m6+m4+m5+m7 | m4 ->9 | m6 ->1 | m5 ->1 | m7 T ->4 | s4*s6*s5 ->1\n"
            "9: cap m5+m6+m7 | m5+m6 ->1 | m7 T ->4 | s5*s6 ->1\n"
            "10: cap m5+m4+m7 | m4 ->11 | m6 D ->0 | m5 ->0 | m7 T ->4 | s4*s5*s6 D ->0\n"
            "11: cap m7+m7 | m7 ->12 | m7 T ->4 | s7 D ->0\n"
            "12: cap m5 | m6 D ->0 | m5 ->0 | m1 ->10 | s5*s6 D ->0\n"},
        {"any transactions around an IN trigger, full speed",
            [](CAnalCapSettings& s) {
                // Code 18 captures any transactions, here without exclusions. At full speed the
                // preamble m7 leads to a state of its own, 7 before the trigger and 3 after it,
                // that expects m2 or m3 next; any other packet discards what began with the
                // preamble.
                s.m_nTriggerType = 7;
                s.m_nDataCaptureType[0] = 18;
            },
            "0: cap m0+s1 | m0 T ->5 | m7 T ->7 | m2+m3 T ->0\n"
            "1: cap s1 | m7 T ->3 | m2+m3 T ->1\n"
            "2: Trig(A5) cap s1 | m7 T ->3 | m2+m3 T ->1\n"
            "3: cap s1 | m2+m3 ->4 | Pkt D ->1\n"
            "4: cap s1 | m2+m3 T ->1 | m5 ->1\n"
            "5: Trig(A5) cap m6+m4+m5+s1 | m4 ->6 | m6 ->1 | m5 ->1 | m7 T ->3 | m2+m3 T ->1 | s4*s6*s5 ->1\n"
            "6: cap m5+m6+s1 | m5+m6 ->1 | m7 T ->3 | m2+m3 T ->1 | s5*s6 ->1\n"
            "7: cap s1 | m2+m3 ->8 | Pkt D ->0\n"
            "8: cap s1 | m0 T ->2 | m7 T ->7 | m2+m3 T ->0 | m5 ->0\n"},
        {"trigger on an R2 transaction (code 9), everything, full speed: triggered copy through the follow state",
            [](CAnalCapSettings& s) { s.m_nTriggerType = 9; },
            "0: cap Any | m0 T ->3\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"
            "3: Trig(A5) cap m4 | m4 ->4 | s4 ->1\n"
            "4: cap m0 | m5+m6 D ->0 | m0 T ->5 | Pkt ->2\n"
            "5: Trig(A5) cap m4 | m4 ->4 | s4 ->1\n"},
        {"split setup trigger, everything, high speed",
            [](CAnalCapSettings& s) {
                // The split token m2 is followed by a check of the token behind it: m0 goes on to
                // state 4, s0 returns to 0 with a discard mark. The trigger action sits on state
                // 4, so a split token for another transaction does not trigger. With nothing
                // excluded, the idle state after the trigger simply records Any and stays.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 12;
            },
            "0: cap Any | m2 T ->3\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"
            "3: cap m0 | m0 ->4 | s0 D ->0\n"
            "4: Trig(A5) cap m5+m6+m7+m4 | m4 ->5 | m6+m7+m5 ->1 | s5*s6*s7*s4 ->1\n"
            "5: cap m5+m6+m7 | m5 ->1 | m6+m7 ->1 | s6*s5*s7 ->1\n"},
        {"split isochronous IN trigger, everything, high speed",
            [](CAnalCapSettings& s) {
                // After m0 the answer may come at once, m4 back to state 1, or a further split
                // token may follow, m2 to state 5 and through m0 to state 6. Both 4 and 6 carry
                // the trigger action, so the trigger is set on either way.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 17;
            },
            "0: cap Any | m2 T ->3\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"
            "3: cap m0 | m0 ->4 | s0 D ->0\n"
            "4: Trig(A5) cap m2+m4 | m4 ->1 | m2 ->5 | s2*s4 D ->0\n"
            "5: cap m0 | m0 ->6 | s0 D ->0\n"
            "6: Trig(A5) cap m4 | m4 ->1 | s4 ->1\n"},
        {"split interrupt IN trigger, everything, high speed",
            [](CAnalCapSettings& s) {
                // Same shape as the isochronous case above, but an interrupt transfer can be
                // answered by a handshake. States 4 and 6 therefore also record m7 and m6 and
                // return to state 1 on them.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 15;
            },
            "0: cap Any | m2 T ->3\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"
            "3: cap m0 | m0 ->4 | s0 D ->0\n"
            "4: Trig(A5) cap m2+m4+m7+m6 | m7+m6+m4 ->1 | m2 ->5 | s2*s7*s6*s4 ->1\n"
            "5: cap m0 | m0 ->6 | s0 D ->0\n"
            "6: Trig(A5) cap m4+m7+m6 | m4+m7+m6 ->1 | s4*s7*s6 ->1\n"},
        {"split bulk IN trigger, everything, high speed",
            [](CAnalCapSettings& s) {
                // A bulk trigger has no second split token to wait for, so one triggering state
                // after the token check is enough and the sequence ends at state 4.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 13;
            },
            "0: cap Any | m2 T ->3\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"
            "3: cap m0 | m0 ->4 | s0 D ->0\n"
            "4: Trig(A5) cap m5+m7+m4+m6 | m7+m4+m6 ->1 | m5 ->1 | s5*s7*s6*s4 ->1\n"},
        {"split bulk IN capture, NYETs left out, any transaction trigger, high speed",
            [](CAnalCapSettings& s) {
                // Capture code 9 takes two states for each side of the trigger: 3 and 4 after it,
                // 5 and 6 before it, which with the first three makes seven. Leaving out NYETs
                // takes m7 out of the recorded terms and gives it a discarding rule of its own in
                // states 4 and 6.
                s.SetAnalyzerSpeed(0);
                s.m_nDataCaptureType[0] = 9;
                s.m_bExcludeNYET = 1;
            },
            "0: cap s0+m3 | s0 ->2 | m3 T ->5\n"
            "1: cap m3 | m3 T ->3\n"
            "2: Trig(A5) cap m3 | m3 T ->3\n"
            "3: cap m1 | m1 ->4 | s1 D ->1\n"
            "4: cap m5+m6+m4+m3 | m4 ->1 | m7 D ->1 | m6 ->1 | m5 ->1 | m3 T ->3 | s5*s6*s4 ->1\n"
            "5: cap m1 | m1 ->6 | s1 D ->0\n"
            "6: cap m5+m6+m4+m3 | m4 ->0 | m7 D ->0 | m6 ->0 | m5 ->0 | m3 T ->3 | s5*s6*s4 ->0\n"},
        {"split interrupt IN capture, NAKs left out, any transaction trigger, high speed",
            [](CAnalCapSettings& s) {
                // Interrupt IN capture takes four states a side, because m3 can open a second
                // split round: after the trigger 3, 4, 5 and 6, before it 7 to 10. The NAK rule
                // "m6 D" must stand in both places where an answer can arrive, states 4 and 6 and
                // their counterparts 8 and 10.
                s.SetAnalyzerSpeed(0);
                s.m_nDataCaptureType[0] = 11;
                s.m_bExcludeNAK = 1;
            },
            "0: cap s0+m3 | s0 ->2 | m3 T ->7\n"
            "1: cap m3 | m3 T ->3\n"
            "2: Trig(A5) cap m3 | m3 T ->3\n"
            "3: cap m1 | m1 ->4 | s1 D ->1\n"
            "4: cap m3+m4+m7+m3 | m7+m4 ->1 | m3 ->5 | m6 D ->1 | m3 T ->3 | s3*s7*s4 ->1\n"
            "5: cap m1 | m1 ->6 | s1 D ->1\n"
            "6: cap m4+m7+m3 | m4+m7 ->1 | m6 D ->1 | m3 T ->3 | s4*s7 ->1\n"
            "7: cap m1 | m1 ->8 | s1 D ->0\n"
            "8: cap m3+m4+m7+m3 | m7+m4 ->0 | m3 ->9 | m6 D ->0 | m3 T ->3 | s3*s7*s4 ->0\n"
            "9: cap m1 | m1 ->10 | s1 D ->0\n"
            "10: cap m4+m7+m3 | m4+m7 ->0 | m6 D ->0 | m3 T ->3 | s4*s7 ->0\n"},
        {"everything without SOF, NAKs and NYETs left out, any transaction trigger, high speed",
            [](CAnalCapSettings& s) {
                // Once SOF is left out the idle capture can no longer be Any, so what remains is
                // listed term by term and every state of the sequence uses the same list. Before
                // the trigger, states 0 and 6 return on m6 and m7 without the discard mark; after
                // it, states 1, 2 and 4 discard them.
                s.SetAnalyzerSpeed(0);
                s.m_bExcludeNAK = 1;
                s.m_bExcludeNYET = 1;
                s.m_bExcludeSOF = 1;
            },
            "0: cap s1+ev4+ev6+ev11+ev12+ev15+ev7+ev3+ev8+ev14+ev29 | s0 ->2 | m4 T ->5 | m2+m3 T ->0 | m6 ->0 | m7 ->0\n"
            "1: cap s1+ev4+ev6+ev11+ev12+ev15+ev7+ev3+ev8+ev14+ev29 | m4 T ->3 | m2+m3 T ->1 | m6 D ->1 | m7 D ->1\n"
            "2: Trig(A5) cap s1+ev4+ev6+ev11+ev12+ev15+ev7+ev3+ev8+ev14+ev29 | m4 T ->3 | m2+m3 T ->1 | m6 D ->1 | m7 D ->1\n"
            "3: cap s1+ev4+ev6+ev11+ev12+ev15+ev7+ev3+ev8+ev14+ev29 | m2+m3 ->4 | Pkt ->1\n"
            "4: cap s1+ev4+ev6+ev11+ev12+ev15+ev7+ev3+ev8+ev14+ev29 | m6 D ->1 | m7 D ->1 | m4 T ->3 | m2+m3 T ->1 | m5 ->1\n"
            "5: cap s1+ev4+ev6+ev11+ev12+ev15+ev7+ev3+ev8+ev14+ev29 | m2+m3 ->6 | Pkt ->0\n"
            "6: cap s1+ev4+ev6+ev11+ev12+ev15+ev7+ev3+ev8+ev14+ev29 | m6 ->0 | m7 ->0 | m4 T ->5 | m2+m3 T ->0 | m5 ->0\n"},
        // The idle states hand a split transaction over on the split token,
        // which sits in slot 1 when the trigger is a plain transaction.
        {"everything without keep-alive, NAKs left out, IN trigger, high speed",
            [](CAnalCapSettings& s) {
                // The list lacks ev12, the keep-alive, and holds Pkt where the case without SOF
                // has s1, because SOF packets are wanted here. The NAK is discarded before the
                // trigger as well, "m6 D ->0". Triggering states 5 and 6 keep m6, so a NAK
                // answering the IN that triggers is still recorded.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 7;
                s.m_bExcludeNAK = 1;
                s.m_bExcludeKeepAlive = 1;
            },
            "0: cap Pkt+ev4+ev6+ev11+ev15+ev7+ev3+ev8+ev14+ev29 | m0 T ->5 | m1 T ->7 | m2+m3 T ->0 | m6 D ->0\n"
            "1: cap Pkt+ev4+ev6+ev11+ev15+ev7+ev3+ev8+ev14+ev29 | m1 T ->3 | m2+m3 T ->1 | m6 D ->1\n"
            "2: Trig(A5) cap Pkt+ev4+ev6+ev11+ev15+ev7+ev3+ev8+ev14+ev29 | m1 T ->3 | m2+m3 T ->1 | m6 D ->1\n"
            "3: cap Pkt+ev4+ev6+ev11+ev15+ev7+ev3+ev8+ev14+ev29 | m2+m3 ->4 | Pkt ->1\n"
            "4: cap Pkt+ev4+ev6+ev11+ev15+ev7+ev3+ev8+ev14+ev29 | m6 D ->1 | m1 T ->3 | m2+m3 T ->1 | m5 ->1\n"
            "5: Trig(A5) cap m6+m4+m5 | m4 ->6 | m6 ->1 | m5 ->1 | s4*s6*s5 ->1\n"
            "6: cap m5+m6 | m5+m6 ->1 | s5*s6 ->1\n"
            "7: cap Pkt+ev4+ev6+ev11+ev15+ev7+ev3+ev8+ev14+ev29 | m2+m3 ->8 | Pkt ->0\n"
            "8: cap Pkt+ev4+ev6+ev11+ev15+ev7+ev3+ev8+ev14+ev29 | m6 D ->0 | m0 T ->2 | m1 T ->7 | m2+m3 T ->0 | m5 ->0\n"},
        {"split interrupt IN trigger, everything, NAKs left out, high speed: no hand-over states",
            [](CAnalCapSettings& s) {
                // The text is the same as for this trigger without the exclusion, three cases of
                // split triggers further up. With everything captured and a split trigger, leaving
                // out NAKs adds neither states nor discarding rules, and this case holds that
                // down.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 15;
                s.m_bExcludeNAK = 1;
            },
            "0: cap Any | m2 T ->3\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"
            "3: cap m0 | m0 ->4 | s0 D ->0\n"
            "4: Trig(A5) cap m2+m4+m7+m6 | m7+m6+m4 ->1 | m2 ->5 | s2*s7*s6*s4 ->1\n"
            "5: cap m0 | m0 ->6 | s0 D ->0\n"
            "6: Trig(A5) cap m4+m7+m6 | m4+m7+m6 ->1 | s4*s7*s6 ->1\n"},
        {"bus reset trigger, everything, NAKs left out, full speed",
            [](CAnalCapSettings& s) {
                // A bus reset, ev6, is a single event with no packets to follow, so it leads
                // directly to state 2, which has the trigger action and the same rules as state 1.
                // State 6 offers ev6 again, because the sequence may be there and not in state 0
                // when the reset comes.
                s.m_nTriggerType = 1;
                s.m_bExcludeNAK = 1;
            },
            "0: cap Any | ev6 ->2 | m7 T ->5 | m2+m3 T ->0 | m6 D ->0\n"
            "1: cap Any | m7 T ->3 | m2+m3 T ->1 | m6 D ->1\n"
            "2: Trig(A5) cap Any | m7 T ->3 | m2+m3 T ->1 | m6 D ->1\n"
            "3: cap Any | m2+m3 ->4 | Pkt ->1\n"
            "4: cap Any | m6 D ->1 | m2+m3 T ->1 | m5 ->1\n"
            "5: cap Any | m2+m3 ->6 | Pkt ->0\n"
            "6: cap Any | m6 D ->0 | ev6 ->2 | m2+m3 T ->0 | m5 ->0\n"},
        {"any transactions, NYETs left out, any transaction trigger, high speed",
            [](CAnalCapSettings& s) {
                // The NYET is treated differently on the two sides of the trigger: states 0 and 6
                // return on m7 without a mark, states 1, 2 and 4 discard it. The split token m4
                // leads to state 5 before the trigger and to 3 after it.
                s.SetAnalyzerSpeed(0);
                s.m_nDataCaptureType[0] = 18;
                s.m_bExcludeNYET = 1;
            },
            "0: cap s0+s1 | s0 ->2 | m4 T ->5 | m2+m3 T ->0 | m7 ->0\n"
            "1: cap s1 | m4 T ->3 | m2+m3 T ->1 | m7 D ->1\n"
            "2: Trig(A5) cap s1 | m4 T ->3 | m2+m3 T ->1 | m7 D ->1\n"
            "3: cap s1 | m2+m3 ->4 | Pkt D ->1\n"
            "4: cap s1 | m7 D ->1 | m4 T ->3 | m2+m3 T ->1 | m5 ->1\n"
            "5: cap s1 | m2+m3 ->6 | Pkt ->0\n"
            "6: cap s1 | m7 ->0 | m4 T ->5 | m2+m3 T ->0 | m5 ->0\n"},
        {"any transactions around a split setup trigger, high speed: no hand-over states",
            [](CAnalCapSettings& s) {
                // Compared with the same trigger and everything captured, the triggering states
                // gain +s1 in the capture expression and "s1 ->1" just before their last rule. The
                // place matters, since the last rule is the catch-all for what the earlier ones
                // left over.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 12;
                s.m_nDataCaptureType[0] = 18;
            },
            "0: cap m2+s1 | m2 T ->3\n"
            "1: cap s1 | s1 ->1\n"
            "2: Trig(A5) cap s1 | s1 ->1\n"
            "3: cap m0 | m0 ->4 | s0 D ->0\n"
            "4: Trig(A5) cap m5+m6+m7+m4+s1 | m4 ->5 | m6+m7+m5 ->1 | s1 ->1 | s5*s6*s7*s4 ->1\n"
            "5: cap m5+m6+m7+s1 | m5 ->1 | m6+m7 ->1 | s1 ->1 | s6*s5*s7 ->1\n"},
        {"manual trigger, IN capture, high speed",
            [](CAnalCapSettings& s) {
                // No event leads to the trigger here, so no rule in state 0 names it; state 0 has
                // just the capture's token. High speed has no preamble, so the skip states are
                // gone too and seven states remain: the first three and two on each side of the
                // trigger.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = CAnalCapSettings::triggerManual;
                s.m_bManualTrig = 1;
                s.m_nDataCaptureType[0] = 3;
            },
            "0: cap m1 | m1 T ->5\n"
            "1: cap m1 | m1 T ->3\n"
            "2: Trig(A5) cap m1 | m1 T ->3\n"
            "3: cap m4+m5+m6+m1 | m4 ->4 | m6 ->1 | m5 ->1 | m1 T ->3 | s4*s6 ->1\n"
            "4: cap m5+m6+m1 | m5+m6 ->1 | m1 T ->3 | s6*s5 ->1\n"
            "5: cap m4+m5+m6+m1 | m6 ->5 | m5 ->0 | m1 T ->3 | s4*s6 ->0\n"
            "6: cap m5+m6+m1 | m5+m6 ->0 | m1 T ->3 | s6*s5 ->0\n"},
        {"ping trigger, everything, high speed",
            [](CAnalCapSettings& s) {
                // Only the token and its handshake are involved: m0 leads to state 3, which
                // triggers and returns to state 1 on m5, m6 or any other packet.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 11;
            },
            "0: cap Any | m0 T ->3\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"
            "3: Trig(A5) cap m5+m6 | m5+m6 ->1 | s5*s6 ->1\n"},
        {"setup with preamble trigger, everything, full speed",
            [](CAnalCapSettings& s) { s.m_nTriggerType = 19; },
            "0: cap Any | m7 T ->3\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"
            "3: cap m0 | m0 ->4 | Pkt D ->0\n"
            "4: Trig(A5) cap m6+m7+m5 | m7 ->5 | m6 ->1 | m5 ->1 | s7*s6*s5 ->1\n"
            "5: cap m4 | m4 ->6 | s4 ->1\n"
            "6: cap m5+m6 | m5+m6 ->1 | s5*s6 ->1\n"},
        {"IN and OUT captures, any transaction trigger, high speed",
            [](CAnalCapSettings& s) {
                // Two filters give two templates on each side: IN at 3 and OUT at 5 after the
                // trigger, IN at 7 and OUT at 9 before it. Every one of these states offers both
                // tokens, m1 and m2, so a transaction that breaks off into a new one is picked up
                // without passing through the idle state.
                s.SetAnalyzerSpeed(0);
                s.m_nDataCaptureType[0] = 3;
                s.m_nDataCaptureType[1] = 4;
                s.m_bDataCaptureOn[1] = 1;
            },
            "0: cap s0+m1+m2 | s0 ->2 | m1 T ->7 | m2 T ->9\n"
            "1: cap m1+m2 | m1 T ->3 | m2 T ->5\n"
            "2: Trig(A5) cap m1+m2 | m1 T ->3 | m2 T ->5\n"
            "3: cap m4+m5+m6+m1+m2 | m4 ->4 | m6 ->1 | m5 ->1 | m1 T ->3 | m2 T ->5 | s4*s6 ->1\n"
            "4: cap m5+m6+m1+m2 | m5+m6 ->1 | m1 T ->3 | m2 T ->5 | s6*s5 ->1\n"
            "5: cap m4+m5+m6+m1+m2 | m4 ->6 | m6 ->1 | m5 ->1 | m1 T ->3 | m2 T ->5 | s4*s6 ->1\n"
            "6: cap m5+m6+m1+m2 | m5+m6 ->1 | m1 T ->3 | m2 T ->5 | s6*s5 ->1\n"
            "7: cap m4+m5+m6+m1+m2 | m6 ->7 | m5 ->0 | m1 T ->3 | m2 T ->5 | s4*s6 ->0\n"
            "8: cap m5+m6+m1+m2 | m5+m6 ->0 | m1 T ->3 | m2 T ->5 | s6*s5 ->0\n"
            "9: cap m4+m5+m6+m1+m2 | m6 ->9 | m5 ->0 | m1 T ->3 | m2 T ->5 | s4*s6 ->0\n"
            "10: cap m5+m6+m1+m2 | m5+m6 ->0 | m1 T ->3 | m2 T ->5 | s6*s5 ->0\n"},
        {"setup with preamble capture, any transaction trigger, full speed: triggered copy with the preamble state's statements",
            [](CAnalCapSettings& s) { s.m_nDataCaptureType[0] = 15; },
            "0: cap s0+m7 | s0 ->11 | m7 T ->3\n"
            "1: cap m7 | m7 T ->4\n"
            "2: Trig(A5) cap m7 | m7 T ->4\n"
            "3: cap m1 | m1 ->8 | Pkt D ->0\n"
            "4: cap m1 | m1 ->5 | Pkt D ->1\n"
            "5: cap m6+m5+m7+m7 | m7 ->6 | m6 ->1 | m5 ->1 | m7 T ->4 | s7*s6*s5 D ->1\n"
            "6: cap m4+m1 | m4 ->7 | m1 ->5 | s4 D ->1\n"
            "7: cap m5+m6+m7 | m5+m6 ->1 | m7 T ->4 | s5*s6 D ->1\n"
            "8: cap m6+m5+m7+m7 | m7 ->9 | m6 ->0 | m5 ->0 | m7 T ->4 | s7*s6*s5 D ->0\n"
            "9: cap m4 | m4 ->10 | m1 ->8 | s4 D ->0\n"
            "10: cap m5+m6+m7 | m5+m6 ->0 | m7 T ->4 | s5*s6 D ->0\n"
            "11: Trig(A5) cap s0+m7 | m7 T ->4 | m1 T ->5 | Pkt ->1\n"},
        {"R2 capture with its follow states, any transaction trigger, high speed",
            [](CAnalCapSettings& s) {
                // The packet after m4 decides whether the transaction counts, so each side has a
                // follow state, 4 and 6. There m5 or m6 discards it and any other packet returns
                // to idle. A packet that opens a new transaction, m1, or in state 6 the trigger's
                // s0, is tested before the general Pkt rule, which would otherwise swallow it.
                s.SetAnalyzerSpeed(0);
                s.m_nDataCaptureType[0] = 5;
            },
            "0: cap s0+m1 | s0 ->2 | m1 T ->5\n"
            "1: cap m1 | m1 T ->3\n"
            "2: Trig(A5) cap m1 | m1 T ->3\n"
            "3: cap m4+m1 | m4 ->4 | m6+m5 D ->1 | m1 T ->3 | s4 ->1\n"
            "4: cap m1 | m5+m6 D ->1 | m1 T ->3 | Pkt ->1\n"
            "5: cap m4+m1 | m4 ->6 | m6+m5 D ->0 | m1 T ->3 | s4 ->0\n"
            "6: cap s0+m1 | m5+m6 D ->0 | s0 ->2 | m1 T ->5 | Pkt ->0\n"},
        {"ping capture, NAKs left out, any transaction trigger, high speed",
            [](CAnalCapSettings& s) {
                // One state a side is enough for a PING and its handshake, so the sequence has 3 +
                // 2 * 1 = 5 states. "m6 D" comes before the rule for m5 in both.
                s.SetAnalyzerSpeed(0);
                s.m_nDataCaptureType[0] = 7;
                s.m_bExcludeNAK = 1;
            },
            "0: cap s0+m1 | s0 ->2 | m1 T ->4\n"
            "1: cap m1 | m1 T ->3\n"
            "2: Trig(A5) cap m1 | m1 T ->3\n"
            "3: cap m5+m1 | m6 D ->1 | m5 ->1 | m1 T ->3 | s5 ->1\n"
            "4: cap m5+m1 | m6 D ->0 | m5 ->0 | m1 T ->3 | s5 ->0\n"},
        {"data trigger, IN capture, full speed: the trigger keeps its place before the preamble skip",
            [](CAnalCapSettings& s) {
                // In state 0 the trigger rule "m0 ->2" stands before "m7 ->8". With the IN trigger
                // the preamble rule comes first. The difference is part of the expected text, so a
                // change to how skip rules are inserted has to keep both orders.
                s.m_nTriggerType = CAnalCapSettings::triggerData;
                s.m_nDataCaptureType[0] = 3;
            },
            "0: cap m0+m1 | m0 ->2 | m7 ->8 | m1 T ->5\n"
            "1: cap m1 | m7 ->7 | m1 T ->3\n"
            "2: Trig(A5) cap m1 | m7 ->7 | m1 T ->3\n"
            "3: cap m4+m5+m6+m1 | m7 ->7 | m4 ->4 | m6 ->1 | m5 ->1 | m1 T ->3 | s4*s6 ->1\n"
            "4: cap m5+m6+m1 | m7 ->7 | m5+m6 ->1 | m1 T ->3 | s6*s5 ->1\n"
            "5: cap m4+m5+m6+m1 | m7 ->8 | m6 ->5 | m5 ->0 | m1 T ->3 | s4*s6 ->0\n"
            "6: cap m5+m6+m1 | m7 ->8 | m5+m6 ->0 | m1 T ->3 | s6*s5 ->0\n"
            "7: cap Stop | Pkt ->1\n"
            "8: cap Stop | Pkt ->0\n"},
        {"R2 trigger (code 9), IN capture, high speed: triggered copies of every state the idle state leads to",
            [](CAnalCapSettings& s) {
                // The trigger is certain only when the packet after m4 is neither m5 nor m6, and
                // that packet may itself open the next transaction. State 6 therefore sends m0 to
                // state 9 and m1 to state 10, triggering copies of 5 and 7, and any other packet
                // to state 2. Without the copies the trigger action would be missing on those two
                // ways.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 9;
                s.m_nDataCaptureType[0] = 3;
            },
            "0: cap m0+m1 | m0 T ->5 | m1 T ->7\n"
            "1: cap m1 | m1 T ->3\n"
            "2: Trig(A5) cap m1 | m1 T ->3\n"
            "3: cap m4+m5+m6+m1 | m4 ->4 | m6 ->1 | m5 ->1 | m1 T ->3 | s4*s6 ->1\n"
            "4: cap m5+m6+m1 | m5+m6 ->1 | m1 T ->3 | s6*s5 ->1\n"
            "5: Trig(A5) cap m4+m1 | m4 ->6 | m1 T ->3 | s4 ->1\n"
            "6: cap m0+m1 | m5+m6 D ->0 | m0 T ->9 | m1 T ->10 | Pkt ->2\n"
            "7: cap m4+m5+m6+m1 | m6 ->7 | m5 ->0 | m1 T ->3 | s4*s6 ->0\n"
            "8: cap m5+m6+m1 | m5+m6 ->0 | m1 T ->3 | s6*s5 ->0\n"
            "9: Trig(A5) cap m4 | m4 ->6 | s4 ->1\n"
            "10: Trig(A5) cap m4+m5+m6 | m6 ->7 | m5 ->0 | s4*s6 ->0\n"},
        {"split bulk IN trigger and capture, NAKs left out, high speed: split-match states",
            [](CAnalCapSettings& s) {
                // As in the split interrupt OUT case, both sides start on a split token and state
                // 3 sorts them by the next one: m0 to triggering state 7, m1 to capture state 8.
                // Only NAKs are excluded, so m7 stays a recorded answer in states 6 and 8.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 13;
                s.m_nDataCaptureType[0] = 9;
                s.m_bExcludeNAK = 1;
            },
            "0: cap m2+m3 | m2 T ->3 | m3 T ->8\n"
            "1: cap m3 | m3 T ->5\n"
            "2: Trig(A5) cap m3 | m3 T ->5\n"
            "3: cap m1+m0 | m0 ->7 | m1 ->8 | s1*s0 D ->0\n"
            "4: cap m1 | m1 ->5 | s1 D ->1\n"
            "5: cap m1 | m1 ->6 | s1 D ->1\n"
            "6: cap m5+m7+m4+m3 | m7+m4 ->1 | m6 D ->1 | m5 ->1 | m3 T ->5 | s5*s7*s4 ->1\n"
            "7: Trig(A5) cap m5+m7+m4+m6+m3 | m7+m4+m6 ->1 | m5 ->1 | m3 T ->5 | s5*s7*s6*s4 ->1\n"
            "8: cap m5+m7+m4+m3 | m7+m4 ->0 | m6 D ->0 | m5 ->0 | m3 T ->5 | s5*s7*s4 ->0\n"},
        // The split capture's token is offered once in the idle state.
        {"split bulk IN trigger, split interrupt IN capture, high speed",
            [](CAnalCapSettings& s) {
                // The transfer types differ, so the two split tokens are told apart in the idle
                // state, m2 for the trigger and m3 for the capture, and no sorting state is
                // needed. The count is 3 + 4 capture states after the trigger + 2 for the trigger
                // + 4 capture states before it = 13.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 13;
                s.m_nDataCaptureType[0] = 11;
            },
            "0: cap m2+m3 | m2 T ->7 | m3 T ->9\n"
            "1: cap m3 | m3 T ->3\n"
            "2: Trig(A5) cap m3 | m3 T ->3\n"
            "3: cap m1 | m1 ->4 | s1 D ->1\n"
            "4: cap m3+m4+m7+m6+m3 | m7+m6+m4 ->1 | m3 ->5 | m3 T ->3 | s3*s7*s6*s4 ->1\n"
            "5: cap m1 | m1 ->6 | s1 D ->1\n"
            "6: cap m4+m7+m6+m3 | m4+m7+m6 ->1 | m3 T ->3 | s4*s7*s6 ->1\n"
            "7: cap m0 | m0 ->8 | s0 D ->0\n"
            "8: Trig(A5) cap m5+m7+m4+m6+m3 | m7+m4+m6 ->1 | m5 ->1 | m3 T ->3 | s5*s7*s6*s4 ->1\n"
            "9: cap m1 | m1 ->10 | s1 D ->0\n"
            "10: cap m3+m4+m7+m6+m3 | m7+m6+m4 ->0 | m3 ->11 | m3 T ->3 | s3*s7*s6*s4 ->0\n"
            "11: cap m1 | m1 ->12 | s1 D ->0\n"
            "12: cap m4+m7+m6+m3 | m4+m7+m6 ->0 | m3 T ->3 | s4*s7*s6 ->0\n"},
        {"everything, NAKs left out, any transaction trigger, full speed: the triggered copy keeps NAKs",
            [](CAnalCapSettings& s) { s.m_bExcludeNAK = 1; },
            "0: cap Any | s0 ->7 | m7 T ->5 | m2+m3 T ->0 | m6 ->0\n"
            "1: cap Any | m7 T ->3 | m2+m3 T ->1 | m6 D ->1\n"
            "2: Trig(A5) cap Any | m7 T ->3 | m2+m3 T ->1 | m6 D ->1\n"
            "3: cap Any | m2+m3 ->4 | Pkt ->1\n"
            "4: cap Any | m6 D ->1 | m2+m3 T ->1 | m5 ->1\n"
            "5: cap Any | m2+m3 ->6 | Pkt ->0\n"
            "6: cap Any | m6 ->0 | m2+m3 T ->0 | m5 ->0\n"
            "7: Trig(A5) cap Any | m7 T ->3 | m2+m3 T ->1 | m6 ->1\n"},
        {"any transactions, bus reset trigger, full speed",
            [](CAnalCapSettings& s) {
                // The capture term s1 is extended by ev6 in state 0, so that the bus reset which
                // triggers is itself recorded. With everything captured, Any needs no such
                // addition.
                s.m_nTriggerType = 1;
                s.m_nDataCaptureType[0] = 18;
            },
            "0: cap ev6+s1 | ev6 ->2 | m7 T ->5 | m2+m3 T ->0\n"
            "1: cap s1 | m7 T ->3 | m2+m3 T ->1\n"
            "2: Trig(A5) cap s1 | m7 T ->3 | m2+m3 T ->1\n"
            "3: cap s1 | m2+m3 ->4 | Pkt D ->1\n"
            "4: cap s1 | m2+m3 T ->1 | m5 ->1\n"
            "5: cap s1 | m2+m3 ->6 | Pkt D ->0\n"
            "6: cap s1 | ev6 ->2 | m7 T ->5 | m2+m3 T ->0 | m5 ->0\n"},
        {"custom iso OUT, capture mode, any transaction trigger",
            [](CAnalCapSettings& s) {
                // In capture mode a timeout after the data completes the isochronous transaction
                // and is kept, while m5 shows that a handshake came and the transaction was of
                // another kind, so it is discarded. States 7 and 8 show this pair.
                s.m_nDataCaptureType[0] = 19;
                AddTransaction(s, 3, {pidOut, pidData0});
            },
            "0: cap s0+m1+m3+m7 | s0 ->1 | m1 T ->2 | m3 T ->3 | m7 T ->9\n"
            "1: Trig(A5) cap m1+m3+m4+m5+m7 | m1 T ->6 | m3 T ->4 | m4 ->1 | m5 ->5 | m7 T ->10 | s1+s3+s4+s5+s7 ->5\n"
            "2: cap m2+s2 | Timeout D ->0 | m2 ->7 | s2 D ->0\n"
            "3: cap m1+s1 | Timeout D ->0 | m1 D ->0 | s1 D ->0\n"
            "4: cap m1+s1 | Timeout D ->5 | m1 D ->5 | s1 D ->5\n"
            "5: cap m1+m3+m7 | m1 T ->6 | m3 T ->4 | m7 T ->10\n"
            "6: cap m2+s2 | Timeout D ->5 | m2 ->8 | s2 D ->5\n"
            "7: cap m5 | Timeout ->0 | m5 D ->0\n"
            "8: cap m5 | Timeout ->5 | m5 D ->5\n"
            "9: cap m1+m7+m4+m5+s1 | Timeout D ->0 | m7 ->9 | m4 ->9 | m5 D ->0 | m1 ->9 | s1 ->9\n"
            "10: cap m1+m7+m4+m5+s1 | Timeout D ->5 | m7 ->10 | m4 ->10 | m5 D ->5 | m1 ->10 | s1 ->10\n"},
        {"custom bulk IN, third packet NAK (K = 1), capture mode",
            [](CAnalCapSettings& s) {
                // For a NAK the device sends no data, so the token goes directly to the handshake
                // wait: m1 to state 7 before the trigger and to 8 after it, where K = 0 goes to 2
                // and 6. The other rules are the same as in the K = 0 case.
                s.m_nDataCaptureType[0] = 19;
                AddTransaction(s, 0, {pidIn, pidData0, pidNak});
            },
            "0: cap s0+m1+m3+m7 | s0 ->1 | m1 T ->7 | m3 T ->3 | m7 T ->9\n"
            "1: Trig(A5) cap m1+m3+m4+m5+m7 | m1 T ->8 | m3 T ->4 | m4 ->1 | m5 ->5 | m7 T ->10 | s1+s3+s4+s5+s7 ->5\n"
            "2: cap m2+s2 | Timeout D ->0 | m2 ->7 | s2 D ->0\n"
            "3: cap m1+s1 | Timeout D ->0 | m1 D ->0 | s1 D ->0\n"
            "4: cap m1+s1 | Timeout D ->5 | m1 D ->5 | s1 D ->5\n"
            "5: cap m1+m3+m7 | m1 T ->8 | m3 T ->4 | m7 T ->10\n"
            "6: cap m2+s2 | Timeout D ->5 | m2 ->8 | s2 D ->5\n"
            "7: cap m6+s6 | Timeout D ->0 | m6 ->0 | s6 D ->0\n"
            "8: cap m6+s6 | Timeout D ->5 | m6 ->5 | s6 D ->5\n"
            "9: cap m1+s1 | Timeout D ->0 | m1 ->11 | s1 D ->0\n"
            "10: cap m1+s1 | Timeout D ->5 | m1 ->12 | s1 D ->5\n"
            "11: cap m7+m2+m6 | Timeout D ->0 | m7 ->11 | m2 ->11 | m6 ->0 | s7+s2+s6 D ->0\n"
            "12: cap m7+m2+m6 | Timeout D ->5 | m7 ->12 | m2 ->12 | m6 ->5 | s7+s2+s6 D ->5\n"},
        {"custom bulk IN, third packet ACK or NAK (K = 2), exclude mode without SOF",
            [](CAnalCapSettings& s) {
                // With K = 2 either handshake makes a match, so the wait after the token takes
                // both ways: m2 on to the handshake wait, or m6 at once. As this is exclude mode,
                // the match carries the discard mark, "m6 D", and timeouts and other packets are
                // kept.
                s.m_nDataCaptureType[0] = 19;
                s.m_bExcludeCustom = 1;
                s.m_bCustomExcludeSOF = 1;
                AddTransaction(s, 0, {pidIn, pidData0, 16});
                // The packet has to exist before its pattern can be set, so this follows
                // AddTransaction. A failed assertion leaves only this lambda; the test then still
                // translates and compares.
                ASSERT_TRUE(SetPidPattern(*s.m_CustomTransaction.GetPacketAt(2), "X1X1X010"));
            },
            "0: cap !m0+ev12 | s0 ->1 | m1 T ->2 | m3 T ->3 | m7 T ->9\n"
            "1: Trig(A5) cap m1+m3+m4+m5+m7 | m1 T ->6 | m3 T ->4 | m4 ->1 | m5 ->5 | m7 T ->10 | s1+s3+s4+s5+s7 ->5\n"
            "2: cap m2+m6+s2+s6 | Timeout ->0 | m2 ->7 | m6 D ->0 | s2+s6 ->0\n"
            "3: cap m1+s1 | Timeout ->0 | m4 ->3 | m5 ->0 | m1+s1 ->3\n"
            "4: cap m1+s1 | Timeout ->5 | m4 ->4 | m5 ->5 | m1+s1 ->4\n"
            "5: cap !m0+ev12 | m1 T ->6 | m3 T ->4 | m7 ->10\n"
            "6: cap m2+m6+s2+s6 | Timeout ->5 | m2 ->8 | m6 D ->5 | s2+s6 ->5\n"
            "7: cap m6+s6 | Timeout ->0 | m6 D ->0 | s6 ->0\n"
            "8: cap m6+s6 | Timeout ->5 | m6 D ->5 | s6 ->5\n"
            "9: cap m1+s1 | Timeout ->0 | m1 ->11 | s1 ->0\n"
            "10: cap m1+s1 | Timeout ->5 | m1 ->12 | s1 ->5\n"
            "11: cap m7+m2+m6 | Timeout ->0 | m7 ->11 | m2 ->11 | m6 D ->0 | s7+s2+s6 ->0\n"
            "12: cap m7+m2+m6 | Timeout ->5 | m7 ->12 | m2 ->12 | m6 D ->5 | s7+s2+s6 ->5\n"},
    };
    return goldens;
}

TEST(EasyCaptureSequence, GoldenSequences)
{
    // Every case gets its own settings, translator and sequencer, so no case can depend on the one
    // before it. The checks are EXPECTs, and one differing sequence does not hide the others.
    for (const SGolden& g : Goldens()) {
        SCOPED_TRACE(g.what);
        CAnalCapSettings settings;
        // Full speed is 1 and high speed 0. It must be set before setup runs, because setup may
        // choose high speed.
        settings.SetAnalyzerSpeed(1);
        g.setup(settings);
        // The bits are binary text and print as A5, the value in every Trig(A5) above. They read
        // the same from both ends, so these cases do not show which end counts as the highest bit.
        CEasyCaptureTranslator translator(settings, ExternalBitsValue("10100101"));
        CSequencer seq;
        translator.BuildSequencer(&seq);
        EXPECT_EQ(Print(seq), g.sequence);
        // Refused parts are counted and not reported in the text, so a cut sequence is caught here
        // even if its remaining lines look plausible.
        EXPECT_EQ(translator.GetRefusedCount(), 0);
    }
}
} // namespace

#include "app/projects/CaptureVocabulary.h"

using capturevocab::kFilterRows;
using capturevocab::kTriggerRows;
using capturevocab::SFilterRow;
using capturevocab::STriggerRow;

namespace {
// One setting of the trigger page as plain numbers, kept small so that the whole sweep can be
// stored in a vector. The member order matters: AllChoices fills it by position.
struct SChoices
{
    // exclusions is a set of four bits, NAK 1, NYET 2, SOF 4 and keep-alive 8, so 5 means no NAKs
    // and no SOF. speed is 0 for high and 1 for full.
    int trigger, first, second, third, exclusions, speed;
};

// Names a combination completely enough to set it up again by hand; every failure in the sweep
// carries this text.
std::string Describe(const SChoices& c)
{
    return "trigger " + std::to_string(c.trigger) + " filters " + std::to_string(c.first) + "/" +
        std::to_string(c.second) + "/" + std::to_string(c.third) + " exclusions " + std::to_string(c.exclusions) +
        " speed " + std::to_string(c.speed);
}

void Apply(CAnalCapSettings& s, const SChoices& c)
{
    s.SetAnalyzerSpeed(static_cast<BYTE>(c.speed));
    s.m_nTriggerType = c.trigger;
    // Manual and external triggers both count as manual for the settings; the trigger code alone
    // still tells them apart.
    s.m_bManualTrig = (c.trigger == CAnalCapSettings::triggerManual || c.trigger == CAnalCapSettings::triggerExternal);
    s.m_nDataCaptureType = {c.first, c.second, c.third};
    // The first filter is always on. For the second and third, code 0 means no filter, and the
    // flag must agree with it.
    s.m_bDataCaptureOn = {1, c.second != 0 ? 1u : 0u, c.third != 0 ? 1u : 0u};
    // Unpacks the bits one by one; 10, for example, sets the NYET and keep-alive flags and clears
    // the other two.
    s.m_bExcludeNAK = c.exclusions & 1;
    s.m_bExcludeNYET = (c.exclusions >> 1) & 1;
    s.m_bExcludeSOF = (c.exclusions >> 2) & 1;
    s.m_bExcludeKeepAlive = (c.exclusions >> 3) & 1;
    // A custom filter has no meaning without its packets, so the sweep gives it a bulk IN
    // transaction ending in a NAK, the K = 1 form. The other forms are covered by the golden cases
    // and by the test of short transactions.
    if (c.first == 19) {
        s.m_CustomTransaction.SetType(0, FALSE);
        s.m_CustomTransaction.RemoveAllPackets();
        for (int pid : {pidIn, pidData0, pidNak})
            s.m_CustomTransaction.AddPacket(pid, TRUE);
    }
}

// Every combination the trigger page offers at high and at full speed
// (each trigger, each first filter, a spread of second and third filters,
// every set of the four exclusions).
std::vector<SChoices> AllChoices()
{
    std::vector<SChoices> all;
    for (int speed : {0, 1}) {
        const bool highSpeed = speed == 0;
        // Codes that may stand second or third at this speed. The list is worked out once for each
        // speed, as it depends on neither the trigger nor the first filter.
        std::vector<int> later;
        for (const SFilterRow& row : kFilterRows)
            if (highSpeed ? row.laterHigh : row.laterFullLow)
                later.push_back(row.code);
        for (const STriggerRow& trigger : kTriggerRows) {
            if (!(highSpeed ? trigger.highSpeed : trigger.fullLowSpeed))
                continue;
            for (const SFilterRow& first : kFilterRows) {
                // Code 0 is no choice for the first filter, which Apply always switches on.
                if (first.code == 0 || !(highSpeed ? first.firstHigh : first.firstFullLow))
                    continue;
                for (size_t k = 0; k < later.size(); ++k) {
                    const int second = later[k];
                    // One third filter goes with each second one, which keeps the sweep linear in
                    // the list's length instead of quadratic. With five codes k = 0 to 4 picks 1,
                    // 4, 2, 0, 3, so the two mostly differ. An empty list never gets here, so the
                    // remainder is not taken by zero.
                    const int third = later[(k * 3 + 1) % later.size()];
                    // The innermost loop runs through all sixteen sets, so an entry's index modulo
                    // 16 is its exclusion set; the stride in the sweep test makes use of that
                    // spacing.
                    for (int exclusions = 0; exclusions < 16; ++exclusions)
                        all.push_back({trigger.code, first.code, second, third, exclusions, speed});
                }
            }
        }
    }
    return all;
}

TEST(EasyCaptureSequence, EveryChoiceTranslatesWithinTheSequencer)
{
    // Refusals and dangling targets are collected over the sweep and reported after it, so a fault
    // common to many combinations shows its extent without a separate failure for each.
    std::vector<std::string> refusals;
    std::vector<std::string> badTargets;
    int index = 0;
    for (const SChoices& c : AllChoices()) {
        CAnalCapSettings settings;
        Apply(settings, c);
        CAnalPrjSettings target;
        // A third speed value, different from both speeds in the sweep. If the translation changed
        // the target's speed and did not put it back, or copied the settings' speed, the check for
        // 3 below would fail.
        target.SetAnalyzerSpeed(3);
        const STranslation result = TranslateToGeneral(settings, target, "00000001");
        if (!result.Complete())
            refusals.push_back(Describe(c));
        ASSERT_EQ(target.GetAnalyzerSpeed(), 3) << Describe(c);
        ASSERT_EQ(settings.GetAnalyzerSpeed(), c.speed) << Describe(c);

        const CSequencer& seq = target.m_sequencer;
        // Stops the test at the first sequence over the limit, as all later checks work on the
        // states it holds.
        ASSERT_LE(seq.GetStateCount(), CEasyCaptureTranslator::kMaxStates) << Describe(c);
        for (int i = 0; i < seq.GetStateCount(); ++i) {
            const CSeqState& st = *seq.GetState(i);
            EXPECT_GE(st.GetCaptureCondition().FindEnd(), 0) << Describe(c);
            // The If is stored apart from the Else Ifs, so both are gathered into one list and go
            // through the same checks.
            std::vector<const CSeqStatement*> rules{&st.GetIfStatement()};
            for (int r = 0; r < st.GetStatementCount(); ++r)
                rules.push_back(st.GetStatement(r));
            for (const CSeqStatement* rule : rules) {
                EXPECT_GE(rule->GetCondition().FindEnd(), 0) << Describe(c);
                // A target is a state number, not an index, and FindState gives a negative result
                // when no state has it. Such a rule would send the sequencer to a state that does
                // not exist.
                if (seq.FindState(rule->GetNextState()) < 0)
                    badTargets.push_back(Describe(c) + " state " + std::to_string(st.GetNumber()) + " -> " +
                        std::to_string(rule->GetNextState()));
            }
        }
        // A spread of the results goes through the board's compiler whole.
        if (index++ % 97 == 0) {
            testsupport::SSeqImages images;
            images.Compile(seq);
            CSeqCompiler compiler(3);
            compiler.SetSequencer(&seq);
            // Each state has to land in the block with its own number, for the jumps between
            // states are written as numbers.
            for (int i = 0; i < seq.GetStateCount(); ++i)
                EXPECT_EQ(compiler.GetBlock(i), seq.GetState(i)->GetNumber()) << Describe(c);
        }
    }
    EXPECT_EQ(refusals, std::vector<std::string>{});
    // front() may only be called on a vector with elements, hence the test before the message is
    // built.
    EXPECT_EQ(badTargets.size(), 0u) << (badTargets.empty() ? "" : badTargets.front());
    // Prints a spread of at most 40 entries: 39 are all shown, 100 give a step of 3 and 34 lines.
    // With none the loop does not run.
    for (size_t i = 0; i < badTargets.size(); i += badTargets.size() / 40 + 1)
        ADD_FAILURE() << badTargets[i];
}

// The speeds a high-speed trigger forces during the translation come back.
TEST(EasyCaptureSequence, ForcedHighSpeedIsRestored)
{
    // Split bulk IN, the data trigger, and the IN trigger with NYETs left out. The settings are at
    // full speed in each case, so high speed can only come from the translation itself.
    for (int trigger : {13, int(CAnalCapSettings::triggerData), 7}) {
        CAnalCapSettings settings;
        settings.SetAnalyzerSpeed(1);
        settings.m_nTriggerType = trigger;
        // The IN trigger exists at full speed as well; the NYET exclusion is what asks for high
        // speed here. Without it, the golden case with the same trigger uses slot 7 as the
        // preamble.
        settings.m_bExcludeNYET = trigger == 7;
        CAnalPrjSettings target;
        target.SetAnalyzerSpeed(1);
        TranslateToGeneral(settings, target);
        // Both objects are checked, since the translation works on the settings' speed and on the
        // target's.
        EXPECT_EQ(settings.GetAnalyzerSpeed(), 1);
        EXPECT_EQ(target.GetAnalyzerSpeed(), 1);
        // Built at high speed: slot 7 is NYET, not the preamble.
        EXPECT_EQ(target.m_capturePatterns.GetName(7), "NYet") << trigger;
    }
}

// A sequence that outgrows the sequencer is cut and counted, nothing is
// written through what was left out, and the easy run gets a message.
TEST(EasyCaptureSequence, RefusalsAreCountedAndReported)
{
    CAnalCapSettings settings;
    settings.SetAnalyzerSpeed(1);
    settings.m_nTriggerType = 7;
    settings.m_nDataCaptureType[0] = 3; // eleven states when whole
    // All of these are smaller than the eleven states needed. Room 0 leaves nothing to loop over,
    // so there only the count and the refusal are checked; 10 is the limit case with just one
    // state missing.
    for (int room : {0, 1, 5, 9, 10}) {
        CEasyCaptureTranslator translator(settings, 0, room);
        CSequencer seq;
        translator.BuildSequencer(&seq);
        EXPECT_EQ(seq.GetStateCount(), room);
        EXPECT_GT(translator.GetRefusedCount(), 0) << room;
        for (int i = 0; i < seq.GetStateCount(); ++i) {
            const CSeqState& st = *seq.GetState(i);
            // A rule whose target was refused must not stay behind with that number, or the
            // shortened sequence would jump to a state it does not have. This holds for the If as
            // for the Else Ifs.
            EXPECT_GE(seq.FindState(st.GetIfStatement().GetNextState()), 0) << room << " state " << i;
            for (int r = 0; r < st.GetStatementCount(); ++r)
                EXPECT_GE(seq.FindState(st.GetStatement(r)->GetNextState()), 0) << room << " state " << i;
        }
    }
    // Exactly enough room: the limit itself is still allowed and nothing may be refused, which
    // together with room 10 above fixes the boundary.
    CEasyCaptureTranslator whole(settings, 0, 11);
    CSequencer seq;
    whole.BuildSequencer(&seq);
    EXPECT_EQ(whole.GetRefusedCount(), 0);

    // The message depends on the count alone. Find gives -1 when the text is missing, and a
    // translation without refusals must give an empty message.
    STranslation cut;
    cut.refused = 3;
    EXPECT_NE(RefusedRunMessage(cut).Find("not started"), -1);
    EXPECT_TRUE(RefusedRunMessage(STranslation{}).IsEmpty());
}

// A bulk IN custom transaction shorter than three packets takes K = 0.
TEST(EasyCaptureSequence, CustomCheckOfShortTransaction)
{
    struct SCase
    {
        std::vector<int> pids;
        // Null for packets with a fixed PID. When set, the transaction must have three packets, as
        // the pattern goes to the one at index 2.
        const char* third; // PID bits of a user-defined third packet
        int k;
    };
    // The patterns differ from each other only where ACK and NAK do: 11010010 and 01011010 have
    // different first and fifth bits, and X1X1X010 leaves those open, so it matches both and gives
    // K = 2.
    const std::vector<SCase> cases = {
        {{pidIn, pidData0}, nullptr, 0}, {{pidIn}, nullptr, 0}, {{}, nullptr, 0},
        {{pidIn, pidData0, pidAck}, nullptr, 0}, {{pidIn, pidData0, pidNak}, nullptr, 1},
        {{pidIn, pidData0, 16}, "X1X1X010", 2}, // ACK and NAK
        {{pidIn, pidData0, 16}, "11010010", 0}, // ACK only
        {{pidIn, pidData0, 16}, "01011010", 1}, // NAK only
    };
    for (const SCase& c : cases) {
        CAnalCapSettings settings;
        settings.m_nDataCaptureType[0] = 19;
        AddTransaction(settings, 0, c.pids);
        if (c.third != nullptr) {
            ASSERT_TRUE(SetPidPattern(*settings.m_CustomTransaction.GetPacketAt(2), c.third));
        }
        CEasyCaptureTranslator translator(settings, 0);
        CSequencer seq;
        translator.BuildSequencer(&seq);
        // The value is read after BuildSequencer has run. The message shows only the number of
        // packets, so cases of equal length are told apart by the values.
        EXPECT_EQ(translator.GetCustomCheck(), c.k) << c.pids.size();
        // The number of states does not depend on K or on the packets present; K changes targets
        // and rules, not the layout.
        EXPECT_EQ(seq.GetStateCount(), 13);
        // The token goes to the handshake waits for K = 1, else the data waits.
        EXPECT_EQ(seq.GetState(5)->GetIfStatement().GetNextState(), c.k == 1 ? 8 : 6);
    }
}
} // namespace

#include "app/projects/AnalAdvCapDoc.h"
#include "tests/support/TempFolder.h"

#include <sys/stat.h>

namespace {
TEST(EasyCaptureSequence, TemplateFileReadsBackAsAdvancedCapture)
{
    CAnalCapSettings settings;
    settings.SetAnalyzerSpeed(1);
    settings.m_nTriggerType = 7;
    settings.m_nDataCaptureType[0] = 3;
    testsupport::TempFolder folder;
    const std::string root = folder.Path("");
    // The key names the template file, so it is taken from the settings before the file is written
    // and used again to find it.
    const CString key = settings.GetSettingsKey();
    ASSERT_TRUE(GenerateTemplate(settings, key, root, "10100101"));

    CAnalAdvCapDoc document;
    // Opens the file that was just written through the ordinary document class, so writing and
    // reading are checked together. The path is put together without adding a separator after
    // root, which has to end in one.
    ASSERT_TRUE(
        document.OnOpenDocument((root + "CapTemp/" + std::string(static_cast<const char*>(key)) + ".acp").c_str()));
    CMnemonicSet expected;
    BuildMnemonics(settings, &expected, nullptr);
    const CMnemonicSet& patterns = document.GetSettings().m_capturePatterns;
    // The sequence refers to patterns by slot number only, so a pattern in another slot would
    // change its meaning while the printed text stayed equal. Names and bits are therefore
    // compared for all eight slots.
    for (int slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(patterns.GetName(slot), expected.GetName(slot)) << slot;
        EXPECT_EQ(patterns.GetPatternBits(slot), expected.GetPatternBits(slot)) << slot;
    }
    // The template leaves B, C and F out of the post-trigger list, so the
    // preamble skip does not touch them.
    CEasyCaptureTranslator translator(settings, ExternalBitsValue("10100101"));
    CSequencer built;
    // TRUE builds the template form. The sequence read from the file is compared with this one,
    // not with the form used for a run, which can differ in states and in recorded terms.
    translator.BuildSequencer(&built, TRUE);
    EXPECT_EQ(Print(document.GetSettings().m_sequencer), Print(built));
    // Comparing two translations cannot show an error common to both, so the first line is also
    // checked against a fixed text: it is cut off at the first newline and shows the skip to state
    // 10 ahead of both tokens.
    EXPECT_EQ(Print(built).substr(0, Print(built).find('\n')), "0: cap m0+m1 | m7 ->10 | m0 T ->5 | m1 T ->7");

    // A key that would leave the folder is refused.
    EXPECT_FALSE(GenerateTemplate(settings, "../x", root));
    EXPECT_FALSE(GenerateTemplate(settings, "", root));
}
} // namespace

namespace {
// The listed states of each split capture template in every (NAKs kept,
// NYETs kept) shape, before and after the trigger (trigger "Any Transaction"
// at high speed). A line is a state relative to its template: I is the
// template's idle state, N the state after it; each line already holds what
// the merge with the idle state adds (+ m3 and "m3 T ->3" before the last).
TEST(EasyCaptureSequence, SplitCaptureShapesBeforeAndAfterTheTrigger)
{
    // A line without its state number, because the same line is looked up at two places in the
    // sequence.
    struct SState
    {
        int offset; // from the template's first state
        const char* line;
    };
    struct SCase
    {
        int code;
        bool nakKept, nyetKept;
        // Sets the size of the whole sequence and the start of the second variant, so it has to
        // count all states of the template, also those not listed in lines.
        int states; // created by one variant of the template
        std::vector<SState> lines;
    };
    // Only states whose text depends on the exclusions, or that tie them together, are listed. In
    // each group a kept handshake is part of the capture expression and returns without a mark,
    // while one left out disappears from it and, in most shapes, gets a discarding rule.
    const std::vector<SCase> cases = {
        {8, true, true, 3,
            {{1, "cap m5+m6+m7+m4+m3 | m4 ->N | m6+m7+m5 ->I | m3 T ->3 | s5*s6*s7*s4 ->I"},
                {2, "cap m5+m6+m7+m3 | m5 ->I | m6+m7 ->I | m3 T ->3 | s6*s5*s7 ->I"}}},
        {8, true, false, 3,
            {{1, "cap m5+m6+m4+m3 | m4 ->N | m7 D ->I | m6+m5 ->I | m3 T ->3 | s5*s6*s4 ->I"},
                {2, "cap m5+m6+m3 | m7 D ->I | m6 ->I | m5 ->I | m3 T ->3 | s6*s5 ->I"}}},
        {8, false, true, 3,
            {{1, "cap m5+m7+m4+m3 | m4 ->N | m6 D ->I | m7+m5 ->I | m3 T ->3 | s5*s7*s4 ->I"},
                {2, "cap m5+m7+m3 | m6 D ->I | m7 ->I | m5 ->I | m3 T ->3 | s7*s5 ->I"}}},
        {10, false, false, 3,
            {{1, "cap m5+m4+m3 | m4 ->N | m6+m7 D ->I | m5 ->I | m3 T ->3 | s5*s4 ->I"},
                {2, "cap m5+m3 | m6+m7 D ->I | m5 ->I | m3 T ->3 | s5 ->I"}}},
        {9, true, true, 2, {{1, "cap m5+m7+m4+m6+m3 | m7+m4+m6 ->I | m5 ->I | m3 T ->3 | s5*s7*s6*s4 ->I"}}},
        {9, true, false, 2,
            {{1, "cap m5+m6+m4+m3 | m4 ->I | m7 D ->I | m6 ->I | m5 ->I | m3 T ->3 | s5*s6*s4 ->I"}}},
        {9, false, true, 2, {{1, "cap m5+m7+m4+m3 | m7+m4 ->I | m6 D ->I | m5 ->I | m3 T ->3 | s5*s7*s4 ->I"}}},
        {9, false, false, 2, {{1, "cap m5+m4+m3 | m4 ->I | m6+m7 D ->I | m5 ->I | m3 T ->3 | s5*s4 ->I"}}},
        {11, true, true, 4,
            {{1, "cap m3+m4+m7+m6+m3 | m7+m6+m4 ->I | m3 ->N | m3 T ->3 | s3*s7*s6*s4 ->I"},
                {2, "cap m1 | m1 ->N | s1 D ->I"},
                {3, "cap m4+m7+m6+m3 | m4+m7+m6 ->I | m3 T ->3 | s4*s7*s6 ->I"}}},
        {11, true, false, 4,
            {{1, "cap m3+m4+m6+m3 | m6+m4 ->I | m3 ->N | m7 D ->I | m3 T ->3 | s3*s6*s4 ->I"},
                {3, "cap m4+m6+m3 | m4+m6 ->I | m7 D ->I | m3 T ->3 | s4*s6 ->I"}}},
        {11, false, true, 4,
            {{1, "cap m3+m4+m7+m3 | m7+m4 ->I | m3 ->N | m6 D ->I | m3 T ->3 | s3*s7*s4 ->I"},
                {3, "cap m4+m7+m3 | m4+m7 ->I | m6 D ->I | m3 T ->3 | s4*s7 ->I"}}},
        {11, false, false, 4,
            {{1, "cap m3+m4+m3 | m4 ->I | m3 ->N | m6+m7 D ->I | m3 T ->3 | s3*s4 ->I"},
                {3, "cap m4+m3 | m4 ->I | m6+m7 ->I | m3 T ->3 | s4 ->I"}}},
        {12, true, true, 2, {{1, "cap m5+m7+m6+m4+m3 | m4 ->I | m5+m7+m6 ->I | m3 T ->3 | s5*s7*s6*s4 ->I"}}},
        {12, true, false, 2, {{1, "cap m5+m6+m4+m3 | m4 ->I | m7 D ->I | m5+m6 ->I | m3 T ->3 | s5*s6*s4 ->I"}}},
        {12, false, true, 2, {{1, "cap m5+m7+m4+m3 | m4 ->I | m6 D ->I | m5+m7 ->I | m3 T ->3 | s5*s7*s4 ->I"}}},
        {12, false, false, 2, {{1, "cap m5+m4+m3 | m4 ->I | m6+m7 D ->I | m5 ->I | m3 T ->3 | s5*s4 ->I"}}},
        {13, false, false, 4,
            {{1, "cap m3+m4+m3 | m4 ->I | m3 ->N | m3 T ->3 | s3*s4 D ->I"},
                {3, "cap m4+m3 | m4 ->I | m3 T ->3 | s4 ->I"}}},
    };
    for (const SCase& c : cases) {
        CAnalCapSettings settings;
        settings.SetAnalyzerSpeed(0);
        settings.m_nDataCaptureType[0] = c.code;
        // The table says what is kept, the settings say what is left out, hence the inversion.
        settings.m_bExcludeNAK = c.nakKept ? 0 : 1;
        settings.m_bExcludeNYET = c.nyetKept ? 0 : 1;
        CEasyCaptureTranslator translator(settings, 0);
        CSequencer seq;
        translator.BuildSequencer(&seq);
        // Three leading states and one variant on each side of the trigger: 7 for code 9, 9 for
        // code 8, 11 for code 11. It is an ASSERT because the lines are indexed by state number
        // afterwards.
        ASSERT_EQ(seq.GetStateCount(), 3 + 2 * c.states) << c.code;
        std::vector<std::string> printed;
        const std::string all = Print(seq);
        // Cuts the text at its newlines and keeps the pieces without them. The last line is
        // included only because Print ends it with a newline as well.
        for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
            printed.push_back(all.substr(at, end - at));
        // After the trigger the template starts at state 3 and returns to
        // state 1; before it, it follows and returns to state 0.
        for (const auto& [first, idle] : {std::pair{3, 1}, std::pair{3 + c.states, 0}}) {
            for (const SState& st : c.lines) {
                // For code 9 with two states, offset 1 is state 4 after the trigger and state 6
                // before it, 3 + 2 + 1.
                const int number = first + st.offset;
                std::string expected = std::to_string(number) + ": " + st.line;
                for (size_t p; (p = expected.find("->I")) != std::string::npos;)
                    expected.replace(p, 3, "->" + std::to_string(idle));
                for (size_t p; (p = expected.find("->N")) != std::string::npos;)
                    expected.replace(p, 3, "->" + std::to_string(number + 1));
                EXPECT_EQ(printed[static_cast<size_t>(number)], expected)
                    << "capture " << c.code << " NAKs kept " << c.nakKept << " NYETs kept " << c.nyetKept;
            }
        }
    }
}

// The capture expression of the idle states in Exclude mode, by the SOF and
// keep-alive choices, for the bulk and the PING layouts.
TEST(EasyCaptureSequence, CustomExcludeExpressions)
{
    struct SCase
    {
        DWORD sof, keepAlive;
        const char* expression;
    };
    // With both left out the two negations are joined by *, so a packet must pass each. With SOF
    // alone left out the keep-alive is named as an extra term, "!m0+ev12", and with neither choice
    // the expression is Any.
    const SCase cases[] = {
        {0, 0, "Any"},
        {0, 1, "!ev12"},
        {1, 1, "!m0*!ev12"},
        {1, 0, "!m0+ev12"},
    };
    for (const SCase& c : cases) {
        for (int type : {1, 5}) {
            CAnalCapSettings settings;
            settings.m_nDataCaptureType[0] = 19;
            settings.m_bExcludeCustom = 1;
            settings.m_bCustomExcludeSOF = c.sof;
            settings.m_bCustomExcludeKeepAlive = c.keepAlive;
            AddTransaction(settings, type, type == 5 ? std::vector<int>{pidPing, pidAck} : std::vector<int>{pidOut, pidData0, pidAck});
            CEasyCaptureTranslator translator(settings, 0);
            CSequencer seq;
            translator.BuildSequencer(&seq);
            // The idle state after the trigger is state 4 in the shorter PING layout and state 5
            // in the bulk one.
            const int postIdle = type == 5 ? 4 : 5;
            ASSERT_GT(seq.GetStateCount(), postIdle);
            SCOPED_TRACE("SOF " + std::to_string(c.sof) + " keep alive " + std::to_string(c.keepAlive) +
                " type " + std::to_string(type));
            // State 0 and the idle state after the trigger are built separately, so both are
            // checked for the same expression.
            EXPECT_EQ(Expr(seq.GetState(0)->GetCaptureCondition()), c.expression);
            EXPECT_EQ(Expr(seq.GetState(postIdle)->GetCaptureCondition()), c.expression);
        }
    }
}
} // namespace

namespace {
// The first and the trigger state of the custom layouts by the trigger: a
// manual trigger starts in a state without trigger actions, a trigger with
// nothing to wait for triggers at once, and the others wait for their event.
TEST(EasyCaptureSequence, CustomLayoutFirstStatesByTrigger)
{
    struct SCase
    {
        int type, trigger;
        bool exclude;
        const char* first;
        // State 1 records m4 and m5 only when the trigger is itself a transaction, as with
        // triggers 6 and 7, because the rest of that transaction is still to come. After a bus
        // reset, a snap shot or trigger 4 nothing is outstanding and those terms are absent.
        const char* triggerState;
        int states;
    };
    // The bulk cases show the manual trigger starting with the targets used after the trigger, 6,
    // 4 and 10, since nothing in the sequence marks the change from before to after. A trigger
    // with an event to wait for starts with 2, 3 and 9. The layouts have 13 states with a
    // handshake and 11 for the isochronous types.
    const SCase cases[] = {
        {1, CAnalCapSettings::triggerManual, false, "0: cap m1+m3+m7 | m1 T ->6 | m3 T ->4 | m7 T ->10",
            "1: Trig(A5) cap m1+m3+m7 | m1 T ->6 | m3 T ->4 | m7 T ->10 | s1+s3+s7 ->5", 13},
        {1, CAnalCapSettings::triggerSnapShot, false, "0: Trig(A5) cap Stop | Any ->5",
            "1: Trig(A5) cap m1+m3+m7 | m1 T ->6 | m3 T ->4 | m7 T ->10 | s1+s3+s7 ->5", 13},
        {1, 4, false, "0: cap PE+m1+m3+m7 | PE ->1 | m1 T ->2 | m3 T ->3 | m7 T ->9",
            "1: Trig(A5) cap m1+m3+m7 | m1 T ->6 | m3 T ->4 | m7 T ->10 | s1+s3+s7 ->5", 13},
        {4, 6, false, "0: cap m0+m1+m3+m7 | m0 ->1 | m1 T ->2 | m3 T ->3 | m7 T ->9",
            "1: Trig(A5) cap m1+m3+m4+m5+m7 | m1 T ->6 | m3 T ->4 | m4 ->1 | m5 ->5 | m7 T ->10 | s1+s3+s4+s5+s7 ->5", 13},
        {3, 1, true, "0: cap Any | ev6 ->1 | m1 T ->2 | m3 T ->3 | m7 ->9",
            "1: Trig(A5) cap m1+m3+m7 | m1 T ->6 | m3 T ->4 | m7 T ->10 | s1+s3+s7 ->5", 11},
        {2, CAnalCapSettings::triggerManual, true, "0: cap Any | m1 T ->6 | m3 T ->4 | m7 ->10",
            "1: Trig(A5) cap m1+m3+m7 | m1 T ->6 | m3 T ->4 | m7 T ->10 | s1+s3+s7 ->5", 11},
        {5, CAnalCapSettings::triggerManual, false, "0: Trig(A5) cap Stop | Any ->4",
            "1: Trig(A5) cap m1 | m1 T ->3 | s1 ->4", 5},
        {5, 1, false, "0: cap ev6+m1 | ev6 ->1 | m1 T ->2", "1: Trig(A5) cap m1 | m1 T ->3 | s1 ->4", 5},
        {5, 7, true, "0: cap Any | m0 ->1 | m1 T ->2 | m7 ->5",
            "1: Trig(A5) cap m1+m5+m4 | m1 T ->3 | m4 ->1 | m5 ->4 | s1+s4+s5 ->4", 6}, // no state 6 when excluding
    };
    for (const SCase& c : cases) {
        CAnalCapSettings settings;
        settings.SetAnalyzerSpeed(1);
        settings.m_nTriggerType = c.trigger;
        settings.m_bManualTrig = c.trigger == CAnalCapSettings::triggerManual;
        settings.m_nDataCaptureType[0] = 19;
        settings.m_bExcludeCustom = c.exclude;
        // The default fits type 1; the branches below replace it for the other types, so a new
        // type in the table needs its own branch.
        std::vector<int> pids{pidOut, pidData0, pidAck};
        if (c.type == 2)
            pids = {pidIn, pidData0};
        else if (c.type == 3)
            pids = {pidOut, pidData0};
        else if (c.type == 4)
            pids = {pidSetup, pidData0, pidAck};
        else if (c.type == 5)
            pids = {pidPing, pidAck};
        AddTransaction(settings, c.type, pids);
        CEasyCaptureTranslator translator(settings, ExternalBitsValue("10100101"));
        CSequencer seq;
        translator.BuildSequencer(&seq);
        const std::string all = Print(seq);
        // The whole sequence goes into the trace, because the checks compare only two lines of it.
        SCOPED_TRACE("type " + std::to_string(c.type) + " trigger " + std::to_string(c.trigger) + "\n" + all);
        const size_t firstEnd = all.find('\n');
        ASSERT_NE(firstEnd, std::string::npos);
        EXPECT_EQ(all.substr(0, firstEnd), c.first);
        // The second line runs from the character after the first newline up to the next one.
        // Subtracting firstEnd and 1 turns that end position into a length, without the newline.
        EXPECT_EQ(all.substr(firstEnd + 1, all.find('\n', firstEnd + 1) - firstEnd - 1), c.triggerState);
        EXPECT_EQ(seq.GetStateCount(), c.states);
    }
}
} // namespace

namespace {
// The developer's template leaves the post-trigger split-match state out and
// records everything in a snap shot's first state.
TEST(EasyCaptureSequence, TemplateSequences)
{
    const std::vector<SGolden> cases = {
        {"snap shot", [](CAnalCapSettings& s) { s.m_nTriggerType = CAnalCapSettings::triggerSnapShot; },
            "0: Trig(A5) cap Any | Any ->1\n"
            "1: cap Any | Any ->1\n"
            "2: Trig(A5) cap Any | Any ->1\n"},
        {"split interrupt OUT trigger and capture, NAKs and NYETs left out, high speed",
            [](CAnalCapSettings& s) {
                // The run form of this case has nine states, this one eight: the state after the
                // trigger that waits for m1 behind the split token appears once instead of twice.
                // All later numbers move down by one, so "m3 T ->5" reads "m3 T ->4" here and the
                // triggering state is 6 instead of 7.
                s.SetAnalyzerSpeed(0);
                s.m_nTriggerType = 16;
                s.m_nDataCaptureType[0] = 12;
                s.m_bExcludeNAK = 1;
                s.m_bExcludeNYET = 1;
            },
            "0: cap m2+m3 | m2 T ->3 | m3 T ->7\n"
            "1: cap m3 | m3 T ->4\n"
            "2: Trig(A5) cap m3 | m3 T ->4\n"
            "3: cap m1+m0 | m0 ->6 | m1 ->7 | s1*s0 D ->0\n"
            "4: cap m1 | m1 ->5 | s1 D ->1\n"
            "5: cap m5+m4+m3 | m4 ->1 | m6+m7 D ->1 | m5 ->1 | m3 T ->4 | s5*s4 ->1\n"
            "6: Trig(A5) cap m5+m7+m6+m4+m3 | m4 ->1 | m5+m7+m6 ->1 | m3 T ->4 | s5*s7*s6*s4 ->1\n"
            "7: cap m5+m4+m3 | m4 ->0 | m6+m7 D ->0 | m5 ->0 | m3 T ->4 | s5*s4 ->0\n"},
    };
    for (const SGolden& g : cases) {
        SCOPED_TRACE(g.what);
        CAnalCapSettings settings;
        settings.SetAnalyzerSpeed(1);
        g.setup(settings);
        CEasyCaptureTranslator translator(settings, ExternalBitsValue("10100101"));
        CSequencer seq;
        // TRUE is the only difference from the way GoldenSequences translates, so comparing a case
        // with its namesake there shows exactly what the template form changes. For the snap shot
        // that is Any in place of Stop in state 0.
        translator.BuildSequencer(&seq, TRUE);
        EXPECT_EQ(Print(seq), g.sequence);
    }
}
} // namespace
