// The USB scan of the device manager: lists the boards the USB device
// library sees, briefly attaches each free board through a private USB
// transport to read its identity, and keeps one entry per board. A board
// another process holds cannot be attached; its identity comes from the busy
// table, where the holder published its MAC address and product id.
//
// A board whose product does not support identity reads gets the MAC
// {scan index, 0, 0, 0, 0, 0}, so its device id changes with the USB order.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

class CZEMBoardTypes;
class CZEMUsbDevice;

class CZEMUsbScanner
{
public:
    CZEMUsbScanner();
    ~CZEMUsbScanner();
    CZEMUsbScanner(const CZEMUsbScanner&) = delete;
    CZEMUsbScanner& operator=(const CZEMUsbScanner&) = delete;

    struct Entry
    {
        int busy = 0;
        int connectable = 0;
        int ownBoard = 0;
        WORD productId = 0;
        BYTE boardId = 0;
        int usb2 = 0;
        BYTE mac[6] = {};
        char alias[20] = {};
        std::string deviceFileName;
    };

    // Initializes the transport; 0 marks the scanner initialized.
    DWORD Open();
    // Frees the entries and shuts the transport down; 0 clears the
    // initialized flag.
    DWORD Close();
    int IsInitialized() const { return m_initialized; }
    void SetBoardTypes(const CZEMBoardTypes* table) { m_boardTypes = table; }

    // Replaces the entries: 0, or 0xFFFFFFFF when the library cannot name a
    // board (the entries made so far stay).
    DWORD Search();

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int IsBusy(int index) const;
    int IsConnectable(int index) const;
    int IsZEMDevice(int index) const;
    WORD GetProductId(int index) const;
    BYTE GetBoardId(int index) const;
    int IsUSB2Device(int index) const;
    void GetMacAddress(int index, BYTE mac[6]) const;
    void GetAliasName(int index, char alias[20]) const;
    // Copied with its NUL (at most 1024 bytes); nothing for an invalid index.
    void GetDeviceFileName(int index, char* name) const;

private:
    const Entry* At(int index) const;

    int m_initialized = 0;
    std::unique_ptr<CZEMUsbDevice> m_transport;
    int m_reported = 0;
    std::vector<Entry> m_entries;
    const CZEMBoardTypes* m_boardTypes = nullptr;
};
