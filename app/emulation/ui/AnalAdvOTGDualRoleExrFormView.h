// CAnalAdvOTGDualRoleExrFormView: the window of the OTG dual-role
// device-emulation project (".aoe"). It is the easy window with the host
// exerciser's traffic page in its sheet, the host loop counter shown while
// that page is active, the OTG compiler (the host program's loop markers
// checked first), the board's OTG role and session shown on two buttons
// that request, start, drop or terminate a session, the OTG kind's files,
// and the Edit menu's Cut, Copy, Paste, Undo and Redo acting on the
// traffic page's editor while it is active.
#pragma once

#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/ui/AnalAdvDevModeFormView.h"

#include <memory>
#include <utility>
#include <vector>
#include <wx/timer.h>

class CDevEmTrafficPage;
class COTGDevEmCompiler;
class wxMenu;
class wxMenuItem;

class CAnalAdvOTGDualRoleExrFormView : public CAnalAdvDevModeFormView
{
    wxDECLARE_DYNAMIC_CLASS(CAnalAdvOTGDualRoleExrFormView);

public:
    static constexpr const char* kTitle = CAnalAdvOTGDualRoleExrDoc::kTitle;
    // How long a session button holds its command on the board.
    static constexpr int kPulseMs = 250;

    CAnalAdvOTGDualRoleExrFormView();
    ~CAnalAdvOTGDualRoleExrFormView() override;

    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    bool OnClose(bool deleteWindow) override;

    // Default Device (and the main frame's New command): after the
    // question, the default OTG device; the traffic page shows the
    // settings' program again.
    void OnDefaultDevice() override;
    void RefreshPages() override;
    // An ".aoe" replaces the host program: the traffic page's editor lets go
    // of its rows first and shows the program again after.
    BOOL ImportFile(const CString& path) override;
    void OnUpdateActivationState() override;

    // The session buttons: 3070 requests (B-device) or starts (A-device) a
    // session, 3069 terminates the host or drops the session; each writes
    // its command to the board and clears it kPulseMs later.
    void OnSessionButton1();
    void OnSessionButton2();
    bool IsPulseRunning() const { return m_pulse.IsRunning(); }

    // The loop controls.
    void OnLoopInfinite();
    void OnLoopNumber();
    // The counter is checked while the Number option is chosen.
    void OnLoopCounterKillFocus() override;

    CDevEmTrafficPage* GetTrafficPage() const;
    bool IsTrafficPageActive() const;

protected:
    int Kind() const override { return 1; }
    const char* DefaultTitle() const override { return kTitle; }
    unsigned FrameIcon() const override { return kOtgIcon; }
    void InitView() override;
    bool CheckBeforeActivation(bool on) override;
    BOOL CompileDevice(CString& refusal) override;
    int EmulationWord() const override { return 1; }
    const char* StatusText(bool active) const override;

private:
    void updateRunControls();
    void showLoopCounter();
    void installEditItems(bool install);
    // Writes the session command (value 1, 2 or 4 as the button asks) and
    // clears it when the pulse ends.
    void startPulse(std::vector<int> commands);
    void endPulse();
    void clearPulseCommands();

    std::unique_ptr<COTGDevEmCompiler> m_otg;
    wxTimer m_pulse;
    std::vector<int> m_pulseCommands;
    std::vector<std::pair<wxMenu*, wxMenuItem*>> m_editItems;
    bool m_bLoopNumber = false;
};
