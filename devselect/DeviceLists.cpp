#include "devselect/DeviceLists.h"

#include "hal/ZEMDeviceGroup.h"
#include "hal/ZEMDeviceManager.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace devselect {

// --- plain list ----------------------------------------------------------------------

void CPlainDeviceList::Fill()
{
    m_preselect = -1;
    m_rows.clear();
    const int count = m_dm.GetMaxDevices();
    for (int i = 0; i < count; ++i) {
        if (!IsListed(m_dm, i))
            continue;
        SDeviceRow row = MakeDeviceRow(m_dm, i);
        if (!row.inUse && m_lastId != 0 && row.id == m_lastId)
            m_preselect = static_cast<int>(m_rows.size());
        m_rows.push_back(row);
    }
}

bool CPlainDeviceList::OkEnabled(int row, BYTE flags) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    if (flags & kSelectMonitoring)
        return m_rows[static_cast<size_t>(row)].readyForMonitoring;
    return !m_rows[static_cast<size_t>(row)].inUse;
}

std::vector<BYTE> CPlainDeviceList::Choice(std::vector<int> rows) const
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<BYTE> out;
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(m_rows.size()))
            out.push_back(static_cast<BYTE>(m_rows[static_cast<size_t>(r)].index));
    return out;
}

// --- multilink list ------------------------------------------------------------------

void CMultilinkDeviceList::SetLastDeviceIds(const CArray<LONGLONG, LONGLONG>& ids)
{
    m_lastIds.RemoveAll();
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        m_lastIds.Add(ids[i]);
}

void CMultilinkDeviceList::Build()
{
    // Orders chosen so far and the current board survive a rescan round.
    std::map<LONGLONG, DWORD> chosen;
    for (const SMultilinkEntry& e : m_entries)
        chosen[e.row.id] = e.order;
    const LONGLONG currentId =
        m_current >= 0 && m_current < static_cast<int>(m_entries.size()) ? m_entries[static_cast<size_t>(m_current)].row.id : 0;
    const bool preselect = m_lastIds.GetSize() == 1;
    const LONGLONG preselectId = preselect ? m_lastIds[0] : 0;

    m_entries.clear();
    int preselectRow = -1;
    int currentRow = -1;
    const int count = m_dm.GetMaxDevices();
    for (int i = 0; i < count; ++i) {
        if (m_dm.IsFiltered(i) || !m_dm.IsFreshScanned(i) || m_dm.HasUnreadySlave(i))
            continue;
        SMultilinkEntry e;
        e.row = MakeDeviceRow(m_dm, i);
        const WORD product = m_dm.GetProductId(i);
        e.dual = m_dm.IsDualBoard(product) || m_dm.IsDualRVOBoard(product);
        e.unreadySecond = m_dm.HasUnreadySlave(i) != 0;
        if (e.Eligible()) {
            auto it = chosen.find(e.row.id);
            e.order = it == chosen.end() ? 0 : it->second;
        }
        const int row = static_cast<int>(m_entries.size());
        if (preselect && !e.row.inUse && e.row.id == preselectId)
            preselectRow = row;
        if (currentId != 0 && e.row.id == currentId)
            currentRow = row;
        m_entries.push_back(e);
    }
    if (m_entries.empty())
        m_current = -1;
    else if (currentRow >= 0)
        m_current = currentRow;
    else
        m_current = preselectRow >= 0 ? preselectRow : 0;
    // A unit that was left by a board no longer eligible leaves a gap the
    // user closes; nothing is renumbered behind the user's back.
}

int CMultilinkDeviceList::EligibleCount() const
{
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(),
                                          [](const SMultilinkEntry& e) { return e.Eligible(); }));
}

std::vector<OrderOption> CMultilinkDeviceList::OrderOptions(int row) const
{
    std::vector<OrderOption> options;
    if (row >= 0 && row < static_cast<int>(m_entries.size()) && m_entries[static_cast<size_t>(row)].Eligible()) {
        const int eligible = EligibleCount();
        for (int k = 1; k <= eligible; ++k) {
            bool held = false;
            for (size_t j = 0; j < m_entries.size(); ++j)
                held = held || (static_cast<int>(j) != row && m_entries[j].order == static_cast<DWORD>(k));
            if (held)
                continue;
            char text[32];
            std::snprintf(text, sizeof text, "Unit %d", k);
            options.emplace_back(text, static_cast<DWORD>(k));
        }
    }
    options.emplace_back("No Select", 0);
    return options;
}

CString CMultilinkDeviceList::OrderText(int row) const
{
    const DWORD order = m_entries[static_cast<size_t>(row)].order;
    if (order == 0 || !m_entries[static_cast<size_t>(row)].Eligible())
        return "No Select";
    char text[32];
    std::snprintf(text, sizeof text, "Unit %u", order);
    return text;
}

void CMultilinkDeviceList::SetOrder(int row, DWORD order)
{
    if (row >= 0 && row < static_cast<int>(m_entries.size()) && m_entries[static_cast<size_t>(row)].Eligible())
        m_entries[static_cast<size_t>(row)].order = order;
}

bool CMultilinkDeviceList::OrdersComplete() const
{
    std::set<DWORD> units;
    DWORD highest = 0;
    int carrying = 0;
    for (const SMultilinkEntry& e : m_entries) {
        if (e.order == 0)
            continue;
        ++carrying;
        highest = std::max(highest, e.order);
        if (!units.insert(e.order).second)
            return false;
    }
    return carrying >= 2 && highest == static_cast<DWORD>(carrying);
}

bool CMultilinkDeviceList::CurrentUsable() const
{
    if (m_current < 0 || m_current >= static_cast<int>(m_entries.size()))
        return false;
    const SMultilinkEntry& e = m_entries[static_cast<size_t>(m_current)];
    return !e.row.inUse && !e.unreadySecond;
}

BYTE CMultilinkDeviceList::CurrentDevice() const
{
    if (m_current < 0 || m_current >= static_cast<int>(m_entries.size()))
        return 0xFF;
    return static_cast<BYTE>(m_entries[static_cast<size_t>(m_current)].row.index);
}

std::vector<BYTE> CMultilinkDeviceList::DevicesInOrder() const
{
    std::vector<BYTE> out;
    for (DWORD unit = 1;; ++unit) {
        bool found = false;
        for (const SMultilinkEntry& e : m_entries)
            if (e.order == unit) {
                out.push_back(static_cast<BYTE>(e.row.index));
                found = true;
            }
        if (!found)
            break;
    }
    return out;
}

void CMultilinkDeviceList::WriteOrders() const
{
    for (const SMultilinkEntry& e : m_entries)
        m_dm.SetMultiLinkOrder(e.row.index, static_cast<BYTE>(e.order));
}

// --- group list ------------------------------------------------------------------------

CString SGroupListRow::DeviceTypeText() const
{
    if (!isGroup)
        return device.deviceType;
    return device.deviceType + " , " + "Cascaded";
}

void CGroupDeviceList::Fill()
{
    m_rows.clear();
    m_lastGroupRow = -1;
    const int groups = m_dm.GetZEMGroupsNo();
    for (int g = 0; g < groups; ++g) {
        CZEMDeviceGroup* group = m_dm.GetZEMDeviceGroup(g);
        if (!group)
            continue;
        if (group->GetZEMGroupName().IsEmpty()) {
            char name[32];
            std::snprintf(name, sizeof name, "Group%d", g + 1);
            group->SetZEMGroupName(name);
        }
        std::vector<SDeviceRow> members;
        for (int k = 0; k < group->GetNumOfDevices(); ++k) {
            const int index = m_dm.GetDeviceIndex(group->GetZEMGroupDeviceID(k));
            if (index < 0 || m_dm.IsFiltered(index) || !m_dm.IsFreshScanned(index))
                continue;
            members.push_back(MakeDeviceRow(m_dm, index));
        }
        if (members.empty())
            continue;
        if (group->GetNumOfDevices() == 1) {
            SGroupListRow row;
            row.group = g;
            row.device = members.front();
            m_rows.push_back(row);
            continue;
        }
        SGroupListRow head;
        head.isGroup = true;
        head.group = g;
        head.name = group->GetZEMGroupName();
        head.device = members.back();
        m_lastGroupRow = static_cast<int>(m_rows.size());
        m_rows.push_back(head);
        for (const SDeviceRow& member : members) {
            SGroupListRow row;
            row.topLevel = false;
            row.group = g;
            row.device = member;
            m_rows.push_back(row);
        }
    }
}

bool CGroupDeviceList::IsBusy(const SGroupListRow& row) const
{
    return m_dm.IsBusy(row.device.index) != 0;
}

bool CGroupDeviceList::FirstMemberBusy(int g) const
{
    CZEMDeviceGroup* group = m_dm.GetZEMDeviceGroup(g);
    return group && group->GetNumOfDevices() > 0 && m_dm.IsBusy(group->GetZEMGroupDeviceID(0)) != 0;
}

SGroupButtons CGroupDeviceList::Evaluate(const std::vector<int>& selected) const
{
    SGroupButtons b;
    if (selected.empty() || selected.front() < 0 || selected.front() >= static_cast<int>(m_rows.size()))
        return b;
    const SGroupListRow& first = m_rows[static_cast<size_t>(selected.front())];
    if (first.isGroup) {
        b.ok = b.breakGroup = b.rename = true;
        return b;
    }
    if (!first.topLevel || IsBusy(first))
        return b;
    for (int r : selected) {
        if (r < 0 || r >= static_cast<int>(m_rows.size()))
            continue;
        const SGroupListRow& row = m_rows[static_cast<size_t>(r)];
        if (row.topLevel && FirstMemberBusy(row.group))
            return b;
    }
    b.ok = true;
    b.cascade = selected.size() >= 2;
    return b;
}

std::vector<BYTE> CGroupDeviceList::ChosenGroups(const std::vector<int>& selected) const
{
    std::vector<int> rows = selected;
    std::sort(rows.begin(), rows.end());
    std::vector<BYTE> out;
    for (int r : rows)
        if (r >= 0 && r < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(r)].topLevel)
            out.push_back(static_cast<BYTE>(m_rows[static_cast<size_t>(r)].group));
    return out;
}

void CGroupDeviceList::Cascade(const std::vector<int>& selected, int sequencer)
{
    const std::vector<BYTE> chosen = ChosenGroups(selected);
    if (chosen.size() < 2)
        return;
    CZEMDeviceGroup* target = m_dm.GetZEMDeviceGroup(chosen[0]);
    if (!target)
        return;
    std::vector<LONGLONG> moved;
    for (size_t i = 1; i < chosen.size(); ++i) {
        CZEMDeviceGroup* other = m_dm.GetZEMDeviceGroup(chosen[i]);
        if (!other || other == target || other->GetNumOfDevices() == 0)
            continue;
        const LONGLONG id = other->GetZEMGroupDeviceID(0);
        target->SetZEMGroupDeviceID(id);
        moved.push_back(id);
    }
    if (sequencer == 0 || sequencer == 1)
        target->SetZEMGruopMode(static_cast<eZEM_GROUP_MODE>(sequencer));
    for (LONGLONG id : moved)
        m_dm.RemoveDeviceFromDeviceGroups(id);
    Fill();
}

void CGroupDeviceList::Break(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !m_rows[static_cast<size_t>(row)].isGroup)
        return;
    // Only the group of the selected row: another group may carry the same
    // name.
    const int g = m_rows[static_cast<size_t>(row)].group;
    CZEMDeviceGroup* group = m_dm.GetZEMDeviceGroup(g);
    if (!group)
        return;
    for (int k = 0; k < group->GetNumOfDevices(); ++k) {
        auto* single = new CZEMDeviceGroup;
        single->SetZEMGroupName("Group");
        single->SetZEMGroupDeviceID(group->GetZEMGroupDeviceID(k));
        m_dm.SetZEMDeviceGroup(single);
    }
    m_dm.RemoveZEMGroup(g);
    Fill();
}

bool CGroupDeviceList::Rename(int row, const CString& name)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    if (name.IsEmpty())
        return false;
    CZEMDeviceGroup* group = m_dm.GetZEMDeviceGroup(m_rows[static_cast<size_t>(row)].group);
    if (!group)
        return false;
    group->SetZEMGroupName(name);
    m_rows[static_cast<size_t>(row)].name = name;
    return true;
}

void CGroupDeviceList::Rescan()
{
    // The manager rebuilds one group per board on every scan; the groups of
    // several boards the user made are put back after it.
    struct Kept
    {
        CString name;
        eZEM_GROUP_MODE mode;
        std::vector<LONGLONG> ids;
    };
    std::vector<Kept> kept;
    for (int g = 0; g < m_dm.GetZEMGroupsNo(); ++g) {
        CZEMDeviceGroup* group = m_dm.GetZEMDeviceGroup(g);
        if (!group || group->GetNumOfDevices() < 2)
            continue;
        Kept k{group->GetZEMGroupName(), group->GetZEMGroupMode(), {}};
        for (int i = 0; i < group->GetNumOfDevices(); ++i)
            k.ids.push_back(group->GetZEMGroupDeviceID(i));
        kept.push_back(std::move(k));
    }
    m_dm.ScanDevices();
    for (const Kept& k : kept) {
        // The first member's single group makes way for the group.
        auto* group = new CZEMDeviceGroup;
        group->SetZEMGroupName(k.name);
        group->SetZEMGruopMode(k.mode);
        for (LONGLONG id : k.ids) {
            group->SetZEMGroupDeviceID(id);
            m_dm.RemoveDeviceFromDeviceGroups(id);
        }
        m_dm.SetZEMDeviceGroup(group);
    }
    Fill();
}

} // namespace devselect
