/*
 * Exercises the bit-string value CAdvAnlzData, which stores its bits lowest first, so bit 0 is the
 * low bit of byte 0, and keeps an exact bit count beside the bytes. Small tables with hand-worked
 * results cover construction, slicing, operators, shifts, text and the two stored forms. Two
 * randomised tests run the same operations on a plain list of bits and compare, using fixed seeds
 * so that a failure repeats. expectInvariants is applied to many results, because stray bits above
 * the count would upset comparison and joining. The persistence tests write a value, check the
 * exact bytes, read them back, and then feed in cut or refused data.
 */
#include "common/AdvAnlzData.h"

#include "platform/Archive.h"
#include "platform/File.h"
#include "support/BitTestHelpers.h"
#include "support/FailingStream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using testsupport::Bits;
using testsupport::bitsOf;
using testsupport::Bytes;
using testsupport::bytesOf;
using testsupport::fromBits;
using testsupport::fromBytes;

// The bytes beyond the bit count and the unused bits of the last byte.
void expectInvariants(const CAdvAnlzData& d)
{
    // The byte count must be the bit count rounded up: 12 bits give (12 + 7) / 8 = 2 bytes. A
    // failed ASSERT returns from this helper before the index below is used, but the calling test
    // carries on.
    ASSERT_EQ((d.GetLength() + 7) / 8, d.GetByteCount());
    if (d.GetLength() % 8 != 0) {
        // A length that is not a multiple of 8 is at least 1, so there is a last byte to read. For
        // 12 bits that byte is shifted right by 4, and whatever remains is a bit that lies above
        // the count.
        const BYTE last = d[d.GetByteCount() - 1];
        EXPECT_EQ(0, last >> (d.GetLength() % 8)) << "unused bits set";
    }
}

// ---------------------------------------------------------------------------
// Construction and content

TEST(AdvAnlzData, ConstructionKeepsTheRequestedBitsOnly)
{
    // Twelve bits of 0x1234 are 0x234. The low byte comes first, so the store is 0x34, 0x02.
    const CAdvAnlzData v(0x1234, 12);
    EXPECT_EQ(12u, v.GetLength());
    EXPECT_EQ((Bytes{0x34, 0x02}), bytesOf(v));

    // Bytes missing from the source read as 0; bits past the count are cut.
    EXPECT_EQ((Bytes{0xFF, 0x00, 0x00}), bytesOf(fromBytes({0xFF}, 20)));
    // The second source byte is not needed at all for 3 bits, and the first is cut from 0xFF to
    // 0x07.
    EXPECT_EQ((Bytes{0x07}), bytesOf(fromBytes({0xFF, 0xFF}, 3)));
    CByteArray two;
    two.Add(0xAB);
    two.Add(0xCD);
    EXPECT_EQ(16u, CAdvAnlzData(two).GetLength());

    // More bits than the 64-bit value has: the rest are 0.
    const CAdvAnlzData wide(0xFFFFFFFFFFFFFFFFull, 72);
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}), bytesOf(wide));
    // A count of 0 gives an empty value whatever number is passed with it.
    EXPECT_TRUE(CAdvAnlzData(0x55, 0).IsClean());

    // SetData replaces everything, and the store holds exactly the new bytes.
    CAdvAnlzData d(0xFFFFFFFF, 32);
    d.SetData(0x3, 2);
    EXPECT_EQ((Bytes{0x03}), bytesOf(d));
    // Four bits of the two-byte array AB CD are the low half of its first byte, 0xB. Nothing of
    // the earlier 32-bit or 2-bit content may show.
    d.SetData(two, 4);
    EXPECT_EQ((Bytes{0x0B}), bytesOf(d));
    d.Clean();
    EXPECT_TRUE(d.IsClean());
    EXPECT_EQ(0u, d.GetByteCount());
}

// A move hands over both the bits and the length, and the source must end as an empty value. The
// chain source, moved, target checks this for the constructor and for the assignment.
TEST(AdvAnlzData, MovedValuesLeaveTheirSourceEmpty)
{
    CAdvAnlzData source(0x0ABC, 12);
    CAdvAnlzData moved(std::move(source));
    EXPECT_EQ(12u, moved.GetLength());
    EXPECT_EQ((Bytes{0xBC, 0x0A}), bytesOf(moved));
    EXPECT_TRUE(source.IsClean());  // NOLINT: the moved-from state is part of the contract

    CAdvAnlzData target(0xFF, 8);
    target = std::move(moved);
    EXPECT_EQ((Bytes{0xBC, 0x0A}), bytesOf(target));
    EXPECT_TRUE(moved.IsClean());  // NOLINT
    // Moving into itself keeps the value.
    CAdvAnlzData& same = target;
    // The reference stands for the same object, and keeps compilers from warning about a plain
    // self-move. An assignment that emptied its source without checking for this case would lose
    // the 12 bits.
    target = std::move(same);
    EXPECT_EQ(12u, target.GetLength());
}

TEST(AdvAnlzData, ResizeAndSetBits)
{
    CAdvAnlzData d(0xFF, 8);
    d.Resize(5);
    EXPECT_EQ((Bytes{0x1F}), bytesOf(d));
    d.Resize(12);  // added bits are 0: the cut bits do not come back
    EXPECT_EQ((Bytes{0x1F, 0x00}), bytesOf(d));

    CAdvAnlzData z(0, 8);
    // The third argument is the end and is not included: bits 2, 3 and 4 are set, which is 4 + 8 +
    // 16 = 0x1C.
    z.SetBits(1, 2, 5);
    EXPECT_EQ((Bytes{0x1C}), bytesOf(z));
    // Bits 6 and 7 add 0xC0 to 0x1C, giving 0xDC. The huge end must be clamped to the length of 8.
    z.SetBits(1, 6, 0xFFFFFFFF);  // to the end of the value
    EXPECT_EQ((Bytes{0xDC}), bytesOf(z));
    // Clearing from bit 3 upwards leaves the low three bits of 0xDC, binary 100, so 0x04.
    z.SetBits(0, 3, 100);  // end clamped
    EXPECT_EQ((Bytes{0x04}), bytesOf(z));
    z.SetBits(1, 9, 4);  // start clamped to the end: nothing
    EXPECT_EQ((Bytes{0x04}), bytesOf(z));

    CAdvAnlzData odd(0, 11);
    odd.SetBits(7, 0, 0xFFFFFFFF);  // any nonzero value is 1
    EXPECT_EQ((Bytes{0xFF, 0x07}), bytesOf(odd));
}

TEST(AdvAnlzData, AccessAndCasts)
{
    // The bytes are picked to show sign and order. 0x80 in byte 1 makes the 16-bit reading
    // negative as a short, and 0x87 in byte 7 does the same for the 64-bit one. The last two bytes
    // lie past 64 bits and must not affect any cast.
    const CAdvAnlzData v = fromBytes({0x01, 0x80, 0x02, 0x03, 0x04, 0x05, 0x06, 0x87, 0x99, 0xAA}, 80);
    EXPECT_EQ(1, v.GetBit(0));
    EXPECT_EQ(1, v.GetBit(15));
    // The value has bits 0 to 79, so bit 80 is the first one past the end and reads as 0.
    EXPECT_EQ(0, v.GetBit(80));
    EXPECT_EQ(0x80, v[1]);
    EXPECT_EQ(0x01, v.Cast8Bits());
    EXPECT_EQ(0x8001, v.Cast16Bits());
    EXPECT_EQ(0x03028001u, v.Cast32Bits());
    EXPECT_EQ(0x8706050403028001ull, v.Cast64Bits());
    EXPECT_EQ(static_cast<LONG>(0x03028001), static_cast<LONG>(v));
    EXPECT_EQ(static_cast<LONGLONG>(0x8706050403028001ull), static_cast<LONGLONG>(v));
    EXPECT_EQ(static_cast<short>(0x8001), static_cast<short>(v));

    // Shorter values read as if zero-extended; empty ones give 0.
    const CAdvAnlzData shortValue(0xABC, 12);
    EXPECT_EQ(0xABCu, shortValue.Cast32Bits());
    EXPECT_EQ(0xABCull, shortValue.Cast64Bits());
    const CAdvAnlzData empty;
    EXPECT_EQ(0, empty.Cast8Bits());
    EXPECT_EQ(0u, empty.Cast64Bits());
    // An empty value returns a length of 0 here even though the target pointer is null.
    EXPECT_EQ(0u, empty.GetStream(nullptr));

    CByteArray out;
    // The return value counts bits, not bytes: 12 here, while the array receives 2 bytes.
    EXPECT_EQ(12u, shortValue.GetStream(out));
    ASSERT_EQ(2, out.GetSize());
    EXPECT_EQ(0x0A, out[1]);

    CAdvAnlzData aligned;
    // The length is rounded up to whole bytes, 12 to 16, and the four added bits are 0, so the
    // number stays 0xABC.
    shortValue.GetByteAllignedData(aligned);
    EXPECT_EQ(16u, aligned.GetLength());
    EXPECT_EQ(0xABCu, aligned.Cast32Bits());
}

TEST(AdvAnlzData, GetBitsAndTruncate)
{
    const CAdvAnlzData ten(0x3A5, 10);  // 11 1010 0101
    struct Case
    {
        // Start and requested count, followed by the length and number expected once the request
        // has been cut to what the value holds.
        DWORD from, count;
        DWORD bits;
        ULONGLONG value;
    };
    // Counts near the 32-bit maximum are here because start plus count wraps: 9 + 0xFFFFFFFE gives
    // 7, which lies before the start. The expected result is still the one bit from 9 to the end.
    // A start at or past the end gives an empty value.
    const Case cases[] = {
        {3, 0xFFFFFFFF, 7, 0x3A5 >> 3},
        {10, 1, 0, 0},
        {11, 0xFFFFFFFF, 0, 0},
        {0, 10, 10, 0x3A5},
        {0, 0, 0, 0},
        {2, 4, 4, (0x3A5 >> 2) & 0xF},
        {7, 100, 3, 0x3A5 >> 7},
        {9, 0xFFFFFFFE, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " count " << c.count);
        const CAdvAnlzData part = ten.GetBits(c.from, c.count);
        EXPECT_EQ(c.bits, part.GetLength());
        EXPECT_EQ(c.value, part.Cast64Bits());
        expectInvariants(part);

        // The same slice is taken three ways: cut out as a new value, cut in place in a copy, and
        // read as a number. The three must agree, and Truncate returns the new length.
        CAdvAnlzData cut(ten);
        EXPECT_EQ(c.bits, cut.Truncate(c.from, c.count));
        EXPECT_TRUE(cut == part);
        EXPECT_EQ(c.value, ten.GetBitsValue(c.from, c.count));
    }
}

// The number read in place is the number of the bits GetBits cuts out, for
// every start and length up to 64 bits over values of several lengths: the
// reads that start inside a byte and reach into a ninth, the reads cut short
// by the end, and the short values held in fewer than eight bytes.
TEST(AdvAnlzData, GetBitsValueReadsWhatGetBitsCuts)
{
    // The seed is fixed, so the same twelve bytes are used on every run. They hold 96 bits, enough
    // for the longest length below.
    std::mt19937 random(7);
    CByteArray bytes;
    for (int i = 0; i < 12; ++i)
        bytes.Add(static_cast<BYTE>(random()));
    for (DWORD length : {0u, 5u, 8u, 13u, 56u, 64u, 67u, 72u, 96u}) {
        const CAdvAnlzData value(bytes, length);
        // Runs two places past the end, so starts at the end and beyond it are covered, and for
        // length 0 there are still three starts.
        for (DWORD from = 0; from <= length + 2; ++from) {
            // With start 3 and count 64 over 67 bits, the read covers bits 3 to 66. It begins
            // inside byte 0 and ends in byte 8, the ninth.
            for (DWORD count : {0u, 1u, 7u, 8u, 9u, 31u, 57u, 63u, 64u}) {
                ASSERT_EQ(value.GetBits(from, count).Cast64Bits(), value.GetBitsValue(from, count))
                    << "length " << length << " from " << from << " count " << count;
            }
        }
    }
}

// The two-operand forms take the longer length, whichever side it is on. The compound forms keep
// the length of the left side.
TEST(AdvAnlzData, BitOperatorsOverUnequalLengths)
{
    const CAdvAnlzData one = fromBytes({0x0F}, 8);
    const CAdvAnlzData two = fromBytes({0xF0, 0x00}, 16);

    struct Case
    {
        const char* name;
        CAdvAnlzData result;
        Bytes bytes;
        DWORD bits;
    };
    // A missing byte is neutral for the operator in question: 0xCD & 0xFF and 0xCD ^ 0x00 both
    // leave 0xCD. In the first byte, 0xAB & 0xF0 is 0xA0 and 0xAB ^ 0xFF is 0x54.
    const Case cases[] = {
        {"1 & 2", one & two, {0x00, 0x00}, 16},
        {"2 & 1", two & one, {0x00, 0x00}, 16},
        {"1 | 2", one | two, {0xFF, 0x00}, 16},
        {"2 | 1", two | one, {0xFF, 0x00}, 16},
        {"1 ^ 2", one ^ two, {0xFF, 0x00}, 16},
        // A byte the shorter operand lacks meets 0xFF under &.
        {"ab & cd", fromBytes({0xAB, 0xCD}, 16) & fromBytes({0xF0}, 8), {0xA0, 0xCD}, 16},
        {"ab ^ cd", fromBytes({0xAB, 0xCD}, 16) ^ fromBytes({0xFF}, 8), {0x54, 0xCD}, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes, bytesOf(c.result));
        EXPECT_EQ(c.bits, c.result.GetLength());
    }

    // Compound forms keep the left operand's length and use only its bytes.
    CAdvAnlzData a = fromBytes({0x0F}, 4);
    // Sixteen set bits meet a 4-bit value. The result must be cut back to 4 bits, or the byte
    // would read 0xFF instead of 0x0F.
    a |= fromBytes({0xFF, 0xFF}, 16);
    EXPECT_EQ(4u, a.GetLength());
    EXPECT_EQ((Bytes{0x0F}), bytesOf(a));
    CAdvAnlzData b = fromBytes({0x12, 0x34}, 16);
    b &= fromBytes({0x0F}, 8);  // the missing byte counts as 0xFF
    EXPECT_EQ((Bytes{0x02, 0x34}), bytesOf(b));
    // The third byte on the right has no partner and is ignored. The others give 0x02 ^ 0xFF =
    // 0xFD and 0x34 ^ 0xFF = 0xCB.
    b ^= fromBytes({0xFF, 0xFF, 0xFF}, 24);
    EXPECT_EQ((Bytes{0xFD, 0xCB}), bytesOf(b));
    CAdvAnlzData c(0x5, 3);
    // 0x05 ^ 0xFF is 0xFA, and its low three bits are 010, so 0x02 remains.
    c ^= CAdvAnlzData(0xFF, 8);
    EXPECT_EQ((Bytes{0x02}), bytesOf(c));
    EXPECT_EQ(3u, c.GetLength());

    // The right operand is never changed.
    EXPECT_EQ((Bytes{0xF0, 0x00}), bytesOf(two));
}

// Order looks at the number alone, while equality also needs equal lengths. Two values can
// therefore satisfy both <= and >= and still be unequal, so code that sorts or searches must not
// take a tie in rank for equality.
TEST(AdvAnlzData, ComparisonIsNumericWhateverTheLengths)
{
    const CAdvAnlzData four(5, 4);
    const CAdvAnlzData sixteen(5, 16);
    EXPECT_FALSE(four < sixteen);
    EXPECT_FALSE(four > sixteen);
    EXPECT_TRUE(four <= sixteen);
    EXPECT_TRUE(four >= sixteen);
    EXPECT_FALSE(four == sixteen);
    EXPECT_TRUE(four != sixteen);

    struct Case
    {
        CAdvAnlzData a, b;
        int order;  // -1 a < b, 0 same rank, 1 a > b
    };
    // Comparing from the low byte up would go wrong for 0x0102 and 0x0201, since 0x02 is above
    // 0x01 there. An empty value ranks with a zero of 40 bits.
    const Case cases[] = {
        {CAdvAnlzData(0x100, 16), CAdvAnlzData(0xFF, 8), 1},
        {CAdvAnlzData(0x0102, 16), CAdvAnlzData(0x0201, 16), -1},  // the high byte decides
        {CAdvAnlzData(0, 0), CAdvAnlzData(0, 40), 0},
        {CAdvAnlzData(1, 1), CAdvAnlzData(0, 40), 1},
        {CAdvAnlzData(0x8000000000000000ull, 64), CAdvAnlzData(1, 64), 1},  // unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.order < 0, c.a < c.b);
        EXPECT_EQ(c.order > 0, c.a > c.b);
        EXPECT_EQ(c.order <= 0, c.a <= c.b);
        EXPECT_EQ(c.order >= 0, c.a >= c.b);
        // The operands are swapped, so that < is also checked from the other side against the same
        // expected order.
        EXPECT_EQ(c.order > 0, c.b < c.a);
    }
    EXPECT_TRUE(CAdvAnlzData(0xABC, 12) == CAdvAnlzData(0xABC, 12));
    EXPECT_FALSE(CAdvAnlzData(0xABC, 12) == CAdvAnlzData(0xABD, 12));
}

TEST(AdvAnlzData, ShiftsMoveBitsAndKeepTheLength)
{
    CAdvAnlzData five(0x1F, 5);
    // A shift past the length empties the value of set bits but must not change its 5-bit length.
    five <<= 7;
    EXPECT_EQ(5u, five.GetLength());
    EXPECT_EQ(0u, five.Cast64Bits());

    CAdvAnlzData same(0xABC, 12);
    same >>= 0;
    EXPECT_EQ(0xABCu, same.Cast32Bits());

    EXPECT_EQ(0x2AFu, (CAdvAnlzData(0xABC, 12) >> 2).Cast32Bits());
    // 0xABC << 4 would be 0xABC0. The length stays 12, so the top digit falls away and 0xBC0 is
    // left.
    EXPECT_EQ(0xBC0u, (CAdvAnlzData(0xABC, 12) << 4).Cast32Bits());
    EXPECT_EQ(0u, (CAdvAnlzData(0xABC, 12) >> 12).Cast32Bits());

    // ShiftRight returns the highest bit pushed out and fills the top.
    CAdvAnlzData r(0b1011, 4);
    // Bits 1 and 0 of 1011 are pushed out, and the higher one is returned. The remaining 10 moves
    // down and two fill bits of 1 go on top: 1110.
    EXPECT_EQ(1, r.ShiftRight(2, 1));  // bit 1 was 1
    EXPECT_EQ(0b1110u, r.Cast32Bits());
    CAdvAnlzData r2(0b0101, 4);
    EXPECT_EQ(0, r2.ShiftRight(2, 0));
    EXPECT_EQ(0b0001u, r2.Cast32Bits());
    CAdvAnlzData r3(0xF, 4);
    EXPECT_EQ(1, r3.ShiftRight(20, 1));  // the bit lies beyond the bytes: the fill
    EXPECT_EQ(0xFu, r3.Cast32Bits());
    CAdvAnlzData empty;
    // With no bits there is nothing to push out or fill, so the result is 0 although the fill is
    // 1, and the value stays empty.
    EXPECT_EQ(0, empty.ShiftRight(3, 1));
    EXPECT_TRUE(empty.IsClean());

    // ShiftLeft returns bit (length - n) before the shift.
    CAdvAnlzData l(0b1001, 4);
    // Length 4 less shift 1 names bit 3, which is 1 in 1001. The other bits move up and the fill
    // enters at bit 0, giving 0011.
    EXPECT_EQ(1, l.ShiftLeft(1, 1));  // bit 3
    EXPECT_EQ(0b0011u, l.Cast32Bits());
    CAdvAnlzData l2(0b0110, 4);
    EXPECT_EQ(0, l2.ShiftLeft(4, 0));  // bit 0
    EXPECT_EQ(0u, l2.Cast32Bits());
    CAdvAnlzData l3(0b0110, 4);
    // 4 - 9 would wrap in unsigned arithmetic, so no bit of the value can be named. The fill is
    // returned, and it also fills the four places.
    EXPECT_EQ(1, l3.ShiftLeft(9, 1));  // more than the length: the fill
    EXPECT_EQ(0xFu, l3.Cast32Bits());
}

// The bit operations against a plain list of bits, over lengths that cross
// byte boundaries in every way.
TEST(AdvAnlzData, BitOperationsAgreeWithAPlainBitList)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 69, from the empty value to one that takes nine bytes.
        const DWORD n = random() % 70;
        Bits bits(n);
        for (int& b : bits)
            b = static_cast<int>(random() & 1);
        const CAdvAnlzData d = fromBits(bits);
        SCOPED_TRACE(testing::Message() << "length " << n << " round " << round);
        ASSERT_EQ(bits, bitsOf(d));
        expectInvariants(d);

        // The start may be one past the end, and the count may reach beyond it. For an empty value
        // the start stays 0.
        const DWORD from = n ? random() % (n + 2) : 0;
        const DWORD count = random() % (n + 3);
        Bits part;
        for (DWORD i = from; i < n && i < from + count; ++i)
            part.push_back(bits[i]);
        EXPECT_EQ(part, bitsOf(d.GetBits(from, count)));

        // Up to two more than the length, so shifts that push out everything occur as well.
        const DWORD shift = random() % (n + 3);
        Bits right(n, 0), left(n, 0);
        // The model spells out the direction: a right shift brings bit i + shift down to i, a left
        // shift takes bit i - shift up to i. Places without a source keep the 0 they were made
        // with.
        for (DWORD i = 0; i < n; ++i) {
            if (i + shift < n)
                right[i] = bits[i + shift];
            if (i >= shift)
                left[i] = bits[i - shift];
        }
        const CAdvAnlzData shiftedRight = d >> shift;
        const CAdvAnlzData shiftedLeft = d << shift;
        EXPECT_EQ(right, bitsOf(shiftedRight));
        EXPECT_EQ(left, bitsOf(shiftedLeft));
        expectInvariants(shiftedRight);
        expectInvariants(shiftedLeft);

        Bits reversed(bits.rbegin(), bits.rend());
        CAdvAnlzData r(d);
        // The whole value is reversed, not each byte by itself: with 12 bits, bit 0 changes places
        // with bit 11.
        r.RevertDataComplete();
        EXPECT_EQ(reversed, bitsOf(r));
        expectInvariants(r);

        const DWORD m = random() % 20;
        Bits tail(m);
        for (int& b : tail)
            b = static_cast<int>(random() & 1);
        Bits joined = bits;
        joined.insert(joined.end(), tail.begin(), tail.end());
        // The tail goes above the existing bits, starting at bit n. When n is not a multiple of 8,
        // each tail byte has to be split over two stored bytes. The in-place form must give the
        // same value.
        const CAdvAnlzData sum = d + fromBits(tail);
        EXPECT_EQ(joined, bitsOf(sum));
        expectInvariants(sum);
        CAdvAnlzData appended(d);
        appended += fromBits(tail);
        EXPECT_TRUE(appended == sum);
    }
    // Joining a value to itself.
    CAdvAnlzData self(0x5, 3);
    // Source and target are one object, so growing it must not spoil the bits still to be read.
    // 101 joined to 101 is 101101, or 0x2D.
    self += self;
    EXPECT_EQ(6u, self.GetLength());
    EXPECT_EQ(0x2Du, self.Cast32Bits());
}

// Short values keep their bytes inside the object and long ones on the heap:
// copies, moves, growth and shrinking across that limit keep every bit.
TEST(AdvAnlzData, ValuesCrossingTheInlineLimitKeepTheirBits)
{
    std::mt19937 random(20261215);
    // Captures the generator by reference, so successive calls draw different bits from one
    // sequence.
    auto randomBits = [&](DWORD n) {
        Bits bits(n);
        for (int& b : bits)
            b = static_cast<int>(random() & 1);
        return bits;
    };
    // The lengths sit just below, at and just above 128 bits, which is 16 bytes, with short and
    // long ones around them. The two loops pair every length with every other and with itself, so
    // changes go in both directions.
    const DWORD lengths[] = {0, 8, 127, 128, 129, 136, 300, 1000};
    for (DWORD a : lengths) {
        for (DWORD b : lengths) {
            SCOPED_TRACE(testing::Message() << a << " and " << b << " bits");
            const Bits bitsA = randomBits(a);
            const Bits bitsB = randomBits(b);
            const CAdvAnlzData valueA = fromBits(bitsA);
            const CAdvAnlzData valueB = fromBits(bitsB);

            // The copy already holds the first value when the second is assigned, so a long value
            // replaces a short one and the other way round.
            CAdvAnlzData copied = valueA;
            copied = valueB;
            EXPECT_EQ(bitsB, bitsOf(copied));
            expectInvariants(copied);

            CAdvAnlzData moveSource = valueA;
            CAdvAnlzData moveTarget = valueB;
            // The target has content of its own that must be given up for the moved bits.
            moveTarget = std::move(moveSource);
            EXPECT_EQ(bitsA, bitsOf(moveTarget));
            EXPECT_TRUE(moveSource.IsClean());  // NOLINT: part of the contract
            moveSource = valueB;                // a moved-from value is usable
            EXPECT_EQ(bitsB, bitsOf(moveSource));

            CAdvAnlzData grown = valueA;
            grown += valueB;
            Bits joined = bitsA;
            joined.insert(joined.end(), bitsB.begin(), bitsB.end());
            EXPECT_EQ(joined, bitsOf(grown));
            expectInvariants(grown);

            // Shrinking and growing again: the bits added read 0, not what
            // the store held before.
            CAdvAnlzData resized = grown;
            // After the cut to the first length, the second value's bits may still lie in the
            // store. Growing again must clear them, or they would show up where 0 is expected.
            resized.Resize(a);
            resized.Resize(a + b);
            Bits expected = bitsA;
            expected.resize(a + b, 0);
            EXPECT_EQ(expected, bitsOf(resized));
            expectInvariants(resized);
        }
    }
    // Appending bit by bit past the limit.
    Bits bits = randomBits(400);
    CAdvAnlzData built;
    for (int bit : bits)
        built += CAdvAnlzData(static_cast<ULONGLONG>(bit), 1);
    EXPECT_EQ(bits, bitsOf(built));
}

// ---------------------------------------------------------------------------
// Text

struct TextCase
{
    CAdvAnlzData value;
    unsigned char radix;
    BitTextOrder order;
    // Nonzero asks for the bytes one by one, lowest byte first, instead of one number.
    int byteByByte;
    const char* text;
};

TEST(AdvAnlzData, TextInEveryRadix)
{
    const CAdvAnlzData ab = fromBytes({'a', 'b'}, 16);
    // The digit count follows the length: 13 bits need four hex digits, 3 bits need one. Reversing
    // 101010111100 gives 001111010101, so 0xABC reads 3D5. Byte by byte, the last byte is written
    // with all 8 binary digits even if the value ends inside it. Binary puts a space before each
    // byte, hex puts one between them. Decimal is signed, uses the first 64 bits and ignores order
    // and flag.
    const TextCase cases[] = {
        {CAdvAnlzData(0xABC, 12), RadixHex, BitTextMsbLeft, 0, "ABC"},
        {CAdvAnlzData(0x0ABC, 16), RadixHex, BitTextMsbLeft, 0, "0ABC"},
        {CAdvAnlzData(0x0ABC, 16), RadixHexX, BitTextMsbLeft, 0, "0ABC"},
        {CAdvAnlzData(0x5, 3), RadixHex, BitTextMsbLeft, 0, "5"},
        {CAdvAnlzData(0x1F, 5), RadixHex, BitTextMsbLeft, 0, "1F"},
        {CAdvAnlzData(0x1ABC, 13), RadixHex, BitTextMsbLeft, 0, "1ABC"},
        // Order 0: the bits reversed, written as a number.
        {CAdvAnlzData(0xABC, 12), RadixHex, BitTextLsbLeft, 0, "3D5"},
        {CAdvAnlzData(0x01, 8), RadixHex, BitTextLsbLeft, 0, "80"},
        {CAdvAnlzData(0x01, 8), RadixBin, BitTextMsbLeft, 0, "00000001"},
        {CAdvAnlzData(0x01, 8), RadixBin, BitTextLsbLeft, 0, "10000000"},
        {CAdvAnlzData(0x5, 3), RadixBinX, BitTextMsbLeft, 0, "101"},
        {CAdvAnlzData(0x6, 3), RadixBin, BitTextLsbLeft, 0, "011"},
        {CAdvAnlzData(0x234, 12), RadixBin, BitTextMsbLeft, 1, " 00110100 00000010"},
        {CAdvAnlzData(0x234, 12), RadixBin, BitTextLsbLeft, 1, " 00101100 01000000"},
        {CAdvAnlzData(0x234, 12), RadixHex, BitTextMsbLeft, 1, "34 02"},
        {CAdvAnlzData(0x234, 12), RadixHex, BitTextLsbLeft, 1, "2C 40"},
        {CAdvAnlzData(0xFFFFFFFFFFFFFFFFull, 64), RadixDec, BitTextMsbLeft, 0, "-1"},
        {CAdvAnlzData(1234, 11), RadixDec, BitTextLsbLeft, 1, "1234"},
        {fromBytes({1, 0, 0, 0, 0, 0, 0, 0, 7}, 72), RadixDec, BitTextMsbLeft, 0, "1"},  // first 8 bytes
        {CAdvAnlzData(), RadixDec, BitTextMsbLeft, 0, "0"},
        {ab, RadixName, BitTextMsbLeft, 0, "ab"},
        {ab, RadixASCII, BitTextMsbLeft, 1, "a b "},
        {CAdvAnlzData(), RadixHex, BitTextMsbLeft, 0, ""},
        {CAdvAnlzData(), RadixBin, BitTextMsbLeft, 1, ""},
        {ab, RadixFloat, BitTextMsbLeft, 0, "Unknown Radix!"},
        {ab, RadixBCD, BitTextMsbLeft, 0, "Unknown Radix!"},
        {ab, 9, BitTextMsbLeft, 0, "Unknown Radix!"},
    };
    for (const TextCase& c : cases) {
        // The radix is an unsigned char and would print as a character without the cast.
        SCOPED_TRACE(testing::Message() << "radix " << int(c.radix) << " order " << c.order << " flag "
                                        << c.byteByByte << " bits " << c.value.GetLength());
        EXPECT_STREQ(c.text, c.value.ToString(c.radix, c.order, c.byteByByte));
    }
}

TEST(AdvAnlzData, BriefTextRendersTheLeadingBytes)
{
    const CAdvAnlzData v(0xABCDEF, 24);
    struct Case
    {
        unsigned char radix;
        BitTextOrder order;
        int byteByByte;
        // The limit handed in, in bytes, and further down what the same variable must hold after
        // the call.
        DWORD bytesIn;
        const char* text;
        DWORD bytesOut;
    };
    // The limit counts from the low end, so one byte of 0xABCDEF is EF. In the rows that give 3
    // back, the call has replaced the limit with the value's full byte count. Hex with the low bit
    // on the left and decimal leave it untouched, and decimal also prints the whole number.
    const Case cases[] = {
        {RadixHex, BitTextMsbLeft, 0, 1, "EF", 3},
        {RadixHex, BitTextMsbLeft, 0, 2, "CDEF", 3},
        {RadixHex, BitTextMsbLeft, 0, 9, "ABCDEF", 3},
        {RadixHex, BitTextLsbLeft, 0, 1, "F7", 1},  // left as it was
        {RadixHex, BitTextMsbLeft, 1, 2, "EF CD", 3},
        {RadixBin, BitTextMsbLeft, 0, 1, "11101111", 3},
        {RadixBin, BitTextLsbLeft, 0, 1, "11110111", 3},
        {RadixBin, BitTextMsbLeft, 1, 1, " 11101111", 3},
        {RadixASCII, BitTextMsbLeft, 0, 1, "\xEF", 3},
        {RadixDec, BitTextMsbLeft, 0, 1, "11259375", 1},  // left as it was
        {RadixDec, BitTextMsbLeft, 0, 0, "11259375", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radix " << int(c.radix) << " order " << c.order << " in " << c.bytesIn);
        // Passed by reference and possibly changed, so each case works on a copy of its table
        // entry.
        DWORD bytes = c.bytesIn;
        EXPECT_STREQ(c.text, v.ToBriefString(c.radix, bytes, c.order, c.byteByByte));
        EXPECT_EQ(c.bytesOut, bytes);
    }
    // A 12-bit value limited to its first byte shows that byte whole.
    DWORD one = 1;
    EXPECT_STREQ("BC", CAdvAnlzData(0xABC, 12).ToBriefString(RadixHex, one, BitTextMsbLeft, 0));
    // A second variable, because the call above may have written to the first one.
    DWORD limited = 1;
    EXPECT_STREQ("10111100", CAdvAnlzData(0xABC, 12).ToBriefString(RadixBin, limited, BitTextMsbLeft, 0));
}

// ---------------------------------------------------------------------------
// Persistence

Bytes storeArchive(CAdvAnlzData& d)
{
    // The archive is closed and destroyed before the bytes are copied, so nothing it buffered is
    // missing from the file.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        d.Serialize(ar);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

void loadArchive(CAdvAnlzData& d, const Bytes& bytes)
{
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing left the position at the end, and without the rewind the archive would find nothing
    // to read.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    d.Serialize(ar);
}

TEST(AdvAnlzData, ArchiveFormIsBitCountThenBytes)
{
    CAdvAnlzData v(0x234, 12);
    // The count of 12 is four bytes, low byte first, followed by the two data bytes.
    EXPECT_EQ((Bytes{0x0C, 0, 0, 0, 0x34, 0x02}), storeArchive(v));
    CAdvAnlzData empty;
    EXPECT_EQ((Bytes{0, 0, 0, 0}), storeArchive(empty));

    CAdvAnlzData loaded(0xFFFF, 16);
    loadArchive(loaded, {0x0C, 0, 0, 0, 0x34, 0x02});
    EXPECT_TRUE(loaded == v);

    // Bits above the count in a stored byte do not enter the value.
    loadArchive(loaded, {0x04, 0, 0, 0, 0xFF});
    EXPECT_EQ(4u, loaded.GetLength());
    EXPECT_EQ((Bytes{0x0F}), bytesOf(loaded));
}

TEST(AdvAnlzData, DamagedArchiveGivesEndOfFile)
{
    // Seventeen bits need three bytes, so the second record is one short. The first must fail for
    // lack of data, whatever size its count suggests.
    const Bytes damaged[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0x01},  // a bit count claiming half a gigabyte
        {0x11, 0, 0, 0, 0x01, 0x02},     // 17 bits, two bytes
        {0x0C, 0},                       // cut inside the count
    };
    for (const Bytes& bytes : damaged) {
        // Starts with content, so the check for an empty value after the exception shows that the
        // failed load cleared it.
        CAdvAnlzData d(0x5, 3);
        try {
            loadArchive(d, bytes);
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
        }
        EXPECT_TRUE(d.IsClean());
    }
}

TEST(AdvAnlzData, StreamFormIsVersionBitCountAndBytes)
{
    CMemoryStream s;
    EXPECT_EQ(S_OK, CAdvAnlzData().Save(&s, 0));
    EXPECT_EQ((Bytes{1, 0, 0, 0, 0, 0, 0, 0}), s.GetBytes());

    CMemoryStream s2;
    const CAdvAnlzData v(0x234, 12);
    // The second argument does not reach the stored bytes: the version written is still 1.
    EXPECT_EQ(S_OK, v.Save(&s2, 7));
    EXPECT_EQ((Bytes{1, 0, 0, 0, 0x0C, 0, 0, 0, 0x34, 0x02}), s2.GetBytes());

    s2.SeekToBegin();
    CAdvAnlzData loaded(0xFF, 8);
    EXPECT_EQ(S_OK, loaded.Load(&s2));
    EXPECT_TRUE(loaded == v);
    EXPECT_EQ(1u, loaded.GetStreamVersion());

    // The version read is kept and written back.
    CMemoryStream other(Bytes{9, 0, 0, 0, 3, 0, 0, 0, 0xFF});
    // Three bits are taken from 0xFF, so saving writes 0x07 back and not the byte that was read.
    EXPECT_EQ(S_OK, loaded.Load(&other));
    EXPECT_EQ(9u, loaded.GetStreamVersion());
    EXPECT_EQ((Bytes{0x07}), bytesOf(loaded));
    CMemoryStream back;
    EXPECT_EQ(S_OK, loaded.Save(&back));
    EXPECT_EQ((Bytes{9, 0, 0, 0, 3, 0, 0, 0, 0x07}), back.GetBytes());
    // Assignment leaves the version of the target alone.
    CAdvAnlzData fresh;
    fresh = loaded;
    EXPECT_EQ(1u, fresh.GetStreamVersion());
}

TEST(AdvAnlzData, StreamFailuresAreReturned)
{
    const CAdvAnlzData v(0x234, 12);
    // The record is 10 bytes: version up to 4, count up to 8, then data. The limits stop at the
    // edges of these parts and inside them, and none lets the record through. The stream's own
    // error code must come back unchanged.
    for (ULONG limit : {0u, 3u, 4u, 7u, 8u, 9u}) {
        CFailingStream w(limit, STG_E_MEDIUMFULL);
        EXPECT_EQ(STG_E_MEDIUMFULL, v.Save(&w)) << limit;
    }
    EXPECT_EQ(E_POINTER, v.Save(nullptr));

    const Bytes record{1, 0, 0, 0, 0x0C, 0, 0, 0, 0x34, 0x02};
    for (ULONG limit : {0u, 2u, 4u, 6u, 8u, 9u}) {
        CFailingStream r(record, limit, STG_E_READFAULT);
        // Not empty before the load, so a length of 0 afterwards is the work of the failed load.
        CAdvAnlzData d(0x1, 1);
        EXPECT_EQ(STG_E_READFAULT, d.Load(&r)) << limit;
        EXPECT_EQ(0u, d.GetLength());
    }
    // Short data, and a bit count claiming gigabytes, stop at the end.
    const Bytes shortStreams[] = {
        {1, 0, 0},
        {1, 0, 0, 0, 0x0C, 0, 0, 0, 0x34},
        {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34},
    };
    for (const Bytes& bytes : shortStreams) {
        CMemoryStream s(bytes);
        CAdvAnlzData d(0x1, 1);
        // S_FALSE passes the SUCCEEDED test, so a caller that must notice short data has to
        // compare with S_OK.
        EXPECT_EQ(S_FALSE, d.Load(&s));
        EXPECT_TRUE(d.IsClean());
    }
}

} // namespace
