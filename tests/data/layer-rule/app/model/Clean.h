// Includes nothing of the shell.
#pragma once
#include "app/model/Missing.h"
