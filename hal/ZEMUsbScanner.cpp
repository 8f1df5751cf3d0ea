#include "hal/ZEMUsbScanner.h"

#include "hal/ZEMBoardTypes.h"
#include "hal/ZEMUsbDevice.h"

#include <cstring>

CZEMUsbScanner::CZEMUsbScanner() : m_transport(std::make_unique<CZEMUsbDevice>())
{
    m_transport->SetPortType(ZEM_PORT_USB);
}

CZEMUsbScanner::~CZEMUsbScanner() = default;

DWORD CZEMUsbScanner::Open()
{
    const DWORD result = m_transport->Initialize(nullptr, "localhost", 0, 0, CString());
    if (result == 0)
        m_initialized = 1;
    return result;
}

DWORD CZEMUsbScanner::Close()
{
    m_entries.clear();
    m_reported = 0;
    const DWORD result = m_transport->ShutDown();
    if (result == 0)
        m_initialized = 0;
    return result;
}

DWORD CZEMUsbScanner::Search()
{
    m_entries.clear();
    if (!m_initialized)
        return 0;
    const int count = CZEMUsbDevice::LibrarySearch();
    m_reported = count;
    for (int i = 0; i < count; ++i) {
        Entry entry;
        m_transport->SetPortIdentity(MakePortId(static_cast<DWORD>(i)));
        char name[1024] = {};
        if (!CZEMUsbDevice::LibraryGetDeviceFileName(i, name))
            return 0xFFFFFFFF;
        name[sizeof name - 1] = '\0';
        m_transport->SetDeviceFileName(name);
        entry.deviceFileName = name;
        if (m_transport->IsAttached())
            continue;
        if (m_transport->AttachPort() == 0) {
            entry.connectable = 1;
            if (m_transport->IsZEMDevice()) {
                entry.ownBoard = 1;
                entry.productId = m_transport->GetProductId();
                entry.usb2 = m_transport->InterfaceIsUSB2();
            }
            if (m_boardTypes && m_boardTypes->IsKWTSupportedBoard(entry.productId)) {
                entry.boardId = m_transport->GetBoardId();
                m_transport->GetMacAddress(entry.mac);
                m_transport->GetAliasName(reinterpret_cast<BYTE*>(entry.alias));
            } else {
                std::memset(entry.mac, 0, sizeof entry.mac);
                entry.mac[0] = static_cast<BYTE>(i);
            }
            if (entry.ownBoard)
                CZEMUsbDevice::LibrarySetBusyDeviceData(name, entry.mac, entry.productId);
            m_transport->DetachPort();
        } else {
            WORD productId = 0;
            if (CZEMUsbDevice::LibraryGetBusyDeviceData(name, entry.mac, &productId)) {
                entry.busy = 1;
                entry.connectable = 1;
                entry.productId = productId;
            }
        }
        m_entries.push_back(entry);
    }
    return 0;
}

const CZEMUsbScanner::Entry* CZEMUsbScanner::At(int index) const
{
    return index >= 0 && index < static_cast<int>(m_entries.size()) ? &m_entries[static_cast<size_t>(index)]
                                                                      : nullptr;
}

int CZEMUsbScanner::IsBusy(int index) const
{
    const Entry* e = At(index);
    return e ? e->busy : 0;
}

int CZEMUsbScanner::IsConnectable(int index) const
{
    const Entry* e = At(index);
    return e ? e->connectable : 0;
}

int CZEMUsbScanner::IsZEMDevice(int index) const
{
    const Entry* e = At(index);
    return e ? e->ownBoard : 0;
}

WORD CZEMUsbScanner::GetProductId(int index) const
{
    const Entry* e = At(index);
    return e ? e->productId : 0xFFFF;
}

BYTE CZEMUsbScanner::GetBoardId(int index) const
{
    const Entry* e = At(index);
    return e ? e->boardId : 0xFF;
}

int CZEMUsbScanner::IsUSB2Device(int index) const
{
    const Entry* e = At(index);
    return e ? e->usb2 : 0;
}

void CZEMUsbScanner::GetMacAddress(int index, BYTE mac[6]) const
{
    if (const Entry* e = At(index))
        std::memcpy(mac, e->mac, 6);
}

void CZEMUsbScanner::GetAliasName(int index, char alias[20]) const
{
    if (const Entry* e = At(index))
        std::memcpy(alias, e->alias, 20);
}

void CZEMUsbScanner::GetDeviceFileName(int index, char* name) const
{
    if (const Entry* e = At(index))
        std::memcpy(name, e->deviceFileName.c_str(), e->deviceFileName.size() + 1);
}
