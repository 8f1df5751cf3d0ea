#include "app/hardware/HardwarePanelDlg.h"

#include "app/controls/EscapeKey.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/ChipDlgs.h"
#include "app/hardware/HardwarePanelHost.h"
#include "app/hardware/RamEditorDlg.h"
#include "app/hardware/SerialEepromDlg.h"
#include "app/hardware/ServiceDlgs.h"
#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stopwatch.h>

#include <algorithm>

namespace {

struct SButton
{
    int id;
    const char* caption;
};

const SButton kChips[] = {
    {CHardwarePanelDlg::IDC_PORT1_ANALYZER, "Port1 Analyzer"},
    {CHardwarePanelDlg::IDC_PORT2_ANALYZER, "Port2 Analyzer"},
    {CHardwarePanelDlg::IDC_PERFORMANCE_ANALYZER, "Performance Analyzer"},
    {CHardwarePanelDlg::IDC_TIMING_ANALYZER, "Timing Analyzer"},
    {CHardwarePanelDlg::IDC_INRUSH_CURRENT, "Inrush Current"},
    {CHardwarePanelDlg::IDC_SERIAL_EEPROM, "Serial EEPROM"},
    {CHardwarePanelDlg::IDC_REGISTER, "Register"},
    {CHardwarePanelDlg::IDC_GENERAL_SETTINGS, "General Settings"},
    {CHardwarePanelDlg::IDC_FPGA_LOAD, "FPGA Load"},
    {CHardwarePanelDlg::IDC_PROTOCOL_ERROR, "Protocol Error"},
    {CHardwarePanelDlg::IDC_CHIP4, "Chip4"},
    {CHardwarePanelDlg::IDC_PHY_CHIP, "PHY Chip"},
};

const SButton kRams[] = {
    {CHardwarePanelDlg::IDC_PORT1_PACKETS, "Port1 Packets"},
    {CHardwarePanelDlg::IDC_SEQUENCER_STATE, "Sequencer State"},
    {CHardwarePanelDlg::IDC_SEQUENCER_EVENT, "Sequencer Event"},
    {CHardwarePanelDlg::IDC_EXERCISER, "Exerciser"},
    {CHardwarePanelDlg::IDC_INRUSH_RAM, "Inrush Current"},
    {CHardwarePanelDlg::IDC_TIMING_RAM, "Timing Analyzer"},
    {CHardwarePanelDlg::IDC_PA_EVENT, "PA Event"},
    {CHardwarePanelDlg::IDC_PA_PACKET, "PA Packet"},
    {CHardwarePanelDlg::IDC_PA_TRANSACTION, "PA Transaction"},
    {CHardwarePanelDlg::IDC_PORT2_PACKETS, "Port2 Packets"},
    {CHardwarePanelDlg::IDC_PORT2_SEQUENCER, "Port2 Sequencer"},
    {CHardwarePanelDlg::IDC_SAMPLING, "Sampling"},
};

} // namespace

CHardwarePanelDlg::CHardwarePanelDlg(wxWindow* parent, CAnalyzerHardware& hw, IHardwarePanelHost* host)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), m_hw(hw),
      m_pHost(host)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto column = [this, top](const char* caption, const SButton* buttons, size_t n) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, caption);
        for (size_t i = 0; i < n; ++i) {
            auto* button = new wxButton(box->GetStaticBox(), buttons[i].id, buttons[i].caption);
            // The blocks the board does not have yet stay disabled.
            if (buttons[i].id == IDC_PROTOCOL_ERROR || buttons[i].id == IDC_CHIP4 || buttons[i].id == IDC_PHY_CHIP)
                button->Enable(false);
            box->Add(button, 0, wxEXPAND | wxALL, 2);
        }
        top->Add(box, 0, wxALL, 6);
    };
    column("Chips", kChips, std::size(kChips));
    column("RAMs", kRams, std::size(kRams));
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { RunCommand(e.GetId()); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { RunCommand(e.GetId()); });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
        wxPoint at = e.GetPosition();
        // A keyboard request opens the menu just inside the client area.
        at = at == wxDefaultPosition ? wxPoint(5, 5) : ScreenToClient(at);
        std::unique_ptr<wxMenu> menu(BuildContextMenu());
        PopupMenu(menu.get(), at);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        closeAll();
        Destroy();
    });
    escapekey::CloseOnEscape(this);
    Show();
}

CHardwarePanelDlg::~CHardwarePanelDlg() = default;

wxMenu* CHardwarePanelDlg::BuildContextMenu()
{
    auto* menu = new wxMenu;
    auto* chips = new wxMenu;
    chips->Append(IDC_PORT1_ANALYZER, "Port 1 Analyzer");
    chips->Append(IDC_PORT2_ANALYZER, "Port2 Analyzer");
    chips->Append(IDC_PERFORMANCE_ANALYZER, "Performance Analyzer");
    chips->Append(IDC_TIMING_ANALYZER, "Timing Analyzer");
    chips->Append(IDC_INRUSH_CURRENT, "Inrush Current");
    menu->AppendSubMenu(chips, "Chips");
    auto* rams = new wxMenu;
    rams->Append(IDC_PORT1_PACKETS, "Port1 Packets");
    rams->Append(IDC_PORT2_PACKETS, "Port2 Packets");
    rams->Append(IDC_SEQUENCER_STATE, "Port1 Sequencer State");
    rams->Append(IDC_SEQUENCER_EVENT, "Port1 Sequencer Event");
    rams->Append(IDC_PORT2_SEQUENCER, "Port2 Sequencer");
    rams->Append(IDC_INRUSH_RAM, "Inrush Current");
    rams->Append(IDC_TIMING_RAM, "Timing Analyzer");
    rams->Append(IDC_EXERCISER, "Exerciser");
    menu->AppendSubMenu(rams, "RAMs");
    menu->Append(IDC_FPGA_LOAD, "FPGA Load");
    menu->Append(IDC_GENERAL_SETTINGS, "General Settings");
    return menu;
}

wxDialog* CHardwarePanelDlg::OpenChipDialog(int buttonId) const
{
    switch (buttonId) {
    case IDC_PORT1_ANALYZER:
        return m_port1.get();
    case IDC_PORT2_ANALYZER:
        return m_port2.get();
    case IDC_PERFORMANCE_ANALYZER:
        return m_chip2.get();
    case IDC_TIMING_ANALYZER:
        return m_timing.get();
    case IDC_INRUSH_CURRENT:
        return m_inrush.get();
    case IDC_SERIAL_EEPROM:
        return m_eeprom.get();
    case IDC_REGISTER:
        return m_register.get();
    default:
        return nullptr;
    }
}

void CHardwarePanelDlg::message(const wxString& text)
{
    if (m_message)
        m_message(text);
    else
        platform::ShowMessageBox(text.utf8_str(), kCaption);
}

void CHardwarePanelDlg::RunCommand(int id)
{
    switch (id) {
    case IDC_PORT1_ANALYZER:
    case IDC_PORT2_ANALYZER:
    case IDC_PERFORMANCE_ANALYZER:
    case IDC_TIMING_ANALYZER:
    case IDC_INRUSH_CURRENT:
    case IDC_SERIAL_EEPROM:
    case IDC_REGISTER:
        openChip(id);
        return;
    case IDC_GENERAL_SETTINGS: {
        CGeneralSettingsDlg dialog(this, m_hw);
        if (m_modal)
            m_modal(dialog);
        else
            dialog.ShowModal();
        return;
    }
    case IDC_FPGA_LOAD:
        fpgaLoad();
        return;
    case IDC_PORT1_PACKETS:
        openRam(m_hw.GetPort1Packets());
        return;
    case IDC_SEQUENCER_STATE:
        openRam(m_hw.GetSequencerStates());
        return;
    case IDC_SEQUENCER_EVENT:
        openRam(m_hw.GetSequencerEvents());
        return;
    case IDC_EXERCISER:
        openRam(m_hw.GetExerciserProgram(0));
        return;
    case IDC_INRUSH_RAM:
        openRam(m_hw.GetInrush());
        return;
    case IDC_TIMING_RAM:
        openRam(m_hw.GetTimingAnalyzerRam());
        return;
    case IDC_PA_EVENT:
        openRam(m_hw.GetPerfEvent());
        return;
    case IDC_PA_PACKET:
        openRam(m_hw.GetPerfPacket());
        return;
    case IDC_PA_TRANSACTION:
        openRam(m_hw.GetPerfTransaction());
        return;
    case IDC_PORT2_PACKETS:
        openModalRam(m_hw.GetPort2Packets(), "Analyzer2 Packets RAM");
        return;
    case IDC_PORT2_SEQUENCER:
        openModalRam(m_hw.GetPort2Sequencer(), "Analyzer2 Sequencer RAM");
        return;
    case IDC_SAMPLING:
        sampling();
        return;
    default:
        // "Protocol Error", "Chip4" and "PHY Chip" have no action.
        return;
    }
}

void CHardwarePanelDlg::openChip(int id)
{
    wxWeakRef<wxDialog>* slot = nullptr;
    switch (id) {
    case IDC_PORT1_ANALYZER:
        slot = &m_port1;
        break;
    case IDC_PORT2_ANALYZER:
        slot = &m_port2;
        break;
    case IDC_PERFORMANCE_ANALYZER:
        slot = &m_chip2;
        break;
    case IDC_TIMING_ANALYZER:
        slot = &m_timing;
        break;
    case IDC_INRUSH_CURRENT:
        slot = &m_inrush;
        break;
    case IDC_SERIAL_EEPROM:
        slot = &m_eeprom;
        break;
    case IDC_REGISTER:
        slot = &m_register;
        break;
    default:
        return;
    }
    // The previous dialog of the kind goes.
    if (wxDialog* old = slot->get())
        old->Destroy();
    switch (id) {
    case IDC_PORT1_ANALYZER:
        *slot = new CPort1AnalyzerChipDlg(this, m_hw);
        break;
    case IDC_PORT2_ANALYZER:
        *slot = new CPort2AnalyzerChipDlg(this, m_hw);
        break;
    case IDC_PERFORMANCE_ANALYZER:
        *slot = new CChip2Dlg(this, m_hw);
        break;
    case IDC_TIMING_ANALYZER:
        *slot = new CTimingAnalyzerChipDlg(this, m_hw);
        break;
    case IDC_INRUSH_CURRENT:
        *slot = new CInrushCurrentChipDlg(this, m_hw);
        break;
    case IDC_SERIAL_EEPROM:
        *slot = new CSerialEepromDlg(m_hw.GetSerialEeprom(), this);
        break;
    case IDC_REGISTER: {
        auto* dialog = new CRegisterDlg(this, m_hw, m_pHost);
        if (m_message)
            dialog->SetMessageSink(m_message);
        *slot = dialog;
        break;
    }
    default:
        break;
    }
    if (wxDialog* dialog = slot->get())
        placeBeside(dialog);
}

wxPoint CHardwarePanelDlg::PlaceBeside(const wxRect& panel, const wxSize& size, const wxRect& area)
{
    // Beside the panel, so that its buttons stay in reach.
    constexpr int kGap = 8;
    const int areaEnd = area.x + area.width;
    int x = panel.GetRight() + 1 + kGap;
    if (x + size.x > areaEnd) {
        const int left = panel.x - kGap - size.x;
        // Neither side has room: the window keeps inside the work area.
        x = left >= area.x ? left : std::max(area.x, std::min(x, areaEnd - size.x));
    }
    const int y = std::max(area.y, std::min(panel.y, area.y + area.height - size.y));
    return wxPoint(x, y);
}

void CHardwarePanelDlg::placeBeside(wxWindow* window) const
{
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    window->Move(PlaceBeside(GetScreenRect(), window->GetSize(), area));
}

void CHardwarePanelDlg::openRam(CHwRam& image)
{
    CRamEditorDlg* editor = CRamEditorDlg::Create(this, image);
    placeBeside(editor);
    if (m_message)
        editor->SetMessageSink(m_message);
}

void CHardwarePanelDlg::openModalRam(CHwRam& image, const char* title)
{
    CRamEditorDlg editor(this, image, title);
    if (m_message)
        editor.SetMessageSink(m_message);
    if (m_modal)
        m_modal(editor);
    else
        editor.ShowModal();
}

void CHardwarePanelDlg::fpgaLoad()
{
    wxStopWatch clock;
    const int speed = m_pHost && m_pHost->GetRunSpeed() ? 1 : 0;
    const int mode = m_pHost ? m_pHost->GetRequiredHardwareMode() : 0;
    // Other results: the hardware interface reports its own failures.
    if (m_hw.ProgramFpga(speed, mode) != 0)
        return;
    m_hw.ClearMemoryImages();
    message(wxString::Format("%3.3f", clock.Time() / 1000.0));
}

void CHardwarePanelDlg::sampling()
{
    if (m_hw.IsSimulationMode() || !m_pHost)
        return;
    CHwRam* image = m_pHost->ReadSamplingPage();
    if (!image)
        return;
    if (CRamEditorDlg* old = m_samplingEditor.get())
        old->Destroy();
    m_samplingEditor = CRamEditorDlg::Create(this, *image);
    placeBeside(m_samplingEditor.get());
    if (m_message)
        m_samplingEditor->SetMessageSink(m_message);
}

void CHardwarePanelDlg::closeAll()
{
    for (wxWeakRef<wxDialog>* slot : {&m_chip2, &m_port1, &m_port2, &m_timing, &m_inrush, &m_eeprom, &m_register}) {
        if (wxDialog* dialog = slot->get())
            dialog->Destroy();
        *slot = nullptr;
    }
}
