// CAdvAnlzData: a string of bits of any length, the value type of every
// decoded field, pattern, mask and code generator of the suite.
//
// Bit numbering (the whole suite relies on it): bit i of the value is bit
// (i mod 8) of byte (i div 8), bit 0 of a byte being its least significant
// bit. Read as a number the value is little-endian: byte 0 is the lowest.
//
// Invariants: the byte store holds exactly ceil(bit count / 8) bytes, and
// the bits of the last byte above the bit count are always 0.
//
// Radix codes (an unsigned char naming a text form; the entry controls'
// Radix enumeration uses the same numbers):
//   0 decimal, 2 and 3 hexadecimal, 4 and 5 binary, 7 and 8 text (one
//   character per byte). 1, 6 and anything above 8 render "Unknown Radix!"
//   here (6 is the field-option abbreviation of decoded packets). 3 and 5
//   admit don't-care digits where a caller makes the difference.
//
// Persistence:
//   archive (Serialize): 32-bit bit count, then the bytes, byte 0 first;
//   stream (Save/Load):  32-bit version (1), 32-bit bit count, the bytes;
//                        little-endian.
#pragma once

#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Stream.h"
#include "platform/Types.h"

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstring>

// The radix codes by name. The text workers take them as an unsigned char.
enum Radix : int
{
    RadixDec = 0,
    RadixFloat = 1,
    RadixHex = 2,
    RadixHexX = 3,
    RadixBin = 4,
    RadixBinX = 5,
    RadixBCD = 6,
    RadixName = 7,
    RadixASCII = 8
};

// The order in which bits appear in binary and hexadecimal text.
enum BitTextOrder : int
{
    // Bit 0 is the leftmost character (least significant bit left).
    BitTextLsbLeft = 0,
    // Bit 0 is the rightmost character, as numerals are written.
    BitTextMsbLeft = 1
};

class CAdvAnlzData : public CObject
{
public:
    // --- construction and assignment ---------------------------------------
    CAdvAnlzData();
    CAdvAnlzData(const CAdvAnlzData& other);
    // Takes other's bits without copying them; other is left empty.
    CAdvAnlzData(CAdvAnlzData&& other) noexcept;
    // All bits of the bytes (8 per byte).
    explicit CAdvAnlzData(const CByteArray& bytes);
    // The first bits of the bytes, as many as asked; missing bytes read 0.
    CAdvAnlzData(const CByteArray& bytes, DWORD bits);
    // The low bits of the value, as many as asked (at most 64 carry value
    // bits; any further bits are 0). Byte 0 is the value's lowest byte.
    CAdvAnlzData(ULONGLONG value, unsigned char bits);
    ~CAdvAnlzData() override;

    // Copies bytes and bit count; the stream version stays as it is.
    CAdvAnlzData& operator=(const CAdvAnlzData& other);
    // The same, taking other's bits without copying them; other is left
    // empty.
    CAdvAnlzData& operator=(CAdvAnlzData&& other) noexcept;

    // Replace the content, as the constructors above.
    void SetData(const CByteArray& bytes);
    void SetData(const CByteArray& bytes, DWORD bits);
    void SetData(ULONGLONG value, unsigned char bits);

    // Empties the value.
    void Clean();
    // Nonzero when the value has no bytes and no bits.
    BOOL IsClean() const;

    // New length; bits added at the top are 0, bits removed are lost.
    void Resize(DWORD bits);
    // Sets bits [from, to) to 0 (value 0) or 1 (any other value). The end is
    // clamped to the bit count and the start to the end, so 0xFFFFFFFF as
    // the end means "to the end of the value".
    void SetBits(int value, DWORD from, DWORD to);

    // --- access --------------------------------------------------------------
    DWORD GetLength() const { return m_nBits; }
    DWORD GetByteCount() const { return static_cast<DWORD>(m_Bytes.GetSize()); }
    // 1 or 0; 0 at or beyond the bit count.
    int GetBit(DWORD i) const;
    // Byte i of the store (i below the byte count).
    BYTE operator[](DWORD i) const;

    // Copies all bytes to buffer (at least GetByteCount() bytes) and returns
    // the bit count; with a null buffer only returns the bit count.
    DWORD GetStream(unsigned char* buffer) const;
    // Copies the bytes into the array, returns the bit count.
    DWORD GetStream(CByteArray& bytes) const;

    // The bits from position from on, count of them (bit j of the result is
    // bit from + j). Empty when from is at or past the end; runs to the end
    // when count is 0xFFFFFFFF or from + count passes the end.
    CAdvAnlzData GetBits(DWORD from, DWORD count) const;
    // GetBits in place; returns the new bit count.
    DWORD Truncate(DWORD from, DWORD count);
    // out becomes a copy lengthened with zero bits to a multiple of 8.
    void GetByteAllignedData(CAdvAnlzData& out) const;

    // The low 8, 16, 32 or 64 bits read as a little-endian number; 0 for an
    // empty value.
    BYTE Cast8Bits() const;
    WORD Cast16Bits() const;
    DWORD Cast32Bits() const;
    ULONGLONG Cast64Bits() const
    {
        const DWORD n = GetByteCount();
        const BYTE* p = m_Bytes.GetData();
        if (n >= 8)
            return LoadLittleEndian8(p);
        ULONGLONG v = 0;
        for (DWORD i = 0; i < n; ++i)
            v |= static_cast<ULONGLONG>(p[i]) << (8 * i);
        return v;
    }
    // GetBits(from, count).Cast64Bits() for count up to 64, without building
    // the bit string: the bits from position from on, as many as count and
    // the value hold, read as a number.
    ULONGLONG GetBitsValue(DWORD from, DWORD count) const
    {
        if (from >= m_nBits)
            return 0;
        count = std::min({count, m_nBits - from, DWORD{64}});
        const DWORD first = from / 8;
        const DWORD shift = from % 8;
        const BYTE* p = m_Bytes.GetData() + first;
        const DWORD held = GetByteCount() - first;
        ULONGLONG v = 0;
        if (held >= 8) {
            v = LoadLittleEndian8(p) >> shift;
            // A field that starts inside a byte may reach into a ninth.
            if (shift != 0 && shift + count > 64)
                v |= static_cast<ULONGLONG>(p[8]) << (64 - shift);
        } else {
            for (DWORD i = 0; i < held; ++i)
                v |= static_cast<ULONGLONG>(p[i]) << (8 * i);
            v >>= shift;
        }
        return count < 64 ? v & ((ULONGLONG{1} << count) - 1) : v;
    }
    operator char() const { return static_cast<char>(Cast8Bits()); }
    operator short() const { return static_cast<short>(Cast16Bits()); }
    operator LONG() const { return static_cast<LONG>(Cast32Bits()); }
    operator LONGLONG() const { return static_cast<LONGLONG>(Cast64Bits()); }

    // Reverses the order of all bits (bit i trades with bit n - 1 - i).
    void RevertDataComplete();

    // --- operators (the right operand is never changed) ----------------------
    // Byte-wise. The result is as long as the longer operand; a byte that
    // one operand lacks counts as 0x00 for | and ^, 0xFF for &.
    CAdvAnlzData operator|(const CAdvAnlzData& other) const;
    CAdvAnlzData operator&(const CAdvAnlzData& other) const;
    CAdvAnlzData operator^(const CAdvAnlzData& other) const;
    // Keep the left operand's length.
    CAdvAnlzData& operator|=(const CAdvAnlzData& other);
    CAdvAnlzData& operator&=(const CAdvAnlzData& other);
    CAdvAnlzData& operator^=(const CAdvAnlzData& other);

    // Bit i takes bit i + n; the top n bits become 0; the length stays.
    CAdvAnlzData operator>>(DWORD n) const;
    CAdvAnlzData& operator>>=(DWORD n);
    // Bit i takes bit i - n; the low n bits become 0; the length stays.
    CAdvAnlzData operator<<(DWORD n) const;
    CAdvAnlzData& operator<<=(DWORD n);
    // Shift counts of other integer types (so that `value >> 3` does not
    // compete with the built-in shifts through the integer casts).
    template <std::integral T>
        requires(!std::same_as<T, DWORD>)
    CAdvAnlzData operator>>(T n) const
    {
        return *this >> static_cast<DWORD>(n);
    }
    template <std::integral T>
        requires(!std::same_as<T, DWORD>)
    CAdvAnlzData operator<<(T n) const
    {
        return *this << static_cast<DWORD>(n);
    }

    // Concatenation: the right operand's bit j becomes bit (left length + j).
    CAdvAnlzData operator+(const CAdvAnlzData& other) const;
    CAdvAnlzData& operator+=(const CAdvAnlzData& other);

    // Equal bit counts and equal bits.
    bool operator==(const CAdvAnlzData& other) const;
    bool operator!=(const CAdvAnlzData& other) const { return !(*this == other); }
    // Unsigned little-endian numbers zero-extended to the longer one; the
    // lengths take no part (a 4-bit 5 ranks equal with a 16-bit 5).
    bool operator<(const CAdvAnlzData& other) const { return Compare(other) < 0; }
    bool operator<=(const CAdvAnlzData& other) const { return Compare(other) <= 0; }
    bool operator>(const CAdvAnlzData& other) const { return Compare(other) > 0; }
    bool operator>=(const CAdvAnlzData& other) const { return Compare(other) >= 0; }

    // As >>= n with the vacated top bits set to fill; returns bit n - 1
    // before the shift (fill when that bit lies beyond the bytes). Nothing
    // happens for n = 0 or an empty value (result 0).
    int ShiftRight(DWORD n, int fill);
    // As <<= n with the vacated low bits set to fill; returns bit
    // (bit count - n) before the shift, fill when n exceeds the bit count.
    int ShiftLeft(DWORD n, int fill);

    // --- text ------------------------------------------------------------------
    // bytes in: the number of leading bytes to render, 0 = all; out: the byte
    // count of the whole value (unchanged for decimal, and for hexadecimal
    // with order BitTextLsbLeft).
    CString ToBriefString(unsigned char radix, DWORD& bytes, BitTextOrder order = BitTextMsbLeft,
                          int byteByByte = 0) const;
    // ToBriefString over all bytes.
    CString ToString(unsigned char radix, BitTextOrder order = BitTextMsbLeft, int byteByByte = 0) const;

    // --- persistence -------------------------------------------------------------
    void Serialize(CArchive& ar) override;
    // Stream form; returns the first failing write's result, else S_OK. The
    // int argument is not used.
    virtual HRESULT Save(IStream* stream, int flags = 0) const;
    // Empties the value, then reads the stream form; returns the first
    // failing read's result (S_FALSE for a short stream), else S_OK.
    virtual HRESULT Load(IStream* stream);

    // The version read by the last Load (1 from every constructor).
    DWORD GetStreamVersion() const { return m_dwStreamVersion; }

protected:
    CString ToBinString(BitTextOrder order) const;
    CString ToHexString(BitTextOrder order) const;
    CString ToByteByByteBinString(BitTextOrder order) const;
    CString ToByteByByteHexString(BitTextOrder order) const;
    CString ToTextString(int spaced) const;

    CString ToBriefBinString(DWORD& bytes, BitTextOrder order) const;
    CString ToBriefHexString(DWORD& bytes, BitTextOrder order) const;
    CString ToBriefByteByByteBinString(DWORD& bytes, BitTextOrder order) const;
    CString ToBriefByteByByteHexString(DWORD& bytes, BitTextOrder order) const;
    CString ToBriefTextString(DWORD& bytes, int spaced) const;

private:
    static ULONGLONG LoadLittleEndian8(const BYTE* p)
    {
        ULONGLONG v;
        std::memcpy(&v, p, sizeof v);
        if constexpr (std::endian::native == std::endian::big)
            v = __builtin_bswap64(v);
        return v;
    }
    void ClearUnusedBits();
    static BYTE RevertByte(BYTE b);
    static BYTE RevertNible(BYTE b);
    // Appends right to left.
    static void Concat(CAdvAnlzData& left, const CAdvAnlzData& right);
    // -1, 0, 1 as unsigned little-endian numbers.
    int Compare(const CAdvAnlzData& other) const;
    // Sizes the store for the bit count, new bytes 0.
    void SetLengthRaw(DWORD bits);
    CString ToDecString() const;

    // The byte store: up to kInlineBytes bytes live inside the object, so
    // the short values that make up most decoded fields need no heap block.
    class ByteStore
    {
    public:
        static constexpr DWORD kInlineBytes = 16;

        ByteStore() = default;
        ByteStore(const ByteStore&) = delete;
        ByteStore& operator=(const ByteStore&) = delete;
        ~ByteStore() { Release(); }

        INT_PTR GetSize() const { return m_nSize; }
        BYTE* GetData() { return IsInline() ? m_Inline : m_pHeap; }
        const BYTE* GetData() const { return IsInline() ? m_Inline : m_pHeap; }
        BYTE operator[](INT_PTR i) const { return GetData()[i]; }

        // New length; bytes added at the end are 0, the others are kept.
        void SetSize(INT_PTR size);
        // Empties the store and gives back any heap block.
        void RemoveAll()
        {
            Release();
            m_nSize = 0;
        }
        void Copy(const ByteStore& other);
        void Swap(ByteStore& other) noexcept;
        // Holds size bytes, the number's (least significant first) and 0
        // beyond its eight: a value of up to kInlineBytes bytes is written
        // into the object in one step.
        void SetNumber(ULONGLONG value, DWORD size)
        {
            if (size > kInlineBytes) {
                RemoveAll();
                SetSize(size);
            } else {
                Release();
                m_nSize = size;
                std::memset(m_Inline + 8, 0, kInlineBytes - 8);
            }
            if constexpr (std::endian::native == std::endian::big)
                value = __builtin_bswap64(value);
            std::memcpy(GetData(), &value, sizeof value);
        }

    private:
        bool IsInline() const { return m_nCapacity == kInlineBytes; }
        void Release() noexcept
        {
            if (!IsInline())
                delete[] m_pHeap;
            m_nCapacity = kInlineBytes;
        }

        union
        {
            BYTE m_Inline[kInlineBytes] = {};
            BYTE* m_pHeap;
        };
        DWORD m_nSize = 0;
        DWORD m_nCapacity = kInlineBytes;
    };

    ByteStore m_Bytes;
    DWORD m_nBits = 0;
    DWORD m_dwStreamVersion = 1;
};
