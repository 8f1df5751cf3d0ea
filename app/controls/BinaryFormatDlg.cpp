#include "app/controls/BinaryFormatDlg.h"

#include "app/controls/NumericEdit.h"
#include "common/ConvertBases.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace binaryformat {

CString OpeningText(const SSetup& setup)
{
    if (!setup.convert)
        return setup.initialText;
    if (!setup.hexadecimal)
        // Each hexadecimal digit gives four binary digits (X gives XXXX),
        // fitted to the field's length.
        return CConvertBases::HexToBin(setup.initialText, setup.length > 0 ? setup.length : -1);
    return CConvertBases::BinToHex2(CConvertBases::ExtendZeroLeft(setup.initialText), -1, true);
}

// A field of no length keeps every digit: fitting it to 0 digits would
// empty it.
CString ResultText(const SSetup& setup, const CString& edited)
{
    if (!setup.convert)
        return edited;
    if (!setup.hexadecimal) {
        const CString bin =
            setup.length > 0 ? CConvertBases::ExtendString(edited, '0', setup.length, true) : edited;
        return CConvertBases::BinToHex2(CConvertBases::ExtendZeroLeft(bin), -1, true);
    }
    const CString bin = CConvertBases::HexToBin(edited, -1);
    return setup.length > 0 ? CConvertBases::ExtendString(bin, '0', 4 * setup.length, true) : bin;
}

} // namespace binaryformat

CBinaryFormatDlg::CBinaryFormatDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Binary Format", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_group = new wxStaticBox(this, kGroupId, " Binary Editor");
    auto* groupSizer = new wxStaticBoxSizer(m_group, wxVERTICAL);
    m_field = new CNumericEdit(m_group, kFieldId, wxEmptyString, wxDefaultPosition, wxSize(220, -1));
    groupSizer->Add(m_field, 0, wxEXPAND | wxALL, 6);
    top->Add(groupSizer, 1, wxEXPAND | wxALL, 8);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

binaryformat::SSetup CBinaryFormatDlg::Setup() const
{
    binaryformat::SSetup setup;
    setup.convert = m_bConvert;
    setup.readOnly = m_bReadOnly;
    setup.hexadecimal = m_bHexadecimal;
    setup.initialText = m_strInitialText;
    setup.length = m_nLength;
    return setup;
}

int CBinaryFormatDlg::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CBinaryFormatDlg::OnInitDialog()
{
    m_field->SetMaxLength(static_cast<unsigned long>(m_nLength > 0 ? m_nLength : 0));
    m_field->SetEditable(!m_bReadOnly);
    m_strResultText = binaryformat::OpeningText(Setup());
    m_field->ChangeValue(ToWx(m_strResultText));
    if (m_bHexadecimal) {
        m_group->SetLabel(" HEX Editor ");
        SetTitle("HEX Format");
    }
    m_field->SetFocus();
}

void CBinaryFormatDlg::OnOK()
{
    if (m_bReadOnly) {
        EndModal(wxID_CANCEL);
        return;
    }
    m_strResultText = binaryformat::ResultText(Setup(), CString(FromWx(m_field->GetValue())));
    EndModal(wxID_OK);
}
