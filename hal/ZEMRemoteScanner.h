// The list of the boards behind a remote board server: the device manager's
// remote scan logs in with the server name, TCP port and security code the
// user gave and asks the server for its boards.
#pragma once

#include "hal/ZEMRemoteLink.h"

#include <memory>

// Result codes of the remote families.
constexpr DWORD ZEM_REMOTE_E_NO_OBJECT = 0x4201;  // the transport has no server
constexpr DWORD ZEM_REMOTE_E_NO_SERVER = 0x4202;  // the scanner has no server
constexpr DWORD ZEM_REMOTE_E_REFUSED = 0x4203;    // the transport's server refused the code
constexpr DWORD ZEM_REMOTE_E_LOGIN = 0x4204;      // the scanner's log-in was refused

class CZEMRemoteScanner
{
public:
    // Logs in: 0, 0x4202 (no server) or 0x4204 (refused). Already logged
    // in: 0.
    DWORD Open(const CString& server, LONG port, const CString& securityCode, int option);
    DWORD Close();
    int IsConnected();
    void SetScanMode(int mode) { m_scanMode = mode; }
    int GetScanMode() const { return m_scanMode; }
    DWORD SetSearchPortType(BYTE type);
    DWORD Search();
    int GetCount();
    WORD GetProductId(int index);
    int IsBusy(int index);
    void GetMacAddress(int index, BYTE mac[6]);
    int GetRemotePortType(int index);
    int IsReadyForMonitoring(int index);

    // Twelve hexadecimal digits to the MAC (any other character: all 0).
    static void MacFromText(const std::string& text, BYTE mac[6]);

private:
    // One call with an index argument; its result, or `failure`.
    DWORD Ask(BYTE call, int index, DWORD failure, std::vector<BYTE>* data = nullptr);

    std::unique_ptr<CZEMRemoteLink> m_link;
    int m_scanMode = 0;
};
