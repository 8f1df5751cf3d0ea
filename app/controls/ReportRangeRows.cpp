/*
 * Creates the controls of the three range rows, lays them out in the caller's grid and returns
 * their pointers in an SControls. MakeRows first creates every choice, field and radio button as a
 * child of parent, which owns them, then fills the grid row by row. The dialog later passes a
 * number field to NumberOf to read its value.
 */
#include "app/controls/ReportRangeRows.h"

#include <cstdlib>

#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace reportrangerows {

namespace {

// Empty cells up to the end of a grid's row that holds `used` cells.
void endRangeRow(wxFlexGridSizer* grid, int used)
{
    // A grid of six columns gets two empty cells after four used ones; without this fill the next
    // row's first control would land in them. A grid no wider than `used` gets none.
    for (int cell = used; cell < grid->GetCols(); ++cell)
        grid->Add(0, 0);
}

} // namespace

SControls MakeRows(wxWindow* parent, wxFlexGridSizer* grid, int numberWidth, const wxValidator& numberValidator)
{
    SControls c;
    // wxRB_GROUP opens the group; the two radio buttons created next without it join it, so
    // exactly these three exclude one another.
    c.radios[0] = new wxRadioButton(parent, SIds::kAllSamplesId, "All Samples", wxDefaultPosition, wxDefaultSize,
                                    wxRB_GROUP);
    c.radios[1] = new wxRadioButton(parent, SIds::kCursorRangeId, "From");
    c.radios[2] = new wxRadioButton(parent, SIds::kNumberRangeId, "From");
    c.fromCursor = new wxChoice(parent, SIds::kFromCursorId);
    c.toCursor = new wxChoice(parent, SIds::kToCursorId);
    c.fromItem = new wxChoice(parent, SIds::kFromItemId);
    c.toItem = new wxChoice(parent, SIds::kToItemId);
    c.fromNumber = new wxTextCtrl(parent, SIds::kFromNumberId, "0", wxDefaultPosition, wxSize(numberWidth, -1), 0,
                                  numberValidator);
    c.toNumber = new wxTextCtrl(parent, SIds::kToNumberId, "0", wxDefaultPosition, wxSize(numberWidth, -1), 0,
                                numberValidator);
    auto label = [parent](const char* text) { return new wxStaticText(parent, wxID_ANY, text); };
    auto item = [&label](wxChoice* kind, wxTextCtrl* number) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(kind);
        row->Add(label("No"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
        row->Add(number);
        return row;
    };

    grid->Add(c.radios[0], 0, wxALIGN_CENTER_VERTICAL);
    endRangeRow(grid, 1);
    grid->Add(c.radios[1], 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(c.fromCursor);
    grid->Add(label("To"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(c.toCursor);
    endRangeRow(grid, 4);
    grid->Add(c.radios[2], 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(item(c.fromItem, c.fromNumber));
    grid->Add(label("To"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(item(c.toItem, c.toNumber));
    endRangeRow(grid, 4);
    return c;
}

DWORD NumberOf(const wxTextCtrl& field)
{
    // The buffer from utf8_str() lives until the end of the expression, long enough for strtoul to
    // read it.
    return static_cast<DWORD>(std::strtoul(field.GetValue().utf8_str(), nullptr, 10));
}

} // namespace reportrangerows
