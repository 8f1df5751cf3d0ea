// A program class that includes the main frame.
#include "app/shell/MainFrame.h"
