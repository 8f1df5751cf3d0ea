// The Packet, Settings and Project Note pages of an advanced capture
// project as the user reaches them: Configuration > Advance Mode, Alt+F9,
// their tabs clicked; the pattern rows drawn, Enter and Edit > Cut leaving
// the patterns, File > Export of the packet list and of the settings, the
// store list naming the project's mnemonics.
#include "app/projects/ui/NotePage.h"
#include "app/projects/ui/SettingPage.h"
#include "app/projects/capture/SettingPageRules.h"
#include "app/model/DisplaySettings.h"
#include "app/controls/NumericEdit.h"
#include "app/model/USBPacket.h"
#include "app/render/CellEditor.h"
#include "app/render/DisplaySettingDlg.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/ui/AnalAdvCapFormView.h"
#include "app/projects/ui/AnalAdvCapSheet.h"
#include "app/shell/MainFrame.h"
#include "app/projects/ui/PacketsPage.h"
#include "platform/MessageBox.h"
#include "support/DialogTestSupport.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ChooseMenu;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Reads in binary mode so that the text is compared exactly as it was exported. A file that can't
// be opened gives an empty string, which then fails the prefix checks below.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AdvProjectPages : public testsupport::CScriptedShellTest
{
protected:
    // Returns null when the menu can't be chosen or when the last poll did not find exactly one
    // advanced project, so callers assert on the result before using it.
    CAnalAdvCapFormView* NewAdvancedProject()
    {
        if (!ChooseMenu(m_frame, {"Configuration", "Advance Mode"}))
            return nullptr;
        // The simulator sends its keys to whichever window has the keyboard focus, so the frame is
        // raised and focused, and given time to get it, before Alt+F9.
        m_frame->Raise();
        m_frame->SetFocus();
        PumpFor(150);
        wxUIActionSimulator sim;
        sim.Char(WXK_F9, wxMOD_ALT);
        CAnalAdvCapFormView* view = nullptr;
        PumpUntil([&] {
            std::vector<CAnalAdvCapDoc*> found;
            for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
                if (auto* project = dynamic_cast<CAnalAdvCapDoc*>(doc))
                    found.push_back(project);
            // Set again on each poll: two open projects give null just as none does, so a test
            // can't go on with the wrong one.
            view = found.size() == 1 ? dynamic_cast<CAnalAdvCapFormView*>(found[0]->GetFirstView()) : nullptr;
            // A view exists before its tabs can be clicked, so the wait also asks for a sheet that
            // is on screen and has at least one page.
            return view && view->GetSheet() && view->GetSheet()->IsShownOnScreen() &&
                   view->GetSheet()->GetPageCount() > 0;
        });
        PumpFor(300);
        return view;
    }

    // A real click on a page's tab, found where the notebook says it is.
    bool ClickTab(CAnalAdvCapSheet* sheet, advcapsheet::EPage kind)
    {
        // The position of the kind in this list is taken as its tab index, which HitTest is
        // compared with below.
        const auto& kinds = sheet->GetPageKinds();
        const auto at = std::find(kinds.begin(), kinds.end(), kind);
        if (at == kinds.end())
            return false;
        const int index = static_cast<int>(at - kinds.begin());
        const wxSize size = sheet->GetSize();
        // Probes a grid over at most the top 60 pixels, row by row from the left, so the first
        // match lies near the tab's upper left edge. The click goes a little further in: a match
        // at (6, 5) is clicked at (18, 9).
        for (int y = 2; y < std::min(size.y, 60); y += 3)
            for (int x = 2; x < size.x; x += 4) {
                long flags = 0;
                if (sheet->HitTest(wxPoint(x, y), &flags) == index) {
                    testsupport::ClickAtScreen(sheet->ClientToScreen(wxPoint(x + 12, y + 4)));
                    // The click is handled later by the event loop, so success means that the page
                    // became the active one, not just that a tab was found.
                    return PumpUntil([&] { return sheet->GetActivePageKind() == kind; });
                }
            }
        return false;
    }

    // The file must not exist beforehand, or the wait at the end is over at once and proves
    // nothing. Callers therefore use a different name for each export.
    bool ExportTo(const fs::path& file)
    {
        // Set up before the menu is chosen, since it is the menu command that opens the chooser
        // this answers.
        testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
            testsupport::AcceptName(chooser, file.parent_path().string(), file.filename().string());
        });
        if (!ChooseMenu(m_frame, {"File", "Export..."}))
            return false;
        return PumpUntil([&] { return fs::exists(file); });
    }
};

TEST_F(AdvProjectPages, AltF9ShowsThePacketSettingsAndNotePages)
{
    CAnalAdvCapFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvCapDoc* doc = view->GetProject();
    CAnalAdvCapSheet* sheet = view->GetSheet();
    for (advcapsheet::EPage kind : {advcapsheet::PagePackets, advcapsheet::PageSettings, advcapsheet::PageNote})
        EXPECT_TRUE(sheet->HasPage(kind)) << kind;
    EXPECT_EQ(sheet->GetPageText(0), "Packet");
    auto* packets = dynamic_cast<CAnalPacketsPage*>(sheet->GetPageWindow(advcapsheet::PagePackets));
    ASSERT_NE(packets, nullptr);
    // The patterns are edited with the page's own display settings; an
    // automatic speed shows them at high speed.
    EXPECT_EQ(packets->GetDisplaySettings().GetViewerKind(), CDisplaySettings::PacketPatternViewer);
    // The pattern's speed is checked only when the project starts with analyzer speed 3; other
    // defaults skip this.
    if (doc->GetSettings().GetAnalyzerSpeed() == 3) {
        EXPECT_EQ(doc->GetSettings().m_capturePatterns.GetPattern(0)->GetSpeed(), 0);
    }

    // The Packet tab: the eight pattern rows drawn.
    ASSERT_TRUE(ClickTab(sheet, advcapsheet::PagePackets));
    // The capture below reads pixels from the screen, so the editor has to be showing and have had
    // time to paint.
    ASSERT_TRUE(PumpUntil([&] { return packets->GetEditor()->IsShownOnScreen(); }));
    PumpFor(300);
    const wxImage drawn = testsupport::CaptureScreen(packets->GetEditor()->GetScreenRect());
    ASSERT_TRUE(drawn.IsOk());
    // An editor that painted nothing would be nearly one flat colour; at least three colours, with
    // none covering 98% of the area, rule that out.
    EXPECT_GE(testsupport::CountColours(drawn).colours, 3u);
    EXPECT_LT(testsupport::CountColours(drawn).dominantShare, 0.98);
    testsupport::SaveWindowCapture(packets, "adv-packet-page.png");

    // Enter changes nothing, Edit > Cut copies and removes no pattern.
    std::vector<std::string> before;
    // The names are copied out first, as the document's own patterns are what Enter and Cut might
    // change.
    for (int i = 0; i < 8; ++i)
        before.push_back(doc->GetSettings().m_capturePatterns.GetName(i).str());
    // Enter and Cut have to reach the pattern editor, so it takes the focus first.
    packets->GetEditor()->SetFocus();
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    PumpFor(200);
    EXPECT_TRUE(sheet->IsShownOnScreen());
    ASSERT_TRUE(ChooseMenu(m_frame, {"Edit", "Cut"}));
    PumpFor(200);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(doc->GetSettings().m_capturePatterns.GetName(i).str(), before[static_cast<size_t>(i)]);
    EXPECT_NE(doc->GetSettings().m_capturePatterns.GetPattern(7), nullptr);

    // File > Export writes the packet list.
    const fs::path packetFile = m_home->Root() / "packets.txt";
    ASSERT_TRUE(ExportTo(packetFile));
    const std::string packetText = ReadAll(packetFile);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // file begins with the heading.
    EXPECT_EQ(packetText.rfind("Tarvenel  -  Ostrelva Software  Text File For Packets Border.", 0), 0u) << packetText;
    EXPECT_NE(packetText.find("PID              : "), std::string::npos);

    // The Settings tab: the store list names the project's mnemonics and
    // their "!" forms; Export writes the settings.
    ASSERT_TRUE(ClickTab(sheet, advcapsheet::PageSettings));
    auto* settingsPage = dynamic_cast<CAnalSettingPage*>(sheet->GetPageWindow(advcapsheet::PageSettings));
    ASSERT_NE(settingsPage, nullptr);
    auto* store = dynamic_cast<wxChoice*>(settingsPage->FindWindow(CAnalSettingPage::ID_STORE));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetCount(), 25u);
    // Pattern 0 stands at entry 3, and its "!" form eight entries later, at 3 + 8 = 11, one step
    // for each of the eight patterns.
    EXPECT_EQ(store->GetString(3), wxString::FromUTF8(before[0].c_str()));
    EXPECT_EQ(store->GetString(11), "!" + wxString::FromUTF8(before[0].c_str()));
    const fs::path settingsFile = m_home->Root() / "settings.txt";
    ASSERT_TRUE(ExportTo(settingsFile));
    EXPECT_EQ(ReadAll(settingsFile).rfind("Tarvenel  -  Ostrelva Software  Text File For Exerciser Settings", 0), 0u);

    // The Project Note tab: a key marks the project.
    ASSERT_TRUE(ClickTab(sheet, advcapsheet::PageNote));
    auto* note = dynamic_cast<CAnalNotePage*>(sheet->GetPageWindow(advcapsheet::PageNote));
    ASSERT_NE(note, nullptr);
    // Clears the modified mark that earlier steps may have left, so that only the typed key can
    // set it again.
    doc->Modify(false);
    testsupport::ClickControl(note->GetNoteEdit());
    // Without the focus in the note field the key would go to another window.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == note->GetNoteEdit(); }));
    sim.Char('n');
    ASSERT_TRUE(PumpUntil([&] { return doc->IsModified(); }));
    // The note is stored in m_strProjectName; an exact "n" also shows that the note was empty
    // before.
    EXPECT_EQ(doc->GetSettings().m_strProjectName, "n");
}

// A value typed into a pattern's field is kept when the user goes to
// another tab without ending the field.
TEST_F(AdvProjectPages, ATypedPatternValueIsKeptWhenThePageIsLeft)
{
    CAnalAdvCapFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    CAnalAdvCapSheet* sheet = view->GetSheet();
    auto* packets = dynamic_cast<CAnalPacketsPage*>(sheet->GetPageWindow(advcapsheet::PagePackets));
    ASSERT_NE(packets, nullptr);
    ASSERT_TRUE(ClickTab(sheet, advcapsheet::PagePackets));
    ASSERT_TRUE(PumpUntil([&] { return packets->GetEditor()->IsShownOnScreen(); }));
    PumpFor(300);
    CCellEditor* cell = packets->GetRow(0).FindOwnCell(CUSBPacket::FieldAddress);
    ASSERT_NE(cell, nullptr);
    // The rectangle is in the editor's client coordinates. The click goes to its middle: left 100
    // and right 140 give x = 120.
    const CRect& v = cell->GetValueRect();
    testsupport::ClickAtScreen(
        packets->GetEditor()->ClientToScreen(wxPoint((v.left + v.right) / 2, (v.top + v.bottom) / 2)));
    ASSERT_TRUE(PumpUntil([&] { return packets->GetEditor()->GetEditBox().IsShown(); }));
    CNumericEdit* edit = packets->GetEditor()->GetEditBox().GetControl();
    // Selects the old value so that the typed digits replace it instead of being added to it.
    edit->SelectAll();
    wxUIActionSimulator().Text("2A");
    // Typed keys arrive through the event loop; leaving the page before they are in the box would
    // test the old value.
    ASSERT_TRUE(PumpUntil([&] { return edit->GetValue().Upper().Contains("2A"); }));

    // No Enter or Tab is sent, so this click on another tab is the only thing that can end the
    // edit.
    ASSERT_TRUE(ClickTab(sheet, advcapsheet::PageNote));
    CAnalAdvCapDoc* doc = view->GetProject();
    // Read from the document's pattern, not from the page, to show that the value got past the
    // edit box.
    EXPECT_EQ(doc->GetSettings().m_capturePatterns.GetPattern(0)->GetFieldText(CUSBPacket::FieldAddress, 2), "2A");
}


// Tools > Display Setting... changes the viewer's settings while the Packet
// tab is open: the page makes its own settings again from them (the
// duration in bits here) and keeps its pattern-editing changes.
TEST_F(AdvProjectPages, ThePacketPageFollowsTheViewersDisplaySettings)
{
    CAnalAdvCapFormView* view = NewAdvancedProject();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ClickTab(view->GetSheet(), advcapsheet::PagePackets));
    auto* page = dynamic_cast<CAnalPacketsPage*>(view->GetSheet()->GetPageWindow(advcapsheet::PagePackets));
    ASSERT_NE(page, nullptr);
    // The starting values are asserted so that the later change from 0 to 1 can come only from the
    // dialog, while 102 must be the same before and after.
    ASSERT_EQ(page->GetDisplaySettings().m_nDurationUnit, 0);
    ASSERT_EQ(page->GetDisplaySettings().GetViewerKind(), 102);

    bool seen = false;
    // Made before the menu is chosen because a modal dialog runs its own event loop. The step
    // returns false until the dialog is there, and true once it has been answered.
    testsupport::Stepper stepper([&] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CDisplaySettingDlg*>(w);
            // A dialog that exists but is not yet running modally is passed over until a later
            // try.
            if (!dialog || !dialog->IsModal())
                continue;
            seen = true;
            // SetValue sends no radio button event in wxWidgets, so the choice counts only through
            // the button's state when OK is handled.
            dynamic_cast<wxRadioButton*>(dialog->FindWindow(CDisplaySettingDlg::IDC_UNIT_BIT))->SetValue(true);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            ok.SetEventObject(dialog->FindWindow(wxID_OK));
            // ProcessEvent runs the OK handling at once, so the dialog has been answered by the
            // time the step returns.
            dialog->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
            return true;
        }
        return false;
    });
    ASSERT_TRUE(ChooseMenu(m_frame, {"Tools", "Display Setting..."}));
    PumpUntil([&] { return stepper.Done(); });
    // Tells a dialog that never opened from a page that did not follow the new settings.
    ASSERT_TRUE(seen) << "no display settings dialog";
    EXPECT_EQ(page->GetDisplaySettings().m_nDurationUnit, 1) << "the page kept the settings it was made with";
    EXPECT_EQ(page->GetDisplaySettings().GetViewerKind(), 102) << "still the pattern editor's settings";
    EXPECT_EQ(view->GetSheet()->GetActivePageKind(), advcapsheet::PagePackets);
}

} // namespace
