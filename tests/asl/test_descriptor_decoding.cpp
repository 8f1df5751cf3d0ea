// Descriptor decoding through the engine, and what the engine's decodings
// and compiles share through their context.
#include "asl/AslContext.h"
#include "asl/CompileScripts.h"
#include "asl/UDDPacket.h"
#include "platform/ReplaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kDescriptorDecodingHead = "[ProductName = QELT]\nProtocolName = \"T\"\nEnd\n";

// Keeps the given order: the first byte covers bits 0 to 7, the second starts at bit 8.
CAdvAnlzData DescriptorDecodingBytes(std::initializer_list<BYTE> bytes)
{
    CByteArray array;
    for (BYTE b : bytes)
        array.Add(b);
    return CAdvAnlzData(array);
}

// Lines: 4 [USB Descriptors], 5 ValidRanges, 6 Cls, 7 Descriptor(0x24) {,
// 8 class field, 9 GetData in a branch, 10 the field that reads it.
const std::string kDescriptors = kDescriptorDecodingHead + "[USB Descriptors]\n"
                                         "ValidRanges len = (1, 2); EndValidRanges\n"
                                         "Cls = GetInterfaceClass;\n"
                                         "Descriptor(0x24) {\n"
                                         "len = AddField(0, 8, \"Length %d\", valueof(cls), \"l\", \"l\");\n"
                                         "if lengthof(InputData) > 8 then { m = GetData(8, 8); }\n"
                                         "v = AddField(8, 8, \"V %d\", valueof(m), \"v\", \"v\");\n"
                                         "}\nEnd\n";

TEST(AslDescriptorDecoding, OnlyTheDefinedTypeDecodes)
{
    testsupport::TempFolder folder;
    asltest::CompiledScript script(folder, kDescriptors);
    ASSERT_EQ(script.Errors(), asltest::ErrorList{});
    CUDDInterpreterEngine& engine = script.Engine();
    EXPECT_EQ(engine.IsDescriptorTypeDefined(0x24), 1);
    EXPECT_EQ(engine.IsDescriptorTypeDefined(0x21), 0);
    // A type without a Descriptor block answers 0xFFFF, so callers must tell that value from a
    // real transfer type.
    EXPECT_EQ(engine.GetDescriptorTransferType(0x21), 0xFFFF);
    CUDDPacket other;
    EXPECT_EQ(engine.InterpretDescriptor(DescriptorDecodingBytes({9, 0x21}), other, 0x21, 0xFF, 0xFF, 0xFF), 0);
    EXPECT_EQ(other.GetNumberOfFileds(), 0);
    // Without a decoding section there is nothing to decode packets with.
    CUDDPacket packet;
    // Decoding nothing counts as success here, while the undefined descriptor type above gave 0.
    EXPECT_EQ(engine.InterpretPacket(DescriptorDecodingBytes({1}), packet), 1);
    EXPECT_EQ(packet.GetNumberOfFileds(), 0);
}

// The field len prints the interface class argument, not its own bits: class 3 gives "Length 3"
// although byte 0 is 9. The field v prints m, which the branch reads from bit 8 on, so 0x24 gives
// "V 36". The script stores Cls and reads cls, so the lookup must ignore case.
TEST(AslDescriptorDecoding, InterfaceValuesAreReadAndMemoryValuesDoNotCarryOver)
{
    testsupport::TempFolder folder;
    asltest::CompiledScript script(folder, kDescriptors);
    CUDDInterpreterEngine& engine = script.Engine();
    struct Case
    {
        const char* name;
        CAdvAnlzData data;
        BYTE interfaceClass;
        const char* lengthName;
        const char* valueName;
        asltest::ErrorList errors;
    };
    // The type argument picks the block, not the data: the second row holds 0x25 in byte 1 and is
    // still decoded as 0x24. The loop does not empty the error list between rows, so the row that
    // records an error stands last.
    const Case cases[] = {
        {"class 3", DescriptorDecodingBytes({9, 0x24}), 3, "Length 3", "V 36", {}},
        {"the trace's 0xFF", DescriptorDecodingBytes({9, 0x25}), 0xFF, "Length 255", "V 37", {}},
        // One byte: the branch does not run, and m of the decoding before
        // is gone.
        {"short", DescriptorDecodingBytes({9}), 1, "Length 1", "V 0", {{15454, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUDDPacket packet;
        // The short row succeeds too: the unknown m is recorded and read as 0, and v is added
        // although bits 8 to 15 lie beyond its single byte.
        EXPECT_EQ(engine.InterpretDescriptor(c.data, packet, 0x24, c.interfaceClass, 0xFF, 0xFF), 1);
        // Stops the test here on a wrong count, because the next lines index fields 0 and 1.
        ASSERT_EQ(packet.GetNumberOfFileds(), 2);
        EXPECT_EQ(std::string(packet.GetField(0)->GetName().c_str()), c.lengthName);
        EXPECT_EQ(std::string(packet.GetField(1)->GetName().c_str()), c.valueName);
        // len = 9 lies outside its valid range: no protocol error here.
        EXPECT_EQ(packet.GetNumberOfProtocolError(), 0);
        EXPECT_EQ(asltest::ErrorsOf(*engine.GetErrorHandler()), c.errors);
    }
}

TEST(AslDescriptorDecoding, AFailingStatementGivesZeroAndKeepsEarlierFields)
{
    testsupport::TempFolder folder;
    asltest::CompiledScript script(folder, kDescriptorDecodingHead + "[USB Descriptors]\nDescriptor(2) {\n"
                                                   "p = AddField(0, 8, \"P\", \"p\", \"p\");\n"
                                                   "SubFieldOf(p) { q = AddField(4, 8, \"Q\", \"q\", \"q\"); }\n"
                                                   "}\nEnd\n");
    ASSERT_EQ(script.Errors(), asltest::ErrorList{});
    CUDDPacket packet;
    EXPECT_EQ(script.Engine().InterpretDescriptor(DescriptorDecodingBytes({1, 2}), packet, 2, 0, 0, 0), 0);
    EXPECT_EQ(packet.GetNumberOfFileds(), 1);
    EXPECT_EQ(asltest::ErrorsOf(*script.Engine().GetErrorHandler()), (asltest::ErrorList{{15759, 7}}));
    // After Reset the engine has no table to decode with.
    script.Engine().Reset();
    CUDDPacket after;
    EXPECT_EQ(script.Engine().InterpretDescriptor(DescriptorDecodingBytes({1, 2}), after, 2, 0, 0, 0), 0);
}

// Engines of one context share its errors and memory values; engines of
// another context (the script generator's) never see them.
TEST(AslEngineContext, EnginesShareTheirContextOnly)
{
    testsupport::TempFolder folder;
    const std::string path = folder.Write("div.asl", kDescriptorDecodingHead + "[Decoding]\n{\n"
                                                              "d = AddField(0, 8, \"D %d\", 1 / 0, \"d\", \"d\");\n"
                                                              "}\nEnd\n");
    CAslContext generator;
    CUDDInterpreterEngine program;
    // The engine works on the generator's context through a pointer, so the context is declared
    // first and is destroyed after the engine.
    CUDDInterpreterEngine own(ZEMProductUSB, &generator);
    // The shared list may still hold errors of earlier tests, and the count of 0 below needs it
    // empty.
    program.Reset();
    EXPECT_EQ(program.LoadAndCompileScript(path.c_str(), "", 0), 1);
    EXPECT_EQ(own.LoadAndCompileScript(path.c_str(), "", 0), 1);
    CUDDPacket packet;
    // A recorded evaluation error does not make the decoding fail: the result stays 1.
    EXPECT_EQ(own.InterpretPacket(DescriptorDecodingBytes({1}), packet), 1);
    EXPECT_EQ(asltest::ErrorsOf(generator.Errors()), (asltest::ErrorList{{15715, 6}}));
    EXPECT_EQ(program.GetNumberOfErrors(), 0);
    EXPECT_EQ(&CAslContext::Program().Errors(), &CErrorHandler::Shared());
    EXPECT_EQ(program.GetErrorHandler(), &CErrorHandler::Shared());
    // A second program engine sees and empties the same list.
    CUDDInterpreterEngine second;
    program.GetErrorHandler()->AddError(15715, 1);
    EXPECT_EQ(second.GetNumberOfErrors(), 1);
    second.Reset();
    EXPECT_EQ(program.GetNumberOfErrors(), 0);
    // Still the one division error: resetting engines of the program's context leaves the
    // generator's list alone.
    EXPECT_EQ(own.GetNumberOfErrors(), 1);
    program.Reset();
}

TEST(AslEngineContext, TheLogReplacesTheOldOneOrLeavesItWhole)
{
    testsupport::TempFolder folder;
    const std::string script = folder.Write("s.asl", kDescriptorDecodingHead);
    const std::string log = folder.Write("s.txt", "an older log\r\n");
    CUDDInterpreterEngine engine;
    engine.Reset();
    EXPECT_EQ(engine.LoadAndCompileScript(script.c_str(), log.c_str(), 1), 1);
    EXPECT_EQ(asltest::ReadFile(log), "Undeclared sectionType.(15755)in Line 4\r\n");
    EXPECT_FALSE(std::filesystem::exists(log + ".part"));

    // A rename that fails: the compile's result and errors stand, the old
    // log stays as it was.
    folder.Write("s.txt", "kept\r\n");
    // The hook answers EIO for the rename and 0, no fault, for the other steps. Setting it returns
    // the hook in force before, which must be put back or later log writes would fail as well.
    const platform::ReplaceFault before =
        platform::SetReplaceFault([](platform::ReplaceStep step, const std::string&) {
            return step == platform::ReplaceStep::Rename ? EIO : 0;
        });
    // A compile adds to the error list, so without this Reset the count below would include the
    // first compile's error.
    engine.Reset();
    EXPECT_EQ(engine.LoadAndCompileScript(script.c_str(), log.c_str(), 1), 1);
    platform::SetReplaceFault(before);
    EXPECT_EQ(engine.GetNumberOfErrors(), 1);
    EXPECT_EQ(asltest::ReadFile(log), "kept\r\n");
    EXPECT_FALSE(std::filesystem::exists(log + ".part"));
    engine.Reset();
}

} // namespace
