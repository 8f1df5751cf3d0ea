// The engine's compile: its result beside the error list, the compile log,
// and the parts that Reset lets go.
#include "asl/CompileScripts.h"
#include "asl/PacketInterpreter.h"
#include "asl/UDDDescriptorTable.h"
#include "asl/UDDTransferRequirement.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kEngineCompileHead = "[ProductName = QELT]\nProtocolName = \"T\"\nEnd\n";

TEST(AslEngineCompile, TheResultCountsWholePartsNotTheErrorList)
{
    testsupport::TempFolder folder;
    struct Case
    {
        const char* name;
        std::string text;
        int result;
        // Only the number of errors is compared; the codes are left to other tests.
        size_t errors;
    };
    // An unknown or absent section leaves the result at 1, while a section in the wrong order, a
    // bad header value or a bad statement turns it to 0. Each of these records one error, so the
    // list's size alone cannot tell the two groups apart.
    const Case cases[] = {
        // The missing section is recorded, but no part failed.
        {"protocol part alone", kEngineCompileHead, 1, 1},
        {"unknown first section", kEngineCompileHead + "[Decode] { } End", 1, 1},
        // A stray word before the options is recorded without failing.
        {"text before the options", kEngineCompileHead + "[Decoding]\njunk DefineOptions F = (\"a\", 1); EndOptions { } End", 1, 1},
        {"descriptors before decoding", kEngineCompileHead + "[USB Descriptors]\nDescriptor(1) { }\nEnd\n[Decoding] { } End", 0, 1},
        {"failed header", "[ProductName = QELT]\nProtocolName = 5\nEnd\n[Decoding] { } End", 0, 1},
        {"failed statement", kEngineCompileHead + "[Decoding] { 5; } End", 0, 1},
        {"both sections", kEngineCompileHead + "[Decoding] { } End [USB Descriptors] Descriptor(1) { } End", 1, 0},
    };
    for (const Case& c : cases) {
        asltest::CompiledScript script(folder, c.text);
        EXPECT_EQ(script.Result(), c.result) << c.name;
        EXPECT_EQ(script.Errors().size(), c.errors) << c.name;
    }
}

TEST(AslEngineCompile, TheLogHoldsTheListUnlessTheScriptDidNotOpen)
{
    testsupport::TempFolder folder;
    CUDDInterpreterEngine engine;
    engine.Reset();
    const std::string script = folder.Write("alone.asl", kEngineCompileHead);
    const std::string log = folder.Path("alone.txt");
    EXPECT_EQ(engine.LoadAndCompileScript(script.c_str(), log.c_str(), 1), 1);
    EXPECT_EQ(asltest::ReadFile(log), "Undeclared sectionType.(15755)in Line 4\r\n");

    // Without the flag nothing is written; a script that does not open
    // writes no log either.
    std::filesystem::remove(log);
    engine.Reset();
    EXPECT_EQ(engine.LoadAndCompileScript(script.c_str(), log.c_str(), 0), 1);
    // The first compile's log was removed above, so a file found here would come from the compile
    // without the flag.
    EXPECT_FALSE(std::filesystem::exists(log));
    engine.Reset();
    EXPECT_EQ(engine.LoadAndCompileScript(folder.Path("missing.asl").c_str(), log.c_str(), 1), 0);
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_EQ(asltest::ErrorsOf(*engine.GetErrorHandler()), (asltest::ErrorList{{15452, 1}}));
    engine.Reset();
}

// Scripts are outside input: nesting far beyond what a stack follows is
// refused at its line, and the compile goes on.
TEST(AslEngineCompile, NestingBeyondTheLimitIsRefusedAtItsLine)
{
    testsupport::TempFolder folder;
    const int deep = 50000;
    std::string parentheses, nots, blocks, closes;
    for (int i = 0; i < deep; ++i) {
        parentheses += '(';
        nots += "not ";
        blocks += "if EOD then { ";
        closes += "} ";
    }
    struct Case
    {
        const char* name;
        std::string statement;
        asltest::ErrorList errors;
    };
    const Case cases[] = {
        {"parentheses", "a = GetData(" + parentheses + "1" + std::string(deep, ')') + ", 8);", {{15708, 6}}},
        {"not", "if " + nots + "EOD then { }", {{15708, 6}}},
        {"blocks", blocks + "\n" + closes, {{15707, 6}}},
    };
    for (const Case& c : cases) {
        asltest::CompiledScript script(folder, kEngineCompileHead + "[Decoding]\n{\n" + c.statement +
                                                   "\nb = AddField(0, 8, \"B\", \"b\", \"b\");\n}\nEnd\n");
        // Exactly one error is expected, so neither the leftover closing marks nor the valid field
        // after them may cause further ones.
        EXPECT_EQ(script.Errors(), c.errors) << c.name;
        EXPECT_EQ(script.Result(), 0) << c.name;
    }
    // Nesting up to the limit compiles.
    std::string allowed;
    // Opens one block fewer than the limit, because the section's own braces are a level too. Were
    // the limit 4, three blocks inside the section would make four open braces. The closing string
    // below must use the same count.
    for (int i = 1; i < CParser::MaxBlockNesting; ++i)
        allowed += "if (((EOD))) then { ";
    allowed += std::string(CParser::MaxBlockNesting - 1, '}');
    asltest::CompiledScript script(folder, kEngineCompileHead + "[Decoding]\n{\n" + allowed + "\n}\nEnd\n");
    EXPECT_EQ(script.Errors(), asltest::ErrorList{});
}

TEST(AslEngineCompile, ResetLetsTheCompiledPartsGoAndACompileMakesThemAgain)
{
    testsupport::TempFolder folder;
    CUDDInterpreterEngine engine;
    engine.Reset();
    EXPECT_EQ(engine.GetUDDUSBExtractionParameters(), nullptr);
    EXPECT_EQ(engine.GetPacketInterpreter(), nullptr);
    EXPECT_EQ(engine.IsDescriptorTypeDefined(1), 0);

    const std::string path =
        folder.Write("one.asl", kEngineCompileHead + "[Decoding] { a = AddField(0, 8, \"A\", \"a\", \"a\"); } End "
                                        "[USB Descriptors] Descriptor(1) { } End");
    EXPECT_EQ(engine.LoadAndCompileScript(path.c_str(), "", 0), 1);
    // Must stop the test on null, since the next line reads through the pointer.
    ASSERT_NE(engine.GetUDDUSBExtractionParameters(), nullptr);
    EXPECT_EQ(engine.GetUDDUSBExtractionParameters()->GetProtocolName(), CString("T"));
    // Counts the statements of the decoding block; the empty Descriptor block does not add to it.
    EXPECT_EQ(engine.GetPacketInterpreter()->GetBlock()->GetNumberOfStatements(), 1);
    EXPECT_EQ(engine.IsDescriptorTypeDefined(1), 1);

    // A second compile without Reset replaces the compiled script; the
    // error list goes on.
    const std::string other = folder.Write("two.asl", "[ProductName = QELT]\nProtocolName = \"Two\"\nEnd\n"
                                                      "[Decoding] { b = GetData(0, 8); c = GetData(8, 8); } End");
    EXPECT_EQ(engine.LoadAndCompileScript(other.c_str(), "", 0), 1);
    EXPECT_EQ(engine.GetUDDUSBExtractionParameters()->GetProtocolName(), CString("Two"));
    EXPECT_EQ(engine.GetPacketInterpreter()->GetBlock()->GetNumberOfStatements(), 2);
    // The second script has no descriptor section, so type 1 must be gone: a compile replaces the
    // old table and does not merge into it.
    EXPECT_EQ(engine.IsDescriptorTypeDefined(1), 0);

    // Adds an error by hand, so that the count of 0 after Reset shows a list that was really
    // emptied.
    engine.GetErrorHandler()->AddError(15715, 3);
    engine.Reset();
    EXPECT_EQ(engine.GetNumberOfErrors(), 0);
    EXPECT_EQ(engine.GetUDDUSBExtractionParameters(), nullptr);
    EXPECT_EQ(engine.GetDescriptorTable(), nullptr);
}

} // namespace
