// The compiled event memory against an independent evaluator that works on
// explicit sets of the 8192 event addresses: operand sets from the meaning
// of each event code, OR as union, AND as intersection and NOT as the
// board's complement (every packet that is not in the set; for each bus
// event in the set, every packet and the other bus events of the complement
// list), then the packet-variant addresses added as the suppress mask
// allows. Random expressions of up to 127 codes, capture conditions and
// rules, both board-type classes and every suppress mask.
#include "SeqImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <functional>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::SSeqImages;
using Addresses = std::bitset<8192>;

constexpr int kEntries = 8192;

int SeqTermOracleBusOf(int a)
{
    return (a >> 8) & 15;
}
bool ErrorOf(int a)
{
    return (a >> 12) & 1;
}
int PatternsOf(int a)
{
    return a & 0xFF;
}

Addresses Where(const std::function<bool(int)>& pred)
{
    Addresses set;
    for (int a = 0; a < kEntries; ++a)
        set[static_cast<size_t>(a)] = pred(a);
    return set;
}

// The addresses an event code stands for.
Addresses MakeOperandSet(int code)
{
    if (code <= 7)
        return Where([&](int a) { return SeqTermOracleBusOf(a) == 0 && (PatternsOf(a) >> code & 1); });
    if (code >= 32 && code <= 39)
        return Where([&](int a) { return SeqTermOracleBusOf(a) == 0 && !(PatternsOf(a) >> (code - 32) & 1); });
    if (code >= 64 && code <= 79)
        return Where([&](int a) { return SeqTermOracleBusOf(a) == code - 64; });
    if (code == 93)  // HNP: number 14 with 000100 in the upper six pattern bits
        return Where([&](int a) { return SeqTermOracleBusOf(a) == 14 && (PatternsOf(a) >> 2) == 4; });
    if (code >= 80 && code <= 100)
        return Where([&](int a) { return SeqTermOracleBusOf(a) == 0 && (PatternsOf(a) >> 2) == 0; });
    if (code == 128)
        return Where([&](int a) { return SeqTermOracleBusOf(a) == 0 && ErrorOf(a); });
    if (code == 130)
        return Addresses().set();
    if (code == 131)
        return Where([&](int a) { return SeqTermOracleBusOf(a) == 0; });
    ADD_FAILURE() << "no operand: " << code;
    return {};
}

const Addresses& OperandSet(int code)
{
    static const std::vector<Addresses> sets = [] {
        std::vector<Addresses> all(256);
        for (int c = 0; c < 256; ++c)
            if (c <= 7 || (c >= 32 && c <= 39) || (c >= 64 && c <= 100) || c == 128 || c == 130 || c == 131)
                all[static_cast<size_t>(c)] = MakeOperandSet(c);
        return all;
    }();
    return sets[static_cast<size_t>(code)];
}

// NOT on sets, as the board's complement rule gives it.
Addresses Complement(const Addresses& set, int boardType)
{
    if (set.none())
        return Addresses().set();
    const Addresses packets = OperandSet(131);
    Addresses result = Addresses().set();
    if ((set & packets).any())
        result &= packets & ~set;
    static const int kList[] = {2, 4, 6, 11, 12, 15, 7, 3, 8, 14, 29};
    for (int e = 1; e < 16; ++e) {
        if ((set & OperandSet(64 + e)).none())
            continue;
        Addresses others = packets;
        for (int c : kList) {
            const bool onTheGo = c == 3 || c == 8 || c == 29;
            if (c != e && !(onTheGo && boardType < 2))
                others |= OperandSet(64 + c);
        }
        result &= others;
    }
    return result;
}

// The addresses after the packet variants are added.
Addresses WithVariants(const Addresses& set, int mask)
{
    Addresses result = set;
    for (int a = 0; a < kEntries; ++a) {
        if (!set[static_cast<size_t>(a)] || SeqTermOracleBusOf(a) != 0)
            continue;
        if (!(mask & 1))
            result.set(static_cast<size_t>(a + 0x900));
        if (!(mask & 2))
            result.set(static_cast<size_t>(a + 0x100));
        if (!(mask & 4)) {
            result.set(static_cast<size_t>(a + 0xD00));
            result.set(static_cast<size_t>(a + 0x500));
        }
    }
    return result;
}

// Recursive descent over the codes: sum of products of factors, a factor
// being an operand, "!" factor or a group.
class COracle
{
public:
    COracle(const std::vector<BYTE>& codes, int boardType) : m_codes(codes), m_boardType(boardType) {}

    Addresses Evaluate()
    {
        Addresses set = sum();
        EXPECT_EQ(m_codes[m_pos], 255);
        return set;
    }

private:
    Addresses sum()
    {
        Addresses set = product();
        while (m_codes[m_pos] == 167) {
            ++m_pos;
            set |= product();
        }
        return set;
    }
    Addresses product()
    {
        Addresses set = factor();
        while (m_codes[m_pos] == 169) {
            ++m_pos;
            set &= factor();
        }
        return set;
    }
    Addresses factor()
    {
        const BYTE code = m_codes[m_pos++];
        if (code == 166)
            return Complement(factor(), m_boardType);
        if (code == 164) {
            Addresses set = sum();
            EXPECT_EQ(m_codes[m_pos], 165);
            ++m_pos;
            return set;
        }
        return OperandSet(code);
    }

    const std::vector<BYTE>& m_codes;
    int m_boardType;
    size_t m_pos = 0;
};

// Random well-formed expressions of up to 127 codes.
class CExpressionMaker
{
public:
    explicit CExpressionMaker(unsigned seed) : m_rng(seed) {}

    std::vector<BYTE> Make()
    {
        for (;;) {
            m_codes.clear();
            m_depth = Pick(1, 6);
            sum(0);
            if (m_codes.size() <= 127) {
                m_codes.push_back(255);
                return m_codes;
            }
        }
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }

private:
    void sum(int level)
    {
        const int terms = level >= m_depth ? 1 : Pick(1, 4);
        for (int i = 0; i < terms; ++i) {
            if (i)
                m_codes.push_back(167);
            product(level);
        }
    }
    void product(int level)
    {
        const int factors = level >= m_depth ? 1 : Pick(1, 3);
        for (int i = 0; i < factors; ++i) {
            if (i)
                m_codes.push_back(169);
            factor(level);
        }
    }
    void factor(int level)
    {
        if (Pick(0, 3) == 0) {
            m_codes.push_back(166);
            factor(level);
            return;
        }
        if (level < m_depth && Pick(0, 2) == 0) {
            m_codes.push_back(164);
            sum(level + 1);
            m_codes.push_back(165);
            return;
        }
        m_codes.push_back(operand());
    }
    BYTE operand()
    {
        // Patterns and their misses most often: they combine without
        // excluding each other.
        switch (Pick(0, 9)) {
        case 0:
        case 1:
        case 2:
            return static_cast<BYTE>(Pick(0, 7));
        case 3:
        case 4:
            return static_cast<BYTE>(Pick(32, 39));
        case 5:
            return static_cast<BYTE>(Pick(64, 79));
        case 6:
            return static_cast<BYTE>(Pick(0, 3) == 0 ? 93 : Pick(80, 100));
        case 7:
            return 128;
        case 8:
            return 131;
        default:
            return static_cast<BYTE>(Pick(0, 1) ? 130 : 128);
        }
    }

    std::mt19937 m_rng;
    std::vector<BYTE> m_codes;
    int m_depth = 1;
};

// An event memory as the compile starts from.
const CSequencerEventRam& Cleared()
{
    struct SCleared
    {
        CSequencerEventRam ram;
        SCleared()
        {
            ram.Allocate();
            ram.Clear();
        }
    };
    static const SCleared cleared;
    return cleared.ram;
}

std::string Text(const std::vector<BYTE>& codes)
{
    std::string text;
    for (BYTE c : codes)
        text += std::to_string(c) + " ";
    return text;
}

// A state with a random number: a random capture condition, an If rule and
// an Else If rule on random conditions with random actions. Each block is
// checked whole against the oracle; the other blocks stay as cleared.
TEST(SeqTermOracle, CompiledBlocksMatchTheSetsOfRandomExpressions)
{
    CExpressionMaker maker(20240611);
    int longest = 0, partial = 0, withNot = 0;
    for (int round = 0; round < 160; ++round) {
        const std::vector<BYTE> capture = maker.Make(), ifCodes = maker.Make(), elseCodes = maker.Make();
        longest = std::max({longest, static_cast<int>(capture.size()), static_cast<int>(ifCodes.size())});
        const int number = maker.Pick(0, 31);
        const BYTE ifNext = static_cast<BYTE>(maker.Pick(0, 31)), elseNext = static_cast<BYTE>(maker.Pick(0, 31));
        const DWORD ifTag = maker.Pick(0, 1), ifDiscard = maker.Pick(0, 1);
        const DWORD elseTag = maker.Pick(0, 1), elseDiscard = maker.Pick(0, 1);

        CSequencer sequencer;
        sequencer.RemoveAllStates();
        CSeqState& state = *sequencer.AddStateNumbered(number);
        state.GetCaptureCondition().SetCodes(capture.data(), static_cast<int>(capture.size()));
        CSeqStatement& ifRule = state.GetIfStatement();
        ifRule.GetCondition().SetCodes(ifCodes.data(), static_cast<int>(ifCodes.size()));
        ifRule.SetNextState(ifNext);
        ifRule.SetTagEvent(ifTag);
        ifRule.SetDiscard(ifDiscard);
        CSeqStatement& elseRule = *state.AddStatement();
        elseRule.GetCondition().SetCodes(elseCodes.data(), static_cast<int>(elseCodes.size()));
        elseRule.SetNextState(elseNext);
        elseRule.SetTagEvent(elseTag);
        elseRule.SetDiscard(elseDiscard);

        for (int boardType : {1, 2}) {
            const Addresses stored = COracle(capture, boardType).Evaluate();
            const Addresses ifSet = COracle(ifCodes, boardType).Evaluate();
            const Addresses elseSet = COracle(elseCodes, boardType).Evaluate();
            partial += stored.any() && !stored.all();
            withNot += std::count(capture.begin(), capture.end(), 166) > 0;
            for (int lowBits = 0; lowBits < 8; ++lowBits) {
                // The bits above bit 2 mean nothing; every mask value comes
                // round over the rounds.
                const BYTE mask = static_cast<BYTE>(lowBits | (maker.Pick(0, 31) << 3));
                SCOPED_TRACE("board type " + std::to_string(boardType) + ", mask " + std::to_string(mask) +
                             "\ncapture: " + Text(capture) + "\nif: " + Text(ifCodes) + "\nelse if: " +
                             Text(elseCodes));
                SSeqImages images;
                images.Compile(sequencer, boardType, mask);
                const Addresses s = WithVariants(stored, mask), i = WithVariants(ifSet, mask),
                                e = WithVariants(elseSet, mask);
                int wrong = 0;
                for (int a = 0; a < kEntries && wrong < 5; ++a) {
                    const size_t at = static_cast<size_t>(a);
                    BYTE expected = static_cast<BYTE>(number << 3);
                    if (i[at])
                        expected = static_cast<BYTE>(ifNext << 3 | ifTag << 1 | ifDiscard << 2);
                    else if (e[at])
                        expected = static_cast<BYTE>(elseNext << 3 | elseTag << 1 | elseDiscard << 2);
                    expected |= s[at] ? 1 : 0;
                    if (images.Entry(number, a) != expected) {
                        ++wrong;
                        ADD_FAILURE() << "address " << a << ": " << int(images.Entry(number, a)) << ", expected "
                                      << int(expected);
                    }
                }
                ASSERT_EQ(wrong, 0);
                EXPECT_EQ(images.events.GetUsedBytes(), (number + 1) * kEntries);
                // Every other block as cleared.
                for (int b = 0; b < 32; ++b) {
                    if (b != number) {
                        ASSERT_EQ(std::memcmp(images.events.GetBuffer() + b * kEntries,
                                              Cleared().GetBuffer() + b * kEntries, kEntries),
                                  0)
                            << b;
                    }
                }
            }
        }
    }
    // The maker reaches long expressions, complements and sets that are
    // neither empty nor whole.
    EXPECT_GT(longest, 100);
    EXPECT_GT(partial, 160);  // of 320 capture sets
    EXPECT_GT(withNot, 160);
}

} // namespace
