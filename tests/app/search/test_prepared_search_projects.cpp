// The prepared projects the installation ships for the board's memory
// search (resources/SystemData) are what the program writes
// (resources/examples/regenerate-search-projects.sh), and each loads as a
// project whose slots the definitions patch.
#include "app/model/USBPacket.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/search/HwSearchDefinitions.h"
#include "app/search/PreparedSearchProjects.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::filesystem::path ShippedFolder()
{
    const char* resources = std::getenv("OSTRELVA_RESOURCES");
    return std::filesystem::path(resources ? resources : "resources") / "SystemData";
}

// What a project holds that the search uses: every pattern's name and bits,
// every state's stored events, trigger and next state.
std::vector<std::string> Content(const CAnalAdvCapDoc& doc)
{
    std::vector<std::string> out;
    const CMnemonicSet& set = const_cast<CAnalAdvCapDoc&>(doc).GetSettings().m_capturePatterns;
    for (int i = 0; i < set.GetCount(); ++i)
        out.push_back(std::string(set.GetName(i).c_str()) + " " + set.GetPatternBits(i).c_str());
    const CSequencer& seq = const_cast<CAnalAdvCapDoc&>(doc).GetSettings().m_sequencer;
    for (int s = 0; s < seq.GetStateCount(); ++s) {
        const CSeqState* state = seq.GetState(s);
        std::string line = "state " + std::to_string(state->GetNumber()) + ":";
        const CSeqEventExpr& e = state->GetCaptureCondition();
        for (int i = 0; i < e.GetCodeCount(); ++i)
            line += " " + std::to_string(e.GetCode(i));
        line += " trigger " + std::to_string(state->GetAction(CSeqState::SetTrigger)) + " next " +
                std::to_string(state->GetIfStatement().GetNextState());
        out.push_back(line);
    }
    return out;
}

TEST(PreparedSearchProjects, ShippedFilesAreWhatTheProgramWrites)
{
    testsupport::TempFolder temp;
    const std::string fresh = temp.Root() + "/fresh/";
    std::filesystem::create_directories(fresh);
    ASSERT_TRUE(hwsearch::WritePreparedProjects(fresh));
    for (const std::string& file : hwsearch::PreparedProjectFiles()) {
        SCOPED_TRACE(file);
        // The shipped file is read from a copy, never in place.
        const std::string copy = temp.Root() + "/shipped.acp";
        std::error_code ec;
        std::filesystem::copy_file(ShippedFolder() / file, copy, std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << "missing from resources/SystemData: run resources/examples/regenerate-search-projects.sh";
        CAnalAdvCapDoc shipped, written;
        ASSERT_TRUE(hwsearch::LoadPreparedProject(shipped, copy));
        ASSERT_TRUE(hwsearch::LoadPreparedProject(written, fresh + file));
        EXPECT_EQ(Content(shipped), Content(written));
    }
}

TEST(PreparedSearchProjects, SlotsTheDefinitionsPatch)
{
    testsupport::TempFolder temp;
    const std::string folder = temp.Root() + "/";
    ASSERT_TRUE(hwsearch::WritePreparedProjects(folder));
    struct Case
    {
        const char* file;
        std::vector<int> tokenSlots;  // slots that must be tokens (address and endpoint fields)
        int states;
    } cases[] = {
        {"Filtering/Filter001.acp", {0, 1, 2}, 1},
        {"Filtering/HSFilter011.acp", {0, 1, 2, 3}, 1},
        {"ULD Search/UDD_HS.acp", {0, 1, 2, 3}, 1},
        {"ULD Search/UDD_FS.acp", {0, 1, 2, 3}, 1},
        {"ULD Search/ULD_HS_IN.acp", {0, 1, 2, 3, 4, 7}, 1},
        {"ULD Search/ULD_FS_OUT.acp", {0, 1, 2, 3, 4}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CAnalAdvCapDoc doc;
        ASSERT_TRUE(hwsearch::LoadPreparedProject(doc, folder + c.file));
        CMnemonicSet& set = doc.GetSettings().m_capturePatterns;
        for (int slot : c.tokenSlots) {
            const int pid = set.GetPatternPid(slot);
            EXPECT_TRUE(pid == 1 || pid == 4 || pid == 9 || pid == 13) << slot;
            EXPECT_TRUE(set.GetPattern(slot)->HasField(CUSBPacket::FieldAddress)) << slot;
        }
        EXPECT_EQ(doc.GetSettings().m_sequencer.GetStateCount(), c.states);
        EXPECT_NE(doc.GetSettings().m_sequencer.GetState(0)->GetAction(CSeqState::SetTrigger), 0u);
    }
    // A file that is not a project is refused, not half read.
    const std::string bad = folder + "bad.acp";
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a project at all", f);
    std::fclose(f);
    CAnalAdvCapDoc doc;
    EXPECT_FALSE(hwsearch::LoadPreparedProject(doc, bad));
    EXPECT_FALSE(hwsearch::LoadPreparedProject(doc, folder));
}

} // namespace
