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
// Pipes as callers number them: write 0 controller commands, read 1 the
// controller's replies, write 2 and read 2 the board's command data.
#pragma once

#include "platform/Types.h"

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

// The board vendor of the suite's boards.
constexpr WORD QUASKO_VENDOR_ID = 0x2408;

extern "C" {

// Counts the boards present and fixes the numbering used by the index calls.
int QuaskoSearch();
// The device path of board `index` (NUL-terminated, at most 1024 bytes with
// the NUL); 0 when there is no such board.
int QuaskoGetUSBDeviceFileName(int index, char* name);

// Attach by index or by device path: 1 with *device set (also when *device
// already names an open board); 0 with *device null when the board is
// missing, held by another living process, or cannot be opened.
int QuaskoAttach(void** device, int index, QuaskoNotifyTarget* notify);
int QuaskoAttachDevice(void** device, const char* devicePath, QuaskoNotifyTarget* notify);
// Closes the board, releases its entry of the busy table, frees the record
// and nulls *device. 0 for a null record or when the entry could not be
// released (the record is freed all the same).
int QuaskoDetach(void** device);

// Reads up to `length` bytes from pipe 1 or 2. 1 when the transfer ended
// without error, *done telling how many bytes came (a short reply ends it);
// 0 for another pipe, a failed transfer or a board that stays silent.
int QuaskoRead(void* device, int pipe, BYTE* buffer, DWORD length, DWORD* done);
// Writes to pipe 0 or 2: 1 when every byte went out (*done = length).
int QuaskoWrite(void* device, int pipe, const BYTE* buffer, DWORD length, DWORD* done);

int QuaskoGetDeviceDescriptor(void* device, BYTE* buffer, int size);
int QuaskoGetConfigSize(void* device, DWORD* size);
int QuaskoGetConfig(void* device, BYTE* buffer, DWORD size);
int QuaskoReadDeviceStatus(void* device, DWORD* status);
int QuaskoResetDevice(void* device);
// The library's own version: a, b and c of "a.b.c.d".
int QuaskoGetDriverVersion(void* device, DWORD* a, DWORD* b, DWORD* c);
// 1 when the board's data endpoints take 512-byte packets (high speed).
int QuaskoInterfaceIsUSB2(void* device);
// 1 when the board's USB controller is the USB 2.0 (FX2) chip.
int QuaskoInterfaceIsFX2Chip(void* device);

int QuaskoDownloadFirmware(void* device, const char* file);
int QuaskoDownloadFx2ChipFirmware(void* device, const char* file, QuaskoProgressFn progress);
int QuaskoFx2ChipXilinxProgram(void* device, const char* file, QuaskoProgressFn progress);
int QuaskoFx2ChipXilinxVersion(void* device, DWORD* version);

// The busy table: the caller data (6 bytes) and value (16 bits) published
// for a device path by the process that holds the board.
int QuaskoGetBusyDeviceData(const char* devicePath, BYTE* mac, WORD* value);
int QuaskoSetBusyDeviceData(const char* devicePath, const BYTE* mac, WORD value);

// The back end under the library: the libusb one by default; a test hands in
// its board simulator (nullptr puts the default back). Called while no board
// is attached.
void QuaskoSetBackend(quasko::UsbBackend* backend);
}
