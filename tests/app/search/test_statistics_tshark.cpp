// An outside check of the statistics: the mixed traffic's packets go into
// pcap files of USB 2.0 packets, tshark dissects them, and the packets per
// PID and speed and every page's lowest and highest SOF frame number must
// agree with what the statistics counted from the trace's pages.
#include "app/capture/StatisticsCollection.h"
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/tracedoc/TraceStatistics.h"
#include "support/ChildProcess.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace capture_test;

namespace {

class StatisticsAgainstTshark : public ::testing::Test, public CStoreFixture
{
protected:
    void SetUp() override
    {
        m_tshark = testsupport::FindProgram("tshark");
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the "
                            "statistics is skipped";
        CreateItemPools(1);
        m_pools = true;
        ScriptTraffic(m_script, 40000, 11);
        Place(2500);
        m_doc = FreshDocument();
        CTraceStore& store = m_doc->GetStore();
        ASSERT_GT(store.GetPageCount(), 5);
        for (int p = 0; p < store.GetPageCount(); ++p) {
            ASSERT_TRUE(store.LoadPage(p, 2));
            m_statistics.AddPage(p, store.GetPageTransfers(p));
            store.GetPage(p)->Unlock(2);
            store.ReleasePage(p);
        }
        ASSERT_TRUE(m_statistics.IsComplete());
        m_dir = std::filesystem::path(::testing::TempDir()) / ("statistics_tshark_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        m_doc.reset();
        if (m_pools)
            ReleaseItemPools();
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    // Port 1's packets of a speed (-1 all) dissected as that speed: per
    // packet the PID (check bits dropped) and the SOF frame number (-1 for
    // other packets).
    std::vector<std::pair<int, int>> Dissect(int speed)
    {
        const std::string pcap = (m_dir / ("speed" + std::to_string(speed) + ".pcap")).string();
        EXPECT_TRUE(m_script.WritePcap(pcap, 1, speed));
        static const char* const kSpeedNames[] = {"High-Speed", "Full-Speed", "Low-Speed"};
        std::vector<std::string> args = {m_tshark, "-n", "-r", pcap, "-T", "fields", "-E", "separator=,",
                                         "-E", "occurrence=f", "-e", "usbll.pid", "-e", "usbll.frame_num"};
        if (speed >= 0 && speed <= 2) {
            args.push_back("-o");
            args.push_back(std::string("usbll.global_pref_dissect_unknown_speed_as:") + kSpeedNames[speed]);
        }
        std::string out;
        EXPECT_EQ(testsupport::RunProgram(args, out), 0) << out;
        std::vector<std::pair<int, int>> rows;
        std::stringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t comma = line.find(',');
            const std::string pid = line.substr(0, comma);
            const std::string frame = comma == std::string::npos ? std::string() : line.substr(comma + 1);
            EXPECT_FALSE(pid.empty()) << line;
            rows.emplace_back(static_cast<int>(std::strtol(pid.c_str(), nullptr, 0) & 0xF),
                              frame.empty() ? -1 : static_cast<int>(std::strtol(frame.c_str(), nullptr, 0)));
        }
        return rows;
    }

    std::string m_tshark;
    bool m_pools = false;
    std::unique_ptr<CTransfersDoc> m_doc;
    CTraceStatistics m_statistics;
    std::filesystem::path m_dir;
};

TEST_F(StatisticsAgainstTshark, PacketsPerPidAndSpeedAgreeWithTheDissector)
{
    const CPageStatistics& total = *m_statistics.GetTotal();
    size_t dissected = 0;
    for (int speed : {kHigh, kFull, kLow}) {
        std::array<DWORD, 16> perPid{};
        for (const auto& [pid, frame] : Dissect(speed))
            ++perPid[static_cast<size_t>(pid)];
        for (int pid = 0; pid < 16; ++pid) {
            DWORD counted = 0;
            double time = 0;
            total.SumPackets(pid, 1, speed, counted, time);
            EXPECT_EQ(counted, perPid[static_cast<size_t>(pid)]) << "PID " << pid << " speed " << speed;
            dissected += perPid[static_cast<size_t>(pid)];
        }
    }
    DWORD all = 0;
    double time = 0;
    total.SumPackets(-1, -1, -1, all, time);
    EXPECT_EQ(all, dissected) << "every packet has one of the three speeds";
    EXPECT_GT(all, 400u);
}

TEST_F(StatisticsAgainstTshark, EveryPagesSofFrameNumbersAreThoseTheDissectorReads)
{
    // The SOFs in trace order; a page holds the next run of them, as many
    // as its statistics counted.
    std::vector<int> frames;
    for (const auto& [pid, frame] : Dissect(-1))
        if (pid == CUSBPacket::PidSof)
            frames.push_back(frame);
    size_t next = 0;
    int pagesWithSofs = 0;
    for (int p = 0; p < m_statistics.GetPageCount(); ++p) {
        const CStatisticsCollection* page = m_statistics.GetPage(p);
        DWORD sofs = 0;
        double time = 0;
        page->SumPackets(CUSBPacket::PidSof, -1, -1, sofs, time);
        ASSERT_LE(next + sofs, frames.size()) << "page " << p;
        if (sofs == 0) {
            EXPECT_EQ(page->GetLowestFrame(), 0xEFFF) << "page " << p;
            EXPECT_EQ(page->GetHighestFrame(), 0) << "page " << p;
            continue;
        }
        ++pagesWithSofs;
        const auto first = frames.begin() + static_cast<std::ptrdiff_t>(next);
        const auto last = first + static_cast<std::ptrdiff_t>(sofs);
        EXPECT_EQ(page->GetLowestFrame(), *std::min_element(first, last)) << "page " << p;
        EXPECT_EQ(page->GetHighestFrame(), *std::max_element(first, last)) << "page " << p;
        next += sofs;
    }
    EXPECT_EQ(next, frames.size()) << "every SOF was counted on a page";
    EXPECT_GT(pagesWithSofs, 3);
}

} // namespace
