// Decoders run on four threads at once through the same specs, each thread
// taking the messages in its own order: every result must equal what the
// same decoder gives the same message alone on the calling thread. The
// ThreadSanitizer build (OSTRELVA_SANITIZE_THREAD) runs the tests that use
// it to find races on what the specs share.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

template <class Message>
void ExpectSameOnFourThreads(const std::vector<Message>& messages,
                             const std::vector<std::function<std::string(const Message&)>>& decoders)
{
    struct Result
    {
        size_t message;
        size_t decoder;
        std::string shown;
    };
    constexpr int kThreads = 4;
    std::vector<std::vector<Result>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (size_t j = 0; j < messages.size(); ++j) {
                const size_t i = (j * (2 * t + 1) + t * 13) % messages.size();
                for (size_t d = 0; d < decoders.size(); ++d)
                    results[t].push_back({i, d, decoders[d](messages[i])});
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(messages.size() * decoders.size(), results[t].size());
        for (const Result& r : results[t])
            EXPECT_EQ(r.shown, decoders[r.decoder](messages[r.message]))
                << "thread " << t << ", message " << r.message << ", decoder " << r.decoder;
    }
}

} // namespace testsupport
