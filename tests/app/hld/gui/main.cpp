// The GUI test program of the older assignment windows: the tests run
// inside the toolkit's event loop.
#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    return testsupport::RunGuiTests<wxApp>(argc, argv);
}
