// The tests of the choice of Ethernet boards run in network namespaces of
// their own, entered before any thread starts.
#include "hal/net/NetLab.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    netlab::Enter();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
