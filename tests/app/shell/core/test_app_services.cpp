// Services of the application object: the busy counter, the texts of the
// About box, the project speed check, the start-up refusals.
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/InformationHeaderFill.h"
#include "app/tracedoc/TransfersDoc.h"
#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/MessageBox.h"
#include "support/ExampleTrace.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

namespace {

TEST(AppServices, NestedBusyOperationsCountDownToZeroAndNeverBelow)
{
    COstrelvaApp app;
    int refreshes = 0;
    app.SetBusyChangeHandler([&] { ++refreshes; });
    app.BeginBusy();
    app.BeginBusy();
    EXPECT_EQ(app.LockOperation(), 0);
    EXPECT_EQ(app.LockOperation(), 1);
    EXPECT_EQ(app.GetBusyCount(), 2);
    app.EndBusy();
    // The inner end already clears the lock; the commands stay disabled.
    EXPECT_EQ(app.IsOperationLocked(), 0);
    EXPECT_EQ(app.GetBusyCount(), 1);
    app.EndBusy();
    app.EndBusy();  // unmatched
    EXPECT_EQ(app.GetBusyCount(), 0);
    EXPECT_EQ(refreshes, 5);
}

TEST(AppServices, ProductTitleAndAboutTextFollowTheBoard)
{
    COstrelvaApp app;
    const struct
    {
        WORD productId;
        const char* title;
    } cases[] = {
        {4613, "Advanced Ostrelva with Exerciser"}, {4614, "Advanced Ostrelva with Exerciser"},
        {4615, "Ostrelva Pro with Exerciser"},      {528, "Ostrelva with Exerciser"},
        {544, "QELT-30 with Exerciser"},            {4640, "QELT-30 with Exerciser"},
        {4641, "QELT-30 with Exerciser"},           {1, "UNKNOWN"},
    };
    for (const auto& c : cases) {
        app.GetSettings().SetBoardProductId(c.productId);
        EXPECT_STREQ(app.GetProductTitle(), c.title) << c.productId;
    }

    app.GetSettings().SetBoardProductId(4615);
    auto& id = app.GetUnitIdentifier();
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<BYTE>(0x10 * i + 0x0A);
    EXPECT_STREQ(app.GetUnitIdentifierText(), "0A1A2A3A4A5A6A7A8A9AAABACADAEAFA");
    EXPECT_STREQ(app.GetAboutInformation(), "Version 7.45 Build 19\nProduct Name: Ostrelva Pro with Exerciser\n"
                                            "Unit Identifier: 0A1A2A3A4A5A6A7A8A9AAABACADAEAFA");
    // Simulated: no board, no unit identifier.
    app.GetAnalyzerHardware().SetSimulationMode(TRUE);
    EXPECT_STREQ(app.GetProductTitle(), "Simulated Device");
    EXPECT_STREQ(app.GetAboutInformation(), "Version 7.45 Build 19\nProduct Name: Simulated Device\n");
    // The one version text goes into the information header of the traces
    // the program writes, too.
    EXPECT_STREQ(CollectHeaderFillSources(&app, "/tmp/t.smp", FALSE).versionText, COstrelvaApp::GetVersionText());
}

// The example trace the program ships was written by the program of today:
// its information header names the program's version.
TEST(AppServices, TheShippedExampleTraceNamesTheProgramsVersion)
{
    testsupport::TempFolder folder;
    const std::filesystem::path copy = testsupport::CopyExampleTrace(folder.Root());
    ASSERT_FALSE(copy.empty());
    CTransfersDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(copy.c_str()));
    ASSERT_NE(doc.GetInformationHeader(), nullptr);
    EXPECT_STREQ(doc.GetInformationHeader()->m_General.GetSWVer(), COstrelvaApp::GetVersionText());
    doc.OnCloseDocument();
}

TEST(AppServices, AProjectOfAnotherSpeedAsksFirst)
{
    const char* fullLow = "Full/Low Speed project!\nChange speed and open the project.";
    const char* high = "High Speed project!\nChange speed and open the project.";
    const char* automatic = "This project has been set to auto speed mode and is not supported by Ostrelva.";
    // Each case: the program's speed, the project's, the answer to the
    // question (0 none asked), whether closing the projects is refused,
    // then the question asked, the result and the program's speed after.
    const struct
    {
        int programSpeed;
        int projectSpeed;
        int answer;
        bool refuseClose;
        const char* question;
        int result;
        int speedAfter;
    } cases[] = {
        {0, 0, 0, false, nullptr, 1, 0},
        {3, 3, 0, false, nullptr, 1, 3},   // equal: whatever the value
        {0, 1, IDOK, false, fullLow, 1, 1},
        {0, 2, IDOK, false, fullLow, 1, 1},
        {1, 0, IDOK, false, high, 1, 0},
        {1, 0, IDCANCEL, false, high, 2, 1},
        {1, 0, IDOK, true, high, 2, 1},
        {0, 3, IDOK, false, automatic, 2, 0},
        {1, -1, IDOK, false, automatic, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.programSpeed << " / " << c.projectSpeed);
        COstrelvaApp app;
        app.GetSettings().SetAnalyzerSpeed(c.programSpeed);
        int closes = 0;
        app.SetCloseProjectsHandler([&] {
            ++closes;
            return c.refuseClose ? FALSE : TRUE;
        });
        platform::ScriptedMessageBoxes boxes;
        if (c.answer)
            boxes.Answer(c.answer);
        EXPECT_EQ(app.CheckProjectSpeed(c.projectSpeed), c.result);
        EXPECT_EQ(app.GetSettings().GetAnalyzerSpeed(), c.speedAfter);
        if (!c.question) {
            EXPECT_EQ(boxes.Count(), 0u);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, c.question);
        EXPECT_EQ(closes, c.question != automatic && c.answer == IDOK ? 1 : 0);
    }
}

TEST(AppStart, AMemberOfTheRestrictedGroupIsRefused)
{
    const struct group* own = getgrgid(getgid());
    ASSERT_NE(own, nullptr);
    const std::string ownGroup = own->gr_name;
    EXPECT_TRUE(COstrelvaApp::IsUserInGroup(ownGroup));
    EXPECT_FALSE(COstrelvaApp::IsUserInGroup("ostrelva-no-such-group"));

    {
        COstrelvaApp app;
        app.SetRestrictedGroup(ownGroup);
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(app.InitInstance());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "You don't have permission to run Ostrelva Suite by this account.");
    }
    // None by default, and a group the user is not in.
    for (const char* group : {"", "ostrelva-no-such-group"}) {
        COstrelvaApp app;
        app.SetRestrictedGroup(group);
        platform::ScriptedMessageBoxes boxes;
        EXPECT_TRUE(app.InitInstance());
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

TEST(AppStart, OnlyAWholeArgumentAsksForRegistration)
{
    const struct
    {
        std::vector<std::string> arguments;
        bool registration;
    } cases[] = {
        {{}, false},
        {{"/RegServer"}, true},
        {{"-REGSERVER"}, true},
        {{"--regserver"}, true},
        {{"trace.smp", "--register-file-types"}, true},
        // A file whose name holds the word is a file to open.
        {{"/data/regserver.smp"}, false},
        {{"MyRegServerTrace.smp"}, false},
        {{"/RegServer.smp"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(COstrelvaApp::IsRegistrationRequest(c.arguments), c.registration)
            << (c.arguments.empty() ? "" : c.arguments.back());
    }
}

} // namespace
