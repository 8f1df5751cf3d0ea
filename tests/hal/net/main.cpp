// The Ethernet tests run in network namespaces of their own, entered before
// any thread starts.
#include "NetLab.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    netlab::Enter();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
