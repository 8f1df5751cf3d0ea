/*
 * Holds the state behind a choice of what a data report covers: which combinations of address,
 * endpoint, token kind and handshake are wanted, and whether the range is all samples, between
 * cursors or between item numbers. Two flat tables of equal shape carry it, one telling which
 * combinations occur and one telling which are selected; the three lists with their check marks
 * are views worked out from them. Presence, level counts and cursor flags have to be set before
 * Open, which builds the lists from them. After that each choice or toggle writes the selection
 * table first and then has the check marks worked out again, so the lists never hold a selection
 * of their own.
 */
#include "app/reports/DataReportRangeChoice.h"

#include "app/reports/ItemNumberCheck.h"

#include <algorithm>

namespace {

constexpr size_t kRangeChoiceCells = size_t(datareportrange::kAddresses) * datareportrange::kEndpoints * datareportrange::kTokenKinds * datareportrange::kHandshakes;

// The public calls take BYTE values, which can exceed the table's dimensions, so they are tested
// here before at() turns them into an index; at() itself checks nothing.
bool rangeChoiceCellValid(int address, int endpoint, int kind, int handshake)
{
    return address >= 0 && address < datareportrange::kAddresses && endpoint >= 0 && endpoint < datareportrange::kEndpoints && kind >= 0 &&
           kind < datareportrange::kTokenKinds && handshake >= 0 && handshake < datareportrange::kHandshakes;
}

// Only an unchecked line becomes checked. An indeterminate line goes to unchecked, so toggling a
// partly selected line clears it.
int rangeChoiceToggled(int check)
{
    return check == datareportrange::kUnchecked ? datareportrange::kChecked : datareportrange::kUnchecked;
}

} // namespace

namespace datareportrange {

CString AddressLine(int address)
{
    if (address == kUnknownAddress)
        return "Device Addr: Unknown";
    CString text;
    text.Format("Device Addr. %d", address);
    return text;
}

// kind indexes the name table unchecked, except for the unknown endpoint, whose text ignores it.
CString EndpointLine(int endpoint, int kind)
{
    if (endpoint == kUnknownEndpoint)
        return "Endpoint No: Unknown";
    CString text;
    text.Format("Endpoint No: %d ( %s )", endpoint, kTokenKindNames[size_t(kind)]);
    return text;
}

// Gives every text a list could show, whatever is present: 0 for addresses, 1 for endpoints, any
// other value for handshakes.
std::vector<CString> PossibleLines(int which)
{
    std::vector<CString> lines;
    if (which == 0) {
        for (int a = 0; a < kAddresses; ++a)
            lines.push_back(AddressLine(a));
    } else if (which == 1) {
        // The unknown endpoint yields one line instead of one per token kind, because its text
        // would be the same each time.
        for (int e = 0; e < kEndpoints; ++e)
            for (int k = 0; k < (e == kUnknownEndpoint ? 1 : kTokenKinds); ++k)
                lines.push_back(EndpointLine(e, k));
    } else {
        for (const char* name : kHandshakeNames)
            lines.push_back(name);
    }
    return lines;
}

} // namespace datareportrange

// Nothing is present at first but every cell is selected, so a combination that is later reported
// present starts out checked.
CDataReportRangeChoice::CDataReportRangeChoice() : m_present(kRangeChoiceCells, 0), m_selected(kRangeChoiceCells, 1)
{
}

// The handshake varies fastest, then the kind, the endpoint and the address. All cells of one
// address are therefore adjacent, and at(a + 1, 0, 0, 0) is the end of address a's run, which Open
// relies on.
size_t CDataReportRangeChoice::at(int address, int endpoint, int kind, int handshake)
{
    return ((size_t(address) * datareportrange::kEndpoints + size_t(endpoint)) * datareportrange::kTokenKinds + size_t(kind)) * datareportrange::kHandshakes +
           size_t(handshake);
}

// A combination outside the table is dropped silently. Lists already built do not change until
// they are filled again.
void CDataReportRangeChoice::SetPresent(BYTE address, BYTE endpoint, BYTE kind, BYTE handshake, DWORD flag)
{
    if (rangeChoiceCellValid(address, endpoint, kind, handshake))
        m_present[at(address, endpoint, kind, handshake)] = flag;
}

DWORD CDataReportRangeChoice::IsPresent(BYTE address, BYTE endpoint, BYTE kind, BYTE handshake) const
{
    return rangeChoiceCellValid(address, endpoint, kind, handshake) ? m_present[at(address, endpoint, kind, handshake)]
                                                                    : 0;
}

// Tells the stored selection only: a cell that is not present can still answer 1, as all do after
// construction. Out of range gives 0.
DWORD CDataReportRangeChoice::IsSelected(BYTE address, BYTE endpoint, BYTE kind, BYTE handshake) const
{
    return rangeChoiceCellValid(address, endpoint, kind, handshake) ? m_selected[at(address, endpoint, kind, handshake)]
                                                                    : 0;
}

void CDataReportRangeChoice::SetLevelCount(int level, int count)
{
    if (level >= 0 && level < datareportrange::kLevels)
        m_levelCounts[size_t(level)] = count;
}

// A level of -1, which GetLevelChoice returns for no choice, gives 0 here, and CheckNumbers
// depends on that.
int CDataReportRangeChoice::GetLevelCount(int level) const
{
    return level >= 0 && level < datareportrange::kLevels ? m_levelCounts[size_t(level)] : 0;
}

void CDataReportRangeChoice::SetCursorsAvailable(BOOL x, BOOL y, BOOL trigger)
{
    m_bCursorX = x;
    m_bCursorY = y;
    m_bCursorTrigger = trigger;
}

// Rebuilds the lists and drops the chosen lines and range mode, but leaves the selection table and
// the item numbers as they were, so earlier check marks survive reopening.
void CDataReportRangeChoice::Open()
{
    m_cursorItems.clear();
    // The order must match kCursorNames, since the index c picks the name and is also the value
    // GetCursorChoice hands back.
    const BOOL available[3] = {m_bCursorTrigger, m_bCursorX, m_bCursorY};
    for (int c = 0; c < 3; ++c)
        if (available[c])
            m_cursorItems.push_back({datareportrange::kCursorNames[size_t(c)], c});
    // Levels with no items are left out, so a position in this list is not a level number; the
    // value stored beside the name is.
    m_levelItems.clear();
    for (int level = 0; level < datareportrange::kLevels; ++level)
        if (m_levelCounts[size_t(level)] != 0)
            m_levelItems.push_back({datareportrange::kLevelNames[size_t(level)], level});
    // Position 0 is set even if a list came out empty; the getters check the size and then return
    // -1.
    m_nFromCursor = m_nToCursor = 0;
    m_nFromLevel = m_nToLevel = 0;
    m_nRangeMode = datareportrange::kAllSamples;

    m_addresses.clear();
    for (int a = 0; a < datareportrange::kAddresses; ++a) {
        bool present = false;
        // For the last address the end index equals the table size; it serves only as a bound and
        // is not read.
        for (size_t i = at(a, 0, 0, 0); i < at(a + 1, 0, 0, 0) && !present; ++i)
            present = m_present[i] != 0;
        if (!present)
            continue;
        datareportrange::SListItem item;
        item.text = datareportrange::AddressLine(a);
        item.data = a;
        m_addresses.push_back(item);
    }
    m_nAddress = m_nEndpoint = m_nHandshake = -1;
    fillEndpoints();
    updateChecks();
}

int CDataReportRangeChoice::chosenAddressValue() const
{
    return m_nAddress >= 0 && size_t(m_nAddress) < m_addresses.size() ? m_addresses[size_t(m_nAddress)].data : -1;
}

// Lists the endpoint and kind pairs with at least one present handshake under the chosen address.
// It always forgets the chosen endpoint, and so empties the handshake list too.
void CDataReportRangeChoice::fillEndpoints()
{
    m_endpoints.clear();
    m_nEndpoint = -1;
    const int a = chosenAddressValue();
    if (a >= 0) {
        for (int e = 0; e < datareportrange::kEndpoints; ++e)
            for (int k = 0; k < datareportrange::kTokenKinds; ++k) {
                bool present = false;
                for (int h = 0; h < datareportrange::kHandshakes && !present; ++h)
                    present = m_present[at(a, e, k, h)] != 0;
                if (!present)
                    continue;
                datareportrange::SListItem item;
                item.text = datareportrange::EndpointLine(e, k);
                // Packs both numbers into one value: endpoint 3 with kind 2 gives 515, from which
                // & 0xFF returns 3 and >> 8 returns 2. This needs endpoints below 256.
                item.data = e + 256 * k;
                m_endpoints.push_back(item);
            }
    }
    fillHandshakes();
}

void CDataReportRangeChoice::fillHandshakes()
{
    m_handshakes.clear();
    m_nHandshake = -1;
    const int a = chosenAddressValue();
    // The unknown address can list endpoints but gets no handshake lines.
    if (a < 0 || a == datareportrange::kUnknownAddress || m_nEndpoint < 0 || size_t(m_nEndpoint) >= m_endpoints.size())
        return;
    const int e = m_endpoints[size_t(m_nEndpoint)].data & 0xFF;
    const int k = m_endpoints[size_t(m_nEndpoint)].data >> 8;
    for (int h = 0; h < datareportrange::kHandshakes; ++h)
        if (m_present[at(a, e, k, h)] != 0)
            m_handshakes.push_back({datareportrange::kHandshakeNames[size_t(h)], h, datareportrange::kUnchecked});
}

// Sums up the present cells under an address; -1 for endpoint or kind means all of them. With
// present cells selected 1, 1, 0 both any is true and all is false, giving indeterminate. With no
// present cell the result is unchecked.
int CDataReportRangeChoice::checkOver(int address, int endpoint, int kind) const
{
    bool any = false;
    bool all = true;
    for (int e = 0; e < datareportrange::kEndpoints; ++e) {
        if (endpoint >= 0 && e != endpoint)
            continue;
        for (int k = 0; k < datareportrange::kTokenKinds; ++k) {
            if (kind >= 0 && k != kind)
                continue;
            for (int h = 0; h < datareportrange::kHandshakes; ++h) {
                const size_t i = at(address, e, k, h);
                if (m_present[i] == 0)
                    continue;
                if (m_selected[i] != 0)
                    any = true;
                else
                    all = false;
            }
        }
    }
    if (!any)
        return datareportrange::kUnchecked;
    return all ? datareportrange::kChecked : datareportrange::kIndeterminate;
}

// Unlike checkOver, this writes absent cells as well, so a combination reported present later
// takes the state last set for its group.
void CDataReportRangeChoice::setOver(int address, int endpoint, int kind, DWORD value)
{
    for (int e = 0; e < datareportrange::kEndpoints; ++e) {
        if (endpoint >= 0 && e != endpoint)
            continue;
        for (int k = 0; k < datareportrange::kTokenKinds; ++k) {
            if (kind >= 0 && k != kind)
                continue;
            for (int h = 0; h < datareportrange::kHandshakes; ++h)
                m_selected[at(address, e, k, h)] = value;
        }
    }
}

// Must run after any change to the selection or the lists. A handshake line stands for a single
// cell, so it is never indeterminate.
void CDataReportRangeChoice::updateChecks()
{
    for (datareportrange::SListItem& item : m_addresses)
        item.check = checkOver(item.data, -1, -1);
    const int a = chosenAddressValue();
    if (a >= 0)
        for (datareportrange::SListItem& item : m_endpoints)
            item.check = checkOver(a, item.data & 0xFF, item.data >> 8);
    if (a >= 0 && m_nEndpoint >= 0 && size_t(m_nEndpoint) < m_endpoints.size()) {
        const int e = m_endpoints[size_t(m_nEndpoint)].data & 0xFF;
        const int k = m_endpoints[size_t(m_nEndpoint)].data >> 8;
        for (datareportrange::SListItem& item : m_handshakes)
            item.check = m_selected[at(a, e, k, item.data)] != 0 ? datareportrange::kChecked : datareportrange::kUnchecked;
    }
}

// With checkChanged the line's check already holds the new state and is copied to all cells of the
// address. The endpoint list is refilled even when the same address is chosen again, which loses
// the chosen endpoint.
void CDataReportRangeChoice::ChooseAddress(int line, bool checkChanged)
{
    if (line < 0 || size_t(line) >= m_addresses.size())
        return;
    m_nAddress = line;
    if (checkChanged) {
        datareportrange::SListItem& item = m_addresses[size_t(line)];
        // Selecting part of an address cannot be expressed by one value, so a partial mark counts
        // as off.
        if (item.check == datareportrange::kIndeterminate)
            item.check = datareportrange::kUnchecked;
        setOver(item.data, -1, -1, item.check == datareportrange::kChecked ? 1 : 0);
    }
    fillEndpoints();
    updateChecks();
}

void CDataReportRangeChoice::ChooseEndpoint(int line, bool checkChanged)
{
    const int a = chosenAddressValue();
    if (a < 0 || line < 0 || size_t(line) >= m_endpoints.size())
        return;
    m_nEndpoint = line;
    // The reference stays valid through setOver, which touches only the selection table.
    const datareportrange::SListItem& item = m_endpoints[size_t(line)];
    if (checkChanged)
        setOver(a, item.data & 0xFF, item.data >> 8, item.check == datareportrange::kChecked ? 1 : 0);
    fillHandshakes();
    updateChecks();
}

void CDataReportRangeChoice::ChooseHandshake(int line, bool checkChanged)
{
    const int a = chosenAddressValue();
    // The upper bound of m_nEndpoint needs no test: it is set only after a bounds check and reset
    // whenever the endpoint list is refilled.
    if (a < 0 || m_nEndpoint < 0 || line < 0 || size_t(line) >= m_handshakes.size())
        return;
    m_nHandshake = line;
    const int e = m_endpoints[size_t(m_nEndpoint)].data & 0xFF;
    const int k = m_endpoints[size_t(m_nEndpoint)].data >> 8;
    if (checkChanged) {
        const datareportrange::SListItem& item = m_handshakes[size_t(line)];
        m_selected[at(a, e, k, item.data)] = item.check == datareportrange::kChecked ? 1 : 0;
    }
    updateChecks();
}

void CDataReportRangeChoice::ToggleAddress(int line)
{
    if (line < 0 || size_t(line) >= m_addresses.size())
        return;
    // The mark is flipped first because ChooseAddress reads the new state from the line.
    m_addresses[size_t(line)].check = rangeChoiceToggled(m_addresses[size_t(line)].check);
    ChooseAddress(line, true);
}

void CDataReportRangeChoice::ToggleEndpoint(int line)
{
    if (line < 0 || size_t(line) >= m_endpoints.size())
        return;
    m_endpoints[size_t(line)].check = rangeChoiceToggled(m_endpoints[size_t(line)].check);
    ChooseEndpoint(line, true);
}

void CDataReportRangeChoice::ToggleHandshake(int line)
{
    if (line < 0 || size_t(line) >= m_handshakes.size())
        return;
    m_handshakes[size_t(line)].check = rangeChoiceToggled(m_handshakes[size_t(line)].check);
    ChooseHandshake(line, true);
}

// Fills the whole table, absent combinations included, while the chosen lines stay chosen.
void CDataReportRangeChoice::SetAllAddresses(bool selected)
{
    std::fill(m_selected.begin(), m_selected.end(), selected ? 1u : 0u);
    updateChecks();
}

// Reaches only the chosen address; without one the selection stays as it is.
void CDataReportRangeChoice::SetAllEndpoints(bool selected)
{
    const int a = chosenAddressValue();
    if (a >= 0)
        setOver(a, -1, -1, selected ? 1 : 0);
    updateChecks();
}

void CDataReportRangeChoice::SetAllHandshakes(bool selected)
{
    const int a = chosenAddressValue();
    if (a >= 0 && m_nEndpoint >= 0 && size_t(m_nEndpoint) < m_endpoints.size())
        setOver(a, m_endpoints[size_t(m_nEndpoint)].data & 0xFF, m_endpoints[size_t(m_nEndpoint)].data >> 8,
                selected ? 1 : 0);
    updateChecks();
}

// A valid pick also switches the range mode to cursors; an invalid one leaves both as they were.
void CDataReportRangeChoice::ChooseCursor(bool from, int item)
{
    if (item < 0 || size_t(item) >= m_cursorItems.size())
        return;
    (from ? m_nFromCursor : m_nToCursor) = item;
    m_nRangeMode = datareportrange::kCursorRange;
}

void CDataReportRangeChoice::ChooseLevel(bool from, int item)
{
    if (item < 0 || size_t(item) >= m_levelItems.size())
        return;
    (from ? m_nFromLevel : m_nToLevel) = item;
    m_nRangeMode = datareportrange::kNumberRange;
}

// Stores the number unchecked and, unlike ChooseLevel, does not switch the range mode.
void CDataReportRangeChoice::SetItemNumber(bool from, DWORD number)
{
    (from ? m_dwFrom : m_dwTo) = number;
}

// Translates a list position into the cursor's fixed number: with only the trigger and Y
// available, position 1 gives 2.
int CDataReportRangeChoice::GetCursorChoice(bool from) const
{
    const int item = from ? m_nFromCursor : m_nToCursor;
    return item >= 0 && size_t(item) < m_cursorItems.size() ? m_cursorItems[size_t(item)].value : -1;
}

int CDataReportRangeChoice::GetLevelChoice(bool from) const
{
    const int item = from ? m_nFromLevel : m_nToLevel;
    return item >= 0 && size_t(item) < m_levelItems.size() ? m_levelItems[size_t(item)].value : -1;
}

// Returns an empty string when the numbers pass or the mode does not use them. The from end is
// tested first, so it is the one reported if both fail; failingFrom is written only on failure and
// may be null.
CString CDataReportRangeChoice::CheckNumbers(bool* failingFrom) const
{
    if (m_nRangeMode != datareportrange::kNumberRange)
        return CString();
    for (const bool from : {true, false}) {
        const int count = GetLevelCount(GetLevelChoice(from));
        if (!itemnumbercheck::NamesAnItem(GetItemNumber(from), count)) {
            if (failingFrom)
                *failingFrom = from;
            return itemnumbercheck::Refusal(count);
        }
    }
    return CString();
}
