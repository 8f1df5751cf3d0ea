/*
 * Runs the window of an OTG device-emulation project: it edits the host program's loop count,
 * compiles the device for the board and drives sessions from two buttons. InitView builds the
 * compiler in m_otg and connects the controls; OnUpdateActivationState then turns the state of
 * frame, board and document into captions, status text and enabled buttons. A session button
 * writes its commands through startPulse, and the one-shot timer m_pulse leads to endPulse, which
 * clears them and refreshes the buttons. OnClose and the destructor clear commands still held, so
 * a pulse does not outlast the window.
 */
#include "app/emulation/ui/AnalAdvOTGDualRoleExrFormView.h"

#include "app/capture/TransferList.h"
#include "app/controls/CommandIds.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmCommandRules.h"
#include "app/emulation/DevEmStructure.h"
#include "app/emulation/ui/AnalAdvDevModeGenDesc.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "app/emulation/ui/DevEmEditCommands.h"
#include "app/emulation/ui/DevEmFrame.h"
#include "app/emulation/ui/DevEmTrafficPage.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// wxWidgets can create the view by class name through this entry, which is why the class keeps a
// constructor without arguments.
wxIMPLEMENT_DYNAMIC_CLASS(CAnalAdvOTGDualRoleExrFormView, CAnalAdvDevModeFormView);

namespace {

// Event bindings and FindWindow take the mapped identifier, while the panel's GetButton takes the
// unmapped number. Mixing the two would leave a handler unbound or a control not found.
int otgWxId(int number)
{
    return commandids::WxId(number);
}

// The index of the traffic page in the OTG kind's pages.
int otgTrafficPageIndex()
{
    // The index is a position in this list, so it follows the order of the pages: with the traffic
    // page third it is 2. If the kind had no such page, the result would be the size of the list,
    // one past its last index.
    const std::vector<devemform::EPage>& pages = devemform::PagesOfKind(CAnalAdvDevModeDoc::KindOtg);
    return static_cast<int>(std::find(pages.begin(), pages.end(), devemform::PageTraffic) - pages.begin());
}

// A session command on the board: 2 starts (or requests) a session, 1
// drops it (or terminates the host), 4 ends the host's bus; 0 clears.
void writeOtgCommand(COTGDevEmCompiler& compiler, int command, bool on)
{
    // The values are separate cases and not bits to combine: a caller wanting 1 and 4 makes two
    // calls, since 5 would fall to the default and write nothing.
    switch (command) {
    case 2:
        compiler.SetSessionStart(on ? TRUE : FALSE);
        break;
    case 1:
        compiler.SetSessionDrop(on ? TRUE : FALSE);
        break;
    case 4:
        compiler.SetHostTerminate(on ? TRUE : FALSE);
        break;
    default:
        break;
    }
}

} // namespace

CAnalAdvOTGDualRoleExrFormView::CAnalAdvOTGDualRoleExrFormView()
{
    // A wxTimer without an owner sends its event to itself, so the handler is bound on the timer,
    // and the binding goes when the member does.
    m_pulse.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { endPulse(); });
}

CAnalAdvOTGDualRoleExrFormView::~CAnalAdvOTGDualRoleExrFormView()
{
    // A session command still held is cleared before the window goes.
    if (m_pulse.IsRunning()) {
        // The commands are cleared directly and not through endPulse, which would go on to refresh
        // controls during destruction. After a completed OnClose the timer is already stopped and
        // this branch is skipped.
        m_pulse.Stop();
        clearPulseCommands();
    }
}

// Null without a sheet, or when the sheet's page is of another class, so callers test the result
// before use.
CDevEmTrafficPage* CAnalAdvOTGDualRoleExrFormView::GetTrafficPage() const
{
    CAnalAdvDevModeSheet* sheet = GetSheet();
    return sheet ? dynamic_cast<CDevEmTrafficPage*>(sheet->GetPageOf(devemform::PageTraffic)) : nullptr;
}

bool CAnalAdvOTGDualRoleExrFormView::IsTrafficPageActive() const
{
    return IsSheetPageInFront(devemform::PageTraffic);
}

const char* CAnalAdvOTGDualRoleExrFormView::StatusText(bool active) const
{
    return active ? devemcmds::kOtgStatusActive : devemcmds::kOtgStatusInactive;
}

void CAnalAdvOTGDualRoleExrFormView::InitView()
{
    // The compiler is made before the base class sets up the window, because
    // OnUpdateActivationState returns early without it. With no frame it stays null, and
    // CompileDevice then answers FALSE.
    if (IDevEmFrame* frame = devemframe::Get())
        m_otg = std::make_unique<COTGDevEmCompiler>(frame->GetEmulationHardware(), frame->GetEmulationHost());
    CAnalAdvDevModeFormView::InitView();
    CAnalAdvDevModeFormPanel* panel = GetPanel();
    CAnalAdvDevModeSheet* sheet = GetSheet();
    if (!panel || !sheet)
        return;
    showLoopCounter();
    for (int id : {CAnalAdvDevModeFormPanel::ID_REQUEST_BUS, CAnalAdvDevModeFormPanel::ID_DROP_BUS})
        if (wxButton* b = panel->GetButton(id))
            b->Show();
    panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSessionButton1(); },
                otgWxId(CAnalAdvDevModeFormPanel::ID_REQUEST_BUS));
    panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSessionButton2(); },
                otgWxId(CAnalAdvDevModeFormPanel::ID_DROP_BUS));
    panel->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnLoopInfinite(); },
                otgWxId(CAnalAdvDevModeFormPanel::ID_LOOP_INFINITE));
    panel->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnLoopNumber(); },
                otgWxId(CAnalAdvDevModeFormPanel::ID_LOOP_NUMBER));
    bindLoopCounter();
    // The loop controls are shown while the traffic page is.
    sheet->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        // Skipping passes the event on, so the page change still reaches the other handlers.
        e.Skip();
        updateRunControls();
    });
    // The edit commands act on the traffic while its page is in front, the
    // search commands on it whichever page is.
    if (wxWindow* frame = GetFrame())
        devemedit::BindCommands(
            frame,
            [this]() -> CExrProgramPane* {
                CDevEmTrafficPage* page = IsTrafficPageActive() ? GetTrafficPage() : nullptr;
                return page ? page->GetProgramPane() : nullptr;
            },
            [this]() -> CExrProgramPane* {
                CDevEmTrafficPage* page = GetTrafficPage();
                return page ? page->GetProgramPane() : nullptr;
            });
    // m_editItems keeps the installed items, so that OnActivateView and OnClose can take the same
    // ones out again.
    devemedit::InstallItems(m_editItems, true);
    OnUpdateActivationState();
    updateRunControls();
    panel->Layout();
    // Cleared last, so that filling the controls above does not leave a freshly opened document
    // marked as changed.
    if (CAnalAdvDevModeDoc* doc = GetEmulationDoc())
        doc->SetModifiedFlag(FALSE);
}

void CAnalAdvOTGDualRoleExrFormView::showLoopCounter()
{
    // The radio buttons and the field are set only when the base class reports that the stored
    // count was shown. Setting a wxRadioButton by code raises no event, so this does not run
    // OnLoopInfinite or OnLoopNumber and does not mark the document.
    if (!showStoredLoopCounter(m_bLoopNumber))
        return;
    CAnalAdvDevModeFormPanel* panel = GetPanel();
    if (auto* infinite = dynamic_cast<wxRadioButton*>(panel->FindWindow(otgWxId(CAnalAdvDevModeFormPanel::ID_LOOP_INFINITE))))
        infinite->SetValue(!m_bLoopNumber);
    if (auto* number = dynamic_cast<wxRadioButton*>(panel->FindWindow(otgWxId(CAnalAdvDevModeFormPanel::ID_LOOP_NUMBER))))
        number->SetValue(m_bLoopNumber);
    panel->GetLoopCounter()->Enable(m_bLoopNumber);
}

void CAnalAdvOTGDualRoleExrFormView::updateRunControls()
{
    if (CAnalAdvDevModeFormPanel* panel = GetPanel())
        panel->ShowRunControls(Kind(), IsTrafficPageActive(), m_bLoopNumber);
}

void CAnalAdvOTGDualRoleExrFormView::OnLoopInfinite()
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc || !GetPanel())
        return;
    // The flag falls before the field is disabled, so a loss of focus caused by disabling it finds
    // Number off and skips the counter check. The settings hold 0 for an endless loop, but the
    // field keeps its text: with 5 in it, choosing Number again stores 5.
    m_bLoopNumber = false;
    doc->GetSettings().m_dwLoopCounter = 0;
    GetPanel()->GetLoopCounter()->Disable();
    doc->SetModifiedFlag(TRUE);
}

void CAnalAdvOTGDualRoleExrFormView::OnLoopNumber()
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc || !GetPanel())
        return;
    m_bLoopNumber = true;
    wxTextCtrl* counter = GetPanel()->GetLoopCounter();
    unsigned long value = 0;
    // Text that does not parse as a number leaves the stored count as it was, which is 0 after
    // Infinite.
    if (counter->GetValue().ToULong(&value))
        doc->GetSettings().m_dwLoopCounter = static_cast<DWORD>(value);
    counter->Enable();
    doc->SetModifiedFlag(TRUE);
}

void CAnalAdvOTGDualRoleExrFormView::OnLoopCounterKillFocus()
{
    if (m_bLoopNumber)
        CAnalAdvDevModeFormView::OnLoopCounterKillFocus();
}

bool CAnalAdvOTGDualRoleExrFormView::CheckBeforeActivation(bool)
{
    // The direction argument is ignored. CheckLoops answers 0 for a sound program; any other
    // result brings the traffic page to the front, where the markers can be corrected, and refuses
    // the change.
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc)
        return false;
    // The host program's loop markers, whichever way the device goes; the
    // check names the fault itself.
    if (doc->GetSettings().m_transfers.CheckLoops(TRUE) == 0)
        return true;
    if (CAnalAdvDevModeSheet* sheet = GetSheet())
        sheet->ShowActivePage(otgTrafficPageIndex());
    // Called directly, so the run controls match the page whether or not ShowActivePage raises a
    // page-changed event.
    updateRunControls();
    return false;
}

BOOL CAnalAdvOTGDualRoleExrFormView::CompileDevice(CString& refusal)
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!m_otg || !doc)
        return FALSE;
    // The source is set before each compilation, as the compiler object lives as long as the view.
    // The refusal text is read whatever the outcome, but stays untouched when the function leaves
    // early.
    m_otg->SetSource(doc);
    const BOOL compiled = m_otg->CompileAndActivate();
    refusal = m_otg->GetRefusal();
    return compiled;
}

void CAnalAdvOTGDualRoleExrFormView::OnDefaultDevice()
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (!doc)
        return;
    if (AfxMessageBox(devemform::kDefaultDeviceQuestion, MB_OKCANCEL) != IDOK)
        return;
    // The structure changes first, because RefreshPages and the traffic editor show what it holds.
    // A cancelled question returns before this point and changes nothing.
    GetStructure().SetDefaultDevice();
    doc->SetEmulationTitle(kTitle);
    RefreshPages();
    if (CAnalAdvDevModeSheet* sheet = GetSheet())
        sheet->RefreshTrafficEditor();
    if (GetFrame())
        GetFrame()->SetLabel(kTitle);
    doc->SetModifiedFlag(TRUE);
}

BOOL CAnalAdvOTGDualRoleExrFormView::ImportFile(const CString& path)
{
    CDevEmTrafficPage* page = GetTrafficPage();
    // Only an emulation file with a traffic page present needs the editor to let go of its rows;
    // other imports go straight to the base class.
    if (!page || devemform::ImportKindOf(path, Kind()) != devemform::EImport::Emulation)
        return CAnalAdvDevModeFormView::ImportFile(path);
    page->DropRows();
    const BOOL imported = CAnalAdvDevModeFormView::ImportFile(path);
    // Runs after a failed import too, since the rows were dropped before it and the editor would
    // otherwise stay empty.
    page->RefreshEditor();
    return imported;
}

void CAnalAdvOTGDualRoleExrFormView::RefreshPages()
{
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    if (doc && doc->GetFirstDevice()) {
        const BYTE speed = doc->GetFirstDevice()->GetDeviceSpeed();
        // A device speed of 3 is stored as 1 and other values pass unchanged, so 2 stays 2. It is
        // set before the base class refreshes the pages; a document without a device keeps its
        // earlier speed.
        doc->GetSettings().SetExerciserSpeed(speed == 3 ? 1 : speed);
    }
    showLoopCounter();
    CAnalAdvDevModeFormView::RefreshPages();
    updateRunControls();
}

void CAnalAdvOTGDualRoleExrFormView::OnUpdateActivationState()
{
    IDevEmFrame* frame = devemframe::Get();
    CAnalAdvDevModeDoc* doc = GetEmulationDoc();
    CAnalAdvDevModeFormPanel* panel = GetPanel();
    if (!frame || !doc || !panel || !m_otg)
        return;
    using namespace devemform;
    SActivationInputs in;
    in.simulation = frame->GetEmulationHardware().IsSimulationMode() != FALSE;
    in.emulationOff = frame->GetEmulationOff();
    in.activeKind = frame->GetEmulationWord();
    // The qualified name selects the base class's test, while the unqualified call for status bit
    // 0x04 below is looked up in the OTG class first. The two calls are not interchangeable.
    in.boardActive = m_otg->CDevEmCompiler::IsDeviceActive() != FALSE;
    in.documentModified = doc->IsModified();
    in.settingChanged = SettingChanged(Kind()) != 0;
    // Fills the clock settings the board was programmed with, to be compared with the document's
    // own in the same structure.
    m_otg->GetClockSettings(in.programmed.enable, in.programmed.choice, in.programmed.range);
    const CAnalPrjSettings& settings = doc->GetSettings();
    in.document = {static_cast<int>(settings.m_bExternalClock), settings.m_nClockChoice, settings.m_nBusSpeedCode};
    const SActivationView view = devemcmds::OtgActivationState(in);
    // A null caption means the activation button keeps its present text and enabled state; the
    // status label is set in either case.
    if (view.caption)
        panel->SetActivateCaption(view.caption, view.enabled);
    panel->ShowStatus(view.label);

    // The session buttons from the board's OTG status.
    const bool active = in.simulation ? in.emulationOff == 0 : in.boardActive;
    // The buttons are live only for an active emulation of kind 1. A negative kind counts as 0 and
    // so is not live.
    const bool live = (in.activeKind < 0 ? 0 : in.activeKind) == 1 && active;
    // Bits 0x04 and 0x02 are set when their test answers false, bit 0x01 when its test answers
    // true. An inactive device with status bit 0 set and bit 1 clear therefore gives 0x04 + 0x01 =
    // 0x05.
    BYTE status = 0;
    if (!m_otg->IsDeviceActive())
        status |= 0x04;
    if (m_otg->ReadStatusBit0())
        status |= 0x01;
    if (!m_otg->IsStatusBit1Clear())
        status |= 0x02;
    const devemcmds::SSessionButtons buttons = devemcmds::SessionButtons(status, live);
    const std::pair<int, std::pair<const char*, bool>> rows[] = {
        {CAnalAdvDevModeFormPanel::ID_REQUEST_BUS, {buttons.first, buttons.firstEnabled}},
        {CAnalAdvDevModeFormPanel::ID_DROP_BUS, {buttons.second, buttons.secondEnabled}},
    };
    for (const auto& [id, state] : rows)
        if (wxButton* b = panel->GetButton(id)) {
            if (b->GetLabel() != state.first)
                b->SetLabel(state.first);
            // A command still held keeps both buttons off.
            b->Enable(state.second && !m_pulse.IsRunning());
        }
    panel->Layout();
}

void CAnalAdvOTGDualRoleExrFormView::OnSessionButton1()
{
    startPulse({2});
}

void CAnalAdvOTGDualRoleExrFormView::OnSessionButton2()
{
    // Both commands go out together, 1 through SetSessionDrop and 4 through SetHostTerminate,
    // without looking at the board's role. One pulse clears both.
    startPulse({1, 4});
}

void CAnalAdvOTGDualRoleExrFormView::startPulse(std::vector<int> commands)
{
    IDevEmFrame* frame = devemframe::Get();
    // A press during a running pulse is ignored; accepting it would replace the list of commands
    // still to be cleared.
    if (!frame || m_pulse.IsRunning())
        return;
    COTGDevEmCompiler compiler(frame->GetEmulationHardware(), frame->GetEmulationHost());
    for (int command : commands)
        writeOtgCommand(compiler, command, true);
    // Moved only after the loop has written the commands, because the move empties the argument.
    // clearPulseCommands later walks this list.
    m_pulseCommands = std::move(commands);
    // The command is held on a timer, so that the window keeps answering.
    m_pulse.StartOnce(kPulseMs);
    for (int id : {CAnalAdvDevModeFormPanel::ID_REQUEST_BUS, CAnalAdvDevModeFormPanel::ID_DROP_BUS})
        if (wxButton* b = GetPanel() ? GetPanel()->GetButton(id) : nullptr)
            b->Disable();
}

void CAnalAdvOTGDualRoleExrFormView::endPulse()
{
    // A one-shot timer has stopped by the time its event arrives, so OnUpdateActivationState sees
    // no running pulse and can enable the buttons again.
    clearPulseCommands();
    if (GetPanel() && GetEmulationDoc())
        OnUpdateActivationState();
}

void CAnalAdvOTGDualRoleExrFormView::clearPulseCommands()
{
    IDevEmFrame* frame = devemframe::Get();
    if (frame) {
        COTGDevEmCompiler compiler(frame->GetEmulationHardware(), frame->GetEmulationHost());
        for (int command : m_pulseCommands)
            writeOtgCommand(compiler, command, false);
    }
    // Emptied even when there is no frame to write through, so a later call has nothing stale to
    // clear.
    m_pulseCommands.clear();
}

void CAnalAdvOTGDualRoleExrFormView::OnActivateView(bool activate, wxView* activeView, wxView* deactiveView)
{
    CAnalAdvDevModeFormView::OnActivateView(activate, activeView, deactiveView);
    if (GetPanel())
        devemedit::InstallItems(m_editItems, activate);
}

bool CAnalAdvOTGDualRoleExrFormView::OnClose(bool deleteWindow)
{
    // When the base class refuses to close, the pulse and the Edit menu items go on as before.
    if (!CAnalAdvDevModeFormView::OnClose(deleteWindow))
        return false;
    if (m_pulse.IsRunning()) {
        m_pulse.Stop();
        clearPulseCommands();
    }
    devemedit::InstallItems(m_editItems, false);
    return true;
}
