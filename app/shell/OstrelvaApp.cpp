/*
 * The application object, which owns the settings, the hardware interface, the hardware object and
 * the run engine and connects them. The constructor registers it as host of the lower layers,
 * InitInstance wires the parts together, and after that either ConnectHardware looks for a board
 * or ConnectForAutomation turns simulation on. The lower layers call back into it for folders,
 * progress, busy state and documents. What needs a window goes through optional callbacks, so the
 * object also works when none are set.
 */
#include "app/shell/OstrelvaApp.h"

#include "app/shell/DocManager.h"
#include "app/shell/ScanHostOfApp.h"
#include "app/tracedoc/ExtractionDocument.h"
#include "app/tracedoc/InformationHeaderFill.h"
#include "common/MorvenalProgressCtrl.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

COstrelvaApp::COstrelvaApp() : CWinApp("Ostrelva")
{
    // The newest application object is the model's host and the file
    // dialogs' memory, as it is the current application object.
    m_previousModelHost = modelhost::Install(this);
    // Both earlier registrations are kept so that the destructor can put them back.
    m_previousFileDialogMemory = filedialogmemory::Install(this);
    // The port selector bound the back-ends into the interface: it reaches
    // the board over the hardware access layer once the attach hands that
    // back-end a command layer, and directly over USB or a parallel port
    // once start-up detection attaches a board there.
}

COstrelvaApp::~COstrelvaApp()
{
    // Each registration is put back only while it still names this object, so that of a newer
    // application object is left alone.
    if (modelhost::Get() == this)
        modelhost::Install(m_previousModelHost);
    if (filedialogmemory::Get() == this)
        filedialogmemory::Install(m_previousFileDialogMemory);
}

COstrelvaApp* COstrelvaApp::Get()
{
    // Null when there is no application object or it is of another class, so callers have to check
    // the result.
    return dynamic_cast<COstrelvaApp*>(AfxGetApp());
}

std::shared_ptr<IProjectScanHost> COstrelvaApp::MakeScanHost()
{
    return std::make_shared<CScanHostOfApp>(this);
}

// --- the host of the lower layers ----------------------------------------------------

BOOL COstrelvaApp::IsViewerFilteringOn() const
{
    return m_settings.GetDisplaySettings().m_nViewerFiltering != 0 ? TRUE : FALSE;
}

CString COstrelvaApp::GetDebugLogDir() const
{
    // An empty folder tells the caller that debug logging is off.
    return m_settings.IsDebugLogEnabled() ? CUSBSetting::GetDebugLogDir() : CString();
}

ITraceHwSearch* COstrelvaApp::GetHardwareSearch()
{
    // Built at the first call and kept. Folders and project environment are read from the settings
    // only then; later calls return the same object without reading them again. It is handed
    // pointers to the hardware object and the run engine, so both must outlive it.
    if (!m_pHwTraceSearch) {
        SHwSearchParts parts;
        parts.hardware = &m_hardware;
        parts.runEngine = &m_runEngine;
        parts.systemDataDir = m_settings.GetUserSystemDataDir().c_str();
        parts.userSystemDataDir = parts.systemDataDir;
        parts.environment = m_settings.GetProjectEnvironment();
        m_pHwTraceSearch = std::make_unique<CHwTraceSearch>(parts);
    }
    return m_pHwTraceSearch.get();
}

CString COstrelvaApp::GetTempDir() const
{
    // A relative data root would make the temp folder depend on the current directory, so an empty
    // string is returned instead.
    if (!platform::PathIsAbsolute(m_settings.GetUserDataRoot().c_str()))
        return CString();
    return m_settings.GetTempDir();
}

void COstrelvaApp::FillHeaderSources(SHeaderFillSources& s)
{
    // A snapshot: the values are those of the moment of the call, taken from the settings, the
    // hardware object and the interface, and do not follow later changes.
    s.operatingMode = m_settings.m_nOperatingMode;
    s.boardType = m_settings.m_nBoardType;
    s.boardVariant = m_settings.m_nBoardVariant;
    s.versionText = CUSBSetting::GetVersionText();
    s.projectDefault = m_settings.m_bProjectDefault;
    s.lastRun = m_settings.m_lastRun;
    s.simulation = m_hardware.IsSimulationMode();
    s.interfaceKind = m_interface.GetKind();
    s.lptNumber = m_interface.GetLptNumber();
    m_interface.GetMemoryModules(s.moduleCount, s.moduleSizeMB, s.moduleTotalMB);
    s.lastFpgaFile = m_strLastBitstream;
}

// --- the host of the hardware interface ----------------------------------------------------

void COstrelvaApp::CloseSampleFileBeforeProgramming(const CString& path)
{
    if (m_closeSampleFile)
        m_closeSampleFile(path);
}

void COstrelvaApp::ShowProgress(const char* text)
{
    // The progress control may be absent; the work then goes on without a display.
    if (CMorvenalProgressCtrl* progress = GetProgressCtrl()) {
        progress->Clear();
        progress->SetText(text);
        progress->Show();
    }
}

void COstrelvaApp::HideProgress()
{
    if (CMorvenalProgressCtrl* progress = GetProgressCtrl())
        progress->Show(false);
}

BOOL COstrelvaApp::InitInstance()
{
    // Checked before any part is wired, so a refused start has not touched the hardware objects.
    // An empty group name turns the check off.
    if (!m_restrictedGroup.empty() && IsUserInGroup(m_restrictedGroup)) {
        AfxMessageBox(kGuestRefusal, MB_OK);
        return FALSE;
    }
    // The analyzer hardware object reaches the board through the interface.
    m_hardware.SetInterface(&m_interface);
    m_hardware.SetHost(&m_analyzerHost, nullptr);
    m_runEngine.SetRunHost(&m_runHost, &hw::SystemClock());
    m_runEngine.SetExerciserProgramMaker(&m_programMaker);
    // A finished capture's pages are read through the program's board, and
    // its sample file is written from a trace document of the program.
    m_runEngine.SetCaptureHost(this);
    // Each call makes a new document, which then belongs to the caller. The lambda holds this
    // object's address, so the engine must not use it after the application object is gone.
    m_runEngine.SetSampleDocumentMaker([this] { return std::make_unique<CExtractionDocument>(this); });
    // Without a board the images read the recorded files of the user's
    // simulation folder, which the settings filled from the installation.
    m_hardware.SetSimulationFiles(m_settings.GetSimulationDir(), &m_nSamplingDemoCounter);
    // A start by automation leaves the saved settings as they are. The flag is read here once, so
    // it must be set before InitInstance runs.
    m_settings.SetSaveAtExit(!m_bAutomationStart);
    return TRUE;
}

BOOL COstrelvaApp::ConnectHardware()
{
    // The attach works with these parts, so they are handed over before it starts. InitInstance
    // must have run earlier, as it gives the hardware object its interface.
    m_hardware.SetAttachParts(this, &m_portSelector, &m_usbPort, m_pSelectionUi);
    return m_hardware.SelectAndAttach();
}

void COstrelvaApp::ConnectForAutomation()
{
    // The same parts as for a real connection, but simulation is switched on instead of attaching
    // a board.
    m_hardware.SetAttachParts(this, &m_portSelector, &m_usbPort, m_pSelectionUi);
    m_hardware.SetSimulationMode(TRUE);
}

CString COstrelvaApp::GetDownloadAddress() const
{
    const std::string installed = platform::InstalledDataDir();
    std::string readme = platform::PathJoin(installed, "README.md");
    // The file is looked for in the data folder and then one level up, where the ".." is resolved:
    // from "/opt/x/data" the second try becomes "/opt/x/README.md". If neither exists, the address
    // still names the first place, so a result does not prove that the file is there.
    if (!platform::FileExists(readme)) {
        const std::string beside = platform::PathJoin(platform::PathJoin(installed, ".."), "README.md");
        if (platform::FileExists(beside))
            readme = std::filesystem::path(beside).lexically_normal().string();
    }
    return CString(("file://" + readme).c_str());
}

int COstrelvaApp::ExitInstance()
{
    return CWinApp::ExitInstance();
}

bool COstrelvaApp::IsUserInGroup(const std::string& group)
{
    const struct group* entry = getgrnam(group.c_str());
    // A group unknown to the system has no members, so the answer is no.
    if (!entry)
        return false;
    const gid_t wanted = entry->gr_gid;
    // The real and effective groups are compared on their own, because getgroups need not list the
    // effective one.
    if (getgid() == wanted || getegid() == wanted)
        return true;
    // A size of 0 only asks for the number of supplementary groups and writes nothing.
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    // Only the entries the second call really wrote are searched; its count may differ from the
    // first, and is -1 on failure.
    return got > 0 && std::find(groups.begin(), groups.begin() + got, wanted) != groups.begin() + got;
}

bool COstrelvaApp::IsRegistrationRequest(const std::vector<std::string>& arguments)
{
    // The loop takes a copy of each argument, so lowering it leaves the caller's list unchanged.
    // The whole argument must match: "/RegServer" does, "/regserver:x" does not.
    for (std::string argument : arguments) {
        std::transform(argument.begin(), argument.end(), argument.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (argument == "/regserver" || argument == "-regserver" || argument == "--regserver" ||
            argument == "--register-file-types")
            return true;
    }
    return false;
}

// --- busy counter ---------------------------------------------------------------

void COstrelvaApp::BeginBusy()
{
    // Calls may be nested; each needs its own EndBusy before the count is back at 0.
    ++m_nBusyCount;
    if (m_onBusyChange)
        m_onBusyChange();
}

void COstrelvaApp::EndBusy()
{
    // An EndBusy too many stops at 0 instead of making the count negative, which would swallow the
    // next BeginBusy.
    if (m_nBusyCount > 0)
        --m_nBusyCount;
    // The operation lock is dropped at each call, also when the count only goes from 2 to 1.
    m_bOperationLock = 0;
    if (m_onBusyChange)
        m_onBusyChange();
}

BYTE COstrelvaApp::LockOperation()
{
    // The earlier value tells the caller whether it got the lock: 0 means it was free, 1 that an
    // operation already held it. The lock is set in both cases.
    const BYTE previous = m_bOperationLock;
    m_bOperationLock = 1;
    return previous;
}

// --- context help -------------------------------------------------------------------

void COstrelvaApp::WinHelp(DWORD data, UINT)
{
    // The same help id can lead to different pages depending on board type and active view, so it
    // is rewritten before the help opens. Without a view callback the view counts as None.
    const contexthelp::EView view = m_activeView ? m_activeView() : contexthelp::EView::None;
    const DWORD id = contexthelp::RewriteHelpId(data, m_settings.m_nBoardType, view);
    if (m_showHelp)
        m_showHelp(id);
}

// --- texts --------------------------------------------------------------------------

CString COstrelvaApp::GetProductTitle() const
{
    // Simulation is tested first, so the product id in the settings plays no part while no real
    // board is used.
    if (m_hardware.IsSimulationMode())
        return "Simulated Device";
    static const struct
    {
        WORD id;
        const char* name;
    } products[] = {
        {4613, "Advanced Ostrelva"}, {4614, "Advanced Ostrelva"}, {4615, "Ostrelva Pro"}, {528, "Ostrelva"},
        {544, "QELT-30"},           {4640, "QELT-30"},           {4641, "QELT-30"},
    };
    // The id must match a row exactly: 528 gives "Ostrelva with Exerciser", and an id without a
    // row gives "UNKNOWN".
    const WORD id = m_settings.GetBoardProductId();
    for (const auto& product : products) {
        if (product.id == id)
            return CString(product.name) + " " + "with Exerciser";
    }
    return "UNKNOWN";
}

CString COstrelvaApp::GetUnitIdentifierText() const
{
    CString text;
    for (BYTE b : m_unitIdentifier) {
        // Room for two hex digits and the closing zero. Each byte takes two digits, so 0x0A
        // followed by 0xFF reads "0AFF".
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

CString COstrelvaApp::GetAboutInformation() const
{
    // Appended piece by piece: GCC 12 warns falsely (array bounds) on a
    // chain of + over temporaries.
    CString info = GetVersionText();
    info += "\nProduct Name: ";
    info += GetProductTitle();
    info += "\n";
    // A simulated device has no identifier to show, so the line is left out.
    if (!m_hardware.IsSimulationMode())
        info += "Unit Identifier: " + GetUnitIdentifierText();
    return info;
}

// --- project speed ------------------------------------------------------------------

BOOL COstrelvaApp::CloseProjectDocuments()
{
    // Without the callback nothing can be open, so closing counts as done.
    return m_closeProjects ? m_closeProjects() : TRUE;
}

// Returns 1 when the project may be opened and 2 when it must not. Speed 0 is High Speed, while 1
// and 2 both stand for Full/Low Speed and set the analyzer to 1. With the analyzer at 0, a project
// of speed 2 brings up the question, and after OK the analyzer is set to 1 and the result is 1.
int COstrelvaApp::CheckProjectSpeed(int projectSpeed)
{
    if (projectSpeed == m_settings.GetAnalyzerSpeed())
        return 1;
    const char* question = nullptr;
    int newSpeed = 0;
    if (projectSpeed == 1 || projectSpeed == 2) {
        question = "Full/Low Speed project!\nChange speed and open the project.";
        newSpeed = 1;
    } else if (projectSpeed == 0) {
        question = "High Speed project!\nChange speed and open the project.";
        newSpeed = 0;
    } else {
        AfxMessageBox("This project has been set to auto speed mode and is not supported by Ostrelva.", MB_OK);
        return 2;
    }
    if (AfxMessageBox(question, MB_OKCANCEL) != IDOK)
        return 2;
    // The open projects are closed before the speed changes, so none stays open under a speed it
    // was not made for. If closing is refused, the old speed remains.
    if (!CloseProjectDocuments())
        return 2;
    m_settings.SetAnalyzerSpeed(newSpeed);
    return 1;
}

CReportsDoc* COstrelvaApp::FindReportDocument(int reportId)
{
    // The cast gives null when there is no document manager or it is of another class; the search
    // then ends without a result.
    auto* manager = dynamic_cast<COstrelvaDocManager*>(wxDocManager::GetDocumentManager());
    const wxDocTemplate* reports = manager ? manager->GetTemplate(ostrelva::TemplateReport) : nullptr;
    if (!reports)
        return nullptr;
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        auto* report = dynamic_cast<CReportsDoc*>(doc);
        // Class, template and id must all match: a document of the same class made by another
        // template is passed over.
        if (report && doc->GetDocumentTemplate() == reports && report->GetReportId() == reportId)
            return report;
    }
    return nullptr;
}

namespace {

size_t templateOfMeasure(EMeasureDocument kind)
{
    switch (kind) {
    case EMeasureDocument::Chart: return ostrelva::TemplateChart;
    case EMeasureDocument::InrushCurve: return ostrelva::TemplateCurve;
    case EMeasureDocument::VBusDroopCurve: return ostrelva::TemplateVBusDroop;
    }
    // Reached only by a value outside the enumeration, which is treated as a chart.
    return ostrelva::TemplateChart;
}

} // namespace

wxDocTemplate* COstrelvaApp::GetMeasureTemplate(EMeasureDocument kind) const
{
    auto* manager = dynamic_cast<COstrelvaDocManager*>(wxDocManager::GetDocumentManager());
    // Null without the shell's own document manager, so callers must be ready for a missing
    // template.
    return manager ? manager->GetTemplate(templateOfMeasure(kind)) : nullptr;
}

wxDocument* COstrelvaApp::OpenMeasureDocument(EMeasureDocument kind, const wxString& path, long flags)
{
    auto* manager = dynamic_cast<COstrelvaDocManager*>(wxDocManager::GetDocumentManager());
    return manager ? manager->OpenWithTemplate(templateOfMeasure(kind), path, flags) : nullptr;
}

CChartDoc* COstrelvaApp::FindChartDocument(int chartId)
{
    // Works like FindReportDocument, on the chart template. Looking the chart up by its id at each
    // use avoids keeping a pointer to a document that may have been closed; null then means that
    // it is gone.
    auto* manager = dynamic_cast<COstrelvaDocManager*>(wxDocManager::GetDocumentManager());
    const wxDocTemplate* charts = manager ? manager->GetTemplate(ostrelva::TemplateChart) : nullptr;
    if (!charts)
        return nullptr;
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        auto* chart = dynamic_cast<CChartDoc*>(doc);
        if (chart && doc->GetDocumentTemplate() == charts && chart->GetChartId() == chartId)
            return chart;
    }
    return nullptr;
}
