// The project files as the main frame reaches them: the analyzer speed read
// from easy capture, advanced capture and custom projects before they open,
// and what a file that cannot be read or a performance project gives.
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/ProjectFiles.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using projectconversion::CProjectFiles;

TEST(ProjectFiles, TheSpeedIsReadFromEachKindOfCaptureProject)
{
    testsupport::TempFolder folder;
    CAnalCapDoc easy;
    easy.GetSettings().SetAnalyzerSpeed(3);
    const std::string ecp = folder.Path("E.ecp");
    ASSERT_TRUE(easy.OnSaveDocument(ecp.c_str()));
    CAnalAdvCapDoc advanced;
    advanced.GetSettings().SetAnalyzerSpeed(0);
    const std::string acp = folder.Path("A.acp");
    ASSERT_TRUE(advanced.OnSaveDocument(acp.c_str()));
    CCustomPrjDoc custom;
    custom.GetData().GetSettings()->SetAnalyzerSpeed(2);
    const std::string cpr = folder.Path("C.cpr");
    ASSERT_TRUE(custom.OnSaveDocument(cpr.c_str()));
    const std::string garbage = folder.Write("G.cpr", std::string(300, 'x'));

    struct SCase
    {
        int templateIndex;
        std::string path;
        std::optional<int> speed;
        size_t messages;
    };
    const SCase cases[] = {
        {ostrelva::TemplateEasyCapture, ecp, 3, 0},
        {ostrelva::TemplateAdvancedCapture, acp, 0, 0},
        {ostrelva::TemplateCustomProject, cpr, 2, 0},
        // A project of another kind under the template's extension.
        {ostrelva::TemplateCustomProject, ecp, std::nullopt, 1},
        {ostrelva::TemplateCustomProject, garbage, std::nullopt, 1},
        {ostrelva::TemplateEasyCapture, folder.Path("Missing.ecp"), std::nullopt, 1},
        {ostrelva::TemplateEasyPerformance, folder.Path("P.epp"), std::nullopt, 1},
    };
    std::vector<std::string> remembered;
    CProjectFiles files([] { return SProjectEnvironment{}; },
                        [&](const CString& p) { remembered.push_back(p.str()); });
    for (const SCase& c : cases) {
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(files.ReadAnalyzerSpeed(c.templateIndex, c.path), c.speed) << c.path;
        EXPECT_EQ(boxes.Count(), c.messages) << c.path;
    }
    EXPECT_TRUE(remembered.empty()) << "reading remembers nothing";
}

} // namespace
