// The pattern search: a match across two payloads, across a window border
// and found from either end; don't-care bits; the immediate answers at the
// report's ends; a cancelled search; the hit's rows in both layouts.
#include "payloadreport/PayLoadSearch.h"

#include "PayLoadReportFixture.h"

#include "platform/Progress.h"

#include <gtest/gtest.h>

using tallyratest::CReportUnderTest;
using tallyratest::SPayLoadSpec;

namespace {

// Counts the engine's calls; stops it after a number of windows.
class PayLoadSearchProgress : public IPayLoadSearchProgress
{
public:
    explicit PayLoadSearchProgress(int windows = 1 << 30) : m_left(windows) {}
    void Start() override { ++starts; }
    bool Continue() override { return m_left-- > 0; }
    void Stop() override { ++stops; }
    int starts = 0;
    int stops = 0;

private:
    int m_left;
};

class PayLoadSearchTest : public ::testing::Test
{
protected:
    // Payloads of 20, 20 and 5000 bytes in one group, each byte telling
    // its payload and place; the 4th payload in a group of its own.
    PayLoadSearchTest() : m_report(Payloads())
    {
        m_setting.m_nHexBytesPerRow = 16;
        for (int p = 0; p < 3; ++p)
            m_setting.m_paramFlags.Add(1);
        Lay(FALSE);
    }
    static std::vector<SPayLoadSpec> Payloads()
    {
        std::vector<SPayLoadSpec> payloads;
        const int sizes[] = {20, 20, 5000, 10};
        for (int p = 0; p < 4; ++p) {
            SPayLoadSpec spec;
            spec.params = {p < 3 ? 1u : 2u, 1, 1};
            spec.subParams = {static_cast<DWORD>(p), static_cast<DWORD>(p)};
            for (int i = 0; i < sizes[p]; ++i)
                spec.bytes.push_back(static_cast<BYTE>(p == 2 ? 0x11 : 0x40 + p * 0x20 + i % 0x20));
            payloads.push_back(std::move(spec));
        }
        // A pattern across the first window's border in the long payload.
        payloads[2].bytes[2040 - 40] = 0xDE;
        payloads[2].bytes[2041 - 40] = 0xAD;
        payloads[2].bytes[2050 - 40] = 0xBE;
        payloads[2].bytes[2051 - 40] = 0xEF;
        return payloads;
    }
    void Lay(BOOL continuous)
    {
        m_setting.m_bContinuousView = continuous;
        m_builder.Attach(&m_report.Doc());
        m_builder.Setup(m_setting, 1);
        m_rows = m_builder.CountRows(continuous);
    }
    std::unique_ptr<CPayLoadPosition> Find(std::vector<BYTE> pattern, int row, int column, bool forward,
                                           std::vector<BYTE> mask = {}, IPayLoadSearchProgress* progress = nullptr)
    {
        CPayLoadSearchRequest request;
        request.m_pattern = std::move(pattern);
        request.m_mask = mask.empty() ? std::vector<BYTE>(request.m_pattern.size(), 0) : std::move(mask);
        request.m_position.m_nRow = row;
        request.m_position.m_nCol = column;
        request.m_nDirection = forward ? 1 : 0;
        return m_builder.Search(request, progress);
    }

    CReportUnderTest m_report;
    CTallyraSetting m_setting;
    CPayLoadRowBuilder m_builder;
    int m_rows = 0;
};

} // namespace

TEST_F(PayLoadSearchTest, APatternAcrossTwoPayloadsIsFoundFromEitherEnd)
{
    // The last byte of payload 0 (0x53) and the first two of payload 1.
    const std::vector<BYTE> across = {0x53, 0x60, 0x61};
    int row = 0, column = 0;
    auto hit = Find(across, 0, -1, true);
    ASSERT_EQ(hit->m_nStatus, CPayLoadPosition::statusFound);
    // Separate layout: header, sub-header, payload 0 in rows 2 and 3 (16 +
    // 4), sub-header, payload 1 from row 5.
    EXPECT_EQ(hit->m_nRow, 3);
    EXPECT_EQ(hit->m_nCol, 3);
    EXPECT_EQ(hit->m_nEndRow, 5);
    EXPECT_EQ(hit->m_nEndCol, 1);
    // Backward from past the report's end: the same, the only one.
    auto back = Find(across, m_rows - 1, 99, false);
    ASSERT_EQ(back->m_nStatus, CPayLoadPosition::statusFound);
    EXPECT_EQ(back->m_nRow, 3);
    // From its own first byte forward: no second one.
    EXPECT_EQ(Find(across, hit->m_nRow, hit->m_nCol, true)->m_nStatus, CPayLoadPosition::statusNotFound);
    (void)row, (void)column;
}

TEST_F(PayLoadSearchTest, AMatchAcrossAWindowBorderIsKept)
{
    for (bool forward : {true, false}) {
        auto hit = forward ? Find({0xDE, 0xAD, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0xBE, 0xEF}, 0, -1, true)
                           : Find({0xDE, 0xAD, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0xBE, 0xEF},
                                  m_rows - 1, 99, false);
        ASSERT_EQ(hit->m_nStatus, CPayLoadPosition::statusFound) << forward;
        // Byte 2000 of payload 2: its rows start after 8 rows before it.
        EXPECT_EQ(hit->m_nCol, 2000 % 16) << forward;
        EXPECT_EQ(hit->m_nEndCol, 2011 % 16) << forward;
        EXPECT_EQ(hit->m_nEndRow - hit->m_nRow, 2011 / 16 - 2000 / 16);
    }
}

TEST_F(PayLoadSearchTest, DontCareBitsAndTheReportsEnds)
{
    // ABC as 0A BC is not there; 0x4? 0x41 with the low nibble free is.
    EXPECT_EQ(Find({0x0A, 0xBC}, 0, -1, true)->m_nStatus, CPayLoadPosition::statusNotFound);
    auto nibble = Find({0x40, 0x41}, 0, -1, true, {0x0F, 0x00});
    ASSERT_EQ(nibble->m_nStatus, CPayLoadPosition::statusFound);
    EXPECT_EQ(nibble->m_nCol, 0);
    // All ones: every position matches; forward from a byte finds the next.
    auto any = Find({0x00}, 2, 5, true, {0xFF});
    ASSERT_EQ(any->m_nStatus, CPayLoadPosition::statusFound);
    EXPECT_EQ(any->m_nRow, 2);
    EXPECT_EQ(any->m_nCol, 6);
    // From the last byte forward, and from the first backward: not found at
    // once, no progress shown.
    PayLoadSearchProgress progress;
    int lastRow = m_rows - 1;
    auto atEnd = Find({0x00}, lastRow, m_builder.GetRowWidth(lastRow) - 1, true, {0xFF}, &progress);
    EXPECT_EQ(atEnd->m_nStatus, CPayLoadPosition::statusNotFound);
    EXPECT_EQ(atEnd->m_nRow, -1);
    EXPECT_EQ(Find({0x00}, 2, 0, false, {0xFF}, &progress)->m_nStatus, CPayLoadPosition::statusNotFound);
    EXPECT_EQ(progress.starts, 0);
    // An empty pattern finds nothing.
    EXPECT_EQ(Find({}, 0, -1, true)->m_nStatus, CPayLoadPosition::statusNotFound);
}

TEST_F(PayLoadSearchTest, ACancelledSearchStopsWithoutAPosition)
{
    PayLoadSearchProgress progress(1);
    auto cancelled = Find({0x99, 0x98}, 0, -1, true, {}, &progress);
    EXPECT_EQ(cancelled->m_nStatus, CPayLoadPosition::statusCancelled);
    EXPECT_EQ(cancelled->m_nRow, -1);
    EXPECT_EQ(progress.starts, 1);
    EXPECT_EQ(progress.stops, 1);
}

TEST_F(PayLoadSearchTest, TheContinuousLayoutPlacesTheHitInItsRun)
{
    Lay(TRUE);
    auto hit = Find({0x53, 0x60, 0x61}, 0, -1, true);
    ASSERT_EQ(hit->m_nStatus, CPayLoadPosition::statusFound);
    // Each payload is a run of its own (transfer numbers differ): sub-header
    // rows stay between them.
    EXPECT_EQ(hit->m_nCol, 3);
    EXPECT_EQ(hit->m_nEndCol, 1);
    EXPECT_GT(hit->m_nEndRow, hit->m_nRow);
}

TEST(PayLoadSearchPattern, BitsAndDataBlocksBecomePatternAndMaskBytes)
{
    struct SBitsCase
    {
        std::string bits;
        std::vector<BYTE> pattern, mask;
    };
    const SBitsCase cases[] = {
        // ABC: 12 digits get four 0s in front, two bytes 0A BC.
        {"101010111100", {0x0A, 0xBC}, {0x00, 0x00}},
        {"1X0X", {0x08}, {0x05}},
        {"XXXXXXXX", {0x00}, {0xFF}},
    };
    for (const SBitsCase& c : cases) {
        std::vector<BYTE> pattern, mask;
        ASSERT_TRUE(payloadsearch::PatternFromBits(c.bits, pattern, mask)) << c.bits;
        EXPECT_EQ(pattern, c.pattern) << c.bits;
        EXPECT_EQ(mask, c.mask) << c.bits;
    }
    std::vector<BYTE> pattern, mask;
    EXPECT_FALSE(payloadsearch::PatternFromBits("", pattern, mask));

    // A data block: two groups of four ones and four zeros; a short last
    // group fills the low bits.
    payloadsearch::PatternFromDataBlock("1111000011110000", pattern, mask);
    EXPECT_EQ(pattern, (std::vector<BYTE>{0xF0, 0xF0}));
    EXPECT_EQ(mask, (std::vector<BYTE>{0x00, 0x00}));
    payloadsearch::PatternFromDataBlock("000000011X1", pattern, mask);
    EXPECT_EQ(pattern, (std::vector<BYTE>{0x01, 0x05}));
    EXPECT_EQ(mask, (std::vector<BYTE>{0x00, 0x02}));
}

TEST_F(PayLoadSearchTest, TheProgressWindowShowsAfterItsDelayAndItsCancelStops)
{
    // A search that ends at once never shows it.
    {
        platform::ScriptedProgress windows;
        CPayLoadSearchProgress progress;
        EXPECT_EQ(Find({0x53, 0x60, 0x61}, 0, -1, true, {}, &progress)->m_nStatus, CPayLoadPosition::statusFound);
        EXPECT_EQ(windows.OpenCount(), 0u);
        EXPECT_FALSE(progress.WasShown());
    }
    // Past its delay it shows "Search" with its text; its Cancel stops the
    // search between windows.
    platform::ScriptedProgress windows;
    windows.CancelAfter(2);
    CPayLoadSearchProgress progress(0);
    auto cancelled = Find({0x99, 0x98}, 0, -1, true, {}, &progress);
    EXPECT_EQ(cancelled->m_nStatus, CPayLoadPosition::statusCancelled);
    EXPECT_EQ(cancelled->m_nRow, -1);
    ASSERT_EQ(windows.OpenCount(), 1u);
    const platform::ProgressRecord record = windows.Record(0);
    EXPECT_EQ(record.options.caption, "Search");
    EXPECT_EQ(record.options.text, "Search is in progress ...");
    EXPECT_TRUE(record.options.cancelAllowed);
    EXPECT_TRUE(record.closed);
}
