// The range rows both report range dialogs show: "All Samples"; "From" one
// cursor "To" another; "From" an item (its kind or level, "No" and its
// number) "To" another. The controls keep the identifiers both dialogs
// give them; what fills the lists and what the choice means stay with each
// dialog.
#pragma once

#include "platform/Types.h"

#include <array>

#include <wx/validate.h>

class wxChoice;
class wxFlexGridSizer;
class wxRadioButton;
class wxTextCtrl;
class wxWindow;

namespace reportrangerows {

// The rows' identifiers; a dialog that shows the rows takes them as its
// own by deriving from this.
struct SIds
{
    static constexpr int kAllSamplesId = 2928;
    static constexpr int kCursorRangeId = 1250;
    static constexpr int kNumberRangeId = 1251;
    static constexpr int kFromCursorId = 1052;
    static constexpr int kToCursorId = 1053;
    static constexpr int kFromItemId = 1054;
    static constexpr int kToItemId = 1055;
    static constexpr int kFromNumberId = 1001;
    static constexpr int kToNumberId = 1002;
};

struct SControls
{
    // All samples, cursor to cursor, number to number.
    std::array<wxRadioButton*, 3> radios{};
    wxChoice* fromCursor = nullptr;
    wxChoice* toCursor = nullptr;
    wxChoice* fromItem = nullptr;
    wxChoice* toItem = nullptr;
    wxTextCtrl* fromNumber = nullptr;
    wxTextCtrl* toNumber = nullptr;
};

// Makes the controls in parent (numbers of numberWidth pixels, checked by
// numberValidator) and puts the three rows into grid, whose columns past
// the fourth stay empty.
SControls MakeRows(wxWindow* parent, wxFlexGridSizer* grid, int numberWidth,
                   const wxValidator& numberValidator = wxDefaultValidator);

// The number a field holds (its leading decimal digits; 0 without any).
DWORD NumberOf(const wxTextCtrl& field);

} // namespace reportrangerows
