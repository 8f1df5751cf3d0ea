// The transport of a board on another computer, reached through a remote
// board server: every port operation is one call over the server link (the
// server holds the board's own transport). Transfers are sized for the kind
// of port the board has at the server (its remote port type: 34 USB at full
// speed, 36 Ethernet, 40 parallel port, 47 USB at high speed).
//
// A lost server makes every operation answer 0x4201; a board detached, or
// whose attach was refused, can be attached again.
#pragma once

#include "hal/ZEMPortControl.h"
#include "hal/ZEMRemoteScanner.h"

#include <memory>

class CZEMRemoteDevice : public CZEMPortControl
{
    DECLARE_DYNAMIC(CZEMRemoteDevice)
public:
    CZEMRemoteDevice();
    ~CZEMRemoteDevice() override;

    // Connects to the server and sizes the transfers for the remote port
    // type: 0 (the server's own result), 0x4201 or 0x4203.
    DWORD Initialize(void* notifyTarget, CString server, LONG port, int remotePortType,
                     CString securityCode) override;
    DWORD ShutDown() override;
    DWORD Reset() override;
    DWORD AttachPort() override;
    DWORD DetachPort() override;
    DWORD MonitorPort() override;
    DWORD Read(BYTE* buffer, DWORD length, DWORD* done) override;
    DWORD Write(BYTE* buffer, DWORD length, DWORD* done) override;
    DWORD ForceAck() override;
    void GetIdentityRequest(BYTE request[2]) override;
    int IsSpeedupEthernetEnable() override { return m_featureByte == 1 ? 1 : 0; }
    void AdjustBufferSize(int speedUp) override;
    DWORD Lock(UINT timeoutMs) override;
    DWORD UnLock() override;
    DWORD IsLocked() override;
    DWORD SetLockTimeout(UINT ms) override;
    DWORD SetDedicatedAccess(int dedicated) override;
    DWORD SetLogParameters(CZEMLog* log, int enable, char* boardId, char* folder, int maxLines) override;
    DWORD CheckBinFile(char*, char*, DWORD, int, BYTE*, int* last) override;

    int GetRemotePortType() const { return static_cast<int>(m_transportNumber); }

private:
    void SetSizes(int speedUp);
    // One call: the server's result, or 0x4201 without a server or when it
    // did not answer in time (the link is then dropped). `serverWaitMs`: how
    // long the call itself may keep the server waiting.
    DWORD Forward(BYTE call, const std::vector<BYTE>& args, std::vector<BYTE>* data = nullptr,
                  DWORD serverWaitMs = 0);

    std::unique_ptr<CZEMRemoteLink> m_link;
};
