#include "common/ProtocolSpec.h"

#include "TestDecoder.h"
#include "support/FailingStream.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using testdecoder::CTestSpec;

// --- field attributes ------------------------------------------------------------

struct LengthCase
{
    DWORD length, minimum, maximum;  // as given
    DWORD expectedMin, expectedMax;
};

class AttrLengths : public testing::TestWithParam<LengthCase>
{
};

TEST_P(AttrLengths, MinimumNeverAboveAndMaximumNeverBelowTheLength)
{
    const LengthCase& c = GetParam();
    const SSpecFieldAttr attr(7, "n", "a", "d", 3, c.length, c.minimum, c.maximum);
    EXPECT_EQ(c.length, attr.m_dwLength);
    EXPECT_EQ(c.expectedMin, attr.m_dwMinLength);
    EXPECT_EQ(c.expectedMax, attr.m_dwMaxLength);
}

INSTANTIATE_TEST_SUITE_P(Cases, AttrLengths,
                         testing::Values(LengthCase{8, 12, 4, 8, 8}, LengthCase{8, 4, 0xFFFFFFFFu, 4, 0xFFFFFFFFu},
                                         LengthCase{0, 0, 0, 0, 0}, LengthCase{16, 16, 16, 16, 16}));

TEST(SpecFieldAttr, ShorterConstructorsFillMinimumAndMaximum)
{
    const SSpecFieldAttr fixed(1, "n", "a", "d", 0, 12);
    EXPECT_EQ(12u, fixed.m_dwMinLength);
    EXPECT_EQ(12u, fixed.m_dwMaxLength);
    const SSpecFieldAttr withMinimum(1, "n", "a", "d", 0, 12, 20);
    EXPECT_EQ(12u, withMinimum.m_dwMinLength);
    EXPECT_EQ(12u, withMinimum.m_dwMaxLength);
    const SSpecFieldAttr empty;
    EXPECT_EQ(1u, empty.m_dwVersion);
    EXPECT_EQ(0, empty.m_wFieldId);
    EXPECT_TRUE(empty.m_strName.IsEmpty());
}

TEST(SpecFieldAttr, EqualityByNumbersOrderById)
{
    const SSpecFieldAttr a(100, "Name", "n", "", 0, 8);
    const SSpecFieldAttr renamed(100, "Other", "o", "x", 0, 8);
    const SSpecFieldAttr moved(100, "Name", "n", "", 8, 8);
    const SSpecFieldAttr higher(101, "Name", "n", "", 0, 8);

    EXPECT_TRUE(a == renamed);  // texts take no part
    EXPECT_TRUE(a != moved);
    EXPECT_TRUE(a < higher);
    EXPECT_TRUE(higher > a);
    EXPECT_FALSE(a < moved);
    EXPECT_FALSE(a > moved);
    // <= and >= are the strict order or equality: the same id at another
    // start bit is neither.
    EXPECT_FALSE(a <= moved);
    EXPECT_FALSE(a >= moved);
    EXPECT_TRUE(a <= renamed);
    EXPECT_TRUE(a <= higher);
    EXPECT_TRUE(higher >= a);
}

const SSpecFieldAttr kStored(0x1234, "Len", "", "ab", 0x10, 0x20, 0x08, 0xFFFFFFFFu);

const Bytes kStoredStreamForm = {
    0x01, 0x00, 0x00, 0x00,                    // version
    0x34, 0x12,                                // id
    0x03, 0x00, 0x00, 0x00, 'L', 'e', 'n',     // name
    0x00, 0x00, 0x00, 0x00,                    // abbreviation (empty)
    0x02, 0x00, 0x00, 0x00, 'a', 'b',          // description
    0x10, 0x00, 0x00, 0x00,                    // start bit
    0x20, 0x00, 0x00, 0x00,                    // length
    0x08, 0x00, 0x00, 0x00,                    // minimum
    0xFF, 0xFF, 0xFF, 0xFF,                    // maximum
};

TEST(SpecFieldAttr, StreamFormByteForByte)
{
    CMemoryStream s;
    ASSERT_EQ(S_OK, kStored.Save(&s));
    EXPECT_EQ(kStoredStreamForm, s.GetBytes());

    // Loaded over an attribute with texts of its own: the loaded one is the
    // saved one, its empty abbreviation included.
    s.SeekToBegin();
    SSpecFieldAttr loaded(9, "old name", "old", "old text", 1, 2);
    loaded.m_dwVersion = 7;
    ASSERT_EQ(S_OK, loaded.Load(&s));
    EXPECT_EQ(1u, loaded.m_dwVersion);
    EXPECT_TRUE(loaded == kStored);
    EXPECT_STREQ("Len", loaded.m_strName);
    EXPECT_STREQ("", loaded.m_strAbbr);
    EXPECT_STREQ("ab", loaded.m_strDescription);
}

TEST(SpecFieldAttr, StreamFailuresStopAtTheFirstOne)
{
    for (ULONG limit = 0; limit < kStoredStreamForm.size(); ++limit) {
        CFailingStream out(limit, STG_E_MEDIUMFULL);
        EXPECT_EQ(STG_E_MEDIUMFULL, kStored.Save(&out)) << limit;
        EXPECT_EQ(Bytes(kStoredStreamForm.begin(), kStoredStreamForm.begin() + limit), out.Bytes());

        CMemoryStream cut(Bytes(kStoredStreamForm.begin(), kStoredStreamForm.begin() + limit));
        SSpecFieldAttr loaded;
        EXPECT_NE(S_OK, loaded.Load(&cut)) << limit;
    }
}

TEST(SpecFieldAttr, ArchiveFormByteForByte)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        SSpecFieldAttr copy(kStored);
        copy.Serialize(ar);
    }
    const Bytes expected = {0x34, 0x12, 0x03, 'L', 'e', 'n', 0x00, 0x02, 'a', 'b', 0x10, 0x00, 0x00, 0x00,
                            0x20, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(expected.size(), file.GetLength());
    EXPECT_EQ(expected, Bytes(file.GetData(), file.GetData() + file.GetLength()));

    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    SSpecFieldAttr loaded;
    loaded.Serialize(ar);
    EXPECT_TRUE(loaded == kStored);
    EXPECT_STREQ("ab", loaded.m_strDescription);

    CMemFile cut;
    cut.Write(expected.data(), 12);
    cut.SeekToBegin();
    CArchive cutAr(&cut, CArchive::load);
    EXPECT_THROW(loaded.Serialize(cutAr), CArchiveException);
}

// --- the spec base ---------------------------------------------------------------------

// A spec with only what the base asks for, to look at the base's own
// behaviour.
class CBareSpec : public CProtocolSpec
{
public:
    int InterpretPacketData(const CAdvAnlzData&, CProtocolPacket&, int) override { return 0; }
    int GetSuggestedPacket(BYTE, CProtocolPacket&) override { return 0; }
    int GetNumberOfLayerFields() const override { return 0; }
    WORD GetLayerFieldId(int) const override { return 0; }
    CString GetLayerFieldName(WORD) const override { return CString(); }

    using CProtocolSpec::AddDirection;
    using CProtocolSpec::AddFieldOptionList;
    using CProtocolSpec::AddFormat;
    using CProtocolSpec::GetFieldOption;
};

TEST(ProtocolSpec, OptionOfAValueByNumber)
{
    CBareSpec spec;
    auto* list = new SFieldOptionList(100);
    EXPECT_EQ(0, list->AddOptionRange("Low", 1, CAdvAnlzData(0, 8), CAdvAnlzData(3, 8)));
    EXPECT_EQ(1, list->AddOptionRange("High", 2, CAdvAnlzData(4, 8), CAdvAnlzData(0xFF, 8), "HI"));
    spec.AddFieldOptionList(list);

    EXPECT_STREQ("Low", spec.GetFieldOptionName(100, CAdvAnlzData(2, 8)));
    EXPECT_STREQ("Low", spec.GetFieldOptionAbbr(100, CAdvAnlzData(2, 8)));  // abbreviation defaults to the name
    EXPECT_STREQ("High", spec.GetFieldOptionName(100, CAdvAnlzData(0x0004, 16)));
    EXPECT_STREQ("HI", spec.GetFieldOptionAbbr(100, CAdvAnlzData(0x00FF, 16)));
    EXPECT_STREQ("", spec.GetFieldOptionName(100, CAdvAnlzData(0x100, 16)));
    EXPECT_STREQ("", spec.GetFieldOptionName(101, CAdvAnlzData(2, 8)));
    EXPECT_EQ(2, spec.GetNumberOfFieldOptions(100));
    EXPECT_EQ(0, spec.GetNumberOfFieldOptions(101));
    EXPECT_EQ(nullptr, spec.GetFieldOptions(101));

    // A second list for the same field: its match wins; values it does not
    // hold still find the first list's.
    auto* more = new SFieldOptionList(100);
    EXPECT_EQ(0, more->AddOption("Two", 3, CAdvAnlzData(2, 8)));
    spec.AddFieldOptionList(more);
    EXPECT_STREQ("Two", spec.GetFieldOptionName(100, CAdvAnlzData(2, 8)));
    EXPECT_STREQ("Low", spec.GetFieldOptionName(100, CAdvAnlzData(1, 8)));
    EXPECT_EQ(3, spec.GetFieldOption(100, CAdvAnlzData(2, 8))->m_wOptionId);
    EXPECT_EQ(2, spec.GetNumberOfFieldOptions(100));  // the first list's
}

TEST(ProtocolSpec, FieldReferencesAreKeptOncePerAttribute)
{
    CTestSpec& spec = *CTestSpec::GetInstance();
    const INT_PTR before = spec.KeptReferences();
    SSpecFieldAttr attr(30500, "Probe", "p", "", 8, 8);
    const SSpecFieldAttr* first = spec.GetFieldReference(attr);
    attr.m_strName = "Renamed";  // texts do not make another attribute
    EXPECT_EQ(first, spec.GetFieldReference(attr));
    EXPECT_STREQ("Probe", first->m_strName);

    attr.m_dwStartBit = 16;
    const SSpecFieldAttr* second = spec.GetFieldReference(attr);
    EXPECT_NE(first, second);
    EXPECT_EQ(16u, second->m_dwStartBit);
    EXPECT_EQ(before + 2, spec.KeptReferences());

    // Many more, in any order: the kept copies stay in place and in
    // descending id order.
    for (WORD id : {30400, 30600, 30499, 30501, 30500})
        spec.GetFieldReference(SSpecFieldAttr(id, "x", "x", "", 0, 4));
    EXPECT_EQ(8u, first->m_dwStartBit);
    EXPECT_EQ(first, spec.GetFieldReference(SSpecFieldAttr(30500, "", "", "", 8, 8)));
    for (INT_PTR i = 1; i < spec.KeptReferences(); ++i)
        EXPECT_GE(spec.KeptReferenceId(i - 1), spec.KeptReferenceId(i));
}

TEST(ProtocolSpec, EveryAttributeFindsItsOwnKeptCopy)
{
    // Many attributes, asked for in turns: each answer is a copy with the
    // numbers asked for, and the same copy every time.
    CBareSpec spec;
    std::vector<const SSpecFieldAttr*> first;
    for (int round = 0; round < 3; ++round) {
        size_t i = 0;
        for (WORD id = 100; id < 140; ++id) {
            for (DWORD start = 0; start < 96; start += 8) {
                for (DWORD length : {0u, 1u, 8u, 16u}) {
                    const SSpecFieldAttr* kept = spec.GetFieldReference(SSpecFieldAttr(id, "", "", "", start, length));
                    ASSERT_NE(nullptr, kept);
                    ASSERT_EQ(id, kept->m_wFieldId);
                    ASSERT_EQ(start, kept->m_dwStartBit);
                    ASSERT_EQ(length, kept->m_dwLength);
                    if (round == 0)
                        first.push_back(kept);
                    else
                        ASSERT_EQ(first[i], kept) << id << " " << start << " " << length;
                    ++i;
                }
            }
        }
    }
}

TEST(ProtocolSpec, KeptCopiesMatchTheTextsAsked)
{
    // One layout, four attributes that differ in their texts: which of them
    // share a kept copy depends on the texts the match compares.
    using Match = CProtocolSpec::KeptCopyMatch;
    const SSpecFieldAttr plain(40, "Name", "abbr", "desc", 8, 8);
    const SSpecFieldAttr renamed(40, "Other", "abbr", "desc", 8, 8);
    const SSpecFieldAttr described(40, "Name", "abbr", "other", 8, 8);
    const SSpecFieldAttr abbreviated(40, "Name", "other", "desc", 8, 8);
    struct Case
    {
        Match match;
        // The copies made for plain, renamed, described and abbreviated.
        int copies;
        bool renamedShares, describedShares, abbreviatedShares;
    };
    const Case cases[] = {
        {Match::Layout, 1, true, true, true},
        {Match::LayoutAndName, 2, false, true, true},
        {Match::LayoutAndDescription, 2, true, false, true},
        {Match::LayoutAndTexts, 4, false, false, false},
    };
    for (const Case& c : cases) {
        CBareSpec spec;
        const SSpecFieldAttr* kept[] = {spec.GetFieldReference(plain, c.match),
                                        spec.GetFieldReference(renamed, c.match),
                                        spec.GetFieldReference(described, c.match),
                                        spec.GetFieldReference(abbreviated, c.match)};
        EXPECT_EQ(c.renamedShares, kept[1] == kept[0]) << int(c.match);
        EXPECT_EQ(c.describedShares, kept[2] == kept[0]) << int(c.match);
        EXPECT_EQ(c.abbreviatedShares, kept[3] == kept[0]) << int(c.match);
        EXPECT_EQ(c.copies, spec.GetNumberOfFieldReferences()) << int(c.match);
        // Asked again in another order, each finds the same copy.
        EXPECT_EQ(kept[3], spec.GetFieldReference(abbreviated, c.match));
        EXPECT_EQ(kept[1], spec.GetFieldReference(renamed, c.match));
        EXPECT_EQ(kept[2], spec.GetFieldReference(described, c.match));
        EXPECT_EQ(kept[0], spec.GetFieldReference(plain, c.match));
        EXPECT_EQ(c.copies, spec.GetNumberOfFieldReferences()) << int(c.match);
    }
}

TEST(ProtocolSpec, FormatsAndDirections)
{
    CBareSpec spec;
    EXPECT_EQ(1, spec.AddFormat(3, "Decoded"));
    EXPECT_EQ(2, spec.AddFormat(0, "Raw"));
    CByteArray formats;
    ASSERT_EQ(2, spec.GetAvailableFormats(formats));
    EXPECT_EQ(3, formats[0]);
    EXPECT_EQ(0, formats[1]);
    EXPECT_STREQ("Decoded", spec.GetFormatName(3));
    EXPECT_STREQ("", spec.GetFormatName(2));    // never added, within the stored names
    EXPECT_STREQ("", spec.GetFormatName(200));  // beyond them

    CByteArray directions;
    ASSERT_EQ(3, spec.GetAvailableDirections(directions));
    EXPECT_STREQ("M --> S", spec.GetDirectionName(0));
    EXPECT_STREQ("M <-- S", spec.GetDirectionName(1));
    EXPECT_STREQ("M <-> S", spec.GetDirectionName(2));
    EXPECT_STREQ("", spec.GetDirectionName(3));
}

// A spec with directions of its own.
class CHostOnlySpec : public CBareSpec
{
public:
    CHostOnlySpec()
    {
        ClearDirections();
        InitDirections();
    }

protected:
    void InitDirections() override { AddDirection(0, "Host"); }
};

TEST(ProtocolSpec, DerivedSpecReplacesTheDirections)
{
    CHostOnlySpec spec;
    CByteArray directions;
    EXPECT_EQ(1, spec.GetAvailableDirections(directions));
    EXPECT_STREQ("Host", spec.GetDirectionName(0));
    EXPECT_STREQ("", spec.GetDirectionName(1));
}

TEST(ProtocolSpec, GenericFieldsOfTheBase)
{
    CBareSpec bare;
    const SSpecFieldAttr* unexpected = bare.GetDefaultFieldAttr(2005);
    ASSERT_NE(nullptr, unexpected);
    EXPECT_STREQ("Unexpeced Field", unexpected->m_strName);
    EXPECT_STREQ("Unexpeced", unexpected->m_strAbbr);
    EXPECT_EQ(0xFFFFFFFFu, unexpected->m_dwMaxLength);
    const SSpecFieldAttr* fixed = bare.GetDefaultFieldAttr(2006);
    ASSERT_NE(nullptr, fixed);
    EXPECT_STREQ("fixed", fixed->m_strAbbr);
    EXPECT_STREQ("Fixed Pattern", bare.GetFieldDescription(2006, nullptr));
    EXPECT_EQ(nullptr, bare.GetDefaultFieldAttr(2007));
    EXPECT_STREQ("", bare.GetFieldDescription(2007, nullptr));

    // A decoder answers for its own block and passes the rest on.
    CTestSpec& spec = *CTestSpec::GetInstance();
    EXPECT_EQ(fixed, spec.GetDefaultFieldAttr(2006));
    EXPECT_STREQ("Payload bytes that follow", spec.GetFieldDescription(testdecoder::kLengthId, nullptr));
    ASSERT_EQ(4, spec.GetNumberOfLayerFields());
    EXPECT_STREQ("Status", spec.GetLayerFieldName(spec.GetLayerFieldId(2)));
}

// The field reader over a spec of two fields: a 16-bit word and an 8-bit
// byte.
class CReaderSpec : public CBareSpec
{
public:
    static constexpr WORD kWordId = 32000;
    static constexpr WORD kByteId = 32001;

    const SSpecFieldAttr* GetDefaultFieldAttr(WORD fieldId) const override
    {
        static const SSpecFieldAttr word(kWordId, "Word", "w", "", 0, 16);
        static const SSpecFieldAttr byte(kByteId, "Byte", "b", "", 0, 8);
        if (fieldId == kWordId)
            return &word;
        if (fieldId == kByteId)
            return &byte;
        return CProtocolSpec::GetDefaultFieldAttr(fieldId);
    }

    using CProtocolSpec::AddNextField;
};

TEST(FieldReader, FieldsLieEndToEndAndRecordTheBitsTaken)
{
    CReaderSpec spec;
    CProtocolPacket packet;
    const CAdvAnlzData data(0x00BB'AA34'12ULL, 40);  // 12 34 AA BB 00
    ULONGLONG number = 1;
    ASSERT_EQ(1, spec.AddNextField(data, packet, CReaderSpec::kWordId, FieldBytesAsCaptured, &number));
    EXPECT_EQ(0x3412u, number);
    ASSERT_EQ(2, spec.AddNextField(data, packet, CReaderSpec::kWordId, FieldBytesReversed, &number));
    EXPECT_EQ(0xAABBu, number);  // sent most significant byte first
    CAdvAnlzData value;
    packet.GetFieldData(2, value);
    EXPECT_EQ(0xAABBu, value.Cast16Bits());
    // Eight bits are never reversed; the reader follows the packet's length.
    ASSERT_EQ(3, spec.AddNextField(data, packet, CReaderSpec::kByteId, FieldBytesReversed, &number));
    EXPECT_EQ(0u, number);
    // Past the end: an empty field whose attribute says 0 bits.
    ASSERT_EQ(4, spec.AddNextField(data, packet, CReaderSpec::kWordId));
    EXPECT_EQ(0u, packet.GetFieldLength(4));

    const DWORD starts[] = {0, 16, 32, 40};
    const DWORD lengths[] = {16, 16, 8, 0};
    for (BYTE n = 1; n <= 4; ++n) {
        const SSpecFieldAttr* attr = packet.GetFieldExtraAttr(n);
        ASSERT_NE(nullptr, attr);
        EXPECT_EQ(starts[n - 1], attr->m_dwStartBit) << int(n);
        EXPECT_EQ(lengths[n - 1], attr->m_dwLength) << int(n);
        EXPECT_STREQ(n == 3 ? "Byte" : "Word", attr->m_strName);
    }
    // A field cut short by the end of the data: as many bits as remain.
    CProtocolPacket cut;
    spec.AddNextField(CAdvAnlzData(0x0102, 12), cut, CReaderSpec::kWordId, FieldBytesReversed, &number);
    EXPECT_EQ(12u, cut.GetFieldExtraAttr(1)->m_dwLength);
    // An id without an attribute adds nothing.
    EXPECT_EQ(0, spec.AddNextField(data, cut, 4242, FieldBytesAsCaptured, &number));
    EXPECT_EQ(1, cut.GetNumberOfFields());
}

TEST(FieldReader, AFullPacketTakesNoMoreFields)
{
    CReaderSpec spec;
    CProtocolPacket packet;
    const CAdvAnlzData data(CByteArray(), 0);
    for (int i = 0; i < CAdvAnlzPacket::MaxFields; ++i)
        ASSERT_NE(0, spec.AddNextField(data, packet, CReaderSpec::kByteId));
    ULONGLONG number = 1;
    EXPECT_EQ(0, spec.AddNextField(CAdvAnlzData(0xFFFF, 16), packet, CReaderSpec::kWordId, FieldBytesAsCaptured,
                                   &number));
    EXPECT_EQ(0u, number);
    EXPECT_EQ(CAdvAnlzPacket::MaxFields, packet.GetNumberOfFields());
}

class CCountedSpec : public CSingleProtocolSpec<CCountedSpec>
{
public:
    CCountedSpec() { ++created; }
    ~CCountedSpec() override { ++destroyed; }
    int InterpretPacketData(const CAdvAnlzData&, CProtocolPacket&, int) override { return 0; }
    int GetSuggestedPacket(BYTE, CProtocolPacket&) override { return 0; }
    int GetNumberOfLayerFields() const override { return 0; }
    WORD GetLayerFieldId(int) const override { return 0; }
    CString GetLayerFieldName(WORD) const override { return CString(); }

    static inline int created = 0;
    static inline int destroyed = 0;
};

TEST(ProtocolSpec, OneInstanceMadeOnFirstUse)
{
    EXPECT_EQ(0, CCountedSpec::created);
    CCountedSpec* spec = CCountedSpec::GetInstance();
    EXPECT_EQ(spec, CCountedSpec::GetInstance());
    EXPECT_EQ(1, CCountedSpec::created);
    CCountedSpec::KillInstance();
    EXPECT_EQ(1, CCountedSpec::destroyed);
    CCountedSpec::KillInstance();  // nothing left to delete
    EXPECT_EQ(1, CCountedSpec::destroyed);
}

} // namespace
