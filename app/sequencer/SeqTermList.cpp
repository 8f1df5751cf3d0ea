/*
 * Implements the OR, AND and NOT of term lists that expressions are evaluated with. NOT is built
 * from the other operations: each term is complemented by itself and the results are intersected.
 * Intersection multiplies the term counts, so Simplify runs between rounds to hold the lists down,
 * comparing terms as bit masks. The two stacks at the end hand lists and operator codes to the
 * parser.
 */
#include "app/sequencer/SeqTermList.h"

#include "app/sequencer/SeqEventExpr.h"

#include <algorithm>

namespace {

// The bus events the complement of a bus-event term is made of, in order;
// the on-the-go ones only on boards of board type 2 and later.
struct SComplementEvent
{
    int number;
    bool onTheGo;
};
constexpr SComplementEvent kComplementEvents[] = {
    {2, false},  {4, false},  {6, false}, {11, false}, {12, false}, {15, false},
    {7, false},  {3, true},   {8, true},  {14, false}, {29, true},
};
constexpr int kFirstOnTheGoBoardType = 2;

} // namespace

SSeqTermBits SSeqTermBits::Of(const CSeqEventPattern& term)
{
    // The first character lands in the highest bit. An 'X' sets neither mask, so value never has a
    // bit outside care, which Covers depends on.
    SSeqTermBits bits;
    for (int i = 0; i < CSeqEventPattern::kLength; ++i) {
        const unsigned bit = 1u << (CSeqEventPattern::kLength - 1 - i);
        const char c = term.GetAt(i);
        if (c == '0' || c == '1')
            bits.care |= bit;
        if (c == '1')
            bits.value |= bit;
    }
    return bits;
}

void CSeqTermList::Append(const CSeqTermList& other)
{
    // The other list must be a different object, since a vector cannot insert a range of its own
    // elements.
    m_terms.insert(m_terms.end(), other.m_terms.begin(), other.m_terms.end());
}

void CSeqTermList::IntersectWith(const CSeqTermList& other)
{
    // Built aside because every term of this list is read once per term of the other. Lists of 3
    // and 4 terms give at most 12, and an empty list on either side gives an empty result.
    std::vector<CSeqEventPattern> result;
    result.reserve(other.m_terms.size() * m_terms.size());
    for (const CSeqEventPattern& theirs : other.m_terms) {
        for (const CSeqEventPattern& ours : m_terms) {
            CSeqEventPattern term(ours);
            if (term.Merge(theirs))
                result.push_back(term);
        }
    }
    m_terms = std::move(result);
}

CSeqTermList CSeqTermList::ComplementOf(const CSeqEventPattern& term, int boardType)
{
    CSeqTermList result;
    // One 'X' among the type characters is enough to treat the term as a packet, whatever
    // GetTypeValue returns for it.
    bool typeFixed = true;
    for (int i = 0; i < CSeqEventPattern::kTypeLength; ++i)
        typeFixed = typeFixed && term.GetAt(CSeqEventPattern::kFirstTypePos + i) != 'X';
    const int number = term.GetTypeValue();
    if (typeFixed && number != 0) {
        // A bus event: every packet and the other bus events of the list.
        for (const SComplementEvent& event : kComplementEvents) {
            if (event.number == number || (event.onTheGo && boardType < kFirstOnTheGoBoardType))
                continue;
            // The table number is used as an offset from the first bus-event code.
            result.m_terms.emplace_back(static_cast<BYTE>(CSeqEventExpr::codeFirstBusEvent + event.number));
        }
        result.m_terms.emplace_back(CSeqEventExpr::codeAnyPacket);
        return result;
    }
    // A packet: every packet that differs from it in a pattern hit or in
    // the protocol error.
    for (int n = 0; n < 8; ++n) {
        const char c = term.GetAt(CSeqEventPattern::kLength - 1 - n);
        if (c == '0')
            result.m_terms.emplace_back(static_cast<BYTE>(CSeqEventExpr::codeFirstPattern + n));
        else if (c == '1')
            result.m_terms.emplace_back(static_cast<BYTE>(CSeqEventExpr::codeFirstNotPattern + n));
    }
    const char error = term.GetAt(CSeqEventPattern::kErrorPos);
    if (error == '0')
        result.m_terms.emplace_back(CSeqEventExpr::codeProtocolError);
    else if (error == '1')
        result.m_terms.emplace_back(CSeqEventExpr::codeNoProtocolError);
    return result;
}

CSeqTermList CSeqTermList::Complement(int boardType) const
{
    if (m_terms.empty())
        return CSeqTermList(CSeqEventExpr::codeAnyEvent);
    CSeqTermList result = ComplementOf(m_terms.front(), boardType);
    // NOT (A + B) is NOT A AND NOT B. Once the result is empty no further intersection can add to
    // it, so the loop stops.
    for (size_t i = 1; i < m_terms.size() && !result.m_terms.empty(); ++i) {
        result.IntersectWith(ComplementOf(m_terms[i], boardType));
        result.Simplify();
    }
    return result;
}

void CSeqTermList::Simplify()
{
    // kept and keptBits run in parallel and must change together. No kept term covers another, and
    // of two equal terms the earlier one stays.
    std::vector<CSeqEventPattern> kept;
    std::vector<SSeqTermBits> keptBits;
    kept.reserve(m_terms.size());
    keptBits.reserve(m_terms.size());
    for (const CSeqEventPattern& term : m_terms) {
        const SSeqTermBits bits = SSeqTermBits::Of(term);
        if (std::any_of(keptBits.begin(), keptBits.end(), [&](const SSeqTermBits& k) { return k.Covers(bits); }))
            continue;
        // Terms kept so far that this one covers go.
        size_t out = 0;
        // Survivors slide down in place and keep their order; out never passes i, so no entry is
        // overwritten before it is read.
        for (size_t i = 0; i < kept.size(); ++i) {
            if (bits.Covers(keptBits[i]))
                continue;
            if (out != i) {
                kept[out] = kept[i];
                keptBits[out] = keptBits[i];
            }
            ++out;
        }
        kept.resize(out);
        keptBits.resize(out);
        kept.push_back(term);
        keptBits.push_back(bits);
    }
    m_terms = std::move(kept);
}

CSeqTermList CSeqTermListStack::Pop()
{
    // Needs a non-empty stack, so callers check GetCount first.
    CSeqTermList list = std::move(m_lists.back());
    m_lists.pop_back();
    return list;
}

BYTE CSeqOpStack::Pop()
{
    if (m_codes.empty())
        return kEmpty;
    const BYTE code = m_codes.back();
    m_codes.pop_back();
    return code;
}
