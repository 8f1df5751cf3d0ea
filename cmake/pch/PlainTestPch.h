// Headers of the test units that do not link the toolkit: the test framework
// and the standard library (ost_precompile).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <gtest/gtest.h>
