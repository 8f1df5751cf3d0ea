#include "app/search/FilteringChoices.h"

#include "app/capture/TraceInventory.h"

namespace filtering {

const SBoxRow kBoxes[15] = {
    {kKeepAlives, "All &Keep Alives"},
    {kEops, "EOPs (see note  below)"},
    {kSofs, "All &SOFs"},
    {kChirps, "All Chi&rps and SE0"},
    {kSetup, "Se&tup Transactions"},
    {kPort2, "Port&2"},
    {kPort1, "Port&1"},
    {kOut, "&Out Transactions"},
    {kNonSplit, "Non S&plit Transactions"},
    {kNonData, "Non &Data Packets"},
    {kNaked, "&NAKed Transactions"},
    {kLowSpeed, "&Low Speed Packets"},
    {kIn, "&In Transactions"},
    {kHighSpeed, "&High Speed Packets"},
    {kFullSpeed, "F&ull Speed Packets"},
};

namespace {

// The packet field names, by field id.
constexpr const char* kFieldNames[CSplitsFilterData::kFieldCount] = {
    "HSynch",   "Synch", "PID and Check", "Check", "Device Addr", "Endpoint", "Frame No.",
    "Data",     "Hub Addr", "SC", "Hub Port", "S", "E", "ET", "CRC5", "CRC16", "Port", "Name", "Speed", "Type",
    "Start Time", "Duration Time", "Protocol Error", "Mnemonics", "HandShake", "EOP Duration Time",
    "Interpret Data", "Idle Time"};

// The fields in list order (0, 1, 3, 17 and 19 are not offered).
constexpr int kFieldOrder[] = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 21, 25, 22, 23, 24, 26, 27};
constexpr int kUnlisted[] = {0, 1, 3, 17, 19};

DWORD flag(const CSplitsFilterData& f, int id)
{
    switch (id) {
    case kKeepAlives: return f.GetHideKeepAlives();
    case kEops: return f.GetHideEOPs();
    case kSofs: return f.GetHideSOFs();
    case kChirps: return f.GetHideChirps();
    case kNonData: return f.GetHideNonDataPackets();
    case kNaked: return f.GetHideNAKedTransactions();
    case kIn: return f.GetHideInTransactions();
    case kOut: return f.GetHideOutTransactions();
    case kSetup: return f.GetHideSetupTransactions();
    case kNonSplit: return f.GetHideNonSplitTransactions();
    case kPort1: return f.IsPortFiltered(1);
    case kPort2: return f.IsPortFiltered(2);
    case kHighSpeed: return f.IsSpeedFiltered(0);
    case kFullSpeed: return f.IsSpeedFiltered(1);
    case kLowSpeed: return f.IsSpeedFiltered(2);
    default: return 0;
    }
}

void setFlag(CSplitsFilterData& f, int id, bool on)
{
    const DWORD v = on ? 1 : 0;
    switch (id) {
    case kKeepAlives: f.SetHideKeepAlives(v); break;
    case kEops: f.SetHideEOPs(v); break;
    case kSofs: f.SetHideSOFs(v); break;
    case kChirps: f.SetHideChirps(v); break;
    case kNonData: f.SetHideNonDataPackets(v); break;
    case kNaked: f.SetHideNAKedTransactions(v); break;
    case kIn: f.SetHideInTransactions(v); break;
    case kOut: f.SetHideOutTransactions(v); break;
    case kSetup: f.SetHideSetupTransactions(v); break;
    case kNonSplit: f.SetHideNonSplitTransactions(v); break;
    case kPort1: f.SetPortFiltered(1, on); break;
    case kPort2: f.SetPortFiltered(2, on); break;
    case kHighSpeed: f.SetSpeedFiltered(0, on); break;
    case kFullSpeed: f.SetSpeedFiltered(1, on); break;
    case kLowSpeed: f.SetSpeedFiltered(2, on); break;
    default: break;
    }
}

// Whether the trace holds what a box hides.
bool present(const CTraceInventory& t, int id)
{
    constexpr int kSofPid = 5 - 1;  // the inventory is asked for PID minus one
    switch (id) {
    case kKeepAlives: return t.IsEventPresent(5);
    case kEops: return t.IsEventPresent(0);
    case kSofs: return t.IsPidPresent(kSofPid);
    case kChirps: return t.IsEventPresent(7);
    case kNonData: return t.HasNonDataPids();
    case kNaked: return t.HasNakTransactions();
    case kIn: return t.HasInTransactions();
    case kOut: return t.HasOutTransactions();
    case kSetup: return t.HasSetupTransactions();
    case kNonSplit: return t.HasPlainTransactions();
    case kPort1: return t.IsPortPresent(1);
    case kPort2: return t.IsPortPresent(2);
    case kHighSpeed: return t.IsSpeedPresent(0);
    case kFullSpeed: return t.IsSpeedPresent(1);
    case kLowSpeed: return t.IsSpeedPresent(2);
    default: return false;
    }
}

CString deviceText(int address)
{
    CString text;
    text.Format("Device ( %03x )", address);
    return text;
}

} // namespace

CFilteringChoices::CFilteringChoices(CSplitsFilterData& filter, const CTraceInventory* inventory)
    : m_filter(filter), m_pInventory(inventory)
{
}

SBoxState* CFilteringChoices::box(int id)
{
    for (SBoxState& b : m_boxes)
        if (b.id == id)
            return &b;
    return nullptr;
}

const SBoxState* CFilteringChoices::Box(int id) const
{
    for (const SBoxState& b : m_boxes)
        if (b.id == id)
            return &b;
    return nullptr;
}

void CFilteringChoices::Open()
{
    m_filter.SetFieldHidden(3, m_filter.IsFieldHidden(2));
    if (m_filter.GetHideNonDataPackets())
        m_filter.SetHideSOFs(1);

    m_fields.clear();
    for (int id : kFieldOrder)
        m_fields.push_back({id, kFieldNames[id], m_filter.IsFieldHidden(id) != 0});
    for (int id : kUnlisted)
        m_filter.SetFieldHidden(id, 0);

    m_devices.clear();
    if (m_pInventory)
        for (int address = 0; address < CSplitsFilterData::kAddressCount; ++address) {
            if (!m_pInventory->IsAddressPresent(address))
                continue;
            const BYTE a = static_cast<BYTE>(address);
            int state = kUnchecked;
            if (m_filter.IsDeviceFiltered(a, m_pInventory))
                state = kChecked;
            else if (m_filter.IsAnyEndpointFiltered(a, m_pInventory))
                state = kIndeterminate;
            m_devices.push_back({a, deviceText(address), state});
        }

    // The EOPs flag cannot be trusted while the trace's index is incomplete.
    if (m_pInventory && !m_pInventory->HasCompleteStatistics())
        m_filter.SetHideEOPs(0);
    m_boxes.clear();
    for (const SBoxRow& row : kBoxes)
        m_boxes.push_back({row.id, flag(m_filter, row.id) != 0, m_pInventory && present(*m_pInventory, row.id)});

    m_endpoints.clear();
    m_nSelected = -1;
    if (!m_devices.empty())
        SelectDevice(0);
}

void CFilteringChoices::SetFieldChecked(int index, bool checked)
{
    if (index >= 0 && index < static_cast<int>(m_fields.size()))
        m_fields[static_cast<size_t>(index)].checked = checked;
}

void CFilteringChoices::fillEndpoints()
{
    m_endpoints.clear();
    if (m_nSelected < 0 || !m_pInventory)
        return;
    const BYTE address = m_devices[static_cast<size_t>(m_nSelected)].address;
    for (int ep = 0; ep < CSplitsFilterData::kEndpointCount; ++ep) {
        if (!m_pInventory->IsEndpointPresent(address, ep))
            continue;
        CString text;
        text.Format("Endpoint %02x", ep);
        m_endpoints.push_back({static_cast<BYTE>(ep), text, m_filter.IsEndpointFiltered(address, static_cast<BYTE>(ep)) != 0});
    }
}

void CFilteringChoices::SelectDevice(int index)
{
    if (index < 0 || index >= static_cast<int>(m_devices.size()))
        return;
    m_nSelected = index;
    const SDeviceItem& device = m_devices[static_cast<size_t>(index)];
    if (device.state != kIndeterminate)
        m_filter.SetDeviceFiltered(device.address, device.state == kChecked);
    fillEndpoints();
}

void CFilteringChoices::ToggleDevice(int index)
{
    if (index < 0 || index >= static_cast<int>(m_devices.size()))
        return;
    SDeviceItem& device = m_devices[static_cast<size_t>(index)];
    device.state = device.state == kChecked ? kUnchecked : kChecked;
    SelectDevice(index);
}

void CFilteringChoices::SetEndpointChecked(int index, bool checked)
{
    if (m_nSelected < 0 || index < 0 || index >= static_cast<int>(m_endpoints.size()))
        return;
    m_endpoints[static_cast<size_t>(index)].checked = checked;
    SDeviceItem& device = m_devices[static_cast<size_t>(m_nSelected)];
    size_t hidden = 0;
    for (const SEndpointItem& e : m_endpoints) {
        m_filter.SetEndpointFiltered(device.address, e.endpoint, e.checked);
        hidden += e.checked ? 1 : 0;
    }
    if (hidden == m_endpoints.size()) {
        device.state = kChecked;
        m_filter.SetDeviceFiltered(device.address, TRUE);
    } else if (hidden == 0) {
        device.state = kUnchecked;
        m_filter.SetDeviceFiltered(device.address, FALSE);
    } else {
        device.state = kIndeterminate;
    }
}

bool CFilteringChoices::SetBoxChecked(int id, bool checked)
{
    SBoxState* b = box(id);
    if (!b)
        return true;
    if (id == kSofs && !checked && box(kNonData)->checked) {
        b->checked = true;
        return false;
    }
    b->checked = checked;
    if (id == kNonData && checked)
        box(kSofs)->checked = true;
    return true;
}

void CFilteringChoices::ResetAll()
{
    for (SFieldItem& f : m_fields)
        f.checked = false;
    for (SDeviceItem& d : m_devices)
        d.state = kUnchecked;
    for (SEndpointItem& e : m_endpoints)
        e.checked = false;
    for (SBoxState& b : m_boxes)
        b.checked = false;
    for (int address = 0; address < CSplitsFilterData::kAddressCount; ++address)
        m_filter.SetDeviceFiltered(static_cast<BYTE>(address), FALSE);
}

void CFilteringChoices::Take()
{
    for (const SFieldItem& f : m_fields) {
        m_filter.SetFieldHidden(f.id, f.checked ? 1 : 0);
        if (f.id == 2)
            m_filter.SetFieldHidden(3, f.checked ? 1 : 0);
    }
    for (const SBoxState& b : m_boxes)
        setFlag(m_filter, b.id, b.checked);
    if (box(kNonData) && box(kNonData)->checked)
        m_filter.SetHideSOFs(1);
}

} // namespace filtering
