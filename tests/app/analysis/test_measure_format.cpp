// The measuring windows' formatters: times by size and resolution, values
// with a decimal prefix, the inrush compliance text, and the name parts the
// project views split output file names into.
#include "app/analysis/MeasureFormat.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>

namespace {

// The two halves are checked separately because neither contains the dot itself.
TEST(MeasureFormat, NamesSplitAtTheirLastDot)
{
    struct SCase
    {
        const char* name;
        const char* before;
        const char* after;
    };
    // A name without a dot and one ending in a dot give the same pair, so callers can't tell "run"
    // from "run." by the halves. A leading dot leaves the first half empty.
    const SCase cases[] = {
        {"/home/u/run.smp", "/home/u/run", "smp"},
        {"/home/u/run.one.smp", "/home/u/run.one", "smp"},
        {"run", "run", ""},
        {"", "", ""},
        {"run.", "run", ""},
        {".smp", "", "smp"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CMeasureFormat::GetNameBeforeDot(c.name).str(), c.before) << c.name;
        EXPECT_EQ(CMeasureFormat::GetNameAfterDot(c.name).str(), c.after) << c.name;
    }
}

TEST(MeasureFormat, TimesTakeTheirUnitFromTheSizeAndTheirDecimalsFromTheResolution)
{
    struct SCase
    {
        int64_t time;
        int64_t resolution;
        const char* shown;
    };
    // The unit is chosen before rounding, so 999999999 becomes 1000.000ms and not 1.000s. Below
    // one microsecond three decimals stay even at a coarse resolution. The negative row keeps them
    // at 1000, where 2400 loses them, and a resolution of 0 gives none.
    const SCase cases[] = {
        {0, 1, "0.000us"},
        {500, 1000, "0.500us"},
        {999, 1000000000, "0.999us"},
        {-2500, 1000, "-2.500us"},
        {2500, 500, "2.500us"},
        {2400, 1000, "2us"},
        {999999, 1, "999.999us"},
        {1500000, 1000, "1.500ms"},
        {1500000, 1, "1.500000ms"},
        {1400000, 1000000, "1ms"},
        {999999000, 1000, "999.999ms"},
        {999999999, 1000, "1000.000ms"},
        {2000000000, 1000000000, "2s"},
        {2000000000, 1, "2.000000000s"},
        {2500000000, 1000, "2.500000s"},
        {2500000000, 1000000, "2.500s"},
        {1000000000, 0, "1s"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CMeasureFormat::FormatTime(c.time, c.resolution).str(), c.shown) << c.time << "/" << c.resolution;
}

// The prefix index counts steps of a thousand, from 0 for the bare unit to 4 for p. The comparison
// is strict: 1.0 V is shown as 1000.000 mV. Zero exceeds no prefix and ends at the smallest.
TEST(MeasureFormat, ValuesTakeTheLargestPrefixBelowTheirMagnitude)
{
    struct SCase
    {
        double value;
        const char* unit;
        int prefix;
        const char* shown;
    };
    const SCase cases[] = {
        {2.5, "V", 0, "2.500 V"},
        {1.0, "V", 1, "1000.000 mV"},
        {0.0123, "A", 1, "12.300 mA"},
        {-0.005, "A", 1, "-5.000 mA"},
        {0.001, "A", 2, "1000.000 uA"},
        {4.7e-6, "C", 2, "4.700 uC"},
        {1e-6, "C", 3, "1000.000 nC"},
        {3e-9, "C", 3, "3.000 nC"},
        {1e-9, "C", 4, "1000.000 pC"},
        {0.0, "A", 4, "0.000 pA"},
    };
    CMeasureFormat format;
    for (const SCase& c : cases) {
        // No row expects -1, so a call that left the prefix unset would fail.
        int prefix = -1;
        CMeasureFormat::ScaleToPrefix(c.value, prefix);
        EXPECT_EQ(prefix, c.prefix) << c.value;
        EXPECT_EQ(format.FormatValue(c.value, c.unit).str(), c.shown) << c.value;
    }
}

// Numbers carry a point whatever the locale says.
TEST(MeasureFormat, NumbersCarryAPointUnderAnyLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string kept = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale isn't installed and the current one stays in force.
    const char* comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!comma)
        comma = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    CMeasureFormat format;
    const std::string value = format.FormatValue(0.0123, "A").str();
    const std::string time = CMeasureFormat::FormatTime(1500000, 1000).str();
    // Restored before the skip and the checks, so later tests in this process don't inherit the
    // comma.
    std::setlocale(LC_NUMERIC, kept.c_str());
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma here";
    EXPECT_EQ(value, "12.300 mA");
    EXPECT_EQ(time, "1.500ms");
}

TEST(MeasureFormat, InrushChargesAreJudgedAgainstTheLimits)
{
    struct SCase
    {
        int limitSet;
        double charge;
        BOOL complies;
        const char* text;
    };
    // The number in the text is not the charge passed in: 1.0e-4 and 3.0e-4 both report 42.680000,
    // which is 4.268e-5 in millionths. Set 0 shows four outcomes as the charge grows: silent pass,
    // pass with a caution, failure with the waiver words, failure without them.
    const SCase cases[] = {
        {0, 4.268e-5, TRUE, ""},
        {0, 5.0e-5, TRUE, "Compliance depends on supply voltage and probe accuracy"},
        {0, 1.0e-4, FALSE, "Absolute measured maximum is 42.680000 guC.Waver Granted"},
        {0, 3.0e-4, FALSE, "Absolute measured maximum is 42.680000 guC."},
        {1, 2.0e-4, FALSE, "Absolute measured maximum is 42.680000 guC.Waver Granted"},
        {2, 0.0, TRUE, ""},
        {3, 5.0e-5, FALSE, "Absolute measured maximum is 0.000000 guC.Waver Granted"},
        {4, 6.0e-5, FALSE, "Absolute measured maximum is 0.000000 guC."},
        {9, 4.0e-5, TRUE, ""},
    };
    for (const SCase& c : cases) {
        // Starts non-empty so that the rows expecting no text prove the call clears it.
        CString text = "old";
        EXPECT_EQ(CMeasureFormat::GetInrushCompliance(c.limitSet, c.charge, text), c.complies) << c.charge;
        EXPECT_EQ(text.str(), c.text) << c.limitSet << "/" << c.charge;
    }
}

TEST(MeasureFormat, DocumentNamesAndExtensions)
{
    EXPECT_EQ(CMeasureFormat::RemoveExtension("a.b.c").str(), "a.b");
    EXPECT_EQ(CMeasureFormat::GetExtension("a.b.c").str(), "c");
    EXPECT_EQ(CMeasureFormat::RemoveExtension("abc").str(), "abc");
    EXPECT_EQ(CMeasureFormat::GetExtension("abc").str(), "");

    // GetDocumentName depends on the disk: an existing file gives its name without folder or last
    // extension, a missing one gives an empty string. The folder object must outlive both calls.
    testsupport::TempFolder folder;
    const std::string path = folder.Write("Inrush.run.irc", "x");
    EXPECT_EQ(CMeasureFormat::GetDocumentName(path.c_str()).str(), "Inrush.run");
    EXPECT_EQ(CMeasureFormat::GetDocumentName(folder.Path("missing.irc").c_str()).str(), "");
}

} // namespace
