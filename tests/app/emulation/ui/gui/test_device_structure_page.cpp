// The Device Structure page of the easy device-emulation window, reached
// from File > New > Easy Device Emulation and used with real clicks and
// keys: the default tree drawn with its images, &Add up to the board's
// endpoint limit, the refused deletion, the context menu, Expand\Collapse,
// the speed box rebuilding the tree, the descriptor dialog's OK and Cancel,
// and Save writing the project; the keyboard's menu keys, the device
// qualifier and other-speed panes, and the OTG section of the device pane.
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmTree.h"
#include "app/emulation/ui/AnalAdvDevModeFormView.h"
#include "app/emulation/ui/AnalAdvDevModePage.h"
#include "app/emulation/ui/AnalAdvDevModePanes.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"
#include "app/emulation/ui/DescriptorEditDlg.h"
#include "app/emulation/ui/DescriptorGridCtrl.h"
#include "app/controls/InPlaceEdits.h"
#include "app/controls/NumericEdit.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OperatingModes.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Drives the Device Structure page with simulated mouse and keyboard input and compares the tree,
// the panes and the message boxes with the document behind them. Each test starts with Open, which
// also sets the shared view pointer; the tests then reach the document and the sheet through it.
// Items are located by their text, selected by a click, and the effect is awaited with PumpUntil,
// since input is handled only while events are pumped. Message boxes are answered from the
// scripted boxes object, whose count grows through a test, so the expected counts depend on the
// order of the steps. The OTG test also builds a second sheet on a document of its own.
class DeviceStructurePage : public testsupport::CScriptedShellTest
{
protected:
    // File > New > Easy Device Emulation; the page once it is on screen.
    CAnalAdvDevModePage* Open()
    {
        // Boxes that come up while the project is being created are answered with OK. The fallback
        // goes back to 0 before returning, so each test has to script the answers it relies on.
        boxes->SetFallbackAnswer(IDOK);
        // The easy projects are offered in Easy mode.
        if (m_frame->GetOperatingMode() != modes::Easy && !ChooseMenu(m_frame, {"Configuration", "Easy Mode"}))
            return nullptr;
        if (!ChooseMenu(m_frame, {"File", "New", "Easy Device Emulation"}))
            return nullptr;
        CAnalAdvDevModePage* page = nullptr;
        // The view, the sheet and the page are looked up afresh at each poll, because any of them
        // may not exist yet. The page stays null until the other two are there, and the callers
        // check the returned pointer for null.
        PumpUntil([&] {
            view = dynamic_cast<CAnalAdvDevModeFormView*>(m_frame->FindTemplateView(ostrelva::TemplateDeviceEmulation));
            page = view && view->GetSheet() ? dynamic_cast<CAnalAdvDevModePage*>(view->GetSheet()->GetPageOf(
                                                  devemform::PageDeviceStructure))
                                            : nullptr;
            return page && page->GetTreeCtrl()->IsShownOnScreen();
        });
        PumpFor(200);
        // Forgets the boxes seen during opening, so that a test counts from zero: its first own
        // message is expected as Count() == 1.
        boxes->Clear();
        boxes->SetFallbackAnswer(0);
        return page;
    }
    // The tree's texts, depth first, two blanks a level; folded items'
    // children too.
    static std::vector<std::string> Items(wxTreeCtrl* tree)
    {
        std::vector<std::string> out;
        // The lambda receives itself as an argument because it cannot name itself inside its own
        // body. The written void return type is needed too: a deduced one would not yet be known
        // at the recursive call.
        auto walk = [&](auto& self, const wxTreeItemId& parent, int depth) -> void {
            // Each level keeps a cookie of its own, so walking the children of one item does not
            // disturb the iteration over its siblings.
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
                 child = tree->GetNextChild(parent, cookie)) {
                // The endpoint of the default tree is at depth 4, below device, configuration,
                // interface and alternate setting, and so gets 4 * 2 = 8 blanks.
                out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') +
                              tree->GetItemText(child).utf8_string());
                self(self, child, depth + 1);
            }
        };
        // The walk starts below the root, whose own text is not listed; the device items are
        // therefore at depth 0.
        walk(walk, tree->GetRootItem(), 0);
        return out;
    }
    // The first item with a text.
    static wxTreeItemId Find(wxTreeCtrl* tree, const wxString& text)
    {
        // Depth-first search with a stack of its own. Children are pushed in tree order and popped
        // from the end, so the last sibling's branch is searched first: where a text occurs under
        // two siblings, the one further down is returned. A parent is tested before its children.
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
        // An invalid id stands for "not found"; callers test it with IsOk().
        return {};
    }
    // The screen point of an item's text.
    static wxPoint ItemPoint(wxTreeCtrl* tree, const wxTreeItemId& item)
    {
        // With the last argument true the rectangle covers only the label, not the whole row, and
        // is in client coordinates. The call fails for an item that is not visible, so it has to
        // be unfolded and scrolled into view beforehand.
        wxRect rect;
        EXPECT_TRUE(tree->GetBoundingRect(item, rect, true));
        return tree->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    }
    // A real click on an item; true once it is selected.
    static bool ClickItem(wxTreeCtrl* tree, const wxString& text)
    {
        const wxTreeItemId item = Find(tree, text);
        if (!item.IsOk())
            return false;
        // Unfolds the parents and scrolls as needed, which ItemPoint depends on. The pause lets
        // the scrolling finish before the position is taken; otherwise the click could land on
        // another row.
        tree->EnsureVisible(item);
        PumpFor(100);
        testsupport::ClickAtScreen(ItemPoint(tree, item));
        return PumpUntil([&] { return tree->GetSelection() == item; });
    }
    static int Count(const std::vector<std::string>& items, const std::string& text)
    {
        // A text is matched anywhere in an item, so the leading blanks do not matter and a part
        // such as "Device - " counts the devices of every speed. An item counts once at most.
        int n = 0;
        for (const std::string& item : items)
            n += item.find(text) != std::string::npos;
        return n;
    }
    // Pixels of the tree on screen near a colour.
    static int PixelsLike(wxTreeCtrl* tree, const wxColour& colour)
    {
        // Reads the screen itself rather than the tree's data, so an item that is folded away or
        // scrolled out adds no pixels.
        const wxImage shot = testsupport::CaptureScreen(tree->GetScreenRect());
        // Each channel may differ by at most 29. For the endpoint colour (210, 50, 40) that
        // accepts red 181 to 239, green 21 to 79 and blue 11 to 69, all three at once.
        int n = 0;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                n += std::abs(shot.GetRed(x, y) - colour.Red()) < 30 && std::abs(shot.GetGreen(x, y) - colour.Green()) < 30 &&
                     std::abs(shot.GetBlue(x, y) - colour.Blue()) < 30;
        return n;
    }
    // One arrow key typed into a drop-down list that has the focus.
    static void PressInChoice(wxChoice* choice, int key)
    {
        // Simulated keys go to whichever window has the focus, so the focus must have arrived
        // before the key is sent.
        choice->SetFocus();
        PumpFor(100);
        wxUIActionSimulator sim;
        sim.Char(key);
        PumpFor(300);
    }
    // Chooses an entry of a drop-down list with the keyboard, as a user
    // tabbing onto it does.
    static void ChooseByKeys(wxChoice* choice, const wxString& text)
    {
        // A failed assertion here leaves only this helper, not the calling test, which goes on to
        // its own checks.
        const int target = choice->FindString(text);
        ASSERT_NE(target, wxNOT_FOUND) << text;
        wxUIActionSimulator sim;
        // Each step may rebuild the page (the speed box), which takes the
        // focus away: the user comes back to the box for the next key.
        for (int step = 0; step < 8 && choice->GetSelection() != target; ++step) {
            // One key per turn, then a wait for the selection to leave this entry. The direction
            // is worked out again each time from the current entry, and the limit of eight turns
            // ends the loop if the box does not reach the target.
            const int from = choice->GetSelection();
            choice->SetFocus();
            PumpFor(100);
            sim.Char(target > from ? WXK_DOWN : WXK_UP);
            PumpUntil([&] { return choice->GetSelection() != from; });
            PumpFor(100);
        }
        PumpFor(200);
    }
    // Set by Open and null until then. The tests only borrow it to reach the sheet and the
    // document.
    CAnalAdvDevModeFormView* view = nullptr;
};

TEST_F(DeviceStructurePage, DefaultTreeAddsToTheLimitRefusesTheOnlyEndpointAndFolds)
{
    CAnalAdvDevModePage* page = Open();
    ASSERT_NE(page, nullptr);
    wxTreeCtrl* tree = page->GetTreeCtrl();
    EXPECT_EQ(view->GetSheet()->GetPageKinds().front(), devemform::PageDeviceStructure);
    EXPECT_EQ(view->GetSheet()->GetPageText(0), "Device Structure");
    EXPECT_EQ(Items(tree), (std::vector<std::string>{"Device - Full Speed", "  Configuration 1", "    Interface 0",
                                                     "      Alternative Setting 0", "        Endpoint (Bulk-In)"}));
    // Drawn with the kinds' images: the configuration's green and the
    // endpoint's red (the selected device shows the selection's image).
    EXPECT_TRUE(PumpUntil([&] { return PixelsLike(tree, wxColour(210, 50, 40)) > 20; })) << "no endpoint image";
    EXPECT_GT(PixelsLike(tree, wxColour(40, 160, 60)), 20) << "no configuration image";
    EXPECT_TRUE(page->GetPane(devemtree::kDevice)->IsShownOnScreen());

    // The only endpoint cannot be deleted.
    ASSERT_TRUE(ClickItem(tree, "Endpoint (Bulk-In)"));
    // Nothing can be added below an endpoint, so the Add button is disabled while one is selected.
    EXPECT_FALSE(page->GetButton(CAnalAdvDevModePage::ID_ADD)->IsEnabled());
    ClickControl(page->GetButton(CAnalAdvDevModePage::ID_DELETE));
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, "You have not permission to delete this Endpoint Descriptor.");

    // &Add on the alternate setting: endpoints 2 to 7, then the limit.
    ASSERT_TRUE(ClickItem(tree, "Alternative Setting 0"));
    EXPECT_EQ(page->GetButton(CAnalAdvDevModePage::ID_ADD)->GetLabel(), "&Add Endpoint");
    EXPECT_TRUE(page->GetPane(devemtree::kAlternate)->IsShownOnScreen());
    // The tree already holds one endpoint, so the first click makes the second. Waiting for the
    // new count after each click keeps the next click from going out before the previous one has
    // taken effect.
    for (int n = 2; n <= 7; ++n) {
        ClickControl(page->GetButton(CAnalAdvDevModePage::ID_ADD));
        ASSERT_TRUE(PumpUntil([&] { return Count(Items(tree), "Endpoint (") == n; })) << n;
    }
    EXPECT_TRUE(view->GetDocument()->IsModified());
    // The eighth endpoint is refused with a box and the tree keeps seven. This is box number 2, as
    // the refused deletion above was the first.
    ClickControl(page->GetButton(CAnalAdvDevModePage::ID_ADD));
    ASSERT_EQ(boxes->Count(), 2u);
    EXPECT_EQ(boxes->Last().text, "You cannot add more items because number of endpoints will exceed 7");
    EXPECT_EQ(Count(Items(tree), "Endpoint ("), 7);
    const CUSBDesCfg* configuration = view->GetEmulationDoc()->GetFirstDevice()->GetDeviceDescriptor()->GetConfiguration(0);
    // The total covers the configuration descriptor (9 bytes), one interface descriptor (9) and
    // seven endpoint descriptors (7 each): 9 + 9 + 49 = 67.
    EXPECT_EQ(configuration->GetTotalLength(), 9 + 9 + 7 * 7);

    // A right click on the configuration offers the Add entry "Interface".
    std::vector<wxString> addEntries;
    const wxTreeItemId configurationItem = Find(tree, "Configuration 1");
    testsupport::UseDropDownMenu(
        tree, tree->ScreenToClient(ItemPoint(tree, configurationItem)),
        [&](wxMenu* menu) {
            // Only submenus are searched, as the Add entries sit in one. If no menu opened, the
            // pointer is null and the list stays empty, so the comparison below fails instead of
            // the test crashing.
            for (wxMenuItem* item : menu ? menu->GetMenuItems() : wxMenuItemList())
                if (item->IsSubMenu())
                    for (wxMenuItem* entry : item->GetSubMenu()->GetMenuItems())
                        addEntries.push_back(entry->GetItemLabelText());
            // The returned keys are typed into the open menu; Escape closes it without choosing,
            // so the tree is left as it was.
            return std::vector<int>{WXK_ESCAPE};
        },
        wxMOUSE_BTN_RIGHT, page);
    EXPECT_EQ(addEntries, std::vector<wxString>{"Interface"});

    // Expand\Collapse folds every item: only the device is left on screen.
    ClickControl(page->GetButton(CAnalAdvDevModePage::ID_EXPAND));
    ASSERT_TRUE(PumpUntil([&] { return PixelsLike(tree, wxColour(210, 50, 40)) == 0; })) << "endpoints still drawn";
    // Both ends of the branch are checked, because an inner item can remain expanded while a
    // folded parent hides it; the pixel count alone would not show that.
    EXPECT_FALSE(tree->IsExpanded(Find(tree, "Device - Full Speed")));
    EXPECT_FALSE(tree->IsExpanded(Find(tree, "Alternative Setting 0")));
}

TEST_F(DeviceStructurePage, SpeedBoxRebuildsTheTreeAfterItsQuestion)
{
    CAnalAdvDevModePage* page = Open();
    ASSERT_NE(page, nullptr);
    wxTreeCtrl* tree = page->GetTreeCtrl();
    auto* pane = dynamic_cast<CAnalAdvDevModeDevicePane*>(page->GetPane(devemtree::kDevice));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsShownOnScreen());
    wxChoice* speed = pane->GetSpeedChoice();
    EXPECT_EQ(speed->GetStringSelection(), "Full");
    const std::vector<std::string> before = Items(tree);

    // Cancel: the tree and the box stay.
    boxes->Answer(IDCANCEL);
    // The answer is scripted before the key, because the question comes up while this call is
    // still pumping events.
    PressInChoice(speed, WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; })) << "the speed box did not ask";
    EXPECT_EQ(boxes->Last().text, devemtree::kSwitchSpeedQuestion);
    PumpFor(200);
    EXPECT_EQ(Items(tree), before);
    // The arrow key had already moved the box to the next entry, so after Cancel the page has to
    // put the old selection back.
    EXPECT_EQ(speed->GetStringSelection(), "Full");

    // OK: one low-speed device with a new default structure.
    boxes->Answer(IDOK);
    PressInChoice(speed, WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return Count(Items(tree), "Device - Low Speed") == 1; }));
    // Again one item of each kind: device, configuration, interface, alternate setting and
    // endpoint.
    EXPECT_EQ(Items(tree).size(), 5u);
    EXPECT_EQ(view->GetEmulationDoc()->GetFirstDevice()->GetDeviceSpeed(), 2);

    // "High\Full": two device items, each with its own configuration.
    // Up through the entries: each one asks, and is answered with OK.
    ASSERT_TRUE(ClickItem(tree, "Device - Low Speed"));
    boxes->SetFallbackAnswer(IDOK);
    // The keys pass through the entries in between, and each change asks its question. A fallback
    // answer serves however many questions come, where a single scripted answer would cover just
    // one.
    ChooseByKeys(pane->GetSpeedChoice(), "High\\Full");
    boxes->SetFallbackAnswer(0);
    ASSERT_TRUE(PumpUntil([&] { return Count(Items(tree), "Device - ") == 2; }));
    EXPECT_EQ(Count(Items(tree), "Device - High Speed"), 1);
    EXPECT_EQ(Count(Items(tree), "Device - Full Speed"), 1);
    EXPECT_EQ(Count(Items(tree), "Configuration 1"), 2);
    ASSERT_NE(view->GetEmulationDoc()->GetSecondDevice(), nullptr);

    // The vendor typed on one device reaches the other once another item
    // is selected.
    ASSERT_TRUE(ClickItem(tree, "Device - High Speed"));
    CNumericEdit* vendor = pane->GetVendorEdit();
    testsupport::ClickControl(vendor);
    vendor->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("abcd");
    // Lets the typed digits reach the edit before the click below moves the selection; changing
    // the item is what carries the value over to the other device.
    PumpFor(150);
    ASSERT_TRUE(ClickItem(tree, "Device - Full Speed"));
    // Both devices are checked, so it does not matter which of them belongs to the high-speed
    // item. The edit must show the same value for the newly selected device.
    EXPECT_EQ(view->GetEmulationDoc()->GetFirstDevice()->GetDeviceDescriptor()->GetVendorId(), 0xABCD);
    EXPECT_EQ(view->GetEmulationDoc()->GetSecondDevice()->GetDeviceDescriptor()->GetVendorId(), 0xABCD);
    EXPECT_EQ(vendor->GetValue(), "ABCD");
}

TEST_F(DeviceStructurePage, DescriptorDialogWritesOnlyOnOkAndSaveWritesTheFile)
{
    CAnalAdvDevModePage* page = Open();
    ASSERT_NE(page, nullptr);
    auto* pane = dynamic_cast<CAnalAdvDevModeDevicePane*>(page->GetPane(devemtree::kDevice));
    ASSERT_NE(pane, nullptr);
    CUSBDesDev* device = view->GetEmulationDoc()->GetFirstDevice()->GetDeviceDescriptor();
    // Holds all 14 fields as they were. Field numbers start at 1 and the vector at 0, so field n
    // is kept at index n - 1.
    std::vector<DWORD> fields;
    for (int field = 1; field <= 14; ++field)
        fields.push_back(device->GetField(field));

    // idVendor's value changed in the dialog's grid (the grid's own typing
    // is tried in the descriptor grid's test).
    auto typeVendor = [](CDescriptorEditDlg& dialog) {
        CDescriptorGridCtrl* grid = dialog.GetGrid();
        ASSERT_TRUE(grid->IsShownOnScreen());
        // Fields are numbered from 1 and grid rows from 0: idVendor is field 8 and is shown in row
        // 7, with its value in column 3.
        grid->SetFieldValue(8, "BEEF");
        EXPECT_EQ(grid->GetCellValue(7, 3), "BEEF");
        PumpFor(50);
    };
    auto openDialog = [&] { ClickControl(pane->GetDescriptorButton()); };
    ASSERT_TRUE(testsupport::WithModalDialog<CDescriptorEditDlg>(
        [&](CDescriptorEditDlg& dialog) {
            typeVendor(dialog);
            ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        openDialog));
    // The grid already showed BEEF when Cancel was clicked, so unchanged fields prove that an edit
    // in the grid does not reach the document's descriptor before OK.
    for (int field = 1; field <= 14; ++field)
        EXPECT_EQ(device->GetField(field), fields[static_cast<size_t>(field - 1)]) << "Cancel changed field " << field;

    ASSERT_TRUE(testsupport::WithModalDialog<CDescriptorEditDlg>(
        [&](CDescriptorEditDlg& dialog) {
            typeVendor(dialog);
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        openDialog));
    // Index 7 is field 8, idVendor. It is the only expected difference, so the loop also catches
    // an OK that disturbs some other field.
    fields[7] = 0xBEEF;
    for (int field = 1; field <= 14; ++field)
        EXPECT_EQ(device->GetField(field), fields[static_cast<size_t>(field - 1)]) << "field " << field;
    EXPECT_EQ(pane->GetVendorEdit()->GetValue(), "BEEF") << "the pane shows the new value";

    // &Save ... writes the project where the user says.
    testsupport::TempFolder folder;
    wxTimer later;
    // The file chooser is answered from a timer started before the click, so the answer does not
    // depend on the click returning while the chooser is open. The handler uses the folder by
    // reference, which therefore has to outlive it.
    later.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        testsupport::WhenFileChooserOpen(
            [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.Root(), "Structure"); });
    });
    later.StartOnce(300);
    ClickControl(page->GetButton(CAnalAdvDevModePage::ID_SAVE));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(folder.Path("Structure.adm")); }));
    // A file exists from the moment it is created, possibly before its contents are complete, so
    // there is a short wait before it is read.
    PumpFor(200);
    // Loading into a fresh document shows that the vendor came from the file and not from the
    // project in memory.
    CAnalAdvDevModeDoc saved;
    ASSERT_TRUE(saved.LoadFile(folder.Path("Structure.adm").c_str()));
    EXPECT_EQ(saved.GetFirstDevice()->GetDeviceDescriptor()->GetVendorId(), 0xBEEF);
}

TEST_F(DeviceStructurePage, PanesEditTheConfigurationValueInterfaceNumberAndClassDescriptor)
{
    CAnalAdvDevModePage* page = Open();
    ASSERT_NE(page, nullptr);
    wxTreeCtrl* tree = page->GetTreeCtrl();
    CUSBDesCfg* configuration = view->GetEmulationDoc()->GetFirstDevice()->GetDeviceDescriptor()->GetConfiguration(0);
    wxUIActionSimulator sim;

    // The configuration value: 4 is refused and the old value comes back;
    // 2 relabels the item.
    ASSERT_TRUE(ClickItem(tree, "Configuration 1"));
    auto* configurationPane = dynamic_cast<CAnalAdvDevModeConfigPane*>(page->GetPane(devemtree::kConfiguration));
    ASSERT_NE(configurationPane, nullptr);
    ASSERT_TRUE(configurationPane->IsShownOnScreen());
    CNumericEdit* value = configurationPane->GetValueEdit();
    EXPECT_EQ(value->GetValue(), "01");
    ClickControl(value);
    value->SelectAll();
    sim.Text("4");
    // No Enter or change of focus is needed: the typed digit alone sets off the range check.
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; })) << "no range message";
    EXPECT_EQ(boxes->Last().text, devemtree::kConfigurationValueRange);
    EXPECT_EQ(value->GetValue(), "01");
    // The refused input was replaced by the old text "01", which has to be selected again so that
    // the new digit replaces it.
    value->SelectAll();
    sim.Text("2");
    ASSERT_TRUE(PumpUntil([&] { return Find(tree, "Configuration 2").IsOk(); })) << "not relabelled";
    // Byte 5 of a configuration descriptor is bConfigurationValue, so the edit has reached the
    // descriptor itself and not just the item's label.
    EXPECT_EQ(configuration->GetBytes()[5], 2);

    // A second interface takes number 1; choosing 0 for it asks first.
    ASSERT_TRUE(ClickItem(tree, "Configuration 2"));
    ClickControl(page->GetButton(CAnalAdvDevModePage::ID_ADD));
    ASSERT_TRUE(PumpUntil([&] { return Find(tree, "Interface 1").IsOk(); }));
    ASSERT_TRUE(ClickItem(tree, "Interface 1"));
    auto* interfacePane = dynamic_cast<CAnalAdvDevModeInterfacePane*>(page->GetPane(devemtree::kInterface));
    ASSERT_NE(interfacePane, nullptr);
    EXPECT_EQ(interfacePane->GetIndexChoice()->GetStringSelection(), "1");
    boxes->Answer(IDNO);
    // With No the box must return to 1 although the key had already moved it to 0. This is the
    // second box of the test, after the range message.
    PressInChoice(interfacePane->GetIndexChoice(), WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 2; })) << "no duplicate question";
    EXPECT_EQ(boxes->Last().text, "Interface Index 0 is already defined, Do you want to duplicate it?");
    EXPECT_EQ(boxes->Last().caption, "Warning");
    EXPECT_EQ(interfacePane->GetIndexChoice()->GetStringSelection(), "1");
    EXPECT_TRUE(Find(tree, "Interface 1").IsOk());
    boxes->Answer(IDYES);
    PressInChoice(interfacePane->GetIndexChoice(), WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return Count(Items(tree), "Interface 0") == 2; }));
    // The argument 1 is the interface's position in the configuration, not its number: the second
    // interface keeps its place and now has number 0 as well.
    EXPECT_EQ(configuration->GetInterface(1)->GetAlternate(0)->GetInterfaceNumber(), 0);

    // The alternate setting's class descriptor "0102" adds two bytes.
    const int before = configuration->GetTotalLength();
    // Both interfaces have an item with this text. The check below uses the length of the whole
    // configuration, so it holds whichever of the two is selected.
    ASSERT_TRUE(ClickItem(tree, "Alternative Setting 0"));
    auto* alternatePane = dynamic_cast<CAnalAdvDevModeAltPane*>(page->GetPane(devemtree::kAlternate));
    ASSERT_NE(alternatePane, nullptr);
    // The class descriptor's edit accepts input only once its check box is ticked, so the box is
    // clicked first.
    EXPECT_FALSE(alternatePane->GetClassRow().GetEdit()->IsEnabled());
    ClickControl(alternatePane->GetClassRow().GetCheck());
    ASSERT_TRUE(PumpUntil([&] { return alternatePane->GetClassRow().GetEdit()->IsEnabled(); }));
    ClickControl(alternatePane->GetClassRow().GetEdit());
    sim.Text("0102");
    // Four hexadecimal digits make two bytes, 01 and 02, and the total length grows by exactly
    // those, without the edit being left.
    ASSERT_TRUE(PumpUntil([&] { return configuration->GetTotalLength() == before + 2; }))
        << configuration->GetTotalLength();
    EXPECT_TRUE(view->GetDocument()->IsModified());
}

TEST_F(DeviceStructurePage, MenuKeyAndShiftF10OpenTheSelectedItemsMenu)
{
    CAnalAdvDevModePage* page = Open();
    ASSERT_NE(page, nullptr);
    wxTreeCtrl* tree = page->GetTreeCtrl();
    wxUIActionSimulator sim;

    // The Menu key on the configuration: its Add entry is "Interface".
    ASSERT_TRUE(ClickItem(tree, "Configuration 1"));
    std::vector<wxString> addEntries;
    testsupport::UseMenuOpenedBy(
        page, [&] { sim.Char(WXK_MENU); },
        [&](wxMenu* menu) {
            for (wxMenuItem* item : menu ? menu->GetMenuItems() : wxMenuItemList())
                if (item->IsSubMenu())
                    for (wxMenuItem* entry : item->GetSubMenu()->GetMenuItems())
                        addEntries.push_back(entry->GetItemLabelText());
            return std::vector<int>{WXK_ESCAPE};
        });
    EXPECT_EQ(addEntries, std::vector<wxString>{"Interface"});

    // Shift+F10 on the device, then the menu's E: every item folds.
    ASSERT_TRUE(ClickItem(tree, "Device - Full Speed"));
    bool opened = false;
    testsupport::UseMenuOpenedBy(
        page, [&] { sim.Char(WXK_F10, wxMOD_SHIFT); },
        [&](wxMenu* menu) {
            // Records whether a menu opened at all, so that a missing menu is told apart from one
            // whose E entry did nothing.
            opened = menu != nullptr;
            return std::vector<int>{'e'};
        });
    EXPECT_TRUE(opened) << "Shift+F10 opened no menu";
    ASSERT_TRUE(PumpUntil([&] { return !tree->IsExpanded(Find(tree, "Device - Full Speed")); }));
    EXPECT_EQ(PixelsLike(tree, wxColour(210, 50, 40)), 0) << "endpoints still drawn";
}

TEST_F(DeviceStructurePage, QualifierAndOtherSpeedPanesOpenTheDialogOnTheirDescriptor)
{
    CAnalAdvDevModePage* page = Open();
    ASSERT_NE(page, nullptr);
    CUSBDev* device = view->GetEmulationDoc()->GetFirstDevice();
    auto* qualifierPane = dynamic_cast<CAnalAdvDevModeQualifierPane*>(page->GetPane(devemtree::kQualifier));
    auto* otherSpeedPane = dynamic_cast<CAnalAdvDevModeOtherSpeedPane*>(page->GetPane(devemtree::kOtherSpeed));
    ASSERT_NE(qualifierPane, nullptr);
    ASSERT_NE(otherSpeedPane, nullptr);
    // Each pane accepts only its own kind of descriptor: SetObject returns false for the
    // configuration here and for the qualifier below.
    EXPECT_FALSE(qualifierPane->SetObject(device->GetDeviceDescriptor()->GetConfiguration(0)));
    EXPECT_FALSE(otherSpeedPane->SetObject(device->GetDeviceQualifier()));

    // The tree has no items of these kinds: the panes are put in the
    // device pane's place by hand.
    auto showOnly = [&](CDevEmPane* shown) {
        // A kind may have no pane, hence the null check. Every pane but the wanted one is hidden,
        // and the parent is laid out again so that the newly shown one gets its place and size.
        for (int kind = 0; kind < devemtree::kKindCount; ++kind)
            if (CDevEmPane* pane = page->GetPane(kind))
                pane->Show(pane == shown);
        shown->GetParent()->Layout();
        ASSERT_TRUE(PumpUntil([&] { return shown->IsShownOnScreen(); }));
    };
    ASSERT_TRUE(qualifierPane->SetObject(device->GetDeviceQualifier()));
    showOnly(qualifierPane);
    // The flag is cleared after the setup, so that finding it set later proves that the dialog's
    // OK marked the document as modified.
    view->GetDocument()->Modify(false);
    // bDeviceClass (field 4) changed and kept on OK.
    ASSERT_TRUE(testsupport::WithModalDialog<CDescriptorEditDlg>(
        [&](CDescriptorEditDlg& dialog) {
            dialog.GetGrid()->SetFieldValue(4, "FF");
            PumpFor(50);
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { ClickControl(qualifierPane->GetDescriptorButton()); }));
    // Field 4 lies at byte 4 because bcdUSB, field 3, takes two bytes: length at 0, type at 1,
    // bcdUSB at 2 and 3, bDeviceClass at 4.
    EXPECT_EQ(device->GetDeviceQualifier()->GetBytes()[4], 0xFF);
    EXPECT_TRUE(view->GetDocument()->IsModified());

    ASSERT_TRUE(otherSpeedPane->SetObject(device->GetOtherSpeedConfiguration()));
    showOnly(otherSpeedPane);
    const BYTE value = device->GetOtherSpeedConfiguration()->GetBytes()[5];
    ASSERT_TRUE(testsupport::WithModalDialog<CDescriptorEditDlg>(
        [&](CDescriptorEditDlg& dialog) {
            dialog.GetGrid()->SetFieldValue(6, "03");
            PumpFor(50);
            ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { ClickControl(otherSpeedPane->GetDescriptorButton()); }));
    EXPECT_EQ(device->GetOtherSpeedConfiguration()->GetBytes()[5], value) << "Cancel changed the descriptor";
}

TEST_F(DeviceStructurePage, TheOtgSectionShowsOnlyInAnOtgProjectAndEditsItsBits)
{
    // The easy window's device pane has no OTG section.
    CAnalAdvDevModePage* easyPage = Open();
    ASSERT_NE(easyPage, nullptr);
    auto* easyPane = dynamic_cast<CAnalAdvDevModeDevicePane*>(easyPage->GetPane(devemtree::kDevice));
    ASSERT_NE(easyPane, nullptr);
    ASSERT_TRUE(easyPane->IsShownOnScreen());
    // The pane was just found to be on screen, so the group is hidden by its own setting and not
    // through a hidden parent.
    EXPECT_FALSE(easyPane->GetOtgControl(CAnalAdvDevModeDevicePane::ID_OTG_GROUP)->IsShown());

    // An OTG dual-role project's sheet in a window of its own.
    CAnalAdvOTGDualRoleExrDoc doc;
    // The default device loaded with 1 is the dual-role type, as the OTG device type and the
    // Dual-Role radio button confirm below.
    doc.LoadDefaultDevice(1);
    CUSBDev* device = doc.GetFirstDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->GetOtgDeviceType(), 1u);
    // Clears the option and the descriptor's attributes, so that the exact values expected after
    // each click come from those clicks alone.
    device->SetOtgOption(0);
    device->GetOTGDescriptor()->SetFieldValue(3, 0);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "OTG Dual-Role", wxDefaultPosition, wxSize(1000, 760));
    // The sheet works on the address of a local document, so the sheet has to be gone before this
    // test function returns.
    auto* sheet = new CAnalAdvDevModeSheet(frame, &doc, CAnalAdvDevModeDoc::KindOtg);
    frame->Show();
    // Above the program's own frame, where the clicks land.
    frame->Raise();
    auto* page = dynamic_cast<CAnalAdvDevModePage*>(sheet->GetPageOf(devemform::PageDeviceStructure));
    ASSERT_NE(page, nullptr);
    page->OnSetActive();
    auto* pane = dynamic_cast<CAnalAdvDevModeDevicePane*>(page->GetPane(devemtree::kDevice));
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    PumpFor(300);
    auto control = [&](int id) { return pane->GetOtgControl(id); };
    EXPECT_TRUE(control(CAnalAdvDevModeDevicePane::ID_OTG_GROUP)->IsShownOnScreen());
    EXPECT_EQ(pane->GetSpeedChoice()->GetCount(), 2u);
    EXPECT_TRUE(static_cast<wxRadioButton*>(control(CAnalAdvDevModeDevicePane::ID_DUAL_ROLE))->GetValue());
    // The A-device's Respond To waits for its SRP support.
    ASSERT_TRUE(control(CAnalAdvDevModeDevicePane::ID_VBUS_PULSING)->IsShownOnScreen());
    EXPECT_FALSE(control(CAnalAdvDevModeDevicePane::ID_VBUS_PULSING)->IsEnabled());

    // The attributes are a bit set: HNP is 2 and the B-device's SRP is 1. The clicks give 2, then
    // 2 + 1 = 3, and clearing HNP at the end leaves 1.
    ClickControl(control(CAnalAdvDevModeDevicePane::ID_HNP));
    ASSERT_TRUE(PumpUntil([&] { return device->GetOTGDescriptor()->GetAttributes() == 2; }));
    ClickControl(control(CAnalAdvDevModeDevicePane::ID_SRP_B));
    ASSERT_TRUE(PumpUntil([&] { return device->GetOTGDescriptor()->GetAttributes() == 3; }));
    ClickControl(control(CAnalAdvDevModeDevicePane::ID_SRP_A));
    ASSERT_TRUE(PumpUntil([&] { return control(CAnalAdvDevModeDevicePane::ID_VBUS_PULSING)->IsEnabled(); }));
    // The A-device's SRP support is kept in the device's OTG option and not in the descriptor's
    // attributes; ticking it is also what enables its Respond To control.
    EXPECT_EQ(device->GetOtgOption(), 1u);
    ClickControl(control(CAnalAdvDevModeDevicePane::ID_VBUS_PULSING));
    ASSERT_TRUE(PumpUntil([&] { return device->GetOTGDescriptor()->GetValue() == 1; }));
    ClickControl(control(CAnalAdvDevModeDevicePane::ID_HNP));
    ASSERT_TRUE(PumpUntil([&] { return device->GetOTGDescriptor()->GetAttributes() == 1; }));

    // The pages are released before their window is destroyed. A frame's Destroy is carried out
    // later, from the event loop, so the pumping that follows lets it finish while the local
    // document still exists.
    sheet->ReleasePages();
    frame->Destroy();
    PumpFor(100);
}

} // namespace
