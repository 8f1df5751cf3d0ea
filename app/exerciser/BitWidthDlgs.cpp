/*
 * Lets the user set the width code of each bit of a packet's fields, with sliders in one dialog
 * and rows of option buttons in the other. TransferDataToWindow loads the packet into a working
 * copy and fills the field list, and ShowField then redraws the controls from that copy. Slider
 * and button events change the copy at once, so moving to another field keeps earlier edits. Only
 * the OK handler writes the copy back to the packet, so cancelling leaves the packet as it was.
 */
#include "app/exerciser/BitWidthDlgs.h"

#include "platform/MessageBox.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// The option buttons of the rows: the first id of each row's four.
constexpr int kRowFirstButton[16] = {1001, 1017, 1027, 1032, 1037, 1042, 1047, 1052,
                                     1057, 1062, 1067, 1072, 1077, 1082, 1087, 1092};
// Each label id is its row's first button id plus 4, so a row takes five ids in sequence: row 0
// has buttons 1001 to 1004 and label 1005.
constexpr int kRowLabel[16] = {1005, 1021, 1031, 1036, 1041, 1046, 1051, 1056,
                               1061, 1066, 1071, 1076, 1081, 1086, 1091, 1096};

// The field's value as binary digits, most significant first.
CString fieldBits(const CUSBPacket& packet, const exrdialogs::SBitField& field)
{
    // This field has no digits to show, so ShowField gets an empty string and leaves the labels of
    // its rows blank.
    if (field.id == exrdialogs::kEopField)
        return CString();
    const DWORD value = static_cast<DWORD>(packet.GetFieldValue(field.id));
    CString bits;
    // Counting down puts the top bit at index 0, the order in which ShowField fills its labels: a
    // 4-bit field holding 5 gives "0101".
    for (int i = field.bits - 1; i >= 0; --i)
        bits += ((value >> i) & 1) ? '1' : '0';
    return bits;
}

} // namespace

// --- sliders ---------------------------------------------------------------------------------

CBitWidthDlg::CBitWidthDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, kCaption)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticText(this, wxID_ANY, "Fields"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_fieldList = new wxChoice(this, kFieldListId, wxDefaultPosition, wxSize(160, -1));
    head->Add(m_fieldList);
    top->Add(head, 0, wxALL, 8);

    auto* sliders = new wxBoxSizer(wxHORIZONTAL);
    auto* scale = new wxBoxSizer(wxVERTICAL);
    scale->AddSpacer(18);
    for (const char* t : {"100%", "80%", "60%", "40%"}) {
        scale->Add(new wxStaticText(this, wxID_ANY, t), 0, wxBOTTOM, 10);
    }
    sliders->Add(scale, 0, wxRIGHT, 4);
    // Builds one label above one slider and returns the slider. The range 0 to 3 gives a position
    // for each mark of the scale. The label is handed back only where the caller passes a place
    // for it, which the All Bits column does not.
    auto column = [this, sliders](int id, int labelId, wxStaticText** label) {
        auto* c = new wxBoxSizer(wxVERTICAL);
        auto* l = new wxStaticText(this, labelId, "", wxDefaultPosition, wxSize(22, -1), wxALIGN_CENTRE_HORIZONTAL);
        auto* s = new wxSlider(this, id, 0, 0, 3, wxDefaultPosition, wxSize(-1, 110), wxSL_VERTICAL);
        c->Add(l, 0, wxALIGN_CENTER_HORIZONTAL);
        c->Add(s, 0, wxALIGN_CENTER_HORIZONTAL);
        sliders->Add(c, 0, wxRIGHT, 2);
        if (label)
            *label = l;
        return s;
    };
    for (int bit = 0; bit < 16; ++bit)
        m_sliders[bit] = column(SliderId(bit), kFirstLabelId + bit, &m_labels[bit]);
    sliders->AddSpacer(10);
    m_allBits = column(kAllBitsId, wxID_ANY, nullptr);
    top->Add(sliders, 0, wxLEFT | wxRIGHT, 8);
    auto* allLabel = new wxBoxSizer(wxHORIZONTAL);
    allLabel->AddStretchSpacer();
    allLabel->Add(new wxStaticText(this, wxID_ANY, "All Bits"));
    top->Add(allLabel, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);

    m_fieldList->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { ShowField(e.GetSelection()); });
    for (int bit = 0; bit < 16; ++bit)
        m_sliders[bit]->Bind(wxEVT_SLIDER, [this, bit](wxCommandEvent&) { onBitSlider(bit); });
    m_allBits->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { onAllBits(); });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // m_bEditable stays false for a high-speed packet, so OK then closes the dialog
            // without touching the packet.
            if (m_pPacket && m_bEditable)
                *m_pPacket = m_copy;
            EndModal(wxID_OK);
        },
        wxID_OK);
}

// The state of an earlier showing is cleared first, because the same dialog can be given another
// packet. A high-speed packet gets a message and disabled sliders, and no packet at all gives an
// empty dialog. In both cases m_fields stays empty, so the slider handlers find no field and do
// nothing.
bool CBitWidthDlg::TransferDataToWindow()
{
    m_fieldList->Clear();
    m_fields.clear();
    m_bEditable = false;
    if (m_pPacket && m_pPacket->GetSpeed() == CUSBPacket::SpeedHigh) {
        for (wxSlider* s : m_sliders)
            s->Enable(false);
        m_allBits->Enable(false);
        platform::ShowMessageBox(exrdialogs::kHighSpeedRefusal, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    if (!m_pPacket) {
        ShowField(-1);
        return true;
    }
    m_copy = *m_pPacket;
    m_bEditable = true;
    m_fields = exrdialogs::SliderFields(m_copy);
    for (const exrdialogs::SBitField& f : m_fields)
        m_fieldList->Append(wxString(f.name.c_str()));
    // Setting the selection from code raises no choice event, so ShowField has to be called here
    // as well.
    m_fieldList->SetSelection(0);
    ShowField(0);
    return true;
}

// Gives nullptr only when the list of fields is empty. A selection of -1 is clamped to the first
// field. The pointer goes into m_fields and is good only until that vector is filled again.
const exrdialogs::SBitField* CBitWidthDlg::currentField() const
{
    if (m_fields.empty())
        return nullptr;
    const int i = std::clamp(m_fieldList->GetSelection(), 0, static_cast<int>(m_fields.size()) - 1);
    return &m_fields[i];
}

// An entry outside the list, such as -1, counts as a field of no bits: all sliders are disabled at
// position 0 and the labels are blank. With an 11-bit field, sliders 0 to 10 are enabled and 11 to
// 15 are not.
void CBitWidthDlg::ShowField(int entry)
{
    const exrdialogs::SBitField* f =
        entry >= 0 && entry < static_cast<int>(m_fields.size()) ? &m_fields[entry] : nullptr;
    const int n = f ? f->bits : 0;
    const CString bits = f ? fieldBits(m_copy, *f) : CString();
    for (int i = 0; i < 16; ++i) {
        const bool on = i < n;
        m_sliders[i]->Enable(on);
        m_labels[i]->Enable(on);
        // SetValue sends no slider event, so filling the controls does not run onBitSlider and
        // cannot alter the copy.
        m_sliders[i]->SetValue(on ? exrdialogs::SliderPositionOfCode(exrdialogs::SliderCode(m_copy, *f, i)) : 0);
        m_labels[i]->SetLabel(i < bits.GetLength() ? wxString(bits[i]) : wxString());
    }
    m_allBits->Enable(n > 0);
    m_allBits->SetValue(f ? exrdialogs::SliderPositionOfCode(exrdialogs::CommonCode(m_copy, *f)) : 0);
}

void CBitWidthDlg::onBitSlider(int bit)
{
    const exrdialogs::SBitField* f = currentField();
    // A slider past the end of the current field has no bit behind it, so its event must not reach
    // the copy.
    if (!f || bit >= f->bits)
        return;
    exrdialogs::SetSliderCode(m_copy, *f, bit, exrdialogs::CodeOfSliderPosition(m_sliders[bit]->GetValue()));
}

void CBitWidthDlg::onAllBits()
{
    const exrdialogs::SBitField* f = currentField();
    if (!f)
        return;
    const int position = m_allBits->GetValue();
    exrdialogs::SetAllCodes(m_copy, *f, exrdialogs::CodeOfSliderPosition(position));
    // The copy already holds the new codes. The single sliders are moved only to show them, and
    // the bound of 16 keeps the loop inside m_sliders.
    for (int i = 0; i < f->bits && i < 16; ++i)
        m_sliders[i]->SetValue(position);
}

// --- option buttons --------------------------------------------------------------------------

int CBitWidthFieldDlg::ButtonId(int row, int column)
{
    // Row 2, column 3 gives 1027 + 3 = 1030.
    return kRowFirstButton[row] + column;
}

CBitWidthFieldDlg::CBitWidthFieldDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, kCaption)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticText(this, wxID_ANY, "Fields"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_fieldList = new wxChoice(this, kFieldListId, wxDefaultPosition, wxSize(140, -1));
    head->Add(m_fieldList, 0, wxRIGHT, 12);
    m_kind = new wxStaticText(this, kKindId, "");
    head->Add(m_kind, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(head, 0, wxALL, 8);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Bit width specification");
    auto* grid = new wxFlexGridSizer(5, 2, 8);
    // An empty text fills the corner over the label column, so that the four headings stand over
    // the buttons in the five-column grid.
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, ""));
    for (const char* t : {"40%", "60%", "80%", "100%"})
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, t));
    for (int r = 0; r < 16; ++r) {
        m_labels[r] = new wxStaticText(box->GetStaticBox(), kRowLabel[r], "0");
        grid->Add(m_labels[r], 0, wxALIGN_CENTER_VERTICAL);
        for (int c = 0; c < 4; ++c) {
            // wxRB_GROUP on the first button of a row starts a new group. Without it a choice in
            // one row would clear the choice in another. The column is also the width code, from 0
            // for 40% to 3 for 100%.
            m_buttons[r][c] = new wxRadioButton(box->GetStaticBox(), ButtonId(r, c), "", wxDefaultPosition,
                                                wxDefaultSize, c == 0 ? wxRB_GROUP : 0);
            grid->Add(m_buttons[r][c]);
            m_buttons[r][c]->Bind(wxEVT_RADIOBUTTON, [this, r, c](wxCommandEvent&) { onButton(r, c); });
        }
    }
    box->Add(grid, 0, wxALL, 4);
    top->Add(box, 0, wxLEFT | wxRIGHT, 8);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);
    m_fieldList->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { ShowField(e.GetSelection()); });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (m_pPacket)
                *m_pPacket = m_copy;
            EndModal(wxID_OK);
        },
        wxID_OK);
}

bool CBitWidthFieldDlg::TransferDataToWindow()
{
    m_fieldList->Clear();
    m_fields.clear();
    if (m_pPacket) {
        m_copy = *m_pPacket;
        const int pid = m_copy.GetPid();
        const CString kind = exrdialogs::PacketKindText(pid);
        // An unknown packet kind is reported but does not end the loading: its field list is still
        // asked for and shown.
        if (kind.IsEmpty())
            platform::ShowMessageBox("Error: Unknown Packet", nullptr, MB_OK | MB_ICONEXCLAMATION);
        else
            m_kind->SetLabel(wxString(kind.c_str()));
        m_fields = exrdialogs::OptionFields(pid);
        for (const exrdialogs::SBitField& f : m_fields)
            m_fieldList->Append(wxString(f.name.c_str()));
        m_fieldList->SetSelection(0);
    }
    ShowField(m_fields.empty() ? -1 : 0);
    return true;
}

void CBitWidthFieldDlg::ShowField(int entry)
{
    const exrdialogs::SBitField* f =
        entry >= 0 && entry < static_cast<int>(m_fields.size()) ? &m_fields[entry] : nullptr;
    const int n = f ? f->bits : 0;
    const CString bits = f ? fieldBits(m_copy, *f) : CString();
    for (int r = 0; r < 16; ++r) {
        const bool on = r < n;
        // Rows past the end of the field lose their label as well as their buttons' enabled state,
        // which is why the layout is done again at the end.
        m_labels[r]->Show(on);
        if (!on)
            m_labels[r]->SetLabel("0");
        else
            m_labels[r]->SetLabel(r < bits.GetLength() ? wxString(bits[r]) : wxString());
        for (int c = 0; c < 4; ++c) {
            m_buttons[r][c]->Enable(on);
            m_buttons[r][c]->SetValue(false);
        }
        if (on) {
            // The row is turned into a position among the packet's width codes. The kEopField
            // entry has its codes in a second set, and onButton makes the same choice, so a click
            // changes the code that is shown here.
            const int position = exrdialogs::OptionRowPosition(*f, r);
            const int code = f->id == exrdialogs::kEopField ? m_copy.GetSecondBitWidthCode(position)
                                                            : m_copy.GetBitWidthCode(position);
            // The code is an index into the row's four buttons, so a value outside 0 to 3 selects
            // none.
            if (code >= 0 && code <= 3)
                m_buttons[r][code]->SetValue(true);
        }
    }
    Layout();
}

void CBitWidthFieldDlg::onButton(int row, int column)
{
    const int i = m_fieldList->GetSelection();
    // Without a selected field there is nothing to write to. Unlike currentField in the slider
    // dialog, a selection of -1 is not taken as the first field.
    if (i < 0 || i >= static_cast<int>(m_fields.size()))
        return;
    const exrdialogs::SBitField& f = m_fields[i];
    if (row >= f.bits)
        return;
    const int position = exrdialogs::OptionRowPosition(f, row);
    if (f.id == exrdialogs::kEopField)
        m_copy.SetSecondBitWidthCode(position, column);
    else
        m_copy.SetBitWidthCode(position, column);
}
