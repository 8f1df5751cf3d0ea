// Decoded messages under split rows: a full-speed Bluetooth controller
// behind a high-speed hub takes its HCI commands in class control transfers
// whose stages are split transactions; the trace opened with File > Open,
// the first transfer opened by a click on its expand box, shows each split
// as a row of its own with the command's caption in its Interpreted Data
// cell; a click on the cell opens the command's field blocks under the
// split's line (read back from the screen), moving the rows below down, and
// a second click shuts them.
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/UDDFieldTree.h"
#include "app/hld/UDDScriptFieldFormats.h"
#include "app/hld/UDDScriptList.h"
#include "app/model/DisplayCell.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransfer.h"
#include "app/render/CellEditor.h"
#include "app/render/SplitRowRenderer.h"
#include "app/render/TransferRowRenderer.h"
#include "app/shell/OstrelvaApp.h"
#include "app/shell/USBSetting.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/PrintSetupDlg.h"
#include "app/viewer/TracePrintout.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/ViewerTransfers.h"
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
#include <wx/uiaction.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

constexpr int kInterpretedData = 26;
constexpr BYTE kDevice = 6;
constexpr int kHub = 1;
constexpr int kHubPort = 2;
constexpr int kControlType = 0;
constexpr int kHciCommand = 9;

// Two HCI commands (Reset, then Read Local Version Information) sent by a
// full-speed Bluetooth controller's host behind a high-speed hub: class
// control transfers whose stages are start and complete splits.
void Session(capture_test::CCaptureBuilder& b)
{
    using namespace capture_test;
    b.SetPort(1);
    b.Event(kKindReset, 0, kHigh, 10 * 60000);
    const auto command = [&](const std::vector<BYTE>& parameters) {
        const std::vector<BYTE> setup = {0x20, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<BYTE>(parameters.size()), 0x00};
        b.Wait(600);
        b.Split(kHub, false, kHubPort, 0, 0, kControlType);
        b.Transaction(kSetup, kDevice, 0, kData0, setup, kAck, kHigh);
        b.Wait(3000);
        b.Split(kHub, true, kHubPort, 0, 0, kControlType);
        b.Transaction(kSetup, kDevice, 0, kAck, kHigh);
        b.Wait(3000);
        b.Split(kHub, false, kHubPort, 0, 0, kControlType);
        b.Transaction(kOut, kDevice, 0, kData1, parameters, kAck, kHigh);
        b.Wait(3000);
        b.Split(kHub, true, kHubPort, 0, 0, kControlType);
        b.Transaction(kOut, kDevice, 0, kAck, kHigh);
        b.Wait(3000);
        b.Split(kHub, false, kHubPort, 0, 0, kControlType);
        b.Transaction(kIn, kDevice, 0, kAck, kHigh);
        b.Wait(3000);
        b.Split(kHub, true, kHubPort, 0, 0, kControlType);
        b.Transaction(kIn, kDevice, 0, kData1, {}, kNoPid, kHigh);
        b.Wait(50000);
    };
    command({0x03, 0x0C, 0x00});
    command({0x01, 0x10, 0x00});
    b.Finish();
}

void Click(wxWindow* window, const wxPoint& client)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(client));
    wxYield();
    sim.MouseClick();
}

// Pixels of the blocks' purple caption and header at or below a line.
int HeaderPixels(const wxImage& shot, int top)
{
    int count = 0;
    for (int y = std::max(0, top); y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (std::abs(shot.GetRed(x, y) - 200) < 12 && std::abs(shot.GetGreen(x, y) - 100) < 12 &&
                std::abs(shot.GetBlue(x, y) - 200) < 12)
                ++count;
    return count;
}

class SplitRowDecoding : public testsupport::CTraceShellTest
{
protected:
    SplitRowDecoding() : CTraceShellTest("unused.smp") {}

    void SetUp() override
    {
        CTraceShellTest::SetUp();
        if (HasFatalFailure())
            return;
        m_trace = m_home->Root() / "split-storage.smp";
        ASSERT_FALSE(capture_test::WriteScriptedTrace(m_trace, Session, 4000, m_app->GetDocManager()->GetTraceHost())
                         .empty());
        Assign();
    }
    // HCI commands on the device's control endpoint in the program's
    // default assignments, which a trace without assignments takes.
    virtual void Assign()
    {
        CByteArray endpoints;
        CByteArray directions;
        endpoints.Add(0);
        directions.Add(0);
        COstrelvaApp::Get()->GetSettings().GetDecoderAssignments().AddProtocol(kDevice, endpoints, directions,
                                                                               kHciCommand);
    }
    void TearDown() override
    {
        if (m_app)
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                doc->Modify(false);
        CTraceShellTest::TearDown();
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

    // The Interpreted Data cell of the split row showing the caption.
    struct SSplitCaption
    {
        CCellEditor* cell = nullptr;
        CSplitRowRenderer* row = nullptr;
        CUSBSplit* split = nullptr;
    };
    SSplitCaption SplitCaption(const char* caption) const
    {
        for (auto& row : Pane()->GetRows()) {
            auto* transfer = dynamic_cast<CTransferRowRenderer*>(row.get());
            for (int s = 0; transfer && s < transfer->GetSubRowCount(); ++s) {
                CSplitRowRenderer* line = transfer->GetSubRow(s);
                CUSBSplit* split = line ? line->GetSplit() : nullptr;
                if (!split || !split->GetDecodingResult() || split->GetDecodingResult()->GetCommand() != caption)
                    continue;
                if (CCellEditor* cell = line->FindCell(kInterpretedData, CDisplayCell::PacketFieldFlag))
                    return {cell, line, split};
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
    CTransferRowRenderer* FirstTransfer() const
    {
        for (auto& row : Pane()->GetRows())
            if (auto* transfer = dynamic_cast<CTransferRowRenderer*>(row.get()))
                if (transfer->GetTransfer() && transfer->GetTransfer()->GetType() != CUSBTransfer::TypeNone)
                    return transfer;
        return nullptr;
    }
    // The first command's transfer opened by a click on its expand box.
    void OpenFirstTransfer()
    {
        PumpUntil([&] { return FirstTransfer() != nullptr; });
        ASSERT_NE(FirstTransfer(), nullptr);
        Click(Pane()->GetRowWindow(), Middle(FirstTransfer()->GetExpandBox()));
        PumpUntil([&] { return FirstTransfer()->GetTransfer()->IsExpanded() != FALSE; });
        ASSERT_TRUE(FirstTransfer()->GetTransfer()->IsExpanded());
    }
    static wxPoint Middle(const CRect& r) { return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
};

TEST_F(SplitRowDecoding, CellOpensAndShutsTheBlocksUnderTheSplitLine)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    OpenFirstTransfer();
    ASSERT_FALSE(HasFatalFailure());
    PumpUntil([&] { return SplitCaption("Reset").cell != nullptr; });
    Screen("split-expanded");
    const SSplitCaption reset = SplitCaption("Reset");
    ASSERT_NE(reset.cell, nullptr) << "the command's split row shows its caption";
    EXPECT_EQ(std::string(reset.cell->GetValueText().c_str()), "Reset");
    ASSERT_FALSE(reset.split->IsDecodingExpanded());
    const wxImage closed = Screen("split-closed");
    EXPECT_EQ(HeaderPixels(closed, 0), 0) << "no blocks before the click";
    const int rowsBefore = reset.row->GetRowCount();
    // The data stage's split row, under the setup split.
    const auto dataSplitTop = [&] {
        CSplitRowRenderer* data = FirstTransfer()->GetSubRow(1);
        return data ? data->GetRect().top : -1;
    };
    const int dataTopBefore = dataSplitTop();
    ASSERT_GT(dataTopBefore, 0);

    Click(Pane()->GetRowWindow(), Middle(reset.cell->GetCellRect()));
    PumpUntil([&] { return SplitCaption("Reset").split->IsDecodingExpanded() != FALSE; });
    ASSERT_TRUE(SplitCaption("Reset").split->IsDecodingExpanded());
    const wxImage opened = Screen("split-blocks");
    const SSplitCaption after = SplitCaption("Reset");
    const CRect cell = after.cell->GetCellRect();
    // The command's request block under the split line, nothing above it.
    EXPECT_GT(HeaderPixels(opened, cell.bottom), 200) << "the blocks under the Reset split";
    EXPECT_EQ(HeaderPixels(opened, 0), HeaderPixels(opened, cell.bottom)) << "nothing drawn above the line";
    ASSERT_NE(after.split->GetDecodingLayout(), nullptr);
    EXPECT_EQ(after.row->GetDecodedBlocks(), after.split->GetDecodingLayout());
    // The blocks take lines of their own: the split's line count grows, and
    // the rows after it move down by their room.
    EXPECT_GT(after.row->GetRowCount(), rowsBefore);
    const CRect blocks = after.split->GetDecodingLayout()->GetRect();
    EXPECT_GE(dataSplitTop() - dataTopBefore, blocks.Height()) << "the next split's row moved down";
    EXPECT_LT(blocks.bottom, dataSplitTop()) << "the blocks end above the next split's row";

    // A click on the cell again (not taken as a double click) shuts them.
    PumpFor(800);
    Click(Pane()->GetRowWindow(), Middle(SplitCaption("Reset").cell->GetCellRect()));
    PumpUntil([&] { return SplitCaption("Reset").split->IsDecodingExpanded() == FALSE; });
    EXPECT_FALSE(SplitCaption("Reset").split->IsDecodingExpanded());
    EXPECT_EQ(HeaderPixels(Screen("split-shut"), 0), 0) << "the blocks are gone";
    EXPECT_EQ(SplitCaption("Reset").row->GetRowCount(), rowsBefore);
}

// Printing the trace with the command's blocks open under its setup split:
// the printed page carries the blocks' texts, as the screen does.
TEST_F(SplitRowDecoding, PrintedSplitRowsDrawTheirBlocks)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    OpenFirstTransfer();
    ASSERT_FALSE(HasFatalFailure());
    PumpUntil([&] { return SplitCaption("Reset").cell != nullptr; });
    ASSERT_NE(SplitCaption("Reset").cell, nullptr);
    Click(Pane()->GetRowWindow(), Middle(SplitCaption("Reset").cell->GetCellRect()));
    PumpUntil([&] { return SplitCaption("Reset").split->IsDecodingExpanded() != FALSE; });
    ASSERT_TRUE(SplitCaption("Reset").split->IsDecodingExpanded());

    CTraceEngine& engine = m_view->GetTraceDocument()->GetEngine();
    viewer::SPrintRange range;
    engine.PositionFromNumber(range.start, 1, 0, Pane()->GetVisibleLevels());
    range.end = Pane()->GetLastPosition(Pane()->GetVisibleLevels());
    ASSERT_FALSE(range.start.IsNull());
    const char* keep = std::getenv("OSTRELVA_TEST_CAPTURE_DIR");
    const std::string pdf = keep ? std::string(keep) + "/split-blocks.pdf" : (m_home->Root() / "split.pdf").string();
    viewer::CTracePrintout printout(Pane(), range, false, "split.smp");
    ASSERT_TRUE(testsupport::printToPdf(printout, pdf));
    const std::string text = testsupport::pdfText(pdf);
    EXPECT_NE(text.find("SetUp Split"), std::string::npos) << text;
    for (const char* expected : {"Total_Length", "Opcode Command Field", "Field Name"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
}

// A decoding script for the device's class requests: each split of the
// command's transfer carries the script's tables, whose expand boxes take
// clicks under the split's line.
class SplitRowScriptTables : public SplitRowDecoding
{
protected:
    void Assign() override
    {
        m_script = (m_home->Root() / "Staged.asl").string();
        std::ofstream(m_script) << hldtest::StagedScript(
            "  USBControlTransfer { ControlType = Class ControlRequest = 0 }\n",
            "  ProtocolCommand = USBControlTransfer\n");
        CUSBSetting& settings = COstrelvaApp::Get()->GetSettings();
        CByteArray endpoints;
        CByteArray directions;
        endpoints.Add(0);
        directions.Add(0);
        settings.GetUddScripts().Add("Staged", m_script.c_str(), 1, endpoints, directions);
        settings.GetDecoderAssignments()
            .AddProtocol(kDevice, endpoints, directions, CHLDProtocolEndPoints::kUserDefined)
            ->SetScriptPath(m_script.c_str());
    }

    // The first split row whose caption the script gave.
    SSplitCaption ScriptSplit() const
    {
        CTransferRowRenderer* transfer = FirstTransfer();
        for (int s = 0; transfer && s < transfer->GetSubRowCount(); ++s) {
            CSplitRowRenderer* line = transfer->GetSubRow(s);
            CUSBSplit* split = line ? line->GetSplit() : nullptr;
            if (!split || !split->GetDecodingResult() || split->GetDecodingResult()->GetProtocolText() != "Staged")
                continue;
            if (CCellEditor* cell = line->FindCell(kInterpretedData, CDisplayCell::PacketFieldFlag))
                return {cell, line, split};
        }
        return {};
    }
    int Pixels(const wxImage& shot, COLORREF colour, int top) const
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

    std::string m_script;
};

TEST_F(SplitRowScriptTables, ExpandBoxUnderTheSplitLineOpensTheSubField)
{
    OpenTrace();
    ASSERT_NE(m_view, nullptr);
    OpenFirstTransfer();
    ASSERT_FALSE(HasFatalFailure());
    PumpUntil([&] { return ScriptSplit().cell != nullptr; });
    ASSERT_NE(ScriptSplit().cell, nullptr) << "the script captions the command's splits";
    EXPECT_EQ(Pixels(Screen("split-script-closed"), kUDDHeaderFill, 0), 0);

    Click(Pane()->GetRowWindow(), Middle(ScriptSplit().cell->GetCellRect()));
    PumpUntil([&] { return ScriptSplit().split->IsDecodingExpanded() != FALSE; });
    ASSERT_TRUE(ScriptSplit().split->IsDecodingExpanded());
    const wxImage opened = Screen("split-script-tables");
    const int below = ScriptSplit().cell->GetCellRect().bottom;
    EXPECT_GT(Pixels(opened, kUDDHeaderFill, below), 300) << "the script's tables under the split";
    EXPECT_EQ(Pixels(opened, UDDRowFill(1), 0), 0) << "no sub-field rows yet";

    // The Operation row's expand box, clicked under the split's line.
    CHLDFieldBlockList* layout = ScriptSplit().split->GetDecodingLayout();
    ASSERT_NE(layout, nullptr);
    auto* tree = dynamic_cast<CUDDFieldTree*>(layout->GetFieldTree());
    ASSERT_NE(tree, nullptr);
    CUDDFieldRow* op = tree->GetTable(0)->GetRow(1);
    ASSERT_TRUE(op->HasSubFields());
    const CRect box = op->GetExpandBox();
    ASSERT_GT(box.Width(), 0);
    const int rowsBefore = ScriptSplit().row->GetRowCount();
    PumpFor(800);
    Click(Pane()->GetRowWindow(), wxPoint(box.left + 8, box.top + 8));
    CUDDScriptFieldFormats* formats =
        COstrelvaApp::Get()->GetSettings().GetFieldFormats().FindOrAddScript(m_script.c_str());
    PumpUntil([&] { return formats->IsExpanded("Op") != FALSE; });
    EXPECT_TRUE(formats->IsExpanded("Op"));
    const wxImage expanded = Screen("split-script-expanded");
    EXPECT_GT(Pixels(expanded, UDDRowFill(1), below), 200) << "the sub-field's row";
    // The taller tables keep their room: the data stage's split row starts
    // below them.
    EXPECT_GE(ScriptSplit().row->GetRowCount(), rowsBefore);
    const CRect tables = ScriptSplit().split->GetDecodingLayout()->GetRect();
    CSplitRowRenderer* data = FirstTransfer()->GetSubRow(1);
    ASSERT_NE(data, nullptr);
    EXPECT_LT(tables.bottom, data->GetRect().top) << "the tables end above the next split's row";
}

} // namespace
