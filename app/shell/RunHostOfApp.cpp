/*
 * Answers the run engine's questions from the application object: most calls go straight to its
 * settings or to the application itself and convert the type on the way. The dialogs are shown
 * here too, and their answers go back as return values or through reference parameters. The run
 * indicator and the keep-alive bar go through handlers that the main frame installs and takes
 * away, so a call that finds no handler does nothing. The emulation clock is read from the
 * analyzer hardware through a short-lived compiler object.
 */
#include "app/shell/RunHostOfApp.h"

#include "app/exerciser/DevEmCompiler.h"
#include "app/hardware/CaptureWarningDlg.h"
#include "app/emulation/ui/NonStandardClockDlg.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"

#include <wx/app.h>

int CRunHostOfApp::GetRequiredHardwareMode() const
{
    // The run host interface speaks int; SetLoadedHardwareMode casts back to DWORD on the way in,
    // so a mode keeps its bits in both directions.
    return static_cast<int>(m_app.GetSettings().GetRequiredHardwareMode());
}

int CRunHostOfApp::GetLoadedHardwareMode() const
{
    return static_cast<int>(m_app.GetSettings().GetLoadedHardwareMode());
}

void CRunHostOfApp::SetLoadedHardwareMode(int mode)
{
    m_app.GetSettings().SetLoadedHardwareMode(static_cast<DWORD>(mode));
}

CString CRunHostOfApp::GetSimulationDir() const
{
    return m_app.GetSettings().GetSimulationDir();
}

int CRunHostOfApp::GetBoardType() const
{
    return m_app.GetSettings().m_nBoardType;
}

int CRunHostOfApp::GetBoardVariant() const
{
    return m_app.GetSettings().m_nBoardVariant;
}

int CRunHostOfApp::GetHardwareVersion() const
{
    return m_app.GetHardwareRevision();
}

CString CRunHostOfApp::GetLoadedBitstreamPath() const
{
    return m_app.GetLastBitstreamName();
}

void CRunHostOfApp::SetRunFlag(BOOL on)
{
    // A BOOL may hold any non-zero value; the settings receive exactly 1 or 0.
    m_app.GetSettings().SetRunFlag(on ? 1 : 0);
}

WORD CRunHostOfApp::GetProtocolErrorMask() const
{
    // Only the low 16 bits of the mask reach the caller: 0x12345 would arrive as 0x2345.
    return static_cast<WORD>(m_app.GetSettings().GetProtocolErrorMask());
}

BOOL CRunHostOfApp::IsQuiet() const
{
    return m_app.m_bQuiet;
}

void CRunHostOfApp::ShowMessage(const CString& text)
{
    AfxMessageBox(text.c_str(), MB_OK);
}

void CRunHostOfApp::EndBusy()
{
    m_app.EndBusy();
}

void CRunHostOfApp::EnableRunButtons(BOOL on)
{
    m_app.EnableRunButtons(on);
}

void CRunHostOfApp::CloseSampleFileBeforeProgramming()
{
    m_app.CloseSampleFileBeforeProgramming(CString());
}

BOOL CRunHostOfApp::ConfirmEmulationLoss()
{
    // Only OK counts as consent; any other answer gives FALSE.
    return AfxMessageBox("Hardware programming loses the Device Emulation settings. Press OK to proceed or Cancel "
                         "to abort.",
                         MB_OKCANCEL) == IDOK
               ? TRUE
               : FALSE;
}

BOOL CRunHostOfApp::ShowCaptureWarning(int linkCode)
{
    CCaptureWarningDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    // The link code must be in the dialog before ShowModal, which is when it is shown.
    dialog.m_nVBusState = linkCode;
    dialog.ShowModal();
    // The answer is turned round: TRUE means the warning should go on appearing, FALSE that the
    // user ticked the box.
    return dialog.m_bDontShowAgain ? FALSE : TRUE;
}

void CRunHostOfApp::ShowRunIndicator(BOOL on)
{
    // Calling an empty std::function throws, so the handler is tested first; it is empty before
    // the frame installs it and after ClearFrameServices.
    if (m_showRunIndicator)
        m_showRunIndicator(on);
}

void CRunHostOfApp::ShowKeepAliveBar(BOOL on)
{
    if (m_showKeepAliveBar)
        m_showKeepAliveBar(on);
}

CString CRunHostOfApp::GetSystemDataDir() const
{
    return m_app.GetUserSystemDataDir();
}

namespace {

// The compiler is made only to ask the board and the hardware object.
class CBoardClockQuestions : public IDevEmHost
{
public:
    explicit CBoardClockQuestions(BOOL fixedSpeed) : m_bFixedSpeed(fixedSpeed) {}
    // Loading a mode and starting a timer do nothing here, so asking for the clock sets neither
    // off.
    void LoadHardwareMode(int, int) override {}
    void StartTimer(int, int) override {}
    BOOL IsFixedSpeedBoard() const override { return m_bFixedSpeed; }

private:
    BOOL m_bFixedSpeed;
};

} // namespace

BOOL CRunHostOfApp::GetEmulationClock(int& externalClock, int& choice, int& speed)
{
    // Board types below 2 count as fixed-speed: type 1 gives TRUE, type 2 gives FALSE. The object
    // is declared before the compiler that refers to it, so it is destroyed after it.
    CBoardClockQuestions questions(GetBoardType() < 2 ? TRUE : FALSE);
    CDevEmCompiler compiler(m_app.GetAnalyzerHardware(), questions);
    // Without an active device the three reference parameters keep what the caller put in them.
    if (!compiler.IsDeviceActive())
        return FALSE;
    compiler.GetClockSettings(externalClock, choice, speed);
    return TRUE;
}

void CRunHostOfApp::AskNonStandardClock(int& externalClock, int& choice, int& speed)
{
    // A reference, not a copy: the dialog gets the address of the settings' own flag and can clear
    // it there.
    DWORD& alert = m_app.GetSettings().m_dwRunWord3;
    // With the alert off or the program quiet, the clock values stay as they came in.
    if (!alert || IsQuiet())
        return;
    CNonStandardClockDlg dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, &alert);
    dialog.m_nNonStandard = externalClock ? 1 : 0;
    dialog.m_nSpeed = speed;
    dialog.m_nClockIndex = choice;
    dialog.ShowModal();
    // All three values are taken back whatever ShowModal returned, so the caller goes on with what
    // the dialog's members hold.
    externalClock = dialog.m_nNonStandard;
    speed = dialog.m_nSpeed;
    choice = dialog.m_nClockIndex;
}
