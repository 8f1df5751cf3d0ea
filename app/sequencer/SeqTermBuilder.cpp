/*
 * Parses the coded infix expression of an event condition in two ways, into address terms or into
 * one counter event word. BuildTerms keeps waiting operators and term lists on two stacks and
 * applies an operator once the next one binds no tighter, so a well-formed expression leaves a
 * single list. BuildCounterEvent first reorders the codes to postfix, then folds them into flag
 * bits and refuses some combinations with an error code. Both write the caller's result only after
 * the whole expression has been accepted.
 */
#include "app/sequencer/SeqTermBuilder.h"

#include "app/sequencer/SeqEventExpr.h"

#include <vector>

namespace {

using E = CSeqEventExpr;

// Priorities of the operators: on the stack and arriving. An operator on
// the stack is applied while its priority is greater than the arriving
// one's, so "!" binds tightest, then "*", then "+", and "(" waits for its
// ")".
struct SPriority
{
    BYTE code;
    int inStack;
    int incoming;
};
// For A+B*C the arriving "*" (4) finds "+" (3) on the stack and is pushed above it; the closing
// ")" (0) then applies "*" before "+". "!" arrives with 7 against 6 in the stack, so in !!A the
// second waits above the first.
constexpr SPriority kPriorities[] = {
    {E::codeOpen, 1, 8}, {E::codeClose, 0, 0}, {E::codeNot, 6, 7}, {E::codeOr, 3, 2}, {E::codeAnd, 5, 4},
};

const SPriority& priorityOf(BYTE code)
{
    for (const SPriority& row : kPriorities)
        if (row.code == code)
            return row;
    // A code without a row gets the zeros of ")", so it can never outrank a waiting operator.
    return kPriorities[1];
}

bool isUnitEvent(BYTE code)
{
    // Relies on the unit event codes forming one unbroken range.
    return code >= E::codeTimer1Elapsed && code <= E::codeTimeout;
}

// Applies an operator to the lists on the stack. FALSE when it lacks its
// operands.
bool applyOperator(BYTE op, CSeqTermListStack& lists, int boardType)
{
    const int needed = op == E::codeNot ? 1 : 2;
    if (lists.GetCount() < needed)
        return false;
    // The right operand was pushed last and comes off first; the left one stays on the stack and
    // is changed in place to become the result.
    CSeqTermList right = lists.Pop();
    switch (op) {
    case E::codeNot:
        lists.Push(right.Complement(boardType));
        return true;
    case E::codeOr:
        lists.Top().Append(right);
        lists.Top().Simplify();
        return true;
    case E::codeAnd:
        lists.Top().IntersectWith(right);
        lists.Top().Simplify();
        return true;
    // A "(" that ends up here is no operator, and the FALSE rejects the expression.
    default:
        return false;
    }
}

} // namespace

BOOL CSeqTermBuilder::BuildTerms(const CSeqEventExpr& expr, CSeqTermList& list) const
{
    const int end = expr.FindEnd();
    if (end < 0 || isUnitEvent(expr.GetCode(0)))
        return FALSE;
    // The whole expression is read as a group: "(" first, and the end
    // marker read as its ")".
    CSeqOpStack ops;
    ops.Push(E::codeOpen);
    CSeqTermListStack lists;
    // The loop runs one step past the last code to supply the closing ")". With an empty
    // expression that step only removes the opening "(", no list is left, and the count check
    // below returns FALSE.
    for (int i = 0; i <= end; ++i) {
        const BYTE code = i < end ? expr.GetCode(i) : static_cast<BYTE>(E::codeClose);
        const int kind = E::ClassifyCode(code);
        if (kind == 0) {
            lists.Push(CSeqTermList(code));
            continue;
        }
        if (kind != 1)
            return FALSE;
        const int incoming = priorityOf(code).incoming;
        bool closed = false;
        for (;;) {
            const BYTE top = ops.Top();
            if (top == CSeqOpStack::kEmpty)
                return FALSE;  // a ")" too many
            // An equal operator already waiting is applied first ("+" 3 against 2, "*" 5 against
            // 4), which groups from the left. A waiting "(" (1) stops every arriving operator but
            // not ")" (0).
            if (priorityOf(top).inStack <= incoming)
                break;
            if (code == E::codeClose && top == E::codeOpen) {
                ops.Pop();
                closed = true;
                break;
            }
            if (!applyOperator(ops.Pop(), lists, m_boardType))
                return FALSE;
        }
        if (!closed)
            ops.Push(code);
    }
    // A "(" left open, or operands no operator joined.
    if (!ops.IsEmpty() || lists.GetCount() != 1)
        return FALSE;
    list = lists.Pop();
    return TRUE;
}

BOOL CSeqTermBuilder::BuildCounterEvent(const CSeqEventExpr& expr, DWORD& word, int& error)
{
    // errMalformed is 0, the same value success stores at the end, so only the return value tells
    // the two apart.
    error = errMalformed;
    const int end = expr.FindEnd();
    if (end < 0)
        return FALSE;

    // Postfix order: "*" before "+", groups first; "!" means nothing to a
    // counter.
    std::vector<BYTE> postfix;
    std::vector<BYTE> ops;
    for (int i = 0; i < end; ++i) {
        const BYTE code = expr.GetCode(i);
        if (E::ClassifyCode(code) == 0) {
            postfix.push_back(code);
        } else if (code == E::codeOpen || code == E::codeAnd) {
            ops.push_back(code);
        } else if (code == E::codeClose) {
            while (!ops.empty() && ops.back() != E::codeOpen) {
                postfix.push_back(ops.back());
                ops.pop_back();
            }
            if (ops.empty())
                return FALSE;
            ops.pop_back();
        } else if (code == E::codeOr) {
            // Only "*" is moved out here. Waiting "+" stay, so A+B+C becomes A B C + +.
            while (!ops.empty() && ops.back() == E::codeAnd) {
                postfix.push_back(ops.back());
                ops.pop_back();
            }
            ops.push_back(code);
        } else if (code != E::codeNot) {
            return FALSE;
        }
    }
    while (!ops.empty()) {
        if (ops.back() == E::codeOpen)
            return FALSE;
        postfix.push_back(ops.back());
        ops.pop_back();
    }

    std::vector<DWORD> stack;
    bool consistent = true;
    int busEvents = 0;
    for (BYTE code : postfix) {
        if (code != E::codeOr && code != E::codeAnd) {
            // A code that none of the branches below knows counts as an operand with no bits.
            DWORD bits = 0;
            if (code <= E::codeLastPattern) {
                bits = 1u << code;
            } else if (E::IsBusEventCode(code)) {
                // Bus events are counted over the whole expression, even when joined by OR,
                // because the word has one number field and two numbers ORed together would read
                // as a third.
                if (++busEvents > 1) {
                    error = errTwoEvents;
                    return FALSE;
                }
                // The number the event address carries (HNP's is 14).
                bits = static_cast<DWORD>(CSeqEventPattern(code).GetTypeValue()) << 8;
            } else if (code == E::codeProtocolError) {
                bits = kCounterError;
            } else if (code == E::codeAnyPacket) {
                // Any packet fills the pattern bits as well, so ANDing it with a pattern is
                // refused below as two events.
                bits = kCounterError | kCounterPatterns;
            }
            stack.push_back(bits);
            continue;
        }
        if (stack.size() < 2)
            return FALSE;
        const DWORD right = stack.back();
        stack.pop_back();
        const DWORD left = stack.back();
        stack.pop_back();
        if (code == E::codeOr) {
            // The AND flag, not the error bit, is compared. Bit 0 ORed with the protocol error
            // passes as 0x1001, while a pattern ORed with a pattern-and-error pair is marked
            // inconsistent.
            if ((left ^ right) & kCounterAnd)
                consistent = false;
            stack.push_back(left | right);
            continue;
        }
        constexpr DWORD kParts = kCounterPatterns | kCounterEvent;
        if ((left & kParts) && (right & kParts)) {
            error = errTwoEventsAnded;
            return FALSE;
        }
        if (((right & kCounterEvent) && (left & kCounterError)) || ((right & kCounterError) && (left & kCounterEvent))) {
            error = errEventAndError;
            return FALSE;
        }
        // The AND flag now holds for the whole joined part, so a mismatch noted earlier is
        // dropped. Pattern bit 2 with the protocol error gives 0x0004 | 0x1000 | 0x2000 = 0x3004.
        consistent = true;
        stack.push_back(left | right | kCounterAnd);
    }
    if (stack.size() != 1)
        return FALSE;
    if (!consistent) {
        error = errUnpairedError;
        return FALSE;
    }
    word = stack.back();
    error = 0;
    return TRUE;
}
