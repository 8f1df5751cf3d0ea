// The settings child of a root capture project: speed values both ways,
// the ranges of the loop counter, external trigger and clock rate, the
// second port's store list, and the data-block file, which only a file
// that loads replaces.
#include "AutomationBoard.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/CaptureProject.h"
#include "app/automation/CaptureSetting.h"
#include "support/ArchiveBytes.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

namespace {

using namespace automation;
using automationtest::CAutomationBoard;

// Members are built in declaration order, and the later ones need the earlier: m_root takes the
// board's host, and m_setting is a reference into m_root. Reordering them would hand a constructor
// something that is not built yet.
class CaptureSettingObject : public testing::Test
{
protected:
    // Gives the settings that m_setting writes to, so a test can compare the stored code with what
    // the getter reports.
    CAnalCapSettings& Project() { return m_root.GetProject(); }

    testsupport::CModelHost m_model;
    CAutomationBoard m_board;
    CUsbEasyDataCapturePrj m_root{m_board.host};
    CSetting& m_setting = m_root.GetSetting();
};

// A data-blocks file of one block of eight '1' bits.
std::string CaptureSettingBlockFile(const char* name)
{
    using namespace testsupport;
    // Copies the text without its terminator and pads with zeros to the fixed width, so "USB"
    // becomes 3 letters and 61 zero bytes. A text longer than the width would be cut.
    auto field = [](const char* text, size_t size) {
        Bytes b(text, text + std::string(text).size());
        b.resize(size, 0);
        return b;
    };
    Bytes bytes;
    // The parts are appended in the order listed, which is the file's layout. The last number, 8,
    // matches the eight '1' bytes that close the file, one byte for each bit.
    for (const Bytes& part : {field("USB", 64), field("Data Blocks", 64), field("3", 16), Bytes(64, 0), Le32(1),
                              Le32(1), Le32(1), Le32(8), ShortString(name), Bytes(8, '1')})
        bytes.insert(bytes.end(), part.begin(), part.end());
    // The range constructor keeps the zero bytes; building from a C string would stop at the first
    // one, right after "USB".
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(CaptureSettingObject, SpeedValuesMapToTheProjectsCodesBothWays)
{
    struct Case
    {
        short value;
        BYTE code;
    };
    // Value 2 is stored as code 3, while 0 and 1 are stored unchanged. Value 1 comes last so that
    // the refusals below have a known code to leave in place.
    for (const Case c : {Case{2, 3}, Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(m_setting.SetAnalyzerSpeed(c.value), StatusOk);
        EXPECT_EQ(Project().GetAnalyzerSpeed(), c.code);
        EXPECT_EQ(m_setting.GetAnalyzerSpeed(), c.value);
    }
    EXPECT_EQ(m_setting.SetAnalyzerSpeed(3), StatusBadArgument);
    EXPECT_EQ(m_setting.SetAnalyzerSpeed(-1), StatusBadArgument);
    EXPECT_EQ(Project().GetAnalyzerSpeed(), 1);
    // The low-speed code, which a project file may hold, reads as full/low.
    Project().SetAnalyzerSpeed(2);
    EXPECT_EQ(m_setting.GetAnalyzerSpeed(), 1);
}

TEST_F(CaptureSettingObject, RangedSettingsRefuseWhatLiesOutsideAndKeepTheirValue)
{
    // Pointers to members let one loop drive three pairs of setter and getter that share a
    // signature.
    struct Case
    {
        const char* name;
        long (CSetting::*set)(short);
        short (CSetting::*get)() const;
        std::vector<short> accepted;
        std::vector<short> refused;
    };
    // The loop counter takes 0 and 2 but not 1, and 255 but not 256. The last accepted value of
    // each row is the one its refusals must leave.
    const Case cases[] = {
        {"loop counter", &CSetting::SetExerciserLoopCounter, &CSetting::GetExerciserLoopCounter, {2, 255, 0},
         {1, 256, -1}},
        {"external trigger", &CSetting::SetExternalTriggerType, &CSetting::GetExternalTriggerType, {0, 4, 3},
         {5, -1}},
        {"clock rate", &CSetting::SetNonStdClockRateType, &CSetting::GetNonStdClockRateType, {4, 0, 2}, {5, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (short v : c.accepted) {
            EXPECT_EQ((m_setting.*c.set)(v), StatusOk) << v;
            EXPECT_EQ((m_setting.*c.get)(), v);
        }
        for (short v : c.refused) {
            EXPECT_EQ((m_setting.*c.set)(v), StatusBadArgument) << v;
            // The refused calls run after all the accepted ones, so the getter must still give the
            // last of those: 0, 3 and 2 for the three rows.
            EXPECT_EQ((m_setting.*c.get)(), c.accepted.back());
        }
    }
    // The same final values, now read from the project's own fields rather than through the
    // getters.
    EXPECT_EQ(Project().m_dwLoopCounter, 0u);
    EXPECT_EQ(Project().m_externalTriggerModes[0], 3u);
    EXPECT_EQ(Project().m_nClockChoice, 2);
}

TEST_F(CaptureSettingObject, TheSecondPortStoresTheEventOfItsListEntry)
{
    const BYTE codes[] = {130, 131, 132, 66, 68, 70, 75, 76, 79};
    // The value is an index into the codes, so 0 stores 130 and 8 stores 79.
    for (short value = 0; value < 9; ++value) {
        SCOPED_TRACE(value);
        ASSERT_EQ(m_setting.SetSecondPortStore(value), StatusOk);
        EXPECT_EQ(Project().m_secondPortCondition.GetCode(0), codes[value]);
        // The count stays 1 through nine calls, so each call replaces the previous code instead of
        // adding to it.
        EXPECT_EQ(Project().m_secondPortCondition.GetCodeCount(), 1);
        EXPECT_EQ(m_setting.GetSecondPortStore(), value);
    }
    EXPECT_EQ(m_setting.SetSecondPortStore(9), StatusBadArgument);
    EXPECT_EQ(m_setting.SetSecondPortStore(-1), StatusBadArgument);
    EXPECT_EQ(Project().m_secondPortCondition.GetCode(0), 79);
    // A mnemonic, which the settings page of other projects may store, is in
    // no row.
    ASSERT_TRUE(Project().m_secondPortCondition.SetMnemonic(3));
    // The fallback equals the index of entry 0, so a result of 0 does not prove that code 130 is
    // stored.
    EXPECT_EQ(m_setting.GetSecondPortStore(), 0);
}

TEST_F(CaptureSettingObject, FlagsAreTheProjectsFlags)
{
    m_setting.EnableNonStdClock(TRUE);
    m_setting.EnableSecondPort(TRUE);
    m_setting.EnableHighSpeedTestMode(TRUE);
    EXPECT_EQ(Project().m_bExternalClock, 1u);
    EXPECT_EQ(Project().m_bSecondPort, 1u);
    EXPECT_EQ(Project().m_bHighSpeedTestMode, 1u);
    EXPECT_TRUE(m_setting.IsNonStdClockEnabled());
    EXPECT_TRUE(m_setting.IsSecondPortEnabled());
    EXPECT_TRUE(m_setting.IsHighSpeedTestModeEnabled());
    m_setting.EnableSecondPort(FALSE);
    EXPECT_FALSE(m_setting.IsSecondPortEnabled());
}

TEST_F(CaptureSettingObject, OnlyADataBlockFileThatLoadsBecomesTheProjectsFile)
{
    const testsupport::TempFolder& temp = m_board.Temp();
    const std::string first = temp.Write("first.dat", CaptureSettingBlockFile("First"));
    ASSERT_EQ(m_setting.SetDataBlockFilePath(first), StatusOk);
    EXPECT_EQ(m_setting.GetDataBlockFilePath(), first);
    ASSERT_EQ(Project().m_dataBlocks.GetSize(), 1);
    EXPECT_EQ(Project().m_dataBlocks.GetBlockName(0), "First");

    // The path exists and has the accepted extension, so only the content can fail, which gives a
    // different status from a path that is refused outright.
    EXPECT_EQ(m_setting.SetDataBlockFilePath(temp.Write("broken.dat", "not a data-blocks file")),
              StatusFileReadFailed);
    EXPECT_EQ(m_setting.SetDataBlockFilePath(temp.Path("absent.dat")), StatusBadArgument);
    // The content is a valid block file, which leaves the extension as the reason for the refusal.
    EXPECT_EQ(m_setting.SetDataBlockFilePath(temp.Write("blocks.txt", CaptureSettingBlockFile("Text"))),
              StatusBadArgument);
    // Path and blocks must both survive the three failures, so a load may not clear the list
    // before the new file has been read.
    EXPECT_EQ(m_setting.GetDataBlockFilePath(), first);
    EXPECT_EQ(Project().m_dataBlocks.GetBlockName(0), "First");
}

} // namespace
