// The logic under the three Select Device lists: which rows each list shows
// for the device manager's last scan, when OK may be pressed, and what the
// list hands back. The dialogs show these rows and pass the user's clicks
// in; nothing here needs a display.
#pragma once

#include "devselect/DeviceRows.h"
#include "platform/Collections.h"

#include <utility>
#include <vector>

class CZEMDeviceManager;

namespace devselect {

// Selection flags of SelectDevice.
constexpr BYTE kSelectMulti = 0x04;       // several rows may be chosen
constexpr BYTE kSelectMonitoring = 0x10;  // only boards ready for monitoring

// The plain list (mode 0): one row per listed board.
class CPlainDeviceList
{
public:
    explicit CPlainDeviceList(CZEMDeviceManager& dm) : m_dm(dm) {}

    void SetLastDeviceId(LONGLONG id) { m_lastId = id; }
    LONGLONG GetLastDeviceId() const { return m_lastId; }
    // Rebuilds the rows from the manager's list.
    void Fill();
    const std::vector<SDeviceRow>& Rows() const { return m_rows; }
    // The row of the last device when it is listed and free; -1 otherwise.
    int PreselectRow() const { return m_preselect; }
    // Whether OK may be pressed with this row selected (-1: none).
    bool OkEnabled(int row, BYTE flags) const;
    // The device indexes of the selected rows, in list order whatever the
    // order of `rows`.
    std::vector<BYTE> Choice(std::vector<int> rows) const;

private:
    CZEMDeviceManager& m_dm;
    LONGLONG m_lastId = 0;
    std::vector<SDeviceRow> m_rows;
    int m_preselect = -1;
};

// One board of the multilink list.
struct SMultilinkEntry
{
    SDeviceRow row;
    DWORD order = 0;           // 0 not linked, 1.. the unit number
    bool dual = false;         // a dual board of either style
    bool unreadySecond = false;

    // Free, dual and complete: it may be linked.
    bool Eligible() const { return !row.inUse && dual && !unreadySecond; }
};

// An option of an Order drop list: its text and its value (0: "No Select").
using OrderOption = std::pair<CString, DWORD>;

// The multilink list (mode 1).
class CMultilinkDeviceList
{
public:
    explicit CMultilinkDeviceList(CZEMDeviceManager& dm) : m_dm(dm) {}

    void SetLastDeviceIds(const CArray<LONGLONG, LONGLONG>& ids);
    // Rebuilds the entries; orders already chosen stay with their boards.
    void Build();
    const std::vector<SMultilinkEntry>& Entries() const { return m_entries; }
    int EligibleCount() const;
    // At least two free dual boards.
    bool MultilinkAvailable() const { return EligibleCount() >= 2; }
    // The row made current by the build (the last device), -1 when none.
    int CurrentRow() const { return m_current; }
    void SetCurrentRow(int row) { m_current = row; }

    // The Order options of a row: "Unit k" for the units no other entry
    // holds, then "No Select"; a row that cannot be linked has "No Select"
    // alone.
    std::vector<OrderOption> OrderOptions(int row) const;
    // The text an Order cell shows.
    CString OrderText(int row) const;
    void SetOrder(int row, DWORD order);
    // Multilink mode: the units form 1..k without a gap, k at least 2.
    bool OrdersComplete() const;
    // Single mode: the current entry is free with no unready second board.
    bool CurrentUsable() const;
    // The device of the current row, 0xFF when there is none.
    BYTE CurrentDevice() const;
    // The devices of units 1, 2, ... up to the first unit nobody holds.
    std::vector<BYTE> DevicesInOrder() const;
    // Writes every entry's order into the device manager.
    void WriteOrders() const;

private:
    CZEMDeviceManager& m_dm;
    CArray<LONGLONG, LONGLONG> m_lastIds;
    std::vector<SMultilinkEntry> m_entries;
    int m_current = -1;
};

// A row of the group list: a device row or a group row; device rows of a
// group of several boards stand below their group row.
struct SGroupListRow
{
    bool isGroup = false;
    bool topLevel = true;
    int group = -1;        // index of the device group
    SDeviceRow device;     // device rows: the board; group rows: the last listed member
    CString name;          // group rows: the group's name

    CString FirstColumn() const { return isGroup ? name : device.mac; }
    CString DeviceTypeText() const;
};

// What the group list's buttons may do for the current selection.
struct SGroupButtons
{
    bool ok = false;
    bool cascade = false;
    bool breakGroup = false;
    bool rename = false;
};

// The group list (mode 2).
class CGroupDeviceList
{
public:
    explicit CGroupDeviceList(CZEMDeviceManager& dm) : m_dm(dm) {}

    // Rebuilds the rows from the manager's groups; a group without a name is
    // given "Group<n>".
    void Fill();
    const std::vector<SGroupListRow>& Rows() const { return m_rows; }
    // The last group row filled, -1 when there is none.
    int LastGroupRow() const { return m_lastGroupRow; }
    // The buttons for the selected rows (in list order).
    SGroupButtons Evaluate(const std::vector<int>& selected) const;
    // The groups of the selected top-level rows, in row order.
    std::vector<BYTE> ChosenGroups(const std::vector<int>& selected) const;
    // Joins the first members of the other chosen groups into the first
    // chosen group; sequencer 0 or 1 becomes its mode. Refills.
    void Cascade(const std::vector<int>& selected, int sequencer);
    // Breaks the group of a group row into single-board groups named
    // "Group" at the end of the list. Refills.
    void Break(int row);
    // Renames the group of a row; an empty name is refused (false).
    bool Rename(int row, const CString& name);
    // Scans again; groups of several boards survive the scan.
    void Rescan();

private:
    bool IsBusy(const SGroupListRow& row) const;
    bool FirstMemberBusy(int group) const;

    CZEMDeviceManager& m_dm;
    std::vector<SGroupListRow> m_rows;
    int m_lastGroupRow = -1;
};

} // namespace devselect
