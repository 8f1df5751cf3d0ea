// The payload records: key order and sorted insertion, the index getters,
// the archive forms (golden bytes worked out by hand) and the decimal text.
#include "payloadreport/PayLoadRecords.h"

#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

using testsupport::Bytes;

namespace {

// A value array written in place.
struct RecordKey : CDWordArray
{
    // Adds the values in the order written, so RecordKey({}) is a key with no values at all, which
    // the comparison cases need.
    RecordKey(std::initializer_list<DWORD> values)
    {
        for (DWORD v : values)
            Add(v);
    }
};

// Joins the parts with nothing between them, so each array of expected bytes can be laid out one
// field at a time and a difference points at a field.
Bytes RecordBytes(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The first sub-parameter value and the offset of each payload of a group.
std::vector<std::pair<DWORD, DWORD>> ValuesAndOffsets(const CDataPayLoadRpt& group)
{
    std::vector<std::pair<DWORD, DWORD>> out;
    // Reads value 0 of every record without asking for the count, so the groups passed here need
    // at least one sub-parameter value in each payload.
    for (const CDataPayLoadInfo* record : group.GetPayLoads())
        out.emplace_back(record->GetSubParamIDs()[0], record->GetOffset());
    return out;
}

} // namespace

// The first argument is the new key. Its values are compared in turn and the first difference
// decides; {4, 9} is below {5} at the first value, before the lengths matter.
TEST(PayLoadKeys, CompareAsUnsignedOverTheNewKeysLength)
{
    struct Case
    {
        std::initializer_list<DWORD> a, b;
        int expected;
    };
    const Case cases[] = {
        {{1, 7}, {1, 9}, -1},
        {{1, 0xFFFFFFFF}, {1, 2}, 1},        // unsigned: not -1 below 2
        {{0x80000000}, {0x7FFFFFFF}, 1},
        {{3, 4}, {3, 4}, 0},
        {{}, {5, 6}, 0},                     // an empty key equals every key
        {{5}, {5, 1}, 0},                    // only the new key's length counts
        {{5, 1}, {5}, 1},                    // beyond the other's end: greater
        {{4, 9}, {5}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComparePayLoadKeys(RecordKey(c.a), RecordKey(c.b)), c.expected)
            << "first value of a: " << (c.a.size() ? *c.a.begin() : 0);
}

// The offsets 100 to 105 number the arrivals, so records with equal keys can still be told apart.
// The three payloads with key 2 came as 102, 103 and 105 and must keep that order between keys 1
// and 3.
TEST(PayLoadGroup, PayloadsTakeSortedPlacesAndEqualKeysKeepArrivalOrder)
{
    CDataPayLoadRpt group;
    // Keys (3), (1), (2), (2), (5), (2); the offset tells the arrival.
    const DWORD keys[] = {3, 1, 2, 2, 5, 2};
    DWORD offset = 100;
    for (DWORD k : keys)
        group.AddPayLoad(RecordKey({k}), offset++, 10);
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {1, 101}, {2, 102}, {2, 103}, {2, 105}, {3, 100}, {5, 104}};
    EXPECT_EQ(ValuesAndOffsets(group), expected);
    // Six payloads of 10 bytes each: the group adds up the lengths as payloads arrive, wherever
    // they are placed.
    EXPECT_EQ(group.GetTotalLength(), 60u);
}

// A new record goes behind every record whose key is not greater. Adding 6 to 1, 3, 5, 7, 9 passes
// three of them and gives place 3; adding 2 to 1, 2, 2, 2, 2, 2, 2, 3 passes seven.
TEST(PayLoadGroup, InsertionAtTheEndsAndInTheMiddle)
{
    struct Case
    {
        std::vector<DWORD> existing;
        DWORD added;
        INT_PTR place;
    };
    const Case cases[] = {
        {{}, 4, 0},
        {{1, 2, 3}, 3, 3},          // equal to the last: appended
        {{1, 2, 3}, 0, 0},          // below the first: in front
        {{1, 1, 1}, 1, 3},
        {{1, 3, 5, 7, 9}, 6, 3},
        {{1, 3, 5, 7, 9}, 3, 2},    // after the equal one
        {{2, 4}, 3, 1},
        {{1, 2, 2, 2, 2, 2, 2, 3}, 2, 7},
    };
    // One inserter serves all the cases, so a place found for one array must not influence the
    // next.
    CSortedInserter inserter;
    for (const Case& c : cases) {
        CPayLoadArray records;
        // The record array is given plain pointers; these unique_ptrs own the records and free
        // them at the end of each case.
        std::vector<std::unique_ptr<CDataPayLoadInfo>> owned;
        for (DWORD v : c.existing) {
            owned.push_back(std::make_unique<CDataPayLoadInfo>());
            owned.back()->AddSubParamIDs(RecordKey({v}));
            records.Add(owned.back().get());
        }
        owned.push_back(std::make_unique<CDataPayLoadInfo>());
        owned.back()->AddSubParamIDs(RecordKey({c.added}));
        EXPECT_EQ(inserter.Insert(owned.back()->GetSubParamIDs(), records, owned.back().get()), c.place)
            << "adding " << c.added << " to " << c.existing.size() << " records";
        // The returned place alone could be right while the record went elsewhere, so the pointer
        // stored there is checked as well.
        EXPECT_EQ(records.GetAt(c.place), owned.back().get());
    }
}

TEST(PayLoadGetters, IndexOutsideTheValuesGivesMinusOne)
{
    CDataPayLoadInfo record;
    EXPECT_EQ(record.GetSubParamID(0), -1);  // no values at all
    // Values are stored as DWORD and returned signed: 0xFFFFFFFE reads as -2, which keeps it
    // distinct from the -1 given for a bad index.
    record.AddSubParamIDs(RecordKey({7, 0xFFFFFFFE}));
    EXPECT_EQ(record.GetSubParamID(0), 7);
    EXPECT_EQ(record.GetSubParamID(1), -2);
    EXPECT_EQ(record.GetSubParamID(2), -1);   // the count
    EXPECT_EQ(record.GetSubParamID(-1), -1);

    CDataPayLoadRpt group;
    EXPECT_EQ(group.GetParamID(0), -1);
    EXPECT_EQ(group.GetPayLoad(0), nullptr);
    group.AddParamIDs(RecordKey({4}));
    EXPECT_EQ(group.GetParamID(0), 4);
    EXPECT_EQ(group.GetParamID(1), -1);
    EXPECT_EQ(group.GetParamID(-1), -1);
}

TEST(PayLoadGetters, CopyFromTakesPositionAndValuesButNotTheLayout)
{
    CDataPayLoadInfo source;
    source.SetOffset(40);
    source.SetLength(3);
    source.AddSubParamIDs(RecordKey({1, 2}));
    source.SetSepFirstRow(9);
    CDataPayLoadInfo copy;
    // The copy starts with three values and ends with the source's two, which shows that the old
    // values are replaced and not added to.
    copy.AddSubParamIDs(RecordKey({8, 8, 8}));
    copy.SetContLastCol(5);
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetOffset(), 40u);
    EXPECT_EQ(copy.GetLength(), 3u);
    ASSERT_EQ(copy.GetSubParamCount(), 2);
    EXPECT_EQ(copy.GetSubParamID(1), 2);
    // The source's 9 is not taken over, and the 5 set on the copy before the call survives it:
    // layout fields belong to the record they were set on.
    EXPECT_EQ(copy.GetSepFirstRow(), 0);
    EXPECT_EQ(copy.GetContLastCol(), 5);
}

TEST(PayLoadArchive, GroupGoldenBytesAndReadBack)
{
    using testsupport::Le32;
    CDataPayLoadRpt group;
    group.AddParamIDs(RecordKey({2, 0x81}));
    // Added in descending key order, so the stored bytes show the sorted order and not the order
    // of the calls. Each record is written as version, length, offset, value count and values,
    // while AddPayLoad takes the offset before the length.
    group.AddPayLoad(RecordKey({9, 1}), 20, 5);
    group.AddPayLoad(RecordKey({3, 4}), 4, 16);

    const Bytes expected = RecordBytes({
        Le32(0), Le32(21),                      // version, total length
        Le32(2), Le32(2), Le32(0x81),           // parameter values
        Le32(2),                                // payload count
        Le32(0), Le32(16), Le32(4), Le32(2), Le32(3), Le32(4),  // (3, 4) first
        Le32(0), Le32(5), Le32(20), Le32(2), Le32(9), Le32(1),
    });
    const Bytes stored = testsupport::StoreBytes([&](CArchive& ar) { group.Serialize(ar); });
    EXPECT_EQ(stored, expected);

    CDataPayLoadRpt read;
    // Were this payload kept, the total below would be 22 and the count 3.
    read.AddPayLoad(RecordKey({1}), 1, 1);  // replaced by the load
    EXPECT_EQ(testsupport::LoadBytes(stored, [&](CArchive& ar) { read.Serialize(ar); }), 0u);
    EXPECT_EQ(read.GetTotalLength(), 21u);
    ASSERT_EQ(read.GetParamCount(), 2);
    EXPECT_EQ(read.GetParamID(1), 0x81);
    ASSERT_EQ(read.GetPayLoadCount(), 2);
    EXPECT_EQ(ValuesAndOffsets(read), ValuesAndOffsets(group));
    EXPECT_EQ(read.GetPayLoad(0)->GetLength(), 16u);
    EXPECT_EQ(read.GetPayLoad(1)->GetSubParamID(1), 1);
}

TEST(PayLoadArchive, CountsTheBytesCannotHoldAreRefused)
{
    using testsupport::Le32;
    // The counts are chosen large against almost no data. 0x40000000 values of 4 bytes, or
    // 0x10000000 records of at least 16 bytes, make exactly 2 to the power 32 bytes, which is 0 in
    // 32-bit arithmetic; a check by such a product would let them through.
    const Bytes cases[] = {
        RecordBytes({Le32(0), Le32(0), Le32(0x40000000)}),                       // parameter values
        RecordBytes({Le32(0), Le32(0), Le32(0), Le32(0x10000000)}),              // payloads
        RecordBytes({Le32(0), Le32(0), Le32(0), Le32(1), Le32(0), Le32(1), Le32(4), Le32(0xFFFFFFFF)}),
        RecordBytes({Le32(0), Le32(0), Le32(0), Le32(2), Le32(0), Le32(1), Le32(4), Le32(0)}),  // second record missing
    };
    for (const Bytes& bytes : cases) {
        CDataPayLoadRpt group;
        EXPECT_THROW(testsupport::LoadBytes(bytes, [&](CArchive& ar) { group.Serialize(ar); }), CArchiveException);
    }
}

TEST(PayLoadArchive, DescriptionsGoldenBytesAndReadBack)
{
    using testsupport::Le16;
    using testsupport::Le32;
    CParametesIdNameInfo info;
    // The test never deletes the item: the list it is added to becomes its owner.
    info.GetParams().Add(new CItemType);
    info.GetParams()[0]->SetCaption("Dir");
    info.GetParams()[0]->SetNamed(TRUE);
    info.GetParams()[0]->AddIDCaption(1, "In");
    info.GetParams()[0]->AddIDCaption(-1, "X");

    // Archive indices are handed out to classes and objects alike: CItemType 1, its object 2,
    // CItemIDCaption 3, its first object 4. The second caption therefore names its class by 0x8000
    // + 3 instead of writing the name again.
    const Bytes expected = RecordBytes({
        Le32(0),                                                     // version
        Le16(1),                                                     // parameters
        Le16(0xFFFF), Le16(0), Le16(9), {'C', 'I', 't', 'e', 'm', 'T', 'y', 'p', 'e'},
        Le32(0), Le32(1), testsupport::ShortString("Dir"),
        Le16(2),                                                     // named values
        Le16(0xFFFF), Le16(2), Le16(14),
        {'C', 'I', 't', 'e', 'm', 'I', 'D', 'C', 'a', 'p', 't', 'i', 'o', 'n'},
        Le32(1), testsupport::ShortString("In"),
        Le16(0x8003), Le32(0xFFFFFFFF), testsupport::ShortString("X"),  // class index 3
        Le16(0),                                                     // sub-parameters
    });
    const Bytes stored = testsupport::StoreBytes([&](CArchive& ar) { info.Serialize(ar); });
    EXPECT_EQ(stored, expected);

    CParametesIdNameInfo read;
    testsupport::LoadBytes(stored, [&](CArchive& ar) { read.Serialize(ar); });
    ASSERT_EQ(read.GetParams().GetSize(), 1);
    const CItemType* type = read.GetParams()[0];
    EXPECT_TRUE(type->IsNamed());
    EXPECT_EQ(type->GetCaption(), CString("Dir"));
    ASSERT_EQ(type->GetIDCaptionCount(), 2);
    // The ID -1 is stored as 0xFFFFFFFF and has to come back negative.
    EXPECT_EQ(type->GetIDCaption(1)->GetID(), -1);
    EXPECT_EQ(type->GetIDCaption(1)->GetCaption(), CString("X"));
    EXPECT_TRUE(read.GetSubParams().IsEmpty());
}

TEST(PayLoadArchive, ABackReferenceInADescriptionListIsRefused)
{
    using testsupport::Le16;
    using testsupport::Le32;
    // Two named values, the second a reference to the first object (index
    // 2): one object would have two owners.
    const Bytes bytes = RecordBytes({
        Le32(0), Le32(1), testsupport::ShortString("T"), Le16(2),
        Le16(0xFFFF), Le16(2), Le16(14), {'C', 'I', 't', 'e', 'm', 'I', 'D', 'C', 'a', 'p', 't', 'i', 'o', 'n'},
        Le32(1), testsupport::ShortString("In"),
        Le16(2),
    });
    // The type is loaded directly, with no class tag of its own in the bytes, so the caption class
    // takes index 1 and the first caption object index 2. The final tag 2 lacks the 0x8000 bit and
    // so means that object, not a class.
    CItemType type;
    EXPECT_THROW(testsupport::LoadBytes(bytes, [&](CArchive& ar) { type.Serialize(ar); }), CArchiveException);
}

TEST(PayLoadText, IntToDecimalTextFillsTheWidthWithoutTerminator)
{
    struct Case
    {
        LONGLONG value;
        int width;
        const char* expected;
    };
    // The zeros go in front of the finished text, sign included, which is why -5 in four places
    // gives 00-5.
    const Case cases[] = {
        {1234, 6, "001234"},
        {0, 3, "000"},
        {7, 1, "7"},
        {-5, 4, "00-5"},
        {9223372036854775807LL, 19, "9223372036854775807"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        // The filler makes a stray terminator visible: the byte just behind the width must still
        // be # after the call.
        std::memset(buffer, '#', sizeof buffer);
        IntToDecimalText(c.value, buffer, c.width);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(c.width)), c.expected);
        EXPECT_EQ(buffer[c.width], '#') << "nothing written after the width";
    }
}
