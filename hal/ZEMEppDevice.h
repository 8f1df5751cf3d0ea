// The transport of a board on a parallel port (LPT1 to LPT3). It reaches the
// port's registers through the port I/O library (libplinvo.so), loaded by
// name at run time and bound to its 12 entry points; the binding is shared
// by every EPP transport of the process. It identifies the board behind the
// port by a short handshake on the control lines and moves single bytes
// through the data register. The EEPROM image and the identity command of
// the base are not used on this port.
#pragma once

#include "hal/ZEMPortControl.h"

// Result codes of the EPP transport.
constexpr DWORD ZEM_EPP_E_LIBRARY = 0x1000;  // the library or an entry point is missing
constexpr DWORD ZEM_EPP_E_FREE = 0x2000;     // the library could not be released
constexpr DWORD ZEM_EPP_E_ATTACH = 0x4000;   // the port could not be opened or attached
constexpr DWORD ZEM_EPP_E_DETACH = 0x5000;   // detach without an open port
constexpr DWORD ZEM_EPP_E_READ = 0x6000;
constexpr DWORD ZEM_EPP_E_WRITE = 0x7000;

class CZEMEppDevice : public CZEMPortControl
{
    DECLARE_DYNAMIC(CZEMEppDevice)
public:
    CZEMEppDevice();
    ~CZEMEppDevice() override;

    DWORD Initialize(void* notifyTarget, CString server, LONG port, int remotePortType,
                     CString securityCode) override;
    DWORD ShutDown() override;
    DWORD Reset() override { return 0; }
    // Opens and attaches LPT <port identity> and identifies the board. A port
    // that fails to open is closed again, so that a later attach can claim it.
    DWORD AttachPort() override;
    DWORD DetachPort() override;
    // One byte of the data register into buffer[0]; the length is not used.
    DWORD Read(BYTE* buffer, DWORD length, DWORD* done) override;
    // buffer[0] to the data register; the length is not used.
    DWORD Write(BYTE* buffer, DWORD length, DWORD* done) override;
    DWORD ForceAck() override { return 0; }
    BYTE GetBoardId() override { return m_boardId; }

    int IdentifyBoard();
    int IdentifyBoardAlternate();
    void SetControlLine(int line);
    void ClearControlLine(int line);

    // The name the library is loaded by ("libplinvo.so"); tests name a
    // missing one.
    static void SetDriverLibraryName(const char* name);

private:
    void WriteControl();

    void* m_port = nullptr;
    void* m_notifyTarget = nullptr;
    BYTE m_boardId = 0;
    BYTE m_control = 0x2D;
};
