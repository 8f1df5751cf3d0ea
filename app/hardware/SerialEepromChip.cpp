#include "app/hardware/SerialEepromChip.h"

#include "app/hardware/HwInterface.h"

#include <algorithm>
#include <cstring>

BOOL CSerialEepromChip::Read(BYTE* buffer, int n)
{
    if (!m_pInterface || !buffer || n < 0)
        return FALSE;
    // Read aside first: a failed read leaves the image and the caller's
    // buffer as they were.
    std::array<BYTE, 256> read{};
    const int count = std::min<int>(n, static_cast<int>(read.size()));
    if (!m_pInterface->ReadSerialEeprom(read.data(), count))
        return FALSE;
    std::memcpy(buffer, read.data(), static_cast<size_t>(count));
    const int kept = std::min(count, kImageSize);
    std::memcpy(m_image.data(), read.data(), static_cast<size_t>(kept));
    return TRUE;
}
