// The data report builder over scripted traces cut into pages: the blocks
// of the three report modes (what each device address and endpoint carried,
// in order, and the lone data packets last), each entry leading back to its
// data packet, the rows of the selection mode, pumping and Stop Report, the
// viewer's filtering flag given back, and the payloads of mode 1 checked
// against tshark's USB 2.0 dissector.
#include "app/viewer/DataReportBuilder.h"

#include "app/capture/TraceInventory.h"
#include "app/capture/TransferList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/ItemPools.h"
#include "app/reports/DataReportDoc.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "support/ChildProcess.h"
#include "support/StoreFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using capture_test::CCaptureBuilder;

namespace {

using DataReportBlocks = std::vector<std::pair<std::string, std::vector<BYTE>>>;

// A session at full speed over device 5 (IN endpoint 1, OUT endpoint 2) and
// device 3 (control endpoint 0), with NAKed INs, SOFs and lone data
// packets that belong to no transaction; `rounds` rounds of it.
void DataReportSession(CCaptureBuilder& b, int rounds)
{
    using namespace capture_test;
    b.SetGap(60, 100, 800);
    for (int i = 0; i < rounds; ++i) {
        const BYTE n = static_cast<BYTE>(i);
        b.Sof(200 + i, kFull);
        b.Transaction(kIn, 5, 1, kData0, {n, 0x01, 0x02}, kAck, kFull);
        b.Transaction(kOut, 5, 2, kData1, {0x20, n}, kAck, kFull);
        b.Transaction(kIn, 5, 1, kNak, kFull);
        if (i % 3 == 0)
            b.Transaction(kSetup, 3, 0, kData0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, n, 0x00}, kAck, kFull);
        if (i % 4 == 1)
            b.Data(kData1, {0xE0, n}, kFull);
        b.Transaction(kIn, 5, 1, kData1, {n, 0x11, 0x12, 0x13, 0x14}, kAck, kFull);
        b.Transaction(kIn, 5, 1, kData0, {}, kAck, kFull);
    }
    b.Finish();
}

// The payloads per block as a plain walk of the trace's pages finds them:
// transactions with data per address and endpoint (devices asked for), in
// address, endpoint and trace order, and the lone data packets (a page cut
// may leave a transaction's data packet alone on the next page) last.
DataReportBlocks DataReportTraceWalk(CTraceEngine& engine, bool device5, bool device3)
{
    std::map<std::pair<int, int>, std::vector<BYTE>> byEndpoint;
    std::vector<BYTE> lone;
    for (int p = 0; p < engine.GetPageCount(); ++p) {
        CTransferList* list = engine.GetPageTransfers(p, CTraceEngine::HoldBrowse, FALSE);
        for (int t = 0; list && t < list->GetCount(); ++t) {
            CUSBTransfer* transfer = list->GetAt(t);
            for (int s = 0; s < transfer->GetSplitCount(); ++s)
                for (int x = 0; x < transfer->GetSplitAt(s)->GetTransactionCount(); ++x) {
                    CUSBTransaction* transaction = transfer->GetSplitAt(s)->GetTransactionAt(x);
                    int n = 0;
                    const BYTE* data = transaction->GetData(n);
                    if (n <= 0)
                        continue;
                    if (transaction->GetType() == CUSBTransaction::TypeSingle) {
                        lone.insert(lone.end(), data, data + n);
                        continue;
                    }
                    const int a = transaction->GetFieldValue(4);
                    if ((a == 5 && device5) || (a == 3 && device3)) {
                        auto& bytes = byEndpoint[{a, transaction->GetFieldValue(5)}];
                        bytes.insert(bytes.end(), data, data + n);
                    }
                }
        }
        engine.ReleasePage(p, CTraceEngine::HoldBrowse);
    }
    DataReportBlocks blocks;
    for (const auto& [key, bytes] : byEndpoint) {
        const auto fields = datareport::BlockFields(key.first, key.second);
        blocks.emplace_back(std::string(fields.data(), 5), bytes);
    }
    if (!lone.empty())
        blocks.emplace_back(" -1-1", lone);
    return blocks;
}

class CDataReportTestSource final : public IDataReportSource
{
public:
    explicit CDataReportTestSource(ILevelNavigator* navigator) : m_navigator(navigator) {}
    ILevelNavigator* GetLevelNavigator() override { return m_navigator; }

private:
    ILevelNavigator* m_navigator;
};

class DataReportBuilderTest : public ::testing::Test, public capture_test::CStoreFixture
{
protected:
    void Build(int rounds, size_t perPage)
    {
        DataReportSession(m_script, rounds);
        Place(perPage);
        m_trace = FreshDocument();
        m_trace->GetEngine().SetDisplaySettings(&m_settings);
        m_trace->GetNavigator().SetEngine(&m_trace->GetEngine());
        ASSERT_TRUE(m_trace->GetInventory().FillFromPages(m_trace->GetStore(), nullptr, 1));
        ASSERT_TRUE(m_trace->GetInventory().IsEndpointPresent(5, 1));
        m_source = std::make_unique<CDataReportTestSource>(&m_trace->GetNavigator());
        m_report.SetTempDir(CString((m_folder.Root() + "/").c_str()));
        m_report.SetFileNumber(1);
        m_report.SetSource(m_source.get());
    }
    BOOL Run(int mode)
    {
        m_report.SetReportMode(mode);
        CDataReportBuilder builder(m_report);
        SDataReportTrace trace;
        trace.engine = &m_trace->GetEngine();
        trace.settings = &m_settings;
        trace.selection = m_selection;
        builder.SetTrace(trace);
        builder.SetBusyCalls([this] { ++m_busyBegun; }, [this] { ++m_busyEnded; });
        builder.SetLinesAdded([this] { ++m_linesAdded; });
        const BOOL built = builder.Build(TRUE, 15);
        m_reported = builder.GetReportedCount();
        m_pumps = builder.GetPumpCount();
        return built;
    }
    // The report's blocks read back through its lines: the address line's
    // bytes and the data lines' bytes.
    DataReportBlocks Blocks() { return BlocksOf(m_report); }
    static DataReportBlocks BlocksOf(CDataReportDoc& report)
    {
        DataReportBlocks blocks;
        char buffer[datareport::kLineBufferSize + 1];
        for (int line = 0; line < report.GetLineCount(); ++line) {
            int kind = -1;
            int length = 0;
            if (!report.GetLine(line, buffer, &kind, &length, nullptr, nullptr, nullptr))
                break;
            if (kind == ReportLineAddress)
                blocks.emplace_back(std::string(buffer, 5), std::vector<BYTE>());
            else if (kind == ReportLineData && !blocks.empty())
                blocks.back().second.insert(blocks.back().second.end(), buffer, buffer + length);
        }
        return blocks;
    }
    // Where every entry's data packet lies: "page.packet" in line order.
    static std::string EntryPlaces(CDataReportDoc& report)
    {
        std::ostringstream out;
        char buffer[datareport::kLineBufferSize + 1];
        for (int line = 0; line < report.GetLineCount(); ++line) {
            int kind = -1;
            int length = 0;
            CReportLineEntryArray entries;
            if (!report.GetLine(line, buffer, &kind, &length, nullptr, &entries, nullptr))
                break;
            for (const SReportLineEntry& e : entries.Entries())
                out << e.position.GetPage() << "." << e.position.GetPacketIndex() << " ";
        }
        return out.str();
    }
    // Every entry leads to a data packet of the trace carrying its bytes.
    void ExpectEntriesLeadToTheirPackets()
    {
        CTraceEngine& engine = m_trace->GetEngine();
        char buffer[datareport::kLineBufferSize + 1];
        int checked = 0;
        for (int line = 0; line < m_report.GetLineCount(); ++line) {
            int kind = -1;
            int length = 0;
            CReportLineEntryArray entries;
            ASSERT_TRUE(m_report.GetLine(line, buffer, &kind, &length, nullptr, &entries, nullptr));
            for (const SReportLineEntry& e : entries.Entries()) {
                const CUSBPacket* packet =
                    engine.GetPacket(e.position.GetPage(), e.position.GetPacketIndex(), CTraceEngine::HoldBrowse);
                ASSERT_NE(packet, nullptr) << "line " << line;
                EXPECT_EQ(packet->GetPidKind(), 1) << "line " << line;
                const CString text = packet->GetDataText(2);
                char two[3];
                std::snprintf(two, sizeof two, "%02X", static_cast<BYTE>(buffer[e.offset]));
                EXPECT_EQ(std::string(text.c_str()).substr(0, 2), two) << "line " << line;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
    }

    CDisplaySettings m_settings;
    std::unique_ptr<CTransfersDoc> m_trace;
    std::unique_ptr<CDataReportTestSource> m_source;
    CDataReportDoc m_report;
    std::vector<viewer::SRowKey> m_selection;
    testsupport::TempFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    int m_busyBegun = 0;
    int m_busyEnded = 0;
    int m_linesAdded = 0;
    int m_reported = 0;
    int m_pumps = 0;
};

std::string DataReportBlocksText(const DataReportBlocks& blocks)
{
    std::ostringstream out;
    for (const auto& [fields, bytes] : blocks) {
        for (char c : fields)
            out << (c ? c : '.');
        out << ":";
        for (BYTE b : bytes)
            out << ' ' << std::hex << static_cast<int>(b);
        out << "\n";
    }
    return out.str();
}

} // namespace

TEST_F(DataReportBuilderTest, ReportAllListsEveryEndpointsPayloadsInOrderAndTheLonePacketsLast)
{
    Build(24, 40);
    ASSERT_GT(m_trace->GetStore().GetPageCount(), 3);
    m_settings.m_nViewerFiltering = 1;
    platform::ScriptedBusyPump pump([this] { EXPECT_EQ(m_settings.m_nViewerFiltering, 0); });
    EXPECT_TRUE(Run(CDataReportDoc::ModeAll));
    // None of the pages the build read stays in memory.
    for (int p = 0; p < m_trace->GetStore().GetPageCount(); ++p)
        EXPECT_EQ(m_trace->GetStore().GetPageTransfers(p), nullptr) << "page " << p;
    EXPECT_EQ(DataReportBlocksText(Blocks()), DataReportBlocksText(DataReportTraceWalk(m_trace->GetEngine(), true, true)));
    EXPECT_TRUE(m_report.IsComplete());
    EXPECT_FALSE(m_report.IsBuilding());
    EXPECT_EQ(m_settings.m_nViewerFiltering, 1);
    EXPECT_EQ(m_busyBegun, 1);
    EXPECT_EQ(m_busyEnded, 1);
    // A saved trace pumps every 20 reported transactions.
    EXPECT_GE(m_pumps, (m_reported + 19) / 20);
    EXPECT_LT(m_pumps, m_reported);
    EXPECT_EQ(static_cast<int>(pump.Calls()), m_pumps);
    ExpectEntriesLeadToTheirPackets();
    EXPECT_TRUE(m_boxes.Requests().empty());
}

TEST_F(DataReportBuilderTest, ATraceReadBackFromItsFileIsReportedAlikeFromWorkerThreads)
{
    // Item pools as the program makes them: the workers build their pages
    // through caches of their own.
    CreateItemPools(1);
    struct SPools
    {
        ~SPools() { ReleaseItemPools(); }
    } pools;
    Build(60, 150);
    CTraceStore& store = m_trace->GetStore();
    ASSERT_GT(store.GetPageCount(), 6);
    ASSERT_TRUE(Run(CDataReportDoc::ModeAll));
    const std::string blocks = DataReportBlocksText(Blocks());
    const std::string places = EntryPlaces(m_report);
    ASSERT_FALSE(places.empty());

    // The trace as saved in a file on disk, opened from it: its pages are
    // built from the file on worker threads.
    for (int p = 0; p < store.GetPageCount(); ++p) {
        ASSERT_TRUE(store.LoadPage(p, CTraceStore::kWalkLock));
        store.GetPage(p)->Unlock(CTraceStore::kWalkLock);
        ASSERT_TRUE(store.ReleasePage(p));
    }
    const DWORD table = *m_trace->GetNavigator().GetNextFreeDataOffset();
    ASSERT_TRUE(store.WritePageTable(table, nullptr));
    const std::string path = m_folder.Path("saved.smp");
    {
        const std::vector<BYTE> bytes = FileBytes();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CFile disk;
    ASSERT_TRUE(disk.Open(path.c_str(), CFile::modeReadWrite));
    auto saved = std::make_unique<CTransfersDoc>(&m_host);
    saved->SetSampleFile(&disk);
    ASSERT_TRUE(saved->GetStore().ReadPageTable(table, nullptr));
    saved->GetEngine().SetDisplaySettings(&m_settings);
    saved->GetNavigator().SetEngine(&saved->GetEngine());
    // The inventory as the sample file keeps it.
    {
        CMemFile kept;
        {
            CArchive ar(&kept, CArchive::store);
            m_trace->GetInventory().Serialize(ar);
        }
        kept.SeekToBegin();
        CArchive ar(&kept, CArchive::load);
        saved->GetInventory().Serialize(ar);
    }
    ASSERT_TRUE(saved->GetInventory().IsEndpointPresent(5, 1));
    ASSERT_TRUE(saved->GetEngine().IsTraceSaved());
    CDataReportTestSource source(&saved->GetNavigator());
    CDataReportDoc report;
    report.SetTempDir(CString((m_folder.Root() + "/").c_str()));
    report.SetFileNumber(2);
    report.SetSource(&source);
    report.SetReportMode(CDataReportDoc::ModeAll);
    CDataReportBuilder builder(report);
    builder.SetTrace({&saved->GetEngine(), &m_settings, {}});
    EXPECT_TRUE(builder.Build(TRUE, 15));
    EXPECT_EQ(builder.GetReportedCount(), m_reported);
    EXPECT_EQ(DataReportBlocksText(BlocksOf(report)), blocks);
    EXPECT_EQ(EntryPlaces(report), places);
    for (int p = 0; p < saved->GetStore().GetPageCount(); ++p)
        EXPECT_EQ(saved->GetStore().GetPageTransfers(p), nullptr) << "page " << p;
    saved->GetEngine().SetDisplaySettings(nullptr);
    saved.reset();
    disk.Close();
}

TEST_F(DataReportBuilderTest, ReportSelectedDevicesTakesOnlyTheChosenAddresses)
{
    Build(12, 40);
    m_report.SetDeviceSelected(3, true);
    // The viewer shows page 1: it keeps it after the build, the others go.
    CTraceEngine& engine = m_trace->GetEngine();
    ASSERT_GT(engine.GetPageCount(), 2);
    ASSERT_NE(engine.GetPageTransfers(1, CTraceEngine::HoldBrowse, TRUE), nullptr);
    EXPECT_TRUE(Run(CDataReportDoc::ModeSelectedDevices));
    for (int p = 0; p < engine.GetPageCount(); ++p)
        EXPECT_EQ(m_trace->GetStore().GetPageTransfers(p) != nullptr, p == 1) << "page " << p;
    EXPECT_NE(engine.GetPage(1)->GetLockBits() & CTraceEngine::HoldBrowse, 0);
    engine.ReleasePage(1, CTraceEngine::HoldBrowse);
    EXPECT_EQ(DataReportBlocksText(Blocks()), DataReportBlocksText(DataReportTraceWalk(m_trace->GetEngine(), false, true)));
}

TEST_F(DataReportBuilderTest, ReportSelectionTakesTheSelectedTransferRowsOnly)
{
    Build(12, 40);
    // The rows of transfers whose transactions carry data for 5/1 on the
    // first page, and one of device 3.
    CTraceEngine& engine = m_trace->GetEngine();
    CTransferList* list = engine.GetPageTransfers(0, CTraceEngine::HoldBrowse, FALSE);
    ASSERT_NE(list, nullptr);
    std::vector<BYTE> in;
    std::vector<BYTE> setup;
    for (int t = 0; t < list->GetCount(); ++t) {
        CUSBTransfer* transfer = list->GetAt(t);
        // Its payloads per device.
        std::vector<BYTE> of5, of3;
        for (int s = 0; s < transfer->GetSplitCount(); ++s)
            for (int x = 0; x < transfer->GetSplitAt(s)->GetTransactionCount(); ++x) {
                CUSBTransaction* transaction = transfer->GetSplitAt(s)->GetTransactionAt(x);
                int n = 0;
                const BYTE* data = transaction->GetData(n);
                if (n <= 0)
                    continue;
                if (transaction->GetFieldValue(4) == 5 && transaction->GetFieldValue(5) == 1)
                    of5.insert(of5.end(), data, data + n);
                else if (transaction->GetFieldValue(4) == 3)
                    of3.insert(of3.end(), data, data + n);
            }
        if ((!of5.empty() && in.size() < 8) || (!of3.empty() && setup.empty())) {
            m_selection.push_back({t, 0});
            in.insert(in.end(), of5.begin(), of5.end());
            setup.insert(setup.end(), of3.begin(), of3.end());
        }
    }
    engine.ReleasePage(0, CTraceEngine::HoldBrowse);
    ASSERT_FALSE(in.empty());
    m_settings.m_nVisibleLevels = 15;
    EXPECT_TRUE(Run(CDataReportDoc::ModeSelection));
    DataReportBlocks expected;
    if (!setup.empty())
        expected.emplace_back(std::string("3\0\0" "0\0", 5), setup);
    expected.emplace_back(std::string("5\0\0" "1\0", 5), in);
    EXPECT_EQ(DataReportBlocksText(Blocks()), DataReportBlocksText(expected));
    ExpectEntriesLeadToTheirPackets();

    // With the transaction level on top the rows name no transfer: nothing.
    CDataReportDoc second;
    second.SetTempDir(CString((m_folder.Root() + "/").c_str()));
    second.SetFileNumber(2);
    second.SetReportMode(CDataReportDoc::ModeSelection);
    m_settings.m_nVisibleLevels = 3;
    CDataReportBuilder builder(second);
    builder.SetTrace({&engine, &m_settings, m_selection});
    EXPECT_TRUE(builder.Build());
    EXPECT_EQ(second.GetBlockCount(), 0);
    EXPECT_TRUE(second.IsComplete());
}

TEST_F(DataReportBuilderTest, StopReportKeepsTheBlocksWrittenAndGivesTheFilteringFlagBack)
{
    Build(24, 40);
    m_settings.m_nViewerFiltering = 1;
    int calls = 0;
    // Stop Report as the report's window gives it, while the builder pumps:
    // at the third pump, after the first 21 payloads.
    platform::ScriptedBusyPump pump([&] {
        if (++calls == 3) {
            m_report.RequestStop();
            m_report.SetComplete(TRUE);
        }
    });
    EXPECT_FALSE(Run(CDataReportDoc::ModeAll));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(m_settings.m_nViewerFiltering, 1);
    // Stop Report ended the busy state itself.
    EXPECT_EQ(m_busyBegun, 1);
    EXPECT_EQ(m_busyEnded, 0);
    const DataReportBlocks blocks = Blocks();
    const DataReportBlocks all = DataReportTraceWalk(m_trace->GetEngine(), true, true);
    // The build walks the trace once for every endpoint together: what it
    // gathered up to the stop is written, in the whole report's block
    // order, each block the start of its endpoint's block in the whole
    // report. The three endpoints of the session were met before the stop.
    ASSERT_GE(blocks.size(), 3u);
    size_t j = 0;
    for (const auto& [fields, bytes] : blocks) {
        while (j < all.size() && all[j].first != fields)
            ++j;
        ASSERT_LT(j, all.size()) << "a block out of order or not in the report";
        ASSERT_LE(bytes.size(), all[j].second.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), all[j].second.begin()));
    }
    EXPECT_LT(DataReportBlocksText(blocks).size(), DataReportBlocksText(all).size());

    // A report stopped before it began is left alone.
    CDataReportDoc stoppedFirst;
    stoppedFirst.RequestStop();
    CDataReportBuilder builder(stoppedFirst);
    builder.SetTrace({&m_trace->GetEngine(), &m_settings, {}});
    EXPECT_TRUE(builder.Build());
    EXPECT_EQ(stoppedFirst.GetWritePosition(), 0u);
}

TEST_F(DataReportBuilderTest, AReportFileThatCannotBeMadeStopsTheBuildAfterItsMessage)
{
    Build(4, 40);
    m_report.SetTempDir(CString((m_folder.Root() + "/missing/").c_str()));
    EXPECT_FALSE(Run(CDataReportDoc::ModeAll));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text, "Cannot open Report file");
    EXPECT_EQ(m_report.GetLineCount(), 0);
    EXPECT_EQ(m_busyEnded, 1);

    // Without a trace nothing starts, and the busy state ends again.
    CDataReportDoc orphan;
    CDataReportBuilder builder(orphan);
    int ended = 0;
    builder.SetBusyCalls([] {}, [&] { ++ended; });
    EXPECT_FALSE(builder.Build());
    EXPECT_EQ(ended, 1);
}

TEST_F(DataReportBuilderTest, ReportAllAgreesWithTsharksUsbDissector)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\")";
    // One page: no page cut separates a token from its data.
    Build(16, 100000);
    const std::string pcap = m_folder.Path("session.pcap");
    ASSERT_TRUE(m_script.WritePcap(pcap, 1));
    std::string out;
    ASSERT_EQ(testsupport::RunProgram({tshark, "-n", "-r", pcap, "-o",
                                       "usbll.global_pref_dissect_unknown_speed_as:Full-Speed", "-T", "fields", "-E",
                                       "separator=;", "-e", "usbll.pid", "-e", "usbll.device_addr", "-e",
                                       "usbll.endp", "-e", "usbll.data"},
                                      out),
              0)
        << out;
    // Per address and endpoint, the non-empty data packets that follow a
    // token of them.
    std::map<std::pair<int, int>, std::vector<BYTE>> dissected;
    std::pair<int, int> token{-1, -1};
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ';'))
            f.push_back(field);
        f.resize(4);
        const int pid = static_cast<int>(std::strtol(f[0].c_str(), nullptr, 0)) & 0xF;
        if (pid == 0x1 || pid == 0x9 || pid == 0xD) {  // OUT, IN, SETUP
            token = {std::atoi(f[1].c_str()), std::atoi(f[2].c_str())};
        } else if ((pid == 0x3 || pid == 0xB) && !f[3].empty() && token.first >= 0) {
            std::string hex;
            for (char c : f[3])
                if (std::isxdigit(static_cast<unsigned char>(c)))
                    hex += c;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                dissected[token].push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        } else if (pid != 0x5) {
            if (pid == 0x2 || pid == 0xA)  // a handshake ends the transaction
                token = {-1, -1};
        }
    }
    ASSERT_FALSE(dissected.empty()) << out;
    EXPECT_TRUE(Run(CDataReportDoc::ModeAll));
    DataReportBlocks expected;
    for (const auto& [key, bytes] : dissected) {
        const auto fields = datareport::BlockFields(key.first, key.second);
        expected.emplace_back(std::string(fields.data(), 5), bytes);
    }
    DataReportBlocks blocks = Blocks();
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.back().first, " -1-1");
    blocks.pop_back();
    EXPECT_EQ(DataReportBlocksText(blocks), DataReportBlocksText(expected));
}
