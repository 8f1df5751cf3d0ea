#include "drivers/usb/BusyTable.h"

#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quasko {

namespace {

constexpr std::uint32_t kMagic = 0x4B535551;  // "QUSK"
constexpr int kHeaderSize = 128;
constexpr size_t kSegmentSize = kHeaderSize + BusyTable::kEntries * BusyTable::kEntrySize;

constexpr int kInUse = 0;
constexpr int kPath = 1;
constexpr int kMac = 1025;
constexpr int kPublished = 1031;
constexpr int kValue = 1032;
constexpr int kOwnerPid = 1036;
constexpr int kOwnerStartLow = 1040;
constexpr int kOwnerStartHigh = 1044;

std::uint32_t GetU32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void PutU32(BYTE* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

bool SamePath(const BYTE* entry, const std::string& path)
{
    const char* stored = reinterpret_cast<const char*>(entry + kPath);
    const size_t storedLength = strnlen(stored, BusyTable::kPathSize);
    return storedLength == path.size() && strncasecmp(stored, path.c_str(), storedLength) == 0;
}

bool OwnerAlive(const BYTE* entry)
{
    const int pid = static_cast<int>(GetU32(entry + kOwnerPid));
    if (pid <= 0)
        return false;
    unsigned long long ticks = 0;
    if (!ProcessStartTime(pid, &ticks))
        return false;
    const unsigned long long stored =
        static_cast<unsigned long long>(GetU32(entry + kOwnerStartHigh)) << 32 | GetU32(entry + kOwnerStartLow);
    return ticks == stored;
}

} // namespace

struct BusyTable::Header
{
    std::uint32_t magic;
    std::uint32_t reserved;
    pthread_mutex_t mutex;
};
static_assert(sizeof(pthread_mutex_t) + 8 <= kHeaderSize, "the header holds the mutex");

// Holds the table's mutex; a mutex left by a process that died is taken over.
class BusyTable::Guard
{
public:
    explicit Guard(Header* header) : m_header(header)
    {
        if (!header)
            return;
        int rc = pthread_mutex_lock(&header->mutex);
        if (rc == EOWNERDEAD) {
            pthread_mutex_consistent(&header->mutex);
            rc = 0;
        }
        m_locked = rc == 0;
    }
    ~Guard()
    {
        if (m_locked)
            pthread_mutex_unlock(&m_header->mutex);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    bool Locked() const { return m_locked; }

private:
    Header* m_header;
    bool m_locked = false;
};

bool ProcessStartTime(int pid, unsigned long long* ticks)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/stat", pid);
    std::ifstream in(name);
    if (!in)
        return false;
    std::string line;
    std::getline(in, line);
    // The command name in parentheses may hold spaces and parentheses: the
    // fields are counted from the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Fields from the state (3rd) on; the start time is the 22nd.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field))
            return false;
    }
    char* end = nullptr;
    *ticks = std::strtoull(field.c_str(), &end, 10);
    return end && *end == '\0';
}

std::string BusyTable::SegmentName()
{
    if (const char* name = std::getenv("OSTRELVA_QUASKO_BUSY_TABLE"); name && *name)
        return name[0] == '/' ? std::string(name) : "/" + std::string(name);
    return "/ostrelva-quasko-busy-v1-" + std::to_string(getuid());
}

BusyTable& BusyTable::Instance()
{
    static BusyTable table(SegmentName());
    return table;
}

namespace {

// The segment of this name, created for this user alone or, when it
// exists, checked before it is used: anyone else's segment, or one that
// others may read or write, is refused (why says so). -1 when refused.
int OpenSegment(const std::string& name, bool& created, std::string& why)
{
    created = false;
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        created = true;
        fchmod(fd, 0600);  // whatever the umask left
        return fd;
    }
    if (errno != EEXIST) {
        why = std::strerror(errno);
        return -1;
    }
    fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (st.st_uid != geteuid()) {
        why = "it belongs to user " + std::to_string(st.st_uid);
    } else if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = std::string("others may use it (mode ") + mode + ")";
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

} // namespace

BusyTable::BusyTable(const std::string& name)
{
    bool created = false;
    const int fd = OpenSegment(name, created, m_refusal);
    if (fd < 0) {
        std::fprintf(stderr, "quasko: the busy-device table %s is not used: %s\n", name.c_str(), m_refusal.c_str());
        return;
    }
    // One process at a time sets a new segment up.
    flock(fd, LOCK_EX);
    struct stat st {};
    bool fresh = false;
    if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) < kSegmentSize) {
        fresh = ftruncate(fd, static_cast<off_t>(kSegmentSize)) == 0;
        if (!fresh) {
            flock(fd, LOCK_UN);
            close(fd);
            return;
        }
    }
    void* map = mmap(nullptr, kSegmentSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
        auto* header = static_cast<Header*>(map);
        if (fresh || header->magic != kMagic) {
            std::memset(map, 0, kSegmentSize);
            pthread_mutexattr_t attr;
            pthread_mutexattr_init(&attr);
            pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
            pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
            pthread_mutex_init(&header->mutex, &attr);
            pthread_mutexattr_destroy(&attr);
            header->magic = kMagic;
        }
        m_header = header;
        m_base = static_cast<BYTE*>(map) + kHeaderSize;
    }
    flock(fd, LOCK_UN);
    close(fd);
}

BusyTable::~BusyTable()
{
    if (m_header)
        munmap(m_header, kSegmentSize);
}

BYTE* BusyTable::Entry(int index) const
{
    return m_base + static_cast<size_t>(index) * kEntrySize;
}

void BusyTable::Stamp(BYTE* entry) const
{
    const int pid = static_cast<int>(getpid());
    unsigned long long ticks = 0;
    ProcessStartTime(pid, &ticks);
    PutU32(entry + kOwnerPid, static_cast<std::uint32_t>(pid));
    PutU32(entry + kOwnerStartLow, static_cast<std::uint32_t>(ticks));
    PutU32(entry + kOwnerStartHigh, static_cast<std::uint32_t>(ticks >> 32));
}

int BusyTable::FindClaimed(const std::string& path)
{
    for (int i = 0; i < kEntries; ++i) {
        BYTE* entry = Entry(i);
        if (entry[kInUse] != 1 || !SamePath(entry, path))
            continue;
        if (OwnerAlive(entry))
            return i;
        entry[kInUse] = 0;  // its owner has ended
    }
    return -1;
}

BusyTable::State BusyTable::Check(const std::string& path)
{
    if (path.empty() || !IsMapped())
        return State::Failed;
    Guard guard(m_header);
    if (!guard.Locked())
        return State::Failed;
    return FindClaimed(path) >= 0 ? State::Busy : State::Free;
}

bool BusyTable::Claim(const std::string& path)
{
    if (path.empty() || path.size() >= kPathSize || !IsMapped())
        return false;
    Guard guard(m_header);
    if (!guard.Locked())
        return false;
    // Another living process may have taken the path since the caller's
    // check: then the claim fails.
    const int held = FindClaimed(path);
    if (held >= 0) {
        BYTE* entry = Entry(held);
        if (static_cast<pid_t>(GetU32(entry + kOwnerPid)) != getpid())
            return false;
        Stamp(entry);
        return true;
    }
    for (int i = 0; i < kEntries; ++i) {
        BYTE* entry = Entry(i);
        if (entry[kInUse] == 1 && OwnerAlive(entry))
            continue;
        std::memset(entry, 0, kEntrySize);
        std::memcpy(entry + kPath, path.c_str(), path.size());
        entry[kInUse] = 1;
        Stamp(entry);
        return true;
    }
    return false;
}

template <typename Action>
bool BusyTable::UnderLock(Action action)
{
    if (!IsMapped())
        return false;
    Guard guard(m_header);
    return guard.Locked() && action();
}

bool BusyTable::Release(const std::string& path)
{
    return !path.empty() && UnderLock([&] {
        for (int i = 0; i < kEntries; ++i) {
            BYTE* entry = Entry(i);
            if (SamePath(entry, path)) {
                Clear(entry);
                break;
            }
        }
        return true;
    });
}

bool BusyTable::ReleaseEnded()
{
    return UnderLock([&] {
        for (int i = 0; i < kEntries; ++i) {
            BYTE* entry = Entry(i);
            if (entry[kInUse] == 1 && !OwnerAlive(entry))
                Clear(entry);
        }
        return true;
    });
}

void BusyTable::Clear(BYTE* entry)
{
    // The owner fields stay: a free entry's owner is never asked.
    entry[kInUse] = 0;
    std::memset(entry + kPath, 0, kPathSize);
    std::memset(entry + kMac, 0, 7);
    std::memset(entry + kValue, 0, 2);
}

template <typename Action>
bool BusyTable::OnLiveEntry(const std::string& path, Action action)
{
    return !path.empty() && UnderLock([&] {
        const int index = FindClaimed(path);
        return index >= 0 && action(Entry(index));
    });
}

bool BusyTable::Get(const std::string& path, BYTE mac[6], WORD* value)
{
    return OnLiveEntry(path, [&](const BYTE* entry) {
        if (entry[kPublished] != 1)
            return false;
        if (mac)
            std::memcpy(mac, entry + kMac, 6);
        if (value)
            *value = static_cast<WORD>(entry[kValue] | entry[kValue + 1] << 8);
        return true;
    });
}

bool BusyTable::Set(const std::string& path, const BYTE* mac, WORD value)
{
    return OnLiveEntry(path, [&](BYTE* entry) {
        if (mac)
            std::memcpy(entry + kMac, mac, 6);
        entry[kValue] = static_cast<BYTE>(value);
        entry[kValue + 1] = static_cast<BYTE>(value >> 8);
        entry[kPublished] = 1;
        Stamp(entry);
        return true;
    });
}

} // namespace quasko
