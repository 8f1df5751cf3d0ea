// Reaches the application object through a header of the shell.
#include "app/shell/Helper.h"
