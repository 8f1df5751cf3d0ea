#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct PathCase
{
    std::string windows;
    std::string posix;
};

class FromWindowsPath : public testing::TestWithParam<PathCase>
{
};

TEST_P(FromWindowsPath, Converts)
{
    EXPECT_EQ(platform::FromWindowsPath(GetParam().windows), GetParam().posix);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FromWindowsPath,
    testing::Values(PathCase{"C:\\Data\\x.smp", "/Data/x.smp"},
                    PathCase{"c:\\Data\\x.smp", "/Data/x.smp"},
                    PathCase{"C:/Data/x.smp", "/Data/x.smp"},
                    PathCase{"C:\\", "/"},
                    PathCase{"C:", "/"},
                    PathCase{"D:rel\\x.asl", "rel/x.asl"},
                    PathCase{"\\Data\\x.smp", "/Data/x.smp"},
                    PathCase{"..\\scripts\\a.asl", "../scripts/a.asl"},
                    PathCase{".\\a.asl", "./a.asl"},
                    PathCase{"a.asl", "a.asl"},
                    PathCase{"C:\\Data\\", "/Data/"},
                    PathCase{"C:\\Data\\\\x.smp", "/Data/x.smp"},
                    PathCase{"\\\\server\\share\\f.smp", "//server/share/f.smp"},
                    PathCase{"\\\\\\server\\share", "//server/share"},
                    PathCase{"\\\\?\\C:\\long\\f", "/long/f"},
                    PathCase{"\\\\?\\UNC\\server\\share\\f", "//server/share/f"},
                    PathCase{"/home/u/x.smp", "/home/u/x.smp"},
                    PathCase{"C:\\Program Files\\Ostrelva\\Sys Data\\port.cfg",
                             "/Program Files/Ostrelva/Sys Data/port.cfg"},
                    PathCase{"C:\\Daten\\M\xFCller.smp", "/Daten/M\xFCller.smp"},
                    PathCase{"", ""}));

struct ReverseCase
{
    std::string posix;
    char drive;
    std::string windows;
};

class ToWindowsPath : public testing::TestWithParam<ReverseCase>
{
};

TEST_P(ToWindowsPath, ConvertsAndRoundTrips)
{
    const ReverseCase& c = GetParam();
    EXPECT_EQ(platform::ToWindowsPath(c.posix, c.drive), c.windows);
    EXPECT_EQ(platform::FromWindowsPath(c.windows), c.posix);
}

INSTANTIATE_TEST_SUITE_P(Forms, ToWindowsPath,
                         testing::Values(ReverseCase{"/Data/x.smp", 'C', "C:\\Data\\x.smp"},
                                         ReverseCase{"/Data/x.smp", 0, "\\Data\\x.smp"},
                                         ReverseCase{"/", 'C', "C:\\"},
                                         ReverseCase{"../scripts/a.asl", 'C', "..\\scripts\\a.asl"},
                                         ReverseCase{"//server/share/f", 'C', "\\\\server\\share\\f"},
                                         ReverseCase{"//?/share/f", 'C', "\\\\?\\UNC\\?\\share\\f"},
                                         ReverseCase{"//?", 'C', "\\\\?"},
                                         ReverseCase{"/Data/", 'D', "D:\\Data\\"},
                                         ReverseCase{"", 'C', ""}));

// A path read from a stored form is stored so that it reads back the same,
// and that stored form stays as it is, whatever odd form the path was first
// read from: separators around the extended-length prefixes, a server named
// "?", drives after a drive, separators after the root's "..\".
TEST(StoredPath, ReadsBackAsFirstRead)
{
    const std::string root = "/home/u/";
    const char* const stored[] = {
        "///\\?\\UNC\\?////?", "\\\\\\?\\x", "\\\\?\\UNC\\?\\x", "\\\\?\\UNC\\?\\UNC\\s\\f",
        "/\\?/UNC\\?\\x", "\\\\?\\\\\\?\\UNC\\s\\f", "\\\\?", "\\\\", "..\\data\\x.smp",
        "C:\\home\\u\\x.smp", "\\\\server\\share\\f.smp", "\\\\?\\C:\\long\\f", "C:D:x",
        "\\\\?\\D:E:\\x", ".ab\\x", ".ab\\", "..", "",
    };
    for (const char* text : stored) {
        const std::string read = platform::FromStoredPath(text, root);
        const std::string written = platform::ToStoredPath(read, root);
        EXPECT_EQ(platform::FromStoredPath(written, root), read) << text;
        EXPECT_EQ(platform::ToStoredPath(platform::FromStoredPath(written, root), root), written) << text;
    }
}

struct PartsCase
{
    std::string path;
    std::string name, title, ext, folder;
};

class PathParts : public testing::TestWithParam<PartsCase>
{
};

TEST_P(PathParts, NameTitleExtensionFolder)
{
    const PartsCase& c = GetParam();
    EXPECT_EQ(platform::PathFileName(c.path), c.name);
    EXPECT_EQ(platform::PathFileTitle(c.path), c.title);
    EXPECT_EQ(platform::PathExtension(c.path), c.ext);
    EXPECT_EQ(platform::PathFolder(c.path), c.folder);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathParts,
                         testing::Values(PartsCase{"/data/trace.smp", "trace.smp", "trace", "smp", "/data"},
                                         PartsCase{"trace.smp", "trace.smp", "trace", "smp", ""},
                                         PartsCase{"/trace.smp", "trace.smp", "trace", "smp", "/"},
                                         PartsCase{"a/b.c/file", "file", "file", "", "a/b.c"},
                                         PartsCase{"a/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz", "a"},
                                         PartsCase{"a/.hidden", ".hidden", ".hidden", "", "a"},
                                         PartsCase{"a/name.", "name.", "name", "", "a"},
                                         PartsCase{"a//b", "b", "b", "", "a"},
                                         PartsCase{"dir/", "", "", "", "dir"},
                                         PartsCase{"", "", "", "", ""}));

TEST(PathUtilities, ReplaceExtension)
{
    EXPECT_EQ(platform::PathReplaceExtension("/d/trace.smp", "ecp"), "/d/trace.ecp");
    EXPECT_EQ(platform::PathReplaceExtension("/d/trace.smp", ".ecp"), "/d/trace.ecp");
    EXPECT_EQ(platform::PathReplaceExtension("/d/trace", "smp"), "/d/trace.smp");
    EXPECT_EQ(platform::PathReplaceExtension("/d.x/trace", "smp"), "/d.x/trace.smp");
    EXPECT_EQ(platform::PathReplaceExtension("/d/trace.smp", ""), "/d/trace");
    EXPECT_EQ(platform::PathReplaceExtension("/d/.profile", "cfg"), "/d/.profile.cfg");
}

TEST(PathUtilities, JoinAndSeparators)
{
    EXPECT_EQ(platform::PathJoin("/data", "x.smp"), "/data/x.smp");
    EXPECT_EQ(platform::PathJoin("/data/", "x.smp"), "/data/x.smp");
    EXPECT_EQ(platform::PathJoin("/", "x.smp"), "/x.smp");
    EXPECT_EQ(platform::PathJoin("data", "sub/x.smp"), "data/sub/x.smp");
    EXPECT_EQ(platform::PathJoin("/data", "/abs/x.smp"), "/abs/x.smp");
    EXPECT_EQ(platform::PathJoin("", "x.smp"), "x.smp");
    EXPECT_EQ(platform::PathJoin("/data", ""), "/data");

    EXPECT_EQ(platform::PathWithTrailingSeparator("/data"), "/data/");
    EXPECT_EQ(platform::PathWithTrailingSeparator("/data/"), "/data/");
    EXPECT_EQ(platform::PathWithTrailingSeparator(""), "") << "an empty path must not become the root";
    EXPECT_EQ(platform::PathWithoutTrailingSeparator("/data//"), "/data");
    EXPECT_EQ(platform::PathWithoutTrailingSeparator("/"), "/");
    EXPECT_TRUE(platform::PathIsAbsolute("/x"));
    EXPECT_FALSE(platform::PathIsAbsolute("x/y"));
    EXPECT_FALSE(platform::PathIsAbsolute(""));
}

// A scratch folder with files whose names differ in case from how they are
// stored.
class PathsOnDisk : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "ostrelva-paths-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "Scripts" / "HID");
        touch(m_root / "Scripts" / "HID" / "Mouse.ASL");
        touch(m_root / "Scripts" / "Readme.txt");
        touch(m_root / "M\xC3\xBCller.smp");  // written by a UTF-8 system
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    std::string root() const { return m_root.string(); }

    fs::path m_root;
};

TEST_F(PathsOnDisk, FindsFilesWhoseCaseDiffers)
{
    const std::string r = root();
    EXPECT_EQ(platform::FindFileNoCase(r + "/scripts/hid/mouse.asl"), r + "/Scripts/HID/Mouse.ASL");
    EXPECT_EQ(platform::FindFileNoCase(r + "/SCRIPTS/README.TXT"), r + "/Scripts/Readme.txt");
    EXPECT_EQ(platform::FindFileNoCase(r + "/scripts/hid/"), r + "/Scripts/HID/");
    EXPECT_EQ(platform::FindFileNoCase(r + "/Scripts/HID/Mouse.ASL"), r + "/Scripts/HID/Mouse.ASL");
    EXPECT_EQ(platform::FindFileNoCase(r + "/scripts/../scripts/readme.txt"), r + "/Scripts/../Scripts/Readme.txt");
    // The stored Windows-1252 name, in another case, finds the UTF-8 name.
    EXPECT_EQ(platform::FindFileNoCase(r + "/M\xDCLLER.SMP"), r + "/M\xC3\xBCller.smp");
    EXPECT_EQ(platform::FindFileNoCase(r + "/scripts/hid/keyboard.asl"), std::nullopt);
    EXPECT_EQ(platform::FindFileNoCase(r + "/nothing/mouse.asl"), std::nullopt);
    EXPECT_EQ(platform::FindFileNoCase(""), std::nullopt);
}

TEST_F(PathsOnDisk, SeveralMatchesTakeTheFirstInOrder)
{
    touch(m_root / "Scripts" / "README.TXT");
    EXPECT_EQ(platform::FindFileNoCase(root() + "/scripts/readme.TXT"), root() + "/Scripts/README.TXT");
}

TEST_F(PathsOnDisk, ResolvesStoredPathsAgainstTheirFolder)
{
    const std::string r = root();
    EXPECT_EQ(platform::ResolveStoredPath("scripts\\hid\\MOUSE.asl", r), r + "/Scripts/HID/Mouse.ASL");
    EXPECT_EQ(platform::ResolveStoredPath("..\\Readme.txt", r + "/Scripts/HID"), r + "/Scripts/HID/../Readme.txt");
    EXPECT_EQ(platform::ResolveStoredPath("C:" + platform::ToWindowsPath(r, 0) + "\\SCRIPTS\\readme.txt", "/elsewhere"),
              r + "/Scripts/Readme.txt");
    // Nothing found: the converted path, for the caller's own error.
    EXPECT_EQ(platform::ResolveStoredPath("missing\\x.smp", r), r + "/missing/x.smp");
}

TEST_F(PathsOnDisk, ExistenceAndFolders)
{
    const std::string r = root();
    EXPECT_TRUE(platform::FileExists(r + "/Scripts/Readme.txt"));
    EXPECT_FALSE(platform::FileExists(r + "/Scripts"));
    EXPECT_TRUE(platform::DirectoryExists(r + "/Scripts"));
    EXPECT_FALSE(platform::DirectoryExists(r + "/Scripts/Readme.txt"));
    EXPECT_TRUE(platform::MakeDirectories(r + "/a/b/c"));
    EXPECT_TRUE(platform::DirectoryExists(r + "/a/b/c"));
    EXPECT_FALSE(platform::MakeDirectories(r + "/Scripts/Readme.txt/sub"));
    EXPECT_FALSE(platform::MakeDirectories(""));
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv
{
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(SuiteFolders, UserFoldersFollowXdgVariables)
{
    ScopedEnv env;
    env.Set("HOME", "/home/tester");
    env.Set("XDG_DATA_HOME", nullptr);
    env.Set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(platform::UserDataDir(), "/home/tester/.local/share/ostrelva");
    EXPECT_EQ(platform::ConfigDir(), "/home/tester/.config/ostrelva");

    env.Set("XDG_DATA_HOME", "/xdg/data/");
    env.Set("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(platform::UserDataDir(), "/xdg/data/ostrelva");
    EXPECT_EQ(platform::ConfigDir(), "/xdg/config/ostrelva");

    // Relative values are not valid XDG folders and are ignored.
    env.Set("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(platform::UserDataDir(), "/home/tester/.local/share/ostrelva");
}

TEST(SuiteFolders, InstalledDataHonoursTheOverrideAndFindsTheSourceTreeOtherwise)
{
    ScopedEnv env;
    env.Set("OSTRELVA_DATA_DIR", "/opt/ostrelva-data/");
    EXPECT_EQ(platform::InstalledDataDir(), "/opt/ostrelva-data");

    env.Set("OSTRELVA_DATA_DIR", nullptr);
    const std::string dir = platform::InstalledDataDir();
    EXPECT_TRUE(platform::PathIsAbsolute(dir));
    EXPECT_EQ(platform::PathFileName(dir) == "ostrelva" || platform::PathFileName(dir) == "resources", true) << dir;
}

TEST(SuiteFolders, ExecutableIsThisTestProgram)
{
    EXPECT_EQ(platform::PathFileName(platform::ExecutablePath()), "platform_tests");
    EXPECT_TRUE(platform::DirectoryExists(platform::ExecutableDir()));
}

} // namespace
