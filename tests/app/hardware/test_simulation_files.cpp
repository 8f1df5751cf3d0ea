// The simulation files the installation ships: the generator writes them
// byte for byte as shipped, and the readers without a board take them.
#include "app/analysis/TADocument.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/shell/USBSetting.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "support/CaptureBuilder.h"
#include "support/CaptureSessions.h"
#include "support/MeasurementProjects.h"
#include "support/ScanSimulationFiles.h"
#include "support/SimulationFiles.h"
#include "support/TimingSimulationFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compares the simulation files, scan project and measurement projects in the resources folder
// with what the generators write now, then opens them with the application's own readers.
// OSTRELVA_RESOURCES names that folder; without it the path is empty and the tests stop at their
// first assertion. Generated files go to temporary folders, and CUSBSetting::Start is given a
// temporary user folder to copy into. Several tests also hold scripted message boxes and require
// that none was raised.
std::string Shipped()
{
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    return resources ? (fs::path(resources) / "SystemData" / "Simulation").string() : std::string();
}

// A file that cannot be opened gives an empty string. Callers therefore check that the shipped
// bytes are not empty before comparing, or two absent files would count as equal.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SimulationFiles, TheGeneratorWritesTheShippedFiles)
{
    ASSERT_FALSE(Shipped().empty());
    platform::ScriptedMessageBoxes boxes;
    testsupport::TempFolder dir;
    std::string failed;
    ASSERT_TRUE(capture_test::WriteSimulationFiles(dir.Root(), &failed)) << failed;
    for (const std::string& name : capture_test::SimulationFileNames()) {
        SCOPED_TRACE(name);
        const std::string shipped = ReadAll(fs::path(Shipped()) / name);
        ASSERT_FALSE(shipped.empty());
        // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message; the
        // hint below takes their place.
        EXPECT_TRUE(shipped == ReadAll(fs::path(dir.Root()) / name))
            << "run resources/examples/regenerate-simulation.sh";
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

// The device searches' scan project: generated as shipped, copied by
// start-up, and a project of a search's runs (no trigger, the whole pass
// recorded).
TEST(SimulationFiles, TheScanProjectIsShippedAndCopiedAtStartUp)
{
    ASSERT_FALSE(Shipped().empty());
    platform::ScriptedMessageBoxes boxes;
    testsupport::TempFolder dir;
    const fs::path made = fs::path(dir.Root()) / "Scan.acp";
    ASSERT_TRUE(capture_test::WriteScanProject(made.string()));
    // The scan project lies in ScanDescriptor, a neighbour of the Simulation folder, hence the
    // step up to the parent.
    const fs::path shipped = fs::path(Shipped()).parent_path() / "ScanDescriptor" / "Scan.acp";
    const std::string bytes = ReadAll(shipped);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == ReadAll(made)) << "run resources/examples/regenerate-simulation.sh";

    CAnalAdvCapDoc project;
    ASSERT_TRUE(project.OnOpenDocument(shipped.string().c_str()));
    EXPECT_EQ(project.GetSettings().m_dwPreTrigger, 0u);
    EXPECT_EQ(project.GetSettings().m_bWholeMemory, 0u);
    EXPECT_EQ(project.GetSettings().m_dwSampleCount, 0x40000u);

    testsupport::TempFolder user;
    CUSBSetting settings;
    // Start is what copies the shipped files into the empty user folder, so it has to run before
    // the settings' folder is read.
    settings.Start(std::getenv("OSTRELVA_RESOURCES"), user.Root());
    EXPECT_TRUE(ReadAll(fs::path(settings.GetScanDescriptorDir().str()) / "Scan.acp") == bytes);
    EXPECT_EQ(boxes.Count(), 0u);
}

// The current meters' measurement projects: generated as shipped, in the
// folders the settings name; the unconfigured ones keep sending SOFs after
// their program, the suspend ones let the bus idle.
TEST(SimulationFiles, TheMeasurementProjectsAreShipped)
{
    ASSERT_FALSE(Shipped().empty());
    platform::ScriptedMessageBoxes boxes;
    testsupport::TempFolder dir;
    std::string failed;
    ASSERT_TRUE(capture_test::WriteMeasurementProjects(dir.Root(), &failed)) << failed;
    testsupport::TempFolder user;
    CUSBSetting settings;
    settings.Start(std::getenv("OSTRELVA_RESOURCES"), user.Root());
    // The shipped projects are reached through the folders the settings name, so a wrong folder
    // fails here as well as a wrong file.
    const fs::path suspend = settings.GetSuspendCurrentDir().str();
    const fs::path unconfigured = settings.GetUnconfiguredCurrentDir().str();
    struct Case
    {
        fs::path shipped;
        const char* generated;
        DWORD keepSOFs;
    } cases[] = {
        {suspend / "SusCurFs.acp", "SuspendCur/SusCurFs.acp", 0},
        {suspend / "SusCurHs.acp", "SuspendCur/SusCurHs.acp", 0},
        {unconfigured / "FullSpeed.acp", "UnConfigCur/FullSpeed.acp", 1},
        {unconfigured / "HighSpeed.acp", "UnConfigCur/HighSpeed.acp", 1},
    };
    // Ties the table to the generator's list: a project added there without a row here fails the
    // test instead of going unchecked.
    EXPECT_EQ(capture_test::MeasurementProjectNames().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generated);
        const std::string bytes = ReadAll(c.shipped);
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == ReadAll(fs::path(dir.Root()) / c.generated))
            << "run resources/examples/regenerate-simulation.sh";
        CAnalAdvCapDoc project;
        ASSERT_TRUE(project.OnOpenDocument(c.shipped.string().c_str()));
        EXPECT_EQ(project.GetSettings().m_bKeepAliveAtEnd, c.keepSOFs);
        // A project that opens but holds no transfers would have nothing to run.
        EXPECT_GT(project.GetSettings().m_transfers.GetCount(), 0);
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(SimulationFiles, RegisterSetsAreTheCountThenCountsThenTimes)
{
    ASSERT_FALSE(Shipped().empty());
    const std::string reg = ReadAll(fs::path(Shipped()) / "Chip2_1.reg");
    // u32 n = 20, then 20 x 4 counts, then 20 x 4 times.
    ASSERT_EQ(reg.size(), 4u + 20 * 4 * 4 * 2);
    // Puts a word together from four bytes, lowest first. The top byte is made unsigned before the
    // shift, as a value of 0x80 or more shifted by 24 would not fit an int.
    auto word = [&reg](size_t i) {
        const auto* p = reinterpret_cast<const unsigned char*>(reg.data()) + 4 * i;
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
    };
    EXPECT_EQ(word(0), 20u);
    EXPECT_EQ(word(1), 11u);              // set 0, counter 0
    // The 80 counts come first, so a time lies 80 words after the count of the same set and
    // number.
    EXPECT_EQ(word(1 + 80), 61000u);      // set 0, timer 0
    // A count is at word 1 + 4 * set + counter: set 19, counter 3 is 1 + 76 + 3 = 80, the last
    // one. Its time is at 160, the last word of the file.
    EXPECT_EQ(word(80), 20u * 20);        // set 19, counter 3
    EXPECT_EQ(word(160), 20u * 241000);   // set 19, timer 3
}

TEST(SimulationFiles, TheReadersWithoutABoardTakeTheShippedFiles)
{
    ASSERT_FALSE(Shipped().empty());
    platform::ScriptedMessageBoxes boxes;
    // A copy: tests never open the source tree's files in place.
    testsupport::TempFolder copy;
    fs::copy(Shipped(), copy.Root());
    const CString folder = copy.Root().c_str();
    int counter = 1;
    CSamplingRam samples;
    samples.SetSimulationMode(TRUE);
    samples.SetSimulationDir(folder);
    // The reader works on the caller's counter through this pointer: it picks the demo file by it
    // and moves it on after a successful read.
    samples.SetDemoCounter(&counter);
    // The first demo holds the example session as the board records it.
    capture_test::CCaptureBuilder example;
    capture_test::ScriptExampleSession(example);
    CSamplingRam expected;
    // Builds the expected memory from the same session script, so the shipped file is compared
    // with the session and not with a second copy of itself.
    ASSERT_TRUE(example.Install(expected, 1));
    ASSERT_TRUE(samples.ReadCapture(0, 1));
    EXPECT_TRUE(samples == expected);
    EXPECT_EQ(samples.GetTriggerRecord(), expected.GetTriggerRecord());
    for (int n = 2; n <= 10; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(samples.ReadCapture(0, 1));
        EXPECT_GT(samples.GetRecordCount(), 100);
    }
    // The read before the loop and the nine in it make ten, so the counter has passed the last
    // demo and is back at 1.
    EXPECT_EQ(counter, 1);

    CProtocolErrorRam errors;
    errors.SetSimulationMode(TRUE);
    errors.SetSimulationDir(folder);
    ASSERT_TRUE(errors.ReadCapture(0, 1));
    CProtocolErrorRam expectedErrors;
    ASSERT_TRUE(example.InstallErrors(expectedErrors));
    EXPECT_TRUE(errors == expectedErrors);  // the first demo's errors
    EXPECT_GT(errors.GetRecordCount(), 0);

    CInrushRam inrush;
    inrush.SetSimulationMode(TRUE);
    inrush.SetSimulationDir(folder);
    ASSERT_TRUE(inrush.ReadCapture(0, 10));
    // The whole recorded file is loaded; the ten records asked for do not limit it without a
    // board.
    EXPECT_EQ(inrush.GetRecordCount(), 4096);
    EXPECT_EQ(boxes.Count(), 0u);
}

// The demonstration timing document reads back as a full-speed bus: idle in
// J, one end of packet (SE0) per start-of-frame packet, the trigger at the
// first packet's sync, and the six packets decoded with their frames.
TEST(SimulationFiles, TheDemoTimingDocumentShowsFramesOfAFullSpeedBus)
{
    ASSERT_FALSE(Shipped().empty());
    testsupport::TempFolder copy;
    fs::copy_file(fs::path(Shipped()) / capture_test::kDemoTimingName, copy.Path(capture_test::kDemoTimingName));
    CTADoc doc;
    {
        // The archive is declared after the file, so at the end of this block it is closed first,
        // while the file under it is still open.
        CFile file;
        ASSERT_TRUE(file.Open(copy.Path(capture_test::kDemoTimingName).c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        doc.Serialize(ar);
    }
    const capture_test::SDemoTimingMemory memory = capture_test::MakeDemoTimingMemory();
    const CTAExtractedData& data = doc.GetExtractedData();
    // A record takes four bytes of the memory.
    const int records = static_cast<int>(memory.records.size() / 4);
    // Each record gives eight samples, and five records give none: 105 records would make (105 -
    // 5) * 8 = 800 samples. The trigger is likewise a record number turned into a sample number by
    // eight.
    EXPECT_EQ(data.GetSampleCount(), (records - 5) * 8);
    EXPECT_EQ(data.GetTrigger(), memory.trigger * 8);
    EXPECT_EQ(doc.GetReportData().GetSpeed(1), 1u) << "sampled at full speed";
    int endsOfPacket = 0;
    bool inSe0 = false;
    for (int i = 0; i < data.GetSampleCount(); ++i) {
        // SE0 is both data lines low at once.
        const bool se0 = data.GetBit(CTAExtractedData::LineDPlus, i) == 0 &&
                         data.GetBit(CTAExtractedData::LineDMinus, i) == 0;
        // Only the step into SE0 is counted, so an end of packet that lasts several samples counts
        // once.
        endsOfPacket += se0 && !inSe0 ? 1 : 0;
        inSe0 = se0;
        // At full speed J is D+ high and D- low. The assertions stop at the first wrong sample
        // instead of reporting each one up to the trigger.
        if (i < data.GetTrigger()) {
            // Idle before the first packet: J.
            ASSERT_EQ(data.GetBit(CTAExtractedData::LineDPlus, i), 1) << i;
            ASSERT_EQ(data.GetBit(CTAExtractedData::LineDMinus, i), 0) << i;
        }
    }
    EXPECT_EQ(endsOfPacket, 6);
    // The extraction found the six start-of-frame packets, frames 0x2A7 on.
    std::vector<int> frames;
    for (int i = 0; i < data.GetFieldCount(); ++i) {
        const CTAPacketField* field = data.GetField(i);
        // The frame number is taken from fields with id 6 and two bytes of value, high byte first:
        // 0x02 and 0xA7 make 0x2A7.
        if (field->GetFieldId() == 6 && field->GetValue().GetSize() == 2)
            frames.push_back(field->GetValue()[0] << 8 | field->GetValue()[1]);
    }
    EXPECT_EQ(frames, (std::vector<int>{0x2A7, 0x2A8, 0x2A9, 0x2AA, 0x2AB, 0x2AC}));
    int sofs = 0;
    // A packet's event code is kPacket plus its packet identifier, and 5 is the start-of-frame
    // identifier in USB. The comparison adds 1 for each match.
    for (int i = 0; i < data.GetEventCount(); ++i)
        sofs += data.GetEvent(i)->GetCode() == CTAEvent::kPacket + 5;
    EXPECT_EQ(sofs, 6);
    EXPECT_EQ(doc.GetReportData().GetPid(5), 1u);
    // The sync's first bit is a K.
    EXPECT_EQ(data.GetBit(CTAExtractedData::LineDPlus, data.GetTrigger()), 0);
    EXPECT_EQ(data.GetBit(CTAExtractedData::LineDMinus, data.GetTrigger()), 1);
}

TEST(SimulationFiles, StartUpCopiesThemIntoTheUsersSimulationFolder)
{
    ASSERT_FALSE(Shipped().empty());
    platform::ScriptedMessageBoxes boxes;
    testsupport::TempFolder user;
    CUSBSetting settings;
    settings.Start(std::getenv("OSTRELVA_RESOURCES"), user.Root());
    const fs::path folder(static_cast<const char*>(settings.GetSimulationDir()));
    // Walks the generator's own list of names, so a file added to the generator is also expected
    // in the user's folder after start-up.
    for (const std::string& name : capture_test::SimulationFileNames())
        EXPECT_EQ(ReadAll(folder / name), ReadAll(fs::path(Shipped()) / name)) << name;
}

} // namespace
