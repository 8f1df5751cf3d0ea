/*
 * Holds the working state behind the endpoint setting: the devices seen in a trace, their endpoint
 * configuration, and the decoders and scripts assigned to them. Collect must run first, as it
 * fills the tables that EndpointRows turns into rows and proposed configuration entries. The
 * assign methods check a selection of such rows, return a message when they refuse it and an empty
 * string when they accept it. The list of assigned rows mirrors the assignments and points into
 * them, so removals end by rebuilding or clearing it.
 */
#include "app/hld/EndpointAssignment.h"

#include "app/capture/StatisticsCollection.h"
#include "app/capture/StatisticsSource.h"
#include "app/capture/TraceInventory.h"
#include "app/hld/ScriptLogPath.h"
#include "app/hld/UDDScriptList.h"
#include "app/model/Vocabulary.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDTransferRequirement.h"

#include <algorithm>
#include <iterator>

namespace hldassign {

namespace {

// The kind (1 SETUP, 2 IN, 3 OUT) of a row's direction code.
int kindOf(int direction)
{
    // A code other than IN or OUT counts as SETUP. The kind is the last index of the table of seen
    // endpoints.
    return direction == kDirIn ? 2 : direction == kDirOut ? 3 : 1;
}

// Sizes proposed from the largest payload seen when the endpoint answered
// with handshakes.
int roundUp(int payload, int above64)
{
    // A payload of 20 gives 32, and 0 gives 8. A payload of 100 gives 512 when above64 is 512, but
    // 64 when above64 is 64.
    if (payload <= 8)
        return 8;
    if (payload <= 16)
        return 16;
    if (payload <= 32)
        return 32;
    if (payload <= 64 || above64 == 64)
        return 64;
    return above64;
}

} // namespace

std::vector<SDescribedEndpoint> EndpointsOfConfiguration(BYTE address, const BYTE* bytes, size_t size)
{
    constexpr BYTE kEndpointDescriptor = 5;
    std::vector<SDescribedEndpoint> endpoints;
    if (!bytes)
        return endpoints;
    size_t at = 0;
    // Each step needs the two bytes of length and type. Moving on by the stated length skips
    // descriptors of other types without knowing their layout.
    while (at + 2 <= size) {
        const size_t length = bytes[at];
        // A length below 2 could not cover its own header, and 0 would keep the loop in place for
        // ever. A descriptor that runs past the end stops the walk too; endpoints found before it
        // are still returned.
        if (length < 2 || at + length > size)
            break;
        // bLength, bDescriptorType, bEndpointAddress, bmAttributes.
        if (bytes[at + 1] == kEndpointDescriptor && length >= 4) {
            // The bytes 07 05 81 02 give endpoint 1, direction IN and type 2, which is bulk. Bit 7
            // of the address byte holds the direction and the low four bits the number.
            SDescribedEndpoint endpoint;
            endpoint.address = address;
            endpoint.endpoint = static_cast<BYTE>(bytes[at + 2] & 0x0F);
            endpoint.direction = (bytes[at + 2] & 0x80) ? kDirIn : kDirOut;
            endpoint.type = static_cast<BYTE>(bytes[at + 3] & 0x03);
            endpoints.push_back(endpoint);
        }
        at += length;
    }
    return endpoints;
}

CString CEndpointAssignment::ProtocolName(int type)
{
    // The index is tested against the table's own size, so a number outside it gives an empty
    // name.
    if (type < 0 || type >= static_cast<int>(std::size(g_szClassDecoders)))
        return CString();
    return g_szClassDecoders[type];
}

// High speed wins when both speeds are present. Without a handshake the endpoint is taken for
// isochronous and gets the largest size of that speed, 1024 or 1023. With one, a largest payload
// of 100 gives 512 at high speed and 64 at full speed. With neither speed present the answer is 8.
int CEndpointAssignment::ProposedMaxPacketSize(int largestPayload, bool handshakeSeen, bool highSpeed, bool fullSpeed)
{
    if (highSpeed)
        return handshakeSeen ? roundUp(largestPayload, 512) : 1024;
    if (fullSpeed)
        return handshakeSeen ? roundUp(largestPayload, 64) : 1023;
    return 8;
}

void CEndpointAssignment::Collect(const CTraceInventory* inventory)
{
    // All that a former trace left is dropped before the null test, so a null inventory leaves no
    // devices. The described endpoints and the configuration are not touched here.
    m_devices.clear();
    m_seen = {};
    m_maxPacket = {};
    m_handshake = {};
    if (!inventory)
        return;
    // The speeds are asked for the trace as a whole, so all devices get their proposed sizes from
    // the same pair of flags.
    const bool high = inventory->IsSpeedPresent(0) != FALSE;
    const bool full = inventory->IsSpeedPresent(1) != FALSE;
    const IStatisticsSource* statistics = inventory->GetDelegate();
    const CStatisticsCollection* total =
        statistics && statistics->IsComplete() ? statistics->GetTotalStatistics() : nullptr;
    for (int a = 0; a < 128; ++a) {
        if (!inventory->IsAddressPresent(a))
            continue;
        SDevice device;
        device.address = static_cast<BYTE>(a);
        for (int e = 0; e < 16; ++e) {
            if (!inventory->IsEndpointPresent(a, e))
                continue;
            // Only traffic on an endpoint other than 0 marks the device as having data; without it
            // the marks cannot be set.
            if (e != 0)
                device.hasData = true;
            // Kind 1 (control) belongs to endpoint 0 alone.
            for (int kind = e == 0 ? 1 : 2; kind <= 3; ++kind)
                m_seen[static_cast<size_t>(a)][static_cast<size_t>(e)][static_cast<size_t>(kind)] =
                    inventory->IsEndpointDirectionPresent(a, e, kind) != FALSE;
            const auto address = static_cast<BYTE>(a);
            const auto endpoint = static_cast<BYTE>(e);
            // The document's statistics know payloads and handshakes once
            // they are complete; otherwise the inventory's tables of the
            // pages' largest payloads tell, and handshakes are not known:
            // the endpoint is proposed as bulk.
            const int largest = total ? total->GetMaxPayloadSize(a, e) : inventory->GetMaxOverTables(address, endpoint);
            const bool handshake = total ? total->HasHandshakeTransaction(a, e) != FALSE : true;
            m_handshake[static_cast<size_t>(a)][static_cast<size_t>(e)] = handshake;
            // A negative payload counts as 0, which leads to the smallest proposal when handshakes
            // were seen. The proposals do not exceed 1024 and so fit a WORD.
            m_maxPacket[static_cast<size_t>(a)][static_cast<size_t>(e)] =
                static_cast<WORD>(ProposedMaxPacketSize(std::max(largest, 0), handshake, high, full));
        }
        m_devices.push_back(device);
    }
}

// Replaces the earlier descriptions as a whole. Call it before EndpointRows, because an entry that
// is already in the configuration does not get its type proposed again.
void CEndpointAssignment::SetDescribedEndpoints(const std::vector<SDescribedEndpoint>& endpoints)
{
    m_described = {};
    for (const SDescribedEndpoint& e : endpoints) {
        // These values index the table below, so anything outside its bounds is passed over.
        if (e.address > 127 || e.endpoint > 15 || (e.direction != kDirIn && e.direction != kDirOut) || e.type > 3)
            continue;
        BYTE& slot = m_described[e.address][e.endpoint][static_cast<size_t>(e.direction - 1)];
        // Stored as type plus one so that 0 can mean "not described": bulk, type 2, is kept as 3.
        // The first description of an endpoint and direction wins; later ones are ignored.
        if (slot == 0)
            slot = static_cast<BYTE>(e.type + 1);
    }
}

BYTE CEndpointAssignment::GetDeviceAddress(int device) const
{
    // 0xFF stands for no such device. It cannot clash with a real one, as Collect takes addresses
    // 0 to 127.
    return device >= 0 && device < GetDeviceCount() ? m_devices[static_cast<size_t>(device)].address : 0xFF;
}

bool CEndpointAssignment::HasDataEndpoints(int device) const
{
    return device >= 0 && device < GetDeviceCount() && m_devices[static_cast<size_t>(device)].hasData;
}

// The mark is on when each data endpoint direction seen in the trace has an active entry. One that
// is inactive, or has no entry yet, turns the whole device off: with 1 IN active and 2 OUT
// inactive the answer is kMarkOff. A device without data endpoints has no mark at all.
int CEndpointAssignment::GetZuvMark(int device) const
{
    if (!HasDataEndpoints(device))
        return kMarkNone;
    const int a = GetDeviceAddress(device);
    bool any = false;
    for (int e = 1; e < 16; ++e) {
        for (int direction : {kDirIn, kDirOut}) {
            if (!seen(a, e, kindOf(direction)))
                continue;
            any = true;
            if (!m_config.Contains(a, e, direction) || !m_config.IsActive(a, e, direction))
                return kMarkOff;
        }
    }
    return any ? kMarkOn : kMarkOff;
}

void CEndpointAssignment::SetZuvMark(int device, bool on)
{
    if (!HasDataEndpoints(device))
        return;
    // Called for its side effect: it adds the missing entries for the endpoints seen, so that the
    // call below has them to switch. The returned rows are not needed.
    EndpointRows(device);
    m_config.SetActiveForAddress(GetDeviceAddress(device), on ? TRUE : FALSE);
}

bool CEndpointAssignment::IsNoBreak(int device) const
{
    return m_config.IsNoBreakAddress(GetDeviceAddress(device)) != FALSE;
}

void CEndpointAssignment::SetNoBreak(int device, bool on)
{
    if (!HasDataEndpoints(device))
        return;
    m_config.SetNoBreakAddress(GetDeviceAddress(device), on ? TRUE : FALSE);
}

// One device whose endpoints are all on is enough; devices that are partly on do not count.
bool CEndpointAssignment::GetZuvSummary() const
{
    for (int d = 0; d < GetDeviceCount(); ++d)
        if (GetZuvMark(d) == kMarkOn)
            return true;
    return false;
}

// Besides listing the rows, this adds a configuration entry for each data endpoint direction that
// has none. Entries already there are left as they are, so settings changed by the user survive
// when the rows are built again.
std::vector<SEndpointRow> CEndpointAssignment::EndpointRows(int device)
{
    std::vector<SEndpointRow> rows;
    if (device < 0 || device >= GetDeviceCount())
        return rows;
    const BYTE a = GetDeviceAddress(device);
    for (int e = 0; e < 16; ++e) {
        for (int direction : {kDirSetup, kDirIn, kDirOut}) {
            if (!seen(a, e, kindOf(direction)))
                continue;
            SEndpointRow row;
            row.endpoint = e;
            row.direction = direction;
            // Endpoint 0 gets a single row however many kinds were seen. It carries the first one
            // present in the order SETUP, IN, OUT, and the break skips the rest.
            if (e == 0) {
                row.direction = direction;
                row.label = "0x00(CTRL)";
                rows.push_back(row);
                break;
            }
            row.label.Format("0x%.2X(%s)", e, direction == kDirIn ? "IN" : direction == kDirOut ? "OUT" : "SETUP");
            // The size comes from what Collect worked out for the endpoint, the same for both
            // directions, while the type is proposed for each direction.
            if (direction != kDirSetup && !m_config.Contains(a, e, direction))
                m_config.AddEntry(a, static_cast<BYTE>(e), static_cast<BYTE>(direction), proposedType(a, e, direction),
                                  m_maxPacket[a][static_cast<size_t>(e)], FALSE, FALSE);
            rows.push_back(row);
        }
    }
    return rows;
}

BYTE CEndpointAssignment::proposedType(BYTE address, int endpoint, int direction) const
{
    // The table keeps type plus one, so a value of 3 is returned as 2. The direction less one is
    // the index, hence only IN and OUT may be passed.
    const BYTE described = m_described[address][static_cast<size_t>(endpoint)][static_cast<size_t>(direction - 1)];
    // A data endpoint described as control (which USB does not allow) is
    // proposed as the others are.
    if (described > 1)
        return static_cast<BYTE>(described - 1);
    // Isochronous transfers have no handshake on USB, so an endpoint that showed none is proposed
    // as isochronous. When handshakes are unknown Collect stores true, and bulk is proposed.
    return m_handshake[address][static_cast<size_t>(endpoint)] ? CEndpointConfig::kTypeBulk
                                                               : CEndpointConfig::kTypeIsochronous;
}

void CEndpointAssignment::SetEndpointType(int device, const SEndpointRow& row, int type)
{
    // Type 0, control, is refused for a data endpoint, and endpoint 0 keeps its own type. Values
    // out of range are ignored without a message.
    if (row.endpoint != 0 && type >= 1 && type <= 3)
        m_config.SetType(GetDeviceAddress(device), row.endpoint, row.direction, static_cast<BYTE>(type));
}

void CEndpointAssignment::SetEndpointMaxPacketSize(int device, const SEndpointRow& row, int size)
{
    // The upper limit of 9999 also keeps the cast to WORD from cutting the value.
    if (row.endpoint != 0 && size >= 0 && size <= 9999)
        m_config.SetMaxPacketSize(GetDeviceAddress(device), row.endpoint, row.direction, static_cast<WORD>(size));
}

void CEndpointAssignment::SetEndpointIntXfer(int device, const SEndpointRow& row, int multiple)
{
    // The configuration stores the opposite sense: a multiple other than 0 clears the
    // single-transaction flag, and 0 sets it.
    if (row.endpoint != 0)
        m_config.SetSingleTransaction(GetDeviceAddress(device), row.endpoint, row.direction, multiple ? FALSE : TRUE);
}

// Nothing is changed until all checks have passed. A text in return is the refusal to show; an
// empty string means that the protocol was assigned and its row added.
CString CEndpointAssignment::AssignPreDefined(int device, int type, const std::vector<SEndpointRow>& selected)
{
    if (device < 0 || device >= GetDeviceCount())
        return SMessages::kNoDevice;
    if (type < 0 || type > 14)
        return SMessages::kNoProtocol;
    if (selected.empty())
        return SMessages::kNoEndpoint;
    // Gathers each endpoint number once: selecting both the IN and the OUT row of endpoint 1 gives
    // one entry, as pre-defined protocols are assigned by number and not by direction.
    CByteArray endpoints;
    for (const SEndpointRow& row : selected) {
        bool known = false;
        for (INT_PTR i = 0; i < endpoints.GetSize(); ++i)
            known = known || endpoints[i] == row.endpoint;
        if (!known)
            endpoints.Add(static_cast<BYTE>(row.endpoint));
    }
    const bool zeroAmong = std::any_of(selected.begin(), selected.end(), [](const SEndpointRow& r) { return r.endpoint == 0; });
    // The protocol type decides which selection fits: the first group needs the row of endpoint 0
    // and nothing else, the second exactly one row, and the remaining types any number of rows
    // without endpoint 0.
    switch (type) {
    case 2: case 4: case 5: case 7: case 8: case 13:
        if (selected.size() != 1 || selected[0].endpoint != 0)
            return SMessages::kOnlyZero;
        break;
    case 9: case 10: case 11: case 12:
        if (selected.size() != 1)
            return SMessages::kSelectOne;
        break;
    default:
        if (zeroAmong)
            return SMessages::kZeroNotSuitable;
        break;
    }
    const BYTE address = GetDeviceAddress(device);
    // The search runs through all entries of the device. The break leaves just the loop over the
    // endpoints, so the last entry with a conflict names the endpoint in the message.
    int taken = -1;
    for (int d = 0; d < m_assignments.GetDeviceCount(); ++d) {
        CHLDDeviceProtocols* held = m_assignments.GetDevice(d);
        if (held->GetAddress() != address)
            continue;
        for (int i = 0; i < held->GetCount(); ++i) {
            for (INT_PTR k = 0; k < endpoints.GetSize(); ++k) {
                if (held->GetProtocol(i)->IsEndpointAssigned(endpoints[k], 0)) {
                    taken = endpoints[k];
                    break;
                }
            }
        }
    }
    if (taken >= 0) {
        CString message;
        message.Format(SMessages::kAssigned, taken);
        return message;
    }
    // The two arrays run in parallel, so there is one direction for each endpoint. Zero stands for
    // an entry that was made without regard to direction.
    CByteArray directions;
    for (INT_PTR k = 0; k < endpoints.GetSize(); ++k)
        directions.Add(0);
    addRow(address, m_assignments.AddProtocol(address, endpoints, directions, type));
    return CString();
}

void CEndpointAssignment::addRow(BYTE address, CHLDProtocolEndPoints* entry)
{
    // A null entry adds no row, so callers can pass on the result of AddProtocol or
    // AddUserProtocol as it is.
    if (!entry)
        return;
    const bool script = entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined;
    // A script's row names the registered script; one the registry lacks
    // shows no row.
    const CUDDScriptInfo* record = script && m_pScripts ? m_pScripts->FindByPath(entry->GetScriptPath()) : nullptr;
    if (script && !record)
        return;
    SAssignedRow row;
    row.address = address;
    // The row points at the entry inside the assignments and does not own it. Once the entry is
    // removed the pointer is stale, which is why the rows are built again after a removal.
    row.entry = entry;
    row.addressText.Format("0x%.2X", address);
    CByteArray& endpoints = entry->GetEndpoints();
    CByteArray& directions = entry->GetDirections();
    for (INT_PTR i = 0; i < endpoints.GetSize(); ++i) {
        CString one;
        // A script's endpoints read "0x01-IN, 0x02-OUT", those of a pre-defined protocol just
        // "0x01, 0x02". An endpoint without a stored direction is shown without a suffix.
        one.Format(i ? ", 0x%.2X" : "0x%.2X", endpoints[i]);
        row.endpointsText += one;
        const BYTE direction = i < directions.GetSize() ? directions[i] : 0;
        if (script && direction == kDirIn)
            row.endpointsText += "-IN";
        else if (script && direction == kDirOut)
            row.endpointsText += "-OUT";
    }
    // For a script the record cannot be null here, because a script without one returned above.
    row.protocol = script ? record->m_strProtocolName : ProtocolName(entry->GetProtocolType());
    row.kind = script ? "User-Def" : "Pre-Def";
    m_rows.push_back(row);
}

// Row numbers change with this call, so numbers taken from CollectScriptRows before it must not be
// used after it.
void CEndpointAssignment::RebuildAssignedRows()
{
    m_rows.clear();
    for (int d = 0; d < m_assignments.GetDeviceCount(); ++d) {
        CHLDDeviceProtocols* device = m_assignments.GetDevice(d);
        for (int i = 0; i < device->GetCount(); ++i)
            addRow(device->GetAddress(), device->GetProtocol(i));
    }
}

void CEndpointAssignment::RemoveAssignedRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    const SAssignedRow removed = m_rows[static_cast<size_t>(row)];
    m_assignments.RemoveProtocol(removed.address, *removed.entry);
    // Entries equal to the removed one went with it: the rows are taken
    // afresh from what is left.
    RebuildAssignedRows();
}

void CEndpointAssignment::RemoveAllAssignments()
{
    if (m_assignments.GetDeviceCount() == 0)
        return;
    m_assignments.RemoveAll();
    m_rows.clear();
}

// --- decoding scripts ----------------------------------------------------------------------

bool CEndpointAssignment::IsProtocolNameListed(const CString& name) const
{
    // Pre-defined protocols and registered scripts share one set of names. The match is exact, so
    // names that differ in a single character count as different.
    for (int type : kProtocolOrder)
        if (ProtocolName(type) == name)
            return true;
    for (int i = 0; m_pScripts && i < m_pScripts->GetCount(); ++i)
        if (m_pScripts->GetAt(i)->m_strProtocolName == name)
            return true;
    return false;
}

SScriptAdded CEndpointAssignment::AddScript(CUDDInterpreterEngine& engine, const CString& path)
{
    SScriptAdded added;
    if (!m_pScripts)
        return added;
    // The engine is supplied by the caller and may hold an earlier script, so it is reset before
    // this one is compiled.
    engine.Reset();
    engine.LoadAndCompileScript(path, hld::ScriptLogPath(path), 1);
    const int errors = engine.GetNumberOfErrors();
    const CUDDUSBExtractionParameters* parameters = engine.GetUDDUSBExtractionParameters();
    CString name = parameters ? parameters->GetProtocolName() : CString();
    if (name.IsEmpty())
        name = CUDDScriptList::kNoName;
    CByteArray numbers;
    CByteArray directions;
    CStringArray ids;
    if (parameters)
        parameters->GetUsedEndpoint(numbers, directions, ids);
    // A duplicate name is refused before anything is registered, so the result carries a message
    // and the list stays as it was.
    if (name != CUDDScriptList::kNoName && IsProtocolNameListed(name)) {
        added.message.Format(SMessages::kDuplicateName, name.c_str());
        return added;
    }
    added.compiled = errors == 0;
    // A script with errors is registered all the same, marked as not compiled, and comes with a
    // message. AssignUserDefined later refuses to assign it.
    added.record = m_pScripts->Add(name, path, added.compiled ? 1 : 0, numbers, directions, ids);
    if (!added.compiled)
        added.message.Format(SMessages::kScriptErrors, name.c_str());
    return added;
}

std::vector<int> CEndpointAssignment::CollectScriptRows(const CString& path) const
{
    std::vector<int> rows;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const CHLDProtocolEndPoints* entry = m_rows[i].entry;
        // Pre-defined entries are passed over before the paths are compared. The indexes come out
        // in rising order.
        if (entry->GetProtocolType() == CHLDProtocolEndPoints::kUserDefined && entry->GetScriptPath() == path)
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

void CEndpointAssignment::RemoveScript(int record)
{
    const CUDDScriptInfo* script = m_pScripts ? m_pScripts->GetAt(record) : nullptr;
    if (!script)
        return;
    // The rows must be found before the record is removed, since the path they are matched by
    // belongs to that record.
    const std::vector<int> rows = CollectScriptRows(script->m_strScriptPath);
    m_pScripts->RemoveAt(record);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const SAssignedRow& row = m_rows[static_cast<size_t>(*it)];
        m_assignments.RemoveProtocol(row.address, *row.entry);
    }
    RebuildAssignedRows();
}

void CEndpointAssignment::RemoveAllScripts()
{
    if (!m_pScripts)
        return;
    // Two records may have the same path, which would yield the same row twice, so a row number is
    // added only if it is not yet in the list.
    std::vector<int> rows;
    for (int i = 0; i < m_pScripts->GetCount(); ++i)
        for (int row : CollectScriptRows(m_pScripts->GetAt(i)->m_strScriptPath))
            if (std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    // The records go after the loop above, which still reads their paths.
    m_pScripts->RemoveAll();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const SAssignedRow& row = m_rows[static_cast<size_t>(*it)];
        m_assignments.RemoveProtocol(row.address, *row.entry);
    }
    RebuildAssignedRows();
}

// Pairs the selected rows with the script's data slots and fills the assignment. The selection
// must hold exactly as many rows as there are slots, none of them endpoint 0 or SETUP. On a
// refusal the message is returned and the output is left untouched.
CString CEndpointAssignment::MapScriptEndpoints(const CUDDScriptInfo& script, const std::vector<SEndpointRow>& selected,
                                                SUserAssignment& out)
{
    if (selected.empty())
        return SMessages::kNoEndpoint;
    // The script's data slots: those of an endpoint other than 0.
    std::vector<INT_PTR> data;
    for (INT_PTR i = 0; i < script.m_aEndpoints.GetSize(); ++i)
        if (script.m_aEndpoints[i] != 0)
            data.push_back(i);
    const size_t n = data.size();
    if (n != selected.size()) {
        CString message;
        // The refusal states how many rows to select; the hint about keys is added when more than
        // one is needed.
        message.Format(SMessages::kSelectCount, static_cast<int>(n));
        if (n > 1)
            message += SMessages::kSelectCountKeys;
        return message;
    }
    for (const SEndpointRow& row : selected) {
        if (row.endpoint == 0)
            return SMessages::kZeroNotSuitable;
        if (row.direction == kDirSetup)
            return SMessages::kSetupNotSuitable;
    }
    // The direction and identifier arrays can be shorter than the endpoint array. A slot beyond
    // their end counts as direction 0 with an empty identifier.
    auto slotDirection = [&script](INT_PTR slot) {
        return slot < script.m_aDirections.GetSize() ? script.m_aDirections[slot] : 0;
    };
    auto slotId = [&script](INT_PTR slot) {
        return slot < script.m_aEndpointIds.GetSize() ? script.m_aEndpointIds[slot] : CString();
    };
    // The identifier each selected row takes: a row takes the first slot
    // not taken yet that has its direction, else the first slot not taken
    // yet. With two slots, that is: the first row of the first slot's
    // direction takes the first identifier, the other row the second; with
    // no such row, the rows take them in order.
    std::vector<CString> ids(n);
    std::vector<bool> taken(n, false);
    std::vector<bool> given(n, false);
    // First pass, by direction. With slot A for IN and slot B for OUT, and rows selected as OUT
    // then IN, the first row takes B and the second takes A.
    for (size_t r = 0; r < n; ++r)
        for (size_t k = 0; k < n && !given[r]; ++k)
            if (!taken[k] && slotDirection(data[k]) == selected[r].direction) {
                ids[r] = slotId(data[k]);
                taken[k] = given[r] = true;
            }
    // Second pass: rows left over take the free slots in order. As there are as many slots as
    // rows, each row ends up with an identifier.
    for (size_t r = 0; r < n; ++r)
        for (size_t k = 0; k < n && !given[r]; ++k)
            if (!taken[k]) {
                ids[r] = slotId(data[k]);
                taken[k] = given[r] = true;
            }
    // With slots A for IN and B for OUT and two OUT rows, the passes above give B to the first row
    // and A to the second. Neither row has the first slot's direction, so the order is set back to
    // A, B.
    if (n == 2 && !(slotDirection(data[0]) == selected[0].direction || slotDirection(data[0]) == selected[1].direction)) {
        ids[0] = slotId(data[0]);
        ids[1] = slotId(data[1]);
    }
    // The script's own values are copied first, so that slots of endpoint 0 keep them; the data
    // slots are overwritten below. For endpoints 0, 1, 2 only positions 1 and 2 change.
    out.endpoints.Copy(script.m_aEndpoints);
    out.directions.SetSize(script.m_aEndpoints.GetSize());
    out.identifiers.SetSize(script.m_aEndpoints.GetSize());
    for (INT_PTR i = 0; i < script.m_aEndpoints.GetSize(); ++i) {
        out.directions[i] = slotDirection(i);
        out.identifiers[i] = slotId(i);
    }
    for (size_t k = 0; k < n; ++k) {
        // Endpoints are stored in the order of selection, and each takes along the identifier
        // matched to it. With rows 2 OUT and 1 IN from the example above, the slots hold 2, OUT, B
        // and then 1, IN, A.
        out.endpoints[data[k]] = static_cast<BYTE>(selected[k].endpoint);
        out.directions[data[k]] = static_cast<BYTE>(selected[k].direction);
        out.identifiers[data[k]] = ids[k];
    }
    out.scriptPath = script.m_strScriptPath;
    return CString();
}

// Tells whether the settings of a row may change while a script uses that endpoint. It returns 2
// when no registered script is in the way, 1 when the user declines, and 0 when the user agrees
// and the script's assignment has been removed. A device out of range or an absent script list
// also gives 2.
int CEndpointAssignment::IsEndpointChangeAllowed(int device, const SEndpointRow& row, const std::function<bool()>& confirm)
{
    if (device < 0 || device >= GetDeviceCount() || !m_pScripts)
        return 2;
    const BYTE address = GetDeviceAddress(device);
    for (int d = 0; d < m_assignments.GetDeviceCount(); ++d) {
        CHLDDeviceProtocols* held = m_assignments.GetDevice(d);
        if (held->GetAddress() != address)
            continue;
        for (int i = 0; i < held->GetCount(); ++i) {
            CHLDProtocolEndPoints* entry = held->GetProtocol(i);
            if (entry->GetProtocolType() != CHLDProtocolEndPoints::kUserDefined ||
                !m_pScripts->FindByPath(entry->GetScriptPath()))
                continue;
            const CByteArray& endpoints = entry->GetEndpoints();
            const CByteArray& directions = entry->GetDirections();
            for (INT_PTR k = 0; k < endpoints.GetSize(); ++k) {
                // Number and direction must both match, so a script on 1 IN does not hold up a
                // change to 1 OUT.
                if (endpoints[k] != row.endpoint || k >= directions.GetSize() || directions[k] != row.direction)
                    continue;
                if (!confirm())
                    return 1;
                // Returning right after the removal matters: the loop's index and the references
                // to the entry's arrays no longer hold. Just the first match is removed, and
                // confirm is asked once at most.
                held->RemoveAt(i);
                RebuildAssignedRows();
                return 0;
            }
        }
    }
    return 2;
}

// Works like AssignPreDefined: a text is the refusal, an empty string means done, and nothing is
// changed before the last check. The rows of the selection are matched to the script's endpoints,
// and conflicts are tested with their directions.
CString CEndpointAssignment::AssignUserDefined(int device, int record, const std::vector<SEndpointRow>& selected)
{
    if (device < 0 || device >= GetDeviceCount())
        return SMessages::kNoDevice;
    const CUDDScriptInfo* script = m_pScripts ? m_pScripts->GetAt(record) : nullptr;
    if (!script)
        return SMessages::kNoProtocol;
    if (!script->m_bCompiled)
        return SMessages::kScriptHasError;
    if (selected.empty())
        return SMessages::kSelectScriptEndpoint;
    SUserAssignment assignment;
    // A script that uses endpoint 0 alone has no data slots to map, so its own arrays are taken
    // over unchanged, provided the row of endpoint 0 is the one selected.
    if (script->m_aEndpoints.GetSize() == 1 && script->m_aEndpoints[0] == 0) {
        if (selected.size() != 1 || selected[0].endpoint != 0)
            return SMessages::kOnlyZero;
        assignment.endpoints.Copy(script->m_aEndpoints);
        assignment.directions.Copy(script->m_aDirections);
        assignment.identifiers.Copy(script->m_aEndpointIds);
        assignment.scriptPath = script->m_strScriptPath;
    } else {
        const CString refusal = MapScriptEndpoints(*script, selected, assignment);
        if (!refusal.IsEmpty())
            return refusal;
    }
    // Conflicts: the endpoints the new assignment takes, in their
    // directions; the last entry found that uses one names it.
    const BYTE address = GetDeviceAddress(device);
    // Holds the slot and not the endpoint number, because the message needs both the number and
    // the direction stored there.
    int takenSlot = -1;
    for (int d = 0; d < m_assignments.GetDeviceCount(); ++d) {
        CHLDDeviceProtocols* held = m_assignments.GetDevice(d);
        if (held->GetAddress() != address)
            continue;
        for (int i = 0; i < held->GetCount(); ++i)
            for (INT_PTR k = 0; k < assignment.endpoints.GetSize(); ++k)
                if (held->GetProtocol(i)->IsEndpointAssigned(assignment.endpoints[k], assignment.directions[k])) {
                    takenSlot = static_cast<int>(k);
                    break;
                }
    }
    if (takenSlot >= 0) {
        const BYTE number = assignment.endpoints[takenSlot];
        const BYTE direction = assignment.directions[takenSlot];
        CString message;
        // A conflict on endpoint 1 with direction IN is reported with its direction; a slot with
        // any other direction code is reported by number alone.
        if (direction == kDirIn || direction == kDirOut)
            message.Format(SMessages::kAssignedWithDirection, number, direction == kDirIn ? "IN" : "OUT");
        else
            message.Format(SMessages::kAssigned, number);
        return message;
    }
    // The new entry goes into the assignments and is shown by a row at the end of the list. The
    // other rows stay in place, so no rebuild is made.
    addRow(address, m_assignments.AddUserProtocol(address, assignment));
    return CString();
}

} // namespace hldassign
