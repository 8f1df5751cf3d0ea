// The settings object's own file, its folders and the shipped defaults.
#include "app/shell/ConfigFiles.h"
#include "app/shell/USBSetting.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TempHome.h"
#include "support/UserDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;
using testsupport::ShortString;

// Checks CUSBSetting's own settings file from several sides: the exact bytes Serialize stores,
// older versions, damaged files, the folders and defaults Start sets up, and path conversion. The
// fixture makes a temporary home with an installation folder, and each test hands both roots to
// Start, which comes before any loading or path conversion. Expected files are put together byte
// by byte from Header and the little-endian and string builders, so the tests don't depend on the
// code under test for their input. Saving happens when a settings object is destroyed, which is
// why many tests put it in an inner block and look at the disk after it. The last two tests cover
// the path argument check and SaveConfigFile on their own.
void WriteFile(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const fs::path& path)
{
    const std::string s = testsupport::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

// A text field of the signature header: the text, zero-filled.
Bytes Field(const char* text, size_t size)
{
    // The text must fit in size, because the copy has no limit of its own. The terminating zero is
    // not copied; the filling supplies it when the text is shorter than the field.
    Bytes b(size, 0);
    std::copy(text, text + std::strlen(text), b.begin());
    return b;
}

Bytes Header(const char* type = "USB_Setting", const char* version = "1")
{
    // The four fields take 64 + 64 + 16 + 64 = 208 bytes. The damaged-file cases use 208 as the
    // place where the header ends, so a change of sizes here must be made there too.
    return Concat({Field("USB", 64), Field(type, 64), Field(version, 16), Bytes(64, 0)});
}

// The installation and the user's folders of one test.
class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Only the installation folder is created. The user's root is left missing, because one
        // test checks that settings which were never started do not make it.
        m_install = m_home.Root() / "share/ostrelva";
        fs::create_directories(m_install);
        m_user = m_home.UserRoot();
    }

    // Ends in a slash, so that tests can append names such as "UserData/run.acp" directly.
    std::string UserRoot() const { return m_user.string() + "/"; }
    // The user root as the file stores an absolute folder.
    std::string StoredUserRoot() const
    {
        std::string s = "C:" + UserRoot();
        std::replace(s.begin(), s.end(), '/', '\\');
        return s;
    }

    testsupport::CTempHome m_home;
    fs::path m_install;
    fs::path m_user;
};

TEST_F(SettingsTest, TheSettingsFileHasItsStoredFormByteForByte)
{
    CUSBSetting settings;
    settings.Start(m_install.string(), m_user.string());
    // This path lies under the user's root, so it is expected in the file as ..\UserData\run.acp,
    // with ".." standing for the root itself.
    settings.m_strLastAdvancedCapture = (UserRoot() + "UserData/run.acp").c_str();
    settings.m_strLastCustomProject = "/srv/projects/p.cpr";  // outside the root: kept absolute
    settings.SetAnalyzerSpeed(0);
    // The value for the next start is the one that gets stored. The object that reads the file
    // back finds it in m_nCacheSizeAtStart.
    settings.m_nCacheSizeNextStart = 100;
    // The two arrays have different contents, so swapping them in the stored form would show. Each
    // is written as a 32-bit count followed by its bytes: 2 then {1, 2}, and 2 then {6, 5}.
    auto record = std::make_unique<CCustomPrjTemplateInfo>();
    record->m_strName = "T";
    record->m_dwProjectKind = 1;
    record->m_aComponentStates = {1, 2};
    record->m_aComponentIds = {6, 5};
    settings.GetProjectSelectionRecords().push_back(std::move(record));

    // After the header come the version word, seven path strings, the protocol-error mask, the
    // analyzer speed, the cache size, the user templates, the project selection records with their
    // count, and the last folder. Each number is little-endian, so a wrong width or order moves
    // everything after it and the comparison fails.
    const Bytes expected = Concat({
        Header(), Le16(2),
        ShortString("..\\UserData\\run.acp"),  // last advanced capture project, relative
        ShortString(""), ShortString(""), ShortString(""), ShortString(""), ShortString(""),
        ShortString("C:\\srv\\projects\\p.cpr"),
        Le32(0xFFFFEFFF), Le32(0), Le32(100),
        Le32(0),  // no user templates
        Le32(1), Le16(0), Le32(0), ShortString("T"), Le32(1), Le32(2), {1, 2}, Le32(2), {6, 5}, Le32(0), Le32(0),
        ShortString((StoredUserRoot() + "UserData\\").c_str()),
    });
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { settings.Serialize(ar); }), expected);

    // A fresh object is started before it reads, because the relative path in the file can only be
    // expanded once the user's root is known.
    CUSBSetting read;
    read.Start(m_install.string(), m_user.string());
    testsupport::LoadBytes(expected, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_STREQ(read.m_strLastAdvancedCapture, (UserRoot() + "UserData/run.acp").c_str());
    // Reading undoes the stored form: C:\srv\projects\p.cpr loses its drive and gets forward
    // slashes again.
    EXPECT_STREQ(read.m_strLastCustomProject, "/srv/projects/p.cpr");
    EXPECT_EQ(read.GetAnalyzerSpeed(), 0);
    // The stored cache size takes effect at the next start.
    EXPECT_EQ(read.m_nCacheSizeAtStart, 100);
    ASSERT_EQ(read.GetProjectSelectionRecords().size(), 1u);
    EXPECT_EQ(read.GetProjectSelectionRecords()[0]->m_aComponentIds, (std::vector<BYTE>{6, 5}));
    EXPECT_STREQ(read.GetLastDir(), (UserRoot() + "UserData/").c_str());
}

// Stored paths outside the user's root stay as the file holds them, drive
// and all, unless the user chose another path in this run.
TEST_F(SettingsTest, StoredPathsOutsideTheRootAreWrittenBackAsTheyWere)
{
    // The seven strings mix the forms a file can hold: another drive, a path relative to the root,
    // a network share, empty entries, and a drive with a relative path and a lower-case letter.
    // Each must come back exactly as spelled here.
    const Bytes paths = Concat({ShortString("D:\\a.acp"), ShortString("..\\UserData\\b.app"),
                                ShortString("\\\\server\\share\\c.acp"), ShortString("E:\\Projects\\d.ecp"),
                                ShortString(""), ShortString(""), ShortString("d:rel\\e.cpr")});
    const Bytes file = Concat({Header(), Le16(2), paths, Le32(0xFFFFEFFF), Le32(1), Le32(60), Le32(0), Le32(0),
                               ShortString((StoredUserRoot() + "UserData\\").c_str())});
    CUSBSetting s;
    s.Start(m_install.string(), m_user.string());
    testsupport::LoadBytes(file, [&](CArchive& ar) { s.Serialize(ar); });
    EXPECT_STREQ(s.m_strLastAdvancedPerformance, (UserRoot() + "UserData/b.app").c_str());
    // The relative entry was expanded on loading and has to be shortened again, while the foreign
    // ones must keep their drives. Comparing the whole file covers both at once.
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { s.Serialize(ar); }), file);

    // A path chosen in this run is written in the usual form.
    s.m_strLastAdvancedCapture = "/srv/new.acp";
    // Only the first string may differ from the loaded file. "D:\a.acp" takes one length byte and
    // 8 characters, so skipping 1 + 8 bytes of paths leaves the other six strings, which still
    // have to carry their original drives.
    const Bytes changed = Concat({Header(), Le16(2), ShortString("C:\\srv\\new.acp"),
                                  Bytes(paths.begin() + 1 + 8, paths.end()), Le32(0xFFFFEFFF), Le32(1), Le32(60),
                                  Le32(0), Le32(0), ShortString((StoredUserRoot() + "UserData\\").c_str())});
    EXPECT_EQ(testsupport::StoreBytes([&](CArchive& ar) { s.Serialize(ar); }), changed);
}

TEST_F(SettingsTest, OlderVersionsKeepTheDefaultsOfWhatTheyDoNotHold)
{
    const Bytes strings = Concat({ShortString("..\\UserData\\a.acp"), ShortString(""), ShortString(""),
                                  ShortString(""), ShortString(""), ShortString(""), ShortString("")});
    // Version 0: no cache size, no record lists, no last folder. The
    // protocol-error mask comes back without bit 12.
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_user.string());
        // The file ends right after the speed, and that is complete for version 0. The mask is
        // stored with all bits set, and clearing bit 12 (0x1000) gives 0xFFFFEFFF. The cache size
        // of 60 and the last folder come from the defaults.
        testsupport::LoadBytes(Concat({Header(), Le16(0), strings, Le32(0xFFFFFFFF), Le32(0)}),
                               [&](CArchive& ar) { s.Serialize(ar); });
        EXPECT_EQ(s.GetProtocolErrorMask(), 0xFFFFEFFFu);
        EXPECT_EQ(s.GetAnalyzerSpeed(), 0);
        EXPECT_EQ(s.m_nCacheSizeAtStart, 60);
        EXPECT_STREQ(s.m_strLastAdvancedCapture, (UserRoot() + "UserData/a.acp").c_str());
        EXPECT_STREQ(s.GetLastDir(), (UserRoot() + "UserData/").c_str());
    }
    // Version 2 with a last folder that is not on this machine: the user's
    // data folder, and nothing is created from the stored text.
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_user.string());
        // The cache size of 80 differs from the default of 60, so it shows that the rest of the
        // file was used although its last folder was not.
        testsupport::LoadBytes(Concat({Header(), Le16(2), strings, Le32(1), Le32(1), Le32(80), Le32(0), Le32(0),
                                       ShortString("D:\\Gone\\Folder")}),
                               [&](CArchive& ar) { s.Serialize(ar); });
        EXPECT_EQ(s.m_nCacheSizeAtStart, 80);
        EXPECT_STREQ(s.GetLastDir(), (UserRoot() + "UserData/").c_str());
        EXPECT_FALSE(fs::exists("/Gone"));
    }
}

TEST_F(SettingsTest, ADamagedSettingsFileGivesTheDefaultsOneMessageAndIsKept)
{
    // Each case is a settings file that cannot be read as one.
    const Bytes good = Concat({Header(), Le16(2), Bytes(7, 0), Le32(0), Le32(0), Le32(60), Le32(0), Le32(0),
                               ShortString("")});
    // The good file has 208 header bytes, 2 for the version, 7 for the empty strings (one length
    // byte each) and 4 for each number. The second cut, at 208 + 2 + 7 + 8, therefore ends just
    // before the cache size. The record count of 0x40000000 has only four bytes behind it, so
    // reading has to stop at the end of the data. The last two cases have a sound body behind a
    // header that must be refused.
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut inside the header", Bytes(good.begin(), good.begin() + 100)},
        {"cut after the speed", Bytes(good.begin(), good.begin() + 208 + 2 + 7 + 8)},
        {"a record count past the end", Concat({Header(), Le16(1), Bytes(7, 0), Le32(0), Le32(0), Le32(60),
                                                Le32(0x40000000), Le32(0)})},
        {"another file type", Concat({Header("Viewer_Setting"), Bytes(good.begin() + 208, good.end())})},
        {"a newer version", Concat({Header("USB_Setting", "9"), Bytes(good.begin() + 208, good.end())})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a user folder. Otherwise the .bad file of the case before would
        // still be there and this one would be kept under another name.
        fs::remove_all(m_user);
        const fs::path file = m_home.Cfg() / "USBSetting.cfg";
        WriteFile(file, c.bytes);
        // Made anew for each case, so the count starts at zero, and made before Start, which is
        // where the message appears.
        platform::ScriptedMessageBoxes boxes;
        {
            CUSBSetting s;
            s.Start(m_install.string(), m_user.string());
            // The cases that reach as far as the speed and the mask store 0 for both. Seeing 1 and
            // 0xFFFFEFFF shows that nothing read before the damage was found has stayed in the
            // object.
            EXPECT_EQ(s.GetAnalyzerSpeed(), 1);
            EXPECT_EQ(s.GetProtocolErrorMask(), 0xFFFFEFFFu);
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_NE(boxes.Last().text.find("USBSetting.cfg (kept as USBSetting.cfg.bad)"), std::string::npos)
                << boxes.Last().text;
            EXPECT_EQ(boxes.Last().icon(), MB_ICONEXCLAMATION);
        }
        // The user's bytes are kept; the defaults were saved at exit.
        EXPECT_EQ(ReadBytes(m_home.Cfg() / "USBSetting.cfg.bad"), c.bytes);
        EXPECT_TRUE(fs::exists(file));
        // A second damaged file does not overwrite the first one kept.
        WriteFile(file, Bytes(10, 0xAB));
        {
            // No checks are needed inside the block; starting is what moves the damaged file
            // aside. With USBSetting.cfg.bad taken, the ten bytes go to USBSetting.cfg.bad.2.
            CUSBSetting s;
            s.Start(m_install.string(), m_user.string());
        }
        EXPECT_EQ(ReadBytes(m_home.Cfg() / "USBSetting.cfg.bad"), c.bytes);
        EXPECT_EQ(ReadBytes(m_home.Cfg() / "USBSetting.cfg.bad.2"), Bytes(10, 0xAB));
    }
}

TEST_F(SettingsTest, StartMakesTheFoldersAndCopiesTheDefaultsWithoutOverwriting)
{
    // The installation gets a file in a listed folder, one in a nested folder, one the user has
    // already changed, and two project files of which only Search.acp is expected to be copied.
    WriteFile(m_install / "SystemData/Inf/boards.inf", {'i', 'n', 'f'});
    WriteFile(m_install / "SystemData/Simulation/deep/sample.bin", {1, 2, 3});
    WriteFile(m_install / "UserData/readme.txt", {'n', 'e', 'w'});
    WriteFile(m_install / "SystemData/Search.acp", {9});
    WriteFile(m_install / "SystemData/Unlisted.acp", {9});
    // The user changed one shipped file already.
    WriteFile(m_user / "UserData/readme.txt", {'m', 'i', 'n', 'e'});

    platform::ScriptedMessageBoxes boxes;
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_user.string());
    }
    EXPECT_EQ(boxes.Count(), 0u);
    // Most of these folders have no counterpart in the installation built above, so they must be
    // made by Start itself and not merely appear as a result of copying.
    for (const char* folder : {"UserData", "SystemData/Cfg", "SystemData/Simulation", "SystemData/ScanDescriptor",
                               "SystemData/DeviceMode", "SystemData/EasyRun", "SystemData/LogFiles",
                               "SystemData/UDD Cfg"})
        EXPECT_TRUE(fs::is_directory(m_user / folder)) << folder;
    EXPECT_EQ(ReadBytes(m_user / "SystemData/Inf/boards.inf"), (Bytes{'i', 'n', 'f'}));
    EXPECT_EQ(ReadBytes(m_user / "SystemData/Simulation/deep/sample.bin"), (Bytes{1, 2, 3}));
    EXPECT_EQ(ReadBytes(m_user / "SystemData/Search.acp"), (Bytes{9}));
    // Project files directly in SystemData are not copied wholesale: Search.acp arrived and this
    // one, which lies beside it, did not.
    EXPECT_FALSE(fs::exists(m_user / "SystemData/Unlisted.acp"));
    EXPECT_EQ(ReadBytes(m_user / "UserData/readme.txt"), (Bytes{'m', 'i', 'n', 'e'}));
    // The installation is read only: nothing was made there.
    EXPECT_FALSE(fs::exists(m_install / "SystemData/Cfg"));
    EXPECT_FALSE(fs::exists(m_install / "SystemData/PAProjects"));
    // The settings were saved at exit.
    EXPECT_TRUE(fs::exists(m_home.Cfg() / "USBSetting.cfg"));
    EXPECT_TRUE(fs::exists(m_home.Cfg() / "ViewerFilter.cfg"));

    // A second start copies nothing, even when the installation is newer,
    // and leaves the saved files untouched.
    WriteFile(m_install / "SystemData/Inf/boards.inf", {'n', 'e', 'w', 'e', 'r'});
    // Taken after the first object saved at exit. The second object changes nothing, so its own
    // exit must leave the file and its time alone.
    const auto stamp = fs::last_write_time(m_home.Cfg() / "USBSetting.cfg");
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_user.string());
    }
    EXPECT_EQ(ReadBytes(m_user / "SystemData/Inf/boards.inf"), (Bytes{'i', 'n', 'f'}));
    EXPECT_EQ(fs::last_write_time(m_home.Cfg() / "USBSetting.cfg"), stamp);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SettingsTest, SettingsBuiltButNotStartedTouchNoFile)
{
    {
        // The speed is changed on purpose, so there is something to save. Without Start the object
        // still must not write when it is destroyed.
        CUSBSetting s;
        s.SetAnalyzerSpeed(0);
    }
    EXPECT_FALSE(fs::exists(m_user));
    // Nor does a run that must not save (started for automation).
    {
        CUSBSetting s;
        s.Start(m_install.string(), m_user.string());
        // Set after Start and before the block ends, because the destructor is where the choice
        // takes effect.
        s.SetSaveAtExit(false);
    }
    EXPECT_FALSE(fs::exists(m_home.Cfg() / "USBSetting.cfg"));
}

TEST_F(SettingsTest, PathsConvertBetweenTheRoots)
{
    CUSBSetting s;
    s.Start(m_install.string(), m_user.string());
    // The roots are compared with their trailing slash, which is what makes the "root itself" case
    // below exactly as long as the root.
    const std::string install = m_install.string() + "/";
    const std::string user = UserRoot();
    // A path below the installation becomes "../" plus the rest, or gets the user's root in place
    // of the installation's. The root itself, a path elsewhere and an empty text come back
    // unchanged from both conversions.
    const struct
    {
        std::string path;
        std::string relativeToInstall;
        std::string installToUser;
    } cases[] = {
        {install + "SystemData/Inf/a.inf", "../SystemData/Inf/a.inf", user + "SystemData/Inf/a.inf"},
        // The root itself is not longer than the root: unchanged.
        {install, install, install},
        {"/elsewhere/file", "/elsewhere/file", "/elsewhere/file"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(s.MakeRelativeToInstallDir(c.path.c_str()), c.relativeToInstall.c_str());
        EXPECT_STREQ(s.MapInstallPathToUserData(c.path.c_str()), c.installToUser.c_str());
    }
    EXPECT_STREQ(s.MapUserPathToInstall((user + "UserData/x.smp").c_str()), (install + "UserData/x.smp").c_str());
    // The leading "../" stands for the user's root and does not mean its parent: ../Temp/t becomes
    // Temp/t inside the root.
    EXPECT_STREQ(s.ExpandFromUserDataRoot("../Temp/t"), (user + "Temp/t").c_str());
}

TEST(SettingsFileArguments, APathArgumentIsCheckedAndNothingIsCreated)
{
    testsupport::CTempHome home;
    const std::string existing = (home.Root() / "a.acp").string();
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the checks begin.
    std::ofstream(existing) << "x";
    const std::string missingFolder = (home.Root() / "no/such/folder/b.acp").string();
    // An accepted path gives 0 and a refused one 14. The extension is compared without regard to
    // case. A file that need not exist still needs an existing folder, which is why new.acp passes
    // and no/such/folder/b.acp does not, and a bare name without a folder is refused as well.
    const struct
    {
        std::string path;
        const char* extension;
        BOOL mustExist;
        int result;
    } cases[] = {
        {existing, "acp", TRUE, 0},
        {existing, "ACP", TRUE, 0},
        {existing, "ecp", TRUE, 14},
        {(home.Root() / "missing.acp").string(), "acp", TRUE, 14},
        {(home.Root() / "new.acp").string(), "acp", FALSE, 0},
        {missingFolder, "acp", FALSE, 14},
        {"plain.acp", "acp", FALSE, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CUSBSetting::CheckFilePathArgument(c.path.c_str(), c.extension, c.mustExist), c.result);
    }
    EXPECT_FALSE(fs::exists(home.Root() / "no"));
}

TEST(ConfigFiles, SavingReplacesTheFileOnlyWhenItChangedAndNeverLosesTheOldOne)
{
    testsupport::CTempHome home;
    const std::string path = (home.Root() / "x.cfg").string();
    int value = 1;
    // Captures value by reference, so assigning 2 further down changes what the same writer
    // stores.
    const auto write = [&](CArchive& ar) { ar << value; };
    ASSERT_TRUE(ostrelva::SaveConfigFile(path, write));
    EXPECT_EQ(ReadBytes(path), Le32(1));
    const auto stamp = fs::last_write_time(path);
    // The writer produces the same four bytes again. The call still reports success, but the
    // unchanged time shows that the file was not replaced.
    ASSERT_TRUE(ostrelva::SaveConfigFile(path, write));
    EXPECT_EQ(fs::last_write_time(path), stamp);
    // A writer that fails leaves the old file.
    EXPECT_FALSE(ostrelva::SaveConfigFile(path, [](CArchive&) { AfxThrowArchiveException(CArchiveException::genericException); }));
    EXPECT_EQ(ReadBytes(path), Le32(1));
    // A folder that cannot be written to keeps the old file too.
    value = 2;
    // Without write permission on the folder no new entry can be made in it, although x.cfg itself
    // could still be written to. Saving must therefore fail without touching the old file.
    fs::permissions(home.Root(), fs::perms::owner_read | fs::perms::owner_exec);
    // Permissions do not hold root back, so under root the save may succeed and the checks below
    // are skipped.
    const bool writable = access(home.Root().c_str(), W_OK) == 0;  // root writes anyway
    const bool saved = ostrelva::SaveConfigFile(path, write);
    // Given back before anything is checked, so the folder can be emptied again whatever the
    // outcome.
    fs::permissions(home.Root(), fs::perms::owner_all);
    if (!writable) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(ReadBytes(path), Le32(1));
    }
    // Holds after the successful saves, the failing writer and the locked folder alike: no partial
    // file stays behind.
    EXPECT_FALSE(fs::exists(path + ".part"));
}

} // namespace
