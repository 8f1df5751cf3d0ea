// A window: it may include the main frame (the windows are one unit) and
// the traffic model below it.
#include "app/shell/MainFrame.h"
#include "app/model/Clean.h"
