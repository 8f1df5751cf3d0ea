// CExrCommand and CExrCommandList: the easy exerciser's program as an
// ordered list of commands (standard and hub requests, data transfers),
// each aimed at one device and endpoint, with loop marks. The list carries
// the program's bus speed and start mode and is stored with its project's
// settings; the request generator turns it into an exerciser program.
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CArchive;

class CExrCommand : public CObject
{
public:
    // Request codes of the data transfers.
    static constexpr WORD kDataIn = 0xFFFF;
    static constexpr WORD kDataOut = 0xFFFE;

    CExrCommand() = default;
    CExrCommand(const CExrCommand& other) { *this = other; }
    ~CExrCommand() override = default;
    // Copies every member; the data bytes into a buffer of its own.
    CExrCommand& operator=(const CExrCommand& other);
    bool operator==(const CExrCommand& other) const;

    // The stored form: the fields in declaration order, little-endian, the
    // data count (4 bytes) before the data bytes. Loading checks the count
    // against what the archive still holds before it allocates.
    void Serialize(CArchive& ar) override;

    // The command's own data bytes (an OUT transfer's payload).
    const BYTE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    DWORD GetDataCount() const { return static_cast<DWORD>(m_data.size()); }
    void SetData(const BYTE* bytes, DWORD count);

    // Set to 1 by every new command; copied and stored.
    BYTE m_nFormat = 1;
    BYTE m_nAddress = 0;
    // The address a Set Address command assigns.
    BYTE m_nNewAddress = 0;
    // Endpoint of the tokens; the low byte of wIndex of the device feature
    // and status requests.
    BYTE m_nEndpoint = 0;
    // 0 control, 1 isochronous, 2 bulk, 3 interrupt.
    BYTE m_nEndpointType = 0;
    // 0 high, 1 full, 2 low: the bus when the command was made, and the
    // addressed device.
    BYTE m_nBusSpeed = 2;
    BYTE m_nDeviceSpeed = 2;
    // bmRequestType in the high byte, bRequest in the low byte; kDataIn,
    // kDataOut for data transfers.
    WORD m_nRequest = 0x8006;
    // Get Descriptor: 1 device, 2 configuration, 4 interface, 5 endpoint.
    BYTE m_nDescriptorType = 1;
    BYTE m_nPort = 0;
    WORD m_nSelector = 0;
    WORD m_nConfiguration = 0;
    // Nonzero for a hub: 0x2003 and 0x2303 become hub requests, a Get
    // Descriptor of types 4 and 5 a class request.
    DWORD m_nHub = 0;
    // IN transactions of a Get Descriptor; polling interval in frames of an
    // interrupt transfer.
    short m_nPacketCount = 0;
    DWORD m_nLoopStart = 0;
    DWORD m_nLoopEnd = 0;
    // Nonzero: OUT data comes from the data block at the index.
    DWORD m_nUseDataBlock = 0;
    int m_nDataBlock = -1;

private:
    std::vector<BYTE> m_data;
};

class CExrCommandList : public CObject
{
public:
    // The stored command count is one byte.
    static constexpr int kMaxCommands = 255;

    // Version 2, start mode 0, no commands, the speed its creator gives
    // (0 high, 1 full, 2 low).
    explicit CExrCommandList(BYTE speed = 1) : m_nSpeed(speed) {}
    CExrCommandList(const CExrCommandList& other) { *this = other; }
    ~CExrCommandList() override = default;
    // Copies the speed, the start mode and a copy of each command; not the
    // version.
    CExrCommandList& operator=(const CExrCommandList& other);

    // Appends a copy; FALSE (nothing added) for null or a full list.
    BOOL Add(const CExrCommand* command);
    // Inserts a copy before command i; FALSE for null, i outside 0 to
    // count - 1 or a full list.
    BOOL InsertAt(int i, const CExrCommand* command);
    void RemoveAt(int i);
    void RemoveAll() { m_commands.clear(); }
    int GetCount() const { return static_cast<int>(m_commands.size()); }
    // Command i; null out of range.
    CExrCommand* GetAt(int i) const;

    BYTE GetSpeed() const { return m_nSpeed; }
    void SetSpeed(BYTE speed) { m_nSpeed = speed; }
    // 1: a full- or low-speed program starts with a bus reset, else with a
    // resume.
    DWORD GetStartMode() const { return m_nStartMode; }
    void SetStartMode(DWORD mode) { m_nStartMode = mode; }
    BYTE GetVersion() const { return m_nVersion; }

    // Version (written as 2), speed, count, the commands, then the start
    // mode (version 2 and later only: older lists keep the start mode they
    // had). The count is checked against what the archive holds.
    void Serialize(CArchive& ar) override;

private:
    BYTE m_nVersion = 2;
    DWORD m_nStartMode = 0;
    std::vector<std::unique_ptr<CExrCommand>> m_commands;
    BYTE m_nSpeed = 1;
};
