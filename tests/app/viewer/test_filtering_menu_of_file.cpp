// The Filtering submenu of a trace opened from a file: the trace's devices
// and endpoints, from the inventory that opening fills from the pages.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TraceInventory.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/RowContextMenus.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/MessageBox.h"
#include "support/ExampleTrace.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace rowmenus;

class FilteringMenuOfFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("OSTRELVA_RESOURCES"), nullptr);
        ASSERT_TRUE(m_folder.IsOk());
        const std::filesystem::path example = testsupport::CopyExampleTrace(m_folder.Root());
        ASSERT_FALSE(example.empty());
        ASSERT_TRUE(m_doc.OnOpenDocument(example.c_str()));
    }
    void TearDown() override { m_doc.OnCloseDocument(); }

    testsupport::TempFolder m_folder;
    platform::ScriptedMessageBoxes m_boxes;
    CTransfersDoc m_doc;
};

TEST_F(FilteringMenuOfFile, TheExampleTracesDevicesAndEndpointsAreListed)
{
    const CTraceInventory& inventory = m_doc.GetInventory();
    // The example: a device enumerated at address 0 and given address 3,
    // and a device behind a hub at address 7.
    for (int address : {0, 3, 7})
        EXPECT_TRUE(inventory.IsAddressPresent(address)) << address;
    EXPECT_FALSE(inventory.IsAddressPresent(1));
    EXPECT_TRUE(inventory.IsEndpointPresent(0, 0));
    EXPECT_TRUE(inventory.IsPortPresent(1));
    EXPECT_TRUE(inventory.IsPidPresent(4)) << "SOFs";
    // Opening built the pages to look at them and let them go again (the
    // first stays built for the first screen).
    for (int p = 1; p < m_doc.GetStore().GetPageCount(); ++p)
        EXPECT_FALSE(CTracePage::IsInMemoryState(m_doc.GetStore().GetPage(p)->m_nState)) << p;

    CSplitsFilterData filter;
    filter.SetEndpointFiltered(3, 1, TRUE);
    const SFilteringState state = viewerwiring::FilteringStateOf(inventory, filter, true);
    CMenuModel menu = LoadMenu(kTraceBackgroundMenu);
    PrepareFilteringMenu(*menu.FindPopup("&Filtering"), state);
    SMenuItem* device = menu.FindPopup("Device (003) Transactions");
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->partialMark);
    ASSERT_NE(menu.Find(EndpointFilterId(3, 1)), nullptr);
    EXPECT_TRUE(menu.IsChecked(EndpointFilterId(3, 1)));
    EXPECT_NE(menu.FindPopup("Device (000) Transactions"), nullptr);
    EXPECT_NE(menu.FindPopup("Device (007) Transactions"), nullptr);
    EXPECT_TRUE(menu.IsEnabled(kPort1));
    EXPECT_FALSE(menu.IsEnabled(kPort2));
    EXPECT_TRUE(menu.IsEnabled(kAllSofs));
}

} // namespace
