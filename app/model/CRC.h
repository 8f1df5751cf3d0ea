// The 5-bit CRC of USB token fields (tokens, start-of-frame and split
// tokens). Callers build a local generator with the polynomial; the USB
// token polynomial is 5 (x^5 + x^2 + 1):
//
//   CCRC crc(5);
//   BYTE c = crc.GetCRC5(address | (endpoint << 7), 11);
#pragma once

#include "platform/Types.h"

class CCRC
{
public:
    explicit CCRC(WORD polynomial) : m_wPolynomial(polynomial) {}
    virtual ~CCRC() = default;

    // The CRC5 over the nBits least significant bits of bits, least
    // significant bit first (bits beyond the 32 of the value count as 0).
    // The result is in bits 4-0, bit 4 the first CRC bit on the wire; a
    // packet that keeps its CRC field in wire order reverses the five bits.
    // nBits below 1 gives 0; above 64 shows "CRC computing error.\nExtra
    // bits." and gives 0.
    BYTE GetCRC5(DWORD bits, int nBits) const;

    // The same over a bit string of any length: nBits bits of data, byte by
    // byte, each byte least significant bit first (the order USB sends
    // them). nBits below 1 gives 0.
    BYTE GetCRC5(const BYTE* data, UINT nBits) const;

    // The USB data CRC16 over whole bytes with the generator's polynomial
    // (0x8005 for USB data packets): register preset to all ones, each byte
    // least significant bit first, the register's complement as the result.
    // The result is in the order USB sends it: bit 0 is the first CRC bit on
    // the wire, so the packet carries its low byte first ("123456789" gives
    // 0xB4C8). No bytes give 0.
    WORD GetCRC16(const BYTE* data, UINT nBytes) const;

    WORD GetPolynomial() const { return m_wPolynomial; }

private:
    WORD m_wPolynomial;
};
