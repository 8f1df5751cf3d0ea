/*
 * Turns pattern text into bits of the lookup image. Each build walks the set and hands a pattern
 * to buildPattern, which cuts the text into bytes; setEntryBits then expands a byte's don't-cares
 * into the entries to mark. The builds keep the largest row count returned, and finish turns it
 * into the image's used size. Bits are only ORed in, so ClearAddressBits has to follow the build
 * whose bits it removes.
 */
#include "app/sequencer/PacketRamBuilder.h"

#include "app/capture/SplitsFilterData.h"
#include "app/hardware/HwRam.h"
#include "app/model/USBPacket.h"
#include "app/sequencer/MnemonicSet.h"

#include <algorithm>

namespace {

constexpr int kEntriesPerRow = 256;


} // namespace

int CPacketRamBuilder::GetCapacity() const
{
    return capacity(1);
}

int CPacketRamBuilder::capacity(int entryWidth) const
{
    // Rows are limited by both depth and bytes: with a depth of 16384 and a 16384-byte buffer,
    // width 1 gives 64 rows, but width 4 gives min(16384, 4096) / 256 = 16.
    if (!m_pImage->GetBuffer())
        return 0;
    // Signed division, as the depth is kept; never more rows than the
    // buffer holds.
    return std::min(m_pImage->GetDepth(), m_pImage->GetBufferBytes() / entryWidth) / kEntriesPerRow;
}

void CPacketRamBuilder::setEntryBits(int pattern, int row, const CString& byteText, int entryWidth)
{
    if (pattern < 0 || pattern >= entryWidth * 8 || row < 0 || row >= capacity(entryWidth))
        return;
    // The text's characters are bits 7 down to 0: ones make the base value,
    // each 'X' doubles the values accepted.
    int base = 0;
    int dontCare[8];
    int k = 0;
    for (int c = 0; c < 8; ++c) {
        // A text shorter than 8 characters reads as if zeros followed it.
        const char ch = c < byteText.GetLength() ? byteText[c] : '0';
        const int bit = 7 - c;
        if (ch == '1')
            base |= 1 << bit;
        else if (ch == 'X')
            dontCare[k++] = bit;
    }
    BYTE* entries = m_pImage->GetBuffer() + static_cast<size_t>(row) * kEntriesPerRow * entryWidth;
    const BYTE mask = static_cast<BYTE>(1u << (pattern % 8));
    const int byteOfPattern = pattern / 8;
    // Each counter value picks one combination of the don't-care bits. "1X0000X1" has base 0x81
    // and don't-cares at bits 6 and 1, so the four rounds mark 0x81, 0xC1, 0x83 and 0xC3.
    for (int counter = 0; counter < (1 << k); ++counter) {
        int value = base;
        for (int m = 0; m < k; ++m)
            if ((counter >> m) & 1)
                value |= 1 << dontCare[m];
        // In 32-bit entries pattern 10 is bit 2 of byte 1, so value 0x81 at row 0 sets mask 0x04
        // at offset 129 x 4 + 1 = 517.
        entries[value * entryWidth + byteOfPattern] |= mask;
    }
    // The easy capture's IN/OUT pattern in slot 2 also takes PING tokens.
    if (entryWidth == 1 && m_dwPingFlag && pattern == 2 && row == 0)
        entries[kPingPidByte] |= mask;
}

void CPacketRamBuilder::SetEntryBits8(int pattern, int row, const CString& byteText)
{
    setEntryBits(pattern, row, byteText, 1);
}

void CPacketRamBuilder::SetEntryBits32(int pattern, int row, const CString& byteText)
{
    setEntryBits(pattern, row, byteText, 4);
}

int CPacketRamBuilder::buildPattern(int i, Pad pad, int entryWidth)
{
    // A 20-bit pattern padded to 148 bits gives 18 rows, the third being its last 4 bits and four
    // 'X'; unpadded it gives 2 rows. Rows past the capacity are not built.
    CString bits = m_pSet->GetPatternBits(i);
    if (pad == Pad::DontCare)
        bits += CString('X', kPadBits);
    // Whole bytes only: a partial last byte is completed by the padding or
    // dropped.
    const int rows = std::min(bits.GetLength() / 8, capacity(entryWidth));
    for (int j = 0; j < rows; ++j)
        setEntryBits(i, j, (entryWidth == 4 && j == 0) ? CString(kDataPidByte) : bits.Mid(8 * j, 8), entryWidth);
    return rows;
}

void CPacketRamBuilder::finish(int rows)
{
    // The size comes from the image's own record size, while the entries were placed by the
    // build's entryWidth, so the two must agree.
    m_pImage->SetUsedBytes(m_pImage->GetRecordSize() * rows * kEntriesPerRow);
}

void CPacketRamBuilder::Build()
{
    int rows = 0;
    for (int i = 0; i < m_pSet->GetCount(); ++i)
        rows = std::max(rows, buildPattern(i, Pad::DontCare, 1));
    finish(rows);
}

void CPacketRamBuilder::BuildUnpadded()
{
    int rows = 0;
    for (int i = 0; i < m_pSet->GetCount(); ++i)
        rows = std::max(rows, buildPattern(i, Pad::None, 1));
    finish(rows);
}

void CPacketRamBuilder::BuildFiltered(const CSplitsFilterData& filter)
{
    const bool hidden[3] = {filter.GetHideInTransactions() != 0, filter.GetHideOutTransactions() != 0,
                            filter.GetHideSetupTransactions() != 0};
    int rows = 0;
    for (int i = 0; i < m_pSet->GetCount(); ++i)
        if (i >= 3 || !hidden[i])
            rows = std::max(rows, buildPattern(i, Pad::DontCare, 1));
    finish(rows);
}

void CPacketRamBuilder::BuildDataMatch()
{
    int rows = 0;
    // A pattern keeps its set index as its bit number even when patterns before it are skipped.
    for (int i = 0; i < m_pSet->GetCount(); ++i)
        if (CUSBPacket::IsDataPid(m_pSet->GetPatternPid(i)))
            rows = std::max(rows, buildPattern(i, Pad::DontCare, 4));
    finish(rows);
}

void CPacketRamBuilder::ClearAddressBits(int address, int bit)
{
    // Row 1 is written below without further checks, so the image must hold at least two rows.
    if (address < 0 || address > 127 || bit < 0 || bit > 7 || capacity(1) < 2)
        return;
    // Byte 1 of a token: the address in bits 0 to 6, endpoint bit 0 in bit 7.
    BYTE* row = m_pImage->GetBuffer() + kEntriesPerRow;
    const BYTE keep = static_cast<BYTE>(~(1u << bit));
    row[address] &= keep;
    // Address 5 is cleared in entries 5 and 133; the other patterns' bits in both stay.
    row[address + 128] &= keep;
}
