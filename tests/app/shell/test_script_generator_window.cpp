// The script generator's window as the user reaches it: File > New >
// Script, the five steps through real clicks and keys to Finish, and the
// script file the user then has, compiled; an existing script opened,
// one endpoint modified in place; the compile-result pane's jumps; the
// close question.
#include "GtkSupport.h"
#include "app/shell/MainFrame.h"
#include "app/shell/OstrelvaApp.h"
#include "asl/ErrorHandler.h"
#include "asl/generator/ExpressionBuilderDlg.h"
#include "asl/generator/LineNumberMargin.h"
#include "asl/generator/ScriptEditorView.h"
#include "asl/generator/WeftworkDoc.h"
#include "asl/generator/WeftworkView.h"
#include "asl/generator/WizardPages.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/SystemPrintDialog.h"
#include "support/TempFolder.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <wx/button.h>
#include <wx/fdrepdlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/print.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

using testsupport::ChooseMenu;
using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

// Binary mode keeps the CR LF line ends, so that scripts compare byte for byte. A file that cannot
// be opened gives an empty string, not an error: callers that care check with exists() first.
std::string ScriptGeneratorWindowReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Without OSTRELVA_TEST_DATA the fallback is a relative path, so it resolves only when the tests
// run from the folder that holds tests/data.
std::string Golden(const std::string& name)
{
    const char* root = std::getenv("OSTRELVA_TEST_DATA");
    return ScriptGeneratorWindowReadAll(std::filesystem::path(root ? root : "tests/data") / "asl/generator" / name);
}

// "code line" of each error of a compile of the file by the program's
// engine.
std::vector<std::string> CompileErrors(const std::filesystem::path& script)
{
    // The model is local to this function, so each call compiles from scratch, apart from the
    // model of any open window. The path given for the result, compile.txt, lies in the script's
    // own folder; a script therefore has to stand in a temporary folder, as the home and the
    // copied examples do.
    CWeftworkData model;
    model.LoadAndCompileScript(CString(script.string()), CString((script.parent_path() / "compile.txt").string()), 0);
    std::vector<std::string> out;
    // The handler belongs to the model and is only borrowed here; its codes and lines are copied
    // into strings before the model goes.
    const CErrorHandler& errors = *model.GetErrorHandler();
    for (int i = 0; i < errors.GetNumberOfErrors(); ++i)
        out.push_back(std::to_string(errors.GetErrorCode(i)) + " " + std::to_string(errors.GetErrorLineNumber(i)));
    return out;
}

// Runs the program against a throw-away copy of its installed data, with scripted answers in place
// of message boxes. SetUp and TearDown mirror each other: folder, environment, shell, boxes on the
// way in, and boxes only after the shell on the way out. The helpers drive the window with
// simulated mouse and keys and pump events after each action, because the program handles input
// only while events run.
class ScriptGeneratorWindow : public testsupport::CTraceShellTest
{
protected:
    void SetUp() override
    {
        // The program's installed files are a copy of the test's own: a new
        // script goes into their examples folder, which must not be the
        // source tree's.
        m_install = std::make_unique<testsupport::TempFolder>();
        // The source folder is asked for before OSTRELVA_DATA_DIR is changed below; asked for
        // afterwards, it could name the new folder itself.
        std::filesystem::copy(platform::InstalledDataDir(), m_install->Root(),
                              std::filesystem::copy_options::recursive);
        // The value is copied into a string at once, since setenv may invalidate the pointer
        // getenv returned. The optional keeps "not set" apart from "set but empty", which TearDown
        // has to restore differently.
        const char* old = std::getenv("OSTRELVA_DATA_DIR");
        m_oldDataDir = old ? std::optional<std::string>(old) : std::nullopt;
        // Set before the base SetUp, so that the application already finds the copy when it
        // starts.
        setenv("OSTRELVA_DATA_DIR", m_install->Root().c_str(), 1);
        testsupport::CTraceShellTest::SetUp();
        // After the shell's start, which installs the program's boxes.
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    }
    // Undoes SetUp in an order that matters: the shell closes its windows while the scripted
    // boxes, the variable and the folder are still there, and only then do these go.
    void TearDown() override
    {
        // A window left open by a failed step goes without its question.
        boxes->SetFallbackAnswer(IDNO);
        // Closing a changed script asks a question, so the boxes must outlive this call; released
        // earlier, the question would have nobody to answer it.
        testsupport::CTraceShellTest::TearDown();
        boxes.reset();
        // Later tests in the same process see the environment as it was before this one, including
        // a variable that was not set at all.
        if (m_oldDataDir)
            setenv("OSTRELVA_DATA_DIR", m_oldDataDir->c_str(), 1);
        else
            unsetenv("OSTRELVA_DATA_DIR");
        // Last of all, once no window or document can still use a file in it.
        m_install.reset();
    }

    // Where File > New > Script starts: the examples folder of the scripts.
    std::filesystem::path ExamplesFolder() const
    {
        // Read from the running application's settings, so it is valid only between the base SetUp
        // and TearDown.
        return std::string(m_app->GetApplication()->GetSettings().GetUddScriptsDir().str());
    }

    // Held by pointer because it is created after the base SetUp and dropped after the base
    // TearDown, which a plain member could not do.
    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
    std::unique_ptr<testsupport::TempFolder> m_install;
    std::optional<std::string> m_oldDataDir;

    // Finds the script among all open documents by its dynamic type. Returns the first one, or
    // nullptr when no script is open, which the tests also use as the sign that the document is
    // gone.
    CWeftworkDoc* ScriptDocument() const
    {
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (auto* script = dynamic_cast<CWeftworkDoc*>(doc))
                return script;
        return nullptr;
    }

    // Any missing link from document to view to form gives nullptr. The wait for the Next button
    // is not checked: if it times out the form is returned all the same, so a non-null result
    // proves that the form exists, not that it is visible.
    CWeftworkForm* FormOnScreen()
    {
        CWeftworkDoc* doc = ScriptDocument();
        CWeftworkView* view = doc ? doc->GetWeftworkView() : nullptr;
        CWeftworkForm* form = view ? view->GetForm() : nullptr;
        if (form)
            PumpUntil([&] { return form->GetNextButton()->IsShownOnScreen(); });
        PumpFor(200);
        return form;
    }

    // A real click at the control, select-all, and the text typed.
    static void Type(wxWindow* control, const std::string& text)
    {
        // The click gives the control the keyboard focus, without which the keys would go
        // elsewhere. Select-all makes the text replace the old value: "Probe" typed over "New"
        // gives "Probe", not "NewProbe".
        ClickControl(control);
        wxUIActionSimulator sim;
        sim.Char('a', wxMOD_CONTROL);
        // Lets the selection take effect before the first character arrives.
        PumpFor(50);
        sim.Text(text.c_str());
        PumpFor(150);
    }

    template <typename T>
    static T* Child(wxWindow* page, int id)
    {
        return testsupport::FindChild<T>(page, id);
    }

    // The id must belong to a control on that page, as the found window is used without a check.
    static void Click(wxWindow* page, int id) { ClickControl(page->FindWindow(id)); }

    // A real click on a tree item.
    static void ClickTreeItem(wxTreeCtrl* tree, const wxString& text)
    {
        // One cookie is shared by every level of the recursion below, so each level has to save
        // and restore its own position.
        wxTreeItemIdValue cookie;
        std::function<wxTreeItemId(wxTreeItemId)> find = [&](wxTreeItemId item) -> wxTreeItemId {
            // Depth first, the item before its children, and the whole label must match: "Idle
            // (0x0)" is found, "Idle" alone is not. Of several equal labels the first in tree
            // order wins.
            if (tree->GetItemText(item) == text)
                return item;
            for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
                 child = tree->GetNextChild(item, cookie)) {
                // The recursive call overwrites the shared cookie with its own walk. Without the
                // copy, GetNextChild would go on from the place in the subtree just searched, and
                // siblings could be skipped or repeated.
                wxTreeItemIdValue keep = cookie;
                if (wxTreeItemId found = find(child); found.IsOk())
                    return found;
                cookie = keep;
            }
            return wxTreeItemId();
        };
        const wxTreeItemId item = find(tree->GetRootItem());
        // An ASSERT here leaves only this helper: the test is marked as failed, but its next
        // statement still runs.
        ASSERT_TRUE(item.IsOk()) << text;
        wxRect rect;
        // The search also finds children of a collapsed item, but those have no rectangle and fail
        // here, so a parent must be expanded first. With the last argument true the rectangle
        // covers the label alone, which puts the click on the text and not on the empty part of
        // the row.
        ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
        testsupport::ClickAtScreen(testsupport::ScreenCentre(tree, rect));
        PumpFor(150);
    }

    // The form is not touched after the click, because on the last step the same button is Finish
    // and the form may already be destroyed.
    void Next(CWeftworkForm* form)
    {
        ClickControl(form->GetNextButton());
        PumpFor(200);
    }
};

TEST_F(ScriptGeneratorWindow, ANewScriptMadeThroughTheFiveStepsIsSavedAtFinishAndCompiles)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Script"}));
    CWeftworkForm* form = FormOnScreen();
    ASSERT_NE(form, nullptr);
    // Becomes null when the window is destroyed, whereas the plain pointer would dangle after
    // Finish. It is the only one of the two that may be tested then.
    wxWeakRef<CWeftworkForm> alive(form);

    // Step 0: a new script named "New" in the examples folder.
    auto* definition = form->GetPage(weftwork::StepDefinition);
    EXPECT_EQ(form->GetHostCaption(), "Protocol Extraction - Protocol Defenition");
    EXPECT_TRUE(Child<wxRadioButton>(definition, weftwork::CDefProtocolPage::IdCreate)->GetValue());
    EXPECT_EQ(Child<wxTextCtrl>(definition, weftwork::CDefProtocolPage::IdName)->GetValue(), "New");
    const std::string folder = ExamplesFolder().string();
    // Compared as paths and not as strings, so that a doubled separator makes no difference.
    EXPECT_EQ(std::filesystem::path(std::string(
                  Child<wxTextCtrl>(definition, weftwork::CDefProtocolPage::IdLocation)->GetValue().utf8_str())),
              std::filesystem::path(folder));
    EXPECT_FALSE(form->GetBackButton()->IsEnabled());
    EXPECT_FALSE(form->GetEditor()->IsShown());
    Type(Child<wxTextCtrl>(definition, weftwork::CDefProtocolPage::IdName), "Probe");
    Next(form);
    // The checks of the step are ASSERTs because the clicks that follow would otherwise land on
    // controls of a hidden page.
    ASSERT_EQ(form->GetStep(), weftwork::StepExtraction);
    const std::filesystem::path script = std::filesystem::path(folder) / "Probe.asl";
    EXPECT_FALSE(std::filesystem::exists(script)) << "created before it was saved";

    // Step 1: two endpoints by ">>", the second with its own number.
    auto* extraction = form->GetPage(weftwork::StepExtraction);
    EXPECT_EQ(form->GetHostCaption(), "Protocol Extraction");
    EXPECT_TRUE(form->GetEndpointList()->IsShownOnScreen());
    // Added as the page stands, so the first endpoint takes the default values; only the second
    // has its name and number typed.
    Click(extraction, weftwork::CProExtractionPage::IdAdd);
    Type(Child<wxTextCtrl>(extraction, weftwork::CProExtractionPage::IdId), "Status");
    Type(Child<wxTextCtrl>(extraction, weftwork::CProExtractionPage::IdNumber), "2");
    Click(extraction, weftwork::CProExtractionPage::IdAdd);
    ASSERT_EQ(form->GetEndpointList()->GetItemCount(), 2);
    // Rows and columns count from 0: row 1 is the second endpoint, column 0 its name.
    EXPECT_EQ(form->GetEndpointList()->GetItemText(1, 0), "Status");
    Next(form);
    ASSERT_EQ(form->GetStep(), weftwork::StepOptions);
    EXPECT_TRUE(form->GetEditor()->IsShownOnScreen());
    EXPECT_TRUE(form->GetBackButton()->IsEnabled());

    // Step 2: a field's first option.
    auto* options = static_cast<weftwork::CDefOptionsPage*>(form->GetPage(weftwork::StepOptions));
    EXPECT_EQ(form->GetHostCaption(), "Define Options");
    ClickTreeItem(options->GetTree(), "Add New Field");
    Type(Child<wxTextCtrl>(options, weftwork::CDefOptionsPage::IdFieldId), "Kind");
    Type(Child<wxTextCtrl>(options, weftwork::CDefOptionsPage::IdDescription), "Idle");
    // A click on a disabled button does nothing, so without this check a missing option would show
    // up only much later, in the finished file.
    ASSERT_TRUE(options->FindWindow(weftwork::CDefOptionsPage::IdAdd)->IsEnabled());
    Click(options, weftwork::CDefOptionsPage::IdAdd);
    Next(form);

    // Step 3: a valid range.
    auto* ranges = static_cast<weftwork::CValidRangesPage*>(form->GetPage(weftwork::StepRanges));
    EXPECT_EQ(form->GetHostCaption(), "Protocol Decoding - Define Valid Ranges");
    ClickTreeItem(ranges->GetTree(), "Add New Field");
    Type(Child<wxTextCtrl>(ranges, weftwork::CValidRangesPage::IdFieldId), "Kind");
    // Only the upper end is typed. The lower end keeps its default, and the script then reads
    // "Kind = (0x0 , 0x3);".
    Type(Child<wxTextCtrl>(ranges, weftwork::CValidRangesPage::IdUpper), "0x3");
    Click(ranges, weftwork::CValidRangesPage::IdAdd);
    Next(form);

    // Step 4: the field itself, then Finish.
    auto* statements = form->GetPage(weftwork::StepStatements);
    EXPECT_EQ(form->GetHostCaption(), "Protocol Decoding - Decoding Statements");
    EXPECT_EQ(form->GetNextButton()->GetLabel(), "&Finish");
    // The builder beside the first input, left by Cancel, leaves it empty.
    auto* start = statements->FindWindow(weftwork::CDecodingStatementsPage::kInputIds[0]);
    // Something has to be there for the check after Cancel to mean anything: an input that was
    // empty from the start would pass by itself. ChangeValue sets the text without sending a text
    // event.
    static_cast<wxTextCtrl*>(start)->ChangeValue("stale");
    // The first function works the dialog once it is up, the second opens it. The opening click
    // starts a modal loop, so the dialog's part cannot simply follow it in sequence.
    ASSERT_TRUE(testsupport::WithModalDialog<CExpressionBuilderDlg>(
        [](CExpressionBuilderDlg& builder) {
            EXPECT_EQ(builder.GetTitle(), "Define Experssions");
            ClickControl(builder.FindWindow(wxID_CANCEL));
        },
        [&] { Click(statements, weftwork::CDecodingStatementsPage::IdBuild1); }));
    EXPECT_EQ(static_cast<wxTextCtrl*>(start)->GetValue(), "");
    Type(statements->FindWindow(weftwork::CDecodingStatementsPage::IdFieldId), "Kind");
    const char* const inputs[] = {"0", "8", "Kind", "the kind", "KD"};
    // The inputs are filled in the order of kInputIds, so the texts above must stay in that order
    // and match the loop's bound of five.
    for (int i = 0; i < 5; ++i)
        Type(statements->FindWindow(weftwork::CDecodingStatementsPage::kInputIds[i]), inputs[i]);
    Click(statements, weftwork::CDecodingStatementsPage::IdAdd);
    Next(form);

    // Finish takes the window down through the event loop, so both are waited for: the form by its
    // weak reference, the document by its absence from the document manager.
    ASSERT_TRUE(PumpUntil([&] { return !alive && !ScriptDocument(); })) << "the window stayed open";
    // No question may come up, as Finish has already saved. The text after << is evaluated only on
    // failure, when there is a last box to quote.
    EXPECT_EQ(boxes->Count(), 0u) << boxes->Last().text;
    ASSERT_TRUE(std::filesystem::exists(script));
    EXPECT_EQ(ScriptGeneratorWindowReadAll(script), Golden("wizard-new.asl"));
    // Equal bytes show that the wizard writes what it should; the compile shows separately that
    // the expected text is itself a valid script.
    EXPECT_EQ(CompileErrors(script), std::vector<std::string>{});
}

TEST_F(ScriptGeneratorWindow, AnOpenedScriptHasOneEndpointModifiedInPlaceAndIsSavedOnYes)
{
    const std::filesystem::path script = m_home->Root() / "Existing.asl";
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the program opens the file.
    std::ofstream(script, std::ios::binary) << Golden("wizard-new.asl");
    // A mode that a new file would not get under the usual umask of 022, which gives 0644. A save
    // that replaced the file without carrying its mode over would therefore be noticed.
    std::filesystem::permissions(script, std::filesystem::perms(0640));
    ASSERT_TRUE(m_app->OpenDocumentFile(wxString::FromUTF8(script.string())));
    CWeftworkForm* form = FormOnScreen();
    ASSERT_NE(form, nullptr);
    auto* definition = form->GetPage(weftwork::StepDefinition);
    EXPECT_TRUE(Child<wxRadioButton>(definition, weftwork::CDefProtocolPage::IdLoad)->GetValue());
    EXPECT_FALSE(definition->FindWindow(weftwork::CDefProtocolPage::IdName)->IsShown());
    Next(form);
    ASSERT_EQ(form->GetStep(), weftwork::StepExtraction);
    wxListCtrl* list = form->GetEndpointList();
    ASSERT_EQ(list->GetItemCount(), 2);

    // The second endpoint gets a packet size of 512.
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(1, row));
    testsupport::ClickAtScreen(testsupport::ScreenCentre(list, row));
    auto* extraction = form->GetPage(weftwork::StepExtraction);
    // Proves that the click reached the second row and loaded it into the inputs; otherwise Modify
    // would change some other endpoint.
    ASSERT_EQ(Child<wxTextCtrl>(extraction, weftwork::CProExtractionPage::IdId)->GetValue(), "Status");
    Type(Child<wxTextCtrl>(extraction, weftwork::CProExtractionPage::IdSize), "512");
    Click(extraction, weftwork::CProExtractionPage::IdModify);
    ASSERT_EQ(list->GetItemCount(), 2);
    // Column 3 holds the packet size.
    EXPECT_EQ(list->GetItemText(1, 3), "512");
    Next(form);
    ASSERT_EQ(form->GetStep(), weftwork::StepOptions);

    std::string expected = Golden("wizard-new.asl");
    // The text starts at the endpoint's number because find stops at the first match, and a search
    // for the packet size alone could hit the other endpoint.
    const std::string before = "EndpointNumber =2 \r\n\t\tEndpointType =Bulk \r\n\t\tMaximumPacketSize =64";
    const size_t at = expected.find(before);
    ASSERT_NE(at, std::string::npos);
    // "64" is the last two characters of the text searched for, so the offset of its end minus 2
    // points at the 6; two characters go out and "512" comes in.
    expected.replace(at + before.size() - 2, 2, "512");
    EXPECT_EQ(form->GetEditor()->GetScriptText(), expected);
    EXPECT_EQ(ScriptGeneratorWindowReadAll(script), Golden("wizard-new.asl")) << "written before it was saved";

    // Closing asks; Yes writes the script over its file, keeping its mode.
    boxes->Answer(IDYES);
    wxWeakRef<CWeftworkForm> alive(form);
    form->GetParent()->Close();
    ASSERT_TRUE(PumpUntil([&] { return !alive; }));
    // An ASSERT, since Last() below needs a box to have been shown.
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, "Save changes to " + script.string() + "?");
    EXPECT_EQ(boxes->Last().caption, "Alert");
    EXPECT_EQ(ScriptGeneratorWindowReadAll(script), expected);
    // The mask leaves the nine read, write and execute bits for the comparison.
    EXPECT_EQ(std::filesystem::status(script).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
}

TEST_F(ScriptGeneratorWindow, ClosingAskesOnlyAfterTheFirstStepAndNoLeavesNoFile)
{
    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Script"}));
    CWeftworkForm* form = FormOnScreen();
    ASSERT_NE(form, nullptr);
    {
        // The block ends this reference before the second window is opened and the form pointer is
        // used again.
        wxWeakRef<CWeftworkForm> alive(form);
        form->GetParent()->Close();
        ASSERT_TRUE(PumpUntil([&] { return !alive; }));
        EXPECT_EQ(boxes->Count(), 0u);
    }

    ASSERT_TRUE(ChooseMenu(m_frame, {"File", "New", "Script"}));
    form = FormOnScreen();
    ASSERT_NE(form, nullptr);
    // Save and Save As are not offered for the script.
    EXPECT_FALSE(ChooseMenu(m_frame, {"File", "Save"}));
    EXPECT_FALSE(ChooseMenu(m_frame, {"File", "Save As..."}));
    // Two steps forward without typing: the name stays the default "New", from which the
    // question's New.asl comes.
    Next(form);
    Next(form);
    ASSERT_EQ(form->GetStep(), weftwork::StepOptions);
    const std::filesystem::path script = ExamplesFolder() / "New.asl";
    boxes->Answer(IDNO);
    wxWeakRef<CWeftworkForm> alive(form);
    form->GetParent()->Close();
    ASSERT_TRUE(PumpUntil([&] { return !alive; }));
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Last().text, "Save changes to " + script.string() + "?");
    EXPECT_FALSE(std::filesystem::exists(script));
}

TEST_F(ScriptGeneratorWindow, AClickOnAnErrorLineOfTheCompileResultShowsThatLine)
{
    std::string text;
    for (int line = 1; line <= 30; ++line)
        text += line == 12 ? "Garbage here\r\n" : "/* line */\r\n";
    const std::filesystem::path script = m_home->Root() / "Broken.asl";
    std::ofstream(script, std::ios::binary) << text;
    ASSERT_TRUE(m_app->OpenDocumentFile(wxString::FromUTF8(script.string())));
    CWeftworkForm* form = FormOnScreen();
    ASSERT_NE(form, nullptr);
    Next(form);
    Next(form);
    ASSERT_EQ(form->GetStep(), weftwork::StepOptions);
    wxTextCtrl* pane = form->GetCompileResult();
    ASSERT_TRUE(pane->IsShownOnScreen());
    const wxString shown = pane->GetValue();
    ASSERT_TRUE(shown.StartsWith("------------- Compile result -------------\nLine 12: ")) << shown;
    CScriptEditorView* editor = form->GetEditor();

    // Turns a line of the pane into a screen point: the position of its fourth character, moved a
    // little right and down so that the click falls inside the character and not on its corner.
    // The line must have at least that many characters.
    auto clickPaneLine = [&](int line) {
        const wxPoint at = pane->PositionToCoords(pane->XYToPosition(3, line));
        testsupport::ClickAtScreen(pane->ClientToScreen(at + wxPoint(2, 4)));
        PumpFor(150);
    };
    // A known start at position 0, so that any jump made by the next two clicks would show.
    editor->SetSelection(0, 0);
    clickPaneLine(0);
    const int lastLine = pane->GetNumberOfLines() - 1;
    clickPaneLine(lastLine);
    EXPECT_EQ(editor->GetSelectionStart(), 0) << "the title or the summary moved the editor";

    clickPaneLine(1);
    EXPECT_EQ(editor->LineFromPosition(editor->GetSelectionStart()), 11);
    EXPECT_EQ(editor->GetSelectedText(), "Garbage here");
    // The line must also be in view: not above the first visible line, and before first visible
    // plus the number of lines on screen.
    EXPECT_GE(11, editor->GetFirstVisibleLine());
    EXPECT_LT(11, editor->GetFirstVisibleLine() + editor->LinesOnScreen());
    EXPECT_EQ(form->GetMargin()->GetCurrentLine(), 12);
    testsupport::SaveWindowCapture(form->GetParent(), "script-generator.png");
}

} // namespace

namespace {

TEST_F(ScriptGeneratorWindow, AScriptThatCannotBeSavedKeepsItsWindowOpenAndSaysSo)
{
    const std::filesystem::path folder = m_home->Root() / "gone";
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "Lost.asl";
    std::ofstream(script, std::ios::binary) << Golden("wizard-new.asl");
    ASSERT_TRUE(m_app->OpenDocumentFile(wxString::FromUTF8(script.string())));
    CWeftworkForm* form = FormOnScreen();
    ASSERT_NE(form, nullptr);
    Next(form);
    Next(form);
    ASSERT_EQ(form->GetStep(), weftwork::StepOptions);
    // With the folder gone the file cannot be created again, whoever runs the test; a read-only
    // mode would not stop root.
    std::filesystem::remove_all(folder);

    boxes->Answer(IDYES);
    form->GetParent()->Close();
    // A fixed time and not a condition, because the expected outcome is that the window stays.
    PumpFor(300);
    // The question is the first request, the message about the failed save the second, at index 1.
    ASSERT_EQ(boxes->Count(), 2u);
    EXPECT_EQ(boxes->Requests()[1].text,
              "Cannot save the script as " + script.string() + ".\nThe script is kept in the window.");
    ASSERT_NE(ScriptDocument(), nullptr) << "the window went with its script unsaved";

    // Another Yes would fail in the same way; No gives up the text and lets the window close. The
    // form pointer is still good, as the document was just found open.
    boxes->Answer(IDNO);
    wxWeakRef<CWeftworkForm> alive(form);
    form->GetParent()->Close();
    EXPECT_TRUE(PumpUntil([&] { return !alive; }));
}

} // namespace

namespace {

// A real click on a button of the script window's toolbar.
bool ClickScriptTool(wxToolBar* bar, int id)
{
    // Filled in by the lambda as soon as the tool's position is known. If that does not happen in
    // time the function returns false and clicks nothing.
    wxPoint at;
    if (!PumpUntil([&] { return testsupport::ToolCentre(bar, id, at); }))
        return false;
    PumpFor(100);
    testsupport::ClickAtScreen(at);
    PumpFor(100);
    return true;
}

// The keys that select the editor's first line from the top.
void SelectFirstLine(wxWindow* editor)
{
    // The click brings the focus and Ctrl+Home the caret to the top, whatever line was clicked.
    // Shift+End then selects up to the line's end without its line break, so cutting the selection
    // leaves an empty first line.
    ClickControl(editor);
    wxUIActionSimulator sim;
    sim.Char(WXK_HOME, wxMOD_CONTROL);
    PumpFor(50);
    sim.Char(WXK_END, wxMOD_SHIFT);
    PumpFor(100);
}

// Adds a shortcut for tests that need a finished script in the editor: it skips the wizard's input
// and starts from the expected file.
class ScriptGeneratorTools : public ScriptGeneratorWindow
{
protected:
    // The example script opened by File > Open, at its options step.
    CWeftworkForm* OpenAtOptions(const std::string& name)
    {
        const std::filesystem::path script = m_home->Root() / name;
        std::ofstream(script, std::ios::binary) << Golden("wizard-new.asl");
        if (!m_app->OpenDocumentFile(wxString::FromUTF8(script.string())))
            return nullptr;
        CWeftworkForm* form = FormOnScreen();
        if (!form)
            return nullptr;
        Next(form);
        Next(form);
        // Every failure on the way gives nullptr, so one ASSERT_NE in the test covers the opening,
        // the window and the step.
        return form->GetStep() == weftwork::StepOptions ? form : nullptr;
    }
};

TEST_F(ScriptGeneratorTools, TheToolbarsEditingButtonsCutCopyPasteUndoAndRedoTheScript)
{
    CWeftworkForm* form = OpenAtOptions("Tools.asl");
    ASSERT_NE(form, nullptr);
    wxToolBar* bar = form->GetToolBar();
    ASSERT_TRUE(bar->IsShownOnScreen());
    for (int id : std::initializer_list<int>{wxID_FIND, wxID_REPLACE, wxID_CUT, wxID_COPY, wxID_PASTE, wxID_UNDO, wxID_REDO, wxID_PRINT,
                   wxID_PREVIEW, CWeftworkForm::kCompileTool})
        EXPECT_EQ(bar->GetToolShortHelp(id), CWeftworkForm::ToolTipOf(id)) << id;
    CScriptEditorView* editor = form->GetEditor();
    const std::string original = editor->GetScriptText();
    SelectFirstLine(editor);
    const std::string line = std::string(editor->GetSelectedText().utf8_str());
    // The blank at the end belongs to the line. Its length is used below to work out what Cut
    // leaves, hence the ASSERT.
    ASSERT_EQ(line, "/*=============================*/ ");

    ASSERT_TRUE(ClickScriptTool(bar, wxID_CUT));
    EXPECT_EQ(editor->GetScriptText(), original.substr(line.size()));
    ASSERT_TRUE(ClickScriptTool(bar, wxID_UNDO));
    EXPECT_EQ(editor->GetScriptText(), original);
    ASSERT_TRUE(ClickScriptTool(bar, wxID_REDO));
    EXPECT_EQ(editor->GetScriptText(), original.substr(line.size()));
    ASSERT_TRUE(ClickScriptTool(bar, wxID_UNDO));
    // The second Undo brings the script back to its start, on which the copy and paste below
    // build.
    ASSERT_EQ(editor->GetScriptText(), original);

    // The first line copied and pasted at the end.
    SelectFirstLine(editor);
    ASSERT_TRUE(ClickScriptTool(bar, wxID_COPY));
    EXPECT_EQ(editor->GetScriptText(), original);
    ClickControl(editor);
    // Moving the caret also drops the selection; with the first line still selected, Paste would
    // replace it and not add to the end.
    wxUIActionSimulator().Char(WXK_END, wxMOD_CONTROL);
    PumpFor(100);
    ASSERT_TRUE(ClickScriptTool(bar, wxID_PASTE));
    EXPECT_EQ(editor->GetScriptText(), original + line);
    // The edits are the script's: closing asks to save them.
    boxes->Answer(IDNO);
    wxWeakRef<CWeftworkForm> alive(form);
    form->GetParent()->Close();
    ASSERT_TRUE(PumpUntil([&] { return !alive; }));
    EXPECT_EQ(boxes->Count(), 1u);
}

TEST_F(ScriptGeneratorTools, CompileFindReplacePrintAndPreviewFromTheToolbar)
{
    CWeftworkForm* form = OpenAtOptions("Tools.asl");
    ASSERT_NE(form, nullptr);
    wxToolBar* bar = form->GetToolBar();
    CScriptEditorView* editor = form->GetEditor();
    wxTextCtrl* pane = form->GetCompileResult();
    const wxString compiled = pane->GetValue();
    ASSERT_EQ(compiled.Find("Line "), wxNOT_FOUND) << compiled;

    // A line of garbage typed at the top is found only by Compile.
    ClickControl(editor);
    wxUIActionSimulator sim;
    sim.Char(WXK_HOME, wxMOD_CONTROL);
    PumpFor(50);
    sim.Text("Garbage here");
    sim.Char(WXK_RETURN);
    PumpFor(150);
    ASSERT_EQ(editor->GetLine(0), "Garbage here\r\n");
    // Typing alone leaves the old result in the pane; the new error appears only after the Compile
    // button.
    EXPECT_EQ(pane->GetValue(), compiled);
    ASSERT_TRUE(ClickScriptTool(bar, CWeftworkForm::kCompileTool));
    EXPECT_TRUE(pane->GetValue().StartsWith("------------- Compile result -------------\nLine 1: ")) << pane->GetValue();

    // Preview opens its window over the script's pages: the first page's
    // lines from its top down.
    ASSERT_TRUE(ClickScriptTool(bar, wxID_PREVIEW));
    wxPreviewFrame* preview = testsupport::ShownPreviewFrame();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetTitle(), "Print Preview");
    const testsupport::CRenderedPage shown = testsupport::ReadPreviewPage(preview);
    // Text covers little of a page, so a very small share of dark is enough to tell the lines from
    // a blank page.
    EXPECT_GT(shown.DarkShare(0, 0.5), 0.002) << "the script's lines";
    EXPECT_TRUE(testsupport::ClosePreview(preview));

    // Print, through the system's print dialog: the editor's text.
    const std::filesystem::path pdf = m_home->Root() / "script.pdf";
    // The inner ASSERT leaves only the lambda; the outer one stops the test if no file was
    // printed.
    ASSERT_TRUE(testsupport::PrintToFileThroughSystemDialog([&] { ASSERT_TRUE(ClickScriptTool(bar, wxID_PRINT)); },
                                                            pdf));
    const testsupport::SPrintedPages printed = testsupport::ReadPrintedPages(pdf);
    ASSERT_GE(printed.pages, 1);
    EXPECT_NE(printed.Text().find("Garbage here"), std::string::npos) << printed.Text();
    // The garbage stands on the first line, this word further down, so the two together show that
    // more than the beginning was printed.
    EXPECT_NE(printed.Text().find("EndValidRanges"), std::string::npos) << printed.Text();
    EXPECT_GT(printed.Page(1).DarkShare(0, 0.5), 0.002) << "the script's lines";

    // Print again, the dialog cancelled: the window stays as it was.
    EXPECT_TRUE(testsupport::CancelSystemPrintDialog([&] { ASSERT_TRUE(ClickScriptTool(bar, wxID_PRINT)); }));
    PumpFor(200);
    EXPECT_EQ(boxes->Count(), 0u);

    // Find and Replace open the search dialog by the name of each.
    for (const auto& [id, title] : {std::pair<int, const char*>{wxID_FIND, "Find"}, {wxID_REPLACE, "Replace"}}) {
        ASSERT_TRUE(ClickScriptTool(bar, id));
        wxFindReplaceDialog* dialog = editor->GetFindDialog();
        ASSERT_NE(dialog, nullptr) << title;
        ASSERT_TRUE(PumpUntil([&] { return dialog->IsShownOnScreen(); })) << title;
        EXPECT_EQ(dialog->GetTitle(), title);
        // The titles could be right on the wrong kind of dialog, so the style bit that makes it a
        // replace dialog is checked as well.
        EXPECT_EQ((dialog->GetWindowStyle() & wxFR_REPLACEDIALOG) != 0, id == wxID_REPLACE) << title;
        ClickControl(dialog->FindWindow(wxID_CANCEL));
        // The editor has to let go of the closed dialog before the next round; otherwise
        // GetFindDialog could return the old one for Replace.
        EXPECT_TRUE(PumpUntil([&] { return editor->GetFindDialog() == nullptr; })) << title;
    }

    boxes->Answer(IDNO);
    wxWeakRef<CWeftworkForm> alive(form);
    form->GetParent()->Close();
    ASSERT_TRUE(PumpUntil([&] { return !alive; }));
}

} // namespace

namespace {

TEST_F(ScriptGeneratorTools, AnOptionValueAndARangeModifiedByClicksAndAnExpressionBuiltForTheSecondInput)
{
    CWeftworkForm* form = OpenAtOptions("Modified.asl");
    ASSERT_NE(form, nullptr);
    CScriptEditorView* editor = form->GetEditor();
    std::string expected = editor->GetScriptText();
    // Applies to the expected text the change just made by clicks. The whole script is then
    // compared, so an edit in any other place shows too. It changes the first match only, and text
    // that is not found fails the test.
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };

    // The option value "Idle" becomes the range "Busy", 0x1 to 0x2.
    auto* options = static_cast<weftwork::CDefOptionsPage*>(form->GetPage(weftwork::StepOptions));
    // The field's values are shown by its item opened with the Right key.
    ClickTreeItem(options->GetTree(), "Kind");
    wxUIActionSimulator().Char(WXK_RIGHT);
    PumpFor(150);
    ClickTreeItem(options->GetTree(), "Idle (0x0)");
    auto* modify = options->FindWindow(weftwork::CDefOptionsPage::IdAdd);
    // One button serves to add and to modify, and its label tells which. "Modify" proves that the
    // value itself was selected and not the item for a new one.
    ASSERT_EQ(modify->GetLabel(), "Modify") << options->GetTree()->GetItemText(options->GetTree()->GetSelection());
    EXPECT_EQ(Child<wxTextCtrl>(options, weftwork::CDefOptionsPage::IdDescription)->GetValue(), "Idle");
    Type(Child<wxTextCtrl>(options, weftwork::CDefOptionsPage::IdDescription), "Busy");
    Click(options, weftwork::CDefOptionsPage::IdRangeValues);
    Type(Child<wxTextCtrl>(options, weftwork::CDefOptionsPage::IdLow), "0x1");
    Type(Child<wxTextCtrl>(options, weftwork::CDefOptionsPage::IdHigh), "0x2");
    ASSERT_TRUE(modify->IsEnabled());
    ClickControl(modify);
    // One value becomes a range: 0x0 turns into 0x1-0x2, low and high joined by a hyphen.
    replace("\"Idle\" , 0x0);", "\"Busy\" , 0x1-0x2);");
    EXPECT_EQ(editor->GetScriptText(), expected);
    Next(form);

    // The range of Kind ends at 0x7.
    auto* ranges = static_cast<weftwork::CValidRangesPage*>(form->GetPage(weftwork::StepRanges));
    ClickTreeItem(ranges->GetTree(), "Kind (0x0-0x3)");
    auto* modifyRange = ranges->FindWindow(weftwork::CValidRangesPage::IdAdd);
    EXPECT_EQ(modifyRange->GetLabel(), "Modify Field Id Range ");
    EXPECT_EQ(Child<wxTextCtrl>(ranges, weftwork::CValidRangesPage::IdUpper)->GetValue(), "0x3");
    Type(Child<wxTextCtrl>(ranges, weftwork::CValidRangesPage::IdUpper), "0x7");
    ASSERT_TRUE(modifyRange->IsEnabled());
    ClickControl(modifyRange);
    replace("Kind = (0x0 , 0x3);", "Kind = (0x0 , 0x7);");
    EXPECT_EQ(editor->GetScriptText(), expected);
    Next(form);

    // The "..." beside the second input fills that input, and only it.
    auto* statements = form->GetPage(weftwork::StepStatements);
    auto* first = static_cast<wxTextCtrl*>(statements->FindWindow(weftwork::CDecodingStatementsPage::kInputIds[0]));
    auto* second = static_cast<wxTextCtrl*>(statements->FindWindow(weftwork::CDecodingStatementsPage::kInputIds[1]));
    // A known value in the first input shows afterwards whether the builder wrote to the wrong
    // one.
    Type(first, "0");
    ASSERT_TRUE(testsupport::WithModalDialog<CExpressionBuilderDlg>(
        [](CExpressionBuilderDlg& builder) {
            auto* fields = testsupport::FindChild<wxListBox>(&builder, CExpressionBuilderDlg::IdFields);
            ASSERT_EQ(fields->GetCount(), 1u);
            // A row's height is worked out from the list: a client height of 200 with 10 rows per
            // page gives 20, and the click at y 10 is the middle of the first row. The max avoids
            // a division by zero.
            const int height = fields->GetClientSize().y / std::max(1, fields->GetCountPerPage());
            testsupport::ClickAtScreen(fields->ClientToScreen(wxPoint(20, height / 2)));
            ClickControl(builder.FindWindow(CExpressionBuilderDlg::IdAddField));
            ClickControl(builder.FindWindow(wxID_OK));
        },
        [&] { Click(statements, weftwork::CDecodingStatementsPage::IdBuild2); }));
    // The builder puts a blank after the field's name, and it stays in the input.
    EXPECT_EQ(second->GetValue(), "Kind ");
    EXPECT_EQ(first->GetValue(), "0");
    EXPECT_EQ(ScriptGeneratorWindowReadAll(m_home->Root() / "Modified.asl"), Golden("wizard-new.asl")) << "written before it was saved";

    boxes->Answer(IDNO);
    wxWeakRef<CWeftworkForm> alive(form);
    form->GetParent()->Close();
    ASSERT_TRUE(PumpUntil([&] { return !alive; }));
}

} // namespace
