// The wx implementations of the seams, under a display.
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/Progress.h"
#include "platform/wx/Clipboard.h"
#include "platform/wx/MessageBox.h"
#include "platform/wx/Progress.h"
#include "platform/wx/Seams.h"
#include "platform/wx/Text.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

namespace {

using platform::wx::DescribeMessageBox;

// Exercises the wx text conversions, the message box mapping, the clipboard, the progress window
// and the busy pump against a running toolkit. Tests that reach a service through the platform
// accessors use this fixture, which installs the seams before the body and removes them after it;
// the conversion and mapping tests call plain functions and need no install. Input in the progress
// tests is queued as events and takes effect once a pump runs, so the order there is open, queue,
// pump, check. The progress window is found again by its window name, since the platform interface
// does not hand it out.
class SeamsInstalled : public testing::Test
{
protected:
    void SetUp() override { platform::wx::InstallSeams(); }
    void TearDown() override { platform::wx::RemoveSeams(); }
};

// --- text at the boundary ----------------------------------------------------------

TEST(WxText, EightBitTextConvertsBothWays)
{
    // The bytes are Windows-1252: 0x80 is the euro sign and 0x93 and 0x94 are the curly quotes,
    // which Latin-1 would turn into control characters.
    EXPECT_EQ(platform::wx::ToWx("Gr\xFC\xDF \x80 \x93q\x94"), wxString::FromUTF8("Grüß € “q”"));
    // The snowman has no byte in that set, so it comes back as one '?' while the rest of the text
    // is kept.
    EXPECT_EQ(platform::wx::FromWx(wxString::FromUTF8("Grüß € “q” ☃")), "Gr\xFC\xDF \x80 \x93q\x94 ?");
    // Each CR LF pair becomes one line feed and a lone line feed stays, so the three breaks here
    // remain three.
    EXPECT_EQ(platform::wx::ToWxMessage("a\r\n\r\nb\nc"), "a\n\nb\nc");
    // Embedded zeros survive.
    EXPECT_EQ(platform::wx::FromWx(platform::wx::ToWx(std::string_view("a\0b", 3))), std::string("a\0b", 3));
}

// Paths are UTF-8 both ways; an 8-bit name that is not UTF-8 is still shown
// rather than left blank.
TEST(WxText, PathsAreUtf8WithEightBitNamesStillShown)
{
    EXPECT_EQ(platform::wx::PathToWx("/tmp/Gr\xC3\xBC\xC3\x9F.usb"), wxString::FromUTF8("/tmp/Grüß.usb"));
    // FC followed by DF is not valid UTF-8, so the name is read as 8-bit text and shows the same
    // as the UTF-8 name above.
    EXPECT_EQ(platform::wx::PathToWx("/tmp/Gr\xFC\xDF.usb"), wxString::FromUTF8("/tmp/Grüß.usb"));
    EXPECT_EQ(platform::wx::PathToWx(""), wxString());
    // Unlike FromWx, nothing is replaced here: the snowman becomes its three UTF-8 bytes E2 98 83.
    EXPECT_EQ(platform::wx::PathFromWx(wxString::FromUTF8("/tmp/Grüß ☃.usb")), "/tmp/Gr\xC3\xBC\xC3\x9F \xE2\x98\x83.usb");
    EXPECT_EQ(platform::wx::PathFromWx(wxString()), "");
}

// --- message boxes ---------------------------------------------------------------------

struct DialogCase
{
    UINT type;
    long buttons;      // the wx button flags expected
    long defaultFlag;  // the wx default-button flag expected (0: none given)
    long icon;
    // The answer expected for each wx result; 0 stands for a button the box does not have.
    int onYes, onNo, onOk, onCancel;
};

// Empty because the mapping functions need no window and no installed seam, only the case as
// parameter.
class WxMessageBoxMapping : public testing::TestWithParam<DialogCase>
{
};

TEST_P(WxMessageBoxMapping, ButtonsIconDefaultAndAnswers)
{
    const DialogCase& c = GetParam();
    const auto spec = DescribeMessageBox(c.type);
    // The style is checked group by group, so a wrong icon and a wrong button set fail separately.
    // A bit outside the three masks, such as wxSTAY_ON_TOP, is not looked at here.
    const long buttonMask = wxOK | wxCANCEL | wxYES_NO;
    const long defaultMask = wxNO_DEFAULT | wxCANCEL_DEFAULT;
    const long iconMask = wxICON_ERROR | wxICON_QUESTION | wxICON_WARNING | wxICON_INFORMATION | wxICON_NONE;
    EXPECT_EQ(spec.style & buttonMask, c.buttons);
    EXPECT_EQ(spec.style & defaultMask, c.defaultFlag);
    EXPECT_EQ(spec.style & iconMask, c.icon);
    EXPECT_EQ(platform::wx::AnswerForDialogResult(c.type, wxID_YES), c.onYes);
    EXPECT_EQ(platform::wx::AnswerForDialogResult(c.type, wxID_NO), c.onNo);
    EXPECT_EQ(platform::wx::AnswerForDialogResult(c.type, wxID_OK), c.onOk);
    EXPECT_EQ(platform::wx::AnswerForDialogResult(c.type, wxID_CANCEL), c.onCancel);
}

// The default-button flag counts positions, so what it maps to depends on the button set:
// MB_DEFBUTTON2 is Cancel in an OK/Cancel box but No in a Yes/No box. A dismissed box arrives as
// wxID_CANCEL and still needs an answer the caller knows, hence IDOK for a plain OK box and IDNO
// for Yes/No.
INSTANTIATE_TEST_SUITE_P(
    Types, WxMessageBoxMapping,
    testing::Values(
        DialogCase{MB_OK, wxOK, 0, wxICON_NONE, 0, 0, IDOK, IDOK},
        DialogCase{MB_OK | MB_ICONHAND, wxOK, 0, wxICON_ERROR, 0, 0, IDOK, IDOK},
        DialogCase{MB_OKCANCEL | MB_ICONQUESTION, wxOK | wxCANCEL, 0, wxICON_QUESTION, 0, 0, IDOK, IDCANCEL},
        DialogCase{MB_OKCANCEL | MB_DEFBUTTON2, wxOK | wxCANCEL, wxCANCEL_DEFAULT, wxICON_NONE, 0, 0, IDOK, IDCANCEL},
        DialogCase{MB_YESNO | MB_ICONQUESTION, wxYES_NO, 0, wxICON_QUESTION, IDYES, IDNO, 0, IDNO},
        DialogCase{MB_YESNO | MB_DEFBUTTON2, wxYES_NO, wxNO_DEFAULT, wxICON_NONE, IDYES, IDNO, 0, IDNO},
        DialogCase{MB_YESNOCANCEL | MB_ICONEXCLAMATION, wxYES_NO | wxCANCEL, 0, wxICON_WARNING, IDYES, IDNO, 0,
                   IDCANCEL},
        DialogCase{MB_YESNOCANCEL | MB_DEFBUTTON3, wxYES_NO | wxCANCEL, wxCANCEL_DEFAULT, wxICON_NONE, IDYES, IDNO, 0,
                   IDCANCEL},
        DialogCase{MB_ABORTRETRYIGNORE | MB_ICONINFORMATION | MB_DEFBUTTON2, wxYES_NO | wxCANCEL, wxNO_DEFAULT,
                   wxICON_INFORMATION, IDABORT, IDRETRY, 0, IDIGNORE},
        DialogCase{MB_RETRYCANCEL | MB_ICONEXCLAMATION, wxOK | wxCANCEL, 0, wxICON_WARNING, 0, 0, IDRETRY,
                   IDCANCEL}));

// A plain TEST can share the suite name because the parameterised cases are registered under the
// prefix Types/.
TEST(WxMessageBoxMapping, RelabelsButtonsWxNamesOtherwise)
{
    // Abort, Retry and Ignore ride on Yes, No and Cancel. The labels must stay in step with the
    // answers in the table above, or a button would return something other than what it says.
    const auto ari = DescribeMessageBox(MB_ABORTRETRYIGNORE);
    EXPECT_EQ(ari.yesLabel, "&Abort");
    EXPECT_EQ(ari.noLabel, "&Retry");
    EXPECT_EQ(ari.cancelLabel, "&Ignore");
    const auto rc = DescribeMessageBox(MB_RETRYCANCEL);
    EXPECT_EQ(rc.okLabel, "&Retry");
    // An empty label asks for no relabelling, as Yes already fits.
    EXPECT_TRUE(DescribeMessageBox(MB_YESNO).yesLabel.empty());
    EXPECT_TRUE(DescribeMessageBox(MB_OK | MB_SYSTEMMODAL).style & wxSTAY_ON_TOP);
}

// --- clipboard ---------------------------------------------------------------------------

TEST_F(SeamsInstalled, ClipboardCarriesNamedBytesAndTextThroughTheSystemClipboard)
{
    platform::IClipboard& clipboard = platform::GetClipboard();
    // Makes sure the checks below run against the wx clipboard and not some other installed
    // implementation.
    ASSERT_NE(dynamic_cast<platform::wx::WxClipboard*>(&clipboard), nullptr);

    // Zeros in the middle and bytes above 0x7F show that the data travels by its length and not as
    // text.
    const platform::ClipboardBytes image = {1, 0, 0, 0, 0x10, 0, 0, 0, 0xFF, 0x00, 0x80, 0x7F};
    ASSERT_TRUE(clipboard.SetData("Byte", image));
    // Format names match without regard to case: stored as Byte, found as BYTE and byte.
    EXPECT_TRUE(clipboard.HasFormat("BYTE"));
    EXPECT_EQ(clipboard.GetData("byte"), image);
    EXPECT_FALSE(clipboard.HasFormat("Other"));

    ASSERT_TRUE(clipboard.SetText("Gr\xFC\xDF \x80"));
    EXPECT_TRUE(clipboard.HasText());
    EXPECT_EQ(clipboard.GetText(), std::optional<std::string>("Gr\xFC\xDF \x80"));
    EXPECT_FALSE(clipboard.HasFormat("Byte")) << "setting text replaces the whole content";

    // Text and bytes have to go in with one call, since a second call would replace the first, as
    // SetText just did.
    platform::ClipboardContent both;
    both.text = "row 1";
    both.formats.emplace_back("Byte", image);
    ASSERT_TRUE(clipboard.SetContent(both));
    EXPECT_EQ(clipboard.GetText(), std::optional<std::string>("row 1"));
    EXPECT_EQ(clipboard.GetData("Byte"), image);

    ASSERT_TRUE(clipboard.Clear());
    EXPECT_FALSE(clipboard.HasFormat("Byte"));
    EXPECT_FALSE(clipboard.GetData("Byte").has_value());
}

// While the clipboard is open (the toolkit answers a question in a nested
// event loop, and an update handler asks again meanwhile), a further call
// answers nothing instead of opening it twice; once closed, it answers.
TEST_F(SeamsInstalled, ClipboardAskedWhileOpenAnswersNothing)
{
    platform::IClipboard& clipboard = platform::GetClipboard();
    // Set before the clipboard is opened, because SetText is refused while it is open.
    ASSERT_TRUE(clipboard.SetText("held"));
    // Opened directly through wx to play the outer call that is still busy.
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_FALSE(clipboard.HasText());
    EXPECT_FALSE(clipboard.GetText().has_value());
    EXPECT_FALSE(clipboard.HasFormat("Byte"));
    EXPECT_FALSE(clipboard.SetText("other"));
    EXPECT_TRUE(wxTheClipboard->IsOpened()) << "the first holder keeps it open";
    wxTheClipboard->Close();
    // Reading "held" also proves that the refused SetText left the content alone.
    EXPECT_EQ(clipboard.GetText(), std::optional<std::string>("held"));
}

// --- progress and the busy pump ------------------------------------------------------------

wxDialog* findProgressDialog()
{
    // Gives null once the window is destroyed, which the tests pump for after closing.
    return dynamic_cast<wxDialog*>(wxWindow::FindWindowByName(platform::wx::kProgressDialogName));
}

// Takes the first static text among the direct children, or an empty string if there is none; a
// second text placed before the message would be read instead.
wxString messageLine(wxDialog* dialog)
{
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            return text->GetLabel();
    return {};
}

// Looks at direct children only, so a gauge moved into a nested panel would give null.
wxGauge* gauge(wxDialog* dialog)
{
    for (wxWindow* child : dialog->GetChildren())
        if (auto* g = dynamic_cast<wxGauge*>(child))
            return g;
    return nullptr;
}

void clickCancel(wxDialog* dialog)
{
    auto* button = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(button);
    // The queue takes ownership of a heap event, so the local one is cloned.
    wxQueueEvent(button, click.Clone());
}

TEST_F(SeamsInstalled, ProgressDialogShowsPositionTextAndCancels)
{
    auto progress = platform::OpenProgress({"Saving Data ...", 10});
    wxDialog* dialog = findProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Ostrelva");
    EXPECT_EQ(messageLine(dialog), "Saving Data ...");
    ASSERT_NE(gauge(dialog), nullptr);
    EXPECT_EQ(gauge(dialog)->GetRange(), 10);

    progress->SetPos(3);
    EXPECT_EQ(gauge(dialog)->GetValue(), 3);
    progress->StepIt();
    EXPECT_EQ(gauge(dialog)->GetValue(), 4);
    // The range is 10, so 11 wraps the bar to 0 instead of holding it at the end.
    progress->SetPos(11);  // past the end: the bar starts again
    EXPECT_EQ(gauge(dialog)->GetValue(), 0);
    progress->SetText("Loading file information...");
    EXPECT_EQ(messageLine(dialog), "Loading file information...");
    EXPECT_FALSE(progress->IsCancelled());

    clickCancel(dialog);
    // The click is only queued until this pump delivers it.
    platform::PumpBusy();
    EXPECT_TRUE(progress->IsCancelled());
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(messageLine(dialog), platform::kProgressCancelledText);

    progress->Close();
    EXPECT_TRUE(progress->IsCancelled()) << "the answer outlives the window";
    EXPECT_TRUE(testsupport::PumpUntil([] { return findProgressDialog() == nullptr; }));
}

TEST_F(SeamsInstalled, ProgressWithoutCancelHasNoButtonAndNoBarAtMaximumZero)
{
    auto progress = platform::OpenProgress({"Wait", 0, false, "Busy"});
    wxDialog* dialog = findProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Busy");
    // The button and the bar exist but are hidden, so looking them up still finds them.
    EXPECT_FALSE(dialog->FindWindow(wxID_CANCEL)->IsShown());
    EXPECT_FALSE(gauge(dialog)->IsShown());
    // Escape and the window manager's close do not end it.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog->GetId());
    // GetVeto reports a veto only for an event that may be vetoed.
    close.SetCanVeto(true);
    dialog->ProcessWindowEvent(close);
    EXPECT_TRUE(close.GetVeto());
    EXPECT_TRUE(dialog->IsShown());
    // Dropping the object without calling Close takes the window away too.
    progress.reset();
    EXPECT_TRUE(testsupport::PumpUntil([] { return findProgressDialog() == nullptr; }));
}

TEST_F(SeamsInstalled, BusyPumpDropsInputAimedOutsideTheProgressDialog)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Main");
    frame->Show();
    int commands = 0, clicks = 0, scrolls = 0, keys = 0, moves = 0, others = 0;
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++commands; }, wxID_OPEN);
    frame->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent&) { ++clicks; });
    frame->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent&) { ++keys; });
    frame->Bind(wxEVT_MOTION, [&](wxMouseEvent&) { ++moves; });
    frame->Bind(wxEVT_SCROLLWIN_LINEDOWN, [&](wxScrollWinEvent&) { ++scrolls; });
    // The thread event is the control: it is not input, so the pump has to let it through.
    frame->Bind(wxEVT_THREAD, [&](wxThreadEvent&) { ++others; });

    // Queues one event of each kind at the frame, the thread event last. The queue owns the
    // events, so each call makes new ones.
    auto queueInput = [&] {
        auto* command = new wxCommandEvent(wxEVT_MENU, wxID_OPEN);
        command->SetEventObject(frame);
        wxQueueEvent(frame, command);
        auto* click = new wxMouseEvent(wxEVT_LEFT_DOWN);
        click->SetEventObject(frame);
        wxQueueEvent(frame, click);
        auto* scroll = new wxScrollWinEvent(wxEVT_SCROLLWIN_LINEDOWN);
        scroll->SetEventObject(frame);
        wxQueueEvent(frame, scroll);
        // A key (Delete, which edits in the trace) and a move (which reads
        // what lies under the pointer).
        auto* key = new wxKeyEvent(wxEVT_KEY_DOWN);
        key->m_keyCode = WXK_DELETE;
        key->SetEventObject(frame);
        wxQueueEvent(frame, key);
        auto* move = new wxMouseEvent(wxEVT_MOTION);
        move->SetEventObject(frame);
        wxQueueEvent(frame, move);
        wxQueueEvent(frame, new wxThreadEvent());
    };

    auto progress = platform::OpenProgress({"Saving in Progress...", 5});
    wxDialog* dialog = findProgressDialog();
    ASSERT_NE(dialog, nullptr);

    queueInput();
    clickCancel(dialog);
    platform::PumpBusy();
    EXPECT_EQ(commands, 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(others, 1) << "other events go through";
    EXPECT_TRUE(progress->IsCancelled()) << "the progress dialog's own input goes through";
    progress.reset();

    // Outside the pump nothing is dropped.
    queueInput();
    // The counter is cumulative: 1 from the busy pump and 1 from this round. The thread event was
    // queued last, so once it arrives the input before it has been handled.
    testsupport::PumpUntil([&] { return others == 2; });
    // 1 and not 2: the input of the first round was thrown away, not put off until later.
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(moves, 1);
    frame->Destroy();
    // A top-level window is destroyed in idle time, so the loop has to run a little longer.
    testsupport::PumpFor(50);
}

TEST(WxSeams, RemoveSeamsPutsBackWhatWasInstalledBefore)
{
    // Installs itself when built, so it has to come before InstallSeams to be the handler that is
    // put back.
    platform::ScriptedMessageBoxes scripted;
    platform::wx::InstallSeams();
    EXPECT_NE(dynamic_cast<platform::wx::WxMessageBoxes*>(&platform::GetMessageBoxHandler()), nullptr);
    platform::wx::RemoveSeams();
    EXPECT_EQ(&platform::GetMessageBoxHandler(), &scripted);
}

} // namespace

// The program brings its own main because the tests need a wx application around them.
int main(int argc, char** argv)
{
    return testsupport::RunGuiTests<wxApp>(argc, argv);
}
