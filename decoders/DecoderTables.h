// The tables every decoder of the library is written in, and the step that
// starts a decoding.
//
//   SFieldRow        one field id of a decoder: names, description, layout
//   CFieldBlock      the default attributes of a decoder's block of ids,
//                    built from its rows; answers the spec's attribute and
//                    layer questions
//   SOptionRow       one named value, or range of values, of a field
//   SOptionListRows  the rows of one field's option list
//   NewOptionList    the SFieldOptionList of such rows
//   StartDecoding    a packet emptied for a new decoding
//
// A decoder keeps its texts as data, one row per field id and one row per
// named value, in Windows-1252 as stored; they are converted only where a
// window shows them.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"

#include <span>
#include <vector>

struct SFieldRow
{
    WORD id;
    const char* name;
    const char* abbr;
    const char* description;
    // The default start bit; a decoded field carries where it was read.
    DWORD startBit;
    // The default length in bits.
    DWORD length;
    // 0 for a field of fixed length (minimum = maximum = length); for a
    // variable one its maximum, the minimum being 0.
    DWORD variableMax = 0;
};

class CFieldBlock
{
public:
    // The rows' ids run on from the first row's, one per row.
    explicit CFieldBlock(std::span<const SFieldRow> rows);

    // The default attribute of the id; null outside the block.
    const SSpecFieldAttr* Find(WORD fieldId) const;
    // The layer: the number of ids, the id at an index (0 outside) and an
    // id's field name (empty outside).
    int Count() const { return static_cast<int>(m_Attrs.size()); }
    WORD IdAt(int index) const;
    CString NameOf(WORD fieldId) const;

private:
    WORD m_wFirstId = 0;
    std::vector<SSpecFieldAttr> m_Attrs;
};

struct SOptionRow
{
    // Inclusive bounds; equal for a single value.
    ULONGLONG low;
    ULONGLONG high;
    WORD number;
    const char* abbr;
    // Null when the name is the abbreviation.
    const char* name = nullptr;
};

struct SOptionListRows
{
    WORD fieldId;
    // The bit width the bounds are built with.
    unsigned char width;
    std::span<const SOptionRow> rows;
};

// A new list of the rows in their order (the caller owns it): single values
// added with AddOption, ranges with AddOptionRange.
SFieldOptionList* NewOptionList(const SOptionListRows& list);

// Cleans the packet (no fields, no protocol errors) and, for a
// request/response packet, empties its names, counts and response flag, so
// that a packet decoded again shows nothing of its earlier decoding. Returns
// the request/response packet, or null when the packet is not one.
CReqRespProtocolPacket* StartDecoding(CProtocolPacket& packet);
