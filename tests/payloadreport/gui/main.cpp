// The GUI test program of the payload report library: the tests run inside
// the toolkit's event loop.
#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    return testsupport::RunGuiTests<wxApp>(argc, argv);
}
