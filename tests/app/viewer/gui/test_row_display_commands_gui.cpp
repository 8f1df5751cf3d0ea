// The display commands of the trace window's popups as a user meets them: a
// cell's Format command from the cell popup changes what the rows show in
// every open trace, and a header mode from the background popup takes the
// captions off the rows.
#include "app/model/DisplaySettings.h"
#include "app/render/CellEditor.h"
#include "app/render/TraceRowRenderer.h"
#include "app/shell/OstrelvaApp.h"
#include "app/viewer/RowContextMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfers.h"
#include "app/viewer/ViewerWiring.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace rowmenus;

class RowDisplayCommandsGui : public testsupport::CTraceShellTest
{
protected:
    // The first shown Dev. Addr cell of the pane's rows.
    static CCellEditor* AddressCell(CTraceViewerPane& pane)
    {
        for (const auto& row : pane.GetRows())
            for (int i = 0; row && i < row->GetCellCount(); ++i) {
                CCellEditor* cell = row->GetCell(i);
                if (cell->IsVisible() && cell->GetCell().GetIdWord() == (CDisplayCell::PacketFieldFlag | 4))
                    return cell;
            }
        return nullptr;
    }

    static std::string Text(const CString& text) { return static_cast<const char*>(text); }

    // Opens the trace: its pane, row window and the row window's controller.
    void OpenRows()
    {
        CTransfersView* view = Open();
        ASSERT_NE(view, nullptr);
        m_pane = view->GetPane();
        m_rows = m_pane->GetRowWindow();
        m_controller = viewerwiring::RowControllerOf(*m_rows);
        ASSERT_NE(m_controller, nullptr);
        ASSERT_FALSE(m_pane->GetRows().empty());
    }

    CTraceViewerPane* m_pane = nullptr;
    CViewerTransfers* m_rows = nullptr;
    viewerwiring::CRowWindowController* m_controller = nullptr;
};

TEST_F(RowDisplayCommandsGui, AFormatCommandOnACellChangesTheRowsOfEveryOpenTrace)
{
    CTransfersView* view = Open();
    ASSERT_NE(view, nullptr);
    CTransfersView* other = Open(CopyExample("second.smp"));
    ASSERT_NE(other, nullptr);
    CTraceViewerPane* pane = view->GetPane();
    CViewerTransfers* rows = pane->GetRowWindow();
    auto* controller = viewerwiring::RowControllerOf(*rows);
    ASSERT_NE(controller, nullptr);

    CCellEditor* cell = AddressCell(*pane);
    ASSERT_NE(cell, nullptr) << "a row shows the device address";
    EXPECT_EQ(Text(cell->GetHeaderText()), "Dev. Addr(Hex)");
    const CRect rect = cell->GetCellRect();
    const wxPoint point(rect.left + 4, rect.bottom - 4);

    // The cell popup shows the cell's radix and offers the others.
    CMenuModel menu;
    ASSERT_EQ(controller->PrepareContextMenu(point, menu), kTraceCellMenu);
    EXPECT_TRUE(menu.IsChecked(kFormatHex));
    EXPECT_TRUE(menu.IsEnabled(kFormatDecimal));
    EXPECT_TRUE(menu.IsEnabled(kColor));
    EXPECT_EQ(menu.Find(kFormatBit), nullptr) << "the address is no time cell";

    // Hex to Decimal, chosen in the popup.
    controller->m_chooseCommand = [](const CMenuModel& shown) {
        EXPECT_TRUE(shown.IsEnabled(kFormatDecimal));
        return int(kFormatDecimal);
    };
    controller->ShowContextMenu(point);
    testsupport::PumpFor(200);
    cell = AddressCell(*pane);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(Text(cell->GetHeaderText()), "Dev. Addr(Dec)");
    EXPECT_EQ(pane->GetDisplaySettings()->FindCell(4)->m_nDataFormat, CDisplayCell::Decimal);
    EXPECT_EQ(COstrelvaApp::Get()->GetSettings().GetDisplaySettings().FindCell(4)->m_nDataFormat,
              CDisplayCell::Decimal)
        << "new viewers take the choice";
    CCellEditor* otherCell = AddressCell(*other->GetPane());
    ASSERT_NE(otherCell, nullptr);
    EXPECT_EQ(Text(otherCell->GetHeaderText()), "Dev. Addr(Dec)") << "the other open trace shows it too";

    // The popup now marks Decimal; back to Hex.
    ASSERT_EQ(controller->PrepareContextMenu(point, menu), kTraceCellMenu);
    EXPECT_TRUE(menu.IsChecked(kFormatDecimal));
    controller->m_chooseCommand = [](const CMenuModel&) { return int(kFormatHex); };
    controller->ShowContextMenu(point);
    testsupport::PumpFor(100);
    EXPECT_EQ(Text(AddressCell(*pane)->GetHeaderText()), "Dev. Addr(Hex)");
}

TEST_F(RowDisplayCommandsGui, HideAllHeadersFromTheBackgroundPopupTakesTheCaptionsOffTheRows)
{
    OpenRows();
    ASSERT_FALSE(HasFatalFailure());
    const CRect first = m_pane->GetRows().front()->GetRect();
    const int heightBefore = first.Height();
    ASSERT_TRUE(m_pane->GetRows().front()->GetShowHeaders());

    // Right of the rows' cells, in the right half: the background popup.
    const wxPoint point(m_rows->GetClientSize().x - 20, first.top + 5);
    CMenuModel menu;
    ASSERT_EQ(m_controller->PrepareContextMenu(point, menu), kTraceBackgroundMenu);
    EXPECT_TRUE(menu.IsChecked(kShowAllHeaders));
    m_controller->m_chooseCommand = [](const CMenuModel&) { return int(kHideAllHeaders); };
    m_controller->ShowContextMenu(point);
    testsupport::PumpFor(200);

    EXPECT_EQ(m_pane->GetDisplaySettings()->m_nHeaderMode, 1);
    ASSERT_FALSE(m_pane->GetRows().empty());
    EXPECT_FALSE(m_pane->GetRows().front()->GetShowHeaders());
    EXPECT_LT(m_pane->GetRows().front()->GetRect().Height(), heightBefore);
    ASSERT_EQ(m_controller->PrepareContextMenu(point, menu), kTraceBackgroundMenu);
    EXPECT_TRUE(menu.IsChecked(kHideAllHeaders));

    m_controller->m_chooseCommand = [](const CMenuModel&) { return int(kShowAllHeaders); };
    m_controller->ShowContextMenu(point);
    testsupport::PumpFor(200);
    EXPECT_TRUE(m_pane->GetRows().front()->GetShowHeaders());
    EXPECT_EQ(m_pane->GetRows().front()->GetRect().Height(), heightBefore);
}

TEST_F(RowDisplayCommandsGui, TheFilteringSubmenuListsTheTracesDevicesAndItsItemsHideThem)
{
    OpenRows();
    ASSERT_FALSE(HasFatalFailure());
    auto addresses = [&] {
        std::string shown;
        for (const auto& row : m_pane->GetRows())
            for (int i = 0; row && i < row->GetCellCount(); ++i)
                if (row->GetCell(i)->GetCell().GetIdWord() == (CDisplayCell::PacketFieldFlag | 4))
                    shown += Text(row->GetCell(i)->GetValueText()) + " ";
        return shown;
    };
    ASSERT_NE(addresses().find("03"), std::string::npos);

    const wxPoint point(m_rows->GetClientSize().x - 20, m_pane->GetRows().front()->GetRect().top + 5);
    CMenuModel menu;
    ASSERT_EQ(m_controller->PrepareContextMenu(point, menu), kTraceBackgroundMenu);
    const SMenuItem* device = menu.FindPopup("Device (003) Transactions");
    ASSERT_NE(device, nullptr) << "the devices of a trace opened from a file are listed";
    ASSERT_NE(menu.Find(EndpointFilterId(3, 16)), nullptr) << "device 3 has several endpoints";
    EXPECT_NE(menu.FindPopup("Device (000) Transactions"), nullptr);

    // All Endpoints of device 3.
    m_controller->m_chooseCommand = [](const CMenuModel&) { return EndpointFilterId(3, 16); };
    m_controller->ShowContextMenu(point);
    testsupport::PumpFor(200);
    EXPECT_NE(m_pane->GetFilterSettings().IsDeviceFiltered(3, nullptr), 0u);
    EXPECT_NE(COstrelvaApp::Get()->GetSettings().GetViewFilter().IsDeviceFiltered(3, nullptr), 0u);
    EXPECT_EQ(addresses().find("03"), std::string::npos) << addresses();
    ASSERT_EQ(m_controller->PrepareContextMenu(point, menu), kTraceBackgroundMenu);
    EXPECT_TRUE(menu.IsChecked(EndpointFilterId(3, 16)));

    m_controller->ShowContextMenu(point);
    testsupport::PumpFor(200);
    EXPECT_NE(addresses().find("03"), std::string::npos) << "shown again";
}

} // namespace
