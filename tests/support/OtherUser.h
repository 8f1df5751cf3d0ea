// A file no user may read, or a folder no user may write to, as the user
// meets it. A test run as root reads and writes whatever the permission bits
// say: while a CAccessAsOtherUser lives, the file-access checks of the
// calling thread (and of threads it starts) are those of the unprivileged
// user "nobody" (setfsuid), so that such a file refuses to open and such a
// folder refuses a new file, with the system's own reason. Run as another
// user, the bits do that alone and the object changes nothing.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace testsupport {

class CAccessAsOtherUser
{
public:
    static constexpr unsigned kNobody = 65534;

    CAccessAsOtherUser() : m_bSwitched(::geteuid() == 0)
    {
        if (!m_bSwitched)
            return;
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
    }
    ~CAccessAsOtherUser() { Restore(); }
    CAccessAsOtherUser(const CAccessAsOtherUser&) = delete;
    CAccessAsOtherUser& operator=(const CAccessAsOtherUser&) = delete;

    // Back to the process's own access (once).
    void Restore()
    {
        if (!m_bSwitched)
            return;
        m_bSwitched = false;
        ::setfsuid(0);
        ::setfsgid(0);
    }

private:
    bool m_bSwitched;
};

} // namespace testsupport
