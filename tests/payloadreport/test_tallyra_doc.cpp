// The payload report document: building a report in place, opening through
// a temporary copy, saving, the parameter descriptions and the host's data
// blocks.
#include "payloadreport/TallyraDoc.h"

#include "support/TempFolder.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A value array written in place.
struct DocKey : CDWordArray
{
    // Values are added in list order, so DocKey({1, 2}) and DocKey({2, 1}) are different arrays.
    DocKey(std::initializer_list<DWORD> values)
    {
        for (DWORD v : values)
            Add(v);
    }
};

// Reads in binary so that every byte is compared as stored. A file that cannot be opened gives an
// empty string and no error, so a missing file shows up as a content mismatch.
std::string DocFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned ModeOf(const std::string& path)
{
    // Zeroed first, so a failed stat gives mode 0, which matches none of the modes expected here.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type bits; what stays is the permission bits with setuid, setgid and
    // sticky.
    return st.st_mode & 07777;
}

// A host of the tests' own: data blocks by index.
class BlockHost : public ITallyraHost
{
public:
    std::vector<std::pair<CString, CString>> blocks;  // name, bit text
    // Counts refused requests too, which is how the host test can tell whether an index reached
    // the host at all.
    int asked = 0;

    bool GetDataBlockText(int index, CString& text) override
    {
        ++asked;
        // The size is cast to int so that the comparison is signed. A refused index leaves the
        // caller's text untouched.
        if (index < 0 || index >= static_cast<int>(blocks.size()))
            return false;
        text = blocks[static_cast<size_t>(index)].second;
        return true;
    }
    // Appends without clearing, so a list that must not keep old names has to be emptied by the
    // document.
    void GetDataBlockNames(CStringArray& names) override
    {
        for (const auto& block : blocks)
            names.Add(block.first);
    }
};

class TallyraDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsOk());
        // The trailing slash matters, since file names are appended directly. This sets only the
        // name; tests that put files there themselves create the folder first.
        m_temp = m_folder.Path("tmp") + "/";
    }

    // A report of two payloads built through a document at path.
    void BuildReport(const std::string& path)
    {
        CTallyraDoc doc;
        doc.SetTallyraFilePathName(path.c_str());
        // The payload bytes follow a four-byte number: "ab" lies at offset 4 and "c" at offset 6.
        // The number is where they end, 4 + 2 + 1 = 7, and the tests below rely on these
        // positions.
        const BYTE a[] = {'a', 'b'}, b[] = {'c'};
        doc.AddDataPayLoad(DocKey({1, 2}), DocKey({9}), a, 2);
        doc.AddDataPayLoad(DocKey({1, 1}), DocKey({3}), b, 1);
        // The report takes its place at path here; a document dropped before this call leaves the
        // old file as it was.
        doc.Finish(0);
    }

    // The temporary folder is set before any opening, so working copies land inside the test's own
    // folder. The pointer lets a test end a document's life with reset() and look at what is left
    // on disk.
    std::unique_ptr<CTallyraDoc> NewDoc()
    {
        auto doc = std::make_unique<CTallyraDoc>();
        doc->SetTempDir(m_temp.c_str());
        return doc;
    }

    testsupport::TempFolder m_folder;
    std::string m_temp;
    // Records the messages the document raises, so tests can count them and read their text.
    platform::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(TallyraDocTest, ABuildReplacesTheReportOnlyWhenFinished)
{
    const std::string path = m_folder.Write("trace.rpt", "older report");
    {
        CTallyraDoc doc;
        doc.SetTallyraFilePathName(path.c_str());
        const BYTE a[] = {1};
        doc.AddDataPayLoad(DocKey({1}), DocKey({1}), a, 1);
    }  // dropped before Finish
    EXPECT_EQ(DocFileText(path), "older report");
    // Checked before the finished build, so a partial file left by the dropped document would be
    // seen.
    EXPECT_FALSE(fs::exists(path + ".part"));

    BuildReport(path);
    const std::string built = DocFileText(path);
    ASSERT_GE(built.size(), 7u);
    // The length 7 is given because a string made from the literal alone would end at the first
    // zero byte. The number 7 is stored low byte first, then come the three payload bytes without
    // separators.
    EXPECT_EQ(built.substr(0, 7), std::string("\x07\0\0\0abc", 7));
}

TEST_F(TallyraDocTest, OpeningWorksOnAnOwnerOnlyCopyInTheTemporaryFolder)
{
    const std::string path = m_folder.Path("trace.rpt");
    BuildReport(path);
    auto first = NewDoc();
    ASSERT_TRUE(first->OpenReportDocument(path.c_str()));
    // The document works on the copy but goes on naming the original in GetPathName, so the two
    // paths must not be mixed up.
    EXPECT_EQ(std::string(first->GetReportPath()), m_temp + "~$trace.rpt");
    EXPECT_EQ(std::string(first->GetPathName()), path);
    EXPECT_EQ(ModeOf(m_temp + "~$trace.rpt"), 0600u);
    EXPECT_EQ(DocFileText(m_temp + "~$trace.rpt"), DocFileText(path));
    ASSERT_EQ(first->GetDataPayLoadTable()->GetSize(), 2);
    ULONGLONG length = 0;
    // Looks the payload up by its first key, {1, 2}. The length comes back separately, and the
    // string below needs it because the payload carries no terminator.
    auto bytes = first->GetDataPayLoadRecord(DocKey({1, 2}), &length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), length), "ab");

    // A second opening while the first copy is there takes the next name.
    auto second = NewDoc();
    ASSERT_TRUE(second->OpenReportDocument(path.c_str()));
    // When "~$trace.rpt" is taken, the extension gives way to a counter and ".smp", starting at 1.
    EXPECT_EQ(std::string(second->GetReportPath()), m_temp + "~$trace1.smp");
    // The name depends on which files exist, not on which document asks: "~$trace.rpt" and
    // "~$trace1.smp" are both there, so the counter goes to 2.
    EXPECT_EQ(std::string(first->GetUniqueTempFileName(path.c_str())), m_temp + "~$trace2.smp");

    // Closing removes each document's own copy.
    first.reset();
    EXPECT_FALSE(fs::exists(m_temp + "~$trace.rpt"));
    EXPECT_TRUE(fs::exists(m_temp + "~$trace1.smp"));
    second.reset();
    EXPECT_FALSE(fs::exists(m_temp + "~$trace1.smp"));
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(TallyraDocTest, TemporaryNamesOfShortNamesStayInTheFolder)
{
    auto doc = NewDoc();
    fs::create_directories(m_temp);
    // The unnamed stream creates an empty file and closes it at once, which is enough to make the
    // name taken.
    std::ofstream(m_temp + "~$ab");
    // The taken name "~$ab" has just four characters and no extension to replace. The fallback
    // drops "ab" but must keep the "~$" and the whole folder path.
    EXPECT_EQ(std::string(doc->GetUniqueTempFileName("/x/ab")), m_temp + "~$1.smp");
    EXPECT_EQ(std::string(doc->GetUniqueTempFileName("/x/cd")), m_temp + "~$cd");
}

TEST_F(TallyraDocTest, LargeReportsAreCopiedInAHundredStepsWithProgress)
{
    struct Case
    {
        size_t size;
        // The limit is exact: 1,000,000 bytes are copied without a window, one byte more opens
        // one.
        size_t windows;
        // 2,000,000 bytes divide the same way as 1,000,001: 99 chunks of 20,202 make 1,999,998,
        // and the 100th step takes the last 2.
        size_t steps;
    };
    // 1,000,001 bytes: chunks of 10,101, the 100th holding the 2 left.
    const Case cases[] = {{1000000, 0, 0}, {1000001, 1, 100}, {2000000, 1, 100}};
    fs::create_directories(m_temp);
    for (const Case& c : cases) {
        std::string content(c.size, '\0');
        // The i / 977 term shifts the pattern as it goes on, so it does not simply repeat every
        // 256 bytes and a chunk copied to the wrong place would differ.
        for (size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>(i * 31 + i / 977);
        const std::string source = m_folder.Write("big.rpt", content);
        const std::string copy = m_temp + "big-copy";
        // Made anew for each case, so the counts below belong to one copy.
        platform::ScriptedProgress progress;
        platform::ScriptedBusyPump pump;
        CTallyraDoc doc;
        ASSERT_TRUE(doc.CopyTempFile(source.c_str(), copy.c_str())) << c.size;
        // Compared inside EXPECT_TRUE, so a mismatch prints the size and not megabytes of content.
        EXPECT_TRUE(DocFileText(copy) == content) << c.size;
        ASSERT_EQ(progress.OpenCount(), c.windows) << c.size;
        // Without a window there is no record 0 to look at.
        if (c.windows) {
            const platform::ProgressRecord window = progress.Record(0);
            EXPECT_EQ(window.options.text, "Loading Data Report information...");
            EXPECT_EQ(window.options.maximum, 100u);
            EXPECT_FALSE(window.options.cancelAllowed);
            EXPECT_EQ(window.positions.size(), c.steps);
            EXPECT_TRUE(window.closed);
            EXPECT_EQ(pump.Calls(), c.steps);
        }
        // The copy refuses a destination that exists, so the next case needs the name free again.
        fs::remove(copy);
    }
}

TEST_F(TallyraDocTest, CopyRefusesAnExistingDestinationAndAMissingSource)
{
    fs::create_directories(m_temp);
    const std::string source = m_folder.Write("a.rpt", "abc");
    const std::string taken = m_folder.Write("taken", "mine");
    CTallyraDoc doc;
    EXPECT_FALSE(doc.CopyTempFile(source.c_str(), taken.c_str()));
    EXPECT_EQ(DocFileText(taken), "mine");
    EXPECT_FALSE(doc.CopyTempFile(m_folder.Path("none.rpt").c_str(), m_folder.Path("out").c_str()));
    EXPECT_FALSE(fs::exists(m_folder.Path("out")));
    // Must stop the test on a wrong count, because the next line indexes the second request. That
    // one belongs to the missing source; the first came from the taken destination.
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_NE(m_boxes.Requests()[1].text.find("none.rpt"), std::string::npos);
}

TEST_F(TallyraDocTest, AReportThatIsNoReportIsRefusedNamingItAndLeavesNoCopy)
{
    // The leading number fits the layout of a good report, 4 + 5 = 9, so the end of the five
    // payload bytes is in order and the trouble lies in the four bytes behind them.
    const std::string path = m_folder.Write("bad.rpt", std::string("\x09\0\0\0xxxxx\x01\0\x01\x80", 13));
    auto doc = NewDoc();
    EXPECT_FALSE(doc->OpenReportDocument(path.c_str()));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_NE(m_boxes.Last().text.find(path), std::string::npos) << m_boxes.Last().text;
    // fs::is_empty throws for a path that does not exist, so this also needs the folder to have
    // been made.
    EXPECT_TRUE(fs::is_empty(m_temp));
    EXPECT_TRUE(doc->GetPathName().IsEmpty());

    // A folder or a pipe is not read.
    EXPECT_FALSE(doc->OpenReportDocument(m_folder.Root().c_str()));
    EXPECT_EQ(m_boxes.Count(), 2u);
}

TEST_F(TallyraDocTest, SavingCopiesTheWorkingCopyOverThePathKeepingItsMode)
{
    const std::string path = m_folder.Path("trace.rpt");
    BuildReport(path);
    const std::string report = DocFileText(path);
    auto doc = NewDoc();
    ASSERT_TRUE(doc->OpenReportDocument(path.c_str()));

    // The target gets mode 0640 while the working copy has 0600, so the check below can tell a
    // kept mode from a copied one.
    const std::string target = m_folder.Write("saved.rpt", "old content");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(doc->SaveReportDocument(target.c_str()));
    EXPECT_EQ(DocFileText(target), report);
    EXPECT_EQ(ModeOf(target), 0640u);
    // A successful save moves the document to the new path; the failed save further down must
    // leave this name alone.
    EXPECT_EQ(std::string(doc->GetPathName()), target);
    // Still working on the same copy, which stays open.
    EXPECT_EQ(std::string(doc->GetReportPath()), m_temp + "~$trace.rpt");
    // Offset 6 and length 1 are the second payload, "c", read from the working copy after the
    // save.
    auto bytes = doc->GetDataPayLoadRecordData(6, 1);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes[0], 'c');

    // A save that cannot be written says so, gives FALSE and changes nothing.
    const std::string nowhere = m_folder.Path("missing/folder/x.rpt");
    EXPECT_FALSE(doc->SaveReportDocument(nowhere.c_str()));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_NE(m_boxes.Last().text.find("x.rpt"), std::string::npos) << m_boxes.Last().text;
    EXPECT_EQ(std::string(doc->GetPathName()), target);
    EXPECT_EQ(doc->GetDataPayLoadTable()->GetSize(), 2);

    // Without a report there is nothing to save.
    CTallyraDoc empty;
    EXPECT_FALSE(empty.SaveReportDocument(target.c_str()));
    // The count runs on through the test: one message from the unwritable path, one from the empty
    // document.
    EXPECT_EQ(m_boxes.Count(), 2u);
    EXPECT_EQ(DocFileText(target), report);
}

TEST(TallyraDocNames, ParameterAndSubParameterNames)
{
    CTallyraDoc doc;
    // The call adds to the parameters there are instead of setting their number: 3 and then 0 more
    // gives 3.
    doc.SetMaxParams(3);
    doc.SetMaxParams(0);   // nothing appended
    doc.SetMaxSubParams(2);
    EXPECT_EQ(doc.GetMaxParam(), 3);
    EXPECT_EQ(doc.GetMaxSubParam(), 2);
    doc.SetParamCaption(2, "Direction");
    EXPECT_EQ(doc.GetParamCaption(2), CString("Direction"));
    doc.AddParamIDTypeName(2, "In", 1);
    doc.AddParamIDTypeName(2, "Out", 2);
    doc.AddSubParamIDTypeName(1, "Stalled", 14);
    doc.AddSubParamIDTypeName(1, "None", -1);   // appended, and names are off

    struct Case
    {
        bool sub;
        int index, value;
        const char* expected;
    };
    // An id with a name gives the name, one without gives its number as text. The entry -1 on
    // sub-parameter 1 switches off its names, so 14 reads as "14" although "Stalled" was added for
    // it.
    const Case cases[] = {
        {false, 2, 1, "In"},
        {false, 2, 7, "7"},
        {false, 0, -1, "Unknown"},     // a parameter's negative value
        {false, 0, 12, "12"},
        {true, 0, -1, "-1"},           // a sub-parameter's stays a number
        {true, 1, 14, "14"},           // names off after the id -1
        {true, 1, -1, "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.sub ? doc.GetSubParamName(c.index, c.value) : doc.GetParamName(c.index, c.value)),
                  c.expected)
            << (c.sub ? "sub-parameter " : "parameter ") << c.index << " value " << c.value;

    EXPECT_EQ(doc.GetMaxParamID(2), 2);
    EXPECT_EQ(doc.GetMaxParamID(3), -1);  // the count of parameters
    // The ids are 14 and -1, so the 2 is the number of entries and not the highest id.
    EXPECT_EQ(doc.GetMaxSubParamID(1), 2);
    EXPECT_EQ(doc.GetParamID(2, 1), 2);
    // The second argument is the position of the entry, not an id; position 1 holds the -1 added
    // second.
    EXPECT_EQ(doc.GetSubParamID(1, 1), -1);

    doc.AddSubParamIDTypeName(1, "Acknowledged", 2);  // names on again
    // The name given before the -1 was kept all along and shows again after a later id that is not
    // negative.
    EXPECT_EQ(std::string(doc.GetSubParamName(1, 14)), "Stalled");
}

TEST(TallyraDocPages, PagesAreReplacedAndFilledInCallOrder)
{
    CTallyraDoc doc;
    doc.SetSTRPageNumbers(3);
    // Unlike the parameter counts, this replaces: 3 and then 2 gives two pages, not five.
    doc.SetSTRPageNumbers(2);
    ASSERT_EQ(doc.GetSTRPageCount(), 2);
    doc.SetPageInfo(0, "Transactions", 923);
    doc.SetPageColInfo(0, 0, ptSubParam, 3);
    doc.SetPageColInfo(0, 1, ptParam, 0);
    doc.SetPageCountBase(0, ptPayloadSize, -1);
    const CTallyraPageInfo* page = doc.GetPageInfo(0);
    // Fatal on null, since every check below reads through the pointer.
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_strName, CString("Transactions"));
    EXPECT_EQ(page->m_dwIcon, 923u);
    ASSERT_EQ(page->m_columns.size(), 2u);
    EXPECT_EQ(page->m_columns[0].kind, ptSubParam);
    EXPECT_EQ(page->m_columns[1].column, 1);
    EXPECT_EQ(page->m_countBaseKind, ptPayloadSize);
    EXPECT_TRUE(doc.GetPageInfo(1)->m_columns.empty());
    // Two pages have the indexes 0 and 1, so 2 is already outside and gives null.
    EXPECT_EQ(doc.GetPageInfo(2), nullptr);
}

TEST(TallyraDocHost, DataBlocksComeFromTheHostOnTheCallingThread)
{
    BlockHost host;
    host.blocks = {{"Zero", "0000"}, {"One", "1"}, {"Two", "10"}, {"Three", "1X0X"}};
    CTallyraDoc doc(&host);
    EXPECT_EQ(std::string(doc.GetDataBlockData(3)), "1X0X");
    // The index past the end does reach the host, which refuses it; the answer is then empty, and
    // the host has been asked twice.
    EXPECT_EQ(std::string(doc.GetDataBlockData(4)), "");
    EXPECT_EQ(host.asked, 2);
    EXPECT_EQ(std::string(doc.GetDataBlockData(-1)), "");
    EXPECT_EQ(host.asked, 2);  // a negative index is not asked for

    doc.AddDataBloackName("stale");
    doc.UpdateDataBlockNames();
    // Four and not five: the stale name is gone and the host's names stand in their own order.
    ASSERT_EQ(doc.GetDataBloackNameArraySize(), 4);
    EXPECT_EQ(std::string(doc.GetDataBloackName(0)), "Zero");
    EXPECT_EQ(std::string(doc.GetDataBloackName(3)), "Three");
    EXPECT_EQ(std::string(doc.GetDataBloackName(4)), "");

    CTallyraDoc alone;  // no host: empty answers, no waiting
    EXPECT_EQ(std::string(alone.GetDataBlockData(0)), "");
    alone.UpdateDataBlockNames();
    EXPECT_EQ(alone.GetDataBloackNameArraySize(), 0);
}
