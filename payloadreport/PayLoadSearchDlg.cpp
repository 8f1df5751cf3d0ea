/*
 * Runs the modal search dialog on its own copy of the request. The constructor loads the controls
 * from m_request, the radio and choice handlers write changes straight back into it, and OnOk
 * turns the typed text into pattern and mask bytes before closing. The pattern is kept as binary
 * digits: loaded in binary, shown in the chosen format and converted back on OK. GetRequest gives
 * the result after wxID_OK; after Cancel the copy may already hold changed options.
 */
#include "payloadreport/PayLoadSearchDlg.h"

#include "common/XMorvenalEdit.h"
#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// The most characters a format's text keeps: 8,192 bytes each.
size_t formatLimit(int format)
{
    switch (format) {
    case 0:
        return 16384;
    case 1:
        return 65536;
    default:
        return 8192;
    }
}

} // namespace

CPayLoadSearchDlg::CPayLoadSearchDlg(wxWindow* parent, const CPayLoadSearchRequest& request)
    : wxDialog(parent, wxID_ANY, "Search Dialog"), m_request(request)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const bool blocks = !m_request.m_dataBlockNames.empty();
    // The data type, only with data blocks.
    if (blocks) {
        // Without data blocks these two radio buttons stay null, so later uses must sit behind the
        // same test.
        auto* type = new wxStaticBoxSizer(wxHORIZONTAL, this, "Search Data Type");
        m_pUsePattern = new wxRadioButton(this, idUsePattern, "Data Pattern", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_pUseDataBlock = new wxRadioButton(this, idUseDataBlock, "Data Block");
        type->Add(m_pUsePattern, 0, wxALL, 4);
        type->Add(m_pUseDataBlock, 0, wxALL, 4);
        top->Add(type, 0, wxEXPAND | wxALL, 6);
    }
    auto* field = new wxBoxSizer(wxHORIZONTAL);
    m_pPatternLabel = new wxStaticText(this, 3077, "Data Pattern ");
    field->Add(m_pPatternLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_pPattern = new CXMorvenalEdit(this, idPattern, "", wxDefaultPosition, wxSize(320, -1));
    // The field starts in binary because the stored text is binary digits; the display format is
    // applied after that text is loaded.
    m_pPattern->Initialize(RadixBinX, 0, 0, FALSE, BitTextMsbLeft);
    m_pPattern->SetEditLenght(RadixBinX, payloadsearch::kMaxFieldChars);
    field->Add(m_pPattern, 1, wxEXPAND);
    m_pBlockLabel = new wxStaticText(this, 3078, "Data Block ");
    field->Add(m_pBlockLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_pDataBlocks = new wxChoice(this, idDataBlocks);
    for (const std::string& name : m_request.m_dataBlockNames)
        m_pDataBlocks->Append(wxString::FromUTF8(name.c_str()));
    field->Add(m_pDataBlocks, 1, wxEXPAND);
    top->Add(field, 0, wxEXPAND | wxALL, 6);

    auto* formats = new wxBoxSizer(wxHORIZONTAL);
    const char* names[3] = {"Hex", "Binary", "ASCII"};
    for (int f = 0; f < 3; ++f) {
        // wxRB_GROUP on the first button starts a new exclusive group. The ids must stay
        // consecutive from idHex, and the loop index doubles as the m_nFormat value.
        m_pFormats[f] = new wxRadioButton(this, idHex + f, names[f], wxDefaultPosition, wxDefaultSize, f == 0 ? wxRB_GROUP : 0);
        formats->Add(m_pFormats[f], 0, wxALL, 4);
    }
    top->Add(formats, 0, wxLEFT, 6);

    auto* options = new wxBoxSizer(wxHORIZONTAL);
    auto* direction = new wxStaticBoxSizer(wxVERTICAL, this, "Search Direction");
    m_pForward = new wxRadioButton(this, idForward, "&Forward", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pBackward = new wxRadioButton(this, idBackward, "&Backward");
    direction->Add(m_pForward, 0, wxALL, 3);
    direction->Add(m_pBackward, 0, wxALL, 3);
    options->Add(direction, 1, wxALL, 6);
    auto* from = new wxStaticBoxSizer(wxVERTICAL, this, "Search From");
    m_pFromStart = new wxRadioButton(this, idFromStart, "Start of Samples", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pFromCurrent = new wxRadioButton(this, idFromCurrent, "Current Position");
    from->Add(m_pFromStart, 0, wxALL, 3);
    from->Add(m_pFromCurrent, 0, wxALL, 3);
    options->Add(from, 1, wxALL, 6);
    top->Add(options, 0, wxEXPAND);

    auto* buttons = new wxStdDialogButtonSizer;
    // Search is the default button: Enter in the pattern field runs it.
    auto* search = new wxButton(this, wxID_OK, "Search");
    search->SetDefault();
    buttons->AddButton(search);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);

    // The stored request.
    m_pPattern->SetWindowTextA(m_request.m_strText.c_str());
    m_pFormats[std::clamp(m_request.m_nFormat, 0, 2)]->SetValue(true);
    if (m_request.m_nFormat == 0)
        m_pPattern->ChangeFormatToHex(payloadsearch::kMaxFieldChars);
    else if (m_request.m_nFormat == 2)
        m_pPattern->ChangeFormatToAscii(payloadsearch::kMaxFieldChars);
    // Row and column -2 leave nothing to continue from, so a remembered "Current Position" choice
    // is dropped and its button disabled.
    const bool noPosition = m_request.m_position.m_nRow == -2 && m_request.m_position.m_nCol == -2;
    if (noPosition)
        m_request.m_bFromCurrent = false;
    m_pFromCurrent->Enable(!noPosition);
    (m_request.m_bFromCurrent ? m_pFromCurrent : m_pFromStart)->SetValue(true);
    (m_request.m_bForward ? m_pForward : m_pBackward)->SetValue(true);
    // Setting a radio button from code raises no event, so the label and m_nDirection are brought
    // into line here.
    onDirection(m_request.m_bForward);
    if (blocks) {
        // At least one name exists in this branch, so the upper bound is 0 or more and a stale
        // index lands on a real entry.
        m_pDataBlocks->SetSelection(std::clamp(m_request.m_nDataBlock, 0, static_cast<int>(m_pDataBlocks->GetCount()) - 1));
        (m_request.m_bUsePattern ? m_pUsePattern : m_pUseDataBlock)->SetValue(true);
    } else {
        // A request kept from a host with data blocks could still ask for one; with no buttons to
        // switch back, pattern mode is forced.
        m_request.m_bUsePattern = true;
    }
    showMode(m_request.m_bUsePattern);

    for (int f = 0; f < 3; ++f)
        Bind(wxEVT_RADIOBUTTON, [this, f](wxCommandEvent&) {
            m_request.m_nFormat = f;
            if (f == 0)
                m_pPattern->ChangeFormatToHex(payloadsearch::kMaxFieldChars);
            else if (f == 1)
                m_pPattern->ChangeFormatToBin(payloadsearch::kMaxFieldChars);
            else
                m_pPattern->ChangeFormatToAscii(payloadsearch::kMaxFieldChars);
        }, idHex + f);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onDirection(true); }, idForward);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onDirection(false); }, idBackward);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_request.m_bFromCurrent = false; }, idFromStart);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_request.m_bFromCurrent = true; }, idFromCurrent);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { showMode(true); }, idUsePattern);
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { showMode(false); }, idUseDataBlock);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_request.m_nDataBlock = m_pDataBlocks->GetSelection(); }, idDataBlocks);
    // The handler does not call Skip, so wxDialog's own OK handling does not run and OnOk decides
    // whether the dialog closes.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    m_pPattern->SetFocus();
}

void CPayLoadSearchDlg::onDirection(bool forward)
{
    m_request.m_bForward = forward;
    m_request.m_nDirection = forward ? 1 : 0;
    m_pFromStart->SetLabel(forward ? "Start of Samples" : "End of Samples");
}

void CPayLoadSearchDlg::showMode(bool pattern)
{
    m_request.m_bUsePattern = pattern;
    m_pPattern->Show(pattern);
    m_pPatternLabel->Show(pattern);
    for (wxRadioButton* format : m_pFormats)
        format->Show(pattern);
    m_pDataBlocks->Show(!pattern);
    m_pBlockLabel->Show(!pattern);
    Layout();
}

void CPayLoadSearchDlg::OnOk()
{
    // A data block leaves here with just its index; m_pattern and m_mask keep what they held. No
    // selection (-1) becomes 0.
    if (!m_request.m_bUsePattern) {
        m_request.m_nDataBlock = std::max(m_pDataBlocks->GetSelection(), 0);
        EndModal(wxID_OK);
        return;
    }
    std::string text = m_pPattern->GetValue().utf8_string();
    if (text.empty()) {
        AfxMessageBox(payloadsearch::kEnterPattern, MB_OK);
        return;
    }
    if (text.size() > formatLimit(m_request.m_nFormat)) {
        // The cut text goes back into the field because the conversion below works on the field's
        // contents, not on this string.
        text.resize(formatLimit(m_request.m_nFormat));
        m_pPattern->SetWindowTextA(text.c_str());
    }
    m_pPattern->ChangeFormatToBin(payloadsearch::kMaxFieldChars);
    std::string bits = m_pPattern->GetValue().utf8_string();
    // Fills up to whole bytes at the front: 13 digits get (8 - 5) % 8 = 3 zeros, 16 get none, and
    // an empty text stays empty for PatternFromBits to refuse.
    bits.insert(0, (8 - bits.size() % 8) % 8, '0');
    // 40,960 digits are 5,120 bytes. Padding comes first, so the cut drops whole bytes from the
    // end: 16,384 hex digits become 65,536 bits, of which the first 40,960 stay.
    if (bits.size() > static_cast<size_t>(payloadsearch::kMaxBinaryChars)) {
        AfxMessageBox(payloadsearch::kOnly5k, MB_OK);
        bits.resize(payloadsearch::kMaxBinaryChars);
    }
    // Binary digits are stored whatever the format, as the constructor expects them.
    m_request.m_strText = bits;
    m_pPattern->SetWindowTextA(bits.c_str());
    if (!payloadsearch::PatternFromBits(bits, m_request.m_pattern, m_request.m_mask)) {
        AfxMessageBox(payloadsearch::kEnterPattern, MB_OK);
        return;
    }
    EndModal(wxID_OK);
}
