// The transport of one board: the state every transport shares (attach and
// monitor flags, the board's identity, a copy of its 128-byte serial EEPROM,
// the ten transfer sizes, the command lock) and the operations each
// transport offers. The USB and parallel-port transports derive from it;
// the HAL object owns one and forwards to it.
//
// The base reads the board's identity and its EEPROM image and sets its MAC
// address with the board command packets: {opcode, position flag, data},
// replies a 2-byte head and data.
#pragma once

#include "hal/HalTypes.h"
#include "platform/CString.h"
#include "platform/Object.h"

#include <condition_variable>
#include <mutex>

class CZEMLog;

// Result codes of the base.
constexpr DWORD ZEM_E_REPLY_SHORT = 9;       // an identity or EEPROM reply missing or short
constexpr DWORD ZEM_E_REQUEST_SHORT = 10;    // an identity or EEPROM request not written whole
constexpr DWORD ZEM_E_LOCK_TIMEOUT = 0xEEEE; // the command lock was not free in time (also IsLocked's "locked")

class CZEMPortControl : public CObject
{
    DECLARE_DYNAMIC(CZEMPortControl)
public:
    static constexpr int kSEEPROMSize = 128;

    ~CZEMPortControl() override;

    // --- operations of every transport -----------------------------------------
    // notifyTarget: where device notifications of a USB board go (the
    // device-change window's target), or null.
    virtual DWORD Initialize(void* notifyTarget, CString server, LONG port, int remotePortType,
                             CString securityCode) = 0;
    virtual DWORD ShutDown() = 0;
    virtual DWORD Reset() = 0;
    virtual DWORD AttachPort() = 0;
    virtual DWORD DetachPort() = 0;
    virtual DWORD MonitorPort();
    virtual DWORD Read(BYTE* buffer, DWORD length, DWORD* done) = 0;
    virtual DWORD Write(BYTE* buffer, DWORD length, DWORD* done) = 0;
    virtual DWORD ForceAck() = 0;
    virtual int LoadUSBFirmware(char* file, ZemProgressFunction progress);
    virtual int LoadSpartan(char* file, ZemProgressFunction progress);
    virtual BYTE GetBoardId();
    virtual int UpdateProductId(WORD productId, int programBoard);
    virtual DWORD GetSendPacketSize() { return m_sendPacketSize; }
    virtual DWORD GetRecvPacketSize() { return m_recvPacketSize; }
    virtual DWORD GetSendPacketBufferSize() { return m_sendPacketBufferSize; }
    virtual DWORD GetSendPacketDataSize() { return m_sendPacketDataSize; }
    virtual DWORD GetSendBufferSize() { return m_sendBufferSize; }
    virtual DWORD GetSendDataSize() { return m_sendDataSize; }
    virtual DWORD GetRecvPacketBufferSize() { return m_recvPacketBufferSize; }
    virtual DWORD GetRecvPacketDataSize() { return m_recvPacketDataSize; }
    virtual DWORD GetRecvBufferSize() { return m_recvBufferSize; }
    virtual DWORD GetRecvDataSize() { return m_recvDataSize; }
    virtual void GetIdentityRequest(BYTE request[2]);
    virtual DWORD ResetDCM() { return 0; }
    virtual int IsSpeedupEthernetEnable() { return 0; }
    virtual void AdjustBufferSize(int /*speedUp*/) {}
    virtual DWORD Lock(UINT timeoutMs);
    virtual DWORD UnLock();
    virtual DWORD IsLocked();
    virtual DWORD SetLockTimeout(UINT /*ms*/) { return 0; }
    virtual DWORD SetDedicatedAccess(int /*dedicated*/) { return 0; }
    virtual DWORD SetLogParameters(CZEMLog* log, int enable, char* boardId, char* folder, int maxLines);
    virtual DWORD SetSendTimeOut(int /*ms*/) { return 0; }
    virtual DWORD SetRecvTimeOut(int /*ms*/) { return 0; }
    virtual DWORD CheckBinFile(char*, char*, DWORD, int, BYTE*, int*) { return 0; }
    virtual DWORD LoadFpga(char* /*file*/, char*, int /*offset*/, DWORD /*end*/, int /*index*/) { return 0; }

    // --- state ------------------------------------------------------------------
    void SetPortType(BYTE type) { m_portType = type; }
    BYTE GetPortType() const { return m_portType; }
    int IsAttached() const { return m_attached; }
    int IsBeingMonitored() const { return m_monitored; }
    int IsZEMDevice() const { return m_ownBoard; }
    PortId GetPortIdentity() const { return m_portIdentity; }
    void SetPortIdentity(PortId id) { m_portIdentity = id; }
    // The operating-system path of a USB board (at most 1023 characters).
    void GetDeviceFileName(char* name) const;
    void SetDeviceFileName(const char* name);
    WORD GetProductId() const { return m_productId; }
    void SetProductId(WORD id) { m_productId = id; }
    WORD GetProductVersionNo() const { return m_productVersion; }
    void GetOfflineMacAddress(BYTE mac[6]) const;
    void SetOfflineMacAddress(const BYTE mac[6]);
    WORD GetSEEPROMSize() const { return kSEEPROMSize; }

    // --- board identity and serial EEPROM --------------------------------------
    DWORD ReadIdentity();
    DWORD ReadSEEPROMImage();
    DWORD WriteSEEPROMImage();
    int GetSEEPROM(BYTE* buffer, int length);
    int SetSEEPROM(const BYTE* buffer, int length);
    int GetMacAddress(BYTE mac[6]);
    int SetMacAddress(const BYTE mac[6]);
    int GetAliasName(BYTE alias[20]);

protected:
    CZEMPortControl();

    // Attaches the port when needed and reads the identity and EEPROM image
    // (through GetBoardId). 0 on success, else the attach failure.
    DWORD EnsureAttached();
    // EnsureAttached, then the identity read when it is not current (and,
    // with rereadImage, the EEPROM image after it). 1 on success.
    int EnsureIdentity(bool rereadImage);
    // Receive packets of n bytes that carry the 128 EEPROM bytes.
    static DWORD PacketsFor(DWORD packetSize);

    BYTE m_portType = 0xFF;
    DWORD m_transportNumber = 255;
    int m_identityValid = 0;
    BYTE m_identity[8] = {};         // feature byte, board id, MAC
    BYTE m_seeprom[kSEEPROMSize] = {};
    int m_opened = 0;
    PortId m_portIdentity = MakePortId(0);
    char m_deviceFileName[1024] = {};
    int m_attached = 0;
    int m_ownBoard = 0;
    WORD m_productId = 0;
    WORD m_productVersion = 0;
    DWORD m_sendPacketSize = 0;
    DWORD m_recvPacketSize = 0;
    DWORD m_sendPacketBufferSize = 0;
    DWORD m_sendPacketDataSize = 0;
    DWORD m_sendBufferSize = 0;
    DWORD m_sendDataSize = 0;
    DWORD m_recvPacketBufferSize = 0;
    DWORD m_recvPacketDataSize = 0;
    DWORD m_recvBufferSize = 0;
    DWORD m_recvDataSize = 0;
    BYTE m_featureByte = 0;
    int m_monitored = 0;
    BYTE m_offlineMac[6] = {};

private:
    // The command lock: a waiter sleeps on the condition until the holder
    // unlocks or its time runs out (measured on the steady clock).
    std::mutex m_lockMutex;
    std::condition_variable m_lockFreed;
    bool m_locked = false;
};
