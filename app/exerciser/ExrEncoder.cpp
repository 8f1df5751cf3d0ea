/*
 * Builds a memory image whose lines each carry two independent 16-bit lanes, the lower in bytes 0
 * and 1 and the upper in bytes 2 and 3. Each lane has its own current line and its own position
 * inside a partly filled word. Whole-word emitters first close such an open word, then fill the
 * current line and advance, while bit and symbol emitters fill a word piece by piece. Attach has
 * to come first, since it sets the image, its dimensions and the line limit; Finish comes last,
 * writing the end headers and the used size.
 */
#include "app/exerciser/ExrEncoder.h"

#include "app/hardware/MemoryImages.h"
#include "platform/MessageBox.h"

#include <cmath>
#include <cstring>

namespace {

// trunc(seconds x ticksPerSecond) modulo 2^bits, for any double (a value
// that is not a number counts 0 ticks).
ULONGLONG TickCount(double seconds, double ticksPerSecond, int bits)
{
    const double modulus = std::ldexp(1.0, bits);
    double ticks = std::trunc(seconds * ticksPerSecond);
    if (!std::isfinite(ticks))
        return 0;
    // Counts that do not fit wrap around, and negative ones wrap from the top: with 4 bits, 17
    // ticks give 1 and -1 tick gives 15.
    ticks = std::fmod(ticks, modulus);
    if (ticks < 0)
        ticks += modulus;
    return static_cast<ULONGLONG>(ticks);
}

} // namespace

// --- binding ----------------------------------------------------------------------

void CExrEncoder::Attach(CExerciserProgramRam* image)
{
    m_pImage = image;
    m_nWidth = image ? static_cast<BYTE>(image->GetRecordSize()) : 0;
    m_nDepth = image ? image->GetDepth() : 0;
    // Normal output stops short of the real depth, so that Finish still has lines for the end
    // headers.
    m_nLineLimit = m_nDepth - kReserveLines;
    Reset();
}

void CExrEncoder::Reset()
{
    if (m_pImage && m_pImage->GetBuffer() && m_nWidth >= 4 && m_nDepth > 0)
        std::memset(m_pImage->GetBuffer(), 0, static_cast<size_t>(m_nDepth) * m_nWidth);
    m_nLineHs = 0;
    m_nBitPosHs = 0;
    m_nLineFs = 0;
    m_nSymbolPosFs = 0;
}

BOOL CExrEncoder::Finish()
{
    // The reserve is opened for the end headers. Raising the limit also matters for reading: read
    // gives 0 at or beyond it, and setBits would then lose the header fields it had just stored.
    m_nLineLimit = m_nDepth;
    // Both results are collected before they are combined, so the upper lane gets its end header
    // even when the lower one reports failure.
    const BOOL lower = EmitHeaderFs(1, 0, 0, 0, KindEnd, 1);
    const BOOL upper = EmitHeaderHs(1, 0, 0, 0, KindEnd, 1);
    if (m_pImage) {
        // The lanes share lines, so the longer one decides the used size. The clamp covers a
        // header on the last line, after which the line counter equals the depth.
        int lines = m_nLineFs > m_nLineHs ? m_nLineFs : m_nLineHs;
        if (lines > m_nDepth)
            lines = m_nDepth;
        m_pImage->SetUsedBytes(lines * m_nWidth);
    }
    m_nLineLimit = m_nDepth - kReserveLines;
    return lower && upper;
}

// --- words --------------------------------------------------------------------------

WORD CExrEncoder::read(Lane lane, int line) const
{
    // Reading stops at the line limit, writing only at the image's depth, so a reserve line can be
    // written but reads as 0 until Finish raises the limit.
    if (!m_pImage || !m_pImage->GetBuffer() || m_nWidth < 4 || line < 0 || line >= m_nLineLimit
        || line >= m_nDepth)
        return 0;
    const BYTE* p = m_pImage->GetBuffer() + static_cast<size_t>(line) * m_nWidth + (lane == Upper ? 2 : 0);
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

void CExrEncoder::write(Lane lane, int line, WORD value)
{
    // Lines outside the image are never written, whatever the caller asks.
    if (!m_pImage || !m_pImage->GetBuffer() || m_nWidth < 4 || line < 0 || line >= m_nDepth)
        return;
    BYTE* p = m_pImage->GetBuffer() + static_cast<size_t>(line) * m_nWidth + (lane == Upper ? 2 : 0);
    p[0] = static_cast<BYTE>(value & 0xFF);
    p[1] = static_cast<BYTE>(value >> 8);
}

// Replaces bits first to last and keeps the others by reading the word, masking and writing it
// back. Bits 2 to 7 give a 6-bit field with mask 0xFC; a value too wide is cut, so 65 is stored as
// 1. A range outside 0 to 15 returns FALSE and leaves the word alone.
BOOL CExrEncoder::setBits(Lane lane, int line, int first, int last, int value)
{
    if (first < 0 || last > 15 || first > 15 || first > last)
        return FALSE;
    const int n = last - first + 1;
    const DWORD fieldMask = (PowerOfTwo(n) - 1) * PowerOfTwo(first);
    const DWORD field = (static_cast<DWORD>(value) & (PowerOfTwo(n) - 1)) * PowerOfTwo(first);
    const DWORD word = (read(lane, line) & ~fieldMask) | field;
    write(lane, line, static_cast<WORD>(word));
    return TRUE;
}

BOOL CExrEncoder::advance(Lane lane)
{
    int& line = lineOf(lane);
    ++line;
    if (line >= m_nLineLimit) {
        AfxMessageBox(kTextMemoryFilled, MB_OK);
        return FALSE;
    }
    return TRUE;
}

// Moves on from a partly filled word so that a whole word never lands on top of it. With nothing
// open, no line is used up.
BOOL CExrEncoder::closeOpenWord(Lane lane)
{
    int& position = positionOf(lane);
    if (position == 0)
        return TRUE;
    position = 0;
    return advance(lane);
}

BOOL CExrEncoder::emitWord(Lane lane, WORD value)
{
    if (!closeOpenWord(lane))
        return FALSE;
    write(lane, lineOf(lane), value);
    return advance(lane);
}

int CExrEncoder::headerCode(int kind) const
{
    static const int codes[10] = {0, 1, 2, 3, 8, 9, 15, 13, 11, 10};
    return kind >= 0 && kind < 10 ? codes[kind] : -1;
}

// Fills one word through setBits, so bits 14 and 15 keep what they held. A kind without a code
// leaves bits 9 to 12 as they stand.
BOOL CExrEncoder::emitHeader(Lane lane, int bit0, int bit1, int parameter, int dir, int kind, int header)
{
    if (!closeOpenWord(lane))
        return FALSE;
    const int line = lineOf(lane);
    setBits(lane, line, 0, 0, bit0);
    setBits(lane, line, 1, 1, bit1);
    setBits(lane, line, 2, 7, parameter);
    setBits(lane, line, 8, 8, dir);
    const int code = headerCode(kind);
    if (code >= 0)
        setBits(lane, line, 9, 12, code);
    setBits(lane, line, 13, 13, header);
    return advance(lane);
}

// Splits a 33-bit count of 12,000,000 ticks per second into three 11-bit parts, lowest first, each
// in bits 2 to 12 with 1 in the low two bits. 1 ms is 12000 ticks, or 5 x 2048 + 1760, giving
// 0x1B81, 0x0015 and 0x0001. The count wraps after about 715 seconds.
void CExrEncoder::TimeWords(double seconds, WORD words[3])
{
    const ULONGLONG t = TickCount(seconds, 12000000.0, 33);
    for (int k = 0; k < 3; ++k)
        words[k] = static_cast<WORD>((((t >> (11 * k)) & 0x7FF) << 2) | 1);
}

BOOL CExrEncoder::emitTime(Lane lane, double seconds)
{
    WORD words[3];
    TimeWords(seconds, words);
    for (WORD w : words)
        if (!emitWord(lane, w))
            return FALSE;
    return TRUE;
}

// Stores all ones minus the tick count, at 3,000,000 ticks per second, in 11-bit parts with the
// lowest first. With two words, 1 ms is 3000 ticks and 4194303 - 3000 = 4191303, which splits into
// 1095 and 2046; the words are 0x111D and 0x1FF8 plus lineState.
BOOL CExrEncoder::emitCountdown(Lane lane, double seconds, BYTE lineState, int words)
{
    const int bits = 11 * words;
    const ULONGLONG n = TickCount(seconds, 3000000.0, bits);
    const ULONGLONG c = ((1ull << bits) - 1) - n;
    for (int k = 0; k < words; ++k) {
        const WORD chunk = static_cast<WORD>(((c >> (11 * k)) & 0x7FF) << 2);
        // Only the last word carries the line state. It is added, not masked, so it has to be 0 to
        // 3 or it would change the count above it.
        const WORD tail = k + 1 < words ? 1 : lineState;
        if (!emitWord(lane, static_cast<WORD>(chunk + tail)))
            return FALSE;
    }
    return TRUE;
}

BOOL CExrEncoder::emitResumeTail(Lane lane)
{
    return emitWord(lane, 0x1FF2) && emitWord(lane, 0x1FFE) && emitWord(lane, 0x1FFC);
}

// --- upper lane -----------------------------------------------------------------------

BOOL CExrEncoder::EmitResumeTailHs() { return emitResumeTail(Upper); }
BOOL CExrEncoder::EmitCountdownHs(double seconds, BYTE lineState) { return emitCountdown(Upper, seconds, lineState, 3); }
BOOL CExrEncoder::SetBitsHs(int line, int first, int last, int value) { return setBits(Upper, line, first, last, value); }
WORD CExrEncoder::ReadHs(int line) const { return read(Upper, line); }
BOOL CExrEncoder::EmitWordHs(WORD value) { return emitWord(Upper, value); }
BOOL CExrEncoder::EmitTimeHs(double seconds) { return emitTime(Upper, seconds); }
void CExrEncoder::WriteHs(int line, WORD value) { write(Upper, line, value); }

BOOL CExrEncoder::EmitHeaderHs(int bit0, int bit1, int parameter, int dir, int kind, int header)
{
    return emitHeader(Upper, bit0, bit1, parameter, dir, kind, header);
}

// Collects eight bits per word, the first in bit 0. eopFlag counts only with the eighth bit, where
// it goes to bit 8: 1, 0, 1 and five zeros with the flag set make 0x105 in the low ten bits.
BOOL CExrEncoder::EmitBitHs(int bit, int eopFlag)
{
    const int line = m_nLineHs;
    WORD word = read(Upper, line);
    const WORD mask = static_cast<WORD>(1u << m_nBitPosHs);
    word = static_cast<WORD>(bit ? (word | mask) : (word & ~mask));
    if (m_nBitPosHs < 7) {
        write(Upper, line, word);
        ++m_nBitPosHs;
        return TRUE;
    }
    word = static_cast<WORD>(eopFlag ? (word | 0x100) : (word & ~0x100));
    word = static_cast<WORD>(word & ~0x200);
    write(Upper, line, word);
    m_nBitPosHs = 0;
    return advance(Upper);
}

// Clears two bits per call, four calls to a word. It shares m_nBitPosHs with EmitBitHs, which
// counts single bits there, so a word begun with one has to be completed or closed before the
// other is used.
BOOL CExrEncoder::ClearSymbolHs()
{
    const int p = m_nBitPosHs;
    setBits(Upper, m_nLineHs, 2 * p, 2 * p + 1, 0);
    if (p < 3) {
        ++m_nBitPosHs;
        return TRUE;
    }
    m_nBitPosHs = 0;
    return advance(Upper);
}

BOOL CExrEncoder::EmitTokenWordsHs(int a, int b, int c, int d, int e, int f, int g, int h)
{
    return emitTokenWords(Upper, a, b, c, d, e, f, g, h);
}

BOOL CExrEncoder::EmitPidWordHs(int a, int b, int c)
{
    if (!closeOpenWord(Upper))
        return FALSE;
    setBits(Upper, m_nLineHs, 0, 3, a);
    setBits(Upper, m_nLineHs, 4, 7, b);
    setBits(Upper, m_nLineHs, 8, 13, c);
    return advance(Upper);
}

// Moves only the line; the bit position stays. A line outside 0 to the limit is refused and the
// current one kept.
BOOL CExrEncoder::SetLineHs(int line)
{
    if (line >= m_nLineLimit || line < 0)
        return FALSE;
    m_nLineHs = line;
    return TRUE;
}

void CExrEncoder::setMarkHs(int line, int bit, int flag) { setBits(Upper, line, bit, bit, flag ? 1 : 0); }

// --- lower lane -----------------------------------------------------------------------

BOOL CExrEncoder::EmitResumeTailFs() { return emitResumeTail(Lower); }
BOOL CExrEncoder::EmitCountdownFs(double seconds, BYTE lineState) { return emitCountdown(Lower, seconds, lineState, 3); }
BOOL CExrEncoder::SetBitsFs(int line, int first, int last, int value) { return setBits(Lower, line, first, last, value); }
WORD CExrEncoder::ReadFs(int line) const { return read(Lower, line); }
BOOL CExrEncoder::EmitWordFs(WORD value) { return emitWord(Lower, value); }
BOOL CExrEncoder::EmitTimeFs(double seconds) { return emitTime(Lower, seconds); }
void CExrEncoder::WriteFs(int line, WORD value) { write(Lower, line, value); }

BOOL CExrEncoder::EmitHeaderFs(int bit0, int bit1, int parameter, int dir, int kind, int header)
{
    return emitHeader(Lower, bit0, bit1, parameter, dir, kind, header);
}

// Every character other than '1' is sent as level 0.
BOOL CExrEncoder::EmitBitStringFs(const CString& bits)
{
    for (char c : bits.str())
        if (!EmitSymbolFs(c == '1' ? 1 : 0))
            return FALSE;
    return TRUE;
}

BOOL CExrEncoder::EmitPidWordFs(int a, int b, int c)
{
    if (!closeOpenWord(Lower))
        return FALSE;
    setBits(Lower, m_nLineFs, 0, 3, a);
    setBits(Lower, m_nLineFs, 4, 7, b);
    setBits(Lower, m_nLineFs, 8, 13, c);
    return advance(Lower);
}

BOOL CExrEncoder::EmitTokenWordsFs(int a, int b, int c, int d, int e, int f, int g, int h)
{
    return emitTokenWords(Lower, a, b, c, d, e, f, g, h);
}

// Writes three words. The last two arguments are out of sequence: g fills the top field of the
// first word beside a and b, and h that of the third beside e and f, while c and d take seven bits
// each in the second.
BOOL CExrEncoder::emitTokenWords(Lane lane, int a, int b, int c, int d, int e, int f, int g, int h)
{
    if (!closeOpenWord(lane))
        return FALSE;
    setBits(lane, lineOf(lane), 0, 3, a);
    setBits(lane, lineOf(lane), 4, 7, b);
    setBits(lane, lineOf(lane), 8, 13, g);
    if (!advance(lane))
        return FALSE;
    setBits(lane, lineOf(lane), 0, 6, c);
    setBits(lane, lineOf(lane), 7, 13, d);
    if (!advance(lane))
        return FALSE;
    setBits(lane, lineOf(lane), 0, 3, e);
    setBits(lane, lineOf(lane), 4, 7, f);
    setBits(lane, lineOf(lane), 8, 13, h);
    return advance(lane);
}

// Puts a two-bit code at the current symbol position without masking it, so code must be 0 to 3 or
// it would spill into the next symbol.
void CExrEncoder::setSymbolFs(int code)
{
    const int s = m_nSymbolPosFs;
    WORD word = read(Lower, m_nLineFs);
    word = static_cast<WORD>((word & ~(3u << (2 * s))) | (static_cast<unsigned>(code) << (2 * s)));
    write(Lower, m_nLineFs, word);
}

// Five symbols fill bits 0 to 9 of a word, with code 1 for a high level, 2 for a low one and 0
// from EmitSe0SymbolFs. Levels 1, 0, 1 followed by two of the latter give 1 + 8 + 16 = 0x19 there.
BOOL CExrEncoder::EmitSymbolFs(int level)
{
    setSymbolFs(level ? 1 : 2);
    if (m_nSymbolPosFs < 4) {
        ++m_nSymbolPosFs;
        return TRUE;
    }
    m_nSymbolPosFs = 0;
    return advance(Lower);
}

BOOL CExrEncoder::EmitSe0SymbolFs()
{
    setSymbolFs(0);
    if (m_nSymbolPosFs < 4) {
        ++m_nSymbolPosFs;
        return TRUE;
    }
    m_nSymbolPosFs = 0;
    return advance(Lower);
}

BOOL CExrEncoder::EmitSymbolsFs(int level, int count)
{
    for (int i = 0; i < count; ++i)
        if (!EmitSymbolFs(level))
            return FALSE;
    return TRUE;
}

// Only the sum of a and b matters; a sum of zero or less emits nothing and succeeds.
BOOL CExrEncoder::EmitSe0Fs(int a, int b)
{
    for (int i = 0; i < a + b; ++i)
        if (!EmitSe0SymbolFs())
            return FALSE;
    return TRUE;
}

BOOL CExrEncoder::SetLineFs(int line)
{
    if (line >= m_nLineLimit || line < 0)
        return FALSE;
    m_nLineFs = line;
    return TRUE;
}

void CExrEncoder::setMarkFs(int line, int bit, int flag) { setBits(Lower, line, bit, bit, flag ? 1 : 0); }

// --- CExrEncoder2 ------------------------------------------------------------------------

BOOL CExrEncoder2::EmitCountdownHs(double seconds, BYTE lineState) { return emitCountdown(Upper, seconds, lineState, 2); }
BOOL CExrEncoder2::EmitCountdownFs(double seconds, BYTE lineState) { return emitCountdown(Lower, seconds, lineState, 2); }

// These two kinds have no code here; -1 is the value for which emitHeader skips the code field.
int CExrEncoder2::headerCode(int kind) const
{
    return kind == KindEvent14 || kind == KindDisconnect ? -1 : CExrEncoder::headerCode(kind);
}
