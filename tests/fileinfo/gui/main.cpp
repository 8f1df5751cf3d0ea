// The GUI test program of the information header: what it learns of the
// display when the program has one.
#include "support/WxTestSupport.h"

int main(int argc, char** argv)
{
    return testsupport::RunGuiTests<wxApp>(argc, argv);
}
