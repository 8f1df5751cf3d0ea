/*
 * Exercises fields, which pair a bit value with an attribute pointer, masked fields, which add a
 * mask of the same length, and the packets that hold them in sequence. In a mask a 1 marks a
 * don't-care bit and a 0 a significant one, and the field keeps the mask fitted to its data. A
 * packet gives each field a lasting number and, apart from that, a position that shifts as others
 * are added or removed. AddField returns the position and RemoveField takes one, while the get and
 * set calls take the number. Positions and numbers start at 1, and 0 means none.
 */
#include "common/AdvAnlzField.h"

#include "support/BitTestHelpers.h"
#include "support/FailingStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::bytesOf;
using testsupport::fromBytes;

// GetMask writes into its argument. This wrapper returns the mask by value, so it can be used
// inside an expectation.
CAdvAnlzData maskOf(const CAdvAnlzMaskedField& f)
{
    CAdvAnlzData m;
    f.GetMask(m);
    return m;
}

// The tests compare addresses, not contents. Two separate objects have different addresses even
// though both hold 0.
const int attrA = 0, attrB = 0;

// ---------------------------------------------------------------------------
// Fields

TEST(AdvAnlzField, HoldsDataAndAttribute)
{
    CAdvAnlzField f(CAdvAnlzData(0xABC, 12), &attrA);
    EXPECT_EQ(12u, f.GetLength());
    EXPECT_EQ(&attrA, f.GetExtraAttr());
    EXPECT_STREQ("ABC", f.ToString(RadixHex));
    // The limit of one byte yields BC, the low byte of 0xABC. The call then stores the value's
    // full size, 2 bytes, in the same variable.
    DWORD bytes = 1;
    EXPECT_STREQ("BC", f.ToBriefString(RadixHex, bytes, BitTextMsbLeft, 0));
    EXPECT_EQ(2u, bytes);

    // The clone belongs to the caller, and the smart pointer deletes it. It carries its own bits
    // but the same attribute pointer.
    std::unique_ptr<CAdvAnlzField> clone(f.Clone());
    CAdvAnlzData d;
    EXPECT_EQ(12u, clone->GetData(d));
    EXPECT_EQ(0xABCu, d.Cast32Bits());
    EXPECT_EQ(&attrA, clone->GetExtraAttr());

    f.Clean();
    EXPECT_EQ(0u, f.GetLength());
    EXPECT_EQ(nullptr, f.GetExtraAttr());
}

TEST(AdvAnlzMaskedField, ConstructorsAndClone)
{
    CByteArray data;
    data.Add(0x34);
    data.Add(0x12);
    CByteArray mask;
    mask.Add(0x0F);
    mask.Add(0xFF);

    // Without a mask argument, every bit of the data starts as don't-care.
    const CAdvAnlzMaskedField all(data);
    EXPECT_EQ((Bytes{0xFF, 0xFF}), bytesOf(maskOf(all)));
    const CAdvAnlzMaskedField cut(data, 12);
    EXPECT_EQ(12u, maskOf(cut).GetLength());
    EXPECT_EQ((Bytes{0xFF, 0x0F}), bytesOf(maskOf(cut)));
    // A 16-bit mask on 12 bits of data: its first 12 bits.
    const CAdvAnlzMaskedField both(data, 12, mask, &attrB);
    // The second mask byte, 0xFF, is cut to its low four bits, since the data ends at bit 11.
    EXPECT_EQ((Bytes{0x0F, 0x0F}), bytesOf(maskOf(both)));
    EXPECT_EQ(&attrB, both.GetExtraAttr());
    const CAdvAnlzMaskedField values(CAdvAnlzData(0x5, 4), CAdvAnlzData(0x3, 4));
    EXPECT_EQ((Bytes{0x03}), bytesOf(maskOf(values)));

    // Cloned through the base class pointer, the object must still be a masked field. The cast
    // proves it, and the ASSERT guards the dereference that follows.
    std::unique_ptr<CAdvAnlzField> clone(both.Clone());
    auto* masked = dynamic_cast<CAdvAnlzMaskedField*>(clone.get());
    ASSERT_NE(nullptr, masked);
    EXPECT_TRUE(maskOf(*masked) == maskOf(both));

    CByteArray out;
    EXPECT_EQ(12u, both.GetMask(out));
    EXPECT_EQ(2, out.GetSize());
}

TEST(AdvAnlzMaskedField, MaskFollowsTheData)
{
    // Starts with the mask 0xFF. Clearing makes all 8 bits significant and returns the mask's
    // length.
    CAdvAnlzMaskedField f(CAdvAnlzData(0xAB, 8));
    EXPECT_EQ(8u, f.ClearMask());
    // Longer data: old bits stay significant, new bits start don't-care.
    EXPECT_EQ(12u, f.SetData(CAdvAnlzData(0x5AB, 12)));
    // Bits 0 to 7 keep their 0, and the four new bits 8 to 11 come in as 1, which reads as 0x0F in
    // the second byte.
    EXPECT_EQ((Bytes{0x00, 0x0F}), bytesOf(maskOf(f)));
    // Shorter data cuts the mask.
    f.SetData(CAdvAnlzData(0x1, 3));
    EXPECT_EQ(3u, maskOf(f).GetLength());
    EXPECT_EQ(0u, maskOf(f).Cast32Bits());
    // Sets the mask to ones over the current 3 bits, hence 0x7.
    EXPECT_EQ(3u, f.ResetMask());
    EXPECT_EQ(0x7u, maskOf(f).Cast32Bits());

    struct Case
    {
        CAdvAnlzData mask;
        ULONGLONG expected;
    };
    // On 12 bits of data, all significant before.
    const Case cases[] = {
        {CAdvAnlzData(0x0F0, 12), 0x0F0},  // as long as the data: replaces
        {CAdvAnlzData(0x0, 4), 0xFF0},     // shorter: the bits it does not cover stay don't-care
        {CAdvAnlzData(0x0, 8), 0xF00},
        {CAdvAnlzData(0xA, 4), 0xFFA},
        {CAdvAnlzData(0x1F0F0, 20), 0x0F0},  // longer: its first bits
        {CAdvAnlzData(), 0xFFF},
    };
    for (const Case& c : cases) {
        CAdvAnlzMaskedField g(CAdvAnlzData(0x123, 12));
        // Needed for the shorter masks. A new field's mask is all ones, so 0xFF0 would come out
        // even if SetMask left the uncovered bits alone. Starting from zeros, those ones can come
        // only from SetMask.
        g.ClearMask();
        EXPECT_EQ(12u, g.SetMask(c.mask));
        EXPECT_EQ(c.expected, maskOf(g).Cast64Bits()) << c.mask.GetLength();
    }

    // Data and mask go together, or a mask without data would remain.
    f.Clean();
    EXPECT_EQ(0u, f.GetLength());
    EXPECT_TRUE(maskOf(f).IsClean());
}

struct MaskedTextCase
{
    // Each 1 in the mask hides the data bit at the same place.
    CAdvAnlzData data, mask;
    unsigned char radix;
    BitTextOrder order;
    int byteByByte;
    const char* text;
};

TEST(AdvAnlzMaskedField, TextMarksDontCareDigits)
{
    const CAdvAnlzData ab = fromBytes({'a', 'b'}, 16);
    // A digit whose mask bits are all 1 prints X, one with some of them set prints ?, and one with
    // none prints itself: 0x5A under 0x30 is ?A. A decimal digit matches no fixed group of bits,
    // so a partial mask turns the whole number into question marks. As text, the last byte comes
    // first, unlike the plain value, which prints ab. Four bits do not make a character and print
    // ? even under a zero mask.
    const MaskedTextCase cases[] = {
        {CAdvAnlzData(0x5A, 8), CAdvAnlzData(0xF0, 8), RadixHex, BitTextMsbLeft, 0, "XA"},
        {CAdvAnlzData(0x5A, 8), CAdvAnlzData(0x30, 8), RadixHexX, BitTextMsbLeft, 0, "?A"},
        {CAdvAnlzData(0x5A, 8), CAdvAnlzData(0x00, 8), RadixHex, BitTextMsbLeft, 0, "5A"},
        {CAdvAnlzData(0x1234, 16), CAdvAnlzData(0x00F3, 16), RadixHex, BitTextMsbLeft, 1, "X? 12"},
        {CAdvAnlzData(0xABC, 12), CAdvAnlzData(0xF00, 12), RadixHex, BitTextMsbLeft, 0, "XBC"},
        {CAdvAnlzData(0b1010, 4), CAdvAnlzData(0b0110, 4), RadixBin, BitTextMsbLeft, 0, "1XX0"},
        {CAdvAnlzData(0b1010, 4), CAdvAnlzData(0b0110, 4), RadixBinX, BitTextLsbLeft, 0, "0XX1"},
        {CAdvAnlzData(0x0F, 8), CAdvAnlzData(0x81, 8), RadixBin, BitTextMsbLeft, 1, " X000111X"},
        {CAdvAnlzData(200, 8), CAdvAnlzData(0x00, 8), RadixDec, BitTextMsbLeft, 0, "200"},
        {CAdvAnlzData(200, 8), CAdvAnlzData(0xFF, 8), RadixDec, BitTextMsbLeft, 0, "XXX"},
        {CAdvAnlzData(200, 8), CAdvAnlzData(0x01, 8), RadixDec, BitTextMsbLeft, 0, "???"},
        // Text: characters last byte first, one pair of mask digits each.
        {ab, CAdvAnlzData(0x0000, 16), RadixASCII, BitTextMsbLeft, 0, "ba"},
        {ab, CAdvAnlzData(0xFF00, 16), RadixASCII, BitTextMsbLeft, 0, "Xa"},
        {ab, CAdvAnlzData(0x000F, 16), RadixName, BitTextMsbLeft, 0, "b?"},
        {ab, CAdvAnlzData(0xFF00, 16), RadixASCII, BitTextMsbLeft, 1, " X a"},
        {CAdvAnlzData('A' & 0xF, 4), CAdvAnlzData(0x0, 4), RadixASCII, BitTextMsbLeft, 0, "?"},
        {ab, CAdvAnlzData(0xFFFF, 16), RadixBCD, BitTextMsbLeft, 0, "Unknown Radix!"},
    };
    for (const MaskedTextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "radix " << int(c.radix) << " expected " << c.text);
        CAdvAnlzMaskedField f(c.data, c.mask);
        EXPECT_STREQ(c.text, f.ToString(c.radix, c.order, c.byteByByte));
    }
}

TEST(AdvAnlzField, StreamForms)
{
    CAdvAnlzField f(CAdvAnlzData(0x234, 12), &attrA);
    CMemoryStream s;
    EXPECT_EQ(S_OK, f.Save(&s, 0));
    // Four bytes holding 1 come ahead of the data's own stream form, which is its version 1, the
    // count 12 and two bytes: 14 bytes in all.
    const Bytes fieldBytes{1, 0, 0, 0, 1, 0, 0, 0, 0x0C, 0, 0, 0, 0x34, 0x02};
    EXPECT_EQ(fieldBytes, s.GetBytes());
    s.SeekToBegin();
    // Starts with an attribute, to show that loading sets it to null. The pointer is not part of
    // the stored bytes.
    CAdvAnlzField loaded(CAdvAnlzData(1, 1), &attrB);
    EXPECT_EQ(S_OK, loaded.Load(&s));
    EXPECT_EQ(0x234u, loaded.Data().Cast32Bits());
    EXPECT_EQ(nullptr, loaded.GetExtraAttr());

    CAdvAnlzMaskedField m(CAdvAnlzData(0x234, 12), CAdvAnlzData(0xF00, 12), &attrA);
    CMemoryStream ms;
    EXPECT_EQ(S_OK, m.Save(&ms));
    Bytes maskedBytes = fieldBytes;
    // The mask follows as a second record laid out like the first, so the masked form takes 28
    // bytes.
    maskedBytes.insert(maskedBytes.end(), {1, 0, 0, 0, 1, 0, 0, 0, 0x0C, 0, 0, 0, 0x00, 0x0F});
    EXPECT_EQ(maskedBytes, ms.GetBytes());
    ms.SeekToBegin();
    CAdvAnlzMaskedField back;
    EXPECT_EQ(S_OK, back.Load(&ms));
    EXPECT_EQ(0x234u, back.Data().Cast32Bits());
    EXPECT_EQ(0xF00u, back.Mask().Cast32Bits());

    // Data fills bytes 0 to 13 and the mask bytes 14 to 27. The limits fall at the start, within
    // the data, exactly between the two, and one byte short of the end.
    for (ULONG limit : {0u, 4u, 13u, 14u, 17u, 27u}) {
        CFailingStream w(limit, STG_E_WRITEFAULT);
        EXPECT_EQ(STG_E_WRITEFAULT, m.Save(&w)) << limit;
        CFailingStream r(maskedBytes, limit, STG_E_READFAULT);
        CAdvAnlzMaskedField x(CAdvAnlzData(0x3, 2));
        EXPECT_EQ(STG_E_READFAULT, x.Load(&r)) << limit;
        // At limits 14 and above the data has been read in full before the mask fails. Both must
        // still end up empty, so no data is left without its mask.
        EXPECT_EQ(0u, x.GetLength());
        EXPECT_EQ(0u, x.Mask().GetLength());
    }

    // A stored mask of another length is fitted to the data.
    Bytes odd = fieldBytes;
    // A mask of four zero bits for 12 bits of data. It covers bits 0 to 3, and the others become
    // don't-care, giving 0xFF0 as with SetMask.
    odd.insert(odd.end(), {1, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0x00});
    CMemoryStream os(odd);
    CAdvAnlzMaskedField fitted;
    EXPECT_EQ(S_OK, fitted.Load(&os));
    EXPECT_EQ(12u, fitted.Mask().GetLength());
    EXPECT_EQ(0xFF0u, fitted.Mask().Cast32Bits());
}

// ---------------------------------------------------------------------------
// Packets

std::vector<BYTE> sequenceOf(const CAdvAnlzPacket& p)
{
    // Lists the field numbers in the order of their positions. The returned count must match the
    // size of the array.
    CByteArray indexes;
    const WORD n = p.GetAllFieldIndexes(indexes);
    EXPECT_EQ(n, indexes.GetSize());
    return std::vector<BYTE>(indexes.begin(), indexes.end());
}

TEST(AdvAnlzPacket, FieldNumbersSurviveReorderingAndRemoval)
{
    CAdvAnlzPacket p;
    EXPECT_EQ(0, p.GetNumberOfFields());
    // Position 0 appends. The result is the new field's position, which equals its number only
    // while nothing has been inserted or removed.
    EXPECT_EQ(1, p.AddField(CAdvAnlzData(0xA, 4), &attrA, 0));
    EXPECT_EQ(2, p.AddField(CAdvAnlzData(0xB, 4), nullptr, 0));
    EXPECT_EQ(3, p.AddField(CAdvAnlzData(0xC, 4), nullptr, 9));  // past the end: appended
    // Inserted at position 1, this field still gets the next unused number, 4, and the others move
    // back by one.
    EXPECT_EQ(1, p.AddField(CAdvAnlzData(0xB, 4), nullptr, 1));  // D before A
    EXPECT_EQ((std::vector<BYTE>{4, 1, 2, 3}), sequenceOf(p));
    EXPECT_EQ(4, p.GetLastSequenceNumber());
    EXPECT_EQ(4, p.GetFieldIndex(1));
    EXPECT_EQ(0, p.GetFieldIndex(0));
    EXPECT_EQ(0, p.GetFieldIndex(5));
    // Field 1 has moved to position 2, but its number still finds it and its attribute.
    EXPECT_EQ(2, p.GetFieldSequenceNum(1));
    EXPECT_EQ(&attrA, p.GetFieldExtraAttr(1));

    // The argument is a position: position 2 holds field number 1, and that is the one that
    // disappears.
    EXPECT_TRUE(p.RemoveField(2));  // A
    EXPECT_EQ(nullptr, p.GetField(1));
    EXPECT_EQ(0, p.GetFieldSequenceNum(1));
    EXPECT_EQ(2, p.GetFieldSequenceNum(2));
    EXPECT_EQ((std::vector<BYTE>{4, 2, 3}), sequenceOf(p));
    // Three fields are left, so positions 0 and 4 are outside the range on either side.
    EXPECT_FALSE(p.RemoveField(0));
    EXPECT_FALSE(p.RemoveField(4));
    // A new field takes a new number; the old one is not reused.
    EXPECT_EQ(4, p.AddField(CAdvAnlzData(0xE, 4), nullptr, 0));
    // Position 4 holds number 5, although number 1 has been free since the removal.
    EXPECT_EQ(5, p.GetFieldIndex(4));

    // Operations on a field that does not exist.
    CAdvAnlzData d(0x3, 2);
    // Asking for a missing field empties the target, so bits from an earlier call cannot pass for
    // an answer.
    EXPECT_EQ(0u, p.GetFieldData(1, d));
    EXPECT_TRUE(d.IsClean());
    EXPECT_EQ(0u, p.SetFieldData(1, CAdvAnlzData(1, 1)));
    EXPECT_EQ(0u, p.GetFieldLength(0));
    EXPECT_FALSE(p.SetFieldExtraAttr(9, &attrB));
    EXPECT_EQ(nullptr, p.GetFieldExtraAttr(1));
    EXPECT_STREQ("", p.GetFieldPattern(1, RadixHex));
    EXPECT_EQ(nullptr, p.GetField(0));
    EXPECT_EQ(nullptr, p.GetField(200));

    EXPECT_EQ(16u, p.GetPacketLength());
    // Field 2 grows from 4 to 12 bits, which takes the packet from 16 to 24.
    EXPECT_EQ(12u, p.SetFieldData(2, CAdvAnlzData(0xFFF, 12)));
    EXPECT_EQ(24u, p.GetPacketLength());
    EXPECT_TRUE(p.SetFieldExtraAttr(2, &attrB));
    EXPECT_EQ(&attrB, p.GetFieldExtraAttr(2));
    EXPECT_STREQ("FFF", p.GetFieldPattern(2, RadixHex));

    p.Clean();
    EXPECT_EQ(0, p.GetNumberOfFields());
    EXPECT_EQ(nullptr, p.GetField(2));
    EXPECT_EQ(1, p.AddField(CAdvAnlzData(1, 1), nullptr));
}

TEST(AdvAnlzPacket, PacketDataJoinsFieldsInSequenceOrder)
{
    CAdvAnlzPacket p;
    p.AddField(CAdvAnlzData(0b101, 3), nullptr);
    p.AddField(CAdvAnlzData(0b11001, 5), nullptr);
    CAdvAnlzData all;
    EXPECT_EQ(8u, p.GetPacketData(all));
    // The first field takes bits 0 to 2 and the second starts at bit 3: 11001 above 101.
    EXPECT_EQ(0b11001101u, all.Cast32Bits());

    // Moving the second field first changes the layout, not the numbers.
    p.AddField(CAdvAnlzData(0x1, 1), nullptr, 1);
    // Takes out the one-bit field that was just put in front, leaving the first two as they were.
    // The next field goes in front and moves them up by 4 bits.
    p.RemoveField(1);
    p.AddField(CAdvAnlzData(0xF, 4), nullptr, 1);
    EXPECT_EQ(12u, p.GetPacketData(all));
    EXPECT_EQ((0b11001101u << 4) | 0xF, all.Cast32Bits());
}

TEST(AdvAnlzPacket, CopiesCloneTheFieldsIntoTheSameSlots)
{
    CAdvAnlzMaskedPacket p;
    p.AddField(CAdvAnlzData(0x1, 4), CAdvAnlzData(0x0, 4), &attrA);
    p.AddField(CAdvAnlzData(0x2, 4), &attrB);
    p.AddField(CAdvAnlzData(0x3, 4), nullptr);
    p.RemoveField(2);  // slot 2 is empty

    // Slots, numbers and order must match the source, including the gap at 2, while the fields
    // themselves are new objects at other addresses.
    CAdvAnlzMaskedPacket copy(p);
    EXPECT_EQ(nullptr, copy.GetField(2));
    ASSERT_NE(nullptr, copy.GetMaskedField(1));
    EXPECT_NE(p.GetField(1), copy.GetField(1));
    EXPECT_EQ(&attrA, copy.GetFieldExtraAttr(1));
    EXPECT_EQ(sequenceOf(p), sequenceOf(copy));
    CAdvAnlzData m;
    EXPECT_EQ(4u, copy.GetFieldMask(3, m));
    // Field 3 was added without a mask, so the copy carries its default of four ones.
    EXPECT_EQ(0xFu, m.Cast32Bits());

    // Changing the copy leaves the source alone.
    copy.SetFieldData(1, CAdvAnlzData(0x9, 4));
    CAdvAnlzData d;
    p.GetFieldData(1, d);
    EXPECT_EQ(0x1u, d.Cast32Bits());

    CAdvAnlzMaskedPacket assigned;
    // Content that the assignment has to replace, not add to.
    assigned.AddField(CAdvAnlzData(0x7, 3), nullptr);
    assigned = copy;
    EXPECT_EQ(sequenceOf(copy), sequenceOf(assigned));
    assigned.GetFieldData(1, d);
    EXPECT_EQ(0x9u, d.Cast32Bits());
    const auto& same = assigned;  // a self-assignment, through a reference
    assigned = same;
    // Clearing the target before copying would have lost both fields here.
    EXPECT_EQ(2, assigned.GetNumberOfFields());
}

TEST(AdvAnlzPacket, RefusesFieldsBeyondTheEightBitNumbers)
{
    CAdvAnlzPacket p;
    // Alternates the two ways of adding, since both must keep to the same limits. Positions 1 to
    // 254 are filled.
    for (int i = 0; i < 254; ++i)
        ASSERT_EQ(i + 1, i % 2 ? p.AddNumberField(1, 1, nullptr) : p.AddField(CAdvAnlzData(1, 1), nullptr));
    EXPECT_EQ(0, p.AddField(CAdvAnlzData(1, 1), nullptr));  // sequence full
    EXPECT_EQ(0, p.AddNumberField(1, 1, nullptr));
    EXPECT_EQ(254, p.GetNumberOfFields());
    EXPECT_TRUE(p.RemoveField(1));
    // The removal made room in the sequence, so one more field fits at position 254 and takes
    // number 255.
    EXPECT_EQ(254, p.AddNumberField(1, 1, nullptr));  // number 255, the last
    EXPECT_EQ(255, p.GetFieldIndex(254));
    // There is room again, but numbers 1 to 255 have been given out and are not reused, so both
    // calls return 0.
    EXPECT_TRUE(p.RemoveField(1));
    EXPECT_EQ(0, p.AddField(CAdvAnlzData(1, 1), nullptr));  // no number left
    EXPECT_EQ(0, p.AddNumberField(1, 1, nullptr));
    EXPECT_EQ(253, p.GetNumberOfFields());
}

// A packet rebuilt in place many times with more fields than fit together
// at once, some too long to be kept inside their value, added as a copy,
// moved in or built from a number: every field keeps
// its address and value while later ones are added, and removing, cleaning
// and copying end each field once (the sanitizer build sees a double end or
// a leak).
TEST(AdvAnlzPacket, FieldsKeepTheirPlaceWhileThePacketGrowsAndIsRebuilt)
{
    // Gives the same value for the same arguments, so the expected content can be built again
    // after the original was moved away.
    const auto valueOf = [](int round, int i) {
        // Every fifth field is 24 bytes long; the others 12 bits.
        if (i % 5 == 0) {
            CByteArray bytes;
            for (int b = 0; b < 24; ++b)
                bytes.Add(static_cast<BYTE>(round * 31 + i + b));
            return CAdvAnlzData(bytes);
        }
        // The largest number is 2 * 1000 + 69 = 2069, which fits in 12 bits.
        return CAdvAnlzData(static_cast<ULONGLONG>(round * 1000 + i), 12);
    };
    CAdvAnlzPacket p;
    for (int round = 0; round < 3; ++round) {
        // A short round between two long ones, so the packet is filled far less and then fully
        // again.
        const int count = round == 1 ? 7 : 70;
        std::vector<const CAdvAnlzField*> fields;
        for (int i = 0; i < count; ++i) {
            CAdvAnlzData value = valueOf(round, i);
            // Odd fields are moved in. Of the even ones, those with i % 4 == 2 are built from a
            // number, unless i is a multiple of 5, because 24 bytes do not fit in a 64-bit number.
            // The rest are copied.
            const BYTE added = i % 2                   ? p.AddField(std::move(value), &attrA)
                               : i % 5 != 0 && i % 4 == 2 ? p.AddNumberField(value.Cast64Bits(), 12, &attrB)
                                                        : p.AddField(value, &attrB);
            ASSERT_EQ(i + 1, added);
            // Remembered as soon as the field exists, and compared after the later ones have been
            // added. A packet that relocated its fields while growing would fail there.
            fields.push_back(p.GetField(static_cast<BYTE>(i + 1)));
        }
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << " field " << i);
            EXPECT_EQ(fields[i], p.GetField(static_cast<BYTE>(i + 1)));
            EXPECT_EQ(valueOf(round, i), fields[i]->Data());
            EXPECT_EQ(i % 2 ? &attrA : &attrB, fields[i]->GetExtraAttr());
        }
        EXPECT_TRUE(p.RemoveField(3));
        const CAdvAnlzPacket copy(p);
        p.Clean();
        ASSERT_EQ(count - 1, copy.GetNumberOfFields());
        CAdvAnlzData last;
        // The last field still has the number count, although the removal moved it to position
        // count - 1.
        copy.GetFieldData(static_cast<BYTE>(count), last);
        EXPECT_EQ(valueOf(round, count - 1), last);
        EXPECT_EQ(nullptr, copy.GetField(3));
    }
}

TEST(AdvAnlzMaskedPacket, FieldMasksAndPacketMask)
{
    CAdvAnlzMaskedPacket p;
    p.AddField(CAdvAnlzData(0x5, 3), nullptr);
    p.AddField(CAdvAnlzData(0x1F, 5), CAdvAnlzData(0x03, 5), nullptr);
    // A field added from a number is a masked one too.
    EXPECT_EQ(3, p.AddNumberField(0xAB, 8, nullptr));

    CAdvAnlzData mask;
    EXPECT_EQ(16u, p.GetPacketMask(mask));
    // From the low end: 111, then 00011 from bit 3 and 11111111 from bit 8. That is 0x07 + 0x18 +
    // 0xFF00.
    EXPECT_EQ(0xFF1Fu, mask.Cast32Bits());  // 111 | 00011 | 11111111

    EXPECT_EQ(16u, p.ClearAllMasks());
    p.GetPacketMask(mask);
    EXPECT_EQ(0u, mask.Cast32Bits());
    EXPECT_EQ(16u, p.ResetAllMasks());
    p.GetPacketMask(mask);
    EXPECT_EQ(0xFFFFu, mask.Cast32Bits());

    EXPECT_EQ(5u, p.ClearFieldMask(2));
    EXPECT_EQ(3u, p.SetFieldMask(1, CAdvAnlzData(0x2, 3)));
    // Numbers that name no field change nothing and return 0.
    EXPECT_EQ(0u, p.SetFieldMask(7, CAdvAnlzData(0x2, 3)));
    EXPECT_EQ(0u, p.ClearFieldMask(0));
    EXPECT_EQ(0u, p.ResetFieldMask(9));
    CAdvAnlzData m(1, 1);
    EXPECT_EQ(0u, p.GetFieldMask(4, m));
    EXPECT_TRUE(m.IsClean());
    p.GetPacketMask(mask);
    // Field 1 supplies 010, field 2 five zeros, and field 3 still has its eight ones from bit 8
    // up.
    EXPECT_EQ(0xFF02u, mask.Cast32Bits());

    // The packet mask is dealt out in sequence order; fields past its end
    // stay don't-care, as do the uncovered bits of the field it ends in.
    EXPECT_EQ(16u, p.SetPacketMask(CAdvAnlzData(0b1000010, 7)));
    // Field 1 takes the low bits 010 and field 2 the remaining 1000. Bit 4 of field 2 is not
    // covered and becomes 1, so 11000, and field 3 gets nothing and turns all ones.
    CAdvAnlzData f1, f2, f3;
    p.GetFieldMask(1, f1);
    p.GetFieldMask(2, f2);
    p.GetFieldMask(3, f3);
    EXPECT_EQ(0b010u, f1.Cast32Bits());
    EXPECT_EQ(0b11000u, f2.Cast32Bits());
    EXPECT_EQ(0xFFu, f3.Cast32Bits());

    // Data set through the packet keeps the masked behaviour.
    p.ClearAllMasks();
    // The field grows from 3 to 6 bits under a zero mask, so the three new upper bits are the
    // don't-care ones.
    EXPECT_EQ(6u, p.SetFieldData(1, CAdvAnlzData(0x3F, 6)));
    p.GetFieldMask(1, f1);
    EXPECT_EQ(0b111000u, f1.Cast32Bits());
    // With 0 passed in, the six digits still come out in full.
    DWORD bytes = 0;
    EXPECT_STREQ("XXX111", p.GetFieldBriefPattern(1, RadixBinX, bytes, BitTextMsbLeft, 0));

    p.Clean();
    EXPECT_EQ(0, p.GetNumberOfFields());
    EXPECT_EQ(0u, p.GetPacketMask(mask));
}

} // namespace
