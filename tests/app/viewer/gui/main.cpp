// The GUI test program of the trace viewer windows: the tests run inside the
// toolkit's event loop of the program's own application class, which starts
// nothing until a test starts the shell.
#include "app/shell/GuiApp.h"
#include "support/ProcessSeams.h"
#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    return testsupport::RunGuiTests<COstrelvaWxApp>(argc, argv, testsupport::ResetProcessSeams);
}
