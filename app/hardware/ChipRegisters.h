// Register access of the chip objects: one byte at a time through the
// hardware interface, multi-byte values low byte first at consecutive
// addresses, stopping at the first failed access.
#pragma once

#include "app/hardware/HwInterface.h"
#include "platform/Types.h"

namespace hw {

// Writes the low `bytes` bytes of value to (group, first), (group, first +
// 1), ...; FALSE at the first failed write (the rest stay unwritten) or
// without an interface.
inline BOOL WriteValue(CHwInterface* hw, BYTE group, DWORD first, DWORD value, int bytes = 4)
{
    if (!hw)
        return FALSE;
    for (int i = 0; i < bytes; ++i) {
        if (!hw->WriteRegister(group, first + static_cast<DWORD>(i), static_cast<BYTE>(value >> (8 * i))))
            return FALSE;
    }
    return TRUE;
}

// Reads `bytes` bytes from (group, first) on into a value, low byte first;
// FALSE at the first failed read, value then unchanged.
inline BOOL ReadValue(CHwInterface* hw, BYTE group, DWORD first, DWORD& value, int bytes = 4)
{
    if (!hw)
        return FALSE;
    DWORD v = 0;
    for (int i = 0; i < bytes; ++i) {
        BYTE b = 0;
        if (!hw->ReadRegister(group, first + static_cast<DWORD>(i), b))
            return FALSE;
        v |= static_cast<DWORD>(b) << (8 * i);
    }
    value = v;
    return TRUE;
}

} // namespace hw
