// The GUI test program of the test tool brenlow: its windows under a
// display, reached from their buttons with real clicks and keys.
#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    return testsupport::RunGuiTests<wxApp>(argc, argv);
}
