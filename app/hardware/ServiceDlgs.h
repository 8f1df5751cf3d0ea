// The register dialog and the General Settings dialog of the hardware
// panel. The register dialog sends a hexadecimal text file to consecutive
// board registers ("&Write"), reads a block of a board memory into a text
// file and a listing ("&Read") and loads the self-test bitstream; the
// General Settings dialog shows and edits the run-control word bit by bit
// and writes it ("&Program") or reads it back ("&Dump").
#pragma once

#include "platform/Types.h"

#include <wx/dialog.h>

#include <functional>
#include <string>

class CAnalyzerHardware;
class CNumericEdit;
class IHardwarePanelHost;
class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

class CRegisterDlg : public wxDialog
{
public:
    enum
    {
        IDD = 559,
        IDC_MEM_SEL = 1000,
        IDC_ADDR = 1010,
        IDC_LENGTH = 1005,
        IDC_OUT_FILE = 1009,
        IDC_IN_FILE = 2613,
        IDC_BROWSE_OUT = 3235,
        IDC_BROWSE_IN = 3237,
        IDC_LISTING = 3236,
        IDC_WRITE = 1001,
        IDC_READ = 1002,
        IDC_SELF_TEST = 3238
    };
    static constexpr const char* kCaption = "Register";

    // Modeless: shown at once. host gives the folders and board facts (null:
    // the current folder and board type 0).
    CRegisterDlg(wxWindow* parent, CAnalyzerHardware& hw, IHardwarePanelHost* host);

    void SetMessageSink(std::function<void(const wxString&)> sink) { m_message = std::move(sink); }
    void OnWrite();
    void OnRead();
    void OnLoadSelfTest();

private:
    void message(const wxString& text);
    void browse(bool outFile);

    CAnalyzerHardware& m_hw;
    IHardwarePanelHost* m_pHost;
    CNumericEdit* m_memSel = nullptr;
    CNumericEdit* m_addr = nullptr;
    CNumericEdit* m_length = nullptr;
    wxTextCtrl* m_outFile = nullptr;
    wxTextCtrl* m_inFile = nullptr;
    wxTextCtrl* m_listing = nullptr;
    std::function<void(const wxString&)> m_message;
};

class CGeneralSettingsDlg : public wxDialog
{
public:
    enum
    {
        IDD = 437,
        IDC_WORD = 1000,
        IDC_SECOND_ANALYZER = 2447,
        IDC_HOST = 2473,
        IDC_DEVICE = 2474,
        IDC_CAPTURE = 2449,
        IDC_PERFORMANCE = 2452,
        IDC_LOW_SPEED = 2456,
        IDC_FULL_SPEED = 2457,
        IDC_EXTERNAL_CLOCK = 2458,
        IDC_PROGRAM = 1105,
        IDC_DUMP = 1106
    };
    static constexpr const char* kCaption = "General Settings";

    // Modal: the caller runs ShowModal.
    CGeneralSettingsDlg(wxWindow* parent, CAnalyzerHardware& hw);
    // The controls shown again from the word.
    void ShowWord();

private:
    void setBit(DWORD bit, bool on);

    CAnalyzerHardware& m_hw;
    wxTextCtrl* m_word = nullptr;
    wxCheckBox* m_second = nullptr;
    wxCheckBox* m_external = nullptr;
    wxRadioButton* m_radios[6] = {};
};
