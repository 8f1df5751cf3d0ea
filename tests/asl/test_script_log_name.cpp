// The compile log's name: the script's last three characters replaced by
// "txt", a name too short to hold them kept whole.
#include "asl/ScriptLogName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScriptLogName, TheLastThreeCharactersBecomeTxt)
{
    struct SLogNameCase
    {
        std::string script;
        std::string log;
    };
    const SLogNameCase cases[] = {
        {"/home/u/printer.asl", "/home/u/printer.txt"},
        {"Probe.ASL", "Probe.txt"},
        {"Kept.asl.bak", "Kept.asl.txt"},
        {"abc", "txt"},
        {"ab", "abtxt"},
        {"a", "atxt"},
        {"", "txt"},
    };
    for (const SLogNameCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(asl::ScriptLogName(c.script), c.log);
    }
}

} // namespace
