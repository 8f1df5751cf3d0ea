#pragma once
// Includes a header beside it, by its bare name.
#include "Local.h"
