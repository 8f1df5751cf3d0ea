// The name of a script's compile log: the script's name with its last three
// characters (the "asl" of its extension) replaced by "txt"; a name shorter
// than three characters gets "txt" added, nothing cut.
#pragma once

#include <string>
#include <string_view>

namespace asl {

std::string ScriptLogName(std::string_view scriptName);

} // namespace asl
