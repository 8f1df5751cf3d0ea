// The Save As NRZI export of a trace: the ranges it resolves (whole trace
// over pages, cursors, numbers, selected rows), the files it writes and
// leaves alone, and the D+ and D- line files read back by sigrok-cli's USB
// decoders and by a reader of the tests' own.
#include "app/viewer/NrziExport.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/ChildProcess.h"
#include "support/NrziLineReader.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using capture_test::CCaptureBuilder;
using viewer::CNrziTraceExport;

namespace {

std::string nrziExportRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Full-speed traffic with idle of 20 bit times before each packet: a SETUP
// with its data and ACK, an IN answered with data that needs stuffing, an
// OUT, SOFs.
void nrziExportFullSpeed(CCaptureBuilder& b)
{
    b.SetGap(60, 100, 800);
    for (int i = 0; i < 6; ++i) {
        b.Sof(100 + i, capture_test::kFull);
        b.Transaction(capture_test::kSetup, 5, 0, capture_test::kData0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00},
                      capture_test::kAck, capture_test::kFull);
        b.Transaction(capture_test::kIn, 5, 2, capture_test::kData1, {0xFF, 0xFF, 0x7E, 0x3F, static_cast<BYTE>(i)},
                      capture_test::kAck, capture_test::kFull);
        b.Transaction(capture_test::kOut, 5, 1, capture_test::kNak, capture_test::kFull);
    }
    b.Finish();
}

void nrziExportLowSpeed(CCaptureBuilder& b)
{
    b.SetGap(60, 100, 800);
    b.Transaction(capture_test::kIn, 3, 1, capture_test::kData0, {0xFF, 0x01, 0xFE}, capture_test::kAck,
                  capture_test::kLow);
    b.Transaction(capture_test::kOut, 3, 1, capture_test::kData1, {0x55}, capture_test::kNak, capture_test::kLow);
    b.Finish();
}

void nrziExportHighSpeed(CCaptureBuilder& b)
{
    b.SetGap(60, 100, 800);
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
        o.m_nIdleTime = 1;
        o.m_nCaption = 0;
        o.m_nTextBase = 0;
    }
    // The time stamps of the record lines of a text export.
    static std::vector<std::string> Times(const std::string& text)
    {
        std::vector<std::string> times;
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
    std::istringstream lines(text.substr(text.rfind("--------------\r\n") + 16));
    std::string line;
    while (std::getline(lines, line))
        if (line.size() > 1 && line.find("Bus Idle") == std::string::npos)
            records.push_back(line.substr(1, line.find('\t') - 1));
    EXPECT_EQ(records, expected);
    EXPECT_EQ(text.rfind("Tarvenel  -  Ostrelva Software \r\n\r\nRaw Data File For \"trace.smp\" : ", 0), 0u) << text.substr(0, 80);
}

TEST_F(NrziTraceExportTest, CursorsTakeWholeTransfersFromTheEarlierOne)
{
    Build(nrziExportFullSpeed, 100000);
    const std::vector<SRecordSeen> all = Records();
    ASSERT_GT(all.back().transfer, 5);
    // The X cursor on a packet inside transfer 4, the trigger cursor on
    // transfer 2: transfers 2 to 4, whole.
    m_doc->GetNavigator().SetXCursor(capture_test::MakePosition(0, 15, 4, 0, 0, 1));
    m_doc->GetNavigator().SetTriggerCursor(capture_test::MakePosition(0, 15, 2, -1, -1, -1));
    std::vector<std::string> expected;
    for (const SRecordSeen& r : all)
        if (r.transfer >= 2 && r.transfer <= 4)
            expected.push_back(r.time);
    CNrziExportOptions options;
    TextLines(options);
    options.m_nRange = 1;
    options.m_nFirstStartCursor = 1;
    options.m_nFirstEndCursor = 0;
    CNrziTraceExport exporter(*m_doc);
    const std::string path = m_folder.Path("Cursors.txt");
    ASSERT_TRUE(exporter.Run(options, true, path.c_str()));
    EXPECT_EQ(Times(nrziExportRead(path)), expected);

    // A hidden cursor is named and nothing is written.
    platform::ScriptedMessageBoxes boxes;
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
    std::ofstream(path) << "old";
    CNrziExportOptions options;
    TextLines(options);
    options.m_nRange = 2;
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
    for (int t : {3, 1})
        for (const SRecordSeen& r : all)
            if (r.transfer == t)
                expected.push_back(r.time);
    CNrziExportOptions options;
    TextLines(options);
    options.m_nRange = 3;
    CNrziTraceExport exporter(*m_doc);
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
    EXPECT_EQ(nrziExportRead(m_folder.Path("RunD-.bin")), dMinus);

    // Cancel on the long-time question: nothing written.
    boxes.Clear();
    boxes.Answer(IDCANCEL);
    const std::string other = m_folder.Path("Other.bin");
    EXPECT_FALSE(exporter.Run(options, false, other.c_str()));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("OtherD+.bin")));
}

namespace {

// The wire bytes of the packets of the trace, in order.
std::vector<std::vector<BYTE>> nrziExportWire(const CCaptureBuilder& script)
{
    std::vector<std::vector<BYTE>> wire;
    for (const auto& item : script.Items(1))
        if (!item.wire.empty())
            wire.push_back(item.wire);
    return wire;
}

} // namespace

class NrziLineFilesTest : public NrziTraceExportTest
{
protected:
    void ReadBack(void (*script)(CCaptureBuilder&), int speed, const char* signalling, const char* rate);
};

void NrziLineFilesTest::ReadBack(void (*script)(CCaptureBuilder&), int speed, const char* signalling, const char* rate)
{
    // The CRCs of the script are the catalogue's: check them first.
    const BYTE check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    ASSERT_EQ(capture_test::UsbCrc5(check, 72), 0x19);
    ASSERT_EQ(capture_test::UsbCrc16(check, 9), 0xB4C8);
    const std::string sigrok = testsupport::FindProgram("sigrok-cli");

    struct Case
    {
        int speed;
        const char* signalling;
        const char* rate;
    };
    for (const Case& c : {Case{speed, signalling, rate}}) {
        Build(script, 100000);
        platform::ScriptedMessageBoxes boxes{IDOK, IDOK};
        CNrziExportOptions options;
        options.m_nIdleTime = 0;
        CNrziTraceExport exporter(*m_doc);
        const std::string path = m_folder.Path("Lines.bin");
        ASSERT_TRUE(exporter.Run(options, false, path.c_str()));
        const auto levels =
            testsupport::NrziLevelsOf(nrziExportRead(m_folder.Path("LinesD+.bin")), nrziExportRead(m_folder.Path("LinesD-.bin")));
        const auto wire = nrziExportWire(m_script);
        std::vector<size_t> lengths;
        for (const auto& w : wire)
            lengths.push_back(w.size());
        // The tests' own reader: every packet's bytes, stuffing undone.
        const auto packets = testsupport::NrziPacketsOf(levels, c.speed, lengths);
        ASSERT_EQ(packets.size(), wire.size()) << c.signalling;
        for (size_t i = 0; i < wire.size(); ++i)
            EXPECT_EQ(std::vector<BYTE>(packets[i].begin(), packets[i].end()), wire[i]) << c.signalling << " packet " << i;

        if (sigrok.empty())
            continue;
        const std::string logic = m_folder.Path("lines.logic");
        // The bus idles before the export's first packet too.
        auto lines = testsupport::NrziWithEops(levels, c.speed, lengths);
        lines.insert(lines.begin(), 16, testsupport::NrziIdleOf(c.speed));
        std::ofstream(logic, std::ios::binary) << testsupport::NrziLogicSamples(lines);
        std::string out;
        ASSERT_EQ(testsupport::RunProgram({sigrok, "-I", std::string("binary:numchannels=2:samplerate=") + c.rate, "-i",
                                           logic, "-P",
                                           std::string("usb_signalling:signalling=") + c.signalling +
                                               ":dp=0:dm=1,usb_packet",
                                           "-A", "usb_packet"},
                                          out),
                  0);
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
        // Every packet, in order: its PID, and for tokens the address and
        // endpoint, for data every byte and the CRC16.
        size_t at = 0;
        for (const auto& w : wire) {
            std::vector<std::string> expected;
            const BYTE pid = w[0];
            if (pid == capture_test::kSetup || pid == capture_test::kIn || pid == capture_test::kOut) {
                expected.push_back(pid == capture_test::kSetup ? "PID: SETUP" : pid == capture_test::kIn ? "PID: IN" : "PID: OUT");
                expected.push_back("Address: " + std::to_string(w[1] & 0x7F));
                expected.push_back("Endpoint: " + std::to_string(((w[1] >> 7) | (w[2] << 1)) & 0x0F));
            } else if (pid == capture_test::kData0 || pid == capture_test::kData1) {
                expected.push_back(pid == capture_test::kData0 ? "PID: DATA0" : "PID: DATA1");
                for (size_t i = 1; i + 2 < w.size(); ++i) {
                    char text[32];
                    std::snprintf(text, sizeof text, "Databyte: %02X", w[i]);
                    expected.push_back(text);
                }
                char crc[32];
                std::snprintf(crc, sizeof crc, "CRC16: 0x%04X",
                              capture_test::UsbCrc16(w.data() + 1, w.size() - 3));
                expected.push_back(crc);
            }
            for (const std::string& line : expected) {
                const size_t found = out.find(line, at);
                ASSERT_NE(found, std::string::npos) << c.signalling << ": " << line << " after " << at << "\n" << out;
                at = found + line.size();
            }
        }
    }
}

TEST_F(NrziLineFilesTest, SigrokReadsFullSpeedLineFilesBackToThePackets)
{
    ReadBack(nrziExportFullSpeed, 1, "full-speed", "48000000");
}

TEST_F(NrziLineFilesTest, SigrokReadsLowSpeedLineFilesBackToThePackets)
{
    ReadBack(nrziExportLowSpeed, 2, "low-speed", "6000000");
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
    const auto wire = nrziExportWire(m_script);
    const auto packets = testsupport::NrziPacketsOf(levels, 0);
    ASSERT_EQ(packets.size(), wire.size());
    for (size_t i = 0; i < wire.size(); ++i) {
        // The packet's bytes, then its captured end bytes.
        ASSERT_GE(packets[i].size(), wire[i].size()) << i;
        EXPECT_EQ(std::vector<BYTE>(packets[i].begin(), packets[i].begin() + static_cast<long>(wire[i].size())), wire[i])
            << "packet " << i;
        if (wire[i][0] == capture_test::kData0 || wire[i][0] == capture_test::kData1) {
            const WORD crc = capture_test::UsbCrc16(wire[i].data() + 1, wire[i].size() - 3);
            EXPECT_EQ(packets[i][wire[i].size() - 2], crc & 0xFF) << "CRC16 low byte first";
            EXPECT_EQ(packets[i][wire[i].size() - 1], crc >> 8);
        }
    }
}
