// A window: it reaches the main frame through the interface declared in
// its own folder, and includes the traffic model below it.
#include "app/viewer/ViewerHost.h"
#include "app/model/Clean.h"
