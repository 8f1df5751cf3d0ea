// CHwHalPort: the back-end that reaches a board through the hardware access
// layer, whatever its connection (USB, parallel port, Ethernet, remote).
// Every operation becomes general requests of the board's command layer: a
// 14-byte header (kind 0, target (address << 8) + group, a parameter,
// reserved 0; little-endian) with a data block, written with GeneralWrite or
// answered by GeneralRead.
//
// The analyzer hardware object attaches the board and hands the back-end its
// command layer, which the back-end owns from then on. Each request's result
// becomes the last error (0 = success), which the main frame's status timer
// reads through the interface.
#pragma once

#include "app/hardware/HwPort.h"

#include <memory>

class CVantrel;
class CZEMMAL;

class CHwHalPort : public CHwPort
{
public:
    static constexpr int kHeaderSize = 14;
    // Memory reads go in pieces of this many bytes.
    static constexpr DWORD kReadPiece = 2097152;
    // The targets of the board's own requests.
    static constexpr BYTE kControlGroup = 40;     // (40, 0) command byte, (40, 2) status
    static constexpr BYTE kBoardBitstream = 41;   // (41, 0)
    static constexpr BYTE kExpansionBitstream = 42;
    static constexpr BYTE kCaptureInfoGroup = 24;
    // The last error when no command layer is set.
    static constexpr DWORD kNoCommandLayer = 0x20000;

    explicit CHwHalPort(IHwHost* host = nullptr, IHwClock* clock = nullptr);
    ~CHwHalPort() override;

    // Takes the command layer and its hardware abstraction object; null for
    // none. A layer held before is let go as the port's teardown lets go of
    // its layer: the board detached through it (which gives an Ethernet
    // board's address lease back), the layer shut down and deleted.
    void SetCommandLayer(CZEMMAL* layer);
    CZEMMAL* GetCommandLayer() const { return m_pLayer.get(); }
    CVantrel* GetHal() const { return m_pHal; }
    void SetDeviceName(const CString& name) { m_strDeviceName = name; }
    const CString& GetDeviceName() const { return m_strDeviceName; }
    DWORD GetLastError() const { return m_dwLastError; }

    // The request header of (group, address) with a parameter. FALSE, and
    // nothing made, when the address does not fit its 24 bits.
    static BOOL MakeRequest(BYTE group, DWORD address, DWORD parameter, BYTE header[kHeaderSize]);

    // Load codes 0, 1 (no readable file), 2 (the board did not report the
    // bitstream configured) and 8 (the bitstream did not reach the board).
    int LoadFpga(const CString& path, int speed) override;
    int LoadExpansionFpga(const CString& path) override;

    // The memory in one write request; TRUE at once for a count of 0.
    BOOL WriteRam(BYTE select, DWORD start, DWORD count, const BYTE* data, const CString& name, BOOL busy,
                  const CString& text) override;
    // The memory in read requests of 2,097,152 bytes and one for the rest,
    // which reads an odd rest rounded up to even and stores only its bytes.
    BOOL ReadRam(BYTE select, DWORD start, DWORD count, BYTE* data, const CString& name, BOOL busy,
                 const CString& text) override;

    BOOL WriteRegister(BYTE group, DWORD address, BYTE value) override;
    // One block write of count bytes from first on (after 10 ms).
    BOOL WriteRegisters(BYTE group, DWORD first, const BYTE* data, int count);
    // After 10 ms.
    BOOL ReadRegister(BYTE group, DWORD address, BYTE& value) override;
    // Byte `address` (0 to 63) of the board's 64-byte serial EEPROM image.
    BOOL ReadRegisterSlow(BYTE group, DWORD address, BYTE& value) override;
    // The EEPROM image: count bytes (at most its 128) into a zeroed buffer.
    BOOL ReadSerialEeprom(BYTE* buffer, int count);
    BOOL WriteCommand(BYTE command) override;
    // The status request, then command 0.
    BOOL ReadStatus(BYTE& status) override;
    // No board traffic: the identity code of the configured board type and
    // variant while the device manager lists the board as connectable.
    BOOL ReadBoardId(BYTE& id) override;
    // Register (11, 2) can be read.
    BOOL CheckBoardId();
    // Command 180.
    BOOL LatchCaptureInfo() override;
    BOOL ReadCaptureInfo(BYTE* record) override;
    // The hardware abstraction object's attach and detach; the index is not
    // used.
    BOOL Attach(int index) override;
    BOOL Detach() override;

protected:
    bool UsesVersionedNames() const override { return true; }

private:
    void LetGoOfLayer();
    BOOL Write(BYTE group, DWORD address, DWORD parameter, const BYTE* data, DWORD size);
    BOOL Read(BYTE group, DWORD address, DWORD parameter, BYTE* out, DWORD size);
    BOOL Result(DWORD result);
    int LoadBitstream(const CString& path, BYTE group, BYTE configuredBit);

    std::unique_ptr<CZEMMAL> m_pLayer;
    CVantrel* m_pHal = nullptr;
    CString m_strDeviceName;
    DWORD m_dwLastError = 0;
};
