// Compiling a trigger sequencer into the board's sequencer memories, as the
// run engine does before every capture: 32 states of an If rule and ten Else
// If rules each, conditions with complements (of patterns, of groups, of bus
// events), timers and counters in use; the images cleared, then the three
// timer/counter tables, the state memory and the event memory. The goal: a
// whole compile in under 50 ms on one core.
//
// The second benchmark builds the terms of expressions as long as the
// editor takes (127 codes), each the complement of one large group.
#include "app/hardware/MemoryImages.h"
#include "app/sequencer/SeqCompiler.h"
#include "app/sequencer/SeqTermBuilder.h"
#include "app/sequencer/Sequencer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const CSeqEventExpr::PatternNames kNames = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7"};

const char* const kBusEvents[] = {"Bus_Reset", "Resume", "Suspend", "Keep_Alive", "Chirp", "Connect", "HNP", "SRP"};

// The condition of rule r of state s: a different mix of complements each.
std::string Condition(int s, int r)
{
    const std::string a = "P" + std::to_string((s + r) % 8), b = "P" + std::to_string((s + 3 * r + 1) % 8),
                      c = "P" + std::to_string((2 * s + r + 5) % 8);
    const std::string bus = kBusEvents[(s + r) % 8];
    switch (r % 6) {
    case 0:
        return "!(" + a + "+" + b + ")*!Protocol_Error";
    case 1:
        return "!" + bus + "+" + a + "*!" + b;
    case 2:
        return "!(" + a + "*" + b + "+" + c + "*Protocol_Error)";
    case 3:
        return "(" + a + "+" + bus + ")*!(" + b + "*" + c + ")";
    case 4:
        return "!(!" + a + "*" + b + "+" + bus + ")+" + c;
    default:
        return "!(" + a + "+" + b + "+" + c + ")*!(" + bus + "+End_Of_Packet)";
    }
}

void Parse(CSeqEventExpr& expr, const std::string& text)
{
    if (!expr.Parse(text.c_str(), kNames))
        throw std::runtime_error("not an expression: " + text);
}

void BuildSequencer(CSequencer& sequencer)
{
    sequencer.RemoveAllStates();
    for (int s = 0; s < 32; ++s) {
        CSeqState& state = *sequencer.AddState();
        Parse(state.GetCaptureCondition(), "!(" + Condition(s, 7) + ")");
        Parse(state.GetIfStatement().GetCondition(), Condition(s, 0));
        state.GetIfStatement().SetNextState(static_cast<BYTE>((s + 1) % 32));
        for (int r = 1; r <= 10; ++r) {
            CSeqStatement& rule = *state.AddStatement();
            Parse(rule.GetCondition(), Condition(s, r));
            rule.SetNextState(static_cast<BYTE>((s + r + 1) % 32));
            rule.SetTagEvent(r % 2);
            rule.SetDiscard(r % 3 == 0);
        }
        state.SetAction(CSeqState::SetTimer1, 1);
        state.SetTimer(1, std::to_string(s + 1).c_str(), "us");
        state.SetAction(CSeqState::SetCounter2, 1);
        state.SetCounterText(2, std::to_string(100 * s).c_str());
        Parse(state.GetCounterCondition(2), "P" + std::to_string(s % 8) + "*Protocol_Error");
        state.SetAction(CSeqState::SetTrigger, s == 31);
    }
}

void BM_CompileSequencer32States(benchmark::State& st)
{
    CSequencer sequencer;
    BuildSequencer(sequencer);
    CSequencerEventRam events;
    CSequencerStateRam states;
    CSequencerUnitRam unit1, unit2, control;
    for (CHwRam* image : std::initializer_list<CHwRam*>{&events, &states, &unit1, &unit2, &control})
        image->Allocate();
    for (auto _ : st) {
        for (CHwRam* image : std::initializer_list<CHwRam*>{&events, &states, &unit1, &unit2, &control})
            image->Clear();
        CSeqCompiler compiler(3);
        compiler.SetSequencer(&sequencer);
        compiler.SetEventRam(&events);
        compiler.SetStateRam(&states);
        compiler.CompileUnit1Values(unit1);
        compiler.CompileUnit2Values(unit2);
        compiler.CompileUnitControl(control);
        compiler.CompileStateMemory();
        compiler.CompileEventMemory();
        benchmark::DoNotOptimize(events.GetBuffer());
    }
    st.SetLabel("32 states x (capture + If + 10 Else If), board type 3");
}
BENCHMARK(BM_CompileSequencer32States)->Unit(benchmark::kMillisecond);

// Expressions of 127 codes: the complement of a long OR of ANDs, each of a
// pattern and the miss of another.
std::vector<CSeqEventExpr> LongExpressions()
{
    std::vector<CSeqEventExpr> expressions;
    for (int k = 0; k < 8; ++k) {
        std::vector<BYTE> codes = {166, 164};
        for (int i = 0; codes.size() + 5 < 127; ++i) {
            if (i)
                codes.push_back(167);
            codes.push_back(static_cast<BYTE>((i + k) % 8));
            codes.push_back(169);
            codes.push_back(static_cast<BYTE>(32 + (3 * i + k + 1) % 8));
        }
        codes.push_back(165);
        codes.push_back(255);
        CSeqEventExpr expr;
        expr.SetCodes(codes.data(), static_cast<int>(codes.size()));
        expressions.push_back(expr);
    }
    return expressions;
}

void BM_BuildTermsOfLongComplements(benchmark::State& st)
{
    const std::vector<CSeqEventExpr> expressions = LongExpressions();
    const CSeqTermBuilder builder(3);
    size_t terms = 0;
    for (auto _ : st) {
        for (const CSeqEventExpr& expr : expressions) {
            CSeqTermList list;
            builder.BuildTerms(expr, list);
            terms = static_cast<size_t>(list.GetCount());
            benchmark::DoNotOptimize(list);
        }
    }
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations() * expressions.size()));
    st.SetLabel("8 expressions of 127 codes; last has " + std::to_string(terms) + " terms");
}
BENCHMARK(BM_BuildTermsOfLongComplements)->Unit(benchmark::kMillisecond);

} // namespace
