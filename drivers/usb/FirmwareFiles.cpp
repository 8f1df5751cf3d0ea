#include "drivers/usb/FirmwareFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quasko {

namespace {

constexpr BYTE kHexExtendedSegment = 2;
constexpr BYTE kHexStartSegment = 3;
constexpr BYTE kHexExtendedLinear = 4;
constexpr BYTE kHexStartLinear = 5;
constexpr size_t kRecordData = sizeof(HexRecord::data);

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the hex-digit pairs of one record after its ':'.
class RecordReader
{
public:
    RecordReader(const std::string& text, size_t at) : m_text(text), m_at(at) {}

    bool Byte(BYTE& value)
    {
        if (m_at + 2 > m_text.size())
            return false;
        const int high = HexDigit(m_text[m_at]);
        const int low = HexDigit(m_text[m_at + 1]);
        if (high < 0 || low < 0)
            return false;
        value = static_cast<BYTE>(high << 4 | low);
        m_sum = static_cast<BYTE>(m_sum + value);
        m_at += 2;
        return true;
    }
    // After the checksum byte the bytes of a sound record add up to zero.
    bool SumIsZero() const { return m_sum == 0; }
    size_t Position() const { return m_at; }

private:
    const std::string& m_text;
    size_t m_at;
    BYTE m_sum = 0;
};

HexRecord MakeRecord(BYTE type, unsigned address, const BYTE* data, size_t length)
{
    HexRecord record{};
    record.length = static_cast<BYTE>(length);
    record.address[0] = static_cast<BYTE>(address);
    record.address[1] = static_cast<BYTE>(address >> 8);
    record.type = type;
    if (length)
        std::memcpy(record.data, data, length);
    return record;
}

} // namespace

bool ParseHexRecords(const std::string& text, std::vector<HexRecord>& records)
{
    records.clear();
    std::vector<HexRecord> parsed;
    for (size_t colon = text.find(':'); colon != std::string::npos;) {
        RecordReader reader(text, colon + 1);
        BYTE length = 0, addressHigh = 0, addressLow = 0, type = 0, checksum = 0;
        BYTE data[255];
        if (!reader.Byte(length) || !reader.Byte(addressHigh) || !reader.Byte(addressLow) || !reader.Byte(type))
            return false;
        for (int i = 0; i < length; ++i) {
            if (!reader.Byte(data[i]))
                return false;
        }
        if (!reader.Byte(checksum) || !reader.SumIsZero())
            return false;
        const unsigned address = static_cast<unsigned>(addressHigh) << 8 | addressLow;
        switch (type) {
        case kHexData:
            // The controller's address space ends at 0xFFFF.
            if (address + length > 0x10000)
                return false;
            for (size_t at = 0; at < length; at += kRecordData) {
                const size_t piece = std::min(kRecordData, static_cast<size_t>(length) - at);
                parsed.push_back(MakeRecord(kHexData, address + static_cast<unsigned>(at), data + at, piece));
            }
            break;
        case kHexEndOfFile:
            if (length != 0)
                return false;
            parsed.push_back(MakeRecord(kHexEndOfFile, address, nullptr, 0));
            records = std::move(parsed);
            return true;
        case kHexExtendedSegment:
        case kHexExtendedLinear:
            // Only the 64 KiB from address 0 can be loaded.
            if (length != 2 || data[0] != 0 || data[1] != 0)
                return false;
            break;
        case kHexStartSegment:
        case kHexStartLinear:
            break;  // the controller starts at its reset address
        default:
            return false;
        }
        colon = text.find(':', reader.Position());
    }
    if (parsed.empty())
        return false;
    records = std::move(parsed);
    return true;
}

namespace {

// Opens a regular file for reading, with its size; nullptr for anything
// else (a folder, a device, a pipe), which is never read.
std::FILE* OpenRegularFile(const char* path, size_t& size)
{
    size = 0;
    if (!path)
        return nullptr;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info{};
    std::FILE* file = nullptr;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    size = static_cast<size_t>(info.st_size);
    return file;
}

} // namespace

bool ReadWholeFile(const char* path, std::string& content, size_t limit)
{
    content.clear();
    size_t size = 0;
    std::FILE* file = OpenRegularFile(path, size);
    if (!file)
        return false;
    if (size > limit) {
        std::fclose(file);
        return false;
    }
    // Read in one piece at its size; what grows meanwhile follows in
    // chunks, up to the limit.
    content.resize(size);
    content.resize(std::fread(content.data(), 1, content.size(), file));
    char chunk[4096];
    size_t got = 0;
    bool within = true;
    while (within && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        within = got <= limit - content.size();
        if (within)
            content.append(chunk, got);
    }
    const bool ok = within && !std::ferror(file);
    std::fclose(file);
    if (!ok)
        content.clear();
    return ok;
}

bool ReadBootImage(const char* path, std::vector<BYTE>& image, BYTE& firstByte)
{
    size_t size = 0;
    std::FILE* file = OpenRegularFile(path, size);
    if (!file)
        return false;
    image.assign(kBootImageSize, 0xFF);
    const size_t got = std::fread(image.data(), 1, kBootImageSize, file);
    const bool ok = got > 0 && !std::ferror(file);
    std::fclose(file);
    if (!ok)
        return false;
    firstByte = image[0];
    image[0] = 0xFF;
    return true;
}

} // namespace quasko
