// CHwLptPort: the back-end that drives a board on a PC parallel port (LPT1
// to LPT3) through the port I/O library (libplinvo.so, loaded by name).
//
// The board is reached one byte at a time by writing the port's data
// register and toggling its control lines: command bytes, a four-byte
// address phase (address bits 0-7, 8-15, 16-23, then the group), data
// bytes, and reads of the data and status registers. Control lines (each
// change writes the whole shadow to the control register):
//
//   line 0 address strobe   driven: bit 0x08 clear
//   line 1 data strobe      driven: bit 0x02 clear
//   line 2 transfer frame   driven: bits 0x21 clear (0x20 turns the data
//                           lines to the port)
//   line 4 command strobe   driven: bit 0x04 set
//
// Every operation gives the library's result: a port that cannot be
// written fails the operation (the port itself gives no acknowledgement,
// so a missing board does not).
#pragma once

#include "app/hardware/DirectPortHost.h"
#include "app/hardware/HwPort.h"

#include <functional>
#include <memory>

class CHwLptPort : public CHwPort
{
public:
    // Port registers by offset from the port's base.
    static constexpr DWORD kDataRegister = 0;
    static constexpr DWORD kStatusRegister = 1;
    static constexpr DWORD kControlRegister = 2;
    static constexpr BYTE kInitialControl = 0x2D;
    enum Line
    {
        LineAddress = 0,
        LineData = 1,
        LineFrame = 2,
        LineCommand = 4,
    };
    static constexpr const char* kLibraryName = "libplinvo.so";

    // Loads the port I/O library by name and binds its entry points in order
    // up to the first missing one. Without the library it says "Cannot load
    // Plinvo.dll" (unless in automation mode) and the parallel port stays
    // out of use: every operation fails and no board is detected. Another
    // library name is for tests.
    CHwLptPort(IDirectPortHost* portHost, IHwHost* host = nullptr, IHwClock* clock = nullptr,
               const char* libraryName = kLibraryName);
    // Detaches the board; the library stays loaded to the end of the
    // process.
    ~CHwLptPort() override;

    BOOL IsLibraryLoaded() const;
    BOOL IsAttached() const { return m_bAttached; }
    BOOL IsBitstreamLoaded() const { return m_bBitstreamLoaded; }
    BYTE GetControlShadow() const { return m_nControl; }

    // Start-up detection: port 0 tries LPT1 to LPT3 in order, another value
    // that port alone. The first port whose board answers command 225 with
    // an identity byte of the board table keeps the board attached, gives
    // the byte in id and sets the board type and variant; its number is
    // returned. 0 when none does.
    int DetectBoard(BYTE& id, int port);
    // Attaches LPT n (TRUE at once when attached); ReattachBoard the port of
    // the detected board. DetachBoard releases the port.
    BOOL AttachPort(int port);
    BOOL ReattachBoard();
    BOOL DetachBoard();

    int LoadFpga(const CString& path, int speed) override;
    int LoadExpansionFpga(const CString& path) override;
    int GetLptNumber() const override { return m_nLpt; }
    BOOL WriteRam(BYTE select, DWORD start, DWORD count, const BYTE* data, const CString& name, BOOL busy,
                  const CString& text) override;
    BOOL ReadRam(BYTE select, DWORD start, DWORD count, BYTE* data, const CString& name, BOOL busy,
                 const CString& text) override;
    BOOL WriteRegister(BYTE group, DWORD address, BYTE value) override;
    BOOL ReadRegister(BYTE group, DWORD address, BYTE& value) override;
    // As ReadRegister, with 20 ms between the address and the read.
    BOOL ReadRegisterSlow(BYTE group, DWORD address, BYTE& value) override;
    BOOL WriteCommand(BYTE command) override;
    BOOL ReadStatus(BYTE& status) override;
    // Command 225, then a read cycle.
    BOOL ReadBoardId(BYTE& id) override;
    BOOL ReadDataByte(BYTE& value) override;
    // Command 180.
    BOOL LatchCaptureInfo() override;
    BOOL Attach(int index) override;
    BOOL Detach() override;

    struct Binding;

private:
    BOOL Drive(Line line);
    BOOL Release(Line line);
    BOOL Pulse(Line line);
    BOOL WriteControl();
    BOOL WriteAddress(BYTE group, DWORD address);
    BOOL WriteData(BYTE value);
    BOOL ReadByte(BYTE& value);
    BOOL SetBatchSize(DWORD size);
    BOOL Flush();
    // A memory transfer byte by byte after one address phase, with its
    // progress and the user's cancel (looked at with the busy flag set);
    // writes go in batches.
    BOOL MoveRam(BYTE select, DWORD start, DWORD count, const CString& text, BOOL busy, bool batched,
                 const std::function<BOOL(DWORD)>& moveByte);
    // The opening guard, the bytes and the configuration check of a
    // bitstream load; the load code.
    int LoadBitstream(const CString& path, WORD guard, const char* text);
    void Tell(const char* text) const;

    IDirectPortHost& m_portHost;
    std::unique_ptr<Binding> m_pBinding;
    void* m_pPort = nullptr;
    BYTE m_nControl = kInitialControl;
    int m_nLpt = 1;
    BOOL m_bAttached = FALSE;
    BOOL m_bBitstreamLoaded = FALSE;
};
