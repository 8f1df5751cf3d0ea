// The custom project file (.cpr) byte by byte, the settings class its
// template chooses, its refusals, and the path the program remembers of it.
#include "app/projects/capture/CustomPrjDoc.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;
using testsupport::StoreBytes;

constexpr std::time_t kCreated = 1600000000;

Bytes Header(const std::string& family, const std::string& type, const std::string& version)
{
    Bytes b(208, 0);
    std::copy(family.begin(), family.end(), b.begin());
    std::copy(type.begin(), type.end(), b.begin() + 64);
    std::copy(version.begin(), version.end(), b.begin() + 128);
    return b;
}

// The record part as laid out in the file: record version, template
// version, source, counted name, kind, states, ids, launch mode, selected
// kind.
Bytes TemplateBytes(DWORD source, const std::string& name, DWORD kind, const Bytes& states, const Bytes& ids,
                    DWORD launch, DWORD selected)
{
    Bytes counted{static_cast<BYTE>(name.size())};
    counted.insert(counted.end(), name.begin(), name.end());
    return Concat({Le32(0), Le16(0), Le32(source), counted, Le32(kind), Le32(static_cast<DWORD>(states.size())),
                   states, Le32(static_cast<DWORD>(ids.size())), ids, Le32(launch), Le32(selected)});
}

Bytes EasySettingsStream(DWORD sampleCount)
{
    CAnalCapSettings settings;
    settings.m_creationTime = CTime(kCreated);
    settings.m_dwSampleCount = sampleCount;
    return StoreBytes([&](CArchive& ar) { settings.Serialize(ar); });
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string AsText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

CCustomPrjTemplateInfo CaptureTemplate()
{
    CCustomPrjTemplateInfo info;
    info.AddComponentStates({0, 1, 0, 1, 2, 1});
    info.AddComponentIds({0, 1, 2, 3, 4, 5});
    info.SetName("Capture");
    info.SetSource(5);
    info.SetSelectedKind(1);
    return info;
}

// Stand-ins for the two performance settings classes.
struct CEasyPerformance : CAnalPrjSettings
{
};
struct CAdvancedPerformance : CAnalPrjSettings
{
};

std::unique_ptr<CAnalPrjSettings> MakePerformance(bool advanced)
{
    if (advanced)
        return std::make_unique<CAdvancedPerformance>();
    return std::make_unique<CEasyPerformance>();
}

TEST(CustomProjectDocument, AKindZeroProjectIsHeaderRecordAndEasyCaptureSettings)
{
    testsupport::TempFolder folder;
    CCustomPrjDoc doc;
    doc.GetData().SetTemplateInfo(CaptureTemplate());
    auto* settings = dynamic_cast<CAnalCapSettings*>(doc.GetData().GetSettings());
    ASSERT_NE(settings, nullptr);
    settings->m_creationTime = CTime(kCreated);
    settings->m_dwSampleCount = 4321;
    std::vector<std::string> told;
    doc.SetPathListener([&](const CString& p) { told.push_back(p.str()); });

    const std::string path = folder.Path("Golden.cpr");
    ASSERT_TRUE(doc.OnSaveDocument(wxString::FromUTF8(path)));
    const Bytes golden = Concat({Header("USB", "Custom_Project", "0"),
                                 TemplateBytes(5, "Capture", 0, {0, 1, 0, 1, 2, 1}, {0, 1, 2, 3, 4, 5}, 0, 1),
                                 EasySettingsStream(4321)});
    EXPECT_EQ(ReadFile(path), golden);
    EXPECT_EQ(told, std::vector<std::string>{path});
    EXPECT_EQ(doc.GetTitleText(), CString(path.c_str())) << "the title is the full path";

    CCustomPrjDoc read;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(read.GetData().GetTemplateInfo().GetName(), CString("Capture"));
    EXPECT_TRUE(read.GetData().GetTemplateInfo().IsComponentEnabled(1));
    auto* readSettings = dynamic_cast<CAnalCapSettings*>(read.GetData().GetSettings());
    ASSERT_NE(readSettings, nullptr);
    EXPECT_EQ(readSettings->m_dwSampleCount, 4321u);
    EXPECT_EQ(read.GetTitleText(), CString(path.c_str()));
    const std::string again = folder.Path("Again.cpr");
    ASSERT_TRUE(read.OnSaveDocument(again.c_str()));
    EXPECT_EQ(ReadFile(again), golden);
}

// Kinds other than 1 hold the easy capture settings; kind 1 the
// performance class that component 6 chooses at the first call, kept
// however the template changes later.
TEST(CustomProjectDocument, TheKindChoosesTheSettingsClassOnceForAll)
{
    struct SCase
    {
        DWORD kind;
        BYTE component6;
        bool easyCapture;
        bool advancedPerformance;
    };
    const SCase cases[] = {
        {0, 1, true, false}, {2, 1, true, false}, {3, 2, true, false}, {1, 1, false, true}, {1, 2, false, false},
    };
    for (const SCase& c : cases) {
        CCustomPrjData data({}, MakePerformance);
        CCustomPrjTemplateInfo info;
        info.SetProjectKind(c.kind);
        info.AddComponentIds({6, 7});
        info.AddComponentStates({c.component6, static_cast<BYTE>(c.component6 == 1 ? 0 : 1)});
        data.SetTemplateInfo(info);
        CAnalPrjSettings* first = data.GetSettings();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(dynamic_cast<CAnalCapSettings*>(first) != nullptr, c.easyCapture) << c.kind;
        EXPECT_EQ(dynamic_cast<CAdvancedPerformance*>(first) != nullptr, c.advancedPerformance) << c.kind;
        // Another kind and the other performance option later change nothing.
        info.SetProjectKind(c.kind == 1 ? 0 : 1);
        info.GetComponentStates()[0] = c.component6 == 1 ? 2 : 1;
        data.SetTemplateInfo(info);
        EXPECT_EQ(data.GetSettings(), first) << c.kind;
    }

    // Handed-over settings replace the made ones.
    CCustomPrjData data;
    auto given = std::make_unique<CAnalCapSettings>();
    CAnalPrjSettings* raw = given.get();
    data.SetSettings(std::move(given));
    EXPECT_EQ(data.GetSettings(), raw);

    // Without performance settings a kind-1 project has none.
    CCustomPrjData noPerformance;
    CCustomPrjTemplateInfo performance;
    performance.SetProjectKind(1);
    noPerformance.SetTemplateInfo(performance);
    EXPECT_EQ(noPerformance.GetSettings(), nullptr);
    EXPECT_FALSE(noPerformance.CanMakeSettings());
}

// The header decides: versions "0" and "00" open; newer versions and other
// kinds are refused with their message (none while quiet), and a refused
// file leaves the document as it was.
TEST(CustomProjectDocument, TheHeaderDecidesWhetherTheProjectOpens)
{
    struct SCase
    {
        const char* family;
        const char* type;
        const char* version;
        const char* shown;  // nullptr: opens
    };
    const SCase cases[] = {
        {"USB", "Custom_Project", "0", nullptr},
        {"USB", "Custom_Project", "00", nullptr},
        {"USB", "Custom_Project", "1", "Invalid file version."},
        {"USB", "Custom_Project", "10", "Invalid file version."},
        {"USB", "Analyzer_Easy_Capture", "0", "Invalid file format."},
        {"PCI", "Custom_Project", "0", "Invalid file format."},
    };
    testsupport::TempFolder folder;
    const Bytes record = Concat({TemplateBytes(0, "X", 0, {1}, {1}, 0, 0), EasySettingsStream(777)});
    for (bool quiet : {false, true}) {
        testsupport::CModelHost host;
        host.quiet = quiet;
        for (const SCase& c : cases) {
            const std::string path =
                folder.Write("Case.cpr", AsText(Concat({Header(c.family, c.type, c.version), record})));
            CCustomPrjDoc doc;
            doc.GetData().GetTemplateInfo().SetName("before");
            platform::ScriptedMessageBoxes boxes;
            EXPECT_EQ(doc.OnOpenDocument(path.c_str()), c.shown ? FALSE : TRUE) << c.type << c.version;
            if (!c.shown) {
                EXPECT_EQ(boxes.Count(), 0u);
                EXPECT_EQ(doc.GetData().GetTemplateInfo().GetName(), CString("X"));
                EXPECT_EQ(dynamic_cast<CAnalCapSettings&>(*doc.GetData().GetSettings()).m_dwSampleCount, 777u);
                continue;
            }
            EXPECT_EQ(doc.GetData().GetTemplateInfo().GetName(), CString("before")) << c.type << c.version;
            EXPECT_TRUE(doc.GetPathName().IsEmpty());
            if (quiet) {
                EXPECT_EQ(boxes.Count(), 0u) << c.type << c.version;
            } else {
                ASSERT_EQ(boxes.Count(), 1u) << c.type << c.version;
                EXPECT_EQ(boxes.Last().text, c.shown);
            }
        }
    }
}

// A file that ends anywhere early, or is no plain file, opens as nothing
// with a message and leaves the held project whole.
TEST(CustomProjectDocument, ShortFilesAreRefusedAndLeaveNothingHalfOpen)
{
    testsupport::TempFolder folder;
    const Bytes whole = Concat({Header("USB", "Custom_Project", "0"),
                                TemplateBytes(1, "Cut", 0, {1, 2}, {1, 4}, 0, 0), EasySettingsStream(55)});
    std::vector<std::string> paths;
    for (size_t size : {size_t{0}, size_t{100}, size_t{208}, size_t{212}, size_t{222}, size_t{240}, whole.size() - 1})
        paths.push_back(folder.Write("Short" + std::to_string(size) + ".cpr",
                                     AsText(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)))));
    paths.push_back(folder.Path("Missing.cpr"));
    paths.push_back(folder.Root());
    for (const std::string& path : paths) {
        CCustomPrjDoc doc;
        doc.GetData().SetTemplateInfo(CaptureTemplate());
        CAnalPrjSettings* held = doc.GetData().GetSettings();
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(doc.OnOpenDocument(path.c_str())) << path;
        EXPECT_GE(boxes.Count(), 1u) << path;
        EXPECT_TRUE(doc.GetPathName().IsEmpty()) << path;
        EXPECT_EQ(doc.GetData().GetTemplateInfo().GetName(), CString("Capture")) << path;
        EXPECT_EQ(doc.GetData().GetSettings(), held) << path;
    }
}

// Until the performance settings exist, a performance project says so
// instead of reading a stream it cannot understand.
TEST(CustomProjectDocument, PerformanceProjectsSayTheyCannotBeOpenedYet)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Write(
        "Perf.cpr", AsText(Concat({Header("USB", "Custom_Project", "0"),
                                   TemplateBytes(0, "P", 1, {1, 0, 1, 0, 1}, {6, 7, 2, 3, 5}, 0, 0), Bytes(600, 0)})));
    CCustomPrjDoc doc;
    platform::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CCustomPrjDoc::kTextPerformanceNotYet);

    // With the performance settings the same template reads its class.
    CCustomPrjDoc withPerformance({}, MakePerformance);
    withPerformance.GetData().GetTemplateInfo().SetProjectKind(1);
    withPerformance.GetData().GetTemplateInfo().AddComponentStates({1});
    withPerformance.GetData().GetTemplateInfo().AddComponentIds({6});
    ASSERT_NE(withPerformance.GetData().GetSettings(), nullptr);
    const std::string saved = folder.Path("Saved.cpr");
    ASSERT_TRUE(withPerformance.OnSaveDocument(saved.c_str()));
    CCustomPrjDoc reread({}, MakePerformance);
    ASSERT_TRUE(reread.OnOpenDocument(saved.c_str()));
    EXPECT_NE(dynamic_cast<CAdvancedPerformance*>(reread.GetData().GetSettings()), nullptr);
}

// A save that cannot be written keeps the old file and is not remembered.
TEST(CustomProjectDocument, AFailedSaveIsNotRemembered)
{
    testsupport::TempFolder folder;
    CCustomPrjDoc doc;
    std::vector<std::string> told;
    doc.SetPathListener([&](const CString& p) { told.push_back(p.str()); });
    const std::string unwritable = (std::filesystem::path(folder.Path("no such folder")) / "P.cpr").string();
    EXPECT_FALSE(doc.OnSaveDocument(wxString::FromUTF8(unwritable)));
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
}

// The whole project written to a stream (as the default project is) is
// the file a save writes; a project whose settings cannot be made fails the
// stream instead of leaving an empty file that looks written.
TEST(CustomProjectDocument, TheProjectWrittenToAStreamIsTheSavedFile)
{
    testsupport::TempFolder folder;
    CCustomPrjDoc doc;
    doc.GetData().GetTemplateInfo().SetName("Capture");
    doc.GetData().GetTemplateInfo().AddComponentIds({1, 5});
    doc.GetData().GetTemplateInfo().AddComponentStates({1, 1});
    doc.GetData().GetSettings()->m_dwSampleCount = 4321;
    const std::string saved = folder.Path("Saved.cpr");
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    std::ostringstream stream;
    EXPECT_TRUE(doc.SaveObject(stream).good());
    const Bytes file = ReadFile(saved);
    ASSERT_GT(file.size(), 208u);
    const std::string written = stream.str();
    EXPECT_EQ(Bytes(written.begin(), written.end()), file);

    CCustomPrjDoc performance;
    performance.GetData().GetTemplateInfo().SetProjectKind(1);
    std::ostringstream refused;
    EXPECT_FALSE(performance.SaveObject(refused).good());
}

} // namespace
