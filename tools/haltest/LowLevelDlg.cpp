/*
 * Builds the window around a CLowLevel and moves texts and flags between its controls and the
 * model's `fields`. A command button goes through Run: controls to fields, the model's method,
 * fields back to controls. The history, browse and SEEPROM handlers follow the same pattern by
 * hand because they need an argument or another dialog in between. ToControls overwrites each
 * control it covers, so FromControls has to run first or what the user typed since the last
 * exchange is lost. The data field also updates the size field on its own as it is edited.
 */
#include "tools/haltest/LowLevelDlg.h"

#include "tools/haltest/HexEdit.h"
#include "tools/haltest/SeepromFieldsDlg.h"

#include "platform/Paths.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <tuple>

namespace brenlow {

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace {

// Finds a control by id anywhere below the dialog, including those inside the static boxes. The
// cast is unchecked and the callers use the result at once, so the id must belong to a control
// already built, and T must be its class or a base of it.
template <typename T>
T* Control(wxWindow* dialog, int id)
{
    return static_cast<T*>(dialog->FindWindow(id));
}

} // namespace

CLowLevelDlg::CLowLevelDlg(wxWindow* parent, CVantrel& hal)
    : wxDialog(parent, wxID_ANY, "Brenlow Program", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(hal)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Without automatic resizing the label keeps its width when the status changes, so a new text
    // needs no fresh layout.
    top->Add(new wxStaticText(this, kIdLowStatus, "", wxDefaultPosition, wxSize(520, -1), wxST_NO_AUTORESIZE), 0,
             wxEXPAND | wxALL, 8);

    auto* basic = new wxStaticBoxSizer(wxVERTICAL, this, " Basic functions ");
    // Controls of a group are children of its static box, not of the dialog. `box` is pointed at
    // the second group's box further down, so the order of these blocks decides where a control
    // lands.
    wxWindow* box = basic->GetStaticBox();
    basic->Add(new wxStaticText(box, wxID_STATIC, "Read/Write data buffer ( hex ) (show last 256 BYTE)"));
    auto* data = new CHexEdit(box, kIdData, true, 128, wxTE_MULTILINE);
    data->SetMinSize(wxSize(-1, 60));
    basic->Add(data, 0, wxEXPAND | wxBOTTOM, 4);
    auto* sizeRow = new wxBoxSizer(wxHORIZONTAL);
    sizeRow->Add(new wxStaticText(box, wxID_STATIC, "Read/Write data size to byte ( decimal )"), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    sizeRow->Add(new wxTextCtrl(box, kIdSize, "", wxDefaultPosition, wxDefaultSize, 0,
                                wxTextValidator(wxFILTER_DIGITS)));
    sizeRow->AddStretchSpacer();
    sizeRow->Add(new wxButton(box, kIdRead, "Read"), 0, wxRIGHT, 4);
    sizeRow->Add(new wxButton(box, kIdWrite, "Write"));
    basic->Add(sizeRow, 0, wxEXPAND | wxBOTTOM, 4);
    // Each tuple holds the ids of one row: the check box with its label, the path field and the
    // browse button.
    for (const auto& file : {std::tuple{kIdDumpToFile, "Dump To File:", kIdDumpPath, kIdDumpBrowse},
                             std::tuple{kIdWriteFromFile, "Write from File:", kIdWritePath, kIdWriteBrowse}}) {
        auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
        fileRow->Add(new wxCheckBox(box, std::get<0>(file), std::get<1>(file)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        fileRow->Add(new wxTextCtrl(box, std::get<2>(file), ""), 1, wxRIGHT, 4);
        fileRow->Add(new wxButton(box, std::get<3>(file), "...", wxDefaultPosition, wxSize(36, -1)));
        basic->Add(fileRow, 0, wxEXPAND | wxBOTTOM, 4);
    }
    auto* formatRow = new wxBoxSizer(wxHORIZONTAL);
    formatRow->Add(new wxRadioButton(box, kIdBinary, "Binary", wxDefaultPosition, wxDefaultSize, wxRB_GROUP), 0,
                   wxRIGHT, 8);
    // Stays disabled, so the user cannot leave Binary and FromControls reads the format as 0
    // unless the model itself was set otherwise.
    auto* text = new wxRadioButton(box, kIdText, "Text");
    text->Disable();
    formatRow->Add(text, 0, wxRIGHT, 16);
    auto* autoRun = new wxCheckBox(box, kIdAutoRun, "Auto run Double click");
    formatRow->Add(autoRun);
    basic->Add(formatRow, 0, wxBOTTOM, 4);
    m_history = new wxListBox(box, kIdHistory, wxDefaultPosition, wxSize(-1, 110));
    basic->Add(m_history, 1, wxEXPAND);
    top->Add(basic, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* additional = new wxStaticBoxSizer(wxVERTICAL, this, " Additional functions ");
    box = additional->GetStaticBox();
    auto* identity = new wxFlexGridSizer(2, 4, 8);
    for (const auto& [button, label, shown] :
         {std::tuple{kIdMacButton, "Mac Address", kIdMac}, std::tuple{kIdBoardIdButton, "Board ID", kIdBoardId},
          std::tuple{kIdPidButton, "PID", kIdPid}}) {
        identity->Add(new wxButton(box, button, label), 0, wxEXPAND);
        identity->Add(new wxStaticText(box, shown, "", wxDefaultPosition, wxSize(160, -1), wxST_NO_AUTORESIZE), 0,
                      wxALIGN_CENTER_VERTICAL);
    }
    additional->Add(identity, 0, wxBOTTOM, 6);
    auto* seepromRow = new wxBoxSizer(wxHORIZONTAL);
    seepromRow->Add(new wxButton(box, kIdReadSeeprom, "Read SEEPROM"), 0, wxRIGHT, 4);
    seepromRow->Add(new wxButton(box, kIdWriteSeeprom, "Write SEEPROM"), 0, wxRIGHT, 4);
    seepromRow->Add(new wxButton(box, kIdSeepromFields, "SEEPROM Fields"));
    additional->Add(seepromRow, 0, wxBOTTOM, 4);
    auto* seeprom = new CHexEdit(box, kIdSeeprom, true, 256, wxTE_MULTILINE);
    seeprom->SetMinSize(wxSize(-1, 80));
    additional->Add(seeprom, 0, wxEXPAND);
    top->Add(additional, 0, wxEXPAND | wxALL, 8);

    // A way out besides Esc and the close box.
    top->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(top);

    // Pairs each button with a model method that takes no arguments; a new command of that form
    // needs only a row here and its button above.
    const struct
    {
        int id;
        void (CLowLevel::*command)();
    } commands[] = {
        {kIdRead, &CLowLevel::Read},
        {kIdWrite, &CLowLevel::Write},
        {kIdMacButton, &CLowLevel::GetMacAddress},
        {kIdBoardIdButton, &CLowLevel::GetBoardId},
        {kIdPidButton, &CLowLevel::GetProductId},
        {kIdReadSeeprom, &CLowLevel::ReadSeeprom},
        {kIdWriteSeeprom, &CLowLevel::WriteSeeprom},
    };
    // The method pointer is copied into the lambda because the table is local to the constructor
    // and gone by the time a button is pressed. Button events travel up from the static boxes, so
    // binding on the dialog is enough.
    for (const auto& c : commands)
        Bind(wxEVT_BUTTON, [this, command = c.command](wxCommandEvent&) { Run(command); }, c.id);
    Bind(wxEVT_BUTTON, &CLowLevelDlg::OnBrowse, this, kIdDumpBrowse);
    Bind(wxEVT_BUTTON, &CLowLevelDlg::OnBrowse, this, kIdWriteBrowse);
    Bind(wxEVT_BUTTON, &CLowLevelDlg::OnSeepromFields, this, kIdSeepromFields);
    // Bound on the data field itself: text events also travel up to parents, and a binding on the
    // dialog would fire for the size, path and SEEPROM fields too.
    data->Bind(wxEVT_TEXT, &CLowLevelDlg::OnDataChanged, this);
    m_history->Bind(wxEVT_LISTBOX_DCLICK, &CLowLevelDlg::OnHistoryDoubleClick, this);
    // Comes last, as it looks up each control by id and uses m_history; it shows the model's
    // defaults, such as the ticked auto run box.
    ToControls();
}

void CLowLevelDlg::FromControls()
{
    SLowLevelFields& f = m_model.fields;
    f.data = FromWx(Control<wxTextCtrl>(this, kIdData)->GetValue());
    f.size = FromWx(Control<wxTextCtrl>(this, kIdSize)->GetValue());
    f.seeprom = FromWx(Control<wxTextCtrl>(this, kIdSeeprom)->GetValue());
    f.dump = Control<wxCheckBox>(this, kIdDumpToFile)->GetValue();
    f.dumpPath = FromWx(Control<wxTextCtrl>(this, kIdDumpPath)->GetValue());
    f.writeFromFile = Control<wxCheckBox>(this, kIdWriteFromFile)->GetValue();
    f.writePath = FromWx(Control<wxTextCtrl>(this, kIdWritePath)->GetValue());
    f.format = Control<wxRadioButton>(this, kIdText)->GetValue() ? 1 : 0;
    f.autoRun = Control<wxCheckBox>(this, kIdAutoRun)->GetValue();
}

// Edits are set with ChangeValue, which sends no text event. SetValue on the data field would
// trigger OnDataChanged and replace the size that the command has just set or cleared.
void CLowLevelDlg::ToControls()
{
    const SLowLevelFields& f = m_model.fields;
    Control<wxStaticText>(this, kIdLowStatus)->SetLabelText(ToWx(f.status));
    Control<wxTextCtrl>(this, kIdData)->ChangeValue(ToWx(f.data));
    Control<wxTextCtrl>(this, kIdSize)->ChangeValue(ToWx(f.size));
    Control<wxStaticText>(this, kIdMac)->SetLabelText(ToWx(f.mac));
    Control<wxStaticText>(this, kIdBoardId)->SetLabelText(ToWx(f.boardId));
    Control<wxStaticText>(this, kIdPid)->SetLabelText(ToWx(f.productId));
    Control<wxTextCtrl>(this, kIdSeeprom)->ChangeValue(ToWx(f.seeprom));
    Control<wxCheckBox>(this, kIdDumpToFile)->SetValue(f.dump);
    Control<wxTextCtrl>(this, kIdDumpPath)->ChangeValue(ToWx(f.dumpPath));
    Control<wxCheckBox>(this, kIdWriteFromFile)->SetValue(f.writeFromFile);
    Control<wxTextCtrl>(this, kIdWritePath)->ChangeValue(ToWx(f.writePath));
    Control<wxRadioButton>(this, f.format ? kIdText : kIdBinary)->SetValue(true);
    Control<wxCheckBox>(this, kIdAutoRun)->SetValue(f.autoRun);
    const std::vector<std::string> lines = m_model.HistoryLines();
    // The model only ever appends to its history, so an equal count means equal lines. Skipping
    // the refill then keeps the list's selection and scroll position.
    if (static_cast<size_t>(m_history->GetCount()) != lines.size()) {
        m_history->Clear();
        for (const std::string& line : lines)
            m_history->Append(ToWx(line));
    }
}

void CLowLevelDlg::Run(void (CLowLevel::*command)())
{
    FromControls();
    (m_model.*command)();
    ToControls();
}

void CLowLevelDlg::OnDataChanged(wxCommandEvent&)
{
    // The size follows what the data field holds.
    Control<wxTextCtrl>(this, kIdSize)
        ->ChangeValue(ToWx(SizeOfData(FromWx(Control<wxTextCtrl>(this, kIdData)->GetValue()))));
}

// The list shows the newest entry first and RunHistoryLine counts the same way, so the selection
// is passed on unchanged; it also ignores an index outside the history, such as -1 for no
// selection.
void CLowLevelDlg::OnHistoryDoubleClick(wxCommandEvent& event)
{
    const int line = event.GetSelection();
    FromControls();
    m_model.RunHistoryLine(line);
    ToControls();
}

void CLowLevelDlg::OnBrowse(wxCommandEvent& event)
{
    const bool dump = event.GetId() == kIdDumpBrowse;
    // The dump file is appended to (and made when missing): it is chosen as
    // a file to save, without the question whether to replace it.
    wxFileDialog dialog(this, wxEmptyString, wxEmptyString, wxEmptyString, dump ? "*.txt|*.txt" : "*.*|*.*",
                        dump ? wxFD_SAVE : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    std::string path = FromWx(dialog.GetPath());
    // A dump name without an extension gets one, so "board" becomes "board.read"; a path to write
    // from is taken as chosen.
    if (dump && platform::PathExtension(path).empty())
        path += ".read";
    // The chosen path is stored after this exchange, because FromControls would otherwise
    // overwrite it with the old text of the path field. Cancelling returns earlier and changes
    // nothing.
    FromControls();
    (dump ? m_model.fields.dumpPath : m_model.fields.writePath) = path;
    ToControls();
}

// Reads the SEEPROM before the fields dialog opens, so the text behind it shows the present
// content, and again after OK to pick up what that dialog may have changed through the same
// connection. Both reads replace what was typed in the SEEPROM field; the other inputs survive
// through FromControls.
void CLowLevelDlg::OnSeepromFields(wxCommandEvent&)
{
    FromControls();
    m_model.ReadSeeprom();
    ToControls();
    CSeepromFieldsDlg dialog(this, m_model.Hal());
    if (dialog.ShowModal() == wxID_OK) {
        FromControls();
        m_model.ReadSeeprom();
        ToControls();
    }
}

} // namespace brenlow
