// A stream for tests that fails after a given number of bytes.
//
// Writes are kept and can be read back. Once the byte limit is reached,
// every read or write fails with the given result: a transfer that crosses
// the limit moves the bytes up to it, reports that count, and fails.
#pragma once

#include "platform/Stream.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

class CFailingStream : public IStream
{
public:
    CFailingStream(ULONG limit, HRESULT failure) : m_limit(limit), m_failure(failure) {}
    // Reads come from these bytes.
    CFailingStream(std::vector<BYTE> bytes, ULONG limit, HRESULT failure)
        : m_bytes(std::move(bytes)), m_limit(limit), m_failure(failure)
    {
    }

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        const ULONG allowed = std::min<ULONG>(size, m_limit - m_moved);
        const ULONG available =
            m_readPos < m_bytes.size() ? static_cast<ULONG>(m_bytes.size() - m_readPos) : 0;
        const ULONG n = std::min(allowed, available);
        if (n > 0)
            std::memcpy(buffer, m_bytes.data() + m_readPos, n);
        m_readPos += n;
        m_moved += n;
        if (read)
            *read = n;
        if (n < size)
            return n < allowed ? S_FALSE : m_failure;
        return S_OK;
    }

    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override
    {
        const ULONG n = std::min<ULONG>(size, m_limit - m_moved);
        const auto* p = static_cast<const BYTE*>(buffer);
        m_bytes.insert(m_bytes.end(), p, p + n);
        m_moved += n;
        if (written)
            *written = n;
        return n < size ? m_failure : S_OK;
    }

    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
    size_t m_readPos = 0;
    ULONG m_limit;
    ULONG m_moved = 0;
    HRESULT m_failure;
};
