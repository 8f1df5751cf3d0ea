// CDisplayCell: the definition of one cell of a trace row (one field of a
// packet, split, transaction or transfer): header and tip texts, data
// format, width, colours and flags. The display settings own the cells;
// the cell editors of a row copy a definition and carry the row's values.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"

class CArchive;

class CDisplayCell : public CObject
{
public:
    // Data formats of a cell's value. The odd forms 3 and 5 accept the
    // don't-care digit X when a value is typed; their radix is that of 2
    // and 4.
    enum DataFormat
    {
        Decimal = 0,
        Float = 1,
        Hex = 2,
        HexDontCare = 3,
        Binary = 4,
        BinaryDontCare = 5,
        Name = 6,
        String = 7
    };

    // Group flags in the high byte of the id word.
    static constexpr int PacketFieldFlag = 0x100;
    static constexpr int PacketTypeFlag = 0x200;
    static constexpr int EventTypeFlag = 0x400;
    static constexpr int TransactionTypeFlag = 0x800;
    static constexpr int SplitTypeFlag = 0x1000;
    static constexpr int TransferFieldFlag = 0x2000;

    CDisplayCell() = default;
    ~CDisplayCell() override = default;

    // The field id: the low byte of the id word.
    int GetId() const { return m_nIdWord & 0xFF; }
    // The group flags: the id word masked with 0xFF00.
    int GetIdFlags() const { return m_nIdWord & 0xFF00; }
    void SetIdWord(int idWord) { m_nIdWord = idWord; }
    int GetIdWord() const { return m_nIdWord; }

    // The cell record: version, id word, format, gap, tip flag, header,
    // colours, read-only flag, tip text, visible flag, length, draw kind and
    // bit ordering. A record of version 1 has no bit ordering and leaves the
    // cell's own; the cell keeps its version 2 whatever it read.
    void Serialize(CArchive& ar) override;

    // Copies every member but the record version.
    void CopyFrom(const CDisplayCell& other);

    // Width in pixels of the cell's rectangle at a character width: the
    // value's characters and 12 pixels of frame; the two-icon kind 5 is
    // always 82 pixels wide.
    int GetPixelWidth(int charWidth) const;

    // Which drawing variant the cell editor uses (0: header text over value
    // text; the others place icons).
    BYTE m_nDrawKind = 0;
    COLORREF m_crBackground = 0xC0C0C0;
    COLORREF m_crText = 0x000000;
    // Drawn, and answering hit tests, tips and clicks.
    BOOL m_bVisible = TRUE;
    // The value cannot be edited in place (program editors only).
    BOOL m_bReadOnly = TRUE;
    BOOL m_bHasTip = TRUE;
    // Stored and edited with the cell; no drawing reads it.
    BYTE m_nGapSize = 0;
    // Prefix of the cell's tool tip ("Packet Identifier: " and the value).
    CString m_strTip;
    // The caption of the header line.
    CString m_strHeader;
    // How the value is written (DataFormat).
    int m_nDataFormat = Hex;
    // Width of the value in characters.
    BYTE m_nLength = 5;
    // 0 "MSB --> LSB", 1 "LSB --> MSB".
    BYTE m_nBitOrdering = 0;
    // Version of the cell's stored record.
    int m_nVersion = 2;

private:
    int m_nIdWord = 0;
};
