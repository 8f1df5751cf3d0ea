// The endpoint pane of the Device Structure page and the Class
// Requests\Other Descriptors page, reached from File > New > Easy Device
// Emulation and used with real clicks and keys: the controls an
// isochronous OUT endpoint leaves, the endpoint-number range, a used
// address refused, the Data dialog; a class request's icon flipped by a
// click in its first column (pixels read back), its fields loaded by a
// click elsewhere, and the type bits typed into every independent
// descriptor.
#include "app/controls/CheckControls.h"
#include "app/controls/NumericEdit.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/AnalAdvDevModeTables.h"
#include "app/emulation/DevEmEndpointRules.h"
#include "app/emulation/DevEmGenDescRules.h"
#include "app/emulation/DevEmTree.h"
#include "app/emulation/ui/AnalAdvDevModeEndpointPane.h"
#include "app/emulation/ui/AnalAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvDevModeGenDesc.h"
#include "app/emulation/ui/AnalAdvDevModePage.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OperatingModes.h"
#include "platform/MessageBox.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/uiaction.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class EndpointAndClassRequestsPages : public testsupport::CScriptedShellTest
{
protected:
    // File > New > Easy Device Emulation; the Device Structure page once
    // it is on screen.
    CAnalAdvDevModePage* Open() { return OpenBy([this] { return ChooseMenu(m_frame, {"File", "New", "Easy Device Emulation"}); }); }
    // Alt+F3 in Easy mode, as Open.
    CAnalAdvDevModePage* OpenByKey()
    {
        return OpenBy([this] {
            m_frame->Raise();
            m_frame->SetFocus();
            PumpFor(150);
            wxUIActionSimulator sim;
            sim.Char(WXK_F3, wxMOD_ALT);
            return true;
        });
    }
    CAnalAdvDevModePage* OpenBy(const std::function<bool()>& open)
    {
        boxes->SetFallbackAnswer(IDOK);
        if (m_frame->GetOperatingMode() != modes::Easy && !ChooseMenu(m_frame, {"Configuration", "Easy Mode"}))
            return nullptr;
        if (!open())
            return nullptr;
        CAnalAdvDevModePage* page = nullptr;
        PumpUntil([&] {
            view = dynamic_cast<CAnalAdvDevModeFormView*>(m_frame->FindTemplateView(ostrelva::TemplateDeviceEmulation));
            page = view && view->GetSheet() ? dynamic_cast<CAnalAdvDevModePage*>(view->GetSheet()->GetPageOf(
                                                  devemform::PageDeviceStructure))
                                            : nullptr;
            return page && page->GetTreeCtrl()->IsShownOnScreen();
        });
        PumpFor(200);
        boxes->Clear();
        boxes->SetFallbackAnswer(0);
        return page;
    }
    static wxTreeItemId FindItem(wxTreeCtrl* tree, const wxString& text)
    {
        std::vector<wxTreeItemId> stack{tree->GetRootItem()};
        while (!stack.empty()) {
            const wxTreeItemId item = stack.back();
            stack.pop_back();
            if (item != tree->GetRootItem() && tree->GetItemText(item) == text)
                return item;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
                 child = tree->GetNextChild(item, cookie))
                stack.push_back(child);
        }
        return {};
    }
    // A real click on an item's text; true once it is selected.
    static bool ClickTreeItem(wxTreeCtrl* tree, const wxString& text) { return ClickTreeItem(tree, FindItem(tree, text)); }
    static bool ClickTreeItem(wxTreeCtrl* tree, const wxTreeItemId& item)
    {
        if (!item.IsOk())
            return false;
        tree->EnsureVisible(item);
        PumpFor(100);
        wxRect rect;
        if (!tree->GetBoundingRect(item, rect, true))
            return false;
        testsupport::ClickAtScreen(tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
        return PumpUntil([&] { return tree->GetSelection() == item; });
    }
    // An entry of a drop-down list chosen with arrow keys, as a user
    // tabbing onto it does.
    static void ChooseWithKeys(wxChoice* choice, const wxString& text)
    {
        const int target = choice->FindString(text);
        ASSERT_NE(target, wxNOT_FOUND) << text;
        wxUIActionSimulator sim;
        for (int step = 0; step < 8 && choice->GetSelection() != target; ++step) {
            const int from = choice->GetSelection();
            choice->SetFocus();
            PumpFor(100);
            sim.Char(target > from ? WXK_DOWN : WXK_UP);
            PumpUntil([&] { return choice->GetSelection() != from; });
            PumpFor(100);
        }
    }
    // A text typed over an edit's whole text after a real click in it.
    static void TypeOver(wxTextCtrl* edit, const char* text)
    {
        ClickControl(edit);
        edit->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text);
        PumpFor(150);
    }
    // Pixels of a screen rectangle near a colour.
    static int PixelsNear(const wxRect& screenRect, const wxColour& colour)
    {
        const wxImage shot = testsupport::CaptureScreen(screenRect);
        int n = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                n += std::abs(shot.GetRed(x, y) - colour.Red()) < 40 &&
                     std::abs(shot.GetGreen(x, y) - colour.Green()) < 40 &&
                     std::abs(shot.GetBlue(x, y) - colour.Blue()) < 40;
        return n;
    }
    CAnalAdvDevModeFormView* view = nullptr;
};

TEST_F(EndpointAndClassRequestsPages, EndpointPaneFollowsTypeAndDirectionAndGuardsTheAddress)
{
    CAnalAdvDevModePage* page = Open();
    ASSERT_NE(page, nullptr);
    wxTreeCtrl* tree = page->GetTreeCtrl();
    ASSERT_TRUE(ClickTreeItem(tree, "Endpoint (Bulk-In)"));
    auto* pane = dynamic_cast<CAnalAdvDevModeEndpointPane*>(page->GetPane(devemtree::kEndpoint));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    CUSBDesEP* endpoint = pane->GetEndpoint();
    ASSERT_NE(endpoint, nullptr);
    EXPECT_EQ(pane->GetNumberEdit()->GetValue(), "1");
    EXPECT_EQ(pane->GetTypeChoice()->GetStringSelection(), "Bulk");
    EXPECT_EQ(pane->GetDirectionChoice()->GetStringSelection(), "In");
    // A full-speed device offers no "NYet" and no "Err".
    EXPECT_EQ(pane->GetHandshakeChoice()->FindString("NYet"), wxNOT_FOUND);
    EXPECT_EQ(pane->GetHandshakeChoice()->FindString("Err"), wxNOT_FOUND);
    EXPECT_FALSE(pane->GetLoopBack()->IsEnabled());
    // A checked error that the OUT direction will take away.
    endpoint->SetErrorTypes(32);
    ClickTreeItem(tree, "Alternative Setting 0");
    ASSERT_TRUE(ClickTreeItem(tree, "Endpoint (Bulk-In)"));
    CCheckListBoxEx* errors = pane->GetErrorList();
    ASSERT_EQ(errors->GetCount(), 11u);
    EXPECT_TRUE(errors->IsChecked(4)) << "CRC";

    // Isochronous, then Out: no handshake and a ratio of 1; the errors
    // list is greyed and emptied.
    ChooseWithKeys(pane->GetTypeChoice(), "Isochronous");
    ASSERT_TRUE(PumpUntil([&] { return endpoint->GetTransferType() == 1; }));
    EXPECT_EQ(pane->GetRatioEdit()->GetValue(), "1");
    EXPECT_EQ(endpoint->GetAckTerminationRatio(), 1u);
    EXPECT_FALSE(pane->GetRatioEdit()->IsEnabled());
    EXPECT_FALSE(pane->GetHandshakeChoice()->IsEnabled());
    ChooseWithKeys(pane->GetDirectionChoice(), "Out");
    ASSERT_TRUE(PumpUntil([&] { return !endpoint->IsIn(); }));
    EXPECT_TRUE(FindItem(tree, "Endpoint (Iso-Out)").IsOk());
    for (unsigned line = 0; line < errors->GetCount(); ++line) {
        EXPECT_FALSE(errors->IsLineEnabled(line)) << line;
        EXPECT_FALSE(errors->IsChecked(line)) << line;
    }
    EXPECT_EQ(endpoint->TestErrorTypes(0xFFFF), 0u);
    EXPECT_FALSE(pane->GetReplyTimeEdit()->IsEnabled());
    EXPECT_TRUE(pane->GetLoopBack()->IsEnabled());
    EXPECT_TRUE(view->GetDocument()->IsModified());

    // 9 and Tab: the range message, and 7.
    TypeOver(pane->GetNumberEdit(), "9");
    wxUIActionSimulator sim;
    sim.Char(WXK_TAB);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; })) << "no range message";
    EXPECT_EQ(boxes->Last().text, devemendpoint::kNumberRange);
    EXPECT_EQ(boxes->Last().caption, "Warning");
    ASSERT_TRUE(PumpUntil([&] { return pane->GetNumberEdit()->GetValue() == "7"; }));
    EXPECT_EQ(endpoint->GetNumber(), 7);

    // A second endpoint (number 1, OUT like the first after its direction
    // change) cannot take the first one's address 7.
    ASSERT_TRUE(ClickTreeItem(tree, "Alternative Setting 0"));
    ClickControl(page->GetButton(CAnalAdvDevModePage::ID_ADD));
    const CUSBDesAlt* alternate =
        view->GetEmulationDoc()->GetFirstDevice()->GetDeviceDescriptor()->GetConfiguration(0)->GetInterface(0)->GetAlternate(0);
    ASSERT_TRUE(PumpUntil([&] { return alternate->GetEndpointCount() == 2; }));
    const CUSBDesEP* second = alternate->GetEndpoint(1);
    tree->SelectItem(page->ItemOf(page->GetModel().Find(second)));
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetEndpoint() == second; }));
    if (second->IsIn())
        ChooseWithKeys(pane->GetDirectionChoice(), "Out");
    ASSERT_FALSE(second->IsIn());
    const int number = second->GetNumber();
    ASSERT_NE(number, 7);
    TypeOver(pane->GetNumberEdit(), "7");
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 2; })) << "no warning";
    EXPECT_EQ(boxes->Last().text, "Endpoint Address 7 is already defined in this configuration.");
    EXPECT_EQ(second->GetNumber(), number);
    EXPECT_EQ(pane->GetNumberEdit()->GetValue(), wxString::Format("%d", number));

    // The Data button opens the Data dialog, which only closes.
    ChooseWithKeys(pane->GetDirectionChoice(), "In");
    bool shown = false;
    ASSERT_TRUE(testsupport::WithModalDialog<CEndpointDataDlg>(
        [&](CEndpointDataDlg& dialog) {
            shown = dialog.GetTitle() == "Data";
            ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { ClickControl(pane->FindWindow(CAnalAdvDevModeEndpointPane::ID_DATA_BUTTON)); }));
    EXPECT_TRUE(shown);
}

// Seven IN endpoints take every number; 9 typed into the first one's
// number and Tab: the range message, then the clamped 7 is another's, and
// the endpoint keeps its own number, which the edit shows again.
TEST_F(EndpointAndClassRequestsPages, ANumberOutOfRangeNeverReachesTheEndpoint)
{
    CAnalAdvDevModePage* page = OpenByKey();
    ASSERT_NE(page, nullptr);
    wxTreeCtrl* tree = page->GetTreeCtrl();
    const CUSBDesAlt* alternate =
        view->GetEmulationDoc()->GetFirstDevice()->GetDeviceDescriptor()->GetConfiguration(0)->GetInterface(0)->GetAlternate(0);
    ASSERT_TRUE(ClickTreeItem(tree, "Alternative Setting 0"));
    for (int count = 2; count <= 7; ++count) {
        ClickControl(page->GetButton(CAnalAdvDevModePage::ID_ADD));
        ASSERT_TRUE(PumpUntil([&] { return alternate->GetEndpointCount() == count; })) << count;
    }
    std::vector<int> numbers;
    for (int i = 0; i < alternate->GetEndpointCount(); ++i) {
        ASSERT_TRUE(alternate->GetEndpoint(i)->IsIn()) << i;
        numbers.push_back(alternate->GetEndpoint(i)->GetNumber());
    }
    ASSERT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(boxes->Count(), 0u);

    CUSBDesEP* first = alternate->GetEndpoint(0);
    ASSERT_TRUE(ClickTreeItem(tree, page->ItemOf(page->GetModel().Find(first))));
    auto* pane = dynamic_cast<CAnalAdvDevModeEndpointPane*>(page->GetPane(devemtree::kEndpoint));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen() && pane->GetEndpoint() == first; }));
    TypeOver(pane->GetNumberEdit(), "9");
    EXPECT_EQ(pane->GetNumberEdit()->GetValue(), "9");
    EXPECT_EQ(first->GetNumber(), 1) << "the typed number reached the endpoint";
    wxUIActionSimulator sim;
    sim.Char(WXK_TAB);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 2; })) << boxes->Count() << " messages";
    EXPECT_EQ(boxes->Requests()[0].text, devemendpoint::kNumberRange);
    EXPECT_EQ(boxes->Requests()[1].text, "Endpoint Address 7 is already defined in this configuration.");
    EXPECT_EQ(first->GetNumber(), 1);
    EXPECT_EQ(pane->GetNumberEdit()->GetValue(), "1");
    for (int i = 0; i < alternate->GetEndpointCount(); ++i)
        EXPECT_EQ(alternate->GetEndpoint(i)->GetNumber(), i + 1) << i;
}

TEST_F(EndpointAndClassRequestsPages, ClassRequestsRowsFlipByTheirIconAndLoadByTheirFields)
{
    ASSERT_NE(Open(), nullptr);
    CAnalAdvDevModeDoc* doc = view->GetEmulationDoc();
    CAnalAdvDevModeClassReqData& request = *doc->GetRequests()[2];
    request.m_strName = "GetReport";
    request.m_nRecipient = CAnalAdvDevModeClassReqData::RecipientInterface;
    request.m_nDirection = CAnalAdvDevModeClassReqData::DeviceToHost;
    request.m_bDefined = 0;
    view->GetDocument()->Modify(false);

    // The second tab, by a real click.
    CAnalAdvDevModeSheet* sheet = view->GetSheet();
    const auto& kinds = sheet->GetPageKinds();
    const size_t tab = static_cast<size_t>(std::find(kinds.begin(), kinds.end(), devemform::PageClassRequests) - kinds.begin());
    ASSERT_LT(tab, kinds.size());
    EXPECT_EQ(sheet->GetPageText(tab), "Class Requests\\Other Descriptors");
    auto* page = dynamic_cast<CAnalAdvDevModeGenDesc*>(sheet->GetPageOf(devemform::PageClassRequests));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::ClickBookTab(sheet, tab));
    CDevModeGenDescList* list = page->GetList(CDevModeGenDescList::kRequests);
    ASSERT_TRUE(PumpUntil([&] { return list->IsShownOnScreen() && list->GetItemCount() == 8; }));
    PumpFor(200);
    EXPECT_FALSE(view->GetDocument()->IsModified()) << "opening the page changed the document";
    EXPECT_EQ(list->GetItemText(2, 1), "GetReport");
    EXPECT_EQ(list->GetItemText(2, 2), "D->H");
    EXPECT_EQ(list->GetItemText(2, 3), "I");

    wxRect row;
    ASSERT_TRUE(list->GetItemRect(2, row));
    const wxRect iconCell(list->ClientToScreen(wxPoint(row.x, row.y)), wxSize(18, row.height));
    const wxColour green(0, 170, 0);
    EXPECT_LT(PixelsNear(iconCell, green), 5) << "an undefined entry drawn as defined";

    // A click in another column loads the row's fields, and flips nothing.
    testsupport::ClickAtScreen(list->ClientToScreen(wxPoint(row.x + 18 + 35, row.y + row.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return page->GetRequestName()->GetValue() == "GetReport"; }));
    EXPECT_EQ(page->GetRecipient()->GetStringSelection(), "Interface");
    EXPECT_EQ(page->GetDirection()->GetStringSelection(), "Device-To-Host");
    EXPECT_EQ(page->GetRequestCode()->GetValue(), "00000");
    EXPECT_EQ(request.m_bDefined, 0u);
    EXPECT_FALSE(view->GetDocument()->IsModified());

    // A click on its icon defines it: the icon turns green.
    testsupport::ClickAtScreen(list->ClientToScreen(wxPoint(row.x + 8, row.y + row.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return request.m_bDefined == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return PixelsNear(iconCell, green) > 20; })) << "the icon did not turn";
    EXPECT_TRUE(view->GetDocument()->IsModified());

    // "1" typed into the type bits gives the four independent descriptors
    // the types 00000100 to 00000111.
    TypeOver(page->GetTypeBits(), "1");
    CDevModeGenDescList* independents = page->GetList(CDevModeGenDescList::kIndependents);
    ASSERT_TRUE(PumpUntil([&] { return independents->GetItemText(3, 1) == "00000111"; }));
    for (long i = 0; i < 4; ++i) {
        EXPECT_EQ(independents->GetItemText(i, 1), devemgendesc::BinaryText(static_cast<unsigned>(4 + i), 8).str());
        EXPECT_EQ(doc->GetIndependents()[static_cast<size_t>(i)]->m_nType, 4 + i);
    }
}

// The Class Requests tab: every column of the three lists is wide enough
// for its heading and each text it shows, measured in the list's own font
// (the list draws a cell's text in the column's width less 8 pixels, and
// the first column's icon after 2), also for the widest codes and a name
// typed longer than its column.
TEST_F(EndpointAndClassRequestsPages, EveryColumnHoldsItsHeadingAndItsTexts)
{
    ASSERT_NE(Open(), nullptr);
    CAnalAdvDevModeDoc* doc = view->GetEmulationDoc();
    CAnalAdvDevModeClassReqData& request = *doc->GetRequests()[1];
    request.m_strName = "GetReport";
    request.m_nRequest = 0xFF;
    request.m_nDirection = CAnalAdvDevModeClassReqData::DeviceToHost;
    request.m_nRecipient = CAnalAdvDevModeClassReqData::RecipientEndpoint;
    doc->GetIndependents()[3]->m_nType = 0xFF;
    CAnalAdvDevModeSheet* sheet = view->GetSheet();
    auto* page = dynamic_cast<CAnalAdvDevModeGenDesc*>(sheet->GetPageOf(devemform::PageClassRequests));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::ClickBookTab(sheet, static_cast<size_t>(sheet->FindPage(page))));
    CDevModeGenDescList* requests = page->GetList(CDevModeGenDescList::kRequests);
    ASSERT_TRUE(PumpUntil([&] { return requests->IsShownOnScreen() && requests->GetItemCount() == 8; }));
    ASSERT_EQ(requests->GetItemText(1, 4), "11111111");

    auto expectUncut = [](CDevModeGenDescList* list, const char* which) {
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            wxListItem heading;
            heading.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(column, heading);
            const int width = list->GetColumnWidth(column);
            EXPECT_GE(width, list->GetTextExtent(heading.GetText()).x + 8) << which << " heading " << heading.GetText();
            for (long row = 0; row < list->GetItemCount(); ++row) {
                const wxString text = list->GetItemText(row, column);
                EXPECT_GE(width, list->GetTextExtent(text).x + 8) << which << " row " << row << " " << text;
            }
        }
        EXPECT_GE(list->GetColumnWidth(0), 2 + 16 + 8) << which << ": the icon";
    };
    expectUncut(requests, "class requests");
    expectUncut(page->GetList(CDevModeGenDescList::kIndependents), "independent descriptors");
    expectUncut(page->GetList(CDevModeGenDescList::kStrings), "strings");
    EXPECT_EQ(requests->GetItemText(1, 2), "D->H");
    EXPECT_EQ(requests->GetItemText(1, 3), "E");

    // A name typed longer than its column widens it as it is typed.
    testsupport::ClickAtScreen([&] {
        wxRect row;
        requests->GetItemRect(1, row);
        return requests->ClientToScreen(wxPoint(row.x + requests->GetColumnWidth(0) + 10, row.y + row.height / 2));
    }());
    ASSERT_TRUE(PumpUntil([&] { return page->GetRequestName()->GetValue() == "GetReport"; }));
    const std::string longName = "Get Extended Report Descriptor";
    ASSERT_TRUE(testsupport::TypeIntoField(page->GetRequestName(), longName));
    ASSERT_TRUE(PumpUntil([&] { return requests->GetItemText(1, 1) == longName; }));
    EXPECT_EQ(request.m_strName.str(), longName);
    expectUncut(requests, "class requests after typing");
}

} // namespace
