/*
 * Holds a bit string of arbitrary length and does slicing, shifting, joining, bitwise logic, text
 * output and storage on it. Bit 0 is the low bit of byte 0, and the bytes sit in a store that
 * keeps them inline or on the heap. Two rules tie the methods together: the store has just enough
 * bytes for the bit count, and the bits of the last byte above that count are zero. Code that
 * changes the length or writes raw bytes restores the second rule through ClearUnusedBits, because
 * comparison and joining depend on it. Shifts and reversal are built from GetBits, Resize and
 * Concat.
 */
#include "common/AdvAnlzData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Widened to 64 bits because the addition would wrap for counts near the top: 0xFFFFFFFF bits need
// 0x20000000 bytes, while 32-bit arithmetic would give 0.
DWORD bytesFor(DWORD bits)
{
    return static_cast<DWORD>((static_cast<ULONGLONG>(bits) + 7) / 8);
}

const char kHexDigits[] = "0123456789ABCDEF";

// How many leading bytes a text shows: the number asked for, or all of
// them for 0 or more than the value has.
DWORD shownBytes(DWORD asked, DWORD total)
{
    return (asked == 0 || asked > total) ? total : asked;
}

// A text form over all bytes: the brief form asked for 0 bytes.
template <class Arg>
CString allBytesText(const CAdvAnlzData& value, CString (CAdvAnlzData::*brief)(DWORD&, Arg) const, Arg arg)
{
    // The brief form writes the total byte count back into this local, where it is dropped.
    DWORD bytes = 0;
    return (value.*brief)(bytes, arg);
}

} // namespace

// ---------------------------------------------------------------------------
// The byte store

void CAdvAnlzData::ByteStore::SetSize(INT_PTR size)
{
    // Sets the size and keeps the content that fits. Bytes gained are zero, which Concat relies on
    // when it ORs into them. Shrinking keeps the block, so growing again later clears the regained
    // bytes anew.
    const DWORD n = static_cast<DWORD>(size);
    if (n > m_nCapacity) {
        // Grow by half again at least, so that values built by appending
        // do not reallocate at every step.
        const DWORD capacity = std::max<DWORD>(n, m_nCapacity + m_nCapacity / 2);
        // The order matters. Allocating first leaves the old content intact if new throws, and the
        // copy must be done before m_pHeap is written, since the pointer overlays the inline
        // bytes. A capacity of 16 asked for 17 grows to 24.
        BYTE* block = new BYTE[capacity];
        std::memcpy(block, GetData(), m_nSize);
        Release();
        m_pHeap = block;
        m_nCapacity = capacity;
    }
    if (n > m_nSize)
        std::memset(GetData() + m_nSize, 0, n - m_nSize);
    m_nSize = n;
}

void CAdvAnlzData::ByteStore::Copy(const ByteStore& other)
{
    // Without this test a store copied onto itself would hand memcpy the same memory twice.
    if (this == &other)
        return;
    if (other.m_nSize > m_nCapacity) {
        // The old bytes are dropped first, so that SetSize does not carry them into the new block
        // just to have them overwritten.
        RemoveAll();
        SetSize(other.m_nSize);
    } else {
        // Set directly, without the zero fill of SetSize, because the copy below overwrites all
        // bytes up to the new size.
        m_nSize = other.m_nSize;
    }
    if (m_nSize > 0)
        std::memcpy(GetData(), other.GetData(), m_nSize);
}

void CAdvAnlzData::ByteStore::Swap(ByteStore& other) noexcept
{
    // The inline bytes and the heap pointer share their place, so trading
    // the raw representation trades either form.
    BYTE mine[kInlineBytes];
    std::memcpy(mine, m_Inline, kInlineBytes);
    std::memcpy(m_Inline, other.m_Inline, kInlineBytes);
    std::memcpy(other.m_Inline, mine, kInlineBytes);
    // Size and capacity must travel with the raw bytes they describe. Nothing here allocates, so
    // the move operations can be noexcept.
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nCapacity, other.m_nCapacity);
}

// ---------------------------------------------------------------------------
// Construction and content

CAdvAnlzData::CAdvAnlzData() = default;

CAdvAnlzData::CAdvAnlzData(const CAdvAnlzData& other) : CObject(), m_nBits(other.m_nBits)
{
    m_Bytes.Copy(other.m_Bytes);
}

// The new store starts empty, so the swap leaves other empty as well; its bit count has to follow
// to match.
CAdvAnlzData::CAdvAnlzData(CAdvAnlzData&& other) noexcept : CObject(), m_nBits(other.m_nBits)
{
    m_Bytes.Swap(other.m_Bytes);
    other.m_nBits = 0;
}

CAdvAnlzData::CAdvAnlzData(const CByteArray& bytes)
{
    SetData(bytes);
}

CAdvAnlzData::CAdvAnlzData(const CByteArray& bytes, DWORD bits)
{
    SetData(bytes, bits);
}

CAdvAnlzData::CAdvAnlzData(ULONGLONG value, unsigned char bits)
{
    SetData(value, bits);
}

CAdvAnlzData::~CAdvAnlzData() = default;

CAdvAnlzData& CAdvAnlzData::operator=(const CAdvAnlzData& other)
{
    if (this != &other) {
        m_Bytes.Copy(other.m_Bytes);
        m_nBits = other.m_nBits;
    }
    return *this;
}

CAdvAnlzData& CAdvAnlzData::operator=(CAdvAnlzData&& other) noexcept
{
    if (this != &other) {
        // The swap hands this object's former bytes to other, which then discards them, so the
        // source ends up empty rather than holding the old target.
        m_Bytes.Swap(other.m_Bytes);
        m_nBits = other.m_nBits;
        other.m_Bytes.RemoveAll();
        other.m_nBits = 0;
    }
    return *this;
}

// The bit count is a DWORD, so the array has to stay below 0x20000000 bytes.
void CAdvAnlzData::SetData(const CByteArray& bytes)
{
    SetData(bytes, static_cast<DWORD>(bytes.GetSize() * 8));
}

void CAdvAnlzData::SetData(const CByteArray& bytes, DWORD bits)
{
    // Emptying first makes SetLengthRaw zero the whole store, so a source shorter than bits is
    // padded with zeros. The bytes FF FF with 20 bits give FF FF 00; with 12 bits they give FF 0F.
    m_Bytes.RemoveAll();
    SetLengthRaw(bits);
    const size_t n = std::min<size_t>(static_cast<size_t>(bytes.GetSize()), static_cast<size_t>(m_Bytes.GetSize()));
    if (n > 0)
        std::memcpy(m_Bytes.GetData(), bytes.GetData(), n);
    ClearUnusedBits();
}

// The mask is skipped from 64 bits on, where the shift would be undefined. The value 0x1FF with 4
// bits keeps 0xF.
void CAdvAnlzData::SetData(ULONGLONG value, unsigned char bits)
{
    // The bits above the length are cleared in the number itself.
    if (bits < 64)
        value &= (ULONGLONG{1} << bits) - 1;
    m_Bytes.SetNumber(value, bytesFor(bits));
    m_nBits = bits;
}

void CAdvAnlzData::Clean()
{
    m_Bytes.RemoveAll();
    m_nBits = 0;
}

BOOL CAdvAnlzData::IsClean() const
{
    return m_Bytes.GetSize() == 0 && m_nBits == 0;
}

// Leaves stray bits in the last byte when the length shrinks. Callers must clear them or fill the
// bytes themselves; Resize does both steps.
void CAdvAnlzData::SetLengthRaw(DWORD bits)
{
    m_Bytes.SetSize(static_cast<INT_PTR>(bytesFor(bits)));
    m_nBits = bits;
}

void CAdvAnlzData::Resize(DWORD bits)
{
    SetLengthRaw(bits);
    ClearUnusedBits();
}

void CAdvAnlzData::ClearUnusedBits()
{
    // With 12 bits, 4 are used in the last byte and the mask is 0x0F. A remainder of 0 means the
    // last byte is full and must stay untouched.
    const DWORD used = m_nBits % 8;
    if (used != 0 && m_Bytes.GetSize() > 0) {
        BYTE* last = m_Bytes.GetData() + m_Bytes.GetSize() - 1;
        *last = static_cast<BYTE>(*last & ((1u << used) - 1));
    }
}

// Covers the half-open range from..to, cut to the length so that the unused bits stay zero. It
// goes byte by byte: 5 to 18 is done with the masks 0xE0, 0xFF and 0x03. Any nonzero value sets
// the bits.
void CAdvAnlzData::SetBits(int value, DWORD from, DWORD to)
{
    to = std::min(to, m_nBits);
    from = std::min(from, to);
    BYTE* p = m_Bytes.GetData();
    for (DWORD i = from; i < to;) {
        const DWORD byte = i / 8;
        const DWORD bit = i % 8;
        const DWORD span = std::min<DWORD>(8 - bit, to - i);
        const BYTE mask = static_cast<BYTE>(((1u << span) - 1) << bit);
        if (value)
            p[byte] = static_cast<BYTE>(p[byte] | mask);
        else
            p[byte] = static_cast<BYTE>(p[byte] & ~mask);
        i += span;
    }
}

// ---------------------------------------------------------------------------
// Access

int CAdvAnlzData::GetBit(DWORD i) const
{
    // Reading past the end gives 0 instead of failing; callers use this as zero padding.
    if (i >= m_nBits)
        return 0;
    return (m_Bytes.GetData()[i / 8] >> (i % 8)) & 1;
}

// The index counts bytes, unlike that of GetBit.
BYTE CAdvAnlzData::operator[](DWORD i) const
{
    return m_Bytes[static_cast<INT_PTR>(i)];
}

// Returns the length in bits, not bytes. A null buffer copies nothing, so the length can be asked
// for first; the buffer then needs room for the bits rounded up to whole bytes.
DWORD CAdvAnlzData::GetStream(unsigned char* buffer) const
{
    if (buffer && m_Bytes.GetSize() > 0)
        std::memcpy(buffer, m_Bytes.GetData(), static_cast<size_t>(m_Bytes.GetSize()));
    return m_nBits;
}

DWORD CAdvAnlzData::GetStream(CByteArray& bytes) const
{
    bytes.SetSize(m_Bytes.GetSize());
    if (m_Bytes.GetSize() > 0)
        std::memcpy(bytes.GetData(), m_Bytes.GetData(), static_cast<size_t>(m_Bytes.GetSize()));
    return m_nBits;
}

CAdvAnlzData CAdvAnlzData::GetBits(DWORD from, DWORD count) const
{
    CAdvAnlzData out;
    // Tested before the subtraction below, which would wrap otherwise. Since count is then cut to
    // what is left, callers pass 0xFFFFFFFF to mean everything up to the end.
    if (from >= m_nBits)
        return out;
    const DWORD available = m_nBits - from;
    if (count > available)
        count = available;
    out.SetLengthRaw(count);
    const BYTE* src = m_Bytes.GetData();
    const DWORD srcBytes = GetByteCount();
    BYTE* dst = out.m_Bytes.GetData();
    const DWORD first = from / 8;
    const DWORD shift = from % 8;
    if (shift == 0) {
        // Whole bytes: the source holds all of them.
        std::memcpy(dst, src + first, out.GetByteCount());
        out.ClearUnusedBits();
        return out;
    }
    // A target byte joins the high part of one source byte with the low part of the next. From bit
    // 4 of AB 0C, 0xAB >> 4 is 0x0A and 0x0C << 4 is 0xC0, together 0xCA. The last source byte has
    // no successor to borrow from.
    for (DWORD k = 0; k < out.GetByteCount(); ++k) {
        unsigned v = src[first + k] >> shift;
        if (shift != 0 && first + k + 1 < srcBytes)
            v |= static_cast<unsigned>(src[first + k + 1]) << (8 - shift);
        dst[k] = static_cast<BYTE>(v);
    }
    out.ClearUnusedBits();
    return out;
}

// Keeps just the given range and returns the new length. A start at or past the end leaves the
// value empty.
DWORD CAdvAnlzData::Truncate(DWORD from, DWORD count)
{
    CAdvAnlzData part = GetBits(from, count);
    m_Bytes.Copy(part.m_Bytes);
    m_nBits = part.m_nBits;
    return m_nBits;
}

// Rounds the length up to whole bytes, 12 bits to 16. The added bits are zero, as they were unused
// before.
void CAdvAnlzData::GetByteAllignedData(CAdvAnlzData& out) const
{
    out = *this;
    out.Resize(GetByteCount() * 8);
}

BYTE CAdvAnlzData::Cast8Bits() const
{
    return m_Bytes.GetSize() > 0 ? m_Bytes.GetData()[0] : 0;
}

WORD CAdvAnlzData::Cast16Bits() const
{
    return static_cast<WORD>(Cast64Bits());
}

DWORD CAdvAnlzData::Cast32Bits() const
{
    return static_cast<DWORD>(Cast64Bits());
}

BYTE CAdvAnlzData::RevertByte(BYTE b)
{
    BYTE r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r = static_cast<BYTE>(r | (0x80u >> i));
    return r;
}

// The high nibble of b is ignored: 0x01 becomes 0x80 as a byte and 0x08 after the shift.
BYTE CAdvAnlzData::RevertNible(BYTE b)
{
    return static_cast<BYTE>(RevertByte(static_cast<BYTE>(b & 0x0F)) >> 4);
}

void CAdvAnlzData::RevertDataComplete()
{
    if (m_nBits == 0)
        return;
    // Reverse the bytes and the bits in each: the value, read as 8 × bytes
    // bits, is then reversed with the padding at its bottom, which a shift
    // takes out.
    const DWORD n = m_nBits;
    // Worked through for 12 bits stored as AB 0C: swapping the bytes gives 0C AB, reversing their
    // bits 30 D5, and shifting right by 4 gives 53 0D, the reverse of 0xCAB.
    const DWORD count = GetByteCount();
    BYTE* p = m_Bytes.GetData();
    std::reverse(p, p + count);
    for (DWORD i = 0; i < count; ++i)
        p[i] = RevertByte(p[i]);
    // The length is raised to whole bytes for the shift, since GetBits would otherwise cut off the
    // top bits that have to move down.
    m_nBits = count * 8;
    ShiftRight(count * 8 - n, 0);
    Resize(n);
}

// ---------------------------------------------------------------------------
// Operators

CAdvAnlzData CAdvAnlzData::operator|(const CAdvAnlzData& other) const
{
    CAdvAnlzData out(*this);
    if (other.m_nBits > out.m_nBits)
        out.Resize(other.m_nBits);
    out |= other;
    return out;
}

CAdvAnlzData CAdvAnlzData::operator^(const CAdvAnlzData& other) const
{
    CAdvAnlzData out(*this);
    if (other.m_nBits > out.m_nBits)
        out.Resize(other.m_nBits);
    out ^= other;
    return out;
}

CAdvAnlzData CAdvAnlzData::operator&(const CAdvAnlzData& other) const
{
    // Bytes of the right operand that the left lacks meet 0xFF.
    CAdvAnlzData out(*this);
    if (other.m_nBits > out.m_nBits) {
        const DWORD oldBytes = out.GetByteCount();
        out.Resize(other.m_nBits);
        BYTE* p = out.m_Bytes.GetData();
        // The fill may set bits above the new length in the last byte; the AND that follows
        // removes them. For example 0F with 8 bits and 33 12 with 16 bits give 03 12.
        for (DWORD i = oldBytes; i < out.GetByteCount(); ++i)
            p[i] = 0xFF;
    }
    out &= other;
    return out;
}

CAdvAnlzData& CAdvAnlzData::operator|=(const CAdvAnlzData& other)
{
    BYTE* p = m_Bytes.GetData();
    const DWORD n = std::min(GetByteCount(), other.GetByteCount());
    const BYTE* q = other.m_Bytes.GetData();
    for (DWORD i = 0; i < n; ++i)
        p[i] = static_cast<BYTE>(p[i] | q[i]);
    // The right side can have bits in the shared last byte above this length: 4 bits of 0x01 OR 8
    // bits of 0xF0 give 0xF1, which is cut back to 0x01.
    ClearUnusedBits();
    return *this;
}

CAdvAnlzData& CAdvAnlzData::operator&=(const CAdvAnlzData& other)
{
    BYTE* p = m_Bytes.GetData();
    const DWORD n = std::min(GetByteCount(), other.GetByteCount());
    const BYTE* q = other.m_Bytes.GetData();
    for (DWORD i = 0; i < n; ++i)
        p[i] = static_cast<BYTE>(p[i] & q[i]);
    // Bytes the right operand lacks count as 0xFF: they stay.
    ClearUnusedBits();
    return *this;
}

CAdvAnlzData& CAdvAnlzData::operator^=(const CAdvAnlzData& other)
{
    BYTE* p = m_Bytes.GetData();
    const DWORD n = std::min(GetByteCount(), other.GetByteCount());
    const BYTE* q = other.m_Bytes.GetData();
    for (DWORD i = 0; i < n; ++i)
        p[i] = static_cast<BYTE>(p[i] ^ q[i]);
    ClearUnusedBits();
    return *this;
}

CAdvAnlzData CAdvAnlzData::operator>>(DWORD n) const
{
    CAdvAnlzData out(*this);
    out >>= n;
    return out;
}

// The length stays the same and zeros enter at the top; the bit reported by ShiftRight is not
// needed here.
CAdvAnlzData& CAdvAnlzData::operator>>=(DWORD n)
{
    ShiftRight(n, 0);
    return *this;
}

CAdvAnlzData CAdvAnlzData::operator<<(DWORD n) const
{
    CAdvAnlzData out(*this);
    out <<= n;
    return out;
}

CAdvAnlzData& CAdvAnlzData::operator<<=(DWORD n)
{
    ShiftLeft(n, 0);
    return *this;
}

// Moves bits toward bit 0 at constant length, fills the top with fill and returns the last bit
// pushed out, which is bit n - 1. For 1011 and n = 1 it returns 1 and leaves 0101, or 1101 with
// fill set. Once n exceeds the stored bytes, the bit pushed out is a fill bit.
int CAdvAnlzData::ShiftRight(DWORD n, int fill)
{
    if (n == 0 || m_nBits == 0)
        return 0;
    const int out = (static_cast<ULONGLONG>(n) - 1 < static_cast<ULONGLONG>(GetByteCount()) * 8)
                        ? ((m_Bytes.GetData()[(n - 1) / 8] >> ((n - 1) % 8)) & 1)
                        : (fill ? 1 : 0);
    const DWORD length = m_nBits;
    // The extracted part is shorter than before, so Resize brings back the length with zeros on
    // top. Because the length ends up unchanged, copying the bytes back is enough.
    CAdvAnlzData moved = GetBits(n, 0xFFFFFFFF);
    moved.Resize(length);
    if (fill)
        moved.SetBits(1, length - std::min(n, length), length);
    m_Bytes.Copy(moved.m_Bytes);
    return out;
}

// Mirror of ShiftRight: the last bit to leave is bit m_nBits - n. For 1011 and n = 1 it returns 1
// and leaves 0110, or 0111 with fill set. Shifting by 0 returns 0, because GetBit is then asked
// for a bit past the end.
int CAdvAnlzData::ShiftLeft(DWORD n, int fill)
{
    const int out = n > m_nBits ? (fill ? 1 : 0) : GetBit(m_nBits - n);
    if (n == 0 || m_nBits == 0)
        return out;
    const DWORD length = m_nBits;
    const DWORD vacated = std::min(n, length);
    CAdvAnlzData moved;
    moved.SetLengthRaw(vacated);
    if (fill)
        moved.SetBits(1, 0, vacated);
    // The vacated bits form the low end and the surviving low bits of the value are joined above
    // them. If n reaches the length, nothing survives and Concat returns at once.
    Concat(moved, GetBits(0, length - vacated));
    m_Bytes.Copy(moved.m_Bytes);
    return out;
}

void CAdvAnlzData::Concat(CAdvAnlzData& left, const CAdvAnlzData& right)
{
    if (right.m_nBits == 0)
        return;
    // Growing left would change right at the same time, so appending a value to itself works from
    // a copy.
    if (&left == &right) {
        const CAdvAnlzData copy(right);
        Concat(left, copy);
        return;
    }
    // The sum of both lengths has to fit in a DWORD.
    const DWORD oldBits = left.m_nBits;
    left.SetLengthRaw(oldBits + right.m_nBits);
    BYTE* p = left.m_Bytes.GetData();
    const BYTE* q = right.m_Bytes.GetData();
    const DWORD at = oldBits / 8;
    const DWORD shift = oldBits % 8;
    const DWORD total = left.GetByteCount();
    // Plain OR is enough because the new bytes and the unused bits of the old last byte are zero.
    // Appending the 8 bits 0xCB to the 4 bits 0xA gives 0xBA, then 0x0C. The second write is
    // skipped when the high part of the last byte falls outside the joined length.
    for (DWORD k = 0; k < right.GetByteCount(); ++k) {
        p[at + k] = static_cast<BYTE>(p[at + k] | (q[k] << shift));
        if (shift != 0 && at + k + 1 < total)
            p[at + k + 1] = static_cast<BYTE>(p[at + k + 1] | (q[k] >> (8 - shift)));
    }
    left.ClearUnusedBits();
}

CAdvAnlzData CAdvAnlzData::operator+(const CAdvAnlzData& other) const
{
    CAdvAnlzData out(*this);
    Concat(out, other);
    return out;
}

CAdvAnlzData& CAdvAnlzData::operator+=(const CAdvAnlzData& other)
{
    Concat(*this, other);
    return *this;
}

bool CAdvAnlzData::operator==(const CAdvAnlzData& other) const
{
    // Length counts here, so 4 zero bits differ from 8 zero bits although Compare returns 0 for
    // them. The byte compare works because unused bits are zero.
    if (m_nBits != other.m_nBits)
        return false;
    const DWORD n = GetByteCount();
    return n == 0 || std::memcmp(m_Bytes.GetData(), other.m_Bytes.GetData(), n) == 0;
}

// Compares as unsigned numbers, from the highest byte down, with bytes the shorter value lacks
// taken as 0.
int CAdvAnlzData::Compare(const CAdvAnlzData& other) const
{
    const DWORD a = GetByteCount();
    const DWORD b = other.GetByteCount();
    const BYTE* p = m_Bytes.GetData();
    const BYTE* q = other.m_Bytes.GetData();
    for (DWORD i = std::max(a, b); i-- > 0;) {
        const BYTE x = i < a ? p[i] : 0;
        const BYTE y = i < b ? q[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Text

CString CAdvAnlzData::ToBriefString(unsigned char radix, DWORD& bytes, BitTextOrder order, int byteByByte) const
{
    // On entry bytes is the number of leading bytes to show, 0 for all; the hex, binary and text
    // forms return the total in it, except hex with BitTextLsbLeft. The decimal form ignores it,
    // and the text form takes byteByByte as its spacing switch.
    switch (radix) {
    case 0:
        return ToDecString();
    case 2:
    case 3:
        return byteByByte ? ToBriefByteByByteHexString(bytes, order) : ToBriefHexString(bytes, order);
    case 4:
    case 5:
        return byteByByte ? ToBriefByteByByteBinString(bytes, order) : ToBriefBinString(bytes, order);
    case 7:
    case 8:
        return ToBriefTextString(bytes, byteByByte);
    default:
        return "Unknown Radix!";
    }
}

CString CAdvAnlzData::ToString(unsigned char radix, BitTextOrder order, int byteByByte) const
{
    DWORD bytes = 0;
    return ToBriefString(radix, bytes, order, byteByByte);
}

CString CAdvAnlzData::ToDecString() const
{
    CString text;
    // Printed as a signed number, so 64 set bits read as -1.
    text.Format("%lld", static_cast<LONGLONG>(Cast64Bits()));
    return text;
}

CString CAdvAnlzData::ToBriefHexString(DWORD& bytes, BitTextOrder order) const
{
    if (order == BitTextLsbLeft) {
        // The leading bits asked for, reversed, written as a number. The
        // caller's byte count stays as it was.
        const DWORD count = bytes == 0 ? 0xFFFFFFFF : static_cast<DWORD>(std::min<ULONGLONG>(ULONGLONG(bytes) * 8, 0xFFFFFFFF));
        // An 8-bit 0x01 is reversed to 0x80 and printed as "80". The call below asks for
        // BitTextMsbLeft, so it does not come back into this branch.
        CAdvAnlzData reversed = GetBits(0, count);
        reversed.RevertDataComplete();
        DWORD all = 0;
        return reversed.ToBriefHexString(all, BitTextMsbLeft);
    }
    const DWORD total = GetByteCount();
    const DWORD n = shownBytes(bytes, total);
    const BYTE* p = m_Bytes.GetData();
    // The value's top byte gives only its low digit when it holds 4 bits or
    // fewer.
    const DWORD topBits = m_nBits % 8;
    // The top digit may be dropped just when the value's last byte is among those shown. AB 0C
    // with 12 bits prints "CAB", with 13 bits "0CAB", and limited to one byte "AB".
    const bool halfTop = n == total && topBits >= 1 && topBits <= 4;
    std::string text;
    text.reserve(2 * static_cast<size_t>(n));
    for (DWORD i = n; i-- > 0;) {
        if (!(halfTop && i == n - 1))
            text += kHexDigits[p[i] >> 4];
        text += kHexDigits[p[i] & 0x0F];
    }
    bytes = total;
    return CString(std::move(text));
}

CString CAdvAnlzData::ToBriefBinString(DWORD& bytes, BitTextOrder order) const
{
    // The product is formed in 64 bits because bytes * 8 can exceed a DWORD. A 4-bit 1 reads
    // "0001", or "1000" with BitTextLsbLeft.
    const DWORD n = bytes == 0 ? m_nBits : static_cast<DWORD>(std::min<ULONGLONG>(ULONGLONG(bytes) * 8, m_nBits));
    std::string text(n, '0');
    for (DWORD i = 0; i < n; ++i) {
        const char c = GetBit(i) ? '1' : '0';
        if (order == BitTextLsbLeft)
            text[i] = c;
        else
            text[n - 1 - i] = c;
    }
    bytes = GetByteCount();
    return CString(std::move(text));
}

CString CAdvAnlzData::ToBriefByteByByteBinString(DWORD& bytes, BitTextOrder order) const
{
    const DWORD total = GetByteCount();
    const DWORD n = shownBytes(bytes, total);
    const BYTE* p = m_Bytes.GetData();
    std::string text;
    text.reserve(9 * static_cast<size_t>(n));
    // Bytes appear in storage order, each behind a space, so the text starts with one. The order
    // changes the bits inside a byte alone, and unused bits of the last byte are shown as 0.
    for (DWORD i = 0; i < n; ++i) {
        text += ' ';
        for (int b = 0; b < 8; ++b) {
            const int bit = order == BitTextLsbLeft ? b : 7 - b;
            text += ((p[i] >> bit) & 1) ? '1' : '0';
        }
    }
    bytes = total;
    return CString(std::move(text));
}

CString CAdvAnlzData::ToBriefByteByByteHexString(DWORD& bytes, BitTextOrder order) const
{
    // The byte-by-byte binary text read four characters to a digit, the
    // leftmost character as the digit's top bit.
    CString bin = ToBriefByteByByteBinString(bytes, order);
    // The spaces have to go so that byte k starts at character 8 * k. AB 0C gives "AB 0C", or "D5
    // 30" with BitTextLsbLeft, where the digits come from the mirrored bits.
    bin.Remove(' ');
    const std::string& b = bin.str();
    std::string text;
    for (size_t at = 0; at + 8 <= b.size(); at += 8) {
        if (!text.empty())
            text += ' ';
        for (size_t d = 0; d < 2; ++d) {
            unsigned v = 0;
            for (size_t k = 0; k < 4; ++k)
                v = (v << 1) | (b[at + 4 * d + k] == '1' ? 1u : 0u);
            text += kHexDigits[v];
        }
    }
    return CString(std::move(text));
}

CString CAdvAnlzData::ToBriefTextString(DWORD& bytes, int spaced) const
{
    const DWORD total = GetByteCount();
    const DWORD n = shownBytes(bytes, total);
    const BYTE* p = m_Bytes.GetData();
    std::string text;
    text.reserve((spaced ? 2 : 1) * static_cast<size_t>(n));
    for (DWORD i = 0; i < n; ++i) {
        // Bytes are appended as they are, zero bytes included; with spaced set, the last one is
        // followed by a space too.
        text += static_cast<char>(p[i]);
        if (spaced)
            text += ' ';
    }
    bytes = total;
    return CString(std::move(text));
}

CString CAdvAnlzData::ToBinString(BitTextOrder order) const
{
    return allBytesText(*this, &CAdvAnlzData::ToBriefBinString, order);
}

CString CAdvAnlzData::ToHexString(BitTextOrder order) const
{
    return allBytesText(*this, &CAdvAnlzData::ToBriefHexString, order);
}

CString CAdvAnlzData::ToByteByByteBinString(BitTextOrder order) const
{
    return allBytesText(*this, &CAdvAnlzData::ToBriefByteByByteBinString, order);
}

CString CAdvAnlzData::ToByteByByteHexString(BitTextOrder order) const
{
    return allBytesText(*this, &CAdvAnlzData::ToBriefByteByByteHexString, order);
}

CString CAdvAnlzData::ToTextString(int spaced) const
{
    return allBytesText(*this, &CAdvAnlzData::ToBriefTextString, spaced);
}

// ---------------------------------------------------------------------------
// Persistence

void CAdvAnlzData::Serialize(CArchive& ar)
{
    // The stored form is the bit count followed by the bytes, whose number is not written because
    // it follows from the count.
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nBits);
        if (GetByteCount() > 0)
            ar.Write(m_Bytes.GetData(), GetByteCount());
        return;
    }
    Clean();
    DWORD bits = 0;
    ar >> bits;
    const DWORD count = bytesFor(bits);
    // A damaged bit count must not allocate more than the archive holds.
    ar.RequireRemaining(count, 1);
    try {
        // The length is set before the bytes arrive, so a failed read would leave a value of the
        // right size with wrong content. It is emptied before the exception goes on.
        SetLengthRaw(bits);
        if (count > 0)
            ar.EnsureRead(m_Bytes.GetData(), count);
    } catch (...) {
        Clean();
        throw;
    }
    // The archive may carry set bits above the length, which would break comparison and joining.
    ClearUnusedBits();
}

HRESULT CAdvAnlzData::Save(IStream* stream, int /*flags*/) const
{
    if (!stream)
        return E_POINTER;
    // Layout: version, bit count, then the bytes. Any result other than S_OK ends the save and is
    // returned, with the part written so far left in the stream.
    HRESULT hr = StreamWriteDword(stream, m_dwStreamVersion);
    if (hr != S_OK)
        return hr;
    hr = StreamWriteDword(stream, m_nBits);
    if (hr != S_OK)
        return hr;
    const BYTE* p = m_Bytes.GetData();
    for (DWORD i = 0; i < GetByteCount(); ++i) {
        ULONG written = 0;
        hr = stream->Write(p + i, 1, &written);
        if (hr != S_OK)
            return hr;
    }
    return S_OK;
}

HRESULT CAdvAnlzData::Load(IStream* stream)
{
    Clean();
    if (!stream)
        return E_POINTER;
    // The version read replaces m_dwStreamVersion, the same field Save writes out.
    HRESULT hr = StreamReadDword(stream, m_dwStreamVersion);
    if (hr != S_OK)
        return hr;
    DWORD bits = 0;
    hr = StreamReadDword(stream, bits);
    if (hr != S_OK)
        return hr;
    // Read in bounded pieces, so a damaged bit count fails at the end of the
    // stream instead of allocating what it claims.
    const DWORD count = bytesFor(bits);
    constexpr DWORD kPiece = 64 * 1024;
    std::vector<BYTE> bytes;
    for (DWORD done = 0; done < count;) {
        // A count of 150000 bytes is read as 65536, 65536 and 18928. The buffer grows for the next
        // piece only after the one before it has been read.
        const DWORD want = std::min(kPiece, count - done);
        bytes.resize(static_cast<size_t>(done) + want);
        ULONG read = 0;
        hr = stream->Read(bytes.data() + done, want, &read);
        if (hr != S_OK)
            return hr;
        done += want;
    }
    // The value is touched only once all bytes are here, so an earlier failure leaves it empty, as
    // Clean set it.
    SetLengthRaw(bits);
    if (count > 0)
        std::memcpy(m_Bytes.GetData(), bytes.data(), count);
    ClearUnusedBits();
    return S_OK;
}
