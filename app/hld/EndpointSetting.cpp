/*
 * Keeps the working data for editing endpoint settings: a copy of the configuration, the rows made
 * from its active entries, and the endpoints found in a trace's inventory. An edit checks its
 * input, has ConfirmRemoval deal with script assignments on the endpoint where needed, changes the
 * configuration and then rebuilds the rows, whose stored entry indexes would otherwise be out of
 * date. Add and Modify return a refusal as text. SetEndpointConfig keeps an inventory that was
 * attached before it.
 */
#include "app/hld/EndpointSetting.h"

#include "app/capture/TraceInventory.h"
#include "app/hld/UDDScriptList.h"

namespace epsetting {

// Starts from empty tables, so a second call leaves nothing of the previous trace behind; a null
// inventory just clears them.
void CEndpointSettingModel::SetTraceInventory(const CTraceInventory* inventory)
{
    m_seen = {};
    m_addresses.clear();
    m_config.SetInventory(inventory);
    if (!inventory)
        return;
    for (int a = 0; a < 128; ++a) {
        if (!inventory->IsAddressPresent(a))
            continue;
        // Endpoint 0 is not looked at, so an address at which only endpoint 0 occurs is not
        // listed. Direction 1 is asked for as kind 2 and direction 2 as kind 3.
        bool any = false;
        for (int e = 1; e < 16; ++e) {
            if (!inventory->IsEndpointPresent(a, e))
                continue;
            any = true;
            // The inventory's kinds: 2 IN, 3 OUT.
            for (int direction = 1; direction <= 2; ++direction)
                m_seen[static_cast<size_t>(a)][static_cast<size_t>(e)][static_cast<size_t>(direction)] =
                    inventory->IsEndpointDirectionPresent(a, e, direction + 1) != FALSE;
        }
        if (any)
            m_addresses.push_back(a);
    }
}

void CEndpointSettingModel::SetEndpointConfig(const CEndpointConfig& config)
{
    // Remembered before the copy and put back after it, so that the model's own inventory stays
    // attached whatever the copied configuration brings along.
    const CTraceInventory* inventory = m_config.GetInventory();
    m_config.CopyFrom(config);
    if (inventory)
        m_config.SetInventory(inventory);
    rebuildRows();
}

std::vector<SEndpointItem> CEndpointSettingModel::EndpointItems(int address) const
{
    std::vector<SEndpointItem> items;
    // The address is used as an index into m_seen, so values outside 0 to 127 give an empty list.
    if (address < 0 || address > 127)
        return items;
    for (int e = 1; e < 16; ++e)
        for (int direction = 1; direction <= 2; ++direction)
            if (m_seen[static_cast<size_t>(address)][static_cast<size_t>(e)][static_cast<size_t>(direction)]) {
                SEndpointItem item;
                item.endpoint = e;
                item.direction = direction;
                item.label.Format("0x%.2X (%s)", e, kDirectionNames[direction]);
                items.push_back(item);
            }
    return items;
}

CString CEndpointSettingModel::DetectionText(int address) const
{
    return m_config.IsNoBreakAddress(address) ? kNoBreak : kBreak;
}

void CEndpointSettingModel::SetNoBreak(int address, bool on)
{
    // Checked before the cast, because a BYTE would silently turn 300 into 44 and change another
    // address.
    if (address >= 0 && address <= 127)
        m_config.SetNoBreakAddress(static_cast<BYTE>(address), on ? TRUE : FALSE);
}

void CEndpointSettingModel::rebuildRows()
{
    m_rows.clear();
    for (int i = 0; i < m_config.GetCount(); ++i) {
        BYTE address = 0, endpoint = 0, direction = 0, type = 0;
        WORD size = 0;
        BOOL single = FALSE, active = FALSE;
        m_config.GetEntry(i, address, endpoint, direction, type, size, single, active);
        // Rows skip inactive entries, so a row number is not an entry number. If entries 0 and 2
        // are active and 1 is not, m_rows is {0, 2} and row 1 means entry 2; entryOf does that
        // step.
        if (active)
            m_rows.push_back(i);
    }
}

SEndpointValues CEndpointSettingModel::RowValues(int r) const
{
    SEndpointValues values;
    // A row outside the list yields default values, not an error, so callers that need a real row
    // check first.
    if (r < 0 || r >= GetRowCount())
        return values;
    BYTE address = 0, endpoint = 0, direction = 0, type = 0;
    WORD size = 0;
    BOOL single = FALSE, active = FALSE;
    m_config.GetEntry(entryOf(r), address, endpoint, direction, type, size, single, active);
    values.address = address;
    values.endpoint = endpoint;
    values.direction = direction;
    values.type = type;
    values.maxPacketSize = size;
    values.single = single != FALSE;
    return values;
}

std::array<CString, 5> CEndpointSettingModel::RowTexts(int r) const
{
    std::array<CString, 5> texts;
    if (r < 0 || r >= GetRowCount())
        return texts;
    const SEndpointValues v = RowValues(r);
    texts[0].Format("0x%.2X", v.address);
    texts[1].Format("0x%.2X (%s)", v.endpoint, v.direction >= 0 && v.direction <= 3 ? kDirectionNames[v.direction] : "");
    texts[2] = v.type >= 0 && v.type <= 3 ? kTypeNames[v.type] : "";
    texts[3].Format("%d", v.maxPacketSize);
    // The fifth text stays empty for the other types, as single or multiple transactions matter
    // for interrupt endpoints only.
    if (v.type == CEndpointConfig::kTypeInterrupt)
        texts[4] = v.single ? "Single" : "Multiple";
    return texts;
}

// Returns the refusal's text, or an empty one when the entry was added. Both checks come before
// the first change, so a refusal leaves the configuration as it was.
CString CEndpointSettingModel::Add(const SEndpointValues& v)
{
    if (!IsSizeValid(v.maxPacketSize))
        return kInvalidSize;
    if (m_config.IsEndpointAssigned(v.address, v.endpoint, v.direction))
        return kAssignedBefore;
    // An entry the newer dialog proposed but left undefined gives way to
    // the defined one, so that lookups find the user's choice.
    for (int i = m_config.GetCount() - 1; i >= 0; --i) {
        BYTE address = 0, endpoint = 0, direction = 0, type = 0;
        WORD size = 0;
        BOOL single = FALSE, active = FALSE;
        m_config.GetEntry(i, address, endpoint, direction, type, size, single, active);
        if (!active && address == v.address && endpoint == v.endpoint && direction == v.direction)
            m_config.RemoveAt(i);
    }
    // The last argument marks the entry as active; without it rebuildRows would leave the new
    // entry out of the rows.
    m_config.AddEntry(static_cast<BYTE>(v.address), static_cast<BYTE>(v.endpoint), static_cast<BYTE>(v.direction),
                      static_cast<BYTE>(v.type), static_cast<WORD>(v.maxPacketSize), v.single ? TRUE : FALSE, TRUE);
    rebuildRows();
    return CString();
}

// An unchanged entry returns early and raises no question. An empty text is also returned when the
// row does not exist or the user declines, so it does not prove that something changed.
CString CEndpointSettingModel::Modify(int row, const SEndpointValues& v, const std::function<bool()>& confirm)
{
    if (row < 0 || row >= GetRowCount())
        return CString();
    if (!IsSizeValid(v.maxPacketSize))
        return kInvalidSize;
    const SEndpointValues old = RowValues(row);
    const bool sameKey = old.address == v.address && old.endpoint == v.endpoint && old.direction == v.direction;
    if (sameKey && old.maxPacketSize == v.maxPacketSize && old.type == v.type && old.single == v.single)
        return CString();
    // Checked only for a changed address, endpoint or direction, since an entry that keeps them
    // would otherwise be refused because of itself.
    if (!sameKey && m_config.IsEndpointAssigned(v.address, v.endpoint, v.direction))
        return kAssignedBefore;
    if (!ConfirmRemoval(row, confirm))
        return CString();
    m_config.SetEntry(entryOf(row), static_cast<BYTE>(v.address), static_cast<BYTE>(v.endpoint),
                      static_cast<BYTE>(v.direction), static_cast<BYTE>(v.type), static_cast<WORD>(v.maxPacketSize),
                      v.single ? TRUE : FALSE);
    rebuildRows();
    return CString();
}

bool CEndpointSettingModel::Remove(int row, const std::function<bool()>& confirm)
{
    // The row has to be checked before ConfirmRemoval is called, because that method takes a
    // negative row to mean all assignments.
    if (row < 0 || row >= GetRowCount() || !ConfirmRemoval(row, confirm))
        return false;
    m_config.RemoveAt(entryOf(row));
    rebuildRows();
    return true;
}

bool CEndpointSettingModel::RemoveAll(const std::function<bool()>& confirm)
{
    if (!ConfirmRemoval(-1, confirm))
        return false;
    // Goes from the last row down because m_rows is not rebuilt in between: with rows {0, 2},
    // removing entry 2 first leaves entry 0 where it was. Inactive entries have no row and stay.
    for (int r = GetRowCount() - 1; r >= 0; --r)
        m_config.RemoveAt(entryOf(r));
    rebuildRows();
    return true;
}

bool CEndpointSettingModel::scriptUses(const CHLDProtocolEndPoints& entry, int endpoint, int direction) const
{
    // Without a registry, or if the path is not found in it, the assignment counts as not using
    // the endpoint.
    const CUDDScriptInfo* script = m_pScripts ? m_pScripts->FindByPath(entry.GetScriptPath()) : nullptr;
    if (!script)
        return false;
    // The endpoints the assignment was bound to count as well as those the
    // script declares: an assignment left over an endpoint without an entry
    // would be dropped when the configuration is applied.
    for (int k = 0; k < entry.GetEndpointCount(); ++k) {
        BYTE bound = 0;
        if (entry.GetEndpoint(k, bound) == endpoint && bound == direction)
            return true;
    }
    // Endpoints and directions are parallel arrays; an endpoint without a matching direction is
    // passed over, which keeps the index in range.
    for (INT_PTR k = 0; k < script->m_aEndpoints.GetSize(); ++k)
        if (script->m_aEndpoints[k] == endpoint && k < script->m_aDirections.GetSize() &&
            script->m_aDirections[k] == direction)
            return true;
    return false;
}

// Returns true if the caller may go on, also when no script assignment is affected and nothing was
// asked. A negative row stands for all user-defined assignments; built-in protocols are never
// touched here.
bool CEndpointSettingModel::ConfirmRemoval(int row, const std::function<bool()>& confirm)
{
    const bool all = row < 0;
    const SEndpointValues target = all ? SEndpointValues{} : RowValues(row);
    bool asked = false;
    for (int d = 0; d < m_assignments.GetDeviceCount(); ++d) {
        CHLDDeviceProtocols* device = m_assignments.GetDevice(d);
        if (!all && device->GetAddress() != target.address)
            continue;
        for (int i = 0; i < device->GetCount();) {
            const CHLDProtocolEndPoints* entry = device->GetProtocol(i);
            const bool hit = entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined &&
                             (all || scriptUses(*entry, target.endpoint, target.direction));
            // The index advances only past entries that stay; after RemoveAt the next entry has
            // taken the same place.
            if (!hit) {
                ++i;
                continue;
            }
            // Asked once at most, before the first removal, so declining leaves the assignments
            // untouched.
            if (!asked) {
                if (!confirm())
                    return false;
                asked = true;
            }
            device->RemoveAt(i);
            if (!all)
                return true;
        }
    }
    return true;
}

} // namespace epsetting
