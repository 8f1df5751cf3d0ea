// The protocol assignment sheet as a user works it, opened from a test
// owner: built-in decoders added from the pre-defined page (and refused),
// the user-defined page's script list and its Remove without a row, a
// script assigned from it, and the assignments handed back after OK.
#include "app/hld/ULIAssignmentDlg.h"
#include "asl/UDDInterpreterEngine.h"

#include "AssignmentOwner.h"
#include "app/hld/ScriptFiles.h"
#include "support/DialogTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/checklst.h>
#include <wx/listbox.h>

using namespace hldguitest;
using testsupport::WithModalDialog;

namespace {

// Device 5: control, IN 1, OUT 2; the script "Pair" (OUT 1, IN 2) is
// registered.
class ProtocolSheetDialog : public ::testing::Test
{
protected:
    // The trace has IN 1 and OUT 2 while the script wants OUT 1 and IN 2, so the two agree in
    // endpoint numbers but not in directions. The script is registered without identifiers, and
    // its endpoint arrays are filled by hand, with 2 for OUT and 1 for IN.
    void SetUp() override
    {
        m_owner = new COwner;
        testsupport::FillInventory(m_owner->inventory, {{5, 0, true}, {5, 0, false}, {5, 1, true}, {5, 2, false}});
        CByteArray numbers, directions;
        numbers.Add(1);
        directions.Add(2);
        numbers.Add(2);
        directions.Add(1);
        // The path returned by Write is a temporary that lives until the end of this statement, so
        // its c_str() stays valid during the call.
        m_owner->scripts.Add("Pair", m_folder.Write("pair.asl", testsupport::TwoEndpointScript("Pair")).c_str(), 1,
                             numbers, directions);
        // Only the assignments come back after OK; this sheet is given no endpoint configuration.
        // The result is stored in either case.
        m_owner->OnOpen([](COwner& owner) {
            CULIAssignmentDlg dialog(&owner);
            dialog.SetAssignments(owner.assignments);
            dialog.SetTraceInventory(&owner.inventory);
            dialog.SetScriptList(&owner.scripts);
            owner.lastResult = dialog.ShowModal();
            if (owner.lastResult == wxID_OK)
                owner.assignments.CopyFrom(dialog.GetAssignments());
        });
    }
    void TearDown() override { testsupport::DestroyAndWait(m_owner); }

    // Clicks the owner's button and runs the steps while the sheet is open; they have to close it
    // themselves.
    bool Run(const std::function<void(CULIAssignmentDlg&)>& steps)
    {
        return WithModalDialog<CULIAssignmentDlg>(steps, [this] { ClickCentre(m_owner->OpenButton()); });
    }
    // A click on the tab of page `page`.
    static void ClickTab(CULIAssignmentDlg& d, int page)
    {
        // The second tab's position is reckoned from the width of the first title: if that is 100
        // pixels wide, the click lands at 40 + 100 + 40 = 180. A page other than 0 is taken to be
        // the second one. The wait makes sure the page is in front before its controls are
        // clicked.
        wxNotebook* sheet = d.GetSheet();
        // The tabs sit at the top of the sheet, the first at the left.
        const int x = page == 0 ? 40 : 40 + sheet->GetTextExtent(CULIPreDefinePage::kTitle).x + 40;
        Click(sheet, wxPoint(x, 12));
        PumpUntil([&] { return sheet->GetSelection() == page; });
    }
    static wxListCtrl* Assigned(CULIAssignmentDlg& d)
    {
        return dynamic_cast<wxListCtrl*>(d.FindWindow(CULIAssignmentDlg::IDC_ASSIGNMENT_LIST));
    }

    // Destroyed after TearDown has removed the window, so the script file is there for as long as
    // the sheet may read it.
    testsupport::TempFolder m_folder;
    COwner* m_owner = nullptr;
};

} // namespace

// Tries one decoder twice, first with a selection it refuses and then with one it accepts, without
// closing the sheet in between. The lists belong to the page, while the Add button and the list of
// assignments belong to the dialog around it.
TEST_F(ProtocolSheetDialog, BuiltInDecodersAreAddedFromThePreDefinedPage)
{
    CAnswers answers;
    std::vector<std::string> addresses, endpoints, rows;
    std::string firstProtocol;
    ASSERT_TRUE(Run([&](CULIAssignmentDlg& d) {
        CULIPreDefinePage* page = d.GetSheet()->GetPreDefinePage();
        auto* addressList = dynamic_cast<wxListBox*>(page->FindWindow(CULIPreDefinePage::IDC_ADDRESS_LIST));
        auto* endpointList = dynamic_cast<wxListBox*>(page->FindWindow(CULIPreDefinePage::IDC_ENDPOINT_LIST));
        auto* protocols = dynamic_cast<wxCheckListBox*>(page->FindWindow(CULIPreDefinePage::IDC_PROTOCOL_LIST));
        for (unsigned i = 0; i < addressList->GetCount(); ++i)
            addresses.emplace_back(addressList->GetString(i).utf8_str());
        for (unsigned i = 0; i < endpointList->GetCount(); ++i)
            endpoints.emplace_back(endpointList->GetString(i).utf8_str());
        firstProtocol = protocols->GetString(0).utf8_str();
        // HID class (the last row) with endpoints 0 and 1: refused.
        Click(protocols, wxPoint(protocols->GetClientSize().x / 2, 6));
        Key(WXK_END);
        Click(endpointList, wxPoint(endpointList->GetClientSize().x / 2, 6));
        Key(WXK_HOME);
        // Extends the selection from endpoint 0 to endpoint 1, which makes it one endpoint too
        // many for this decoder.
        Key(WXK_DOWN, wxMOD_SHIFT);
        ClickCentre(d.FindWindow(CULIAssignmentDlg::IDC_ADD));
        PumpUntil([&] { return !answers.texts.empty(); });
        // Endpoint 0 alone: added.
        Click(endpointList, wxPoint(endpointList->GetClientSize().x / 2, 6));
        // Home without Shift reduces the selection to endpoint 0. The decoder is not chosen again:
        // its row is still marked from the first attempt.
        Key(WXK_HOME);
        ClickCentre(d.FindWindow(CULIAssignmentDlg::IDC_ADD));
        PumpUntil([&] { return Assigned(d)->GetItemCount() == 1; });
        rows = Rows(Assigned(d));
        testsupport::SaveWindowCapture(&d, "protocol-sheet.png");
        ClickCentre(d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(addresses, std::vector<std::string>{"Dev Addr 0x05"});
    EXPECT_EQ(endpoints, (std::vector<std::string>{"Endpoint 0x00", "Endpoint 0x01", "Endpoint 0x02"}));
    EXPECT_EQ(firstProtocol, hldassign::CEndpointAssignment::ProtocolName(0).c_str());
    // Exactly one text: the first attempt was refused and the second passed without a message.
    EXPECT_EQ(answers.texts, std::vector<std::string>{"For this assignment select only zero endpoint."});
    // The decoder in the last row has number 13, which must turn up both as the name in this row
    // and as the type stored with the owner below.
    EXPECT_EQ(rows, std::vector<std::string>{"0x05|0x00|" + std::string(hldassign::CEndpointAssignment::ProtocolName(13).c_str()) +
                                             "|Pre-defined"});
    ASSERT_EQ(m_owner->assignments.GetDeviceCount(), 1);
    EXPECT_EQ(m_owner->assignments.GetDevice(0)->GetProtocol(0)->GetProtocolType(), 13);
}

// Uses Remove before any row is marked, which must leave the script in place, and then assigns
// that same script. The tab has to be clicked first, since real clicks reach only controls that
// are on screen.
TEST_F(ProtocolSheetDialog, TheUserDefinedPageRemovesAndAssignsScripts)
{
    CAnswers answers;
    std::vector<std::string> scripts, rows;
    ASSERT_TRUE(Run([&](CULIAssignmentDlg& d) {
        ClickTab(d, 1);
        CULIUserDefinePage* page = d.GetSheet()->GetUserDefinePage();
        auto* list = dynamic_cast<wxListCtrl*>(page->FindWindow(CULIUserDefinePage::IDC_SCRIPT_LIST));
        scripts = Rows(list);
        ClickCentre(page->FindWindow(CULIUserDefinePage::IDC_REMOVE));
        PumpUntil([&] { return !answers.texts.empty(); });
        ClickRow(list, 0);
        // The same Add button serves both pages; with the user-defined page in front it takes the
        // marked script.
        ClickCentre(d.FindWindow(CULIAssignmentDlg::IDC_ADD));
        PumpUntil([&] { return Assigned(d)->GetItemCount() == 1; });
        rows = Rows(Assigned(d));
        ClickCentre(d.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(scripts, std::vector<std::string>{"Pair|Ok"});
    EXPECT_EQ(answers.texts, std::vector<std::string>{"Select item to remove."});
    // No endpoint was chosen in this test: 0x01 and 0x02 are those registered with the script in
    // SetUp.
    EXPECT_EQ(rows, std::vector<std::string>{"0x05|0x01, 0x02|Pair|User-defined"});
    // Stops here if nothing came back, since the next line needs a first device.
    ASSERT_EQ(m_owner->assignments.GetDeviceCount(), 1);
    EXPECT_EQ(m_owner->assignments.GetDevice(0)->GetProtocol(0)->GetProtocolType(), CHLDProtocolEndPoints::kUserDefined);
}
