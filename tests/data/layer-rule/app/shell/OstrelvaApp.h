#pragma once
#include "app/shell/Helper.h"
