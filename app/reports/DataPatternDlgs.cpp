/*
 * Builds four modal dialogs that generate bits and put them into a data block: a counter, a
 * defined pattern, random bytes and a walking bit. The shared base makes the address and count
 * fields, the insert/overwrite button and the OK handling; each dialog adds its own controls and
 * supplies ByteCount and Bits. A constructor calls MakeAddressBox first and Finish once its
 * controls are in place, and TransferDataToWindow then shows the stored values. On OK the values
 * go through ReadFields, ByteCount and PutPattern, which calls back to Bits; the dialog closes
 * when all of them succeed.
 */
#include "app/reports/DataPatternDlgs.h"

#include "app/controls/NumericEdit.h"
#include "common/MorvenalEdit.h"
#include "platform/MessageBox.h"

#include <cstdlib>
#include <wx/button.h>
#include <wx/font.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

wxString numberText(unsigned long value)
{
    return wxString::Format("%lu", value);
}

// A label and its edit on one row of a grid of two columns.
void addRow(wxFlexGridSizer* grid, wxWindow* parent, const char* label, wxWindow* field, const char* after = nullptr)
{
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    if (!after) {
        grid->Add(field, 0, wxALIGN_CENTER_VERTICAL);
        return;
    }
    // The field and the text behind it share one sizer, because the grid fills its cells in order
    // and a third item would push every later row out of place.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(field, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(new wxStaticText(parent, wxID_ANY, after), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    grid->Add(row, 0, wxALIGN_CENTER_VERTICAL);
}

wxFlexGridSizer* fieldGrid()
{
    // Two columns, with gaps of 6 pixels between rows and 8 between columns; the second column
    // takes the spare width.
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    return grid;
}

} // namespace

// --- the shared frame -----------------------------------------------------------

CDataPatternDlg::CDataPatternDlg(wxWindow* parent, const char* caption, CDataBlock& block)
    : wxDialog(parent, wxID_ANY, caption), m_block(block)
{
    // This handler does not skip the event, so the standard OK handling of wxDialog does not run
    // and the dialog stays open until onOk calls EndModal.
    Bind(wxEVT_BUTTON, &CDataPatternDlg::onOk, this, wxID_OK);
}

wxButton* CDataPatternDlg::MakeModeButton(wxWindow* parent)
{
    m_modeButton = new wxButton(parent, IDC_MODE, datapattern::ModeButtonText(m_nMode), wxDefaultPosition,
                                wxDefaultSize, wxBORDER_NONE);
    // The mode lives in m_nMode and the label follows it. The two texts can differ in width, so
    // the dialog is laid out again after each switch.
    m_modeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_nMode = m_nMode == datapattern::ModeInsert ? datapattern::ModeOverwrite : datapattern::ModeInsert;
        m_modeButton->SetLabel(datapattern::ModeButtonText(m_nMode));
        Layout();
    });
    return m_modeButton;
}

CMorvenalEdit* CDataPatternDlg::MakeNumberEdit(wxWindow* parent, int id, int maxChars)
{
    auto* edit = new CMorvenalEdit(parent, id, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
    edit->Initialize(0, maxChars);
    return edit;
}

// Keeps the address of count, a member of the derived dialog, so that the base can show and read
// the number without knowing whether it means bytes or repetitions. The other address and count
// methods use the pointers set here and must run after it. m_fields is kept so that a dialog can
// add further rows to the same grid.
wxStaticBoxSizer* CDataPatternDlg::MakeAddressBox(const char* caption, const char* addressLabel, int countId,
                                                  const char* countLabel, const char* countAfter, DWORD& count)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, caption);
    wxWindow* b = box->GetStaticBox();
    m_address = MakeNumberEdit(b, IDC_ADDRESS, 4);
    m_count = MakeNumberEdit(b, countId, 4);
    m_countValue = &count;
    m_fields = fieldGrid();
    addRow(m_fields, b, addressLabel, m_address);
    addRow(m_fields, b, countLabel, m_count, countAfter);
    box->Add(m_fields, 0, wxALL | wxEXPAND, 6);
    return box;
}

// Brings the stored numbers up to date on each change of text. The counter dialog does not call
// this, since its ReadFields checks the texts against limits before it stores them.
void CDataPatternDlg::FollowTypedAddressAndCount()
{
    m_address->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_nAddress = TypedNumber(m_address); });
    m_count->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { *m_countValue = TypedNumber(m_count); });
}

void CDataPatternDlg::ShowAddressAndCount(bool focus)
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the fields does not run the
    // handlers that follow typing.
    m_address->ChangeValue(numberText(m_nAddress));
    m_count->ChangeValue(numberText(*m_countValue));
    if (!focus)
        return;
    m_address->SetFocus();
    // Sets the focus again once the current event has been handled, so that a focus change made
    // while the dialog opens does not have the last word.
    CallAfter([this] { m_address->SetFocus(); });
}

// Takes whatever the fields hold and refuses nothing; the range is left to PutPattern. The counter
// dialog replaces this with a reading that can fail.
bool CDataPatternDlg::ReadFields()
{
    m_nAddress = TypedNumber(m_address);
    *m_countValue = TypedNumber(m_count);
    return true;
}

void CDataPatternDlg::Finish(wxSizer* content)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(content, 1, wxALL | wxEXPAND, 10);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
    // The dialog's size is computed from the controls present at this moment, so content must be
    // complete by now. Centring follows because it needs the final size.
    SetSizerAndFit(top);
    CentreOnParent();
}

DWORD CDataPatternDlg::TypedNumber(const CMorvenalEdit* edit)
{
    // strtoul takes the leading digits, so an empty field gives 0 and "12a" gives 12. The buffer
    // from utf8_str is a temporary that lasts to the end of the statement, long enough for the
    // conversion.
    return static_cast<DWORD>(std::strtoul(edit->GetValue().utf8_str().data(), nullptr, 10));
}

// The order matters: ReadFields stores the numbers that ByteCount uses, and the defined pattern's
// ByteCount also prepares what Bits repeats. A step that fails returns with the dialog still open,
// so the user can correct the entry.
void CDataPatternDlg::onOk(wxCommandEvent&)
{
    if (!ReadFields())
        return;
    DWORD byteCount = 0;
    if (!ByteCount(byteCount))
        return;
    // Bits is handed over as a callback, so a length the range check refuses costs no building of
    // the string.
    if (!datapattern::PutPattern(m_block, byteCount, m_nAddress, m_nMode, [this] { return Bits(); }))
        return;
    EndModal(wxID_OK);
}

// --- Counter Pattern -------------------------------------------------------------

CCounterPatternDlg::CCounterPatternDlg(wxWindow* parent, CDataBlock& block)
    : CDataPatternDlg(parent, "Counter Pattern", block)
{
    auto* box = MakeAddressBox("Address && Number ", "Address :", IDC_COUNT, "No. of Bytes :", nullptr, m_nBytes);
    m_initial = MakeNumberEdit(box->GetStaticBox(), IDC_INITIAL, 3);
    // The initial number becomes the third row of the grid that MakeAddressBox began; sizes are
    // worked out later, in Finish.
    addRow(m_fields, box->GetStaticBox(), "Initial Number :", m_initial);
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(box, 0, wxEXPAND);
    content->Add(MakeModeButton(this), 0, wxTOP | wxALIGN_LEFT, 8);
    Finish(content);
}

bool CCounterPatternDlg::TransferDataToWindow()
{
    ShowAddressAndCount(false);
    m_initial->ChangeValue(numberText(static_cast<unsigned long>(m_nInitial)));
    return true;
}

bool CCounterPatternDlg::ReadFields()
{
    // The fields in their order, each within its limits; the first refused
    // one is told and gets the focus.
    struct Field
    {
        CMorvenalEdit* edit;
        datapattern::SCounterLimits limits;
    };
    const Field fields[] = {{m_address, datapattern::kCounterAddress},
                            {m_count, datapattern::kCounterBytes},
                            {m_initial, datapattern::kCounterInitial}};
    int values[3] = {};
    for (int i = 0; i < 3; ++i) {
        const datapattern::SCounterField read =
            datapattern::ReadCounterField(CString(fields[i].edit->GetValue().utf8_str().data()), fields[i].limits);
        if (!read.refusal.IsEmpty()) {
            AfxMessageBox(read.refusal, MB_OK | MB_ICONEXCLAMATION);
            fields[i].edit->SetFocus();
            fields[i].edit->SelectAll();
            return false;
        }
        // Values are collected here and stored after the loop, so a refused third field leaves the
        // address, count and initial number as they were.
        values[i] = read.value;
    }
    m_nAddress = static_cast<DWORD>(values[0]);
    m_nBytes = static_cast<DWORD>(values[1]);
    m_nInitial = values[2];
    return true;
}

// Must give the length that Bits will build: PutPattern checks the range with this number but
// writes as many bits as the string holds. The counter makes one byte per count, so both use
// m_nBytes.
bool CCounterPatternDlg::ByteCount(DWORD& byteCount)
{
    byteCount = m_nBytes;
    return true;
}

std::string CCounterPatternDlg::Bits()
{
    return datapattern::CounterBits(m_nInitial, m_nBytes);
}

// --- Define Pattern -----------------------------------------------------------------

CDefinePatternDlg::CDefinePatternDlg(wxWindow* parent, CDataBlock& block)
    : CDataPatternDlg(parent, "Define Pattern", block)
{
    auto* where = MakeAddressBox("Address && Repetition ", "Address", IDC_REPEAT, "Repeat", "times", m_nRepeat);

    auto* data = new wxStaticBoxSizer(wxVERTICAL, this, "Pattern Data");
    wxWindow* d = data->GetStaticBox();
    m_hex = new CNumericEdit(d, IDC_HEX, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    m_hex->Initialize(3, 0);
    m_bin = new CNumericEdit(d, IDC_BIN, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    m_bin->Initialize(5, 0);
    auto* boxes = fieldGrid();
    addRow(boxes, d, "Hex", m_hex);
    addRow(boxes, d, "Bin", m_bin);
    data->Add(boxes, 0, wxALL | wxEXPAND, 6);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(where, 0, wxEXPAND);
    content->Add(MakeModeButton(this), 0, wxTOP | wxBOTTOM | wxALIGN_LEFT, 8);
    content->Add(data, 0, wxEXPAND);
    Finish(content);

    FollowTypedAddressAndCount();
    // Each box rewrites the other as it changes; m_bUpdating stops the rewrite from coming back as
    // a new edit.
    m_hex->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onHexChanged(); });
    m_bin->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onBinChanged(); });
}

bool CDefinePatternDlg::TransferDataToWindow()
{
    // Both boxes start with the same zero byte, two hex digits for eight bits, and the flag keeps
    // the handlers out until they agree.
    m_bUpdating = true;
    m_hex->ChangeValue("00");
    m_bin->ChangeValue("00000000");
    m_bUpdating = false;
    ShowAddressAndCount(true);
    return true;
}

void CDefinePatternDlg::onHexChanged()
{
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    // The old Bin text is passed along because the hex form loses detail: a group such as "1X00"
    // shows as '?', and its bits can be recovered from the Bin box alone.
    const CString bin = datapattern::BinBoxFromHex(CString(m_hex->GetValue().utf8_str().data()),
                                                   CString(m_bin->GetValue().utf8_str().data()));
    m_bin->ChangeValue(wxString(bin.c_str()));
    m_bUpdating = false;
}

void CDefinePatternDlg::onBinChanged()
{
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    m_hex->ChangeValue(wxString(datapattern::HexBoxFromBin(CString(m_bin->GetValue().utf8_str().data())).c_str()));
    m_bUpdating = false;
}

// Turns the boxes into the pattern to insert and counts its bytes over all repetitions. Bin "101"
// is filled up to "00000101" with Hex "05", so a repeat of 3 gives 3 bytes. The result stays in
// m_pattern, which Bits reads, so this has to succeed before Bits is called.
bool CDefinePatternDlg::ByteCount(DWORD& byteCount)
{
    const std::optional<datapattern::SDefinedPattern> pattern = datapattern::DefinedPattern(
        CString(m_hex->GetValue().utf8_str().data()), CString(m_bin->GetValue().utf8_str().data()));
    if (!pattern) {
        AfxMessageBox(datapattern::kDefineDataError, MB_OK);
        return false;
    }
    // The boxes show the pattern as it goes in.
    m_bUpdating = true;
    m_bin->ChangeValue(wxString(pattern->bits.c_str()));
    m_hex->ChangeValue(wxString(pattern->hex.c_str()));
    m_bUpdating = false;
    m_pattern = *pattern;
    byteCount = m_pattern.BytesRepeated(m_nRepeat);
    return true;
}

std::string CDefinePatternDlg::Bits()
{
    return datapattern::Repeated(m_pattern.bits, m_nRepeat);
}

// --- Random Pattern ---------------------------------------------------------------

CRandomPatternDlg::CRandomPatternDlg(wxWindow* parent, CDataBlock& block)
    : CDataPatternDlg(parent, "Random Pattern", block)
{
    auto* box = MakeAddressBox("Address && No.", "Address :", IDC_COUNT, "No. of Bytes :", nullptr, m_nBytes);
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(box, 0, wxEXPAND);
    content->Add(MakeModeButton(this), 0, wxTOP | wxALIGN_LEFT, 8);
    Finish(content);
    FollowTypedAddressAndCount();
}

bool CRandomPatternDlg::TransferDataToWindow()
{
    ShowAddressAndCount(true);
    return true;
}

bool CRandomPatternDlg::ByteCount(DWORD& byteCount)
{
    byteCount = m_nBytes;
    return true;
}

std::string CRandomPatternDlg::Bits()
{
    // A generator of its own for every OK, seeded from the clock.
    std::mt19937 generator = datapattern::ClockSeededGenerator();
    return datapattern::RandomBits(m_nBytes, generator);
}

// --- Walking Bit ------------------------------------------------------------------

CWalkingBitDlg::CWalkingBitDlg(wxWindow* parent, CDataBlock& block) : CDataPatternDlg(parent, "Walking Bit ", block)
{
    auto* where = MakeAddressBox("Address && Data Size", "Address", IDC_REPEAT, "Repeat", "times", m_nRepeat);

    auto* value = new wxBoxSizer(wxHORIZONTAL);
    value->Add(new wxStaticText(this, wxID_ANY, "Walking Bit :"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    // wxRB_GROUP starts a new group, and the next button, without the flag, joins it, so choosing
    // one clears the other.
    m_value0 = new wxRadioButton(this, IDC_WALK_0, "0", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_value1 = new wxRadioButton(this, IDC_WALK_1, "1");
    value->Add(m_value0, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    value->Add(m_value1, 0, wxALIGN_CENTER_VERTICAL);

    auto* motion = new wxStaticBoxSizer(wxVERTICAL, this, "Direction && Position");
    wxWindow* m = motion->GetStaticBox();
    m_direction = new wxButton(m, IDC_DIRECTION, datapattern::DirectionText(m_nDirection));
    // Eight placeholder digits give the label its full width when the dialog is fitted; refresh
    // later puts in the real byte. The fixed-width font keeps the digits in place as the bit
    // moves.
    m_preview = new wxStaticText(m, IDC_PREVIEW, "00000000");
    m_preview->SetFont(wxFont(wxFontInfo(11).Family(wxFONTFAMILY_TELETYPE)));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_direction, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    top->Add(m_preview, 0, wxALIGN_CENTER_VERTICAL);
    auto* start = new wxBoxSizer(wxHORIZONTAL);
    start->Add(new wxStaticText(m, wxID_ANY, "Start Position at"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_startBit = new wxStaticText(m, IDC_START_BIT, wxString::Format("%3d", 0));
    start->Add(m_startBit, 0, wxALIGN_CENTER_VERTICAL);
    auto* slide = new wxBoxSizer(wxHORIZONTAL);
    slide->Add(new wxStaticText(m, IDC_SLIDER_LEFT, wxString::Format("%3d", 7)), 0, wxALIGN_CENTER_VERTICAL);
    // The slider's own values grow from left to right, 0 to 7, while the labels at its ends read 7
    // and 0, as bits are numbered in the preview.
    m_slider = new wxSlider(m, IDC_SLIDER, m_nPosition, 0, 7, wxDefaultPosition, wxSize(200, -1));
    slide->Add(m_slider, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    slide->Add(new wxStaticText(m, IDC_SLIDER_RIGHT, wxString::Format("%3d", 0)), 0, wxALIGN_CENTER_VERTICAL);
    motion->Add(top, 0, wxALL, 6);
    motion->Add(start, 0, wxLEFT | wxRIGHT, 6);
    motion->Add(slide, 0, wxALL | wxEXPAND, 6);

    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(where, 0, wxEXPAND);
    content->Add(MakeModeButton(this), 0, wxTOP | wxBOTTOM | wxALIGN_LEFT, 8);
    content->Add(value, 0, wxBOTTOM, 8);
    content->Add(motion, 0, wxEXPAND);
    Finish(content);

    FollowTypedAddressAndCount();
    m_value0->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_nValue = 0;
        refresh();
    });
    m_value1->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_nValue = 1;
        refresh();
    });
    m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
        m_nPosition = m_slider->GetValue();
        refresh();
    });
    // Each switch of the direction mirrors the start bit.
    m_direction->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_nDirection = m_nDirection == datapattern::TowardsMsb ? datapattern::TowardsLsb : datapattern::TowardsMsb;
        // Position 2 becomes 5, and a second switch brings back 2; a value from 0 to 7 stays
        // within the slider's range.
        m_nPosition = 7 - m_nPosition;
        refresh();
    });
}

bool CWalkingBitDlg::TransferDataToWindow()
{
    (m_nValue ? m_value1 : m_value0)->SetValue(true);
    // Setting a radio button from code sends no event, so the display has to be refreshed here.
    refresh();
    ShowAddressAndCount(true);
    return true;
}

// Copies the members to the controls; the event handlers change a member first and then call this.
// SetValue on the slider sends no slider event, so there is no loop. The preview is the first byte
// that WalkingBits makes from the same value and start bit.
void CWalkingBitDlg::refresh()
{
    m_slider->SetValue(m_nPosition);
    m_startBit->SetLabel(wxString::Format("%3d", StartBit()));
    m_direction->SetLabel(datapattern::DirectionText(m_nDirection));
    m_preview->SetLabel(wxString(datapattern::WalkingBitByte(m_nValue, StartBit()).c_str()));
    Layout();
}

// Each repetition is one step of the walk and one byte, so the repeat count is the length.
bool CWalkingBitDlg::ByteCount(DWORD& byteCount)
{
    byteCount = m_nRepeat;
    return true;
}

std::string CWalkingBitDlg::Bits()
{
    return datapattern::WalkingBits(m_nValue, StartBit(), m_nDirection, m_nRepeat);
}
