#pragma once
#include "app/model/Clean.h"
