// The advanced capture project file (.acp) byte by byte, its refusals, and
// the exerciser program record it carries.
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/ExrProgram.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::StoreBytes;

// Fixed creation time given both to the document under test and to the expected base record, so
// that the stored times agree and the files can be compared byte by byte.
constexpr std::time_t kCreated = 1600000000;

// The signature header: family, type and version, each NUL-padded to its
// field (64, 64, 16), then 64 reserved zeros.
Bytes Header(const std::string& family, const std::string& type, const std::string& version)
{
    // 64 + 64 + 16 + 64 = 208 bytes. The zero fill supplies the padding and the reserved tail from
    // offset 144 on, so the copies below write only characters. Nothing checks their length: a
    // text longer than its field would run into the next one.
    Bytes b(208, 0);
    std::copy(family.begin(), family.end(), b.begin());
    std::copy(type.begin(), type.end(), b.begin() + 64);
    std::copy(version.begin(), version.end(), b.begin() + 128);
    return b;
}

// The base class's own Serialize produces these bytes. The tests therefore pin what surrounds the
// common record, not its inner layout: a change to that layout alters the expected and the actual
// bytes alike.
Bytes NewBaseRecord()
{
    CAnalPrjSettings base;
    base.m_creationTime = CTime(kCreated);
    return StoreBytes([&](CArchive& ar) { base.Serialize(ar); });
}

Bytes ReadFile(const std::string& path)
{
    // Binary mode keeps line-end and control bytes untranslated, which the exact comparison needs.
    // A file that cannot be opened gives an empty result, which then fails that comparison.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string AsText(const Bytes& b)
{
    // Building from the iterator range keeps embedded zeros. A conversion through a C string would
    // stop at the first NUL, right after the family name in the header.
    return std::string(b.begin(), b.end());
}

TEST(AdvancedCaptureDoc, ANewProjectIsSavedAsTheGoldenBytes)
{
    testsupport::TempFolder folder;
    CAnalAdvCapDoc doc;
    doc.GetSettings().m_creationTime = CTime(kCreated);
    const std::string path = folder.Path("New.acp");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    // After the header and the common record come three words: the advanced word (2), the auto-run
    // flag (0) and the auto-run count (20).
    const Bytes expected =
        Concat({Header("USB", "Analyzer_Advanced_Capture", "2"), NewBaseRecord(), Le32(2), Le32(0), Le32(20)});
    EXPECT_EQ(ReadFile(path), expected);

    CAnalAdvCapDoc read;
    // These values differ from the stored ones, so the checks for 20, 2 and 1000 pass only if
    // loading really replaces them.
    read.GetSettings().m_nAutoRunCount = 99;
    read.GetSettings().m_dwAdvancedWord = 0;
    read.GetSettings().m_dwSampleCount = 1;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(read.GetSettings().m_bAutoRun, 0u);
    EXPECT_EQ(read.GetSettings().m_nAutoRunCount, 20u);
    EXPECT_EQ(read.GetSettings().m_dwAdvancedWord, 2u);
    EXPECT_EQ(read.GetSettings().m_dwSampleCount, 1000u);
    EXPECT_EQ(read.GetSettings().GetOptions(), 4u);
    EXPECT_EQ(read.GetPathName(), CString(path.c_str()));
}

// A header of another kind or a newer version is refused with its message
// and the settings are not read; an older version is read.
TEST(AdvancedCaptureDoc, TheHeaderDecidesWhetherTheSettingsAreRead)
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
        {"USB", "Analyzer_Advanced_Capture", "2", true, nullptr},
        {"USB", "Analyzer_Advanced_Capture", "1", true, nullptr},
        {"USB", "Analyzer_Advanced_Capture", "3", false, "Invalid file version."},
        {"USB", "Analyzer_Easy_Capture", "2", false, "Invalid file format."},
        {"PCI", "Analyzer_Advanced_Capture", "2", false, "Invalid file format."},
    };
    testsupport::TempFolder folder;
    for (const SCase& c : cases) {
        // The closing words 5, 1 and 33 differ from a new document's 2, 0 and 20, so the checks
        // below can tell settings that were read from settings left alone.
        const Bytes body = Concat({Header(c.family, c.type, c.version), NewBaseRecord(), Le32(5), Le32(1), Le32(33)});
        const std::string path = folder.Write("Case.acp", AsText(body));
        CAnalAdvCapDoc doc;
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(doc.OnOpenDocument(path.c_str()), c.opens ? TRUE : FALSE) << c.type << c.version;
        // A refused file leaves the count the document was constructed with, 20, and likewise the
        // advanced word 2.
        EXPECT_EQ(doc.GetSettings().m_nAutoRunCount, c.opens ? 33u : 20u) << c.type << c.version;
        EXPECT_EQ(doc.GetSettings().m_dwAdvancedWord, c.opens ? 5u : 2u) << c.type << c.version;
        if (c.shown) {
            // ASSERT rather than EXPECT, because looking at the last box makes sense only if one
            // was shown.
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, c.shown);
            EXPECT_TRUE(doc.GetPathName().IsEmpty());
        } else {
            EXPECT_EQ(boxes.Count(), 0u);
        }
    }
}

// A file that ends early, or is shorter than its header, opens as nothing.
TEST(AdvancedCaptureDoc, AShortFileIsRefused)
{
    testsupport::TempFolder folder;
    const Bytes whole =
        Concat({Header("USB", "Analyzer_Advanced_Capture", "2"), NewBaseRecord(), Le32(2), Le32(0), Le32(20)});
    // 0 and 100 end inside the header, 208 ends right after it, and the last size cuts one byte
    // off the auto-run count. Every size must stay within the whole file, since the iterator range
    // below is not checked.
    for (size_t size : {size_t{0}, size_t{100}, size_t{208}, size_t{400}, whole.size() - 1}) {
        const std::string path = folder.Write("Short.acp", AsText(Bytes(whole.begin(), whole.begin() + size)));
        CAnalAdvCapDoc doc;
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(doc.OnOpenDocument(path.c_str())) << size;
        EXPECT_GE(boxes.Count(), 1u) << size;
        EXPECT_TRUE(doc.GetPathName().IsEmpty()) << size;
    }
}

// The common part is copied between settings; the three own words stay.
TEST(AdvancedCaptureDoc, AssignmentCopiesTheCommonPartOnly)
{
    CAnalAdvCapSettings from;
    from.m_bAutoRun = 1;
    from.m_nAutoRunCount = 3;
    from.m_dwAdvancedWord = 9;
    from.m_dwSampleCount = 77;
    CAnalAdvCapSettings to;
    // The cast selects the base class's assignment. Assigning the two objects directly would use
    // the derived class's and bring its own words into play.
    static_cast<CAnalPrjSettings&>(to) = from;
    EXPECT_EQ(to.m_dwSampleCount, 77u);
    // The target keeps its constructed values 0, 20 and 2, not the source's 1, 3 and 9.
    EXPECT_EQ(to.m_bAutoRun, 0u);
    EXPECT_EQ(to.m_nAutoRunCount, 20u);
    EXPECT_EQ(to.m_dwAdvancedWord, 2u);
}

TEST(ExerciserProgramRecord, StoresItsBytesInOrder)
{
    CExrProgram program(3);
    program.SetViewOptions(0x78);
    // Four different bytes in each word make a swapped byte order or two exchanged fields show up
    // in the comparison.
    program.SetMode(0x01020304);
    program.SetStoredWord(0xA0B0C0D0);
    const Bytes stored = StoreBytes([&](CArchive& ar) { program.Serialize(ar); });
    // The program's position was never touched, so it must store the same bytes as a default one.
    const Bytes position = StoreBytes([](CArchive& ar) { CTracePosition().Serialize(ar); });
    EXPECT_EQ(stored, Concat({Le32(0xA0B0C0D0), {3}, Le32(0x01020304), {0x78}, position}));

    CExrProgram read;
    testsupport::LoadBytes(stored, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetSpeed(), 3);
    EXPECT_EQ(read.GetViewOptions(), 0x78);
    EXPECT_EQ(read.GetMode(), 0x01020304u);
    EXPECT_EQ(read.GetStoredWord(), 0xA0B0C0D0u);
}

// The five display choices set their bits; the first and the fourth share
// 0x20, which both together set once (no carry into 0x40).
TEST(ExerciserProgramRecord, ViewOptionsComeFromTheFiveChoices)
{
    struct SCase
    {
        SExrViewChoices view;
        BYTE options;
    };
    // With all five set, 0x20 | 0x10 | 0x40 | 0x20 | 0x08 gives 0x78, whereas adding them would
    // give 0x98.
    const SCase cases[] = {
        {{}, 0x00},
        {{true, false, false, false, false}, 0x20},
        {{false, true, false, false, false}, 0x10},
        {{false, false, true, false, false}, 0x40},
        {{false, false, false, true, false}, 0x20},
        {{false, false, false, false, true}, 0x08},
        {{true, false, false, true, false}, 0x20},
        {{true, true, true, true, true}, 0x78},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(CExrProgram::ViewOptionsOf(c.view), c.options);
        EXPECT_EQ(CExrProgram(1, c.view).GetViewOptions(), c.options);
    }
    SProjectEnvironment environment;
    // The choices also have to arrive through the project settings' constructor: first, fourth and
    // fifth give 0x20 | 0x08 = 0x28.
    environment.programView = {true, false, false, true, true};
    EXPECT_EQ(CAnalPrjSettings(environment).m_exrProgram.GetViewOptions(), 0x28);
}

// The record's own transfer list is not stored and goes with it.
TEST(ExerciserProgramRecord, OwnsATransferListOutsideItsStream)
{
    CExrProgram program(1);
    // Taken from the same program before any transfer is added, so the list is the only thing that
    // can make the later bytes differ.
    const Bytes empty = StoreBytes([&](CArchive& ar) { program.Serialize(ar); });
    program.GetTransfers().AddNew();
    program.GetTransfers().AddNew();
    EXPECT_EQ(program.GetTransfers().GetCount(), 2);
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { program.Serialize(ar); }), empty);
}

// A damaged position version (0) still leaves a record that reads back
// whole: the record keeps writing the position's full form.
TEST(ExerciserProgramRecord, ADamagedPositionVersionStillReadsBack)
{
    // Stored word 0, speed 1, mode 1 and view options 0 come first; the position follows with its
    // version 0 and then page 7.
    const Bytes stored = Concat({Le32(0), {1}, Le32(1), {0}, Le32(0), Le32(7), Le32(1), Le32(2), Le32(3), Le32(4)});
    CExrProgram read;
    ASSERT_EQ(testsupport::LoadBytes(stored, [&](CArchive& ar) { read.Serialize(ar); }), 0u);
    const Bytes written = StoreBytes([&](CArchive& ar) { read.Serialize(ar); });
    CExrProgram again;
    ASSERT_EQ(testsupport::LoadBytes(written, [&](CArchive& ar) { again.Serialize(ar); }), 0u);
    EXPECT_EQ(again.GetEditPosition()->GetPage(), 7);
    // The rewritten bytes are not compared with the damaged input. What must hold is that a
    // further load and save changes nothing, and that page 7 survives it.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { again.Serialize(ar); }), written);
}

} // namespace
