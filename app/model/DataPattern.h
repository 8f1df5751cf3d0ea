// CDataPattern: the payload value of the traffic model.
//
// A pattern is a byte string with an optional don't-care mask (a mask bit of
// 1 marks a value bit that does not matter), or a reference to a data block
// by its index in a data-block collection. It is the data of packet records,
// of program transfers, of trigger and filter patterns and of exerciser
// packets. It converts to and from hexadecimal and binary text with 'X' for
// don't-care digits, compares and searches with mask awareness, and saves
// itself to an archive and to a flat byte record.
#pragma once

#include "app/model/ConvertBases.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

class CArchive;
class CDataBlock;
class CDataBlockList;

class CDataPattern
{
public:
    // Display formats (radix codes) of the cell texts.
    enum Format
    {
        FormatDecimal = 0,
        FormatFloat = 1,
        FormatHex = 2,
        FormatHexDontCare = 3,
        FormatBinary = 4,
        FormatBinaryDontCare = 5,
        FormatName = 6,
        FormatAscii = 7
    };

    // Empty, no mask, not from a data block (index -1).
    CDataPattern();
    CDataPattern(const CDataPattern& other);
    virtual ~CDataPattern();

    // Empties both buffers: count 0, no mask, no data block (index -1).
    void Clear()
    {
        m_data.clear();
        m_mask.clear();
        m_bHasMask = false;
        m_bUsesDataBlock = false;
        m_nDataBlock = -1;
    }

    // Copies the count, the mask flag, the value bytes, the mask bytes (with
    // the mask flag), the data-block index and the uses-data-block flag.
    CDataPattern& operator=(const CDataPattern& other);
    // Equal counts, mask flags, data-block indices and uses-data-block flags,
    // equal value bytes and, with a mask, equal mask bytes.
    bool operator==(const CDataPattern& other) const;

    // Refers to data block index; the bytes stay.
    void SetDataBlock(int index);
    // Clears, then copies n value bytes (no mask).
    void SetBytes(const BYTE* bytes, int n);
    // The same from bytes stride apart (byte i at bytes[i * stride]).
    void SetBytes(const BYTE* bytes, int n, size_t stride);
    // Clears, then makes n bytes: '0' gives 0x00 bytes, '1' 0xFF bytes, 'X'
    // and 'x' n fully masked bytes. Any other character leaves the pattern
    // empty and gives FALSE.
    BOOL Fill(char c, int n);

    // Hexadecimal text, two digits a byte, 'X' for four don't-care bits (a
    // last odd digit is dropped). A pattern holding bytes is cleared first;
    // an empty one keeps its data-block reference.
    void SetHexText(const CString& text);
    // Binary text, eight digits a byte, most significant first, 'X' for a
    // don't-care bit (a tail short of a byte is dropped). Always clears
    // first.
    void SetBinText(const CString& text);
    // Two characters a byte: 'X' for a nibble wholly masked, '?' for one
    // partly masked, else the upper-case digit. bReversed reverses the bits
    // of every byte (value and mask) first.
    CString GetHexText(BOOL bReversed = FALSE) const;
    // Eight characters a byte, most significant first, 'X' for a masked bit.
    CString GetBinText(BOOL bReversed = FALSE) const;

    // The text a cell shows in a display format. A pattern that refers to a
    // data block shows the block's bits, taken from pBlocks or, when that is
    // null, from the program's (ModelHost.h); without a collection the
    // text is empty.
    CString GetDisplayText(int format, BOOL bReversed = FALSE, const CDataBlockList* pBlocks = nullptr) const;
    // The inverse for cell editing (decimal, hexadecimal, binary or ASCII
    // text). In hexadecimal a '?' digit keeps the bits the pattern had at its
    // place ('X' beyond its end), so partly masked nibbles survive an edit.
    // FALSE, and nothing changed, for the formats that have no text form
    // here (1, 6 and above 7).
    BOOL SetDisplayText(const CString& text, int format);

    // Equal lengths, and every bit that neither mask marks don't care equal.
    // Two empty patterns match.
    BOOL Matches(const CDataPattern& other) const;
    // The offset of the first (bForward) or last place at or from start where
    // the n bytes of pattern match this pattern's bytes; bits set in mask or
    // in this pattern's mask are not compared. -1 when not found.
    int Find(int start, const BYTE* pattern, const BYTE* mask, int n, BOOL bForward) const;
    // TRUE when the block's bits match this pattern (a block of 1024 bytes or
    // more that is all don't care matches anything).
    BOOL MatchesDataBlock(const CDataBlock* block) const;

    int GetLength() const { return static_cast<int>(m_data.size()); }
    const BYTE* GetBytes() const { return m_data.empty() ? nullptr : m_data.data(); }
    // The mask bytes, or nullptr when the pattern has no mask buffer.
    const BYTE* GetMask() const { return m_mask.empty() ? nullptr : m_mask.data(); }
    BOOL HasMask() const { return m_bHasMask ? TRUE : FALSE; }
    int GetDataBlockIndex() const { return m_nDataBlock; }
    BOOL UsesDataBlock() const { return m_bUsesDataBlock ? TRUE : FALSE; }

    // Archive record: u32 count n, u32 mask flag, n value bytes, n mask bytes
    // (with the mask flag), i32 data-block index, u32 uses-data-block flag.
    // Loading refuses a count the archive cannot hold (CArchiveException).
    virtual void Serialize(CArchive& ar);

    // Flat record: the fields of the archive record in the same order.
    DWORD GetRecordSize() const;
    // Writes GetRecordSize() bytes; returns their number.
    DWORD WriteRecord(BYTE* buffer) const;
    // Reads a record from at most available bytes; returns the bytes read,
    // or 0 (and leaves the pattern empty) when the record does not fit.
    DWORD ReadRecord(const BYTE* buffer, DWORD available);

private:
    // Keeps a packet payload's room for the next packet.
    friend class CItemRecycling;
    // The mask byte at i (0 without a mask).
    BYTE maskAt(int i) const { return (m_bHasMask && i < static_cast<int>(m_mask.size())) ? m_mask[i] : 0; }
    // The bits of the value and mask, each byte reversed when asked.
    void reversedBytes(std::vector<BYTE>& data, std::vector<BYTE>& mask) const;
    // The value and its mask as text of format (the hex or binary
    // conversion); empty without a value.
    using FormatBytes = void (*)(const unsigned char* data, const unsigned char* mask, CString& out, int count);
    CString formatText(BOOL bReversed, FormatBytes format) const;

    std::vector<BYTE> m_data;
    // Empty, or as long as the value bytes.
    std::vector<BYTE> m_mask;
    int m_nDataBlock = -1;
    // (bool members: a packet holds one pattern, so its size counts.)
    bool m_bUsesDataBlock = false;
    bool m_bHasMask = false;
};
