// The "Select Statistical Report Range" dialog: all samples, the stretch
// between two of the trace's cursors, or between two items given by kind
// and number. The choices offered and the check of the numbers are plain
// functions (reportrange::) below the dialog.
#pragma once

#include "app/controls/ReportRangeRows.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <optional>
#include <vector>

#include <wx/dialog.h>

class wxChoice;
class wxRadioButton;
class wxTextCtrl;

namespace reportrange {

enum Mode
{
    kAllSamples = 0,
    kCursors = 1,
    kNumbers = 2
};

// Item kinds: 0 event, 1 packet, 2 transaction, 3 split, 4 transfer.
constexpr int kKindCount = 5;
extern const char* const kKindNames[kKindCount];
// Cursors: 0 trigger, 1 X, 2 Y.
extern const char* const kCursorNames[3];

struct SEntry
{
    int data;
    const char* name;
};

// The kinds whose maximum is not 0, in order.
std::vector<SEntry> KindEntries(const DWORD (&maxima)[kKindCount]);
// The cursors that are set: trigger, X, Y.
std::vector<SEntry> CursorEntries(BOOL x, BOOL y, BOOL trigger);

struct SRangeError
{
    CString message;
    bool from;  // the from number is the offending one
};
// A number that names no item of its kind (the maximum is the kind's item
// count; the numbers run from 0 to the count minus 1): "Enter a non zero
// number smaller than %d" with that maximum.
std::optional<SRangeError> Validate(const DWORD (&maxima)[kKindCount], int fromKind, DWORD fromNumber, int toKind,
                                    DWORD toNumber);

} // namespace reportrange

class CReportRangeDlg : public wxDialog, public reportrangerows::SIds
{
public:
    static constexpr int kDialogId = 919;
    // The range rows' item lists are the kinds.
    static constexpr int kFromKindId = kFromItemId;
    static constexpr int kToKindId = kToItemId;

    explicit CReportRangeDlg(wxWindow* parent);

    void SetMaximum(int kind, DWORD maximum);
    void SetCursorsSet(BOOL x, BOOL y, BOOL trigger);
    int GetRangeMode() const { return m_nRangeMode; }
    // from: nonzero for the from side.
    int GetKind(BOOL from) const { return from ? m_nFromKind : m_nToKind; }
    DWORD GetNumber(BOOL from) const { return from ? m_dwFrom : m_dwTo; }
    BYTE GetCursor(BOOL from) const { return static_cast<BYTE>(from ? m_nFromCursor : m_nToCursor); }

    int ShowModal() override;
    // OK: the controls read; the numbers checked in the number range.
    bool OnOK();

private:
    void OnInitDialog();
    void setMode(int mode);
    void readControls();
    bool validate();

    // The kinds are the rows' item lists.
    reportrangerows::SControls m_range;

    int m_nRangeMode = -1;
    DWORD m_dwFrom = 0;
    DWORD m_dwTo = 0;
    DWORD m_maxima[reportrange::kKindCount] = {};
    int m_nFromKind = 0;
    int m_nToKind = 0;
    int m_nFromCursor = 0;
    int m_nToCursor = 0;
    BOOL m_bXSet = FALSE;
    BOOL m_bYSet = FALSE;
    BOOL m_bTriggerSet = FALSE;
};
