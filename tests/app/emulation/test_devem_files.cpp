// The device-emulation documents' files: default names per kind, loads that
// fail leaving the document as it was, saves that keep the file's mode and
// change nothing when they fail, the document's data blocks.
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>

namespace {

// Reads in binary so that sizes match the bytes on disk. A file that can't be opened gives an
// empty vector instead of an error, so callers should also check the size where that matters.
std::vector<char> FilesRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DevEmFiles, DefaultFileNamesPerKind)
{
    struct Row
    {
        // Each row needs a different class, so it holds a factory and not a document. The
        // documents are then handled through the base class pointer.
        std::function<std::unique_ptr<CAnalAdvDevModeDoc>()> make;
        int kind;
        const char* path;
        const char* filter;
    };
    // The first folder has no trailing slash and the others do; both forms must yield a path with
    // a single separator.
    const Row rows[] = {
        {[] { return std::make_unique<CAnalAdvDevModeDoc>(SProjectEnvironment{}, "/dm"); }, 0,
         "/dm/Device Emulation.adm", "Device Emulation File (*.adm)|*.adm|"},
        {[] { return std::make_unique<CAnalAdvOTGDualRoleExrDoc>(SProjectEnvironment{}, "/dm/"); }, 1,
         "/dm/Advance OTG Dual-Role Device.aoe", "Advance OTG Exerciser File (*.aoe)|*.aoe|"},
        {[] { return std::make_unique<CAnalAdvAdvDevModeDoc>(SProjectEnvironment{}, "/dm/"); }, 2,
         "/dm/Advance Device Emulation.ade", "Advance Device Emulation File (*.ade)|*.ade|"},
    };
    for (const Row& row : rows) {
        std::unique_ptr<CAnalAdvDevModeDoc> doc = row.make();
        EXPECT_EQ(doc->GetEmulationKind(), row.kind);
        EXPECT_EQ(doc->GetDefaultFilePath(), row.path);
        EXPECT_STREQ(DevEmKindOf(row.kind).filter, row.filter);
    }
}

TEST(DevEmFiles, FailedLoadLeavesTheDocument)
{
    testsupport::TempFolder folder;
    CAnalAdvAdvDevModeDoc source;
    source.ResetToDefaultDevice();
    source.SetEmulationTitle("Saved");
    const std::string path = folder.Path("saved.ade");
    ASSERT_TRUE(source.SaveFile(path.c_str()));

    CAnalAdvAdvDevModeDoc doc;
    // Speed code 3 builds a pair of devices. With the added command, the active page and the
    // unchanged title, it gives the document state that differs from the saved file, so a partial
    // load would be noticed.
    doc.LoadDefaultDevice(3);
    doc.GetCommandList().AddCommand("mine");
    doc.SetActivePage(4);
    CUSBDev* first = doc.GetFirstDevice();
    const std::vector<char> whole = FilesRead(path);
    // The cuts run from an empty file to one lacking just its last byte. In that last case nearly
    // everything reads correctly before the failure, so a load must finish reading before it
    // replaces any part of the document.
    for (size_t cut : {size_t(0), size_t(10), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::string truncated = folder.Path("cut.ade");
        // The stream is a temporary, closed at the end of this statement. That flushes the bytes
        // before LoadFile opens the same path.
        std::ofstream(truncated, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(cut));
        EXPECT_FALSE(doc.LoadFile(truncated.c_str()));
        // Compares pointers, not contents: the very same device object has to survive, since other
        // code may still hold its address.
        EXPECT_EQ(doc.GetFirstDevice(), first);
        EXPECT_NE(doc.GetSecondDevice(), nullptr);
        EXPECT_EQ(doc.GetCommandList().GetSize(), 1);
        EXPECT_EQ(doc.GetEmulationTitle(), "Easy Device Emulation");
        EXPECT_EQ(doc.GetActivePage(), 4);
    }
    EXPECT_FALSE(doc.LoadFile(folder.Root().c_str())) << "a folder is not read";
    EXPECT_FALSE(doc.LoadFile(folder.Path("missing.ade").c_str()));

    // The same document now takes the intact file, and nothing of the old state may remain: the
    // second device goes, and "mine" is replaced by the saved command instead of being joined by
    // it.
    ASSERT_TRUE(doc.LoadFile(path.c_str()));
    EXPECT_EQ(doc.GetEmulationTitle(), "Saved");
    EXPECT_EQ(doc.GetSecondDevice(), nullptr);
    ASSERT_EQ(doc.GetCommandList().GetSize(), 1);
    EXPECT_EQ(doc.GetCommandList().GetAt(0)->GetName(), "New Command");
    EXPECT_EQ(doc.GetFirstDevice()->GetOtgDeviceType(), 2u);
}

TEST(DevEmFiles, SaveKeepsTheModeAndAFailedSaveChangesNothing)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Path("Device Emulation.adm");
    std::ofstream(path) << "old";
    // The mode is set explicitly because the one given at creation depends on the process's umask.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    CAnalAdvDevModeDoc doc;
    doc.LoadDefaultDevice(1);
    ASSERT_TRUE(doc.SaveFile(path.c_str()));
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also carries the file type; the mask leaves only the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    // A pair whose first record lost its pair flag, modified: a save into a
    // folder that does not exist keeps the second device, the flag and the
    // speed byte.
    doc.LoadDefaultDevice(3);
    // These two changes are ones a save could be tempted to correct on its way to writing. After a
    // failure they must still be as set here.
    doc.GetFirstDevice()->SetDeviceType(0);
    doc.GetSettings().m_nBusSpeedCode = 2;
    doc.SetModifiedFlag(TRUE);
    EXPECT_FALSE(doc.SaveFile(folder.Path("no/such/folder.adm").c_str()));
    EXPECT_NE(doc.GetSecondDevice(), nullptr);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetSettings().m_nBusSpeedCode, 2);
    EXPECT_EQ(FilesRead(path).size(), std::filesystem::file_size(path));
    // The placeholder "old" is three bytes long, so a larger file proves that the first save's
    // contents are there.
    EXPECT_GT(FilesRead(path).size(), 3u) << "the file saved before stays";
}

// A document never given its default device (or given a speed code
// without one) still saves a file that reads back, with its settings'
// speed; a failed save leaves it without a device as before.
TEST(DevEmFiles, ADocumentWithoutADeviceSavesAFileThatReadsBack)
{
    testsupport::TempFolder folder;
    // -1 skips LoadDefaultDevice altogether; 7 calls it with a code for which it creates no
    // device. Both must reach the save in the same state.
    for (const int speedCode : {-1, 7}) {
        SCOPED_TRACE(speedCode);
        CAnalAdvAdvDevModeDoc doc;
        if (speedCode >= 0)
            doc.LoadDefaultDevice(speedCode);
        doc.GetSettings().m_nBusSpeedCode = 2;
        ASSERT_EQ(doc.GetFirstDevice(), nullptr);
        // Writing needs a device record, so a device made for the save has to be taken away again
        // when the save fails.
        EXPECT_FALSE(doc.SaveFile(folder.Path("no/such/folder.ade").c_str()));
        EXPECT_EQ(doc.GetFirstDevice(), nullptr);

        const std::string path = folder.Path("plain.ade");
        ASSERT_TRUE(doc.SaveFile(path.c_str()));
        CAnalAdvAdvDevModeDoc again;
        ASSERT_TRUE(again.LoadFile(path.c_str()));
        ASSERT_NE(again.GetFirstDevice(), nullptr);
        // The device read back has speed 2, which can only come from the settings, as the document
        // had no device to take it from.
        EXPECT_EQ(again.GetFirstDevice()->GetDeviceSpeed(), 2);
        EXPECT_EQ(again.GetSecondDevice(), nullptr);
    }
}

TEST(DevEmFiles, DataBlocksOfTheDocument)
{
    testsupport::TempFolder folder;
    platform::ScriptedMessageBoxes boxes;
    CAnalAdvDevModeDoc doc;
    // An empty path counts as success with no list, whereas a named file that is missing is a
    // failure. In both cases GetDataBlocks stays null, so the return value is the only way to tell
    // them apart.
    EXPECT_TRUE(doc.LoadDataBlocks(""));
    EXPECT_EQ(doc.GetDataBlocks(), nullptr);
    EXPECT_FALSE(doc.LoadDataBlocks(folder.Path("missing.dat").c_str()));
    EXPECT_EQ(doc.GetDataBlocks(), nullptr);

    CDataBlockList blocks;
    blocks.AddEmpty(2);
    const std::string path = folder.Path("DataBlocks.dat");
    ASSERT_TRUE(platform::SaveArchiveFile(path.c_str(), [&blocks](CArchive& ar) { blocks.SerializeFile(ar); }));
    SProjectEnvironment environment;
    // Setting the path in the environment is enough: the constructor loads the blocks itself,
    // without a call to LoadDataBlocks here.
    environment.dataBlocksFile = path;
    CAnalAdvDevModeDoc withBlocks(environment);
    ASSERT_NE(withBlocks.GetDataBlocks(), nullptr);
    EXPECT_EQ(withBlocks.GetDataBlocks()->GetSize(), 2);
}

} // namespace
