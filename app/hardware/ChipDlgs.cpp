#include "app/hardware/ChipDlgs.h"

#include "app/controls/EscapeKey.h"
#include "app/controls/NumericEdit.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/ServiceRules.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// --- the common frame ----------------------------------------------------------------------

CChipDlgBase::CChipDlgBase(wxWindow* parent, int resource, const char* caption, CAnalyzerHardware& hw)
    : wxDialog(parent, resource, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE), m_hw(hw)
{
    m_fields = new wxFlexGridSizer(2, wxSize(8, 4));
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        m_bInitialized = false;
        Destroy();
    });
    escapekey::CloseOnEscape(this);
}

CNumericEdit* CChipDlgBase::AddField(int id, const wxString& label, int type, int digits, std::function<void(DWORD)> onChange)
{
    m_fields->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new CNumericEdit(this, id, "", wxDefaultPosition, wxSize(digits * 10 + 30, -1));
    edit->Initialize(type, digits);
    m_fields->Add(edit, 0, wxEXPAND);
    m_edits[id] = edit;
    if (onChange) {
        edit->Bind(wxEVT_TEXT, [this, edit, type, onChange](wxCommandEvent&) {
            if (m_bFilling || !m_bInitialized)
                return;
            const std::string text = edit->GetValue().ToStdString();
            onChange(type == 4 ? service::ParseBin(text) : service::ParseHex(text));
        });
    } else {
        edit->SetEditable(false);
    }
    return edit;
}

wxStaticText* CChipDlgBase::AddLabel(int id)
{
    auto* label = new wxStaticText(this, id, "", wxDefaultPosition, wxSize(220, -1));
    m_fields->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    m_fields->AddSpacer(1);
    m_labels[id] = label;
    return label;
}

CNumericEdit* CChipDlgBase::Field(int id) const
{
    const auto it = m_edits.find(id);
    return it == m_edits.end() ? nullptr : it->second;
}

wxStaticText* CChipDlgBase::Label(int id) const
{
    const auto it = m_labels.find(id);
    return it == m_labels.end() ? nullptr : it->second;
}

void CChipDlgBase::SetText(int id, const std::string& text)
{
    m_bFilling = true;
    if (CNumericEdit* edit = Field(id)) {
        if (edit->GetValue() != text)
            edit->ChangeValue(text);
    } else if (wxStaticText* label = Label(id)) {
        label->SetLabel(text);
    }
    m_bFilling = false;
}

void CChipDlgBase::Finish()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_fields, 0, wxALL, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_DUMP, "&Dump"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, IDC_PROGRAM, "&Program"));
    top->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDump(); }, IDC_DUMP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnProgram(); }, IDC_PROGRAM);
    m_bInitialized = true;
    Show();
}

// --- port 1 ----------------------------------------------------------------------------------

CPort1AnalyzerChipDlg::CPort1AnalyzerChipDlg(wxWindow* parent, CAnalyzerHardware& hw)
    : CChipDlgBase(parent, IDD, kCaption, hw)
{
    CPort1AnalyzerChip& chip = hw.GetPort1Chip();
    AddField(IDC_TRIGGER, "Trigger address", 2, 8);
    AddField(IDC_OFFSET, "Offset address", 2, 8);
    AddField(IDC_POST_TRIGGER, "Post trigger", 2, 8, [&chip](DWORD v) { chip.SetPostTriggerCount(v); });
    AddField(IDC_MEMORY_SIZE, "Memory Size", 2, 8, [&chip](DWORD v) { chip.SetMemorySize(v); });
    AddField(IDC_PE_POST_TRIGGER, "PE Post Trigger", 2, 8, [&chip](DWORD v) { chip.SetPeFollowCount(v); });
    AddField(IDC_PE_MASK, "PE Mask", 2, 8, [&chip](DWORD v) { chip.SetPeMask(v); });
    AddLabel(IDC_ROLL_OVER);
    AddLabel(IDC_TRIGGERED);
    Finish();
    int triggered = 0;
    service::Port1Open(m_hw, triggered);
    show(triggered);
}

void CPort1AnalyzerChipDlg::show(int triggered)
{
    if (!m_bInitialized)
        return;
    const CPort1AnalyzerChip& chip = m_hw.GetPort1Chip();
    SetText(IDC_TRIGGER, service::HexText(chip.GetTriggerAddress(), 8));
    SetText(IDC_OFFSET, service::HexText(chip.GetOffsetAddress(), 8));
    SetText(IDC_POST_TRIGGER, service::HexText(chip.GetPostTriggerCount(), 8));
    SetText(IDC_MEMORY_SIZE, service::HexText(chip.GetMemorySize(), 8));
    SetText(IDC_PE_POST_TRIGGER, service::HexText(chip.GetPeFollowCount(), 8));
    SetText(IDC_PE_MASK, service::HexText(chip.GetPeMask(), 8));
    SetText(IDC_ROLL_OVER, chip.GetRollOver() ? "Roll Overed" : "Not Roll Overed");
    // A refresh that failed before the state was read leaves the label.
    if (triggered >= 0)
        SetText(IDC_TRIGGERED, triggered ? "Triggered" : "Not Triggered");
}

void CPort1AnalyzerChipDlg::ShowShadows()
{
    int triggered = 0;
    service::Port1Refresh(m_hw, triggered);
    show(triggered);
}

void CPort1AnalyzerChipDlg::OnDump()
{
    int triggered = 0;
    service::Port1Dump(m_hw, triggered);
    show(triggered);
}

void CPort1AnalyzerChipDlg::OnProgram()
{
    int triggered = 0;
    service::Port1Program(m_hw, triggered);
    show(triggered);
}

// --- port 2 ----------------------------------------------------------------------------------

CPort2AnalyzerChipDlg::CPort2AnalyzerChipDlg(wxWindow* parent, CAnalyzerHardware& hw)
    : CChipDlgBase(parent, IDD, kCaption, hw)
{
    CPort2AnalyzerChip& chip = hw.GetPort2Chip();
    AddField(IDC_TRIGGER, "Trigger address", 2, 8);
    AddField(IDC_OFFSET, "Offset address", 2, 8);
    AddField(IDC_POST_TRIGGER, "Post trigger", 2, 8, [&chip](DWORD v) { chip.SetPostTriggerCount(v); });
    AddField(IDC_MEMORY_SIZE, "Memory Size", 2, 8, [&chip](DWORD v) { chip.SetMemorySize(v); });
    AddLabel(IDC_ROLL_OVER);
    Finish();
    ShowShadows();
}

void CPort2AnalyzerChipDlg::ShowShadows()
{
    if (!m_bInitialized)
        return;
    const CPort2AnalyzerChip& chip = m_hw.GetPort2Chip();
    SetText(IDC_TRIGGER, service::HexText(chip.GetTriggerAddress(), 8));
    SetText(IDC_OFFSET, service::HexText(chip.GetOffsetAddress(), 8));
    SetText(IDC_POST_TRIGGER, service::HexText(chip.GetPostTriggerCount(), 8));
    SetText(IDC_MEMORY_SIZE, service::HexText(chip.GetMemorySize(), 8));
    SetText(IDC_ROLL_OVER, chip.GetRollOver() ? "Roll Overed" : "Not Roll Overed");
}

void CPort2AnalyzerChipDlg::OnDump()
{
    service::Port2Dump(m_hw);
    ShowShadows();
}

void CPort2AnalyzerChipDlg::OnProgram()
{
    service::Port2Program(m_hw);
    ShowShadows();
}

// --- Chip2 -------------------------------------------------------------------------------------

CChip2Dlg::CChip2Dlg(wxWindow* parent, CAnalyzerHardware& hw) : CChipDlgBase(parent, IDD, kCaption, hw)
{
    for (int i = 0; i < 4; ++i)
        AddField(kTimeIds[i], wxString::Format(i == 0 ? "Time Regs %d" : "%d", i), 7, 8);
    for (int i = 0; i < 6; ++i)
        AddField(kCountIds[i], wxString::Format(i == 0 ? "Count Regs %d" : "%d", i), 7, 8);
    AddField(IDC_INTERVAL, "Update Interval Reg", 7, 8);
    Finish();
    ShowShadows();
}

void CChip2Dlg::ShowShadows()
{
    if (!m_bInitialized)
        return;
    const service::SChip2Texts texts = service::Chip2Texts(m_hw);
    for (int i = 0; i < 4; ++i)
        SetText(kTimeIds[i], texts.time[i]);
    for (int i = 0; i < 6; ++i)
        SetText(kCountIds[i], texts.count[i]);
    SetText(IDC_INTERVAL, texts.interval);
}

void CChip2Dlg::OnDump()
{
    service::Chip2Dump(m_hw);
    ShowShadows();
}

void CChip2Dlg::OnProgram()
{
    service::Chip2Program(m_hw);
}

// --- inrush current ------------------------------------------------------------------------

CInrushCurrentChipDlg::CInrushCurrentChipDlg(wxWindow* parent, CAnalyzerHardware& hw)
    : CChipDlgBase(parent, IDD, kCaption, hw)
{
    AddField(IDC_CONTROL, "Control", 4, 8);
    AddField(IDC_STATUS, "Status", 4, 8);
    AddField(IDC_TRIGGER, "Trigger", 2, 4);
    AddField(IDC_SUSPEND, "Suspend Current", 2, 2);
    AddField(IDC_OPERATING, "Operating Current", 2, 2);
    AddLabel(IDC_INRUSH_READY);
    AddLabel(IDC_SUSPEND_READY);
    AddLabel(IDC_OPERATING_READY);
    Finish();
    ShowShadows();
}

void CInrushCurrentChipDlg::ShowShadows()
{
    if (!m_bInitialized)
        return;
    CCurrentChip& chip = m_hw.GetCurrentChip();
    SetText(IDC_CONTROL, service::BinText(chip.GetMode(), 8));
    SetText(IDC_STATUS, service::BinText(chip.GetStatusByte(), 8));
    SetText(IDC_TRIGGER, service::HexText(chip.GetTriggerValue(), 4));
    SetText(IDC_SUSPEND, service::HexText(chip.GetSuspendCurrent(), 2));
    SetText(IDC_OPERATING, service::HexText(chip.GetOperatingCurrent(), 2));
    const service::SInrushLabels labels = service::InrushLabels(m_hw);
    SetText(IDC_INRUSH_READY, labels.inrush);
    SetText(IDC_SUSPEND_READY, labels.suspend);
    SetText(IDC_OPERATING_READY, labels.operating);
}

void CInrushCurrentChipDlg::OnDump()
{
    service::InrushDump(m_hw);
    ShowShadows();
}

void CInrushCurrentChipDlg::OnProgram()
{
    service::InrushProgram(m_hw);
    ShowShadows();
}

// --- timing analyzer ------------------------------------------------------------------------

CTimingAnalyzerChipDlg::CTimingAnalyzerChipDlg(wxWindow* parent, CAnalyzerHardware& hw)
    : CChipDlgBase(parent, IDD, kCaption, hw)
{
    CTimingAnalyzerChip& chip = hw.GetTimingChip();
    AddField(IDC_POST_TRIGGER, "Post Trigger:", 2, 8, [&chip](DWORD v) { chip.SetPostTrigger(v); });
    AddField(IDC_TRIGGER, "Trigger Address:", 2, 8);
    AddField(IDC_OFFSET, "Offset Address:", 2, 8);
    AddField(IDC_F_TO_H, "F-->H Change:", 2, 8);
    AddField(IDC_H_TO_F, "H-->F Change:", 2, 8);
    AddField(IDC_CLOCK_RATIO, "Clock Ratio:", 2, 4);
    AddField(IDC_ROLLED_OVER, "Is Roll Overd:", 7, 4);
    AddField(IDC_F_TO_H_VALID, "Is Valid:", 7, 4);
    AddField(IDC_H_TO_F_VALID, "Is Valid:", 7, 4);
    AddField(IDC_SPEED, "Offset Speed:", 7, 4);
    AddField(IDC_STOPPED, "Is Stopped:", 7, 4);
    Finish();
    ShowShadows();
}

void CTimingAnalyzerChipDlg::ShowShadows()
{
    if (!m_bInitialized)
        return;
    const service::STimingTexts t = service::TimingTexts(m_hw);
    SetText(IDC_POST_TRIGGER, t.postTrigger);
    SetText(IDC_TRIGGER, t.triggerAddress);
    SetText(IDC_OFFSET, t.offsetAddress);
    SetText(IDC_F_TO_H, t.fullToHigh);
    SetText(IDC_H_TO_F, t.highToFull);
    SetText(IDC_CLOCK_RATIO, t.clockRatio);
    SetText(IDC_ROLLED_OVER, t.rolledOver);
    SetText(IDC_F_TO_H_VALID, t.fullToHighValid);
    SetText(IDC_H_TO_F_VALID, t.highToFullValid);
    SetText(IDC_SPEED, t.speed);
    SetText(IDC_STOPPED, t.stopped);
}

void CTimingAnalyzerChipDlg::OnDump()
{
    service::TimingDump(m_hw);
    ShowShadows();
}

void CTimingAnalyzerChipDlg::OnProgram()
{
    service::TimingProgram(m_hw);
}
