// CPacketBitFormatter: turns one packet pattern into its bit string, the
// '0' / '1' / 'X' text from which the packet-recognition memory is built.
//
// The string is read in groups of 8 characters; each group is one byte as
// the analyzer assembles it from the bus, most significant bit first, and
// the groups follow in the order the bytes are sent (PID byte first, no
// sync). Fields go on the bus least significant bit first, so each field
// is placed to the left of the bits of its byte already pending.
#pragma once

#include "platform/CString.h"

class CUSBPacket;

class CPacketBitFormatter
{
public:
    CPacketBitFormatter() = default;
    virtual ~CPacketBitFormatter() = default;

    // The packet's bit string. A payload that refers to a data block is
    // replaced by payloadOverride (the block's bits, as the caller found
    // them). Empty for a bus event or a PID without a builder (0).
    virtual CString GetPacketBits(const CUSBPacket& packet, const CString& payloadOverride);

    // Empties the pending group.
    void Reset() { m_pending.Empty(); }
    // Adds a field's bits (most significant first) to the pending group;
    // returns the groups completed by it (0, 8 or 16 characters), first
    // sent first.
    CString AppendField(const CString& bits);

    // The builders of the packet kinds (the packet as GetPacketBits got it).
    CString GetTokenBits();
    CString GetSofBits();
    CString GetHandshakeBits();
    CString GetDataPacketBits();
    CString GetSplitBits();
    CString GetRawDataBits();

private:
    // A header field's binary text, 'X' for don't care.
    CString field(int id) const;
    // The CRC5 text in the order it fills its byte.
    CString crc5() const;
    // The payload's bits: the override or the payload's binary text.
    CString payload() const;
    // PID and Check after a reset: the PID byte.
    CString pidByte();

    const CUSBPacket* m_pPacket = nullptr;
    CString m_override;
    // The bits of the byte being filled (at most 8).
    CString m_pending;
};
