// The transport of a board on USB. It reaches the boards through the USB
// device library (libquasko.so), loaded by name at run time and bound to its
// 21 entry points; the binding is shared by every USB transport of the
// process. It attaches one board by its device path, moves command packets
// over the board's data pipe, sizes the transfers by the bus speed,
// identifies the board from its device descriptor, loads its FPGA and
// programs a new product id into it.
#pragma once

#include "hal/ZEMPortControl.h"

// Result codes of the USB transport.
constexpr DWORD ZEM_USB_E_LIBRARY = 0x100;     // the library or an entry point is missing
constexpr DWORD ZEM_USB_E_FREE = 0x200;        // the library could not be released
constexpr DWORD ZEM_USB_E_ATTACH = 0x400;
constexpr DWORD ZEM_USB_E_DETACH = 0x500;      // detach failed, or nothing attached
constexpr DWORD ZEM_USB_E_READ = 0x600;        // a read failed or stayed incomplete
constexpr DWORD ZEM_USB_E_WRITE = 0x700;
constexpr DWORD ZEM_USB_E_RESET = 0x800;       // reset failed, or nothing attached
constexpr DWORD ZEM_USB_E_FPGA_VERSION = 0x900;

// The board vendor the system's boards carry in their device descriptor.
constexpr WORD ZEM_USB_VENDOR_ID = 0x2408;

class CZEMUsbDevice : public CZEMPortControl
{
    DECLARE_DYNAMIC(CZEMUsbDevice)
public:
    CZEMUsbDevice();
    ~CZEMUsbDevice() override;

    DWORD Initialize(void* notifyTarget, CString server, LONG port, int remotePortType,
                     CString securityCode) override;
    // Releases the library binding. A board still attached is detached first,
    // so that nothing of it outlives the transport.
    DWORD ShutDown() override;
    DWORD Reset() override;
    DWORD AttachPort() override;
    DWORD DetachPort() override;
    DWORD Read(BYTE* buffer, DWORD length, DWORD* done) override;
    DWORD Write(BYTE* buffer, DWORD length, DWORD* done) override;
    DWORD ForceAck() override { return 0; }
    int LoadUSBFirmware(char* file, ZemProgressFunction progress) override;
    int LoadSpartan(char* file, ZemProgressFunction progress) override;
    int UpdateProductId(WORD productId, int programBoard) override;
    void GetIdentityRequest(BYTE request[2]) override;
    DWORD ResetDCM() override;

    int InterfaceIsUSB2() const { return m_usb2; }
    int InterfaceIsFX2Chip();
    DWORD GetSpartanVerFX2Chip(DWORD* version);
    // The handle that device notifications of the attached board name (the
    // first 32-bit field of the library's device record); 0 when none.
    DWORD GetDeviceHandle() const;
    int MatchesDeviceHandle(DWORD deviceHandle) const { return m_device && GetDeviceHandle() == deviceHandle; }

    // The USB scanner's calls into the library; 0 (or failure) while unbound.
    static int LibrarySearch();
    static int LibraryGetDeviceFileName(int index, char* name);
    static int LibraryGetBusyDeviceData(const char* name, BYTE mac[6], WORD* productId);
    static int LibrarySetBusyDeviceData(const char* name, const BYTE mac[6], WORD productId);

    // The file the system loads by the library's name ("" when it cannot be
    // loaded).
    static CString DriverLibraryPath();
    // The name the library is loaded by ("libquasko.so"); tests name a
    // missing one.
    static void SetDriverLibraryName(const char* name);

private:
    int ReadDeviceDescriptor();
    void ReportAttachFailure();
    void SetBufferSizes(int highSpeed);
    int WriteProductIdToBoard(WORD productId);
    int PatchBootImageProductId(WORD productId);
    // The three product-id commands on the data pipe: begin, value, end.
    int WriteProductIdCommands(BYTE low, BYTE high);
    // One whole transfer on a pipe of the library.
    bool PipeWrite(int pipe, const BYTE* data, DWORD length);
    bool PipeRead(int pipe, BYTE* data, DWORD length, DWORD* done);

    int m_usb2 = 0;
    void* m_device = nullptr;
    void* m_notifyTarget = nullptr;
};
