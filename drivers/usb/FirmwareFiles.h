// The firmware files the USB device library downloads: Intel HEX files for
// the full-speed controller's RAM, and the 8,192-byte boot images of the
// USB 2.0 controller's EEPROM.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

namespace quasko {

// One HEX record as the library keeps it: at most 16 data bytes, packed in
// 22 bytes.
struct HexRecord
{
    BYTE length;      // data bytes used
    BYTE zero1;
    BYTE address[2];  // load address, low byte first
    BYTE type;        // 0 data, 1 end of file
    BYTE data[16];    // unused bytes zero
    BYTE zero2;

    WORD Address() const { return static_cast<WORD>(address[0] | address[1] << 8); }
};
static_assert(sizeof(HexRecord) == 22, "a HEX record is 22 bytes");

constexpr BYTE kHexData = 0;
constexpr BYTE kHexEndOfFile = 1;

// Reads the records of an Intel HEX text, the end-of-file record last. Every
// record's checksum is checked; a line of more than 16 data bytes becomes
// several records; start-address records are skipped and extended-address
// records accepted only when they leave the address at zero. False, with
// nothing in records, for a file without records, a bad record, a record
// type this loader does not know or data past address 0xFFFF; reading ends
// at the end-of-file record.
bool ParseHexRecords(const std::string& text, std::vector<HexRecord>& records);

// How a HEX file reaches the full-speed controller's RAM: one vendor request
// per record (kRamLoadRequest, wValue the load address, wIndex 0, the data
// to the board), its CPU held in reset around the load by writing
// kCpuHold, then kCpuRun, to its CPU-reset register with the same request.
// A board with another controller needs these constants changed.
constexpr BYTE kRamLoadRequest = 0xA0;
constexpr WORD kCpuResetRegister = 0x7F92;
constexpr BYTE kCpuHold = 0x01;
constexpr BYTE kCpuRun = 0x00;

// The boot image of the USB 2.0 controller's EEPROM.
constexpr size_t kBootImageSize = 8192;

// The image of a file: 0xFF throughout, then the file's bytes from offset 1
// on at their own offsets (bytes past the image are not used). Byte 0 of the
// file comes back apart, for the last write: until then the image's first
// byte stays 0xFF, so that a board with a half-written image does not boot
// it. False for anything but a regular file, and for a file that cannot be
// read or has no byte 0.
bool ReadBootImage(const char* path, std::vector<BYTE>& image, BYTE& firstByte);

// The largest Intel HEX text the full-speed controller's RAM (64 KiB,
// addresses up to 0xFFFF) takes: one data byte a record is 15 characters
// with its line break.
constexpr size_t kHexFileLimit = size_t{0x10000} * 16;

// The whole content of a regular file of at most limit bytes; false for a
// folder, a device or a pipe, a larger file, or one that cannot be read.
bool ReadWholeFile(const char* path, std::string& content, size_t limit);

} // namespace quasko
