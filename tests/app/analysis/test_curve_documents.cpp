// The curve documents and their files: a whole .irc file's bytes worked out
// by hand (header, record, samples at 252, time unit before value unit),
// opening it and a version-1 file, and a stranger's files refused with one
// clear message each: another type, a newer version, a header cut short, a
// record whose count or samples the file cannot hold. The droop document's
// two droop figures.
#include "app/analysis/CurvePlot.h"
#include "app/analysis/ui/CurveDoc.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string curveDocField(const char* text, size_t size)
{
    std::string field(size, '\0');
    std::memcpy(field.data(), text, std::strlen(text));
    return field;
}

std::string curveDocLe32(unsigned v)
{
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

std::string curveDocDouble(unsigned long long bits)
{
    std::string b;
    for (int i = 0; i < 8; ++i)
        b += static_cast<char>(bits >> (8 * i));
    return b;
}

std::string curveDocHeader(const char* type, const char* version)
{
    return curveDocField("USB", 64) + curveDocField(type, 64) + curveDocField(version, 16) + std::string(64, '\0');
}

// Two samples, 7 and 300, scale 0.04, offset -0.2, step 2e-07, origin 0.
std::string curveDocFile(unsigned recordVersion = 2)
{
    std::string bytes = curveDocHeader("Curve", "1") + curveDocLe32(recordVersion) + curveDocLe32(2) +
                        curveDocLe32(255) + curveDocDouble(0) + curveDocDouble(0xbfc999999999999aULL) +
                        curveDocDouble(0x3e8ad7f29abcaf48ULL) + curveDocDouble(0x3fa47ae147ae147bULL) +
                        curveDocLe32(7) + curveDocLe32(300);
    if (recordVersion >= 2)
        bytes += std::string("\x01s\x01" "A", 4);
    return bytes;
}

std::string curveDocRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CurveDocuments, WritesTheFileLayoutByteForByte)
{
    testsupport::TempFolder folder;
    CCurveDoc doc;
    doc.m_curve.SetSamples({7, 300});
    const std::string path = folder.Path("written.irc");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    const std::string bytes = curveDocRead(path);
    EXPECT_EQ(bytes, curveDocFile());
    // The samples stand at 252.
    EXPECT_EQ(bytes.substr(252, 4), curveDocLe32(7));
}

TEST(CurveDocuments, OpensAVersionTwoAndAVersionOneFile)
{
    testsupport::TempFolder folder;
    platform::ScriptedMessageBoxes boxes;
    for (unsigned version : {2u, 1u}) {
        SCOPED_TRACE(version);
        std::string bytes = curveDocFile(version);
        if (version == 2)
            bytes.replace(bytes.size() - 4, 4, std::string("\x02us\x01v", 5));
        const std::string path = folder.Write("curve" + std::to_string(version) + ".irc", bytes);
        CCurveDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(doc.m_curve.GetSamples(), (std::vector<int32_t>{7, 300}));
        EXPECT_EQ(doc.m_curve.m_strTimeUnit, version == 2 ? "us" : "s");
        EXPECT_EQ(doc.m_curve.m_strValueUnit, version == 2 ? "v" : "A");
        EXPECT_EQ(doc.GetPathName(), path.c_str());
        EXPECT_FALSE(doc.IsModified());
        // Save As writes the header as loaded and the record unchanged.
        const std::string again = folder.Path("again" + std::to_string(version) + ".irc");
        ASSERT_TRUE(doc.OnSaveDocument(again.c_str()));
        EXPECT_EQ(curveDocRead(again).substr(0, 252), bytes.substr(0, 252).replace(208, 1, 1, '\x02'));
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(CurveDocuments, RefusesAStrangersFilesWithOneClearMessage)
{
    testsupport::TempFolder folder;
    std::string droopType = curveDocFile();
    droopType.replace(0, 208, curveDocHeader("VBus Droop Measurment", "1"));
    std::string newer = curveDocFile();
    newer.replace(0, 208, curveDocHeader("Curve", "2"));
    std::string negative = curveDocFile();
    negative.replace(212, 4, curveDocLe32(0xFFFFFFFF));
    std::string huge = curveDocFile();
    huge.replace(212, 4, curveDocLe32(1000001));
    std::string beyond = curveDocFile();
    beyond.replace(212, 4, curveDocLe32(100000));
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* message;  // a part of the one message shown
    };
    const Case cases[] = {
        {"another type", droopType, "Invalid file format."},
        {"a newer version", newer, "Invalid file version."},
        {"a header cut short", curveDocFile().substr(0, 100), "Invalid file format."},
        {"a negative count", negative, "damaged"},
        {"a count past a million", huge, "damaged"},
        {"a count past the file", beyond, "damaged"},
        {"samples cut short", curveDocFile().substr(0, 254), "damaged"},
        {"units cut short", curveDocFile().substr(0, 261), "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.Write("stranger.irc", c.bytes);
        for (bool droop : {false, true}) {
            platform::ScriptedMessageBoxes boxes;
            std::unique_ptr<CCurveDoc> doc = droop ? std::make_unique<CVBusDroopCurveDoc>() : std::make_unique<CCurveDoc>();
            doc->m_curve.SetSamples({1});
            EXPECT_FALSE(doc->OnOpenDocument(path.c_str()));
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_NE(boxes.Last().text.find(c.message), std::string::npos) << boxes.Last().text;
            if (std::string(c.message) == "damaged") {
                EXPECT_NE(boxes.Last().text.find(path), std::string::npos) << boxes.Last().text;
            }
            // The document keeps what it had.
            EXPECT_EQ(doc->m_curve.GetSamples(), std::vector<int32_t>{1});
        }
    }
}

TEST(CurveDocuments, DroopFiguresInMillivolts)
{
    // 1/272 V a count: the droop of 90 counts is 330.88 mV, of 89 327.2 mV.
    CVBusDroopCurveDoc droop;
    droop.m_curve.m_dValueScale = 1.0 / 272;
    std::vector<int32_t> samples(1000, 1000);
    samples[0] = 1090;  // the maximum, inside the baseline's 900 samples
    droop.m_curve.SetSamples(samples);
    EXPECT_NEAR(droop.GetPeakToPeakDroop(), 90 * 1000.0 / 272, 1e-9);
    // Baseline (1090 + 899 x 1000) / 900 = 1000 (truncated), minus 1000.
    EXPECT_EQ(droop.GetDroopVoltageText(), "0");
    samples[980] = 910;
    droop.m_curve.SetSamples(samples);
    EXPECT_EQ(droop.GetDroopVoltageText(), "331");  // 90 counts
    EXPECT_NEAR(droop.GetPeakToPeakDroop(), 180 * 1000.0 / 272, 1e-9);
    // Samples a stranger's file holds far apart: their whole distance, not
    // a difference wrapped in an int (a droop of -3.7 mV, a pass).
    samples[10] = INT_MAX;
    samples[20] = INT_MIN;
    droop.m_curve.SetSamples(samples);
    const double span = (static_cast<double>(INT_MAX) - INT_MIN) * 1000.0 / 272;
    EXPECT_NEAR(droop.GetPeakToPeakDroop(), span, 1e-3);
    EXPECT_FALSE(curveplot::DroopVerdict(droop.GetPeakToPeakDroop()).pass);
    EXPECT_NEAR(std::strtod(droop.GetDroopVoltageText().c_str(), nullptr),
                (static_cast<double>(droop.m_curve.GetBaselineAverage()) - INT_MIN) * 1000.0 / 272, 1.0);
    EXPECT_GT(std::strtod(droop.GetDroopVoltageText().c_str(), nullptr), 0);

    CCurveDoc inrush;
    inrush.m_curve = droop.m_curve;
    EXPECT_EQ(inrush.GetDroopVoltageText(), "");
    EXPECT_EQ(inrush.GetPeakToPeakDroop(), 0.0);
}

} // namespace
