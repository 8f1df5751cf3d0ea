#include "app/model/CRC.h"

#include "platform/MessageBox.h"

namespace {

constexpr BYTE kInitialRegister = 0x1F;

} // namespace

BYTE CCRC::step(BYTE reg, int bit) const
{
    if (bit != ((reg >> 4) & 1))
        return static_cast<BYTE>((((reg & 0x0F) << 1) ^ (m_wPolynomial & 0x1E)) | (m_wPolynomial & 1));
    return static_cast<BYTE>((reg << 1) & 0x1F);
}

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
        reg = step(reg, i < 32 ? static_cast<int>((bits >> i) & 1) : 0);
    return static_cast<BYTE>(~reg & 0x1F);
}

BYTE CCRC::GetCRC5(const BYTE* data, UINT nBits) const
{
    if (!data || nBits < 1)
        return 0;
    BYTE reg = kInitialRegister;
    for (UINT i = 0; i < nBits; ++i)
        reg = step(reg, (data[i / 8] >> (i % 8)) & 1);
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
