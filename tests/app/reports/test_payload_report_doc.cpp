// The program's payload report document: its USB description read back
// through the library's name look-ups, the pages of its summary, its
// folders and the data blocks it serves the library.
#include "app/reports/QELTTallyraDoc.h"

#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives std::string so that EXPECT_EQ compares the characters with a literal and prints both texts
// when they differ.
std::string PayLoadDocName(const CString& s)
{
    return s.str();
}

} // namespace

TEST(PayLoadReportDoc, DescriptionReadsBackInUsbTerms)
{
    // Built without a block list or folders, since the description is there from construction. The
    // two count checks are assertions because the loops below index captions by those counts.
    CQELTTallyraDoc doc;
    ASSERT_EQ(doc.GetMaxParam(), 3);
    ASSERT_EQ(doc.GetMaxSubParam(), 4);
    const char* params[] = {"Device Address", "Endpoint", "Direction"};
    const char* subs[] = {"Transfer", "Transaction", "Handshake", "Transaction Type"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PayLoadDocName(doc.GetParamCaption(i)), params[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PayLoadDocName(doc.GetSubParamCaption(i)), subs[i]);

    struct Case
    {
        bool sub;
        int index, value;
        const char* text;
    };
    // Each row asks for one value's name: sub picks GetSubParamName over GetParamName. A value
    // without a name comes back as its decimal number, so direction 7 gives "7" and handshake 19
    // gives "19". For sub-parameter 3 the ids 0 to 31 have names, some of them the literal name
    // "Unknown", so 31 gives "Unknown" while 32, the first id past them, gives "32". Several ids
    // may share a name, as 0, 2 and 21 do with "In".
    const Case cases[] = {
        {false, 0, 5, "5"},         {false, 0, -1, "Unknown"},      {false, 1, 2, "2"},
        {false, 2, 1, "In"},        {false, 2, 2, "Out"},           {false, 2, 3, "Control"},
        {false, 2, 7, "7"},         {true, 0, 12, "12"},            {true, 2, 2, "Acknowledged"},
        {true, 2, 10, "Not Acknowledged"}, {true, 2, 14, "Stalled"}, {true, 2, 6, "NYet"},
        {true, 2, 12, "Error"},     {true, 2, 0, "No Handshake"},   {true, 2, 19, "19"},
        {true, 3, 0, "In"},         {true, 3, 2, "In"},             {true, 3, 21, "In"},
        {true, 3, 1, "Out"},        {true, 3, 22, "Out"},           {true, 3, 4, "Setup"},
        {true, 3, 23, "Setup"},     {true, 3, 5, "Unknown"},        {true, 3, 20, "Unknown"},
        {true, 3, 31, "Unknown"},   {true, 3, 32, "32"},
    };
    for (const Case& c : cases) {
        const CString text = c.sub ? doc.GetSubParamName(c.index, c.value) : doc.GetParamName(c.index, c.value);
        EXPECT_EQ(PayLoadDocName(text), c.text) << (c.sub ? "sub-parameter " : "parameter ") << c.index << " value "
                                                << c.value;
    }
    // The named values stand in the order they were added.
    const int handshakes[] = {2, 10, 14, 6, 12, 0};
    ASSERT_EQ(doc.GetMaxSubParamID(2), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(doc.GetSubParamID(2, k), handshakes[k]);
    // The list holds each id from 0 to 31 once but not in numeric order: 21 to 23 follow 4, 29
    // comes before 28, and 20 is last. Sorting the entries where they are added would break this
    // check.
    const int types[] = {0, 1, 2, 3, 4, 21, 22, 23, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                         24, 25, 26, 27, 29, 28, 30, 31, 20};
    ASSERT_EQ(doc.GetMaxSubParamID(3), 32);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(doc.GetSubParamID(3, k), types[k]) << k;
    EXPECT_EQ(doc.GetSubParamShowInside(), 2);
    EXPECT_TRUE(doc.GetHasSearchDataBlock());
}

TEST(PayLoadReportDoc, SummaryPagesAndFolders)
{
    // Only the search folder is read back with something added: "/u/Search" has no final slash,
    // and the document supplies both the slash and SEARCH.AVI. The other three come back exactly
    // as given.
    usbpayload::SFolders folders{"/u/UserData/", "/u/Search", "/u/Cfg/", "/tmp/x/"};
    CQELTTallyraDoc doc(nullptr, folders);
    ASSERT_EQ(doc.GetSTRPageCount(), 2);
    const CTallyraPageInfo* transactions = doc.GetPageInfo(0);
    const CTallyraPageInfo* transfers = doc.GetPageInfo(1);
    // Stops the test before a missing page is dereferenced below.
    ASSERT_TRUE(transactions && transfers);
    EXPECT_EQ(PayLoadDocName(transactions->m_strName), "Transactions");
    EXPECT_EQ(transactions->m_dwIcon, 923u);
    ASSERT_EQ(transactions->m_columns.size(), 4u);
    // Each entry is column, index, kind. The index counts within its kind, so {0, 3, ptSubParam}
    // puts sub-parameter 3 in column 0, while {1, 0, ptParam} puts parameter 0 in column 1.
    const STallyraColumnInfo expected[] = {{0, 3, ptSubParam}, {1, 0, ptParam}, {2, 1, ptParam}, {3, 2, ptSubParam}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(transactions->m_columns[i].column, expected[i].column);
        EXPECT_EQ(transactions->m_columns[i].index, expected[i].index);
        EXPECT_EQ(transactions->m_columns[i].kind, expected[i].kind);
    }
    EXPECT_EQ(transactions->m_countBaseKind, ptPayloadSize);
    // Counting by payload size goes with index -1, whereas the transfers page counts by a
    // sub-parameter and so carries a real index, 0.
    EXPECT_EQ(transactions->m_nCountBaseIndex, -1);
    EXPECT_EQ(PayLoadDocName(transfers->m_strName), "Transfers");
    EXPECT_EQ(transfers->m_dwIcon, 925u);
    ASSERT_EQ(transfers->m_columns.size(), 2u);
    EXPECT_EQ(transfers->m_columns[0].column, 1);
    EXPECT_EQ(transfers->m_columns[1].index, 1);
    EXPECT_EQ(transfers->m_countBaseKind, ptSubParam);
    EXPECT_EQ(transfers->m_nCountBaseIndex, 0);

    EXPECT_EQ(PayLoadDocName(doc.GetCurPrjPath()), "/u/UserData/");
    EXPECT_EQ(PayLoadDocName(doc.GetAVIPathName()), "/u/Search/SEARCH.AVI");
    EXPECT_EQ(PayLoadDocName(doc.GetCfgPath()), "/u/Cfg/");
    EXPECT_EQ(PayLoadDocName(doc.GetTempDir()), "/tmp/x/");
}

TEST(PayLoadReportDoc, ServesTheDataBlocksItIsHanded)
{
    // Declared before the document, which is given its address, so the list is destroyed after it.
    CDataBlockList blocks;
    blocks.AddEmpty(2);
    blocks.GetAt(0)->SetName("first");
    blocks.GetAt(0)->InsertBits("10X1", 4, 0);
    blocks.GetAt(1)->SetName("second");
    CQELTTallyraDoc doc(&blocks, {});
    ASSERT_EQ(doc.GetDataBloackNameArraySize(), 2);
    EXPECT_EQ(PayLoadDocName(doc.GetDataBloackName(1)), "second");
    EXPECT_EQ(PayLoadDocName(doc.GetDataBlockData(0)), "10X1");
    // An index on either side of the valid range 0 to 1 gives an empty text.
    EXPECT_EQ(PayLoadDocName(doc.GetDataBlockData(-1)), "");
    EXPECT_EQ(PayLoadDocName(doc.GetDataBlockData(2)), "");
    blocks.AddEmpty(1);
    blocks.GetAt(2)->SetName("third");
    // The third block joined the list after the document was built; this call brings its name into
    // the document's name array.
    doc.UpdateDataBlockNames();
    ASSERT_EQ(doc.GetDataBloackNameArraySize(), 3);
    EXPECT_EQ(PayLoadDocName(doc.GetDataBloackName(2)), "third");
}
