// The report engine and the report file: building (golden bytes worked out
// by hand), reading back, regrouping, reading payload bytes, and files
// handed over by a stranger.
#include "payloadreport/DataReportEngine.h"

#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include "platform/File.h"
#include "platform/Progress.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using testsupport::Bytes;
using testsupport::Le16;
using testsupport::Le32;

namespace {

// A value array written in place.
struct EngineKey : CDWordArray
{
    // Element order is parameter order: EngineKey({2, 1, 1}) holds 2 at index 0 and 1 at indices 1
    // and 2. The same type serves for group parameters and for sub-parameters.
    EngineKey(std::initializer_list<DWORD> values)
    {
        for (DWORD v : values)
            Add(v);
    }
};

// Joins the pieces without padding or separators, so a position in the result is the sum of the
// lengths before it. The golden file and the patch positions used further down rely on that.
Bytes EngineBytes(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes ReadWholeFile(const std::string& path)
{
    // Binary mode keeps bytes that look like line ends unchanged. A file that cannot be opened
    // yields an empty array, which then fails the comparison with the expected bytes.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const Bytes& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file can be opened again on the next line. Opening it also cuts an existing file to nothing,
    // so a shorter content leaves no tail of the previous one.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<DWORD> ParamsOf(const CDataPayLoadRpt* group)
{
    // Copied into a vector so that an expectation can compare it with a written list and print
    // both on failure.
    return std::vector<DWORD>(group->GetParamIDs().begin(), group->GetParamIDs().end());
}

// The offsets of a group's payloads, in the group's order.
std::vector<DWORD> OffsetsOf(const CDataPayLoadRpt* group)
{
    std::vector<DWORD> out;
    for (const CDataPayLoadInfo* record : group->GetPayLoads())
        out.push_back(record->GetOffset());
    return out;
}

// The new-class record that opens the group table.
Bytes GroupClassRecord()
{
    // The array has 16 elements because of the closing zero, while the record stores the length 15
    // and only the letters. The record is thus 2 + 2 + 2 + 15 = 21 bytes.
    const char name[] = "CDataPayLoadRpt";
    return EngineBytes({Le16(0xFFFF), Le16(0), Le16(15), Bytes(name, name + 15)});
}

// The report of three payloads built in the fixture, as worked out by hand.
Bytes ThreePayloadReport()
{
    // Payload bytes lie in the order they were added, but the table lists groups by key and a
    // group's payloads by sub-parameter. A group is a zero word, total length, parameter count,
    // parameters and payload count; a payload is a zero word, length, offset, value count and
    // values. The second group carries the tag 0x8001, a reference to the class that the first
    // group introduced. Its total length of 5 is the sum of its payload lengths 3 and 2.
    return EngineBytes({
        Le32(10),                                   // directory offset
        {0xAA, 0xBB}, {0xCC}, {0xDD, 0xEE, 0xFF},   // payloads at 4, 6, 7
        Le16(2),                                    // two groups
        GroupClassRecord(),
        Le32(0), Le32(1), Le32(3), Le32(1), Le32(0), Le32(3), Le32(1),
        Le32(0), Le32(1), Le32(6), Le32(1), Le32(7),
        Le16(0x8001),
        Le32(0), Le32(5), Le32(3), Le32(2), Le32(1), Le32(1), Le32(2),
        Le32(0), Le32(3), Le32(7), Le32(1), Le32(3),    // sub-parameter 3 first
        Le32(0), Le32(2), Le32(4), Le32(1), Le32(5),
    });
}

class ReportEngineTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works with paths in a
    // folder that was not made.
    void SetUp() override { ASSERT_TRUE(m_folder.IsOk()); }

    std::string Path(const char* name) const { return m_folder.Path(name); }

    // Builds the three-payload report into path.
    void BuildThree(const std::string& path)
    {
        // The file is local, so it is closed when this function returns and the caller can read
        // the path back. It is declared before the engine, which is therefore destroyed first and
        // never outlives the file it was given.
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        CDataReportEngine engine;
        engine.SetFile(&file);
        const BYTE a[] = {0xAA, 0xBB}, b[] = {0xCC}, c[] = {0xDD, 0xEE, 0xFF};
        // The keys arrive out of order on purpose: group {2, 1, 1} comes before {1, 0, 3}, and
        // sub-parameter 5 before 3. The checks below therefore show that the engine sorts while it
        // collects, before Finish.
        engine.AddDataPayLoad(EngineKey({2, 1, 1}), EngineKey({5}), a, 2);
        engine.AddDataPayLoad(EngineKey({1, 0, 3}), EngineKey({7}), b, 1);
        engine.AddDataPayLoad(EngineKey({2, 1, 1}), EngineKey({3}), c, 3);
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with
        // whatever file there is.
        ASSERT_EQ(engine.GetDataPayLoadTable()->GetSize(), 2);
        EXPECT_EQ(ParamsOf(engine.GetDataPayLoadRpt(0)), (std::vector<DWORD>{1, 0, 3}));
        EXPECT_EQ(ParamsOf(engine.GetDataPayLoadRpt(1)), (std::vector<DWORD>{2, 1, 1}));
        EXPECT_EQ(engine.GetDataPayLoadRpt(1)->GetTotalLength(), 5u);
        // Sub-parameter 3 was written last, at offset 7, and still precedes sub-parameter 5 at
        // offset 4.
        EXPECT_EQ(OffsetsOf(engine.GetDataPayLoadRpt(1)), (std::vector<DWORD>{7, 4}));
        engine.Finish();
        // Finish empties the table, so the groups have to be inspected before it or after opening
        // the file again.
        EXPECT_TRUE(engine.GetDataPayLoadTable()->IsEmpty());
    }

    testsupport::TempFolder m_folder;
};

// Opens path into engine; the file stays open for reading.
class OpenedReport
{
public:
    // The engine is opened in the constructor body, when both members exist. An exception from
    // Open passes through to the test, so this helper suits files that are expected to open.
    explicit OpenedReport(const std::string& path) : m_file(path.c_str(), CFile::modeRead) { engine.Open(&m_file); }
    CDataReportEngine engine;

private:
    // Kept as a member because payload bytes are fetched from the file on request, after Open has
    // returned.
    CFile m_file;
};

} // namespace

TEST_F(ReportEngineTest, BuildWritesTheGoldenFileAndReadsItBack)
{
    const std::string path = Path("trace.rpt");
    BuildThree(path);
    // Compares the whole file, so a change in field order, width, sorting or class tags shows up
    // here even if the engine could still read its own output.
    EXPECT_EQ(ReadWholeFile(path), ThreePayloadReport());

    OpenedReport report(path);
    CDataReportEngine& engine = report.engine;
    ASSERT_EQ(engine.GetDataPayLoadTable()->GetSize(), 2);
    EXPECT_EQ(ParamsOf(engine.GetDataPayLoadRpt(0)), (std::vector<DWORD>{1, 0, 3}));
    EXPECT_EQ(OffsetsOf(engine.GetDataPayLoadRpt(1)), (std::vector<DWORD>{7, 4}));
    EXPECT_EQ(engine.GetDataPayLoadRpt(1)->GetPayLoad(1)->GetSubParamID(0), 5);
    EXPECT_EQ(engine.GetPayLoadCount(), 3);
    EXPECT_EQ(engine.GetDataPayLoadRpt(-1), nullptr);

    ULONGLONG length = 0;
    auto bytes = engine.GetDataPayLoadRecord(EngineKey({2, 1, 1}), &length);
    ASSERT_TRUE(bytes);
    // The bytes follow the group's order, not the file's: the payload at offset 7 comes first,
    // then the one at offset 4, 3 + 2 = 5 bytes in all.
    EXPECT_EQ(Bytes(bytes.get(), bytes.get() + length), (Bytes{0xDD, 0xEE, 0xFF, 0xAA, 0xBB}));
    // A key that differs in its last parameter alone finds no group, and the result is null rather
    // than an exception.
    EXPECT_EQ(engine.GetDataPayLoadRecord(EngineKey({2, 1, 2})), nullptr);

    auto piece = engine.GetDataPayLoadRecordData(5, 2);
    ASSERT_TRUE(piece);
    // Reading by offset pays no attention to payload borders: offset 5 is the last byte of the
    // first payload and offset 6 the single byte of the second.
    EXPECT_EQ(Bytes(piece.get(), piece.get() + 2), (Bytes{0xBB, 0xCC}));
    // A zero or negative length gives null, while a range outside the file throws. The file is 151
    // bytes long, so offset 200 lies past its end.
    EXPECT_EQ(engine.GetDataPayLoadRecordData(4, 0), nullptr);
    EXPECT_EQ(engine.GetDataPayLoadRecordData(4, -3), nullptr);
    EXPECT_THROW(engine.GetDataPayLoadRecordData(200, 1), CFileException);
}

TEST_F(ReportEngineTest, AnEmptyBuildIsFourZeroBytesAndOpensEmpty)
{
    const std::string path = Path("empty.rpt");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        CDataReportEngine engine;
        engine.SetFile(&file);
        engine.Finish();
    }
    // With no payloads and no groups the file is just its first word, and that word stays zero
    // instead of pointing to a table.
    EXPECT_EQ(ReadWholeFile(path), Bytes(4, 0));
    OpenedReport report(path);
    EXPECT_TRUE(report.engine.GetDataPayLoadTable()->IsEmpty());
    EXPECT_EQ(report.engine.GetPayLoadCount(), 0);
}

TEST_F(ReportEngineTest, AnUnfinishedBuildOpensAsAnEmptyReport)
{
    const std::string path = Path("unfinished.rpt");
    // A zero directory offset means that there is no group table. The five bytes behind it are
    // therefore not taken for groups, and opening succeeds with an empty report.
    WriteWholeFile(path, EngineBytes({Le32(0), {1, 2, 3, 4, 5}}));
    OpenedReport report(path);
    EXPECT_TRUE(report.engine.GetDataPayLoadTable()->IsEmpty());
}

TEST_F(ReportEngineTest, ManyGroupsUseTheLongCountAndStayInKeyOrder)
{
    const std::string path = Path("many.rpt");
    // Must stay above 65,535, the largest number a 16-bit count can hold, or the long form of the
    // count is not exercised.
    constexpr DWORD kGroups = 70000;
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        CDataReportEngine engine;
        engine.SetFile(&file);
        const BYTE byte = 0x5A;
        // The first parameter differs each time, so each call starts a new group. The second
        // alternates between 0xFFFFFFF0 and 0xFFFFFFF1, values with the top bit set, which must
        // not disturb the order.
        for (DWORD i = 1; i <= kGroups; ++i)
            engine.AddDataPayLoad(EngineKey({i, 0xFFFFFFF0u + (i & 1)}), EngineKey({i}), &byte, 1);
        engine.Finish();
    }
    const Bytes file = ReadWholeFile(path);
    // Each payload is one byte and they start at offset 4, so the table begins at 70,000 + 4 =
    // 70,004.
    const DWORD directory = kGroups + 4;
    // Fatal on purpose: the iterators below reach to directory + 6 and would run past the end of a
    // shorter file.
    ASSERT_GT(file.size(), directory + 6);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), Le32(directory));
    // The 16-bit value 0xFFFF says that the real count follows in 32 bits.
    EXPECT_EQ(Bytes(file.begin() + directory, file.begin() + directory + 6), EngineBytes({Le16(0xFFFF), Le32(kGroups)}));

    OpenedReport report(path);
    ASSERT_EQ(report.engine.GetDataPayLoadTable()->GetSize(), static_cast<INT_PTR>(kGroups));
    EXPECT_EQ(report.engine.GetDataPayLoadRpt(0)->GetParamID(0), 1);
    EXPECT_EQ(report.engine.GetDataPayLoadRpt(kGroups - 1)->GetParamID(0), static_cast<int>(kGroups));
    EXPECT_EQ(report.engine.GetDataPayLoadRpt(0)->GetPayLoad(0)->GetOffset(), 4u);
    // The last group owns the last payload byte, at 70,003, right before the table.
    EXPECT_EQ(report.engine.GetDataPayLoadRpt(kGroups - 1)->GetPayLoad(0)->GetOffset(), directory - 1);
}

TEST_F(ReportEngineTest, FindGroupMatchesTheGroupsOwnValues)
{
    const std::string path = Path("find.rpt");
    BuildThree(path);
    OpenedReport report(path);
    CDataReportEngine& engine = report.engine;
    EXPECT_EQ(engine.FindGroup(EngineKey({1, 0, 3})), engine.GetDataPayLoadRpt(0));
    EXPECT_EQ(engine.FindGroup(EngineKey({2, 1, 1, 9})), engine.GetDataPayLoadRpt(1));  // longer: its start counts
    // A key shorter than the group's own values matches nothing, even though {2, 1} is the start
    // of {2, 1, 1}. The comparison needs a value for each of the group's parameters.
    EXPECT_EQ(engine.FindGroup(EngineKey({2, 1})), nullptr);
    EXPECT_EQ(engine.FindGroup(EngineKey({3, 1, 1})), nullptr);
}

TEST_F(ReportEngineTest, RegroupMergesGroupsEqualInTheShownParameters)
{
    const std::string path = Path("regroup.rpt");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        CDataReportEngine engine;
        engine.SetFile(&file);
        const BYTE bytes[] = {1, 2, 3, 4, 5, 6};
        // The offset tells each payload apart: 4, 5, 6, ...
        engine.AddDataPayLoad(EngineKey({1, 2, 2}), EngineKey({4}), bytes, 1);
        // Adding out of order gives the raw groups {1, 2, 1} with offsets 6 and 5, {1, 2, 2} with
        // 8, 4 and 9, and {1, 3, 1} with 7.
        engine.AddDataPayLoad(EngineKey({1, 2, 1}), EngineKey({5}), bytes, 1);
        engine.AddDataPayLoad(EngineKey({1, 2, 1}), EngineKey({2}), bytes, 1);
        engine.AddDataPayLoad(EngineKey({1, 3, 1}), EngineKey({1}), bytes, 1);
        engine.AddDataPayLoad(EngineKey({1, 2, 2}), EngineKey({2}), bytes, 1);
        engine.AddDataPayLoad(EngineKey({1, 2, 2}), EngineKey({9}), bytes, 1);
        engine.Finish();
    }
    OpenedReport report(path);
    CDataReportEngine& engine = report.engine;
    CPayLoadRptArray* raw = engine.GetDataPayLoadTable();

    CByteArray all;
    // One flag per parameter position: 1 shows the parameter, 0 hides it.
    all.Add(1), all.Add(1), all.Add(1);
    engine.Regroup(all);
    // With no parameter hidden there is nothing to merge, and the engine hands out the raw table
    // itself, not an equal copy.
    EXPECT_EQ(engine.GetDataPayLoadTable(), raw);

    // Created after the call that shows all parameters, so the records below belong to the merging
    // call.
    platform::ScriptedProgress progress;
    platform::ScriptedBusyPump pump;
    CByteArray hideLast;
    hideLast.Add(1), hideLast.Add(1), hideLast.Add(0);
    engine.Regroup(hideLast);
    CPayLoadRptArray* merged = engine.GetDataPayLoadTable();
    ASSERT_NE(merged, raw);
    ASSERT_EQ(merged->GetSize(), 2);
    const CDataPayLoadRpt* first = merged->GetAt(0);
    // The merged group keeps the full parameters of its first raw group, the hidden last value 1
    // included, although it also holds payloads of {1, 2, 2}.
    EXPECT_EQ(ParamsOf(first), (std::vector<DWORD>{1, 2, 1}));
    // Sub-parameters 2 (group 121), 2 (group 122), 4, 5, 9: equal keys in
    // the order of their groups.
    EXPECT_EQ(OffsetsOf(first), (std::vector<DWORD>{6, 8, 4, 5, 9}));
    EXPECT_EQ(first->GetTotalLength(), 5u);
    EXPECT_EQ(OffsetsOf(merged->GetAt(1)), (std::vector<DWORD>{7}));
    // Merging moves no payload in or out: 5 in the first group and 1 in the second are still the 6
    // that were added.
    EXPECT_EQ(engine.GetPayLoadCount(), 6);
    // The raw groups are untouched.
    EXPECT_EQ(raw->GetSize(), 3);
    EXPECT_EQ(OffsetsOf(raw->GetAt(0)), (std::vector<DWORD>{6, 5}));

    ASSERT_EQ(progress.OpenCount(), 1u);
    const platform::ProgressRecord window = progress.Record(0);
    EXPECT_EQ(window.options.text, "Please wait while updating view  ...");
    // Progress is counted in payloads, not groups: the maximum is 6 although just three raw groups
    // go in, and the last position shown must reach it.
    EXPECT_EQ(window.options.maximum, 6u);
    EXPECT_FALSE(window.options.cancelAllowed);
    ASSERT_FALSE(window.positions.empty());
    EXPECT_EQ(window.positions.back(), 6u);
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(pump.Calls(), 2 * window.positions.size());  // before and after each step shown

    // The statistics bracket: the raw table for a while, then the merged one.
    engine.UseRawTable(TRUE);
    EXPECT_EQ(engine.GetDataPayLoadTable(), raw);
    engine.UseRawTable(FALSE);
    // The same pointer comes back, so switching to the raw table and back neither drops nor
    // rebuilds the merged one.
    EXPECT_EQ(engine.GetDataPayLoadTable(), merged);
}

TEST_F(ReportEngineTest, ABuildPastFourGigabytesStopsWithoutWrappingAnOffset)
{
    const std::string path = Path("huge.rpt");
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    // A sparse file: the payloads begin just below 4 GiB.
    file.Seek(0xFFFFFFF0ll, CFile::begin);
    CDataReportEngine engine;
    engine.SetFile(&file);
    const BYTE bytes[8] = {};
    engine.AddDataPayLoad(EngineKey({1}), EngineKey({1}), bytes, 8);   // 0xFFFFFFF4 to 0xFFFFFFFC
    // The four bytes of the directory word come first, at 0xFFFFFFF0, which puts the first payload
    // at 0xFFFFFFF4.
    EXPECT_EQ(engine.GetDataPayLoadRpt(0)->GetPayLoad(0)->GetOffset(), 0xFFFFFFF4u);
    try {
        // These 4 bytes would start at 0xFFFFFFFC and end at 0x100000000, one more than 32 bits
        // can hold.
        engine.AddDataPayLoad(EngineKey({1}), EngineKey({2}), bytes, 4);
        FAIL() << "a payload ending past 4 GiB was taken";
    } catch (const CReportSizeException& e) {
        EXPECT_NE(e.GetErrorMessage().Find("huge.rpt"), -1) << e.GetErrorMessage().c_str();
    }
    // The refused payload must leave no trace: the group still has one payload, and the next one
    // starts at 0xFFFFFFFC, where the refused one would have gone.
    EXPECT_EQ(engine.GetDataPayLoadRpt(0)->GetPayLoadCount(), 1);
    engine.AddDataPayLoad(EngineKey({1}), EngineKey({3}), bytes, 3);  // ends at 0xFFFFFFFF exactly
    EXPECT_EQ(engine.GetDataPayLoadRpt(0)->GetPayLoad(1)->GetOffset(), 0xFFFFFFFCu);
}

TEST_F(ReportEngineTest, StrangersFilesAreRefusedNamingTheFile)
{
    const Bytes golden = ThreePayloadReport();
    // Places in the golden file: the table at 10, the first group at 33
    // (parameter count at 41, payload count at 57, its payload's length at
    // 65, offset at 69, value count at 73), the second group's tag at 81.
    auto patched = [&](size_t at, const Bytes& with) {
        Bytes b = golden;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Each entry breaks one rule of the format. For example, length 5 at offset 6 ends at 11, past
    // the table start at 10, and offset 2 lies inside the directory word. The huge counts have to
    // be refused against the bytes the file has left.
    const Case cases[] = {
        {"too short for the directory offset", {0, 0}},
        {"directory offset beyond the file", patched(0, Le32(0x7FFFFFFF))},
        {"directory offset inside its own word", patched(0, Le32(2))},
        {"group count the file cannot hold", patched(10, Le16(0x7000))},
        {"long group count", EngineBytes({Le32(4), Le16(0xFFFF), Le32(0xFFFFFFFF)})},
        {"parameter count", patched(41, Le32(0x3FFFFFFF))},
        {"payload count", patched(57, Le32(0x0FFFFFFF))},
        {"sub-parameter count", patched(73, Le32(0x01000000))},
        {"payload before the payload area", patched(69, Le32(2))},
        {"payload into the group table", patched(65, Le32(5))},
        {"payload offset far outside", patched(69, Le32(0xFFFFFFF0))},
        {"back reference instead of a class tag", patched(81, Le16(0x0002))},
        {"other class reference", patched(81, Le16(0x8002))},
        {"first tag not a new class", patched(12, Le16(0x8001))},
        {"other class name", patched(18, Bytes{'X'})},
        {"class name of other length", patched(16, Le16(14))},
        {"other schema", patched(14, Le16(1))},
        {"truncated table", Bytes(golden.begin(), golden.end() - 1)},
    };
    for (const Case& c : cases) {
        const std::string path = m_folder.Path("stranger.rpt");
        WriteWholeFile(path, c.bytes);
        // File and engine are made anew for each case, so nothing carries over and the file is
        // closed before the next case overwrites the same path.
        CFile file(path.c_str(), CFile::modeRead);
        CDataReportEngine engine;
        try {
            engine.Open(&file);
            ADD_FAILURE() << c.what << ": taken";
        } catch (const CArchiveException& e) {
            EXPECT_NE(e.GetErrorMessage().Find("stranger.rpt"), -1) << c.what;
        } catch (const CFileException& e) {
            EXPECT_NE(e.GetErrorMessage().Find("stranger.rpt"), -1) << c.what;
        }
        // A refusal must also leave the engine empty. Some cases fail at the second group or
        // later, when the first has already been read, and that one must not remain visible.
        EXPECT_TRUE(engine.GetDataPayLoadTable()->IsEmpty()) << c.what;
    }
}

TEST_F(ReportEngineTest, PayloadsClaimingMoreBytesThanTheAreaAreRefused)
{
    // Two payload records of one group over the same 3 bytes: each lies
    // inside the area, together they claim twice what it holds.
    const Bytes bytes = EngineBytes({
        Le32(7), {1, 2, 3}, Le16(1), GroupClassRecord(),
        Le32(0), Le32(6), Le32(0), Le32(2),
        Le32(0), Le32(3), Le32(4), Le32(0),
        Le32(0), Le32(3), Le32(4), Le32(0),
    });
    const std::string path = Path("overlap.rpt");
    WriteWholeFile(path, bytes);
    CFile file(path.c_str(), CFile::modeRead);
    CDataReportEngine engine;
    // The group's total of 6 agrees with its two lengths of 3, so the record is consistent in
    // itself. The file is refused because its payload area, from 4 to 7, holds just 3 bytes.
    EXPECT_THROW(engine.Open(&file), CArchiveException);
}

namespace {

// A report file read through the file's own Read (not in place), counting
// the calls.
class CountedReadFile : public CFile
{
public:
    using CFile::CFile;
    // Counts calls, not bytes, and passes each on unchanged, so the engine gets the same data as
    // from a plain file.
    UINT Read(void* buffer, UINT count) override
    {
        ++reads;
        return CFile::Read(buffer, count);
    }
    int reads = 0;
};

} // namespace

// A group's neighbouring payloads are read in one call, the few bytes of
// other groups between them dropped; a long stretch of others' bytes, or a
// span past the scratch window, starts another call. The bytes come out in
// the group's order, also where that order runs back through the file.
TEST_F(ReportEngineTest, NeighbouringPayloadsOfAGroupAreReadInOneCall)
{
    const std::string path = Path("neighbours.rpt");
    std::map<DWORD, Bytes> expected;  // per first parameter, in group order
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
        CDataReportEngine engine;
        engine.SetFile(&file);
        auto add = [&](DWORD group, DWORD sub, size_t length, BYTE seed) {
            Bytes bytes(length);
            // The value wraps at 256. Different seeds make neighbouring payloads differ, so bytes
            // taken from a wrong place show up in the comparison.
            for (size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<BYTE>(seed + i);
            engine.AddDataPayLoad(EngineKey({group, 1}), EngineKey({sub}), bytes.data(), static_cast<UINT>(length));
            return bytes;
        };
        // Group 1 (3 bytes each) between group 2's (5 bytes each), then
        // 20,000 bytes of group 3, then group 1 again.
        for (DWORD i = 0; i < 200; ++i) {
            // The sub-parameter rises with the file position, so group 1's order is also its file
            // order and the expected bytes can simply be appended.
            const Bytes one = add(1, i, 3, static_cast<BYTE>(i));
            expected[1].insert(expected[1].end(), one.begin(), one.end());
            // Falls from 1000 to 801 while the offsets rise, so group 2's order runs backwards
            // through the file.
            add(2, 1000 - i, 5, static_cast<BYTE>(i + 100));
        }
        add(3, 0, 20000, 7);
        for (DWORD i = 200; i < 210; ++i) {
            const Bytes one = add(1, i, 3, static_cast<BYTE>(i));
            expected[1].insert(expected[1].end(), one.begin(), one.end());
        }
        // Group 4 (1,000 bytes each) between single bytes of group 5: 1.1
        // MB from its first payload to its last.
        for (DWORD i = 0; i < 1100; ++i) {
            const Bytes one = add(4, i, 1000, static_cast<BYTE>(i * 3));
            expected[4].insert(expected[4].end(), one.begin(), one.end());
            add(5, i, 1, 0);
        }
        engine.Finish();
    }
    CountedReadFile file(path.c_str(), CFile::modeRead);
    CDataReportEngine engine;
    engine.Open(&file);
    const struct
    {
        DWORD group;
        int reads;
    } cases[] = {{1, 2}, {4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // Open has already read through this object, so the count starts again for the record
        // alone.
        file.reads = 0;
        ULONGLONG length = 0;
        auto bytes = engine.GetDataPayLoadRecord(EngineKey({c.group, 1}), &length);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(Bytes(bytes.get(), bytes.get() + length), expected[c.group]);
        EXPECT_EQ(file.reads, c.reads);
    }

    // Groups 1 and 2 merged: group 2's payloads come in the order of their
    // sub-parameter, back through the file.
    CByteArray firstHidden;
    // Hides the first parameter and shows the second, which is 1 in each key, so all five groups
    // merge into one.
    firstHidden.Add(0), firstHidden.Add(1);
    platform::ScriptedProgress progress;
    platform::ScriptedBusyPump pump;
    engine.Regroup(firstHidden);
    const CDataPayLoadRpt* merged = engine.GetDataPayLoadRpt(0);
    ASSERT_NE(merged, nullptr);
    Bytes mergedExpected;
    // Builds the expectation one payload at a time through the read by offset, which does not
    // depend on how the group read joins its calls.
    for (const CDataPayLoadInfo* payload : merged->GetPayLoads()) {
        auto piece = engine.GetDataPayLoadRecordData(payload->GetOffset(), static_cast<int>(payload->GetLength()));
        mergedExpected.insert(mergedExpected.end(), piece.get(), piece.get() + payload->GetLength());
    }
    ULONGLONG length = 0;
    // The merged group is looked up by its own parameters. The length must cover the whole merged
    // group, which shows that the lookup goes to the regrouped table and not the raw one.
    auto bytes = engine.GetDataPayLoadRecord(merged->GetParamIDs(), &length);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Bytes(bytes.get(), bytes.get() + length), mergedExpected);
}
