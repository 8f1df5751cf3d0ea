#pragma once
#include "app/shell/OstrelvaApp.h"
