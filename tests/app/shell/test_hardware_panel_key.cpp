// The HardWare Panel as a user reaches it: the service key Ctrl+Alt+Shift+H
// on the main frame opens it (a second press raises the one open); without
// a board its windows show the shadows, and real clicks open a chip dialog,
// a RAM editor page and the register dialog from it. The Exerciser RAM
// editor saves with "All" what its Load reads back, exports the text dump
// under a ".txt" name, and opens inside the screen wherever the panel is.
#include "app/controls/NumericEdit.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/ChipDlgs.h"
#include "app/hardware/HardwarePanelDlg.h"
#include "app/hardware/HwRam.h"
#include "app/hardware/RamEditorDlg.h"
#include "app/hardware/ServiceDlgs.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

class HardwarePanelKey : public testsupport::CTraceShellTest
{
protected:
    void PressServiceKey()
    {
        m_frame->Raise();
        m_frame->SetFocus();
        wxUIActionSimulator sim;
        sim.MouseMove(testsupport::ScreenCentre(m_frame));
        PumpFor(100);
        sim.Char('H', wxMOD_CONTROL | wxMOD_ALT | wxMOD_SHIFT);
    }

    CHardwarePanelDlg* OpenPanel()
    {
        PressServiceKey();
        if (!PumpUntil([&] { return m_frame->GetServicePanel() && m_frame->GetServicePanel()->IsShownOnScreen(); }))
            return nullptr;
        return m_frame->GetServicePanel();
    }

    // A real click on the panel's "Exerciser" button; the new editor once
    // it is on screen.
    CRamEditorDlg* OpenExerciserEditor(CHardwarePanelDlg* panel)
    {
        std::vector<wxWindow*> before(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
        testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_EXERCISER));
        CRamEditorDlg* editor = nullptr;
        PumpUntil([&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* e = dynamic_cast<CRamEditorDlg*>(w);
                    e && e->IsShownOnScreen() && std::find(before.begin(), before.end(), w) == before.end())
                    editor = e;
            return editor != nullptr;
        });
        return editor;
    }

    // The editor's Save or Load button clicked, the chooser answered with a
    // new name (save) or an existing file (load); the message it then shows.
    std::string SaveOrLoad(CRamEditorDlg* editor, platform::ScriptedMessageBoxes& boxes, bool save,
                           const std::filesystem::path& file)
    {
        const size_t shown = boxes.Count();
        if (save)
            testsupport::WhenFileChooserOpen([file](GtkWidget* chooser) {
                testsupport::AcceptName(chooser, file.parent_path().string(), file.filename().string());
            });
        else
            testsupport::WhenFileChooserOpen([file](GtkWidget* chooser) {
                // A file of another type shows under "All Files".
                testsupport::ChooseFileType(chooser, "All Files");
                testsupport::AcceptFile(chooser, file.string());
            });
        testsupport::ClickControl(editor->FindWindow(save ? CRamEditorDlg::IDC_SAVE : CRamEditorDlg::IDC_LOAD));
        if (!PumpUntil([&] { return boxes.Count() > shown; }))
            return std::string();
        return boxes.Last().text;
    }

    static std::vector<BYTE> ImageBytes(CHwRam& image)
    {
        const BYTE* bytes = image.GetBuffer();
        return bytes ? std::vector<BYTE>(bytes, bytes + image.GetMemorySize()) : std::vector<BYTE>();
    }
};

TEST_F(HardwarePanelKey, TheServiceKeyOpensThePanelWhoseButtonsOpenItsWindows)
{
    ASSERT_EQ(m_frame->GetServicePanel(), nullptr);
    PressServiceKey();
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetServicePanel() && m_frame->GetServicePanel()->IsShownOnScreen(); }));
    CHardwarePanelDlg* panel = m_frame->GetServicePanel();
    EXPECT_EQ(panel->GetTitle(), "HardWare Panel");
    // Again: the same panel.
    PressServiceKey();
    PumpFor(300);
    EXPECT_EQ(m_frame->GetServicePanel(), panel);
    int panels = 0;
    for (wxWindow* w : wxTopLevelWindows)
        panels += dynamic_cast<CHardwarePanelDlg*>(w) ? 1 : 0;
    EXPECT_EQ(panels, 1);

    // Without a board the dialog shows the chip's shadow.
    CAnalyzerHardware& hw = m_app->GetApplication()->GetAnalyzerHardware();
    ASSERT_TRUE(hw.IsSimulationMode());
    hw.GetPort2Chip().SetTriggerAddress(0xABC);
    testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_PORT2_ANALYZER));
    CChipDlgBase* port2 = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        port2 = dynamic_cast<CChipDlgBase*>(panel->OpenChipDialog(CHardwarePanelDlg::IDC_PORT2_ANALYZER));
        return port2 && port2->IsShownOnScreen();
    }));
    EXPECT_EQ(port2->Field(CPort2AnalyzerChipDlg::IDC_TRIGGER)->GetValue(), "00000abc");

    testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_EXERCISER));
    CRamEditorDlg* editor = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* e = dynamic_cast<CRamEditorDlg*>(w); e && e->IsShownOnScreen())
                editor = e;
        return editor != nullptr;
    }));
    EXPECT_EQ(editor->GetTitle(), "Exerciser");
    EXPECT_EQ(editor->GetGrid()->GetNumberRows(), 256);
    testsupport::SaveWindowCapture(editor, "exerciser-ram-editor.png");

    testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_REGISTER));
    EXPECT_TRUE(PumpUntil([&] {
        wxDialog* reg = panel->OpenChipDialog(CHardwarePanelDlg::IDC_REGISTER);
        return reg && reg->IsShownOnScreen() && reg->GetTitle() == "Register";
    }));

    // Sampling without a board does nothing.
    testsupport::ClickControl(panel->FindWindow(CHardwarePanelDlg::IDC_SAMPLING));
    PumpFor(300);
    EXPECT_EQ(panel->SamplingEditor(), nullptr);

    wxWeakRef<wxDialog> open = port2;
    panel->Close();
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->GetServicePanel() && !open; }));
}

// Save with "All" on a fresh Exerciser image writes the whole image and
// says so; a cell edited by hand, saved with "All" and loaded back gives
// the same image. A ".txt" name exports the text dump, which Load names.
TEST_F(HardwarePanelKey, TheExerciserEditorLoadsWhatItSavesWithAll)
{
    platform::ScriptedMessageBoxes boxes;
    boxes.SetFallbackAnswer(IDOK);
    CHardwarePanelDlg* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    CRamEditorDlg* editor = OpenExerciserEditor(panel);
    ASSERT_NE(editor, nullptr);
    CHwRam& image = m_app->GetApplication()->GetAnalyzerHardware().GetExerciserProgram(0);
    ASSERT_TRUE(editor->FindWindow(CRamEditorDlg::IDC_ALL) != nullptr);
    const std::filesystem::path folder = m_home->Root();
    const std::uintmax_t wholeSize = 4u + static_cast<std::uintmax_t>(image.GetDepth()) * image.GetRecordSize();

    // A fresh image: the whole of it, and a word of what was written.
    const std::string fresh = SaveOrLoad(editor, boxes, true, folder / "fresh.ram");
    ASSERT_TRUE(std::filesystem::exists(folder / "fresh.ram")) << fresh;
    EXPECT_EQ(std::filesystem::file_size(folder / "fresh.ram"), wholeSize);
    EXPECT_NE(fresh.find(std::to_string(image.GetDepth()) + " records"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("fresh.ram"), std::string::npos) << fresh;

    // One cell typed into: the first data column of the first row.
    wxGrid* grid = editor->GetGrid();
    const int col = editor->Model().AddressColumns();
    ASSERT_LT(col, grid->GetNumberCols());
    wxRect rect = grid->CellToRect(0, col);
    rect.SetPosition(grid->CalcScrolledPosition(rect.GetPosition()));
    testsupport::ClickAtScreen(
        grid->GetGridWindow()->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)));
    ASSERT_TRUE(PumpUntil([&] { return editor->OpenEditor() && editor->OpenEditor()->HasFocus(); }));
    const std::vector<BYTE> before = ImageBytes(image);
    editor->OpenEditor()->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("1");
    PumpFor(100);
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return ImageBytes(image) != before; })) << "the typed digit reached the image";
    const std::vector<BYTE> edited = ImageBytes(image);

    const std::string saved = SaveOrLoad(editor, boxes, true, folder / "edited.ram");
    ASSERT_EQ(std::filesystem::file_size(folder / "edited.ram"), wholeSize) << saved;
    // The image wiped, then loaded from the file: as it was saved.
    std::memset(image.GetBuffer(), 0, static_cast<size_t>(image.GetMemorySize()));
    editor->Rebuild();
    const size_t shown = boxes.Count();
    testsupport::WhenFileChooserOpen(
        [file = (folder / "edited.ram").string()](GtkWidget* chooser) { testsupport::AcceptFile(chooser, file); });
    testsupport::ClickControl(editor->FindWindow(CRamEditorDlg::IDC_LOAD));
    ASSERT_TRUE(PumpUntil([&] { return ImageBytes(image) == edited; }))
        << (boxes.Count() > shown ? boxes.Last().text : std::string("no message"));
    EXPECT_EQ(boxes.Count(), shown) << boxes.Last().text;
    EXPECT_EQ(grid->GetCellValue(0, col).Right(1), "1");

    // The text dump, an export under a ".txt" name; Load names it.
    const std::string exported = SaveOrLoad(editor, boxes, true, folder / "edited.txt");
    EXPECT_NE(exported.find("Text dump"), std::string::npos) << exported;
    std::ifstream text(folder / "edited.txt");
    std::string first;
    std::getline(text, first);
    EXPECT_EQ(first.substr(0, 10), "00000     ") << first;
    const std::string refused = SaveOrLoad(editor, boxes, false, folder / "edited.txt");
    EXPECT_NE(refused.find("is a text dump"), std::string::npos) << refused;
    EXPECT_EQ(ImageBytes(image), edited);
    panel->Close();
    PumpUntil([&] { return !m_frame->GetServicePanel(); });
}

// The Exerciser editor opens beside the panel where a side has room and
// inside the screen's work area wherever the panel stands: at its left
// edge, in the middle, at its right edge.
TEST_F(HardwarePanelKey, TheExerciserEditorOpensInsideTheWorkArea)
{
    platform::ScriptedMessageBoxes boxes;
    CHardwarePanelDlg* panel = OpenPanel();
    ASSERT_NE(panel, nullptr);
    const wxRect area = wxDisplay(0u).GetClientArea();
    const wxSize size = panel->GetSize();
    const struct
    {
        const char* where;
        int x;
    } places[] = {{"left edge", area.x},
                  {"middle", area.x + (area.width - size.x) / 2},
                  {"right edge", area.GetRight() + 1 - size.x}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.where);
        panel->Move(place.x, area.y + 40);
        ASSERT_TRUE(PumpUntil([&] { return panel->GetScreenPosition().x == place.x; }));
        CRamEditorDlg* editor = OpenExerciserEditor(panel);
        ASSERT_NE(editor, nullptr);
        PumpFor(100);
        const wxRect placed = editor->GetScreenRect();
        EXPECT_TRUE(area.Contains(placed)) << placed.x << "," << placed.y << " " << placed.width << "x"
                                           << placed.height << " in " << area.width << "x" << area.height;
        // Its buttons are in reach.
        for (int id : {CRamEditorDlg::IDC_PROGRAM, CRamEditorDlg::IDC_DUMP, CRamEditorDlg::IDC_SAVE,
                       CRamEditorDlg::IDC_LOAD})
            EXPECT_TRUE(area.Contains(editor->FindWindow(id)->GetScreenRect())) << id;
        // Beside the panel when that side has room.
        const wxRect p = panel->GetScreenRect();
        if (p.GetRight() + 8 + placed.width <= area.GetRight()) {
            EXPECT_GT(placed.x, p.GetRight());
        }
        editor->Destroy();
        PumpFor(100);
    }
    EXPECT_EQ(boxes.Count(), 0u);
    panel->Close();
    PumpUntil([&] { return !m_frame->GetServicePanel(); });
}

} // namespace
