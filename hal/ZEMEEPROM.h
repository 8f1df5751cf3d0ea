// The board's 128-byte serial EEPROM as a record: read through the board's
// HAL object on first use, one getter and one setter per field, written back
// when a field changed (or always, when forced). 16-bit fields are stored
// most significant byte first; the IPv4 fields are little-endian 32-bit
// values.
#pragma once

#include "platform/Types.h"

class CVantrel;

class CZEMEEPROM
{
public:
    explicit CZEMEEPROM(CVantrel* hal);
    ~CZEMEEPROM();
    CZEMEEPROM(const CZEMEEPROM&) = delete;
    CZEMEEPROM& operator=(const CZEMEEPROM&) = delete;

    static constexpr int kImageSize = 128;

    // Reads the image from the board unless it is loaded already (or force).
    // 1 on success (also without a HAL object), 0 when the board read failed.
    int LoadEEPROM(int force);
    // Writes the image back when it was modified (or force); 0 when that
    // failed (the record stays modified).
    int SaveEEPROM(int force);

    void GetMacAddress(BYTE mac[6]);
    BYTE GetBoardId();
    BYTE GetMemoryBankNumbers();
    WORD GetProductId();
    WORD GetMcsVersion();
    WORD GetUdpPorts();
    WORD GetTcpPorts();
    WORD GetVelDbVersion();
    // Exactly 20 bytes, without a terminating NUL.
    void GetAliasName(BYTE alias[20]);
    WORD GetPhyId();
    DWORD GetDefaultGateway();
    DWORD GetSubnetMask();
    DWORD GetIPAddress();

    // A setter writes the field and marks the record modified only when the
    // value differs from the image.
    void SetMacAddress(const BYTE mac[6]);
    void SetBoardId(BYTE id);
    void SetProductId(WORD id);
    void SetMcsVersion(WORD version);
    void SetMemoryBankNumbers(BYTE banks);
    void SetUdpPorts(WORD ports);
    void SetTcpPorts(WORD ports);
    void SetVelDbVersion(WORD version);
    void SetAliasName(const BYTE alias[20]);
    void SetPhyId(WORD id);
    // The network fields are written without marking the record modified:
    // only a forced save takes them to the board.
    void SetDefaultGateway(DWORD address);
    void SetSubnetMask(DWORD mask);
    void SetIPAddress(DWORD address);

    int IsLoaded() const { return m_loaded; }
    int IsModified() const { return m_modified; }

private:
    WORD GetWord(int offset);
    void SetWord(int offset, WORD value);
    DWORD GetLong(int offset);
    void SetLong(int offset, DWORD value);
    void SetBytes(int offset, const BYTE* bytes, int count);

    CVantrel* m_hal;
    int m_size = 0;
    int m_loaded = 0;
    int m_modified = 0;
    BYTE m_image[kImageSize] = {};
};
