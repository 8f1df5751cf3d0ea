// The trigger and capture object of a capture project, called as the bus
// calls it: the kinds by their list index both ways, the bit and hex
// patterns, the trigger's data packet by pattern or by data block, and the
// timing patterns. A refusal leaves the project as it was.
#include "app/automation/AutomationCodes.h"
#include "app/automation/CaptureAndTrigger.h"
#include "app/model/DataBlock.h"
#include "app/projects/capture/AnalCapSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace automation;

// The object works directly on m_project, which is declared first so that it exists when m_object
// is built on it. Tests can therefore set or read any stored field without going through the
// object.
class CaptureTriggerObject : public testing::Test
{
protected:
    CAnalCapSettings m_project;
    CCaptureAndTrigger m_object{m_project};
};

TEST_F(CaptureTriggerObject, TriggerKindsAreStoredAsTheirCodesAndReadBackByIndex)
{
    // The project's code of each index, in the project window's order.
    const int codes[] = {22, 0, 23, 1, 2, 3, 24, 25, 26, 27, 4, 6, 7, 8, 11, 12,
                         13, 14, 15, 16, 17, 18, 19, 20, 21, 28, 29, 30, 34, 32, 33};
    // The index runs over all 31 entries: index 1 stores code 0, and index 28 stores 34, out of
    // numeric order. The mapping is a lookup, not an offset.
    for (short index = 0; index < 31; ++index) {
        SCOPED_TRACE(index);
        ASSERT_EQ(m_object.SetTriggerType(index), StatusOk);
        EXPECT_EQ(m_project.m_nTriggerType, codes[index]);
        EXPECT_EQ(m_object.GetTriggerType(), index);
    }
    for (short refused : {31, -1}) {
        EXPECT_EQ(m_object.SetTriggerType(refused), StatusBadArgument);
        // 33 is the code of index 30, the last one accepted, so a refusal has not touched it.
        EXPECT_EQ(m_project.m_nTriggerType, 33);
    }
    // The data-pattern trigger of the window is in no row.
    m_project.m_nTriggerType = 31;
    // A code without a row reads as index 0, the same answer that code 22 gives.
    EXPECT_EQ(m_object.GetTriggerType(), 0);
}

TEST_F(CaptureTriggerObject, CapturesTakeTheirKindsAndPatternsTogetherOrNotAtAll)
{
    const int codes[] = {0, 1, 18, 19, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    // Starts at 1 because capture 1 refuses kind 0, as the table below shows. Kind 2 stores code
    // 18 and kind 4 stores code 2, so index and code differ here too.
    for (short kind = 1; kind < 18; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(m_object.SetDataCapture(1, kind, "1X0X0X1", "0x1X"), StatusOk);
        // Captures are numbered from 1 but stored from 0, so capture 1 is element 0.
        EXPECT_EQ(m_project.m_nDataCaptureType[0], codes[kind]);
        // Starts at a value that is no kind, so a getter that leaves it unset fails the
        // comparison.
        short read = -1;
        std::string address, endpoint;
        m_object.GetDataCapture(1, read, address, endpoint);
        EXPECT_EQ(read, kind);
        EXPECT_EQ(address, "1X0X0X1");
        EXPECT_EQ(endpoint, "0x1X");
    }

    struct Case
    {
        int capture;
        short kind;
        const char* address;
        const char* endpoint;
        long result;
    };
    // Rows share one project, so their order matters: the accepted ones at the end set the state
    // checked after the loop. An address has seven positions and an endpoint four, each 0, 1 or X;
    // the refused rows miss by one position, one character or one kind.
    const Case cases[] = {
        {1, 0, "XXXXXXX", "XXXX", StatusBadArgument},   // capture 1 always captures
        {2, 7, "XXXXXXX", "XXXX", StatusBadArgument},   // ping
        {3, 14, "XXXXXXX", "XXXX", StatusBadArgument},  // split
        {2, 18, "XXXXXXX", "XXXX", StatusBadArgument},
        {2, 5, "XXXXXX", "XXXX", StatusBadArgument},
        {2, 5, "XXXXXX2", "XXXX", StatusBadArgument},
        {2, 5, "XXXXXXX", "XXXXX", StatusBadArgument},
        {2, 5, "0000001", "0001", StatusOk},
        {3, 15, "XXXXXXX", "XXXX", StatusOk},  // a preamble kind
        {2, 0, "XXXXXXX", "XXXX", StatusOk},   // capture 2 off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capture) + " " + std::to_string(c.kind) + " " + c.address);
        // Whole arrays are copied, so a refused call is caught even if it changes another capture.
        // In the row with the five-position endpoint the kind and address are good, so everything
        // must be checked before anything is stored.
        const auto before = m_project.m_nDataCaptureType;
        const auto addresses = m_project.m_strAddress;
        EXPECT_EQ(m_object.SetDataCapture(c.capture, c.kind, c.address, c.endpoint), c.result);
        if (c.result != StatusOk) {
            EXPECT_EQ(m_project.m_nDataCaptureType, before);
            EXPECT_EQ(m_project.m_strAddress, addresses);
        }
    }
    // Capture 2 was set to kind 5 and then to kind 0, and the later call wins.
    EXPECT_EQ(m_project.m_nDataCaptureType[1], 0);
    EXPECT_EQ(m_project.m_strAddress[2], "XXXXXXX");
    EXPECT_EQ(m_project.m_nDataCaptureType[2], 15);
    // The translation reads a later capture only while it is on.
    EXPECT_EQ(m_project.m_bDataCaptureOn[1], 0u);
    EXPECT_EQ(m_project.m_bDataCaptureOn[2], 1u);
    // A code in no row reads back as "None".
    m_project.m_nDataCaptureType[2] = 99;
    short read = -1;
    std::string address, endpoint;
    m_object.GetDataCapture(3, read, address, endpoint);
    EXPECT_EQ(read, 0);
}

TEST_F(CaptureTriggerObject, TriggerAddressAndEndpointAreBitPatternsKeptAsWritten)
{
    struct Case
    {
        const char* address;
        const char* endpoint;
        long result;
    };
    // The one valid row comes first, so the values read at the end show that four refusals changed
    // nothing. Each row is good or bad in both patterns, because both setters are held to the same
    // result.
    const Case cases[] = {
        {"10X1x0X", "1x0X", StatusOk},
        {"101010", "101", StatusBadArgument},
        {"1010102", "1012", StatusBadArgument},
        {"10101010", "10101", StatusBadArgument},
        {"", "", StatusBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(m_object.SetTiggerDeviceAddress(c.address), c.result);
        EXPECT_EQ(m_object.SetTriggerEndPoint(c.endpoint), c.result);
    }
    // The lower-case x comes back as it was given; these patterns are not normalised.
    EXPECT_EQ(m_object.GetTriggerDeviceAddress(), "10X1x0X");
    EXPECT_EQ(m_object.GetTriggerEndPoint(), "1x0X");
}

TEST_F(CaptureTriggerObject, AHexDataPatternIsStoredAsBitsAndReadBackAsHex)
{
    struct Case
    {
        short kind;
        const char* data;
        int pid;
        const char* bits;
        const char* readBack;
    };
    // Each hex digit becomes four bits and an x becomes four X: "x5" is stored as XXXX0101 and
    // read back as "X5", in upper case. An empty pattern is accepted here, unlike an empty
    // address.
    const Case cases[] = {
        {2, "A5", 11, "10100101", "A5"},
        {1, "x5", 3, "XXXX0101", "X5"},
        {3, "0f", 7, "00001111", "0F"},
        {4, "", 15, "", ""},
        {0, "12", 16, "00010010", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ASSERT_EQ(m_object.SetTriggerDataPacket(c.kind, c.data, FALSE), StatusOk);
        EXPECT_EQ(m_project.m_nTriggerDataPid, c.pid);
        // -1 means no data block is referenced, and the getter then reports the pattern.
        EXPECT_EQ(m_project.m_nTriggerDataBlock, -1);
        EXPECT_EQ(m_project.m_strTriggerDataPattern, c.bits);
        short kind = -1;
        std::string data;
        BOOL useDataBlock = TRUE;
        m_object.GetTriggerDataPacket(kind, data, useDataBlock);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(data, c.readBack);
        EXPECT_FALSE(useDataBlock);
    }
    EXPECT_EQ(m_object.SetTriggerDataPacket(5, "A5", FALSE), StatusBadArgument);
    EXPECT_EQ(m_object.SetTriggerDataPacket(-1, "A5", FALSE), StatusBadArgument);
    // The kind is valid and only the data is bad. Kind 2 would have stored 11, so the 16 left by
    // the last row shows that the data is checked before the kind is stored.
    EXPECT_EQ(m_object.SetTriggerDataPacket(2, "A G", FALSE), StatusBadArgument);
    EXPECT_EQ(m_project.m_nTriggerDataPid, 16);
    EXPECT_EQ(m_project.m_strTriggerDataPattern, "00010010");
}

TEST_F(CaptureTriggerObject, ADataBlockIsFoundByNameInAnyCaseWithOrWithoutBrackets)
{
    // Empties the list so that "Setup" becomes block 0.
    m_project.m_dataBlocks.RemoveAll();
    m_project.m_dataBlocks.GetAt(m_project.m_dataBlocks.AddNew())->SetName("Setup");
    const int numbered = m_project.m_dataBlocks.AddNew();
    const std::string numberedName = m_project.m_dataBlocks.GetBlockName(numbered).c_str();
    // The cases below depend on a generated name that itself ends in a bracket; without one they
    // would not test which brackets are removed.
    ASSERT_EQ(numberedName.back(), ']');
    m_project.m_strTriggerDataPattern = "1111";

    struct Case
    {
        std::string name;
        int block;
    };
    // Only a pair that encloses the whole name may be dropped. Stripping a lone closing bracket
    // would stop the generated name from matching.
    const Case cases[] = {
        {"setup", 0},
        {"[SETUP]", 0},
        {numberedName, numbered},  // the list's own name, its bracket kept
        {"[" + numberedName + "]", numbered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each row, since two rows in a row expect the same block and a stale value
        // would hide a call that stores nothing.
        m_project.m_nTriggerDataBlock = -1;
        ASSERT_EQ(m_object.SetTriggerDataPacket(1, c.name, TRUE), StatusOk);
        EXPECT_EQ(m_project.m_nTriggerDataBlock, c.block);
        short kind = -1;
        std::string data;
        BOOL useDataBlock = FALSE;
        m_object.GetTriggerDataPacket(kind, data, useDataBlock);
        EXPECT_EQ(kind, 1);
        // The name comes from the list, not from the caller, so "[SETUP]" reads back as "Setup".
        EXPECT_EQ(data, m_project.m_dataBlocks.GetBlockName(c.block).c_str());
        EXPECT_TRUE(useDataBlock);
    }
    // The block stands for the pattern, which stays.
    EXPECT_EQ(m_project.m_strTriggerDataPattern, "1111");
    // Kind 2 would have stored 11; the 3 of kind 1 stays, so the block must be found before the
    // kind is written.
    EXPECT_EQ(m_object.SetTriggerDataPacket(2, "Other", TRUE), StatusBadArgument);
    EXPECT_EQ(m_object.SetTriggerDataPacket(2, "", TRUE), StatusBadArgument);
    EXPECT_EQ(m_project.m_nTriggerDataBlock, numbered);
    EXPECT_EQ(m_project.m_nTriggerDataPid, 3);
    // A reference beyond the list names no block.
    m_project.m_nTriggerDataBlock = 7;
    short kind = -1;
    std::string data = "left";
    BOOL useDataBlock = FALSE;
    m_object.GetTriggerDataPacket(kind, data, useDataBlock);
    EXPECT_TRUE(useDataBlock);
    EXPECT_EQ(data, "");
}

TEST_F(CaptureTriggerObject, TimingPatternsHaveEightPositionsAtFullSpeedAndFourAtHighSpeed)
{
    struct Case
    {
        short index;
        const char* pattern;
        long result;
    };
    // Indexes 0 to 2 take eight positions and 3 to 4 take four. The valid rows for 0, 2 and 3 come
    // before the refused ones, so the stored patterns checked below also prove that a refusal
    // keeps the old one.
    const Case cases[] = {
        {0, "1X0X1X0X", StatusOk},  {1, "0000000x", StatusOk}, {2, "11111111", StatusOk},
        {3, "1X0x", StatusOk},      {4, "0101", StatusOk},     {3, "1X0X1X0X", StatusBadArgument},
        {0, "1X0X", StatusBadArgument}, {2, "1111111Z", StatusBadArgument}, {5, "0101", StatusBadArgument},
        {-1, "0101", StatusBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + c.pattern);
        EXPECT_EQ(m_object.SetTimingPattern(c.index, c.pattern), c.result);
    }
    EXPECT_EQ(m_project.m_timingPatterns[0], "1X0X1X0X");
    EXPECT_EQ(m_project.m_timingPatterns[2], "11111111");
    // The high-speed patterns have their own array, so index 3 lands in element 0 and index 4 in
    // element 1.
    EXPECT_EQ(m_project.m_highSpeedTimingPatterns[0], "1X0x");
    EXPECT_EQ(m_project.m_highSpeedTimingPatterns[1], "0101");
    EXPECT_EQ(m_object.GetTimingPattern(1), "0000000x");
    EXPECT_EQ(m_object.GetTimingPattern(4), "0101");
    // Reading has no status to return, so an index outside 0 to 4 gives an empty pattern.
    EXPECT_EQ(m_object.GetTimingPattern(5), "");
    EXPECT_EQ(m_object.GetTimingPattern(-1), "");
}

} // namespace
