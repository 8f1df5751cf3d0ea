#include "app/hardware/ServiceDlgs.h"

#include "app/controls/EscapeKey.h"
#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HardwarePanelHost.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/ServiceRules.h"
#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

// --- the register dialog --------------------------------------------------------------------

CRegisterDlg::CRegisterDlg(wxWindow* parent, CAnalyzerHardware& hw, IHardwarePanelHost* host)
    : wxDialog(parent, IDD, kCaption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_hw(hw), m_pHost(host)
{
    const std::string dataDir = host ? host->GetUserDataDir() : std::string();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* fields = new wxFlexGridSizer(4, wxSize(6, 4));
    auto numeric = [this, fields](int id, const char* label, const char* value, int digits) {
        fields->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new CNumericEdit(this, id, value, wxDefaultPosition, wxSize(80, -1));
        edit->Initialize(2, digits);
        fields->Add(edit);
        fields->Add(new wxStaticText(this, wxID_ANY, "Hex"), 0, wxALIGN_CENTER_VERTICAL);
        fields->AddSpacer(1);
        return edit;
    };
    m_memSel = numeric(IDC_MEM_SEL, "Mem Sel", "00", 2);
    m_addr = numeric(IDC_ADDR, "Addr", "00", 5);
    m_length = numeric(IDC_LENGTH, "Length:", "1", 5);
    top->Add(fields, 0, wxALL, 8);
    auto* paths = new wxFlexGridSizer(3, wxSize(6, 4));
    paths->AddGrowableCol(1);
    paths->Add(new wxStaticText(this, wxID_ANY, "Out File:"), 0, wxALIGN_CENTER_VERTICAL);
    m_outFile = new wxTextCtrl(this, IDC_OUT_FILE, service::DefaultOutFile(dataDir), wxDefaultPosition, wxSize(320, -1));
    paths->Add(m_outFile, 1, wxEXPAND);
    paths->Add(new wxButton(this, IDC_BROWSE_OUT, "....", wxDefaultPosition, wxSize(40, -1)));
    paths->Add(new wxStaticText(this, wxID_ANY, "In File:"), 0, wxALIGN_CENTER_VERTICAL);
    m_inFile = new wxTextCtrl(this, IDC_IN_FILE, service::DefaultInFile(dataDir), wxDefaultPosition, wxSize(320, -1));
    paths->Add(m_inFile, 1, wxEXPAND);
    paths->Add(new wxButton(this, IDC_BROWSE_IN, "....", wxDefaultPosition, wxSize(40, -1)));
    top->Add(paths, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    m_listing = new wxTextCtrl(this, IDC_LISTING, "", wxDefaultPosition, wxSize(520, 200),
                               wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    m_listing->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    top->Add(m_listing, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_WRITE, "&Write"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_READ, "&Read"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_SELF_TEST, "Load Self-Test FPGA"));
    top->Add(buttons, 0, wxALL, 8);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnWrite(); }, IDC_WRITE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRead(); }, IDC_READ);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoadSelfTest(); }, IDC_SELF_TEST);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { browse(true); }, IDC_BROWSE_OUT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { browse(false); }, IDC_BROWSE_IN);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    escapekey::CloseOnEscape(this);
    Show();
}

void CRegisterDlg::message(const wxString& text)
{
    if (m_message)
        m_message(text);
    else
        platform::ShowMessageBox(text.utf8_str(), kCaption);
}

void CRegisterDlg::browse(bool outFile)
{
    CMorvenalFileDialog dialog(outFile ? TRUE : FALSE, "*.txt", nullptr,
                               outFile ? OFN_HIDEREADONLY | OFN_FILEMUSTEXIST : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               "Text File (*.txt)|*.txt|", this);
    dialog.SetTitle("Select Text File");
    if (dialog.DoModal() != IDOK)
        return;
    (outFile ? m_outFile : m_inFile)->SetValue(dialog.GetPathName().c_str());
}

void CRegisterDlg::OnWrite()
{
    wxBusyCursor wait;
    const std::string error = service::WriteFileToRegisters(
        m_hw.GetInterface(), static_cast<BYTE>(service::ParseHex(m_memSel->GetValue().ToStdString())),
        service::ParseHex(m_addr->GetValue().ToStdString()), m_outFile->GetValue().ToStdString());
    if (!error.empty())
        message(error);
}

void CRegisterDlg::OnRead()
{
    wxBusyCursor wait;
    std::string listing;
    const std::string error = service::ReadMemoryToFile(
        m_hw.GetInterface(), static_cast<BYTE>(service::ParseHex(m_memSel->GetValue().ToStdString())),
        service::ParseHex(m_addr->GetValue().ToStdString()), service::ParseHex(m_length->GetValue().ToStdString()),
        m_inFile->GetValue().ToStdString(), listing);
    if (!listing.empty())
        m_listing->SetValue(listing);
    if (!error.empty())
        message(error);
}

void CRegisterDlg::OnLoadSelfTest()
{
    wxBusyCursor wait;
    const std::string folder = m_pHost ? m_pHost->GetLowLevelTestDir() : std::string();
    const int type = m_pHost ? m_pHost->GetBoardType() : 0;
    const int variant = m_pHost ? m_pHost->GetBoardVariant() : 0;
    // Failures are reported by the hardware interface.
    service::LoadSelfTestFpga(m_hw, folder + service::SelfTestBitstream(type, variant));
}

// --- the General Settings dialog ---------------------------------------------------------------

CGeneralSettingsDlg::CGeneralSettingsDlg(wxWindow* parent, CAnalyzerHardware& hw)
    : wxDialog(parent, IDD, kCaption), m_hw(hw)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* word = new wxBoxSizer(wxHORIZONTAL);
    word->Add(new wxStaticText(this, wxID_ANY, "Global Settings Register"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_word = new wxTextCtrl(this, IDC_WORD, "", wxDefaultPosition, wxSize(240, -1), wxTE_READONLY);
    word->Add(m_word, 1);
    top->Add(word, 0, wxEXPAND | wxALL, 8);
    m_second = new wxCheckBox(this, IDC_SECOND_ANALYZER, "Second Analyzer");
    top->Add(m_second, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto group = [this, top](const char* caption, int first, const char* a, int second, const char* b, int slot) {
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, caption);
        m_radios[slot] = new wxRadioButton(box->GetStaticBox(), first, a, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_radios[slot + 1] = new wxRadioButton(box->GetStaticBox(), second, b);
        box->Add(m_radios[slot], 0, wxRIGHT, 12);
        box->Add(m_radios[slot + 1]);
        top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    };
    group("Host/Device", IDC_HOST, "Host", IDC_DEVICE, "Device", 0);
    group("Analyzer Mode", IDC_CAPTURE, "Capture", IDC_PERFORMANCE, "Performance", 2);
    group("Device Exerciser Speed", IDC_LOW_SPEED, "Low Speed", IDC_FULL_SPEED, "Full Speed", 4);
    m_external = new wxCheckBox(this, IDC_EXTERNAL_CLOCK, "External Clock");
    top->Add(m_external, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_PROGRAM, "&Program"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, IDC_DUMP, "&Dump"), 0, wxRIGHT, 18);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxALL, 8);
    SetSizerAndFit(top);

    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { setBit(service::kSecondAnalyzerBit, e.IsChecked()); },
         IDC_SECOND_ANALYZER);
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { setBit(service::kExternalClockBit, e.IsChecked()); },
         IDC_EXTERNAL_CLOCK);
    const struct
    {
        int id;
        DWORD bit;
        bool on;
    } radios[] = {
        {IDC_HOST, service::kDeviceBit, false},          {IDC_DEVICE, service::kDeviceBit, true},
        {IDC_CAPTURE, service::kPerformanceBit, false},  {IDC_PERFORMANCE, service::kPerformanceBit, true},
        {IDC_LOW_SPEED, service::kFullSpeedBit, false},  {IDC_FULL_SPEED, service::kFullSpeedBit, true},
    };
    for (const auto& r : radios) {
        const DWORD bit = r.bit;
        const bool on = r.on;
        FindWindow(r.id)->Bind(wxEVT_RADIOBUTTON, [this, bit, on](wxCommandEvent&) { setBit(bit, on); });
    }
    // The board only: Program writes the word, Dump reads it back.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_hw.WriteRunControl(); }, IDC_PROGRAM);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_hw.ReadRunControlWord();
        ShowWord();
    }, IDC_DUMP);
    ShowWord();
}

void CGeneralSettingsDlg::setBit(DWORD bit, bool on)
{
    m_hw.SetRunBits(bit, on ? bit : 0);
    ShowWord();
}

void CGeneralSettingsDlg::ShowWord()
{
    const DWORD word = m_hw.GetRunControlWord();
    m_word->ChangeValue(service::RunWordText(word));
    m_second->SetValue((word & service::kSecondAnalyzerBit) != 0);
    m_external->SetValue((word & service::kExternalClockBit) != 0);
    m_radios[(word & service::kDeviceBit) ? 1 : 0]->SetValue(true);
    m_radios[(word & service::kPerformanceBit) ? 3 : 2]->SetValue(true);
    m_radios[(word & service::kFullSpeedBit) ? 5 : 4]->SetValue(true);
}
