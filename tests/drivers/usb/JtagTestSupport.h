// What the JTAG tests share: a test XSVF file covering every instruction the
// translation knows, with shifts across byte boundaries, and the comparison
// of the scans a TAP saw with those the file asks for.
#pragma once

#include "support/XsvfWriter.h"
#include "support/boardsim/SimJtag.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quaskotest {

using testsupport::XsvfWriter;

// A program of IR and DR scans; `everything` adds the instructions outside
// players may not know (the XSDRB/C/E pieces, XSETSDRMASKS); a DR scan of
// `longScan` bytes ends it.
inline XsvfWriter CoveringXsvf(bool everything, std::size_t longScan = 0)
{
    XsvfWriter w;
    w.Comment("test program").Repeat(0).EndIr(0).EndDr(0).State(0).State(1).RunTest(0);
    w.Sir(6, 0x09).SdrSize(32).TdoMask(XsvfWriter::Value(0, 4)).SdrTdo(XsvfWriter::Value(0x89ABCDEF, 4),
                                                                       XsvfWriter::Value(0, 4));
    w.Sir(6, 0x02).SdrSize(20).TdoMask(XsvfWriter::Value(0, 3)).Sdr(XsvfWriter::Value(0xA5C3F, 3));
    w.RunTest(150).Sdr(XsvfWriter::Value(0x5A3C1, 3)).SdrTdo(XsvfWriter::Value(0x00F0F, 3), XsvfWriter::Value(0, 3));
    w.RunTest(0).Sir(13, 0x1FDF).SdrSize(9).TdoMask(XsvfWriter::Value(0, 2)).Sdr(XsvfWriter::Value(0x1FF, 2));
    if (everything) {
        w.SdrSize(12).SetSdrMasks(XsvfWriter::Value(0xF, 2), XsvfWriter::Value(0xF, 2));
        w.SdrBegin(XsvfWriter::Value(0xABC, 2))
            .SdrContinue(XsvfWriter::Value(0x123, 2))
            .SdrEnd(XsvfWriter::Value(0x456, 2));
        w.SdrTdoBegin(XsvfWriter::Value(0x789, 2), XsvfWriter::Value(0, 2))
            .SdrTdoContinue(XsvfWriter::Value(0xDEF, 2), XsvfWriter::Value(0, 2))
            .SdrTdoEnd(XsvfWriter::Value(0x0F0, 2), XsvfWriter::Value(0, 2));
    }
    if (longScan > 0) {
        std::vector<std::uint8_t> value(longScan);
        for (std::size_t i = 0; i < longScan; ++i)
            value[i] = static_cast<std::uint8_t>(i * 37 + 5);
        w.SdrSize(static_cast<std::uint32_t>(8 * longScan)).Sdr(value);
    }
    w.State(0).Complete();
    return w;
}

inline std::string Describe(bool ir, std::uint64_t bits, const std::vector<std::uint8_t>& tdi)
{
    std::ostringstream out;
    out << (ir ? "IR " : "DR ") << bits << " bits:";
    for (auto b : tdi)
        out << ' ' << std::hex << static_cast<int>(b);
    return out.str();
}

// The scans a TAP saw, as the file's list describes them.
inline std::vector<std::string> Described(const std::vector<boardsim::JtagScan>& scans)
{
    std::vector<std::string> out;
    for (const auto& s : scans)
        out.push_back(Describe(s.ir, s.bits, s.tdi));
    return out;
}

inline std::vector<std::string> Described(const std::vector<XsvfWriter::Scan>& scans)
{
    std::vector<std::string> out;
    for (const auto& s : scans)
        out.push_back(Describe(s.ir, s.bits, s.tdi));
    return out;
}

} // namespace quaskotest
