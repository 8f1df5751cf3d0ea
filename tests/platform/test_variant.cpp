/*
 * Checks strings, one-dimensional arrays and variants for what they hold and who frees it, through
 * the plain functions and the wrapper classes _variant_t and COleVariant. The layers build on one
 * another: arrays hold strings or variants, a variant holds a string or an array, and a wrapper
 * holds a variant. The common rule is that putting, getting and copying duplicate owned contents,
 * so caller and container free their own; attaching, detaching and moving hand the one value over
 * and leave the source empty. A locked array cannot be destroyed, and a refused operation leaves
 * its target as it was.
 */
#include "platform/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// A variant holding a string made from 8-bit text.
VARIANT textVariant(const char* text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringFromText(text);
    return v;
}

CString elementText(SAFEARRAY* array, LONG index)
{
    // GetElement hands out a separate copy of the string, so it is freed here once converted.
    BSTR s = nullptr;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &s), S_OK);
    CString text = SysStringToText(s);
    SysFreeString(s);
    return text;
}

} // namespace

TEST(BstrTest, LengthPrefixedStringsWithEmbeddedZeros)
{
    BSTR s = SysAllocString(u"abc");
    ASSERT_NE(s, nullptr);
    // Three characters of two bytes give a byte length of 6. The closing zero at s[3] is stored
    // but not counted.
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[3], 0);
    SysFreeString(s);

    const char16_t withZero[] = {u'a', 0, u'b'};
    s = SysAllocStringLen(withZero, 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[2], u'b');
    EXPECT_EQ(SysStringToText(s), CString("a\0b", 3));
    SysFreeString(s);

    s = SysAllocStringLen(nullptr, 2);  // room for two characters, zeroed
    EXPECT_EQ(SysStringLen(s), 2u);
    EXPECT_EQ(s[0], 0);
    SysFreeString(s);

    // A null string counts as an empty one: its length is 0, its text is empty, and it may be
    // freed.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringToText(nullptr), CString());
    SysFreeString(nullptr);
}

TEST(BstrTest, EightBitTextConvertsAsWindows1252)
{
    std::string all;
    // Byte c sits at index c - 1 because the text starts at 1, so 0x80 is found at 127.
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    BSTR s = SysAllocStringFromText(all);
    ASSERT_EQ(SysStringLen(s), 255u);
    EXPECT_EQ(s[0x80 - 1], u'\u20AC');  // euro sign
    EXPECT_EQ(s[0xE9 - 1], u'\u00E9');
    EXPECT_EQ(s[0x81 - 1], u'\u0081');  // unassigned bytes keep their value
    EXPECT_EQ(SysStringToText(s).str(), all);
    SysFreeString(s);

    BSTR empty = SysAllocStringFromText("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);

    // Characters that Windows-1252 lacks, a pair for one character beyond
    // the basic plane, and a lone surrogate each become one '?'.
    EXPECT_EQ(platform::Utf16ToCp1252(u"A\u4E2D\U0001F600\xD800" u"B"), "A???B");
}

TEST(SafeArrayTest, ByteVectorDescribesItselfAndHoldsItsData)
{
    // The arguments are type, lower bound and count, so four bytes from 0 give an upper bound of
    // 3.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 4);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(array), 1u);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
    EXPECT_EQ(vt, VT_UI1);
    LONG lower = -1, upper = -1;
    EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 3);
    EXPECT_EQ(SafeArrayGetLBound(array, 2, &lower), DISP_E_BADINDEX);

    BYTE* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)), S_OK);
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<BYTE>(0xA0 + i);
    // AccessData has locked the array, which blocks Destroy until the matching UnaccessData. A
    // second UnaccessData has no lock left to release and fails.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);

    LONG index = 2;
    BYTE b = 0;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &b), S_OK);
    EXPECT_EQ(b, 0xA2);
    b = 0x55;
    EXPECT_EQ(SafeArrayPutElement(array, &index, &b), S_OK);
    // The data pointer still refers to the array's own storage, so it shows the new value.
    EXPECT_EQ(data[2], 0x55);
    index = 4;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &b), DISP_E_BADINDEX);
    index = -1;
    EXPECT_EQ(SafeArrayPutElement(array, &index, &b), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArrayTest, BoundsAndTypesThatAreRefused)
{
    // Lower bound other than 0: indices count from it.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 5, 2);
    ASSERT_NE(array, nullptr);
    LONG value = 77, index = 6, out = 0;
    EXPECT_EQ(SafeArrayPutElement(array, &index, &value), S_OK);
    EXPECT_EQ(SafeArrayGetElement(array, &index, &out), S_OK);
    EXPECT_EQ(out, 77);
    // Two elements from 5 are 5 and 6, so 7 is the first index past the end.
    index = 7;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &out), DISP_E_BADINDEX);
    SafeArrayDestroy(array);

    // No elements: the upper bound is one below the lower; data is still
    // addressable.
    array = SafeArrayCreateVector(VT_UI2, 0, 0);
    ASSERT_NE(array, nullptr);
    LONG upper = 0;
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(upper, -1);
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(array, &data), S_OK);
    EXPECT_NE(data, nullptr);
    SafeArrayUnaccessData(array);
    SafeArrayDestroy(array);

    for (VARTYPE vt : {VT_EMPTY, VT_NULL, VT_DECIMAL, VT_DISPATCH, static_cast<VARTYPE>(VT_ARRAY | VT_UI1)})
        EXPECT_EQ(SafeArrayCreateVector(vt, 0, 1), nullptr) << vt;
    // Either bound is acceptable alone, two elements from 0; it is the second dimension that is
    // refused.
    const SAFEARRAYBOUND twoDims[2] = {{2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 2, twoDims), nullptr);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArrayTest, StringElementsAreCopiedInAndOut)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetElemsize(array), sizeof(BSTR));

    LONG index = 0;
    BSTR mine = SysAllocStringFromText("caf\xE9");
    // A string goes in as the BSTR itself, while the other element types used here are passed by
    // address. GetElement takes an address in both cases.
    ASSERT_EQ(SafeArrayPutElement(array, &index, mine), S_OK);
    SysFreeString(mine);  // the array holds its own copy
    EXPECT_EQ(elementText(array, 0), CString("caf\xE9"));

    // Replacing an element frees the one it held.
    BSTR other = SysAllocStringFromText("second");
    ASSERT_EQ(SafeArrayPutElement(array, &index, other), S_OK);
    SysFreeString(other);
    EXPECT_EQ(elementText(array, 0), CString("second"));

    // What GetElement gives is the caller's own copy.
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(array, &index, &got), S_OK);
    BSTR* stored = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&stored));
    EXPECT_NE(got, stored[0]);
    SafeArrayUnaccessData(array);
    SysFreeString(got);

    // Untouched elements are null strings, which read back as null.
    index = 1;
    // The variable starts out non-null to show that GetElement overwrites it with null. The old
    // string is not freed by that, so before keeps it for the test to free.
    got = SysAllocString(u"x");
    BSTR before = got;
    ASSERT_EQ(SafeArrayGetElement(array, &index, &got), S_OK);
    EXPECT_EQ(got, nullptr);
    SysFreeString(before);
    // A null string can be stored.
    index = 2;
    EXPECT_EQ(SafeArrayPutElement(array, &index, nullptr), S_OK);

    // Destroying frees every element (checked by the leak checker).
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArrayTest, VariantElementsAreDeepCopies)
{
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    ASSERT_NE(array, nullptr);
    LONG index = 0;
    VARIANT text = textVariant("inner");
    ASSERT_EQ(SafeArrayPutElement(array, &index, &text), S_OK);
    // The element was copied on the way in, so clearing the source must not touch the text read
    // back below.
    VariantClear(&text);

    _variant_t small(SHORT(-3));
    index = 1;
    ASSERT_EQ(SafeArrayPutElement(array, &index, &small), S_OK);

    // GetElement writes over uninitialised storage and hands out a copy.
    VARIANT out;
    out.vt = 0xBEEF;  // garbage: must not be freed
    index = 0;
    ASSERT_EQ(SafeArrayGetElement(array, &index, &out), S_OK);
    ASSERT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(SysStringToText(out.bstrVal), CString("inner"));
    VARIANT* elements = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&elements));
    EXPECT_NE(out.bstrVal, elements[0].bstrVal);
    SafeArrayUnaccessData(array);
    // The next GetElement writes over out without freeing it, so the string has to go first.
    VariantClear(&out);

    index = 1;
    ASSERT_EQ(SafeArrayGetElement(array, &index, &out), S_OK);
    EXPECT_EQ(out.vt, VT_I2);
    EXPECT_EQ(out.iVal, -3);

    // Putting a variant of an unknown type is refused; the element stays.
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_DISPATCH;
    EXPECT_EQ(SafeArrayPutElement(array, &index, &bad), DISP_E_BADVARTYPE);
    // The variant still holds VT_I2 from the earlier read; emptying it makes sure the type checked
    // below comes from the array.
    VariantInit(&out);
    ASSERT_EQ(SafeArrayGetElement(array, &index, &out), S_OK);
    EXPECT_EQ(out.vt, VT_I2);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(VariantTest, CopyOfAStringArrayIsIndependentAndClearFreesIt)
{
    VARIANT original;
    VariantInit(&original);
    original.vt = VT_ARRAY | VT_BSTR;
    original.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    for (LONG i = 0; i < 2; ++i) {
        BSTR s = SysAllocStringFromText(i == 0 ? "zero" : "one");
        SafeArrayPutElement(original.parray, &i, s);
        SysFreeString(s);
    }

    // The destination already owns a string, which VariantCopy has to free before it takes the
    // array's copy.
    VARIANT copy = textVariant("replaced by the copy");
    ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
    ASSERT_EQ(copy.vt, VT_ARRAY | VT_BSTR);
    ASSERT_NE(copy.parray, original.parray);
    LONG index = 0;
    BSTR changed = SysAllocStringFromText("changed");
    // Changing the copy and then reading the original would expose storage shared between the two.
    SafeArrayPutElement(copy.parray, &index, changed);
    SysFreeString(changed);
    EXPECT_EQ(elementText(original.parray, 0), CString("zero"));
    EXPECT_EQ(elementText(copy.parray, 0), CString("changed"));
    EXPECT_EQ(elementText(copy.parray, 1), CString("one"));

    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(copy.vt, VT_EMPTY);
    EXPECT_EQ(copy.parray, nullptr);

    // A locked array cannot be cleared away.
    void* data;
    SafeArrayAccessData(original.parray, &data);
    EXPECT_EQ(VariantClear(&original), DISP_E_ARRAYISLOCKED);
    // The refused clear leaves type and array in place, so the variant can be cleared after the
    // unlock.
    EXPECT_EQ(original.vt, VT_ARRAY | VT_BSTR);
    SafeArrayUnaccessData(original.parray);
    EXPECT_EQ(VariantClear(&original), S_OK);
}

TEST(VariantTest, ReferencesOwnNothingAndBadTypesAreRefused)
{
    LONG target = 5;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_I4;
    ref.plVal = &target;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
    // A reference is copied as an address, so both point at target, and clearing one neither frees
    // nor changes the 5 stored there.
    EXPECT_EQ(copy.plVal, &target);
    EXPECT_EQ(VariantClear(&ref), S_OK);
    EXPECT_EQ(ref.vt, VT_EMPTY);
    EXPECT_EQ(*copy.plVal, 5);

    for (VARTYPE vt : {VT_CY, VT_DATE, VT_DISPATCH, VT_UNKNOWN, VT_DECIMAL, VT_VARIANT,
                       static_cast<VARTYPE>(0x1000 | VT_I4), static_cast<VARTYPE>(99)}) {
        VARIANT bad;
        VariantInit(&bad);
        bad.vt = vt;
        // The destination holds a string of its own, which shows that the type is checked before
        // the old value is freed.
        VARIANT dest = textVariant("kept");
        EXPECT_EQ(VariantCopy(&dest, &bad), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(SysStringToText(dest.bstrVal), CString("kept"));
        EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE) << vt;
        VariantClear(&dest);
    }
}

TEST(VariantWrapperTest, ScalarConstructorsGiveTheirTypes)
{
    // A row pairs a detached value with its expected type and raw bits. SHORT(-2) must give 0xFFFE
    // and not a sign-extended value, and SHORT(3) as VT_BOOL becomes 0xFFFF, the variant form of
    // true.
    struct Case
    {
        VARIANT v;
        VARTYPE vt;
        LONGLONG bits;  // the 64-bit value field, upper bytes zero
    };
    // Built through the wrappers, then detached so the table owns nothing.
    const Case cases[] = {
        {_variant_t(BYTE(200)).Detach(), VT_UI1, 200},
        {_variant_t(CHAR(-1)).Detach(), VT_I1, 0xFF},
        {_variant_t(SHORT(-2)).Detach(), VT_I2, 0xFFFE},
        {_variant_t(SHORT(3), VT_BOOL).Detach(), VT_BOOL, 0xFFFF},
        {_variant_t(USHORT(65535)).Detach(), VT_UI2, 0xFFFF},
        {_variant_t(-1).Detach(), VT_I4, 0xFFFFFFFFLL},
        {_variant_t(LONG(0x80004005), VT_ERROR).Detach(), VT_ERROR, 0x80004005LL},
        {_variant_t(ULONG(7)).Detach(), VT_UI4, 7},
        {_variant_t(LONGLONG(-5)).Detach(), VT_I8, -5},
        {_variant_t(ULONGLONG(9)).Detach(), VT_UI8, 9},
        {_variant_t(false).Detach(), VT_BOOL, 0},
        {COleVariant(BYTE(1)).Detach(), VT_UI1, 1},
        {COleVariant(SHORT(-2)).Detach(), VT_I2, 0xFFFE},
        {COleVariant(LONG(0), VT_BOOL).Detach(), VT_BOOL, 0},
        {COleVariant(LONG(-1)).Detach(), VT_I4, 0xFFFFFFFFLL},
        {COleVariant(LONGLONG(1) << 40).Detach(), VT_I8, LONGLONG(1) << 40},
        {COleVariant(ULONG(3)).Detach(), VT_UI4, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.vt, c.vt);
        // Reading llVal whatever the type is also exposes stray bytes above a narrow value.
        EXPECT_EQ(c.v.llVal, c.bits) << c.vt;
    }
    EXPECT_EQ(_variant_t(2.5f).fltVal, 2.5f);
    EXPECT_EQ(_variant_t(2.5).dblVal, 2.5);
    EXPECT_EQ(COleVariant(0.25).vt, VT_R8);
    EXPECT_EQ(COleVariant(0.25f).vt, VT_R4);

    EXPECT_THROW(_variant_t(SHORT(1), VT_R8), _com_error);
    // Caught by hand and not with EXPECT_THROW, because the error code and the message are checked
    // too.
    try {
        COleVariant(LONG(1), VT_BSTR);
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_BADVARTYPE);
        EXPECT_NE(std::string(e.ErrorMessage()).find("0x80020008"), std::string::npos);
    }
}

TEST(VariantWrapperTest, TextCopiesAttachAndDetach)
{
    // The literal is split because a hex escape takes in following hex digits: without the gap the
    // final e would become part of the escape before it.
    COleVariant text("Gr\xFC\xDF" "e");
    ASSERT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(text.bstrVal), 5u);
    EXPECT_EQ(text.bstrVal[2], u'\u00FC');
    // The temporary wrapper lives to the end of the full expression, so its string is still there
    // while it is converted.
    EXPECT_EQ(SysStringToText(_variant_t(CString("abc")).bstrVal), CString("abc"));
    EXPECT_EQ(SysStringLen(_variant_t(u"wide").bstrVal), 4u);

    // Copies are deep.
    COleVariant copy(text);
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    // The cast selects the constructor for a plain VARIANT in place of the one for a wrapper.
    _variant_t fromVariant(static_cast<const VARIANT&>(text));
    EXPECT_NE(fromVariant.bstrVal, text.bstrVal);
    EXPECT_EQ(SysStringToText(fromVariant.bstrVal), SysStringToText(text.bstrVal));
    copy = COleVariant(SHORT(4));  // the string it held is freed
    EXPECT_EQ(copy.vt, VT_I2);

    // Detach hands the value over; Attach takes one and empties its source.
    VARIANT raw = text.Detach();
    EXPECT_EQ(text.vt, VT_EMPTY);
    _variant_t holder;
    // Emptying raw leaves holder as the one owner, so the string is not freed twice.
    holder.Attach(raw);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    EXPECT_EQ(SysStringToText(holder.bstrVal), CString("Gr\xFC\xDF" "e"));

    VARIANT taken = holder.Detach();
    _variant_t owner(taken, false);  // takes it over
    EXPECT_EQ(taken.vt, VT_EMPTY);
    _variant_t moved(std::move(owner));
    EXPECT_EQ(owner.vt, VT_EMPTY);
    EXPECT_EQ(moved.vt, VT_BSTR);

    // A wrapper built from a variant of an unknown type fails as a COM error.
    VARIANT bad;
    VariantInit(&bad);
    bad.vt = VT_UNKNOWN;
    EXPECT_THROW(_variant_t{bad}, _com_error);
    EXPECT_THROW(_variant_t(static_cast<const VARIANT*>(nullptr)), _com_error);

    moved.SetString("set");
    EXPECT_EQ(SysStringToText(moved.bstrVal), CString("set"));
    // GetAddress empties the variant before giving out its address, so a callee can fill it
    // without leaking the old string.
    VARIANT* address = moved.GetAddress();
    EXPECT_EQ(address->vt, VT_EMPTY);
    moved.Clear();
}
