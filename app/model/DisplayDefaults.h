// The default cells of the display settings, as data: one row per cell.
#pragma once

#include "app/model/DisplayCell.h"

#include <span>

// Where a default cell goes: a group of the settings or one of its single
// cells.
enum class DefaultCellSlot
{
    PacketField,
    PacketType,
    EventType,
    TransactionType,
    SplitType,
    TransferField,
    OtherField,
    VBusValue,
    OperatingCurrent,
    DataPatternTriggered,
    Handshake,
    InterpretedData,
    Port1,
    Port2,
    HighSpeed,
    FullSpeed,
    LowSpeed,
    PacketNumber,
    EventNumber,
    TransactionNumber,
    SplitNumber,
    TransferNumber,
    ProtocolError,
    Mnemonics,
    CompactMode,
    IdleTime
};

// One default cell; the members not listed keep the defaults of a new
// CDisplayCell (visible, has tip, gap 0, bit ordering 0).
struct DefaultCell
{
    DefaultCellSlot slot;
    int idWord;
    const char* header;
    const char* tip;
    int format;
    BYTE length;
    COLORREF text;
    COLORREF background;
    BYTE drawKind;
    bool readOnly;
};

// Every default cell; the cells of a group in the group's order.
std::span<const DefaultCell> DefaultCells();

// Gives a cell the values of a default row.
void ApplyDefault(CDisplayCell& cell, const DefaultCell& row);
