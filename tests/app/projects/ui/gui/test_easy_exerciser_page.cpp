// The easy exerciser program page as the user reaches it: Configuration >
// Easy Mode, Alt+F1, the "Exerciser Program" tab clicked; fields typed,
// Add, Insert (buttons and Ctrl+A, Ctrl+I), Del with its question, the
// context menu's Delete All; clicks on Loop cells; File > Save and the
// project brought back by Run; Find Devices in Simulation Mode; the
// printout read back from a PDF.
#include "app/shell/GtkSupport.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "app/projects/ui/AnalExrPage.h"
#include "app/exerciser/ExrCommand.h"
#include "app/projects/ui/AnalCapFormView.h"
#include "app/projects/ui/AnalCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/print.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::ClickAtScreen;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using Row = std::array<wxString, 6>;

class ExerciserPageWindow : public testsupport::CScriptedShellTest
{
protected:
    COstrelvaApp& App() { return *m_app->GetApplication(); }

    std::vector<CAnalCapDoc*> Projects() const
    {
        std::vector<CAnalCapDoc*> found;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* project = dynamic_cast<CAnalCapDoc*>(doc))
                found.push_back(project);
        return found;
    }

    CAnalCapFormView* WaitForView()
    {
        CAnalCapFormView* view = nullptr;
        PumpUntil([&] {
            const auto projects = Projects();
            view = projects.size() == 1 ? dynamic_cast<CAnalCapFormView*>(projects[0]->GetFirstView()) : nullptr;
            return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen() &&
                   view->GetSheet()->GetPageCount() > 0;
        });
        PumpFor(300);
        return view;
    }

    // Easy Mode, then Alt+F1 with the main frame's focus.
    CAnalCapFormView* NewEasyProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Easy Mode"}))
            return nullptr;
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F1, wxMOD_ALT);
        return WaitForView();
    }

    // A real click on the page's tab; the page once it is the active one.
    CAnalExrPage* ShowPage(CAnalCapFormView* view)
    {
        CAnalCapSheet* sheet = view->GetSheet();
        const auto& kinds = sheet->GetPageKinds();
        const auto at = std::find(kinds.begin(), kinds.end(), capsheet::PageExerciserProgram);
        if (at == kinds.end())
            return nullptr;
        const int index = static_cast<int>(at - kinds.begin());
        const wxSize size = sheet->GetSize();
        for (int y = 2; y < std::min(size.y, 60); y += 3)
            for (int x = 2; x < size.x; x += 4) {
                long flags = 0;
                if (sheet->HitTest(wxPoint(x, y), &flags) == index) {
                    ClickAtScreen(sheet->ClientToScreen(wxPoint(x + 12, y + 4)));
                    if (!PumpUntil([&] { return sheet->GetActivePageKind() == capsheet::PageExerciserProgram; }))
                        return nullptr;
                    PumpFor(200);
                    return dynamic_cast<CAnalExrPage*>(sheet->GetPageWindow(capsheet::PageExerciserProgram));
                }
            }
        return nullptr;
    }

    template <class T>
    static T* Field(CAnalExrPage* page, int id)
    {
        return dynamic_cast<T*>(page->GetField(id));
    }

    // Picks an entry of a drop-down list by its text, as its selection event.
    static bool Pick(CAnalExrPage* page, int id, const char* text)
    {
        auto* box = Field<wxChoice>(page, id);
        if (!box || !box->IsShown())
            return false;
        const int row = box->FindString(text, true);
        if (row == wxNOT_FOUND)
            return false;
        box->SetSelection(row);
        wxCommandEvent changed(wxEVT_CHOICE, id);
        changed.SetEventObject(box);
        changed.SetInt(row);
        box->GetEventHandler()->ProcessEvent(changed);
        PumpFor(100);
        return true;
    }

    static std::vector<wxString> Entries(CAnalExrPage* page, int id)
    {
        std::vector<wxString> entries;
        if (auto* box = Field<wxChoice>(page, id))
            for (unsigned i = 0; i < box->GetCount(); ++i)
                entries.push_back(box->GetString(i));
        return entries;
    }

    // Keys typed into a field the user clicked (a combo box in its text
    // part), its text selected first.
    static void TypeInto(wxWindow* field, const char* text)
    {
        if (dynamic_cast<wxComboBox*>(field))
            ClickAtScreen(field->GetScreenPosition() + wxPoint(field->GetSize().x / 4, field->GetSize().y / 2));
        else
            ClickControl(field);
        PumpUntil([&] { return wxWindow::FindFocus() == field || wxWindow::FindFocus()->GetParent() == field; });
        if (auto* edit = dynamic_cast<wxTextCtrl*>(field))
            edit->SelectAll();
        if (auto* combo = dynamic_cast<wxComboBox*>(field))
            combo->SelectAll();
        wxUIActionSimulator sim;
        sim.Text(text);
        PumpFor(200);
    }

    static void Key(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        PumpFor(200);
    }

    static std::vector<Row> Rows(CAnalExrPage* page)
    {
        std::vector<Row> rows;
        for (long r = 0; r < page->GetList()->GetItemCount(); ++r)
            rows.push_back(page->GetList()->GetRowTexts(r));
        return rows;
    }

    // A real click inside a cell of the list.
    static void ClickCell(CAnalExrPage* page, long row, int column)
    {
        CExrCommandListCtrl* list = page->GetList();
        list->EnsureVisible(row);
        PumpFor(100);
        const wxRect cell = list->GetCellRect(row, column);
        ClickAtScreen(list->ClientToScreen(wxPoint(cell.x + 8, cell.y + cell.height / 2)));
    }

    static long Selected(CAnalExrPage* page)
    {
        return page->GetList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    }
};

// The program written with the fields, buttons, keys and loop clicks; the
// rows read back; Del and Delete All ask first; File > Save and the
// project brought back by Run show the same rows, the port in decimal.
TEST_F(ExerciserPageWindow, CommandsAreWrittenWithClicksAndKeysAndComeBackFromTheFile)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CAnalCapDoc* doc = view->GetProject();
    CExrCommandList& commands = doc->GetSettings().m_ExrCommandList;
    ASSERT_EQ(view->GetSheet()->GetPageText(1), "Exerciser Program");
    CAnalExrPage* page = ShowPage(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Entries(page, CAnalExrPage::ID_DEVICE), std::vector<wxString>{"User Def."});
    EXPECT_EQ(Field<wxChoice>(page, CAnalExrPage::ID_COMMAND)->GetStringSelection(), "Get Configuration");
    EXPECT_FALSE(page->IsFieldShown(CAnalExrPage::ID_DESCRIPTOR_TYPE));
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_COMMAND, "Get Descriptor"));
    EXPECT_TRUE(page->IsFieldShown(CAnalExrPage::ID_DESCRIPTOR_TYPE));
    EXPECT_EQ(Entries(page, CAnalExrPage::ID_DESCRIPTOR_TYPE), (std::vector<wxString>{"Device", "Configuration"}));
    EXPECT_FALSE(page->IsFieldShown(CAnalExrPage::ID_PORT));

    // "FF" typed into Dev Addr. is kept to seven bits.
    auto* devAddr = Field<wxTextCtrl>(page, CAnalExrPage::ID_DEV_ADDR);
    TypeInto(devAddr, "FF");
    EXPECT_EQ(devAddr->GetValue(), "7F");
    TypeInto(devAddr, "05");
    EXPECT_EQ(devAddr->GetValue(), "05");
    ClickControl(page->FindWindow(CAnalExrPage::ID_ADD));
    ASSERT_TRUE(PumpUntil([&] { return commands.GetCount() == 1; }));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(commands.GetAt(0)->m_nPacketCount, 3) << "18 / 8 + 1";

    // A hub: its box ticked offers Control and Interrupt, and on Control the
    // hub requests; Set Port Feature shows Selector and Port.
    ClickControl(page->FindWindow(CAnalExrPage::ID_HUB));
    ASSERT_TRUE(PumpUntil([&] { return Field<wxCheckBox>(page, CAnalExrPage::ID_HUB)->GetValue(); }));
    EXPECT_EQ(Entries(page, CAnalExrPage::ID_ENDPOINT_TYPE), (std::vector<wxString>{"Control", "Interrupt"}));
    EXPECT_EQ(Entries(page, CAnalExrPage::ID_COMMAND).size(), 16u);
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_COMMAND, "Set Port Feature"));
    EXPECT_TRUE(page->IsFieldShown(CAnalExrPage::ID_SELECTOR));
    EXPECT_TRUE(page->IsFieldShown(CAnalExrPage::ID_PORT));
    EXPECT_FALSE(page->IsFieldShown(CAnalExrPage::ID_DESCRIPTOR_TYPE));
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_SELECTOR, "Port_Reset"));
    TypeInto(page->FindWindow(CAnalExrPage::ID_PORT), "12");
    EXPECT_EQ(Field<wxComboBox>(page, CAnalExrPage::ID_PORT)->GetValue(), "12");
    Key('A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return commands.GetCount() == 2; }));

    // Insert before the first row, chosen by a click: Set Configuration.
    ClickCell(page, 0, 3);
    ASSERT_TRUE(PumpUntil([&] { return Selected(page) == 0; }));
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_COMMAND, "Set Configuration"));
    TypeInto(page->FindWindow(CAnalExrPage::ID_CFG_VAL), "1a");
    Key('I', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return commands.GetCount() == 3; }));

    // Loop cells: the first row twice (End), the last once (Start).
    ClickCell(page, 0, 0);
    ClickCell(page, 0, 0);
    ClickCell(page, 2, 0);
    PumpFor(200);
    const std::vector<Row> written = Rows(page);
    const std::vector<Row> expected{
        {"End", "User Def. (05)", "Control (00)", "Set Configuration", "", "  Cfg. Val. = 1a"},
        {"-------", "User Def. (05)", "Control (00)", "Get Descriptor  Device", "", ""},
        {"Start", "User Def. (05)", "Control (00)", "Set Port Feature", "Port_Reset", "  Port  12"}};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(commands.GetAt(0)->m_nLoopEnd, 1u);
    EXPECT_EQ(commands.GetAt(0)->m_nLoopStart, 0u);
    EXPECT_EQ(commands.GetAt(2)->m_nLoopStart, 1u);
    EXPECT_EQ(commands.GetAt(1)->m_nRequest, 0x8006);

    // File > Save, the window closed, Run brings the project back with the
    // same rows.
    const fs::path folder = m_home->Root() / "projects";
    fs::create_directories(folder);
    const fs::path file = folder / "exerciser.ecp";
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.string(), "exerciser.ecp"); });
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "Save"}));
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(file) && !doc->IsModified(); }));
    view->GetFrame()->Close(true);
    ASSERT_TRUE(PumpUntil([&] { return Projects().empty(); }));
    App().GetSettings().m_strLastEasyCapture = file.string();
    ASSERT_TRUE(ChooseMenu(m_frame, {"Run", "Easy Data Capture Project"}));
    view = WaitForView();
    ASSERT_NE(view, nullptr);
    page = ShowPage(view);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(page), expected) << "the port stays decimal";
    doc = view->GetProject();

    // Del on the list asks; No keeps the row, Yes removes it and selects
    // the row now in its place.
    ClickCell(page, 1, 2);
    ASSERT_TRUE(PumpUntil([&] { return Selected(page) == 1; }));
    boxes->Answer(IDNO);
    Key(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }));
    EXPECT_EQ(boxes->Last().text, "Do you want to delete the command?");
    EXPECT_EQ(boxes->Last().caption, "Delete Alert");
    EXPECT_EQ(page->GetList()->GetItemCount(), 3);
    ClickCell(page, 1, 2);
    boxes->Answer(IDYES);
    Key(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return page->GetList()->GetItemCount() == 2; }));
    EXPECT_EQ(doc->GetSettings().m_ExrCommandList.GetCount(), 2);
    EXPECT_EQ(page->GetList()->GetItemText(1, 3), "Set Port Feature");
    EXPECT_EQ(Selected(page), 1);
    EXPECT_TRUE(doc->IsModified());

    // Delete All from the context menu, answered Yes.
    std::vector<wxString> labels;
    boxes->Answer(IDYES);
    const wxPoint inList = page->ScreenToClient(page->GetList()->GetScreenRect().GetPosition() + wxPoint(60, 60));
    testsupport::UseDropDownMenu(
        page, inList,
        [&](wxMenu* menu) -> std::vector<int> {
            if (!menu)
                return {};
            for (wxMenuItem* item : menu->GetMenuItems())
                labels.push_back(item->GetItemLabel());
            return {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
        },
        wxMOUSE_BTN_RIGHT);
    EXPECT_EQ(labels, (std::vector<wxString>{"Add", "Insert", "Delete", "Delete All", "Find Devices"}));
    ASSERT_TRUE(PumpUntil([&] { return page->GetList()->GetItemCount() == 0; }));
    EXPECT_EQ(boxes->Last().text, "Do you want to delete all commands?");
    EXPECT_EQ(doc->GetSettings().m_ExrCommandList.GetCount(), 0);
}

// Insert with no row marked adds nothing; a full list refuses the next
// command with a message.
TEST_F(ExerciserPageWindow, InsertWithoutARowAndAFullListAddNothing)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CExrCommandList& commands = view->GetProject()->GetSettings().m_ExrCommandList;
    CAnalExrPage* page = ShowPage(view);
    ASSERT_NE(page, nullptr);
    ClickControl(page->FindWindow(CAnalExrPage::ID_INSERT));
    PumpFor(200);
    EXPECT_EQ(commands.GetCount(), 0);
    EXPECT_EQ(boxes->Count(), 0u);

    for (int i = 0; i < CExrCommandList::kMaxCommands - 1; ++i)
        page->AddCommand(true);
    ASSERT_EQ(commands.GetCount(), 254);
    ClickControl(page->FindWindow(CAnalExrPage::ID_ADD));
    ASSERT_TRUE(PumpUntil([&] { return commands.GetCount() == 255; }));
    EXPECT_EQ(boxes->Count(), 0u);
    ClickControl(page->FindWindow(CAnalExrPage::ID_ADD));
    ASSERT_TRUE(PumpUntil([&] { return boxes->Count() == 1; }));
    EXPECT_EQ(boxes->Last().text, exrpage::kTextListFull);
    EXPECT_EQ(commands.GetCount(), 255);
    EXPECT_EQ(page->GetList()->GetItemCount(), 255) << "the rows stay the list's";
}

// Find Devices in Simulation Mode reads the simulation folder's scan file:
// its device and "User Def." are offered; the device's endpoints and
// commands follow its descriptors; a command added for it names it.
TEST_F(ExerciserPageWindow, FindDevicesInSimulationReadsTheScanFile)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CAnalCapDoc* doc = view->GetProject();
    CAnalExrPage* page = ShowPage(view);
    ASSERT_NE(page, nullptr);
    ClickControl(page->GetList());
    Key('F', wxMOD_CONTROL);
    const std::vector<wxString> devices = Entries(page, CAnalExrPage::ID_DEVICE);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].substr(0, 4), "VID=");
    EXPECT_NE(devices[0].find(" PID="), wxString::npos);
    EXPECT_EQ(devices[1], "User Def.");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(page->IsFieldShown(CAnalExrPage::ID_DEV_ADDR)) << "a scanned device has its own address";
    const std::vector<wxString> endpoints = Entries(page, CAnalExrPage::ID_ENDPOINT_TYPE);
    ASSERT_GE(endpoints.size(), 2u);
    EXPECT_EQ(endpoints.back(), "Control");
    EXPECT_EQ(Entries(page, CAnalExrPage::ID_COMMAND).size(), 1u) << "one direction per data endpoint";
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_ENDPOINT_TYPE, "Control"));
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_COMMAND, "Get Descriptor"));
    ClickControl(page->FindWindow(CAnalExrPage::ID_ADD));
    ASSERT_TRUE(PumpUntil([&] { return page->GetList()->GetItemCount() == 1; }));
    EXPECT_EQ(page->GetList()->GetItemText(0, 1), devices[0] + " (02)");
    EXPECT_EQ(doc->GetSettings().m_ExrCommandList.GetSpeed(), 1);
    testsupport::SaveWindowCapture(page, "easy-exerciser-page.png");
}

// File > Print on the page, through the system's print dialog: the pages
// hold the column titles, every row, the header and the page number.
TEST_F(ExerciserPageWindow, ThePageAndItsRowsArePrinted)
{
    CAnalCapFormView* view = NewEasyProject();
    ASSERT_NE(view, nullptr);
    CAnalExrPage* page = ShowPage(view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_COMMAND, "Get Descriptor"));
    for (int i = 0; i < 60; ++i)
        page->AddCommand(true);
    ASSERT_TRUE(Pick(page, CAnalExrPage::ID_COMMAND, "Set Address"));
    TypeInto(page->FindWindow(CAnalExrPage::ID_ADDRESS), "7e");
    ClickControl(page->FindWindow(CAnalExrPage::ID_ADD));
    ASSERT_TRUE(PumpUntil([&] { return page->GetList()->GetItemCount() == 61; }));

    testsupport::TempFolder out;
    const std::string pdf = out.Path("program.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    const int pages = printed.pages;
    EXPECT_GE(pages, 2) << "61 rows take more than a page";
    const std::string first = printed.Text(1);
    for (const char* text : {"Tarvenel", "Ostrelva Software", "Loop", "Device Name", "Endpoint", "Command",
                             "Selector", "Data", "Get Descriptor", "Page 1"})
        EXPECT_NE(first.find(text), std::string::npos) << text << "\n" << first;
    const std::string all = printed.Text();
    EXPECT_NE(all.find("Addr. = 7e"), std::string::npos) << "the last row is printed";
    EXPECT_NE(all.find("Page " + std::to_string(pages)), std::string::npos);
    // A full first page: the header, the rows down to the foot.
    EXPECT_GT(printed.Page(1).DarkShare(0, 0.1), 0) << "the header";
    EXPECT_GT(printed.Page(1).DarkShare(0.1, 0.5), 0.003) << "the rows";
    EXPECT_GT(printed.Page(1).DarkShare(0.5, 0.9), 0.003) << "the rows";

    // File > Print Preview shows the same pages in a preview window, the
    // first as it prints.
    ASSERT_TRUE(testsupport::ClickMenuPath(m_frame, {"File", "Print Preview"}));
    wxPreviewFrame* preview = testsupport::ShownPreviewFrame();
    ASSERT_NE(preview, nullptr);
    wxPreviewControlBar* bar = nullptr;
    for (wxWindow* child : preview->GetChildren())
        if (auto* found = dynamic_cast<wxPreviewControlBar*>(child))
            bar = found;
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetPrintPreview(), nullptr);
    EXPECT_EQ(bar->GetPrintPreview()->GetMaxPage(), pages);
    const testsupport::CRenderedPage shown = testsupport::ReadPreviewPage(preview);
    EXPECT_GT(shown.DarkShare(0, 0.1), 0) << "the header";
    EXPECT_GT(shown.DarkShare(0.1, 0.5), 0.003) << "the rows";
    EXPECT_GT(shown.DarkShare(0.5, 0.9), 0.003) << "the rows";
    testsupport::SaveWindowCapture(preview, "easy-exerciser-preview.png");
    EXPECT_TRUE(testsupport::ClosePreview(preview));
}

} // namespace
