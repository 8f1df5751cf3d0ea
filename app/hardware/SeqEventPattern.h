// CSeqEventPattern: one ternary pattern over the 13-bit event address of the
// sequencer's event memory, standing for the set of addresses that match one
// sequencer event code (or a combination of codes).
//
// The text holds 13 characters, '0', '1' or 'X' (either), most significant
// address bit first:
//   position 0       protocol or timing error (address bit 12)
//   positions 1..4   bus-event number, position 1 its most significant bit
//                    (address bits 11..8)
//   positions 5..12  hits of patterns 7 down to 0 (address bits 7..0);
//                    positions 5..10 also carry the 6-bit extra field of
//                    the codes 80 to 100.
#pragma once

#include "platform/Object.h"
#include "platform/Types.h"

class CSeqEventPattern : public CObject
{
public:
    static constexpr int kLength = 13;
    // Positions of the fields in the text.
    static constexpr int kErrorPos = 0;
    static constexpr int kFirstTypePos = 1;
    static constexpr int kTypeLength = 4;
    // The character of pattern n's hit is kLength - 1 - n.

    // Only the terminator: the text is set by Assign or BuildFromCode.
    CSeqEventPattern();
    explicit CSeqEventPattern(BYTE code);
    CSeqEventPattern(const CSeqEventPattern& other);
    CSeqEventPattern& operator=(const CSeqEventPattern& other);
    ~CSeqEventPattern() override;

    // Sets the text of an event code: a pattern hit (0 to 7), a pattern
    // miss (32 to 39), a bus event (64 to 100), the protocol error (128),
    // no protocol error (129), every event (130), every packet (131).
    // Other codes leave the text as it is.
    void BuildFromCode(BYTE code);
    void Assign(const CSeqEventPattern& other);
    // Intersects the other pattern into this one, position by position:
    // the other's '0' or '1' needs the same character or 'X' here and is
    // taken; its 'X' keeps this character. FALSE at the first position
    // where the two exclude each other (the positions before it are
    // already changed, so the pattern is then to be dropped).
    BOOL Merge(const CSeqEventPattern& other);
    // Positions 1 to 4 read as a binary number ('1' a one, anything else a
    // zero): the bus-event number.
    BYTE GetTypeValue() const;

    const char* GetText() const { return m_text; }
    char GetAt(int position) const { return m_text[position]; }
    void SetAt(int position, char c) { m_text[position] = c; }

private:
    char m_text[kLength + 1] = {};
};
