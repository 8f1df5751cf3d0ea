#include "app/shell/DocManager.h"

#include "app/projects/capture/AnalCapDoc.h"
#include "app/analysis/ChartDoc.h"
#include "app/analysis/ChartFormView.h"
#include "app/analysis/ui/TAFileDoc.h"
#include "app/analysis/ui/TAView.h"
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmScriptHost.h"
#include "app/emulation/ui/AnalAdvAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvOTGDualRoleExrFormView.h"
#include "app/descriptors/ui/USBDeviceViewFormView.h"
#include "app/projects/capture/CustomPrjDoc.h"
#include "app/projects/capture/AnalAdvPADoc.h"
#include "app/projects/capture/AnalPADoc.h"
#include "app/projects/capture/PerfProjectDoc.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalPAFormViews.h"
#include "app/controls/ChildFrame.h"
#include "app/projects/ui/CustomPrjFormView.h"
#include "app/reports/DBsDoc.h"
#include "app/reports/DBsFormView.h"
#include "app/reports/DataReportDoc.h"
#include "app/reports/QELTTallyraDoc.h"
#include "app/reports/ReportsDoc.h"
#include "app/reports/ui/QELTTallyraMDIChildWnd.h"
#include "app/reports/ui/ReportsView.h"
#include "app/analysis/ui/CurveDoc.h"
#include "app/analysis/ui/CurveView.h"
#include "app/analysis/ui/VBusDroopCurveViewer.h"
#include "app/shell/DeviceViewHostOfApp.h"
#include "app/shell/DocumentRefusal.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OpenByKind.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "app/tracedoc/DocumentClosing.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/DataReportView.h"
#include "app/viewer/TransfersView.h"
#include "asl/generator/WeftworkDoc.h"
#include "asl/generator/WeftworkView.h"
#include "payloadreport/TallyraView.h"
#include "platform/HeldNotices.h"
#include "platform/MessageBox.h"
#include "platform/ReadFailure.h"
#include "platform/wx/Text.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/tabmdi.h>
#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// The recent-file list of the File menu: its entries stand in one place of
// each menu that shows them, right after the item they were given to follow
// (the separator before the list), and show the files' names; the full path
// is the entry's help text. The toolkit's own list appends its entries at
// the end of the menu and labels them with full paths until the list
// changes; here every change lays the entries out again in their place.
class CRecentFiles : public wxFileHistory
{
public:
    explicit CRecentFiles(size_t maxFiles) : wxFileHistory(maxFiles) { SetMenuPathStyle(wxFH_PATH_SHOW_NEVER); }

    void UseMenu(wxMenu* menu) override
    {
        if (!menu || m_anchors.count(menu))
            return;
        wxFileHistory::UseMenu(menu);
        // The list follows what the menu holds so far.
        const wxMenuItemList& items = menu->GetMenuItems();
        m_anchors[menu] = items.empty() ? nullptr : items.GetLast()->GetData();
    }
    void RemoveMenu(wxMenu* menu) override
    {
        m_anchors.erase(menu);
        wxFileHistory::RemoveMenu(menu);
    }
    void AddFileToHistory(const wxString& file) override
    {
        detached([&] { wxFileHistory::AddFileToHistory(file); });
    }
    void RemoveFileFromHistory(size_t i) override
    {
        if (i < m_fileHistory.GetCount())
            detached([&] { m_fileHistory.RemoveAt(i); });
    }
    void Load(const wxConfigBase& config) override
    {
        detached([&] { wxFileHistory::Load(config); });
    }
    void AddFilesToMenu() override
    {
        for (auto& [menu, anchor] : m_anchors)
            layOut(menu);
    }
    void AddFilesToMenu(wxMenu* menu) override
    {
        if (m_anchors.count(menu))
            layOut(menu);
    }

private:
    // Runs a change of the list with no menu attached, so that the
    // toolkit's list touches no menu, then lays every menu out again.
    template <typename Change>
    void detached(Change&& change)
    {
        std::vector<wxMenu*> menus;
        for (wxList::compatibility_iterator node = m_fileMenus.GetFirst(); node; node = node->GetNext())
            menus.push_back(static_cast<wxMenu*>(node->GetData()));
        m_fileMenus.Clear();
        change();
        for (wxMenu* menu : menus)
            m_fileMenus.Append(menu);
        AddFilesToMenu();
    }

    void layOut(wxMenu* menu)
    {
        const int base = GetBaseId();
        for (int id = base; id < base + GetMaxFiles(); ++id)
            while (menu->FindChildItem(id))
                menu->Destroy(id);
        size_t at = menu->GetMenuItemCount();
        const wxMenuItem* anchor = m_anchors[menu];
        const wxMenuItemList& items = menu->GetMenuItems();
        size_t position = 0;
        for (wxMenuItemList::compatibility_iterator node = items.GetFirst(); node; node = node->GetNext(), ++position)
            if (node->GetData() == anchor)
                at = position + 1;
        if (!anchor)
            at = 0;
        for (size_t i = 0; i < m_fileHistory.GetCount(); ++i) {
            const wxString& path = m_fileHistory[i];
            wxString name = wxFileName(path).GetFullName();
            if (name.empty())
                name = path;
            name.Replace("&", "&&");
            menu->Insert(at + i, base + static_cast<int>(i), wxString::Format("&%d %s", static_cast<int>(i + 1), name),
                         path);
        }
    }

    std::map<wxMenu*, wxMenuItem*> m_anchors;
};

// The classes the program has for a row of the document-type table.
wxClassInfo* documentClassOf(size_t index)
{
    if (index == ostrelva::TemplateScriptGenerator)
        return wxCLASSINFO(CWeftworkDoc);
    if (index == ostrelva::TemplateEasyCapture)
        return wxCLASSINFO(CAnalCapDoc);
    if (index == ostrelva::TemplateDeviceEmulation)
        return wxCLASSINFO(CAnalAdvDevModeDoc);
    if (index == ostrelva::TemplateAdvancedDeviceEmulation)
        return wxCLASSINFO(CAnalAdvAdvDevModeDoc);
    if (index == ostrelva::TemplateOtgDualRole)
        return wxCLASSINFO(CAnalAdvOTGDualRoleExrDoc);
    if (index == ostrelva::TemplateAdvancedCapture)
        return wxCLASSINFO(CAnalAdvCapDoc);
    if (index == ostrelva::TemplateAdvancedPerformance)
        return wxCLASSINFO(CAnalAdvPADoc);
    if (index == ostrelva::TemplateEasyPerformance)
        return wxCLASSINFO(CAnalPADoc);
    if (index == ostrelva::TemplateDeviceView)
        return wxCLASSINFO(CUSBDeviceViewDoc);
    if (index == ostrelva::TemplateCustomProject)
        return wxCLASSINFO(CCustomPrjDoc);
    if (index == ostrelva::TemplateReport)
        return wxCLASSINFO(CReportsDoc);
    if (index == ostrelva::TemplateChart)
        return wxCLASSINFO(CChartDoc);
    if (index == ostrelva::TemplatePayloadReport)
        return wxCLASSINFO(CQELTTallyraDoc);
    if (index == ostrelva::TemplateTimingAnalyzer)
        return wxCLASSINFO(CTADocument);
    if (index == ostrelva::TemplateDataBlocks)
        return wxCLASSINFO(CDBsDoc);
    if (index == ostrelva::TemplateDataReport)
        return wxCLASSINFO(CDataReportDoc);
    if (index == ostrelva::TemplateCurve)
        return wxCLASSINFO(CCurveDoc);
    if (index == ostrelva::TemplateVBusDroop)
        return wxCLASSINFO(CVBusDroopCurveDoc);
    return index == ostrelva::TemplateTrace ? wxCLASSINFO(CTransfersDoc) : nullptr;
}

// The view classes the program has for a row of the document-type table.
wxClassInfo* viewClassOf(size_t index)
{
    if (index == ostrelva::TemplateScriptGenerator)
        return wxCLASSINFO(CWeftworkView);
    if (index == ostrelva::TemplateEasyCapture)
        return wxCLASSINFO(CAnalCapFormView);
    if (index == ostrelva::TemplateDeviceEmulation)
        return wxCLASSINFO(CAnalAdvDevModeFormView);
    if (index == ostrelva::TemplateAdvancedDeviceEmulation)
        return wxCLASSINFO(CAnalAdvAdvDevModeFormView);
    if (index == ostrelva::TemplateOtgDualRole)
        return wxCLASSINFO(CAnalAdvOTGDualRoleExrFormView);
    if (index == ostrelva::TemplateAdvancedCapture)
        return wxCLASSINFO(CAnalAdvCapFormView);
    if (index == ostrelva::TemplateAdvancedPerformance)
        return wxCLASSINFO(CAnalAdvPAFormView);
    if (index == ostrelva::TemplateEasyPerformance)
        return wxCLASSINFO(CAnalPAFormView);
    if (index == ostrelva::TemplateDeviceView)
        return wxCLASSINFO(CUSBDeviceViewFormView);
    if (index == ostrelva::TemplateCustomProject)
        return wxCLASSINFO(CCustomPrjFormView);
    if (index == ostrelva::TemplateReport)
        return wxCLASSINFO(CReportsView);
    if (index == ostrelva::TemplateChart)
        return wxCLASSINFO(CChartFormView);
    if (index == ostrelva::TemplatePayloadReport)
        return wxCLASSINFO(CTallyraView);
    if (index == ostrelva::TemplateTimingAnalyzer)
        return wxCLASSINFO(CTAView);
    if (index == ostrelva::TemplateDataBlocks)
        return wxCLASSINFO(CDBsFormView);
    if (index == ostrelva::TemplateCurve)
        return wxCLASSINFO(CCurveView);
    if (index == ostrelva::TemplateDataReport)
        return wxCLASSINFO(CDataReportView);
    if (index == ostrelva::TemplateVBusDroop)
        return wxCLASSINFO(CVBusDroopCurveViewer);
    return index == ostrelva::TemplateTrace ? wxCLASSINFO(CTransfersView) : nullptr;
}

// The script generator's window: a child frame of the main frame, with an
// icon of its own (a page with a script's lines).
wxFrame* makeScriptGeneratorFrame(wxDocument* doc, wxView* view)
{
    auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame);
    if (!parent)
        return nullptr;
    if (auto* script = dynamic_cast<CWeftworkDoc*>(doc); script && COstrelvaApp::Get()) {
        const CString temp = COstrelvaApp::Get()->GetTempDir();
        if (!temp.IsEmpty())
            script->SetTempDirPath(temp.str());
    }
    auto* frame = new CChildFrame(doc, view, parent, doc->GetUserReadableName());
    wxBitmap bitmap(16, 16);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(0x20, 0x40, 0xA0)));
        dc.DrawRectangle(2, 1, 12, 14);
        for (int y = 4; y < 14; y += 3)
            dc.DrawLine(4, y, y % 2 ? 12 : 10, y);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    frame->SetIcon(icon);
    return frame;
}

// An easy capture project with the program's board facts and folders; the
// program remembers the file it was last opened from or saved to as the
// last easy capture project (Run > Easy Data Capture Project).
wxDocument* makeEasyCaptureDoc()
{
    COstrelvaApp* app = COstrelvaApp::Get();
    auto* doc = new CAnalCapDoc(app ? app->GetSettings().GetProjectEnvironment() : SProjectEnvironment{});
    doc->SetPathListener([](const CString& path) {
        if (COstrelvaApp* owner = COstrelvaApp::Get())
            owner->GetSettings().m_strLastEasyCapture = path;
    });
    return doc;
}

// An advanced capture project with the program's board facts and folders;
// the program remembers its file as the last advanced capture project (Run >
// Advanced Data Capture Project).
wxDocument* makeAdvancedCaptureDoc()
{
    COstrelvaApp* app = COstrelvaApp::Get();
    auto* doc = new CAnalAdvCapDoc(app ? app->GetSettings().GetProjectEnvironment() : SProjectEnvironment{});
    doc->SetPathListener([](const CString& path) {
        if (COstrelvaApp* owner = COstrelvaApp::Get())
            owner->GetSettings().m_strLastAdvancedCapture = path;
    });
    return doc;
}

// A performance-analyzer project with the program's board facts and
// folders; the program remembers the file of each kind last saved (Run >
// Advanced and Easy Performance Analyzer Project open it again).
wxDocument* makePerformanceDoc(bool advanced)
{
    COstrelvaApp* app = COstrelvaApp::Get();
    const SProjectEnvironment environment = app ? app->GetSettings().GetProjectEnvironment() : SProjectEnvironment{};
    CPerfProjectDoc* doc = advanced ? static_cast<CPerfProjectDoc*>(new CAnalAdvPADoc(environment))
                                    : static_cast<CPerfProjectDoc*>(new CAnalPADoc(environment));
    doc->SetPathListener([advanced](const CString& path) {
        if (COstrelvaApp* owner = COstrelvaApp::Get())
            (advanced ? owner->GetSettings().m_strLastAdvancedPerformance
                      : owner->GetSettings().m_strLastEasyPerformance) = path;
    });
    return doc;
}

// A custom project with the program's board facts and folders; the program
// remembers the file it was last saved to (the Standard bar's "Last saved
// project").
wxDocument* makeCustomProjectDoc()
{
    COstrelvaApp* app = COstrelvaApp::Get();
    const SProjectEnvironment environment = app ? app->GetSettings().GetProjectEnvironment() : SProjectEnvironment{};
    auto* doc = new CCustomPrjDoc(environment, MakePerformanceSettingsMaker(environment));
    doc->SetPathListener([](const CString& path) {
        if (COstrelvaApp* owner = COstrelvaApp::Get())
            owner->GetSettings().m_strLastCustomProject = path;
    });
    return doc;
}

// A device-emulation project of any kind with the program's settings
// defaults, data blocks file and device-mode folder; a script it imports
// writes its error log through the main frame.
template <class Doc>
wxDocument* makeEmulationDoc()
{
    COstrelvaApp* app = COstrelvaApp::Get();
    auto* doc = app ? new Doc(app->GetSettings().GetProjectEnvironment(), app->GetSettings().GetDeviceModeDir())
                    : new Doc;
    if (auto* host = dynamic_cast<IDevEmScriptHost*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
        doc->SetScriptHost(host);
    return doc;
}

// A payload report with the program's data blocks and folders.
wxDocument* makePayloadReportDoc()
{
    COstrelvaApp* app = COstrelvaApp::Get();
    if (!app)
        return new CQELTTallyraDoc;
    usbpayload::SFolders folders;
    folders.userData = app->GetSettings().GetUserDataDir();
    folders.search = app->GetSettings().GetSearchDir();
    folders.config = app->GetSettings().GetCfgDir();
    folders.temp = app->GetTempDir();
    return new CQELTTallyraDoc(&app->GetDataBlocks(), folders);
}

// The program's side of the data-blocks editor: the default file's path,
// and, once it was saved, the program's blocks replaced and the open
// projects told.
class CDataBlocksHostOfApp : public IDataBlocksHost
{
public:
    CString GetDefaultDataBlocksPath() const override
    {
        COstrelvaApp* app = COstrelvaApp::Get();
        return app ? app->GetSettings().GetDataBlocksFilePath() : CString();
    }
    void DefaultDataBlocksSaved(const CDataBlockList& blocks) override
    {
        if (COstrelvaApp* app = COstrelvaApp::Get())
            app->GetDataBlocks() = blocks;
        if (auto* frame = dynamic_cast<CMainFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
            frame->NotifyDataBlocksChanged();
    }
};

IDataBlocksHost* dataBlocksHost()
{
    static CDataBlocksHostOfApp host;
    return &host;
}

std::string utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// --- the main frame's Data Report bar, shared by the payload reports and
// the viewer's data reports ----------------------------------------------------------------

CMainFrame* reportBarFrame()
{
    return dynamic_cast<CMainFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

// Shows the bar, in the place the docking order gives it (shown alone it
// would land past the end of a full row, out of sight).
void showDataReportBar()
{
    if (CMainFrame* frame = reportBarFrame(); frame && !frame->IsBarShown(mainframe::DataReportBar)) {
        frame->ShowBar(mainframe::DataReportBar, true);
        frame->ArrangeToolBars();
    }
}

// Hides the bar when no payload report or viewer data report other than
// closing is open.
void hideDataReportBarAfter(wxDocument* closing)
{
    CMainFrame* frame = reportBarFrame();
    wxDocManager* docs = wxDocManager::GetDocumentManager();
    if (!frame || !docs)
        return;
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (doc != closing && (dynamic_cast<CQELTTallyraDoc*>(doc) || dynamic_cast<CDataReportDoc*>(doc)))
            return;
    frame->ShowBar(mainframe::DataReportBar, false);
}

// Where a payload view's drop-down menu of a bar command opens: below its
// button on the bar, in screen coordinates.
std::optional<wxPoint> dataReportMenuPlace(int command)
{
    CMainFrame* frame = reportBarFrame();
    wxAuiToolBar* bar = frame ? frame->GetBar(mainframe::DataReportBar) : nullptr;
    if (!bar || !bar->IsShownOnScreen())
        return std::nullopt;
    const wxRect rect = bar->GetToolRect(shellcmd::WxId(command));
    if (rect.IsEmpty())
        return std::nullopt;
    return bar->ClientToScreen(rect.GetBottomLeft());
}

} // namespace

// --- templates ----------------------------------------------------------------------

COstrelvaDocTemplate::COstrelvaDocTemplate(wxDocManager* manager, size_t typeIndex, wxClassInfo* documentClass,
                                           wxClassInfo* viewClass)
    : wxDocTemplate(manager, wxString::FromUTF8(ostrelva::DocumentTypes()[typeIndex].filterName),
                    *ostrelva::DocumentTypes()[typeIndex].extension
                        ? wxString("*") + ostrelva::DocumentTypes()[typeIndex].extension
                        : wxString(),
                    wxString(),
                    *ostrelva::DocumentTypes()[typeIndex].extension
                        ? wxString(ostrelva::DocumentTypes()[typeIndex].extension + 1)
                        : wxString(),
                    ostrelva::DocumentTypes()[typeIndex].documentClass, ostrelva::DocumentTypes()[typeIndex].viewClass,
                    documentClass, viewClass,
                    *ostrelva::DocumentTypes()[typeIndex].filterName ? wxTEMPLATE_VISIBLE : wxTEMPLATE_INVISIBLE),
      m_typeIndex(typeIndex)
{
}

wxDocument* COstrelvaDocTemplate::DoCreateDocument()
{
    if (m_docClassInfo == wxCLASSINFO(CTransfersDoc)) {
        auto* manager = dynamic_cast<COstrelvaDocManager*>(GetDocumentManager());
        return new CTransfersDoc(manager ? manager->GetTraceHost() : nullptr);
    }
    if (m_docClassInfo == wxCLASSINFO(CAnalCapDoc))
        return makeEasyCaptureDoc();
    if (m_docClassInfo == wxCLASSINFO(CAnalAdvCapDoc))
        return makeAdvancedCaptureDoc();
    if (m_docClassInfo == wxCLASSINFO(CCustomPrjDoc))
        return makeCustomProjectDoc();
    if (m_docClassInfo == wxCLASSINFO(CAnalAdvPADoc))
        return makePerformanceDoc(true);
    if (m_docClassInfo == wxCLASSINFO(CAnalPADoc))
        return makePerformanceDoc(false);
    if (m_docClassInfo == wxCLASSINFO(CAnalAdvDevModeDoc))
        return makeEmulationDoc<CAnalAdvDevModeDoc>();
    if (m_docClassInfo == wxCLASSINFO(CAnalAdvAdvDevModeDoc))
        return makeEmulationDoc<CAnalAdvAdvDevModeDoc>();
    if (m_docClassInfo == wxCLASSINFO(CAnalAdvOTGDualRoleExrDoc))
        return makeEmulationDoc<CAnalAdvOTGDualRoleExrDoc>();
    // Chart ids come from the program's counter.
    if (m_docClassInfo == wxCLASSINFO(CChartDoc))
        return new CChartDoc(COstrelvaApp::Get() ? COstrelvaApp::Get()->GetChartIds().Next() : -1);
    if (m_docClassInfo == wxCLASSINFO(CQELTTallyraDoc))
        return makePayloadReportDoc();
    // A timing document shows with the program's display configuration.
    if (m_docClassInfo == wxCLASSINFO(CTADocument))
        return new CTADocument(COstrelvaApp::Get() ? &COstrelvaApp::Get()->GetSettings().GetTAViewerConfig() : nullptr);
    if (m_docClassInfo == wxCLASSINFO(CDBsDoc))
        return new CDBsDoc(dataBlocksHost());
    // A data report reads the viewer's settings and keeps its working file
    // in the program's temporary folder.
    if (m_docClassInfo == wxCLASSINFO(CDataReportDoc)) {
        auto* report = new CDataReportDoc;
        if (COstrelvaApp* app = COstrelvaApp::Get()) {
            report->SetDisplaySettings(&app->GetSettings().GetDisplaySettings());
            report->SetTempDir(app->GetSettings().GetTempDir());
        }
        return report;
    }
    return wxDocTemplate::DoCreateDocument();
}

wxView* COstrelvaDocTemplate::DoCreateView()
{
    wxView* view = wxDocTemplate::DoCreateView();
    if (auto* devices = dynamic_cast<CUSBDeviceViewFormView*>(view))
        devices->SetHost(std::make_unique<CDeviceViewHostOfApp>(COstrelvaApp::Get()));
    return view;
}

// --- manager ------------------------------------------------------------------------

COstrelvaDocManager::COstrelvaDocManager() : wxDocManager(0, false)
{
    // Initialized here, not by the base, so that the recent-file list is
    // made by this class's OnCreateFileHistory.
    Initialize();
    Bind(wxEVT_MENU, &COstrelvaDocManager::onRecentFile, this, wxID_FILE1, wxID_FILE1 + kRecentFiles - 1);
}

void COstrelvaDocManager::AddTemplates()
{
    if (!m_templates.empty())
        return;
    const auto& types = ostrelva::DocumentTypes();
    for (size_t i = 0; i < types.size(); ++i)
        m_templates.push_back(new COstrelvaDocTemplate(this, i, documentClassOf(i), viewClassOf(i)));
    CWeftworkView::SetFrameMaker(makeScriptGeneratorFrame);
    CTallyraView::SetFrameMaker(CQELTTallyraMDIChildWnd::Make);
    // The Data Report bar's buttons reach the active payload view by number.
    CTallyraView::SetCommandOf(shellcmd::CommandOf);
    CTallyraView::SetMenuPlace(dataReportMenuPlace);
    CQELTTallyraDoc::SetClosedListener(hideDataReportBarAfter);
    auto childFrame = [](wxDocument* doc, wxView* view) -> wxFrame* {
        auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame);
        return parent ? new CChildFrame(doc, view, parent, doc->GetUserReadableName()) : nullptr;
    };
    CReportsView::SetFrameMaker(childFrame);
    CDBsFormView::SetFrameMaker(childFrame);
    CChartFormView::SetFrameMaker(childFrame);
    // The data report windows: the program's shared report settings and
    // busy state, the Data Report bar they share with the payload reports,
    // and the File menu their exports and Print join.
    SDataReportHost reports;
    if (COstrelvaApp* app = COstrelvaApp::Get()) {
        reports.settings = &app->GetSettings().GetDataReportSettings();
        reports.beginBusy = [] {
            if (COstrelvaApp* a = COstrelvaApp::Get())
                a->BeginBusy();
        };
        reports.endBusy = [] {
            if (COstrelvaApp* a = COstrelvaApp::Get())
                a->EndBusy();
        };
    }
    reports.showReportBar = showDataReportBar;
    reports.hideReportBar = hideDataReportBarAfter;
    reports.fileMenu = []() -> wxMenu* {
        auto* frame = wxDynamicCast(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxFrame);
        wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
        const int at = bar ? bar->FindMenu("&File") : wxNOT_FOUND;
        return at == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(at));
    };
    CDataReportView::SetHost(std::move(reports));
    CTAView::SetFrameMaker(childFrame);
}

wxDocTemplate* COstrelvaDocManager::GetCaptureTemplate(bool timing) const
{
    return GetTemplate(timing ? ostrelva::TemplateTimingAnalyzer : ostrelva::TemplateTrace);
}

void COstrelvaDocManager::OpenDataBlocksFile(const CString& path)
{
    OpenWithTemplate(ostrelva::TemplateDataBlocks, wxString::FromUTF8(path.c_str()), wxDOC_SILENT);
}

COstrelvaDocTemplate* COstrelvaDocManager::GetTemplate(size_t typeIndex) const
{
    return typeIndex < m_templates.size() ? m_templates[typeIndex] : nullptr;
}

wxFileHistory* COstrelvaDocManager::OnCreateFileHistory()
{
    return new CRecentFiles(kRecentFiles);
}

wxDocTemplate* COstrelvaDocManager::FindTemplateForPath(const wxString& path)
{
    const auto index = ostrelva::TemplateForFile(utf8(wxFileName(path).GetFullName()));
    return index ? GetTemplate(*index) : nullptr;
}

wxDocument* COstrelvaDocManager::CreateDocument(const wxString& path, long flags)
{
    if (path.empty() || (flags & wxDOC_NEW))
        return wxDocManager::CreateDocument(path, flags);

    const std::string name = utf8(wxFileName(path).GetFullName());
    switch (ostrelva::RouteOf(name)) {
    case ostrelva::OpenRoute::EasyDeviceEmulation:
    case ostrelva::OpenRoute::AdvancedDeviceEmulation:
    case ostrelva::OpenRoute::OtgDualRole:
        return m_emulationOpener ? m_emulationOpener(path) : nullptr;
    case ostrelva::OpenRoute::TimingAnalyzer:
        return OpenWithTemplate(ostrelva::TemplateTimingAnalyzer, path, flags);
    case ostrelva::OpenRoute::ByExtension:
        break;
    }
    if (m_openHandler)
        return m_openHandler(path);
    const std::optional<size_t> index = ostrelva::TemplateForFile(name);
    if (!index) {
        // Without the frame (a file given by name before it is up): the
        // file is named, as every refusal names it.
        const std::string text = std::string(openbykind::kUnknownFileType) + "\n\n" + utf8(path);
        platform::ShowMessageBox(text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return OpenWithTemplate(*index, path, flags);
}

bool COstrelvaDocManager::ReadOrRefuse(size_t typeIndex, const wxString& path, const std::function<bool()>& read)
{
    const std::string file = utf8(path);
    std::optional<docrefusal::SRefusal> refusal = docrefusal::CheckReadable(file);
    if (!refusal)
        refusal = docrefusal::CheckContent(typeIndex, file);
    if (!refusal) {
        platform::CHeldNotices held;
        platform::ClearReadFailure();
        if (read()) {
            // What the reader had to say of a file it took is said now.
            held.Release();
            return true;
        }
        std::vector<std::string> notices;
        for (const platform::MessageBoxRequest& notice : held.Notices())
            notices.push_back(notice.text);
        const std::optional<platform::SReadFailure> failure = platform::LastReadFailure();
        platform::ClearReadFailure();
        refusal = docrefusal::Diagnose(typeIndex, file, failure, notices);
    }
    platform::ShowMessageBox(docrefusal::RefusalText(typeIndex, file, *refusal).c_str(), nullptr,
                             MB_OK | MB_ICONERROR);
    return false;
}

bool COstrelvaDocManager::CheckFileReads(size_t typeIndex, const wxString& path)
{
    COstrelvaDocTemplate* temp = GetTemplate(typeIndex);
    if (!temp)
        return false;
    std::unique_ptr<wxDocument> doc(temp->DoCreateDocument());
    if (!doc)
        return false;
    // Not one of the manager's documents: nobody else sees it.
    doc->SetDocumentTemplate(temp);
    const bool read = ReadOrRefuse(typeIndex, path, [&] { return doc->OnOpenDocument(path); });
    doc->SetDocumentTemplate(nullptr);
    return read;
}

COstrelvaDocManager::SFileStamp COstrelvaDocManager::stampOf(const wxString& path)
{
    SFileStamp stamp;
    struct stat st {};
    if (::stat(path.utf8_str(), &st) != 0)
        return stamp;
    stamp.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.size = static_cast<long long>(st.st_size);
    stamp.inode = static_cast<unsigned long long>(st.st_ino);
    return stamp;
}

void COstrelvaDocManager::NoteFileWritten(wxDocument* doc)
{
    if (doc && !doc->GetFilename().empty())
        m_stamps[doc] = stampOf(doc->GetFilename());
}

bool COstrelvaDocManager::letGoOfRewritten(wxDocument* doc, const wxString& path)
{
    const auto stamp = m_stamps.find(doc);
    if (stamp == m_stamps.end() || stamp->second == stampOf(path))
        return false;
    if (doc->IsModified()) {
        char question[4200];
        std::snprintf(question, sizeof question, kRewrittenQuestion, utf8(path).c_str());
        if (platform::ShowMessageBox(question, nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    doc->Modify(false);
    return docclose::CloseUnlessSaving(*this, doc);
}

wxDocument* COstrelvaDocManager::OpenWithTemplate(size_t typeIndex, const wxString& path, long flags)
{
    COstrelvaDocTemplate* temp = GetTemplate(typeIndex);
    if (!temp)
        return nullptr;
    const bool isNew = (flags & wxDOC_NEW) != 0;
    // The stamps of documents gone go with them.
    const wxDocVector open = GetDocumentsVector();
    for (auto it = m_stamps.begin(); it != m_stamps.end();)
        it = std::find(open.begin(), open.end(), it->first) == open.end() ? m_stamps.erase(it) : std::next(it);
    // A file already open comes to the front instead of opening twice,
    // unless it was written again since: then it opens as it is now.
    if (!isNew) {
        if (wxDocument* open = FindDocumentByPath(path)) {
            if (!letGoOfRewritten(open, path)) {
                if (wxView* view = open->GetFirstView())
                    view->Activate(true);
                return open;
            }
        }
    }
    // The document first: its window is made once it holds its file.
    wxDocument* doc = temp->DoCreateDocument();
    if (!doc)
        return nullptr;
    doc->SetFilename(isNew ? wxString() : path);
    doc->SetDocumentTemplate(temp);
    doc->SetDocumentName(temp->GetDocumentName());
    doc->SetCommandProcessor(doc->OnCreateCommandProcessor());
    // A file's document joins the open ones once it has read the file.
    if (isNew)
        AddDocument(doc);
    const bool ok = isNew ? doc->OnNewDocument()
                          : ReadOrRefuse(typeIndex, path, [&] { return doc->OnOpenDocument(path); });
    if (ok && !isNew)
        AddDocument(doc);
    if (ok)
        applyTitle(doc);
    if (!ok || !doc->OnCreate(path, flags)) {
        if (doc->GetViews().empty()) {
            RemoveDocument(doc);
            m_stamps.erase(doc);
            delete doc;
        } else {
            doc->DeleteAllViews();
        }
        return nullptr;
    }
    if (!isNew) {
        m_stamps[doc] = stampOf(path);
        if (temp->GetViewClassInfo())
            AddFileToHistory(path);
    }
    doc->Activate();
    // The views get their first update once the file is read.
    doc->UpdateAllViews();
    applyTitle(doc);
    return doc;
}

size_t COstrelvaDocManager::typeIndexOf(const wxDocument* doc) const
{
    for (size_t i = 0; i < m_templates.size(); ++i)
        if (doc && doc->GetDocumentTemplate() == m_templates[i])
            return i;
    return ostrelva::DocumentTypes().size();
}

wxString COstrelvaDocManager::TitleOf(wxDocument* doc) const
{
    if (!doc)
        return wxString();
    std::string ownName;
    if (auto* emulation = dynamic_cast<CAnalAdvDevModeDoc*>(doc))
        ownName = emulation->GetEmulationTitle().str();
    return wxString::FromUTF8(
        ostrelva::WindowTitle(typeIndexOf(doc), utf8(doc->GetFilename()), utf8(doc->GetTitle()), ownName));
}

void COstrelvaDocManager::applyTitle(wxDocument* doc)
{
    const wxString title = TitleOf(doc);
    // The document answers with it too (its close question names it so).
    if (doc->GetTitle() != title && ostrelva::DocumentTypes().size() > typeIndexOf(doc) &&
        ostrelva::DocumentTypes()[typeIndexOf(doc)].titleRule == ostrelva::ETitleRule::Path)
        doc->wxDocument::SetTitle(title);
    const wxString label = doc->IsModified() ? title + "*" : title;
    for (wxView* view : doc->GetViewsVector()) {
        wxWindow* frame = view->GetFrame();
        if (!frame)
            continue;
        if (auto* child = wxDynamicCast(frame, wxAuiMDIChildFrame)) {
            if (child->GetTitle() != label)
                child->SetTitle(label);
        } else if (auto* top = wxDynamicCast(frame, wxTopLevelWindow)) {
            if (top->GetTitle() != label)
                top->SetTitle(label);
        }
    }
}

void COstrelvaDocManager::ApplyTitles()
{
    for (wxDocument* doc : GetDocumentsVector())
        applyTitle(doc);
}

void COstrelvaDocManager::onRecentFile(wxCommandEvent& event)
{
    const int n = event.GetId() - wxID_FILE1;
    if (GetFileHistory() && n >= 0 && n < static_cast<int>(GetFileHistory()->GetCount()))
        DoOpenMRUFile(static_cast<unsigned>(n));
}

void COstrelvaDocManager::CleanRecentFileList()
{
    wxFileHistory* history = GetFileHistory();
    if (!history)
        return;
    std::vector<std::string> names;
    for (size_t i = 0; i < history->GetCount(); ++i)
        names.push_back(utf8(history->GetHistoryFile(i)));
    for (size_t index : ostrelva::RecentFilesToDrop(names))
        history->RemoveFileFromHistory(index);
}

void COstrelvaDocManager::SaveRecentFileList(wxConfigBase& config)
{
    wxFileHistory* history = GetFileHistory();
    if (!history)
        return;
    for (size_t i = 0; i < static_cast<size_t>(history->GetMaxFiles()); ++i) {
        const wxString key = wxString::Format("file%d", static_cast<int>(i + 1));
        const wxString entry = i < history->GetCount() ? history->GetHistoryFile(i) : wxString();
        wxString stored;
        if (!config.Read(key, &stored) || stored != entry) {
            history->Save(config);
            return;
        }
    }
}
