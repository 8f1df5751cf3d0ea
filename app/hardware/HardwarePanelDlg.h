// CHardwarePanelDlg: the "HardWare Panel" service window. Its buttons (and
// the same commands in its context menu) open a dialog for each chip of the
// analyzer hardware object, the RAM editor on each memory image, the serial
// EEPROM, register and General Settings dialogs, reload the FPGA
// bitstreams and show a page of sampled records. Modeless; a new request
// for a chip dialog replaces the open one, and closing the panel closes
// them all.
#pragma once

#include "platform/Types.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <functional>

class CAnalyzerHardware;
class CHwRam;
class CRamEditorDlg;
class IHardwarePanelHost;
class wxMenu;

class CHardwarePanelDlg : public wxDialog
{
public:
    enum
    {
        IDD = 150,
        IDR_MENU = 118,
        IDC_PORT1_ANALYZER = 1121,
        IDC_PORT2_ANALYZER = 1003,
        IDC_PERFORMANCE_ANALYZER = 1002,
        IDC_TIMING_ANALYZER = 2510,
        IDC_INRUSH_CURRENT = 2511,
        IDC_SERIAL_EEPROM = 1004,
        IDC_REGISTER = 2614,
        IDC_GENERAL_SETTINGS = 1001,
        IDC_FPGA_LOAD = 1110,
        IDC_PORT1_PACKETS = 1103,
        IDC_SEQUENCER_STATE = 1104,
        IDC_SEQUENCER_EVENT = 1112,
        IDC_EXERCISER = 1117,
        IDC_INRUSH_RAM = 1255,
        IDC_TIMING_RAM = 1267,
        IDC_PA_EVENT = 1268,
        IDC_PA_PACKET = 1118,
        IDC_PA_TRANSACTION = 2696,
        IDC_PORT2_PACKETS = 1105,
        IDC_PORT2_SEQUENCER = 1113,
        IDC_SAMPLING = 1114,
        IDC_PROTOCOL_ERROR = 1254,
        IDC_CHIP4 = 1115,
        IDC_PHY_CHIP = 1116
    };
    static constexpr const char* kCaption = "HardWare Panel";

    // Modeless: shown at once.
    CHardwarePanelDlg(wxWindow* parent, CAnalyzerHardware& hw, IHardwarePanelHost* host);
    ~CHardwarePanelDlg() override;

    // Runs a button's (or the context menu's) command.
    void RunCommand(int id);
    // The context menu with its "Chips" and "RAMs" sub-menus.
    static wxMenu* BuildContextMenu();
    // Where a window of `size` opened from a panel at `panel` goes: beside
    // the panel (right, else left) where that side has room, else as near
    // the panel's right as the work area allows; always inside `area`
    // (overlapping the panel if need be), its top level with the panel's.
    static wxPoint PlaceBeside(const wxRect& panel, const wxSize& size, const wxRect& area);

    // The chip dialog of a kind open now (null when none is).
    wxDialog* OpenChipDialog(int buttonId) const;
    // The panel's own RAM editor of the sampled data (null until
    // "Sampling" showed one).
    CRamEditorDlg* SamplingEditor() const { return m_samplingEditor.get(); }
    // Every message (FPGA Load's time, the RAM editors' and register
    // dialog's) goes here when set, else into a message box.
    void SetMessageSink(std::function<void(const wxString&)> sink) { m_message = std::move(sink); }
    // Runs a modal dialog the panel opens (General Settings, the port-2
    // RAM editors); ShowModal when not set.
    void SetModalRunner(std::function<void(wxDialog&)> runner) { m_modal = std::move(runner); }

private:
    void openChip(int id);
    void placeBeside(wxWindow* window) const;
    void openRam(CHwRam& image);
    void openModalRam(CHwRam& image, const char* title);
    void fpgaLoad();
    void sampling();
    void message(const wxString& text);
    void closeAll();

    CAnalyzerHardware& m_hw;
    IHardwarePanelHost* m_pHost;
    wxWeakRef<wxDialog> m_port1, m_chip2, m_port2, m_timing, m_inrush, m_eeprom, m_register;
    wxWeakRef<CRamEditorDlg> m_samplingEditor;
    std::function<void(const wxString&)> m_message;
    std::function<void(wxDialog&)> m_modal;
};
