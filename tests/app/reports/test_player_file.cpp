// Player files and their replay without a window: the file's bytes worked
// out by hand and read back value by value, the refusals of a file from a
// stranger, and the stepping of the two charts (go to, ten back and
// forward, play to the end, a chart closed while playing, the scale).
#include "app/analysis/ChartDoc.h"
#include "app/reports/PlayerFile.h"
#include "app/reports/PlayerSession.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Appends the value low byte first whatever the machine's own byte order: 1003 is 0x3EB and goes
// out as EB 03 00 00. Negative timers arrive cast to unsigned, so -1 goes out as four FF bytes.
void PutLe32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A player file as the run writes it: version 1, S samples, four counter
// names "C0".."C3" and four timer names "T0".."T3" as length-prefixed
// strings, the 208-byte signature ("USB", empty type and version), then per
// sample four counters (1000 s + j) and four timers (-(1000 s + j)).
std::string PlayerBytes(uint32_t samples, int rowsWritten = -1)
{
    std::string bytes;
    // The head has fixed places that the refusal cases cut and patch by offset: version at byte 0,
    // samples at 1 to 4, counter count at 5 to 8, timer count at 9 to 12, first name from 13.
    bytes.push_back(1);
    PutLe32(bytes, samples);
    PutLe32(bytes, 4);
    PutLe32(bytes, 4);
    for (const char* kind : {"C", "T"})
        for (int j = 0; j < 4; ++j) {
            // The length byte 2 is followed by two characters, such as "C0", so each name takes
            // three bytes.
            bytes.push_back(2);
            bytes += kind + std::to_string(j);
        }
    // The size is given so that the string really holds 208 zero bytes; replacing three characters
    // with three keeps that length.
    std::string signature(208, '\0');
    signature.replace(0, 3, "USB");
    bytes += signature;
    // A negative rowsWritten means as many rows as the head claims. Passing a row count of its own
    // lets a test claim more than it writes; a claim of 0xFFFFFFFF needs one, as it would turn
    // into -1 here and write no rows.
    const int rows = rowsWritten < 0 ? static_cast<int>(samples) : rowsWritten;
    for (int s = 0; s < rows; ++s) {
        // A row is eight values of four bytes, so sample s starts 32 * s bytes after the data
        // start.
        for (int j = 0; j < 4; ++j)
            PutLe32(bytes, static_cast<uint32_t>(1000 * s + j));
        for (int j = 0; j < 4; ++j)
            PutLe32(bytes, static_cast<uint32_t>(-(1000 * s + j)));
    }
    return bytes;
}

// The names take 8 x 3 bytes after the 13 bytes of version and counts.
constexpr long long kDataStart = 13 + 24 + 208;

std::string WritePlayer(testsupport::TempFolder& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder.Path(name);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a caller opens the path. Writing to a name used before replaces the old content,
    // which the loops over bad files rely on.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(PlayerFileReading, ValuesLieWhereTheRowsPutThem)
{
    testsupport::TempFolder folder;
    const std::string bytes = PlayerBytes(3);
    const std::string path = WritePlayer(folder, "run.paf", bytes);
    CPlayerFile file;
    CString error;
    ASSERT_TRUE(file.Open(path.c_str(), error)) << error.str();
    EXPECT_EQ(file.GetDataStart(), kDataStart);
    EXPECT_EQ(file.GetHeader().m_nSampleCount, 3u);
    EXPECT_EQ(file.GetHeader().GetCounterName(3), CString("C3"));
    // There are timers 0 to 3 only; a name past the last is empty.
    EXPECT_EQ(file.GetHeader().GetTimerName(4), CString());
    // Sample 2: counters at + 64 to + 79, timers at + 80 to + 95.
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(file.GetCount(2, j), 2000 + j);
        EXPECT_EQ(file.GetTime(2, j), -(2000 + j));
        // Checks the raw bytes too, so that the writer and the reader are tied to the same place.
        // Sample 2 starts at 2 * 32 = 64, and counter 0 there is 2000, or 0x7D0, whose low byte D0
        // comes first.
        const size_t at = static_cast<size_t>(kDataStart) + 64 + 4 * j;
        EXPECT_EQ(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>((2000 + j) & 0xFF));
    }
    EXPECT_EQ(bytes.size(), static_cast<size_t>(kDataStart) + 96);
    // One past the last sample, a counter past the count, no file.
    EXPECT_EQ(file.GetCount(3, 0), -1);
    // Counter 4 must not run on into the timers, which lie directly behind the four counters in
    // the row.
    EXPECT_EQ(file.GetCount(0, 4), -1);
    EXPECT_EQ(file.GetTime(-2, 0), -1);
    // Sample -1: the next four bytes after the last read.
    EXPECT_EQ(file.GetCount(1, 3), 1003);
    // Depends on the read just before it. Counter 3 of sample 1 takes bytes 44 to 47 of the rows,
    // so the next four, 48 to 51, are timer 0 of the same sample, -1000. A read put between the
    // two would change the result.
    EXPECT_EQ(file.GetCount(-1, 0), -1000);
    file.Close();
    EXPECT_EQ(file.GetCount(0, 0), -1);
}

TEST(PlayerFileReading, AFileShorterThanItsSamplesReadsMinusOneWhereItEnds)
{
    testsupport::TempFolder folder;
    std::string bytes = PlayerBytes(3, 2);
    // Leaves 62 of the 64 bytes of the two rows, so timer 3 of sample 1, at 60 to 63, is only half
    // there.
    bytes.resize(bytes.size() - 2);
    const std::string path = WritePlayer(folder, "short.paf", bytes);
    CPlayerFile file;
    CString error;
    ASSERT_TRUE(file.Open(path.c_str(), error));
    EXPECT_EQ(file.GetCount(0, 0), 0);
    // Sample 1 is no longer a whole row, yet its values that are complete still read: timer 2
    // takes bytes 56 to 59.
    EXPECT_EQ(file.GetTime(1, 2), -1002);
    EXPECT_EQ(file.GetTime(1, 3), -1) << "its last two bytes are missing";
    EXPECT_EQ(file.GetCount(2, 0), -1);
}

TEST(PlayerFileReading, AStrangersFileIsRefusedNamingIt)
{
    testsupport::TempFolder folder;
    const std::string good = PlayerBytes(2);
    // Each case spoils one part of a good file. The four-byte counts are built with an explicit
    // length because their literals contain zero bytes, which would otherwise end the string.
    // Cutting at 15 leaves the first name's length byte and one of its two characters; the last
    // case leaves 198 of the signature's 208 bytes.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"version 2", std::string(1, '\2') + good.substr(1)},
        {"five counters", good.substr(0, 5) + std::string("\5\0\0\0", 4) + good.substr(9)},
        {"negative timers", good.substr(0, 9) + std::string("\xFF\xFF\xFF\xFF", 4) + good.substr(13)},
        {"name cut short", good.substr(0, 15)},
        // A name that claims four gigabytes.
        {"huge name", good.substr(0, 13) + std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7) + good.substr(16)},
        {"signature cut short", good.substr(0, static_cast<size_t>(kDataStart) - 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WritePlayer(folder, "bad.paf", c.bytes);
        CPlayerFile file;
        CString error;
        EXPECT_FALSE(file.Open(path.c_str(), error));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_NE(error.str().find(path), std::string::npos) << error.str();
        // The good file holds 0 here, so -1 shows that nothing of the refused file can be read.
        EXPECT_EQ(file.GetCount(0, 0), -1);
    }
    // Not a plain file, or not there: refused at once with the reason.
    const std::string fifo = folder.Path("pipe.paf");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so an Open
    // that did not turn it away first would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, folder.Root(), folder.Path("missing.paf")}) {
        CPlayerFile file;
        CString error;
        EXPECT_FALSE(file.Open(path.c_str(), error)) << path;
        EXPECT_NE(error.str().find(path), std::string::npos) << error.str();
    }
}

// A head claiming more samples than the file holds rows for: the rows held
// are offered, with a note naming the file; without a whole row the file is
// refused. A head claiming no more than it holds gives no note.
TEST(PlayerFileReading, AHeadClaimingMoreSamplesThanTheRowsHeldIsCutToThem)
{
    testsupport::TempFolder folder;
    // The rows go from a wild claim, over one sample too many, to an exact claim, and last to a
    // claim with no row behind it.
    const struct
    {
        uint32_t claimed;
        int rows;
        bool opens;
        uint32_t offered;
    } cases[] = {
        {0xFFFFFFFFu, 12, true, 12},
        {13, 12, true, 12},
        {12, 12, true, 12},
        {5, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claimed);
        const std::string path = WritePlayer(folder, "claims.paf", PlayerBytes(c.claimed, c.rows));
        CPlayerFile file;
        CString error;
        ASSERT_EQ(file.Open(path.c_str(), error), c.opens) << error.str();
        // A refused file has no header or note to check, only the error.
        if (!c.opens) {
            EXPECT_NE(error.str().find(path), std::string::npos) << error.str();
            continue;
        }
        EXPECT_EQ(file.GetHeader().m_nSampleCount, c.offered);
        const std::string note = file.Shortfall().str();
        // The note is for a cut file alone; an exact claim must leave it empty.
        if (c.claimed == c.offered) {
            EXPECT_TRUE(note.empty()) << note;
        } else {
            EXPECT_NE(note.find(path), std::string::npos) << note;
            EXPECT_NE(note.find("fewer rows than its head claims"), std::string::npos) << note;
        }
        // The last sample offered must be backed by real bytes: with 12 offered, sample 11 gives
        // 11000.
        EXPECT_EQ(file.GetCount(c.offered - 1, 0), static_cast<int>(1000 * (c.offered - 1)));
    }
}

// The program's part for the tests: chart documents without windows.
class CPlayerTestHost : public IPlayerHost
{
public:
    CChartDoc* NewChart(const CString& title) override
    {
        // Ids count up and are never used twice, so a new chart can be told from a closed one. The
        // host owns the charts, and holding them by unique_ptr keeps the returned pointers valid
        // when the vector grows.
        m_charts.push_back(std::make_unique<CChartDoc>(m_nNext++));
        m_charts.back()->SetTitle(title.c_str());
        return m_charts.back().get();
    }
    // Gives null once a chart is closed, so an id may outlive its chart where a pointer may not.
    CChartDoc* FindChart(int chartId) override
    {
        for (auto& chart : m_charts)
            if (chart->GetChartId() == chartId)
                return chart.get();
        return nullptr;
    }
    void CloseChart(CChartDoc* chart) override
    {
        // Erasing destroys the chart, so the pointer passed in is dead afterwards.
        std::erase_if(m_charts, [chart](const auto& c) { return c.get() == chart; });
    }
    void CloseAllCharts() override { m_charts.clear(); }
    void TileWindows() override { ++m_nTiles; }

    std::vector<std::unique_ptr<CChartDoc>> m_charts;
    int m_nNext = 0;
    int m_nTiles = 0;
};

class PlayerReplay : public ::testing::Test
{
protected:
    void Load(uint32_t samples)
    {
        const std::string path = WritePlayer(m_folder, "replay.paf", PlayerBytes(samples));
        CString error;
        // A failed assertion in a helper ends only the helper; the calling test would carry on
        // with no file loaded.
        ASSERT_TRUE(m_session.Open(path.c_str(), error)) << error.str();
    }
    // Looks the chart up on each call, so it follows a replaced chart. It dereferences the result,
    // so it may be used only while the chart is open.
    CChartDoc& Count() { return *m_session.Chart(CPlayerSession::CountChart); }
    CChartDoc& Time() { return *m_session.Chart(CPlayerSession::TimeChart); }
    static std::vector<std::string> Labels(CChartDoc& chart)
    {
        std::vector<std::string> labels;
        for (const CString& label : chart.m_strLabels)
            labels.push_back(label.str());
        return labels;
    }

    testsupport::TempFolder m_folder;
    CPlayerTestHost m_host;
    // Declared after the host it is built on, so it is destroyed before the host.
    CPlayerSession m_session{m_host};
};

TEST_F(PlayerReplay, AFileHoldingFewerRowsThanClaimedReplaysTheRowsItHolds)
{
    const std::string path = WritePlayer(m_folder, "claims.paf", PlayerBytes(0xFFFFFFFFu, 12));
    CString error;
    ASSERT_TRUE(m_session.Open(path.c_str(), error)) << error.str();
    // The session must take the cut count: 12 samples make 11 the last index.
    EXPECT_EQ(m_session.SampleCount(), 12);
    m_session.Last();
    EXPECT_EQ(m_session.Current(), 11);
    EXPECT_EQ(m_session.PositionText(), CString("Sample: 11"));
    EXPECT_EQ(Labels(Count()).back(), "11");
}

TEST_F(PlayerReplay, OpeningMakesBothChartsWithTheNames)
{
    Load(12);
    ASSERT_EQ(m_host.m_charts.size(), 2u);
    EXPECT_EQ(Count().GetTitle(), CPlayerSession::kCountTitle);
    EXPECT_EQ(Time().GetTitle(), CPlayerSession::kTimeTitle);
    EXPECT_EQ(Count().GetSeriesCount(), 4);
    EXPECT_EQ(Time().GetLegend(2), CString("T2"));
    // -1 is the place before sample 0, where a newly opened file stands and the position text has
    // no number.
    EXPECT_EQ(m_session.Current(), -1);
    EXPECT_EQ(m_session.PositionText(), CString("Sample: "));
    EXPECT_EQ(m_host.m_nTiles, 1);
    // Another file replaces the charts of the first.
    const int firstId = m_session.ChartId(CPlayerSession::CountChart);
    Load(5);
    EXPECT_EQ(m_host.m_charts.size(), 2u);
    // Two charts alone would not show that they are new ones; the host never repeats an id, so a
    // different id does.
    EXPECT_NE(m_session.ChartId(CPlayerSession::CountChart), firstId);
    // A refused file loads nothing.
    CString error;
    // The failed Open also drops the file loaded before it, with its charts.
    EXPECT_FALSE(m_session.Open(WritePlayer(m_folder, "bad.paf", "x").c_str(), error));
    EXPECT_FALSE(m_session.IsLoaded());
    EXPECT_TRUE(m_host.m_charts.empty());
}

TEST_F(PlayerReplay, GoToFillsTheTenPointWindowUpToTheSample)
{
    Load(12);
    using Labels_ = std::vector<std::string>;
    m_session.GoTo(3);
    // The sample gone to lies at point 9 and earlier ones to its left, so point i shows sample i -
    // 6 here. Points 0 to 5 fall before sample 0 and have blank labels and zero values.
    EXPECT_EQ(Labels(Count()), (Labels_{"", "", "", "", "", "", "0", "1", "2", "3"}));
    EXPECT_EQ(Count().m_values[1][5], 0);
    EXPECT_EQ(Count().m_values[1][9], 3001);
    EXPECT_EQ(Time().m_values[2][6], -2);
    // The legend takes its number from point 0, which is blank here and so gives 0.
    EXPECT_EQ(Count().GetLegend(0), CString("C0(0)"));
    EXPECT_EQ(Count().GetFullRedraw(), 1);
    EXPECT_EQ(m_session.PositionText(), CString("Sample: 3"));

    // A target past the end is cut to the last sample, 11, so point 0 shows sample 2.
    m_session.GoTo(40);
    EXPECT_EQ(m_session.Current(), 11);
    EXPECT_EQ(Labels(Time()), (Labels_{"2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    EXPECT_EQ(Time().GetLegend(1), CString("T1(-2001)")) << "the window's first point";

    // First goes to -1, not to sample 0, so the whole window is blank.
    m_session.First();
    EXPECT_EQ(Labels(Count()), Labels_(10, ""));
    EXPECT_EQ(Count().m_values[0][9], 0);
    EXPECT_EQ(m_session.PositionText(), CString("Sample: "));
}

TEST_F(PlayerReplay, TheJumpButtonsMoveAsTheirRulesSay)
{
    Load(12);
    // Back takes off ten but stops at 0: 7 gives 0 and 11 gives 1. Forward adds ten but stops at
    // the last sample: 0 gives 10, 7 gives 11, and -1 counts as a normal start and gives 9.
    const struct
    {
        long long at;
        bool forward;
        long long to;
    } jumps[] = {{7, false, 0}, {10, false, 0}, {11, false, 1}, {15 - 4, true, 11}, {7, true, 11}, {1, true, 11},
                 {0, true, 10}, {-1, true, 9}};
    for (const auto& j : jumps) {
        m_session.GoTo(j.at);
        if (j.forward)
            m_session.TenForward();
        else
            m_session.TenBack();
        EXPECT_EQ(m_session.Current(), j.to) << j.at << (j.forward ? " forward" : " back");
    }
    m_session.Last();
    EXPECT_EQ(m_session.Current(), 11);
    m_session.Next();
    EXPECT_EQ(m_session.Current(), 11) << "no step past the last sample";
}

TEST_F(PlayerReplay, PlayingStepsToTheLastSampleAndStops)
{
    Load(5);
    m_session.GoTo(-1);
    m_session.SetPlaying(true);
    std::vector<std::string> shown;
    bool stopped = false;
    // Five steps reach sample 4, and that step itself reports the stop. The limit of eight ends
    // the loop even if no stop is ever reported.
    for (int tick = 0; tick < 8 && !stopped; ++tick) {
        stopped = m_session.TimerStep();
        // A step puts its sample at point 0, unlike GoTo, which puts it at point 9.
        shown.push_back(Count().m_strLabels[0].str());
        EXPECT_EQ(Count().GetFullRedraw(), 0) << "appended";
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_FALSE(m_session.IsPlaying());
    EXPECT_EQ(Count().GetLegend(3), CString("C3(4003)"));
    EXPECT_EQ(Time().m_values[0][0], -4000);
    // Play at the last sample leaves the charts and stops.
    Count().m_strLabels[0] = "kept";
    m_session.SetPlaying(true);
    EXPECT_TRUE(m_session.TimerStep());
    EXPECT_EQ(Count().m_strLabels[0], CString("kept"));
    // Next steps without the legends.
    m_session.GoTo(1);
    // Another marker: Next moves to sample 2 but, unlike a timer step, must not rewrite the
    // legend.
    Count().SetLegend(0, "before");
    m_session.Next();
    EXPECT_EQ(m_session.Current(), 2);
    EXPECT_EQ(Count().GetLegend(0), CString("before"));
}

TEST_F(PlayerReplay, AChartClosedWhilePlayingClearsItsBoxAndTheOtherGoesOn)
{
    Load(12);
    m_session.GoTo(-1);
    m_session.SetPlaying(true);
    m_session.TimerStep();
    // Closed through the host, so the session is not told and finds the chart gone only at the
    // next step.
    m_host.CloseChart(&Time());
    m_session.TimerStep();
    EXPECT_FALSE(m_session.IsShown(CPlayerSession::TimeChart));
    EXPECT_TRUE(m_session.IsShown(CPlayerSession::CountChart));
    EXPECT_EQ(Count().m_strLabels[0], CString("1"));
    // The box ticked again makes a new time chart at the current sample.
    m_session.ShowChart(CPlayerSession::TimeChart, true);
    ASSERT_NE(m_session.Chart(CPlayerSession::TimeChart), nullptr);
    // The new chart is filled as GoTo would fill it, with the current sample 1 at point 9.
    EXPECT_EQ(Time().m_strLabels[9], CString("1"));
    m_session.ShowChart(CPlayerSession::CountChart, false);
    EXPECT_EQ(m_session.Chart(CPlayerSession::CountChart), nullptr);
    EXPECT_EQ(m_host.m_charts.size(), 1u);
    // The close box closes every chart.
    m_session.CloseCharts();
    EXPECT_TRUE(m_host.m_charts.empty());
    EXPECT_FALSE(m_session.IsPlaying());
}

TEST_F(PlayerReplay, TheScaleReachesTheChartsWithTheNextStep)
{
    Load(12);
    // A typed value of 0 means none is set. The two rows expecting 0 come after the manual 500, so
    // they also show that the old divisor does not linger.
    const struct
    {
        int mode;
        WORD typed;
        WORD countValue;
        WORD timeValue;
    } scales[] = {
        {CPlayerSession::ScaleLogarithmic, 0, 17, 21},
        {CPlayerSession::ScaleManualAbsolute, 500, 500, 500},
        {CPlayerSession::ScaleAutoAbsolute, 0, 0, 0},
        {CPlayerSession::ScaleRelative, 0, 0, 0},
    };
    for (const auto& s : scales) {
        m_session.SetScaleMode(s.mode);
        if (s.typed)
            m_session.SetScaleValue(s.typed);
        // The mode is held in the session until a step, so the chart must not show it yet.
        EXPECT_NE(Count().m_nScaleMode, s.mode == CPlayerSession::ScaleRelative ? -1 : s.mode) << "not before the step";
        m_session.Next();
        EXPECT_EQ(Count().m_nScaleMode, s.mode);
        EXPECT_EQ(Count().m_nScaleDivisor, s.countValue) << s.mode;
        EXPECT_EQ(Time().m_nScaleDivisor, s.timeValue) << s.mode;
    }
}

} // namespace
