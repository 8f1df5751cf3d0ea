// The entries of a device-emulation document's three tables: the string
// descriptors, the independent descriptors and the class requests the
// emulated device answers with. The defined flag is 1 for an entry the user
// or a script has given.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CArchive;

class CAnalAdvDevModeStringData
{
public:
    static constexpr const char* kDefaultText = "Tarvenel";

    // Stored as: u32 defined flag, the text.
    void Serialize(CArchive& ar);

    CString m_strText = kDefaultText;
    DWORD m_bDefined = 0;
};

class CAnalAdvDevModeIndDescData
{
public:
    // The type of a new entry is its index.
    explicit CAnalAdvDevModeIndDescData(BYTE type = 0) : m_nType(type) {}

    // Stored as: u32 defined flag, the value, u8 type.
    void Serialize(CArchive& ar);

    // Hexadecimal text.
    CString m_strValue;
    BYTE m_nType = 0;
    DWORD m_bDefined = 0;
};

class CAnalAdvDevModeClassReqData
{
public:
    enum Direction : BYTE
    {
        HostToDevice = 0,
        DeviceToHost = 1
    };
    enum Recipient : BYTE
    {
        RecipientDevice = 0,
        RecipientInterface = 1,
        RecipientEndpoint = 2,
        RecipientOther = 3,
        RecipientReserved = 4
    };

    // A new entry is named "Req %d" with its index, which is its code too.
    explicit CAnalAdvDevModeClassReqData(int index = 0);

    // Stored as: u32 defined flag, the data, u8 direction, u8 recipient,
    // the name, u8 request code.
    void Serialize(CArchive& ar);

    CString m_strName;
    BYTE m_nRequest = 0;
    BYTE m_nDirection = HostToDevice;
    BYTE m_nRecipient = RecipientDevice;
    // Hexadecimal text.
    CString m_strData;
    DWORD m_bDefined = 0;
};
