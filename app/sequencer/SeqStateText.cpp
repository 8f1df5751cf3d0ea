/*
 * Turns sequencer states into the editable text of the page and maps offsets in that text back to
 * rules. A state text builds its whole block from the model on each call, asking the rule texts
 * for their lines and a shared renderer for the wording of conditions. Layout measures that same
 * block and gives the state and its rules their offset ranges, which FindElseIfAt then searches.
 * The rule texts point into the model's statements and run parallel to them, so adding or removing
 * a rule changes both lists, and the ranges hold until the next change of the model.
 */
#include "app/sequencer/SeqStateText.h"

#include <array>

namespace {

// The state actions by name, in the order of CSeqState::Action (the order
// the actions text lists them).
constexpr std::array<const char*, CSeqState::ActionCount> kActionNames = {
    "Set_Trigger",   "Start_Exerciser", "External_Bits", "Set_Timer1",      "Set_Timer2",      "Set_Counter1",
    "Set_Counter2",  "Enable_Timer1",   "Enable_Timer2", "Enable_Counter1", "Enable_Counter2",
};

// The marker bytes of the text (drawn in a symbol font).
constexpr const char* kExpandedMarker = "\x20\x51\x20";
constexpr const char* kCollapsedMarker = "\x20\xC5\x20";
constexpr const char* kActionsMarker = "\x20\xBC\x20";
constexpr const char* kIndent = "        ";

// The index found is used directly as a CSeqState::Action, so the table must keep the enum's
// order. Case is ignored but blanks are not; -1 means no such action.
int actionOfName(const CString& name)
{
    for (size_t i = 0; i < kActionNames.size(); ++i)
        if (name.CompareNoCase(kActionNames[i]) == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Rule texts

CString CSeqRuleText::GetTargetText() const
{
    return FormatString("State%d", m_rule->GetNextState());
}

void CSeqRuleText::Layout(int start)
{
    m_start = start;
    // The end is inclusive for the search. A rule text of 50 characters at offset 100 gets start
    // 101 and end 151, which is the offset of its newline, so a caret at the end of the line still
    // finds the rule.
    m_end = start + GetText().GetLength();
}

// Start 0 with end -1 is an empty range: no offset satisfies both bounds.
void CSeqRuleText::ClearLayout()
{
    m_start = 0;
    m_end = -1;
}

// An If rule passes emptyIsAny and so shows an empty rendering as Any_USB_Event; an Else If rule
// keeps it as an empty pair of quotes. A rendering of "..." becomes Any_USB_Event for both.
CString CSeqRuleText::renderCondition(bool emptyIsAny) const
{
    if (!m_renderer)
        return "Any_USB_Event";
    CString text = m_renderer->RenderCondition(m_rule->GetCondition());
    if (text == "..." || (emptyIsAny && text.IsEmpty()))
        text = "Any_USB_Event";
    if (text == "Every_Packet")
        text = "Any_USB_Packet";
    return text;
}

CString CSeqRuleText::line(const char* word) const
{
    return CString(word) + " \"" + GetConditionText() + "\" Occurs \"" + GetActionsText() + "\" Then GOTO \"" +
           GetTargetText() + "\" ";
}

CString CSeqIfRuleText::GetText() const
{
    return line("If");
}

CString CSeqIfRuleText::GetConditionText() const
{
    return renderCondition(true);
}

CString CSeqIfRuleText::GetActionsText() const
{
    CString text;
    if (m_rule->GetTagEvent())
        text += "Tag_Event ";
    if (m_rule->GetDiscard())
        text += "Discard ";
    return text.IsEmpty() ? CString("...") : text;
}

CString CSeqElseIfRuleText::GetText() const
{
    return kIndent + line("Else If");
}

CString CSeqElseIfRuleText::GetConditionText() const
{
    return renderCondition(false);
}

CString CSeqElseIfRuleText::GetActionsText() const
{
    CString text;
    if (m_rule->GetTagEvent())
        text += "Tag_Event ";
    if (m_rule->GetDiscard())
        text += "Discard";
    return text.IsEmpty() ? CString("...") : text;
}

// ---------------------------------------------------------------------------
// CSeqStateText

const char* CSeqStateText::GetActionName(CSeqState::Action action)
{
    return action >= 0 && action < CSeqState::ActionCount ? kActionNames[static_cast<size_t>(action)] : "";
}

// The rule texts start without a renderer and show fallback wording until SetRenderer is called.
// They point into the state's statements, so the state must stay alive as long as they are used.
CSeqStateText::CSeqStateText(CSeqState* state) : m_state(state), m_ifText(&state->GetIfStatement(), nullptr)
{
    for (int i = 0; i < state->GetStatementCount(); ++i)
        m_elseIfTexts.push_back(std::make_unique<CSeqElseIfRuleText>(state->GetStatement(i), nullptr));
}

CSeqStateText::~CSeqStateText() = default;

void CSeqStateText::SetRenderer(const ISeqExprRenderer* renderer)
{
    // Kept here as well as passed on, because AddElseIf hands it to rules created later.
    m_renderer = renderer;
    m_ifText.SetRenderer(renderer);
    for (const auto& text : m_elseIfTexts)
        text->SetRenderer(renderer);
}

CString CSeqStateText::GetStateName() const
{
    return FormatString("State%d", m_state->GetNumber());
}

// Builds the block for both GetText and Layout, so measured offsets cannot drift from the text
// shown. The optional outputs receive offsets relative to the block's start and stay untouched
// when the state is collapsed.
CString CSeqStateText::build(int* ifLine, std::vector<int>* elseIfLines) const
{
    if (!m_expanded)
        return kCollapsedMarker + GetStateName() + " {}   \n";

    CString text = kExpandedMarker + GetStateName() + " { " + GetActionsText();
    // A capture condition that begins with codeNothing gets a fixed line without a quoted item.
    if (m_state->GetCaptureCondition().GetCode(0) == CSeqEventExpr::codeNothing) {
        text += "\n     Stop Capturing All USB Events {\n";
    } else {
        const CString capture = GetCaptureText();
        text += capture == "Every_Event" ? "\n     While Capturing All USB Events At \""
                                         : "\n     While Capturing All USB Events Matching \"";
        text += capture + "\" {\n";
    }
    text += kIndent;
    // Taken after the indent, since the If text carries none of its own. Else If texts include
    // their indent, so their offsets point at the start of the line.
    if (ifLine)
        *ifLine = text.GetLength();
    text += m_ifText.GetText() + " \n";
    for (const auto& rule : m_elseIfTexts) {
        if (elseIfLines)
            elseIfLines->push_back(text.GetLength());
        text += rule->GetText() + " \n";
    }
    text += kIndent;
    // The carriage return counts as a character here, so it is part of the length that places the
    // following state.
    text += "Otherwise Continue With This State }\r\n}   \n";
    return text;
}

CString CSeqStateText::GetText() const
{
    return build(nullptr, nullptr);
}

// Returns the offset just past this block, which is where a state following it in the text starts.
int CSeqStateText::Layout(int start)
{
    int ifLine = 0;
    std::vector<int> elseIfLines;
    const CString text = build(&ifLine, &elseIfLines);
    m_start = start;
    m_end = start + text.GetLength();
    // Must return before the loop below: build left elseIfLines empty, so indexing it would run
    // out of bounds.
    if (!m_expanded) {
        // A collapsed state shows no rule lines, so no offset finds them.
        m_ifText.ClearLayout();
        for (const auto& rule : m_elseIfTexts)
            rule->ClearLayout();
        return m_end;
    }
    // Each rule's range starts one past the first character of its line.
    m_ifText.Layout(start + ifLine + 1);
    for (size_t i = 0; i < m_elseIfTexts.size(); ++i)
        m_elseIfTexts[i]->Layout(start + elseIfLines[i] + 1);
    return m_end;
}

CSeqElseIfRuleText* CSeqStateText::GetElseIfText(int index) const
{
    if (index < 0 || index >= GetElseIfCount())
        return nullptr;
    return m_elseIfTexts[static_cast<size_t>(index)].get();
}

// Relies on the ranges of the last Layout. The first column of an Else If line belongs to no rule,
// because ranges start one character in; the result there is -1.
int CSeqStateText::FindElseIfAt(int offset) const
{
    for (int i = 0; i < GetElseIfCount(); ++i) {
        const CSeqElseIfRuleText& rule = *m_elseIfTexts[static_cast<size_t>(i)];
        if (rule.GetStart() <= offset && offset <= rule.GetEnd())
            return i;
    }
    return -1;
}

CSeqElseIfRuleText* CSeqStateText::AddElseIf()
{
    CSeqStatement* rule = m_state->AddStatement();
    // The model may refuse another statement; nothing has changed then and the caller gets null.
    if (!rule)
        return nullptr;
    rule->GetCondition().SetAnyEvent();
    // The new rule matches any event and goes to its own state, so its target exists from the
    // start.
    rule->SetNextState(static_cast<BYTE>(m_state->GetNumber()));
    m_elseIfTexts.push_back(std::make_unique<CSeqElseIfRuleText>(rule, m_renderer));
    return m_elseIfTexts.back().get();
}

BOOL CSeqStateText::RemoveElseIf(int index)
{
    if (index < 0 || index >= GetElseIfCount())
        return FALSE;
    // The text goes first because it points to the statement removed next. Erasing the same index
    // in both keeps the lists parallel.
    m_elseIfTexts.erase(m_elseIfTexts.begin() + index);
    m_state->RemoveStatementAt(index);
    return TRUE;
}

// The name must match without surrounding blanks, unlike in HasAction; an unknown name changes
// nothing.
void CSeqStateText::SetAction(const char* name)
{
    const int action = actionOfName(CString(name));
    if (action >= 0)
        m_state->SetAction(static_cast<CSeqState::Action>(action), 1);
}

void CSeqStateText::ClearAction(const char* name)
{
    const int action = actionOfName(CString(name));
    if (action >= 0)
        m_state->SetAction(static_cast<CSeqState::Action>(action), 0);
}

BOOL CSeqStateText::HasAction(const char* name) const
{
    CString trimmed(name);
    trimmed.Trim(' ');
    const int action = actionOfName(trimmed);
    return action >= 0 && m_state->GetAction(static_cast<CSeqState::Action>(action)) != 0;
}

// The actions marker leads the text as long as at least one action is still unset. With
// Set_Trigger and Enable_Timer1 set, the marker is followed by a new line, a tab and "Set_Trigger
// & Enable_Timer1 ".
CString CSeqStateText::GetActionsText() const
{
    bool all = true;
    for (int a = 0; a < CSeqState::ActionCount; ++a)
        all = all && m_state->GetAction(static_cast<CSeqState::Action>(a)) != 0;
    CString text = all ? CString() : CString(kActionsMarker);

    bool first = true;
    for (int a = 0; a < CSeqState::ActionCount; ++a) {
        const auto action = static_cast<CSeqState::Action>(a);
        if (!m_state->GetAction(action))
            continue;
        text += first ? "\n\t" : "& ";
        first = false;
        // Yields 2 for every action other than Set_Timer1 and Set_Counter1, which is harmless
        // because only the timer and counter cases read it.
        const int unit = action == CSeqState::SetTimer1 || action == CSeqState::SetCounter1 ? 1 : 2;
        switch (action) {
        case CSeqState::ExternalBits:
            text += "External_Bits : \"" + GetExternalBitsText() + "\" ";
            break;
        case CSeqState::SetTimer1:
        case CSeqState::SetTimer2:
            text += CString(kActionNames[a]) + " To : \"" + GetTimerValueText(unit) + "\" \"" +
                    m_state->GetTimerUnitText(unit) + "\" ";
            break;
        case CSeqState::SetCounter1:
        case CSeqState::SetCounter2:
            text += CString(kActionNames[a]) + " To : \"" + GetCounterValueText(unit) + "\" Count : \"" +
                    GetCounterConditionText(unit) + "\" ";
            break;
        default:
            text += CString(kActionNames[a]) + " ";
            break;
        }
    }
    return text;
}

CString CSeqStateText::GetCaptureText() const
{
    if (!m_renderer)
        return "Every_Packet";
    CString text = m_renderer->RenderCapture(m_state->GetCaptureCondition());
    // build compares with this exact name to choose between "At" and "Matching", so the two must
    // change together.
    return text == "..." ? CString("Every_Event") : text;
}

CString CSeqStateText::GetExternalBitsText() const
{
    CString text;
    const BYTE value = m_state->GetExternalBitsValue();
    // Highest bit first, always eight digits: a value of 5 gives "00000101".
    for (int bit = 7; bit >= 0; --bit)
        text += (value >> bit) & 1 ? '1' : '0';
    return text;
}

CString CSeqStateText::GetTimerValueText(int unit) const
{
    return m_state->GetTimerValueText(unit);
}

CString CSeqStateText::GetCounterValueText(int unit) const
{
    return m_state->GetCounterText(unit);
}

// Unlike in a rule's condition, "..." is shown as it is here, not replaced by Any_USB_Event.
CString CSeqStateText::GetCounterConditionText(int unit) const
{
    return m_renderer ? m_renderer->RenderCondition(m_state->GetCounterCondition(unit)) : CString("...");
}
