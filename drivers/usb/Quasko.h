// The USB device library (libquasko.so): plain functions through which the
// suite reaches its USB boards. Callers load the library by name at run time
// and look its functions up one by one; nothing links it. Callers hold an
// opaque pointer to a device record that the library allocates on attach and
// frees on detach.
//
// Boards are numbered by the last QuaskoSearch: first the boards with the
// USB 2.0 controller ("FX2" boards: bcdUSB 2.0 or later), then the others,
// each group in bus-port order. A board's device path is its USB bus-port
// path ("1-4.2"). Every process that loads the library shares one table of
// the boards attached by living processes (see BusyTable.h).
//
// When the library is unloaded (at the end of the process) it writes its
// transfer statistics to the debug log: syslog at debug priority, or the
// file named by $OSTRELVA_QUASKO_DEBUG_LOG.
//
// Pipes as callers number them: write 0 controller commands, read 1 the
// controller's replies, write 2 and read 2 the board's command data.
#pragma once

#include "platform/Types.h"

#include <cstdint>

namespace quasko {
class UsbBackend;
}

// A device-change notification of an attached board, in place of a window
// message: event QUASKO_DEVICE_REMOVE_COMPLETE with a handle header whose
// handle is the first 32-bit field of the board's device record.
constexpr UINT QUASKO_DEVICE_ARRIVAL = 0x8000;
constexpr UINT QUASKO_DEVICE_REMOVE_COMPLETE = 0x8004;
constexpr DWORD QUASKO_DEVTYP_HANDLE = 6;

struct QuaskoBroadcastHandle
{
    DWORD size;
    DWORD deviceType;
    DWORD reserved;
    DWORD handle;
};

// Where the notifications of an attached board go. The library calls
// notify from its own event thread; the target must stay valid until the
// board is detached.
struct QuaskoNotifyTarget
{
    void (*notify)(void* context, UINT event, const QuaskoBroadcastHandle* header);
    void* context;
};

// The percentage done of a long operation; the callback's result is not used.
using QuaskoProgressFn = int (*)(int percent);

// Offers a property page to whoever shows a device's properties.
using QuaskoAddPageFn = int (*)(void* page, std::intptr_t parameter);

// The board vendor of the suite's boards.
constexpr WORD QUASKO_VENDOR_ID = 0x2408;

// Why a call failed (QuaskoGetLastError).
constexpr int QUASKO_ERROR_NONE = 0;
constexpr int QUASKO_ERROR_ACCESS = 1;  // the board's device node refuses this user
constexpr int QUASKO_ERROR_IN_USE = 2;  // another program or kernel driver holds the board
constexpr int QUASKO_ERROR_GONE = 3;    // the board is no longer on the bus
constexpr int QUASKO_ERROR_OPEN = 4;    // the board cannot be opened for another reason
constexpr int QUASKO_ERROR_FILE = 5;    // the file is no regular file, too large or unreadable
constexpr int QUASKO_ERROR_XSVF = 6;    // the XSVF program was refused

extern "C" {

// Counts the boards present and fixes the numbering used by the index calls.
int QuaskoSearch();
// The device path of board `index` (NUL-terminated, at most 1024 bytes with
// the NUL); 0 when there is no such board.
int QuaskoGetUSBDeviceFileName(int index, char* name);

// Attach by index or by device path: 1 with *device set (also when *device
// already names an open board); 0 with *device null when the board is
// missing, held by another living process, or cannot be opened (the
// reason: QuaskoGetLastError).
int QuaskoAttach(void** device, int index, QuaskoNotifyTarget* notify);
int QuaskoAttachDevice(void** device, const char* devicePath, QuaskoNotifyTarget* notify);
// Closes the board, releases its entry of the busy table, frees the record
// and nulls *device. 0 for a null record or when the entry could not be
// released (the record is freed all the same).
int QuaskoDetach(void** device);

// Reads `length` bytes from pipe 1 or 2: 1 when they all came. A board with
// the USB 2.0 controller is read in chunks of 4096 (full speed) or 32,768
// bytes (high speed) until they came or a transfer failed or timed out,
// *done telling how many came; the other boards are read in one transfer,
// *done 0 when it fell short. 0 for another pipe.
int QuaskoRead(void* device, int pipe, BYTE* buffer, DWORD length, DWORD* done);
// Writes to pipe 0 or 2: 1 when every byte went out (*done = length).
// Transfers end after 2000 ms without the board.
int QuaskoWrite(void* device, int pipe, const BYTE* buffer, DWORD length, DWORD* done);

// The other requests on an attached board. Each returns 1 on success and 0
// on failure (a null record: 0).
//
// The device descriptor (at most `size` bytes, 18 in all) and the
// configuration descriptor (at most `size` bytes; 9, its header, on a board
// with the USB 2.0 controller), read as the board sends them.
int QuaskoGetDeviceDescriptor(void* device, BYTE* buffer, int size);
// The configuration's total length; 9 on a board with the USB 2.0
// controller, which is not asked.
int QuaskoGetConfigSize(void* device, DWORD* size);
int QuaskoGetConfig(void* device, BYTE* buffer, DWORD size);
// The board's GET_STATUS word. A board with the USB 2.0 controller leaves
// *status alone and answers 1 when its configuration has exactly one
// interface.
int QuaskoReadDeviceStatus(void* device, DWORD* status);
int QuaskoResetDevice(void* device);
// The library's own version "a.b.p.c" ("a" alone, b = c = 0, on a board
// with the USB 2.0 controller). The outputs are written also on failure.
int QuaskoGetDriverVersion(void* device, DWORD* a, DWORD* b, DWORD* c);
// A vendor request on endpoint 0 of `length` bytes: to the board when
// `direction` is 1, else from it into buffer. Boards without the USB 2.0
// controller take the direction from its lowest bit and refuse writes of
// more than 4096 bytes.
int QuaskoDoEP0ControlTransfer(void* device, int direction, BYTE request, WORD value, WORD index, WORD length,
                               BYTE* buffer);
// 1 when the board's data endpoints take 512-byte packets (high speed).
int QuaskoInterfaceIsUSB2(void* device);
// 1 when the board's USB controller is the USB 2.0 (FX2) chip.
int QuaskoInterfaceIsFX2Chip(void* device);

// Loads an Intel HEX file into the RAM of a board without the USB 2.0
// controller, its CPU held in reset meanwhile; 1 at once on a board with
// that controller. A file with a bad record, anything but a regular file,
// or a file larger than the HEX text of the controller's whole 64 KiB RAM
// is refused (0) before anything is sent.
int QuaskoDownloadFirmware(void* device, const char* file);
// Writes an image file into the boot EEPROM of a board with the USB 2.0
// controller, in packets of 60 bytes, the image's first byte last;
// progress (may be null) hears the percentage done after each packet.
int QuaskoDownloadFx2ChipFirmware(void* device, const char* file, QuaskoProgressFn progress);
// Programs the JTAG chain of a board with the USB 2.0 controller from an
// XSVF file: its translation is written beside it and streamed to the
// board's firmware. 0 without sending anything for an empty file, one the
// translation refuses or sizes beyond what the board's scans and waits take
// (the reason: QuaskoGetLastError).
int QuaskoFx2ChipXilinxProgram(void* device, const char* file, QuaskoProgressFn progress);
int QuaskoFx2ChipXilinxVersion(void* device, DWORD* version);

// Why the calling thread's last attach, firmware download or programming
// failed: a QUASKO_ERROR_ code (QUASKO_ERROR_NONE after a success, or for
// a failure without a reason of its own), and in text (size bytes with the
// NUL, may be null) one sentence for the user, "permission denied on
// /dev/bus/usb/001/004".
int QuaskoGetLastError(char* text, int size);

// One lock for the whole process, taken by no other call: callers make a
// command and its reply one unit with it. The device is not used. Lock waits
// without limit and answers 0 once it holds the lock (a thread may take it
// again); Unlock answers 1, or 0 when the calling thread does not hold it.
int QuaskoLockDevice(void* device);
int QuaskoUnlockDevice(void* device);

// The busy table: the caller data (6 bytes) and value (16 bits) published
// for a device path by the process that holds the board.
int QuaskoGetBusyDeviceData(const char* devicePath, BYTE* mac, WORD* value);
int QuaskoSetBusyDeviceData(const char* devicePath, const BYTE* mac, WORD value);
// flag nonzero: frees every entry of the busy table whose holder has ended
// and answers 0; flag zero: frees the entry of board `index` and answers 1,
// or 0 when there is no such board.
int QuaskoReset(int flag, int index);

// The device property pages the library offers: none. Answers 1 without
// calling addPage.
int EnumPropPages(void* deviceInfo, QuaskoAddPageFn addPage, std::intptr_t parameter);

// The back end under the library: the libusb one by default; a test hands in
// its board simulator (nullptr puts the default back). Called while no board
// is attached.
void QuaskoSetBackend(quasko::UsbBackend* backend);
}
