// The easy performance projects' ready-made measurements as shipped in
// "SystemData/Easy Performance": the generator writes them byte for byte,
// every measurement an easy project offers finds its file at every speed,
// the file opens as an advanced performance project whose expressions
// pass the run-time check (so the easy run's report has rows, named by the
// measurement's series), its patterns match the PIDs their names say, and
// its formulas give the values worked out by hand.
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPASettings.h"
#include "app/projects/capture/EasyCaptureMnemonics.h"
#include "platform/MessageBox.h"
#include "support/EasyPerformancePresets.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path ShippedPresetFolder()
{
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    return resources ? fs::path(resources) / "SystemData" / "Easy Performance" : fs::path();
}

std::string PresetBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The shipped presets, copied (tests never open the source tree's files in
// place) and opened once.
class EasyPerfPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ShippedPresetFolder().empty());
        ASSERT_TRUE(fs::is_directory(ShippedPresetFolder()));
        for (const fs::directory_entry& entry : fs::directory_iterator(ShippedPresetFolder()))
            fs::copy_file(entry.path(), fs::path(copy.Root()) / entry.path().filename());
    }
    // The preset opened, or null (with a failure) when it does not open.
    CAnalAdvPADoc* Open(const std::string& name)
    {
        auto& doc = opened[name];
        if (!doc) {
            doc = std::make_unique<CAnalAdvPADoc>();
            if (!doc->OnOpenDocument((fs::path(copy.Root()) / name).string().c_str())) {
                ADD_FAILURE() << name << " does not open";
                doc.reset();
                return nullptr;
            }
        }
        return doc.get();
    }

    platform::ScriptedMessageBoxes boxes;
    testsupport::TempFolder copy;
    std::map<std::string, std::unique_ptr<CAnalAdvPADoc>> opened;
};

TEST_F(EasyPerfPresets, TheGeneratorWritesTheShippedFilesAndNoOthers)
{
    testsupport::TempFolder made;
    std::string failed;
    ASSERT_TRUE(capture_test::WriteEasyPerformancePresets(made.Root(), &failed)) << failed;
    std::set<std::string> names;
    for (const std::string& name : capture_test::EasyPerformancePresetNames()) {
        SCOPED_TRACE(name);
        names.insert(name);
        const std::string shipped = PresetBytes(ShippedPresetFolder() / name);
        ASSERT_FALSE(shipped.empty());
        EXPECT_TRUE(shipped == PresetBytes(fs::path(made.Root()) / name))
            << "run resources/examples/regenerate-simulation.sh";
    }
    EXPECT_EQ(names.size(), 28u);
    for (const fs::directory_entry& entry : fs::directory_iterator(ShippedPresetFolder()))
        EXPECT_EQ(names.count(entry.path().filename().string()), 1u) << entry.path();
    EXPECT_EQ(boxes.Count(), 0u);
}

// Every offered measurement at high, full, low and the automatic speed:
// the preset the easy run reads opens, its expressions are enabled, pass
// the run-time check and are reported, and each is named and measured as
// the series it fills ("Bus Utilization_(%)"). A preset of one speed says
// so; the automatic speed takes the high-speed one.
TEST_F(EasyPerfPresets, EveryOfferedMeasurementHasItsPresetAtEverySpeed)
{
    int checked = 0;
    for (int category = 0; category < CAnalPASettings::kCategories; ++category) {
        for (const CAnalPASettings::SMeasurement& m : CAnalPASettings::GetMeasurements(category)) {
            for (int speed : {0, 1, 2, 3}) {
                CAnalPASettings easy;
                easy.m_nCategory = static_cast<BYTE>(category);
                easy.m_selectedItems = {m.item};
                easy.SetAnalyzerSpeed(static_cast<BYTE>(speed));
                const std::string name = easy.GetPresetFileName().str();
                SCOPED_TRACE(std::string(m.name) + " at speed " + std::to_string(speed) + ": " + name);
                ASSERT_FALSE(name.empty());
                CAnalAdvPADoc* doc = Open(name);
                ASSERT_NE(doc, nullptr);
                CAnalAdvPASettings& preset = doc->GetSettings();
                CString series[2];
                easy.GetSeriesNames(series[0], series[1]);
                const CPAExpressionList& list = preset.m_expressions;
                const int count = list.GetExpressionCount();
                ASSERT_GE(count, 1);
                ASSERT_LE(count, series[1].IsEmpty() ? 1 : 2);
                EXPECT_EQ(preset.GetActiveExpressionCount(), count);
                EXPECT_TRUE(preset.IsExprReportOn());
                for (int i = 0; i < count; ++i) {
                    EXPECT_NE(list.IsExpressionEnabled(i), 0u);
                    EXPECT_GT(list.CheckExpression(list.GetExpressionText(i)), 0) << list.GetExpressionText(i).str();
                    EXPECT_EQ((list.GetExpressionName(i) + "_(" + list.GetExpressionUnit(i) + ")").str(),
                              series[i].str());
                }
                const bool ofOneSpeed = name.find("HS.app") != std::string::npos ||
                                        name.find("FS.app") != std::string::npos ||
                                        name.find("LS.app") != std::string::npos;
                if (ofOneSpeed && speed < 3) {
                    EXPECT_EQ(preset.GetAnalyzerSpeed() == 0, speed == 0);
                }
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, (7 + 4 + 5 + 2) * 4);
    EXPECT_EQ(boxes.Count(), 0u);
}

// Each pattern matches exactly the PIDs its name says. PID 12 is the
// preamble at full and low speed and the ERR handshake at high speed: its
// pattern's name follows the preset's speed.
TEST_F(EasyPerfPresets, EachPatternMatchesThePidsItsNameSays)
{
    using namespace easycapture;
    const std::map<std::string, std::set<int>> pidsOf = {
        {"SETUP", {pidSetup}},
        {"IN", {pidIn}},
        {"OUT", {pidOut}},
        {"PING", {pidPing}},
        {"ACK", {pidAck}},
        {"NAK", {pidNak}},
        {"STALL", {pidStall}},
        {"NYET", {pidNyet}},
        {"PRE", {pidPre}},
        {"ERR", {pidPre}},
        {"Handshake", {pidAck, pidNak, pidStall, pidNyet}},
        {"Data", {pidData0, pidData1, pidData2, pidMData}},
        {"Packet", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const std::string& name : capture_test::EasyPerformancePresetNames()) {
        SCOPED_TRACE(name);
        CAnalAdvPADoc* doc = Open(name);
        ASSERT_NE(doc, nullptr);
        const CMnemonicSet& patterns = doc->GetSettings().m_capturePatterns;
        const bool fullOrLow = name.find("FS.app") != std::string::npos || name.find("LS.app") != std::string::npos;
        std::set<std::string> names;
        for (int slot = 0; slot < 8; ++slot) {
            const std::string pattern = patterns.GetName(slot).str();
            SCOPED_TRACE(pattern);
            names.insert(pattern);
            const auto expected = pidsOf.find(pattern);
            ASSERT_NE(expected, pidsOf.end());
            BYTE table[16];
            MatchingPids(PidPattern(*patterns.GetPattern(slot)), table);
            std::set<int> matched;
            for (int pid = 0; pid < 16; ++pid)
                if (table[pid])
                    matched.insert(pid);
            EXPECT_EQ(matched, expected->second);
            if (pattern == "PRE" || pattern == "ERR") {
                EXPECT_EQ(pattern == "PRE", fullOrLow);
            }
        }
        EXPECT_EQ(names.size(), 8u) << "every pattern has a name of its own";
    }
}

// The words of an expression's text that name variables.
std::set<std::string> PresetVariablesIn(const std::string& text)
{
    std::set<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
            continue;
        }
        if (!word.empty() && !std::isdigit(static_cast<unsigned char>(word[0])))
            words.insert(word);
        word.clear();
    }
    return words;
}

// An expression reads only counters and timers the board is told to run
// (and the interval); the others stay off.
TEST_F(EasyPerfPresets, ExpressionsReadOnlyTheCountersAndTimersThatRun)
{
    for (const std::string& name : capture_test::EasyPerformancePresetNames()) {
        SCOPED_TRACE(name);
        CAnalAdvPADoc* doc = Open(name);
        ASSERT_NE(doc, nullptr);
        const CAnalAdvPASettings& s = doc->GetSettings();
        std::set<std::string> used;
        for (int i = 0; i < s.m_expressions.GetExpressionCount(); ++i)
            for (const std::string& word : PresetVariablesIn(s.m_expressions.GetExpressionText(i).str()))
                used.insert(word);
        std::set<std::string> running{"TimeInterval"};
        for (int slot = 0; slot < 8; ++slot) {
            const DWORD on = slot < 4 ? s.m_counterEnables[static_cast<size_t>(slot)]
                                      : s.m_timerEnables[static_cast<size_t>(slot - 4)];
            if (on)
                running.insert(s.m_expressions.GetVariableName(slot).str());
        }
        for (const std::string& word : used)
            EXPECT_EQ(running.count(word), 1u) << word << " is not a running counter or timer";
        EXPECT_EQ(running.size(), used.size() + (used.count("TimeInterval") ? 0 : 1))
            << "a counter or timer runs that no expression reads";
    }
}

// The formulas on counts and times worked out by hand (times in
// microseconds): a chain of '*' and '/' evaluates from the left, and each
// file's text must give the plain reading.
TEST_F(EasyPerfPresets, FormulasGiveTheValuesWorkedOutByHand)
{
    struct Case
    {
        const char* file;
        std::array<double, 4> counts;
        std::array<double, 4> times;
        DWORD interval;
        std::vector<double> values;
        bool dividedByZero = false;
    } cases[] = {
        // 250 us idle of 1000: 75 % busy.
        {"GP_BusUtilization.app", {}, {250}, 1000, {75}},
        {"GP_IdleTime.app", {}, {1234}, 1000, {1234}},
        {"GP_EventsTime.app", {}, {3000}, 1000000, {3000}},
        {"GP_AllPackets.app", {}, {420}, 1000, {420}},
        // 2 data packets in 100 us at 12 bits/us: 1200 bits less 2 x 35,
        // 1130 bits, 70.625 bytes each.
        {"GP_AverageDataPayloadFS.app", {2}, {100}, 1000, {70.625}},
        // 4 in 10 us at 480 bits/us: 4800 less 4 x 64, 4544 bits; 142 bytes.
        {"GP_AverageDataPayloadHS.app", {4}, {10}, 1000, {142}},
        // 1 in 100 us at 1.5 bits/us: 150 less 35, 115 bits; 14.375 bytes.
        {"GP_AverageDataPayloadLS.app", {1}, {100}, 1000, {14.375}},
        // No data packet: 0, and the division says so.
        {"GP_AverageDataPayloadFS.app", {0}, {0}, 1000, {0}, true},
        // The same payload bits per interval: 1130 / 8 bytes in 1000 us.
        {"GP_DataRateFS.app", {2}, {100}, 1000, {0.14125}},
        {"GP_DataRateHS.app", {4}, {10}, 100, {5.68}},
        {"GP_DataRateLS.app", {1}, {100}, 1000, {0.014375}},
        // 3 errant packets of 60.
        {"GP_ErrorRatio.app", {3, 60}, {}, 1000, {5}},
        // 500 us of setups, 120 of them before or at a preamble.
        {"BU_SetupFS.app", {}, {500, 120}, 1000, {500, 380}},
        {"BU_SetupHS.app", {}, {77}, 1000, {77}},
        {"BU_Ping.app", {}, {12}, 1000, {12}},
        {"BU_InFS.app", {}, {640}, 1000, {640}},
        {"BU_OutHS.app", {}, {31}, 1000, {31}},
        // 45 ACKs of 60 handshakes.
        {"TT_AckHS.app", {45, 60}, {}, 1000, {75}},
        {"TT_StallFS.app", {6, 60}, {}, 1000, {10}},
        {"TT_Err.app", {0, 60}, {}, 1000, {0}},
        // 30 acknowledged OUT or SETUP stages and 10 IN data packets of 50
        // transactions.
        {"EF_Device.app", {30, 10, 50}, {}, 1000, {80}},
        {"EF_Transfer.app", {40, 50}, {}, 1000, {80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CAnalAdvPADoc* doc = Open(c.file);
        ASSERT_NE(doc, nullptr);
        CAnalAdvPASettings& s = doc->GetSettings();
        s.m_dwTimeInterval = c.interval;
        std::vector<double> values;
        std::vector<CString> units, errors;
        s.EvaluateExpressions(c.counts, c.times, values, units, errors);
        ASSERT_EQ(values.size(), c.values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_NEAR(values[i], c.values[i], 1e-9) << i;
            EXPECT_EQ(errors[i].str(), c.dividedByZero ? "Divided by zero." : "") << i;
        }
    }
}

} // namespace
