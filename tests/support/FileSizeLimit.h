// A full disk for tests: while the object lives, no file of this process
// grows past the given size (a write that would fails with EFBIG instead
// of raising SIGXFSZ). Files already larger are left alone.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = m_old.rlim_max == RLIM_INFINITY || bytes < m_old.rlim_max ? bytes : m_old.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

} // namespace testsupport
