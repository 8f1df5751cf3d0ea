// The packet byte editor as a user meets it, in a small owner dialog of its
// own until the project's packet page and the mnemonics dialog take it: the
// rows drawn, a field clicked, typed and committed with Enter, Escape eaten,
// Tab and Shift+Tab across the eight rows and on to the dialog's next
// control, and one packet copied onto another row.
#include "app/controls/NumericEdit.h"
#include "app/model/DisplaySettings.h"
#include "app/model/PidFieldTable.h"
#include "app/model/USBPacket.h"
#include "app/render/CellEditor.h"
#include "app/render/PacketRowRenderer.h"
#include "app/search/UserDefinedPacketDlg.h"
#include "app/sequencer/ui/PacketsBorder.h"
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/dialog.h>
#include <wx/print.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// The owner: eight packets, their rows, the settings of a packet-pattern
// editor, the editor window and a button after it.
class CTestOwner : public wxDialog, public IPacketsBorderOwner
{
public:
    CTestOwner() : wxDialog(nullptr, wxID_ANY, "Packets", wxPoint(30, 30), wxSize(1100, 420))
    {
        m_table.Build();
        m_settings.SetViewerKind(102);
        m_settings.SetTraceMode(FALSE);
        // A pattern editor's fields take don't-care digits and can be typed into.
        m_settings.SetDontCareFormats();
        m_settings.MakePacketFieldsEditable();
        const int pids[8] = {CUSBPacket::PidOut, CUSBPacket::PidIn,   CUSBPacket::PidAck,  CUSBPacket::PidSetup,
                             CUSBPacket::PidNak, CUSBPacket::PidSof,  CUSBPacket::PidPing, CUSBPacket::PidIn};
        for (int i = 0; i < 8; ++i) {
            m_packets[i].SetPid(pids[i]);
            m_rowPtrs[i] = &m_rows[i];
        }
        m_border = new CPacketsBorder;
        m_border->Create(this);
        m_border->SetMinSize(wxSize(1080, 340));
        m_border->SetRows(m_rowPtrs.data(), &m_settings);
        m_border->CreateChildControls();
        m_border->SetOwner(this);
        m_border->SetViewerSettings(&m_viewerSettings);
        ApplySettingsToRows();
        m_after = new wxButton(this, wxID_CANCEL, "Cancel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_border, 1, wxEXPAND | wxALL, 4);
        sizer->Add(m_after, 0, wxALL, 4);
        SetSizer(sizer);
        Layout();
    }

    void ApplySettingsToRows() override
    {
        for (int i = 0; i < 8; ++i) {
            m_border->ConnectRow(m_rows[i]);
            m_rows[i].SetPidFieldTable(&m_table);
            m_rows[i].SetPacket(&m_packets[i]);
        }
    }

    CPacketsBorder* m_border = nullptr;
    wxButton* m_after = nullptr;
    std::array<CUSBPacket, 8> m_packets;
    std::array<CPacketRowRenderer, 8> m_rows;
    std::array<CPacketRowRenderer*, 8> m_rowPtrs{};
    CDisplaySettings m_settings;
    CDisplaySettings m_viewerSettings;
    CPidFieldTable m_table;
};

class PacketsBorderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_owner = new CTestOwner;
        m_owner->Show();
        m_owner->Raise();
        ASSERT_TRUE(PumpUntil([&] { return m_owner->m_border->IsShownOnScreen(); }));
        PumpFor(300);
    }
    void TearDown() override { testsupport::DestroyAndWait(m_owner); }

    CPacketsBorder& border() { return *m_owner->m_border; }
    CPacketRowRenderer& row(int i) { return m_owner->m_rows[static_cast<size_t>(i)]; }
    bool EditShown() { return border().GetEditBox().IsShown(); }

    void ClickAt(const wxPoint& client)
    {
        const wxPoint at = border().ClientToScreen(client);
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        PumpUntil([&] { return wxGetMousePosition() == at; });
        sim.MouseClick();
        PumpFor(150);
    }
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator().Char(key, modifiers);
        PumpFor(150);
    }
    // The value area of a field of a row.
    wxPoint FieldPoint(int r, int fieldId)
    {
        CCellEditor* cell = row(r).FindOwnCell(fieldId);
        EXPECT_NE(nullptr, cell) << "row " << r << " field " << fieldId;
        if (!cell)
            return wxPoint();
        const CRect& v = cell->GetValueRect();
        return wxPoint((v.left + v.right) / 2, (v.top + v.bottom) / 2);
    }

    platform::ScriptedMessageBoxes m_boxes;
    CTestOwner* m_owner = nullptr;
};

TEST_F(PacketsBorderTest, RowsDrawnAndAFieldTypedAndCommittedWithEnter)
{
    // Eight rows one under the other, 2 pixels apart.
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(row(i - 1).GetRect().bottom + 2, row(i).GetRect().top) << i;
    const wxImage shot = testsupport::CaptureScreen(border().GetScreenRect());
    ASSERT_TRUE(shot.IsOk());
    testsupport::SaveWindowCapture(&border(), "packets-border.png");
    // The grey background shows between the rows, and the rows are drawn.
    const wxPoint gap = border().ClientToScreen(wxPoint(20, row(0).GetRect().bottom + 1)) -
                        border().GetScreenRect().GetPosition();
    EXPECT_EQ(wxColour(226, 226, 226), wxColour(shot.GetRed(gap.x, gap.y), shot.GetGreen(gap.x, gap.y),
                                                shot.GetBlue(gap.x, gap.y)));
    EXPECT_GT(testsupport::CountColours(shot).colours, 4u);

    // A click on the address of the first packet opens the edit box there.
    ClickAt(FieldPoint(0, CUSBPacket::FieldAddress));
    ASSERT_TRUE(EditShown());
    EXPECT_EQ(&row(0), border().GetActiveRow());
    CNumericEdit* edit = border().GetEditBox().GetControl();
    edit->SelectAll();
    wxUIActionSimulator().Text("2A");
    PumpUntil([&] { return edit->GetValue().Upper().Contains("2A"); });
    Key(WXK_RETURN);
    EXPECT_FALSE(EditShown());
    EXPECT_EQ(CString("2A"), m_owner->m_packets[0].GetFieldText(CUSBPacket::FieldAddress, 2));
    EXPECT_TRUE(m_owner->IsShown()) << "Enter committed the field; it did not close the dialog";
}

TEST_F(PacketsBorderTest, EscapeIsEatenEvenWithNothingOpen)
{
    ClickAt(FieldPoint(1, CUSBPacket::FieldAddress));
    ASSERT_TRUE(EditShown());
    const CString before = m_owner->m_packets[1].GetFieldText(CUSBPacket::FieldAddress, 2);
    wxUIActionSimulator().Text("11");
    PumpFor(100);
    Key(WXK_ESCAPE);
    EXPECT_FALSE(EditShown());
    EXPECT_EQ(before, m_owner->m_packets[1].GetFieldText(CUSBPacket::FieldAddress, 2)) << "Escape drops the typing";
    Key(WXK_ESCAPE);
    EXPECT_TRUE(m_owner->IsShown()) << "Escape reached the dialog";
}

TEST_F(PacketsBorderTest, ShiftTabOpensTheLastRowAndTabLeavesForTheNextControl)
{
    border().SetFocus();
    PumpUntil([&] { return border().HasFocus(); });
    Key(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(&row(7), border().GetActiveRow());
    EXPECT_TRUE(EditShown() || border().GetComboList().IsShown());
    // Tab from the last field of the eighth row: the dialog's next control.
    Key(WXK_TAB);
    EXPECT_FALSE(EditShown());
    EXPECT_TRUE(PumpUntil([&] { return m_owner->m_after->HasFocus(); }));

    // Tab with nothing open opens the first row's first field.
    border().SetFocus();
    PumpUntil([&] { return border().HasFocus(); });
    Key(WXK_TAB);
    EXPECT_EQ(&row(0), border().GetActiveRow());
    EXPECT_TRUE(EditShown() || border().GetComboList().IsShown());
}

TEST_F(PacketsBorderTest, CopyAndPasteOnAnotherRowAfterTheQuestion)
{
    platform::ScopedClipboard clipboard;
    ClickAt(FieldPoint(3, CUSBPacket::FieldAddress));
    Key(WXK_ESCAPE);
    ASSERT_EQ(&row(3), border().GetActiveRow());
    border().CopyToClipboard();
    ASSERT_TRUE(clipboard.Get().HasFormat("BYTE"));

    ClickAt(FieldPoint(0, CUSBPacket::FieldAddress));
    Key(WXK_ESCAPE);
    m_boxes.Answer(IDNO);
    border().PasteFromClipboard();
    EXPECT_EQ(CUSBPacket::PidOut, m_owner->m_packets[0].GetPid()) << "No keeps the packet";
    m_boxes.Answer(IDYES);
    border().PasteFromClipboard();
    ASSERT_EQ(2u, m_boxes.Count());
    EXPECT_EQ("This will overwrite existing packet.\nAre you sure you want to paste here?", m_boxes.Last().text);
    EXPECT_EQ(CUSBPacket::PidSetup, m_owner->m_packets[0].GetPid());
    EXPECT_EQ(CUSBPacket::PidSetup, row(0).GetPacket()->GetPid());

    // A damaged record changes nothing and says so.
    platform::ClipboardBytes bad = packetsborder::PacketRecord(m_owner->m_packets[2]);
    bad.resize(bad.size() - 3);
    clipboard.Get().SetData("Byte", bad);
    border().PasteFromClipboard();
    ASSERT_EQ(3u, m_boxes.Count());
    EXPECT_EQ(MB_OK, m_boxes.Last().buttons());
    EXPECT_EQ(CUSBPacket::PidSetup, m_owner->m_packets[0].GetPid());
}

TEST_F(PacketsBorderTest, RightClickOnAHexFieldSwitchesItToBinaryEverywhere)
{
    EXPECT_TRUE(border().GetToolTip().IsOn());
    packetsborder::SMenuModel offered;
    border().m_chooseCommand = [&](const packetsborder::SMenuModel& model) {
        offered = model;
        return packetsborder::kBinary;
    };
    const wxPoint at = border().ClientToScreen(FieldPoint(0, CUSBPacket::FieldAddress));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpUntil([&] { return wxGetMousePosition() == at; });
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    PumpFor(300);
    EXPECT_TRUE(offered.IsEnabled(packetsborder::kColor));
    EXPECT_TRUE(offered.IsChecked(packetsborder::kHex));
    EXPECT_FALSE(offered.IsEnabled(packetsborder::kDecimal));
    EXPECT_FALSE(offered.IsEnabled(packetsborder::kAscii));
    // Both settings changed, the rows were rebuilt and show seven bits.
    EXPECT_EQ(CDisplayCell::BinaryDontCare, m_owner->m_settings.FindCell(4)->m_nDataFormat);
    EXPECT_EQ(CDisplayCell::BinaryDontCare, m_owner->m_viewerSettings.FindCell(4)->m_nDataFormat);
    for (int r : {0, 1, 7}) {
        const std::string shown = row(r).FindOwnCell(CUSBPacket::FieldAddress)->GetValueText().str();
        EXPECT_EQ(7u, shown.size()) << r << " " << shown;
        EXPECT_EQ(std::string::npos, shown.find_first_not_of("01X")) << r << " " << shown;
    }
    EXPECT_FALSE(border().GetToolTip().IsOn()) << "tips stay off after a menu";
}

TEST_F(PacketsBorderTest, AUserDefinedPacketTakesItsBitsFromTheDialog)
{
    m_owner->m_packets[5].SetPid(CUSBPacket::PidUserDefined);
    // No bits yet: the dialog opens with nothing ticked.
    m_owner->m_packets[5].SetDataText("", CDisplayCell::BinaryDontCare);
    m_owner->ApplySettingsToRows();
    border().Redraw();
    PumpFor(150);
    bool ticked = false;
    testsupport::Stepper stepper([&] {
        auto* dialog = dynamic_cast<CUserDefinedPacketDlg*>(wxWindow::FindWindowById(CUserDefinedPacketDlg::kDialogId));
        if (!dialog || !dialog->IsModal() || !dialog->IsShownOnScreen())
            return false;
        PumpFor(200);
        auto* token = testsupport::FindChild<wxCheckListBox>(dialog, CUserDefinedPacketDlg::kTokenListId);
        for (unsigned i = 0; i < token->GetCount(); ++i)
            EXPECT_FALSE(token->IsChecked(i)) << i;
        // "Token In" ticked with a click on its check box.
        int top = -1;
        for (int y = 0; y < token->GetClientSize().y && top < 0; ++y)
            if (token->HitTest(wxPoint(40, y)) == 1)
                top = y;
        const wxPoint box = token->ClientToScreen(wxPoint(10, top + 8));
        wxUIActionSimulator click;
        click.MouseMove(box);
        PumpUntil([&] { return wxGetMousePosition() == box; });
        click.MouseClick();
        PumpUntil([&] { return token->IsChecked(1); });
        ticked = token->IsChecked(1) && !token->IsChecked(0);
        const wxPoint ok = testsupport::ScreenCentre(testsupport::FindChild<wxButton>(dialog, wxID_OK));
        wxUIActionSimulator sim;
        sim.MouseMove(ok);
        PumpUntil([&] { return wxGetMousePosition() == ok; });
        sim.MouseClick();
        return true;
    });
    ClickAt(FieldPoint(5, CUSBPacket::FieldData));
    PumpUntil([&] { return stepper.Done(); });
    PumpFor(200);
    EXPECT_TRUE(ticked);
    // An IN token's bits, address and endpoint left open.
    const CString bits = m_owner->m_packets[5].GetDataText(CDisplayCell::BinaryDontCare);
    ASSERT_EQ(24, bits.GetLength()) << bits.str();
    EXPECT_EQ(CString("01101001"), bits.Left(8));
    EXPECT_EQ(CString('X', 16), bits.Mid(8));
    EXPECT_FALSE(m_owner->m_packets[5].GetPayload().UsesDataBlock());
}

TEST_F(PacketsBorderTest, TextExportWritesTheEightRowsOrThrows)
{
    const std::string path = testing::TempDir() + "packets-border-export.txt";
    border().SaveAsText(CString(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(0u, text.find("Tarvenel  -  Ostrelva Software  Text File For Packets Border. : \r\n"));
    EXPECT_NE(std::string::npos, text.find("Packet Number 1 : \r\nPacketType : Token Out\r\n"));
    EXPECT_NE(std::string::npos, text.find("Packet Number 8 : \r\nPacketType : TOKEN IN\r\n"));
    std::remove(path.c_str());
    EXPECT_THROW(border().SaveAsText("/nonexistent-folder/packets.txt"), CFileException);
}

// Print, through the system's print dialog (Print to File, PDF): the
// head line at the top of the page, the eight rows below it. (The rows'
// printer layout is not read from the rows afterwards: a screen paint
// that comes once the dialog has gone lays them out for the screen again.)
TEST_F(PacketsBorderTest, PrintDrawsTheRowsUnderTheHeadLineOrSaysWhyNot)
{
    testsupport::TempFolder folder;
    const std::string pdf = folder.Path("packets.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog([&] { border().Print(); }, pdf));
    EXPECT_EQ(0u, m_boxes.Count());
    testsupport::SaveWindowCapture(&border(), "packets-border-screen.png");
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    ASSERT_EQ(printed.pages, 1);
    const testsupport::CRenderedPage& page = printed.Page(1);
    EXPECT_GT(page.DarkShare(0, 0.03), 0) << "the head line";
    const auto rows = page.InkedRows(0.03, 1);
    EXPECT_GT(rows.first, 0.05) << "the rows start below the head line";
    EXPECT_GT(rows.second - rows.first, 0.15) << "eight rows down the page";
    EXPECT_NE(printed.Text().find("Token Out"), std::string::npos) << printed.Text();

    // Without a printer, or when the job cannot start, the user is told.
    border().m_print = [](wxPrintout&) { return packetsborder::EPrintResult::NoPrinter; };
    border().Print();
    ASSERT_EQ(1u, m_boxes.Count());
    EXPECT_EQ("Can not find printer. Please check installed/default printers.", m_boxes.Last().text);
    border().m_print = [](wxPrintout&) { return packetsborder::EPrintResult::Failed; };
    border().Print();
    ASSERT_EQ(2u, m_boxes.Count());
    EXPECT_EQ("Printing error occurred. Unable to find printer.", m_boxes.Last().text);
    // A print dialog cancelled says nothing.
    border().m_print = nullptr;
    EXPECT_TRUE(testsupport::CancelSystemPrintDialog([&] { border().Print(); }));
    EXPECT_EQ(2u, m_boxes.Count());

    // The window draws its screen rows again afterwards.
    border().Redraw();
    EXPECT_EQ(0, row(0).GetRect().top);
}

} // namespace
