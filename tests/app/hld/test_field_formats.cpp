// The field settings of the user's scripts: what a field without settings
// shows, what a setter leaves of the other choices, the stored bytes of a
// script's settings, the file each script's settings go to, and the store's
// restore (compiled scripts only, damaged files reported) and save.
#include "app/hld/UDDFieldFormatStore.h"
#include "app/hld/UDDScriptList.h"
#include "platform/Archive.h"
#include "platform/File.h"

#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

using testsupport::Bytes;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The state of a field as the tables read it.
std::string Shown(const CUDDScriptFieldFormats& f, const char* id)
{
    return std::to_string(f.GetDisplayFormat(id)) + (f.IsMsbFirst(id) ? " msb" : " lsb") +
           (f.IsExpanded(id) ? " expanded" : " collapsed") + (f.IsTableShown(id) ? " shown" : " hidden");
}

TEST(ScriptFieldFormats, ASetterChangesOnlyItsOwnChoice)
{
    CUDDScriptFieldFormats f;
    EXPECT_EQ(Shown(f, "op"), "2 msb collapsed hidden");
    struct SCase
    {
        std::function<void(CUDDScriptFieldFormats&)> set;
        std::string shown;
    };
    const std::vector<SCase> cases = {
        {[](CUDDScriptFieldFormats& s) { s.SetDisplayFormat("op", 4); }, "4 msb collapsed hidden"},
        {[](CUDDScriptFieldFormats& s) { s.SetMsbFirst("op", FALSE); }, "2 lsb collapsed hidden"},
        {[](CUDDScriptFieldFormats& s) { s.SetMsbFirst("op", TRUE); }, "2 msb collapsed hidden"},
        {[](CUDDScriptFieldFormats& s) { s.SetExpanded("op", TRUE); }, "2 msb expanded hidden"},
        {[](CUDDScriptFieldFormats& s) { s.SetTableShown("op", TRUE); }, "2 msb collapsed shown"},
    };
    for (const SCase& c : cases) {
        CUDDScriptFieldFormats one;
        c.set(one);
        EXPECT_EQ(Shown(one, "op"), c.shown);
        EXPECT_EQ(one.GetCount(), 1);
        // Identifiers are compared exactly, case included.
        EXPECT_EQ(Shown(one, "OP"), "2 msb collapsed hidden");
    }
}

// Two entries as the file holds them, worked out from the format: count,
// then per entry reserved, identifier, format byte, colour, expanded,
// table shown, LSB first.
TEST(ScriptFieldFormats, StoredBytesAndReadingBack)
{
    CUDDScriptFieldFormats f("/s/Proto.asl");
    f.SetDisplayFormat("op", 4);
    f.SetExpanded("op", TRUE);
    f.SetMsbFirst("op", FALSE);
    f.SetTableShown("Flags", TRUE);
    const Bytes expected =
        Cat({testsupport::Le32(2),
             testsupport::Le32(0), {2, 'o', 'p'}, {4}, testsupport::Le32(0x646464), testsupport::Le32(1),
             testsupport::Le32(0), testsupport::Le32(1),
             testsupport::Le32(0), {5, 'F', 'l', 'a', 'g', 's'}, {2}, testsupport::Le32(0x646464),
             testsupport::Le32(0), testsupport::Le32(1), testsupport::Le32(0)});
    const Bytes stored = testsupport::StoreBytes([&](CArchive& ar) { f.Serialize(ar); });
    EXPECT_EQ(stored, expected);

    // Reading appends to what the object holds.
    CUDDScriptFieldFormats back;
    back.SetDisplayFormat("first", 0);
    EXPECT_EQ(testsupport::LoadBytes(stored, [&](CArchive& ar) { back.Serialize(ar); }), 0u);
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_EQ(Shown(back, "op"), "4 lsb expanded hidden");
    EXPECT_EQ(Shown(back, "Flags"), "2 msb collapsed shown");
    EXPECT_EQ(back.GetDisplayFormat("first"), 0);

    // A count past the end of the bytes ends in the archive's error.
    Bytes cut = stored;
    cut[0] = 0xFF;
    cut[3] = 0x7F;
    CUDDScriptFieldFormats damaged;
    EXPECT_THROW(testsupport::LoadBytes(cut, [&](CArchive& ar) { damaged.Serialize(ar); }), CArchiveException);
}

TEST(FieldFormatStore, OneFileNamedAfterTheScript)
{
    CUDDFieldFormatStore store;
    store.SetFolder("/home/u/UDD Cfg");
    EXPECT_EQ(std::string(store.GetFormatPath("/opt/scripts/Proto.asl").c_str()), "/home/u/UDD Cfg/Proto.cfg");
    EXPECT_EQ(std::string(store.GetFormatPath("C:\\Scripts\\Proto.asl").c_str()), "/home/u/UDD Cfg/Proto.cfg");
    EXPECT_EQ(std::string(store.GetFormatPath("Other.ASL").c_str()), "/home/u/UDD Cfg/Other.cfg");

    CUDDScriptFieldFormats* a = store.FindOrAddScript("/a/Proto.asl");
    EXPECT_EQ(store.FindOrAddScript("/a/Proto.asl"), a);
    EXPECT_NE(store.FindOrAddScript("/b/Proto.asl"), a);
    EXPECT_EQ(store.GetCount(), 2);
}

// Files through plain archives, as a stand-in for the program's own save
// and load.
class FieldFormatStoreFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_store.SetFolder(m_folder.Path("").c_str());
        m_store.SetScriptList(&m_scripts);
        m_store.SetFileFunctions(
            [](const std::string& path, const CUDDFieldFormatStore::Serializer& read, std::string& keptAs) {
                if (!std::filesystem::exists(path))
                    return CUDDFieldFormatStore::Load::Missing;
                try {
                    CFile file(path.c_str(), CFile::modeRead);
                    CArchive ar(&file, CArchive::load);
                    read(ar);
                } catch (const CException&) {
                    keptAs = path + ".bad";
                    return CUDDFieldFormatStore::Load::Damaged;
                }
                return CUDDFieldFormatStore::Load::Loaded;
            },
            [](const std::string& path, const CUDDFieldFormatStore::Serializer& write) {
                CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
                CArchive ar(&file, CArchive::store);
                write(ar);
                ar.Close();
                return true;
            });
    }
    void Register(const char* path, int compiled)
    {
        m_scripts.Add("P", path, compiled, CByteArray(), CByteArray());
    }
    testsupport::TempFolder m_folder;
    CUDDScriptList m_scripts;
    CUDDFieldFormatStore m_store;
};

TEST_F(FieldFormatStoreFiles, RestoreForCompiledScriptsAndSaveEveryScript)
{
    Register("/one/Proto.asl", 1);
    Register("/two/Proto.asl", 1);
    Register("/x/Broken.asl", 0);
    {
        CUDDScriptFieldFormats saved;
        saved.SetDisplayFormat("op", 7);
        CFile file(m_folder.Path("Proto.cfg").c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        saved.Serialize(ar);
        ar.Close();
    }
    EXPECT_TRUE(m_store.RestoreAll().empty());
    // The two scripts of one file name both read that file; the script
    // that did not compile gets no settings now.
    ASSERT_EQ(m_store.GetCount(), 2);
    EXPECT_EQ(m_store.GetAt(0)->GetDisplayFormat("op"), 7);
    EXPECT_EQ(m_store.GetAt(1)->GetDisplayFormat("op"), 7);

    // A script first used later gets settings on demand; all are saved,
    // the one without entries too, and the last saved of one file name
    // is what the file holds.
    m_store.FindOrAddScript("/x/Later.asl");
    m_store.GetAt(1)->SetDisplayFormat("op", 0);
    m_store.SaveAll();
    EXPECT_EQ(std::filesystem::file_size(m_folder.Path("Later.cfg")), 4u);
    CUDDScriptFieldFormats reread;
    CFile file(m_folder.Path("Proto.cfg").c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    reread.Serialize(ar);
    EXPECT_EQ(reread.GetDisplayFormat("op"), 0);
}

TEST_F(FieldFormatStoreFiles, ADamagedFileIsReportedAndLeavesTheDefaults)
{
    Register("/one/Proto.asl", 1);
    CUDDScriptFieldFormats saved;
    saved.SetDisplayFormat("op", 7);
    saved.SetDisplayFormat("len", 4);
    const Bytes bytes = testsupport::StoreBytes([&](CArchive& ar) { saved.Serialize(ar); });
    std::ofstream(m_folder.Path("Proto.cfg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() - 5));
    const std::vector<CUDDFieldFormatStore::SDamaged> damaged = m_store.RestoreAll();
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0].path, m_folder.Path("Proto.cfg"));
    EXPECT_EQ(damaged[0].keptAs, m_folder.Path("Proto.cfg") + ".bad");
    ASSERT_EQ(m_store.GetCount(), 1);
    // What was read before the damage is dropped too.
    EXPECT_EQ(m_store.GetAt(0)->GetCount(), 0);
    EXPECT_EQ(m_store.GetAt(0)->GetDisplayFormat("op"), 2);
}

} // namespace
