// The Save As NRZI export of a trace: the ranges it resolves (whole trace
// over pages, cursors, numbers, selected rows), the files it writes and
// leaves alone, and the D+ and D- line files read back by a reader of the
// tests' own (sigrok-cli reads them in the window's test).
#include "app/viewer/NrziExport.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/NrziLineReader.h"
#include "support/NrziTraffic.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using capture_test::CCaptureBuilder;
using viewer::CNrziTraceExport;

namespace {

// Exports scripted traces to files in a temporary folder and compares what is read back with what
// the trace holds. Build turns a script into a paged document and has to run first in a test.
// Records then walks that document for the expected time stamps, while the line file tests take
// their expectation from the script's own wire packets. Text exports are cut into time stamps;
// pairs of line files are turned into levels and then into packets. Message boxes and progress are
// scripted, so no run waits for a user. Files are read in binary mode, which keeps CR LF and line
// data as written.
std::string nrziExportRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void nrziExportFullSpeed(CCaptureBuilder& b)
{
    testsupport::NrziFullSpeedTraffic(b);
}

void nrziExportLowSpeed(CCaptureBuilder& b)
{
    testsupport::NrziLowSpeedTraffic(b);
}

void nrziExportHighSpeed(CCaptureBuilder& b)
{
    b.SetGap(60, 100, 800);
    // The three 0xFF bytes put 24 one bits in a row on the wire, so the export has to stuff zeros
    // and the reader has to drop them: one after each six ones, at least four here.
    b.Transaction(capture_test::kIn, 7, 3, capture_test::kData0, {0xFF, 0xFF, 0xFF, 0x00, 0x42}, capture_test::kAck,
                  capture_test::kHigh);
    b.Transaction(capture_test::kOut, 7, 4, capture_test::kData1, {0x01, 0x02}, capture_test::kNyet,
                  capture_test::kHigh);
    b.Finish();
}

class NrziTraceExportTest : public ::testing::Test, public capture_test::CStoreFixture
{
protected:
    void Build(void (*script)(CCaptureBuilder&), size_t perPage)
    {
        // The script fills m_script, Place splits it into store pages and the document is opened
        // on the result, so the three steps keep this order. A perPage beyond the size of the
        // trace gives a single page.
        script(m_script);
        Place(perPage);
        m_doc = FreshDocument();
        m_doc->GetEngine().SetDisplaySettings(&m_settings);
        m_settings.m_nVisibleLevels = 15;
        ASSERT_TRUE(m_doc->GetEngine().EnsurePageLoaded(0, CTraceEngine::HoldBrowse, TRUE));
        m_doc->GetNavigator().SetEngine(&m_doc->GetEngine());
    }

    // Every record of the trace, in trace order: its time stamp text, its
    // wire bytes (none for an event) and its transfer.
    struct SRecordSeen
    {
        std::string time;
        std::vector<BYTE> wire;
        int page = 0;
        // Index in its page's list, so it starts again at 0 on each page; tests that pick
        // transfers by it build the trace as one page.
        int transfer = 0;
        int speed = 0;
        bool packet = true;
    };
    std::vector<SRecordSeen> Records()
    {
        std::vector<SRecordSeen> seen;
        CTraceEngine& engine = m_doc->GetEngine();
        for (int p = 0; p < m_doc->GetStore().GetPageCount(); ++p) {
            CTransferList* list = engine.GetPageTransfers(p, CTraceEngine::HoldBrowse, FALSE);
            for (int t = 0; list && t < list->GetCount(); ++t) {
                CUSBTransfer* transfer = list->GetAt(t);
                for (int s = 0; s < transfer->GetSplitCount(); ++s)
                    for (int x = 0; x < transfer->GetSplitAt(s)->GetTransactionCount(); ++x) {
                        CUSBTransaction* transaction = transfer->GetSplitAt(s)->GetTransactionAt(x);
                        for (int k = 0; k < transaction->GetPacketCount(); ++k) {
                            const CUSBPacket* r = transaction->GetPacketAt(k);
                            SRecordSeen one;
                            // Copied into a string of its own, as the packet is not to be touched
                            // once the page is released below.
                            one.time = std::string(r->FormatTime(TRUE).str());
                            one.page = p;
                            one.transfer = t;
                            one.speed = r->GetSpeed();
                            one.packet = r->IsPacket() != FALSE;
                            seen.push_back(one);
                        }
                    }
            }
            engine.ReleasePage(p, CTraceEngine::HoldBrowse);
        }
        return seen;
    }

    // The options of a text export of one line per record, no idle.
    static void TextLines(CNrziExportOptions& o)
    {
        o.m_nNrzi = 0;
        // 1 leaves idle time out, 0 writes it.
        o.m_nIdleTime = 1;
        o.m_nCaption = 0;
        o.m_nTextBase = 0;
    }
    // The time stamps of the record lines of a text export.
    static std::vector<std::string> Times(const std::string& text)
    {
        std::vector<std::string> times;
        // The records start after the last rule line, 14 dashes with CR LF, hence 16 characters
        // on. getline leaves the CR, so an empty line still has size 1 and is skipped. Of the
        // rest, the text from the second character up to the first tab is the time stamp: a tab at
        // index 9 gives the eight characters 1 to 8.
        const size_t body = text.rfind("--------------\r\n") + 16;
        std::istringstream lines(text.substr(body));
        std::string line;
        while (std::getline(lines, line))
            if (line.size() > 1)
                times.push_back(line.substr(1, line.find('\t') - 1));
        return times;
    }

    CDisplaySettings m_settings;
    std::unique_ptr<CTransfersDoc> m_doc;
    testsupport::TempFolder m_folder;
};

} // namespace

TEST_F(NrziTraceExportTest, TheWholeTraceOverSeveralPagesListsEachRecordOnce)
{
    // Twelve to a page spreads the trace over several pages, so the records and idle lines where
    // one page meets the next are tried; the assertion below fails if a shorter script no longer
    // does that.
    Build(nrziExportFullSpeed, 12);
    ASSERT_GT(m_doc->GetStore().GetPageCount(), 2);
    std::vector<std::string> expected;
    for (const SRecordSeen& r : Records())
        expected.push_back(r.time);
    CNrziExportOptions options;
    TextLines(options);
    options.m_nIdleTime = 0; // idle lines too: the pending record of each page is written once
    m_doc->SetPathName(m_folder.Path("trace.smp").c_str());
    CNrziTraceExport exporter(*m_doc);
    exporter.SetClock([] { return std::time_t(0); });
    const std::string path = m_folder.Path("All.txt");
    ASSERT_TRUE(exporter.Run(options, true, path.c_str()));
    const std::string text = nrziExportRead(path);
    // Drop the idle lines: they carry "Bus Idle".
    std::vector<std::string> records;
    // Cut as in Times, which cannot serve here because it would take the idle lines for records
    // too.
    std::istringstream lines(text.substr(text.rfind("--------------\r\n") + 16));
    std::string line;
    while (std::getline(lines, line))
        if (line.size() > 1 && line.find("Bus Idle") == std::string::npos)
            records.push_back(line.substr(1, line.find('\t') - 1));
    // Compares whole lists, so a record lost, doubled or out of order at a page change fails.
    EXPECT_EQ(records, expected);
    EXPECT_EQ(text.rfind("Tarvenel  -  Ostrelva Software \r\n\r\nRaw Data File For \"trace.smp\" : ", 0), 0u) << text.substr(0, 80);
}

TEST_F(NrziTraceExportTest, CursorsTakeWholeTransfersFromTheEarlierOne)
{
    Build(nrziExportFullSpeed, 100000);
    const std::vector<SRecordSeen> all = Records();
    // Transfers have to exist beyond the range, or an export that ran on to the end of the trace
    // would pass too.
    ASSERT_GT(all.back().transfer, 5);
    // The X cursor on a packet inside transfer 4, the trigger cursor on
    // transfer 2: transfers 2 to 4, whole.
    m_doc->GetNavigator().SetXCursor(capture_test::MakePosition(0, 15, 4, 0, 0, 1));
    // The -1 levels put this cursor on the transfer itself, while the X cursor sits on the second
    // packet of a transaction; both must widen to the whole transfer, so packet 0 of transfer 4 is
    // expected too.
    m_doc->GetNavigator().SetTriggerCursor(capture_test::MakePosition(0, 15, 2, -1, -1, -1));
    std::vector<std::string> expected;
    for (const SRecordSeen& r : all)
        if (r.transfer >= 2 && r.transfer <= 4)
            expected.push_back(r.time);
    CNrziExportOptions options;
    TextLines(options);
    options.m_nRange = 1;
    // Cursor 0 is X, 1 the trigger and 2 Y: start on transfer 2, end on transfer 4.
    options.m_nFirstStartCursor = 1;
    options.m_nFirstEndCursor = 0;
    CNrziTraceExport exporter(*m_doc);
    const std::string path = m_folder.Path("Cursors.txt");
    ASSERT_TRUE(exporter.Run(options, true, path.c_str()));
    EXPECT_EQ(Times(nrziExportRead(path)), expected);

    // A hidden cursor is named and nothing is written.
    platform::ScriptedMessageBoxes boxes;
    // Reset hides the Y cursor, and the end of the range is then pointed at it.
    m_doc->GetNavigator().GetYCursor()->Reset();
    options.m_nFirstEndCursor = 2;
    const std::string none = m_folder.Path("None.txt");
    EXPECT_FALSE(exporter.Run(options, true, none.c_str()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Y-Cursor is hidden");
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST_F(NrziTraceExportTest, NumbersOutsideTheTraceAreNamedAndTheOldFileStays)
{
    Build(nrziExportFullSpeed, 100000);
    const std::string path = m_folder.Path("Numbers.txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // export runs.
    std::ofstream(path) << "old";
    CNrziExportOptions options;
    TextLines(options);
    options.m_nRange = 2;
    // Kind 4 counts transfers and kind 1 packets, as the messages below name them. Transfer 1
    // exists, so the first run complains of the end alone; with 999999 the second names both in
    // one box.
    options.m_nSecondStartKind = 4;
    options.m_nStartNumber = 1;
    options.m_nSecondEndKind = 1;
    options.m_nEndNumber = 1000000;
    platform::ScriptedMessageBoxes boxes;
    CNrziTraceExport exporter(*m_doc);
    EXPECT_FALSE(exporter.Run(options, true, path.c_str()));
    options.m_nStartNumber = 999999;
    EXPECT_FALSE(exporter.Run(options, true, path.c_str()));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, "Invalid end Packet number 1000000");
    EXPECT_EQ(boxes.Requests()[1].text, "Invalid start Transfer number 999999 and \t\nInvalid end Packet number 1000000");
    EXPECT_EQ(nrziExportRead(path), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Root()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Numbers.txt"}) << "no partial file is left";
}

TEST_F(NrziTraceExportTest, SelectedRowsExportTheirWholeTransfersInListOrder)
{
    Build(nrziExportFullSpeed, 100000);
    const std::vector<SRecordSeen> all = Records();
    std::vector<std::string> expected;
    // Selection order goes before trace order: all of transfer 3, then all of transfer 1.
    for (int t : {3, 1})
        for (const SRecordSeen& r : all)
            if (r.transfer == t)
                expected.push_back(r.time);
    CNrziExportOptions options;
    TextLines(options);
    options.m_nRange = 3;
    CNrziTraceExport exporter(*m_doc);
    // Pairs of page and transfer; the second {0, 3} must not write transfer 3 again.
    exporter.SetSelection({{0, 3}, {0, 1}, {0, 3}}, 15);
    const std::string path = m_folder.Path("Selected.txt");
    ASSERT_TRUE(exporter.Run(options, true, path.c_str()));
    EXPECT_EQ(Times(nrziExportRead(path)), expected);
}

TEST_F(NrziTraceExportTest, BinaryLineFilesKeepTheNameAndOneLength)
{
    Build(nrziExportFullSpeed, 100000);
    CNrziExportOptions options;
    platform::ScriptedMessageBoxes boxes{IDOK, IDOK};
    CNrziTraceExport exporter(*m_doc);
    // The mixed-case extension is taken off before D+ and D- are added, and no file appears under
    // the given name itself.
    const std::string path = m_folder.Path("Run.Bin");
    ASSERT_TRUE(exporter.Run(options, false, path.c_str()));
    const std::string dPlus = nrziExportRead(m_folder.Path("RunD+.bin"));
    const std::string dMinus = nrziExportRead(m_folder.Path("RunD-.bin"));
    EXPECT_FALSE(dPlus.empty());
    EXPECT_EQ(dPlus.size(), dMinus.size());
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, "Saving data may takes long time");
    EXPECT_EQ(boxes.Requests()[1].text, "D+ Data saved in RunD+.bin and D- Data saved in RunD-.bin file.");
    EXPECT_FALSE(std::filesystem::exists(path));

    // Cancelled on the way: said so, no success, the old files as they were.
    std::ofstream(m_folder.Path("RunD+.bin"), std::ios::trunc) << "old";
    platform::ScriptedProgress progress;
    progress.CancelAfter(2);
    boxes.Clear();
    boxes.Answer(IDOK);
    EXPECT_FALSE(exporter.Run(options, false, path.c_str()));
    EXPECT_EQ(boxes.Last().text, CNrziTraceExport::kTextCancelled);
    EXPECT_EQ(nrziExportRead(m_folder.Path("RunD+.bin")), "old");
    // The two files are left alone as a pair: D+ still holds the text put there and D- the first
    // run's data, so a stopped run replaces neither.
    EXPECT_EQ(nrziExportRead(m_folder.Path("RunD-.bin")), dMinus);

    // Cancel on the long-time question: nothing written.
    boxes.Clear();
    boxes.Answer(IDCANCEL);
    const std::string other = m_folder.Path("Other.bin");
    EXPECT_FALSE(exporter.Run(options, false, other.c_str()));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("OtherD+.bin")));
}

// The line files of a full- and a low-speed trace, with idle time and
// without: read back by a reader of the tests' own, every packet is there
// with its bytes and ends in its end of packet (two bit times of SE0, as
// the trace recorded it, then J), also where no idle time separates the
// packets; the files start idle.
class NrziLineFilesTest : public NrziTraceExportTest
{
protected:
    void ExpectPacketsWithTheirEnds(void (*script)(CCaptureBuilder&), int speed)
    {
        Build(script, 100000);
        // Taken from the script, which Build has just filled, and not from the export, so the
        // expectation passes through none of the exporter's code.
        const auto wire = testsupport::NrziWirePackets(m_script);
        for (bool idle : {true, false}) {
            SCOPED_TRACE(idle ? "idle time" : "no idle time");
            platform::ScriptedMessageBoxes boxes{IDOK, IDOK};
            CNrziExportOptions options;
            options.m_nIdleTime = idle ? 0 : 1;
            CNrziTraceExport exporter(*m_doc);
            const std::string path = m_folder.Path("Lines.bin");
            ASSERT_TRUE(exporter.Run(options, false, path.c_str()));
            const auto levels = testsupport::NrziLevelsOf(nrziExportRead(m_folder.Path("LinesD+.bin")),
                                                          nrziExportRead(m_folder.Path("LinesD-.bin")));
            ASSERT_FALSE(levels.empty());
            // The J level depends on the speed: D+ high at full speed, D- high at low speed.
            EXPECT_EQ(levels[0], testsupport::NrziJOf(speed)) << "idle before the first packet";
            const auto packets = testsupport::NrziPacketsOf(levels, speed);
            ASSERT_EQ(packets.size(), wire.size());
            for (size_t i = 0; i < wire.size(); ++i) {
                EXPECT_EQ(std::vector<BYTE>(packets[i].bytes.begin(), packets[i].bytes.end()), wire[i])
                    << "packet " << i;
                EXPECT_EQ(packets[i].se0, 2u) << "packet " << i;
                EXPECT_TRUE(packets[i].jAfter) << "packet " << i;
            }
        }
    }
};

TEST_F(NrziLineFilesTest, FullSpeedPacketsEndInTheirEndOfPacket)
{
    ExpectPacketsWithTheirEnds(nrziExportFullSpeed, 1);
}

TEST_F(NrziLineFilesTest, LowSpeedPacketsEndInTheirEndOfPacket)
{
    ExpectPacketsWithTheirEnds(nrziExportLowSpeed, 2);
}

TEST_F(NrziTraceExportTest, HighSpeedLineFilesReadBackToThePackets)
{
    Build(nrziExportHighSpeed, 100000);
    platform::ScriptedMessageBoxes boxes{IDOK, IDOK};
    CNrziExportOptions options;
    options.m_nIdleTime = 0;
    CNrziTraceExport exporter(*m_doc);
    const std::string path = m_folder.Path("High.bin");
    ASSERT_TRUE(exporter.Run(options, false, path.c_str()));
    const auto levels =
        testsupport::NrziLevelsOf(nrziExportRead(m_folder.Path("HighD+.bin")), nrziExportRead(m_folder.Path("HighD-.bin")));
    const auto wire = testsupport::NrziWirePackets(m_script);
    const auto packets = testsupport::NrziPacketsOf(levels, 0);
    ASSERT_EQ(packets.size(), wire.size());
    for (size_t i = 0; i < wire.size(); ++i) {
        // The packet's bytes, then its captured end bytes.
        const std::vector<uint8_t>& bytes = packets[i].bytes;
        // The reader also gives back the captured end bytes, so more bytes than the wire packet
        // holds are fine but fewer are not; the assertion also keeps the iterators below in range.
        ASSERT_GE(bytes.size(), wire[i].size()) << i;
        EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(wire[i].size())), wire[i])
            << "packet " << i;
        if (wire[i][0] == capture_test::kData0 || wire[i][0] == capture_test::kData1) {
            // The CRC covers the payload without the PID in front and the two CRC bytes behind,
            // hence size - 3 from index 1: two payload bytes make a packet of 5, with the CRC in
            // bytes 3 and 4.
            const WORD crc = capture_test::UsbCrc16(wire[i].data() + 1, wire[i].size() - 3);
            EXPECT_EQ(bytes[wire[i].size() - 2], crc & 0xFF) << "CRC16 low byte first";
            EXPECT_EQ(bytes[wire[i].size() - 1], crc >> 8);
        }
    }
}
