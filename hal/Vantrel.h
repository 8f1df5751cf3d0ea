// The hardware abstraction object of one board: it owns exactly one
// transport (USB, parallel port, Ethernet or remote server), the board's EEPROM record
// and a log. Its operations check that the object is initialized and the
// port usable, forward to the transport and log failures.
//
// Call order: constructor; optionally SetProgressFunction and
// SetLogParameters; Initialize; SetPortIdentity, SetDeviceFileName,
// SetOfflineMacAddress; AttachPort or MonitorPort; work; DetachPort;
// ShutDown; destructor (which does not shut down).
//
// A USB board's removal detaches the transport on the thread that called
// Initialize (see ZEMDeviceChangeWnd.h).
#pragma once

#include "hal/HalTypes.h"
#include "platform/CString.h"

#include <initializer_list>
#include <memory>

class CZEMDeviceChangeWnd;
class CZEMEEPROM;
class CZEMLog;
class CZEMPortControl;

// Result codes of the HAL object; every other non-zero code is the
// transport's own.
constexpr DWORD ZEM_HAL_E_NOT_INITIALIZED = 14;
constexpr DWORD ZEM_HAL_E_NO_TRANSPORT = 15;   // no transport for that port type
constexpr DWORD ZEM_HAL_E_NOT_ATTACHED = 16;   // the port is neither attached nor monitored

class CVantrel
{
public:
    CVantrel();
    ~CVantrel();
    CVantrel(const CVantrel&) = delete;
    CVantrel& operator=(const CVantrel&) = delete;

    // --- life cycle ---------------------------------------------------------------
    // notifyWindow non-zero: a USB board gets a device-change receiver.
    DWORD Initialize(BYTE portType, int notifyWindow, CString serverName = CString(), LONG serverPort = 0,
                     int remotePortType = 0, CString securityCode = CString());
    DWORD ShutDown();
    int IsInitialized() const { return m_initialized; }
    void SetProgressFunction(ZemProgressFunction progress) { m_progress = progress; }
    CZEMEEPROM* GetEEPROM() const { return m_eeprom.get(); }
    CZEMLog* GetLogObject() const { return m_log.get(); }
    BYTE GetPortType() const { return m_portType; }
    // The device-change receiver of a USB board, or null.
    CZEMDeviceChangeWnd* GetDeviceChangeWnd() const { return m_deviceChangeWnd.get(); }

    // --- port control -------------------------------------------------------------
    DWORD AttachPort();
    DWORD DetachPort();
    DWORD MonitorPort();
    DWORD Reset();
    int IsAttached();
    int IsBeingMonitored();
    int IsZEMDevice();

    // --- raw data -----------------------------------------------------------------
    DWORD Read(BYTE* buffer, DWORD length, DWORD* done);
    DWORD Write(BYTE* buffer, DWORD length, DWORD* done);
    DWORD ForceAck();
    DWORD IsLocked();
    DWORD Lock(UINT timeoutMs);
    DWORD UnLock();
    DWORD SetLockTimeout(UINT ms);
    DWORD SetDedicatedAccess(int dedicated);

    // --- identity and EEPROM (these need a transport: without one they answer
    // 0, or nothing) ----------------------------------------------------------------
    PortId GetPortIdentity();
    void SetPortIdentity(PortId id);
    void SetDeviceFileName(const char* name);
    void GetDeviceFileName(char* name);
    int GetMacAddress(BYTE mac[6]);
    // Twelve upper-case hexadecimal digits; the byte form's result.
    int GetMacAddress(CString& text);
    int SetMacAddress(const BYTE mac[6]);
    void GetOfflineMacAddress(BYTE mac[6]);
    void SetOfflineMacAddress(const BYTE mac[6]);
    WORD GetProductId();
    void SetProductId(WORD id);
    WORD GetProductVersionNo();
    int UpdateProductId(WORD productId, int programBoard);
    BYTE GetBoardId();
    WORD GetSEEPROMSize() const { return 128; }
    int GetSEEPROM(BYTE* buffer, int length);
    int SetSEEPROM(const BYTE* buffer, int length);

    // --- sizes and modes ----------------------------------------------------------
    DWORD GetSendPacketSize();
    DWORD GetRecvPacketSize();
    DWORD GetSendPacketBufferSize();
    DWORD GetSendPacketDataSize();
    DWORD GetSendBufferSize();
    DWORD GetSendDataSize();
    DWORD GetRecvPacketBufferSize();
    DWORD GetRecvPacketDataSize();
    DWORD GetRecvBufferSize();
    DWORD GetRecvDataSize();
    void AdjustBufferSize(int speedUp);
    int IsSpeedupEthernetEnable();
    DWORD ResetDCM();
    DWORD SetSendTimeOut(int ms);
    DWORD SetRecvTimeOut(int ms);

    // --- USB only (0 on every other transport) -------------------------------------
    int InterfaceIsUSB2();
    int InterfaceIsFX2Chip();
    DWORD GetSpartanVerFX2Chip(DWORD* version);

    // --- firmware and FPGA ----------------------------------------------------------
    int LoadUSBFirmware(char* file);
    int LoadSpartan(char* file);
    DWORD CheckBinFile(char* a, char* b, DWORD c, int d, BYTE* e, int* f);
    DWORD LoadFpga(char* file, char* b, int offset, DWORD end, int index);

    // --- logging --------------------------------------------------------------------
    DWORD SetLogParameters(int enable, char* boardId, char* logFolder, int maxLines);

private:
    // The transport, after the removals that arrived for it were handled.
    CZEMPortControl* Port();
    DWORD CheckPort();
    // A raw-data operation of the port: its failure, and a port not
    // usable, logged with the text and code.
    // The Ethernet transport's socketCodes are logged with the socket error.
    template <typename Operation>
    DWORD Logged(const char* text, Operation operation, std::initializer_list<DWORD> socketCodes = {});

    int m_initialized = 0;
    std::unique_ptr<CZEMPortControl> m_transport;
    ZemProgressFunction m_progress = nullptr;
    BYTE m_portType = 0;
    std::unique_ptr<CZEMDeviceChangeWnd> m_deviceChangeWnd;
    std::unique_ptr<CZEMEEPROM> m_eeprom;
    std::unique_ptr<CZEMLog> m_log;
};
