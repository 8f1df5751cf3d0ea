// Why a file was not opened, said the same way for every kind, and the
// titles of document windows: the rules below the windows.
#include "app/analysis/ui/TAFileDoc.h"
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "app/model/DataBlockList.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/reports/ReportsDoc.h"
#include "app/analysis/ui/CurveDoc.h"
#include "app/shell/DocumentRefusal.h"
#include "app/shell/DocumentTypes.h"
#include "app/tracedoc/TransfersDoc.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace docrefusal;
using ostrelva::DocumentTypes;

// A signature header of the suite, then `rest`.
std::string refusalHeader(const char* family, const char* type, const std::string& rest = std::string(40, 'x'))
{
    std::string h(208, '\0');
    h.replace(0, std::strlen(family), family);
    h.replace(64, std::strlen(type), type);
    h.replace(128, 1, "1");
    return h + rest;
}

// The rows' header types are the texts the documents write.
TEST(DocumentRefusal, EachKindsHeaderTypeIsTheOneItsDocumentWrites)
{
    const struct
    {
        size_t row;
        const char* type;
    } rows[] = {
        {ostrelva::TemplateCustomProject, CCustomPrjDoc::kType},
        {ostrelva::TemplateDataBlocks, CDataBlockList::kFileType},
        {ostrelva::TemplateEasyCapture, CAnalCapDoc::kType},
        {ostrelva::TemplateAdvancedCapture, CAnalAdvCapDoc::kType},
        {ostrelva::TemplateAdvancedPerformance, CAnalAdvPADoc::kType},
        {ostrelva::TemplateEasyPerformance, CAnalPADoc::kType},
        {ostrelva::TemplateCurve, CCurveDoc::kHeaderType},
        {ostrelva::TemplateVBusDroop, CCurveDoc::kHeaderType},
        {ostrelva::TemplateReport, CReportsDoc::kType},
        {ostrelva::TemplateTrace, CTransfersDoc::kType},
        {ostrelva::TemplateDeviceView, CUSBDeviceViewDoc::kType},
    };
    size_t withHeader = 0;
    for (const auto& type : DocumentTypes())
        withHeader += type.headerType != nullptr;
    EXPECT_EQ(withHeader, std::size(rows));
    for (const auto& r : rows)
        EXPECT_STREQ(DocumentTypes()[r.row].headerType, r.type) << DocumentTypes()[r.row].documentClass;
}

// What a refused file is, told from the file itself and from where the
// reader broke off.
TEST(DocumentRefusal, TheReasonNamesAnotherKindADamagedPlaceOrANewerVersion)
{
    testsupport::TempFolder folder;
    const std::string blocksHead = refusalHeader("USB", "Data Blocks", std::string(100, 'b'));
    const std::string noted = folder.Write("noted.dat", blocksHead);
    const std::string other = folder.Path("other.dat");
    using F = std::optional<platform::SReadFailure>;
    const struct
    {
        const char* name;
        size_t row;
        std::string bytes;
        F failure;
        std::vector<std::string> notices;
        std::string reason;
    } cases[] = {
        {"another kind's header", ostrelva::TemplateDataBlocks, refusalHeader("USB", "Curve"), {}, {},
         "It is not a data blocks file: it is an inrush current file."},
        {"a header of no kind", ostrelva::TemplateDataBlocks, refusalHeader("USB", "Something"), {}, {},
         "It is not a data blocks file."},
        {"its own header, the type broken", ostrelva::TemplateDataBlocks, refusalHeader("USB", "\xBB\x9E\x8B"), {},
         {}, "It is damaged at byte 64."},
        {"its own header, the family broken", ostrelva::TemplateDataBlocks, refusalHeader("\xAA\xAC", "Data Blocks"),
         {}, {}, "It is damaged at byte 0."},
        {"no header", ostrelva::TemplateEasyCapture, "plain words, not a project", {}, {},
         "It is not an easy data capture project."},
        {"its own, broken at a place", ostrelva::TemplateDataBlocks, blocksHead, F({noted, 250, false}), {},
         "It is damaged at byte 250."},
        {"its own, ending early", ostrelva::TemplateDataBlocks, blocksHead, F({noted, 300, true}), {},
         "It is damaged: it ends at byte 308, before all of its contents."},
        {"its own, broken where another file was read", ostrelva::TemplateDataBlocks, blocksHead,
         F({other, 12, false}), {}, "It is damaged."},
        {"its own, newer", ostrelva::TemplateDataBlocks, blocksHead, {}, {"Invalid file version."},
         "It is a data blocks file of a newer version than this program reads."},
        {"cut inside its header", ostrelva::TemplateDataBlocks, blocksHead.substr(0, 100), {}, {},
         "It is damaged: it ends at byte 100, before all of its contents."},
        {"empty", ostrelva::TemplateTimingAnalyzer, "", {}, {}, "It is damaged: it is empty."},
        {"headerless kind given a header file", ostrelva::TemplateTimingAnalyzer, blocksHead, {}, {},
         "It is not a timing analyzer file: it is a data blocks file."},
        {"headerless kind broken", ostrelva::TemplateDeviceEmulation, std::string(64, '\x7f'),
         F({noted, 3, false}), {}, "It is damaged at byte 3."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure noted for "noted.dat" is of the file under test.
        const std::string path = folder.Write("noted.dat", c.bytes);
        const SRefusal refusal = Diagnose(c.row, path, c.failure, c.notices);
        EXPECT_EQ(ReasonText(c.row, refusal), c.reason);
        EXPECT_EQ(RefusalText(c.row, path, refusal), std::string(kOpenFailed) + "\n\n" + path + "\n\n" + c.reason);
    }
}

TEST(DocumentRefusal, AFileThatCannotBeReadOrIsNoScriptIsRefusedBeforeItIsRead)
{
    testsupport::TempFolder folder;
    const std::string text = folder.Write("decode.asl", "Protocol X;\n");
    const std::string binary = folder.Write("trace.asl", refusalHeader("USB", "Transfers"));
    EXPECT_FALSE(CheckReadable(text));
    EXPECT_FALSE(CheckContent(ostrelva::TemplateScriptGenerator, text));
    const std::optional<SRefusal> notScript = CheckContent(ostrelva::TemplateScriptGenerator, binary);
    ASSERT_TRUE(notScript);
    EXPECT_EQ(ReasonText(ostrelva::TemplateScriptGenerator, *notScript),
              "It is not a decoding script: it is a trace sample file.");
    // Only scripts are looked into before they are read.
    EXPECT_FALSE(CheckContent(ostrelva::TemplateTimingAnalyzer, binary));

    const struct
    {
        std::string path;
        std::string reason;
    } unreadable[] = {
        {folder.Path("missing.tas"), "It cannot be read: No such file or directory."},
        {folder.Root(), "It cannot be read: Is a directory."},
        {"/dev/null", "It cannot be read: it is not a plain file."},
    };
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.path);
        const std::optional<SRefusal> refusal = CheckReadable(c.path);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->reason, EReason::Unreadable);
        EXPECT_EQ(ReasonText(ostrelva::TemplateTimingAnalyzer, *refusal), c.reason);
    }
}

TEST(DocumentRefusal, AFailedSaveNamesThePathAndTheReasonOnce)
{
    EXPECT_EQ(SaveRefusalText("/r/o/x.dat", "Permission denied", "Cannot write the file", true),
              "The document was not saved.\n\n/r/o/x.dat\n\nIt cannot be written there: Permission denied.\n\n"
              "Its changes are kept in its window.");
    EXPECT_EQ(SaveRefusalText("/r/o/x.dat", "", "This function has not effect during the creation of report.", false),
              "The document was not saved.\n\n/r/o/x.dat\n\nThis function has not effect during the creation of "
              "report.");
}

// One rule titles every window: the file's whole path, the title a new
// document was given, else its kind's; device emulation by its own name.
TEST(DocumentTitles, OneRuleForEveryKind)
{
    using ostrelva::WindowTitle;
    const struct
    {
        size_t row;
        const char* file;
        const char* given;
        const char* ownName;
        const char* title;
    } cases[] = {
        {ostrelva::TemplateAdvancedPerformance, "/p/perf1.app", "perf1.app", "", "/p/perf1.app"},
        {ostrelva::TemplateDataBlocks, "", "unnamed", "", "Data Blocks"},
        {ostrelva::TemplateDataBlocks, "unnamed2", "unnamed2", "", "Data Blocks"},
        {ostrelva::TemplateChart, "", "Operating Current", "", "Operating Current"},
        {ostrelva::TemplateChart, "unnamed1", "unnamed1", "", "Chart"},
        {ostrelva::TemplateDataReport, "", "", "", "Data Report"},
        {ostrelva::TemplateDataReport, "", "Data Report", "", "Data Report"},
        {ostrelva::TemplateDataReport, "/t/r.vdr", "Data Report", "", "/t/r.vdr"},
        {ostrelva::TemplatePayloadReport, "/t/example.rpt", "", "", "/t/example.rpt"},
        {ostrelva::TemplateScriptGenerator, "", "New.asl", "", "New.asl"},
        {ostrelva::TemplateDeviceEmulation, "/d/Device Emulation.adm", "x", "My Mouse", "My Mouse"},
        {ostrelva::TemplateAdvancedDeviceEmulation, "", "", "", "Advanced Device Emulation"},
        {ostrelva::TemplateTrace, "/t/example.smp", "example.smp", "", "/t/example.smp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(WindowTitle(c.row, c.file, c.given, c.ownName), c.title);
    }
}

} // namespace
