// The sequencer as structured text: per state a header line with the state
// name and its actions, a capture line, the If line, the Else If lines and a
// closing line. The text objects build the text of one state and of its
// rules and record where each piece lies in the editor's text, so that the
// editor can find the rule under the caret.
//
// Texts are 8-bit as the editor shows them: the state markers are the
// single bytes 0xC5 (collapsed), 0x51 (expanded) and 0xBC (actions), drawn
// in a symbol font.
#pragma once

#include "app/sequencer/Sequencer.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

// Renders event expressions with the editor's pattern names; the editor
// page implements it.
class ISeqExprRenderer
{
public:
    virtual ~ISeqExprRenderer() = default;
    // A rule or counter condition.
    virtual CString RenderCondition(const CSeqEventExpr& expr) const = 0;
    // A capture condition; "..." stands for every event.
    virtual CString RenderCapture(const CSeqEventExpr& expr) const = 0;
};

// What the If and Else If texts share: the rule, the renderer and the
// range of the line in the editor's text.
class CSeqRuleText
{
public:
    CSeqRuleText(CSeqStatement* rule, const ISeqExprRenderer* renderer) : m_rule(rule), m_renderer(renderer) {}
    virtual ~CSeqRuleText() = default;

    virtual CString GetText() const = 0;
    virtual CString GetConditionText() const = 0;
    virtual CString GetActionsText() const = 0;
    // "State" and the next-state number.
    CString GetTargetText() const;
    // Records the line's range: from start to start plus its length.
    void Layout(int start);
    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }
    // A range that holds no offset (the state is collapsed).
    void ClearLayout();

    void SetRenderer(const ISeqExprRenderer* renderer) { m_renderer = renderer; }
    CSeqStatement* GetStatement() const { return m_rule; }
    // Sets or clears "Tag_Event" or "Discard" on the rule.
    void SetAction(const char* name) { m_rule->SetAction(name); }
    void ClearAction(const char* name) { m_rule->ClearAction(name); }

protected:
    // The rendered condition; without a renderer "Any_USB_Event".
    CString renderCondition(bool emptyIsAny) const;
    // The rule's line from its first word: `word "condition" Occurs
    // "actions" Then GOTO "target" `.
    CString line(const char* word) const;

    CSeqStatement* m_rule;
    const ISeqExprRenderer* m_renderer;
    int m_start = 0;
    int m_end = -1;
};

class CSeqIfRuleText : public CSeqRuleText
{
public:
    using CSeqRuleText::CSeqRuleText;

    // The If line without its leading spaces.
    CString GetText() const override;
    // "..." and an empty rendering show as "Any_USB_Event".
    CString GetConditionText() const override;
    // "Tag_Event " and "Discard " as set; "..." when neither.
    CString GetActionsText() const override;
    DWORD GetTag() const { return m_rule->GetTagEvent(); }
    // Copies an expression's codes into the rule's condition.
    void SetConditionCodes(const CSeqEventExpr& expr) { m_rule->GetCondition().CopyFrom(expr); }
};

class CSeqElseIfRuleText : public CSeqRuleText
{
public:
    using CSeqRuleText::CSeqRuleText;

    // The Else If line with its eight leading spaces.
    CString GetText() const override;
    // "..." shows as "Any_USB_Event".
    CString GetConditionText() const override;
    // "Tag_Event " and "Discard" as set; "..." when neither.
    CString GetActionsText() const override;
    void SetTag(DWORD tag) { m_rule->SetTagEvent(tag); }
    void SetDiscard(DWORD discard) { m_rule->SetDiscard(discard); }
    DWORD GetDiscard() const { return m_rule->GetDiscard(); }
};

// The text of one state. The state text borrows the state and the renderer;
// it owns its rule texts, one per Else If rule of the state in rule order.
class CSeqStateText
{
public:
    // Names of the state actions in the order the actions text lists them
    // (indexed by CSeqState::Action).
    static const char* GetActionName(CSeqState::Action action);

    explicit CSeqStateText(CSeqState* state);
    ~CSeqStateText();
    CSeqStateText(const CSeqStateText&) = delete;
    CSeqStateText& operator=(const CSeqStateText&) = delete;

    // Sets the renderer of the state text and of every rule text.
    void SetRenderer(const ISeqExprRenderer* renderer);
    CSeqState* GetState() const { return m_state; }

    // A new state text shows the state expanded.
    BOOL IsExpanded() const { return m_expanded; }
    void ToggleExpanded() { m_expanded = !m_expanded; }

    // The state's block of lines.
    CString GetText() const;
    // Records the state's range from start (and, when expanded, the ranges
    // of its rule lines); returns the end.
    int Layout(int start);
    int GetStart() const { return m_start; }
    int GetEnd() const { return m_end; }

    // "State" and the number.
    CString GetStateName() const;
    int GetStateNumber() const { return m_state->GetNumber(); }

    CSeqIfRuleText& GetIfText() { return m_ifText; }
    int GetElseIfCount() const { return static_cast<int>(m_elseIfTexts.size()); }
    // nullptr outside the range.
    CSeqElseIfRuleText* GetElseIfText(int index) const;
    // Index of the first Else If text whose range holds the offset; -1 when
    // none does.
    int FindElseIfAt(int offset) const;
    // Adds an Else If rule (every event, going to this state) and its text;
    // nullptr when the state has ten rules.
    CSeqElseIfRuleText* AddElseIf();
    // Removes the Else If rule and its text; FALSE outside the range.
    BOOL RemoveElseIf(int index);

    // State actions by name (any letter case); other names do nothing.
    void SetAction(const char* name);
    void ClearAction(const char* name);
    // Whether the named action (spaces around it ignored) is set.
    BOOL HasAction(const char* name) const;

    CString GetActionsText() const;
    // The rendered capture condition; "..." shows as "Every_Event" and
    // without a renderer it is "Every_Packet".
    CString GetCaptureText() const;
    // The external bits value as eight binary digits.
    CString GetExternalBitsText() const;
    // Unit 1, or unit 2 for any other value.
    CString GetTimerValueText(int unit) const;
    CString GetCounterValueText(int unit) const;
    CString GetCounterConditionText(int unit) const;

private:
    // The text; when expanded, the offsets of the If line (its I) and of
    // each Else If line (its first space) within it.
    CString build(int* ifLine, std::vector<int>* elseIfLines) const;

    CSeqState* m_state;
    const ISeqExprRenderer* m_renderer = nullptr;
    CSeqIfRuleText m_ifText;
    std::vector<std::unique_ptr<CSeqElseIfRuleText>> m_elseIfTexts;
    BOOL m_expanded = TRUE;
    int m_start = 0;
    int m_end = 0;
};
