/*
 * Turns event expressions and matrix rows into masks that are or-ed into the images, lowest byte
 * first. The event and packet builders share one walk over the operand codes and differ only in
 * which entries an operand marks. Since marking never clears a bit, terms may be added in any
 * order, but a rebuild needs a cleared image. An image that is missing or not allocated is passed
 * over silently.
 */
#include "app/projects/PerfTableBuilder.h"

#include "app/hardware/MemoryImages.h"
#include "app/sequencer/SeqEventExpr.h"

namespace {

constexpr int kEventEntries = 32;
constexpr int kPacketEntries = 256;
constexpr int kTransactionEntries = 256;

// Codes that add nothing to a table but do not end the expression.
bool isNeutral(int code)
{
    return (code >= 32 && code <= 39) || (code >= 80 && code <= 100) || code == 130 || code == 131 || code == 164 ||
           code == 165 || code == 166 || code == 167 || code == 169;
}

void orWord(CHwRam& image, int entry, WORD mask)
{
    BYTE* p = image.GetBuffer() + entry * 2;
    const WORD v = static_cast<WORD>(p[0] | (p[1] << 8) | mask);
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void orDword(CHwRam& image, int entry, DWORD mask)
{
    BYTE* p = image.GetBuffer() + entry * 4;
    // Byte i takes bits 8i to 8i + 7 of the mask: row 9 with value 1 gives 0x200, which changes
    // only the entry's second byte.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(p[i] | (mask >> (8 * i)));
}

} // namespace

CPerfTableBuilder::CPerfTableBuilder() = default;

CPerfTableBuilder::~CPerfTableBuilder() = default;

template <typename Mark>
BOOL CPerfTableBuilder::forEachOperand(const CSeqEventExpr& expr, Mark mark)
{
    for (int i = 0; i < CSeqEventExpr::kCodeBytes; ++i) {
        const int code = expr.GetCode(i);
        if (code == CSeqEventExpr::codeEnd)
            return TRUE;
        if (code <= 7 || (code >= 64 && code <= 79) || code == 128)
            mark(code);
        else if (!isNeutral(code))
            return FALSE;
    }
    // An expression that fills all its code bytes without an end code counts as complete.
    return TRUE;
}

void CPerfTableBuilder::AddEventTerms(int bit, const CSeqEventExpr& expr)
{
    CHwRam* image = m_pEventImage;
    if (!image || !image->IsAllocated())
        return;
    const WORD mask = static_cast<WORD>(1u << bit);
    const BOOL complete = forEachOperand(expr, [&](int code) {
        for (int e = 0; e < kEventEntries; ++e) {
            // The pattern number makes no difference here: codes 0 to 7 all mark entries 1, 5, 9
            // and so on to 29. Code 128 marks 17, 21, 25 and 29, and code 66 marks entry 2 alone.
            const bool hit = code <= 7 ? (e & 3) == 1 : code == 128 ? (e & 0x13) == 0x11 : e == code - 64;
            if (hit)
                orWord(*image, e, mask);
        }
    });
    if (complete)
        image->SetUsedBytes(kEventEntries * 2);
}

void CPerfTableBuilder::AddPacketTerms(int bit, const CSeqEventExpr& expr)
{
    CHwRam* image = m_pPacketImage;
    if (!image || !image->IsAllocated())
        return;
    const WORD mask = static_cast<WORD>(1u << bit);
    const BOOL complete = forEachOperand(expr, [&](int code) {
        if (code >= 64 && code <= 79)
            return;  // bus events have no packet entry
        for (int v = 0; v < kPacketEntries; ++v) {
            // Testing 128 first keeps it out of the shift, which then sees only 0 to 7. Code 3
            // marks entries 8 to 15, 24 to 31 and so on.
            if (code == 128 || (v & (1 << code)) != 0)
                orWord(*image, v, mask);
        }
    });
    if (complete)
        image->SetUsedBytes(kPacketEntries * 2);
}

void CPerfTableBuilder::AddTransactionRow(int row)
{
    CHwRam* image = m_pTransactionImage;
    if (!image || !image->IsAllocated() || !m_pMatrix)
        return;
    for (int c = 0; c < kMatrixColumns; ++c) {
        const BYTE value = m_pMatrix[row][c];
        // Values other than 1 and 3 add nothing. The largest row used, 11, reaches bit 27, so the
        // reset bits fit the 32-bit entry.
        const DWORD mask = value == 1 ? (1u << row) : value == 3 ? (1u << (row + 16)) : 0;
        if (!mask)
            continue;
        // Entry 0 has no lowest set bit, so the comparison below could not reach it.
        if (c == 8) {
            orDword(*image, 0, mask);
            continue;
        }
        // For column 2 the mask is 7 and the entries are those with v & 7 equal to 4: 4, 12, 20
        // and so on. Each nonzero entry thus belongs to exactly one column.
        const int low = (1 << (c + 1)) - 1;
        for (int v = 0; v < kTransactionEntries; ++v) {
            if ((v & low) == (1 << c))
                orDword(*image, v, mask);
        }
    }
    image->SetUsedBytes(kTransactionEntries * 4);
}

void CPerfTableBuilder::BuildEventTable()
{
    for (int k = 0; k < 4; ++k)
        if (m_pCounters)
            AddEventTerms(k, m_pCounters[k]);
    for (int k = 0; k < 4; ++k)
        if (m_pTimers)
            AddEventTerms(8 + k, m_pTimers[k]);
}

void CPerfTableBuilder::BuildPacketTable()
{
    for (int k = 0; k < 4; ++k)
        if (m_pCounters)
            AddPacketTerms(k, m_pCounters[k]);
    for (int k = 0; k < 4; ++k)
        if (m_pTimers)
            AddPacketTerms(8 + k, m_pTimers[k]);
}

void CPerfTableBuilder::BuildTransactionTable()
{
    for (int row : {0, 1, 2, 3, 8, 9, 10, 11})
        AddTransactionRow(row);
}
