// The transport of a board on Ethernet: one TCP connection from the chosen
// network adapter to the board's IPv4 address (its port identity) on the
// board's command port, carrying the command packets unchanged. Packets go
// out at once (no delay, no fragmentation); a connection that delivers
// nothing twenty times in a row, 100 ms apart, is lost. Boards that announce
// it (feature byte 1) take larger receive blocks in the speed-up mode.
#pragma once

#include "hal/ZEMPortControl.h"

// Result codes of the TCP transport.
constexpr DWORD ZEM_TCP_E_LINK_LOST = 2;
constexpr DWORD ZEM_TCP_E_CONNECT = 4;
constexpr DWORD ZEM_TCP_E_CLOSE = 5;
constexpr DWORD ZEM_TCP_E_RECV = 6;
constexpr DWORD ZEM_TCP_E_SEND = 7;
constexpr DWORD ZEM_TCP_E_IP_HELPER = 10;
constexpr DWORD ZEM_TCP_E_NO_SOCKET = 13;
constexpr DWORD ZEM_TCP_E_OPTION = 17;
constexpr DWORD ZEM_TCP_E_RECV_TIMEOUT = 18;
constexpr DWORD ZEM_TCP_E_SEND_TIMEOUT = 19;

class CZEMTcpDevice : public CZEMPortControl
{
    DECLARE_DYNAMIC(CZEMTcpDevice)
public:
    static constexpr WORD kDefaultBoardPort = 2000;

    CZEMTcpDevice();
    ~CZEMTcpDevice() override;

    DWORD Initialize(void* notifyTarget, CString server, LONG port, int remotePortType,
                     CString securityCode) override;
    DWORD ShutDown() override;
    DWORD Reset() override { return 0; }
    DWORD AttachPort() override;
    DWORD DetachPort() override;
    DWORD Read(BYTE* buffer, DWORD length, DWORD* done) override;
    // One send; a partial send is reported through *done.
    DWORD Write(BYTE* buffer, DWORD length, DWORD* done) override;
    // The acknowledgement of a full receive buffer: the bytes 00 00.
    DWORD ForceAck() override;
    int IsSpeedupEthernetEnable() override { return m_featureByte == 1 ? 1 : 0; }
    void AdjustBufferSize(int speedUp) override;
    DWORD SetSendTimeOut(int ms) override;
    DWORD SetRecvTimeOut(int ms) override;

    // The board's TCP port (2000 unless changed). New transports take the
    // process-wide default, which tests point at a board on 127.0.0.1.
    void SetBoardPort(WORD port) { m_boardPort = port; }
    static void SetDefaultBoardPort(WORD port);
    static WORD GetDefaultBoardPort();
    WORD GetBoardPort() const { return m_boardPort; }
    // The system's error number of the last failed socket call.
    int GetLastSocketError() const { return m_lastError; }

private:
    DWORD SetSocketOptions();
    void CloseSocket();

    int m_socket = -1;
    int m_recvFlags = 0;
    int m_sendFlags = 0;
    DWORD m_sendTimeOut = 60000;
    DWORD m_recvTimeOut = 60000;
    DWORD m_boardAddress = 0;
    WORD m_boardPort = kDefaultBoardPort;
    int m_lastError = 0;
};
