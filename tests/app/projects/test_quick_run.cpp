// The default project's quick run: which file it opens for which board,
// the warning for a missing file, the earlier project closed first; and
// the flag guard the frame's Save As holds.
#include "app/projects/QuickRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the quick run asks of the program, in order.
class RecordingHost : public IQuickRunHost
{
public:
    SFacts facts;
    bool openSucceeds = true;
    std::vector<std::string> calls;

    SFacts GetFacts() override { return facts; }
    void CloseLastProject() override { calls.push_back("close"); }
    void ShowWarning(const char* text, const char* caption) override
    {
        calls.push_back(std::string("warn ") + caption + ": " + text);
    }
    bool OpenProject(const CString& path) override
    {
        calls.push_back("open " + path.str());
        return openSucceeds;
    }
    void RunProject() override { calls.push_back("run"); }
};

class QuickRun : public ::testing::Test
{
protected:
    void SetUp() override { host.facts.easyRunDir = (folder.Root() + "/").c_str(); }

    std::string Path(const char* name) const { return folder.Root() + "/" + name; }
    void Write(const char* name) const { folder.Write(name, "project"); }

    testsupport::TempFolder folder;
    RecordingHost host;
};

TEST_F(QuickRun, TheFileFollowsTheBoardAndItsSpeed)
{
    struct Case
    {
        bool fixedSpeed;
        int speed;
        const char* file;
    };
    const Case cases[] = {
        {true, 0, "DefaultPrjHighSpeed.cpr"},  {true, 1, "DefaultPrjFullSpeed.cpr"},
        {true, 2, "DefaultPrjFullSpeed.cpr"},  {true, 3, "DefaultPrjFullSpeed.cpr"},
        {false, 0, "DefaultPrjAutoSpeed.cpr"}, {false, 1, "DefaultPrjAutoSpeed.cpr"},
        {false, 3, "DefaultPrjAutoSpeed.cpr"},
    };
    for (const char* name : {"DefaultPrjHighSpeed.cpr", "DefaultPrjFullSpeed.cpr", "DefaultPrjAutoSpeed.cpr"})
        Write(name);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " speed " + std::to_string(c.speed));
        host.facts.fixedSpeedBoard = c.fixedSpeed;
        host.facts.analyzerSpeed = c.speed;
        host.calls.clear();
        CQuickRunDlg dlg(host);
        dlg.RunDefaultProject();
        EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "open " + Path(c.file), "run"}));
    }
}

TEST_F(QuickRun, TheEasyRunFolderMayLackItsSeparator)
{
    host.facts.easyRunDir = folder.Root().c_str();
    host.facts.fixedSpeedBoard = false;
    EXPECT_EQ(CQuickRunDlg(host).DefaultProjectPath().str(), Path("DefaultPrjAutoSpeed.cpr"));
}

// An automatic-speed board without its file is warned and runs nothing,
// though a fixed-speed board's files lie beside it; the project of an
// earlier quick run is closed all the same.
TEST_F(QuickRun, AMissingDefaultFileWarnsAndRunsNothing)
{
    Write("DefaultPrjFullSpeed.cpr");
    Write("DefaultPrjHighSpeed.cpr");
    host.facts.fixedSpeedBoard = false;
    host.facts.analyzerSpeed = 1;
    CQuickRunDlg(host).RunDefaultProject();
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"close", "warn Warning: Please create new project and set it as default project."}));
}

TEST_F(QuickRun, AProjectThatDoesNotOpenIsNotRun)
{
    Write("DefaultPrjHighSpeed.cpr");
    host.openSucceeds = false;
    CQuickRunDlg(host).RunDefaultProject();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "open " + Path("DefaultPrjHighSpeed.cpr")}));
}

// Running twice closes the first run's project before opening it again.
TEST_F(QuickRun, RunningTwiceClosesTheFirstProjectFirst)
{
    Write("DefaultPrjHighSpeed.cpr");
    CQuickRunDlg dlg(host);
    dlg.RunDefaultProject();
    dlg.RunDefaultProject();
    const std::string open = "open " + Path("DefaultPrjHighSpeed.cpr");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"close", open, "run", "close", open, "run"}));
}

// The flag holds the value while the guard lives and its negation after;
// the count follows nested guards.
TEST(FlagGuard, SetsTheFlagForItsLifeAndCountsTheLiveGuards)
{
    const int before = CFlagGuard::LiveCount();
    std::int32_t busy = 0;
    std::int32_t other = 1;
    {
        CFlagGuard outer(&busy, 1);
        EXPECT_EQ(busy, 1);
        EXPECT_EQ(CFlagGuard::LiveCount(), before + 1);
        {
            CFlagGuard inner(&other, 0);
            EXPECT_EQ(other, 0);
            EXPECT_EQ(CFlagGuard::LiveCount(), before + 2);
        }
        EXPECT_EQ(other, 1);
        EXPECT_EQ(busy, 1);
        EXPECT_EQ(CFlagGuard::LiveCount(), before + 1);
    }
    EXPECT_EQ(busy, 0);
    EXPECT_EQ(CFlagGuard::LiveCount(), before);
    // A value other than 0 and 1 is stored as given and negated logically.
    std::int32_t flag = 0;
    {
        CFlagGuard guard(&flag, 7);
        EXPECT_EQ(flag, 7);
    }
    EXPECT_EQ(flag, 0);
}

} // namespace
