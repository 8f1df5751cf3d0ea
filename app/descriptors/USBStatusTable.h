// CUSBStatusTable: the answer of a standard GET_STATUS request (two bytes
// whose bits mean different things for a device, an interface and an
// endpoint), explained as a three-column table: Bit, Value, Description.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CUSBStatusTable : public CObject
{
public:
    enum Recipient
    {
        RecipientDevice = 0,
        RecipientInterface = 1,
        RecipientEndpoint = 2
    };

    CUSBStatusTable() = default;
    ~CUSBStatusTable() override = default;

    // Keeps min(length, 2) bytes and the recipient; returns the kept length.
    int SetData(const BYTE* bytes, int length, int recipient);
    // 4 for a device, 2 for an interface, 3 for an endpoint, else 0 (the
    // heading row included).
    int GetRowCount() const;
    // "Device Status", "Interface Status", "Endpoint Status"; else empty.
    CString GetTableName() const;
    // Column 0 the bit text, 1 the value, 2 the description.
    CString GetTableText(int row, int column) const;

    int GetRecipient() const { return m_nRecipient; }
    int GetLength() const { return m_nLength; }

private:
    DWORD m_dwStatus = 0;
    int m_nLength = 0;
    int m_nRecipient = 0;
};
