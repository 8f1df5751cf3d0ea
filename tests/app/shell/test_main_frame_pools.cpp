// The main frame sets up the item pools from the cache-memory setting and
// releases them when its window is destroyed.
#include "app/model/ItemPools.h"
#include "app/model/USBPacket.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;

// The cache size is set after InitShell but before CreateMainFrame, which sizes the pools, so the
// expected block count is computed from the same 3.
TEST(MainFramePools, CreatedWithTheFrameAndReleasedWithItsWindow)
{
    testsupport::CTempHome home;
    COstrelvaWxApp* app = COstrelvaWxApp::Get();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(app->InitShell());
    COstrelvaApp::Get()->GetSettings().m_nCacheSizeAtStart = 3;

    // This reference is taken before the frame exists and read again after it is gone: the pool
    // object outlives the frame, and only its area comes and goes.
    CFixedBlockPool& packets = CUSBPacket::GetPool();
    CMainFrame* frame = app->CreateMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(packets.HasArea());
    EXPECT_EQ(packets.GetBlockCount(), ComputePoolBlockCount(30, 3, sizeof(CUSBPacket)));

    // Close does not delete a top-level window at once; wxWidgets does that later from the event
    // loop. The weak reference turns null on deletion, whereas the raw pointer would dangle.
    wxWeakRef<CMainFrame> ref(frame);
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !ref; })) << "the main frame was not destroyed";
    EXPECT_FALSE(packets.HasArea());

    app->ExitShell();
}

} // namespace
