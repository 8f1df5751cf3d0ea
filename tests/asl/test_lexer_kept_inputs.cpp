// The inputs that fuzzing the lexer kept: each lexed as the fuzz target
// lexes it, its tokens keeping the lexer's rules.
#include "asl/LexerChecks.h"

#include "support/KeptInputs.h"

#include <gtest/gtest.h>

namespace {

TEST(LexerKeptInputs, LexWithinTheRules)
{
    const int inputs = testsupport::ForEachKeptInput(
        "asl-lexer-regressions", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", asltest::InputFault(bytes.data(), bytes.size())) << path.filename().string();
        });
    ASSERT_GT(inputs, 0) << "no kept inputs under OSTRELVA_TEST_DATA/asl-lexer-regressions";
}

} // namespace
