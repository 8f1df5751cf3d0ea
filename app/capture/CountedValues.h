// The stored form of a list of plain values in the trace summaries and
// statistics: a 32-bit count, then each value at its own size. Loading
// checks the count against what the archive still holds before the list is
// sized (CArchiveException::endOfFile).
#pragma once

#include "platform/Archive.h"

template <class ARRAY>
void SerializeCountedValues(CArchive& ar, ARRAY& values)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(values.GetSize());
        for (const auto& v : values)
            ar << v;
        return;
    }
    DWORD count = 0;
    ar >> count;
    ar.RequireRemaining(count, sizeof(*values.GetData()));
    values.SetSize(count);
    for (auto& v : values)
        ar >> v;
}
