/*
 * Builds two modal dialogs and carries what the user sets in them back to the caller. The report
 * type dialog works on its own copy of the choice: the radio buttons change its mode at once, the
 * list is read on OK, and the caller fetches the result afterwards. The view setting dialog writes
 * through the settings pointer it was given, the font as soon as it is chosen, the format and the
 * bytes per row on OK. A null settings pointer is allowed there; the dialog then shows defaults
 * and stores nothing.
 */
#include "app/reports/DataReportDlgs.h"

#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <cmath>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/fontdlg.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

// --- Select Report Type ---------------------------------------------------------------------

CSelectReportTypeDlg::CSelectReportTypeDlg(wxWindow* parent, const selectreporttype::SChoice& choice)
    : wxDialog(parent, wxID_ANY, selectreporttype::kCaption), m_choice(choice)
{
    using namespace selectreporttype;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, kGroupText);
    wxWindow* box = group->GetStaticBox();
    m_pRadio[0] = new wxRadioButton(box, kIdSelection, kSelectionText, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pRadio[1] = new wxRadioButton(box, kIdAll, kAllText);
    m_pRadio[2] = new wxRadioButton(box, kIdDevices, kDevicesText);
    // The button's index is the mode itself, so the order of m_pRadio has to match the mode
    // numbers of SChoice.
    for (int mode = 0; mode < 3; ++mode) {
        group->Add(m_pRadio[mode], 0, wxALL, 4);
        m_pRadio[mode]->Bind(wxEVT_RADIOBUTTON, [this, mode](wxCommandEvent&) { onMode(mode); });
    }
    m_pList = new wxListBox(box, kIdList, wxDefaultPosition, wxSize(220, 140), 0, nullptr, wxLB_MULTIPLE);
    // Rows are added in the order of the addresses, so row i stands for addresses[i]; readList
    // relies on that. The chosen flags may be fewer than the addresses, and a row without a flag
    // starts unselected.
    for (size_t i = 0; i < m_choice.addresses.size(); ++i) {
        m_pList->Append(platform::wx::ToWx(ItemText(m_choice.addresses[i])));
        if (i < m_choice.chosen.size() && m_choice.chosen[i])
            m_pList->SetSelection(static_cast<int>(i));
    }
    group->Add(m_pList, 1, wxEXPAND | wxALL, 4);
    top->Add(group, 1, wxEXPAND | wxALL, 8);

    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    // The handler does not skip the event, so wxDialog's own OK handling does not run and the
    // dialog closes only through onOk. That lets onOk keep it open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);

    // Without selected rows in the trace there is no selection to report.
    m_pRadio[0]->Enable(m_choice.selectionAvailable);
    // Moves a choice of the disabled button on to mode 1, as a disabled button must not be the
    // checked one.
    if (m_choice.mode == 0 && !m_choice.selectionAvailable)
        m_choice.mode = 1;
    // SetValue sends no radio event, so onMode does not run here and the list's enabled state is
    // set separately. The mode indexes m_pRadio and must be 0 to 2.
    m_pRadio[m_choice.mode]->SetValue(true);
    m_pList->Enable(ListEnabled(m_choice));
    SetSizerAndFit(top);
}

void CSelectReportTypeDlg::onMode(int mode)
{
    // The mode is stored first because ListEnabled judges the choice as a whole.
    m_choice.mode = mode;
    m_pList->Enable(selectreporttype::ListEnabled(m_choice));
}

void CSelectReportTypeDlg::readList()
{
    // Starts again with one flag per address, whatever the length of the caller's flags was.
    m_choice.chosen.assign(m_choice.addresses.size(), false);
    for (size_t i = 0; i < m_choice.addresses.size(); ++i)
        m_choice.chosen[i] = m_pList->IsSelected(static_cast<int>(i));
}

void CSelectReportTypeDlg::onOk()
{
    // CanAccept looks at m_choice, not at the list box, so the list has to be read before it is
    // asked. On refusal the dialog stays open with the selection as it is.
    readList();
    if (!selectreporttype::CanAccept(m_choice)) {
        AfxMessageBox(selectreporttype::kNoDeviceText, MB_OK | MB_ICONINFORMATION);
        return;
    }
    EndModal(wxID_OK);
}

// --- DataReport View Setting --------------------------------------------------------------------

CDataReportSettingDlg::CDataReportSettingDlg(CDataReportSettings* settings, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, datareportsetting::kCaption), m_pSettings(settings)
{
    using namespace datareportsetting;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "View Setting");
    wxWindow* box = group->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->Add(new wxStaticText(box, wxID_ANY, "DataFormat"), 0, wxALIGN_CENTER_VERTICAL);
    m_pFormat = new wxComboBox(box, kIdFormat, wxString(), wxDefaultPosition, wxSize(110, -1), 0, nullptr,
                               wxCB_READONLY);
    m_pFormat->Clear();
    for (const char* item : kFormatItems)
        m_pFormat->Append(item);
    grid->Add(m_pFormat, 0);
    grid->Add(new wxStaticText(box, wxID_ANY, "Bytes/Row"), 0, wxALIGN_CENTER_VERTICAL);
    m_pBytes = new wxTextCtrl(box, kIdBytes, wxString(), wxDefaultPosition, wxSize(110, -1));
    grid->Add(m_pBytes, 0);
    group->Add(grid, 0, wxALL, 6);
    auto* font = new wxButton(box, kIdFont, "Font");
    group->Add(font, 0, wxALL, 6);
    top->Add(group, 1, wxEXPAND | wxALL, 8);

    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);

    const int item = FormatToItem(m_pSettings ? m_pSettings->m_nDataFormat : CDataReportSettings::kHex);
    // A negative item means the stored format has no row in the box, which then shows no
    // selection.
    if (item >= 0)
        m_pFormat->SetSelection(item);
    m_pBytes->ChangeValue(wxString::Format("%d", m_pSettings ? m_pSettings->m_nBytesPerRow : 20));
    // The chooser starts from the dialog's own font at every opening.
    SetFaceName(m_chooserFont, kChooserFace);
    // Height 0 stands for no size chosen yet; onFont then takes the default point size.
    m_chooserFont.lfHeight = 0;

    m_pBytes->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // The check runs once the focus has moved, as a message box of its
        // own would otherwise take the focus back in the middle.
        CallAfter([this] { onLeaveBytes(); });
    });
    font->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onFont(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
    SetSizerAndFit(top);
}

long CDataReportSettingDlg::GetBytesValue() const
{
    // strtol reads up to the first character that is no digit: "16x" gives 16, "x" gives 0. A
    // number too large for a long comes out as the largest long.
    return std::strtol(m_pBytes->GetValue().utf8_str(), nullptr, 10);
}

void CDataReportSettingDlg::onLeaveBytes()
{
    // This runs from the event queue, so the dialog may have been closed since the field lost the
    // focus; then neither a message nor a change is wanted.
    if (!m_pBytes || !IsShown())
        return;
    // The check goes by the format now shown in the box, which may differ from the stored one
    // until OK.
    const CString text(static_cast<const char*>(m_pFormat->GetValue().utf8_str()));
    const auto check = datareportsetting::CheckOnLeaving(text, GetBytesValue());
    if (check.message)
        AfxMessageBox(check.message, MB_OK | MB_ICONINFORMATION);
    // The value is written back even without a message, so trailing characters that strtol ignored
    // disappear from the field.
    m_pBytes->ChangeValue(wxString::Format("%ld", check.value));
}

void CDataReportSettingDlg::onFont()
{
    wxFontInfo info;
    info.FaceName(ResolveFaceName(m_chooserFont.lfFaceName));
    wxFont start(info);
    // A LOGFONT height is negative for a character height and positive for a cell height; the
    // chooser gets the plain amount, so -13 starts it at 13 pixels.
    if (m_bChooserFontSet && m_chooserFont.lfHeight != 0)
        start.SetPixelSize(wxSize(0, m_chooserFont.lfHeight < 0 ? -m_chooserFont.lfHeight : m_chooserFont.lfHeight));
    else
        start.SetFractionalPointSize(datareportsetting::kChooserTenthsOfPoint / 10.0);
    wxFontData data;
    data.SetInitialFont(start);
    wxFontDialog chooser(this, data);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const wxFont chosen = chooser.GetFontData().GetChosenFont();
    // Starting from the settings' font keeps the fields that the chooser does not offer. Of the
    // size, 10 points become 10 * 96 / 72 = 13.3, rounded to 13 and stored as -13.
    LOGFONT font = m_pSettings ? m_pSettings->m_font.GetLogFont() : LOGFONT{};
    // The character height of the chosen size at the screen's 96 pixels an
    // inch (the toolkit's pixel size is the line's height, a few pixels
    // more, and would grow the font).
    font.lfHeight = -static_cast<LONG>(std::lround(chosen.GetFractionalPointSize() * 96.0 / 72.0));
    // Width 0 leaves the width to the font's own proportions at the new height.
    font.lfWidth = 0;
    font.lfWeight = chosen.GetNumericWeight();
    font.lfItalic = chosen.GetStyle() != wxFONTSTYLE_NORMAL;
    font.lfUnderline = chosen.GetUnderlined();
    font.lfStrikeOut = chosen.GetStrikethrough();
    SetFaceName(font, chosen.GetFaceName().utf8_str());
    // Another press of Font in this dialog starts from this choice.
    m_chooserFont = font;
    m_bChooserFontSet = true;
    // The font is taken at once; Cancel of this dialog keeps it.
    if (m_pSettings)
        m_pSettings->m_font.SetLogFont(font);
}

void CDataReportSettingDlg::onOk()
{
    if (m_pSettings) {
        const CString text(static_cast<const char*>(m_pFormat->GetValue().utf8_str()));
        // The format is stored first, since the rule for the bytes per row is given the new format
        // and not the former one.
        m_pSettings->m_nDataFormat = datareportsetting::TextToFormat(text, m_pSettings->m_nDataFormat);
        m_pSettings->m_nBytesPerRow = datareportsetting::BytesPerRowOnOk(m_pSettings->m_nDataFormat, GetBytesValue());
    }
    EndModal(wxID_OK);
}
