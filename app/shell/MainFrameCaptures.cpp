// The main frame's inrush-current and VBus-droop captures: their modal
// windows, run from the Run menu and the project selection bar.
#include "app/hardware/HwHost.h"
#include "app/analysis/ui/CurveCaptureDialogs.h"
#include "app/shell/MainFrame.h"

void CMainFrame::RunCurveCapture(ECurveKind kind)
{
    if (!m_pApp)
        return;
    IHwClock& clock = m_pCaptureClock ? *m_pCaptureClock : hw::SystemClock();
    if (kind == ECurveKind::VBusDroop) {
        CVBusDroopDlg dialog(this, *m_pApp, clock);
        dialog.ShowModal();
        // The droop window's bar came and the dialog went: the bars take
        // their places again.
        ArrangeToolBars();
        return;
    }
    CInrushCurrentDlg dialog(this, *m_pApp, clock);
    dialog.ShowModal();
}
