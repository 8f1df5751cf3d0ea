/*
 * Exercises the conversions between arrays and automation variants, 64-bit values and their hex
 * text, and a table of messages read from a text file. The array tests put values into a variant
 * with one converter, look at the raw SAFEARRAY through elementsOf, and read the variant back into
 * an array that already holds something, which shows whether the output is appended to or emptied.
 * Several tests pass the same variant through one conversion after another, so they also depend on
 * the former content being replaced. The table tests write their own file in the temporary folder,
 * and the fixture removes it after each test.
 */
#include "common/AfxFunctions.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <type_traits>
#include <string>
#include <vector>

namespace {

// The elements of a one-dimensional array variant, checked for the shape
// every conversion makes: VT_ARRAY of the element type, lower bound 0.
template <class T>
std::vector<T> elementsOf(const VARIANT& v, VARTYPE elementType)
{
    EXPECT_EQ(VT_ARRAY | elementType, v.vt);
    // The expectation above only records a failure and goes on, so this test keeps the code below
    // from reading parray when the union holds something else or a null pointer.
    if (v.vt != (VT_ARRAY | elementType) || !v.parray)
        return {};
    EXPECT_EQ(elementType, v.parray->vt);
    // Starts at -1 so that a call that writes nothing cannot pass for a lower bound of 0.
    LONG lower = -1;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(v.parray, 1, &lower));
    EXPECT_EQ(0, lower);
    // The elements are copied bit by bit as T. For BSTR and VARIANT the copies still point to
    // strings the variant owns, so the result is good only while the variant keeps its array.
    const auto* p = static_cast<const T*>(v.parray->pvData);
    return std::vector<T>(p, p + v.parray->rgsabound[0].cElements);
}

// Appends the values to an array (a named one or a temporary); returns it.
template <class A>
std::remove_reference_t<A>& fill(A&& a, std::initializer_list<typename std::remove_reference_t<A>::BASE_TYPE> values)
{
    for (auto v : values)
        a.Add(v);
    // For a temporary the reference is valid only to the end of the full expression, so callers
    // pass it straight on as an argument and do not keep it.
    return a;
}

template <class A>
std::vector<typename A::BASE_TYPE> contentOf(const A& a)
{
    return std::vector<typename A::BASE_TYPE>(a.GetData(), a.GetData() + a.GetSize());
}

// --- arrays and automation values ---------------------------------------------

TEST(VariantArrays, NumberArraysRoundTripAndAppendToWhatTheOutputHolds)
{
    COleVariant v(LONG(7));  // replaced by every conversion
    ASSERT_TRUE(AfxConvertByteArrayToVariant(&v, fill(CByteArray(), {1, 0x80, 0xFF})));
    EXPECT_EQ((std::vector<BYTE>{1, 0x80, 0xFF}), elementsOf<BYTE>(v, VT_UI1));
    CByteArray bytes;
    fill(bytes, {9});
    ASSERT_TRUE(AfxConvertVariantToByteArray(bytes, &v));
    // The 9 put in before the call stays in front: this direction appends to the output and does
    // not clear it.
    EXPECT_EQ((std::vector<BYTE>{9, 1, 0x80, 0xFF}), contentOf(bytes));

    ASSERT_TRUE(AfxConvertWordArrayToVariant(&v, fill(CWordArray(), {0x1234, 0xFFFF})));
    EXPECT_EQ((std::vector<USHORT>{0x1234, 0xFFFF}), elementsOf<USHORT>(v, VT_UI2));
    CWordArray words;
    fill(words, {5});
    ASSERT_TRUE(AfxConvertVariantToWordArray(words, &v));
    EXPECT_EQ((std::vector<WORD>{5, 0x1234, 0xFFFF}), contentOf(words));

    CArray<UINT, UINT> values;
    values.Add(0xDEADBEEF);
    values.Add(0);
    ASSERT_TRUE(AfxConvertUINTArrayToVariant(&v, values));
    EXPECT_EQ((std::vector<ULONG>{0xDEADBEEF, 0}), elementsOf<ULONG>(v, VT_UI4));
    // The array that supplied the variant is now the output, so its two values appear twice
    // afterwards.
    ASSERT_TRUE(AfxConvertVariantToUINTArray(values, &v));
    EXPECT_EQ((std::vector<UINT>{0xDEADBEEF, 0, 0xDEADBEEF, 0}), contentOf(values));
}

TEST(VariantArrays, StringsTravelAsSystemStrings)
{
    CStringArray strings;
    strings.Add("Setup");
    strings.Add("");
    strings.Add("Gr\xFC\xDF \x80");  // Windows-1252
    COleVariant v;
    ASSERT_TRUE(AfxConvertStringArrayToVariant(&v, strings));
    const auto elements = elementsOf<BSTR>(v, VT_BSTR);
    ASSERT_EQ(3u, elements.size());
    // The bytes FC, DF and 80 arrive as U+00FC, U+00DF and U+20AC. The length comes from the
    // BSTR's own prefix, not from a search for a NUL.
    EXPECT_EQ(std::u16string(u"Grüß €"), std::u16string(elements[2], SysStringLen(elements[2])));

    CStringArray back;
    back.Add("first");
    ASSERT_TRUE(AfxConvertVariantToStringArray(back, &v));
    ASSERT_EQ(4, back.GetSize());
    EXPECT_STREQ("first", back[0]);
    EXPECT_STREQ("Setup", back[1]);
    EXPECT_STREQ("", back[2]);
    EXPECT_STREQ("Gr\xFC\xDF \x80", back[3]);

    CStringArray none;
    ASSERT_TRUE(AfxConvertStringArrayToVariant(&v, none));
    EXPECT_TRUE(AfxConvertVariantToStringArray(none, &v));  // an empty array is accepted
    EXPECT_EQ(0, none.GetSize());
}

TEST(VariantArrays, ByteStreamOfNoBytesIsAnEmptyArray)
{
    const BYTE data[] = {0x10, 0x20, 0x30};
    COleVariant v;
    ASSERT_TRUE(AfxConvertByteStreamToVariant(&v, data, 3));
    BYTE* out = nullptr;
    UINT n = 0;
    ASSERT_TRUE(AfxConvertVariantToByteStream(&v, &out, &n));
    ASSERT_EQ(3u, n);
    EXPECT_EQ((std::vector<BYTE>{0x10, 0x20, 0x30}), std::vector<BYTE>(out, out + n));
    // The buffer passes to the caller, who releases it with delete[].
    delete[] out;

    ASSERT_TRUE(AfxConvertByteStreamToVariant(&v, nullptr, 0));
    EXPECT_TRUE(elementsOf<BYTE>(v, VT_UI1).empty());
    // A value that cannot be the answer, so the zero below must have been written by the call.
    n = 99;
    ASSERT_TRUE(AfxConvertVariantToByteStream(&v, &out, &n));
    EXPECT_EQ(0u, n);
    delete[] out;
}

TEST(VariantArrays, WrongTypesAreRefusedAndNothingIsConverted)
{
    COleVariant words;
    ASSERT_TRUE(AfxConvertWordArrayToVariant(&words, fill(CWordArray(), {1, 2})));
    // The right element type without VT_ARRAY: a single byte is not taken for an array of one.
    COleVariant scalarByte(BYTE(3));
    COleVariant text("text");
    // An array variant whose array holds another element type than it says.
    COleVariant inconsistent;
    ASSERT_TRUE(AfxConvertWordArrayToVariant(&inconsistent, fill(CWordArray(), {1})));
    inconsistent.vt = VT_ARRAY | VT_UI1;

    for (const COleVariant* v : {&words, &scalarByte, &text, &inconsistent}) {
        CByteArray bytes;
        // The outputs hold known values before each call, so the checks can tell a refusal that
        // touches nothing from one that first empties the array or resets the pointer and count.
        fill(bytes, {7});
        EXPECT_FALSE(AfxConvertVariantToByteArray(bytes, v));
        EXPECT_EQ((std::vector<BYTE>{7}), contentOf(bytes));
        BYTE* data = nullptr;
        UINT n = 5;
        EXPECT_FALSE(AfxConvertVariantToByteStream(v, &data, &n));
        EXPECT_EQ(nullptr, data);
        EXPECT_EQ(5u, n);
        CStringArray strings;
        EXPECT_FALSE(AfxConvertVariantToStringArray(strings, v));
    }
    // Makes the type agree with the array's real element type again before the destructor clears
    // the variant.
    inconsistent.vt = VT_ARRAY | VT_UI2;

    CWordArray out;

    fill(out, {7});
    // The refusal shows only in the output here: the 7 stays alone.
    AfxConvertVariantToIntArray(out, &words);  // VT_UI2 is not VT_I2
    EXPECT_EQ((std::vector<WORD>{7}), contentOf(out));
    CArray<UINT, UINT> values;
    // The values would fit into UINT, but the element type has to match; words are not widened.
    EXPECT_FALSE(AfxConvertVariantToUINTArray(values, &words));
    EXPECT_TRUE(AfxConvertVariantToWordArray(out, &words));
    EXPECT_EQ((std::vector<WORD>{7, 1, 2}), contentOf(out));
}

TEST(VariantArrays, SignedWordsAppendAsTheirBits)
{
    CWordArray words;
    fill(words, {0x8001, 5});
    _variant_t v;
    AfxConvertWordArrayToVariantArray(&v, words);
    // The same values as a VT_I2 array, as automation clients send them.
    COleVariant shorts;
    shorts.vt = VT_ARRAY | VT_I2;
    // Built by hand and handed to the COleVariant, whose destructor then destroys the array.
    shorts.parray = SafeArrayCreateVector(VT_I2, 0, 2);
    static_cast<SHORT*>(shorts.parray->pvData)[0] = -2;
    static_cast<SHORT*>(shorts.parray->pvData)[1] = 300;
    CWordArray out;
    fill(out, {1});
    AfxConvertVariantToIntArray(out, &shorts);
    // The signed -2 has the 16 bits FFFE and lands in the unsigned array as 0xFFFE; 300 is the
    // same in both types. The 1 from before stays in front.
    EXPECT_EQ((std::vector<WORD>{1, 0xFFFE, 300}), contentOf(out));
}

TEST(VariantArrays, ArraysOfVariants)
{
    _variant_t v(LONG(1));
    AfxConvertByteArrayToVariantArray(&v, fill(CByteArray(), {0xAB, 0}));
    auto elements = elementsOf<VARIANT>(v, VT_VARIANT);
    ASSERT_EQ(2u, elements.size());
    EXPECT_EQ(VT_UI1, elements[0].vt);
    EXPECT_EQ(0xAB, elements[0].bVal);

    AfxConvertWordArrayToVariantArray(&v, fill(CWordArray(), {0xFFFF, 0x1234}));
    elements = elementsOf<VARIANT>(v, VT_VARIANT);
    ASSERT_EQ(2u, elements.size());
    // Words become signed VT_I2 elements, so 0xFFFF reads as -1, while bytes keep the unsigned
    // VT_UI1.
    EXPECT_EQ(VT_I2, elements[0].vt);
    EXPECT_EQ(-1, elements[0].iVal);

    // Reading back: the output is emptied first, the elements of other
    // types than VT_I2 and VT_UI1 are skipped, and the variant gives its
    // array up.
    COleVariant mixed;
    mixed.vt = VT_ARRAY | VT_VARIANT;
    mixed.parray = SafeArrayCreateVector(VT_VARIANT, 0, 4);
    VARIANT item;
    VariantInit(&item);
    LONG i = 0;
    item.vt = VT_I2, item.iVal = -2;
    // SafeArrayPutElement stores a copy of the variant, so the same item can be refilled for the
    // next index.
    SafeArrayPutElement(mixed.parray, &i, &item), ++i;
    item.vt = VT_I4, item.lVal = 77;
    SafeArrayPutElement(mixed.parray, &i, &item), ++i;
    item.vt = VT_UI1, item.bVal = 0xC8;
    SafeArrayPutElement(mixed.parray, &i, &item), ++i;
    _variant_t textItem("skipped");
    SafeArrayPutElement(mixed.parray, &i, &textItem);
    // Taken before the first read, because reading empties the variant and the second converter
    // needs the same four elements.
    COleVariant mixedCopy(mixed);

    CUIntArray values;
    values.Add(42);
    AfxConvertVariantArrayToUIntArray(values, &mixed);
    // The -2 is widened with its sign to 0xFFFFFFFE, while the unsigned byte 0xC8 stays 200. The
    // 42 is gone, and the VT_I4 77 and the text left no gap.
    EXPECT_EQ((std::vector<UINT>{0xFFFFFFFEu, 0xC8}), contentOf(values));
    EXPECT_EQ(VT_EMPTY, mixed.vt);

    CWordArray words;

    fill(words, {42});
    AfxConvertVariantArrayToWordArray(words, &mixedCopy);
    // The same elements in a 16-bit output: -2 is now 0xFFFE.
    EXPECT_EQ((std::vector<WORD>{0xFFFE, 0xC8}), contentOf(words));

    // Another type: the output is left empty, the variant as it was.
    COleVariant bytes;
    ASSERT_TRUE(AfxConvertByteArrayToVariant(&bytes, fill(CByteArray(), {1})));
    // Brings the array to three values, so the size of 0 below shows that the output is emptied
    // even when the variant is refused.
    values.Add(1);
    AfxConvertVariantArrayToUIntArray(values, &bytes);
    EXPECT_EQ(0, values.GetSize());
    EXPECT_EQ(VT_ARRAY | VT_UI1, bytes.vt);
}

// --- 64-bit values ------------------------------------------------------------------

TEST(Int64Variants, ValueTravelsInTheEightByteType)
{
    VARIANT v = AfxConvertInt64ToVariant(-0x123456789ALL);
    EXPECT_EQ(VT_I8, v.vt);
    // 20 is the standard number of VT_I8; writing it out also holds the platform's definition to
    // that number.
    EXPECT_EQ(20, v.vt);
    EXPECT_EQ(-0x123456789ALL, AfxConvertVariantToInt64(_variant_t(v)));
    // The value field is read whatever the type says.
    EXPECT_EQ(0x7F, AfxConvertVariantToInt64(_variant_t(LONG(0x7F))));
    // This value needs more than 32 bits, so reading only the low half would not pass.
    EXPECT_EQ(1000000000000LL, AfxConvertVariantToInt64(_variant_t(ULONGLONG(1000000000000ull))));
}

struct HexCase
{
    ULONGLONG value;
    const char* text;
};

class HexText : public testing::TestWithParam<HexCase>
{
};

TEST_P(HexText, ShownAndReadBack)
{
    const HexCase& c = GetParam();
    EXPECT_STREQ(c.text, AfxUInt64ToHexText(c.value));
    EXPECT_EQ(c.value, AfxHexTextToUInt64(c.text));
}

// The text is upper case without leading zeros, with one digit for zero. The two largest cases use
// all 16 digits and the top bit, which a signed conversion would get wrong.
INSTANTIATE_TEST_SUITE_P(Values, HexText,
                         testing::Values(HexCase{0, "0"}, HexCase{255, "FF"}, HexCase{0xABCDEF, "ABCDEF"},
                                         HexCase{0x8000000000000000ull, "8000000000000000"},
                                         HexCase{0xFFFFFFFFFFFFFFFFull, "FFFFFFFFFFFFFFFF"}));

// A plain TEST may share the name here because the parameterised suite is registered as
// Values/HexText.
TEST(HexText, TypedTextIsReadLeniently)
{
    EXPECT_EQ(255u, AfxHexTextToUInt64("ff"));
    EXPECT_EQ(0x0Fu, AfxHexTextToUInt64("000F"));
    EXPECT_EQ(0u, AfxHexTextToUInt64(""));
}

// --- the messages table ------------------------------------------------------------

class MessagesTable : public testing::Test
{
protected:
    void TearDown() override { std::remove(m_path.c_str()); }
    // Replaces any former content. The stream closes at the end of the function, so the text is in
    // the file before a table reads it.
    void Write(const std::string& content)
    {
        std::ofstream out(m_path, std::ios::binary);
        out << content;
    }
    std::string m_path = ::testing::TempDir() + "framlet_messages.txt";
};

TEST_F(MessagesTable, ReadOnceOnFirstUse)
{
    CMessagesTable table(m_path);
    // Nothing is read before the first text is asked for.
    Write("# messages\n20010\tDevice not found.\n20011\tLine\\none\n");
    EXPECT_STREQ("Device not found.", table.GetString(20010));
    // The file holds a backslash followed by an n; the table turns the pair into a real line
    // break.
    EXPECT_STREQ("Line\none", table.GetString(20011));
    EXPECT_STREQ("", table.GetString(20012));
    // Kept: a changed file is not read again.
    Write("20010\tChanged\n");
    EXPECT_STREQ("Device not found.", table.GetString(20010));
}

TEST_F(MessagesTable, MissingOrDamagedFile)
{
    CMessagesTable missing(m_path + ".none");
    EXPECT_STREQ("", missing.GetString(1));

    // Reading ends at the line without a number and a tab: the entry before it is kept, and the
    // sound one after it is not reached.
    Write("1\tkept\nbroken line\n2\tlost\n");
    CMessagesTable damaged(m_path);
    EXPECT_STREQ("kept", damaged.GetString(1));
    EXPECT_STREQ("", damaged.GetString(2));
}

TEST(MessagesTableOfTheSuite, IsTheInstalledMessagesFile)
{
    // Only the file name is compared, as the folder depends on where the program is installed.
    EXPECT_EQ("messages.txt", platform::PathFileName(CMessagesTable::Suite().GetPath()));
    EXPECT_STREQ("", AfxBTLoadString(0xFFFFFFF0u));
}

} // namespace
