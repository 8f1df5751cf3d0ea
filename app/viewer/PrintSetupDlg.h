// The print set-up of the trace view: the print-range dialog ("Print
// Setting", or "Print Preview Setting" before a preview) and the turning of
// the user's choice into the first and last item to print.
//
// The range is all samples of the shown level, the items between two
// cursors, the items between two object numbers, or the selected rows. The
// dialog offers the object kinds the trace's levels show and "Selected
// Samples" only while rows are selected; "Fit To Page" prints a screen
// pixel at half its size.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/CString.h"

#include <array>
#include <optional>

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSpinCtrl;

namespace viewer {

// What the user chose.
struct SPrintRangeChoice
{
    enum Kind
    {
        AllSamples = 0,
        CursorRange = 1,
        NumberRange = 2,
        SelectedSamples = 3
    };
    int kind = AllSamples;
    // Cursors: 0 "T-Cursor", 1 "X-Cursor", 2 "Y-Cursor".
    int startCursor = 0;
    int endCursor = 0;
    // Object kinds 0 events to 4 transfers, and numbers as typed: the
    // numbers the trace view shows (the first object is number 0).
    int startKind = 1;
    int endKind = 1;
    int startNumber = 0;
    int endNumber = 0;
    bool fitToPage = false;
};

// What the range is worked out from: the trace view's pane and engine.
class IPrintRangeSource
{
public:
    virtual ~IPrintRangeSource() = default;
    // The levels the pane shows (1, 3, 7 or 15).
    virtual int GetVisibleLevels() = 0;
    // The first and the last item of the trace under a level mask; null
    // when there is none.
    virtual CTracePosition FirstItem(int mask) = 0;
    virtual CTracePosition LastItem(int mask) = 0;
    // The trigger (0), X (1) and Y (2) cursors.
    virtual CTracePosition GetCursor(int which) = 0;
    // The level mask of the application's display settings.
    virtual int GetAppLevelMask() = 0;
    // The item numbered n (from 0) of a kind under a mask; null when none.
    virtual CTracePosition PositionFromNumber(int kind, int number, int mask) = 0;
    // Whether the filtered view is active, and a whole-trace position in
    // that view.
    virtual bool IsFilterActive() = 0;
    virtual CTracePosition ToFilteredView(const CTracePosition& pos) = 0;
    // Opens the levels that lead to an item.
    virtual void ExpandPathTo(const CTracePosition& pos) = 0;
};

struct SPrintRange
{
    CTracePosition start;
    CTracePosition end;
    bool selection = false;
};

struct SPrintRangeTexts
{
    static constexpr const char* kNothingToPrint = "Nothing to print";
    static constexpr const char* kOneHidden = "%s is hidden";
    static constexpr const char* kBothHidden = "%s and %s are hidden";
    static constexpr const char* kInvalidStart = "Invalid start %s number %d";
    static constexpr const char* kInvalidEnd = "Invalid end %s number %d";
    static constexpr const char* kCursorNames[3] = {"T-Cursor", "X-Cursor", "Y-Cursor"};
};

// The range of the choice; empty (after telling the user why) when there
// is nothing to print.
std::optional<SPrintRange> ResolvePrintRange(const SPrintRangeChoice& choice, IPrintRangeSource& source);

// The print-range dialog.
class CPrintRangeDlg : public wxDialog
{
public:
    enum
    {
        IDC_ALL_SAMPLES = 1001,
        IDC_CURSOR_RANGE = 1002,
        IDC_NUMBER_RANGE = 1003,
        IDC_SELECTED_SAMPLES = 1004,
        IDC_FROM_CURSOR = 1005,
        IDC_TO_CURSOR = 1006,
        IDC_FROM_KIND = 1007,
        IDC_FROM_NUMBER = 1008,
        IDC_TO_KIND = 1009,
        IDC_TO_NUMBER = 1010,
        IDC_FIT_TO_PAGE = 1011
    };
    static constexpr const char* kCaption = "Print Setting";
    static constexpr const char* kPreviewCaption = "Print Preview Setting";

    CPrintRangeDlg(wxWindow* parent, bool preview);

    // The object counts by kind (0 is not offered), before the dialog shows.
    void SetObjectCount(int kind, int count);
    void EnableSelectedSamples(bool enable);
    void SetChoice(const SPrintRangeChoice& choice);
    SPrintRangeChoice GetChoice() const;

    bool TransferDataToWindow() override;

private:
    void build();
    void fillKinds();
    void showRangeState();

    std::array<int, 5> m_counts{};
    bool m_bSelectionEnabled = false;
    SPrintRangeChoice m_choice;
    wxRadioButton* m_kinds[4] = {};
    wxChoice* m_fromCursor = nullptr;
    wxChoice* m_toCursor = nullptr;
    wxChoice* m_fromKind = nullptr;
    wxChoice* m_toKind = nullptr;
    wxSpinCtrl* m_fromNumber = nullptr;
    wxSpinCtrl* m_toNumber = nullptr;
    wxCheckBox* m_fitToPage = nullptr;
};

} // namespace viewer
