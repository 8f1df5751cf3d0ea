// Filling a trace's information header from the program, the board and the
// last run, and reading a stored header over the filled one.
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/InformationHeaderFill.h"
#include "app/tracedoc/TransfersDoc.h"

#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/ArchiveBytes.h"
#include "support/ScriptedSystemFacts.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace testsupport;
using testsupport::CScriptedSystemFacts;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairsOf(const CHdrProjectSetting& settings)
{
    Pairs pairs;
    for (INT_PTR i = 0; i < settings.GetCount(); ++i)
        pairs.emplace_back(settings.m_aTitles[i].str(), settings.GetValue(i).str());
    return pairs;
}

TEST(InformationHeaderFill, GeneralHostAndHardwareRecordsByBoardAndMode)
{
    struct SCase
    {
        const char* what;
        BOOL simulation;
        int kind, lpt, mode, board, variant, modules, moduleSize;
        const char* fpga;
        const char* operation;
        const char* revision;
        const char* binOrBpf;
        const char* connection;
        const char* installed;
    };
    const SCase cases[] = {
        {"simulation", TRUE, 0, 1, 0, 0, 0, -1, -1, "", "Advanced", "Ostrelva, Base 4 ", "Simulation mode",
         "Simulation mode", "Simulation Mode"},
        {"USB board", FALSE, 1, 1, 1, 1, 2, 2, 256, "C:\\Boards\\qelt20.bin", "Easy", "QELT 20, Base 3 ", "qelt20.bin",
         "USB", "2 Module  of 256M Bytes, Total Available Memory = 512M Bytes"},
        {"parallel port", FALSE, 2, 2, 2, 3, 1, 1, 128, "/opt/ostrelva/fpga/pro.bpf", "Custom", "Ostrelva Pro, Base 2 ",
         "pro.bpf", "LPT2", "1 Module  of 128M Bytes, Total Available Memory = 128M Bytes"},
        {"access layer, nothing reported", FALSE, 3, 1, 7, 9, 0, -1, -1, "x.bin", "", "", "x.bin",
         "Hardware Access Layer", "-1 Module  of -1M Bytes, Total Available Memory = -1M Bytes"},
    };
    CScriptedSystemFacts facts;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SHeaderFillSources s;
        s.simulation = c.simulation;
        s.interfaceKind = c.kind;
        s.lptNumber = c.lpt;
        s.operatingMode = c.mode;
        s.boardType = c.board;
        s.boardVariant = c.variant;
        s.moduleCount = c.modules;
        s.moduleSizeMB = c.moduleSize;
        s.moduleTotalMB = c.modules < 0 ? -1 : c.modules * c.moduleSize;
        s.lastFpgaFile = c.fpga;
        s.versionText = "0.1.0";
        CHdrHeaderFileInfo header;
        FillInformationHeader(header, s);

        EXPECT_EQ("Ostrelva", header.m_General.GetProductName());
        EXPECT_EQ("0.1.0", header.m_General.GetSWVer());
        EXPECT_EQ(c.operation, header.m_General.GetModeOfOperation());
        EXPECT_EQ(c.revision, header.m_General.m_HWFileRevision.GetFileBinRevStr());
        EXPECT_EQ(c.binOrBpf, header.m_General.m_HWFileRevision.GetBinOrBpf());
        EXPECT_EQ(c.connection, header.m_HostConnection.GetConnectionType());
        EXPECT_EQ("---", header.m_HostConnection.GetNetId());
        EXPECT_EQ(c.installed, header.m_HardWare.GetModulesInstalled());
        EXPECT_EQ("---", header.m_HardWare.GetFirmWareRevisin());
        EXPECT_EQ("---", header.m_HardWare.GetManufactureDateCode());
        EXPECT_EQ("", header.m_HardWare.GetPCBHardWareVer());
        // The running system's values are gathered too.
        EXPECT_EQ("Test CPU 3000", header.m_OperatingEnviroment.m_CPU.GetRecordedCPUName());
    }
}

TEST(InformationHeaderFill, FileRecordFromTheDocumentsFile)
{
    CScriptedSystemFacts facts;
    const std::regex stamp("[A-Z][a-z]+day, [A-Z][a-z]+ [0-9]{2}, [0-9]{4}, [0-9]{2}:[0-9]{2}[AP]M");

    CHdrHeaderFileInfo unsaved;
    FillInformationHeader(unsaved, SHeaderFillSources());
    EXPECT_EQ("Out.smp", unsaved.m_FileInfo.GetOrgFileName());
    EXPECT_TRUE(std::regex_match(unsaved.m_FileInfo.GetOrgTimeDateStamp().str(), stamp))
        << unsaved.m_FileInfo.GetOrgTimeDateStamp().str();

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ostrelva-fill-" + std::to_string(::getpid()) + ".smp");
    std::ofstream(path) << "trace";
    SHeaderFillSources s;
    s.documentPath = path.string().c_str();
    CHdrHeaderFileInfo saved;
    FillInformationHeader(saved, s);
    std::filesystem::remove(path);
    EXPECT_EQ(path.filename().string(), saved.m_FileInfo.GetOrgFileName().str());
    EXPECT_TRUE(std::regex_match(saved.m_FileInfo.GetOrgTimeDateStamp().str(), stamp));
}

TEST(InformationHeaderFill, ProjectSettingsOfTheLastRun)
{
    CScriptedSystemFacts facts;
    SHeaderFillSources s;
    s.simulation = FALSE;
    s.operatingMode = 1;
    SRunSummary& run = s.lastRun;
    run.projectMode = "Analyzer";
    run.analyzerSpeed = "High Speed";
    run.triggerType = "Snapshot";
    run.memorySize = "1024";
    run.sampleNumber = "";
    run.preTrigger = "50";
    run.exerciserStarted = TRUE;
    run.exerciserSpeed = "Full Speed";
    run.externalTrigger = "";
    run.externalClockOn = FALSE;
    run.externalClock = "48 MHz";
    run.loopCounter = "3";
    run.generateSof = TRUE;
    run.secondPort = TRUE;
    run.secondPortStorage = "Port 2 only";
    run.testMode = FALSE;
    run.partialCapture = TRUE;
    run.partialType = 7;
    run.partialDeviceAddress = "05";
    run.partialEndpoint = "1";
    run.partialOffset = 8;
    run.partialBytes = 16;

    CHdrHeaderFileInfo header;
    FillInformationHeader(header, s);
    const Pairs expected = {
        {"Project Mode", "Analyzer"},
        {"Analyzer Speed", "High Speed"},
        {"Trig Type", "Snapshot"},
        {"Memory Size", "1024  Line (Each line is 64 bytes)"},
        {"PreTrig", "50%"},
        {"Start Exerciser", "Enabled"},
        {"Exerciser Speed", "Full Speed"},
        {"ExternalClock", "Disabled"},
        {"Host Loop Counter", "3"},
        {"Generate SOF/KeepAlives", "Enabled"},
        {"Second Port", "Enabled"},
        {"Store Second Port", "Port 2 only"},
        {"Test Mode", "Disabled"},
        {"Partial Data payload Capture", "Enabled"},
        {"Partial Data payload Capture Type", "Any Transaction"},
        {"Partial Data payload Capture Dev. Addr.", "05"},
        {"Partial Data payload Capture Endpoint", "1"},
        {"Partial Data payload Capture Offset", "8"},
        {"Partial Data payload Capture Bytes No", "16"},
    };
    EXPECT_EQ(expected, pairsOf(header.m_ProjectSetting));

    // A quiet run: the pairs that are always there, the trigger type by
    // mode, the exerciser speed as "---" when it did not run.
    struct SModeCase
    {
        BOOL simulation;
        int mode;
        const char* trigType;  // nullptr: no pair
    };
    const SModeCase modes[] = {{FALSE, 0, "Advance Capture"},
                               {FALSE, 2, "Custom Project"},
                               {TRUE, 1, "Simulation mode"},
                               {TRUE, 5, "Simulation mode"},
                               {FALSE, 5, nullptr}};
    for (const SModeCase& m : modes) {
        SHeaderFillSources quiet;
        quiet.simulation = m.simulation;
        quiet.operatingMode = m.mode;
        CHdrHeaderFileInfo h;
        FillInformationHeader(h, quiet);
        Pairs want;
        if (m.trigType)
            want.emplace_back("Trig Type", m.trigType);
        Pairs always = {{"Start Exerciser", "Disabled"},        {"Exerciser Speed", "---"},
                        {"ExternalClock", "Disabled"},          {"Generate SOF/KeepAlives", "Disabled"},
                        {"Second Port", "Disabled"},            {"Test Mode", "Disabled"}};
        want.insert(want.end(), always.begin(), always.end());
        EXPECT_EQ(want, pairsOf(h.m_ProjectSetting)) << m.mode;
    }

    // The default project: one pair only.
    s.projectDefault = TRUE;
    CHdrHeaderFileInfo byDefault;
    FillInformationHeader(byDefault, s);
    EXPECT_EQ((Pairs{{"Type", "Default Project"}}), pairsOf(byDefault.m_ProjectSetting));
}

TEST(InformationHeaderFill, DocumentHoldsOneHeaderAndMarksOldFiles)
{
    CScriptedSystemFacts facts;
    CTransfersDoc doc;
    EXPECT_EQ(nullptr, doc.GetInformationHeader());
    SHeaderFillSources s;
    s.oldFile = TRUE;
    CHdrHeaderFileInfo& header = doc.FillInformationHeader(s);
    EXPECT_EQ(&header, doc.GetInformationHeader());
    EXPECT_EQ(1, header.GetIsOldVersion());
    EXPECT_NE(std::string::npos, header.ExportText().str().find("NOTE:\tOld Version Sample File, "));
    // Filled again, the same object.
    EXPECT_EQ(&header, &doc.FillInformationHeader(SHeaderFillSources()));
    doc.DeleteInformationHeader();
    EXPECT_EQ(nullptr, doc.GetInformationHeader());
}

TEST(InformationHeaderFill, CollectedSourcesTakeTheProgramsPartFromTheHost)
{
    // Without a host: the defaults.
    SHeaderFillSources s = CollectHeaderFillSources(nullptr, "/tmp/x.smp", TRUE);
    EXPECT_EQ("/tmp/x.smp", s.documentPath);
    EXPECT_TRUE(s.oldFile);
    EXPECT_TRUE(s.simulation);

    // The host fills the program's part; the document's part stays the
    // document's.
    testsupport::CTraceHost host;
    host.headerSources.boardType = 2;
    host.headerSources.simulation = FALSE;
    host.headerSources.versionText = "Version 9";
    host.headerSources.documentPath = "/elsewhere.smp";
    s = CollectHeaderFillSources(&host, "/tmp/y.smp", FALSE);
    EXPECT_EQ(2, s.boardType);
    EXPECT_FALSE(s.simulation);
    EXPECT_EQ("Version 9", s.versionText);
    EXPECT_EQ("/tmp/y.smp", s.documentPath);
    EXPECT_FALSE(s.oldFile);
}

// The program records its version text, as its About box shows it.
TEST(InformationHeaderFill, TheSoftwareVersionIsTheProgramsVersionText)
{
    COstrelvaApp app;
    const SHeaderFillSources s = CollectHeaderFillSources(&app, "/tmp/x.smp", FALSE);
    EXPECT_EQ(CString("Version 7.45 Build 19"), s.versionText);
    EXPECT_EQ(app.GetVersionText(), s.versionText);
}

// A stored header read into the document: over the filled one, and refused
// with a clear error when damaged, the document staying usable.
TEST(InformationHeaderFill, StoredHeaderIsReadOverTheFilledOne)
{
    CScriptedSystemFacts facts;
    CHdrHeaderFileInfo recorded;
    recorded.m_General.SetProductName("Recorded product");
    recorded.m_ProjectSetting.Add("Project Mode", "Analyzer");
    const Bytes stored = StoreBytes([&](CArchive& ar) {
        recorded.Serialize(ar);
        ar << DWORD(0xBEEF);  // the record that follows in the file
    });

    auto read = [](CTransfersDoc& doc, const Bytes& bytes, CString& error, DWORD* after) {
        CMemFile file;
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        ar.m_strFileName = "bench.smp";
        BOOL ok = doc.ReadInformationHeader(ar, SHeaderFillSources(), &error);
        if (ok && after)
            ar >> *after;
        return ok;
    };

    CTransfersDoc doc;
    CString error;
    DWORD after = 0;
    ASSERT_TRUE(read(doc, stored, error, &after));
    EXPECT_EQ(0xBEEFu, after);
    EXPECT_EQ("Recorded product", doc.GetInformationHeader()->m_General.GetProductName());
    EXPECT_EQ((Pairs{{"Project Mode", "Analyzer"}}), pairsOf(doc.GetInformationHeader()->m_ProjectSetting));

    // Damaged: a project-setting count far past the data.
    Bytes damaged(stored.begin(), stored.end() - 4);
    const Bytes tail = Concat({Le32(0), Le32(1), ShortString("Project Mode"), ShortString("Analyzer")});
    ASSERT_TRUE(std::equal(tail.rbegin(), tail.rend(), damaged.rbegin()));
    const size_t count = damaged.size() - tail.size() + 4;
    std::copy_n(Le32(0x7FFFFFFF).begin(), 4, damaged.begin() + static_cast<long>(count));

    CTransfersDoc other;
    ASSERT_FALSE(read(other, damaged, error, nullptr));
    EXPECT_NE(-1, error.Find("information header")) << error.str();
    EXPECT_NE(-1, error.Find("bench.smp")) << error.str();
    // What was read before the damage is kept; the rest holds the filled
    // values, and the header still exports.
    CHdrHeaderFileInfo* header = other.GetInformationHeader();
    ASSERT_NE(nullptr, header);
    EXPECT_EQ("Recorded product", header->m_General.GetProductName());
    const Pairs filled = pairsOf(header->m_ProjectSetting);
    ASSERT_FALSE(filled.empty());
    EXPECT_EQ((std::pair<std::string, std::string>("Trig Type", "Simulation mode")), filled[0]);
    EXPECT_FALSE(header->ExportText().IsEmpty());
    // The document reads a sound header again afterwards.
    EXPECT_TRUE(read(other, stored, error, nullptr));
}

} // namespace
