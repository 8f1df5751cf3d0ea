// Every test program finds the source tree's test data and resources by
// itself: CTest sets OSTRELVA_TEST_DATA and OSTRELVA_RESOURCES, and a test
// program started by hand (build/bin/tracedoc_tests) takes the folders of
// the tree it was built from. Values set in the environment win.
#include <cstdlib>

namespace {

struct STestDataDefaults
{
    STestDataDefaults()
    {
        setenv("OSTRELVA_TEST_DATA", OSTRELVA_TEST_DATA_DEFAULT, 0);
        setenv("OSTRELVA_RESOURCES", OSTRELVA_RESOURCES_DEFAULT, 0);
    }
} defaults;

} // namespace
