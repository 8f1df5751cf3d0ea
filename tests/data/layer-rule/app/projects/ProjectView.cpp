// A window of the projects: it may ask the main frame.
#include "app/shell/MainFrame.h"
