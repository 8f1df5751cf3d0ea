// Headers that nearly every unit of the suite's wx libraries includes,
// parsed once per build instead of once per unit (cmake/Ostrelva.cmake,
// ost_precompile). Only outside headers that never change with our code.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <wx/wx.h>
