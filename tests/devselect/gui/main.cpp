// The GUI test program of the device selection: its dialogs opened through
// the library, under a display, acted on with real clicks and keys.
#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    return testsupport::RunGuiTests<wxApp>(argc, argv);
}
