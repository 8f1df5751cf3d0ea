#include "app/exerciser/ScanProgramWriter.h"

#include "app/exerciser/ExrRequestGenerator.h"
#include "app/projects/AnalPrjSettings.h"

namespace {

BYTE byteOf(int v) { return static_cast<BYTE>(v); }

} // namespace

void WriteScanProgram(CExrRequestGenerator& g, CAnalPrjSettings& settings, const CScanProgram& program)
{
    g.Attach(&settings.m_transfers, &settings.m_exrProgram, FALSE);
    g.ClearTransfers();
    if (program.repeatCount != 0)
        settings.m_dwLoopCounter = static_cast<DWORD>(program.repeatCount);
    bool closed = false;
    for (const SScanStep& s : program.steps) {
        switch (s.kind) {
        case ScanStepKind::SpeedMode:
            g.SetSpeedMode(byteOf(s.a));
            settings.SetExerciserSpeed(byteOf(s.a));
            break;
        case ScanStepKind::TargetSpeed: g.SetDeviceSpeed(byteOf(s.a)); break;
        case ScanStepKind::BusReset: g.AddBusReset(s.a / 1000.0); break;
        case ScanStepKind::Resume: g.AddResume(s.a / 1000.0); break;
        case ScanStepKind::SOFs: g.AddSOFs(s.a); break;
        case ScanStepKind::KeepAlives: g.AddKeepAlives(s.a); break;
        case ScanStepKind::KeepGeneratingSOFs: settings.m_bKeepAliveAtEnd = 1; break;
        case ScanStepKind::SpeedProbe:
            g.AddBusReset(0.01);
            g.AddSOFs(1);
            break;
        case ScanStepKind::SetAddress: g.SetAddress(byteOf(s.a), byteOf(s.b)); break;
        case ScanStepKind::SetConfiguration: g.SetConfiguration(byteOf(s.a), static_cast<WORD>(s.b)); break;
        case ScanStepKind::GetConfiguration: g.GetConfiguration(byteOf(s.a)); break;
        case ScanStepKind::GetDeviceDescriptor: g.GetDeviceDescriptor(byteOf(s.a), s.c); break;
        case ScanStepKind::GetConfigurationDescriptor:
            g.GetConfigurationDescriptor(byteOf(s.a), byteOf(s.b), s.c);
            break;
        case ScanStepKind::GetDeviceQualifier: g.GetDeviceQualifier(byteOf(s.a), 0, s.c); break;
        case ScanStepKind::GetHubDescriptor: g.GetHubDescriptor(byteOf(s.a), byteOf(s.b), s.c); break;
        case ScanStepKind::SetPortFeature: g.SetPortFeature(byteOf(s.a), byteOf(s.b), static_cast<WORD>(s.c)); break;
        case ScanStepKind::ClearPortFeature:
            g.ClearPortFeature(byteOf(s.a), byteOf(s.b), static_cast<WORD>(s.c));
            break;
        case ScanStepKind::GetPortStatus: g.GetPortStatus(byteOf(s.a), byteOf(s.b)); break;
        case ScanStepKind::Close:
            g.FinishProgram();
            closed = true;
            break;
        }
    }
    if (!closed)
        g.FinishProgram();
}
