// The performance analyzer's variables and expressions.
//
// After a performance run the project settings put the measured values
// into the variables (slots 0 to 3 the counts of counters 1 to 4, 4 to 7
// the times of timers 1 to 4, 8 the run's time interval) and evaluate the
// enabled expressions. An expression keeps its text in a stored form in
// which every variable is "P" and its slot number, so renaming a variable
// renames it in every expression at once.
//
// The list owns 32 expression slots; the count says how many leading slots
// are in use. Variable names, values and flags are not part of the stream.
//
// Evaluation: "+" and "-" bind more weakly than "*" and "/", and both
// kinds group to the left (P0/P1/P2 is (P0/P1)/P2). A division by exactly
// 0.0 gives 0.0 for that division and "Divided by zero."; the enclosing
// expression goes on. A stored form that names no variable slot (no "P",
// or a number outside 0 to 39) or nests parentheses deeper than
// kMaxNesting evaluates to 0.0 with an error text, and its text form fails
// the run-time check.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>

class CArchive;

class CPAExpression
{
public:
    CPAExpression() = default;
    virtual ~CPAExpression() = default;
    CPAExpression(const CPAExpression& other) { *this = other; }
    // Copies name, stored form, enabled flag and unit (not the format word).
    CPAExpression& operator=(const CPAExpression& other);

    // One record: u32 format word, name, stored form, unit, u32 enabled.
    void Serialize(CArchive& ar);

    // Text to stored form: every identifier (a letter, then letters, digits
    // and underscores) that names one of the first `count` names (compared
    // without case, the lowest slot winning) becomes "P" and its slot; an
    // identifier that names none is left out; everything else is kept.
    void SetExpression(const CString& text, const CString* names, int count);
    // Stored form to text: every "P<slot>" becomes the name of that slot
    // among `names` (40 of them). An identifier that names no slot with a
    // name is kept as it stands, so that the text fails the checks.
    CString GetExpression(const CString* names) const;
    // The stored form's value against the 40 variable values. Errors go to
    // `error` (a local text when none is given); the caller empties it.
    double Evaluate(const double* values, CString* error) const;
    // The value of `text` (a stored form) against the 40 variable values.
    static double Calculate(const double* values, const CString& text, CString* error);

    void SetName(const CString& name) { m_strName = name; }
    void SetUnit(const CString& unit) { m_strUnit = unit; }
    // Returns the previous flag.
    DWORD SetEnabled(DWORD enabled)
    {
        const DWORD previous = m_bEnabled;
        m_bEnabled = enabled;
        return previous;
    }

    const CString& GetName() const { return m_strName; }
    const CString& GetStoredForm() const { return m_strStored; }
    const CString& GetUnit() const { return m_strUnit; }
    DWORD IsEnabled() const { return m_bEnabled; }

private:
    DWORD m_dwFormat = 1;
    DWORD m_bEnabled = 1;
    CString m_strUnit;
    CString m_strStored;
    CString m_strName;
};

class CPAExpressionList
{
public:
    static constexpr int kVariableSlots = 40;
    static constexpr int kMaxExpressions = 32;
    // Deepest parenthesis nesting the run-time check accepts.
    static constexpr int kMaxNesting = 32;

    static constexpr const char* kTextUnableToAdd = "Unable to add Expression!!!";
    static constexpr const char* kTextInvalidIndex = "Invalid Expression index!!!";
    static constexpr const char* kTextInvalidDelete = "Invalid delete position!!!";
    static constexpr const char* kTextDividedByZero = "Divided by zero.";
    static constexpr const char* kTextUnknownVariable = "Unknown variable.";
    static constexpr const char* kTextTooDeep = "Expression nested too deeply.";

    // Edit-time check codes (1 is valid).
    enum : int
    {
        checkValid = 1,
        checkOpenAfterOperand = -1,     // "(" after an operand or ")"
        checkMisplaced = -2,            // a token where it may not stand
        checkUnmatchedClose = -3,       // ")" with no "(" open
        checkMisplacedProduct = -4,     // "*" or "/" not after an operand or ")"
        checkUnknownName = -6,          // an identifier that names no variable
        checkOpenLeft = -7,             // "(" left open at the end
        checkEndsInOperator = -8,       // ends in an operator or "("
        checkEmpty = -9,                // the empty text
        checkTooDeep = -10              // nested deeper than kMaxNesting (run time)
    };

    // Nine named variables ("P1Count" to "P4Count", "P1Time" to "P4Time",
    // "TimeInterval"), every variable flag set, no expression.
    CPAExpressionList();
    virtual ~CPAExpressionList();

    // Copies the variable count, names, values and flags, the expression
    // count and every expression slot; the list format word stays.
    CPAExpressionList& operator=(const CPAExpressionList& other);
    CPAExpressionList(const CPAExpressionList&) = delete;

    // u32 list format word, i32 expression count n, then n expression
    // records, read into slots 0 to n - 1. A count outside 0 to 32, or one
    // the archive cannot hold, throws CArchiveException before anything is
    // read into the slots.
    void Serialize(CArchive& ar);

    // How many leading variable slots take part in name look-up.
    int GetVariableCount() const { return m_nVariableCount; }
    // Slots outside 0 to 39 are ignored (getters give "", 0.0 and 0).
    CString GetVariableName(int slot) const;
    void SetVariableName(int slot, const CString& name);
    double GetVariableValue(int slot) const;
    // Returns the previous value.
    double SetVariableValue(int slot, double value);
    DWORD IsVariableEnabled(int slot) const;
    // Returns the previous flag.
    DWORD SetVariableEnabled(int slot, DWORD enabled);

    int GetExpressionCount() const { return m_nExpressionCount; }
    // Expression slot index (0 to 31, in use or not); nullptr outside.
    const CPAExpression* GetExpression(int index) const;

    // The edit-time check of a text as the user typed it, against `names`
    // (the first `count`), or the list's own names and variable count when
    // none are given: 1 when valid, else the code of the first fault. A
    // sign is accepted only directly after "(".
    int ValidateExpression(const CString& text, const CString* names = nullptr, int count = 0) const;
    // The run-time check: as the edit-time check, but the empty text gives
    // 0, any operator may open the text, only names of enabled variables
    // count, and nesting deeper than kMaxNesting gives checkTooDeep.
    // Positive means valid.
    int CheckExpression(const CString& text) const;

    // Converts the text to the stored form of expression index; an index
    // outside 0 to count - 1 shows "Invalid Expression index!!!" and
    // changes nothing.
    void SetExpressionText(const CString& text, int index);
    // The text form with the current names ("" outside 0 to count - 1).
    CString GetExpressionText(int index) const;
    CString GetExpressionName(int index) const;
    CString GetExpressionUnit(int index) const;

    // The 33rd expression is refused with "Unable to add Expression!!!".
    // A new expression keeps the enabled flag its slot holds.
    BOOL AddExpression(const CString& name, const CString& text, const CString& unit);
    // Moves the expressions from position on one slot down first; a
    // position outside 0 to count is refused with "Invalid Expression
    // index!!!".
    BOOL InsertExpression(const CString& name, const CString& text, const CString& unit, int position);
    // An index outside 0 to count - 1 shows "Invalid Expression index!!!",
    // changes nothing and gives FALSE.
    BOOL ReplaceExpression(const CString& name, const CString& text, const CString& unit, int index);
    // A position outside 0 to count - 1 shows "Invalid delete position!!!".
    BOOL DeleteExpression(int position);

    // Returns the previous flag (0 outside the 32 slots).
    DWORD SetExpressionEnabled(int index, DWORD enabled);
    DWORD IsExpressionEnabled(int index) const;

    // The value of expression index against the variable values (0.0 for
    // an index outside 0 to count - 1).
    double Evaluate(int index, CString* error) const;

private:
    static bool isSlot(int slot) { return slot >= 0 && slot < kVariableSlots; }
    bool isInUse(int index) const { return index >= 0 && index < m_nExpressionCount; }
    int scan(const CString& text, const CString* names, int count, bool runTime) const;

    int m_nVariableCount = 9;
    std::array<CString, kVariableSlots> m_names;
    std::array<double, kVariableSlots> m_values{};
    int m_nExpressionCount = 0;
    std::array<CPAExpression, kMaxExpressions> m_expressions;
    DWORD m_dwFormat = 1;
    std::array<DWORD, kVariableSlots> m_variableEnabled;
};
