/*
 * Turns a print-range choice into the first and last item to print, and runs the wx dialog that
 * collects that choice. ResolvePrintRange asks an IPrintRangeSource for positions and, when an end
 * can't be found, shows a message and returns nothing. The dialog stores what its setters receive
 * and copies it into the controls in TransferDataToWindow, so the setters have to run before it is
 * shown; GetChoice reads the controls back. The radio buttons are indexed by
 * SPrintRangeChoice::Kind, so the enum values and the array slots filled in build must stay in
 * step.
 */
#include "app/viewer/PrintSetupDlg.h"

#include "app/model/Vocabulary.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdint>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace viewer {

namespace {

void tell(const CString& text)
{
    platform::ShowMessageBox(text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// An index outside the three cursors gives an empty name, so a bad choice can't read past the
// table while a message is being formatted.
const char* cursorName(int which)
{
    return which >= 0 && which < 3 ? SPrintRangeTexts::kCursorNames[which] : "";
}

const char* kindName(int kind)
{
    return kind >= 0 && kind < 5 ? g_szItemKinds[kind] : "";
}

} // namespace

// A returned range with selection set, or one for an unknown kind, has both ends merely reset, so
// the caller must look at selection before using start and end.
std::optional<SPrintRange> ResolvePrintRange(const SPrintRangeChoice& choice, IPrintRangeSource& source)
{
    SPrintRange range;
    range.start.Reset();
    range.end.Reset();
    switch (choice.kind) {
    case SPrintRangeChoice::AllSamples: {
        // The mask comes from the levels the pane shows, while the number range below uses the
        // application's display settings.
        const int mask = source.GetVisibleLevels();
        range.start = source.FirstItem(mask);
        range.end = source.LastItem(mask);
        // Tested before the filter step so that only items that were found are converted to the
        // filtered view.
        if (range.start.IsNull() || range.end.IsNull()) {
            tell(SPrintRangeTexts::kNothingToPrint);
            return std::nullopt;
        }
        if (source.IsFilterActive()) {
            range.start = source.ToFilteredView(range.start);
            range.end = source.ToFilteredView(range.end);
        }
        return range;
    }
    case SPrintRangeChoice::CursorRange: {
        // Cursor positions are used as the source returns them, without the filtered-view
        // conversion the other two computed ranges apply.
        range.start = source.GetCursor(choice.startCursor);
        range.end = source.GetCursor(choice.endCursor);
        const bool startMissing = range.start.IsNull();
        const bool endMissing = range.end.IsNull();
        CString text;
        // With the start on cursor 0 and the end on cursor 1, both null gives "T-Cursor and
        // X-Cursor are hidden"; if only the end is null the text is "X-Cursor is hidden". An empty
        // text means both ends were found.
        if (startMissing && endMissing)
            text.Format(SPrintRangeTexts::kBothHidden, cursorName(choice.startCursor), cursorName(choice.endCursor));
        else if (startMissing || endMissing)
            text.Format(SPrintRangeTexts::kOneHidden, cursorName(startMissing ? choice.startCursor : choice.endCursor));
        if (!text.IsEmpty()) {
            tell(text);
            return std::nullopt;
        }
        return range;
    }
    case SPrintRangeChoice::NumberRange: {
        // The numbers name the objects as the trace view shows them.
        const int mask = source.GetAppLevelMask();
        const int first = choice.startNumber;
        const int last = choice.endNumber;
        // Both ends are looked up before either is judged, so a single message can name two
        // invalid numbers.
        range.start = source.PositionFromNumber(choice.startKind, first, mask);
        range.end = source.PositionFromNumber(choice.endKind, last, mask);
        CString startText;
        CString endText;
        if (range.start.IsNull())
            startText.Format(SPrintRangeTexts::kInvalidStart, kindName(choice.startKind), first);
        if (range.end.IsNull())
            endText.Format(SPrintRangeTexts::kInvalidEnd, kindName(choice.endKind), last);
        if (!startText.IsEmpty() || !endText.IsEmpty()) {
            // With one bad end the other text is empty and the message is just that end's
            // sentence; the joining " and " goes in only when both are bad.
            CString text = startText;
            if (!startText.IsEmpty() && !endText.IsEmpty())
                text += " and \t\n";
            text += endText;
            tell(text);
            return std::nullopt;
        }
        // The numbers count the whole trace's items; in the non-control
        // transfers view the view's transfers holding them print.
        if (source.IsFilterActive()) {
            range.start = source.ToFilteredView(range.start);
            range.end = source.ToFilteredView(range.end);
        }
        // Done after the filter conversion, so the levels opened are those leading to the items
        // that are returned.
        source.ExpandPathTo(range.start);
        source.ExpandPathTo(range.end);
        return range;
    }
    case SPrintRangeChoice::SelectedSamples:
        // The selected rows themselves are the range; no position is worked out here.
        range.selection = true;
        return range;
    default:
        return range;
    }
}

// --- the dialog ------------------------------------------------------------------------

CPrintRangeDlg::CPrintRangeDlg(wxWindow* parent, bool preview)
    : wxDialog(parent, wxID_ANY, preview ? kPreviewCaption : kCaption)
{
    build();
}

// Creates the controls only. The two kind lists stay empty because the object counts arrive after
// construction; fillKinds fills them when the dialog is shown.
void CPrintRangeDlg::build()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Print Range");
    wxWindow* area = box->GetStaticBox();

    // wxRB_GROUP starts the group here, and the three radio buttons created later without it join,
    // so choosing one clears the others.
    m_kinds[0] = new wxRadioButton(area, IDC_ALL_SAMPLES, "All Samples", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
    box->Add(m_kinds[0], 0, wxALL, 4);

    auto* cursors = new wxBoxSizer(wxHORIZONTAL);
    m_kinds[1] = new wxRadioButton(area, IDC_CURSOR_RANGE, "From");
    wxArrayString cursorNames;
    for (const char* name : SPrintRangeTexts::kCursorNames)
        cursorNames.Add(name);
    m_fromCursor = new wxChoice(area, IDC_FROM_CURSOR, wxDefaultPosition, wxDefaultSize, cursorNames);
    m_toCursor = new wxChoice(area, IDC_TO_CURSOR, wxDefaultPosition, wxDefaultSize, cursorNames);
    cursors->Add(m_kinds[1], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    cursors->Add(m_fromCursor, 0, wxRIGHT, 4);
    cursors->Add(new wxStaticText(area, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    cursors->Add(m_toCursor);
    box->Add(cursors, 0, wxALL, 4);

    auto* numbers = new wxBoxSizer(wxHORIZONTAL);
    m_kinds[2] = new wxRadioButton(area, IDC_NUMBER_RANGE, "From");
    m_fromKind = new wxChoice(area, IDC_FROM_KIND);
    m_toKind = new wxChoice(area, IDC_TO_KIND);
    // The limits keep typed numbers between 0 and the largest 32-bit signed value, so a negative
    // item number can't be entered.
    m_fromNumber = new wxSpinCtrl(area, IDC_FROM_NUMBER, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 0, 0x7FFFFFFF, 0);
    m_toNumber = new wxSpinCtrl(area, IDC_TO_NUMBER, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 0, 0x7FFFFFFF, 0);
    numbers->Add(m_kinds[2], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(m_fromKind, 0, wxRIGHT, 4);
    numbers->Add(new wxStaticText(area, wxID_ANY, "No"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(m_fromNumber, 0, wxRIGHT, 8);
    numbers->Add(new wxStaticText(area, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(m_toKind, 0, wxRIGHT, 4);
    numbers->Add(new wxStaticText(area, wxID_ANY, "No"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(m_toNumber);
    box->Add(numbers, 0, wxALL, 4);

    m_kinds[3] = new wxRadioButton(area, IDC_SELECTED_SAMPLES, "Selected Samples");
    box->Add(m_kinds[3], 0, wxALL, 4);
    top->Add(box, 0, wxEXPAND | wxALL, 8);

    m_fitToPage = new wxCheckBox(this, IDC_FIT_TO_PAGE, "Fit To Page");
    top->Add(m_fitToPage, 0, wxLEFT | wxRIGHT, 12);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    // wx sends this event for a user's click but not for SetValue, which is why
    // TransferDataToWindow calls showRangeState itself.
    for (wxRadioButton* radio : m_kinds)
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { showRangeState(); });
}

// Only stores the count; a kind outside 0 to 4 is ignored. The lists pick the count up at the next
// TransferDataToWindow.
void CPrintRangeDlg::SetObjectCount(int kind, int count)
{
    if (kind >= 0 && kind < 5)
        m_counts[static_cast<size_t>(kind)] = count;
}

void CPrintRangeDlg::EnableSelectedSamples(bool enable)
{
    m_bSelectionEnabled = enable;
}

void CPrintRangeDlg::SetChoice(const SPrintRangeChoice& choice)
{
    m_choice = choice;
}

// Lists only kinds with a count above zero and keeps the kind number as client data, since list
// index and kind then differ. Counts {0, 12, 0, 0, 3} give two entries: index 0 holds kind 1 and
// index 1 holds kind 4.
void CPrintRangeDlg::fillKinds()
{
    for (wxChoice* combo : {m_fromKind, m_toKind}) {
        combo->Clear();
        for (int kind = 0; kind < 5; ++kind)
            if (m_counts[static_cast<size_t>(kind)] > 0)
                combo->Append(g_szItemKinds[kind], reinterpret_cast<void*>(static_cast<intptr_t>(kind)));
    }
    // Selects by the stored kind, not by index; a kind that isn't listed falls back to the first
    // entry, and an empty list is left unselected.
    auto select = [](wxChoice* combo, int kind) {
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            if (reinterpret_cast<intptr_t>(combo->GetClientData(i)) == kind) {
                combo->SetSelection(static_cast<int>(i));
                return;
            }
        if (combo->GetCount() > 0)
            combo->SetSelection(0);
    };
    select(m_fromKind, m_choice.startKind);
    select(m_toKind, m_choice.endKind);
}

// wx calls this while the dialog initialises, when the counts and the stored choice must already
// be in place.
bool CPrintRangeDlg::TransferDataToWindow()
{
    fillKinds();
    int kind = m_choice.kind;
    // A stored choice of selected rows can outlive the selection, so it falls back to all samples
    // when the button is going to be disabled.
    if (kind == SPrintRangeChoice::SelectedSamples && !m_bSelectionEnabled)
        kind = SPrintRangeChoice::AllSamples;
    // kind indexes m_kinds on the next step, so a value outside its four slots must be replaced
    // first.
    if (kind < 0 || kind > 3)
        kind = SPrintRangeChoice::AllSamples;
    m_kinds[kind]->SetValue(true);
    m_kinds[SPrintRangeChoice::SelectedSamples]->Enable(m_bSelectionEnabled);
    // With no kind to list there is nothing a number could refer to. The count is valid here
    // because fillKinds has already run.
    m_kinds[SPrintRangeChoice::NumberRange]->Enable(m_fromKind->GetCount() > 0);
    m_fromCursor->SetSelection(std::clamp(m_choice.startCursor, 0, 2));
    m_toCursor->SetSelection(std::clamp(m_choice.endCursor, 0, 2));
    m_fromNumber->SetValue(m_choice.startNumber);
    m_toNumber->SetValue(m_choice.endNumber);
    m_fitToPage->SetValue(m_choice.fitToPage);
    // Reads the radio buttons, so it has to follow the SetValue call above.
    showRangeState();
    return true;
}

// Enables just the controls belonging to the chosen range; with all or selected samples chosen,
// both groups are disabled.
void CPrintRangeDlg::showRangeState()
{
    const bool cursors = m_kinds[SPrintRangeChoice::CursorRange]->GetValue();
    const bool numbers = m_kinds[SPrintRangeChoice::NumberRange]->GetValue();
    m_fromCursor->Enable(cursors);
    m_toCursor->Enable(cursors);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_fromKind, m_toKind, m_fromNumber, m_toNumber})
        w->Enable(numbers);
}

// Starts from the stored choice so that a value no control supplies, such as a kind from an empty
// list, keeps its earlier setting.
SPrintRangeChoice CPrintRangeDlg::GetChoice() const
{
    SPrintRangeChoice choice = m_choice;
    for (int kind = 0; kind < 4; ++kind)
        if (m_kinds[kind]->GetValue())
            choice.kind = kind;
    choice.startCursor = m_fromCursor->GetSelection();
    choice.endCursor = m_toCursor->GetSelection();
    // Translates the list index back to the kind stored by fillKinds; a negative index means
    // nothing is selected.
    auto kindOf = [](const wxChoice* combo, int fallback) {
        const int i = combo->GetSelection();
        return i < 0 ? fallback : static_cast<int>(reinterpret_cast<intptr_t>(combo->GetClientData(static_cast<unsigned>(i))));
    };
    choice.startKind = kindOf(m_fromKind, choice.startKind);
    choice.endKind = kindOf(m_toKind, choice.endKind);
    choice.startNumber = m_fromNumber->GetValue();
    choice.endNumber = m_toNumber->GetValue();
    choice.fitToPage = m_fitToPage->GetValue();
    return choice;
}

} // namespace viewer
