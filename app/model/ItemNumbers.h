// The running numbers a trace names its items by, in tree order: the
// transfers counted as transfers (all but the lone-item wrappers), splits,
// transactions, packets and bus events. The trace builder numbers each
// page on from the numbers the pages before ended with; a range save
// numbers its copied transfers on in the same way (CUSBTransfer::Renumber).
#pragma once

#include "platform/Types.h"

struct SItemNumbers
{
    DWORD transfers = 0;
    DWORD splits = 0;
    DWORD transactions = 0;
    DWORD packets = 0;
    DWORD events = 0;
};
