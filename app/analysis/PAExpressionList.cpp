/*
 * Converts arithmetic text between the names a user types and a stored form that refers to
 * variables by slot number, checks such text and computes its value. Text enters through
 * SetExpression, is kept in m_strStored, and goes from there either to GetExpression for display
 * or to CExpressionEvaluator for a value. The list supplies the shared name, value and flag arrays
 * and keeps its expressions packed in the leading slots. Neither storing nor evaluating runs the
 * checks, and storing drops unknown names, so a typed text has to pass ValidateExpression before
 * it is stored if the user is to hear about them.
 */
#include "app/analysis/PAExpressionList.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>

namespace {

bool isLetter(char c)
{
    // The cast is needed because std::isalpha is undefined for negative values, which a plain char
    // above 127 can be.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isIdentifierChar(char c)
{
    return isLetter(c) || isDigit(c) || c == '_';
}

// The end of the identifier starting at i.
size_t identifierEnd(std::string_view text, size_t i)
{
    while (i < text.size() && isIdentifierChar(text[i]))
        ++i;
    return i;
}

// Compares without case, character by character. The sizes must match first, so "P1" does not
// match "P1Count" and the loop cannot run past the end of s.
bool sameName(std::string_view a, const CString& b)
{
    const std::string& s = b.str();
    if (a.size() != s.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(s[i])))
            return false;
    }
    return true;
}

// The slot a stored identifier names: the decimal number after its first
// "P"; -1 without a "P", without digits there, or outside the 40 slots.
int slotOf(std::string_view identifier)
{
    const size_t p = identifier.find('P');
    if (p == std::string_view::npos)
        return -1;
    int slot = 0;
    size_t i = p + 1;
    if (i >= identifier.size() || !isDigit(identifier[i]))
        return -1;
    // Digits are read up to the first other character, so "P12ab" gives 12 and "P007" gives 7.
    for (; i < identifier.size() && isDigit(identifier[i]); ++i) {
        slot = slot * 10 + (identifier[i] - '0');
        // Tested after every digit, so a long run of digits cannot overflow: slot is at most 39
        // before a step and at most 399 after it.
        if (slot >= CPAExpressionList::kVariableSlots)
            return -1;
    }
    return slot;
}

// The recursive evaluation over a stored form. Chains of one binding
// strength are folded from the left, so the recursion goes only as deep
// as the parentheses nest.
class CExpressionEvaluator
{
public:
    // Keeps the pointer and the reference, not copies, so both must outlive the evaluator. The
    // error text is written only when something goes wrong and is not cleared here.
    CExpressionEvaluator(const double* values, CString& error) : m_values(values), m_error(error) {}

    double Run(std::string_view text)
    {
        // Nesting is bounded first, so that neither the recursion nor the
        // removal of enclosing pairs grows with a stranger's text.
        int level = 0;
        for (char c : text) {
            if (c == '(' && ++level > CPAExpressionList::kMaxNesting) {
                fail(CPAExpressionList::kTextTooDeep);
                return 0.0;
            }
            if (c == ')')
                --level;
        }
        const double value = eval(text, 0);
        // After a failure the partly folded value means nothing, so it is replaced by 0.0. A
        // division by zero does not set m_failed and keeps its value.
        return m_failed ? 0.0 : value;
    }

private:
    // The deepest recursion: every nesting level takes at most two calls.
    static constexpr int kMaxDepth = 2 * CPAExpressionList::kMaxNesting + 8;

    // The first failure wins. It replaces a "Divided by zero." text noted earlier, because apply
    // leaves m_failed unset.
    void fail(const char* text)
    {
        if (!m_failed)
            m_error = text;
        m_failed = true;
    }

    // Tells whether the first "(" is closed by the last ")". In "(P0)*(P1)" the ")" after P0 takes
    // depth to -1, so the outer characters are not a pair and must not be stripped.
    static bool whollyEnclosed(std::string_view text)
    {
        if (text.size() < 2 || text.front() != '(' || text.back() != ')')
            return false;
        int depth = 0;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == '(')
                ++depth;
            else if (text[i] == ')' && --depth < 0)
                return false;
        }
        return depth == 0;
    }

    // Reads a text without a top-level operator as one number or one variable. Parentheses still
    // present here have no partner around the whole text and are dropped, so "(P0" reads as "P0".
    double operand(std::string_view text)
    {
        std::string plain;
        plain.reserve(text.size());
        for (char c : text) {
            if (c != '(' && c != ')')
                plain += c;
        }
        // An absent operand counts as 0.0, as before the opening operator of "*P0".
        if (plain.empty())
            return 0.0;
        if (!isLetter(plain.front())) {
            // A number as far as it reads; the point is the decimal point
            // whatever the locale.
            size_t start = 0;
            while (start < plain.size() && std::isspace(static_cast<unsigned char>(plain[start])))
                ++start;
            double value = 0.0;
            // Reading stops at the first character that does not fit. A text with no number at its
            // start, or one out of range for double, gives 0.0 without an error text.
            const auto result = std::from_chars(plain.data() + start, plain.data() + plain.size(), value,
                                                std::chars_format::fixed);
            return result.ec == std::errc() ? value : 0.0;
        }
        // slotOf gives only -1 or 0 to 39, so after the test below the index stays inside the 40
        // values the caller must provide.
        const int slot = slotOf(plain);
        if (slot < 0) {
            fail(CPAExpressionList::kTextUnknownVariable);
            return 0.0;
        }
        return m_values[slot];
    }

    // Applies one operator; eval passes only the four operator characters, so default is "/". A
    // zero divisor notes its text but does not fail: with P1 = 5, "P0/0+P1" gives 0.0 + 5 = 5
    // together with the error text.
    double apply(char op, double left, double right)
    {
        switch (op) {
        case '+':
            return left + right;
        case '-':
            return left - right;
        case '*':
            return left * right;
        default:
            if (right == 0.0) {
                if (!m_failed)
                    m_error = CPAExpressionList::kTextDividedByZero;
                return 0.0;
            }
            return left / right;
        }
    }

    // Finds the weakest operators outside parentheses, splits the text there and folds the parts
    // from the left. Each part goes through eval again and is shorter than the text it came from,
    // which ends the recursion.
    double eval(std::string_view text, int depth)
    {
        if (m_failed)
            return 0.0;
        // A level costs one call for a sum and one for a product. In "1+2*(3+4)" the sum is depth
        // 0, "2*(3+4)" depth 1 and "(3+4)" depth 2. With 32 levels the limit is 72.
        if (depth > kMaxDepth) {
            fail(CPAExpressionList::kTextTooDeep);
            return 0.0;
        }
        // Stripping in a loop handles "((P0))" without a recursive call for each pair.
        while (whollyEnclosed(text))
            text = text.substr(1, text.size() - 2);

        // The top-level operators up to a ")" that closes nothing.
        int level = 0;
        size_t lastAdditive = std::string_view::npos;
        bool anyOperator = false;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '(') {
                ++level;
            } else if (c == ')') {
                if (level == 0)
                    break;
                --level;
            } else if (level == 0 && (c == '+' || c == '-' || c == '*' || c == '/')) {
                anyOperator = true;
                if (c == '+' || c == '-')
                    lastAdditive = i;
            }
        }
        if (!anyOperator)
            return operand(text);

        // A single "+" or "-" at the top level makes this call split at additive operators only.
        // In "P0+P1*P2" the part "P1*P2" is left whole for the next call, which gives "*" its
        // stronger binding.
        const bool additive = lastAdditive != std::string_view::npos;
        // For a sum the loop stops just past the last additive operator, since the rest is one
        // term and is evaluated after the loop.
        const size_t end = additive ? lastAdditive + 1 : text.size();
        // Fold the terms (factors) split at the operators of the binding
        // strength chosen, from the left; a leading sign has 0.0 before it.
        double value = 0.0;
        char op = '+';
        size_t start = 0;
        level = 0;
        for (size_t i = 0; i < end; ++i) {
            const char c = text[i];
            if (c == '(') {
                ++level;
            } else if (c == ')') {
                if (level == 0)
                    break;
                --level;
            } else if (level == 0 &&
                       (additive ? (c == '+' || c == '-') : (c == '*' || c == '/'))) {
                const double term = i == 0 && additive ? 0.0 : eval(text.substr(start, i - start), depth + 1);
                // While start is 0 there is no left operand yet, so the first term becomes the
                // value. For "2-3-4" value goes 2, then 2-3 = -1, and the final apply gives -1-4 =
                // -5.
                value = start == 0 ? term : apply(op, value, term);
                op = c;
                start = i + 1;
            }
        }
        // At least one operator was found, so start is past it and op holds the operator still
        // waiting for its right side. For "-2*3" that is 0.0 - 6 = -6.
        const double last = eval(text.substr(start), depth + 1);
        return apply(op, value, last);
    }

    const double* m_values;
    CString& m_error;
    bool m_failed = false;
};

} // namespace

// The format word is left alone, so when the list moves expressions between slots each slot keeps
// the word it had.
CPAExpression& CPAExpression::operator=(const CPAExpression& other)
{
    m_strName = other.m_strName;
    m_strStored = other.m_strStored;
    m_bEnabled = other.m_bEnabled;
    m_strUnit = other.m_strUnit;
    return *this;
}

void CPAExpression::Serialize(CArchive& ar)
{
    // Both branches must name the fields in the same order, which differs from the order of the
    // members in the class. The format word is not examined on loading and is written back as
    // read.
    if (ar.IsStoring())
        ar << m_dwFormat << m_strName << m_strStored << m_strUnit << m_bEnabled;
    else
        ar >> m_dwFormat >> m_strName >> m_strStored >> m_strUnit >> m_bEnabled;
}

void CPAExpression::SetExpression(const CString& text, const CString* names, int count)
{
    // The view points into text while the result is built in a separate string and assigned last,
    // so text may be this expression's own stored form.
    const std::string_view t = text.str();
    std::string stored;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && !isLetter(t[i]))
            stored += t[i++];
        if (i >= t.size())
            break;
        const size_t end = identifierEnd(t, i);
        const std::string_view identifier = t.substr(i, end - i);
        // With the default names "P1Count*2+P1Time" becomes "P0*2+P4". When no name matches, or
        // names is null, nothing is appended and "foo+2" becomes "+2".
        for (int slot = 0; names && slot < count; ++slot) {
            if (sameName(identifier, names[slot])) {
                stored += 'P';
                stored += std::to_string(slot);
                break;
            }
        }
        i = end;
    }
    m_strStored = CString(std::move(stored));
}

CString CPAExpression::GetExpression(const CString* names) const
{
    const std::string_view t = m_strStored.str();
    std::string text;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && !isLetter(t[i]))
            text += t[i++];
        if (i >= t.size())
            break;
        const size_t end = identifierEnd(t, i);
        const std::string_view identifier = t.substr(i, end - i);
        const int slot = slotOf(identifier);
        // An unnamed slot keeps its "P" form: with the default names, "P9" is shown as "P9".
        if (slot >= 0 && names && !names[slot].IsEmpty())
            text += names[slot].str();
        else
            text += identifier;
        i = end;
    }
    return CString(std::move(text));
}

double CPAExpression::Evaluate(const double* values, CString* error) const
{
    return Calculate(values, m_strStored, error);
}

double CPAExpression::Calculate(const double* values, const CString& text, CString* error)
{
    CString local;
    // The evaluator needs somewhere to write its text, so a local string takes it when the caller
    // passes no error.
    CExpressionEvaluator evaluator(values, error ? *error : local);
    return evaluator.Run(text.str());
}

CPAExpressionList::CPAExpressionList()
{
    // The order fixes the slot numbers used in stored forms, so moving a name here changes what
    // saved expressions refer to. The number of names matches the initial m_nVariableCount of 9.
    static const char* const kNames[] = {"P1Count", "P2Count", "P3Count", "P4Count",     "P1Time",
                                         "P2Time",  "P3Time",  "P4Time",  "TimeInterval"};
    for (size_t i = 0; i < std::size(kNames); ++i)
        m_names[i] = kNames[i];
    // The flag array has no initializer in the class, so without this line the flags would be
    // indeterminate.
    m_variableEnabled.fill(1);
}

CPAExpressionList::~CPAExpressionList() = default;

CPAExpressionList& CPAExpressionList::operator=(const CPAExpressionList& other)
{
    m_nVariableCount = other.m_nVariableCount;
    m_names = other.m_names;
    m_values = other.m_values;
    m_variableEnabled = other.m_variableEnabled;
    m_nExpressionCount = other.m_nExpressionCount;
    m_expressions = other.m_expressions;
    return *this;
}

void CPAExpressionList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_dwFormat << m_nExpressionCount;
        for (int i = 0; i < m_nExpressionCount; ++i)
            m_expressions[static_cast<size_t>(i)].Serialize(ar);
        return;
    }
    // Format and count are read into locals, so a rejected count leaves the list as it was.
    DWORD format = 0;
    int count = 0;
    ar >> format >> count;
    if (count < 0 || count > kMaxExpressions)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    // The smallest record: format word, three empty texts, enabled flag.
    ar.RequireRemaining(static_cast<ULONGLONG>(count), 4 + 3 + 4);
    m_dwFormat = format;
    for (int i = 0; i < count; ++i)
        m_expressions[static_cast<size_t>(i)].Serialize(ar);
    // Set last, so an exception inside a record leaves the old count in place, although the slots
    // read before it are already overwritten.
    m_nExpressionCount = count;
}

CString CPAExpressionList::GetVariableName(int slot) const
{
    return isSlot(slot) ? m_names[static_cast<size_t>(slot)] : CString();
}

// Look-up compares whole identifiers, so a name with a blank in it can be displayed but is not
// matched when a text is converted.
void CPAExpressionList::SetVariableName(int slot, const CString& name)
{
    if (isSlot(slot))
        m_names[static_cast<size_t>(slot)] = name;
}

double CPAExpressionList::GetVariableValue(int slot) const
{
    return isSlot(slot) ? m_values[static_cast<size_t>(slot)] : 0.0;
}

double CPAExpressionList::SetVariableValue(int slot, double value)
{
    if (!isSlot(slot))
        return 0.0;
    const double previous = m_values[static_cast<size_t>(slot)];
    m_values[static_cast<size_t>(slot)] = value;
    return previous;
}

DWORD CPAExpressionList::IsVariableEnabled(int slot) const
{
    return isSlot(slot) ? m_variableEnabled[static_cast<size_t>(slot)] : 0;
}

// The flag matters to the run-time check only; evaluation reads the value of a disabled variable
// just the same.
DWORD CPAExpressionList::SetVariableEnabled(int slot, DWORD enabled)
{
    if (!isSlot(slot))
        return 0;
    const DWORD previous = m_variableEnabled[static_cast<size_t>(slot)];
    m_variableEnabled[static_cast<size_t>(slot)] = enabled;
    return previous;
}

// The pointer refers to a slot, not to a particular expression: after an insert or delete it may
// show a different one.
const CPAExpression* CPAExpressionList::GetExpression(int index) const
{
    return index >= 0 && index < kMaxExpressions ? &m_expressions[static_cast<size_t>(index)] : nullptr;
}

// --- the checks --------------------------------------------------------------------------

int CPAExpressionList::scan(const CString& text, const CString* names, int count, bool runTime) const
{
    // The kind of the previous token decides which token may follow; parentheses are matched by
    // the depth counter alone.
    enum class EToken
    {
        start,
        operand,
        open,
        close,
        additive,
        product
    };
    const std::string_view t = text.str();
    if (t.empty())
        return runTime ? 0 : checkEmpty;
    EToken previous = EToken::start;
    int depth = 0;
    const auto afterOperand = [&] { return previous == EToken::operand || previous == EToken::close; };
    const auto afterOperator = [&] { return previous == EToken::additive || previous == EToken::product; };
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '(') {
            if (afterOperand())
                return checkOpenAfterOperand;
            // The increment stands first so that depth is counted in both modes, while the limit
            // applies only at run time.
            if (++depth > kMaxNesting && runTime)
                return checkTooDeep;
            previous = EToken::open;
            ++i;
        } else if (c == ')') {
            // Tested before the depth, so "()" is reported as misplaced, while a lone ")" falls
            // through to checkUnmatchedClose.
            if (afterOperator() || previous == EToken::open)
                return checkMisplaced;
            if (depth == 0)
                return checkUnmatchedClose;
            --depth;
            previous = EToken::close;
            ++i;
        } else if (c == '+' || c == '-') {
            // After "(" a sign is accepted, as in "(-2)", but not after another operator: "3*-2"
            // is refused and "3*(-2)" passes.
            if (afterOperator() || (previous == EToken::start && !runTime))
                return checkMisplaced;
            previous = EToken::additive;
            ++i;
        } else if (c == '*' || c == '/') {
            if (!afterOperand() && !(previous == EToken::start && runTime))
                return checkMisplacedProduct;
            previous = EToken::product;
            ++i;
        } else if (isDigit(c)) {
            if (afterOperand())
                return checkMisplaced;
            // One decimal point belongs to a number. In "1.2.3" the second point ends the token
            // and is then refused as misplaced, because it follows an operand.
            bool point = false;
            while (i < t.size() && (isDigit(t[i]) || (t[i] == '.' && !point))) {
                point = point || t[i] == '.';
                ++i;
            }
            previous = EToken::operand;
        } else {
            if (afterOperand())
                return checkMisplaced;
            const size_t end = identifierEnd(t, i);
            const std::string_view identifier = t.substr(i, end - i);
            bool known = false;
            // A character that starts no identifier, such as a blank, gives an empty identifier.
            // It must not be compared, since it would match an unnamed slot and the scan would
            // then stay at the same place forever.
            for (int slot = 0; !identifier.empty() && slot < count && !known; ++slot)
                known = sameName(identifier, names[slot]) && (!runTime || m_variableEnabled[static_cast<size_t>(slot)]);
            if (!known)
                return checkUnknownName;
            previous = EToken::operand;
            i = end;
        }
    }
    // Reported ahead of a trailing operator, so "(2+" gives checkOpenLeft and "2+" gives
    // checkEndsInOperator.
    if (depth > 0)
        return checkOpenLeft;
    if (afterOperator() || previous == EToken::open)
        return checkEndsInOperator;
    return checkValid;
}

int CPAExpressionList::ValidateExpression(const CString& text, const CString* names, int count) const
{
    if (!names) {
        names = m_names.data();
        count = m_nVariableCount;
    }
    // The clamp keeps the look-up within 40 names; a caller's own array must hold at least the
    // clamped count.
    return scan(text, names, std::clamp(count, 0, kVariableSlots), false);
}

int CPAExpressionList::CheckExpression(const CString& text) const
{
    // Only the list's own names are passed here, because the run-time scan pairs each name with
    // the enabled flag of the same slot.
    return scan(text, m_names.data(), std::clamp(m_nVariableCount, 0, kVariableSlots), true);
}

// --- the expressions ---------------------------------------------------------------------

void CPAExpressionList::SetExpressionText(const CString& text, int index)
{
    if (!isInUse(index)) {
        AfxMessageBox(kTextInvalidIndex, MB_OK);
        return;
    }
    m_expressions[static_cast<size_t>(index)].SetExpression(text, m_names.data(),
                                                            std::clamp(m_nVariableCount, 0, kVariableSlots));
}

CString CPAExpressionList::GetExpressionText(int index) const
{
    // All 40 names are passed, not just the first m_nVariableCount, because GetExpression indexes
    // them with any valid slot.
    return isInUse(index) ? m_expressions[static_cast<size_t>(index)].GetExpression(m_names.data()) : CString();
}

CString CPAExpressionList::GetExpressionName(int index) const
{
    return isInUse(index) ? m_expressions[static_cast<size_t>(index)].GetName() : CString();
}

CString CPAExpressionList::GetExpressionUnit(int index) const
{
    return isInUse(index) ? m_expressions[static_cast<size_t>(index)].GetUnit() : CString();
}

BOOL CPAExpressionList::AddExpression(const CString& name, const CString& text, const CString& unit)
{
    if (m_nExpressionCount >= kMaxExpressions) {
        AfxMessageBox(kTextUnableToAdd, MB_OK);
        return FALSE;
    }
    // The count goes up first because SetExpressionText refuses an index that is not yet in use.
    const int index = m_nExpressionCount++;
    SetExpressionText(text, index);
    m_expressions[static_cast<size_t>(index)].SetName(name);
    m_expressions[static_cast<size_t>(index)].SetUnit(unit);
    return TRUE;
}

BOOL CPAExpressionList::InsertExpression(const CString& name, const CString& text, const CString& unit, int position)
{
    if (m_nExpressionCount >= kMaxExpressions) {
        AfxMessageBox(kTextUnableToAdd, MB_OK);
        return FALSE;
    }
    if (position < 0 || position > m_nExpressionCount) {
        AfxMessageBox(kTextInvalidIndex, MB_OK);
        return FALSE;
    }
    ++m_nExpressionCount;
    // Copies from the end so that no expression is overwritten before it has moved. With 3
    // expressions and position 1, slot 2 goes to 3 and then slot 1 to 2; position 3 moves nothing
    // and appends.
    for (int i = m_nExpressionCount - 1; i > position; --i)
        m_expressions[static_cast<size_t>(i)] = m_expressions[static_cast<size_t>(i - 1)];
    // The arguments are read after the move, so they must not refer to strings inside the list's
    // slots. The new expression takes over the enabled flag of the one that stood here.
    SetExpressionText(text, position);
    m_expressions[static_cast<size_t>(position)].SetName(name);
    m_expressions[static_cast<size_t>(position)].SetUnit(unit);
    return TRUE;
}

BOOL CPAExpressionList::ReplaceExpression(const CString& name, const CString& text, const CString& unit, int index)
{
    if (!isInUse(index)) {
        AfxMessageBox(kTextInvalidIndex, MB_OK);
        return FALSE;
    }
    SetExpressionText(text, index);
    m_expressions[static_cast<size_t>(index)].SetName(name);
    m_expressions[static_cast<size_t>(index)].SetUnit(unit);
    return TRUE;
}

BOOL CPAExpressionList::DeleteExpression(int position)
{
    if (!isInUse(position)) {
        AfxMessageBox(kTextInvalidDelete, MB_OK);
        return FALSE;
    }
    // Closes the gap from the front. The former last slot keeps its contents beyond the count,
    // including the enabled flag that the next added expression will take on.
    for (int i = position; i + 1 < m_nExpressionCount; ++i)
        m_expressions[static_cast<size_t>(i)] = m_expressions[static_cast<size_t>(i + 1)];
    --m_nExpressionCount;
    return TRUE;
}

DWORD CPAExpressionList::SetExpressionEnabled(int index, DWORD enabled)
{
    // The limit is the 32 slots and not the count, so the flag of an unused slot can be set before
    // an expression is added to it.
    if (index < 0 || index >= kMaxExpressions)
        return 0;
    return m_expressions[static_cast<size_t>(index)].SetEnabled(enabled);
}

DWORD CPAExpressionList::IsExpressionEnabled(int index) const
{
    return index >= 0 && index < kMaxExpressions ? m_expressions[static_cast<size_t>(index)].IsEnabled() : 0;
}

// Neither the expression's enabled flag nor the checks are consulted, so skipping disabled
// expressions is up to the caller. An index not in use leaves error untouched.
double CPAExpressionList::Evaluate(int index, CString* error) const
{
    if (!isInUse(index))
        return 0.0;
    return m_expressions[static_cast<size_t>(index)].Evaluate(m_values.data(), error);
}
