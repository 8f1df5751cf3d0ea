// Golden bytes of archive records, written field by field as the layout
// tables give them (little-endian).
//
//   testsupport::RecordWriter w;
//   w.u32(7).u8(1).u16(0xEFFF).f64(0.5);
//   EXPECT_EQ(stored, w.bytes);
#pragma once

#include "ArchiveBytes.h"

#include <cstring>

namespace testsupport {

struct RecordWriter
{
    Bytes bytes;

    RecordWriter& u8(BYTE v)
    {
        bytes.push_back(v);
        return *this;
    }
    RecordWriter& u16(WORD v) { return raw(&v, sizeof v); }
    RecordWriter& u32(DWORD v) { return raw(&v, sizeof v); }
    RecordWriter& f64(double v) { return raw(&v, sizeof v); }
    // n bytes of the same value.
    RecordWriter& fill(size_t n, BYTE v = 0)
    {
        bytes.insert(bytes.end(), n, v);
        return *this;
    }
    RecordWriter& append(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }

private:
    RecordWriter& raw(const void* p, size_t n)
    {
        const BYTE* b = static_cast<const BYTE*>(p);
        bytes.insert(bytes.end(), b, b + n);  // the machine is little-endian
        return *this;
    }
};

} // namespace testsupport
