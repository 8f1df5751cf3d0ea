// The text export of a trace: a small hand-built trace against its golden
// text, ranges that start and end inside transfers, selected rows that
// write each transfer once, and the labels of the blocks.
#include "app/capture/TracePage.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/reports/SaveRangeDlg.h"
#include "app/tracedoc/TraceTextWriter.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/SmallTrace.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using capture_test::MakePosition;

namespace {

// The moment the golden text names: Monday, March 02, 2026 at 09:05:07 UTC.
constexpr std::time_t kExportTime = 1772442307;

// Binary mode keeps each "\r\n" of the export as it was written, which the golden comparison and
// the counts rely on. A file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts matches that do not overlap, as the search goes on behind each match. The searched text
// must not be empty, or the position would never move on.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

class TextExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The export time is shown as local time, so the zone is pinned before tzset() makes the C
        // library read it again. Otherwise the golden text would depend on the machine.
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(m_folder.IsOk());
        auto page = std::make_unique<CTracePage>();
        // No engine builds this page; its transfers come ready-made, so the state is set by hand.
        page->m_nState = CTracePage::StateBuilt;
        page->SetTransfers(testsupport::SmallTrace().release());
        m_doc.GetStore().AddPage(page.release());
        // The inventory is told its page count separately; it has to match the one page added to
        // the store.
        m_doc.GetInventory().SetPageCount(1);
        m_doc.SetTextClock([] { return kExportTime; });
    }

    // Exports and returns the file's text. A failed export is reported with the last message box,
    // but the test goes on with whatever can be read.
    std::string Export(const char* name)
    {
        const std::string path = m_folder.Path(name);
        EXPECT_TRUE(m_doc.ExportTextTo(path.c_str())) << (m_boxes.Count() ? m_boxes.Last().text : "");
        return ReadText(path);
    }

    // Members are destroyed in reverse order: the document goes first, while the message boxes and
    // the folder still exist.
    testsupport::TempFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    CTransfersDoc m_doc;
};

TEST_F(TextExportTest, TheWholeTraceMatchesItsGoldenText)
{
    const std::string actual = Export("trace.txt");
    const std::string goldenPath = std::string(std::getenv("OSTRELVA_TEST_DATA")) + "/text-export/small-trace.txt";
    const std::string golden = ReadText(goldenPath);
    // On a mismatch the actual text is kept in binary, so it can be compared byte by byte with the
    // golden file.
    if (actual != golden)
        std::ofstream(goldenPath + ".actual", std::ios::binary) << actual;
    EXPECT_EQ(actual, golden) << "the actual text is beside the golden one (.actual)";
}

TEST_F(TextExportTest, ACursorRangeStartsAndEndsInsideItsTransfers)
{
    // From the DATA0 packet of the bulk transfer to the lone SOF.
    m_doc.GetNavigator().SetXCursor(MakePosition(0, 15, 1, 0, 0, 0));
    // Y holds the earlier end and X the later, so the range must work with the cursors in reverse
    // order. Positions count from 0 and the text from 1: packet index 1 of transfer 0 is "Packet
    // Number 2".
    m_doc.GetNavigator().SetYCursor(MakePosition(0, 15, 0, 0, 0, 1));
    m_doc.SetSaveRangeKind(CTransfersDoc::RangeCursors);
    const std::string text = Export("range.txt");
    EXPECT_EQ(Count(text, "********** Transfer Header **********\r\n"), 1u);
    // Packets 2 and 3 of the bulk transfer and the SOF, number 4. The two spaces behind a number
    // in the searches below keep 1 from matching 10.
    EXPECT_EQ(Count(text, "********** Packet Fields **********\r\n"), 3u) << text;
    EXPECT_EQ(text.find("Packet Number\t : 1  "), std::string::npos) << "the IN token lies before the range";
    EXPECT_NE(text.find("Packet Number\t : 2  "), std::string::npos);
    EXPECT_NE(text.find("Packet Number\t : 4  "), std::string::npos);
    EXPECT_EQ(text.find("Event Fields"), std::string::npos) << "the keep-alive lies after the range";
}

TEST_F(TextExportTest, SelectedRowsOfOneTransferWriteItOnce)
{
    m_doc.GetNavigator().SetLevelMask(15);
    // Row {0, 0} comes back after {0, 2}, so dropping only neighbouring repeats would write its
    // transfer twice.
    m_doc.GetSelection() = {{0, 0}, {0, 2}, {0, 0}, {0, 0}};
    m_doc.SetSaveRangeKind(CTransfersDoc::RangeSelected);
    const std::string text = Export("selected.txt");
    EXPECT_EQ(Count(text, "Transfer Number : 1  \r\n"), 1u) << text;
    EXPECT_EQ(Count(text, "********** Packet Fields **********\r\n"), 3u);
    EXPECT_EQ(Count(text, "********** Event Fields **********\r\n"), 1u);
    EXPECT_EQ(text.find("Packet Number\t : 4  "), std::string::npos) << "the SOF row was not selected";
}

TEST_F(TextExportTest, HiddenCursorsWriteNoFile)
{
    m_doc.SetSaveRangeKind(CTransfersDoc::RangeCursors);
    // The path is built here because Export() expects success.
    const std::string path = m_folder.Path("none.txt");
    EXPECT_FALSE(m_doc.ExportTextTo(path.c_str()));
    EXPECT_EQ(m_boxes.Last().text, "X-Cursor and Y-Cursor are hidden");
    // Even an empty file would open, so this shows that none was created.
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST(TextExportNames, PacketTypesEventsUnitsAndRadixes)
{
    // PRE and ERR share one PID in USB; the speed decides which name is shown.
    EXPECT_STREQ(CTraceTextWriter::PacketTypeName(CUSBPacket::PidPre, CUSBPacket::SpeedHigh), "ERR");
    EXPECT_STREQ(CTraceTextWriter::PacketTypeName(CUSBPacket::PidPre, CUSBPacket::SpeedFull), "PREAMBLE");
    EXPECT_STREQ(CTraceTextWriter::PacketTypeName(CUSBPacket::PidIn, CUSBPacket::SpeedHigh), "TOKEN IN");
    EXPECT_STREQ(CTraceTextWriter::PacketTypeName(CUSBPacket::PidUserDefined, CUSBPacket::SpeedLow), "Unknown");
    const struct
    {
        int code;
        const char* name;
    } events[] = {{1, "End_Of_Packet"}, {13, "End_Of_Packet"}, {12, "Keep_Alive"}, {29, "HNP"}, {3, "Unknown Event"}};
    for (const auto& e : events)
        EXPECT_STREQ(CTraceTextWriter::EventName(e.code), e.name) << e.code;
    EXPECT_STREQ(CTraceTextWriter::RadixSuffix(CDisplayCell::BinaryDontCare), "(Bin)");
    // A format without a suffix gives an empty string, not null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ(CTraceTextWriter::RadixSuffix(CDisplayCell::Float), "");
}

TEST(TextExportNames, ShortLabelsTakeTwoTabsButTheDataLineOne)
{
    CDisplaySettings settings;
    settings.FindCell(CUSBPacket::FieldData)->m_strHeader = "D";
    const CTraceTextWriter writer(settings);
    CUSBPacket data(CUSBPacket::PidData0, TRUE);
    const BYTE bytes[] = {0xAB};
    data.GetPayload().SetBytes(bytes, 1);
    // "D(Hex)" is shorter than "PID(Bin)" yet takes one tab, so the field decides here, not the
    // label's length.
    EXPECT_EQ(writer.PacketFieldText(data, CUSBPacket::FieldData), "D(Hex)\t : AB\r\n");
    EXPECT_EQ(writer.PacketFieldText(data, CUSBPacket::FieldPid), "PID(Bin)\t\t : 0011\r\n");
}

} // namespace

namespace {

TEST(SaveRangeChoice, NumbersMustNameAnItemOfTheirLevel)
{
    // The level is the index into these counts: level 4 has 5 items, so 4 is its last valid number
    // and 5 is refused.
    const std::array<int, 5> counts = {2, 40, 12, 10, 5};  // events ... transfers
    SSaveRangeChoice choice;
    choice.kind = SSaveRangeChoice::Numbers;
    const struct
    {
        int fromLevel, fromNumber, toLevel, toNumber;
        const char* message;
    } cases[] = {
        // The numbers the trace view shows: 0 to the count minus 1.
        {1, 0, 1, 39, ""},
        {0, 1, 4, 4, ""},
        {1, 0, 1, 40, "Enter a non zero number smaller than 40"},
        {4, 5, 1, 3, "Enter a non zero number smaller than 5"},
        {1, 3, 0, 2, "Enter a non zero number smaller than 2"},
        {1, -1, 1, 3, "Enter a non zero number smaller than 40"},
    };
    // Each end is checked against its own level: in {1, 3, 0, 2} the start 3 is below 40, but the
    // end 2 is not below 2. No case has both ends wrong, so the order of the checks is left open.
    for (const auto& c : cases) {
        choice.fromLevel = c.fromLevel;
        choice.fromNumber = c.fromNumber;
        choice.toLevel = c.toLevel;
        choice.toNumber = c.toNumber;
        EXPECT_STREQ(choice.CheckNumbers(counts), c.message) << c.fromNumber << " " << c.toNumber;
    }
    // Other kinds have no numbers to check.
    choice.kind = SSaveRangeChoice::Cursors;
    // The choice still holds the refused -1 of the last case, so the empty message can only come
    // from the changed kind.
    EXPECT_STREQ(choice.CheckNumbers(counts), "");
}

} // namespace
