// The main frame's device emulation: the easy device-emulation window
// opened from the menus, the status bar's Device menu and the project bar,
// the emulated device switched from the Device menu, the status ticks that
// read its state from the board, and what the emulation windows and
// documents ask of the frame.
#include "app/shell/MainFrame.h"

#include "app/controls/InPlaceEdits.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmFormRules.h"
#include "app/emulation/ui/AnalAdvDevModeFormView.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/RunEngine.h"
#include "app/shell/DocManager.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/FrameRules.h"
#include "app/shell/OpenByKind.h"
#include "app/shell/OperatingModes.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/ShellCommands.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/statusbr.h>

#include <sys/stat.h>

using shellcmd::WxId;

// What the frame's emulation compiler and the windows' compilers ask of the
// program: the run engine loads the hardware mode, the frame's status timer
// is (re)started, the board type and the device-mode folder come from the
// settings.
class CMainFrame::CDevEmHostOfFrame : public IDevEmHost
{
public:
    explicit CDevEmHostOfFrame(CMainFrame& frame) : m_frame(frame) {}

    void LoadHardwareMode(int analyzerSpeed, int flag) override
    {
        if (m_frame.m_pApp)
            m_frame.m_pApp->GetRunEngine().LoadHardwareMode(analyzerSpeed, flag != 0 ? TRUE : FALSE);
    }
    void StartTimer(int id, int periodMs) override
    {
        if (id == CDevEmCompiler::kStatusTimer)
            m_frame.m_statusTimer.Start(periodMs);
    }
    BOOL IsFixedSpeedBoard() const override
    {
        return m_frame.m_pApp && m_frame.m_pApp->GetSettings().m_nBoardType >= 2 ? FALSE : TRUE;
    }
    CString GetDeviceModeDir() const override
    {
        return m_frame.m_pApp ? m_frame.m_pApp->GetSettings().GetDeviceModeDir() : CString();
    }

private:
    CMainFrame& m_frame;
};

namespace {

COstrelvaDocManager* emulationDocsOf(wxDocManager* manager)
{
    return dynamic_cast<COstrelvaDocManager*>(manager);
}

void tellEmulation(const wxString& text, UINT type = MB_OK | MB_ICONINFORMATION)
{
    platform::ShowMessageBox(platform::wx::FromWx(text).c_str(), nullptr, type);
}

// The analyzer hardware of a frame made without the program (tests): a
// board-less one.
CAnalyzerHardware& spareHardware()
{
    static CAnalyzerHardware hardware;
    return hardware;
}

} // namespace

void CMainFrame::BindEmulation()
{
    m_devEmHost = std::make_unique<CDevEmHostOfFrame>(*this);
    m_devEmulation = std::make_unique<COTGDevEmCompiler>(GetEmulationHardware(), *m_devEmHost);

    using namespace shellcmd;
    for (int command : {ID_RUN_EASY_EMULATION, ID_DEVICE_OPEN_EMULATION})
        OnCommandRange(command, [this] { OnShowEasyDeviceEmulation(); });
    OnCommandRange(ID_NEW_EASY_EMULATION, [this] { OnEasyDeviceEmulation(); });
    for (int command : {ID_RUN_ADVANCED_EMULATION, ID_NEW_ADVANCED_EMULATION, ID_DEVICE_OPEN_OTG})
        OnCommandRange(command, [] { tellEmulation(NotAvailableYet("device emulation")); });
    if (COstrelvaDocManager* docs = emulationDocsOf(GetDocumentManager()))
        docs->SetEmulationOpener([this](const wxString& path) { return OpenEasyEmulationFile(path); });
}

// --- IDevEmFrame and IDevEmScriptHost -----------------------------------------------------------

CAnalyzerHardware& CMainFrame::GetEmulationHardware()
{
    return m_pApp ? m_pApp->GetAnalyzerHardware() : spareHardware();
}

IDevEmHost& CMainFrame::GetEmulationHost()
{
    return *m_devEmHost;
}

int CMainFrame::GetEmulationWord() const
{
    return m_pApp ? static_cast<int>(m_pApp->GetSettings().m_dwEmulationWord) : 0;
}

void CMainFrame::SetEmulationWord(int word)
{
    if (m_pApp)
        m_pApp->GetSettings().m_dwEmulationWord = static_cast<DWORD>(word);
}

void CMainFrame::SetEmulationOff(int off)
{
    m_bEmulationInactive = off != 0 ? TRUE : FALSE;
    UpdateDeviceMenu();
    DrawDeviceStateIcon();
}

void CMainFrame::ShowEmulationStatus(const CString& text)
{
    if (m_statusBar)
        m_statusBar->SetStatusText(platform::wx::ToWx(text), 1);
}

std::string CMainFrame::GetScriptTempFolder() const
{
    return m_pApp ? m_pApp->GetTempDir().str() : std::string();
}

void CMainFrame::ShowScriptLog(const std::string& path)
{
    if (!Launch(openbykind::TextViewerCommand("", path)))
        tellEmulation("No program could be started to show the file.\n\n" + wxString::FromUTF8(path), MB_OK | MB_ICONEXCLAMATION);
}

// --- the easy window ---------------------------------------------------------------------------

wxView* CMainFrame::FindTemplateView(int templateIndex) const
{
    COstrelvaDocManager* docs = emulationDocsOf(GetDocumentManager());
    wxDocTemplate* templ = docs ? docs->GetTemplate(static_cast<size_t>(templateIndex)) : nullptr;
    if (!templ)
        return nullptr;
    wxDocument* last = nullptr;
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (doc->GetDocumentTemplate() == templ)
            last = doc;
    return last ? last->GetFirstView() : nullptr;
}

CAnalAdvDevModeFormView* CMainFrame::OnShowEasyDeviceEmulation()
{
    if (m_modes->GetMode() == modes::Advanced && !m_modes->SwitchAdvancedToEasy())
        return nullptr;
    if (auto* open = dynamic_cast<CAnalAdvDevModeFormView*>(FindTemplateView(ostrelva::TemplateDeviceEmulation))) {
        if (auto* child = wxDynamicCast(open->GetFrame(), wxAuiMDIChildFrame))
            child->Activate();
        return open;
    }
    COstrelvaDocManager* docs = emulationDocsOf(GetDocumentManager());
    if (!docs || !m_pApp)
        return nullptr;
    CString folder = m_pApp->GetSettings().GetDeviceModeDir();
    if (!folder.IsEmpty() && folder.Right(1) != "/")
        folder += "/";
    const CString path = folder + DevEmKindOf(CAnalAdvDevModeDoc::KindEasy).defaultFile;
    struct stat info{};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    // A default file that is there but cannot be read is named by the
    // document, and nothing opens: it is not overwritten.
    if (exists)
        docs->OpenWithTemplate(ostrelva::TemplateDeviceEmulation, platform::wx::ToWx(path), 0);
    else
        docs->OpenWithTemplate(ostrelva::TemplateDeviceEmulation, wxString(), wxDOC_NEW);
    return dynamic_cast<CAnalAdvDevModeFormView*>(FindTemplateView(ostrelva::TemplateDeviceEmulation));
}

void CMainFrame::OnEasyDeviceEmulation()
{
    if (CAnalAdvDevModeFormView* view = OnShowEasyDeviceEmulation())
        view->OnDefaultDevice();
}

wxDocument* CMainFrame::OpenEasyEmulationFile(const wxString& path)
{
    CAnalAdvDevModeFormView* view = OnShowEasyDeviceEmulation();
    if (!view)
        return nullptr;
    view->ImportFile(CString(platform::wx::FromWx(path)));
    return view->GetDocument();
}

// --- the emulated device on the board ----------------------------------------------------------

void CMainFrame::ToggleDeviceEmulation()
{
    if (!m_pApp)
        return;
    CUSBSetting& settings = m_pApp->GetSettings();
    CDevEmCompiler& compiler = *m_devEmulation;
    const BOOL was = compiler.CDevEmCompiler::IsDeviceActive();
    if (!compiler.ActivateDevice(was ? FALSE : TRUE))
        tellEmulation(was ? devemform::kSwitchOffFailed : devemform::kSwitchOnFailed, MB_OK | MB_ICONEXCLAMATION);
    if (settings.m_nBoardType < 2) {
        m_statusTimer.Stop();
        return;
    }
    if (GetEmulationHardware().IsSimulationMode())
        return;
    ReadEmulationState();
}

void CMainFrame::ReadEmulationState()
{
    const CUSBSetting& settings = m_pApp->GetSettings();
    const DWORD word = settings.m_dwEmulationWord;
    const bool active = m_devEmulation->CDevEmCompiler::IsDeviceActive() != FALSE;
    m_bEmulationInactive = active ? FALSE : TRUE;
    if (word == 0 || word == 1) {
        const bool aDevice = word == 1 && m_devEmulation->IsDeviceActive() != FALSE;
        ShowEmulationStatus(
            framerules::EmulationText(active, word, CDevEmCompiler::IsAdvancedEmulationCompiled() != FALSE, aDevice));
    }
    UpdateDeviceMenu();
    DrawDeviceStateIcon();
}
