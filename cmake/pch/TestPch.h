// Headers of nearly every test unit that shows windows or links the
// toolkit: the test framework, the toolkit and GTK, which the GUI tests
// read the screen back through. Parsed once per build (ost_precompile).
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
#include <wx/wx.h>
#include <gtk/gtk.h>
