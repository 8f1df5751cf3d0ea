// What the program's file dialogs carry from one prompt to the next, without
// a display: the folder of the confirmed name and the filter entry.
#include "app/controls/MorvenalFileDialog.h"
#include "app/shell/OstrelvaApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FileDialogMemory, TheFolderIsThePathWithoutItsTitle)
{
    const struct
    {
        const char* path;
        const char* title;
        const char* folder;
    } cases[] = {
        {"/data/traces/run1.smp", "run1.smp", "/data/traces/"},
        {"/run1.smp", "run1.smp", "/"},
        {"run1.smp", "run1.smp", ""},
        // A title longer than the path cuts everything, never past the start.
        {"a.smp", "long-name.smp", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CMorvenalFileDialog::FolderOfChosenFile(c.path, c.title), c.folder) << c.path;
}

TEST(FileDialogMemory, AConfirmedChoiceCarriesOverToEveryLaterDialog)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    std::filesystem::create_directories(folder.Path("traces"));
    COstrelvaApp app;
    ASSERT_EQ(COstrelvaApp::Get(), &app);
    // Until a prompt is confirmed: the first filter entry.
    EXPECT_EQ(CMorvenalFileDialog::GetRememberedFilterIndex(), 1u);
    EXPECT_EQ(CMorvenalFileDialog(TRUE).GetFilterIndex(), 1u);

    CMorvenalFileDialog::RememberChoice(folder.Path("traces/run1.smp").c_str(), 3);
    const std::string traces = folder.Path("traces") + "/";
    EXPECT_STREQ(CMorvenalFileDialog::GetRememberedFolder(), traces.c_str());
    EXPECT_STREQ(app.GetSettings().GetLastDir(), traces.c_str()) << "the settings object holds the folder";
    EXPECT_EQ(CMorvenalFileDialog::GetRememberedFilterIndex(), 3u);
    // A dialog of another kind, with whatever filters, starts with entry 3.
    EXPECT_EQ(CMorvenalFileDialog(FALSE, "txt", nullptr, OFN_OVERWRITEPROMPT, "Text (*.txt)|*.txt||").GetFilterIndex(),
              3u);
}

TEST(FileDialogMemory, WithoutAnApplicationNothingIsRemembered)
{
    ASSERT_EQ(COstrelvaApp::Get(), nullptr);
    CMorvenalFileDialog::RememberChoice("/tmp/run1.smp", 2);
    EXPECT_STREQ(CMorvenalFileDialog::GetRememberedFolder(), "");
    EXPECT_EQ(CMorvenalFileDialog::GetRememberedFilterIndex(), 0u);
}

} // namespace
