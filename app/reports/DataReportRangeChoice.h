// What a payload report takes from a trace: the device addresses,
// endpoints with their token kinds and handshakes (a table of flags over
// every combination), and the stretch of the trace (all samples, cursor
// to cursor, or item number to item number). CDataReportRangeDlg shows it;
// the rules here fill its three lists and keep their checks.
//
// A combination is (address 0 to 128, endpoint 0 to 16, token kind 0 to 4,
// handshake kind 0 to 6); address 128 and endpoint 16 stand for items
// outside transactions. The two tables (present, selected) of 76,755
// flags each live on the heap: the choice is large.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <vector>

namespace datareportrange {

constexpr int kAddresses = 129;
constexpr int kEndpoints = 17;
constexpr int kTokenKinds = 5;
constexpr int kHandshakes = 7;
constexpr int kLevels = 5;
constexpr int kUnknownAddress = 128;
constexpr int kUnknownEndpoint = 16;

inline constexpr std::array<const char*, kTokenKinds> kTokenKindNames = {"NONE", "SETUP", "IN", "OUT", "Event"};
inline constexpr std::array<const char*, kHandshakes> kHandshakeNames = {
    "Acknowledged", "Not Acknowledged", "Stalled", "NYet", "Error", "No Handshake", "Unknown"};
inline constexpr std::array<const char*, kLevels> kLevelNames = {"Event", "Packet", "Transaction", "Split",
                                                                 "Transfer"};
// Cursor values 0 trigger, 1 X, 2 Y.
inline constexpr std::array<const char*, 3> kCursorNames = {"T-Cursor", "X-Cursor", "Y-Cursor"};

enum ERangeMode : int
{
    kAllSamples = 0,
    kCursorRange = 1,
    kNumberRange = 2
};

enum ECheck : int
{
    kUnchecked = 0,
    kChecked = 1,
    kIndeterminate = 2
};

// A line of one of the three lists.
struct SListItem
{
    CString text;
    int data = 0;  // address; endpoint + 256 x token kind; handshake kind
    int check = kUnchecked;
};

// A choice of a combo box.
struct SComboItem
{
    CString text;
    int value = 0;
};

// The line of an address, and of an endpoint with its token kind.
CString AddressLine(int address);
CString EndpointLine(int endpoint, int kind);
// Every line list `which` (0 addresses, 1 endpoints, 2 handshakes) can
// show, whatever the trace holds: the dialog makes each list wide enough
// for the widest.
std::vector<CString> PossibleLines(int which);

} // namespace datareportrange

class CDataReportRangeChoice
{
public:
    CDataReportRangeChoice();

    // --- what the trace holds (before the dialog opens) ---------------------------

    void SetPresent(BYTE address, BYTE endpoint, BYTE kind, BYTE handshake, DWORD flag);
    DWORD IsPresent(BYTE address, BYTE endpoint, BYTE kind, BYTE handshake) const;
    void SetLevelCount(int level, int count);
    int GetLevelCount(int level) const;
    void SetCursorsAvailable(BOOL x, BOOL y, BOOL trigger);

    // --- opening -------------------------------------------------------------------

    // The cursor choices ("T-Cursor", "X-Cursor", "Y-Cursor" of the cursors
    // available, in that order) and the level choices (the levels with
    // items); the first of each is chosen. Range mode 0; the address list
    // filled with no line chosen, so the endpoint and handshake lists stay
    // empty; the checks updated.
    void Open();
    const std::vector<datareportrange::SComboItem>& GetCursorItems() const { return m_cursorItems; }
    const std::vector<datareportrange::SComboItem>& GetLevelItems() const { return m_levelItems; }
    bool CanChooseCursors() const { return !m_cursorItems.empty(); }
    bool CanChooseNumbers() const { return !m_levelItems.empty(); }

    // --- the lists -----------------------------------------------------------------

    const std::vector<datareportrange::SListItem>& GetAddressItems() const { return m_addresses; }
    const std::vector<datareportrange::SListItem>& GetEndpointItems() const { return m_endpoints; }
    const std::vector<datareportrange::SListItem>& GetHandshakeItems() const { return m_handshakes; }
    // The selected line of each list; -1 for none.
    int GetSelectedAddress() const { return m_nAddress; }
    int GetSelectedEndpoint() const { return m_nEndpoint; }
    int GetSelectedHandshake() const { return m_nHandshake; }

    // A line chosen (selected), its check changed by the user or not. A
    // changed address check that would be indeterminate is unchecked, and
    // every combination of the address takes the check; a changed endpoint
    // check goes to its seven handshakes; a handshake line's check goes to
    // its combination. Choosing an address fills the endpoint list (no
    // line chosen, the handshake list empty); choosing an endpoint fills
    // the handshake list. Lines outside the list are ignored.
    void ChooseAddress(int line, bool checkChanged);
    void ChooseEndpoint(int line, bool checkChanged);
    void ChooseHandshake(int line, bool checkChanged);
    // A click on a line's check box: unchecked becomes checked, checked
    // and indeterminate become unchecked; the line is chosen with its check
    // changed.
    void ToggleAddress(int line);
    void ToggleEndpoint(int line);
    void ToggleHandshake(int line);

    // "Select All" / "Reset All": of the whole table (address group), of
    // the chosen address (endpoint group), of the chosen endpoint's seven
    // handshakes (handshake group).
    void SetAllAddresses(bool selected);
    void SetAllEndpoints(bool selected);
    void SetAllHandshakes(bool selected);

    // --- the range -------------------------------------------------------------------

    int GetRangeMode() const { return m_nRangeMode; }
    void SetRangeMode(int mode) { m_nRangeMode = mode; }
    // Choosing a cursor switches to the cursor range, choosing a level (or
    // entering a number edit) to the number range. Items are lines of the
    // combo's choices.
    void ChooseCursor(bool from, int item);
    void ChooseLevel(bool from, int item);
    void SetItemNumber(bool from, DWORD number);

    // The cursor value (0 trigger, 1 X, 2 Y), level and number chosen.
    int GetCursorChoice(bool from) const;
    int GetLevelChoice(bool from) const;
    DWORD GetItemNumber(bool from) const { return from ? m_dwFrom : m_dwTo; }
    int GetCursorItem(bool from) const { return from ? m_nFromCursor : m_nToCursor; }
    int GetLevelItem(bool from) const { return from ? m_nFromLevel : m_nToLevel; }

    // In the number range: "" when each number names an item of its level
    // (0 to the level's count minus 1, the numbers the trace view shows),
    // else "Enter a non zero number smaller than %d" with the failing
    // level's count; failingFrom tells which number failed (the from number
    // is checked first).
    CString CheckNumbers(bool* failingFrom = nullptr) const;

    // --- after OK --------------------------------------------------------------------

    DWORD IsSelected(BYTE address, BYTE endpoint, BYTE kind, BYTE handshake) const;

private:
    static size_t at(int address, int endpoint, int kind, int handshake);
    void fillEndpoints();
    void fillHandshakes();
    void updateChecks();
    // The check of a set of present combinations: 1 all selected, 0 none,
    // 2 some; over the whole address (endpoint -1) or one endpoint item.
    int checkOver(int address, int endpoint, int kind) const;
    void setOver(int address, int endpoint, int kind, DWORD value);
    int chosenAddressValue() const;

    std::vector<DWORD> m_present;
    std::vector<DWORD> m_selected;
    std::array<int, datareportrange::kLevels> m_levelCounts{};
    BOOL m_bCursorX = FALSE;
    BOOL m_bCursorY = FALSE;
    BOOL m_bCursorTrigger = FALSE;

    std::vector<datareportrange::SComboItem> m_cursorItems;
    std::vector<datareportrange::SComboItem> m_levelItems;
    std::vector<datareportrange::SListItem> m_addresses;
    std::vector<datareportrange::SListItem> m_endpoints;
    std::vector<datareportrange::SListItem> m_handshakes;
    int m_nAddress = -1;
    int m_nEndpoint = -1;
    int m_nHandshake = -1;

    int m_nRangeMode = -1;
    int m_nFromCursor = 0;
    int m_nToCursor = 0;
    int m_nFromLevel = 0;
    int m_nToLevel = 0;
    DWORD m_dwFrom = 0;
    DWORD m_dwTo = 0;
};
