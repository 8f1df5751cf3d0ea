/*
 * Keeps one pattern as hex digits in m_strHexPattern while the edit shows it in hex, binary or
 * ASCII. Typing updates the kept pattern through OnTextChanged, and SelectRadix saves it, changes
 * the entry type and rewrites the edit from it. m_updating marks the dialog's own writes to the
 * edit so that they are not taken for typing. ShowModal fills the controls before the modal loop
 * starts, and OnOK normalizes the text and refuses an empty one.
 */
#include "app/search/SearchDataPatternDlg.h"

#include "app/controls/NumericEdit.h"
#include "common/ConvertBases.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace datapattern {

CString PatternHex(int entryType, const CString& text, const CString& keptHex)
{
    switch (entryType) {
    case 4:
        return CConvertBases::BinToHex(text);
    case 7:
        return keptHex;
    default:
        return text;
    }
}

CString ShownText(int entryType, const CString& hex)
{
    switch (entryType) {
    case 4:
        return CConvertBases::HexToBin(hex, -1);
    case 7:
        return CConvertBases::HexToTxt(hex);
    default:
        return hex;
    }
}

// In ASCII, text that still equals the rendering of the kept pattern leaves that pattern alone, so
// bytes that would not convert back from their text form are not lost.
CString HexAfterTyping(int entryType, const CString& text, const CString& keptHex)
{
    switch (entryType) {
    case 4:
        return CConvertBases::BinToHex(text);
    case 7:
        return text == CConvertBases::HexToTxt(keptHex) ? keptHex : CConvertBases::TxtToHex(text);
    default:
        return text;
    }
}

// "ABC" has three digits and becomes "0ABC"; an empty or even text comes back unchanged.
CString WholeBytesHex(const CString& hex)
{
    return hex.GetLength() % 2 ? "0" + hex : hex;
}

} // namespace datapattern

CSearchDataPatternDlg::CSearchDataPatternDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Search For Data Pattern")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Search For");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, "Data Pattern :"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             6);
    m_edit = new CNumericEdit(group->GetStaticBox(), kEditId, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    row->Add(m_edit, 1, wxEXPAND);
    group->Add(row, 0, wxEXPAND | wxALL, 6);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    const char* names[] = {"Hex", "Binary", "ASCII"};
    for (int i = 0; i < 3; ++i) {
        // The ids run on from kHexId, so 3003, 3004 and 3005 must stay consecutive and in the
        // order of the names.
        m_radios[i] = new wxRadioButton(group->GetStaticBox(), kHexId + i, names[i], wxDefaultPosition, wxDefaultSize,
                                        i == 0 ? wxRB_GROUP : 0);
        radios->Add(m_radios[i], 0, wxRIGHT, 10);
        m_radios[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { SelectRadix(i); });
    }
    group->Add(radios, 0, wxALL, 6);
    top->Add(group, 0, wxEXPAND | wxALL, 8);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK);
    // Return in the pattern's edit searches, as a click on OK does.
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    m_edit->Initialize(2, -1);
    m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnTextChanged(); });
    m_edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        LeaveEdit();
        event.Skip();
    });
    // This handler does not skip the event, so wxDialog's own closing on OK does not run and OnOK
    // can keep the dialog open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

int CSearchDataPatternDlg::GetEntryType() const
{
    return m_nType;
}

// The edit holds its own copy of the type, which must change together with m_nType; the text is
// not converted here.
void CSearchDataPatternDlg::SetEntryType(int type)
{
    m_nType = type;
    m_edit->m_nEntryType = type;
}

CString CSearchDataPatternDlg::GetPatternHex() const
{
    return datapattern::PatternHex(m_nType, CString(FromWx(m_edit->GetValue())), m_strHexPattern);
}

int CSearchDataPatternDlg::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CSearchDataPatternDlg::OnInitDialog()
{
    m_edit->SetTextColor(0xFF0000);
    // Any type other than 4 or 7 opens as hex.
    const int radix = m_nType == 4 ? 1 : m_nType == 7 ? 2 : 0;
    m_radios[radix]->SetValue(true);
    SelectRadix(radix);
}

void CSearchDataPatternDlg::SelectRadix(int radix)
{
    static constexpr int kTypes[] = {2, 4, 7};
    if (radix < 0 || radix > 2)
        return;
    // The pattern is read under the old type, before SetEntryType changes how the text is
    // interpreted. On opening in hex or binary the edit may still be empty, and an empty result
    // must not wipe the pattern the caller has set.
    const CString hex = GetPatternHex();
    if (!hex.IsEmpty() || m_nType == 7)
        m_strHexPattern = hex;
    SetEntryType(kTypes[radix]);
    m_radios[radix]->SetValue(true);
    m_updating = true;
    if (radix != 0 || !m_strHexPattern.IsEmpty())
        m_edit->ChangeValue(ToWx(datapattern::ShownText(m_nType, m_strHexPattern)));
    m_updating = false;
}

void CSearchDataPatternDlg::OnTextChanged()
{
    if (m_updating)
        return;
    m_strHexPattern = datapattern::HexAfterTyping(m_nType, CString(FromWx(m_edit->GetValue())), m_strHexPattern);
}

void CSearchDataPatternDlg::LeaveEdit()
{
    if (m_nType != 2)
        return;
    const CString typed(FromWx(m_edit->GetValue()));
    const CString text = datapattern::WholeBytesHex(typed);
    // The padded text is stored directly below, as OnTextChanged ignores writes made under
    // m_updating.
    if (text != typed) {
        m_updating = true;
        m_edit->ChangeValue(ToWx(text));
        m_updating = false;
    }
    m_strHexPattern = text;
}

bool CSearchDataPatternDlg::OnOK()
{
    // Return can press OK while the edit still has the focus, so the padding cannot wait for the
    // focus to leave.
    LeaveEdit();
    if (m_edit->GetValue().IsEmpty()) {
        platform::ShowMessageBox(kEmptyMessage, nullptr, MB_OK);
        return false;
    }
    OnTextChanged();
    // EndModal is valid only in a modal loop; without one the result is just returned.
    if (IsModal())
        EndModal(wxID_OK);
    return true;
}
