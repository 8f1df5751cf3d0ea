// The document types and file extensions as data, where files go by their
// names, and the desktop files that register the types.
#include "app/shell/DocumentTypes.h"
#include "app/shell/FileTypeRegistration.h"
#include "support/TempHome.h"
#include "support/UserDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

TEST(DocumentTypes, FilesGoToTheirOpenerByTheirLastThreeCharacters)
{
    using ostrelva::OpenRoute;
    const struct
    {
        const char* name;
        OpenRoute route;
    } cases[] = {
        {"dev.ade", OpenRoute::AdvancedDeviceEmulation},
        {"dev.aoe", OpenRoute::OtgDualRole},
        {"dev.adm", OpenRoute::EasyDeviceEmulation},
        {"t.tas", OpenRoute::TimingAnalyzer},
        {"dev.ADE", OpenRoute::ByExtension},  // compared exactly
        {"trace.smp", OpenRoute::ByExtension},
        {"ade", OpenRoute::AdvancedDeviceEmulation},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ostrelva::RouteOf(c.name), c.route) << c.name;

    EXPECT_EQ(ostrelva::TemplateForFile("a/b/trace.SMP"), std::optional<size_t>(ostrelva::TemplateTrace));
    EXPECT_EQ(ostrelva::TemplateForFile("x.cpr"), std::optional<size_t>(ostrelva::TemplateCustomProject));
    EXPECT_EQ(ostrelva::TemplateForFile("x.vdr"), std::optional<size_t>(ostrelva::TemplateDataReport));
    EXPECT_EQ(ostrelva::TemplateForFile("x.atp"), std::nullopt);  // registered, no template opens it
    EXPECT_EQ(ostrelva::TemplateForFile("c.cht"), std::nullopt);  // a chart stores nothing
    EXPECT_EQ(ostrelva::TemplateForFile("smp"), std::nullopt);
    EXPECT_EQ(ostrelva::TemplateForFile("dir.smp/file"), std::nullopt);
}

TEST(DocumentTypes, TheRecentFileListDropsWhatMustNotBeReopened)
{
    const std::vector<std::string> names = {
        "/t/a.smp", "/t/noextension", "/t/dev.ade", "/t/script.ASL", "", "/t/x.ecp", "/t/otg.aoe", "/t/e.adm",
    };
    // From the last entry to the first.
    EXPECT_EQ(ostrelva::RecentFilesToDrop(names), (std::vector<size_t>{7, 6, 3, 2, 1}));
}

TEST(DocumentTypes, EveryExtensionHasOneRowAndItsIconPosition)
{
    std::set<std::string> seen;
    for (const auto& type : ostrelva::FileTypes())
        EXPECT_TRUE(seen.insert(type.extension).second) << type.extension;
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(ostrelva::GetFileTypeIconIndex(4), 7);    // smp
    EXPECT_EQ(ostrelva::GetFileTypeIconIndex(15), 213); // cfg
    EXPECT_EQ(ostrelva::GetFileTypeIconIndex(16), 0);
    EXPECT_EQ(ostrelva::GetFileTypeIconIndex(-1), 0);
    // Every template's extension is one the program owns (a chart has none).
    std::set<std::string> notOwned;
    for (const auto& type : ostrelva::DocumentTypes()) {
        if (*type.extension && !seen.count(type.extension + 1))
            notOwned.insert(type.extension);
    }
    EXPECT_TRUE(notOwned.empty());
}

std::string Resources()
{
    const char* dir = std::getenv("OSTRELVA_RESOURCES");
    return dir ? dir : "resources";
}

TEST(FileTypeRegistration, TheDesktopFilesListEveryOwnedExtension)
{
    const std::string mime = testsupport::ReadFile(fs::path(Resources()) / "desktop/ostrelva-mime.xml");
    const std::string entry = testsupport::ReadFile(fs::path(Resources()) / "desktop/ostrelva.desktop");
    ASSERT_FALSE(mime.empty());
    ASSERT_FALSE(entry.empty());
    size_t types = 0;
    for (size_t at = mime.find("<mime-type "); at != std::string::npos; at = mime.find("<mime-type ", at + 1))
        ++types;
    EXPECT_EQ(types, ostrelva::FileTypes().size());
    for (const auto& type : ostrelva::FileTypes()) {
        const std::string mimeType = ostrelva::MimeTypeOf(type.extension);
        EXPECT_NE(mime.find("type=\"" + mimeType + "\""), std::string::npos) << mimeType;
        EXPECT_NE(mime.find(std::string("pattern=\"*.") + type.extension + "\""), std::string::npos);
        EXPECT_NE(entry.find(mimeType + ";"), std::string::npos) << mimeType;
    }
}

TEST(FileTypeRegistration, WritesTheUsersDesktopFilesStartingThisProgram)
{
    testsupport::CTempHome home;
    // The caches' tools are not run from a PATH without them.
    home.set("PATH", home.Root().string());
    const std::string program = "/opt/my tools/bin/ostrelva";
    const ostrelva::SRegistration result =
        ostrelva::RegisterFileTypes(Resources(), home.DataHome().string(), program);
    ASSERT_TRUE(result.ok) << result.message;
    const fs::path entry = home.DataHome() / "applications/ostrelva.desktop";
    const fs::path mime = home.DataHome() / "mime/packages/ostrelva.xml";
    const std::string text = testsupport::ReadFile(entry);
    EXPECT_NE(text.find("\nExec=\"/opt/my tools/bin/ostrelva\" %F\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=/opt/my tools/bin/ostrelva\n"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(mime), testsupport::ReadFile(fs::path(Resources()) / "desktop/ostrelva-mime.xml"));

    // Registering again changes nothing.
    const auto stamp = fs::last_write_time(entry);
    ASSERT_TRUE(ostrelva::RegisterFileTypes(Resources(), home.DataHome().string(), program).ok);
    EXPECT_EQ(fs::last_write_time(entry), stamp);

    // Without the installation's files nothing is written.
    testsupport::CTempHome other;
    const auto missing = ostrelva::RegisterFileTypes((other.Root() / "none").string(), other.DataHome().string(), program);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(fs::exists(other.DataHome() / "applications"));
}

TEST(FileTypeRegistration, ProgramPathsAreQuotedForTheExecLine)
{
    const struct
    {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/usr/bin/ostrelva", "Exec=/usr/bin/ostrelva %F"},
        {"/a b/ostrelva", "Exec=\"/a b/ostrelva\" %F"},
        {"/a$b/o", "Exec=\"/a\\\\$b/o\" %F"},
        {"/a\"b/o", "Exec=\"/a\\\\\"b/o\" %F"},
        {"/100%/o", "Exec=/100%%/o %F"},
    };
    for (const auto& c : cases) {
        const std::string entry = ostrelva::DesktopEntryFor("[Desktop Entry]\nExec=ostrelva %F\n", c.program);
        EXPECT_EQ(entry, std::string("[Desktop Entry]\n") + c.exec + "\n") << c.program;
    }
}

TEST(FileTypeRegistration, ProgramsRunFromAnArgumentList)
{
    // Arguments reach the program as they are: no shell reads them.
    testsupport::CTempHome home;
    const std::string marker = (home.Root() / "made; touch injected").string();
    EXPECT_EQ(ostrelva::RunProgram({"touch", marker}), 0);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists("injected"));
    EXPECT_EQ(ostrelva::RunProgram({"false"}), 1);
    EXPECT_EQ(ostrelva::RunProgram({"/nonexistent/program"}), -1);
    EXPECT_EQ(ostrelva::RunProgram({}), -1);
}

} // namespace
