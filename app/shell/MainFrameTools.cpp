// The main frame's device status, small tools and bars: Attach, Detach and
// the Detach And Attach countdown, the device menu of the status bar, View >
// Toolbars and the toolbars' fixed order, full screen, the View menu's
// message switches, the calculator, paint program and text editor, Capture
// Screen, and the hidden key that opens System Settings.
#include "app/shell/MainFrame.h"

#include "app/controls/EmulationStateEvent.h"
#include "app/model/DisplaySettings.h"
#include "app/shell/DocManager.h"
#include "app/shell/DocumentTypes.h"
#include "app/controls/EscapeKey.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/shell/OstrelvaApp.h"
#include "app/controls/PcxWriter.h"
#include "app/shell/ShellCommands.h"
#include "app/shell/SystemSettingsDlg.h"
#include "app/tracedoc/DocumentClosing.h"
#include "app/tracedoc/TransfersDoc.h"
#include "common/XDropMenu.h"
#include "app/controls/InPlaceEdits.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/clipbrd.h>
#include <wx/config.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statbmp.h>

using namespace mainframe;
using shellcmd::WxId;

namespace {

// Pairs of description and pattern split by bars, closed by a double bar, which is the form
// CMorvenalFileDialog is given for both loading and saving display settings.
constexpr const char* kDisplaySettingFilter = "Cfg File (*.cfg)|*.cfg||";

// The one message helper of this file. Texts are built as wxString and turned into the platform's
// string here, and a null caption is passed on. Failures override the default type with an
// exclamation icon.
void tell(const wxString& text, UINT type = MB_OK | MB_ICONINFORMATION)
{
    platform::ShowMessageBox(platform::wx::FromWx(text).c_str(), nullptr, type);
}

// The bars of View > Toolbars with their commands and the settings flags
// that keep them.
struct SBarToggle
{
    // Serves twice: as the command that toggles the bar and, through WxId, as the id whose update
    // handler enables and checks it.
    int command;
    EBar bar;
    // A pointer to the member of CUSBSetting that keeps the visibility. Null means the choice is
    // not stored, so ToggleBar changes the pane only.
    BOOL CUSBSetting::*flag;
    // True for bars whose menu item is enabled only while m_bReportMenu is set. BindFrameTools
    // reads it in the update handler.
    bool viewerBar;
};
// A new row is enough to give a bar its toggle command, its check mark and, with a flag, its
// stored visibility, because both ToggleBar and BindFrameTools walk this table.
const SBarToggle kBarToggles[] = {
    {shellcmd::ID_BAR_ATTACH_DETACH, AttachDetachBar, &CUSBSetting::m_bShowAttachDetachToolbar, false},
    {shellcmd::ID_BAR_SEARCH, SearchBar, &CUSBSetting::m_bShowSearchToolbar, true},
    {shellcmd::ID_BAR_VIEWER_VIEW, ViewerViewBar, &CUSBSetting::m_bShowViewerViewToolbar, true},
    {shellcmd::ID_BAR_FILTERING, FilteringBar, &CUSBSetting::m_bShowFilteringToolbar, true},
    {shellcmd::ID_BAR_INRUSH, InrushBar, nullptr, false},
    {shellcmd::ID_BAR_VBUS_DROOP, VBusDroopBar, nullptr, false},
    {shellcmd::ID_BAR_DATA_REPORT, DataReportBar, nullptr, false},
};

// The bars whose visibility full screen takes away and gives back.
constexpr EBar kFullScreenBars[] = {StandardBar, AttachDetachBar, SearchBar, ViewerViewBar,
                                    FilteringBar, InrushBar,      VBusDroopBar};
// Shares m_nVisibleBars with the bits 1u << bar of kFullScreenBars, so no bar listed there may
// have the value 9. Otherwise leaving full screen would mix up that bar and the status bar.
constexpr unsigned kStatusBarBit = 1u << 9;

// What a tool command is called in messages.
const char* toolName(int command)
{
    // Anything but the calculator and the paint program falls to the text editor. A further tool
    // command therefore needs its own case, or its messages name the wrong program.
    switch (command) {
    case shellcmd::ID_CALCULATOR:
        return "calculator";
    case shellcmd::ID_PAINT_BRUSH:
        return "paint program";
    default:
        return "text editor";
    }
}

} // namespace

// --- attach, detach and the countdown -------------------------------------------------

class CMainFrame::CAttachHooks : public framerules::IAttachHooks
{
public:
    // Keeps a reference to the frame, so the hooks must not be used after the frame is gone. The
    // frame owns them through m_attachHooks.
    explicit CAttachHooks(CMainFrame& frame) : m_frame(frame) {}

    void EnsureBoardProgrammed() override
    {
        // The board is left alone when there is no application object, when the register test
        // succeeds, or when the settings record a loaded hardware mode other than 0. Only a failed
        // test together with mode 0 leads to a load.
        COstrelvaApp* app = m_frame.m_pApp;
        if (!app || app->GetAnalyzerHardware().TestRegisterAccess())
            return;
        if (app->GetSettings().GetLoadedHardwareMode() != 0)
            return;
        // The board lost its configuration: load the one of the analyzer speed.
        app->GetRunEngine().LoadHardwareMode(app->GetSettings().GetAnalyzerSpeed(), FALSE);
    }
    void AttachDevice() override
    {
        // Without an application object nothing is attached. The board kind is read from the
        // settings at each call, so a change of board needs no new hooks object.
        if (COstrelvaApp* app = m_frame.m_pApp)
            app->GetAnalyzerHardware().AttachDeviceUnderTest(app->GetSettings().IsFixedSpeedBoard());
    }
    void DetachDevice() override
    {
        if (COstrelvaApp* app = m_frame.m_pApp)
            app->GetAnalyzerHardware().DetachDeviceUnderTest(app->GetSettings().IsFixedSpeedBoard());
    }
    // A wxTimer started this way repeats until it is stopped. Each shot comes back through the
    // wxEVT_TIMER handler of BindFrameTools, which calls CAttachControl::Tick.
    void StartCountdownTimer(int milliseconds) override { m_frame.m_countdownTimer.Start(milliseconds); }
    void StopCountdownTimer() override { m_frame.m_countdownTimer.Stop(); }
    bool ShowCountdownBar() override
    {
        // The bar is made on first need and reused afterwards. False tells the caller that no bar
        // could be made, and the countdown can still go on without one.
        if (!m_frame.m_countdownBar && !m_frame.MakeCountdownBar())
            return false;
        wxAuiPaneInfo& pane = m_frame.m_mgr.GetPane(m_frame.m_countdownBar);
        // The pane can be hidden while the bar still exists, after HideCountdownBar or after the
        // user closed it. The layout is updated only in that case, which spares a relayout on
        // repeated calls.
        if (!pane.IsShown()) {
            pane.Show();
            m_frame.m_mgr.Update();
        }
        return true;
    }
    void SetCountdownText(const CString& text) override
    {
        if (wxAuiToolBar* bar = m_frame.m_countdownBar) {
            // The tool is found by the id that MakeCountdownBar gave it. Realize must follow the
            // new label because the toolbar works out its tool sizes there, and Refresh then
            // repaints it.
            bar->SetToolLabel(WxId(shellcmd::ID_FORCE_ATTACH), platform::wx::ToWx(text));
            bar->Realize();
            bar->Refresh();
        }
    }
    void HideCountdownBar() override
    {
        // Hides the pane but keeps the bar and its pointer, so the next ShowCountdownBar shows the
        // same bar again. DestroyCountdownBar is the call that gives it up.
        if (m_frame.m_countdownBar) {
            m_frame.m_mgr.GetPane(m_frame.m_countdownBar).Hide();
            m_frame.m_mgr.Update();
        }
    }
    void DestroyCountdownBar() override { m_frame.DestroyCountdownBar(); }

private:
    CMainFrame& m_frame;
};

// Builds a one-button text toolbar and floats it as a pane that cannot be docked. The position is
// in the frame's client coordinates and is converted to the screen here. Only x is held at 0 or
// more: a client area 120 pixels wide asking for 120 - 150 = -30 gets 0. The frame is the bar's
// parent, and the caller keeps the returned pointer and must expect null.
wxAuiToolBar* CMainFrame::MakeFloatingBar(const wxString& title, int command, const wxString& label,
                                          const wxBitmap& image, const wxString& tip, const wxPoint& at)
{
    // Made whole or not at all: a bar that cannot be made leaves nothing
    // behind.
    auto* bar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT);
    // A window without a native handle cannot be laid out. It is destroyed before the manager
    // learns of it, so no pane is left pointing to it.
    if (!bar->GetHandle()) {
        bar->Destroy();
        return nullptr;
    }
    bar->SetName(title);
    bar->AddTool(WxId(command), label, image, tip);
    bar->Realize();
    // The pane gets a name of its own: a bar of the same title may still
    // be on its way out.
    m_mgr.AddPane(bar, wxAuiPaneInfo()
                           .Caption(title)
                           .ToolbarPane()
                           .Float()
                           .Dockable(false)
                           .FloatingPosition(ClientToScreen(wxPoint(std::max(0, at.x), at.y))));
    // Applies every pane change pending in the manager, not just the new bar. ToggleFullScreen
    // relies on this to make its hidden bars disappear.
    m_mgr.Update();
    return bar;
}

bool CMainFrame::MakeCountdownBar()
{
    // The countdown runs without its bar when the bar cannot be made.
    wxBitmap image(37, 32);
    {
        // The inner block ends the memory DC before the image is used. A bitmap should not still
        // be selected into a DC when it is handed to a toolbar.
        wxMemoryDC dc(image);
        dc.SetBackground(wxBrush(wxColour(0xF0, 0xE0, 0x90)));
        dc.Clear();
        dc.SetPen(wxPen(wxColour(0x60, 0x40, 0x00), 2));
        dc.DrawLine(6, 16, 31, 16);
        dc.DrawLine(24, 9, 31, 16);
        dc.DrawLine(24, 23, 31, 16);
    }
    // The label only stands until SetCountdownText replaces it. The button sends ID_FORCE_ATTACH,
    // so pressing it goes to CAttachControl::ForceAttach.
    m_countdownBar = MakeFloatingBar("Detach", shellcmd::ID_FORCE_ATTACH, "  5 ", image, "Press Button to Attach",
                                     wxPoint(GetClientSize().x - 150, 100));
    return m_countdownBar != nullptr;
}

namespace {

// Takes a floating bar out of the frame's layout and destroys it once the
// event that asked for it (a click on the bar itself) is over.
void destroyFloatingBar(wxAuiManager& manager, wxWindow* frame, wxAuiToolBar* bar)
{
    // Hiding the pane at once makes the bar vanish for the user, although the window itself lives
    // on until the deferred step.
    manager.GetPane(bar).Hide();
    manager.Update();
    // Destroying the bar inside its own click handler would pull the window away from under the
    // running event. The call is queued on the frame, whose own manager is captured by reference,
    // so it cannot run once the frame is destroyed. The pane is detached before the bar is
    // destroyed, so the manager never lays out a dead window.
    frame->CallAfter([&manager, bar] {
        manager.DetachPane(bar);
        bar->Destroy();
        manager.Update();
    });
}

} // namespace

void CMainFrame::DestroyCountdownBar()
{
    if (!m_countdownBar)
        return;
    destroyFloatingBar(m_mgr, this, m_countdownBar);
    // Cleared right away, not in the deferred step. A countdown started before the old bar is
    // really gone therefore makes a new bar instead of reusing the dying one.
    m_countdownBar = nullptr;
}

// --- the device menu of the status bar ------------------------------------------------

void CMainFrame::OnDeviceActivate(int command)
{
    if (!m_pApp)
        return;
    CUSBSetting& settings = m_pApp->GetSettings();
    // With a board the real device is switched, and this method touches neither the marks nor the
    // stored state. The lines further down serve simulation only.
    if (!m_pApp->GetAnalyzerHardware().IsSimulationMode()) {
        if (command == shellcmd::ID_DEVICE_ACTIVATE_EMULATION)
            ToggleDeviceEmulation();
        else
            ToggleOtgDevice();
        return;
    }
    // Without a board the menu only shows the state it would switch.
    // The menu has toggled the item's mark already: a mark now means the
    // device was off and is switched on.
    wxMenuItem* item = m_deviceMenu ? m_deviceMenu->FindItem(WxId(command)) : nullptr;
    // No menu or no such item counts as unchecked, which leaves the device inactive.
    const bool nowChecked = item && item->IsChecked();
    m_bEmulationInactive = nowChecked ? FALSE : TRUE;
    // The word names the kind of device: 0 for emulation and 1 for OTG. It is written together
    // with m_bEmulationInactive before ShowDeviceState, which derives the marks, the text and the
    // icon from both. Choosing an unmarked OTG item thus gives word 1 and inactive FALSE.
    settings.m_dwEmulationWord = command == shellcmd::ID_DEVICE_ACTIVATE_EMULATION ? 0 : 1;
    ShowDeviceState();
}

BOOL CMainFrame::UpdateDeviceMenu()
{
    if (!m_pApp || !m_deviceMenu)
        return FALSE;
    const CUSBSetting& settings = m_pApp->GetSettings();
    const framerules::SDeviceMenuMarks marks =
        framerules::DeviceMenuMarks(settings.m_nBoardType, settings.m_dwEmulationWord, !m_bEmulationInactive);
    // The rules can say that this board and state leave the menu as it is. Then the items are not
    // touched and the emulation windows are not told.
    if (!marks.changes)
        return FALSE;
    const std::pair<int, framerules::SDeviceItem> items[] = {
        {shellcmd::ID_DEVICE_ACTIVATE_EMULATION, marks.activateEmulation},
        {shellcmd::ID_DEVICE_ACTIVATE_OTG, marks.activateOtg},
    };
    for (const auto& [command, mark] : items) {
        if (wxMenuItem* item = m_deviceMenu->FindItem(WxId(command))) {
            // Checking a plain item is an error in wxWidgets. BindFrameTools swaps both items for
            // checkable ones, and an item that was not swapped is skipped here, its enabling
            // included.
            if (!item->IsCheckable())
                continue;
            item->Check(mark.checked);
            item->Enable(mark.enabled);
        }
    }
    // The emulation windows show the state too.
    BOOL told = FALSE;
    // A document manager of another class gives null here, and NotifyTemplateViews accepts the
    // null template that follows from it.
    auto* docs = dynamic_cast<COstrelvaDocManager*>(GetDocumentManager());
    for (size_t type : {ostrelva::TemplateOtgDualRole, ostrelva::TemplateDeviceEmulation,
                        ostrelva::TemplateAdvancedDeviceEmulation})
        told = NotifyTemplateViews(docs ? docs->GetTemplate(type) : nullptr);
    return told;
}

BOOL CMainFrame::NotifyTemplateViews(wxDocTemplate* templ)
{
    if (!templ || !GetDocumentManager())
        return FALSE;
    BOOL told = FALSE;
    // GetDocumentsVector returns a copy of the list, so a handler that opens or closes a document
    // does not disturb this loop.
    for (wxDocument* doc : GetDocumentManager()->GetDocumentsVector()) {
        if (doc->GetDocumentTemplate() != templ)
            continue;
        for (wxView* view : doc->GetViewsVector()) {
            wxCommandEvent event(EVT_EMULATION_STATE);
            event.SetEventObject(this);
            // The event is processed on the spot, so each view has reacted before the next one is
            // told. The result becomes TRUE once a view was addressed, whether or not it handled
            // the event.
            view->ProcessEvent(event);
            told = TRUE;
        }
    }
    return told;
}

void CMainFrame::ShowDeviceState()
{
    if (!m_pApp || !m_deviceMenu)
        return;
    const CUSBSetting& settings = m_pApp->GetSettings();
    // The same test as in UpdateDeviceMenu, made here as well so that the status text and the lamp
    // stay unchanged whenever the menu does.
    if (!framerules::DeviceMenuMarks(settings.m_nBoardType, settings.m_dwEmulationWord, !m_bEmulationInactive).changes)
        return;
    UpdateDeviceMenu();
    const CString text =
        framerules::EmulationText(!m_bEmulationInactive, settings.m_dwEmulationWord, false, true);
    // An empty text leaves the old one standing in pane 1. This is also the pane in which
    // DrawDeviceStateIcon places the lamp.
    if (m_statusBar && !text.IsEmpty())
        m_statusBar->SetStatusText(platform::wx::ToWx(text), 1);
    DrawDeviceStateIcon();
}

void CMainFrame::OnStatusTimer()
{
    if (!m_pApp)
        return;
    CAnalyzerHardware& hardware = m_pApp->GetAnalyzerHardware();
    const int boardType = m_pApp->GetSettings().m_nBoardType;
    // The decision rests on the board type and the last hardware error. On Stop the device is
    // marked inactive before the icon is drawn, since the icon is chosen from that flag, and the
    // timer does not run again until something starts it.
    if (framerules::StatusTick(boardType, static_cast<int>(hardware.GetLastHalError())) ==
        framerules::EStatusTick::Stop) {
        m_bEmulationInactive = TRUE;
        m_statusTimer.Stop();
        DrawDeviceStateIcon();
        return;
    }
    // Without a board the menu keeps the state the user switched.
    if (hardware.IsSimulationMode()) {
        UpdateDeviceMenu();
        return;
    }
    // Reached only with a board present and no reason to stop, so the state is read from the
    // hardware instead of being taken from the menu.
    ReadEmulationState();
}

namespace {

// The state icons: a green lamp while the emulated device is active, a grey
// one while it is not.
wxBitmap deviceStateBitmap(int icon)
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    // Just one icon value gives the green lamp. Every other value draws the grey one.
    const bool active = icon == framerules::kIconDeviceActive;
    dc.SetPen(wxPen(wxColour(0x30, 0x30, 0x30)));
    dc.SetBrush(wxBrush(active ? wxColour(0x20, 0xC0, 0x20) : wxColour(0x90, 0x90, 0x90)));
    dc.DrawEllipse(1, 1, 14, 14);
    return bitmap;
}

} // namespace

void CMainFrame::DrawDeviceStateIcon()
{
    if (!m_deviceStateIcon || !m_statusBar)
        return;
    // At the pane's right end, in the room kept for it; a pane too narrow
    // for it shows none.
    wxRect pane;
    // GetFieldRect fails when the bar has no such pane. In both cases the icon is hidden, so an
    // old lamp cannot stay over text after the window shrinks.
    if (!m_statusBar->GetFieldRect(1, pane) || pane.width < kDeviceStateIconRoom + 5) {
        m_deviceStateIcon->Hide();
        return;
    }
    const int icon = framerules::EmulationIcon(m_bEmulationInactive);
    m_deviceStateIcon->SetBitmap(deviceStateBitmap(icon));
    // The icon is 16 pixels square and centred vertically: a pane at y 2 with height 22 puts it at
    // 2 + (22 - 16) / 2 = 5. Horizontally it starts 4 pixels inside the room reserved at the right
    // end.
    m_deviceStateIcon->SetSize(pane.GetRight() - kDeviceStateIconRoom + 4, pane.y + (pane.height - 16) / 2, 16, 16);
    m_deviceStateIcon->Show();
}

// --- toolbars ---------------------------------------------------------------------------

void CMainFrame::ToggleBar(EBar which)
{
    // A bar that was never made has no pane to switch. Its command then does nothing and its
    // stored flag keeps its value.
    if (!m_bars[which])
        return;
    // The present state comes from the pane, not from the settings, so a bar hidden in another way
    // is shown by the next toggle.
    const bool show = !IsBarShown(which);
    m_mgr.GetPane(m_bars[which]).Show(show);
    for (const SBarToggle& t : kBarToggles) {
        if (t.bar == which && t.flag && m_pApp)
            m_pApp->GetSettings().*t.flag = show ? TRUE : FALSE;
    }
    // Also applies the new visibility: Show only marks the pane, and the Update at the end of
    // ArrangeToolBars makes it take effect.
    ArrangeToolBars();
}

void CMainFrame::ArrangeToolBars()
{
    // One entry for each EBar value, indexed by it. DockingOrder works out rows and positions from
    // this, so visibility has to be settled before the call.
    std::vector<bool> visible(BarCount, false);
    for (int bar = 0; bar < BarCount; ++bar)
        visible[size_t(bar)] = IsBarShown(EBar(bar));
    for (const framerules::SDockPlace& place : framerules::DockingOrder(visible)) {
        if (!m_bars[size_t(place.bar)])
            continue;
        wxAuiPaneInfo& pane = m_mgr.GetPane(m_bars[size_t(place.bar)]);
        // Dock also brings back a bar the user has floated, and Top moves one that was docked at
        // another side. Sorting therefore undoes manual placement of every bar in the returned
        // order.
        pane.Top().Dock().Layer(0).Row(place.row).Position(place.position);
    }
    m_mgr.Update();
}

// --- full screen ------------------------------------------------------------------------

bool CMainFrame::ToggleFullScreen()
{
    if (!m_bFullScreen) {
        // Full screen needs an active child window. The refusal leaves everything unchanged and
        // returns false, which is also what leaving full screen returns.
        if (!GetActiveChild())
            return false;
        // Cleared first, so that only bars visible at this moment are remembered. A bar that was
        // already hidden gets no bit and stays hidden on the way back.
        m_nVisibleBars = 0;
        for (EBar bar : kFullScreenBars) {
            if (IsBarShown(bar)) {
                m_nVisibleBars |= 1u << bar;
                m_mgr.GetPane(m_bars[bar]).Hide();
            }
        }
        if (m_statusBar && m_statusBar->IsShown()) {
            m_nVisibleBars |= kStatusBarBit;
            m_statusBar->Hide();
        }
        // Rectangle and menu bar are taken before anything resizes the frame or removes the menu,
        // since both are needed to restore it.
        m_savedRect = GetRect();
        m_savedMenu = GetMenuBar();
        // Setting a null menu bar detaches the old one without deleting it. Until it is set again,
        // m_savedMenu is what keeps track of it.
        SetMenuBar(nullptr);
        ShowFullScreen(true, wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
        // The one way back besides Escape: a floating bar "Full Screen".
        m_fullScreenBar =
            MakeFloatingBar("Full Screen", shellcmd::ID_RESTORE_VIEW, "Restore View",
                            wxArtProvider::GetBitmap(wxART_GO_BACK, wxART_TOOLBAR, wxSize(16, 16)), "Restore View",
                            wxPoint(GetClientSize().x - 150, 0));
        // The frame has lost its menu and bars, so a size event is needed to make the children
        // fill the freed space.
        SendSizeEvent();
    } else {
        ShowFullScreen(false);
        for (EBar bar : kFullScreenBars) {
            // A set bit proves that the bar existed on entry, because only bars reported as shown
            // got one. That is why m_bars[bar] is used here without a test.
            if (m_nVisibleBars & (1u << bar))
                m_mgr.GetPane(m_bars[bar]).Show();
        }
        if ((m_nVisibleBars & kStatusBarBit) && m_statusBar)
            m_statusBar->Show();
        if (m_savedMenu) {
            SetMenuBar(m_savedMenu);
            m_savedMenu = nullptr;
        }
        // Comes after leaving full screen and after the menu is back, so the saved outer rectangle
        // is applied to the frame with its usual parts.
        SetSize(m_savedRect);
        if (m_fullScreenBar) {
            // Usually reached from a click on this very bar, hence the deferred destruction. The
            // pointer is null if the bar could not be made, and Escape still works then.
            destroyFloatingBar(m_mgr, this, m_fullScreenBar);
            m_fullScreenBar = nullptr;
        }
        m_mgr.Update();
        SendSizeEvent();
    }
    // Flipped last, so during the whole switch the flag still tells the state being left.
    m_bFullScreen = !m_bFullScreen;
    return m_bFullScreen != FALSE;
}

// --- keys --------------------------------------------------------------------------------

void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    // Escape leaves full screen wherever the focus is.
    if (m_bFullScreen && event.GetKeyCode() == WXK_ESCAPE) {
        ToggleFullScreen();
        return;
    }
    if (m_bCaptureMode && event.GetKeyCode() == WXK_ESCAPE) {
        // Leaving full screen is tested first, so with both states on, one Escape ends full screen
        // and a second one ends the capture. False throws the picture away.
        EndCapture(false);
        return;
    }
    // The service key: Ctrl+Alt+Shift+S opens System Settings.
    if (event.GetModifiers() == (wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT) && event.GetKeyCode() == 'S') {
        CSystemSettingsDlg dialog(this);
        dialog.ShowModal();
        return;
    }
    // The service key: Ctrl+Alt+Shift+H opens the HardWare Panel.
    if (event.GetModifiers() == (wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT) && event.GetKeyCode() == 'H') {
        OpenServicePanel();
        return;
    }
    // Every key not used above must be passed on. Without Skip the focused window would get no
    // keyboard input at all.
    event.Skip();
}

// --- the View menu's message switches ---------------------------------------------------

void CMainFrame::ToggleMessageSwitch(const framerules::SMessageSwitch& sw)
{
    switch (sw.store) {
    case framerules::ESwitchStore::RunWord3:
        if (m_pApp) {
            DWORD& flag = m_pApp->GetSettings().m_dwRunWord3;
            // Any nonzero value counts as on and becomes 0, so a stored 5 is switched off and not
            // turned into another nonzero number.
            flag = flag ? 0 : 1;
        }
        return;
    case framerules::ESwitchStore::DisplaySettings:
        if (m_pApp) {
            // The row carries a pointer to the int member it switches, so one case serves all
            // switches kept in the display settings.
            int& word = m_pApp->GetSettings().GetDisplaySettings().*sw.word;
            word = word ? 0 : 1;
        }
        return;
    case framerules::ESwitchStore::Config:
        // Passing false means no configuration object is created just for this. If none exists,
        // the toggle does nothing.
        if (wxConfigBase* config = wxConfigBase::Get(false)) {
            bool flag = sw.defaultFlag;
            // Read leaves the flag alone when the key is absent, so the first toggle starts from
            // the default. With a default of true and no stored key, false is written.
            config->Read(sw.key, &flag);
            config->Write(sw.key, !flag);
        }
        return;
    }
}

bool CMainFrame::IsMessageSwitchChecked(const framerules::SMessageSwitch& sw) const
{
    // For the configuration store the default stands when there is no configuration object or no
    // key. The two other stores overwrite it, and without an application object they count as off.
    bool flag = sw.defaultFlag;
    switch (sw.store) {
    case framerules::ESwitchStore::RunWord3:
        flag = m_pApp && m_pApp->GetSettings().m_dwRunWord3 != 0;
        break;
    case framerules::ESwitchStore::DisplaySettings:
        flag = m_pApp && m_pApp->GetSettings().GetDisplaySettings().*sw.word != 0;
        break;
    case framerules::ESwitchStore::Config:
        if (wxConfigBase* config = wxConfigBase::Get(false))
            config->Read(sw.key, &flag);
        break;
    }
    // Some switches are marked when their flag is clear. With checkedWhenSet false, a flag of
    // false compares equal and shows the mark, and a flag of true removes it.
    return flag == sw.checkedWhenSet;
}

// --- small tools --------------------------------------------------------------------------

void CMainFrame::StartToolProgram(int command)
{
    // The row supplies the configuration key and the candidate programs. A command without a row
    // falls through the loop and does nothing.
    for (const framerules::SToolProgram& tool : framerules::ToolPrograms()) {
        if (tool.command != command)
            continue;
        std::vector<std::string> argv;
        // A configured command line wins over the search and may carry arguments, since it is
        // split into a vector. An absent or blank entry leaves the vector empty and leads on to
        // the search.
        if (wxConfigBase* config = wxConfigBase::Get(false))
            argv = framerules::SplitCommandLine(std::string(config->Read(tool.key, wxString()).utf8_str()));
        if (argv.empty()) {
            const char* path = std::getenv("PATH");
            // An unset PATH is searched as an empty one, because building a string from a null
            // pointer is not allowed.
            const std::string found = framerules::FindOnPath(tool.candidates, path ? path : "");
            if (!found.empty())
                argv.push_back(found);
        }
        if (argv.empty()) {
            tell(wxString::Format("No %s was found on this system. Install one, or name the program to start "
                                  "under \"%s\" in the program's configuration.",
                                  toolName(command), tool.key),
                 MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        std::string why;
        // The first element is the program, and it exists here because the empty case has already
        // returned. The reason is added in parentheses only when Launch supplied one.
        if (!Launch(argv, &why))
            tell(wxString::Format("The %s \"%s\" could not be started%s.", toolName(command),
                                  wxString::FromUTF8(argv.front()),
                                  why.empty() ? wxString() : " (" + wxString::FromUTF8(why) + ")"),
                 MB_OK | MB_ICONEXCLAMATION);
        return;
    }
}

// --- screen capture ----------------------------------------------------------------------

void CMainFrame::StartCaptureScreen()
{
    // All three fields are reset, so nothing of an earlier capture can leak into this one.
    // Dragging stays false until the left button goes down in OnCaptureMouse.
    m_bCaptureMode = true;
    m_bCaptureDragging = false;
    m_captureRect = {};
    // Every mouse event over the frame now belongs to the capture.
    SetCursor(wxCursor(wxCURSOR_CROSS));
    // Capturing a window that already holds the mouse is an error in wxWidgets. EndCapture makes
    // the matching test before it releases.
    if (!HasCapture())
        CaptureMouse();
}

void CMainFrame::OnCaptureMouse(wxMouseEvent& event)
{
    if (!m_bCaptureMode) {
        // The handler is bound for the whole life of the frame, so outside capture mode it must
        // pass events on or the frame would lose its normal mouse handling.
        event.Skip();
        return;
    }
    const wxPoint p = event.GetPosition();
    if (event.RightDown()) {
        EndCapture(false);
        return;
    }
    if (event.LeftDown() && !m_bCaptureDragging) {
        m_bCaptureDragging = true;
        // The fixed corner of the rectangle. It is kept apart from m_captureRect because the
        // pointer may move to any side of it, and CaptureRect works out the rectangle anew from
        // both points each time.
        m_captureStart = p;
        m_captureRect = {p.x, p.y, p.x, p.y};
        return;
    }
    if (event.Dragging() && m_bCaptureDragging) {
        m_captureRect = framerules::CaptureRect(m_captureStart.x, m_captureStart.y, p.x, p.y);
        // The rubber band on an overlay: the windows below stay untouched.
        wxClientDC dc(this);
        wxDCOverlay overlay(m_captureOverlay, &dc);
        // Removes the band of the previous move before the new one is drawn. Otherwise each motion
        // event would leave its rectangle behind.
        overlay.Clear();
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // One is added to both sizes so that the border runs through the pointer's own pixel.
        dc.DrawRectangle(m_captureRect.left, m_captureRect.top, m_captureRect.Width() + 1,
                         m_captureRect.Height() + 1);
        return;
    }
    if (event.LeftUp() && m_bCaptureDragging) {
        // The release point is worked in as well, since the last motion event may have come from a
        // slightly different position.
        m_captureRect = framerules::CaptureRect(m_captureStart.x, m_captureStart.y, p.x, p.y);
        EndCapture(true);
        return;
    }
    // Other mouse events of capture mode are swallowed.
}

// The single way out of capture mode, shared by Escape, the right button, a lost mouse capture and
// a finished drag. It restores the pointer and the screen first and saves only afterwards.
void CMainFrame::EndCapture(bool save)
{
    // Must be read before the flags are cleared, because the last step still needs to know whether
    // a rectangle was begun.
    const bool dragged = m_bCaptureDragging;
    // Cleared before the mouse is released, so a capture-lost event arriving during the clean-up
    // finds the mode off and does not end the capture again.
    m_bCaptureMode = false;
    m_bCaptureDragging = false;
    {
        // The block closes both DC objects before the overlay is reset. The overlay must not be
        // reset while a wxDCOverlay still uses it.
        wxClientDC dc(this);
        wxDCOverlay overlay(m_captureOverlay, &dc);
        overlay.Clear();
    }
    m_captureOverlay.Reset();
    if (HasCapture())
        ReleaseMouse();
    SetCursor(wxNullCursor);
    Refresh();
    Update();
    // SaveCapture comes last because it opens a dialog, which needs the mouse and the normal
    // cursor back.
    if (save && dragged)
        SaveCapture(wxRect(m_captureRect.left, m_captureRect.top, m_captureRect.Width(), m_captureRect.Height()));
}

void CMainFrame::SaveCapture(const wxRect& rect)
{
    // A click without movement leaves a rectangle without area. It ends the capture quietly, with
    // no dialog and no change to the clipboard.
    if (rect.width < 1 || rect.height < 1)
        return;
    // Let the frame repaint without the rubber band, then read its pixels
    // back from the screen.
    for (int i = 0; i < 20 && wxTheApp->Pending(); ++i)
        wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
    Update();
    // The rectangle is in client coordinates of the frame, while the pixels are read from the root
    // window, so its corner has to be converted.
    const wxPoint origin = ClientToScreen(rect.GetTopLeft());
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), origin.x, origin.y, rect.width,
                                                   rect.height);
    if (!pixbuf)
        return;
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    wxImage picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows may be padded, so the row step is the stride and not width times channels. With
            // 5 pixels of 3 channels a row holds 15 bytes, and with a stride of 16 the second row
            // starts at byte 16. The first three channels are red, green and blue, and a fourth is
            // ignored.
            const guchar* px = pixels + y * stride + x * channels;
            picture.SetRGB(x, y, px[0], px[1], px[2]);
        }
    // The pixel pointer belongs to the pixbuf and is dead after this. The loop above has copied
    // everything into the image already.
    g_object_unref(pixbuf);

    // A copy on the clipboard, then the file.
    if (wxTheClipboard->Open()) {
        // The clipboard takes ownership of the data object, so it is not deleted here. The copy
        // stays available even if the file dialog is cancelled.
        wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture)));
        wxTheClipboard->Close();
    }
    CMorvenalFileDialog dialog(FALSE, ".pcx", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               "PCX files(*.pcx) |*.pcx||", this);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName().str();
    wxBusyCursor wait;
    CPcxWriter writer;
    bool written = false;
    // The chosen path decides the format: PCX when CaptureAsPcx says so, BMP otherwise. The two
    // writers report success differently, so each result is first brought to a plain bool.
    if (framerules::CaptureAsPcx(path))
        written = writer.WritePcx(path, picture, 0, 0, width, height) == kPcxWritten;
    else
        written = writer.SaveAsBmp(path, picture, 0, 0, width, height) != FALSE;
    if (!written)
        tell("The picture could not be written to\n\n" + wxString::FromUTF8(path), MB_OK | MB_ICONEXCLAMATION);
    Refresh();
}

// --- before the board is programmed ----------------------------------------------------

namespace {

std::string upper(std::string text)
{
    // The parameter is an unsigned char because std::toupper is undefined for negative values, and
    // the bytes of a UTF-8 name may be negative as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Whether the path can be written: opened for writing without truncation
// (a trace that is there keeps its bytes), and removed again when it was
// not there before. Asks Retry or Cancel on failure when asking is on.
bool checkWritable(const std::string& path, bool ask)
{
    for (;;) {
        struct stat st{};
        // Looked up before the open, because O_CREAT would make the file and hide whether it had
        // been there.
        const bool existed = ::stat(path.c_str(), &st) == 0;
        // O_TRUNC is left out on purpose of the test: an existing trace must survive it unchanged.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            // Only a file created by this very test is removed, so a failed or cancelled run later
            // leaves no empty file behind.
            if (!existed)
                ::unlink(path.c_str());
            return true;
        }
        // Saved at once, since later library calls may overwrite errno before the message is
        // built.
        const int error = errno;
        if (!ask)
            return false;
        const std::string text = std::string(std::strerror(error)) + "\n\n" + path;
        // Retry runs the whole test again, including the look whether the file exists, as the user
        // may have changed that meanwhile. Any other answer gives up.
        if (platform::ShowMessageBox(text.c_str(), nullptr, MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
            return false;
    }
}

} // namespace

// Clears the way for a new sample file: the trace on the target path is closed, unsaved traces are
// offered for saving and closed, and then the path is tried for writing. Saved traces with other
// names stay open. FALSE comes back when a trace is still being saved, when the question gets no
// clear answer, or when the path cannot be written.
BOOL CMainFrame::CloseSampleFileBeforeProgramming(const CString& path)
{
    const std::string target = framerules::WithSampleExtension(path.str());
    // Automation must not wait for a user. It skips the save question and reports an unwritable
    // path without offering a retry.
    const bool automation = m_pApp && m_pApp->IsAutomationMode();
    wxDocManager* docs = GetDocumentManager();
    // A copy of the list, because the loop closes documents and so changes the manager's own list.
    // Without a manager it is empty, which also means that docs is never followed while null.
    const wxDocVector open = docs ? docs->GetDocumentsVector() : wxDocVector();
    for (wxDocument* doc : open) {
        auto* trace = dynamic_cast<CTransfersDoc*>(doc);
        if (!trace)
            continue;
        const std::string own(doc->GetFilename().utf8_str());
        // Compared without regard to case, so a trace opened as run1 also matches a target written
        // RUN1 with the same extension.
        if (upper(own) == upper(target)) {
            // A trace whose file is being saved stays open, and its file
            // is not written anew meanwhile.
            if (!docclose::CloseUnlessSaving(*docs, doc))
                return FALSE;
            Refresh();
            continue;
        }
        if (trace->IsTraceSaved())
            continue;
        // The preset answer is what automation gets: unsaved traces are closed without being
        // saved.
        int answer = IDNO;
        if (!automation) {
            CString question;
            question.Format("< %s > sample file will be closed due to programming Ostrelva hardware.\n"
                            "Do you want to save it?",
                            own.c_str());
            answer = platform::ShowMessageBox(question.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION);
        }
        if (answer == IDYES)
            doc->OnSaveDocument(doc->GetFilename());
        else if (answer != IDNO)
            return FALSE;
        if (!docclose::CloseUnlessSaving(*docs, doc))
            return FALSE;
        Refresh();
    }
    // Without a path only the open traces are closed: there is no file to
    // try for writing.
    if (path.IsEmpty())
        return TRUE;
    // The last step, so that the file is tried only after the trace that used it has been closed.
    return checkWritable(target, !automation) ? TRUE : FALSE;
}

// --- the exerciser's keep-alive bar -------------------------------------------------------

bool CMainFrame::IsKeepAliveBarShown() const
{
    // The manager's GetPane is not const, though nothing is changed here. A missing bar counts as
    // not shown.
    return m_keepAliveBar && const_cast<wxAuiManager&>(m_mgr).GetPane(m_keepAliveBar).IsShown();
}

void CMainFrame::ShowKeepAliveToolBar(BOOL show)
{
    // In simulation nothing sends keep-alives, so the bar is neither made nor removed.
    if (!m_pApp || m_pApp->GetAnalyzerHardware().IsSimulationMode())
        return;
    // The request to hide is handled before the user's setting is looked at, so the bar goes away
    // even when the setting is off. Under automation every call ends here.
    if (!show || m_pApp->IsAutomationMode()) {
        if (m_keepAliveBar) {
            destroyFloatingBar(m_mgr, this, m_keepAliveBar);
            m_keepAliveBar = nullptr;
        }
        return;
    }
    if (!m_pApp->GetSettings().m_bShowKeepAliveToolbar)
        return;
    // At most one bar exists at a time. A second request only makes the existing one visible
    // again.
    if (m_keepAliveBar) {
        // A bar the user closed comes back.
        if (!IsKeepAliveBarShown()) {
            m_mgr.GetPane(m_keepAliveBar).Show();
            m_mgr.Update();
        }
        return;
    }
    wxBitmap image(21, 18);
    {
        wxMemoryDC dc(image);
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.Clear();
        dc.SetPen(wxPen(wxColour(0x60, 0x00, 0x00)));
        dc.SetBrush(wxBrush(wxColour(0xD0, 0x20, 0x20)));
        dc.DrawRectangle(4, 2, 14, 14);
    }
    // The result may be null, which the other methods read as no bar, so the next request simply
    // tries again.
    m_keepAliveBar = MakeFloatingBar(kKeepAliveBarTitle, shellcmd::ID_STOP_KEEP_ALIVE, "Stop Sending SOFs", image,
                                     "Host Exerciser is sending SOFs\\KeepAlives, Stop Sending SOFs",
                                     wxPoint(GetClientSize().x - 300, 50));
}

void CMainFrame::OnStopKeepAlive()
{
    if (!m_pApp)
        return;
    // The generation stops first and the bar follows. The click came from that bar, which is why
    // its destruction is deferred.
    m_pApp->GetAnalyzerHardware().SetKeepAliveGeneration(FALSE);
    ShowKeepAliveToolBar(FALSE);
}

// --- the analyzer speed ---------------------------------------------------------------

void CMainFrame::ChangeAnalyzerSpeed(int speed)
{
    if (!m_pApp)
        return;
    CUSBSetting& settings = m_pApp->GetSettings();
    if (speed != settings.GetAnalyzerSpeed()) {
        // A new speed requires the project documents to be closed. If CloseProjectDocuments
        // returns false, the old speed stays.
        if (m_pApp->CloseProjectDocuments())
            settings.SetAnalyzerSpeed(speed);
    }
    // Set from the stored speed and not from the argument, so after a refused change the combo box
    // jumps back to the speed still in force.
    if (m_speedCombo)
        m_speedCombo->SetSelection(SpeedSelection(settings.GetAnalyzerSpeed()));
}

void CMainFrame::CloseTimingFileBeforeProgramming(const CString& path)
{
    const std::string target = framerules::WithExtension(path.str(), ".tas");
    auto* docs = dynamic_cast<COstrelvaDocManager*>(GetDocumentManager());
    wxDocTemplate* timing = docs ? docs->GetTemplate(ostrelva::TemplateTimingAnalyzer) : nullptr;
    // Without the timing analyzer's template no document can belong to it. The return also covers
    // a null manager, so docs can be used below.
    if (!timing)
        return;
    for (wxDocument* doc : docs->GetDocumentsVector()) {
        if (doc->GetDocumentTemplate() == timing && std::string(doc->GetFilename().utf8_str()) == target) {
            // The loop runs over a copy of the list, so closing inside it is allowed. A document
            // that is being saved stays open.
            docclose::CloseUnlessSaving(*docs, doc);
            Refresh();
        }
    }
}

// --- commands ---------------------------------------------------------------------------

void CMainFrame::BindFrameTools()
{
    using namespace shellcmd;
    // The hooks come first because the control is built on them. Both must exist before any
    // handler below can run, as those use m_attach without a test.
    m_attachHooks = std::make_unique<CAttachHooks>(*this);
    m_attach = std::make_unique<framerules::CAttachControl>(*m_attachHooks);
    // Asks for the board type at each call instead of once, so every handler sees the present
    // board. Without an application object the type is 0.
    auto boardType = [this] { return m_pApp ? m_pApp->GetSettings().m_nBoardType : 0; };

    // Attach and detach.
    // Without a board only the simulated state moves: the status line says so.
    auto tellSimulated = [this] {
        // Runs after Attach or Detach, so IsDetached already gives the new state. With a board the
        // text is left to others.
        if (m_pApp && m_pApp->GetAnalyzerHardware().IsSimulationMode())
            SetStatusText(platform::wx::ToWx(framerules::SimulatedAttachText(m_attach->IsDetached())));
    };
    OnCommandRange(ID_ATTACH_DEVICE, [this, boardType, tellSimulated] {
        m_attach->Attach(boardType());
        tellSimulated();
    });
    OnCommandRange(ID_DETACH_DEVICE, [this, boardType, tellSimulated] {
        m_attach->Detach(boardType());
        tellSimulated();
    });
    OnCommandRange(ID_DETACH_AND_ATTACH, [this, boardType] { m_attach->DetachAndAttach(boardType()); });
    OnCommandRange(ID_FORCE_ATTACH, [this, boardType] { m_attach->ForceAttach(boardType()); });
    // The owner has to be set before the Bind below, because SetOwner gives the timer the id that
    // GetId then returns.
    m_countdownTimer.SetOwner(this);
    Bind(wxEVT_TIMER, [this, boardType](wxTimerEvent&) { m_attach->Tick(boardType()); },
         m_countdownTimer.GetId());
    Bind(wxEVT_UPDATE_UI,
         [this, boardType](wxUpdateUIEvent& e) {
             e.Enable(m_attach->AttachEnabled(boardType()));
             e.Check(m_attach->AttachChecked());
         },
         WxId(ID_ATTACH_DEVICE));
    Bind(wxEVT_UPDATE_UI,
         [this, boardType](wxUpdateUIEvent& e) {
             // Worked out at each update, so Detach follows the start and end of hardware
             // programming without any notice being sent.
             const bool programming = m_pApp && m_pApp->GetSettings().IsHardwareProgramming();
             e.Enable(m_attach->DetachEnabled(boardType(), programming));
             e.Check(m_attach->DetachChecked());
         },
         WxId(ID_DETACH_DEVICE));
    Bind(wxEVT_UPDATE_UI,
         [this, boardType](wxUpdateUIEvent& e) {
             e.Enable(m_attach->DetachAndAttachEnabled(boardType()));
             e.Check(m_attach->DetachAndAttachChecked());
         },
         WxId(ID_DETACH_AND_ATTACH));
    OnCommandRange(ID_SELF_TEST, [this] { OnSelfTest(); });
    // A new, empty device scan in the device view.
    OnCommandRange(ID_VIEW_SCAN_DESCRIPTORS, [this] {
        // The empty path and wxDOC_NEW ask for a new document instead of a file to open.
        if (auto* docs = dynamic_cast<COstrelvaDocManager*>(GetDocumentManager()))
            docs->OpenWithTemplate(ostrelva::TemplateDeviceView, wxString(), wxDOC_NEW);
    });
    // Both commands are greyed while the application counts any work as busy, and come back when
    // the count is 0.
    for (int command : {ID_SELF_TEST, ID_VIEW_SCAN_DESCRIPTORS})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!m_pApp || m_pApp->GetBusyCount() == 0); },
             WxId(command));

    // The device menu of the status bar.
    for (int command : {ID_DEVICE_ACTIVATE_EMULATION, ID_DEVICE_ACTIVATE_OTG})
        OnCommandRange(command, [this, command] { OnDeviceActivate(command); });
    if (m_deviceMenu) {
        // The Activate items carry check marks.
        for (int command : {ID_DEVICE_ACTIVATE_EMULATION, ID_DEVICE_ACTIVATE_OTG}) {
            if (wxMenuItem* item = m_deviceMenu->FindItem(WxId(command))) {
                // Position, state and label are read first, because Destroy deletes the item.
                // Inserting at the old index keeps the menu's order. UpdateDeviceMenu can set
                // marks only after this exchange.
                const size_t position = size_t(m_deviceMenu->GetMenuItems().IndexOf(item));
                const bool enabled = item->IsEnabled();
                const wxString text = item->GetItemLabel();
                m_deviceMenu->Destroy(item);
                m_deviceMenu->InsertCheckItem(position, WxId(command), text)->Enable(enabled);
            }
        }
    }

    // View > Toolbars.
    for (const SBarToggle& t : kBarToggles) {
        // The handlers keep their own copy of the row, so they do not depend on the loop's
        // reference.
        const SBarToggle toggle = t;
        OnCommandRange(toggle.command, [this, toggle] { ToggleBar(toggle.bar); });
        Bind(wxEVT_UPDATE_UI,
             [this, toggle](wxUpdateUIEvent& e) {
                 if (toggle.viewerBar)
                     e.Enable(m_bReportMenu != FALSE);
                 else if (toggle.bar == InrushBar) {
                     // The inrush bar can be switched only while a curve document is open. The
                     // documents are searched at each update, so closing the last curve greys the
                     // item by itself. The remaining bars without viewerBar are not enabled or
                     // disabled here.
                     auto* docs = dynamic_cast<COstrelvaDocManager*>(GetDocumentManager());
                     wxDocTemplate* curves = docs ? docs->GetTemplate(ostrelva::TemplateCurve) : nullptr;
                     bool open = false;
                     for (wxDocument* doc : docs ? docs->GetDocumentsVector() : wxDocVector())
                         open = open || (curves && doc->GetDocumentTemplate() == curves);
                     e.Enable(open);
                 }
                 // The mark follows the pane itself, so it is right even when a bar was hidden by
                 // full screen or closed by the user.
                 e.Check(IsBarShown(toggle.bar));
             },
             WxId(toggle.command));
    }
    // The buttons of these bars stay greyed unless the active view takes
    // them: the active payload report's view enables the Data Report bar's,
    // the active curve view the Inrush Current bar's and the active droop
    // viewer the VBus Droop Measurement bar's before the frame is asked.
    for (EBar bar : {InrushBar, VBusDroopBar, DataReportBar})
        for (const SToolButton& button : ToolBar(bar).buttons)
            if (button.kind == EButton::Normal || button.kind == EButton::Check)
                Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, WxId(button.command));
    OnCommandRange(ID_SORT_TOOLBARS, [this] { ArrangeToolBars(); });
    // Once the frame shows, and after each maximize and restore, the bars
    // go back to their order.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        // Lets the toolkit's own handling of the event go on. The arranging is queued, so it runs
        // after the frame has finished showing.
        e.Skip();
        if (e.IsShown())
            CallAfter([this] { ArrangeToolBars(); });
    });
    // The toolkit tells a maximize and a restore (from maximized or from
    // an icon) by the window's state: once the toolkit has laid the window
    // out, the bars go back in their order and the hardware panel to the
    // frame's corner. An iconified frame takes the panel with it.
    auto onWindowState = +[](GtkWidget*, GdkEventWindowState* event, gpointer frame) -> gboolean {
        // The plus sign before the lambda turns it into a plain function pointer, which a GTK
        // signal needs. It cannot capture, so the frame travels as the user data.
        auto* self = static_cast<CMainFrame*>(frame);
        const bool iconifyChanged = event->changed_mask & GDK_WINDOW_STATE_ICONIFIED;
        const bool iconified = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
        if (iconifyChanged && iconified)
            self->HideHardwarePanelWithFrame();
        // True for a maximize, for the return from it and for the return from an icon, but not for
        // iconifying itself. For example, a change of the iconified bit with the new state clear
        // passes the second test.
        if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) || (iconifyChanged && !iconified))
            self->CallAfter([self] {
                self->ArrangeToolBars();
                self->PlaceHardwarePanelAfterRestore();
            });
        // FALSE lets the other handlers of the signal, wxWidgets' own among them, see the event.
        return FALSE;
    };
    g_signal_connect(GetHandle(), "window-state-event", G_CALLBACK(onWindowState), this);

    // Full screen, from the trace view's bar, and back.
    OnCommandRange(ID_FULL_SCREEN, [this] { ToggleFullScreen(); });
    OnCommandRange(ID_RESTORE_VIEW, [this] {
        // The command means restore only. Without the test, a repeated click would enter full
        // screen again.
        if (m_bFullScreen)
            ToggleFullScreen();
    });
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
    // The key hook sees a key only through the window that has the focus;
    // one that full screen hides (the status bar's Device button after its
    // menu was used) takes it along. Escape is therefore taken before any
    // window of the frame sees it.
    escapekey::WatchEscape(this, [this] {
        // The same order as in OnCharHook, so Escape acts alike on both ways. True is returned
        // only when the key was used, and false lets it go on to the windows.
        if (m_bFullScreen) {
            ToggleFullScreen();
            return true;
        }
        if (m_bCaptureMode) {
            EndCapture(false);
            return true;
        }
        return false;
    });

    // The View menu's switches.
    for (const framerules::SMessageSwitch& sw : framerules::MessageSwitches()) {
        // The handlers hold a pointer into the table of MessageSwitches, so the table must stay in
        // place as long as the frame can receive events.
        const framerules::SMessageSwitch* row = &sw;
        OnCommandRange(sw.command, [this, row] { ToggleMessageSwitch(*row); });
        Bind(wxEVT_UPDATE_UI, [this, row](wxUpdateUIEvent& e) { e.Check(IsMessageSwitchChecked(*row)); },
             WxId(sw.command));
    }
    OnCommandRange(ID_SHOW_HARDWARE_PANEL, [this] {
        if (m_pApp) {
            // Only the flag in the settings changes here, nonzero to 0 and 0 to 1. The check mark
            // below reads the same flag.
            DWORD& flag = m_pApp->GetSettings().m_dwRunWord2;
            flag = flag ? 0 : 1;
        }
    });
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) { e.Check(m_pApp && m_pApp->GetSettings().m_dwRunWord2 != 0); },
         WxId(ID_SHOW_HARDWARE_PANEL));
    // The active trace's link to a timing capture.
    auto activeTrace = [this]() -> CTransfersDoc* {
        // A missing manager, no current document or a document of another kind all end as null,
        // which the two handlers below test for.
        return dynamic_cast<CTransfersDoc*>(GetDocumentManager() ? GetDocumentManager()->GetCurrentDocument()
                                                                 : nullptr);
    };
    OnCommandRange(ID_SHOW_TA_LINK_MESSAGE, [activeTrace] {
        if (CTransfersDoc* trace = activeTrace())
            trace->SetShowTALinkMessage(!trace->GetShowTALinkMessage());
    });
    Bind(wxEVT_UPDATE_UI,
         [activeTrace](wxUpdateUIEvent& e) {
             CTransfersDoc* trace = activeTrace();
             // Without a link the item is both greyed and unmarked, even if the trace's own flag
             // is set.
             e.Enable(trace && trace->HasTALink());
             e.Check(trace && trace->HasTALink() && trace->GetShowTALinkMessage());
         },
         WxId(ID_SHOW_TA_LINK_MESSAGE));

    // Tools.
    for (int command : {ID_CALCULATOR, ID_PAINT_BRUSH, ID_NOTE_PAD})
        OnCommandRange(command, [this, command] { StartToolProgram(command); });
    OnCommandRange(ID_CAPTURE_SCREEN, [this] { StartCaptureScreen(); });
    // The four events share one handler, which passes them on outside capture mode. Bound once
    // here, they need no binding and unbinding around each capture.
    Bind(wxEVT_LEFT_DOWN, &CMainFrame::OnCaptureMouse, this);
    Bind(wxEVT_LEFT_UP, &CMainFrame::OnCaptureMouse, this);
    Bind(wxEVT_MOTION, &CMainFrame::OnCaptureMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CMainFrame::OnCaptureMouse, this);
    // wxWidgets demands a handler for this from any window that captures the mouse. The picture is
    // given up, since the drag cannot be finished.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (m_bCaptureMode)
            EndCapture(false);
    });

    // The exerciser's keep-alive bar, and whether it shows.
    OnCommandRange(ID_STOP_KEEP_ALIVE, [this] { OnStopKeepAlive(); });
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             // Without a board the button is left as it is.
             if (m_pApp && !m_pApp->GetAnalyzerHardware().IsSimulationMode())
                 e.Enable(m_pApp->GetSettings().m_dwBoardStateWord != 0);
         },
         WxId(ID_STOP_KEEP_ALIVE));
    // No bar yet means show. With a bar it is the opposite of what is seen: a closed one comes
    // back, and a visible one is destroyed.
    OnCommandRange(ID_BAR_KEEP_ALIVE, [this] { ShowKeepAliveToolBar(m_keepAliveBar ? !IsKeepAliveBarShown() : TRUE); });
    OnCommandRange(ID_SHOW_KEEP_ALIVE_BAR, [this] {
        if (!m_pApp)
            return;
        CUSBSetting& settings = m_pApp->GetSettings();
        settings.m_bShowKeepAliveToolbar = !settings.m_bShowKeepAliveToolbar;
        // The setting flips in any case, but the bar appears only if m_dwBoardStateWord is nonzero
        // too. With the word at 0, switching the setting on still removes any bar.
        ShowKeepAliveToolBar(settings.m_dwBoardStateWord && settings.m_bShowKeepAliveToolbar);
    });
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) { e.Check(m_pApp && m_pApp->GetSettings().m_bShowKeepAliveToolbar); },
         WxId(ID_SHOW_KEEP_ALIVE_BAR));
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(IsKeepAliveBarShown()); }, WxId(ID_BAR_KEEP_ALIVE));
    // The analyzer hardware stops the generation when it programs the
    // board: the bar goes then too.
    if (m_pApp)
        m_pApp->GetAnalyzerHost().SetKeepAliveToolbarHider([this] {
            // The hider may be called from a worker thread, and windows may be touched only on the
            // main one. CallAfter queues the work there.
            if (wxIsMainThread())
                ShowKeepAliveToolBar(FALSE);
            else
                CallAfter([this] { ShowKeepAliveToolBar(FALSE); });
        });

    // Configuration: the project modes and the analyzer speed, each with
    // its radio mark.
    const std::pair<int, int> modeMarks[] = {
        {ID_ADVANCE_MODE, modes::Advanced}, {ID_EASY_MODE, modes::Easy}, {ID_CUSTOM_MODE, modes::Custom}};
    for (const auto& [command, mode] : modeMarks) {
        // A plain copy for the lambda, because capturing a structured binding is not allowed
        // before C++20.
        const int wanted = mode;
        Bind(wxEVT_UPDATE_UI, [this, wanted](wxUpdateUIEvent& e) { e.Check(m_modes->GetMode() == wanted); },
             WxId(command));
    }
    for (const auto& [command, speed] : {std::pair{ID_FULL_LOW_SPEED, 1}, std::pair{ID_HIGH_SPEED, 0}}) {
        const int wanted = speed;
        OnCommandRange(command, [this, wanted] { ChangeAnalyzerSpeed(wanted); });
        Bind(wxEVT_UPDATE_UI,
             [this, wanted](wxUpdateUIEvent& e) {
                 const int current = m_pApp ? m_pApp->GetSettings().GetAnalyzerSpeed() : 1;
                 // High speed is exactly 0, and every other value marks the full and low speed
                 // item. A speed of 2 would therefore mark that item and not leave both blank.
                 // Without an application object 1 is assumed.
                 e.Check(wanted == 0 ? current == 0 : current != 0);
             },
             WxId(command));
    }

    // Display-setting files: the program's display, filter, timing,
    // exerciser-class, mnemonics, endpoint and assignment settings.
    OnCommandRange(ID_LOAD_DISPLAY_SETTING, [this] {
        if (!m_pApp)
            return;
        // The warning appears only when a trace is open, and it comes before the file dialog so
        // that nobody picks a file in vain.
        if (CountTraces() > 0 &&
            platform::ShowMessageBox("Loading saved display setting file will close all opened display windows.",
                                     "Notify", MB_OKCANCEL) != IDOK)
            return;
        CMorvenalFileDialog dialog(TRUE, ".cfg", nullptr, OFN_HIDEREADONLY, kDisplaySettingFilter, this);
        if (dialog.DoModal() != IDOK || dialog.GetPathName().IsEmpty())
            return;
        const std::string path = dialog.GetPathName().str();
        // The traces save what the user wants kept, then close.
        wxDocManager* docs = GetDocumentManager();
        // Both loops below use this one copy, which stays valid while documents leave the manager.
        // It is empty without a manager, so docs is not followed while null.
        const wxDocVector open = docs ? docs->GetDocumentsVector() : wxDocVector();
        // All traces are asked before the first is closed. If the user cancels at the third of
        // three, the first two are still open and no setting has changed.
        for (wxDocument* doc : open)
            if (dynamic_cast<CTransfersDoc*>(doc) && !doc->OnSaveModified())
                return;
        for (wxDocument* doc : open)
            if (dynamic_cast<CTransfersDoc*>(doc))
                docclose::CloseUnlessSaving(*docs, doc);
        if (!m_pApp->GetSettings().LoadDisplaySettings(path.c_str()))
            tell("The display settings could not be read from\n\n" + wxString::FromUTF8(path) +
                     "\n\nThe settings are as they were.",
                 MB_OK | MB_ICONEXCLAMATION);
        ApplyDisplaySettings(nullptr);
    });
    OnCommandRange(ID_SAVE_DISPLAY_SETTING_AS, [this] {
        if (!m_pApp)
            return;
        CMorvenalFileDialog dialog(FALSE, ".cfg", "OstrelvaConfig", OFN_HIDEREADONLY, kDisplaySettingFilter, this);
        if (dialog.DoModal() != IDOK || dialog.GetPathName().IsEmpty())
            return;
        CUSBSetting& settings = m_pApp->GetSettings();
        // The active trace's view of its traffic goes with the file.
        wxDocument* active = GetDocumentManager() ? GetDocumentManager()->GetCurrentDocument() : nullptr;
        // Writes the active trace's choices into the program's own settings, not into a temporary
        // copy, so they remain in force after the save. With no active trace, the settings are
        // saved as they stand.
        if (auto* trace = dynamic_cast<CTransfersDoc*>(active)) {
            settings.GetDisplaySettings().m_bShowNonControlTransfers = trace->GetShowNonControlTransfers();
            settings.GetEndpointConfig().CopyFrom(trace->GetEndpointConfig());
            // The settings outlive the trace, so their copy of the endpoint configuration is left
            // without an inventory.
            settings.GetEndpointConfig().SetInventory(nullptr);
            settings.GetDecoderAssignments().CopyFrom(trace->GetDecoderAssignments());
        }
        const std::string path = dialog.GetPathName().str();
        if (!settings.SaveDisplaySettingsAs(path.c_str()))
            tell("The display settings could not be saved to\n\n" + wxString::FromUTF8(path),
                 MB_OK | MB_ICONEXCLAMATION);
    });
}
