// CSeqTermBuilder: turns an event expression of the sequencer into what the
// board's memories hold: the terms of the event addresses it covers (for the
// event memory), or the event word a timer/counter unit counts.
#pragma once

#include "app/sequencer/SeqTermList.h"
#include "platform/Types.h"

class CSeqEventExpr;

class CSeqTermBuilder
{
public:
    // Why a counter condition cannot be counted; the sequencer editor shows
    // the message of each code.
    enum : int
    {
        errMalformed = 0,           // not a well-formed expression
        errTwoEventsAnded = 1004,   // two packet or bus-event parts joined by AND
        errEventAndError = 1005,    // a bus event joined to the protocol error
        errUnpairedError = 1006,    // an OR of parts with and without the protocol error
        errTwoEvents = 1007,        // more than one bus event
    };

    // Counter event word: bits 0 to 7 the patterns counted, bits 8 to 11
    // the bus-event number, bit 12 the protocol error, bit 13 the AND of a
    // packet part and the protocol error.
    static constexpr DWORD kCounterPatterns = 0x00FF;
    static constexpr DWORD kCounterEvent = 0x0F00;
    static constexpr DWORD kCounterError = 0x1000;
    static constexpr DWORD kCounterAnd = 0x2000;
    static constexpr DWORD kCounterEventMask = 0x3FFF;

    // Terms for a board of the board type (the complement depends on it).
    explicit CSeqTermBuilder(int boardType) : m_boardType(boardType) {}

    // The terms of the addresses the expression covers. FALSE, and the list
    // left as it was, for an expression that names a timer, counter or
    // timeout event, holds a code that no event address stands for (129,
    // 132, unused values), is not well formed (groups that do not balance,
    // an operator without its operands, operands without an operator) or
    // has no end marker.
    BOOL BuildTerms(const CSeqEventExpr& expr, CSeqTermList& list) const;

    // The counter event word of a counter condition: TRUE and the word, or
    // FALSE and an error code (the word left as it was).
    static BOOL BuildCounterEvent(const CSeqEventExpr& expr, DWORD& word, int& error);

private:
    int m_boardType;
};
