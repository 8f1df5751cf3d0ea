/*
 * Gathers the values of a trace's information header and writes them into its records.
 * CollectHeaderFillSources takes the program's state from the host and puts the document's own
 * path and old-file flag over it; the free FillInformationHeader then turns the sources into
 * texts, with fixed tables for board, mode and capture names. The document makes its header on
 * first use and fills the same one again later. Reading from an archive fills the header first and
 * loads over it, so that order must stay.
 */
#include "app/tracedoc/InformationHeaderFill.h"

#include "app/hardware/HwInterface.h"
#include "app/tracedoc/TraceDocumentHost.h"
#include "app/tracedoc/TransfersDoc.h"
#include "fileinfo/HdrHeaderFileInfo.h"
#include "platform/Archive.h"
#include "platform/Time.h"

#include <fcntl.h>
#include <algorithm>
#include <sys/stat.h>

namespace {

// Twelve-hour clock with AM or PM and no seconds: 14:07 reads 02:07PM.
constexpr const char* kTimeStampFormat = "%A, %B %d, %Y, %I:%M%p";
// Starts with two blanks because it is joined straight onto the number.
constexpr const char* kLineUnit = "  Line (Each line is 64 bytes)";

// Board model names and base numbers, by board type; base numbers by
// variant.
struct SBoardRow
{
    const char* model;
    int bases[4];
};
// The row's position is the board type, so rows cannot be reordered, and a new one needs the range
// check in BoardRevisionText raised too. Type 1 with variant 2 picks "QELT 20" and base 3.
constexpr SBoardRow kBoards[] = {
    {"Ostrelva", {4, 4, 4, 4}},
    {"QELT 20", {2, 2, 3, 3}},
    {"QELT 30", {2, 2, 3, 3}},
    {"Ostrelva Pro", {2, 2, 3, 3}},
};

struct SModeRow
{
    int mode;
    const char* operation;  // the general record's mode of operation
};
constexpr SModeRow kModes[] = {{0, "Advanced"}, {1, "Easy"}, {2, "Custom"}};

struct SPartialTypeRow
{
    int code;
    const char* name;
};
constexpr SPartialTypeRow kPartialTypes[] = {
    {1, "Any Transaction"}, {3, "Setup Transaction"}, {2, "In Transaction"}, {0, "Out Transaction"}};

// Searches by code, so the order of the table is free. An unknown code reads like code 1.
const char* partialTypeName(int code)
{
    for (const SPartialTypeRow& row : kPartialTypes)
        if (row.code == code)
            return row.name;
    return "Any Transaction";
}

const char* enabledText(BOOL on)
{
    return on ? "Enabled" : "Disabled";
}

// The name part of a path, after its last folder separator (stored paths
// may carry either kind).
CString fileNamePart(const CString& path)
{
    // ReverseFind gives -1 for a missing separator, so with neither present Mid(0) keeps the whole
    // name. In "C:\traces/a.smp" the separators stand at 2 and 9; the later one wins and "a.smp"
    // remains.
    int cut = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return path.Mid(cut + 1);
}

// When the file was made: its birth time where the file system keeps one,
// else its last modification. FALSE when the file cannot be reached.
bool fileCreationTime(const CString& path, CTime& time)
{
    if (path.IsEmpty())
        return false;
    struct statx info{};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0 || !S_ISREG(info.stx_mode))
        return false;
    // A successful statx does not promise a birth time; stx_mask tells whether the file system
    // supplied one.
    time = CTime(static_cast<std::time_t>((info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec
                                                                         : info.stx_mtime.tv_sec));
    return true;
}

void fillProjectSettings(CHdrProjectSetting& settings, const SHeaderFillSources& s)
{
    if (s.projectDefault) {
        settings.Add("Type", "Default Project");
        return;
    }
    const SRunSummary& run = s.lastRun;
    auto addIfText = [&](const char* title, const CString& value) {
        if (!value.IsEmpty())
            settings.Add(title, value);
    };
    addIfText("Project Mode", run.projectMode);
    addIfText("Analyzer Speed", run.analyzerSpeed);
    // Simulation is tested first and hides the operating mode; a mode outside 0 to 2 adds no
    // trigger entry.
    if (s.simulation)
        settings.Add("Trig Type", "Simulation mode");
    else if (s.operatingMode == 0)
        settings.Add("Trig Type", "Advance Capture");
    else if (s.operatingMode == 1)
        settings.Add("Trig Type", run.triggerType);
    else if (s.operatingMode == 2)
        settings.Add("Trig Type", "Custom Project");
    // Tested before the unit is joined on, since the joined text is not empty and a run without a
    // value would show a bare unit.
    if (!run.memorySize.IsEmpty())
        settings.Add("Memory Size", run.memorySize + kLineUnit);
    if (!run.sampleNumber.IsEmpty())
        settings.Add("Sample No", run.sampleNumber + kLineUnit);
    if (!run.preTrigger.IsEmpty())
        settings.Add("PreTrig", run.preTrigger + "%");
    settings.Add("Start Exerciser", enabledText(run.exerciserStarted));
    // The dashes are not empty, so a stopped exerciser still gets its entry, while a running one
    // without a speed text gets none.
    addIfText("Exerciser Speed", run.exerciserStarted ? run.exerciserSpeed : CString("---"));
    addIfText("External Trig", run.externalTrigger);
    settings.Add("ExternalClock", run.externalClockOn ? run.externalClock : CString("Disabled"));
    addIfText("Host Loop Counter", run.loopCounter);
    settings.Add("Generate SOF/KeepAlives", enabledText(run.generateSof));
    settings.Add("Second Port", enabledText(run.secondPort));
    if (run.secondPort)
        settings.Add("Store Second Port", run.secondPortStorage);
    settings.Add("Test Mode", enabledText(run.testMode));
    if (run.partialCapture) {
        CString number;
        settings.Add("Partial Data payload Capture", "Enabled");
        settings.Add("Partial Data payload Capture Type", partialTypeName(run.partialType));
        settings.Add("Partial Data payload Capture Dev. Addr.", run.partialDeviceAddress);
        settings.Add("Partial Data payload Capture Endpoint", run.partialEndpoint);
        number.Format("%d", run.partialOffset);
        settings.Add("Partial Data payload Capture Offset", number);
        number.Format("%d", run.partialBytes);
        settings.Add("Partial Data payload Capture Bytes No", number);
    }
}

} // namespace

CString BoardRevisionText(int boardType, int boardVariant)
{
    // Guards both table indexes; FillInformationHeader takes the empty text as a sign to leave the
    // revision alone.
    if (boardType < 0 || boardType > 3 || boardVariant < 0 || boardVariant > 3)
        return CString();
    CString text;
    text.Format("%s, Base %d ", kBoards[boardType].model, kBoards[boardType].bases[boardVariant]);
    return text;
}

SHeaderFillSources CollectHeaderFillSources(ITraceDocumentHost* host, const CString& documentPath, BOOL oldFile)
{
    SHeaderFillSources s;
    if (host)
        host->FillHeaderSources(s);
    // Set after the host's call, so whatever the host wrote into these two fields is replaced.
    s.documentPath = documentPath;
    s.oldFile = oldFile;
    return s;
}

void FillInformationHeader(CHdrHeaderFileInfo& header, const SHeaderFillSources& s)
{
    if (s.oldFile)
        header.SetIsOldVersion(1);

    CHdrGeneral& general = header.m_General;
    general.SetProductName("Ostrelva");
    general.SetSWVer(s.versionText);
    // A mode without a row in the table leaves the field as it was.
    for (const SModeRow& row : kModes)
        if (row.mode == s.operatingMode)
            general.SetModeOfOperation(row.operation);

    CString revision = BoardRevisionText(s.boardType, s.boardVariant);
    if (!revision.IsEmpty())
        general.m_HWFileRevision.SetFileBinRevStr(revision);
    general.m_HWFileRevision.SetBinOrBpf(s.simulation ? CString("Simulation mode") : fileNamePart(s.lastFpgaFile));

    CTime created;
    if (fileCreationTime(s.documentPath, created)) {
        header.m_FileInfo.SetOrgFileName(fileNamePart(s.documentPath));
        header.m_FileInfo.SetOrgTimeDateStamp(created.Format(kTimeStampFormat));
    } else {
        header.m_FileInfo.SetOrgFileName("Out.smp");
        header.m_FileInfo.SetOrgTimeDateStamp(CTime::GetCurrentTime().Format(kTimeStampFormat));
    }

    CString connection;
    // Decided by interfaceKind alone, while the bin-file name above and the modules below go by
    // the simulation flag; the sources have to keep the two in agreement.
    switch (s.interfaceKind) {
    case CHwInterface::KindUsb: connection = "USB"; break;
    case CHwInterface::KindLpt: connection.Format("LPT%d", s.lptNumber); break;
    case CHwInterface::KindHal: connection = "Hardware Access Layer"; break;
    default: connection = "Simulation mode"; break;
    }
    header.m_HostConnection.SetConnectionType(connection);
    header.m_HostConnection.SetNetId("---");

    CHdrHardWare& hardware = header.m_HardWare;
    if (s.simulation) {
        hardware.SetModulesInstalled("Simulation Mode");
    } else {
        CString modules;
        modules.Format("%d Module  of %dM Bytes, Total Available Memory = %dM Bytes", s.moduleCount, s.moduleSizeMB,
                       s.moduleTotalMB);
        hardware.SetModulesInstalled(modules);
    }
    hardware.SetFirmWareRevisin("---");
    hardware.SetManufactureDateCode("---");

    header.GetUlvamets();
    fillProjectSettings(header.m_ProjectSetting, s);
}

// --- the document's header ---------------------------------------------------------

CHdrHeaderFileInfo& CTransfersDoc::FillInformationHeader(const SHeaderFillSources& sources)
{
    // Later calls fill the same object again, so the returned reference stays good until
    // DeleteInformationHeader.
    if (!m_pInformationHeader)
        m_pInformationHeader = std::make_unique<CHdrHeaderFileInfo>();
    ::FillInformationHeader(*m_pInformationHeader, sources);
    return *m_pInformationHeader;
}

void CTransfersDoc::DeleteInformationHeader()
{
    m_pInformationHeader.reset();
}

BOOL CTransfersDoc::ReadInformationHeader(CArchive& ar, const SHeaderFillSources& sources, CString* error)
{
    // Filled first, so that what an older file lacks holds current values.
    CHdrHeaderFileInfo& header = FillInformationHeader(sources);
    try {
        header.Serialize(ar);
        return TRUE;
    } catch (const CArchiveException& e) {
        // The header stays in place after a failure and may hold a mix of filled and loaded
        // values. Exceptions of other types pass on to the caller.
        if (error)
            *error = "The trace's information header could not be read. " + e.GetErrorMessage();
        return FALSE;
    }
}
