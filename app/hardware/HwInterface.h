// CHwInterface: the one path by which the main program reaches an analyzer
// board. Each operation goes to the active back-end, chosen by the back-end
// kind (1 direct USB, 2 parallel port, 3 hardware access layer); any other
// kind, or a kind whose back-end is not bound, means no back-end: every
// operation then returns its failure value (0; -1 where the result is a
// number; 0xFF for the identity byte) and touches nothing.
//
// A few operations are built here from the back-ends' primitives over USB
// and the parallel port (register blocks, the serial EEPROM, the identity
// check, the capture information over the parallel port); the
// hardware-access-layer back-end does those in requests of its own.
//
// The program's host (board facts, settings, user interface) and clock are
// handed in by the creator, as they are to the back-ends.
#pragma once

#include "app/hardware/HwHost.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CHwHalPort;
class CHwPort;
class CZEMMAL;

class CHwInterface
{
public:
    enum Kind
    {
        KindNone = 0,
        KindUsb = 1,
        KindLpt = 2,
        KindHal = 3
    };

    // The capture information record, of which bytes 0 to 60 are used.
    static constexpr int kCaptureInfoSize = 64;
    // Polling loops give up after this many milliseconds.
    static constexpr DWORD kPollLimitMs = 5000;

    explicit CHwInterface(IHwHost* host = nullptr, IHwClock* clock = nullptr);
    virtual ~CHwInterface();

    CHwInterface(const CHwInterface&) = delete;
    CHwInterface& operator=(const CHwInterface&) = delete;

    // The application's three back-ends (not owned); bound once.
    void BindPorts(CHwPort* usb, CHwPort* lpt, CHwHalPort* hal);
    // Set by start-up detection (1, 2) and the attach through the hardware
    // access layer (3).
    void SetKind(int kind) { m_nKind = kind; }
    int GetKind() const { return m_nKind; }

    // --- bitstreams (load codes: 0 loaded, 1 no file, 2 status error, 3 no
    // configuration done, 5 cancelled, 6 no board, 8 a transfer failed, 9 no
    // driver library) -----------------------------------------------------------------
    // The board bitstream chosen by speed (-1: the previous load's) and mode.
    int LoadBoardBitstream(int speed, int mode);
    // A board bitstream file (speed -1 to the back-end).
    int LoadFpga(const CString& path);
    int LoadExpansionFpga(const CString& path);
    // "UMem/umem.bpf" of the install "SystemData" folder (the folder made
    // when missing); TRUE when it loaded.
    BOOL LoadExpansionMemoryBitstream();

    // The parallel port of the board (1 to 3); -1 on the other back-ends.
    int GetLptNumber();

    // --- memories -------------------------------------------------------------------
    // Writes or reads byteCount bytes of the board memory with that select
    // code from byte start on. name and text say what is moved, for the
    // back-ends' progress; busy marks a transfer inside a longer operation.
    // A failed read leaves what it had read so far.
    BOOL WriteRam(BYTE selectCode, DWORD start, DWORD byteCount, const BYTE* data, const char* name, BOOL busy,
                  const char* text);
    BOOL ReadRam(BYTE selectCode, DWORD start, DWORD byteCount, BYTE* data, const char* name, BOOL busy,
                 const char* text);

    // --- registers and commands ------------------------------------------------------
    BOOL WriteRegister(BYTE group, DWORD address, BYTE value);
    // count bytes to first, first + 1, ...; TRUE at once for a count below 1
    // (over USB and the parallel port).
    BOOL WriteRegisters(BYTE group, DWORD first, const BYTE* data, int count);
    // FALSE, value unchanged, when the read fails.
    BOOL ReadRegister(BYTE group, DWORD address, BYTE& value);
    BOOL ReadRegisterSlow(BYTE group, DWORD address, BYTE& value);
    // count bytes of the board's serial EEPROM into buffer. Over USB and the
    // parallel port count is taken modulo 256 and at most 127 bytes are
    // read, word by word; FALSE at the first failed read.
    BOOL ReadSerialEeprom(BYTE* buffer, int count);
    // The same over a USB or parallel-port back-end, word by word through
    // its slow register reads (the back-ends' reconnection reads the board's
    // identity so).
    static BOOL ReadEepromOver(CHwPort& port, IHwHost& host, IHwClock& clock, BYTE* buffer, int count);
    BOOL WriteCommand(BYTE command);

    // --- status and identity -----------------------------------------------------------
    // Reads the status byte and keeps it.
    BOOL ReadStatus();
    // The board's identity byte, then command 0; 0xFF when it cannot be
    // read.
    BYTE ReadBoardId();
    // Whether the board answers as the board type and variant configured.
    BOOL CheckBoardId();
    // 1 when the status reports the run ended, 0 when not, -1 when the
    // status cannot be read (the board is lost).
    int IsRunEnded();
    // The sample-ready flag into flag; FALSE, flag unchanged, when the
    // status cannot be read.
    BOOL GetStatusFlag(int& flag);
    // 1 or 0 as the board's configuration state reads; -1 when the status
    // cannot be read.
    int ReadConfigState();
    // Reads the memory-module code from register (4, 150) and keeps its low
    // two bits; -1, and the kept code unchanged, when the read fails.
    int ReadMemoryModuleCode();
    // The memory modules of the kept code: their number, the size of one
    // and the total in megabytes; left unchanged for an unknown code.
    void GetMemoryModules(int& count, int& sizeMB, int& totalMB) const;
    // Waits for the expansion memory to report ready, then starts it. FALSE
    // when a read or write fails or it stays not ready.
    BOOL WaitExpansionMemoryReady();

    // --- capture information ------------------------------------------------------------
    BOOL LatchCaptureInfo();
    // The 64-byte record (bytes 0 to 60 used).
    BOOL ReadCaptureInfo(BYTE* record);

    // --- attach ------------------------------------------------------------------------
    // Both let the board's memory go: the capture it held is no longer the
    // trace's (see GetCaptureGeneration).
    BOOL DetachBoard();
    BOOL AttachBoard(int index);

    // The number of the capture in the board's sample memory: unique in the
    // program, new for each interface, for each recording started
    // (BeginCapture) and for each attach or detach.
    DWORD GetCaptureGeneration() const { return m_nCaptureGeneration; }
    void BeginCapture();
    // The last error of the hardware-access-layer back-end; -1 on the
    // others.
    DWORD GetLastHalError();
    // Always to the hardware-access-layer back-end, which owns the layer
    // from then on (without that back-end the layer is deleted).
    void SetHalCommandLayer(CZEMMAL* layer);
    void SetHalDeviceName(const CString& name);

    // The last status byte read, and the memory-module code (3 until read).
    BYTE GetStatusByte() const { return m_nStatus; }
    BYTE GetMemoryModuleCode() const { return m_nMemoryModuleCode; }

private:
    DWORD m_nCaptureGeneration = 0;
    // The back-end of the kind, or null.
    CHwPort* Port() const;
    IHwHost& Host() const { return *m_pHost; }
    IHwClock& Clock() const { return *m_pClock; }
    BOOL ReadStatusByte(BYTE& status);
    BOOL ReadCaptureInfoByRegisters(CHwPort& port, BYTE* record);

    int m_nKind = KindNone;
    CHwPort* m_pUsb = nullptr;
    CHwPort* m_pLpt = nullptr;
    CHwHalPort* m_pHal = nullptr;
    IHwHost* m_pHost;
    IHwClock* m_pClock;
    BYTE m_nStatus = 0;
    BYTE m_nMemoryModuleCode = 3;
};
