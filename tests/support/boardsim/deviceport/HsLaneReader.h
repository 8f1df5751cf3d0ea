// The device port's reader of an exerciser program's high-speed lane.
//
// Every 32-bit line of the program memory holds two 16-bit lanes; the
// upper one (bytes 2-3) carries the high-speed program. Line 0 holds the
// program-mode flag. From line 1 on, bits 15 and 14 mark loop starts and
// ends; a word with bit 13 set is a header: its code in bits 12-9, the
// direction in bit 8 (1: the device's packet the board waits for), bits
// 1-0 its variant. A host packet's header is followed by its bits, eight a
// word (bits 7-0, the first bit on the wire in bit 0; bit 8 marks the
// bits of the end of packet, bit 9 a mark near the packet's end), and a
// zero word when the packet took an odd number of words. Code 0 (a timed
// packet) has three time words before its bits; the line-held, idle,
// disconnect and similar events take three countdown words, the last one
// ending with the line state (0: SE0).
//
// Test code, written from the memory format alone.
#pragma once

#include <cstdint>
#include <vector>

namespace boardsim {

struct HsLaneItem
{
    enum class Kind
    {
        BusReset,       // the line held at SE0
        HostPacket,     // a packet the host sends: its PID and the bytes after it
        DevicePacket,   // a packet the board waits for from the device
        BadPacket       // host bits that are no packet (no sync, bad PID)
    };
    Kind kind = Kind::HostPacket;
    std::vector<std::uint8_t> bytes;  // PID first; the data CRC removed from data packets
};

// The items of the upper lane of a program image, up to its end word; a
// word out of place ends the reading. Bounded by the image.
std::vector<HsLaneItem> ReadHsLane(const std::vector<std::uint8_t>& image);

} // namespace boardsim
