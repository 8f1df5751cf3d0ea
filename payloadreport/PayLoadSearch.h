// The pattern search over a payload report's bytes: the request the view
// keeps and the dialog edits, and what the engine (CPayLoadRowBuilder::
// Search, PayLoadSearch.cpp) asks of whoever shows its progress. The
// payloads are searched as one stream in report order, across payload and
// group borders, in windows of 2,048 bytes that overlap by the pattern's
// length less one, forward or backward.
#pragma once

#include "payloadreport/PayLoadRowBuilder.h"

#include "platform/Types.h"

#include <vector>

class CPayLoadSearchRequest
{
public:
    std::vector<BYTE> m_pattern;
    // One per pattern byte: a 1 bit is not compared.
    std::vector<BYTE> m_mask;
    // Where the search starts: the last hit's first byte (forward) or last
    // byte (backward), or row and column -1 / past the last column for the
    // report's start or end.
    CPayLoadPosition m_position;
    int m_nDirection = 1;  // 1 forward, 0 backward
};

// Told by the engine between windows: false to stop (cancelled).
class IPayLoadSearchProgress
{
public:
    virtual ~IPayLoadSearchProgress() = default;
    virtual void Start() = 0;
    virtual bool Continue() = 0;
    virtual void Stop() = 0;
};

namespace payloadsearch {

constexpr int kWindow = 2048;

// The first position at or after from (forward) where pattern matches in
// bytes, or the last one whose end lies at or before to; -1 when none.
long long FindForward(const BYTE* bytes, long long count, const std::vector<BYTE>& pattern,
                      const std::vector<BYTE>& mask);
long long FindBackward(const BYTE* bytes, long long count, const std::vector<BYTE>& pattern,
                       const std::vector<BYTE>& mask);

} // namespace payloadsearch
