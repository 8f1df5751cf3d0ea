// CDataBlock: a named string of bits in which any bit may be don't care.
//
// The bits are kept as characters, one per bit: '0', '1' or 'X' (don't
// care). Byte k of the block is formed by characters 8k to 8k+7, the first
// of them the most significant bit. Payloads of packets, patterns and
// program transfers refer to a block by its index in a collection
// (CDataBlockList) instead of holding the bytes themselves.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"

#include <vector>

class CDataBlock : public CObject
{
public:
    CDataBlock() = default;
    ~CDataBlock() override = default;
    CDataBlock(const CDataBlock& other) : CObject() { *this = other; }
    // Copies the format word, the name and the bits.
    CDataBlock& operator=(const CDataBlock& other);

    // The record: u32 format word, u32 bit count N, the name, N bit
    // characters. A bit count the archive cannot hold throws
    // CArchiveException before anything is allocated; the block changes
    // only when the whole record was read.
    void Serialize(CArchive& ar) override;

    // The bit characters as a string, most significant bit of byte 0 first.
    CString GetDataString() const;
    // TRUE when any bit is don't care.
    BOOL HasDontCare() const;
    // The number of bits.
    DWORD GetBitLength() const { return static_cast<DWORD>(m_bits.size()); }

    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }

    // Inserts count bit characters at byte position bytePos: the new bits
    // are the first 8 x bytePos characters, then the given ones, then the
    // rest. A position beyond the block appends.
    void InsertBits(const char* bits, DWORD count, DWORD bytePos);
    // The given count characters replace those from 8 x bytePos on; the
    // block grows when they reach past its end (a gap before them is filled
    // with '0').
    void OverwriteBits(const char* bits, DWORD count, DWORD bytePos);

    // Stored, loaded and copied with the block, never interpreted.
    DWORD m_dwFormat = 1;

private:
    std::vector<char> m_bits;
    CString m_strName;
};
