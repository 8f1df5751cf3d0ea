// CSerialEepromChip: a 128-byte copy of the first bytes of the board's
// serial EEPROM, read through the hardware interface. Only raw bytes are
// moved here; the record layout belongs to the hardware access layer.
#pragma once

#include "platform/Types.h"

#include <array>

class CHwInterface;

class CSerialEepromChip
{
public:
    static constexpr int kImageSize = 128;

    CSerialEepromChip() = default;
    virtual ~CSerialEepromChip() = default;

    void SetInterface(CHwInterface* hw) { m_pInterface = hw; }
    // Kept for the hardware object; the reads do not look at it.
    void SetSimulationMode(BOOL on) { m_bSimulation = on; }
    BOOL IsSimulationMode() const { return m_bSimulation; }

    // Reads n bytes of the EEPROM into buffer (which may be the image
    // itself) and the image's first n bytes. A failed read changes neither
    // and returns FALSE.
    BOOL Read(BYTE* buffer, int n);
    BOOL ReadFirst64(BYTE* buffer) { return Read(buffer, 64); }
    BYTE GetByte(int i) const { return m_image[static_cast<size_t>(i)]; }
    BYTE* GetImage() { return m_image.data(); }
    const BYTE* GetImage() const { return m_image.data(); }

private:
    CHwInterface* m_pInterface = nullptr;
    std::array<BYTE, kImageSize> m_image{};
    BOOL m_bSimulation = TRUE;
};
