// The sample-file page reader over the inputs kept from fuzzing it: each
// loads, or raises a clear error of the file layer, and never crashes.
#include "platform/Exceptions.h"
#include "support/KeptInputs.h"
#include "support/PageReader.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

namespace {

TEST(PageReaderRegressions, EveryKeptInputLoadsOrGivesAClearError)
{
    // The program around the document, as the fuzz target has it.
    testsupport::CTraceHost host;
    int loaded = 0;
    const int inputs = testsupport::ForEachKeptInput("page-reader-regressions", [&](const auto& path, const auto& bytes) {
        try {
            testsupport::ReadPagePart(bytes.data(), bytes.size(), &host);
            ++loaded;
        } catch (const CArchiveException& e) {
            EXPECT_NE(e.m_cause, CArchiveException::none) << path;
        } catch (const CUserException&) {
            // a page whose records are said to be on the board
        }
    });
    EXPECT_GT(inputs, 0);
    EXPECT_GT(loaded, 0);  // the valid traces among them load
}

} // namespace
