// The shared busy-device table is kept in a segment that only its user can
// reach: one made afresh is the user's alone, and one that exists is used
// only when it is the user's and closed to others.
#include "drivers/usb/BusyTable.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

struct SegmentRow
{
    const char* name;
    bool exists;     // made before the table opens it
    mode_t mode;     // its mode then
    bool otherUser;  // owned by another user (needs root to make)
    bool used;
    const char* refusal;
};

TEST(BusyTableSegment, OnlyTheUsersOwnPrivateSegmentIsUsed)
{
    const SegmentRow rows[] = {
        {"made afresh", false, 0, false, true, ""},
        {"the user's, private", true, 0600, false, true, ""},
        {"others may write", true, 0666, false, false, "others may use it (mode 0666)"},
        {"the group may read", true, 0640, false, false, "others may use it (mode 0640)"},
        {"another user's", true, 0600, true, false, "it belongs to user 65534"},
    };
    for (const SegmentRow& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string name = "/ostrelva-test-segment-" + std::to_string(getpid());
        shm_unlink(name.c_str());
        if (r.exists) {
            const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(fchmod(fd, r.mode), 0);
            if (r.otherUser && fchown(fd, 65534, 65534) != 0) {
                close(fd);
                shm_unlink(name.c_str());
                GTEST_SKIP() << "only root can give a segment to another user";
            }
            close(fd);
        }
        {
            quasko::BusyTable table(name);
            EXPECT_EQ(table.IsMapped(), r.used);
            EXPECT_EQ(table.Refusal(), r.refusal);
            EXPECT_EQ(table.Claim("1-4") , r.used);
            EXPECT_EQ(table.Check("1-4"), r.used ? quasko::BusyTable::State::Busy : quasko::BusyTable::State::Failed);
        }
        struct stat st {};
        const int fd = shm_open(name.c_str(), O_RDONLY, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fstat(fd, &st), 0);
        close(fd);
        if (r.used) {
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(st.st_uid, geteuid());
        } else {
            // A refused segment is left as it was: nothing written into it.
            EXPECT_EQ(st.st_size, 0);
            EXPECT_EQ(st.st_mode & 07777, r.mode);
        }
        shm_unlink(name.c_str());
    }
}

} // namespace
