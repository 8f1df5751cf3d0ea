// The tables every decoder of the library is written in, and the step that
// starts a decoding.
//
//   SFieldRow        one field id of a decoder: names, description, layout
//   CFieldBlock      the default attributes of a decoder's block of ids,
//                    built from its rows; answers the spec's attribute and
//                    layer questions
//   SOptionRow       one named value, or range of values, of a field
//   TextOption       the row of a value that is text (one character a byte)
//   SOptionListRows  the rows of one field's option list
//   NewOptionList    the SFieldOptionList of such rows
//   SFormatRow       one format id of a decoder and its name
//   ScaledLength     a field length counted by an earlier field
//   StartDecoding    a packet emptied for a new decoding
//   CFieldBlockSpec  the base of a decoder's spec
//
// The shape of a decoder (every decoder of the library follows it; see
// decoders/usbclass/PrinterClassSpec.* for a small one):
//   - an enum of its field ids, one contiguous block;
//   - a texts file: an SFieldRow per id and the SOptionListRows of the
//     fields with named values;
//   - the spec, CFieldBlockSpec<CMySpec>, made by GetInstance only, whose
//     constructor appends the option lists; its InterpretPacketData calls
//     StartDecoding, then reads the fields from the front of the data with
//     the field reader of common/ProtocolSpec.h (ReadNextField on an
//     SFieldCursor; ReadNamedField or ReadFieldMatching for fields whose
//     attribute the decoder names itself), counting the request and
//     response fields in the call, never in the spec, and sets the counts,
//     the names and the response flag its message has;
//   - the packet, a CReqRespProtocolPacket bound to the spec, with a
//     default constructor and constructors from bits and from bytes that
//     decode at once.
// Decoding is safe on several threads (common/ProtocolSpec.h): whatever a
// spec grows while decoding (copies of attributes it names) goes through the
// spec's kept copies or takes a lock of its own. The field reader ends a
// packet at its field limit with one field holding the rest of the data.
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
    // Null when the abbreviation is the name.
    const char* abbr;
    const char* description;
    // The default start bit; a decoded field carries where it was read.
    DWORD startBit;
    // The default length in bits.
    DWORD length;
    // 0 for a field of fixed length (minimum = maximum = length); for a
    // variable one its maximum.
    DWORD variableMax = 0;
    // A variable field's minimum (0 unless given).
    DWORD variableMin = 0;
};

class CFieldBlock
{
public:
    // The rows' ids run on from the first row's, one per row.
    explicit CFieldBlock(std::span<const SFieldRow> rows);

    // The default attribute of the id; null outside the block.
    const SSpecFieldAttr* Find(WORD fieldId) const
    {
        const unsigned index = static_cast<unsigned>(fieldId) - m_wFirstId;
        if (fieldId < m_wFirstId || index >= m_Attrs.size())
            return nullptr;
        // Rows out of step with their ids answer nothing rather than
        // another field's attribute.
        return m_Attrs[index].m_wFieldId == fieldId ? &m_Attrs[index] : nullptr;
    }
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

// The number a text of up to 8 characters is held as: one character a
// byte, the first in the lowest byte ("AT" is 0x5441).
constexpr ULONGLONG TextValue(const char* text)
{
    ULONGLONG value = 0;
    for (int i = 0; i < 8 && text[i]; ++i)
        value |= static_cast<ULONGLONG>(static_cast<unsigned char>(text[i])) << (8 * i);
    return value;
}

// The row of a value that is a text (of printable characters, so that its
// number has as many bytes as the text characters), named name, with an
// abbreviation of its own when abbr is given.
constexpr SOptionRow TextOption(const char* text, WORD number, const char* name, const char* abbr = nullptr)
{
    return {TextValue(text), TextValue(text), number, abbr ? abbr : name, abbr ? name : nullptr};
}

// A list of option rows whose bounds are all built as wide as width bits,
// or, with TextWidth, each as wide as the bytes its number has (the texts of
// TextOption rows).
struct SOptionListRows
{
    static constexpr unsigned char TextWidth = 0;

    WORD fieldId;
    unsigned char width;
    std::span<const SOptionRow> rows;
};

// A new list of the rows in their order (the caller owns it): single values
// added with AddOption, ranges with AddOptionRange.
SFieldOptionList* NewOptionList(const SOptionListRows& list);

// A format a decoder names: its id and its name.
struct SFormatRow
{
    WORD id;
    const char* name;
};

// The length in bits of a field that holds count units of unitBits bits,
// count being a 16-bit field read as a signed number: 0 (the field keeps its
// default length) for a count of 0, all that remains
// (CProtocolSpec::RestOfData) for a negative one.
DWORD ScaledLength(WORD count, DWORD unitBits);

// Cleans the packet (no fields, no protocol errors) and, for a
// request/response packet, sets its counts to 0. Its names and response
// flag stay: a decoding writes those its message has and keeps the others,
// as every decoder of the library does. Returns the request/response
// packet, or null when the packet is not one.
CReqRespProtocolPacket* StartDecoding(CProtocolPacket& packet);

// The single spec of a decoder whose fields are one block of ids: it
// answers the attribute and layer questions from the block, suggests no
// packets and finds no protocol errors.
//   class CMySpec : public CFieldBlockSpec<CMySpec> { ... };
//   CMySpec::CMySpec() : CFieldBlockSpec(kFieldBlock) { ... }
template <class TSpec>
class CFieldBlockSpec : public CSingleProtocolSpec<TSpec>
{
public:
    // 0: the packet stays as it is.
    int GetSuggestedPacket(BYTE /*format*/, CProtocolPacket& /*packet*/) override { return 0; }
    // The protocol error of a decoded packet: always 0, none.
    BYTE CheckProtocol(const CReqRespProtocolPacket& /*packet*/) const { return 0; }

    const SSpecFieldAttr* GetDefaultFieldAttr(WORD fieldId) const override
    {
        const SSpecFieldAttr* attr = m_Block.Find(fieldId);
        return attr ? attr : CProtocolSpec::GetDefaultFieldAttr(fieldId);
    }
    // The block's ids in order, and their field names.
    int GetNumberOfLayerFields() const override { return m_Block.Count(); }
    WORD GetLayerFieldId(int index) const override { return m_Block.IdAt(index); }
    CString GetLayerFieldName(WORD fieldId) const override { return m_Block.NameOf(fieldId); }

protected:
    // The block outlives the spec.
    explicit CFieldBlockSpec(const CFieldBlock& block) : m_Block(block) {}

    const CFieldBlock& Block() const { return m_Block; }

private:
    const CFieldBlock& m_Block;
};
