// A decoding script as a user meets it in the trace: the script assigned
// to a device in the program's default assignments (with the device's
// endpoints in the default endpoint configuration), a sample file of that
// device opened with File > Open, the packet names and "Run Time Error" in
// the Interpreted Data cells, the decoded tables opened by a click on a
// cell and drawn under the row (looked at on screen), a field's sub-rows
// opened by a click on its expand box, the decoded-field popup on a value
// (Field Format, Byte Ordering) and the "Runtime Error" dialog of the
// failed message.
#include "app/hld/EndpointHLDAssignmentDlg.h"
#include "app/hld/UDDFieldTree.h"
#include "app/hld/UDDRuntimeErrorDlg.h"
#include "app/hld/UDDScriptFieldFormats.h"
#include "app/model/DisplayCell.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/CellEditor.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransactionRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/USBSetting.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/RowContextMenus.h"
#include "app/viewer/RowPopupCommands.h"
#include "app/viewer/PrintSetupDlg.h"
#include "app/viewer/TracePrintout.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerTransfers.h"
#include "app/viewer/ViewerWiring.h"
#include "platform/MessageBox.h"
#include "asl/UDDPacket.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/PrintToPdf.h"
#include "support/ScriptedTraceFile.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include "app/hld/ScriptCaptures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

constexpr int kInterpretedData = 26;
constexpr BYTE kDevice = 5;

// Two messages of device 5: "Read" (command OUT 1, status IN 3) and one
// whose decoding fails (first byte 0xEE).
void Session(capture_test::CCaptureBuilder& b)
{
    using namespace capture_test;
    struct SStep
    {
        BYTE endpoint;
        bool in;
        std::vector<BYTE> data;
    };
    const std::vector<SStep> steps = {
        {1, false, {0x28, 0x34, 0x12}}, {3, true, {0x53}}, {1, false, {0xEE, 0x01}}, {3, true, {0x53}}};
    b.SetPort(1);
    b.Event(kKindReset, 0, kFull, 10 * 60000);
    for (const SStep& s : steps) {
        b.Wait(600);
        b.Token(s.in ? kIn : kOut, kDevice, s.endpoint, kFull);
        b.Data(kData0, s.data, kFull);
        b.Handshake(kAck, kFull);
        b.Wait(58000);
    }
    b.Finish();
}

void Click(wxWindow* window, const wxPoint& client)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(client));
    wxYield();
    sim.MouseClick();
}

int PixelsOf(const wxImage& shot, COLORREF colour, int top = 0)
{
    const int r = colour & 0xFF;
    const int g = (colour >> 8) & 0xFF;
    const int b = (colour >> 16) & 0xFF;
    int count = 0;
    for (int y = std::max(0, top); y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (std::abs(shot.GetRed(x, y) - r) < 6 && std::abs(shot.GetGreen(x, y) - g) < 6 &&
                std::abs(shot.GetBlue(x, y) - b) < 6)
                ++count;
    return count;
}

class ScriptDecoding : public testsupport::CTraceShellTest
{
protected:
    ScriptDecoding() : CTraceShellTest("unused.smp") {}

    void SetUp() override
    {
        CTraceShellTest::SetUp();
        if (HasFatalFailure())
            return;
        m_trace = m_home->Root() / "script.smp";
        ASSERT_FALSE(capture_test::WriteScriptedTrace(m_trace, Session, 4000, m_app->GetDocManager()->GetTraceHost())
                         .empty());
        m_script = (m_home->Root() / "Staged.asl").string();
        std::ofstream(m_script) << ScriptText();
        // The script registered and assigned to device 5's endpoint 1 OUT
        // in the program's default assignments, which a trace without
        // assignments takes.
        CUSBSetting& settings = COstrelvaApp::Get()->GetSettings();
        // The device's endpoints in the program's default configuration,
        // which the trace takes too.
        settings.GetEndpointConfig().AddEntry(kDevice, 1, 2, CEndpointConfig::kTypeBulk, 8, FALSE, TRUE);
        settings.GetEndpointConfig().AddEntry(kDevice, 3, 1, CEndpointConfig::kTypeBulk, 8, FALSE, TRUE);
        if (!AssignByDefault())
            return;
        CByteArray endpoints;
        CByteArray directions;
        endpoints.Add(1);
        directions.Add(2);
        settings.GetUddScripts().Add("Staged", m_script.c_str(), 1, endpoints, directions);
        CHLDProtocolEndPoints* entry =
            settings.GetDecoderAssignments().AddProtocol(kDevice, endpoints, directions, CHLDProtocolEndPoints::kUserDefined);
        entry->SetScriptPath(m_script.c_str());
    }
    void TearDown() override
    {
        if (m_app)
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                doc->Modify(false);
        CTraceShellTest::TearDown();
    }

    virtual bool AssignByDefault() const { return true; }
    virtual std::string ScriptText() const
    {
        return hldtest::StagedScript(hldtest::kBulkEndpoints, "  ProtocolCommand = CmdOut\n  ProtocolStatus = StatIn\n");
    }

    CTraceViewerPane* Pane() const { return m_view->GetPane(); }

    void OpenTrace()
    {
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
            testsupport::ChooseFileType(chooser, "Sample File");
            testsupport::AcceptFile(chooser, m_trace.string());
        });
        ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"File", "Open..."}));
        m_view = nullptr;
        const wxString name = wxString::FromUTF8(m_trace.string());
        PumpUntil([&] {
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (dynamic_cast<CTransfersDoc*>(doc) && doc->GetFilename() == name)
                    m_view = dynamic_cast<CTransfersView*>(doc->GetFirstView());
            return m_view && m_view->GetPane() && m_view->GetPane()->GetRowWindow()->IsShownOnScreen() &&
                   m_view->GetPane()->GetRowWindow()->GetClientSize().y > 200;
        });
        ASSERT_NE(m_view, nullptr) << "the trace opened";
        PumpFor(300);
    }

    // The Interpreted Data cell of the transaction line that shows the
    // caption, with its transaction.
    struct SCaptionCell
    {
        CCellEditor* cell = nullptr;
        CUSBTransaction* transaction = nullptr;
    };
    SCaptionCell CaptionCell(const char* caption) const
    {
        for (auto& row : Pane()->GetRows()) {
            auto* transfer = dynamic_cast<CTransferRowRenderer*>(row.get());
            for (int s = 0; transfer && s < transfer->GetSubRowCount(); ++s) {
                CSplitRowRenderer* split = transfer->GetSubRow(s);
                for (int t = 0; split && t < split->GetSubRowCount(); ++t) {
                    CTransactionRowRenderer* line = split->GetSubRow(t);
                    CUSBTransaction* x = line ? line->GetTransaction() : nullptr;
                    if (!x || !x->GetDecodingResult() || x->GetDecodingResult()->GetCommand() != caption)
                        continue;
                    if (CCellEditor* cell = line->FindCell(kInterpretedData, CDisplayCell::PacketFieldFlag))
                        return {cell, x};
                }
            }
        }
        return {};
    }

    wxImage Screen(const char* name) const
    {
        wxWindow* rows = Pane()->GetRowWindow();
        rows->Refresh();
        rows->Update();
        PumpFor(200);
        const wxImage shot = testsupport::CaptureScreen(wxRect(rows->GetScreenPosition(), rows->GetClientSize()));
        if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
            shot.SaveFile(wxString::FromUTF8(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
        return shot;
    }
    static CPoint Middle(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    // The whole trace printed to a PDF file, as text.
    std::string PrintedText(const char* name) const
    {
        viewer::SPrintRange range;
        m_view->GetTraceDocument()->GetEngine().PositionFromNumber(range.start, 1, 0, Pane()->GetVisibleLevels());
        range.end = Pane()->GetLastPosition(Pane()->GetVisibleLevels());
        const char* keep = std::getenv("OSTRELVA_TEST_CAPTURE_DIR");
        const std::string pdf =
            keep ? std::string(keep) + "/" + name + ".pdf" : (m_home->Root() / (std::string(name) + ".pdf")).string();
        viewer::CTracePrintout printout(Pane(), range, false, "script.smp");
        if (range.start.IsNull() || !testsupport::printToPdf(printout, pdf))
            return {};
        return testsupport::pdfText(pdf);
    }

    std::string m_script;
};

TEST_F(ScriptDecoding, CaptionsTablesExpandBoxAndRuntimeErrors)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    PumpUntil([&] { return CaptionCell("Read").cell && CaptionCell("Run Time Error").cell; });
    const SCaptionCell read = CaptionCell("Read");
    ASSERT_NE(read.cell, nullptr) << "the packet's name is the caption";
    EXPECT_EQ(std::string(read.cell->GetValueText().c_str()), "Read");
    ASSERT_NE(CaptionCell("Run Time Error").cell, nullptr);
    EXPECT_EQ(std::string(read.transaction->GetDecodingResult()->GetProtocolText().c_str()), "Staged");

    // A click on the cell opens the packet's tables under the row: their
    // purple title and header appear below the cell, where none were.
    const wxImage before = Screen("script-captions");
    EXPECT_EQ(PixelsOf(before, kUDDHeaderFill), 0);
    const CRect cell = read.cell->GetCellRect();
    const CPoint middle = Middle(cell);
    Click(Pane()->GetRowWindow(), wxPoint(middle.x, middle.y));
    PumpUntil([&] { return CaptionCell("Read").transaction->IsDecodingExpanded() != FALSE; });
    const wxImage opened = Screen("script-tables");
    const CRect below = CaptionCell("Read").cell->GetCellRect();
    EXPECT_GT(PixelsOf(opened, kUDDHeaderFill, below.bottom), 300) << "the tables under the Read row";
    EXPECT_EQ(PixelsOf(opened, UDDRowFill(1)), 0) << "no sub-field rows yet";

    // The Operation row has a sub-field: a click on its expand box shows
    // it, in the colour of the first level, and the script's settings keep
    // the row open.
    CUSBTransaction* command = CaptionCell("Read").transaction;
    ASSERT_NE(command->GetDecodingLayout(), nullptr);
    auto* tree = dynamic_cast<CUDDFieldTree*>(command->GetDecodingLayout()->GetFieldTree());
    ASSERT_NE(tree, nullptr);
    CUDDFieldRow* op = tree->GetTable(0)->GetRow(1);
    ASSERT_TRUE(op->HasSubFields());
    const CRect box = op->GetExpandBox();
    ASSERT_GT(box.Width(), 0);
    // The box is drawn: its dark outline and "+" inside the Offset cell.
    int boxPixels = 0;
    // (Inside the box, away from the cell's own outline.)
    for (int y = std::max<int>(0, box.top + 3); y < std::min<int>(opened.GetHeight(), box.bottom - 2); ++y)
        for (int x = std::max<int>(0, box.left + 3); x < std::min<int>(opened.GetWidth(), box.right - 2); ++x)
            if (opened.GetRed(x, y) < 100 && opened.GetGreen(x, y) < 100 && opened.GetBlue(x, y) < 100)
                ++boxPixels;
    EXPECT_GT(boxPixels, 15) << "the expand box's picture";
    Click(Pane()->GetRowWindow(), wxPoint(box.left + 8, box.top + 8));
    CUDDScriptFieldFormats* formats =
        COstrelvaApp::Get()->GetSettings().GetFieldFormats().FindOrAddScript(m_script.c_str());
    PumpUntil([&] { return formats->IsExpanded("Op") != FALSE; });
    EXPECT_TRUE(formats->IsExpanded("Op"));
    const wxImage expanded = Screen("script-expanded");
    EXPECT_GT(PixelsOf(expanded, UDDRowFill(1), below.bottom), 200) << "the sub-field's row";

    // The popup on the value of the three-byte Rest field offers the field
    // formats and byte orders; Binary, then "LSB --> MSB", are kept for the
    // field and shown when the tables are built again.
    auto* controller = viewerwiring::RowControllerOf(*Pane()->GetRowWindow());
    ASSERT_NE(controller, nullptr);
    const auto restRow = [&] {
        auto* t = dynamic_cast<CUDDFieldTree*>(CaptionCell("Read").transaction->GetDecodingLayout()->GetFieldTree());
        return t ? t->GetTable(0)->GetRow(2) : nullptr;
    };
    ASSERT_NE(restRow(), nullptr);
    EXPECT_EQ(std::string(restRow()->GetCell(1).text.c_str()), "Rest");
    const CPoint valuePoint = Middle(restRow()->GetValueRect());
    const wxPoint point(valuePoint.x, valuePoint.y);
    rowmenus::CMenuModel menu;
    ASSERT_EQ(controller->PrepareContextMenu(point, menu), rowmenus::kDecodedFieldMenu);
    EXPECT_TRUE(menu.IsChecked(rowmenus::kFieldFormatHex));
    EXPECT_TRUE(menu.IsChecked(rowmenus::kByteOrderMsb));
    controller->m_chooseCommand = [](const rowmenus::CMenuModel&) { return int(rowmenus::kFieldFormatBinary); };
    controller->ShowContextMenu(point);
    PumpUntil([&] { return formats->GetDisplayFormat("Rest") == 4; });
    EXPECT_EQ(formats->GetDisplayFormat("Rest"), 4);
    Screen("script-binary");
    ASSERT_NE(restRow(), nullptr);
    EXPECT_EQ(std::string(restRow()->GetCell(3).text.c_str()), "0b00110100 00010010 01010011");
    const CPoint again = Middle(restRow()->GetValueRect());
    controller->m_chooseCommand = [](const rowmenus::CMenuModel&) { return int(rowmenus::kByteOrderLsb); };
    controller->ShowContextMenu(wxPoint(again.x, again.y));
    PumpUntil([&] { return formats->IsMsbFirst("Rest") == FALSE; });
    Screen("script-lsb");
    ASSERT_NE(restRow(), nullptr);
    EXPECT_EQ(std::string(restRow()->GetCell(3).text.c_str()), "0b01010011 00010010 00110100");
    EXPECT_EQ(std::string(restRow()->GetCell(4).text.c_str()), "rest (LSB->MSB)");

    // The failed message's cell opens the "Runtime Error" dialog with the
    // engine's errors.
    const SCaptionCell failed = CaptionCell("Run Time Error");
    ASSERT_NE(failed.cell, nullptr);
    ASSERT_GT(failed.transaction->GetErrorHandler().GetNumberOfErrors(), 0);
    std::string title;
    int rows = -1;
    const CPoint at = Middle(failed.cell->GetCellRect());
    const bool ran = testsupport::WithModalDialog<CUDDRuntimeErrorDlg>(
        [&](CUDDRuntimeErrorDlg& dialog) {
            title = dialog.GetTitle().ToStdString();
            rows = dialog.GetList()->GetItemCount();
            testsupport::ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { Click(Pane()->GetRowWindow(), wxPoint(at.x, at.y)); }, 10000);
    EXPECT_TRUE(ran) << "the dialog came";
    EXPECT_EQ(title, "Runtime Error");
    EXPECT_EQ(rows, failed.transaction->GetErrorHandler().GetNumberOfErrors());
}

// The same device, its script giving the Rest field a valid range of 1 to
// 2: the Read message's three-byte Rest (0x341253) is a protocol error.
class ScriptProtocolErrors : public ScriptDecoding
{
protected:
    std::string ScriptText() const override
    {
        std::string text = ScriptDecoding::ScriptText();
        const std::string options = "EndOptions\n";
        const size_t at = text.find(options);
        if (at != std::string::npos)
            text.insert(at + options.size(), "ValidRanges\n  Rest = (1, 2);\nEndValidRanges\n");
        return text;
    }
};

TEST_F(ScriptProtocolErrors, ErrorIconOfTheTableHeaderOpensTheProtocolErrors)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    PumpUntil([&] { return CaptionCell("Read").cell != nullptr; });
    const SCaptionCell read = CaptionCell("Read");
    ASSERT_NE(read.cell, nullptr);
    const CPoint middle = Middle(read.cell->GetCellRect());
    Click(Pane()->GetRowWindow(), wxPoint(middle.x, middle.y));
    PumpUntil([&] { return CaptionCell("Read").transaction->IsDecodingExpanded() != FALSE; });
    ASSERT_TRUE(CaptionCell("Read").transaction->IsDecodingExpanded());
    const auto header = [&]() -> CUDDFieldRow* {
        CUSBTransaction* x = CaptionCell("Read").transaction;
        auto* tree = x && x->GetDecodingLayout() ? dynamic_cast<CUDDFieldTree*>(x->GetDecodingLayout()->GetFieldTree())
                                                 : nullptr;
        return tree ? tree->GetTable(0)->GetRow(0) : nullptr;
    };
    ASSERT_NE(header(), nullptr);
    ASSERT_TRUE(header()->IsHeader());
    CUDDPacket* packet = dynamic_cast<CUDDFieldTree*>(
                             CaptionCell("Read").transaction->GetDecodingLayout()->GetFieldTree())
                             ->GetTable(0)
                             ->GetPacket();
    ASSERT_NE(packet, nullptr);
    ASSERT_GT(packet->GetNumberOfProtocolError(), 0);

    // The icon is drawn at the header's last cell: inside its square the
    // picture differs from the header's purple.
    const wxImage shot = Screen("script-protocol-error-icon");
    const CRect icon = header()->GetErrorIcon();
    ASSERT_EQ(icon.Width(), kUDDIconSize);
    int picture = 0;
    for (int y = std::max<int>(0, icon.top); y < std::min<int>(shot.GetHeight(), icon.bottom); ++y)
        for (int x = std::max<int>(0, icon.left); x < std::min<int>(shot.GetWidth(), icon.right); ++x)
            if (std::abs(shot.GetRed(x, y) - 200) + std::abs(shot.GetGreen(x, y) - 100) +
                    std::abs(shot.GetBlue(x, y) - 200) > 30)
                ++picture;
    EXPECT_GT(picture, 20) << "the error icon's picture";

    // A click on it opens "Protocol Error" with the packet's errors and the
    // field concerned.
    std::string title;
    int rows = -1;
    std::string field;
    std::string firstColumn;
    const CPoint at = Middle(icon);
    const bool ran = testsupport::WithModalDialog<CUDDRuntimeErrorDlg>(
        [&](CUDDRuntimeErrorDlg& dialog) {
            title = dialog.GetTitle().ToStdString();
            rows = dialog.GetList()->GetItemCount();
            if (rows > 0)
                field = dialog.GetList()->GetItemText(0, 1).ToStdString();
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            if (dialog.GetList()->GetColumn(1, column))
                firstColumn = column.GetText().ToStdString();
            testsupport::ClickControl(dialog.FindWindow(wxID_CANCEL));
        },
        [&] { Click(Pane()->GetRowWindow(), wxPoint(at.x, at.y)); }, 10000);
    EXPECT_TRUE(ran) << "the dialog came";
    EXPECT_EQ(title, "Protocol Error");
    EXPECT_EQ(firstColumn, "FieldName");
    EXPECT_EQ(rows, packet->GetNumberOfProtocolError());
    EXPECT_EQ(field, "Rest");
    // The click on the icon left the tables open.
    EXPECT_TRUE(CaptionCell("Read").transaction->IsDecodingExpanded());
}

// Trace > Open\Close Interpret Data opens the script's tables under every
// decoded row, and the same command shuts them again.
TEST_F(ScriptDecoding, OpenCloseInterpretDataFromTheTraceMenu)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    PumpUntil([&] { return CaptionCell("Read").cell && CaptionCell("Run Time Error").cell; });
    ASSERT_NE(CaptionCell("Read").cell, nullptr);
    EXPECT_EQ(PixelsOf(Screen("script-menu-closed"), kUDDHeaderFill), 0);

    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Open\\Close Interpret Data"}));
    PumpUntil([&] { return CaptionCell("Read").transaction->IsDecodingExpanded() != FALSE; });
    ASSERT_TRUE(CaptionCell("Read").transaction->IsDecodingExpanded());
    const wxImage opened = Screen("script-menu-open");
    const CRect below = CaptionCell("Read").cell->GetCellRect();
    EXPECT_GT(PixelsOf(opened, kUDDHeaderFill, below.bottom), 300) << "the tables under the Read row";
    // Printed, the rows carry their open tables too.
    const std::string printed = PrintedText("script-menu-open");
    for (const char* expected : {"Field Name", "Operation", "rest (MSB->LSB)"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << " in\n" << printed;

    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Open\\Close Interpret Data"}));
    PumpUntil([&] { return CaptionCell("Read").transaction->IsDecodingExpanded() == FALSE; });
    EXPECT_FALSE(CaptionCell("Read").transaction->IsDecodingExpanded());
    EXPECT_EQ(PixelsOf(Screen("script-menu-shut"), kUDDHeaderFill), 0) << "the tables are gone";
}

// Runs what the user does once the file chooser is open, looking for it on
// a GLib timer: the chooser opens from a button of a modal dialog, whose
// loop must be left free to deliver the click.
struct ScriptDecodingSChooserWait
{
    std::function<void(GtkWidget*)> user;
    int attemptsLeft = 500;

    static gboolean Step(gpointer data)
    {
        auto* wait = static_cast<ScriptDecodingSChooserWait*>(data);
        if (GtkWidget* chooser = testsupport::NextFileChooser()) {
            wait->user(chooser);
        } else if (--wait->attemptsLeft > 0) {
            return G_SOURCE_CONTINUE;
        } else {
            ADD_FAILURE() << "no file chooser open";
        }
        delete wait;
        return G_SOURCE_REMOVE;
    }
};

// The script neither registered nor assigned beforehand: the user adds it
// in the assignment dialog and assigns it to device 5's command endpoint.
class ScriptAssignedInTheDialog : public ScriptDecoding, public platform::IMessageBoxHandler
{
protected:
    bool AssignByDefault() const override { return false; }
    // Command OUT 1 and status IN 3 only: the two endpoints the user picks.
    std::string ScriptText() const override
    {
        return hldtest::StagedScript(
            "  Endpoint = CmdOut { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 8 Direction = Out }\n"
            "  Endpoint = StatIn { EndpointNumber = 3 EndpointType = Bulk MaximumPacketSize = 8 Direction = In }\n",
            "  ProtocolCommand = CmdOut\n  ProtocolStatus = StatIn\n");
    }
    void SetUp() override
    {
        ScriptDecoding::SetUp();
        platform::SetMessageBoxHandler(this);
    }
    void TearDown() override
    {
        platform::SetMessageBoxHandler(nullptr);
        ScriptDecoding::TearDown();
    }
    int Show(const platform::MessageBoxRequest& request) override
    {
        m_messages.push_back(request.text);
        return platform::MessageBoxDefaultAnswer(request.type);
    }
    std::vector<std::string> m_messages;

    static void ClickWith(wxWindow* window, const wxPoint& client, bool ctrl)
    {
        wxUIActionSimulator sim;
        sim.MouseMove(window->ClientToScreen(client));
        wxYield();
        if (ctrl) {
            sim.KeyDown(WXK_CONTROL);
            wxYield();
        }
        sim.MouseClick();
        wxYield();
        if (ctrl)
            sim.KeyUp(WXK_CONTROL);
    }
    static void ClickCentre(wxWindow* window)
    {
        Click(window, wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
    }

    // The Interpreted Data cell of the transfer row that shows the caption.
    struct STransferCaption
    {
        CCellEditor* cell = nullptr;
        CUSBTransfer* transfer = nullptr;
    };
    STransferCaption TransferCaption(const char* caption) const
    {
        for (auto& row : Pane()->GetRows()) {
            auto* line = dynamic_cast<CTransferRowRenderer*>(row.get());
            CUSBTransfer* t = line ? line->GetTransfer() : nullptr;
            if (!t || !t->GetDecodingResult() || t->GetDecodingResult()->GetCommand() != caption)
                continue;
            if (CCellEditor* cell = line->FindCell(kInterpretedData, CDisplayCell::PacketFieldFlag))
                return {cell, t};
        }
        return {};
    }
};

// OK turns the device's endpoints into the non-control view: its rows are
// bulk transfers gathered from the trace's transactions, and the script's
// caption stands on the transfer that starts the message.
TEST_F(ScriptAssignedInTheDialog, AddScriptAssignAndDecodeInTheTrace)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    PumpFor(300);
    EXPECT_EQ(CaptionCell("Read").cell, nullptr) << "nothing decodes before the assignment";
    CUDDScriptList& registry = COstrelvaApp::Get()->GetSettings().GetUddScripts();
    const int before = registry.GetCount();

    auto grid = [](CEndpointHLDAssignmentDlg& d, int id) { return dynamic_cast<wxGrid*>(d.FindWindow(id)); };
    std::vector<std::function<bool(CEndpointHLDAssignmentDlg&)>> ready;
    std::vector<std::function<void(CEndpointHLDAssignmentDlg&)>> steps;
    std::vector<std::string> assignedRows;
    // Add: the chooser answered with the script.
    ready.push_back([](CEndpointHLDAssignmentDlg&) { return true; });
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) {
        const std::string path = m_script;
        g_timeout_add(20, &ScriptDecodingSChooserWait::Step, new ScriptDecodingSChooserWait{[path](GtkWidget* chooser) {
                          testsupport::AcceptFile(chooser, path);
                      }});
        ClickCentre(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ADD_SCRIPT));
    });
    // Device 5's row.
    ready.push_back([&](CEndpointHLDAssignmentDlg&) { return registry.GetCount() > before; });
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) {
        wxGrid* devices = grid(d, CEndpointHLDAssignmentDlg::IDC_DEVICE_GRID);
        for (int r = 0; r < d.GetModel().GetDeviceCount(); ++r)
            if (d.GetModel().GetDeviceAddress(r) == kDevice) {
                const wxRect cell = devices->CellToRect(r, 0);
                Click(devices->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
            }
    });
    // Its two endpoints, the second with Ctrl held.
    const auto endpoint = [&](const char* label, bool ctrl) {
        ready.push_back([label](CEndpointHLDAssignmentDlg& d) {
            wxGrid* endpoints = dynamic_cast<wxGrid*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID));
            for (int r = 0; r < endpoints->GetNumberRows(); ++r)
                if (endpoints->GetCellValue(r, 0) == label)
                    return true;
            return false;
        });
        steps.push_back([label, ctrl](CEndpointHLDAssignmentDlg& d) {
            wxGrid* endpoints = dynamic_cast<wxGrid*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID));
            for (int r = 0; r < endpoints->GetNumberRows(); ++r)
                if (endpoints->GetCellValue(r, 0) == label) {
                    const wxRect cell = endpoints->CellToRect(r, 0);
                    ClickWith(endpoints->GetGridWindow(), wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2),
                              ctrl);
                }
        });
    };
    endpoint("0x03(IN)", false);
    endpoint("0x01(OUT)", true);
    // The script's row of the protocol list, then "Add To Assigned List".
    ready.push_back([](CEndpointHLDAssignmentDlg&) { return true; });
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) {
        auto* list = dynamic_cast<wxListCtrl*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_PROTOCOL_LIST));
        for (long i = 0; i < list->GetItemCount(); ++i)
            if (list->GetItemText(i, 0) == "Staged") {
                list->EnsureVisible(i);
                wxRect item;
                list->GetItemRect(i, item);
                Click(list, wxPoint(item.x + 20, item.y + item.height / 2));
            }
    });
    ready.push_back([](CEndpointHLDAssignmentDlg&) { return true; });
    steps.push_back(
        [&](CEndpointHLDAssignmentDlg& d) { ClickCentre(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ADD_TO_ASSIGNED)); });
    // The assigned list's rows, then OK.
    ready.push_back([](CEndpointHLDAssignmentDlg&) { return true; });
    steps.push_back([&](CEndpointHLDAssignmentDlg& d) {
        auto* assigned = dynamic_cast<wxListCtrl*>(d.FindWindow(CEndpointHLDAssignmentDlg::IDC_ASSIGNED_LIST));
        for (long i = 0; i < assigned->GetItemCount(); ++i)
            assignedRows.push_back(std::string(assigned->GetItemText(i, 0).utf8_str()) + "|" +
                                   std::string(assigned->GetItemText(i, 1).utf8_str()) + "|" +
                                   std::string(assigned->GetItemText(i, 2).utf8_str()));
        ClickCentre(d.FindWindow(wxID_OK));
    });

    size_t next = 0;
    int waited = 0;
    testsupport::Stepper stepper([&] {
        auto* dialog = testsupport::ShownModal<CEndpointHLDAssignmentDlg>();
        if (!dialog)
            return next > 0;
        if (next < steps.size() && ready[next](*dialog)) {
            steps[next++](*dialog);
            waited = 0;
        } else if (++waited > 400) {
            // A step that never came ready: the dialog is left, the test fails below.
            std::vector<std::string> labels;
            wxGrid* endpoints = grid(*dialog, CEndpointHLDAssignmentDlg::IDC_ENDPOINT_GRID);
            for (int r = 0; endpoints && r < endpoints->GetNumberRows(); ++r)
                labels.push_back(endpoints->GetCellValue(r, 0).ToStdString());
            ADD_FAILURE() << "step " << next << " never ready; endpoint rows: " << ::testing::PrintToString(labels);
            dialog->EndModal(wxID_CANCEL);
            next = steps.size() + 1;
        }
        return false;
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Endpoint and High Level Interpretation Assignment Dialog"}));
    PumpUntil([&] { return stepper.Done(); }, 30000);
    EXPECT_EQ(next, steps.size()) << "every step reached the dialog";
    EXPECT_EQ(m_messages, std::vector<std::string>{});
    EXPECT_EQ(assignedRows, std::vector<std::string>{"0x05|0x03-IN, 0x01-OUT|Staged"});

    // The trace decodes with the script: the packet names and the failed
    // message in the Interpreted Data cells of the bulk transfers.
    PumpUntil([&] { return TransferCaption("Read").cell && TransferCaption("Run Time Error").cell; });
    Screen("script-user-after-ok");
    const STransferCaption read = TransferCaption("Read");
    ASSERT_NE(read.cell, nullptr) << "the user's assignment decodes the device's messages";
    EXPECT_NE(TransferCaption("Run Time Error").cell, nullptr);
    EXPECT_EQ(std::string(read.transfer->GetDecodingResult()->GetProtocolText().c_str()), "Staged");
    EXPECT_EQ(std::string(read.cell->GetValueText().c_str()), "Read");
    // The transfer's transaction is the trace's own: it carries the same
    // caption, shown when the transfer is opened.
    const CUSBTransaction* first = read.transfer->GetSplitAt(0)->GetTransactionAt(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetDecodingResult(), nullptr);
    EXPECT_EQ(std::string(first->GetDecodingResult()->GetCommand().c_str()), "Read");
    // A click on the cell opens the script's tables under the row.
    const wxImage closed = Screen("script-user-assigned");
    EXPECT_EQ(PixelsOf(closed, kUDDHeaderFill), 0);
    const CPoint middle = Middle(read.cell->GetCellRect());
    Click(Pane()->GetRowWindow(), wxPoint(middle.x, middle.y));
    PumpUntil([&] { return TransferCaption("Read").transfer->IsDecodingExpanded() != FALSE; });
    ASSERT_TRUE(TransferCaption("Read").transfer->IsDecodingExpanded());
    const wxImage opened = Screen("script-user-assigned-tables");
    EXPECT_GT(PixelsOf(opened, kUDDHeaderFill, TransferCaption("Read").cell->GetCellRect().bottom), 300);
    // Printed, the bulk transfer carries its open tables too.
    const std::string printed = PrintedText("script-user-assigned");
    for (const char* expected : {"Bulk Transfer", "Operation", "rest (MSB->LSB)"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << " in\n" << printed;
}

} // namespace
