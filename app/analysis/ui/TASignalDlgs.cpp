/*
 * Implements three modal dialogs that let the user arrange signal rows, pick hidden signals and
 * enter a sample number. Their fields are filled by TransferDataToWindow when a dialog opens and
 * read back by TransferDataFromWindow on OK, where a refused number shows a message and keeps the
 * dialog open. In Active Signals the two list boxes merely mirror m_pLists: each button changes
 * that object and then calls fillLists, and onOk commits it once the fields are accepted. Both
 * dialogs with number fields share the parsing and refusal helpers.
 */
#include "app/analysis/ui/TASignalDlgs.h"

#include "app/analysis/ui/TASignalColorDlg.h"
#include "platform/MessageBox.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// A whole decimal number, blanks around it allowed; nothing for any other
// text.
bool parseSignalDlgNumber(const wxString& text, long long& value)
{
    const std::string s = text.Strip(wxString::both).ToStdString();
    // Needed because strtoll turns an empty string into 0 and stops at its end, so a blank field
    // would otherwise pass as the number 0.
    if (s.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover error would
    // make a good number look bad.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(s.c_str(), &end, 10);
    // The whole text must have been used: "12" passes, while "12a" stops at the letter and is
    // refused. A sign is accepted, and the range is left to the caller. As value may be written
    // even on failure, it counts only when the result is true.
    return errno == 0 && end && *end == '\0';
}

void refuseSignalDlgNumber(wxTextCtrl* field, const char* text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    // Focus and selection go back to the field, so the next typing replaces the refused text.
    field->SetFocus();
    field->SelectAll();
}

} // namespace

// --- Active Signals ---------------------------------------------------------------------

CTAActiveSignalsDlg::CTAActiveSignalsDlg(const CTASampleDisplayer& display, wxWindow* parent)
    : wxDialog(parent, IDD, "Active Signals"),
      m_display(const_cast<CTAViewerConfig*>(&display.GetConfig()))
{
    // Takes over the caller's display state; until here m_display had only been given the
    // configuration.
    m_display = display;
    const CTAViewerConfig& config = display.GetConfig();
    showGrid = config.GetOption(CTAViewerConfig::OptionShowGrid) != 0;
    differences = config.GetOption(CTAViewerConfig::OptionDiffInClocks) ? 1 : 0;
    columnWidth = config.GetColumnWidth();
    rowHeight = config.GetRowHeight();
    showValues = config.GetOption(CTAViewerConfig::OptionShowValues) != 0;
    // The numbering differs from the option's: option value 1 becomes 0, Move X Cursor, and any
    // other value becomes 1, Move Y Cursor. Code that stores the choice has to map it back.
    workingCursor = config.GetOption(CTAViewerConfig::OptionWorkingCursor) == 1 ? 0 : 1;
    samplingClock = config.GetOption(CTAViewerConfig::OptionShowSamplingClock) != 0;
    // Has to follow the assignment to m_display, so that the lists start from the caller's rows.
    m_pLists = std::make_unique<tanav::CActiveSignals>(m_display);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxStaticBoxSizer(wxVERTICAL, this, "Remaining Signals");
    m_pRemaining = new wxListBox(left->GetStaticBox(), ID_REMAINING, wxDefaultPosition, wxSize(160, 220), 0,
                                 nullptr, wxLB_EXTENDED);
    left->Add(m_pRemaining, 1, wxEXPAND | wxALL, 4);
    auto* middle = new wxBoxSizer(wxVERTICAL);
    middle->Add(new wxButton(this, ID_ADD, "Add -->"), 0, wxEXPAND | wxALL, 3);
    middle->Add(new wxButton(this, ID_ADD_ALL, "Add All -->>"), 0, wxEXPAND | wxALL, 3);
    middle->Add(new wxButton(this, ID_REMOVE, "<-- Remove"), 0, wxEXPAND | wxALL, 3);
    middle->Add(new wxButton(this, ID_REMOVE_ALL, "<<-- Remove All"), 0, wxEXPAND | wxALL, 3);
    auto* right = new wxStaticBoxSizer(wxVERTICAL, this, "Active Signals");
    m_pActive = new wxListBox(right->GetStaticBox(), ID_ACTIVE, wxDefaultPosition, wxSize(160, 220), 0, nullptr,
                              wxLB_EXTENDED);
    right->Add(m_pActive, 1, wxEXPAND | wxALL, 4);
    lists->Add(left, 1, wxEXPAND | wxALL, 4);
    lists->Add(middle, 0, wxALIGN_CENTER_VERTICAL);
    lists->Add(right, 1, wxEXPAND | wxALL, 4);

    auto* options = new wxFlexGridSizer(2, 4, 12);
    m_pGrid = new wxCheckBox(this, ID_SHOW_GRID, "Show Grid Lines");
    m_pValues = new wxCheckBox(this, ID_SHOW_VALUES, "Show Signal Values");
    m_pClock = new wxCheckBox(this, ID_SAMPLING_CLOCK, "Show Sampling Clock");
    // wxRB_GROUP starts a group that takes in the radio buttons created after it until the next
    // such flag. Creation order therefore matters: without the flag on Move X Cursor, all four
    // buttons would exclude each other.
    m_pDiffTime = new wxRadioButton(this, ID_DIFF_TIME, "Show Differences in Time", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_pDiffClocks = new wxRadioButton(this, ID_DIFF_CLOCKS, "Show Differences in Sampling Clock");
    m_pMoveX = new wxRadioButton(this, ID_MOVE_X, "Move X Cursor", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_pMoveY = new wxRadioButton(this, ID_MOVE_Y, "Move Y Cursor");
    m_pColumnWidth = new wxTextCtrl(this, ID_COLUMN_WIDTH);
    m_pRowHeight = new wxTextCtrl(this, ID_ROW_HEIGHT);
    auto field = [&](const char* label, wxTextCtrl* edit) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(edit, 1);
        return row;
    };
    // The sizer fills its two columns row by row, so the order of these calls puts check boxes and
    // number fields on the left and radio buttons on the right. The nine entries make five rows,
    // the last with only the row height.
    options->Add(m_pGrid);
    options->Add(m_pDiffTime);
    options->Add(m_pValues);
    options->Add(m_pDiffClocks);
    options->Add(m_pClock);
    options->Add(m_pMoveX);
    options->Add(field("Column Width :", m_pColumnWidth));
    options->Add(m_pMoveY);
    options->Add(field("Row Height :", m_pRowHeight));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(lists, 1, wxEXPAND);
    top->Add(options, 0, wxALL, 8);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(new wxButton(this, ID_SET_COLORS, "&Set Colors"), 0, wxALL, 4);
    buttonRow->AddStretchSpacer();
    buttonRow->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0);
    top->Add(buttonRow, 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);

    // The colours chosen there become the configuration's on OK; the
    // opener's Cancel puts the configuration back as it was.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            auto& config = const_cast<CTAViewerConfig&>(m_display.GetConfig());
            CTASignalColorDlg colours(config, this);
            if (colours.ShowModal() != wxID_OK)
                return;
            // Copying the colours one by one leaves the other settings of the configuration alone.
            for (int i = 0; i < CTAViewerConfig::kColours; ++i)
                config.SetColour(i, colours.GetConfig().GetColour(i));
        },
        ID_SET_COLORS);
    Bind(wxEVT_BUTTON, &CTAActiveSignalsDlg::onAdd, this, ID_ADD);
    Bind(wxEVT_BUTTON, &CTAActiveSignalsDlg::onRemove, this, ID_REMOVE);
    // A double click on a row does the same as the button beside the list.
    Bind(wxEVT_LISTBOX_DCLICK, &CTAActiveSignalsDlg::onAdd, this, ID_REMAINING);
    Bind(wxEVT_LISTBOX_DCLICK, &CTAActiveSignalsDlg::onRemove, this, ID_ACTIVE);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_pLists->AddAll();
            fillLists();
        },
        ID_ADD_ALL);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_pLists->RemoveAll();
            fillLists();
        },
        ID_REMOVE_ALL);
    // onOk takes the place of wxDialog's own OK handling, so it must do the validation, the
    // transfer and the closing itself.
    Bind(wxEVT_BUTTON, &CTAActiveSignalsDlg::onOk, this, wxID_OK);
    fillLists();
}

void CTAActiveSignalsDlg::fillLists()
{
    // Both boxes are rebuilt in the order of m_pLists, which drops any selection. The row numbers
    // must keep matching the positions in those lists, because Add and Remove are given row
    // numbers and not names.
    m_pRemaining->Clear();
    for (const std::string& name : m_pLists->Remaining())
        m_pRemaining->Append(name);
    m_pActive->Clear();
    for (const std::string& name : m_pLists->Active())
        m_pActive->Append(name);
}

std::vector<int> CTAActiveSignalsDlg::chosen(wxListBox* list) const
{
    wxArrayInt selections;
    list->GetSelections(selections);
    return std::vector<int>(selections.begin(), selections.end());
}

void CTAActiveSignalsDlg::onAdd(wxCommandEvent&)
{
    // The first selected active row is passed along as the position, or -1 if none is selected.
    // With rows 0 and 3 selected on the left and row 2 on the right, the call is Add({0, 3}, 2).
    // Selections have to be read before fillLists clears them.
    const std::vector<int> active = chosen(m_pActive);
    m_pLists->Add(chosen(m_pRemaining), active.empty() ? -1 : active.front());
    fillLists();
}

void CTAActiveSignalsDlg::onRemove(wxCommandEvent&)
{
    m_pLists->Remove(chosen(m_pActive));
    fillLists();
}

void CTAActiveSignalsDlg::onOk(wxCommandEvent&)
{
    // On a refusal the message has already been shown, and returning without EndModal keeps the
    // dialog open with the lists uncommitted.
    if (!Validate() || !TransferDataFromWindow())
        return;
    m_pLists->Commit();
    EndModal(wxID_OK);
}

bool CTAActiveSignalsDlg::TransferDataToWindow()
{
    m_pGrid->SetValue(showGrid);
    (differences ? m_pDiffClocks : m_pDiffTime)->SetValue(true);
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    m_pColumnWidth->ChangeValue(wxString::Format("%d", columnWidth));
    m_pRowHeight->ChangeValue(wxString::Format("%d", rowHeight));
    m_pValues->SetValue(showValues);
    (workingCursor == 0 ? m_pMoveX : m_pMoveY)->SetValue(true);
    m_pClock->SetValue(samplingClock);
    return true;
}

bool CTAActiveSignalsDlg::TransferDataFromWindow()
{
    long long width = 0, height = 0;
    const bool widthRead = parseSignalDlgNumber(m_pColumnWidth->GetValue(), width);
    // Unreadable text and a number that ColumnWidthField turns down both end as an empty optional,
    // so one message serves both cases. The height below works the same way.
    const std::optional<int> w = widthRead ? tanav::ColumnWidthField(width) : std::nullopt;
    if (!w) {
        refuseSignalDlgNumber(m_pColumnWidth, "Please enter an integer between 1 and 301.");
        return false;
    }
    const bool heightRead = parseSignalDlgNumber(m_pRowHeight->GetValue(), height);
    const std::optional<int> h = heightRead ? tanav::RowHeightField(height) : std::nullopt;
    if (!h) {
        refuseSignalDlgNumber(m_pRowHeight, "Please enter an integer between 1 and 95.");
        return false;
    }
    // The members are written only after both numbers have passed. A good width next to a bad
    // height changes nothing, so the options never hold a half-read state.
    columnWidth = *w;
    rowHeight = *h;
    showGrid = m_pGrid->GetValue();
    // One button of each pair is enough to ask, as exactly one of the two is set.
    differences = m_pDiffClocks->GetValue() ? 1 : 0;
    showValues = m_pValues->GetValue();
    workingCursor = m_pMoveX->GetValue() ? 0 : 1;
    samplingClock = m_pClock->GetValue();
    return true;
}

// --- Insert Signal ----------------------------------------------------------------------

CTAInsertSignalDlg::CTAInsertSignalDlg(const CTASampleDisplayer& display, int position, wxWindow* parent)
    : wxDialog(parent, IDD, "Insert Signal"), m_display(display), m_nPosition(position)
{
    // The dialog keeps a reference to the caller's displayer and uses it again in onOk, so the
    // displayer must outlive the dialog. The position is just stored for the caller to read back.
    m_pList = new wxListBox(this, ID_LIST, wxDefaultPosition, wxSize(200, 220), 0, nullptr, wxLB_EXTENDED);
    for (const std::string& name : tanav::HiddenSignalNames(display))
        m_pList->Append(name);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pList, 1, wxEXPAND | wxALL, 6);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &CTAInsertSignalDlg::onOk, this, wxID_OK);
}

void CTAInsertSignalDlg::onOk(wxCommandEvent&)
{
    wxArrayInt selections;
    m_pList->GetSelections(selections);
    m_chosen.clear();
    for (int i : selections) {
        // The limit counts accepted signals, so a name that is not found uses up no place.
        if (m_chosen.size() >= static_cast<size_t>(CTASampleDisplayer::kSignals))
            break;
        // A row number in this list is not a signal index, because only hidden signals are listed.
        // The name leads back to the index, and a negative result is skipped.
        const int index = tanav::SignalIndexOfName(m_display, m_pList->GetString(static_cast<unsigned>(i)).ToStdString());
        if (index >= 0)
            m_chosen.push_back(index);
    }
    // OK closes the dialog even with nothing selected; GetChosen is then empty.
    EndModal(wxID_OK);
}

// --- Go To ------------------------------------------------------------------------------

CTAGoToDlg::CTAGoToDlg(wxWindow* parent) : wxDialog(parent, IDD, "  Go To")
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Go to Sample No :"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // No OK handler is bound for this dialog. wxDialog's own handling calls TransferDataFromWindow
    // and closes only if it returns true.
    m_pValue = new wxTextCtrl(this, ID_VALUE, "", wxDefaultPosition, wxSize(120, -1));
    row->Add(m_pValue, 1);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    SetSizerAndFit(top);
}

bool CTAGoToDlg::TransferDataToWindow()
{
    // Runs as the dialog opens, so SetValue has to be called before showing it to have an effect
    // on the field.
    m_pValue->ChangeValue(wxString::Format("%d", m_nValue));
    return true;
}

bool CTAGoToDlg::TransferDataFromWindow()
{
    long long value = 0;
    // Both ends of the range are allowed: with 0 to 10, the entry 10 passes and 11 is refused. The
    // comparison is made in long long, before the cast to int below; cut down first, 4294967301
    // would turn into 5 and pass.
    if (!parseSignalDlgNumber(m_pValue->GetValue(), value) || value < m_nMin || value > m_nMax) {
        const wxString text = wxString::Format("Please enter an integer between %d and %d.", m_nMin, m_nMax);
        // The temporary UTF-8 buffer lives until the end of this statement, which covers the whole
        // time the message box is open.
        refuseSignalDlgNumber(m_pValue, text.utf8_str().data());
        return false;
    }
    m_nValue = static_cast<int>(value);
    return true;
}
