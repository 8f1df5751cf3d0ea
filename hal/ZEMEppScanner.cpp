#include "hal/ZEMEppScanner.h"

#include "hal/ZEMEppDevice.h"

namespace {

constexpr int kPorts = 3;

} // namespace

CZEMEppScanner::CZEMEppScanner() : m_transport(std::make_unique<CZEMEppDevice>())
{
    m_transport->SetPortType(ZEM_PORT_EPP);
}

CZEMEppScanner::~CZEMEppScanner() = default;

DWORD CZEMEppScanner::Open()
{
    const DWORD result = m_transport->Initialize(nullptr, "localhost", 0, 0, CString());
    if (result == 0)
        m_initialized = 1;
    return result;
}

DWORD CZEMEppScanner::Close()
{
    m_records.clear();
    const DWORD result = m_transport->ShutDown();
    if (result == 0)
        m_initialized = 0;
    return result;
}

DWORD CZEMEppScanner::Search()
{
    m_records.clear();
    if (!m_initialized)
        return 0;
    for (int lpt = 1; lpt <= kPorts; ++lpt) {
        m_transport->SetPortIdentity(MakePortId(static_cast<DWORD>(lpt)));
        if (m_transport->IsAttached())
            continue;
        Record record;
        // Every port's record names the port, so that two ports without a
        // board of the system's are still two boards in the device list.
        record.mac[0] = static_cast<BYTE>(lpt - 1);
        if (m_transport->AttachPort() == 0) {
            record.connectable = 1;
            if (m_transport->IsZEMDevice()) {
                record.ownBoard = 1;
                record.productId = m_transport->GetProductId();
                record.boardId = m_transport->GetBoardId();
            }
            m_transport->DetachPort();
        }
        m_records.push_back(record);
    }
    return 0;
}

const CZEMEppScanner::Record* CZEMEppScanner::At(int index) const
{
    return index >= 0 && index < GetCount() ? &m_records[static_cast<size_t>(index)] : nullptr;
}
