/*
 * Add turns an entry into a 12-byte header plus payload, appends it to its block's buffer and
 * counts the bytes held over all blocks. When the count passes the limit, spill appends the filled
 * buffers to one file and notes the offset and size of each in its block. Replay reads a block's
 * spilled chunks before the bytes still in memory, so older entries come first. Buffers are
 * spilled whole, so a chunk holds complete entries and can be replayed by itself.
 */
#include "app/reports/DataReportSpool.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An entry as the spool keeps it: page, packet and length as 32-bit words
// in the machine's order, then the payload.
constexpr size_t kSpoolHeader = 12;

void appendWord(std::vector<BYTE>& out, DWORD v)
{
    BYTE b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Copied with memcpy because payloads have any length: after one of 5 bytes the next header begins
// at offset 17, which is not aligned for a DWORD.
DWORD wordAt(const BYTE* p)
{
    DWORD v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

bool writeAll(int fd, const BYTE* bytes, size_t size, long long at)
{
    // pwrite may take fewer bytes than asked, so the loop goes on with the rest. A result of 0
    // counts as failure, since repeating it could loop without end.
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

bool readAll(int fd, BYTE* bytes, size_t size, long long at)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

} // namespace

CDataReportSpool::CDataReportSpool(std::string folder, size_t memoryLimit)
    : m_folder(std::move(folder)), m_nMemoryLimit(memoryLimit)
{
}

CDataReportSpool::~CDataReportSpool()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CDataReportSpool::Add(int block, const SEntry& entry)
{
    std::vector<BYTE>& bytes = m_blocks[block].bytes;
    appendWord(bytes, entry.page);
    appendWord(bytes, entry.packet);
    appendWord(bytes, entry.length);
    if (entry.length > 0)
        bytes.insert(bytes.end(), entry.data, entry.data + entry.length);
    // Has to match what was appended, 17 for a 5-byte payload, because spill subtracts the
    // buffers' sizes again.
    m_nInMemory += kSpoolHeader + entry.length;
    if (m_nInMemory > m_nMemoryLimit && !m_bSpillFailed)
        spill();
}

bool CDataReportSpool::openSpillFile()
{
    std::string folder = m_folder.empty() ? std::string("/tmp/") : m_folder;
    // An unnamed file: nobody else can open it, and it goes when it is
    // closed, also when the program ends abruptly.
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return true;
    // File systems without unnamed files: a new file, removed at once.
    std::string path = folder + "~rptspool.XXXXXX";
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return false;
    ::unlink(name.data());
    return true;
}

void CDataReportSpool::spill()
{
    if (m_fd < 0 && !openSpillFile()) {
        m_bSpillFailed = true;
        return;
    }
    for (auto& [number, block] : m_blocks) {
        if (block.bytes.empty())
            continue;
        if (!writeAll(m_fd, block.bytes.data(), block.bytes.size(), m_nSpillEnd)) {
            // The disk took no more: what is still in memory stays there.
            m_bSpillFailed = true;
            return;
        }
        // Recorded after the whole write succeeded: a write that fails halfway leaves m_nSpillEnd
        // and the block as they were, so no chunk covers its bytes.
        block.spilled.push_back({m_nSpillEnd, block.bytes.size()});
        m_nSpillEnd += static_cast<long long>(block.bytes.size());
        m_nInMemory -= block.bytes.size();
        // The swap gives the memory back, where clear would keep the capacity.
        std::vector<BYTE>().swap(block.bytes);
    }
    ++m_nSpills;
}

bool CDataReportSpool::replayBytes(int block, const BYTE* bytes, size_t size, const Visitor& visit)
{
    size_t at = 0;
    while (at + kSpoolHeader <= size) {
        SEntry entry;
        entry.page = wordAt(bytes + at);
        entry.packet = wordAt(bytes + at + 4);
        entry.length = wordAt(bytes + at + 8);
        at += kSpoolHeader;
        if (entry.length > size - at)
            return false;
        // Points into the buffer that Replay reuses for the next chunk, so a visitor that needs
        // the payload later has to copy it.
        entry.data = bytes + at;
        at += entry.length;
        if (!visit(block, entry))
            return false;
    }
    return at == size;
}

bool CDataReportSpool::Replay(const Visitor& visit) const
{
    std::vector<BYTE> buffer;
    for (const auto& [number, block] : m_blocks) {
        for (const SChunk& chunk : block.spilled) {
            buffer.resize(chunk.size);
            if (!readAll(m_fd, buffer.data(), chunk.size, chunk.offset))
                return false;
            if (!replayBytes(number, buffer.data(), chunk.size, visit))
                return false;
        }
        if (!replayBytes(number, block.bytes.data(), block.bytes.size(), visit))
            return false;
    }
    return true;
}
