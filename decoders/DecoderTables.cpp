/*
 * Turns a decoder's constant rows into the objects its spec works with: field rows become default
 * attributes, option rows become a list the caller owns. An attribute's position is its id minus
 * the first row's id, so rows must follow their ids without gaps. The other two functions serve a
 * running decoding: one empties the packet before fields are read, the other sizes a field from a
 * count read earlier.
 */
#include "decoders/DecoderTables.h"

#include <cstdint>

CFieldBlock::CFieldBlock(std::span<const SFieldRow> rows)
{
    if (rows.empty())
        return;
    m_wFirstId = rows.front().id;
    m_Attrs.reserve(rows.size());
    for (const SFieldRow& row : rows) {
        const char* abbr = row.abbr ? row.abbr : row.name;
        if (row.variableMax)
            m_Attrs.emplace_back(row.id, row.name, abbr, row.description, row.startBit, row.length,
                                 row.variableMin, row.variableMax);
        else
            m_Attrs.emplace_back(row.id, row.name, abbr, row.description, row.startBit, row.length);
    }
}

WORD CFieldBlock::IdAt(int index) const
{
    return index >= 0 && index < Count() ? m_Attrs[static_cast<size_t>(index)].m_wFieldId : 0;
}

CString CFieldBlock::NameOf(WORD fieldId) const
{
    const SSpecFieldAttr* attr = Find(fieldId);
    return attr ? attr->m_strName : CString();
}

namespace {

// The bits a bound is built with: the list's width, or for a text list the
// whole bytes the number has (at least one).
unsigned char BoundWidth(const SOptionListRows& list, ULONGLONG bound)
{
    if (list.width != SOptionListRows::TextWidth)
        return list.width;
    // 0x5441 gives 16 bits: shifted by 8 it leaves 0x54, by 16 nothing. The limit of 8 is tested
    // first, because shifting a 64-bit value by 64 is undefined.
    unsigned char bytes = 1;
    while (bytes < 8 && (bound >> (8 * bytes)) != 0)
        ++bytes;
    return static_cast<unsigned char>(8 * bytes);
}

} // namespace

SFieldOptionList* NewOptionList(const SOptionListRows& list)
{
    auto* options = new SFieldOptionList(list.fieldId);
    for (const SOptionRow& row : list.rows) {
        const CString abbr(row.abbr);
        const CString name(row.name ? row.name : row.abbr);
        const CAdvAnlzData low(row.low, BoundWidth(list, row.low));
        if (row.low == row.high)
            options->AddOption(name, row.number, low, abbr);
        else
            options->AddOptionRange(name, row.number, low, CAdvAnlzData(row.high, BoundWidth(list, row.high)), abbr);
    }
    return options;
}

DWORD ScaledLength(WORD count, DWORD unitBits)
{
    // A count of 3 with 8-bit units gives 24; 0xFFFF becomes -1, so the product is negative and
    // means the rest.
    const int64_t bits = static_cast<int64_t>(static_cast<int16_t>(count)) * unitBits;
    return bits < 0 ? CProtocolSpec::RestOfData : static_cast<DWORD>(bits);
}

CReqRespProtocolPacket* StartDecoding(CProtocolPacket& packet)
{
    packet.Clean();
    // The packet is already emptied here, even when the cast fails and null is returned.
    auto* reqResp = dynamic_cast<CReqRespProtocolPacket*>(&packet);
    if (!reqResp)
        return nullptr;
    reqResp->SetNumberOfRequestFields(0);
    reqResp->SetNumberOfResponseFields(0);
    return reqResp;
}
