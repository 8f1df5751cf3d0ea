// What the performance-analyzer setting pages and their dialogs decide,
// without a window:
//
// - the event-expression dialog: the events it offers, how "+", a double
//   click and "<--" build the text, and when Ok refuses it;
// - the "Performance Options" page of advanced projects: the entries of the
//   counter and timer lists, the entry a condition shows, the variable a
//   counter or timer names in the expression list, the chart's scale modes
//   and the manual scale value, and the lines of the expressions check list
//   (shown, greyed, checked) with the checks taken back;
// - the "Performance Options" page of easy projects: the items of a kind,
//   which are checked and enabled, and the formula shown;
// - the "Expressions" page: the cell colour of an expression text, the
//   backspace by token, the "Expression" clipboard record and the printed
//   page count.
//
// The windows (app/projects/ui/PerfPages.h) show what these say and hand
// the user's clicks and keys to them.
#pragma once

#include "app/sequencer/SeqEventExpr.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <optional>
#include <utility>
#include <vector>

class CAnalPrjSettings;
class CAnalPASettings;
class CPAExpressionList;

namespace perfpage {

constexpr const char* kTextExpressionEntry = "EXPRESSION";
constexpr const char* kTextExpressionError = "Expression Error";
constexpr const char* kTextIntegerNumber = "Please enter an integer number";
// The item value of the "EXPRESSION" entry: no event entry carries it
// (events carry 0 to 7, 64 plus a bus-event code and 128).
constexpr int kExpressionMarker = 0x1000;

// One entry of an events list: its text and item value.
struct SEventEntry
{
    CString text;
    int value = 0;
    bool operator==(const SEventEntry&) const = default;
};

// --- the event-expression dialog ---------------------------------------------------------

// The project's eight pattern names (values 0 to 7), then "Bus_Idle",
// "Resume", "Bus_Reset", "Keep_Alive", "Suspend" and "Chirp", each with 64
// plus its position in the bus-event table.
std::vector<SEventEntry> EventDialogEntries(const CSeqEventExpr::PatternNames& names);

// The text waits for an operand: it is empty or ends in "+" or "*".
bool ExpectsOperand(const CString& text);
// A double click on an event appends its text when an operand is expected;
// false when nothing changed.
bool AppendEvent(CString& text, const CString& event);
// "+" is appended after an operand only; false when nothing changed.
bool AppendOr(CString& text);
// "<--" and the Expressions page's backspace: a trailing operator or
// parenthesis goes alone; otherwise the trailing name or number goes as a
// whole, back to the operator or parenthesis before it.
CString RemoveLastToken(const CString& text);
// Ok takes the text only when it does not wait for an operand.
bool CanAcceptEventText(const CString& text);

// --- the advanced page's counter and timer lists -----------------------------------------

// The project's eight pattern names (0 to 7), "Bus_Idle" 66, "Resume" 68,
// "Bus_Reset" 70, "Keep_Alive" 76, "Suspend" 79, "Chirp" 71, for counters
// "Protocol_Error" 128, then "EXPRESSION" (kExpressionMarker).
std::vector<SEventEntry> EventListEntries(const CSeqEventExpr::PatternNames& names, bool counter);

// The entry a condition shows: "EXPRESSION" (with its "..." button) for a
// condition of more than one code, else the entry of its single code; -1
// when no entry carries that code.
struct SCurrentEntry
{
    int index = -1;
    bool expression = false;
};
SCurrentEntry CurrentEntry(const CSeqEventExpr& condition, const std::vector<SEventEntry>& entries);

// The expression-list slot a counter (0 to 3) or timer (0 to 3) names:
// counters 0 to 3, timers 4 to 7.
int VariableSlot(bool counter, int n);
// The variable's name: the entry's text with "_Count" ("_Time"), or
// "Counter%d" ("Timer%d", n + 1) for an expression.
CString VariableName(bool counter, int n, const CString& entryText, bool expression);

// A counter's or timer's new choice: its condition parsed from the text
// with the project's pattern names, its variable renamed (so every
// expression that uses it shows the new name).
void ApplyChoice(CAnalPrjSettings& settings, bool counter, int n, const CString& text, bool expression);

// The pattern names of a project.
CSeqEventExpr::PatternNames PatternNamesOf(const CAnalPrjSettings& settings);

// --- the chart's scale --------------------------------------------------------------------

struct SScale
{
    DWORD mode = 0;
    WORD value = 0;
    // The value field is enabled (manual mode only) and shows the value.
    bool fieldEnabled = false;
};
// A scale radio chosen: relative and auto absolute set the value 0,
// logarithmic keeps it, manual absolute sets 100.
SScale ChooseScaleMode(DWORD mode, WORD current);
// The value field's number, truncated; nothing when its low 16 bits are
// zero (the page then says kTextIntegerNumber and shows the stored value).
std::optional<WORD> ScaleValueFromNumber(double number);

// --- the expressions check list -----------------------------------------------------------

struct SExpressionLine
{
    CString text;     // "name: text", or the bare text without a name
    int index = 0;    // the expression's index in the list
    bool enabled = false;  // every variable it uses is enabled
    bool checked = false;  // the expression's enabled flag
};
// One line per expression whose text passes the edit-time check, in order.
std::vector<SExpressionLine> ExpressionLines(const CPAExpressionList& list);
// The check list lost the focus: every expression is disabled, then each
// line's check becomes its expression's flag (index, checked).
void TakeExpressionChecks(CPAExpressionList& list, const std::vector<std::pair<int, bool>>& checks);

// --- the easy page ------------------------------------------------------------------------

struct SEasyPage
{
    int kind = 0;
    std::vector<CString> rows;     // item names of the kind, in row order
    std::vector<DWORD> items;      // their item identifiers
    std::vector<bool> checked;
    std::vector<bool> enabled;
    CString formula;               // the label's text, "" or a formula and "\r\n"
};
// The page as the settings hold it: rows of the settings' kind, the rows of
// the selected items checked (the label showing the last one's formula),
// and, with an item selected, every unchecked row disabled.
SEasyPage EasyPageFromSettings(const CAnalPASettings& settings);
// A kind radio: false (nothing changes) for the kind the settings hold;
// otherwise the selection is cleared and the kind stored.
bool ChooseEasyKind(CAnalPASettings& settings, int kind);
// The checks changed: the selected items rebuilt from the checked rows, the
// rows enabled as above, the label showing the formula of currentRow (row 0
// when there is none).
SEasyPage EasyItemsChanged(CAnalPASettings& settings, const std::vector<bool>& checked, int currentRow);

} // namespace perfpage

namespace expspage {

constexpr const char* kTitle = "Expressions";
constexpr const char* kTextNewExpr = "New Expr";
constexpr const char* kTextDeleteQuestion = "Do you want to delete \"%s\" ?";
constexpr const char* kTextDeleteCaption = "Delete Alert";
constexpr const char* kTextBadRecord = "The clipboard's expression is damaged: nothing was pasted.";
constexpr const char* kClipboardFormat = "Expression";
constexpr BYTE kRecordTag = 10;
// Expressions a printed page holds.
constexpr int kRowsPerPage = 55;
constexpr DWORD kColourValid = 0x000000;
constexpr DWORD kColourInvalid = 0x0000FF;

// The text colour (0x00BBGGRR) of an expression text: red when the
// edit-time check rejects it.
DWORD TextColour(const CPAExpressionList& list, const CString& text);

// The clipboard record of one expression: tag 10, u32 total size (name
// length + text length + 17), u32 name length, the name, u32 text length,
// the text, u32 reserved (0).
std::vector<BYTE> EncodeRecord(const CString& name, const CString& text);
enum class ERecord
{
    ok,
    otherTag,  // not an expression record: ignored
    damaged    // sizes that do not fit the block: refused
};
ERecord DecodeRecord(const std::vector<BYTE>& block, CString& name, CString& text);

// The pages a printout of gridRows rows (header included) takes.
int PrintedPageCount(int gridRows);

} // namespace expspage
