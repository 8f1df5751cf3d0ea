// CSeqTermList: the event addresses an expression of the sequencer covers,
// as the OR of ternary terms (CSeqEventPattern), a sum of products. The term
// builder combines lists on a stack (CSeqTermListStack) as it reads the
// operators of an expression from a stack of its own (CSeqOpStack).
//
// The complement is not the set complement over all 8192 event addresses:
// it follows what the board can tell apart. The complement of a packet term
// is every other packet (ordinary packets only, bus-event number 0); the
// complement of a bus-event term is every packet and every other bus event
// of a fixed list (End_Of_Packet and the packet-variant numbers are not in
// it; below board type 2 neither are the on-the-go events Session, SRP and
// HNP). The complement of every event is nothing, and the complement of
// nothing is every event.
#pragma once

#include "app/hardware/SeqEventPattern.h"
#include "platform/Types.h"

#include <vector>

// A term as two 13-bit masks over the event address: the bits it fixes and
// their values.
struct SSeqTermBits
{
    unsigned care = 0;
    unsigned value = 0;

    static SSeqTermBits Of(const CSeqEventPattern& term);
    // Whether every address of other is an address of this term.
    bool Covers(const SSeqTermBits& other) const
    {
        return (care & ~other.care) == 0 && ((value ^ other.value) & care) == 0;
    }
};

class CSeqTermList
{
public:
    CSeqTermList() = default;
    // The one-term list of an event code.
    explicit CSeqTermList(BYTE code) { m_terms.emplace_back(code); }

    int GetCount() const { return static_cast<int>(m_terms.size()); }
    BOOL IsEmpty() const { return m_terms.empty() ? TRUE : FALSE; }
    const CSeqEventPattern& GetAt(int index) const { return m_terms[static_cast<size_t>(index)]; }
    auto begin() const { return m_terms.begin(); }
    auto end() const { return m_terms.end(); }

    void Add(const CSeqEventPattern& term) { m_terms.push_back(term); }
    // OR: the other list's terms are appended.
    void Append(const CSeqTermList& other);
    // AND: the list becomes the pairwise intersections of the other list's
    // terms with this list's terms (pairs that exclude each other give
    // none).
    void IntersectWith(const CSeqTermList& other);
    // NOT, for a board of the board type (see above).
    CSeqTermList Complement(int boardType) const;
    // The terms of the complement of one term.
    static CSeqTermList ComplementOf(const CSeqEventPattern& term, int boardType);

    // Drops the terms that another term of the list covers (duplicates
    // among them): the list covers the same addresses, and its complement
    // is the same, with fewer terms to combine later.
    void Simplify();

private:
    std::vector<CSeqEventPattern> m_terms;
};

// The lists the term builder works on.
class CSeqTermListStack
{
public:
    void Push(CSeqTermList list) { m_lists.push_back(std::move(list)); }
    // The top list; the stack must not be empty.
    CSeqTermList& Top() { return m_lists.back(); }
    CSeqTermList Pop();
    int GetCount() const { return static_cast<int>(m_lists.size()); }

private:
    std::vector<CSeqTermList> m_lists;
};

// The operator codes the term builder has not applied yet. An empty stack
// reads 255 (the end marker) at its top and when popped.
class CSeqOpStack
{
public:
    static constexpr BYTE kEmpty = 255;

    void Push(BYTE code) { m_codes.push_back(code); }
    BYTE Top() const { return m_codes.empty() ? kEmpty : m_codes.back(); }
    BYTE Pop();
    BOOL IsEmpty() const { return m_codes.empty() ? TRUE : FALSE; }

private:
    std::vector<BYTE> m_codes;
};
