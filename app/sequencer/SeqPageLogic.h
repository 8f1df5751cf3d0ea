// What the sequencer page decides without a window: which item of which
// state the caret is in, the choices an item offers, the keys it takes,
// how an item's text goes back into the sequencer, and the page commands
// (Add State, Add Else If, Delete, Delete All) with their limits and
// questions. The page window (AnalSeqPage.h) only carries these out.
//
// Offsets are offsets into the 8-bit text the state texts build (one byte a
// character, the marker bytes included).
#pragma once

#include "app/sequencer/SeqStateText.h"
#include "app/sequencer/Sequencer.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace seqpage {

// The kinds of item a caret can be in.
enum class Region
{
    None,
    IfCondition,
    IfActions,
    IfTarget,
    ElseIfWords,
    ElseIfCondition,
    ElseIfActions,
    ElseIfTarget,
    WhileWords,
    CaptureCondition,
    StopWords,
    ActionKeyword,
    ExternalBits,
    CounterValue,
    CounterCondition,
    TimerValue,
    TimerUnit,
    StateName,
    StateActions,
};

// The item under a caret.
struct SCaret
{
    Region region = Region::None;
    // Timer/counter unit (1 or 2) of the counter and timer items.
    int unit = 0;
    // The item's text is text[start, end): between its quotes, or the
    // keyword of an action.
    int start = 0;
    int end = 0;
    // The caret line's first offset and the offset of its end.
    int lineStart = 0;
    int lineEnd = 0;
    // The state action keyword of the action under the caret (action line).
    CString keyword;
};

// The item a caret offset is in, from the caret line alone.
SCaret ClassifyCaret(const CString& text, int offset);

// The hint shown in the status bar for a region ("" none).
const char* RegionHint(Region region);
// Items the user types into (the editor is writable there).
bool IsTypedRegion(Region region);
// Rule, capture and counter conditions: typed term by term.
bool IsConditionRegion(Region region);

// Error codes of an item that does not go into the sequencer.
enum : int
{
    errGeneral = 0,
    errUnitCombined = 1001,
    errCounterRange = 1002,
    errTimerRange = 1003,
    errUnitNegated = 1008,
};
// The message of an error code (any unknown code gives the general one).
CString ErrorMessage(int code);
constexpr const char* kErrorCaption = "Expression Error";

// The nanoseconds a timer value stands for in its unit ("ns", "us", "ms",
// "sec", or "HS Bit Time", "FS Bit Time", "LS Bit Time"); FALSE for an
// empty value or an unknown unit.
BOOL TimerNanoseconds(const CString& value, const CString& unit, double& ns);
// Whether a timer value in that unit lies from 16.7 ns to 71.5 s.
BOOL TimerValueInRange(const CString& value, const CString& unit);

// A key as the page's filters judge it: the key's character on the main
// keyboard without Shift ('A' to 'Z', '0' to '9', ' ', '-', '=', '.', ...)
// or one of the named keys below, whether Shift was held and whether it is
// a key of the numeric keypad (keypad digits and '.', '+', '-', '*', '/').
struct SKey
{
    enum : int
    {
        Back = 8,
        Tab = 9,
        Enter = 13,
        Escape = 27,
        Delete = 127,
        Left = 1000,
        Right,
        Up,
        Down,
        PageUp,
        PageDown,
        Home,
        End,
        Other
    };
    int code = Other;
    bool shift = false;
    bool keypad = false;
};

// What a typed key does in an item: the region, the item's text, where the
// caret is within it (0 to its length) and, for timer values, the unit that
// decides the decimal point.
struct STyping
{
    Region region = Region::None;
    CString item;
    int caret = 0;
    CString timerUnit;
};
// Whether the key may change the item (TRUE: pass it on to the control).
// Only character keys, Backspace and Delete are judged.
BOOL AcceptKey(const STyping& typing, const SKey& key);
// The character a key types into a term ("" none): letters, digits
// without Shift, the blank, with Shift "_", "+", "(", ")", "*", "!", and
// the keypad's keys but its 0.
CString TermCharacter(const SKey& key);

// The clipboard format of a sequencer state: its flat image and nothing
// else.
inline constexpr const char* kClipboardFormat = "Sequencer Page";
// What a paste did.
enum class EPaste
{
    Pasted,
    NoData,       // no "Sequencer Page" data on the clipboard
    Full,         // 32 states: refused with its message
    NumberTaken,  // the next number is in use (the numbers have a gap)
    Damaged       // the data is not a whole state image: refused with its message
};
inline constexpr const char* kPasteDamagedMessage =
    "The sequencer state on the clipboard is damaged or incomplete. Nothing was pasted.";

// What the page asks of its user beyond message boxes.
class IPageUi
{
public:
    virtual ~IPageUi() = default;
    // The State Index dialog proposing a number: the number entered, or -1
    // when cancelled.
    virtual int AskStateIndex(int proposed) = 0;
};

// The name lists and expression rendering of the page over one sequencer.
class CSeqPageLogic : public ISeqExprRenderer
{
public:
    using Names = std::vector<CString>;
    static constexpr int kMaxStates = 32;

    // The page edits the sequencer in place; modified is called after every
    // change. Board types 2 and more have the timer/counter units and the
    // OTG events.
    CSeqPageLogic(CSequencer& sequencer, int boardType, std::function<void()> modified);
    ~CSeqPageLogic() override;

    // --- name lists --------------------------------------------------------------
    // New pattern names (the project's mnemonic set): refreshes the lists.
    void SetPatternNames(const CSeqEventExpr::PatternNames& names);
    const CSeqEventExpr::PatternNames& GetPatternNames() const { return m_patterns; }
    const Names& GetOperands() const { return m_operands; }
    static const Names& StateActionNames();
    int GetBoardType() const { return m_boardType; }

    // --- rendering ----------------------------------------------------------------
    CString RenderCondition(const CSeqEventExpr& expr) const override;
    CString RenderCapture(const CSeqEventExpr& expr) const override;

    // --- state texts --------------------------------------------------------------
    // One state text per model state, in model order; the first becomes
    // the current one.
    void Rebuild();
    int GetStateTextCount() const { return static_cast<int>(m_texts.size()); }
    CSeqStateText* GetStateText(int index) const;
    // Lays every state out from offset 0 and returns the whole text.
    CString LayoutText();
    // The index of the first state text holding the offset, else the last.
    int FindStateAt(int offset) const;
    // Every state name, in list order.
    Names StateNames() const;

    // --- caret context --------------------------------------------------------------
    // Works out the item at the offset of the text (as LayoutText built it)
    // and makes its state current.
    const SCaret& SetCaret(const CString& text, int offset);
    const SCaret& GetCaret() const { return m_caret; }
    void ResetCaret();
    int GetCurrentState() const { return m_current; }
    void SetCurrentState(int index) { m_current = index; }
    // The Else If rule under the caret (-1 none).
    int GetElseIfIndex() const { return m_elseIf; }

    // What the key filter needs of the item under the caret: its text, the
    // caret within it and, for a timer value, its own timer's unit.
    STyping TypingFor(const CString& item, int caretInItem) const;

    // --- choices ---------------------------------------------------------------------
    // The choice list of the caret's region. wholeItem: the whole item is
    // being replaced (rule and capture conditions offer their whole-item
    // entries first). afterOperand: the operator list.
    Names Choices(bool wholeItem, bool afterOperand, int openParens) const;
    // The list's width in characters for those entries.
    int ChoiceWidth(const Names& entries, bool afterOperand) const;

    // --- applying an item -----------------------------------------------------------
    // Applies the item's text (blanks around it removed) to the item under
    // the caret. FALSE with GetError() when it does not go in.
    BOOL ApplyFieldText(const CString& text);
    int GetError() const { return m_error; }
    void ClearError() { m_error = 0; }
    // Converts a condition text to codes: a single term directly, anything
    // else through the expression grammar (with the timer, counter and
    // timeout names when withUnitEvents).
    BOOL ConvertCondition(const CString& text, CSeqEventExpr& expr, BOOL withUnitEvents) const;
    // Deletes the item under the caret: an action of a rule or of the state,
    // or the Else If rule of the Else If words. FALSE when there is none.
    BOOL DeleteField();

    // --- commands -------------------------------------------------------------------
    // Adds a state (asking for its number when the numbers have a gap).
    // The index of the new state text, or -1 when none was added.
    int AddState(IPageUi& ui);
    // Adds an Else If rule to the current state; FALSE when refused.
    BOOL AddElseIf();
    // Whether another state's rule goes to the state with that number.
    BOOL IsLinked(int number) const;
    // Delete on the caret's region. TRUE when something was deleted.
    BOOL Delete();
    // Asks, then leaves the single state State0. TRUE when deleted.
    BOOL DeleteAll();

    // --- clipboard ------------------------------------------------------------------
    // Puts the current state's flat image on the clipboard under the
    // format "Sequencer Page". FALSE when there is no current state or the
    // clipboard cannot be written.
    BOOL CopyState();
    // Copies the current state and removes it without a question; State0
    // and a state another rule goes to are refused with their messages. The
    // state at the same place (or the last one) becomes current. FALSE when
    // nothing was removed (the state stays when it could not be copied).
    BOOL CutState();
    // Appends the state on the clipboard as a new state numbered by the
    // count of states; its rules keep their next states.
    EPaste PasteState();
    // The message naming the first rule that goes to a state that does not
    // exist; "" when every rule's state exists.
    CString FindMissingTarget() const;

private:
    void modified() const;
    CSeqStateText* current() const { return GetStateText(m_current); }
    CSeqRuleText* currentRule() const;
    BOOL applyCondition(const CString& text);
    BOOL deleteState();
    // Refusals of State0 and of linked states (with their messages).
    BOOL canRemoveCurrent() const;
    void removeCurrent();

    CSequencer& m_sequencer;
    int m_boardType;
    std::function<void()> m_modified;
    CSeqEventExpr::PatternNames m_patterns;
    Names m_operands;
    std::vector<std::unique_ptr<CSeqStateText>> m_texts;
    SCaret m_caret;
    int m_current = 0;
    int m_elseIf = -1;
    int m_error = 0;
};

} // namespace seqpage
