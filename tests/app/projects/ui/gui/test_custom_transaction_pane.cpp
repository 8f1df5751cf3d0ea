// The custom transaction pattern pane as the user reaches it: Configuration
// > Easy Mode, File > New > Easy Data Capture Project, "Custom Transaction"
// as the first data capture filter. The default "Bulk IN" read back from the
// screen; a type chosen in the type cell, a handshake changed through its
// PID list, a data packet made a custom one through the packet-type dialog,
// data blocks and a typed payload in its data cell, the address typed, the
// context menu by a right click and a bookmark; the project saved and opened
// again draws the same.
#include "app/shell/GtkSupport.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "app/render/CustomTransactionDlg.h"
#include "app/sequencer/PacketTypeDlg.h"
#include "app/projects/ui/AnalCapDlg.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "app/viewer/BookmarkDlgs.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

namespace fs = std::filesystem;
using P = CUSBPacket;
using testsupport::ChooseMenu;
using testsupport::ClickAtScreen;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

class CustomTransactionPane : public testsupport::CScriptedShellTest
{
protected:
    std::vector<CAnalCapDoc*> Projects() const
    {
        std::vector<CAnalCapDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CAnalCapDoc*>(doc))
                found.push_back(project);
        return found;
    }

    CAnalCapDlg* OpenPage()
    {
        CAnalCapDlg* page = nullptr;
        PumpUntil([&] {
            const auto projects = Projects();
            auto* view = projects.size() == 1 ? dynamic_cast<CAnalCapFormView*>(projects[0]->GetFirstView())
                                              : nullptr;
            page = view && view->GetSheet()
                       ? dynamic_cast<CAnalCapDlg*>(view->GetSheet()->GetPageWindow(capsheet::PageTrigger))
                       : nullptr;
            return page && page->IsShownOnScreen();
        });
        PumpFor(300);
        return page;
    }

    // The first filter box's row chosen, as its selection event.
    static bool PickFilter(wxWindow* page, const char* text)
    {
        auto* box = dynamic_cast<wxChoice*>(page->FindWindow(capturepage::kFilterBox[0]));
        const int row = box ? box->FindString(text, true) : wxNOT_FOUND;
        if (row == wxNOT_FOUND)
            return false;
        box->SetSelection(row);
        wxCommandEvent changed(wxEVT_CHOICE, capturepage::kFilterBox[0]);
        changed.SetEventObject(box);
        changed.SetInt(row);
        box->GetEventHandler()->ProcessEvent(changed);
        PumpFor(150);
        return true;
    }

    // The value box of a cell: of the transaction row (packet -1) or of a
    // packet row, by field id.
    static CRect CellRect(CCustomTransactionDlg* pane, int packet, int field)
    {
        CCustomTransactionRowRenderer& row = pane->GetRow();
        SPatternCell* cell = packet < 0 ? row.FindOwnCell(field)
                             : packet < row.GetSubRowCount() ? row.GetSubRow(packet)->FindOwnCell(field)
                                                             : nullptr;
        return cell ? cell->ValueRect() : CRect();
    }

    // A real click in a cell's value box, right of its icon.
    static bool ClickCell(CCustomTransactionDlg* pane, int packet, int field)
    {
        const CRect r = CellRect(pane, packet, field);
        if (r.IsRectEmpty())
            return false;
        ClickAtScreen(pane->ClientToScreen(wxPoint(r.right - 8, (r.top + r.bottom) / 2)));
        return true;
    }

    // The combo box shown on a cell chooses an item by its text.
    static bool Choose(CCustomTransactionDlg* pane, const char* text)
    {
        if (!PumpUntil([&] { return pane->GetComboBox() && pane->GetComboBox()->IsShownOnScreen(); }))
            return false;
        wxComboBox* combo = pane->GetComboBox();
        // The list a type cell opens is closed as a choice closes it.
        PumpFor(150);
        combo->Dismiss();
        PumpFor(100);
        const int item = combo->FindString(text, true);
        if (item == wxNOT_FOUND)
            return false;
        combo->SetSelection(item);
        wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
        chosen.SetEventObject(combo);
        chosen.SetInt(item);
        combo->GetEventHandler()->ProcessEvent(chosen);
        PumpFor(200);
        return true;
    }

    static std::vector<wxString> Items(wxComboBox* combo)
    {
        std::vector<wxString> items;
        for (unsigned i = 0; combo && i < combo->GetCount(); ++i)
            items.push_back(combo->GetString(i));
        return items;
    }

    static wxImage Look(wxWindow* window)
    {
        window->Refresh();
        window->Update();
        PumpFor(250);
        return testsupport::CaptureScreen(window->GetScreenRect());
    }

    static bool Same(const wxImage& a, const wxImage& b)
    {
        return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3,
                          b.GetData());
    }
};

TEST_F(CustomTransactionPane, EditedFromTheTriggerPageAndKeptWithTheProject)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"Configuration", "Easy Mode"}));
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Easy Data Capture Project"}));
    CAnalCapDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    CAnalCapDoc* doc = Projects()[0];
    CAnalCapSettings& settings = doc->GetSettings();
    CUSBTransaction& t = settings.m_CustomTransaction;
    CCustomTransactionDlg* pane = page->GetCustomPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->IsShownOnScreen());
    EXPECT_FALSE(doc->IsModified());

    // "Custom Transaction" shows the pane with the default "Bulk IN".
    ASSERT_TRUE(PickFilter(page, "Custom Transaction"));
    EXPECT_EQ(settings.m_nDataCaptureType[0], 19);
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    EXPECT_EQ(t.GetType(), 0);
    ASSERT_EQ(t.GetPacketCount(), 3);
    EXPECT_EQ(t.GetPacketAt(1)->GetPid(), P::PidData0);
    EXPECT_TRUE(t.GetPacketAt(1)->GetPayload().UsesDataBlock());
    EXPECT_EQ(pane->GetRow().FindOwnCell(SPatternCell::kTypeId)->text, "Bulk IN");
    ASSERT_EQ(pane->GetRow().GetSubRowCount(), 3);

    // Drawn: the background, and cells over it where the rows lie.
    const wxImage first = Look(pane);
    testsupport::SaveWindowCapture(pane, "custom-transaction-pane.png");
    const CRect typeCell = CellRect(pane, -1, SPatternCell::kTypeId);
    const CRect dataCell = CellRect(pane, 1, P::FieldData);
    ASSERT_FALSE(dataCell.IsRectEmpty());
    auto pixel = [](const wxImage& image, int x, int y) {
        return (image.GetRed(x, y) << 16) | (image.GetGreen(x, y) << 8) | image.GetBlue(x, y);
    };
    EXPECT_EQ(pixel(first, 2, first.GetHeight() - 3), 0xE2E2E2);
    int other = 0;
    for (int x = typeCell.left + 2; x < typeCell.right - 2; ++x)
        other += pixel(first, x, typeCell.top + 3) != 0xE2E2E2;
    EXPECT_GT(other, typeCell.Width() / 2) << "the type cell is not drawn";

    // The handshake through its PID list: NAK leaves the device's data row
    // a bare "Data" row; ACK brings it back and is the host's.
    ASSERT_TRUE(ClickCell(pane, 2, SPatternCell::kTypeId));
    ASSERT_TRUE(PumpUntil([&] { return pane->GetComboBox() && pane->GetComboBox()->IsShownOnScreen(); }));
    EXPECT_EQ(Items(pane->GetComboBox()),
              (std::vector<wxString>{"ACK", "NAK", "Stall", "NYet", "ERR", "Custom"}));
    ASSERT_TRUE(Choose(pane, "NAK"));
    EXPECT_EQ(t.GetPacketAt(2)->GetPid(), P::PidNak);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(pane->GetRow().GetSubRow(1)->GetState().bareData);
    EXPECT_EQ(pane->GetRow().GetSubRow(1)->FindOwnCell(P::FieldData), nullptr);
    EXPECT_FALSE(Same(Look(pane), first));
    ASSERT_TRUE(ClickCell(pane, 2, SPatternCell::kTypeId));
    ASSERT_TRUE(Choose(pane, "ACK"));
    EXPECT_FALSE(pane->GetRow().GetSubRow(1)->GetState().bareData);
    EXPECT_TRUE(t.GetPacketAt(2)->IsHostPacket());

    // The data packet made a custom one: "Custom" opens the packet-type
    // dialog; Data0 and Data1 checked give X011.
    ASSERT_TRUE(ClickCell(pane, 1, SPatternCell::kTypeId));
    bool listed = false;
    const bool ran = testsupport::WithModalDialog<CPacketTypeDlg>(
        [&](CPacketTypeDlg& dialog) {
            wxCheckListBox* list = dialog.GetList();
            listed = list->GetCount() == 4 && dialog.GetTitle() == "Data Packet Types";
            list->Check(0, true);
            list->Check(1, true);
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { ASSERT_TRUE(Choose(pane, "Custom")); });
    ASSERT_TRUE(ran) << "\"Custom\" opened no packet-type dialog";
    EXPECT_TRUE(listed);
    EXPECT_EQ(t.GetPacketAt(1)->GetPid(), P::PidUserDefined);
    EXPECT_EQ(t.GetPacketAt(1)->GetFieldText(P::FieldPid, 5), "X011");
    EXPECT_EQ(pane->GetRow().GetSubRow(1)->GetState().typeText, "Custom Data");

    // The icon of the custom packet's type cell opens the dialog with its
    // pattern checked; Cancel keeps the pattern.
    bool checked = false;
    const bool fromIcon = testsupport::WithModalDialog<CPacketTypeDlg>(
        [&](CPacketTypeDlg& dialog) {
            wxCheckListBox* list = dialog.GetList();
            checked = list->IsChecked(0) && list->IsChecked(1) && !list->IsChecked(2) && !list->IsChecked(3);
            list->Check(2, true);
            ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        [&] {
            const CRect icon = pane->GetRow().GetSubRow(1)->FindOwnCell(SPatternCell::kTypeId)->IconRect();
            ClickAtScreen(pane->ClientToScreen(wxPoint((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2)));
        });
    ASSERT_TRUE(fromIcon) << "the type cell's icon opened no packet-type dialog";
    EXPECT_TRUE(checked);
    EXPECT_EQ(t.GetPacketAt(1)->GetFieldText(P::FieldPid, 5), "X011");

    // The data cell offers the project's data blocks: one over 5K is refused
    // with the message, one of 5K is taken.
    auto addBlock = [&](const char* name, int bytes) {
        settings.m_dataBlocks.AddEmpty(1);
        CDataBlock* block = settings.m_dataBlocks.GetAt(settings.m_dataBlocks.GetSize() - 1);
        block->SetName(name);
        const std::string bits(static_cast<size_t>(bytes) * 8, '1');
        block->OverwriteBits(bits.data(), static_cast<DWORD>(bits.size()), 0);
    };
    addBlock("Exact", 5120);
    addBlock("Large", 5121);
    pane->Rebuild();
    ASSERT_TRUE(ClickCell(pane, 1, P::FieldData));
    ASSERT_TRUE(PumpUntil([&] { return pane->GetComboBox() && pane->GetComboBox()->IsShownOnScreen(); }));
    EXPECT_EQ(Items(pane->GetComboBox()), (std::vector<wxString>{"[Exact]", "[Large]"}));
    const size_t shown = boxes->Count();
    ASSERT_TRUE(Choose(pane, "[Large]"));
    ASSERT_EQ(boxes->Count(), shown + 1);
    EXPECT_EQ(boxes->Last().text, "You can not use large data block (length > 5K) for transactions.\n Large data "
                                  "blocks can transmit only via Transfers.");
    EXPECT_EQ(t.GetPacketAt(1)->GetPayload().GetDataBlockIndex(), 0);
    ASSERT_TRUE(ClickCell(pane, 1, P::FieldData));
    ASSERT_TRUE(Choose(pane, "[Exact]"));
    EXPECT_EQ(boxes->Count(), shown + 1);
    EXPECT_EQ(pane->GetRow().GetSubRow(1)->FindOwnCell(P::FieldData)->text, "[Exact]");
    // The blocks come from the project's data-block file, which this project
    // has not: they go again before it is saved.
    settings.m_dataBlocks.RemoveAll();
    pane->GetRow().UpdateAfterPidChange();
    pane->Rebuild();

    // The address typed into the transaction row's own cell reaches the
    // token.
    ASSERT_TRUE(ClickCell(pane, -1, P::FieldAddress));
    ASSERT_TRUE(PumpUntil([&] { return pane->GetNumericEdit()->IsShownOnScreen(); }));
    const int addressFormat = pane->GetRow().FindOwnCell(P::FieldAddress)->format;
    wxUIActionSimulator keys;
    keys.Text(addressFormat == 4 || addressFormat == 5 ? "0000101" : "05");
    PumpFor(100);
    // A click inside the edit keeps it open; one on another cell commits.
    ClickControl(pane->GetNumericEdit());
    EXPECT_TRUE(pane->GetNumericEdit()->IsShown());
    EXPECT_NE(t.GetPacketAt(0)->GetFieldValue(P::FieldAddress), 5);
    ASSERT_TRUE(ClickCell(pane, -1, SPatternCell::kNameId));
    ASSERT_TRUE(PumpUntil([&] { return t.GetPacketAt(0)->GetFieldValue(P::FieldAddress) == 5; }));
    EXPECT_FALSE(pane->GetNumericEdit()->IsShown());

    // A payload typed into the data cell lands when another cell's list is
    // opened.
    ASSERT_TRUE(ClickCell(pane, 1, P::FieldData));
    ASSERT_TRUE(PumpUntil([&] { return pane->GetComboBox() && pane->GetComboBox()->HasFocus(); }));
    keys.Text("A5");
    PumpFor(150);
    ASSERT_TRUE(ClickCell(pane, 2, SPatternCell::kTypeId));
    ASSERT_TRUE(Choose(pane, "ACK"));
    ASSERT_TRUE(PumpUntil([&] { return t.GetPacketAt(1)->GetDataText(3) == "A5"; }));
    EXPECT_FALSE(t.GetPacketAt(1)->GetPayload().UsesDataBlock());
    EXPECT_EQ(pane->GetRow().GetSubRow(1)->FindOwnCell(P::FieldData)->text, "A5");

    // The context menu: the formats for the address cell, "Bookmark" only
    // for the data cell; the tips are off while it is open.
    auto menuAt = [&](int packet, int field, std::vector<int> keysToType, bool& formats, bool& tipsOff) {
        const CRect r = CellRect(pane, packet, field);
        testsupport::UseDropDownMenu(
            pane, wxPoint(r.right - 6, (r.top + r.bottom) / 2),
            [&](wxMenu* menu) {
                if (menu) {
                    formats = menu->IsEnabled(CCustomTransactionDlg::ID_HEX) &&
                              menu->IsEnabled(CCustomTransactionDlg::ID_BIN) &&
                              menu->IsEnabled(CCustomTransactionDlg::ID_DEC);
                    tipsOff = !pane->AreTipsEnabled();
                }
                return keysToType;
            },
            wxMOUSE_BTN_RIGHT);
    };
    bool formats = false, tipsOff = false;
    menuAt(0, P::FieldAddress, {WXK_ESCAPE}, formats, tipsOff);
    EXPECT_TRUE(formats);
    EXPECT_TRUE(tipsOff);
    EXPECT_TRUE(pane->AreTipsEnabled());
    formats = true;
    menuAt(1, P::FieldData, {WXK_ESCAPE}, formats, tipsOff);
    EXPECT_FALSE(formats);

    // "Bookmark" asks the comment and marks the transaction.
    const bool asked = testsupport::WithModalDialog<CBookmarkCommentDlg>(
        [&](CBookmarkCommentDlg& dialog) {
            auto* edit = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(CBookmarkCommentDlg::kCommentId));
            ASSERT_NE(edit, nullptr);
            edit->SetValue("token to watch");
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] { menuAt(0, P::FieldAddress, {WXK_DOWN, WXK_RETURN}, formats, tipsOff); });
    ASSERT_TRUE(asked) << "\"Bookmark\" asked no comment";
    EXPECT_TRUE(t.HasBookmark());
    EXPECT_EQ(t.GetBookmarkComment(), "token to watch");
    const wxImage edited = Look(pane);
    testsupport::SaveWindowCapture(pane, "custom-transaction-pane-edited.png");

    // Saved, closed and opened again: the same pattern, drawn the same.
    const fs::path file = m_home->Root() / "custom.ecp";
    ASSERT_TRUE(doc->OnSaveDocument(wxString(file.string())));
    wxWeakRef<wxWindow> frame(doc->GetFirstView()->GetFrame());
    frame->Close();
    ASSERT_TRUE(PumpUntil([&] { return !frame && Projects().empty(); }));
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Data Capture Project"}));
    page = OpenPage();
    ASSERT_NE(page, nullptr);
    pane = page->GetCustomPane();
    ASSERT_TRUE(PumpUntil([&] { return pane->IsShownOnScreen(); }));
    EXPECT_FALSE(Projects()[0]->IsModified());
    const CUSBTransaction& again = Projects()[0]->GetSettings().m_CustomTransaction;
    EXPECT_TRUE(again.HasBookmark());
    EXPECT_EQ(again.GetBookmarkComment(), "token to watch");
    EXPECT_EQ(again.GetPacketAt(1)->GetFieldText(P::FieldPid, 5), "X011");
    EXPECT_EQ(again.GetPacketAt(0)->GetFieldValue(P::FieldAddress), 5);
    const wxImage reopened = Look(pane);
    EXPECT_TRUE(Same(reopened, edited)) << "the reopened pattern is drawn differently";
}

} // namespace

namespace {

// The packet-type dialog over the frame: Data0 and MData checked take the
// four data types; Cancel on the warning keeps the dialog open with the
// user's two checks, OK closes it with XX11. No check at all is refused.
TEST_F(CustomTransactionPane, PacketTypeDialogWarnsOfOverlapAndRefusesNoType)
{
    CString pattern;
    int result = wxID_NONE;
    size_t before = 0;
    bool stayedOpen = false;
    bool checksKept = false;
    const bool ran = testsupport::WithModalDialog<CPacketTypeDlg>(
        [&](CPacketTypeDlg& dialog) {
            wxCheckListBox* list = dialog.GetList();
            ASSERT_EQ(list->GetCount(), 4u);
            EXPECT_TRUE(list->IsChecked(0));
            // Reset All, then OK: refused.
            before = boxes->Count();
            ClickControl(dialog.FindWindow(CPacketTypeDlg::ID_RESET_ALL));
            EXPECT_FALSE(list->IsChecked(0));
            ClickControl(dialog.FindWindow(wxID_OK));
            ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == before + 1; }));
            EXPECT_EQ(boxes->Last().text, "Please select at least one Type.");
            // Data0 and MData: the warning, answered Cancel.
            list->Check(0, true);
            list->Check(3, true);
            boxes->Answer(IDCANCEL);
            ClickControl(dialog.FindWindow(wxID_OK));
            ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == before + 2; }));
            EXPECT_EQ(boxes->Last().caption, "Overlap Warning");
            EXPECT_EQ(boxes->Last().text,
                      "Your selection automatically includes these packets: \n\n0 - Data0\n1 - Data1\n2 - Data2\n"
                      "3 - MData\n\n Do you want to proceed?");
            PumpFor(200);
            stayedOpen = dialog.IsShownOnScreen();
            checksKept = list->IsChecked(0) && !list->IsChecked(1) && !list->IsChecked(2) && list->IsChecked(3);
            boxes->Answer(IDOK);
            ClickControl(dialog.FindWindow(wxID_OK));
        },
        [&] {
            CPacketTypeDlg dialog(m_frame, "0011", 0);
            result = dialog.ShowModal();
            pattern = dialog.GetPattern();
        });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(checksKept);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(pattern, "XX11");
}

} // namespace
