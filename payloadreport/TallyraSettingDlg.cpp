/*
 * Edits a copy of a payload view's settings in a modal window and writes it back when OK accepts
 * the input. The constructor takes the copy, builds the controls and fills them from it. Choosing
 * a format, a font or a parameter check changes the copy at once, while the row width, view, radix
 * and two show boxes are read from the controls at OK. The caller's setting is read again on a
 * format change, so it has to outlive the dialog.
 */
#include "payloadreport/TallyraSettingDlg.h"

#include "payloadreport/TallyraDoc.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/fontdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

using platform::wx::ToWx;

namespace {

// The description of a font the chooser gave.
STallyraLogFont LogFontOf(const wxFont& font, const STallyraLogFont& previous)
{
    // Starting from the previous record keeps what is not taken from the chooser, such as the
    // character set, the pitch and the escapement.
    STallyraLogFont out = previous;
    const int pixels = font.GetPixelSize().GetHeight();
    // The negative sign marks a character height in pixels. Without a pixel size the points are
    // converted at 96 dots an inch, and the 36 rounds to the nearest pixel: 11 points give (1056 +
    // 36) / 72 = 15.
    out.lfHeight = -(pixels > 0 ? pixels : (font.GetPointSize() * 96 + 36) / 72);
    out.lfWeight = font.GetNumericWeight();
    out.lfItalic = font.GetStyle() != wxFONTSTYLE_NORMAL;
    out.lfUnderline = font.GetUnderlined();
    out.lfStrikeOut = font.GetStrikethrough();
    out.SetFaceName(platform::wx::FromWx(font.GetFaceName()).c_str());
    return out;
}

} // namespace

// The setting must not be null, since its values are read before the body runs. A null doc is
// accepted and leaves the captions without their document text.
CTallyraSettingDlg::CTallyraSettingDlg(wxWindow* parent, CTallyraSetting* setting, const CTallyraDoc* doc)
    : wxDialog(parent, wxID_ANY, "Data Report Setting"), m_pSetting(setting),
      m_values(tallyrasetting::OpenValues(*setting))
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);

    auto* format = new wxStaticBoxSizer(wxVERTICAL, this, "Data Format");
    // The order in m_pFormat has to match the radio indexes of FormatToRadio and RadioToFormat: 0
    // binary, 1 hexadecimal, 2 ASCII. wxRB_GROUP starts a new group, so these three exclude one
    // another and not the radios of the other boxes.
    m_pFormat[0] = new wxRadioButton(format->GetStaticBox(), idBinary, "Binary", wxDefaultPosition, wxDefaultSize,
                                     wxRB_GROUP);
    m_pFormat[1] = new wxRadioButton(format->GetStaticBox(), idHex, "Hex");
    m_pFormat[2] = new wxRadioButton(format->GetStaticBox(), idAscii, "ASCII");
    for (int i = 0; i < 3; ++i) {
        format->Add(m_pFormat[i], 0, wxALL, 3);
        m_pFormat[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnFormat(i); });
    }
    auto* bytesRow = new wxBoxSizer(wxHORIZONTAL);
    bytesRow->Add(new wxStaticText(format->GetStaticBox(), wxID_ANY, "Byte / Row  :"), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_pBytes = new wxTextCtrl(format->GetStaticBox(), idBytesPerRow);
    bytesRow->Add(m_pBytes, 1, wxALL, 3);
    format->Add(bytesRow, 0, wxEXPAND);
    m_pTextPanel = new wxCheckBox(format->GetStaticBox(), idShowTextPanel, "Show ASCII Panel");
    format->Add(m_pTextPanel, 0, wxALL, 3);
    left->Add(format, 0, wxEXPAND | wxALL, 4);

    auto* view = new wxStaticBoxSizer(wxVERTICAL, this, "View Format");
    const CString sub0 = doc ? doc->GetSubParamCaption(0) : CString();
    const CString sub1 = doc ? doc->GetSubParamCaption(1) : CString();
    m_pView[0] = new wxRadioButton(view->GetStaticBox(), idViewFirst, ToWx(tallyrasetting::FirstViewCaption(sub0)),
                                   wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pView[1] = new wxRadioButton(view->GetStaticBox(), idViewSecond,
                                   ToWx(tallyrasetting::SecondViewCaption(sub0, sub1)));
    view->Add(m_pView[0], 0, wxALL, 3);
    view->Add(m_pView[1], 0, wxALL, 3);
    left->Add(view, 0, wxEXPAND | wxALL, 4);

    auto* offset = new wxStaticBoxSizer(wxVERTICAL, this, "Data Offset");
    m_pRadix[0] = new wxRadioButton(offset->GetStaticBox(), idOffsetDecimal, "Decimal", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_pRadix[1] = new wxRadioButton(offset->GetStaticBox(), idOffsetHex, "Hex");
    m_pOffset = new wxCheckBox(offset->GetStaticBox(), idShowOffset, "Show Offset");
    offset->Add(m_pRadix[0], 0, wxALL, 3);
    offset->Add(m_pRadix[1], 0, wxALL, 3);
    offset->Add(m_pOffset, 0, wxALL, 3);
    left->Add(offset, 0, wxEXPAND | wxALL, 4);
    auto* font = new wxButton(this, idFont, "Font");
    font->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFont(); });
    left->Add(font, 0, wxALL, 4);
    columns->Add(left, 0, wxEXPAND);

    auto* base = new wxStaticBoxSizer(wxVERTICAL, this, "Report Base");
    m_pParams = new wxCheckListBox(base->GetStaticBox(), idParamList, wxDefaultPosition, wxSize(180, 160));
    // One entry is appended per flag, in flag order, so a list index is also the index into
    // m_values.checks.
    for (size_t i = 0; i < m_values.checks.size(); ++i)
        m_pParams->Append(ToWx(doc ? doc->GetParamCaption(static_cast<int>(i)) : CString()));
    m_pParams->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent& e) { OnParamChecked(e.GetInt()); });
    base->Add(m_pParams, 1, wxEXPAND | wxALL, 3);
    columns->Add(base, 1, wxEXPAND | wxALL, 4);
    top->Add(columns, 1, wxEXPAND);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    // The handler does not skip the event, so the stock OK handling of wxDialog does not run and
    // OnOk alone decides whether the window closes. Cancel keeps the stock handling and stores
    // nothing.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);

    // Runs after the controls exist, because it writes through their pointers.
    ShowValues();
    SetSizerAndFit(top);
}

void CTallyraSettingDlg::ShowValues()
{
    m_pFormat[m_values.formatRadio]->SetValue(true);
    m_pBytes->ChangeValue(wxString::Format("%d", m_values.bytesPerRow));
    m_pTextPanel->SetValue(m_values.showTextPanel != FALSE);
    m_pTextPanel->Show(m_values.textPanelCheckShown);
    m_pView[m_values.viewRadio]->SetValue(true);
    m_pRadix[m_values.radixRadio]->SetValue(true);
    m_pOffset->SetValue(m_values.showOffset != FALSE);
    for (size_t i = 0; i < m_values.checks.size(); ++i)
        m_pParams->Check(static_cast<unsigned>(i), m_values.checks[i] != 0);
}

void CTallyraSettingDlg::OnFormat(int radio)
{
    tallyrasetting::ChooseFormat(m_values, *m_pSetting, radio);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    m_pBytes->ChangeValue(wxString::Format("%d", m_values.bytesPerRow));
    m_pTextPanel->Show(m_values.textPanelCheckShown);
    // Sizers leave hidden windows out, so the check box gains or gives up its room when the layout
    // runs again.
    Layout();
}

void CTallyraSettingDlg::OnFont()
{
    // The values hold just the font record. A temporary setting turns it into the toolkit font
    // that the chooser starts from.
    CTallyraSetting working;
    working.SetLogFont(m_values.font);
    wxFontData data;
    data.SetInitialFont(working.GetFont());
    data.EnableEffects(false);
    wxFontDialog chooser(this, data);
    if (chooser.ShowModal() == wxID_OK)
        m_values.font = LogFontOf(chooser.GetFontData().GetChosenFont(), m_values.font);
}

void CTallyraSettingDlg::OnParamChecked(int entry)
{
    // The whole list is copied first, so KeepOneChecked judges the state after the click. If entry
    // 1 was the last one checked, the copy becomes 0, 0, 0 and is put back to 0, 1, 0.
    for (size_t i = 0; i < m_values.checks.size(); ++i)
        m_values.checks[i] = m_pParams->IsChecked(static_cast<unsigned>(i)) ? 1 : 0;
    if (tallyrasetting::KeepOneChecked(m_values, entry))
        return;
    m_pParams->Check(static_cast<unsigned>(entry), true);
    AfxMessageBox(tallyrasetting::kAtLeastOneText, MB_OK);
}

void CTallyraSettingDlg::OnOk()
{
    const std::string text = platform::wx::FromWx(m_pBytes->GetValue());
    char* end = nullptr;
    // The whole text has to be a number: "16x" stops at the x and is refused. A number too large
    // for the type comes back as its limit and fails the range test. Nothing has been stored at
    // that point, so the dialog stays open with its values.
    const long long bytes = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || (end && *end) || !tallyrasetting::IsRowWidthAccepted(bytes)) {
        AfxMessageBox(tallyrasetting::kRowWidthRangeText, MB_OK | MB_ICONEXCLAMATION);
        m_pBytes->SetFocus();
        return;
    }
    m_values.bytesPerRow = static_cast<int>(bytes);
    for (int i = 0; i < 3; ++i)
        if (m_pFormat[i]->GetValue())
            m_values.formatRadio = i;
    m_values.viewRadio = m_pView[0]->GetValue() ? 0 : 1;
    m_values.radixRadio = m_pRadix[0]->GetValue() ? 0 : 1;
    // A hidden check box still reports its last state. ApplyValues turns the panel off for ASCII,
    // whatever is read here.
    m_values.showTextPanel = m_pTextPanel->GetValue() ? TRUE : FALSE;
    m_values.showOffset = m_pOffset->GetValue() ? TRUE : FALSE;
    for (size_t i = 0; i < m_values.checks.size(); ++i)
        m_values.checks[i] = m_pParams->IsChecked(static_cast<unsigned>(i)) ? 1 : 0;
    tallyrasetting::ApplyValues(m_values, *m_pSetting);
    EndModal(wxID_OK);
}
