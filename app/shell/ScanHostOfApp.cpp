#include "app/shell/ScanHostOfApp.h"

#include "app/descriptors/USBDev.h"
#include "app/exerciser/USBDeviceViewDoc.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"

#include <wx/utils.h>

#include <chrono>
#include <filesystem>
#include <thread>

BOOL CScanHostOfApp::SaveScanProject(const CScanProgram&)
{
    MessageBox(kTextBoardSearchMissing);
    return FALSE;
}

BOOL CScanHostOfApp::StartRun()
{
    MessageBox(kTextBoardSearchMissing);
    return FALSE;
}

BOOL CScanHostOfApp::IsExerciserDone()
{
    return m_pApp ? m_pApp->GetAnalyzerHardware().GetExerciserStatusBit() != 0 : TRUE;
}

BYTE CScanHostOfApp::GetLinkSpeed()
{
    return m_pApp ? m_pApp->GetAnalyzerHardware().GetBusSpeed() : static_cast<BYTE>(SpeedFull);
}

int CScanHostOfApp::GetBoardType()
{
    return m_pApp ? m_pApp->GetSettings().m_nBoardType : 3;
}

BYTE CScanHostOfApp::GetAnalyzerSpeedSetting()
{
    return static_cast<BYTE>(m_pApp ? m_pApp->GetSettings().GetAnalyzerSpeed() : SpeedFull);
}

BOOL CScanHostOfApp::IsSimulation()
{
    return m_pApp ? m_pApp->GetAnalyzerHardware().IsSimulationMode() : TRUE;
}

BOOL CScanHostOfApp::ReadSimulatedScan(CUSBDevScanner& scanner, BOOL highSpeed)
{
    if (!m_pApp)
        return FALSE;
    const CString path =
        m_pApp->GetSettings().GetSimulationDir() + (highSpeed ? "ScanHighSpeed.sdv" : "ScanFullSpeed.sdv");
    return CUSBDeviceViewDoc::ReadScanFile(path.c_str(), scanner) == CUSBDeviceViewDoc::ReadResult::Ok;
}

CString CScanHostOfApp::GetScanDescriptorDir()
{
    return m_pApp ? m_pApp->GetSettings().GetScanDescriptorDir() : CString();
}

BOOL CScanHostOfApp::DeleteScratchFile(const CString& path)
{
    std::error_code ec;
    return std::filesystem::remove(path.c_str(), ec) ? TRUE : FALSE;
}

BOOL CScanHostOfApp::IsQuiet()
{
    return m_pApp && m_pApp->IsQuiet() ? TRUE : FALSE;
}

BOOL CScanHostOfApp::IsAutomationServer()
{
    return m_pApp ? m_pApp->IsAutomationMode() : FALSE;
}

void CScanHostOfApp::MessageBox(const CString& text)
{
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION);
}

void CScanHostOfApp::BeginBusy()
{
    if (m_pApp)
        m_pApp->BeginBusy();
}

void CScanHostOfApp::EndBusy()
{
    if (m_pApp)
        m_pApp->EndBusy();
}

void CScanHostOfApp::ShowWaitCursor(BOOL on)
{
    if (on)
        wxBeginBusyCursor();
    else if (wxIsBusy())
        wxEndBusyCursor();
}

DWORD CScanHostOfApp::GetTickCount()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void CScanHostOfApp::Pause(DWORD ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
