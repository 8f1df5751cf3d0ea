// The byte histogram: every payload byte counted once in both layouts
// (checked against od over the bytes the test wrote), and the chart's
// geometry: the scale and bars, a chart with nothing to scale, the count
// ticks, the bars under the mouse and the scroll range.
#include "payloadreport/PayLoadHistogram.h"

#include "PayLoadReportFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

using tallyratest::CReportUnderTest;
using tallyratest::SPayLoadSpec;

namespace {

// The counts `od -An -tu1 -v | sort | uniq -c` gives for a file.
std::map<int, int> HistogramOdCounts(const std::string& path)
{
    std::map<int, int> counts;
    const std::string command = "od -An -tu1 -v '" + path + "' | tr -s ' ' '\\n' | grep -v '^$' | sort | uniq -c";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return counts;
    int count = 0, value = 0;
    while (std::fscanf(pipe, "%d %d", &count, &value) == 2)
        counts[value] = count;
    ::pclose(pipe);
    return counts;
}

} // namespace

TEST(PayLoadHistogram, CountsEveryPayloadByteOnceInBothLayouts)
{
    std::mt19937 random(116);
    std::vector<SPayLoadSpec> payloads;
    testsupport::TempFolder folder;
    const std::string written = folder.Path("bytes.bin");
    std::ofstream out(written, std::ios::binary);
    for (int p = 0; p < 300; ++p) {
        SPayLoadSpec spec;
        spec.params = {static_cast<DWORD>(p % 3), static_cast<DWORD>(p % 5), 1};
        spec.subParams = {static_cast<DWORD>(p / 4), static_cast<DWORD>(p)};
        spec.bytes.resize(1 + random() % 70);
        for (BYTE& b : spec.bytes)
            b = static_cast<BYTE>(random() % 7 == 0 ? 0xFF : random());
        out.write(reinterpret_cast<const char*>(spec.bytes.data()), static_cast<std::streamsize>(spec.bytes.size()));
        payloads.push_back(std::move(spec));
    }
    out.close();
    const std::map<int, int> od = HistogramOdCounts(written);
    ASSERT_FALSE(od.empty()) << "od gave nothing";

    CReportUnderTest report(payloads);
    for (BOOL continuous : {FALSE, TRUE}) {
        CTallyraSetting setting;
        setting.m_nHexBytesPerRow = 16;
        setting.m_bContinuousView = continuous;
        for (int p = 0; p < 3; ++p)
            setting.m_paramFlags.Add(1);
        CPayLoadRowBuilder builder;
        builder.Attach(&report.Doc());
        builder.Setup(setting, 1);
        const int rows = builder.CountRows(continuous);
        const payloadhist::Counts counts = payloadhist::CountBytes(builder, rows, 16);
        for (int v = 0; v < 256; ++v) {
            const auto found = od.find(v);
            EXPECT_EQ(counts[static_cast<size_t>(v)], found == od.end() ? 0 : found->second)
                << "value " << v << (continuous ? " continuous" : " separate");
        }
    }
}

TEST(PayLoadHistogram, ChartGeometry)
{
    // Every counter 0, or a chart of 100 pixels or less: nothing to scale.
    EXPECT_FALSE(payloadhist::Scale(0, 400).has_value());
    EXPECT_FALSE(payloadhist::Scale(50, 100).has_value());
    EXPECT_FALSE(payloadhist::Scale(50, 60).has_value());
    const float scale = *payloadhist::Scale(1000, 300);
    EXPECT_FLOAT_EQ(scale, 5.0f);
    // The largest count reaches the top; a single count gets a pixel.
    EXPECT_EQ(payloadhist::BarHeight(1000, scale), 200);
    EXPECT_EQ(payloadhist::BarHeight(1, scale), 1);
    EXPECT_EQ(payloadhist::BarHeight(0, scale), 0);

    // Ticks every 20 pixels, labelled at the height of a whole count,
    // never one count twice.
    const auto ticks = payloadhist::CountTicks(300, 5.0f);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(ticks[1], (std::pair<int, int>{20, 100}));
    EXPECT_EQ(ticks.back().second, 1000);
    const auto dense = payloadhist::CountTicks(300, 0.01f);
    for (size_t i = 1; i < dense.size(); ++i)
        EXPECT_NE(dense[i].second, dense[i - 1].second);

    // The bar under the mouse: slot b from 50 + 10 b, 7 pixels of it.
    struct SHover
    {
        int x, y, xOffset;
        std::optional<int> value;
    };
    const SHover hovers[] = {
        {50, 200, 0, 0},  {56, 200, 0, 0},          {57, 200, 0, std::nullopt}, {59, 200, 0, std::nullopt},
        {60, 200, 0, 1},  {50 + 2550, 200, 0, 255}, {50 + 2560, 200, 0, std::nullopt},
        {49, 200, 0, std::nullopt}, {60, 40, 0, std::nullopt}, {60, 260, 0, std::nullopt},
        {60, 200, -2020, 203},
    };
    for (const SHover& h : hovers)
        EXPECT_EQ(payloadhist::ValueAt(h.x, h.y, h.xOffset, 0, 300), h.value) << h.x << "," << h.y;
    EXPECT_EQ(payloadhist::TipText(0xAB, 12), " Byte Value = 0xAB\n Byte Count = 12\n");
    // A client 600 pixels wide scrolls 0 to 101.
    EXPECT_EQ(payloadhist::ScrollMaximum(600), 101);
}
