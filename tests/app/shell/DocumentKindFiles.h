// A good file of every kind of document the program opens, written by the
// program's own documents (or as they write it), for the tests that open,
// refuse, title and save documents as a user does.
#pragma once

#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/model/DataBlockList.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/reports/QELTTallyraDoc.h"
#include "app/reports/ReportsDoc.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/USBSetting.h"
#include "platform/Archive.h"
#include "platform/ReplaceFile.h"
#include "support/ExampleTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

inline std::string KindFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteKindFileBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One kind of file as the user opens it: its extension, the template that
// shows it, how a good one is made, and how the tests break it.
struct SDocumentKindFile
{
    const char* name;       // for the test's name: "tas"
    const char* extension;  // "tas"
    size_t templateIndex;   // ostrelva::DocumentTypes() row of the window it opens in
    std::function<bool(const fs::path&, CUSBSetting&)> write;
    // A byte whose four bytes from there, inverted, break the file: the
    // signature header's family, or a count or a length of the first
    // record (the values behind them are taken as they come).
    size_t flipAt;
    // A script is any text: cut or flipped, it still opens.
    bool damagedStillOpens = false;
};

inline bool WriteSaved(wxDocument& doc, const fs::path& path)
{
    return doc.OnSaveDocument(wxString::FromUTF8(path.string()));
}

inline bool WriteCopy(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

inline fs::path SimulationFile(CUSBSetting& settings, const char* name)
{
    return fs::path(settings.GetSimulationDir().str()) / name;
}

inline bool WriteCustomProject(const fs::path& path, CUSBSetting& settings)
{
    CCustomPrjDoc doc(settings.GetProjectEnvironment());
    CCustomPrjTemplateInfo& info = doc.GetData().GetTemplateInfo();
    info.SetName("Capture and Trigger");
    info.AddComponentIds({0, 1, 2, 3, 4, 5});
    info.AddComponentStates({2, 1, 2, 2, 2, 1});
    return WriteSaved(doc, path);
}

inline bool WriteDataBlocks(const fs::path& path, CUSBSetting&)
{
    CDataBlockList blocks;
    const int at = blocks.AddNew();
    blocks.GetAt(at)->InsertBits("0101101011110000", 16, 0);
    return platform::SaveArchiveFile(path.c_str(), [&](CArchive& ar) { blocks.SerializeFile(ar); });
}

inline bool WritePayloadReport(const fs::path& path, CUSBSetting&)
{
    CQELTTallyraDoc report;
    report.SetTallyraFilePathName(path.c_str());
    for (DWORD n = 0; n < 6; ++n) {
        CDWordArray params;
        for (DWORD v : {DWORD(1), DWORD(1 + n % 2), DWORD(1)})
            params.Add(v);
        CDWordArray subParams;
        for (DWORD v : {n, n, DWORD(0xD2), DWORD(1)})
            subParams.Add(v);
        const BYTE bytes[] = {BYTE(n), 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
        report.AddDataPayLoad(params, subParams, bytes, sizeof bytes);
    }
    report.Finish();
    return fs::exists(path);
}

inline bool WriteTableReport(const fs::path& path, CUSBSetting&)
{
    CReportsDoc doc;
    CReportTableSet& tables = doc.GetTableSet();
    for (int t = 0; t < 4; ++t) {
        tables.BeginTable();
        tables.NewRow();
        for (int c = 0; c < 3; ++c) {
            tables.AddCell(10, 1, 0, 0xE6FFFF);
            tables.SetLastCellText(CString(("Cell " + std::to_string(t) + "." + std::to_string(c)).c_str()), 0, 0);
        }
        tables.EndTable();
    }
    return doc.OnSaveDocument(path.c_str()) != FALSE;
}

// A viewer data report of two blocks, as its builder writes them.
inline bool WriteViewerDataReport(const fs::path& path, CUSBSetting&)
{
    auto block = [](const std::string& fields, const std::vector<std::string>& payloads) {
        size_t total = 0;
        for (const std::string& p : payloads)
            total += p.size();
        char digits[16];
        std::snprintf(digits, sizeof digits, "%010zu", total);
        std::string s = fields + digits;
        auto le = [&s](DWORD v) {
            for (int i = 0; i < 4; ++i)
                s += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        le(static_cast<DWORD>(payloads.size()));
        DWORD packet = 10;
        for (const std::string& p : payloads) {
            le(1);
            le(packet++);
            le(static_cast<DWORD>(p.size()));
            s += p;
        }
        return s;
    };
    WriteKindFileBytes(path, block(std::string("5\0\0" "1\0", 5), {"ABCDEFGHIJ", "KLMNOPQRSTUV"}) +
                                 block("10015", {std::string(30, 'z')}));
    return true;
}

template <class Doc>
bool WriteEmulation(const fs::path& path, CUSBSetting& settings)
{
    Doc doc(settings.GetProjectEnvironment(), settings.GetDeviceModeDir());
    doc.LoadDefaultDevice(1);
    return doc.SaveFile(path.c_str()) != FALSE;
}

inline bool WriteScript(const fs::path& path, CUSBSetting&)
{
    const char* root = std::getenv("OSTRELVA_TEST_DATA");
    return WriteCopy(fs::path(root ? root : "tests/data") / "asl/generator/wizard-new.asl", path);
}

// Every kind File > Open opens as a document of its own.
inline const std::vector<SDocumentKindFile>& DocumentKindFiles()
{
    using namespace ostrelva;
    auto project = [](auto make) {
        return [make](const fs::path& path, CUSBSetting& settings) {
            auto doc = make(settings.GetProjectEnvironment());
            return WriteSaved(*doc, path);
        };
    };
    auto simulation = [](const char* name) {
        return [name](const fs::path& path, CUSBSetting& settings) {
            return WriteCopy(SimulationFile(settings, name), path);
        };
    };
    static const std::vector<SDocumentKindFile> kinds = {
        {"cpr", "cpr", TemplateCustomProject, WriteCustomProject, 0},
        {"ecp", "ecp", TemplateCustomProject,
         project([](const SProjectEnvironment& e) { return std::make_unique<CAnalCapDoc>(e); }), 0},
        {"acp", "acp", TemplateCustomProject,
         project([](const SProjectEnvironment& e) { return std::make_unique<CAnalAdvCapDoc>(e); }), 0},
        {"epp", "epp", TemplateCustomProject,
         project([](const SProjectEnvironment& e) { return std::make_unique<CAnalPADoc>(e); }), 0},
        {"app", "app", TemplateCustomProject,
         project([](const SProjectEnvironment& e) { return std::make_unique<CAnalAdvPADoc>(e); }), 0},
        {"smp", "smp", TemplateTrace,
         [](const fs::path& path, CUSBSetting&) { return WriteCopy(ExampleTracePath(), path); }, 0},
        {"tas", "tas", TemplateTimingAnalyzer, simulation("Timing1.tas"), 0},
        {"irc", "irc", TemplateCurve, simulation("InrushDemo.irc"), 0},
        {"vbd", "vbd", TemplateVBusDroop, simulation("VBusDroopDemo.vbd"), 0},
        {"dat", "dat", TemplateDataBlocks, WriteDataBlocks, 0},
        {"vdr", "vdr", TemplateDataReport, WriteViewerDataReport, 5},
        {"sdv", "sdv", TemplateDeviceView, simulation("ScanFullSpeed.sdv"), 0},
        {"payload-rpt", "rpt", TemplatePayloadReport, WritePayloadReport, 0},
        {"table-rpt", "rpt", TemplateReport, WriteTableReport, 0},
        {"asl", "asl", TemplateScriptGenerator, WriteScript, 0, true},
        {"adm", "adm", TemplateDeviceEmulation, WriteEmulation<CAnalAdvDevModeDoc>, 15},
        {"ade", "ade", TemplateAdvancedDeviceEmulation, WriteEmulation<CAnalAdvAdvDevModeDoc>, 15},
        {"aoe", "aoe", TemplateOtgDualRole, WriteEmulation<CAnalAdvOTGDualRoleExrDoc>, 15},
    };
    return kinds;
}

inline void PrintTo(const SDocumentKindFile& kind, std::ostream* out)
{
    *out << kind.name;
}

inline std::string DocumentKindFileName(const testing::TestParamInfo<SDocumentKindFile>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

} // namespace testsupport
