// Decoding PPP frames in HDLC-like framing, one frame of 40 octets (address
// and control, protocol, information, FCS) a decoding, octet-stuffed as an
// asynchronous link sends it and bit-stuffed as a synchronous one does.
// The goal is a million frames a second and more on one core; the figure
// is items_per_second.
//   build/bin/decoders_bench --benchmark_filter=Hdlc --benchmark_min_time=0.5
#include "decoders/seriallink/HDLCSpec.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using Octets = std::vector<uint8_t>;

// Frames of 40 octets with an FCS, their information varied so that some
// octets need escaping or stuffing.
std::vector<Octets> Frames()
{
    std::vector<Octets> frames;
    for (int f = 0; f < 16; ++f) {
        Octets frame = {0xFF, 0x03, 0xC0, 0x21};
        for (int i = 0; frame.size() < 38; ++i)
            frame.push_back(static_cast<uint8_t>((f * 37 + i * 11) & 0xFF));
        uint16_t fcs = 0xFFFF;
        for (uint8_t octet : frame) {
            fcs ^= octet;
            for (int bit = 0; bit < 8; ++bit)
                fcs = static_cast<uint16_t>(fcs & 1 ? (fcs >> 1) ^ 0x8408 : fcs >> 1);
        }
        fcs = static_cast<uint16_t>(~fcs);
        frame.push_back(static_cast<uint8_t>(fcs));
        frame.push_back(static_cast<uint8_t>(fcs >> 8));
        frames.push_back(frame);
    }
    return frames;
}

CAdvAnlzData OctetStuffed(const Octets& frame)
{
    CByteArray out;
    out.Add(0x7E);
    for (uint8_t octet : frame) {
        if (octet == 0x7E || octet == 0x7D || octet < 0x20) {
            out.Add(0x7D);
            out.Add(static_cast<BYTE>(octet ^ 0x20));
        } else {
            out.Add(octet);
        }
    }
    out.Add(0x7E);
    return CAdvAnlzData(out);
}

CAdvAnlzData BitStuffed(const Octets& frame)
{
    std::vector<uint8_t> bits;
    int ones = 0;
    const auto octet = [&](uint8_t value, bool stuff) {
        for (int k = 0; k < 8; ++k) {
            const uint8_t bit = (value >> k) & 1;
            bits.push_back(bit);
            if (!stuff)
                continue;
            ones = bit ? ones + 1 : 0;
            if (ones == 5) {
                bits.push_back(0);
                ones = 0;
            }
        }
        if (!stuff)
            ones = 0;
    };
    octet(0x7E, false);
    for (uint8_t value : frame)
        octet(value, true);
    octet(0x7E, false);
    CByteArray out;
    for (size_t i = 0; i < bits.size(); i += 8) {
        BYTE value = 0;
        for (size_t k = 0; k < 8 && i + k < bits.size(); ++k)
            value |= static_cast<BYTE>(bits[i + k] << k);
        out.Add(value);
    }
    return CAdvAnlzData(out, static_cast<DWORD>(bits.size()));
}

void Decode(benchmark::State& state, int framing)
{
    std::vector<CAdvAnlzData> inputs;
    for (const Octets& frame : Frames())
        inputs.push_back(framing == HdlcBitStuffed ? BitStuffed(frame) : OctetStuffed(frame));
    CAdvAnlzHDLCSpec& spec = *CAdvAnlzHDLCSpec::GetInstance();
    // Decoded again into one packet, as a caller that hands the decoder its
    // packet does.
    CProtocolPacket packet;
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spec.InterpretPacketData(inputs[next], packet, framing));
        next = next + 1 == inputs.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HdlcOctetStuffedFrames(benchmark::State& state)
{
    Decode(state, HdlcOctetStuffed);
}
BENCHMARK(BM_HdlcOctetStuffedFrames);

void BM_HdlcBitStuffedFrames(benchmark::State& state)
{
    Decode(state, HdlcBitStuffed);
}
BENCHMARK(BM_HdlcBitStuffedFrames);

} // namespace
