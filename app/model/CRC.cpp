#include "app/model/CRC.h"

#include "platform/MessageBox.h"

namespace {

constexpr BYTE kInitialRegister = 0x1F;

// The shift register after one more input bit (0 or 1): when it differs
// from the register's top bit, the shifted register (whose bit 0 is clear)
// takes the polynomial's five bits.
inline BYTE stepRegister(BYTE reg, int bit, WORD polynomial)
{
    const unsigned feedback = static_cast<unsigned>(bit ^ ((reg >> 4) & 1)) & 1u;
    return static_cast<BYTE>(((reg << 1) & 0x1E) ^ ((0u - feedback) & polynomial & 0x1Fu));
}

} // namespace

BYTE CCRC::GetCRC5(DWORD bits, int nBits) const
{
    if (nBits > 64) {
        AfxMessageBox("CRC computing error.\nExtra bits.", MB_OK | MB_ICONERROR);
        return 0;
    }
    if (nBits < 1)
        return 0;
    BYTE reg = kInitialRegister;
    for (int i = 0; i < nBits; ++i)
        reg = stepRegister(reg, i < 32 ? static_cast<int>((bits >> i) & 1) : 0, m_wPolynomial);
    return static_cast<BYTE>(~reg & 0x1F);
}

BYTE CCRC::GetCRC5(const BYTE* data, UINT nBits) const
{
    if (!data || nBits < 1)
        return 0;
    BYTE reg = kInitialRegister;
    for (UINT i = 0; i < nBits; ++i)
        reg = stepRegister(reg, (data[i / 8] >> (i % 8)) & 1, m_wPolynomial);
    return static_cast<BYTE>(~reg & 0x1F);
}

WORD CCRC::GetCRC16(const BYTE* data, UINT nBytes) const
{
    if (!data || nBytes == 0)
        return 0;
    // The register kept bit-reversed, so that the bits go in least
    // significant first without reversing each byte.
    WORD reflected = 0;
    for (int i = 0; i < 16; ++i)
        if (m_wPolynomial & (1u << i))
            reflected = static_cast<WORD>(reflected | (0x8000u >> i));
    WORD reg = 0xFFFF;
    for (UINT n = 0; n < nBytes; ++n) {
        reg = static_cast<WORD>(reg ^ data[n]);
        for (int k = 0; k < 8; ++k)
            reg = static_cast<WORD>((reg & 1) ? ((reg >> 1) ^ reflected) : (reg >> 1));
    }
    return static_cast<WORD>(~reg);
}
