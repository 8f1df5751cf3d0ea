#include "app/sequencer/SeqCompiler.h"

#include "app/hardware/MemoryImages.h"
#include "app/sequencer/SeqImageBytes.h"
#include "app/sequencer/SeqTermBuilder.h"
#include "app/sequencer/Sequencer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace {

using E = CSeqEventExpr;
using EventRam = CSequencerEventRam;
using StateRam = CSequencerStateRam;

constexpr int kBlockEntries = EventRam::kBlockEntries;
constexpr DWORD kStateMask = 0x1F;

// Ordinary packets (bus-event number 0) are also entered at the addresses
// of their packet variants, each unless its bit of the suppress mask is set.
struct SPacketVariant
{
    BYTE suppressBit;
    int offset;  // the variant's bus-event number in address bits 8 to 11
};
constexpr SPacketVariant kPacketVariants[] = {
    {0x01, 0x900},
    {0x02, 0x100},
    {0x04, 0xD00},
    {0x04, 0x500},
};

// The two timer/counter units: their action flags, the rule events of
// their expiry and the place of their fields in the control word.
struct SUnit
{
    int number;
    CSeqState::Action setTimer;
    CSeqState::Action setCounter;
    CSeqState::Action enableTimer;
    CSeqState::Action enableCounter;
    BYTE elapsedCode;
    BYTE zeroCode;
    int controlShift;
};
constexpr SUnit kUnits[] = {
    {1, CSeqState::SetTimer1, CSeqState::SetCounter1, CSeqState::EnableTimer1, CSeqState::EnableCounter1,
     E::codeTimer1Elapsed, E::codeCounter1Zero, 0},
    {2, CSeqState::SetTimer2, CSeqState::SetCounter2, CSeqState::EnableTimer2, CSeqState::EnableCounter2,
     E::codeTimer2Elapsed, E::codeCounter2Zero, CSeqCompiler::kUnit2Shift},
};

const SUnit& unitOf(int unit)
{
    return kUnits[unit == 1 ? 0 : 1];
}

// The event addresses of one block an expression covers, one bit each.
class CEventSet
{
public:
    void AddTerm(const CSeqEventPattern& term)
    {
        // The low six address bits a term takes form one 64-bit word; the
        // high seven choose the words it is written to.
        const SSeqTermBits bits = SSeqTermBits::Of(term);
        const unsigned lowCare = bits.care & 63, lowValue = bits.value & 63;
        std::uint64_t low = 0;
        for (unsigned v = 0; v < 64; ++v)
            if ((v & lowCare) == lowValue)
                low |= std::uint64_t{1} << v;
        const unsigned highCare = bits.care >> 6, highValue = bits.value >> 6;
        for (unsigned w = 0; w < kWords; ++w)
            if ((w & highCare) == highValue)
                m_words[w] |= low;
    }

    void AddPacketVariants(BYTE suppressMask)
    {
        // The words of bus-event number 0: address bits 8 to 11 clear.
        for (unsigned w = 0; w < kWords; ++w) {
            if (((w << 6) & 0xF00) != 0 || m_words[w] == 0)
                continue;
            for (const SPacketVariant& variant : kPacketVariants)
                if (!(suppressMask & variant.suppressBit))
                    m_words[w + (variant.offset >> 6)] |= m_words[w];
        }
    }

    template <typename F>
    void ForEach(F f) const
    {
        for (unsigned w = 0; w < kWords; ++w)
            for (std::uint64_t bits = m_words[w]; bits; bits &= bits - 1)
                f(static_cast<int>(w * 64 + static_cast<unsigned>(std::countr_zero(bits))));
    }

private:
    static constexpr unsigned kWords = kBlockEntries / 64;
    std::array<std::uint64_t, kWords> m_words{};
};

// The Else If rules in list order, then the If rule: where several rules
// write one field, the last one called wins.
template <typename F>
void forEachRuleIfLast(const CSeqState& state, F f)
{
    for (int i = 0; i < state.GetStatementCount(); ++i)
        f(*state.GetStatement(i));
    f(state.GetIfStatement());
}

DWORD flag(DWORD value, DWORD bit)
{
    return value ? bit : 0;
}

} // namespace

int CSeqCompiler::GetBlock(int index) const
{
    const CSeqState* state = m_pSequencer ? m_pSequencer->GetState(index) : nullptr;
    if (!state)
        return -1;
    const int number = state->GetNumber();
    if (number < 0 || number >= EventRam::kBlocks || m_pSequencer->FindState(number) != index)
        return -1;
    return number;
}

void CSeqCompiler::CompileEventMemory()
{
    if (!m_pSequencer || !m_pEventRam)
        return;
    int blocks = 0;
    for (int k = 0; k < m_pSequencer->GetStateCount(); ++k)
        if (CompileStateEvents(k))
            blocks = std::max(blocks, GetBlock(k) + 1);
    m_pEventRam->SetUsedBytes(blocks * kBlockEntries);
}

BOOL CSeqCompiler::CompileStateEvents(int index)
{
    const int block = GetBlock(index);
    if (block < 0 || !m_pEventRam || !m_pEventRam->GetBuffer())
        return FALSE;
    if ((block + 1) * kBlockEntries > std::min(m_pEventRam->GetMemorySize(), m_pEventRam->GetBufferBytes()))
        return FALSE;
    BYTE* entries = m_pEventRam->GetBuffer() + static_cast<size_t>(block) * kBlockEntries;
    const CSeqState& state = *m_pSequencer->GetState(index);
    const CSeqTermBuilder builder(m_boardType);

    // The addresses an expression covers; FALSE when it covers none the
    // event memory can hold (a timer, counter or timeout rule, capture
    // nothing, a malformed expression).
    auto eventsOf = [&](const CSeqEventExpr& expr, CEventSet& set) {
        CSeqTermList terms;
        if (!builder.BuildTerms(expr, terms))
            return false;
        for (const CSeqEventPattern& term : terms)
            set.AddTerm(term);
        set.AddPacketVariants(m_suppressMask);
        return true;
    };

    CEventSet stored;
    if (eventsOf(state.GetCaptureCondition(), stored))
        stored.ForEach([&](int a) { entries[a] |= EventRam::kStore; });

    // The Else If rules from the last to the first, then the If rule: an
    // event several rules match takes the actions of the one written last.
    for (int i = state.GetStatementCount() - 1; i >= -1; --i) {
        const CSeqStatement& rule = i >= 0 ? *state.GetStatement(i) : state.GetIfStatement();
        CEventSet matched;
        if (!eventsOf(rule.GetCondition(), matched))
            continue;
        const BYTE actions = static_cast<BYTE>(flag(rule.GetTagEvent(), EventRam::kTag) |
                                               flag(rule.GetDiscard(), EventRam::kDiscard) |
                                               (rule.GetNextState() & kStateMask) << EventRam::kNextStateShift);
        matched.ForEach([&](int a) { entries[a] = static_cast<BYTE>((entries[a] & EventRam::kStore) | actions); });
    }
    return TRUE;
}

void CSeqCompiler::CompileStateMemory()
{
    if (m_pStateRam)
        compileTable(*m_pStateRam, &CSeqCompiler::stateWord);
}

DWORD CSeqCompiler::CompileStateWord(int index) const
{
    return GetBlock(index) < 0 ? 0 : stateWord(*m_pSequencer->GetState(index));
}

void CSeqCompiler::compileTable(CHwRam& image, WordOf wordOf) const
{
    BYTE* words = image.GetBuffer();
    if (!m_pSequencer || !words)
        return;
    const int capacity = std::min(image.GetMemorySize(), image.GetBufferBytes()) / 4;
    for (int k = 0; k < m_pSequencer->GetStateCount(); ++k) {
        const int block = GetBlock(k);
        if (block >= 0 && block < capacity)
            seqimage::PutLe32(words + block * 4, (this->*wordOf)(*m_pSequencer->GetState(k)));
    }
    image.SetUsedBytes(image.GetMemorySize());
}

DWORD CSeqCompiler::stateWord(const CSeqState& state) const
{
    DWORD word = flag(state.GetAction(CSeqState::SetTrigger), StateRam::kTrigger) |
                 flag(state.GetStopFlag(), StateRam::kStop) |
                 flag(state.GetAction(CSeqState::StartExerciser), StateRam::kStartExerciser) |
                 static_cast<DWORD>(state.GetProgramNumber() & 7) << StateRam::kProgramShift;
    // The value alone decides the external bits, whatever the state's
    // External_Bits flag.
    if (const DWORD bits = state.GetExternalBitsValue())
        word |= StateRam::kExternalBitsCheck | bits << StateRam::kExternalBitsShift;
    constexpr DWORD kTimeoutFields = StateRam::kTimeout | StateRam::kTimeoutTag | StateRam::kTimeoutDiscard |
                                     kStateMask << StateRam::kTimeoutNextShift;
    forEachRuleIfLast(state, [&](const CSeqStatement& rule) {
        if (rule.GetCondition().GetCode(0) != E::codeTimeout)
            return;
        word = (word & ~kTimeoutFields) | StateRam::kTimeout | flag(rule.GetTagEvent(), StateRam::kTimeoutTag) |
               flag(rule.GetDiscard(), StateRam::kTimeoutDiscard) |
               (rule.GetNextState() & kStateMask) << StateRam::kTimeoutNextShift;
    });
    return word;
}

DWORD CSeqCompiler::controlWord(const CSeqState& state) const
{
    DWORD word = 0;
    for (const SUnit& unit : kUnits) {
        // Mode, used, load and run: enabling runs the unit on from where it
        // is, setting loads it first.
        DWORD mode = 0;
        if (state.GetAction(unit.enableTimer))
            mode = kUnitTimer | kUnitUsed | kUnitRun;
        else if (state.GetAction(unit.enableCounter))
            mode = kUnitUsed | kUnitRun;
        else if (state.GetAction(unit.setTimer))
            mode = kUnitTimer | kUnitUsed | kUnitLoad | kUnitRun;
        else if (state.GetAction(unit.setCounter))
            mode = kUnitUsed | kUnitLoad | kUnitRun;
        word |= mode << unit.controlShift;
        const bool inUse = mode != 0;
        constexpr DWORD kExpiryFields = kStateMask << kUnitNextShift | kUnitTag | kUnitDiscard;
        forEachRuleIfLast(state, [&](const CSeqStatement& rule) {
            const BYTE code = rule.GetCondition().GetCode(0);
            if (code != unit.elapsedCode && code != unit.zeroCode)
                return;
            const DWORD expiry = (rule.GetNextState() & kStateMask) << kUnitNextShift |
                                 flag(rule.GetTagEvent(), kUnitTag) | flag(rule.GetDiscard(), kUnitDiscard) |
                                 (inUse ? kUnitExpiryInUse : 0);
            word = (word & ~(kExpiryFields << unit.controlShift)) | expiry << unit.controlShift;
        });
    }
    return word;
}

DWORD CSeqCompiler::unitValue(const CSeqState& state, int number) const
{
    const SUnit& unit = unitOf(number);
    if (state.GetAction(unit.setTimer))
        return state.GetTimerTicks(unit.number);
    if (!state.GetAction(unit.setCounter))
        return 0;
    // A condition that cannot be counted counts nothing; the initial value
    // is kept.
    DWORD events = 0;
    int error = 0;
    if (!CSeqTermBuilder::BuildCounterEvent(state.GetCounterCondition(unit.number), events, error))
        events = 0;
    const DWORD value = static_cast<DWORD>(state.GetCounterValue(unit.number)) & kCounterValueMask;
    return value << kCounterValueShift | (events & CSeqTermBuilder::kCounterEventMask);
}
