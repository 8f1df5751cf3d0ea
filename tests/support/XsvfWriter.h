// A small writer of XSVF files for the tests, which also keeps the scans the
// file asks of the chain: every IR and DR value with its length, in order
// (XSDRB, XSDRC and XSDRE pieces make one DR scan).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class XsvfWriter
{
public:
    using Bytes = std::vector<std::uint8_t>;

    // A scan the file asks for: TDI bit k at bit k % 8 of byte k / 8.
    struct Scan
    {
        bool ir;
        std::uint64_t bits;
        Bytes tdi;
    };

    // The value's bytes, least significant first, as many as the length
    // needs (one at least).
    static Bytes Value(std::uint64_t value, std::size_t bytes)
    {
        Bytes out(bytes > 0 ? bytes : 1, 0);
        for (std::size_t i = 0; i < out.size() && i < 8; ++i)
            out[i] = static_cast<std::uint8_t>(value >> (8 * i));
        return out;
    }

    XsvfWriter& Complete() { return Op(0); }
    XsvfWriter& TdoMask(const Bytes& mask) { return Op(1).Exact(mask); }
    XsvfWriter& Sir(std::uint8_t bits, std::uint64_t value)
    {
        Op(2);
        m_bytes.push_back(bits);
        const Bytes v = Value(value, (bits + 7u) / 8);
        m_bytes.insert(m_bytes.end(), v.rbegin(), v.rend());
        m_scans.push_back(Scan{true, bits, Truncated(v, bits)});
        return *this;
    }
    XsvfWriter& Sdr(const Bytes& tdi) { return Op(3).Data(tdi).WholeDr(tdi); }
    XsvfWriter& RunTest(std::uint32_t value) { return Op(4).Word(value); }
    XsvfWriter& Repeat(std::uint8_t times) { return Op(7).Byte(times); }
    XsvfWriter& SdrSize(std::uint32_t bits)
    {
        m_length = bits;
        return Op(8).Word(bits);
    }
    XsvfWriter& SdrTdo(const Bytes& tdi, const Bytes& tdo) { return Op(9).Data(tdi).Exact(tdo).WholeDr(tdi); }
    XsvfWriter& SetSdrMasks(const Bytes& address, const Bytes& data) { return Op(10).Exact(address).Exact(data); }
    XsvfWriter& SdrBegin(const Bytes& tdi) { return Op(12).Data(tdi).PieceDr(tdi, true, false); }
    XsvfWriter& SdrContinue(const Bytes& tdi) { return Op(13).Data(tdi).PieceDr(tdi, false, false); }
    XsvfWriter& SdrEnd(const Bytes& tdi) { return Op(14).Data(tdi).PieceDr(tdi, false, true); }
    XsvfWriter& SdrTdoBegin(const Bytes& tdi, const Bytes& tdo)
    {
        return Op(15).Data(tdi).Exact(tdo).PieceDr(tdi, true, false);
    }
    XsvfWriter& SdrTdoContinue(const Bytes& tdi, const Bytes& tdo)
    {
        return Op(16).Data(tdi).Exact(tdo).PieceDr(tdi, false, false);
    }
    XsvfWriter& SdrTdoEnd(const Bytes& tdi, const Bytes& tdo)
    {
        return Op(17).Data(tdi).Exact(tdo).PieceDr(tdi, false, true);
    }
    XsvfWriter& State(std::uint8_t state) { return Op(18).Byte(state); }
    XsvfWriter& EndIr(std::uint8_t state) { return Op(19).Byte(state); }
    XsvfWriter& EndDr(std::uint8_t state) { return Op(20).Byte(state); }
    XsvfWriter& Comment(const std::string& text)
    {
        Op(22);
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return Byte(0);
    }
    // Any bytes, for instructions the translation refuses.
    XsvfWriter& Raw(const Bytes& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const Bytes& Content() const { return m_bytes; }
    std::string Text() const { return std::string(m_bytes.begin(), m_bytes.end()); }
    const std::vector<Scan>& Scans() const { return m_scans; }
    std::size_t DataBytes() const { return m_length > 8 ? (m_length + 7) / 8 : 1; }

private:
    XsvfWriter& Op(std::uint8_t code) { return Byte(code); }
    XsvfWriter& Byte(std::uint8_t b)
    {
        m_bytes.push_back(b);
        return *this;
    }
    XsvfWriter& Word(std::uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> shift));
        return *this;
    }
    // The TDI value of a shift: B bytes, one at least, most significant first.
    XsvfWriter& Data(Bytes v)
    {
        v.resize(DataBytes(), 0);
        m_bytes.insert(m_bytes.end(), v.rbegin(), v.rend());
        return *this;
    }
    // A value of exactly B bytes (none when the length is 0).
    XsvfWriter& Exact(Bytes v)
    {
        v.resize((m_length + 7) / 8, 0);
        m_bytes.insert(m_bytes.end(), v.rbegin(), v.rend());
        return *this;
    }
    static Bytes Truncated(Bytes value, std::uint64_t bits)
    {
        value.resize((bits + 7) / 8, 0);
        if (bits % 8)
            value.back() &= static_cast<std::uint8_t>((1u << (bits % 8)) - 1);
        return value;
    }
    XsvfWriter& WholeDr(const Bytes& tdi)
    {
        m_scans.push_back(Scan{false, m_length, Truncated(tdi, m_length)});
        return *this;
    }
    XsvfWriter& PieceDr(const Bytes& tdi, bool first, bool last)
    {
        if (first || m_scans.empty() || m_scans.back().ir || m_closed)
            m_scans.push_back(Scan{false, 0, {}});
        Scan& scan = m_scans.back();
        const Bytes piece = Truncated(tdi, m_length);
        for (std::uint64_t k = 0; k < m_length; ++k) {
            if (scan.bits % 8 == 0)
                scan.tdi.push_back(0);
            scan.tdi.back() |= static_cast<std::uint8_t>((piece[k / 8] >> (k % 8) & 1) << (scan.bits % 8));
            ++scan.bits;
        }
        m_closed = last;
        return *this;
    }

    Bytes m_bytes;
    std::vector<Scan> m_scans;
    std::uint32_t m_length = 0;
    bool m_closed = false;
};

} // namespace testsupport
