// The documents' base lives with the project documents, the lowest layer
// whose documents use it.
#pragma once

#include "app/projects/DocumentCore.h"
