// The busy-device table that every process loading the USB device library
// shares: 32 entries of 2072 bytes in a POSIX shared-memory segment, guarded
// by a robust process-shared mutex inside the segment (a process that dies
// holding it does not block the others).
//
// Entry layout (little-endian):
//   0     1     in use (0 free, 1 claimed)
//   1     1024  device path, NUL-terminated, compared without regard to case
//   1025  6     caller data (the board's MAC address)
//   1031  1     1 once the holder has published its data
//   1032  2     caller value (the board's USB product id)
//   1036  4     owner process id
//   1040  8     owner process start time (clock ticks after boot), low word first
//   1048  1024  reserved, zero
//
// An entry whose owner is no longer alive (no process with that id, or one
// that started at another time) counts as free and is cleared when next met.
//
// The segment is "/ostrelva-quasko-busy-v1-<uid>" (one per user), or the
// name in $OSTRELVA_QUASKO_BUSY_TABLE, read when the table is first used.
// It is created for the user alone (mode 0600, never over one that exists);
// an existing segment of another user, or one that others may read or
// write, is refused: the table is then not mapped and no board is attached.
#pragma once

#include "platform/Types.h"

#include <string>

namespace quasko {

class BusyTable
{
public:
    static constexpr int kEntries = 32;
    static constexpr int kEntrySize = 2072;
    static constexpr int kPathSize = 1024;

    // The process's table, mapped at first use.
    static BusyTable& Instance();

    // The table in the segment of this name (the process's is Instance()).
    explicit BusyTable(const std::string& segmentName);
    ~BusyTable();

    bool IsMapped() const { return m_base != nullptr; }
    // Why an existing segment was refused (empty when it was not).
    const std::string& Refusal() const { return m_refusal; }

    enum class State { Free, Busy, Failed };
    // Whether a living process holds the path; stale entries are cleared.
    State Check(const std::string& path);
    // Claims the path for the calling process (the first free entry or the
    // one already holding the path), stamping it as the owner at once.
    bool Claim(const std::string& path);
    // Clears the first entry holding the path; true also when none holds it.
    bool Release(const std::string& path);
    // Clears every entry whose holder has ended; those of living processes
    // stay.
    bool ReleaseEnded();
    // The data published for a path held by a living process (false while
    // the holder has published none).
    bool Get(const std::string& path, BYTE mac[6], WORD* value);
    // Publishes data on the claimed entry of the path and stamps the caller
    // as its owner; mac may be null.
    bool Set(const std::string& path, const BYTE* mac, WORD value);

    // The segment's name for this process.
    static std::string SegmentName();

private:
    BusyTable(const BusyTable&) = delete;
    BusyTable& operator=(const BusyTable&) = delete;

    struct Header;
    class Guard;
    BYTE* Entry(int index) const;
    int FindClaimed(const std::string& path);  // after clearing stale owners
    // Runs action() under the table's lock; false when the table is not
    // mapped or the lock cannot be had.
    template <typename Action>
    bool UnderLock(Action action);
    // Runs action(entry) on the entry of a living holder of the path, under
    // the lock; false when there is none.
    template <typename Action>
    bool OnLiveEntry(const std::string& path, Action action);
    void Stamp(BYTE* entry) const;
    static void Clear(BYTE* entry);

    BYTE* m_base = nullptr;
    Header* m_header = nullptr;
    std::string m_refusal;
};

// The start time of a process (clock ticks after boot), false when there is
// no such process.
bool ProcessStartTime(int pid, unsigned long long* ticks);

} // namespace quasko
