// A fresh capture's trace marked to ask before it closes: closing asks its
// own question once (not the framework's), Cancel keeps it open, and a
// trace not marked closes as the framework has it.
#include "app/tracedoc/TransfersDoc.h"
#include "platform/MessageBox.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

namespace {

TEST(TraceCloseQuestion, AMarkedTraceAsksItsOwnQuestionOnce)
{
    platform::ScriptedMessageBoxes boxes;
    testsupport::CTraceHost host;
    host.quiet = true;
    CTransfersDoc doc(&host);
    doc.SetPathName("/captures/board.smp");
    doc.SetAskSaveOnClose();
    doc.Modify(true);

    boxes.Answer(IDCANCEL);
    EXPECT_FALSE(doc.OnSaveModified()) << "Cancel keeps the trace open";
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Do you want to save samples to board.smp?");

    boxes.Answer(IDNO);
    EXPECT_TRUE(doc.OnSaveModified());
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_FALSE(doc.IsModified());
    // The close that goes on does not ask again.
    EXPECT_TRUE(doc.OnSaveModified());
    EXPECT_EQ(boxes.Count(), 2u);
}

} // namespace
