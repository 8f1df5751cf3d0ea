// The inputs that fuzzing the lexer and compiler kept: each lexed and
// compiled as the fuzz target does, keeping the lexer's and the compiler's
// rules; and the sample scripts, which the fuzzing mutates, compiled the
// same way.
#include "asl/CompileChecks.h"
#include "asl/LexerChecks.h"

#include "support/KeptInputs.h"

#include <gtest/gtest.h>

namespace {

TEST(LexerKeptInputs, LexWithinTheRules)
{
    const int inputs = testsupport::ForEachKeptInput(
        "asl-lexer-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", asltest::InputFault(bytes.data(), bytes.size())) << path.filename().string();
            EXPECT_EQ("", asltest::CompileFault(bytes.data(), bytes.size())) << path.filename().string();
        });
    ASSERT_GT(inputs, 0) << "no kept inputs under OSTRELVA_TEST_DATA/asl-lexer-regressions";
}

TEST(LexerKeptInputs, SampleScriptsCompileWithinTheRules)
{
    const char* root = std::getenv("OSTRELVA_TEST_DATA");
    ASSERT_NE(root, nullptr);
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root) / "asl" / "compile")) {
        if (entry.path().extension() != ".asl")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        EXPECT_EQ("", asltest::CompileFault(bytes, text.size())) << entry.path().filename().string();
        ++scripts;
    }
    EXPECT_GT(scripts, 0);
}

} // namespace
