// CPacketRamBuilder: fills a packet-recognition memory image from the
// patterns of a mnemonic set.
//
// The analyzer recognises packets with a lookup memory: one row per byte
// position of a packet (row 0 the PID byte, the first after the sync), 256
// entries a row, one per byte value, and in each entry one bit per pattern,
// set when the pattern accepts that value at that position. The entry for
// row j and value v is record j x 256 + v of the image: one byte for the
// 8-bit builds (patterns 0 to 7), a 32-bit little-endian word for the data
// match build (patterns 0 to 31).
//
// The builder only sets bits (ClearAddressBits only clears them): the
// caller hands it an allocated, cleared image and writes it to the board.
// A build ignores the patterns' enabled flags. After a build the image's
// used bytes are record width x R x 256, R the largest row count of the
// patterns built.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CHwRam;
class CMnemonicSet;
class CSplitsFilterData;

class CPacketRamBuilder
{
public:
    // Don't-care bytes after every pattern's own: 16 rows that accept any
    // value.
    static constexpr int kPadBits = 128;
    // The row-0 text of the data match: the four data PID bytes.
    static constexpr const char* kDataPidByte = "XX00XX11";
    // The PID byte of a PING token.
    static constexpr BYTE kPingPidByte = 0xB4;

    // Builds the set's patterns into the image (neither owned).
    CPacketRamBuilder(const CMnemonicSet& set, CHwRam& image) : m_pSet(&set), m_pImage(&image) {}
    virtual ~CPacketRamBuilder() = default;

    // While nonzero, pattern 2 also accepts the PING PID byte in row 0 of
    // the 8-bit builds (the easy capture's "TInOut" pattern in slot 2).
    void SetPingFlag(DWORD flag) { m_dwPingFlag = flag; }

    // 8-bit table of every pattern, each followed by 16 rows of don't care
    // (a last partial byte completed with don't care).
    void Build();
    // 8-bit table of every pattern's whole bytes only.
    void BuildUnpadded();
    // As Build, skipping pattern 0 when the filter hides IN transactions,
    // pattern 1 when it hides OUT and pattern 2 when it hides SETUP ones.
    void BuildFiltered(const CSplitsFilterData& filter);
    // 32-bit table of the data-packet patterns only (DATA0, DATA1, DATA2,
    // MDATA), padded; row 0 accepts every data PID byte.
    void BuildDataMatch();

    // Clears the pattern bit (0 to 7) in the 8-bit entries of row 1 for a
    // device address (0 to 127) with either endpoint bit 0: the pattern no
    // longer accepts tokens to that device.
    void ClearAddressBits(int address, int bit);

    // Sets the pattern's bit in every entry of the row whose value the byte
    // text accepts: 8 characters, most significant bit first, '1' a one,
    // 'X' either value, anything else a zero.
    void SetEntryBits8(int pattern, int row, const CString& byteText);
    void SetEntryBits32(int pattern, int row, const CString& byteText);

    // Rows the image holds (depth / 256, 0 without a buffer).
    int GetCapacity() const;

private:
    enum class Pad
    {
        None,
        DontCare
    };
    // Rows of entries of a width (bytes) the image holds.
    int capacity(int entryWidth) const;
    // Builds pattern i into entries of a width: its row count. The 32-bit
    // form takes row 0 from kDataPidByte.
    int buildPattern(int i, Pad pad, int entryWidth);
    void setEntryBits(int pattern, int row, const CString& byteText, int entryWidth);
    // The used bytes of rows.
    void finish(int rows);

    const CMnemonicSet* m_pSet;
    CHwRam* m_pImage;
    DWORD m_dwPingFlag = 0;
};
