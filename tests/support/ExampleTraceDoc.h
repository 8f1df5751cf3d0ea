// A copy of the example trace opened in a document of its own, for the
// tests that read its pages (support/ExampleTrace.h says why a copy).
#pragma once

#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/ExampleTrace.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace testsupport {

// Opens the copy and hands its store to use; closes it afterwards.
inline void WithExampleTraceStore(const std::function<void(CTraceStore&)>& use)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    const std::filesystem::path example = CopyExampleTrace(folder.Root());
    ASSERT_FALSE(example.empty());
    platform::ScriptedMessageBoxes boxes;
    CTransfersDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(example.c_str()));
    use(doc.GetStore());
    doc.OnCloseDocument();
}

} // namespace testsupport
