// A watch over the test that runs now. A test that runs far longer than any
// test should (a modal loop nobody closes, a wait that never ends) is named
// on stderr with the stacks of all the program's threads, and the program
// stops. Without it CTest's timeout kills the program silently, and the
// buffered output does not even say which test stood still.
//
// The limit is OST_TEST_HANG_SECONDS (default 180); 0 turns the watch off.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class CHangWatch : public testing::EmptyTestEventListener
{
public:
    using Clock = std::chrono::steady_clock;

    explicit CHangWatch(std::chrono::seconds limit)
        : m_limit(limit)
        , m_thread([this] { Watch(); })
    {
    }
    ~CHangWatch() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // The limit from the environment; zero when the watch is off.
    static std::chrono::seconds LimitFromEnvironment()
    {
        const char* text = std::getenv("OST_TEST_HANG_SECONDS");
        if (!text || !*text)
            return std::chrono::seconds(180);
        return std::chrono::seconds(std::strtol(text, nullptr, 10));
    }

    // Adds a watch to the program's listeners unless the limit is zero.
    static void Install()
    {
        const std::chrono::seconds limit = LimitFromEnvironment();
        if (limit.count() > 0)
            testing::UnitTest::GetInstance()->listeners().Append(new CHangWatch(limit));
    }

    void OnTestStart(const testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_test = std::string(info.test_suite_name()) + "." + info.name();
        m_started = Clock::now();
        m_running = true;
    }
    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (m_stop || !m_running)
                continue;
            const auto ran = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - m_started);
            if (ran < m_limit)
                continue;
            std::fflush(stdout);
            std::fprintf(stderr, "\n[  HANG    ] %s has run for %lld s; the stacks of the threads follow\n",
                         m_test.c_str(), static_cast<long long>(ran.count()));
            std::fflush(stderr);
            DumpStacks();
            std::fprintf(stderr, "[  HANG    ] %s: stopping the program\n", m_test.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }

    // Every thread's stack through the debugger, when there is one; the
    // debugger is allowed to attach to its parent for this.
    static void DumpStacks()
    {
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        const std::string pid = std::to_string(getpid());
        const char* const argv[] = {"gdb",  "-nx",     "-batch", "-p", pid.c_str(),
                                    "-ex", "thread apply all bt 40", nullptr};
        const pid_t child = fork();
        if (child < 0)
            return;
        if (child == 0) {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            execvp("gdb", const_cast<char* const*>(argv));
            static const char kMissing[] = "[  HANG    ] no debugger: no stacks\n";
            (void)!write(STDERR_FILENO, kMissing, sizeof kMissing - 1);
            _exit(127);
        }
        // A debugger that stands still itself is given a minute.
        for (int waited = 0; waited < 600; ++waited) {
            if (waitpid(child, nullptr, WNOHANG) == child)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }

    const std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_test;
    Clock::time_point m_started;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace testsupport
