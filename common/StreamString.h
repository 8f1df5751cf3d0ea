// Length-prefixed 8-bit strings in a sequential stream: a 32-bit
// little-endian byte count, then the characters without a terminating zero.
// The decoder framework stores every text of its stream records this way.
#pragma once

#include "platform/CString.h"
#include "platform/Stream.h"

// Writes the record; returns the first failing write's result, else S_OK.
HRESULT AfxAtlWriteString(IStream* stream, const CString& text);

// Reads a record into text. A failing read is returned at once and leaves
// text unchanged; a record of length 0 also leaves text unchanged.
HRESULT AfxAtlReadString(IStream* stream, CString& text);
