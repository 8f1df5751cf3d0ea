// The parallel-port scan of the device manager: tries LPT1 to LPT3 in turn
// through a private EPP transport, attaching each free port briefly to
// identify the board behind it, and keeps one record per port tried.
#pragma once

#include "platform/Types.h"

#include <memory>
#include <vector>

class CZEMEppDevice;

class CZEMEppScanner
{
public:
    CZEMEppScanner();
    ~CZEMEppScanner();
    CZEMEppScanner(const CZEMEppScanner&) = delete;
    CZEMEppScanner& operator=(const CZEMEppScanner&) = delete;

    struct Record
    {
        int busy = 0;
        int connectable = 0;
        int ownBoard = 0;
        WORD productId = 0;
        BYTE boardId = 0;
        BYTE mac[6] = {};  // byte 0: the port's index from 0
    };

    // Initializes the transport; 0 marks the scanner initialized.
    DWORD Open();
    // Empties the records and shuts the transport down; 0 clears the
    // initialized flag.
    DWORD Close();
    int IsInitialized() const { return m_initialized; }

    // Replaces the records: one per port tried (a port the transport holds
    // is skipped); 0.
    DWORD Search();
    int GetCount() const { return static_cast<int>(m_records.size()); }
    // The record at index, or null.
    const Record* At(int index) const;

private:
    int m_initialized = 0;
    std::unique_ptr<CZEMEppDevice> m_transport;
    std::vector<Record> m_records;
};
