// The Sequencer page's Edit, Print and Export commands in a project sheet:
// a state copied with Ctrl+C and pasted with Ctrl+V into another project,
// Shift+Del and Edit > Paste, a damaged block on the system clipboard, the
// text printed to PDF through File > Print (the system's print dialog) and
// written through Export.
#include "SeqSheet.h"

#include "app/sequencer/SeqTextOutput.h"
#include "platform/MessageBox.h"
#include "platform/wx/Clipboard.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"

#include <fstream>
#include <sstream>

using namespace seqgui;

namespace {

// The system clipboard for the test's lifetime.
struct SystemClipboard
{
    // The members are initialised in this order, so the clipboard exists before SetClipboard is
    // given its address. The destructor puts the previous one back while this one is still alive.
    // Tests declare this struct before any SeqSheet, so the sheet is destroyed first.
    platform::wx::WxClipboard clipboard;
    platform::IClipboard* previous = platform::SetClipboard(&clipboard);
    ~SystemClipboard() { platform::SetClipboard(previous); }
};

// Tops the sequencer up to count states. Numbering starts at the present count, so it relies on
// the existing states being 0 to count - 1 without a gap: with the default two, a count of 4 adds
// State2 and State3.
void States(CSequencer& sequencer, int count)
{
    for (int n = sequencer.GetStateCount(); n < count; ++n)
        sequencer.AddStateNumbered(n);
}

// The state-name colour's pixels on the editor's line of the state's
// marker; 0 when the state is not drawn.
int NamePixels(SeqSheet& s, const char* name)
{
    // The first occurrence counts, wherever it stands, and "State3" would also match "State30".
    // Pass a name that no rule mentions earlier in the text. The offset is one in the model text
    // and goes through ToPosition or PointOfOffset before the editor can use it.
    const int at = s.editor()->GetModelText().Find(name);
    if (at < 0)
        return 0;
    s.editor()->EnsureVisible(s.editor()->LineFromPosition(s.editor()->ToPosition(at)));
    s.editor()->Refresh();
    // The pixels come from a capture of the screen, so the repaint has to be through before they
    // are counted.
    testsupport::PumpFor(200);
    const wxPoint p = s.editor()->ClientToScreen(s.editor()->PointOfOffset(at));
    const int line = s.editor()->TextHeight(0);
    // One line high and four line heights wide from the name's first character. A tolerance of 30
    // accepts blue from 98 to 158, so the brighter (9, 1, 250) of keywords and quoted items is not
    // counted.
    return PixelsNear(wxRect(p, wxSize(line * 4, line)), wxColour(0, 0, 128), 30);
}

// Binary mode keeps each CR LF as written, which the export test compares. A file that can't be
// opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

} // namespace

TEST(SequencerPageClipboard, State3CopiedWithCtrlCIsPastedIntoAnotherProjectWithCtrlV)
{
    SystemClipboard clipboard;
    platform::ClipboardBytes copied;
    {
        // This sheet is destroyed at the end of the block, so the paste further down happens with
        // the source project gone.
        SeqSheet source([](CSequencer& sequencer) {
            States(sequencer, 4);
            CSeqState* three = sequencer.GetState(3);
            three->SetAction(CSeqState::SetCounter2, 1);
            three->SetCounterText(2, "4321");
            three->GetIfStatement().SetNextState(1);
        });
        // Occurrences count from 0, so 3 is the fourth "Otherwise"; the 2 puts the click inside
        // the word.
        source.ClickAt(source.OffsetOf("Otherwise", 2, 3));  // State3's last line
        ASSERT_EQ(source.page->GetLogic().GetCurrentState(), 3);
        source.Key('c', wxMOD_CONTROL);
        const auto data = platform::GetClipboard().GetData("Sequencer Page");
        ASSERT_TRUE(data);
        copied = *data;
        EXPECT_EQ(source.sequencer.GetStateCount(), 4);
    }
    // States 0 to 2 leave number 3 free for the pasted state and include the State1 its rule goes
    // to.
    SeqSheet target([](CSequencer& sequencer) { States(sequencer, 3); });
    EXPECT_EQ(NamePixels(target, "State3"), 0);
    target.Key('v', wxMOD_CONTROL);
    ASSERT_EQ(target.sequencer.GetStateCount(), 4);
    const CSeqState* pasted = target.sequencer.GetState(3);
    EXPECT_EQ(pasted->GetNumber(), 3);
    EXPECT_EQ(pasted->GetCounterText(2), "4321");
    EXPECT_EQ(pasted->GetIfStatement().GetNextState(), 1);
    EXPECT_NE(target.editor()->GetModelText().Find("\"4321\""), -1);
    EXPECT_GT(NamePixels(target, "State3"), 20);
    EXPECT_GT(target.modified, 0);
    testsupport::SaveWindowCapture(target.frame, "sequencer-pasted.png");
}

TEST(SequencerPageClipboard, ShiftDelCutsAStateWithoutAQuestionAndEditPasteBringsItBack)
{
    SystemClipboard clipboard;
    SeqSheet s([](CSequencer& sequencer) {
        States(sequencer, 3);
        sequencer.GetState(2)->SetCounterText(1, "99");
    });
    // In place before the cut, so that a question would be counted; the count runs on through the
    // test.
    platform::ScriptedMessageBoxes boxes;
    s.ClickAt(s.OffsetOf("Otherwise", 2, 2));
    s.Key(WXK_DELETE, wxMOD_SHIFT);
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(s.sequencer.GetStateCount(), 2);
    EXPECT_EQ(s.editor()->GetModelText().Find("State2"), -1);
    // State0 is refused and the clipboard keeps the cut state.
    s.ClickAt(s.OffsetOf("Otherwise", 2, 0));
    s.Menu(wxID_CUT);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "You cannot delete State0");
    EXPECT_EQ(s.sequencer.GetStateCount(), 2);
    // Nothing goes in full view.
    s.Key('u', wxMOD_CONTROL);
    ASSERT_TRUE(s.page->IsFullScreen());
    s.Key('v', wxMOD_CONTROL);
    EXPECT_EQ(s.sequencer.GetStateCount(), 2);
    s.Key(WXK_ESCAPE);
    // A paste during full view does nothing, as just checked, so the next one has to wait until it
    // has ended.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !s.page->IsFullScreen(); }));
    s.Menu(wxID_PASTE);
    ASSERT_EQ(s.sequencer.GetStateCount(), 3);
    EXPECT_EQ(s.sequencer.GetState(2)->GetNumber(), 2);
    // The counter text tells the cut state from a new one with default values.
    EXPECT_EQ(s.sequencer.GetState(2)->GetCounterText(1), "99");
    EXPECT_GT(NamePixels(s, "State2"), 20);
}

TEST(SequencerPageClipboard, ADamagedBlockOnTheClipboardLeavesThePageAsItWas)
{
    SystemClipboard clipboard;
    // Another program's block under the format: the start of an image only.
    CSeqState state(2);
    platform::ClipboardBytes image(state.GetImageSize());
    state.WriteImage(image.data(), static_cast<UINT>(image.size()));
    // The beginning stays genuine and the format name is right, so the page has to notice the
    // damage from the data itself.
    image.resize(40);
    ASSERT_TRUE(platform::GetClipboard().SetData("Sequencer Page", image));

    SeqSheet s;
    const CString before = s.editor()->GetModelText();
    platform::ScriptedMessageBoxes boxes;
    s.Key('v', wxMOD_CONTROL);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, seqpage::kPasteDamagedMessage);
    EXPECT_EQ(s.sequencer.GetStateCount(), 2);
    EXPECT_EQ(s.editor()->GetModelText(), before);
    // A refused paste must not mark the project as changed.
    EXPECT_EQ(s.modified, 0);
}

TEST(SequencerPageOutput, FilePrintPrintsEveryLineOnceSixtyAPage)
{
    testsupport::TempFolder folder;
    SeqSheet s([](CSequencer& sequencer) { States(sequencer, 30); });
    const std::vector<CString> lines = seqtext::SplitLines(s.editor()->GetModelText());
    // At sixty lines a page, more than 120 lines take at least three pages: 121 make 60 + 60 + 1.
    ASSERT_GT(lines.size(), 120u);
    const int pages = seqtext::PageCount(static_cast<int>(lines.size()));
    const std::string pdf = folder.Path("sequencer.pdf");
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog(
        [&] { ASSERT_TRUE(testsupport::ClickMenuPath(s.frame, {"File", "Print..."})); }, pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    ASSERT_EQ(printed.pages, pages);
    std::string all;
    for (int page = 1; page <= pages; ++page) {
        const std::string text = printed.Text(page);
        EXPECT_NE(text.find("Ostrelva Software - Sequencer"), std::string::npos) << page;
        // The pages are joined so that a state lost or repeated at a page break shows up in the
        // search below.
        all += text;
    }
    // Sixty lines fill a page down to its foot.
    EXPECT_GT(printed.Page(1).DarkShare(0.1, 0.5), 0.002);
    EXPECT_GT(printed.Page(1).DarkShare(0.5, 0.95), 0.002);
    for (int n = 0; n < 30; ++n) {
        // The " {" limits the match to a state's own first line: "State1 {" is found neither in
        // "State10 {" nor in GOTO "State1".
        const std::string name = "State" + std::to_string(n) + " {";
        const size_t first = all.find(name);
        ASSERT_NE(first, std::string::npos) << name;
        EXPECT_EQ(all.find(name, first + 1), std::string::npos) << name;
    }
    // The marker letter and the "..." of empty actions belong to the page's text and must not
    // reach the paper.
    EXPECT_EQ(all.find("Q State"), std::string::npos);
    EXPECT_EQ(all.find("\"...\""), std::string::npos);

    // A job refused for want of a printer (before any dialog): the user is
    // told so.
    s.page->m_print = [](wxPrintout&) { return pageprint::EPrintResult::NoPrinter; };
    platform::ScriptedMessageBoxes boxes;
    s.Menu(wxID_PRINT);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Can not find printer. Please check installed/default printers.");
}

TEST(SequencerPageOutput, ExportWritesTheTextFileChosen)
{
    testsupport::TempFolder folder;
    SeqSheet s;
    // Set up before the command, which is what opens the chooser.
    testsupport::WhenFileChooserOpen(
        [&](GtkWidget* chooser) { testsupport::AcceptName(chooser, folder.Root(), "sequencer.txt"); });
    s.Menu(SeqSheet::idExport);
    const std::string path = folder.Path("sequencer.txt");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return std::filesystem::exists(path); }));
    const std::string bytes = ReadFile(path);
    const std::string hyphens(105, '-');
    // rfind with position 0 can match only at the start, so this is a test of how the file begins.
    ASSERT_EQ(bytes.rfind("Tarvenel  -  Ostrelva Software  Text File For Sequencer. : \r\n\r\n\r\n" + hyphens + "\r\n", 0),
              0u);
    // The title, the blank lines and the first row of hyphens with its line end take 59 + 6 + 107
    // = 172 bytes, so a search from 200 finds the second row.
    const size_t body = bytes.find(hyphens + "\r\n", 200);
    ASSERT_NE(body, std::string::npos);
    // Twenty characters after the row's CR LF: 14 of the State0 line, with a space where the
    // marker would be, its line end, and four spaces of the next line's indent.
    EXPECT_EQ(bytes.substr(body + hyphens.size() + 2, 20), "  State0 {    \r\n    ");
    EXPECT_NE(bytes.find("If \"Name1\" Occurs  Then GOTO \"State1\""), std::string::npos);
    EXPECT_EQ(bytes.find('\t'), std::string::npos);
}
