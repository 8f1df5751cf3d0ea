// The easy capture project file (.ecp) byte by byte, its refusals, the
// close question, and the path the program remembers of it.
#include "app/projects/capture/AnalCapDoc.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::StoreBytes;

constexpr std::time_t kEasyCaptureDocumentCreated = 1600000000;

// The signature header: family, type and version, each NUL-padded to its
// field (64, 64, 16), then 64 reserved zeros.
Bytes EasyCaptureDocumentHeader(const std::string& family, const std::string& type, const std::string& version)
{
    Bytes b(208, 0);
    std::copy(family.begin(), family.end(), b.begin());
    std::copy(type.begin(), type.end(), b.begin() + 64);
    std::copy(version.begin(), version.end(), b.begin() + 128);
    return b;
}

// The stream of settings as a new project has them (with a fixed creation
// time), after a change made by the caller.
template <typename Change>
Bytes SettingsStream(Change change)
{
    CAnalCapSettings settings;
    settings.m_creationTime = CTime(kEasyCaptureDocumentCreated);
    change(settings);
    return StoreBytes([&](CArchive& ar) { settings.Serialize(ar); });
}

Bytes NewSettingsStream()
{
    return SettingsStream([](CAnalCapSettings&) {});
}

Bytes EasyCaptureDocumentReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string EasyCaptureDocumentAsText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

TEST(EasyCaptureDocument, ANewProjectIsSavedAsHeaderAndSettingsAndReadBack)
{
    testsupport::TempFolder folder;
    CAnalCapDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.IsModified());
    doc.GetSettings().m_creationTime = CTime(kEasyCaptureDocumentCreated);
    const std::string path = folder.Path("New.ecp");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    const Bytes file = EasyCaptureDocumentReadFile(path);
    EXPECT_EQ(file, Concat({EasyCaptureDocumentHeader("USB", "Analyzer_Easy_Capture", "4"), NewSettingsStream()}));
    // The header's texts where a reader of the format finds them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "USB");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 64)), "Analyzer_Easy_Capture");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 128)), "4");

    // A project with other values comes back with them.
    const Bytes changed = SettingsStream([](CAnalCapSettings& s) {
        s.m_dwSampleCount = 4096;
        s.m_dwPreTrigger = 17;
        s.m_bAutoRun = 1;
        s.m_nAutoRunCount = 999999;
        s.m_bTimingAnalyzer = 1;
        s.m_dwProjectWord = 1;
    });
    const std::string other = folder.Write("Other.ecp", EasyCaptureDocumentAsText(Concat({EasyCaptureDocumentHeader("USB", "Analyzer_Easy_Capture", "4"),
                                                                        changed})));
    CAnalCapDoc read;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(read.OnOpenDocument(other.c_str()));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(read.GetSettings().m_dwSampleCount, 4096u);
    EXPECT_EQ(read.GetSettings().m_dwPreTrigger, 17u);
    EXPECT_EQ(read.GetSettings().m_bAutoRun, 1u);
    EXPECT_EQ(read.GetSettings().m_nAutoRunCount, 999999u);
    EXPECT_EQ(read.GetSettings().m_bTimingAnalyzer, 1u);
    EXPECT_EQ(read.GetSettings().m_dwProjectWord, 1u);
    EXPECT_EQ(read.GetPathName(), CString(other.c_str()));
    EXPECT_FALSE(read.IsModified());
    // Saved again, the same bytes.
    const std::string again = folder.Path("Again.ecp");
    ASSERT_TRUE(read.OnSaveDocument(again.c_str()));
    EXPECT_EQ(EasyCaptureDocumentReadFile(again), EasyCaptureDocumentReadFile(other));
}

// The header decides: older versions open, a newer one and another kind
// are refused with their message, and a refused file changes nothing.
TEST(EasyCaptureDocument, TheHeaderDecidesWhetherTheProjectOpens)
{
    struct SCase
    {
        const char* family;
        const char* type;
        const char* version;
        bool opens;
        const char* shown;
    };
    const SCase cases[] = {
        {"USB", "Analyzer_Easy_Capture", "4", true, nullptr},
        {"USB", "Analyzer_Easy_Capture", "3", true, nullptr},
        {"USB", "Analyzer_Easy_Capture", "5", false, "Invalid file version."},
        {"USB", "Analyzer_Advanced_Capture", "4", false, "Invalid file format."},
        {"PCI", "Analyzer_Easy_Capture", "4", false, "Invalid file format."},
    };
    testsupport::TempFolder folder;
    const Bytes stream = SettingsStream([](CAnalCapSettings& s) { s.m_dwSampleCount = 777; });
    for (const SCase& c : cases) {
        const std::string path =
            folder.Write("Case.ecp", EasyCaptureDocumentAsText(Concat({EasyCaptureDocumentHeader(c.family, c.type, c.version), stream})));
        CAnalCapDoc doc;
        std::vector<std::string> told;
        doc.SetPathListener([&](const CString& p) { told.push_back(p.str()); });
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(doc.OnOpenDocument(path.c_str()), c.opens ? TRUE : FALSE) << c.type << c.version;
        EXPECT_EQ(doc.GetSettings().m_dwSampleCount, c.opens ? 777u : 1000u) << c.type << c.version;
        if (c.shown) {
            ASSERT_EQ(boxes.Count(), 1u) << c.type << c.version;
            EXPECT_EQ(boxes.Last().text, c.shown);
            EXPECT_TRUE(doc.GetPathName().IsEmpty());
            EXPECT_TRUE(told.empty()) << "a refused file is not remembered";
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_EQ(told, std::vector<std::string>{path});
        }
    }
}

// A file that ends early, is shorter than its header, or is no plain file
// opens as nothing, with a message, and is not remembered.
TEST(EasyCaptureDocument, ShortFilesAndOtherPathsAreRefused)
{
    testsupport::TempFolder folder;
    const Bytes whole = Concat({EasyCaptureDocumentHeader("USB", "Analyzer_Easy_Capture", "4"), NewSettingsStream()});
    std::vector<std::string> paths;
    for (size_t size : {size_t{0}, size_t{100}, size_t{208}, size_t{400}, whole.size() - 1})
        paths.push_back(folder.Write("Short" + std::to_string(size) + ".ecp",
                                     EasyCaptureDocumentAsText(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)))));
    paths.push_back(folder.Path("Missing.ecp"));
    paths.push_back(folder.Path(""));
    for (const std::string& path : paths) {
        CAnalCapDoc doc;
        bool told = false;
        doc.SetPathListener([&](const CString&) { told = true; });
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(doc.OnOpenDocument(path.c_str())) << path;
        EXPECT_GE(boxes.Count(), 1u) << path;
        EXPECT_TRUE(doc.GetPathName().IsEmpty()) << path;
        EXPECT_FALSE(told) << path;
    }
}

// Saving puts the file in place of the old one, or leaves the old one when
// it cannot be written; only a written file is remembered.
TEST(EasyCaptureDocument, SavingRemembersTheFileAndAFailedSaveKeepsTheOldOne)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Write("Kept.ecp", "old bytes");
    CAnalCapDoc doc;
    std::vector<std::string> told;
    doc.SetPathListener([&](const CString& p) { told.push_back(p.str()); });
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.OnSaveDocument(wxString::FromUTF8(path)));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), CString(path.c_str()));
    EXPECT_EQ(told, std::vector<std::string>{path});
    EXPECT_NE(EasyCaptureDocumentAsText(EasyCaptureDocumentReadFile(path)), "old bytes");

    const std::string unwritable = (std::filesystem::path(folder.Path("no such folder")) / "P.ecp").string();
    doc.SetModifiedFlag(TRUE);
    EXPECT_FALSE(doc.OnSaveDocument(wxString::FromUTF8(unwritable)));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(doc.GetPathName(), CString(path.c_str()));
}

// A modified project asks before it closes: Cancel keeps it open, No lets
// it go unsaved, Yes writes it first; an unmodified one asks nothing.
TEST(EasyCaptureDocument, TheCloseQuestionSavesOnYesOnly)
{
    testsupport::TempFolder folder;
    struct SCase
    {
        int answer;
        bool closes;
        bool written;
    };
    for (const SCase& c : {SCase{IDCANCEL, false, false}, SCase{IDNO, true, false}, SCase{IDYES, true, true}}) {
        const std::string path = folder.Path("Ask" + std::to_string(c.answer) + ".ecp");
        CAnalCapDoc doc;
        ASSERT_TRUE(doc.OnSaveDocument(wxString::FromUTF8(path)));
        const Bytes before = EasyCaptureDocumentReadFile(path);
        doc.GetSettings().m_dwPreTrigger = 33;
        doc.SetModifiedFlag(TRUE);
        platform::ScriptedMessageBoxes boxes{c.answer};
        EXPECT_EQ(doc.OnSaveModified(), c.closes) << c.answer;
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Save changes to " + path + "?");
        EXPECT_EQ(EasyCaptureDocumentReadFile(path) != before, c.written) << c.answer;
    }
    CAnalCapDoc quiet;
    platform::ScriptedMessageBoxes boxes;
    EXPECT_TRUE(quiet.OnSaveModified());
    EXPECT_EQ(boxes.Count(), 0u);
}

} // namespace
