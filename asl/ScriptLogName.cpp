#include "asl/ScriptLogName.h"

namespace asl {

std::string ScriptLogName(std::string_view scriptName)
{
    if (scriptName.size() >= 3)
        scriptName.remove_suffix(3);
    std::string log(scriptName);
    log += "txt";
    return log;
}

} // namespace asl
