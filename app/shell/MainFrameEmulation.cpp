// The main frame's device emulation: the easy device-emulation window
// opened from the menus, the status bar's Device menu and the project bar,
// the emulated device switched from the Device menu, the status ticks that
// read its state from the board, and what the emulation windows and
// documents ask of the frame.
#include "app/shell/MainFrame.h"

#include "app/controls/InPlaceEdits.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmFormRules.h"
#include "app/emulation/ui/AnalAdvAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvOTGDualRoleExrFormView.h"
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
    OnCommandRange(ID_RUN_ADVANCED_EMULATION, [this] { OnShowAdvancedDeviceEmulation(); });
    OnCommandRange(ID_NEW_ADVANCED_EMULATION, [this] { OnAdvancedDeviceEmulation(); });
    for (int command : {ID_OTG_DUAL_ROLE_PROJECT, ID_DEVICE_OPEN_OTG})
        OnCommandRange(command, [this] { OnShowOtgDualRole(); });
    OnCommandRange(ID_OTG_PROJECT, [this] { OnOtgDualRoleProject(); });
    // Alt+F11 is the Standard bar's New Project entry of the OTG project,
    // whose menu is no menu bar's: the key is taken here, on the boards that
    // have the entry.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F11 && event.GetModifiers() == wxMOD_ALT && m_pApp &&
            m_pApp->GetSettings().m_nBoardType >= 2) {
            OnOtgDualRoleProject();
            return;
        }
        event.Skip();
    });
    if (COstrelvaDocManager* docs = emulationDocsOf(GetDocumentManager()))
        docs->SetEmulationOpener([this](const wxString& path) { return OpenEmulationFile(path); });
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

std::string CMainFrame::GetScriptLogFolder() const
{
    // The user's log folder: the run's temporary folder goes when the
    // program ends, and the log named to the user would go with it.
    return m_pApp ? m_pApp->GetSettings().GetLogDir().str() : std::string();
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

CAnalAdvDevModeFormView* CMainFrame::showEmulationWindow(int templateIndex, int kind)
{
    if (auto* open = dynamic_cast<CAnalAdvDevModeFormView*>(FindTemplateView(templateIndex))) {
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
    const CString path = folder + DevEmKindOf(kind).defaultFile;
    struct stat info{};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    // A default file that is there but cannot be read is named by the
    // document, and nothing opens: it is not overwritten.
    if (exists)
        docs->OpenWithTemplate(templateIndex, platform::wx::ToWx(path), 0);
    else
        docs->OpenWithTemplate(templateIndex, wxString(), wxDOC_NEW);
    return dynamic_cast<CAnalAdvDevModeFormView*>(FindTemplateView(templateIndex));
}

CAnalAdvDevModeFormView* CMainFrame::OnShowEasyDeviceEmulation()
{
    if (m_modes->GetMode() == modes::Advanced && !m_modes->SwitchAdvancedToEasy())
        return nullptr;
    return showEmulationWindow(ostrelva::TemplateDeviceEmulation, CAnalAdvDevModeDoc::KindEasy);
}

CAnalAdvAdvDevModeFormView* CMainFrame::OnShowAdvancedDeviceEmulation()
{
    return dynamic_cast<CAnalAdvAdvDevModeFormView*>(
        showEmulationWindow(ostrelva::TemplateAdvancedDeviceEmulation, CAnalAdvDevModeDoc::KindAdvanced));
}

CAnalAdvOTGDualRoleExrFormView* CMainFrame::OnShowOtgDualRole()
{
    // The dual-role device is emulated by boards of types 2 and 3 alone.
    if (!m_pApp || m_pApp->GetSettings().m_nBoardType < 2) {
        tellEmulation(kOtgNeedsBoard, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return dynamic_cast<CAnalAdvOTGDualRoleExrFormView*>(
        showEmulationWindow(ostrelva::TemplateOtgDualRole, CAnalAdvDevModeDoc::KindOtg));
}

void CMainFrame::OnOtgDualRoleProject()
{
    if (CAnalAdvOTGDualRoleExrFormView* view = OnShowOtgDualRole())
        view->OnDefaultDevice();
}

void CMainFrame::OnAdvancedDeviceEmulation()
{
    if (CAnalAdvAdvDevModeFormView* view = OnShowAdvancedDeviceEmulation())
        view->OnDefaultDevice();
}

void CMainFrame::OnEasyDeviceEmulation()
{
    if (CAnalAdvDevModeFormView* view = OnShowEasyDeviceEmulation())
        view->OnDefaultDevice();
}

wxDocument* CMainFrame::OpenEmulationFile(const wxString& path)
{
    // The kind by the name's extension, as the document manager routes it.
    const wxString kind = path.Right(3).Lower();
    const int templateIndex = kind == "ade"   ? ostrelva::TemplateAdvancedDeviceEmulation
                              : kind == "aoe" ? ostrelva::TemplateOtgDualRole
                                              : ostrelva::TemplateDeviceEmulation;
    // The file is read before a window opens or a mode changes: one that
    // does not read is refused with nothing else done.
    COstrelvaDocManager* docs = emulationDocsOf(GetDocumentManager());
    if (!docs || !docs->CheckFileReads(static_cast<size_t>(templateIndex), path))
        return nullptr;
    CAnalAdvDevModeFormView* view = templateIndex == ostrelva::TemplateAdvancedDeviceEmulation
                                        ? OnShowAdvancedDeviceEmulation()
                                    : templateIndex == ostrelva::TemplateOtgDualRole ? OnShowOtgDualRole()
                                                                                     : OnShowEasyDeviceEmulation();
    if (!view)
        return nullptr;
    view->ImportFile(CString(platform::wx::FromWx(path)));
    return view->GetDocument();
}

// --- the emulated device on the board ----------------------------------------------------------

void CMainFrame::ToggleDeviceEmulation()
{
    if (m_pApp)
        toggleEmulatedDevice(*m_devEmulation);
}

void CMainFrame::ToggleOtgDevice()
{
    if (!m_pApp)
        return;
    // A compiler of its own for the one switch.
    COTGDevEmCompiler compiler(GetEmulationHardware(), *m_devEmHost);
    toggleEmulatedDevice(compiler);
}

void CMainFrame::toggleEmulatedDevice(CDevEmCompiler& compiler)
{
    CUSBSetting& settings = m_pApp->GetSettings();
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

void CMainFrame::RefreshEmulationState()
{
    if (m_pApp && m_devEmulation && !GetEmulationHardware().IsSimulationMode())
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
