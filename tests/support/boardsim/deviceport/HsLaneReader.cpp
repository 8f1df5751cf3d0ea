#include "support/boardsim/deviceport/HsLaneReader.h"

#include <cstddef>

namespace boardsim {

namespace {

constexpr std::uint16_t kHeader = 0x2000;
constexpr int kCodeTimed = 0;
constexpr int kCodeLineHeld = 8;
constexpr int kCodeEnd = 15;

bool isHeader(std::uint16_t w) { return (w & kHeader) != 0; }

bool isData(std::uint8_t pid) { return pid == 0xC3 || pid == 0x4B || pid == 0x87 || pid == 0x0F; }

// The data CRC, worked out bit by bit (polynomial 0x8005, reflected).
std::uint16_t dataCrc(const std::uint8_t* bytes, std::size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 8; ++k) {
            const bool feedback = (((bytes[i] >> k) & 1) != 0) != ((crc & 1) != 0);
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (feedback)
                crc ^= 0xA001;
        }
    return static_cast<std::uint16_t>(~crc);
}

bool crcMatches(const std::vector<std::uint8_t>& body, std::size_t payload)
{
    if (body.size() < payload + 2)
        return false;
    const std::uint16_t crc = dataCrc(body.data(), payload);
    return body[payload] == (crc & 0xFF) && body[payload + 1] == (crc >> 8);
}

// A host packet from the words of its bits: the sync, the PID (its check
// nibble right), the rest; the end-of-packet bits and a padding word are
// not part of it.
HsLaneItem packetOf(const std::vector<std::uint16_t>& words)
{
    HsLaneItem item;
    item.kind = HsLaneItem::Kind::BadPacket;
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        if (w & 0x100)
            break;
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
    }
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] == 0)
        ++at;
    // The sync ends with its one bit; the PID follows.
    if (at + 1 >= bytes.size() || bytes[at] != 0x80)
        return item;
    const std::uint8_t pid = bytes[at + 1];
    if (((pid >> 4) ^ 0xF) != (pid & 0xF))
        return item;
    std::vector<std::uint8_t> body(bytes.begin() + static_cast<long>(at + 2), bytes.end());
    if (isData(pid)) {
        // The payload is what the CRC closes; a trailing zero may be padding.
        std::size_t payload = body.size() >= 2 ? body.size() - 2 : 0;
        if (!crcMatches(body, payload)) {
            if (body.empty() || body.back() != 0 || body.size() < 3 || !crcMatches(body, body.size() - 3))
                return item;
            payload = body.size() - 3;
        }
        body.resize(payload);
    } else if ((pid & 3) == 1) {
        // A token: address, endpoint and CRC5 in two bytes.
        if (body.size() < 2)
            return item;
        body.resize(2);
    } else {
        body.clear();
    }
    item.kind = HsLaneItem::Kind::HostPacket;
    item.bytes.push_back(pid);
    item.bytes.insert(item.bytes.end(), body.begin(), body.end());
    return item;
}

} // namespace

std::vector<HsLaneItem> ReadHsLane(const std::vector<std::uint8_t>& image)
{
    std::vector<HsLaneItem> items;
    const std::size_t lines = image.size() / 4;
    auto word = [&](std::size_t line) {
        return static_cast<std::uint16_t>((image[4 * line + 2] | (image[4 * line + 3] << 8)) & 0x3FFF);
    };
    std::size_t i = 1;
    while (i < lines) {
        const std::uint16_t header = word(i);
        if (!isHeader(header))
            break;
        ++i;
        const int code = (header >> 9) & 0xF;
        const bool device = (header >> 8) & 1;
        if (code == kCodeEnd)
            break;
        // The words up to the next header.
        std::vector<std::uint16_t> words;
        while (i < lines && !isHeader(word(i)))
            words.push_back(word(i++));
        if (code >= kCodeLineHeld) {
            // An event: its countdown ends with the line state; a resume's
            // second header (variant 2) has its tail words instead.
            if (code == kCodeLineHeld && (header & 3) != 2 && words.size() == 3 && (words.back() & 3) == 0)
                items.push_back(HsLaneItem{HsLaneItem::Kind::BusReset, {}});
            continue;
        }
        if (device) {
            items.push_back(HsLaneItem{HsLaneItem::Kind::DevicePacket, {}});
            continue;
        }
        if (code == kCodeTimed) {
            if (words.size() < 3)
                break;
            words.erase(words.begin(), words.begin() + 3);
        }
        items.push_back(packetOf(words));
    }
    return items;
}

} // namespace boardsim
