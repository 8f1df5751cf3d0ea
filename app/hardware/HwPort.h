// CHwPort: what the hardware interface asks of a back-end, the same for the
// direct USB, parallel-port and hardware-access-layer back-ends. Each
// back-end speaks its own wire form; the interface picks one by its kind and
// builds the rest (register blocks, the serial EEPROM over USB and the
// parallel port, the identity check) from these operations.
//
// Results are BOOL (nonzero = success) unless stated. Register addressing is
// (group, address): the group selects a register bank, chip or memory, the
// address (up to 24 bits) a byte inside it.
#pragma once

#include "app/hardware/HwHost.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <iosfwd>

// Load codes of the bitstream loads.
constexpr int kLoadOk = 0;
constexpr int kLoadFileNotFound = 1;
constexpr int kLoadStatusError = 2;
constexpr int kLoadNoConfigDone = 3;
constexpr int kLoadCancelled = 5;
constexpr int kLoadNoBoard = 6;
constexpr int kLoadTransferFailed = 8;
constexpr int kLoadNoLibrary = 9;

namespace hw {

// The guard values that open a bitstream load, one for board bitstreams and
// one for the expansion-memory bitstream. The direct USB back-end sends them
// in its begin-bitstream packet and the parallel-port back-end as two
// command bytes (low byte first), so neither byte is a command byte the
// board knows; the board's firmware takes a load only behind them.
constexpr WORD kBoardBitstreamGuard = 0xB5A3;
constexpr WORD kExpansionBitstreamGuard = 0xB5E7;

// What the direct back-ends (USB, parallel port) show during and after a
// bitstream load.
constexpr const char* kNoBitstreamFileText = "FPGA Load Error, No BPF File Found.";
constexpr const char* kProgrammingFpgaText = "Programming FPGA...";
constexpr const char* kProgrammingExpansionText = "Programming Expansion Memory FPGA ...";

// The board identity code of a board type and variant (0 to 3 each; 0 for
// any other): the byte a board of that kind reports.
BYTE BoardIdentityCode(int boardType, int boardVariant);

// The four bitstream tables: E-high, E-full, S-high, S-full.
enum class BitstreamTable
{
    EHigh,
    EFull,
    SHigh,
    SFull,
};
// The table of a speed and mode: modes 0 to 2 the E tables, 3 and 4 the S
// tables, any other E-full; speed 0 high, any other full.
BitstreamTable BitstreamTableOf(int speed, int mode);
// The file name of an entry, ((board type x 4) + variant) x 2 + OTG selector;
// "" for variant 3 and for an entry outside the table.
const char* BitstreamName(BitstreamTable table, int boardType, int boardVariant, int otgSelector);

// Opens a bitstream file for reading and tells its size. False, with
// nothing opened, unless the path names a regular file that holds bytes:
// a folder (the path of a board without a bitstream of its own is the
// folder itself), a device or an empty file is no bitstream.
bool OpenBitstreamFile(const CString& path, std::ifstream& file, DWORD& size);

} // namespace hw

class CHwPort
{
public:
    CHwPort(int previousSpeed, IHwHost* host, IHwClock* clock);
    virtual ~CHwPort();

    CHwPort(const CHwPort&) = delete;
    CHwPort& operator=(const CHwPort&) = delete;

    // Chooses the board bitstream by speed (-1: the speed of the previous
    // LoadFpga), mode and the host's board type, variant and OTG selector (a
    // negative selector is stored back as 0), stores its name as the last
    // bitstream name and loads it from the install "SystemData" folder.
    // The load code.
    int LoadBoardBitstream(int speed, int mode);
    // Loads a board bitstream file; the speed is kept as the previous speed.
    virtual int LoadFpga(const CString& path, int speed) = 0;
    virtual int LoadExpansionFpga(const CString& path) = 0;
    int GetPreviousSpeed() const { return m_nPreviousSpeed; }

    // The parallel port of the board (1 to 3); -1 for the other back-ends.
    virtual int GetLptNumber() const { return -1; }

    // Writes or reads count bytes of the memory with that select code from
    // byte start on. name and text say what is moved, for the progress;
    // busy marks a transfer inside a longer operation.
    virtual BOOL WriteRam(BYTE select, DWORD start, DWORD count, const BYTE* data, const CString& name, BOOL busy,
                          const CString& text) = 0;
    virtual BOOL ReadRam(BYTE select, DWORD start, DWORD count, BYTE* data, const CString& name, BOOL busy,
                         const CString& text) = 0;

    virtual BOOL WriteRegister(BYTE group, DWORD address, BYTE value) = 0;
    virtual BOOL ReadRegister(BYTE group, DWORD address, BYTE& value) = 0;
    virtual BOOL ReadRegisterSlow(BYTE group, DWORD address, BYTE& value) = 0;
    virtual BOOL WriteCommand(BYTE command) = 0;
    virtual BOOL ReadStatus(BYTE& status) = 0;
    // The board's identity byte, read (the interface sends command 0 after
    // it). FALSE when it cannot be had.
    virtual BOOL ReadBoardId(BYTE& id) = 0;
    // The parallel port's data lines, read without a strobe; FALSE on the
    // other back-ends.
    virtual BOOL ReadDataByte(BYTE&) { return FALSE; }
    virtual BOOL LatchCaptureInfo() = 0;
    // The 64-byte capture information in one transfer; FALSE on the
    // parallel port, whose interface reads it register by register.
    virtual BOOL ReadCaptureInfo(BYTE*) { return FALSE; }
    virtual BOOL Attach(int index) = 0;
    virtual BOOL Detach() = 0;

protected:
    // Whether a type-0 board with hardware version 2 or more takes the
    // bitstreams whose names end in "50" (the hardware-access-layer
    // back-end only).
    virtual bool UsesVersionedNames() const { return false; }

    IHwHost& Host() const { return *m_pHost; }
    IHwClock& Clock() const { return *m_pClock; }

    int m_nPreviousSpeed;

private:
    IHwHost* m_pHost;
    IHwClock* m_pClock;
};
