// The Sequencer page in a project sheet, driven with real clicks and keys:
// the default sequencer drawn with its markers, the choice list of an Else
// If target, a counter value that keeps the page, Add State across a gap
// with the State Index dialog, the page's Ctrl keys ahead of the frame's
// accelerators, and full view.
#include "SeqSheet.h"

#include "app/sequencer/SeqTextColouring.h"
#include "app/sequencer/StateIndexDlg.h"
#include "platform/MessageBox.h"

#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/textctrl.h>

using namespace seqgui;

namespace {

// The font chooser on screen (the toolkit's own dialog); nullptr when none.
GtkWidget* ShownFontChooser()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FONT_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
            found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

} // namespace

TEST(SequencerPage, TheDefaultSequencerIsDrawnWithItsMarkersAndColours)
{
    SeqSheet s;
    const std::string shown = s.editor()->GetText().utf8_string();
    EXPECT_NE(shown.find(" \xCE\x98 State0 {  \xE2\x80\xA6 \n"), std::string::npos) << shown;  // Θ, …
    EXPECT_NE(shown.find("If \"Name1\" Occurs \"...\" Then GOTO \"State1\""), std::string::npos) << shown;
    EXPECT_EQ(s.editor()->GetModelText().Find("\x51 State1 {"), s.editor()->GetModelText().Find("Q State1 {"));
    s.editor()->Refresh();
    testsupport::PumpFor(300);

    // Each state's marker glyph is drawn in the marker colour, bold.
    const int line = s.editor()->TextHeight(0);
    for (const char* name : {"State0", "State1"}) {
        const int marker = s.OffsetOf(name, -2);
        const wxPoint at = s.editor()->ClientToScreen(s.editor()->PointOfOffset(marker));
        const int glyph = PixelsNear(wxRect(at, wxSize(line, line)), wxColour(43, 26, 255), 60);
        EXPECT_GT(glyph, 6) << name;
    }
    const wxRect text = ScreenRectOf(s.editor());
    EXPECT_GT(PixelsNear(text, wxColour(0, 0, 128), 30), 20);   // state names
    EXPECT_GT(PixelsNear(text, wxColour(9, 1, 250), 30), 40);   // quoted items and keywords
    // The arrow at the left points at the first state.
    EXPECT_GT(PixelsNear(ScreenRectOf(s.page->GetMarker()), wxColour(220, 30, 30), 30), 30);
    EXPECT_LT(s.page->GetMarkerY(), line);
    testsupport::SaveWindowCapture(s.frame, "sequencer-page.png");
}

TEST(SequencerPage, AClickIntoAnElseIfTargetOffersTheStatesAndSetsTheChosenOne)
{
    SeqSheet s;
    s.Key('e', wxMOD_CONTROL);  // an Else If rule in State0
    ASSERT_EQ(s.sequencer.GetState(0)->GetStatementCount(), 1);
    for (int i = 0; i < 4; ++i)
        s.Key('t', wxMOD_CONTROL);  // State2 to State5
    ASSERT_EQ(s.sequencer.GetStateCount(), 6);

    // The Else If line of State0 goes to State0: its third field.
    s.ClickAt(s.OffsetOf("Else If", 0) + static_cast<int>(std::string("Else If \"Any_USB_Event\" Occurs \"...\" Then GOTO \"").size()) + 2);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->IsShown(); }));
    ASSERT_EQ(s.list()->GetCount(), 6u);
    EXPECT_EQ(s.list()->GetString(5), "State5");
    EXPECT_EQ(static_cast<wxFrame*>(s.frame)->GetStatusBar()->GetStatusText(0),
              "Else If \"Event\" [Discard] Then Goto Target_State");
    // Page Down stops at the last entry; Up above the first hides the list
    // and Enter opens it again.
    EXPECT_EQ(s.list()->GetStringSelection(), "State0");
    s.Key(WXK_PAGEDOWN);
    s.Key(WXK_PAGEDOWN);
    EXPECT_EQ(s.list()->GetStringSelection(), "State5");
    s.Key(WXK_HOME);
    EXPECT_EQ(s.list()->GetStringSelection(), "State0");
    s.Key(WXK_UP);
    EXPECT_FALSE(s.list()->IsShown());
    s.editor()->SetSelection(s.editor()->ToPosition(s.OffsetOf("GOTO \"State0\"", 7)),
                             s.editor()->ToPosition(s.OffsetOf("GOTO \"State0\"", 7)));
    s.Key(WXK_RETURN);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->IsShown(); }));
    s.Key(WXK_END);
    s.Key(WXK_RETURN);
    EXPECT_FALSE(s.list()->IsShown());
    EXPECT_EQ(s.sequencer.GetState(0)->GetStatement(0)->GetNextState(), 5);
    EXPECT_NE(s.editor()->GetModelText().Find("Then GOTO \"State5\""), -1);
    EXPECT_GT(s.modified, 0);
}

TEST(SequencerPage, ACounterValueOutOfRangeKeepsThePageUntilMended)
{
    SeqSheet s([](CSequencer& sequencer) { sequencer.GetState(1)->SetAction(CSeqState::SetCounter1, 1); });
    s.ClickAt(s.OffsetOf("To : \"0\"", 6));
    ASSERT_EQ(s.page->GetLogic().GetCaret().region, seqpage::Region::CounterValue);
    wxUIActionSimulator sim;
    sim.Text("300000");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.editor()->GetModelText().Find("\"300000\"") >= 0; }));
    EXPECT_TRUE(s.page->IsPending());

    {
        platform::ScriptedMessageBoxes boxes;
        s.ClickTab(0);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "Initial value must be between : 0 - 262143");
        EXPECT_EQ(boxes.Last().caption, "Expression Error");
        EXPECT_EQ(s.sheet->GetSelection(), 1);
        EXPECT_EQ(s.sequencer.GetState(1)->GetCounterText(1), "0");
    }
    // Mended, the page lets the user go: a click into the item selects it
    // again without judging it.
    s.ClickAt(s.OffsetOf("\"300000\"", 1));
    sim.Text("262143");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.editor()->GetModelText().Find("\"262143\"") >= 0; }));
    platform::ScriptedMessageBoxes boxes;
    s.ClickTab(0);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(s.sheet->GetSelection(), 0);
    EXPECT_EQ(s.sequencer.GetState(1)->GetCounterText(1), "262143");
}

TEST(SequencerPage, LeavingIsRefusedWhileARuleGoesToAMissingState)
{
    SeqSheet s([](CSequencer& sequencer) { sequencer.GetState(1)->GetIfStatement().SetNextState(9); });
    platform::ScriptedMessageBoxes boxes;
    s.ClickTab(0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find("State1 goes to State9"), std::string::npos) << boxes.Last().text;
    EXPECT_EQ(s.sheet->GetSelection(), 1);
}

TEST(SequencerPage, AddStateAcrossAGapAsksForTheNumber)
{
    SeqSheet s([](CSequencer& sequencer) { sequencer.AddStateNumbered(4); });  // states 0, 1 and 4
    platform::ScriptedMessageBoxes boxes;
    wxString proposed;
    const bool ran = testsupport::WithModalDialog<CStateIndexDlg>(
        [&](CStateIndexDlg& dialog) {
            proposed = dialog.GetEdit()->GetValue();
            wxUIActionSimulator sim;
            dialog.GetEdit()->SetFocus();
            dialog.GetEdit()->SelectAll();
            testsupport::PumpFor(100);
            sim.Text("40");
            sim.Char(WXK_RETURN);
            testsupport::PumpUntil([&] { return boxes.Count() > 0; });
            EXPECT_TRUE(dialog.IsModal());  // refused, still open
            dialog.GetEdit()->SelectAll();
            sim.Text("3");
            sim.Char(WXK_RETURN);
            testsupport::PumpUntil([&] { return !dialog.IsModal(); });
        },
        [&] { s.Key('t', wxMOD_CONTROL); });
    ASSERT_TRUE(ran);
    EXPECT_EQ(proposed, "2");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "State index must be between 0 and 31");
    EXPECT_EQ(boxes.Last().caption, "State index must be between 0 and 31");
    ASSERT_EQ(s.sequencer.GetStateCount(), 4);
    EXPECT_EQ(s.sequencer.GetState(3)->GetNumber(), 3);
    EXPECT_NE(s.editor()->GetModelText().Find("State3 {"), -1);
    // The new state is current and its first line is the top line.
    EXPECT_EQ(s.page->GetLogic().GetCurrentState(), 3);
    EXPECT_EQ(s.editor()->GetFirstVisibleLine(),
              s.editor()->LineFromPosition(s.editor()->ToPosition(s.OffsetOf("State3 {", -3))));
}

TEST(SequencerPage, CtrlKeysAreThePagesBeforeTheFramesAccelerators)
{
    SeqSheet s;
    // Tab leaves the text for the Add State button.
    s.Key(WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), s.page->GetButton(CAnalSeqPage::idAddState));
    s.editor()->SetFocus();
    testsupport::PumpUntil([&] { return wxWindow::FindFocus() == s.editor(); });
    // Ctrl+E and full view there and back.
    s.Key('e', wxMOD_CONTROL);
    EXPECT_EQ(s.sequencer.GetState(0)->GetStatementCount(), 1);
    // Escape leaves full view too.
    s.Key('u', wxMOD_CONTROL);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.page->IsFullScreen(); }));
    testsupport::PumpFor(200);
    s.Key(WXK_ESCAPE);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !s.page->IsFullScreen(); }));
    testsupport::PumpFor(200);
    s.Key('u', wxMOD_CONTROL);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.frame->IsFullScreen(); }));
    EXPECT_TRUE(s.page->IsFullScreen());
    EXPECT_EQ(s.editor()->GetParent()->GetParent(), s.frame);
    EXPECT_FALSE(s.sheet->IsShown());
    testsupport::PumpFor(300);
    EXPECT_GT(s.editor()->GetSize().x, s.frame->GetClientSize().x / 2);
    s.editor()->SetFocus();
    s.Key('u', wxMOD_CONTROL);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !s.frame->IsFullScreen(); }));
    EXPECT_FALSE(s.page->IsFullScreen());
    EXPECT_EQ(s.editor()->GetParent()->GetParent(), s.page);
    EXPECT_TRUE(s.sheet->IsShown());

    // Ctrl+A asks before deleting every state.
    s.editor()->SetFocus();
    {
        platform::ScriptedMessageBoxes boxes{IDNO};
        s.Key('a', wxMOD_CONTROL);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "You are about to delete all states\n\n Are you sure?");
        EXPECT_EQ(s.sequencer.GetStateCount(), 2);
    }
    {
        platform::ScriptedMessageBoxes boxes{IDYES};
        s.Key('a', wxMOD_CONTROL);
        EXPECT_EQ(s.sequencer.GetStateCount(), 1);
        EXPECT_EQ(s.editor()->GetModelText().Find("State1"), -1);
    }
    // Ctrl+F is the font dialog, not the frame's Filtering Dialog; its
    // choice becomes the editor's font.
    bool answered = false;
    testsupport::Stepper stepper([&] {
        GtkWidget* chooser = ShownFontChooser();
        if (!chooser)
            return false;
        gtk_font_chooser_set_font(GTK_FONT_CHOOSER(chooser), "Monospace 15");
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_OK);
        answered = true;
        return true;
    });
    s.Key('f', wxMOD_CONTROL);
    testsupport::PumpUntil([&] { return stepper.Done(); });
    EXPECT_TRUE(answered);
    EXPECT_EQ(s.editor()->GetEditorFont().GetPointSize(), 15);
    EXPECT_EQ(s.editor()->StyleGetSize(seqpage::StyleString), 15);
    EXPECT_EQ(s.editor()->StyleGetForeground(seqpage::StyleString), wxColour(9, 1, 250));
    EXPECT_EQ(s.filteringOpened, 0);
    EXPECT_EQ(s.selectAllRun, 0);
}

TEST(SequencerPage, ATypedConditionPicksItsEntryAndTheOperatorsFollow)
{
    SeqSheet s;
    s.ClickAt(s.OffsetOf("\"Name1\"", 2));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->IsShown(); }));
    EXPECT_EQ(s.list()->GetString(0), "Any_USB_Event");
    EXPECT_EQ(s.list()->GetStringSelection(), "Name1");  // what the item holds
    // Typing replaces the item; the list follows the term.
    wxUIActionSimulator sim;
    sim.Text("bus_r");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->GetStringSelection() == "Bus_Reset"; }));
    s.Key(WXK_RETURN);
    EXPECT_EQ(s.sequencer.GetState(0)->GetIfStatement().GetCondition().GetCode(0), 70);
    EXPECT_NE(s.editor()->GetModelText().Find("If \"Bus_Reset\" Occurs"), -1);
    // After an operand the operators are offered; "+" and a pattern make an
    // expression of three codes.
    ASSERT_TRUE(s.list()->IsShown());
    EXPECT_EQ(s.list()->GetCount(), 2u);
    s.Key(WXK_RETURN);  // "+"
    ASSERT_TRUE(s.list()->IsShown());
    EXPECT_EQ(s.list()->GetString(0), "Any_USB_Packet");  // no whole-item entries now
    s.Key(WXK_DOWN);
    s.Key(WXK_DOWN);
    ASSERT_EQ(s.list()->GetStringSelection(), "Name2");
    s.Key(WXK_RETURN);
    const CSeqEventExpr& condition = s.sequencer.GetState(0)->GetIfStatement().GetCondition();
    EXPECT_EQ(condition.GetCodeCount(), 3);
    EXPECT_EQ(condition.GetCode(1), 167);
    EXPECT_NE(s.editor()->GetModelText().Find("If \"Bus_Reset+Name2\" Occurs"), -1)
        << s.editor()->GetModelText().c_str();

    // A capture condition typed term by term: each whole term moves the list
    // on, and the line takes its Matching form once the item is left.
    s.Key(WXK_ESCAPE);
    s.ClickAt(s.OffsetOf("\"Every_Event\"", 3));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->IsShown(); }));
    EXPECT_EQ(s.list()->GetString(0), "Every_Event");
    sim.Text("name2");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->GetCount() == 2u; }));  // operators
    sim.Text("+");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->GetCount() > 2u; }));  // operands
    sim.Text("bus_reset");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->GetCount() == 2u; }));
    s.Key(WXK_ESCAPE);
    s.Key(WXK_UP);
    const CSeqEventExpr& capture = s.sequencer.GetState(0)->GetCaptureCondition();
    EXPECT_EQ(capture.GetCodeCount(), 3);
    EXPECT_EQ(capture.GetCode(2), 70);
    EXPECT_NE(s.editor()->GetModelText().Find("Matching \"Name2+Bus_Reset\" {"), -1)
        << s.editor()->GetModelText().c_str();
}

TEST(SequencerPage, StateActionsComeFromTheListAndTheirValuesAreTyped)
{
    SeqSheet s;
    // The actions area of State0's first line.
    s.ClickAt(s.OffsetOf("State0 {", 8));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->IsShown(); }));
    EXPECT_EQ(s.list()->GetString(0), "Set_Trigger");
    s.Key(WXK_DOWN);
    s.Key(WXK_DOWN);  // External_Bits
    s.Key(WXK_RETURN);
    ASSERT_TRUE(s.sequencer.GetState(0)->GetAction(CSeqState::ExternalBits));
    // Its value takes binary digits only.
    s.ClickAt(s.OffsetOf("\"00000000\"", 2));
    wxUIActionSimulator sim;
    sim.Text("1a2101");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.editor()->GetModelText().Find("\"1101\"") >= 0; }));
    s.Key(WXK_UP);  // leaving the item commits it
    EXPECT_EQ(s.sequencer.GetState(0)->GetExternalBitsValue(), 13);
    EXPECT_FALSE(s.page->IsPending());

    // Set_Timer1 through the list, then its unit from the unit list.
    s.ClickAt(s.OffsetOf("State0 {", 8));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->IsShown(); }));
    ASSERT_NE(s.list()->FindString("Set_Timer1"), wxNOT_FOUND);
    s.list()->SetSelection(s.list()->FindString("Set_Timer1"));
    s.Key(WXK_RETURN);
    ASSERT_TRUE(s.sequencer.GetState(0)->GetAction(CSeqState::SetTimer1));
    s.ClickAt(s.OffsetOf("\"ns\"", 1));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->IsShown(); }));
    EXPECT_EQ(s.list()->GetCount(), 7u);
    s.Key(WXK_END);  // sec
    s.Key(WXK_RETURN);
    EXPECT_EQ(s.sequencer.GetState(0)->GetTimerUnitText(1), "sec");
    EXPECT_NE(s.editor()->GetModelText().Find("Set_Timer1 To : \"16.7\" \"sec\""), -1);
}

TEST(SequencerPage, TheWindowClosesInFullView)
{
    auto s = std::make_unique<SeqSheet>();
    s->Key('u', wxMOD_CONTROL);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s->page->IsFullScreen(); }));
    wxWeakRef<wxWindow> editor(s->editor());
    s.reset();
    EXPECT_FALSE(editor);
}

TEST(SequencerPage, AClickIntoAnExpressionEditsTheTermUnderIt)
{
    SeqSheet s([](CSequencer& sequencer) {
        const BYTE codes[] = {0, 167, 1, 255};  // Name1+Name2
        sequencer.GetState(0)->GetIfStatement().GetCondition().SetCodes(codes, 4);
    });
    // The second name: the list offers no whole-item entries and holds it.
    s.ClickAt(s.OffsetOf("Name1+Name2", 8));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->IsShown(); }));
    EXPECT_EQ(s.list()->GetString(0), "Any_USB_Packet");
    EXPECT_EQ(s.list()->GetStringSelection(), "Name2");
    // A name typed whole closes the term: the operators are offered next;
    // leaving the item puts it into the rule.
    wxUIActionSimulator sim;
    sim.Text("name3");
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->GetCount() == 2u; }));
    EXPECT_EQ(s.list()->GetString(0), "+");
    s.Key(WXK_ESCAPE);
    s.Key(WXK_DOWN);
    EXPECT_FALSE(s.page->IsPending());
    const CSeqEventExpr& condition = s.sequencer.GetState(0)->GetIfStatement().GetCondition();
    EXPECT_EQ(condition.GetCode(2), 2);
    EXPECT_NE(s.editor()->GetModelText().Find("If \"Name1+Name3\" Occurs"), -1) << s.editor()->GetModelText().c_str();

    // The operator: the operator list, and "*" takes the place of "+".
    s.Key(WXK_ESCAPE);
    s.ClickAt(s.OffsetOf("Name1+Name3", 5));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return s.list()->IsShown(); }));
    ASSERT_EQ(s.list()->GetCount(), 2u);
    s.Key(WXK_DOWN);
    s.Key(WXK_RETURN);
    EXPECT_EQ(condition.GetCode(1), 169);
    EXPECT_NE(s.editor()->GetModelText().Find("If \"Name1*Name3\" Occurs"), -1) << s.editor()->GetModelText().c_str();
}

TEST(SequencerPage, TheDeleteButtonAndKeyRemoveWhatTheCaretIsOn)
{
    SeqSheet s([](CSequencer& sequencer) {
        sequencer.AddState();  // State2, which no rule names
        sequencer.GetState(0)->GetIfStatement().SetTagEvent(1);
    });
    auto clickButton = [&](int id) {
        wxUIActionSimulator sim;
        sim.MouseMove(testsupport::ScreenCentre(s.page->GetButton(id)));
        testsupport::PumpFor(50);
        sim.MouseClick();
        testsupport::PumpFor(200);
    };
    // A click on a state's name folds it; the marker shows it folded.
    s.ClickAt(s.OffsetOf("State2 {", 1));
    EXPECT_NE(s.editor()->GetModelText().Find("\xC5 State2 {}"), -1);
    EXPECT_NE(s.editor()->GetText().utf8_string().find("\xE2\x8A\x95 State2 {}"), std::string::npos);
    {
        platform::ScriptedMessageBoxes boxes{IDYES};
        clickButton(CAnalSeqPage::idDelete);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "You are about to delete State2\n\n Are you sure?");
        EXPECT_EQ(s.sequencer.GetStateCount(), 2);
        EXPECT_EQ(s.editor()->GetModelText().Find("State2"), -1);
    }
    {
        platform::ScriptedMessageBoxes boxes;
        s.ClickAt(s.OffsetOf("State1 {", 8));  // the actions area of the state
        s.Key(WXK_ESCAPE);
        clickButton(CAnalSeqPage::idDelete);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, "You cannot delete linked states");
        EXPECT_EQ(s.sequencer.GetStateCount(), 2);
    }
    // The Delete key in a rule's actions takes them away.
    s.ClickAt(s.OffsetOf("\"Tag_Event", 2));
    ASSERT_EQ(s.page->GetLogic().GetCaret().region, seqpage::Region::IfActions);
    s.Key(WXK_ESCAPE);
    s.Key(WXK_DELETE);
    EXPECT_EQ(s.sequencer.GetState(0)->GetIfStatement().GetTagEvent(), 0u);
    EXPECT_NE(s.editor()->GetModelText().Find("If \"Name1\" Occurs \"...\""), -1);
}
