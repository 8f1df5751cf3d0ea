// CPerfTableBuilder: fills the performance analyzer's three lookup tables
// (event, packet and transaction images) from a project's four counter
// expressions, four timer expressions and its transaction matrix.
//
// Counter expression k owns bit k of the event and packet entries, timer
// expression k bit 8 + k. Row r of the matrix (0 to 3 the counters, 8 to 11
// the timers) sets bit r (set) or bit r + 16 (reset) of transaction entries.
// The images are to be allocated and cleared by the caller; the builders
// only set bits and then each image's used size. The tables are unions
// over an expression's operands: its operators change nothing.
#pragma once

#include "platform/Types.h"

class CPerfEventRam;
class CPerfPacketRam;
class CPerfTransactionRam;
class CSeqEventExpr;

class CPerfTableBuilder
{
public:
    static constexpr int kMatrixColumns = 9;
    using MatrixRow = BYTE[kMatrixColumns];

    CPerfTableBuilder();
    virtual ~CPerfTableBuilder();

    // Four consecutive expressions each, twelve rows of nine bytes; set by
    // the caller before building (not owned).
    const CSeqEventExpr* m_pCounters = nullptr;
    const CSeqEventExpr* m_pTimers = nullptr;
    const MatrixRow* m_pMatrix = nullptr;
    CPerfEventRam* m_pEventImage = nullptr;
    CPerfPacketRam* m_pPacketImage = nullptr;
    CPerfTransactionRam* m_pTransactionImage = nullptr;

    // Counter expressions 0 to 3 into bits 0 to 3, then timer expressions
    // into bits 8 to 11.
    void BuildEventTable();
    void BuildPacketTable();
    // Matrix rows 0 to 3, then 8 to 11; rows 4 to 7 are never read.
    void BuildTransactionTable();

    // Entries 0 to 31, addressed by the protocol-error bit (bit 4) and the
    // event code (bits 3 to 0): a pattern sets bit b in every packet entry
    // (code 1), bus event n in entry n, the protocol error in the packet
    // entries with the error bit. Used size 64 after the expression; an
    // invalid code ends the expression and leaves the used size.
    void AddEventTerms(int bit, const CSeqEventExpr& expr);
    // Entries 0 to 255, indexed by the set of matching patterns: pattern m
    // sets bit b in every entry with bit m, the protocol error in every
    // entry. Used size 512 after the expression.
    void AddPacketTerms(int bit, const CSeqEventExpr& expr);
    // Column c < 8 of row r marks every entry whose lowest set bit is c,
    // column 8 entry 0: value 1 with bit r, 3 with bit r + 16. Used size
    // 1024 after the row.
    void AddTransactionRow(int row);

private:
    // Calls mark for every operand of the expression; FALSE at an invalid
    // code (the operands before it are marked).
    template <typename Mark>
    static BOOL forEachOperand(const CSeqEventExpr& expr, Mark mark);
};
