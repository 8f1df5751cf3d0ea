/*
 * Holds the trigger state machine in memory and moves it in and out of two byte formats. The
 * archive record goes through Serialize, from the sequencer down to states, rules and expressions;
 * the flat image of one state goes through WriteImage and ReadImage. The two order their fields
 * differently: the record puts the Else If rules last, the image puts them before the counter and
 * timer fields. Within each format the writer, the reader and the size sums have to change
 * together. Loading checks the counts first, and the sequencer takes over loaded states only after
 * the last one was read.
 */
#include "app/sequencer/Sequencer.h"

#include "app/sequencer/SeqImageBytes.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes of a rule record: the condition's record (u32 word, 128 codes), the
// rule word, Tag_Event, Discard and the next state.
constexpr ULONGLONG kRuleRecordSize = 4 + 128 + 4 + 4 + 4 + 1;
// The smallest state record: one of version 1 without Else If rules.
constexpr ULONGLONG kMinStateRecordSize = 132 + kRuleRecordSize + 4 + 4 + 4 + 4 + 1 + 4 + 1 + 4;

// The longest text a counted text of a record holds (without its NUL).
constexpr int kMaxTextLength = static_cast<int>(CSeqState::kMaxCountedText) - 1;

// The timer units: board ticks (16.66 ns each) per unit. Bit-time values
// are whole numbers.
struct STimerUnit
{
    const char* text;
    bool wholeNumber;
    double ticksPerUnit;
};
// GetTimerTicks compares a state's unit text with these texts as a whole, so they must stay as
// they are stored in saved records. The default timer of 16.7 "ns" comes to 16.7 x 0.060024 =
// 1.002, which is 1 tick.
constexpr STimerUnit kTimerUnits[] = {
    {"HS Bit Time", true, 0.125},
    {"FS Bit Time", true, 5},
    {"LS Bit Time", true, 40},
    {"sec", false, 60024009.603841536},
    {"ms", false, 60024.009603841536},
    {"us", false, 60.024009603841534},
    {"ns", false, 0.060024009603841535},
};

// The number at the start of a text (after blanks and a plus sign), read
// the same way whatever the program's locale: the nearest double, or the
// leading whole number; 0 when there is none.
double leadingNumber(const CString& text, bool wholeNumber)
{
    const char* p = text.c_str();
    const char* end = p + text.GetLength();
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p < end && *p == '+')
        ++p;
    // Reading stops at the first character that is not a digit, so "7.9" bit times count as 7.
    if (wholeNumber)
        return static_cast<double>(std::strtoll(p, nullptr, 10));
    double value = 0;
    if (std::from_chars(p, end, value).ec != std::errc())
        return 0;
    return value;
}

// Cuts a text to 99 characters, so that with its NUL it stays within the 100 bytes readCountedText
// accepts; a longer one would be written but refused on loading.
CString cut(const CString& text)
{
    return text.GetLength() > kMaxTextLength ? text.Left(kMaxTextLength) : text;
}

// A counted text: u32 byte count with the NUL, the bytes with the NUL.
void writeCountedText(CArchive& ar, const CString& text)
{
    const DWORD count = static_cast<DWORD>(text.GetLength()) + 1;
    ar << count;
    ar.Write(text.c_str(), count);
}

CString readCountedText(CArchive& ar)
{
    DWORD count = 0;
    ar >> count;
    // Must come before the read, as the count is taken from the file and the buffer holds only
    // kMaxCountedText bytes.
    if (count > CSeqState::kMaxCountedText)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    char bytes[CSeqState::kMaxCountedText];
    ar.EnsureRead(bytes, count);
    // The text ends at its first NUL or after count bytes, whichever comes first; a count of 0
    // gives an empty text.
    return CString(bytes, static_cast<int>(strnlen(bytes, count)));
}

// Writes a value and moves on.
void putLe32(BYTE*& out, DWORD v)
{
    // The pointer is passed by reference, so consecutive calls lay fields out one after another.
    // Neither this nor putText checks for room: the caller has to know that the block is large
    // enough.
    seqimage::PutLe32(out, v);
    out += 4;
}

void putText(BYTE*& out, const CString& text)
{
    const DWORD count = static_cast<DWORD>(text.GetLength()) + 1;
    putLe32(out, count);
    std::memcpy(out, text.c_str(), count);
    out += count;
}

} // namespace

// ---------------------------------------------------------------------------
// CSeqStatement

CSeqStatement::CSeqStatement() = default;
CSeqStatement::~CSeqStatement() = default;

void CSeqStatement::Serialize(CArchive& ar)
{
    // The condition comes first in both directions; the four fields after it must be written and
    // read in the same order, because the record carries no field names.
    m_condition.Serialize(ar);
    if (ar.IsStoring())
        ar << m_word << m_tagEvent << m_discard << m_nextState;
    else
        ar >> m_word >> m_tagEvent >> m_discard >> m_nextState;
}

void CSeqStatement::CopyFrom(const CSeqStatement& other)
{
    // The rule word is left out on purpose of this copy's contract: the target keeps the one it
    // has, which is 1 for a newly made rule.
    m_condition.CopyFrom(other.m_condition);
    m_tagEvent = other.m_tagEvent;
    m_discard = other.m_discard;
    m_nextState = other.m_nextState;
}

void CSeqStatement::SetAction(const char* name)
{
    CString n(name);
    if (n.CompareNoCase("Tag_Event") == 0)
        m_tagEvent = 1;
    else if (n.CompareNoCase("Discard") == 0)
        m_discard = 1;
}

void CSeqStatement::ClearAction(const char* name)
{
    CString n(name);
    if (n.CompareNoCase("Tag_Event") == 0)
        m_tagEvent = 0;
    else if (n.CompareNoCase("Discard") == 0)
        m_discard = 0;
}

// Fills exactly kImageSize bytes. The parameter out is a copy that moves along here, so the caller
// has to advance its own pointer afterwards.
void CSeqStatement::WriteImage(BYTE* out) const
{
    putLe32(out, CSeqEventExpr::kImageSize);
    m_condition.WriteImage(out);
    out += CSeqEventExpr::kImageSize;
    putLe32(out, m_word);
    putLe32(out, m_tagEvent);
    putLe32(out, m_discard);
    *out = m_nextState;
}

BOOL CSeqStatement::ReadImage(const BYTE* in)
{
    using seqimage::GetLe32;
    // Tested before any member changes, so a refused image leaves the rule as it was. The caller
    // must supply kImageSize readable bytes, since no length is passed in.
    if (GetLe32(in) != CSeqEventExpr::kImageSize)
        return FALSE;
    in += 4;
    m_condition.ReadImage(in);
    in += CSeqEventExpr::kImageSize;
    m_word = GetLe32(in);
    m_tagEvent = GetLe32(in + 4);
    m_discard = GetLe32(in + 8);
    // The three words before it take 12 bytes, which puts the single next-state byte at offset 12.
    m_nextState = in[12];
    return TRUE;
}

// ---------------------------------------------------------------------------
// CSeqState

// Reads a flat image from a block of known size; a read past its end, a
// size word that is not the expected one or a text too long for a record
// marks the image bad.
class CSeqState::ImageReader
{
public:
    // The block is not copied, so it must outlive the reader.
    ImageReader(const BYTE* data, UINT size) : m_p(data), m_left(size) {}

    // Once set, the flag stays set and every later read gives 0, an empty text or an untouched
    // object. A caller can therefore read a whole image and ask once at the end.
    bool bad() const { return m_bad; }

    DWORD u32()
    {
        const BYTE* p = take(4);
        return p ? seqimage::GetLe32(p) : 0;
    }
    BYTE u8()
    {
        const BYTE* p = take(1);
        return p ? *p : 0;
    }
    void expectSize(DWORD size)
    {
        if (u32() != size)
            m_bad = true;
    }
    void expr(CSeqEventExpr& e)
    {
        expectSize(CSeqEventExpr::kImageSize);
        // When the size word was wrong, take gives nullptr and the expression is left alone.
        if (const BYTE* p = take(CSeqEventExpr::kImageSize))
            e.ReadImage(p);
    }
    void rule(CSeqStatement& s)
    {
        expectSize(CSeqStatement::kImageSize);
        const BYTE* p = take(CSeqStatement::kImageSize);
        // The rule's own size word can be wrong even when enough bytes are there, so its result is
        // checked as well.
        if (p && !s.ReadImage(p))
            m_bad = true;
    }
    CString text()
    {
        const DWORD count = u32();
        // Applies the limit the archive record has too, so that an image cannot bring in a text
        // longer than a counted text may be.
        if (count > kMaxCountedText) {
            m_bad = true;
            return CString();
        }
        const BYTE* p = take(count);
        if (!p)
            return CString();
        const char* chars = reinterpret_cast<const char*>(p);
        return CString(chars, static_cast<int>(strnlen(chars, count)));
    }
    // Whether count items of itemSize bytes can still be in the block.
    bool holds(ULONGLONG count, ULONGLONG itemSize)
    {
        // Dividing what is left avoids a product that could overflow: with 1000 bytes left and
        // items of 153 bytes, 6 fit and a count of 7 marks the image bad.
        if (count > m_left / itemSize)
            m_bad = true;
        return !m_bad;
    }

private:
    const BYTE* take(UINT count)
    {
        // The count is compared with the bytes left before the pointer moves, so m_p never passes
        // the end of the block and m_left cannot wrap below 0.
        if (m_bad || count > m_left) {
            m_bad = true;
            return nullptr;
        }
        const BYTE* p = m_p;
        m_p += count;
        m_left -= count;
        return p;
    }

    const BYTE* m_p;
    UINT m_left;
    bool m_bad = false;
};

CSeqState::CSeqState(int number) : m_number(number)
{
    // Counters count pattern 0; the If rule stays in this state on every
    // event.
    m_counterCondition[0].SetMnemonic(0);
    m_counterCondition[1].SetMnemonic(0);
    m_ifRule.SetNextState(static_cast<BYTE>(number));
}

CSeqState::~CSeqState() = default;

void CSeqState::SetCounterText(int unit, const CString& text)
{
    // Cutting here rather than on writing means the text shown and the text stored are the same.
    m_counterText[index(unit)] = cut(text);
}

void CSeqState::SetTimer(int unit, const CString& value, const CString& unitText)
{
    m_timerValue[index(unit)] = cut(value);
    m_timerUnit[index(unit)] = cut(unitText);
}

LONG CSeqState::GetCounterValue(int unit) const
{
    // Text after the digits is ignored and a text without a number gives 0. The value is read in
    // 64 bits and then clamped, so "3000000000" gives 2147483647 instead of wrapping to a negative
    // number.
    long long value = std::strtoll(m_counterText[index(unit)].c_str(), nullptr, 10);
    return static_cast<LONG>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

DWORD CSeqState::GetTimerTicks(int unit) const
{
    const CString& unitText = m_timerUnit[index(unit)];
    for (const STimerUnit& row : kTimerUnits) {
        if (unitText != row.text)
            continue;
        // "1.5" with "us" gives 90.036 and so 90 ticks. "20" with "HS Bit Time" gives 2.5 and so
        // 2, and fewer than 8 of those bit times give 0.
        const double ticks = std::trunc(leadingNumber(m_timerValue[index(unit)], row.wholeNumber) * row.ticksPerUnit);
        // Written as a negation so that a NaN, which from_chars reads from "nan", gives 0 along
        // with zero and negative values.
        if (!(ticks > 0))
            return 0;
        // Converting a double beyond the range of DWORD is undefined, so the limit is tested
        // first; "100" with "sec" is about 6.0e9 ticks and gives 0xFFFFFFFF.
        return ticks >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<DWORD>(ticks);
    }
    return 0;
}

CSeqStatement* CSeqState::GetStatement(int index) const
{
    if (index < 0 || index >= GetStatementCount())
        return nullptr;
    // The state keeps ownership. The pointer stays good while other rules are added, since the
    // vector holds pointers, but not after this rule is removed or the rules are replaced.
    return m_rules[static_cast<size_t>(index)].get();
}

CSeqStatement* CSeqState::AddStatement()
{
    if (GetStatementCount() >= kMaxStatements)
        return nullptr;
    auto rule = std::make_unique<CSeqStatement>();
    // The new rule stays in this state until another target is set. The target is one byte, so the
    // state's number has to fit in it.
    rule->SetNextState(static_cast<BYTE>(m_number));
    m_rules.push_back(std::move(rule));
    return m_rules.back().get();
}

BOOL CSeqState::RemoveStatementAt(int index)
{
    if (index < 0 || index >= GetStatementCount())
        return FALSE;
    // Later rules move up by one, so their indexes and their priority change.
    m_rules.erase(m_rules.begin() + index);
    return TRUE;
}

BOOL CSeqState::UsesEvent(int code) const
{
    // The conditions of the two counters are not searched, so an event used just there gives
    // FALSE.
    if (m_capture.Contains(code) || m_ifRule.UsesEvent(code))
        return TRUE;
    return std::any_of(m_rules.begin(), m_rules.end(), [code](const auto& rule) { return rule->UsesEvent(code); });
}

void CSeqState::CopyFrom(const CSeqState& other)
{
    // Without this test, clearing m_rules below would destroy the rules about to be copied.
    if (this == &other)
        return;
    m_actions = other.m_actions;
    m_counterText = other.m_counterText;
    m_timerValue = other.m_timerValue;
    m_timerUnit = other.m_timerUnit;
    for (size_t i = 0; i < m_counterCondition.size(); ++i)
        m_counterCondition[i].CopyFrom(other.m_counterCondition[i]);
    m_programNumber = other.m_programNumber;
    m_externalBits = other.m_externalBits;
    m_capture.CopyFrom(other.m_capture);
    m_ifRule.CopyFrom(other.m_ifRule);
    m_rules.clear();
    // Next states are copied as numbers: a rule that stayed in source state 2 still goes to state
    // 2 when copied into state 5.
    for (const auto& rule : other.m_rules) {
        auto copy = std::make_unique<CSeqStatement>();
        copy->CopyFrom(*rule);
        m_rules.push_back(std::move(copy));
    }
}

void CSeqState::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // A state loaded from a version-1 record becomes version 2 once it is saved, as the fields
        // written below are those of version 2.
        m_version = kVersion;
        m_capture.Serialize(ar);
        m_ifRule.Serialize(ar);
        ar << m_version << static_cast<DWORD>(m_number) << m_actions[SetTrigger] << m_actions[StartExerciser]
           << m_programNumber << m_actions[ExternalBits] << m_externalBits
           << static_cast<DWORD>(m_rules.size());
        ar << m_actions[SetCounter1];
        writeCountedText(ar, m_counterText[0]);
        m_counterCondition[0].Serialize(ar);
        ar << m_actions[SetCounter2];
        writeCountedText(ar, m_counterText[1]);
        m_counterCondition[1].Serialize(ar);
        ar << m_actions[SetTimer1];
        writeCountedText(ar, m_timerValue[0]);
        writeCountedText(ar, m_timerUnit[0]);
        ar << m_actions[SetTimer2];
        writeCountedText(ar, m_timerValue[1]);
        writeCountedText(ar, m_timerUnit[1]);
        ar << m_actions[EnableCounter1] << m_actions[EnableCounter2] << m_actions[EnableTimer1]
           << m_actions[EnableTimer2];
        for (const auto& rule : m_rules)
            rule->Serialize(ar);
        return;
    }

    // The version stands after the capture condition and the If rule, so these two are read before
    // it is known and have the same form in both versions.
    m_capture.Serialize(ar);
    m_ifRule.Serialize(ar);
    DWORD number = 0, ruleCount = 0;
    ar >> m_version >> number >> m_actions[SetTrigger] >> m_actions[StartExerciser] >> m_programNumber >>
        m_actions[ExternalBits] >> m_externalBits >> ruleCount;
    m_number = static_cast<int>(number);
    // Every rule record follows; a count the record cannot hold is damage.
    ar.RequireRemaining(ruleCount, kRuleRecordSize);
    m_rules.clear();
    // Empty rules are made now and filled at the end, because the counter and timer fields stand
    // between the rule count and the rule records.
    for (DWORD i = 0; i < ruleCount; ++i)
        m_rules.push_back(std::make_unique<CSeqStatement>());
    // A version-1 record goes straight on to its rules. Reading these fields from it would take
    // rule bytes for counter texts.
    if (m_version >= 2) {
        ar >> m_actions[SetCounter1];
        m_counterText[0] = readCountedText(ar);
        m_counterCondition[0].Serialize(ar);
        ar >> m_actions[SetCounter2];
        m_counterText[1] = readCountedText(ar);
        m_counterCondition[1].Serialize(ar);
        ar >> m_actions[SetTimer1];
        m_timerValue[0] = readCountedText(ar);
        m_timerUnit[0] = readCountedText(ar);
        ar >> m_actions[SetTimer2];
        m_timerValue[1] = readCountedText(ar);
        m_timerUnit[1] = readCountedText(ar);
        ar >> m_actions[EnableCounter1] >> m_actions[EnableCounter2] >> m_actions[EnableTimer1] >>
            m_actions[EnableTimer2];
    }
    for (const auto& rule : m_rules)
        rule->Serialize(ar);
}

// Has to add up exactly what WriteImage puts out, as that checks for room only against this sum. A
// new state has no Else If rules and texts of 1 + 1 + 4 + 4 + 2 + 2 = 14 bytes, so its image takes
// 645 + 14 = 659 bytes.
UINT CSeqState::GetImageSize() const
{
    // Each counted text takes its u32 count and its NUL besides its bytes.
    UINT size = 4 + CSeqEventExpr::kImageSize + 4 + CSeqStatement::kImageSize + 4 + 4 + 4 + 1 + 4 + 1 + 4;
    // Each rule is preceded by its u32 size word: 4 + 149 = 153 bytes.
    size += static_cast<UINT>(m_rules.size()) * (4 + CSeqStatement::kImageSize);
    size += 4 + 4 + 1 + 4 + CSeqEventExpr::kImageSize;  // counter 1
    size += 4 + 4 + 1 + 4 + CSeqEventExpr::kImageSize;  // counter 2
    size += 4 + 2 * (4 + 1);                            // timer 1
    size += 4 + 2 * (4 + 1);                            // timer 2
    size += 4 * 4;                                      // the enables
    for (size_t u = 0; u < 2; ++u)
        size += static_cast<UINT>(m_counterText[u].GetLength() + m_timerValue[u].GetLength() +
                                  m_timerUnit[u].GetLength());
    return size;
}

UINT CSeqState::WriteImage(BYTE* out, UINT size) const
{
    // The one check for room; the steps below write without any, so nothing at all is written when
    // the block is too small.
    const UINT needed = GetImageSize();
    if (size < needed)
        return 0;
    BYTE* p = out;
    // Puts the size word before the expression, which ImageReader::expr compares with the size it
    // expects.
    auto expr = [&p](const CSeqEventExpr& e) {
        putLe32(p, CSeqEventExpr::kImageSize);
        e.WriteImage(p);
        p += CSeqEventExpr::kImageSize;
    };
    auto rule = [&p](const CSeqStatement& s) {
        putLe32(p, CSeqStatement::kImageSize);
        s.WriteImage(p);
        p += CSeqStatement::kImageSize;
    };
    expr(m_capture);
    rule(m_ifRule);
    putLe32(p, static_cast<DWORD>(m_number));
    putLe32(p, m_actions[SetTrigger]);
    putLe32(p, m_actions[StartExerciser]);
    *p++ = m_programNumber;
    putLe32(p, m_actions[ExternalBits]);
    *p++ = m_externalBits;
    // Unlike in the archive record, the rules follow their count directly.
    putLe32(p, static_cast<DWORD>(m_rules.size()));
    for (const auto& r : m_rules)
        rule(*r);
    putLe32(p, m_actions[SetCounter1]);
    putText(p, m_counterText[0]);
    expr(m_counterCondition[0]);
    putLe32(p, m_actions[SetCounter2]);
    putText(p, m_counterText[1]);
    expr(m_counterCondition[1]);
    putLe32(p, m_actions[SetTimer1]);
    putText(p, m_timerValue[0]);
    putText(p, m_timerUnit[0]);
    putLe32(p, m_actions[SetTimer2]);
    putText(p, m_timerValue[1]);
    putText(p, m_timerUnit[1]);
    putLe32(p, m_actions[EnableCounter1]);
    putLe32(p, m_actions[EnableCounter2]);
    putLe32(p, m_actions[EnableTimer1]);
    putLe32(p, m_actions[EnableTimer2]);
    return static_cast<UINT>(p - out);
}

// Reads the fields in the order WriteImage writes them. Failures are not reported here: the reader
// remembers them, and the caller asks bad() afterwards. Until then the state may be half filled.
void CSeqState::readImage(ImageReader& in)
{
    in.expr(m_capture);
    in.rule(m_ifRule);
    in.u32();  // the image's state number: a pasted state keeps its own
    m_actions[SetTrigger] = in.u32();
    m_actions[StartExerciser] = in.u32();
    m_programNumber = in.u8();
    m_actions[ExternalBits] = in.u32();
    m_externalBits = in.u8();
    const DWORD ruleCount = in.u32();
    m_rules.clear();
    // Without this check a damaged count could ask for billions of rules before the data runs out.
    if (!in.holds(ruleCount, 4 + CSeqStatement::kImageSize))
        return;
    for (DWORD i = 0; i < ruleCount && !in.bad(); ++i) {
        auto r = std::make_unique<CSeqStatement>();
        in.rule(*r);
        m_rules.push_back(std::move(r));
    }
    m_actions[SetCounter1] = in.u32();
    m_counterText[0] = in.text();
    in.expr(m_counterCondition[0]);
    m_actions[SetCounter2] = in.u32();
    m_counterText[1] = in.text();
    in.expr(m_counterCondition[1]);
    m_actions[SetTimer1] = in.u32();
    m_timerValue[0] = in.text();
    m_timerUnit[0] = in.text();
    m_actions[SetTimer2] = in.u32();
    m_timerValue[1] = in.text();
    m_timerUnit[1] = in.text();
    m_actions[EnableCounter1] = in.u32();
    m_actions[EnableCounter2] = in.u32();
    m_actions[EnableTimer1] = in.u32();
    m_actions[EnableTimer2] = in.u32();
}

BOOL CSeqState::ReadImage(const BYTE* data, UINT size)
{
    // The image comes from outside (the clipboard): read it into a scratch
    // state first, so that a bad one leaves this state as it was.
    {
        // The scratch state is destroyed at the end of the block; it serves only to find out
        // whether the whole image can be read.
        CSeqState scratch(m_number);
        ImageReader check(data, size);
        scratch.readImage(check);
        if (check.bad())
            return FALSE;
    }
    // The second pass reads the same bytes in the same way as the first, so it cannot fail and its
    // result is not asked for.
    ImageReader in(data, size);
    readImage(in);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CSequencer

CSequencer::CSequencer()
{
    // The list is empty, so the two calls of AddState give the numbers 0 and 1, which the next
    // state set below relies on.
    CSeqState* first = AddState();
    first->GetIfStatement().GetCondition().SetMnemonic(0);
    first->GetIfStatement().SetNextState(1);
    CSeqState* second = AddState();
    second->SetAction(CSeqState::SetTrigger, 1);
}

CSequencer::~CSequencer() = default;

CSequencer& CSequencer::operator=(const CSequencer& other)
{
    if (this == &other)
        return *this;
    m_labels = other.m_labels;
    // Each copy keeps its source's number, duplicates included, so that the
    // copy has every state of the source.
    std::vector<std::unique_ptr<CSeqState>> states;
    // Stop flags are not carried over, and neither are rule words, since both CopyFrom methods
    // leave them out. The new list is built completely before it replaces the old one.
    for (const auto& source : other.m_states) {
        auto state = std::make_unique<CSeqState>(source->GetNumber());
        state->CopyFrom(*source);
        states.push_back(std::move(state));
    }
    m_states = std::move(states);
    return *this;
}

void CSequencer::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_mode << static_cast<DWORD>(m_states.size()) << static_cast<BYTE>(kLabelCount);
        for (const CString& label : m_labels)
            ar << label;
        for (const auto& state : m_states)
            state->Serialize(ar);
        return;
    }

    DWORD mode = 0, stateCount = 0;
    BYTE labelCount = 0;
    ar >> mode >> stateCount;
    // Done before any state is made, so that a damaged count is caught early. The smallest state
    // record takes 303 bytes, so 10 states need at least 3030.
    ar.RequireRemaining(stateCount, kMinStateRecordSize);
    ar >> labelCount;
    // Without its eight labels the rest of the record cannot be found: the
    // file would be misread from here on.
    if (labelCount != kLabelCount)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    // Labels and states are read into locals: an exception halfway through leaves the sequencer as
    // it was.
    std::array<CString, kLabelCount> labels;
    for (CString& label : labels)
        ar >> label;
    std::vector<std::unique_ptr<CSeqState>> states;
    for (DWORD i = 0; i < stateCount; ++i) {
        // The number given here is provisional, as the state's record brings its own. Nothing
        // checks the loaded numbers against each other, so two states can share one.
        auto state = std::make_unique<CSeqState>(static_cast<int>(i));
        state->Serialize(ar);
        states.push_back(std::move(state));
    }
    m_mode = mode;
    m_labels = std::move(labels);
    m_states = std::move(states);
}

CSeqState* CSequencer::GetState(int index) const
{
    if (index < 0 || index >= GetStateCount())
        return nullptr;
    // The index is the place in the list, not the state's number; FindState turns a number into an
    // index.
    return m_states[static_cast<size_t>(index)].get();
}

int CSequencer::FindState(int number) const
{
    // When several states share the number, the first in display order is found.
    for (int i = 0; i < GetStateCount(); ++i)
        if (m_states[static_cast<size_t>(i)]->GetNumber() == number)
            return i;
    return -1;
}

int CSequencer::GetFreeStateNumber() const
{
    int number = 0;
    // Fills gaps first: with states 0, 1 and 3 the result is 2. It ends because the list is
    // finite.
    while (FindState(number) >= 0)
        ++number;
    return number;
}

CSeqState* CSequencer::AddState()
{
    // The state goes to the end of the list even when its number fills a gap, so display order and
    // number order can differ.
    m_states.push_back(std::make_unique<CSeqState>(GetFreeStateNumber()));
    return m_states.back().get();
}

CSeqState* CSequencer::AddStateNumbered(int number)
{
    if (FindState(number) >= 0)
        return nullptr;
    m_states.push_back(std::make_unique<CSeqState>(number));
    return m_states.back().get();
}

BOOL CSequencer::RemoveStateAt(int index)
{
    if (index < 0 || index >= GetStateCount())
        return FALSE;
    // Rules of other states that go to the removed state keep its number, and the remaining states
    // are not renumbered. Pointers to the removed state are no longer valid.
    m_states.erase(m_states.begin() + index);
    return TRUE;
}

CString CSequencer::GetLabel(int index) const
{
    return index >= 0 && index < kLabelCount ? m_labels[static_cast<size_t>(index)] : CString();
}

void CSequencer::SetLabel(int index, const CString& label)
{
    if (index >= 0 && index < kLabelCount)
        m_labels[static_cast<size_t>(index)] = label;
}

BOOL CSequencer::UsesExerciser() const
{
    // Looks at the action flags alone, whether or not a rule leads to the state.
    return std::any_of(m_states.begin(), m_states.end(),
                       [](const auto& state) { return state->GetAction(CSeqState::StartExerciser) != 0; });
}
