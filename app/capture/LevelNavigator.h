// What the trace store asks of its document's navigator: an item's position
// under one level mask converted to another, and the place in the sample
// file where the next page's memories go. The navigator (CTraceNavigator,
// app/tracedoc) implements it.
#pragma once

#include "platform/Types.h"

class CTracePosition;

class ILevelNavigator
{
public:
    // The same item as pos under mask (1, 3, 7 or 15).
    virtual void ConvertLevel(CTracePosition& out, const CTracePosition& pos, DWORD mask) = 0;
    // The offset the page writes read and advance.
    virtual DWORD* GetNextFreeDataOffset() = 0;

protected:
    ~ILevelNavigator() = default;
};
