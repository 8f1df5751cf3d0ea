// CHwUsbPort: the back-end that drives a board without a network identity
// on USB directly through the USB device library (libquasko.so, loaded by
// name), without the hardware access layer.
//
// Every operation becomes 11-byte command packets on pipe 0 (address u32,
// value u32, group u8, operation u16, little-endian), answers of one byte on
// pipe 1 and bulk data on pipe 2. The board stays attached across unplugging:
// a removal of the attached board (the library's hotplug event, handed to the
// thread that attached it) detaches it, and the next transfer reconnects to
// the board whose serial EEPROM starts with the 16 identity bytes of the
// board attached before, asking the user which board to take when there are
// several.
//
// What the back-end needs of the program beyond the hardware host (the
// USB-attached and run-armed flags, the status timer, the self-test dialog's
// state, the board's identity, the question which board to attach, and what
// both direct back-ends need: IDirectPortHost) comes through IUsbPortHost.
#pragma once

#include "app/hardware/DirectPortHost.h"
#include "app/hardware/HwPort.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

struct QuaskoNotifyTarget;

class IUsbPortHost : public IDirectPortHost
{
public:
    // The application's USB-attached flag: set after a successful attach,
    // cleared on every failure and by a removal.
    virtual BOOL IsUsbAttached() const = 0;
    virtual void SetUsbAttached(BOOL attached) = 0;
    virtual void ClearRunArmed() = 0;
    virtual BOOL IsSelfTestOpen() const = 0;
    // The main frame's status timer (500 ms), stopped while the board is
    // being reconnected.
    virtual void StopStatusTimer() = 0;
    virtual void StartStatusTimer(UINT ms) = 0;
    // The 16 identity bytes of the board attached last (its serial EEPROM's
    // first bytes).
    virtual std::array<BYTE, 16> GetBoardIdentity() const = 0;
    virtual void SetBoardIdentity(const std::array<BYTE, 16>& identity) = 0;
    // Several boards are present: which one to attach, 0 to count - 1; -1
    // when the user gives up (the Attach dialog).
    virtual int ChooseBoard(int count) = 0;
    // The attached board was removed: the hardware interface detaches it and
    // the progress control is hidden.
    virtual void OnBoardRemoved() = 0;

protected:
    ~IUsbPortHost() = default;
};

class CHwUsbPort : public CHwPort
{
public:
    // Operations of the command packets.
    enum Operation : WORD
    {
        OpReadIdentity = 0x0001,
        OpReadRegister = 0x0002,
        OpWriteRegister = 0x0004,
        OpSlowReadBegin = 0x0010,
        OpSlowReadEnd = 0x0020,
        OpBeginBitstream = 0x0100,
        OpEndBitstream = 0x0200,
        OpWriteMemory = 0x0400,
        OpReadMemory = 0x0800,
        OpCaptureInfo = 0x2000,
        OpCommand = 0x4000,
        OpReadStatus = 0x8000,
    };
    static constexpr int kPacketSize = 11;
    static constexpr int kCommandPipe = 0;
    static constexpr int kAnswerPipe = 1;
    static constexpr int kDataPipe = 2;
    // Bitstreams and memory writes go in blocks of this many bytes.
    static constexpr DWORD kBlock = 4096;
    // Memory reads go in pieces of 49,153 packets of 64 bytes, the rest
    // rounded up to whole packets.
    static constexpr DWORD kReadPiece = 3145792;
    static constexpr DWORD kReadPacket = 64;
    static constexpr int kIdentitySize = 16;
    static constexpr const char* kLibraryName = "libquasko.so";

    // SendPacket's results.
    static constexpr int kSent = 0;
    static constexpr int kSendFailed = 8;
    static constexpr int kNoLibrary = 9;

    // Loads the USB device library by name and binds its entry points in
    // order up to the first missing one; without the library it says
    // "Cannot load Quasko.dll" once (unless in automation mode) and every
    // operation fails. Another library name is for tests.
    CHwUsbPort(IUsbPortHost* usbHost, IHwHost* host = nullptr, IHwClock* clock = nullptr,
               const char* libraryName = kLibraryName);
    // Detaches the board and releases the library.
    ~CHwUsbPort() override;

    BOOL IsLibraryLoaded() const;
    // The board index attached next (-1 at first).
    int GetPortIndex() const { return m_nPortIndex; }
    void SetPortIndex(int index) { m_nPortIndex = index; }
    BOOL IsDeviceOpen() const { return m_pDevice != nullptr; }
    // Where the library tells of the attached board's removal: the target
    // handed over when the board was attached, which lives as long as the
    // board stays attached. Null before any attach.
    const QuaskoNotifyTarget* GetRemovalTarget() const;

    int LoadFpga(const CString& path, int speed) override;
    int LoadExpansionFpga(const CString& path) override;
    // The start address goes with the write; a read has none: the board
    // streams from where its memory's read position stands.
    BOOL WriteRam(BYTE select, DWORD start, DWORD count, const BYTE* data, const CString& name, BOOL busy,
                  const CString& text) override;
    BOOL ReadRam(BYTE select, DWORD start, DWORD count, BYTE* data, const CString& name, BOOL busy,
                 const CString& text) override;
    BOOL WriteRegister(BYTE group, DWORD address, BYTE value) override;
    BOOL ReadRegister(BYTE group, DWORD address, BYTE& value) override;
    BOOL ReadRegisterSlow(BYTE group, DWORD address, BYTE& value) override;
    BOOL WriteCommand(BYTE command) override;
    BOOL ReadStatus(BYTE& status) override;
    BOOL ReadBoardId(BYTE& id) override;
    BOOL LatchCaptureInfo() override;
    BOOL ReadCaptureInfo(BYTE* record) override;
    // Attaches board `index`; a board still attached stays so, with its
    // removal notifications. FALSE when the library cannot attach it.
    BOOL Attach(int index) override;
    BOOL Detach() override;

    // Start-up detection: attaches the board of the port index and
    // identifies it; the number of boards found, 0 on failure. When the
    // library says why a board could not be attached ("permission denied
    // on /dev/bus/usb/001/004"), the user is told (AttachFailureText).
    int AttachFirstBoard();
    // Why the library's last attach failed, for the user; empty when it
    // does not say.
    CString AttachFailureText() const;
    // Finds the board attached before among the boards present and attaches
    // it; the number of boards, 0 on failure.
    int Reconnect();
    // Reads the board's identity byte and sets the board type and variant;
    // FALSE for a board of another vendor or an unknown identity.
    BOOL IdentifyBoard();

    // One command packet.
    static void MakePacket(DWORD address, DWORD value, BYTE group, WORD operation, BYTE packet[kPacketSize]);
    // A device-change notification (event 0x8004 with a handle header of
    // type 6): detaches when it names the attached board. Runs on the
    // thread that attached the board.
    void OnDeviceChange(UINT event, DWORD deviceType, DWORD handle);

    struct Binding;
    struct Removal;

private:
    int SendPacket(int pipe, const BYTE* data, DWORD length);
    int SendCommand(DWORD address, DWORD value, BYTE group, WORD operation);
    // The read's own result (FALSE also when the board cannot be reached).
    BOOL ReceiveBytes(int pipe, BYTE* buffer, DWORD length);
    BOOL ReceiveAnswer(BYTE& value);
    int LoadBitstream(const CString& path, WORD guard, const char* text, bool board);
    void ShowFailure();
    // Shows why the library could not attach the board, when it says.
    void ShowAttachFailure();
    BOOL ReadIdentity(std::array<BYTE, 16>& identity);
    void AfterLostBoard();

    IUsbPortHost& m_usbHost;
    std::unique_ptr<Binding> m_pBinding;
    void* m_pDevice = nullptr;
    int m_nPortIndex = -1;
    bool m_bReconnecting = false;
    std::mutex m_attachMutex;
    std::shared_ptr<Removal> m_pRemoval;
    std::vector<BYTE> m_scratch;
};
