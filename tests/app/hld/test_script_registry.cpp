// The registry of decoding scripts: the bytes of UDDScripts.cfg (written as
// version 3, older records read with their defaults), refusal of damaged
// files, the start-up registration of a folder's scripts and the bringing
// up to date when a trace opens.
#include "app/hld/UDDScriptList.h"

#include "ScriptFiles.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/Progress.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using RegistryBytes = testsupport::Bytes;

namespace {

// Little pieces of the file's bytes, for the older record versions.
struct SBytes
{
    RegistryBytes b;
    SBytes& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<BYTE>(v >> (8 * i)));
        return *this;
    }
    SBytes& str(const std::string& s)
    {
        b.push_back(static_cast<BYTE>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    SBytes& raw(std::initializer_list<BYTE> bytes)
    {
        b.insert(b.end(), bytes);
        return *this;
    }
};

RegistryBytes Store(CUDDScriptList& list)
{
    return testsupport::StoreBytes([&](CArchive& ar) { list.Serialize(ar); });
}

std::vector<std::string> Names(const CUDDScriptList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.emplace_back(list.GetAt(i)->m_strProtocolName.c_str());
    return names;
}

std::vector<std::string> Files(const CUDDScriptList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(fs::path(list.GetAt(i)->m_strScriptPath.c_str()).filename().string());
    return names;
}

struct ByteArray : CByteArray
{
    ByteArray(std::initializer_list<BYTE> bytes)
    {
        for (BYTE b : bytes)
            Add(b);
    }
};

void SetFileTime(const std::string& path, int secondsFromNow)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
}

} // namespace

TEST(ScriptRegistryFile, WritesVersionThreeRecordsByteForByte)
{
    CUDDScriptList list;
    CStringArray ids;
    ids.Add("CmdOut");
    ids.Add("DataIn");
    list.Add("Proto X", "/s/a.asl", 1, ByteArray({1, 2}), ByteArray({2, 1}), ids);
    list.Add("No Name", "/s/b.asl", 0, CByteArray(), CByteArray());
    list.GetAt(0)->m_tLastWrite = CTime(static_cast<std::time_t>(1600000000));
    list.GetAt(1)->m_tLastWrite = CTime(static_cast<std::time_t>(0));

    const RegistryBytes golden = {
        0x02, 0x00, 0x00, 0x00,                                    // two records
        0x03, 0x00, 0x00, 0x00,                                    // version 3
        0x07, 'P', 'r', 'o', 't', 'o', ' ', 'X',                   // protocol name
        0x08, '/', 's', '/', 'a', '.', 'a', 's', 'l',              // script path
        0x00, 0x10, 0x5E, 0x5F,                                    // 1600000000
        0x02, 0x00, 0x00, 0x00,                                    // two endpoints
        0x01, 0x02,                                                // their numbers
        0x01, 0x00, 0x00, 0x00,                                    // compiled
        0x02, 0x01,                                                // OUT, IN
        0x06, 'C', 'm', 'd', 'O', 'u', 't',                        // identifiers
        0x06, 'D', 'a', 't', 'a', 'I', 'n',
        0x03, 0x00, 0x00, 0x00,                                    // version 3
        0x07, 'N', 'o', ' ', 'N', 'a', 'm', 'e',
        0x08, '/', 's', '/', 'b', '.', 'a', 's', 'l',
        0x00, 0x00, 0x00, 0x00,                                    // time 0
        0x00, 0x00, 0x00, 0x00,                                    // no endpoints
        0x00, 0x00, 0x00, 0x00,                                    // not compiled
    };
    ASSERT_EQ(Store(list), golden);

    CUDDScriptList read;
    EXPECT_EQ(testsupport::LoadBytes(golden, [&](CArchive& ar) { read.Serialize(ar); }), 0u);
    ASSERT_EQ(read.GetCount(), 2);
    const CUDDScriptInfo& a = *read.GetAt(0);
    EXPECT_EQ(a.m_tLastWrite.GetTime(), 1600000000);
    EXPECT_EQ(a.m_aDirections[0], 2);
    EXPECT_EQ(a.m_aEndpointIds[1], "DataIn");
    EXPECT_EQ(read.IsCompiled(0), 1);
    EXPECT_EQ(read.IsCompiled(1), 0);
    EXPECT_EQ(Store(read), golden);
}

// Records of versions 1 and 2 read with directions 0 and empty identifiers
// where they lack them, and are written back as version 3.
TEST(ScriptRegistryFile, OlderRecordsReadWithDefaultsAndWriteBackAsVersionThree)
{
    struct SCase
    {
        int version;
        RegistryBytes record;
        std::vector<int> directions;
    };
    auto head = [](int version) {
        return SBytes().u32(static_cast<uint32_t>(version)).str("Old").str("/s/o.asl").u32(1234).u32(2).raw({3, 4}).u32(1);
    };
    const std::vector<SCase> cases = {
        {1, head(1).b, {0, 0}},
        {2, head(2).raw({1, 2}).b, {1, 2}},
        {3, head(3).raw({1, 2}).str("A").str("B").b, {1, 2}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version);
        RegistryBytes file = SBytes().u32(1).b;
        file.insert(file.end(), c.record.begin(), c.record.end());
        CUDDScriptList list;
        EXPECT_EQ(testsupport::LoadBytes(file, [&](CArchive& ar) { list.Serialize(ar); }), 0u);
        ASSERT_EQ(list.GetCount(), 1);
        const CUDDScriptInfo& r = *list.GetAt(0);
        EXPECT_EQ(r.m_strScriptPath, "/s/o.asl");
        ASSERT_EQ(r.m_aDirections.GetSize(), 2);
        ASSERT_EQ(r.m_aEndpointIds.GetSize(), 2);
        EXPECT_EQ(r.m_aDirections[0], c.directions[0]);
        EXPECT_EQ(r.m_aDirections[1], c.directions[1]);
        EXPECT_EQ(r.m_aEndpointIds[0], c.version == 3 ? "A" : "");

        SBytes written = SBytes().u32(1).u32(3).str("Old").str("/s/o.asl").u32(1234).u32(2).raw({3, 4}).u32(1);
        written.raw({static_cast<BYTE>(c.directions[0]), static_cast<BYTE>(c.directions[1])});
        written.str(c.version == 3 ? "A" : "").str(c.version == 3 ? "B" : "");
        EXPECT_EQ(Store(list), written.b);
    }
}

// A damaged file is refused as a whole: the list keeps what it held, and
// no count taken from the file is allocated before the file is seen to
// hold it.
TEST(ScriptRegistryFile, DamagedFilesAreRefusedAndLeaveTheListAsItWas)
{
    CUDDScriptList source;
    source.Add("Proto X", "/s/a.asl", 1, ByteArray({1, 2}), ByteArray({2, 1}));
    const RegistryBytes whole = Store(source);

    std::vector<std::pair<std::string, RegistryBytes>> cases;
    for (size_t cut = 0; cut < whole.size(); ++cut)
        cases.emplace_back("cut at " + std::to_string(cut), RegistryBytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    cases.emplace_back("record count 0xFFFFFFFF", SBytes().u32(0xFFFFFFFF).b);
    cases.emplace_back("endpoint count 0xFFFFFFF0",
                       SBytes().u32(1).u32(3).str("N").str("/p").u32(0).u32(0xFFFFFFF0).raw({1, 2, 3, 4, 5, 6}).b);
    cases.emplace_back("version 4", SBytes().u32(1).u32(4).str("N").str("/p").u32(0).u32(0).u32(1).b);
    cases.emplace_back("version 0", SBytes().u32(1).u32(0).str("N").str("/p").u32(0).u32(0).u32(1).b);

    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        CUDDScriptList list;
        list.Add("Kept", "/s/kept.asl", 1, CByteArray(), CByteArray());
        EXPECT_THROW(testsupport::LoadBytes(bytes, [&](CArchive& ar) { list.Serialize(ar); }), CArchiveException);
        EXPECT_EQ(Names(list), std::vector<std::string>{"Kept"});
    }
}

TEST(ScriptRegistry, PathsAreFoundWithoutRegardToCaseAndRecordsRemoved)
{
    CUDDScriptList list;
    list.Add("A", "/s/One.asl", 1, CByteArray(), CByteArray());
    list.Add("B", "/s/two.asl", 0, CByteArray(), CByteArray());
    list.Add("C", "/s/three.asl", 1, CByteArray(), CByteArray());
    EXPECT_EQ(list.FindByPath("/S/ONE.ASL"), list.GetAt(0));
    EXPECT_TRUE(list.IsPathRegistered("/s/TWO.asl"));
    EXPECT_FALSE(list.IsPathRegistered("/s/one.as"));
    EXPECT_TRUE(list.IsUsable("/s/one.asl"));
    EXPECT_FALSE(list.IsUsable("/s/two.asl"));
    EXPECT_FALSE(list.IsUsable("/s/four.asl"));
    list.RemoveAt(1);
    list.RemoveAt(7);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "C"}));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

class ScriptFolder : public ::testing::Test
{
protected:
    std::string Write(const std::string& name, const std::string& text) { return m_folder.Write(name, text); }
    testsupport::TempFolder m_folder;
    CUDDScriptList m_list;
};

// The start-up registration: scripts in the order of their names, the
// first of one protocol name, any number without a name, none that fails
// to compile, and none with another extension. Nothing is written beside
// the scripts.
TEST_F(ScriptFolder, StartUpRegistersTheFolderScriptsSortedByName)
{
    using testsupport::ScriptText;
    using testsupport::TwoEndpointScript;
    Write("d-second-x.asl", ScriptText("Proto X"));
    Write("b-first-x.ASL", TwoEndpointScript("Proto X"));
    Write("c-unnamed.asl", ScriptText(""));
    Write("a-unnamed.AsL", ScriptText(""));
    Write("e-broken.asl", ScriptText("Broken", {}, {}, true));
    Write("f-hid.asl", ScriptText("Proto Y"));
    Write("g-not.asl.bak", ScriptText("Proto Z"));
    Write("hasl", ScriptText("Proto Z"));
    fs::create_directory(m_folder.Path("i-folder.asl"));
    const auto before = std::distance(fs::directory_iterator(m_folder.Root()), fs::directory_iterator());

    EXPECT_EQ(m_list.LoadFolder(m_folder.Root().c_str(), false), 4);
    EXPECT_EQ(Files(m_list), (std::vector<std::string>{"a-unnamed.AsL", "b-first-x.ASL", "c-unnamed.asl", "f-hid.asl"}));
    EXPECT_EQ(Names(m_list), (std::vector<std::string>{"No Name", "Proto X", "No Name", "Proto Y"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Root()), fs::directory_iterator()), before);

    // The endpoints the script's transfers use, with their identifiers.
    const CUDDScriptInfo& two = *m_list.GetAt(1);
    EXPECT_EQ(two.m_bCompiled, 1);
    ASSERT_EQ(two.m_aEndpoints.GetSize(), 2);
    EXPECT_EQ(two.m_aEndpoints[0], 1);
    EXPECT_EQ(two.m_aDirections[0], 2);
    EXPECT_EQ(two.m_aEndpointIds[0], "CmdOut");
    EXPECT_EQ(two.m_aEndpoints[1], 2);
    EXPECT_EQ(two.m_aDirections[1], 1);
    EXPECT_EQ(two.m_aEndpointIds[1], "DataIn");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(two.m_strScriptPath, status));
    EXPECT_EQ(two.m_tLastWrite, status.m_mtime);

    // A second start-up compiles only what is not listed: a listed script
    // keeps its record even when its file changed meanwhile.
    Write("f-hid.asl", ScriptText("Proto Y", {}, {}, true));
    m_list.GetAt(3)->m_bCompiled = 1;
    EXPECT_EQ(m_list.LoadFolder(m_folder.Root().c_str(), false), 0);
    EXPECT_EQ(m_list.GetCount(), 4);
    EXPECT_EQ(m_list.IsCompiled(3), 1);
}

TEST_F(ScriptFolder, StartUpProgressNamesEachScriptAndAMissingFolderAddsNothing)
{
    Write("one.asl", testsupport::ScriptText("One"));
    Write("two.asl", testsupport::ScriptText("Two"));
    platform::ScriptedProgress scripted;
    EXPECT_EQ(m_list.LoadFolder(m_folder.Root().c_str(), true), 2);
    std::vector<std::string> texts;
    for (const platform::ProgressRecord& window : scripted.Records())
        for (const std::string& text : window.texts)
            texts.push_back(text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Loading script file .../one", "Loading script file .../two"}));
    ASSERT_EQ(scripted.OpenCount(), 1u);
    EXPECT_TRUE(scripted.Record(0).closed);

    EXPECT_EQ(m_list.LoadFolder(m_folder.Path("none").c_str(), true), 0);
    EXPECT_EQ(m_list.GetCount(), 2);
}

// Opening a trace brings the registry up to date: a vanished script goes,
// a script whose time changed is compiled again in place (its log beside
// it, no copy of it), and the rest is left alone.
TEST_F(ScriptFolder, RefreshDropsVanishedAndRecompilesChangedScripts)
{
    using testsupport::ScriptText;
    const std::string kept = Write("kept.asl", testsupport::TwoEndpointScript("Kept"));
    const std::string gone = Write("gone.asl", ScriptText("Gone"));
    const std::string broken = Write("broken.asl", ScriptText("Fine"));
    const std::string renamed = Write("renamed.asl", ScriptText("Old Name"));
    const std::string touched = Write("touched.asl", ScriptText("", {}, {}, true));
    ASSERT_EQ(m_list.LoadFolder(m_folder.Root().c_str(), false), 4);
    // A record whose script failed before, and whose file is then touched
    // without a change: compiled again, it stays failed.
    m_list.Add("No Name", touched.c_str(), 1, CByteArray(), CByteArray());
    const CTime keptTime = m_list.FindByPath(kept.c_str())->m_tLastWrite;

    fs::remove(gone);
    Write("broken.asl", ScriptText("Fine", {}, {}, true));
    SetFileTime(broken, 5);
    Write("renamed.asl", ScriptText(""));
    SetFileTime(renamed, 7);
    SetFileTime(touched, 9);
    ASSERT_EQ(m_list.FindByPath(renamed.c_str())->m_aEndpointIds.GetSize(), 1);
    m_list.FindByPath(renamed.c_str())->m_aEndpointIds[0] = "Mine";
    m_list.FindByPath(renamed.c_str())->m_aEndpoints[0] = 3;

    EXPECT_EQ(m_list.Refresh(), 4);
    EXPECT_EQ(m_list.FindByPath(gone.c_str()), nullptr);
    EXPECT_EQ(m_list.GetCount(), 4);

    const CUDDScriptInfo* b = m_list.FindByPath(broken.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_bCompiled, 0);
    EXPECT_TRUE(fs::exists(m_folder.Path("broken.txt")));
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(broken.c_str(), status));
    EXPECT_EQ(b->m_tLastWrite, status.m_mtime);

    const CUDDScriptInfo* r = m_list.FindByPath(renamed.c_str());
    EXPECT_EQ(r->m_bCompiled, 1);
    EXPECT_EQ(r->m_strProtocolName, "No Name");
    // The endpoints stay what they were.
    ASSERT_EQ(r->m_aEndpointIds.GetSize(), 1);
    EXPECT_EQ(r->m_aEndpointIds[0], "Mine");
    EXPECT_EQ(r->m_aEndpoints[0], 3);

    EXPECT_EQ(m_list.FindByPath(touched.c_str())->m_bCompiled, 0);
    EXPECT_EQ(m_list.FindByPath(kept.c_str())->m_tLastWrite, keptTime);
    EXPECT_FALSE(fs::exists(m_folder.Path("kept.txt")));
    for (const auto& entry : fs::directory_iterator(m_folder.Root()))
        EXPECT_NE(entry.path().filename().string()[0], '~') << entry.path();

    // Nothing changed since: nothing is compiled again.
    EXPECT_EQ(m_list.Refresh(), 0);
}
