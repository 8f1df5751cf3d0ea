// Includes a folder of its own layer.
#include "app/reports/Report.h"
