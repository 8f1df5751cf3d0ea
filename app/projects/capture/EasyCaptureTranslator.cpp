/*
 * Turns the settings of an easy capture into a state program for the sequencer: each state gets a
 * capture condition and an ordered list of rules that name the next state. BuildSequencer creates
 * the states first, because rules refer to states by number, then fills the idle states, and
 * finally merges their rules into the capture states. Builders share the member lists and
 * first-state numbers, so the order of the calls decides the numbering and which state receives
 * which rule. A state, rule or expression that does not fit is left out and counted instead of
 * stopping the build. TranslateToGeneral fills the project for a run, GenerateTemplate writes the
 * same kind of program to a file, and RefusedRunMessage turns the count into text.
 */
#include "app/projects/capture/EasyCaptureTranslator.h"

#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/capture/EasyCaptureMnemonics.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "app/sequencer/Sequencer.h"

#include "app/projects/AnalAdvCapDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <cerrno>
#include <cstdlib>

namespace easycapture {
namespace {
using Codes = CEasyCaptureTranslator::Codes;

// Expression codes are single bytes, and the range tells the kind: M(4) is 4, S(4) is 36 and
// EV(12) is 76. The number given to M or S is a pattern slot, and what a slot holds depends on the
// trigger and the capture filters.
Codes M(int n)
{
    return {static_cast<BYTE>(n)};
}
Codes S(int n)
{
    return {static_cast<BYTE>(32 + n)};
}
Codes EV(int n)
{
    return {static_cast<BYTE>(64 + n)};
}
const Codes kAnyEvent{CSeqEventExpr::codeAnyEvent};
const Codes kAnyPacket{CSeqEventExpr::codeAnyPacket};
const Codes kProtocolError{CSeqEventExpr::codeProtocolError};
const Codes kStop{CSeqEventExpr::codeNothing};
const Codes kTimeout{CSeqEventExpr::codeTimeout};

// An empty side is neutral, so an expression can be collected from an empty start. The operator
// code goes between the operands, as in M(4) + M(5) giving 4, codeOr, 5. No grouping is stored: (a
// + b) * c and a + b * c end as the same bytes.
Codes join(Codes a, const Codes& b, BYTE op)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    a.push_back(op);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Codes operator+(const Codes& a, const Codes& b)
{
    return join(a, b, CSeqEventExpr::codeOr);
}
Codes operator*(const Codes& a, const Codes& b)
{
    return join(a, b, CSeqEventExpr::codeAnd);
}
// The not code is written once, in front of the whole operand, and nothing marks where its reach
// ends. The calls here therefore pass a single code.
Codes Not(const Codes& a)
{
    Codes out{CSeqEventExpr::codeNot};
    out.insert(out.end(), a.begin(), a.end());
    return out;
}
// Reduces a rule's expression to its leading code, which mergeFollow collects into a capture
// condition: M(2) + M(3) yields M(2). An empty expression stays empty, so front() is not called on
// it.
Codes first(const Codes& a)
{
    return a.empty() ? a : Codes{a.front()};
}
} // namespace

// The split templates' states after the token state: each state as the
// capture list it belongs to and its four forms, by whether NAKs and NYETs
// are kept (both, NAKs only, NYETs only, neither), each written as the
// state's capture expression and its rules:
//
//   "cap m5+m4 | m4 ->I | m6+m7 D ->I | s5*s4 ->I"
//
// mK matches code K and sK is its "not" (32 + K); + joins by OR and * by
// AND, in the order written. K is a digit, or s for the template's split
// token and t for its token. A rule goes to the variant's idle state (I),
// to the state after its own (N), or back to the state the split token
// came from (B); D drops what it matched.
enum class ESplitListing
{
    None,     // kept out of the capture lists
    Listed,   // in the variant's capture list
    Trigger   // listed, and the trigger's state in the trigger variant
};

// One row of a split template. The index into forms is worked out in splitTemplate from the two
// keep flags, so the order of the four strings must not change.
struct CEasyCaptureTranslator::SSplitState
{
    ESplitListing listing;
    std::array<const char*, 4> forms;
};

namespace {

using SSplitState = CEasyCaptureTranslator::SSplitState;

// One form for all four.
constexpr std::array<const char*, 4> splitAlways(const char* form)
{
    return {form, form, form, form};
}

// A single state, so no rule uses N. The forms differ in what happens to codes 6 and 7: a kept one
// is in the capture condition and goes to idle, an excluded one is missing there and its rule
// carries D.
const SSplitState kSplitBulkIn[] = {
    {ESplitListing::Trigger,
     {"cap m5+m7+m4+m6 | m7+m4+m6 ->I | m5 ->I | s5*s7*s6*s4 ->I",
      "cap m5+m6+m4 | m4 ->I | m7 D ->I | m6 ->I | m5 ->I | s5*s6*s4 ->I",
      "cap m5+m7+m4 | m7+m4 ->I | m6 D ->I | m5 ->I | s5*s7*s4 ->I",
      "cap m5+m4 | m4 ->I | m6+m7 D ->I | m5 ->I | s5*s4 ->I"}},
};

// Code 4 moves from the first state to the second, which no longer waits for it. The last state of
// a table must not use N, because the number after it belongs to whatever is built next.
const SSplitState kSplitOut[] = {
    {ESplitListing::Trigger,
     {"cap m5+m6+m7+m4 | m4 ->N | m6+m7+m5 ->I | s5*s6*s7*s4 ->I",
      "cap m5+m6+m4 | m4 ->N | m7 D ->I | m6+m5 ->I | s5*s6*s4 ->I",
      "cap m5+m7+m4 | m4 ->N | m6 D ->I | m7+m5 ->I | s5*s7*s4 ->I",
      "cap m5+m4 | m4 ->N | m6+m7 D ->I | m5 ->I | s5*s4 ->I"}},
    {ESplitListing::Listed,
     {"cap m5+m6+m7 | m5 ->I | m6+m7 ->I | s6*s5*s7 ->I",
      "cap m5+m6 | m7 D ->I | m6 ->I | m5 ->I | s6*s5 ->I",
      "cap m5+m7 | m6 D ->I | m7 ->I | m5 ->I | s7*s5 ->I",
      "cap m5 | m6+m7 D ->I | m5 ->I | s5 ->I"}},
};

// The first state either finishes on code 4 or, on another split token, goes on to the token
// state. The token state is in no capture list, so mergeCaptures adds no idle rules to it; a wrong
// token is dropped and leads back.
const SSplitState kSplitIso[] = {
    {ESplitListing::Trigger, splitAlways("cap ms+m4 | m4 ->I | ms ->N | ss*s4 D ->B")},
    {ESplitListing::None, splitAlways("cap mt | mt ->N | st D ->B")},
    {ESplitListing::Trigger, splitAlways("cap m4 | m4 ->I | s4 ->I")},
};

const SSplitState kSplitIntIn[] = {
    {ESplitListing::Trigger,
     {"cap ms+m4+m7+m6 | m7+m6+m4 ->I | ms ->N | ss*s7*s6*s4 ->I",
      "cap ms+m4+m6 | m6+m4 ->I | ms ->N | m7 D ->I | ss*s6*s4 ->I",
      "cap ms+m4+m7 | m7+m4 ->I | ms ->N | m6 D ->I | ss*s7*s4 ->I",
      "cap ms+m4 | m4 ->I | ms ->N | m6+m7 D ->I | ss*s4 ->I"}},
    {ESplitListing::None, splitAlways("cap mt | mt ->N | st D ->B")},
    // Without NAKs and NYETs their rule keeps what it matched.
    {ESplitListing::Trigger,
     {"cap m4+m7+m6 | m4+m7+m6 ->I | s4*s7*s6 ->I",
      "cap m4+m6 | m4+m6 ->I | m7 D ->I | s4*s6 ->I",
      "cap m4+m7 | m4+m7 ->I | m6 D ->I | s4*s7 ->I",
      "cap m4 | m4 ->I | m6+m7 ->I | s4 ->I"}},
};

const SSplitState kSplitIntOut[] = {
    {ESplitListing::Trigger,
     {"cap m5+m7+m6+m4 | m4 ->I | m5+m7+m6 ->I | s5*s7*s6*s4 ->I",
      "cap m5+m6+m4 | m4 ->I | m7 D ->I | m5+m6 ->I | s5*s6*s4 ->I",
      "cap m5+m7+m4 | m4 ->I | m6 D ->I | m5+m7 ->I | s5*s7*s4 ->I",
      "cap m5+m4 | m4 ->I | m6+m7 D ->I | m5 ->I | s5*s4 ->I"}},
};

// The trigger templates' states (after the trigger, in its lists:
// kTrigger* bits; kTriggerState makes the state the trigger's), each in the
// notation above; B is the idle state after the trigger.
using STriggerState = CEasyCaptureTranslator::STriggerState;
constexpr unsigned kTriggerCaptureList = CEasyCaptureTranslator::kTriggerCaptureList;
constexpr unsigned kTriggerPreambleList = CEasyCaptureTranslator::kTriggerPreambleList;
constexpr unsigned kTriggerAllList = CEasyCaptureTranslator::kTriggerAllList;
constexpr unsigned kTriggerState = CEasyCaptureTranslator::kTriggerState;

// These rows lead to B on success and on failure alike, since triggerTemplate passes the idle
// state after the trigger for both targets.
const STriggerState kTriggerR3[] = {
    {kTriggerCaptureList | kTriggerAllList | kTriggerState, "cap m6+m4+m5 | m4 ->N | m6 ->B | m5 ->B | s4*s6*s5 ->B"},
    {kTriggerCaptureList | kTriggerAllList, "cap m5+m6 | m5+m6 ->B | s5*s6 ->B"},
};

const STriggerState kTriggerR4[] = {
    {kTriggerCaptureList | kTriggerAllList | kTriggerState, "cap m5+m6 | m5+m6 ->B | s5*s6 ->B"},
};

// The middle state has no list bits, so neither the merges nor preambleSkip add a rule to it: it
// sees code 7 or falls back. The third state follows that code and therefore takes the preamble
// state's rules instead of the idle ones.
const STriggerState kTriggerR4Preamble[] = {
    {kTriggerCaptureList | kTriggerAllList | kTriggerState, "cap m6+m5+m4 | m4 ->N | m6 ->B | m5 ->B | s4*s6*s5 ->B"},
    {0, "cap m7 | m7 ->N | s7 ->B"},
    {kTriggerPreambleList | kTriggerAllList, "cap m5+m6 | m5+m6 ->B | s5*s6 ->B"},
};

// Here code 7 comes before code 4, so it is the second state that belongs to the preamble list.
// The first one triggers but stays out of every list.
const STriggerState kTriggerR5Preamble[] = {
    {kTriggerState, "cap m6+m7+m5 | m7 ->N | m6 ->B | m5 ->B | s7*s6*s5 ->B"},
    {kTriggerPreambleList | kTriggerAllList, "cap m4 | m4 ->N | s4 ->B"},
    {kTriggerCaptureList | kTriggerAllList, "cap m5+m6 | m5+m6 ->B | s5*s6 ->B"},
};

// The codes of an expression of the notation above.
Codes templateExpr(std::string_view text, int t, int s)
{
    // A term is two characters and its connector one, hence the step of three. The connector read
    // after a term is used when the next one is joined: "s5*s4" becomes 37, codeAnd, 36. Slot
    // numbers in the notation can only be one digit.
    Codes out;
    BYTE op = CSeqEventExpr::codeOr;
    for (size_t at = 0; at + 1 < text.size(); at += 3) {
        const char k = text[at + 1];
        const int code = k == 't' ? t : k == 's' ? s : k - '0';
        out = join(out, text[at] == 'm' ? M(code) : S(code), op);
        if (at + 2 < text.size())
            op = text[at + 2] == '*' ? CSeqEventExpr::codeAnd : CSeqEventExpr::codeOr;
    }
    return out;
}

} // namespace

// The first character is the highest bit, so "00000101" gives 5. A text of another length, or with
// a character other than 0 and 1, gives 0, which a caller cannot tell from "00000000".
BYTE ExternalBitsValue(const CString& bits)
{
    if (bits.GetLength() != 8)
        return 0;
    BYTE value = 0;
    for (int i = 0; i < 8; ++i) {
        if (bits[i] != '0' && bits[i] != '1')
            return 0;
        value = static_cast<BYTE>((value << 1) | (bits[i] == '1' ? 1 : 0));
    }
    return value;
}

// The state limit is clamped to 0 to kMaxStates, so a caller can make the program smaller than the
// maximum but not larger. With a limit of 0 every state is refused and counted.
CEasyCaptureTranslator::CEasyCaptureTranslator(const CAnalCapSettings& settings, BYTE externalBits, int maxStates)
    : m_settings(settings)
    , m_externalBits(externalBits)
    , m_maxStates(std::clamp(maxStates, 0, static_cast<int>(kMaxStates)))
{ }

CEasyCaptureTranslator::~CEasyCaptureTranslator() = default;

// --- building blocks ----------------------------------------------------------------

CSeqState* CEasyCaptureTranslator::newState()
{
    // Returns null once the limit is reached and counts the refusal. Builders pass the null on
    // without a test, because setCapture, addRule, list, trig and num accept it; new code that
    // uses the pointer directly must check it.
    if (m_seq == nullptr)
        return nullptr;
    if (m_seq->GetStateCount() >= m_maxStates) {
        ++m_refused;
        return nullptr;
    }
    return m_seq->AddState();
}

// An empty expression leaves the state's present condition as it is, and a too long one is counted
// as refused. The length is checked before codeEnd is appended, so kMaxCodes does not include the
// terminator.
void CEasyCaptureTranslator::setCapture(CSeqState* st, const Codes& expr)
{
    if (st == nullptr)
        return;
    if (expr.empty())
        return;
    if (static_cast<int>(expr.size()) > CSeqEventExpr::kMaxCodes) {
        ++m_refused;
        return;
    }
    Codes codes = expr;
    codes.push_back(CSeqEventExpr::codeEnd);
    st->GetCaptureCondition().SetCodes(codes.data(), static_cast<int>(codes.size()));
}

// Rules take effect in the order in which they are added, so a broad one such as kAnyPacket has to
// come last.
void CEasyCaptureTranslator::addRule(CSeqState* st, const Codes& expr, int target, unsigned flags)
{
    if (st == nullptr)
        return;
    // A target of -1 comes from num() of a refused state or from a first state that was not made.
    // It is counted here, because the cast to a byte below would turn it into 255.
    if (expr.empty() || static_cast<int>(expr.size()) > CSeqEventExpr::kMaxCodes || target < 0 || target > 255) {
        ++m_refused;
        return;
    }
    CSeqStatement* rule = nullptr;
    // A state has one If statement and a list of further ones. m_ifSet remembers which states have
    // used their If, so the first rule fills it and the later ones are appended. Code that fills a
    // state by CopyFrom has to keep this set right itself.
    if (std::find(m_ifSet.begin(), m_ifSet.end(), st) == m_ifSet.end()) {
        m_ifSet.push_back(st);
        rule = &st->GetIfStatement();
    } else {
        rule = st->AddStatement();
    }
    if (rule == nullptr) {
        ++m_refused;
        return;
    }
    Codes codes = expr;
    codes.push_back(CSeqEventExpr::codeEnd);
    rule->GetCondition().SetCodes(codes.data(), static_cast<int>(codes.size()));
    rule->SetNextState(static_cast<BYTE>(target));
    rule->SetTagEvent((flags & Tag) ? 1 : 0);
    rule->SetDiscard((flags & Drop) ? 1 : 0);
}

// Returns the If statement first and the others in their order, which is what replaceRules needs
// to write them back. For a state that exists the result has at least one entry, even when addRule
// was never called, and mergeCaptures relies on that when it takes the last rule.
std::vector<CEasyCaptureTranslator::SRule> CEasyCaptureTranslator::rulesOf(const CSeqState* st) const
{
    std::vector<SRule> rules;
    if (st == nullptr)
        return rules;
    auto record = [](const CSeqStatement& s) {
        const CSeqEventExpr& c = s.GetCondition();
        Codes codes(c.GetCodes(), c.GetCodes() + c.GetCodeCount());
        return SRule{codes, s.GetNextState(), (s.GetTagEvent() ? Tag : None) | (s.GetDiscard() ? Drop : None)};
    };
    rules.push_back(record(st->GetIfStatement()));
    for (int i = 0; i < st->GetStatementCount(); ++i)
        rules.push_back(record(*st->GetStatement(i)));
    return rules;
}

CEasyCaptureTranslator::Codes CEasyCaptureTranslator::captureOf(const CSeqState* st) const
{
    if (st == nullptr)
        return {};
    const CSeqEventExpr& c = st->GetCaptureCondition();
    return Codes(c.GetCodes(), c.GetCodes() + c.GetCodeCount());
}

// Forgetting the state in m_ifSet makes the first new rule overwrite the If statement; otherwise
// the old If would stay in front and all new rules would be appended behind it. With an empty list
// the old If therefore remains, and a caller that wants it gone must reset it.
void CEasyCaptureTranslator::replaceRules(CSeqState* st, const std::vector<SRule>& rules)
{
    if (st == nullptr)
        return;
    st->RemoveAllStatements();
    m_ifSet.erase(std::remove(m_ifSet.begin(), m_ifSet.end(), st), m_ifSet.end());
    for (const SRule& rule : rules)
        addRule(st, rule);
}

// Makes entering the state the trigger and also puts out the external bits. Several states may be
// marked, as when mergeFollow makes triggering copies.
void CEasyCaptureTranslator::trig(CSeqState* st)
{
    if (st == nullptr)
        return;
    st->SetAction(CSeqState::SetTrigger, 1);
    st->SetAction(CSeqState::ExternalBits, 1);
    st->SetExternalBitsValue(m_externalBits);
}

// Refused states are skipped, so the loops over these lists can use their entries without a null
// test. A state may be put in more than one list, and each list has its own meaning for the merge
// steps.
void CEasyCaptureTranslator::list(std::vector<CSeqState*>& to, CSeqState* st)
{
    if (st != nullptr && to.size() < static_cast<size_t>(kMaxStates))
        to.push_back(st);
}

// The -1 for a missing state is a number that addRule refuses, so a rule towards it is counted and
// not written.
int CEasyCaptureTranslator::num(const CSeqState* st) const
{
    return st != nullptr ? st->GetNumber() : -1;
}

int CEasyCaptureTranslator::nextNumber() const
{
    return m_seq != nullptr ? m_seq->GetFreeStateNumber() : -1;
}

// --- choices --------------------------------------------------------------------------

bool CEasyCaptureTranslator::high() const
{
    // Speed code 0 is high speed. TranslateToGeneral may set this code for the time of the build,
    // so the answer can differ from what the user chose.
    return m_settings.GetAnalyzerSpeed() == 0;
}

// A filter that is switched off keeps its stored type in the settings but counts as 0 here, so
// callers test a single value.
int CEasyCaptureTranslator::captureCode(int i) const
{
    const size_t k = static_cast<size_t>(i);
    return m_settings.m_bDataCaptureOn[k] ? m_settings.m_nDataCaptureType[k] : 0;
}

// buildTrigger has no case for these three recipes, so they get no trigger states of their own.
// They also use slot 4 differently, which is why the hand-over rules ask for them.
bool CEasyCaptureTranslator::recipe018() const
{
    const CString recipe = m_settings.GetTriggerRecipe();
    return recipe == "0" || recipe == "1" || recipe == "8";
}

// Type 0 uses the negated slot 0, so whatever slot 0 does not match triggers. Types without a case
// are taken to be bus events, and the settings supply the number.
CEasyCaptureTranslator::Codes CEasyCaptureTranslator::triggerCode() const
{
    switch (m_settings.GetTriggerType()) {
    case 0:
        return S(0);
    case 4:
        return kProtocolError;
    case CAnalCapSettings::triggerData:
        return M(0);
    default:
        return EV(m_settings.GetTriggerBusEvent());
    }
}

// Ten events joined by OR make 19 codes, or 17 when event 12, the keep-alive, is left out.
// Anything added to this has to stay within kMaxCodes, or setCapture refuses the whole condition.
CEasyCaptureTranslator::Codes CEasyCaptureTranslator::allBusEvents() const
{
    Codes all;
    for (int n : {4, 6, 11, 12, 15, 7, 3, 8, 14, 29})
        if (!(n == 12 && m_settings.m_bExcludeKeepAlive))
            all = all + EV(n);
    return all;
}

// kAnyEvent cannot leave out a single event, so an exclusion is written as packets plus a list of
// the wanted bus events.
CEasyCaptureTranslator::Codes CEasyCaptureTranslator::everythingExpr() const
{
    // With a plain transaction trigger slot 1 holds the split token here, so S(1) cannot stand for
    // "no SOF" and the expression starts from kAnyPacket.
    if (high() && (m_settings.m_bExcludeNAK || m_settings.m_bExcludeNYET) && m_settings.IsPlainTransactionTrigger())
        return m_settings.m_bExcludeKeepAlive ? kAnyPacket + allBusEvents() : kAnyEvent;
    if (m_settings.m_bExcludeKeepAlive || m_settings.m_bExcludeSOF)
        return (m_settings.m_bExcludeSOF ? S(1) : kAnyPacket) + allBusEvents();
    return kAnyEvent;
}

// The slot of each filter's token. A split trigger already needs slot 2 for its split token, so
// the second filter moves to slot 3. buildIdle makes the same choice, and the two have to agree or
// the template waits for the wrong pattern.
int CEasyCaptureTranslator::tokenSlot(int capture) const
{
    if (capture == 0)
        return 1;
    if (capture == 1)
        return m_settings.IsSplitTrigger(m_settings.GetTriggerType()) ? 3 : 2;
    return 3;
}

// --- the sequence ------------------------------------------------------------------------

void CEasyCaptureTranslator::BuildSequencer(CSequencer* seq, BOOL templateMode)
{
    if (seq == nullptr)
        return;
    // All members of an earlier build are cleared, so one translator can build more than once; a
    // state pointer left over would refer to a removed state.
    m_seq = seq;
    m_refused = 0;
    m_ifSet.clear();
    m_pPreIdle = m_pTriggerCheck = m_pPreamble = m_pSplitMatchPre = nullptr;
    m_pTriggerFollow = m_pPostIdle = m_pPreambleCapture = m_pSplitMatchPost = nullptr;
    for (auto* lst :
        {&m_preCapture, &m_prePreamble, &m_postCapture, &m_postPreamble, &m_postAll, &m_preFollow, &m_postFollow})
        lst->clear();
    // -1 means that no first state exists. 0 would not do, as that is the number of the idle state
    // before the trigger.
    m_triggerFirst = -1;
    for (int i = 0; i < 3; ++i)
        m_preFirst[i] = m_postFirst[i] = -1;
    m_customCheck = 0;
    m_template = templateMode;
    seq->RemoveAllStates();

    // Type 19 in the first filter replaces the whole flow with a fixed program in which the other
    // filters play no part. Template mode skips this and goes through the ordinary steps.
    if (m_settings.m_nDataCaptureType[0] == 19 && m_settings.m_bDataCaptureOn[0] && !templateMode) {
        buildCustom();
        dropDanglingRules();
        return;
    }

    // These three come first, so the idle state before the trigger is state 0, where the program
    // starts and which snapShot fetches by index.
    m_pPreIdle = newState();
    m_pPostIdle = newState();
    m_pTriggerCheck = newState();
    // m_postAll tells preambleSkip which states run after the trigger. In template mode they are
    // not listed, so the second half of preambleSkip treats them like the states before it.
    if (!templateMode) {
        list(m_postAll, m_pPostIdle);
        list(m_postAll, m_pTriggerCheck);
    }
    if (m_settings.UsesPreamble())
        m_pPreamble = newState();
    // A split trigger and a first filter of the same kind share the split token, so that token
    // alone cannot tell which of the two has begun. An extra state looks at the token after it;
    // link() fills its rules.
    if (m_settings.IsSplitTriggerOfCapture1Kind()) {
        m_pSplitMatchPre = newState();
        if (!templateMode) {
            m_pSplitMatchPost = newState();
            list(m_postAll, m_pSplitMatchPost);
        }
    }
    if (m_settings.HasPreambleCapture()) {
        m_pPreambleCapture = newState();
        if (!templateMode)
            list(m_postAll, m_pPreambleCapture);
    }

    // The state count before a build is the number the next state will get, so it is stored as the
    // filter's first state. If the count has not grown, the filter made nothing and the number is
    // taken back, because a later step would otherwise own it.
    for (int i = 0; i < 3; ++i)
        if (captureCode(i) != 0) {
            m_postFirst[i] = m_seq->GetStateCount();
            buildCapture(i, false);
            if (m_seq->GetStateCount() == m_postFirst[i])
                m_postFirst[i] = -1;
        }
    // The trigger's states lie between the filters' states for after the trigger and those for
    // before it. The templates count on consecutive numbers inside one build, so nothing may
    // create a state in the middle of one.
    m_triggerFirst = m_seq->GetStateCount();
    buildTrigger();
    for (int i = 0; i < 3; ++i)
        if (captureCode(i) != 0) {
            m_preFirst[i] = m_seq->GetStateCount();
            buildCapture(i, true);
            if (m_seq->GetStateCount() == m_preFirst[i])
                m_preFirst[i] = -1;
        }

    // The idle states were created first but are filled here, since the first-state numbers they
    // lead to are known only now. buildIdleNeighbours copies the finished idle state, and the
    // merges read its rules, so these calls cannot change places.
    buildIdle(true);
    buildIdle(false);
    buildIdleNeighbours();
    link();
    mergeFollow(true);
    mergeFollow(false);
    mergeCaptures(true);
    mergeCaptures(false);

    // Filter types 1 and 18 are left out because their own states and the idle rules already deal
    // with code 7 at these speeds.
    const int capture1 = captureCode(0);
    if (!high() && capture1 != 18 && capture1 != 1)
        preambleSkip();
    if (m_settings.GetTriggerType() == CAnalCapSettings::triggerSnapShot)
        snapShot();
    if (m_settings.GetTriggerType() == CAnalCapSettings::triggerAnyTransaction && !high())
        anyTransaction();
    // This has to be last: the steps before it still create states and rules, and a target that is
    // missing earlier may exist by now.
    dropDanglingRules();
}

// A rule whose state was refused would send the board's sequencer into a
// block that holds nothing: it is taken out (and counted); a state left
// without rules stays where it is.
void CEasyCaptureTranslator::dropDanglingRules()
{
    for (int i = 0; i < m_seq->GetStateCount(); ++i) {
        CSeqState* st = m_seq->GetState(i);
        std::vector<SRule> rules = rulesOf(st);
        const size_t before = rules.size();
        rules.erase(std::remove_if(rules.begin(), rules.end(),
                        [this](const SRule& rule) { return m_seq->FindState(rule.target) < 0; }),
            rules.end());
        if (rules.size() == before)
            continue;
        m_refused += static_cast<int>(before - rules.size());
        // replaceRules would leave the old If in place when no rule is left. The state is
        // therefore first made to stay where it is on any event; when rules remain, the first of
        // them overwrites this.
        st->GetIfStatement().GetCondition().SetAnyEvent();
        st->GetIfStatement().SetNextState(static_cast<BYTE>(st->GetNumber()));
        st->GetIfStatement().SetTagEvent(0);
        st->GetIfStatement().SetDiscard(0);
        replaceRules(st, rules);
    }
}

void CEasyCaptureTranslator::buildTrigger()
{
    const CString recipe = m_settings.GetTriggerRecipe();
    const long digit = std::strtol(recipe.operator const char*(), nullptr, 16);
    const bool preamble = m_settings.UsesPreamble() != FALSE;
    // The recipe is read as a hexadecimal digit, so "A" selects case 10. These numbers are not
    // those of buildCapture: 9 is the bulk IN table here, while a filter uses 8 for it and 9 for
    // the interrupt OUT table.
    switch (digit) {
    case 2:
        r2Trigger();
        break;
    case 3:
        triggerTemplate(kTriggerR3, std::size(kTriggerR3));
        break;
    case 4:
        if (preamble)
            triggerTemplate(kTriggerR4Preamble, std::size(kTriggerR4Preamble));
        else
            triggerTemplate(kTriggerR4, std::size(kTriggerR4));
        break;
    case 5:
        // A trigger's split template waits for its token in slot 0 and its split token in slot 2;
        // variant 2 marks the states as the trigger's.
        if (preamble)
            triggerTemplate(kTriggerR5Preamble, std::size(kTriggerR5Preamble));
        else
            splitTemplate(kSplitOut, std::size(kSplitOut), 0, 2, 2, true, true);
        break;
    case 6:
        splitTemplate(kSplitIso, std::size(kSplitIso), 0, 2, 2, true, true);
        break;
    case 7:
        splitTemplate(kSplitIntIn, std::size(kSplitIntIn), 0, 2, 2, true, true);
        break;
    case 9:
        splitTemplate(kSplitBulkIn, std::size(kSplitBulkIn), 0, 2, 2, true, true);
        break;
    case 10:
        splitTemplate(kSplitIntOut, std::size(kSplitIntOut), 0, 2, 2, true, true);
        break;
    default:
        break;
    }
}

void CEasyCaptureTranslator::buildCapture(int i, bool pre)
{
    // Filter recipes are decimal, so "10" is a number of its own and shares the case of 1.
    const int recipe = std::atoi(m_settings.GetCaptureRecipe(i).operator const char*());
    const int t = tokenSlot(i);
    const int variant = pre ? 0 : 1;
    const bool n = !m_settings.m_bExcludeNAK;
    const bool y = !m_settings.m_bExcludeNYET;
    // Before the trigger a preamble state may be there for the trigger's sake, after it only for a
    // filter. The two questions can have different answers, so the same filter can use different
    // templates on the two sides.
    const bool preamble = pre ? m_settings.UsesPreamble() != FALSE : m_settings.HasPreambleCapture() != FALSE;
    switch (recipe) {
    case 1:
    case 10:
        if (captureCode(i) == 18)
            anyTransactions(pre);
        else
            everything(pre);
        break;
    case 2:
        r2Capture(pre, t);
        break;
    case 3:
        r3Capture(pre);
        break;
    case 4:
        if (preamble)
            preambleCapture(pre, false);
        else
            r4Capture(pre);
        break;
    case 5:
        if (preamble)
            preambleCapture(pre, true);
        else
            splitTemplate(kSplitOut, std::size(kSplitOut), t, 3, variant, n, y);
        break;
    case 6:
        splitTemplate(kSplitIso, std::size(kSplitIso), t, 3, variant, n, y);
        break;
    case 7:
        splitTemplate(kSplitIntIn, std::size(kSplitIntIn), t, 3, variant, n, y);
        break;
    case 8:
        splitTemplate(kSplitBulkIn, std::size(kSplitBulkIn), t, 3, variant, n, y);
        break;
    case 9:
        splitTemplate(kSplitIntOut, std::size(kSplitIntOut), t, 3, variant, n, y);
        break;
    default:
        break;
    }
}

void CEasyCaptureTranslator::buildIdle(bool pre)
{
    // Collects the capture condition and the rules first and writes both at the end, because the
    // choice made for the first filter can replace the condition begun for the trigger. The
    // trigger's rule is added first and so wins over a filter that matches the same packet.
    CSeqState* st = pre ? m_pPreIdle : m_pPostIdle;
    if (st == nullptr)
        return;
    const int self = num(st);
    // A capture whose template made no state (a later filter of a kind
    // that follows no transaction) has no first state: its token is
    // recorded and the idle state stays, rather than going to whatever
    // state a later step happens to create under that number.
    int firstOf[3];
    for (int i = 0; i < 3; ++i)
        firstOf[i] = (pre ? m_preFirst : m_postFirst)[i] >= 0 ? (pre ? m_preFirst : m_postFirst)[i] : self;
    const int preambleState = num(pre ? m_pPreamble : m_pPreambleCapture);
    const int type = m_settings.GetTriggerType();
    const bool split = m_settings.IsSplitTrigger(type) != FALSE;
    const CString recipe = m_settings.GetTriggerRecipe();
    const bool speedHigh = high();

    Codes cap;
    std::vector<SRule> rules;
    // A capture code that also leads, tagged, to its state.
    const auto captureTo = [&](int slot, int target) {
        cap = cap + M(slot);
        rules.push_back({M(slot), target, Tag});
    };
    if (pre) {
        // When the first filter is of the same split kind, the way leads through the shared match
        // state, otherwise directly to the trigger's first state.
        if (split) {
            cap = M(2);
            rules.push_back({M(2), m_pSplitMatchPre ? num(m_pSplitMatchPre) : m_triggerFirst, Tag});
            // A split capture 1 adds its m3 statement below, once; adding it
            // here as well would leave a dead duplicate in an Else If slot.
        } else if (recipe == "0" || recipe == "8") {
            // The event is the trigger itself, so the rule goes straight to the trigger check
            // state without a transaction to follow.
            cap = triggerCode();
            rules.push_back({triggerCode(), num(m_pTriggerCheck), None});
        } else if (recipe == "1") {
        } else if (m_settings.IsPreambleTrigger()) {
            cap = M(7);
            rules.push_back({M(7), num(m_pPreamble), Tag});
        } else {
            cap = M(0);
            rules.push_back({M(0), m_triggerFirst, Tag});
        }
    }

    // With the any-transaction trigger, packets before the trigger are kept even if they would be
    // excluded. In other cases the exclusion discards them.
    const unsigned dropUnlessAny = (pre && type == CAnalCapSettings::triggerAnyTransaction) ? None : Drop;
    const int capture1 = captureCode(0);
    if (capture1 == 1) {
        // This replaces the condition gathered for the trigger instead of adding to it, but the
        // trigger's rule stays in the list. Without an exclusion no further rule is needed.
        cap = everythingExpr();
        const bool excluding = m_settings.m_bExcludeNAK || (speedHigh && m_settings.m_bExcludeNYET);
        if (excluding && (!speedHigh || recipe018() || !split)) {
            // Hand the transaction over on its split token (or, at full and
            // low speed, its preamble). Slot 4 holds the split token only for
            // the trigger recipes "0", "1" and "8"; a plain transaction
            // trigger keeps slot 4 for data packets and has the split token
            // in slot 1, as the hand-over states themselves expect.
            const Codes handOver = !speedHigh ? M(7) : recipe018() ? M(4) : M(1);
            rules.push_back({handOver, firstOf[0], Tag});
            rules.push_back({M(2) + M(3), self, Tag});
            if (m_settings.m_bExcludeNAK)
                rules.push_back({M(6), self, dropUnlessAny});
            if (speedHigh && m_settings.m_bExcludeNYET)
                rules.push_back({M(7), self, dropUnlessAny});
        }
    } else if (capture1 == 18) {
        cap = cap + S(1);
        // At high speed, recipes with trigger states of their own make anyTransactions build
        // nothing, so there is no state to hand over to and the idle state simply stays on itself.
        if (speedHigh && !recipe018()) {
            if (!pre)
                rules.push_back({S(1), self, None});
        } else {
            rules.push_back({speedHigh ? M(4) : M(7), firstOf[0], Tag});
            rules.push_back({M(2) + M(3), self, Tag});
            if (m_settings.m_bExcludeNAK)
                rules.push_back({M(6), self, dropUnlessAny});
            if (speedHigh && m_settings.m_bExcludeNYET)
                rules.push_back({M(7), self, dropUnlessAny});
        }
    } else if (capture1 != 0) {
        // Slot 7 for a preamble, 3 for a split kind, 1 otherwise. A preamble leads to the shared
        // preamble state, which decides by the token that follows.
        if (m_settings.IsPreambleCapture(0)) {
            captureTo(7, preambleState);
        } else if (CAnalCapSettings::IsSplitCaptureType(capture1)) {
            captureTo(3, firstOf[0]);
        } else {
            captureTo(1, firstOf[0]);
        }
    }
    const int capture2 = captureCode(1);
    // A split kind in the second or third filter gets no rule here. The slot must match
    // tokenSlot(1): 3 beside a split trigger, 2 otherwise.
    if (capture2 != 0 && !CAnalCapSettings::IsSplitCaptureType(capture2)) {
        if (m_settings.IsPreambleCapture(1)) {
            captureTo(7, preambleState);
        } else if (split) {
            captureTo(3, firstOf[1]);
        } else {
            captureTo(2, firstOf[1]);
        }
    }
    const int capture3 = captureCode(2);
    if (capture3 != 0 && !CAnalCapSettings::IsSplitCaptureType(capture3)) {
        if (m_settings.IsPreambleCapture(2)) {
            captureTo(7, preambleState);
        } else {
            captureTo(3, firstOf[2]);
        }
    }
    setCapture(st, cap);
    for (const SRule& rule : rules)
        addRule(st, rule);
}

void CEasyCaptureTranslator::buildPreambleState(CSeqState* st, bool pre)
{
    // Reached after code 7, this state sorts out whose token follows: slot 0 leads to the trigger,
    // slots 1 to 3 lead to the filter with that slot. Since the trigger comes first, it wins when
    // both match.
    if (st == nullptr)
        return;
    const int* firstOf = pre ? m_preFirst : m_postFirst;
    Codes cap;
    std::vector<SRule> rules;
    if (pre && m_settings.IsPreambleTrigger()) {
        cap = M(0);
        rules.push_back({M(0), m_triggerFirst, None});
    }
    for (int i = 1; i <= 3; ++i)
        if (m_settings.IsPreambleCapture(i - 1)) {
            cap = cap + M(i);
            rules.push_back({M(i), firstOf[i - 1], None});
        }
    // The first state of anyTransactions waits for codes 2 and 3, and such a code has just been
    // matched here. The rule therefore enters one state later: with a first state of 9 it goes to
    // 10.
    if (pre && !high() && captureCode(0) == 18 && m_settings.IsPreambleTrigger()) {
        cap = cap + (M(2) + M(3));
        rules.push_back({M(2) + M(3), firstOf[0] + 1, None});
    }
    // The way out for an unwanted token. It has to stay the last rule, because mergeCaptures cuts
    // off exactly this one when it hands the rules to other states.
    rules.push_back({kAnyPacket, num(pre ? m_pPreIdle : m_pPostIdle), Drop});
    setCapture(st, cap);
    for (const SRule& rule : rules)
        addRule(st, rule);
}

void CEasyCaptureTranslator::buildIdleNeighbours()
{
    if (m_pTriggerCheck != nullptr && m_pPostIdle != nullptr) {
        // After triggering, the check state has to notice the same beginnings as the idle state,
        // so it starts as its copy. The copy bypasses addRule; without the entry in m_ifSet the
        // next rule added would overwrite the copied If statement.
        m_pTriggerCheck->CopyFrom(*m_pPostIdle);
        if (std::find(m_ifSet.begin(), m_ifSet.end(), m_pPostIdle) != m_ifSet.end())
            m_ifSet.push_back(m_pTriggerCheck);
    }
    trig(m_pTriggerCheck);
    buildPreambleState(m_pPreamble, true);
    buildPreambleState(m_pPreambleCapture, false);
}

void CEasyCaptureTranslator::link()
{
    // The token after a shared split token: slot 0 belongs to the trigger and is tested first,
    // slot 1 to the filter. If neither matches, the packet is dropped and the search starts again.
    if (m_pSplitMatchPre != nullptr) {
        setCapture(m_pSplitMatchPre, M(1) + M(0));
        addRule(m_pSplitMatchPre, M(0), m_triggerFirst);
        // This can go directly to the first template state, because splitStart leaves out its own
        // token state in this case.
        addRule(m_pSplitMatchPre, M(1), m_preFirst[0]);
        addRule(m_pSplitMatchPre, S(1) * S(0), num(m_pPreIdle), Drop);
    }
    if (m_pSplitMatchPost != nullptr) {
        setCapture(m_pSplitMatchPost, M(1));
        addRule(m_pSplitMatchPost, M(1), m_postFirst[0]);
        addRule(m_pSplitMatchPost, S(1), num(m_pPostIdle), Drop);
    }
}

void CEasyCaptureTranslator::mergeFollow(bool pre)
{
    CSeqState* idle = pre ? m_pPreIdle : m_pPostIdle;
    if (idle == nullptr)
        return;
    const std::vector<SRule> idleRules = rulesOf(idle);
    // A follow state has so far only its rule for codes 5 and 6. The idle rules are appended so
    // that a transaction starting right there is not missed, and any other packet returns to idle.
    for (CSeqState* st : pre ? m_preFollow : m_postFollow) {
        Codes cap;
        for (const SRule& rule : idleRules) {
            addRule(st, rule);
            cap = cap + first(rule.expr);
        }
        addRule(st, kAnyPacket, num(idle));
        setCapture(st, cap);
    }
    // Only the pass before the trigger goes on to the state that r2Trigger left open.
    if (!pre || m_pTriggerFollow == nullptr)
        return;
    Codes cap;
    for (const SRule& rule : idleRules) {
        SRule copy = rule;
        const int index = m_seq->FindState(rule.target);
        CSeqState* target = index >= 0 ? m_seq->GetState(index) : nullptr;
        // For each beginning the idle state knows, its target is copied into a state that also
        // triggers, so the trigger is set whichever transaction comes next. If no state is free,
        // the rule keeps the original target and the refusal is counted.
        CSeqState* made = newState();
        if (made != nullptr && target != nullptr) {
            made->CopyFrom(*target);
            trig(made);
            copy.target = num(made);
        }
        addRule(m_pTriggerFollow, copy);
        cap = cap + first(rule.expr);
    }
    addRule(m_pTriggerFollow, kAnyPacket, num(m_pTriggerCheck));
    setCapture(m_pTriggerFollow, cap);
}

void CEasyCaptureTranslator::mergeCaptures(bool pre)
{
    // Puts the rules of one state into each listed state just before that state's last rule, which
    // is its fallback. A state with "m4, else back" and an idle rule for m0 becomes "m4, m0, else
    // back"; behind the fallback the m0 rule would not be reached.
    auto merge = [this](const std::vector<CSeqState*>& states, const CSeqState* from, bool dropLast, const Codes* add) {
        std::vector<SRule> fromRules = rulesOf(from);
        // The last rule of the preamble state is its own fallback. It is left out so that the
        // receiving state's fallback decides.
        if (dropLast && !fromRules.empty())
            fromRules.pop_back();
        for (CSeqState* st : states) {
            if (add != nullptr)
                setCapture(st, captureOf(st) + *add);
            std::vector<SRule> rules = rulesOf(st);
            const SRule last = rules.back();
            rules.pop_back();
            rules.insert(rules.end(), fromRules.begin(), fromRules.end());
            rules.push_back(last);
            replaceRules(st, rules);
        }
    };
    const bool everything = captureCode(0) == 1;
    if (pre) {
        Codes add;
        const CSeqState* from = m_pPreIdle;
        // The capture condition already takes in what the first filter wants, so only the
        // trigger's leading code is added: the split token, the preamble or the token.
        if (everything) {
            const int type = m_settings.GetTriggerType();
            add = m_settings.IsSplitTrigger(type) ? M(2) : m_settings.IsPreambleTrigger() ? M(7) : M(0);
        } else {
            from = m_pTriggerCheck;
            const int c1 = captureCode(0);
            // One code for each active filter, in the slots the idle states use. Without them in
            // the condition a rule would lead on, but the packet that caused it would not be
            // captured.
            add = CAnalCapSettings::IsSplitCaptureType(c1) ? M(3) : m_settings.IsPreambleCapture(0) ? M(7) : M(1);
            if (captureCode(1) != 0)
                add = add + (m_settings.IsPreambleCapture(1) ? M(7) : M(2));
            if (captureCode(2) != 0)
                add = add + (m_settings.IsPreambleCapture(2) ? M(7) : M(3));
        }
        if (from != nullptr)
            merge(m_preCapture, from, false, &add);
        if (m_settings.UsesPreamble() && m_pPreamble != nullptr)
            merge(m_prePreamble, m_pPreamble, true, nullptr);
        return;
    }
    // When the first filter captures everything, its states carry the full condition and their own
    // way back, so nothing is merged after the trigger.
    if (everything || m_pPostIdle == nullptr)
        return;
    const Codes idleCap = captureOf(m_pPostIdle);
    merge(m_postCapture, m_pPostIdle, false, &idleCap);
    if (m_settings.HasPreambleCapture() && m_pPreambleCapture != nullptr) {
        const Codes preambleCap = captureOf(m_pPreambleCapture);
        merge(m_postPreamble, m_pPreambleCapture, true, &preambleCap);
    }
}

void CEasyCaptureTranslator::preambleSkip()
{
    // The rule for code 7 goes to the front, because a state's fallback or a broader rule would
    // otherwise take the preamble first. With keepIf it goes to second place.
    auto shift = [this](CSeqState* st, int skip, bool keepIf) {
        std::vector<SRule> rules = rulesOf(st);
        const SRule skipRule{M(7), skip, None};
        rules.insert(rules.begin() + (keepIf ? 1 : 0), skipRule);
        replaceRules(st, rules);
    };
    if (!m_settings.HasPreambleCapture()) {
        // This state captures nothing and returns to idle after one packet, so a preamble nobody
        // asked for passes together with the packet behind it. It joins m_postAll only after the
        // loop, or it would get a rule leading to itself.
        CSeqState* z = newState();
        if (z != nullptr) {
            setCapture(z, kStop);
            addRule(z, kAnyPacket, num(m_pPostIdle));
            for (CSeqState* st : m_postAll)
                shift(st, num(z), false);
            list(m_postAll, z);
        }
    }
    if (!m_settings.UsesPreamble()) {
        CSeqState* z = newState();
        if (z == nullptr)
            return;
        setCapture(z, kStop);
        addRule(z, kAnyPacket, num(m_pPreIdle));
        // The new state is the last one, and the loop stops before it for the same reason. States
        // after the trigger were handled above and are passed over.
        for (int i = 0; i + 1 < m_seq->GetStateCount(); ++i) {
            CSeqState* st = m_seq->GetState(i);
            if (std::find(m_postAll.begin(), m_postAll.end(), st) != m_postAll.end())
                continue;
            // The data trigger's rule is the If statement of the idle state and must stay first,
            // so the preamble rule is put behind it.
            const bool keepIf = st == m_pPreIdle && m_settings.GetTriggerType() == CAnalCapSettings::triggerData;
            shift(st, num(z), keepIf);
        }
    }
}

void CEasyCaptureTranslator::snapShot()
{
    CSeqState* a = m_seq->GetStateCount() > 0 ? m_seq->GetState(0) : nullptr;
    if (a == nullptr)
        return;
    // The starting state itself becomes the trigger, so the capture triggers without waiting for a
    // pattern. Emptying the rules drops the further statements and frees the If, which the addRule
    // below then overwrites.
    trig(a);
    replaceRules(a, {});
    if (m_template) {
        setCapture(a, kAnyEvent);
        addRule(a, kAnyEvent, num(m_pPostIdle));
        return;
    }
    setCapture(a, kStop);
    addRule(a, kAnyEvent, num(m_pPostIdle));
}

void CEasyCaptureTranslator::anyTransaction()
{
    if (m_pPostIdle == nullptr || m_pPreIdle == nullptr)
        return;
    // The trigger state is a copy of the idle state after the trigger, in which nothing is
    // discarded, so the packets of the triggering transaction stay in the trace.
    CSeqState* x = newState();
    if (x == nullptr)
        return;
    x->CopyFrom(*m_pPostIdle);
    std::vector<SRule> rules = rulesOf(x);
    for (SRule& rule : rules)
        rule.flags &= ~static_cast<unsigned>(Drop);
    if (m_pPreambleCapture != nullptr) {
        const std::vector<SRule> g = rulesOf(m_pPreambleCapture);
        // The preamble state's rules are added as well, tagged except for the last one, which is
        // only its fallback.
        for (size_t i = 0; i < g.size(); ++i)
            rules.push_back({g[i].expr, g[i].target, i + 1 < g.size() ? Tag : None});
    }
    replaceRules(x, rules);
    setCapture(x, captureOf(m_pPreIdle));
    trig(x);
    // Only the target of the If statement changes; its condition and flags stay as they were. The
    // new state is reached from here, so this must follow any step that rewrites the rules of the
    // idle state.
    m_pPreIdle->GetIfStatement().SetNextState(static_cast<BYTE>(num(x)));
}

// --- templates ------------------------------------------------------------------------------

void CEasyCaptureTranslator::r2Trigger()
{
    // The first state triggers and waits for code 4, and the second is left half finished for
    // mergeFollow. The rule with num(s1) + 1 is written before the second state exists; if that
    // one is refused, dropDanglingRules takes the rule out.
    const int b = num(m_pPostIdle);
    CSeqState* s1 = newState();
    list(m_postCapture, s1);
    list(m_postAll, s1);
    trig(s1);
    setCapture(s1, M(4));
    addRule(s1, M(4), num(s1) + 1);
    addRule(s1, S(4), b);
    CSeqState* s2 = newState();
    m_pTriggerFollow = s2;
    list(m_postAll, s2);
    addRule(s2, M(5) + M(6), num(m_pPreIdle), Drop);
}

void CEasyCaptureTranslator::r2Capture(bool pre, int)
{
    // Code 4 leads to the follow state, codes 5 and 6 end the transaction and are dropped, and the
    // rest goes back to idle. The follow state has no capture condition yet: mergeFollow sets it
    // together with the idle rules.
    const int idle = num(pre ? m_pPreIdle : m_pPostIdle);
    CSeqState* s1 = newState();
    if (pre)
        list(m_preCapture, s1);
    else {
        list(m_postCapture, s1);
        list(m_postAll, s1);
    }
    setCapture(s1, M(4));
    addRule(s1, M(4), num(s1) + 1);
    addRule(s1, M(6) + M(5), idle, Drop);
    addRule(s1, S(4), idle);
    CSeqState* s2 = newState();
    if (pre) {
        if (s2 != nullptr && m_preFollow.size() < 3)
            m_preFollow.push_back(s2);
    } else {
        if (s2 != nullptr && m_postFollow.size() < 3)
            m_postFollow.push_back(s2);
        list(m_postAll, s2);
    }
    addRule(s2, M(5) + M(6), idle, Drop);
}

void CEasyCaptureTranslator::r3Capture(bool pre)
{
    // Two states: the first waits for code 4, the second for what ends the transaction. With NAKs
    // excluded, code 6 leaves the capture condition and its rule discards, while the number of
    // states stays the same.
    const bool n = !m_settings.m_bExcludeNAK;
    CSeqState* s1 = newState();
    const int self = num(s1);
    CSeqState* s2 = newState();
    auto place = [&](CSeqState* st) {
        if (pre)
            list(m_preCapture, st);
        else {
            list(m_postCapture, st);
            list(m_postAll, st);
        }
    };
    place(s1);
    place(s2);
    if (!pre) {
        const int b = num(m_pPostIdle);
        if (n) {
            setCapture(s1, M(4) + M(5) + M(6));
            addRule(s1, M(4), self + 1);
            addRule(s1, M(6), b);
            addRule(s1, M(5), b);
            addRule(s1, S(4) * S(6), b);
            setCapture(s2, M(5) + M(6));
            addRule(s2, M(5) + M(6), b);
            addRule(s2, S(6) * S(5), b);
        } else {
            setCapture(s1, M(4) + M(5));
            addRule(s1, M(4), self + 1);
            addRule(s1, M(6), b, Drop);
            addRule(s1, M(5), b);
            addRule(s1, S(4), b);
            setCapture(s2, M(5));
            addRule(s2, M(6), b, Drop);
            addRule(s2, M(5), b);
            addRule(s2, S(5), b);
        }
        return;
    }
    // Before the trigger no rule leads to S2; it is built all the same.
    const int a = num(m_pPreIdle);
    if (n) {
        setCapture(s1, M(4) + M(5) + M(6));
        // Before the trigger a NAK keeps the state waiting, where the version after the trigger
        // goes back to idle.
        addRule(s1, M(6), self);
        addRule(s1, M(5), a);
        addRule(s1, S(4) * S(6), a);
        setCapture(s2, M(5) + M(6));
        addRule(s2, M(5) + M(6), a);
        addRule(s2, S(6) * S(5), a);
    } else {
        setCapture(s1, M(4) + M(5));
        addRule(s1, M(6), self, Drop);
        addRule(s1, M(5), a);
        addRule(s1, S(4), a);
        setCapture(s2, M(5));
        addRule(s2, M(6), a, Drop);
        addRule(s2, M(5), a);
        addRule(s2, S(5), a);
    }
}

void CEasyCaptureTranslator::r4Capture(bool pre)
{
    const int idle = num(pre ? m_pPreIdle : m_pPostIdle);
    CSeqState* s = newState();
    if (pre)
        list(m_preCapture, s);
    else {
        list(m_postCapture, s);
        list(m_postAll, s);
    }
    // The excluded form tests code 6 before S(5), because S(5) matches a NAK too and would take it
    // without the discard.
    if (!m_settings.m_bExcludeNAK) {
        setCapture(s, M(5) + M(6));
        addRule(s, M(5) + M(6), idle);
        addRule(s, S(5) * S(6), idle);
    } else {
        setCapture(s, M(5));
        addRule(s, M(6), idle, Drop);
        addRule(s, M(5), idle);
        addRule(s, S(5), idle);
    }
}

void CEasyCaptureTranslator::preambleCapture(bool pre, bool r5)
{
    // Three states in a row. With r5 the preamble (7) comes first and code 4 second, otherwise the
    // other way round; x and y hold the two so that the same lines serve both orders. The third
    // state waits for code 5 or 6.
    const bool n = !m_settings.m_bExcludeNAK;
    const int idle = num(pre ? m_pPreIdle : m_pPostIdle);
    const Codes x = r5 ? M(7) : M(4);
    const Codes y = r5 ? M(4) : M(7);
    const Codes notY = r5 ? S(4) : S(7);
    CSeqState* s1 = newState();
    setCapture(s1, n ? M(6) + M(5) + x : M(5) + x);
    addRule(s1, x, num(s1) + 1);
    addRule(s1, M(6), idle, n ? None : Drop);
    addRule(s1, M(5), idle);
    addRule(s1, r5 ? S(7) * S(6) * S(5) : S(4) * S(5) * S(6), idle, Drop);
    CSeqState* s2 = newState();
    setCapture(s2, y);
    addRule(s2, y, num(s2) + 1);
    addRule(s2, notY, idle, Drop);
    CSeqState* s3 = newState();
    if (n) {
        setCapture(s3, M(5) + M(6));
        addRule(s3, M(5) + M(6), idle);
        addRule(s3, S(5) * S(6), idle, Drop);
    } else {
        setCapture(s3, M(5));
        addRule(s3, M(6), idle, Drop);
        addRule(s3, M(5), idle);
        addRule(s3, S(5) * S(6), idle, Drop);
    }
    // Which of the three follow the plain transaction and which the
    // preamble's.
    CSeqState* plain1 = s1;
    CSeqState* plain2 = r5 ? s3 : s2;
    CSeqState* preambled = r5 ? s2 : s3;
    if (pre) {
        list(m_preCapture, plain1);
        list(m_preCapture, plain2);
        list(m_prePreamble, preambled);
    } else {
        list(m_postCapture, s1);
        list(m_postAll, s1);
        if (r5) {
            list(m_postPreamble, s2);
            list(m_postAll, s2);
            list(m_postCapture, s3);
            list(m_postAll, s3);
        } else {
            list(m_postCapture, s2);
            list(m_postAll, s2);
            list(m_postPreamble, s3);
            list(m_postAll, s3);
        }
    }
}

// Variants are 0 before the trigger, 1 after it and 2 for the trigger itself. A completed trigger
// template goes on after the trigger, so variants 1 and 2 share their idle state.
int CEasyCaptureTranslator::splitIdle(int variant) const
{
    return num(variant == 0 ? m_pPreIdle : m_pPostIdle);
}

void CEasyCaptureTranslator::splitStart(int t, int variant)
{
    // The split match state has already checked the token in this case. A second check here would
    // wait for a token that has passed.
    if (variant != 1 && m_settings.IsSplitTriggerOfCapture1Kind())
        return;
    CSeqState* s0 = newState();
    setCapture(s0, M(t));
    addRule(s0, M(t), num(s0) + 1);
    addRule(s0, S(t), num(variant == 1 ? m_pPostIdle : m_pPreIdle), Drop);
}

void CEasyCaptureTranslator::splitList(CSeqState* st, int variant, bool trigger)
{
    // The trigger's states count as states after the trigger and are merged with that side's idle
    // rules.
    if (variant == 0)
        list(m_preCapture, st);
    else
        list(m_postCapture, st);
    if (variant == 2 && trigger)
        trig(st);
}

void CEasyCaptureTranslator::splitTemplate(const SSplitState* states, size_t count, int t, int s, int variant, bool n,
                                           bool y)
{
    // A trigger has to see NAKs and NYETs whatever the exclusions say, so it uses the form that
    // keeps both.
    if (variant == 2)
        n = y = true;
    splitStart(t, variant);
    const int idle = splitIdle(variant);
    // Differs from idle for variant 2 only: a split token whose own token does not fit has not
    // completed the trigger, so the way leads back to the state before it.
    const int back = num(variant == 1 ? m_pPostIdle : m_pPreIdle);
    std::vector<CSeqState*> made;
    // All states are created in one go, so N can be taken as the own number plus one.
    for (size_t k = 0; k < count; ++k) {
        const SSplitState& state = states[k];
        CSeqState* st = newState();
        if (state.listing != ESplitListing::None)
            splitList(st, variant, state.listing == ESplitListing::Trigger);
        made.push_back(st);
    }
    // 0 keeps both, 1 drops NYETs, 2 drops NAKs, 3 drops both. With NAKs excluded and NYETs kept
    // the result is 2, the third string of a row.
    const size_t form = n ? (y ? 0 : 1) : (y ? 2 : 3);
    for (size_t k = 0; k < made.size(); ++k)
        fillState(made[k], states[k].forms[form], t, s, idle, back);
}

// Works like splitTemplate, but the lists come from each row's bits. The token arguments are 0
// because these forms use digits only.
void CEasyCaptureTranslator::triggerTemplate(const STriggerState* states, size_t count)
{
    const int back = num(m_pPostIdle);
    std::vector<CSeqState*> made;
    for (size_t k = 0; k < count; ++k) {
        CSeqState* st = newState();
        const unsigned lists = states[k].lists;
        if (lists & kTriggerCaptureList)
            list(m_postCapture, st);
        if (lists & kTriggerPreambleList)
            list(m_postPreamble, st);
        if (lists & kTriggerAllList)
            list(m_postAll, st);
        if (lists & kTriggerState)
            trig(st);
        made.push_back(st);
    }
    for (size_t k = 0; k < made.size(); ++k)
        fillState(made[k], states[k].form, 0, 0, back, back);
}

void CEasyCaptureTranslator::fillState(CSeqState* st, std::string_view form, int t, int s, int idle, int back)
{
    // "cap EXPR", then " | EXPR [D] ->X" per rule.
    size_t end = form.find(" | ");
    // For "cap m5+m4 | m4 ->I | m6+m7 D ->I" the first separator is at 9, so five characters from
    // position 4 are the condition, "m5+m4". The loop then reads "m4 ->I" and "m6+m7 D ->I". A
    // form needs at least one rule.
    setCapture(st, templateExpr(form.substr(4, end - 4), t, s));
    while (end != std::string_view::npos) {
        const size_t from = end + 3;
        end = form.find(" | ", from);
        std::string_view rule = form.substr(from, end == std::string_view::npos ? end : end - from);
        const size_t arrow = rule.find(" ->");
        std::string_view expr = rule.substr(0, arrow);
        unsigned flags = None;
        if (expr.size() > 2 && expr.substr(expr.size() - 2) == " D") {
            flags = Drop;
            expr.remove_suffix(2);
        }
        const char to = rule[arrow + 3];
        // N is counted from this state's number, so it is right only when the next row was created
        // directly after it.
        const int target = to == 'I' ? idle : to == 'N' ? num(st) + 1 : back;
        addRule(st, templateExpr(expr, t, s), target, flags);
    }
}

void CEasyCaptureTranslator::everything(bool pre)
{
    const bool nak = m_settings.m_bExcludeNAK != 0;
    const bool nyet = m_settings.m_bExcludeNYET != 0;
    const int type = m_settings.GetTriggerType();
    // Without anything to exclude, the idle state alone can capture everything. Returning without
    // a state leaves the first-state number at -1, and buildIdle then stays on itself.
    if (!high() ? !nak : (!(nak || nyet) || m_settings.IsSplitTrigger(type)))
        return;
    const int idle = num(pre ? m_pPreIdle : m_pPostIdle);
    const unsigned dropUnlessAny = (pre && type == 0) ? None : Drop;
    const Codes e = everythingExpr();
    // The first state follows the split token or preamble and waits for codes 2 and 3; the second
    // sees how the transaction ends and discards a NAK or NYET there.
    CSeqState* s1 = newState();
    setCapture(s1, e);
    addRule(s1, M(2) + M(3), num(s1) + 1);
    addRule(s1, kAnyPacket, idle);
    CSeqState* s2 = newState();
    setCapture(s2, e);
    if (nak)
        addRule(s2, M(6), idle, dropUnlessAny);
    if (high() && nyet)
        addRule(s2, M(7), idle, dropUnlessAny);
    if (pre) {
        // The trigger can also arrive while a transaction is being followed, so the second state
        // needs its own way to the trigger check.
        const CString recipe = m_settings.GetTriggerRecipe();
        if (recipe == "0")
            addRule(s2, triggerCode(), num(m_pTriggerCheck));
        else if (!recipe018())
            addRule(s2, M(0), num(m_pTriggerCheck), Tag);
    }
    // Another hand-over token begins a new transaction: back to the first state, whose number is
    // one lower because both were made in a row.
    if (high())
        addRule(s2, recipe018() ? M(4) : M(1), num(s2) - 1, Tag);
    addRule(s2, M(2) + M(3), idle, Tag);
    addRule(s2, M(5), idle);
}

void CEasyCaptureTranslator::anyTransactions(bool pre)
{
    // These recipes keep data packets in slot 4, so the rules below, which expect the split token
    // there, cannot be used.
    if (high() && !recipe018())
        return;
    const bool nak = m_settings.m_bExcludeNAK != 0;
    const bool nyet = m_settings.m_bExcludeNYET != 0;
    const int type = m_settings.GetTriggerType();
    const unsigned dropUnlessAny = type == 0 ? None : Drop;
    const int idle = num(pre ? m_pPreIdle : m_pPostIdle);
    CSeqState* s1 = newState();
    // S(1) captures everything except what slot 1 matches, in both states, like the idle state for
    // this filter type.
    setCapture(s1, S(1));
    addRule(s1, M(2) + M(3), num(s1) + 1);
    addRule(s1, kAnyPacket, idle, pre ? dropUnlessAny : Drop);
    CSeqState* s2 = newState();
    const int self = num(s2);
    setCapture(s2, S(1));
    if (nak)
        addRule(s2, M(6), idle, pre ? dropUnlessAny : Drop);
    if (high() && nyet)
        addRule(s2, M(7), idle, pre ? dropUnlessAny : Drop);
    const CString recipe = m_settings.GetTriggerRecipe();
    if (!high()) {
        if (pre) {
            if (recipe == "0")
                addRule(s2, triggerCode(), num(m_pTriggerCheck));
            else if (!recipe018())
                addRule(s2, M(0), num(m_pTriggerCheck), Tag);
            if (!nak)
                addRule(s2, M(7), self - 1, Tag);
        }
        addRule(s2, M(2) + M(3), idle, Tag);
    } else {
        if (pre && recipe == "0")
            addRule(s2, triggerCode(), num(m_pTriggerCheck));
        addRule(s2, M(4), self - 1, Tag);
        // After the trigger with nothing excluded there is no ending to check, so the state stays
        // on itself; otherwise the next ending is looked for from idle.
        addRule(s2, M(2) + M(3), (pre || nak || nyet) ? idle : self, Tag);
    }
    addRule(s2, M(5), idle);
}

// --- custom transaction -------------------------------------------------------------------

CEasyCaptureTranslator::Codes CEasyCaptureTranslator::excludedCapture() const
{
    // With both exclusions the result is Not(M(0)) AND Not(EV(12)). With SOFs alone excluded,
    // event 12 is joined by OR, so keep-alives stay in explicitly.
    const bool sof = m_settings.m_bCustomExcludeSOF != 0;
    const bool keepAlive = m_settings.m_bCustomExcludeKeepAlive != 0;
    if (!sof && !keepAlive)
        return kAnyEvent;
    if (!sof)
        return Not(EV(12));
    if (keepAlive)
        return Not(M(0)) * Not(EV(12));
    return Not(M(0)) + EV(12);
}

void CEasyCaptureTranslator::buildCustom()
{
    const CUSBTransaction& transaction = m_settings.m_CustomTransaction;
    const int type = transaction.GetType();
    // An unknown type leaves the program without states.
    if (type < 0 || type > 5)
        return;
    // Exclusion turns the discards round. Normally what fails to match is dropped (dc) and a match
    // is kept; when the transaction is excluded, everything is captured and the match is dropped
    // (dx).
    const bool exclude = m_settings.m_bExcludeCustom != 0;
    const unsigned tc = exclude ? None : Tag;
    const unsigned dc = exclude ? None : Drop;
    const unsigned dx = exclude ? Drop : None;
    const bool iso = type == 2 || type == 3;

    m_customCheck = 0;
    // Looks at which PID ends the transaction. ACK gives 0; a user-defined pattern gives 0, 2 or
    // 1, depending on whether it lets ACK through and also one of NAK, DATA1 or PRE; another PID
    // gives 1.
    if (type == 0 && transaction.GetPacketCount() >= 3 && !m_template) {
        // A shorter transaction has no third packet: K stays 0.
        const CUSBPacket* third = transaction.GetPacketAt(2);
        const int pid = third != nullptr ? third->GetPid() : -1;
        if (pid == pidAck)
            m_customCheck = 0;
        else if (pid == pidUserDefined) {
            BYTE pids[16];
            MatchingPids(PidPattern(*third), pids);
            if (pids[pidAck])
                m_customCheck = (pids[pidNak] || pids[pidData1] || pids[pidPre]) ? 2 : 0;
            else
                m_customCheck = 1;
        } else
            m_customCheck = 1;
    }
    const int k = m_customCheck;
    // With 1 the data state is skipped and the token leads straight to the handshake state: 8
    // instead of 6 after the trigger, 7 instead of 2 before it. With 2 the data state also accepts
    // the ending, code 6.
    const int t1Post = k == 1 ? 8 : 6;
    const int t1Pre = k == 1 ? 7 : 2;

    // These triggers have no bus pattern to wait for, so state 0 leads directly to the states that
    // run after the trigger and not to state 1.
    const bool plainTrigger =
        m_settings.m_bManualTrig || m_settings.m_bVBusMeasurement || m_settings.m_bCurrentMeasurement;
    const int recipe = static_cast<int>(std::strtol(m_settings.GetTriggerRecipe().operator const char*(), nullptr, 16));
    const int trigger = m_settings.GetTriggerType();
    Codes tt = M(0);
    if ((trigger >= 1 && trigger <= 3) || (trigger >= 24 && trigger <= 27))
        tt = EV(m_settings.GetTriggerBusEvent());
    else if (trigger == 4)
        tt = kProtocolError;
    // For a transaction trigger, state 1 also has to follow codes 4 and 5 of the triggering
    // transaction before it moves on.
    const bool w = m_settings.IsPlainTransactionTrigger() || trigger == 0;
    const Codes xe = excludedCapture();

    // Targets in this branch are literal numbers, so the order of the newState calls is fixed: 0
    // start, 1 trigger, 2 and 3 the ending before and after the trigger, 4 idle after it, and 5
    // and 6 only with a transaction trigger.
    if (type == 5) {
        CSeqState* s0 = newState();
        if (recipe == 1) {
            trig(s0);
            setCapture(s0, kStop);
            addRule(s0, kAnyEvent, 4);
        } else if (recipe == 8) {
            setCapture(s0, exclude ? xe : S(0) + M(1));
            addRule(s0, S(0), 1);
            addRule(s0, M(1), 2, Tag);
        } else {
            setCapture(s0, exclude ? xe : (w ? tt + M(1) + M(7) : tt + M(1)));
            addRule(s0, tt, 1);
            addRule(s0, M(1), 2, Tag);
            if (w)
                addRule(s0, M(7), 5, tc);
        }
        CSeqState* s1 = newState();
        trig(s1);
        setCapture(s1, w ? M(1) + M(5) + M(4) : M(1));
        addRule(s1, M(1), 3, Tag);
        if (w) {
            addRule(s1, M(4), 1);
            addRule(s1, M(5), 4);
        }
        addRule(s1, w ? S(1) + S(4) + S(5) : S(1), 4);
        // The first pass makes state 2, which returns to 0, and the second makes state 3, which
        // returns to 4. A timeout counts as no match, so a missing ending cannot hold the
        // sequence.
        for (int ret : {0, 4}) {
            CSeqState* st = newState();
            setCapture(st, M(6) + S(6));
            addRule(st, kTimeout, ret, dc);
            addRule(st, M(6), ret, dx);
            addRule(st, S(6), ret, dc);
        }
        CSeqState* s4 = newState();
        setCapture(s4, exclude ? xe : M(1));
        addRule(s4, M(1), 3, Tag);
        if (w) {
            CSeqState* s5 = newState();
            setCapture(s5, M(0) + S(0));
            addRule(s5, kTimeout, 0, dc);
            // When the transaction is excluded, state 6 is not built, so the rule must return to 0
            // instead.
            addRule(s5, M(0), exclude ? 0 : 6);
            addRule(s5, S(0), 0, dc);
            if (!exclude) {
                CSeqState* s6 = newState();
                setCapture(s6, M(7) + M(5) + M(4));
                addRule(s6, kTimeout, 0, Drop);
                addRule(s6, M(7), 6);
                addRule(s6, M(5), 0);
                addRule(s6, M(4), 6);
                addRule(s6, S(7) + S(4) + S(5), 0, Drop);
            }
        }
        return;
    }

    const unsigned preTag = iso ? tc : Tag;
    // State 0.
    CSeqState* s0 = newState();
    if (plainTrigger) {
        setCapture(s0, exclude ? xe : M(1) + M(3) + M(7));
        addRule(s0, M(1), t1Post, Tag);
        addRule(s0, M(3), 4, Tag);
        addRule(s0, M(7), 10, preTag);
    } else if (recipe == 1) {
        trig(s0);
        setCapture(s0, kStop);
        addRule(s0, kAnyEvent, 5);
    } else {
        // For recipe 8 the trigger is whatever slot 0 does not match; other recipes use the
        // trigger's own code.
        const Codes go = recipe == 8 ? S(0) : tt;
        setCapture(s0, exclude ? xe : go + M(1) + M(3) + M(7));
        addRule(s0, go, 1);
        addRule(s0, M(1), t1Pre, Tag);
        addRule(s0, M(3), 3, Tag);
        addRule(s0, M(7), 9, preTag);
    }
    // State 1: the trigger.
    CSeqState* s1 = newState();
    trig(s1);
    setCapture(s1, w ? M(1) + M(3) + M(4) + M(5) + M(7) : M(1) + M(3) + M(7));
    addRule(s1, M(1), t1Post, Tag);
    addRule(s1, M(3), 4, Tag);
    if (w) {
        addRule(s1, M(4), 1);
        addRule(s1, M(5), 5);
    }
    addRule(s1, M(7), 10, Tag);
    // Nots joined by OR match nearly every packet, so this is the fallback. It works only because
    // the positive rules stand before it.
    addRule(s1, w ? S(1) + S(3) + S(4) + S(5) + S(7) : S(1) + S(3) + S(7), 5);

    // The helpers take the state to return to: 0 before the trigger, 5 after it. Each creates one
    // state, so calling a helper also uses up the next number.
    auto dataWait = [&](int ret, int handshake) {
        CSeqState* st = newState();
        if (type == 0 && k == 2) {
            setCapture(st, M(2) + M(6) + S(2) + S(6));
            addRule(st, kTimeout, ret, dc);
            addRule(st, M(2), handshake);
            addRule(st, M(6), ret, dx);
            addRule(st, S(2) + S(6), ret, dc);
        } else {
            setCapture(st, M(2) + S(2));
            addRule(st, kTimeout, ret, dc);
            addRule(st, M(2), handshake);
            addRule(st, S(2), ret, dc);
        }
    };
    auto splitWait = [&](int ret) {
        CSeqState* st = newState();
        setCapture(st, M(1) + S(1));
        // Excluding, the state stays on itself until code 5 or a timeout, because M(1) + S(1)
        // matches every packet. Otherwise one packet is enough, and all ways out discard.
        if (exclude) {
            addRule(st, kTimeout, ret);
            addRule(st, M(4), num(st));
            addRule(st, M(5), ret);
            addRule(st, M(1) + S(1), num(st));
        } else {
            addRule(st, kTimeout, ret, Drop);
            addRule(st, M(1), ret, Drop);
            addRule(st, S(1), ret, Drop);
        }
    };
    auto handshakeWait = [&](int ret) {
        CSeqState* st = newState();
        if (!iso) {
            setCapture(st, M(6) + S(6));
            addRule(st, kTimeout, ret, dc);
            addRule(st, M(6), ret, dx);
            addRule(st, S(6), ret, dc);
        } else {
            // These types end without a handshake, so the timeout is the match here and carries
            // dx, while code 5 carries dc. That is the reverse of the branch above.
            setCapture(st, M(5));
            addRule(st, kTimeout, ret, dx);
            addRule(st, M(5), ret, dc);
        }
    };
    auto preambleWait = [&](int ret, int data) {
        CSeqState* st = newState();
        if (!iso) {
            setCapture(st, M(1) + S(1));
            addRule(st, kTimeout, ret, dc);
            addRule(st, M(1), data);
            addRule(st, S(1), ret, dc);
        } else {
            // Here one state stays on itself for the whole transaction, so the data argument is
            // not used and states 11 and 12 are not made.
            const int self = num(st);
            setCapture(st, M(1) + M(7) + M(4) + M(5) + S(1));
            addRule(st, kTimeout, ret, dc);
            addRule(st, M(7), self);
            addRule(st, M(4), self);
            addRule(st, M(5), ret, dc);
            addRule(st, M(1), self);
            addRule(st, S(1), self);
        }
    };
    auto preambleDataWait = [&](int ret) {
        CSeqState* st = newState();
        const int self = num(st);
        setCapture(st, M(7) + M(2) + M(6));
        addRule(st, kTimeout, ret, dc);
        addRule(st, M(7), self);
        addRule(st, M(2), self);
        addRule(st, M(6), ret, dx);
        addRule(st, S(7) + S(2) + S(6), ret, dc);
    };

    // Each call has to create the state whose number stands beside it, because the rules above use
    // those numbers as literals. A state put in between would shift all later targets without an
    // error.
    dataWait(0, 7); // 2
    splitWait(0); // 3
    splitWait(5); // 4
    CSeqState* s5 = newState();
    setCapture(s5, exclude ? xe : M(1) + M(3) + M(7));
    addRule(s5, M(1), t1Post, Tag);
    addRule(s5, M(3), 4, Tag);
    addRule(s5, M(7), 10, tc);
    dataWait(5, 8); // 6
    handshakeWait(0); // 7
    handshakeWait(5); // 8
    preambleWait(0, 11); // 9
    preambleWait(5, 12); // 10
    if (!iso) {
        preambleDataWait(0); // 11
        preambleDataWait(5); // 12
    }
}

// --- the entry point -----------------------------------------------------------------------

STranslation TranslateToGeneral(CAnalCapSettings& settings, CAnalPrjSettings& target, const CString& externalBits)
{
    STranslation result;
    // A measurement is copied only when it is switched on; nothing here clears one that the target
    // already has.
    if (settings.m_bVBusMeasurement) {
        target.m_bVBusMeasurement = 1;
        target.m_fVBusThreshold = settings.m_fVBusThreshold;
    }
    if (settings.m_bCurrentMeasurement) {
        target.m_bCurrentMeasurement = 1;
        target.m_fCurrentThreshold = settings.m_fCurrentThreshold;
    }
    // Both speeds are put back at the end, so the caller sees its own values again. An early
    // return added in between would have to restore them too.
    const BYTE targetSpeed = target.GetAnalyzerSpeed();
    const BYTE ownSpeed = settings.GetAnalyzerSpeed();
    // The slots and the states both depend on the speed, so the change has to come before
    // BuildMnemonics and BuildSequencer. Split kinds and the NYET exclusion need the high-speed
    // form even if another speed was chosen.
    if (settings.NeedsHighSpeed() || settings.m_bExcludeNYET) {
        target.SetAnalyzerSpeed(0);
        settings.SetAnalyzerSpeed(0);
    }
    CEasyCaptureTranslator translator(settings, ExternalBitsValue(externalBits));
    // Fills the patterns that the rules of the state program name by slot number, so both calls
    // must see the same settings.
    result.tokenFilter = BuildMnemonics(settings, &target.m_capturePatterns, &target.m_dataBlocks).tokenFilter;
    translator.BuildSequencer(&target.m_sequencer);
    result.refused = translator.GetRefusedCount();
    target.SetAnalyzerSpeed(targetSpeed);
    settings.SetAnalyzerSpeed(ownSpeed);
    return result;
}

BOOL GenerateTemplate(
    const CAnalCapSettings& settings, const CString& key, const std::string& systemDataDir, const CString& externalBits)
{
    if (key.IsEmpty() || systemDataDir.empty())
        return FALSE;
    // The key becomes a file name. A slash or a dot name would lead out of the template folder, so
    // such a key fails before anything is written.
    const std::string keyText(static_cast<const char*>(key));
    if (keyText.find('/') != std::string::npos || keyText == "." || keyText == "..")
        return FALSE;
    // The document lives only for this call: it is filled like a run's project, in template mode,
    // and then saved.
    CAnalAdvCapDoc document(settings.GetEnvironment());
    CAnalAdvCapSettings& target = document.GetSettings();
    BuildMnemonics(settings, &target.m_capturePatterns, &target.m_dataBlocks);
    CEasyCaptureTranslator translator(settings, ExternalBitsValue(externalBits));
    translator.BuildSequencer(&target.m_sequencer, TRUE);
    // The folder name is appended directly, so systemDataDir has to end with a slash: "data/" and
    // the key "k" give "data/CapTemp/k.acp".
    const std::string folder = systemDataDir + "CapTemp";
    // A folder that already exists is no error. Only this one level is created, so the call fails
    // if the parent is missing.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return FALSE;
    return document.OnSaveDocument((folder + "/" + keyText + ".acp").c_str());
}

CString RefusedRunMessage(const STranslation& translation)
{
    // An empty text means that the translation is complete and the run may start. The number in
    // the message adds up refused states, rules and too long conditions, so it can be larger than
    // the number of missing states.
    if (translation.Complete())
        return CString();
    CString text;
    text.Format("The capture settings need a trigger sequence larger than the analyzer can hold "
                "(%d parts left out). The capture was not started; choose fewer data captures or "
                "fewer exclusions.",
        translation.refused);
    return text;
}
} // namespace easycapture
