// The remote server's tests; run with --simulated-server the program is the
// server side of the device manager's remote tests (ServerProcess.h).
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], servertest::kServeOption) == 0)
        return servertest::Serve();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
