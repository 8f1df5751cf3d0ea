// A session of a bulk-only mass-storage device and a Bluetooth controller,
// written as a board capture for a sample file: the storage device at
// address 3 (bulk 1 IN, bulk 2 OUT) answers an INQUIRY with 36 bytes after
// a NAK and passes it, then fails a TEST UNIT READY; the controller at
// address 4 (interrupt 1 IN, bulk 2 IN and OUT) takes an HCI Reset command
// and sends an ACL packet of 4 + 8 bytes on bulk 2 OUT.
#pragma once

#include "support/CaptureBuilder.h"
#include "support/UsbmonPcap.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace storagesession {

constexpr BYTE kStorage = 3;
constexpr BYTE kBluetooth = 4;
constexpr BYTE kBulkIn = 1;
constexpr BYTE kBulkOut = 2;

struct SStep
{
    BYTE device;
    BYTE endpoint;  // 0: a control transfer of setup and data
    std::vector<BYTE> setup;
    std::vector<BYTE> data;
    bool in = false;
    bool nakFirst = false;  // a NAKed try before the data
};

inline std::vector<BYTE> Bytes(const testsupport::UsbBytes& b)
{
    return {b.begin(), b.end()};
}

inline std::vector<SStep> Enumeration(BYTE device, const std::vector<BYTE>& descriptor,
                                      const std::vector<BYTE>& configuration)
{
    const BYTE total = static_cast<BYTE>(configuration.size());
    return {
        {device, 0, {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}, descriptor},
        {device, 0, {0x80, 0x06, 0x00, 0x02, 0x00, 0x00, total, 0x00}, configuration},
        {device, 0, {0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, {}},
    };
}

inline std::vector<BYTE> Cbw(BYTE tag, DWORD length, bool in, const std::vector<BYTE>& block)
{
    std::vector<BYTE> b = {'U', 'S', 'B', 'C', tag, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(length >> (8 * i)));
    b.push_back(in ? 0x80 : 0x00);
    b.push_back(0);
    b.push_back(static_cast<BYTE>(block.size()));
    std::vector<BYTE> padded = block;
    padded.resize(16, 0);
    b.insert(b.end(), padded.begin(), padded.end());
    return b;
}

inline std::vector<BYTE> Csw(BYTE tag, BYTE status)
{
    return {'U', 'S', 'B', 'S', tag, 0, 0, 0, 0, 0, 0, 0, status};
}

inline std::vector<SStep> Steps()
{
    using testsupport::ConfigurationDescriptor;
    using testsupport::DeviceDescriptor;
    std::vector<SStep> steps =
        Enumeration(kStorage, Bytes(DeviceDescriptor(0x1D6B, 0x0108, 0, 0, 0, 64)),
                    Bytes(ConfigurationDescriptor(1, {{0, 0, 0x08, 0x06, 0x50, {{0x81, 2, 64, 0}, {0x02, 2, 64, 0}}, {}}})));
    for (const SStep& s : Enumeration(kBluetooth, Bytes(DeviceDescriptor(0x1D6B, 0x0109, 0xE0, 0x01, 0x01, 64)),
                                      Bytes(ConfigurationDescriptor(
                                          1, {{0, 0, 0xE0, 0x01, 0x01,
                                               {{0x81, 3, 16, 1}, {0x82, 2, 64, 0}, {0x02, 2, 64, 0}}, {}}}))))
        steps.push_back(s);
    std::vector<BYTE> inquiry(36, 0x20);
    inquiry[0] = 0x00;
    inquiry[4] = 31;
    const std::vector<SStep> traffic = {
        {kStorage, kBulkOut, {}, Cbw(1, 36, true, {0x12, 0x00, 0x00, 0x00, 0x24, 0x00}), false},
        {kStorage, kBulkIn, {}, inquiry, true, true},
        {kStorage, kBulkIn, {}, Csw(1, 0), true},
        {kStorage, kBulkOut, {}, Cbw(2, 0, false, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), false},
        {kStorage, kBulkIn, {}, Csw(2, 1), true},
        {kBluetooth, 0, {0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00}, {0x03, 0x0C, 0x00}},
        {kBluetooth, kBulkOut, {}, {0x2A, 0x20, 0x08, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, false},
    };
    steps.insert(steps.end(), traffic.begin(), traffic.end());
    return steps;
}

// The session on a full-speed bus without SOFs.
inline void Script(capture_test::CCaptureBuilder& b)
{
    using namespace capture_test;
    b.SetPort(1);
    b.Event(kKindReset, 0, kFull, 10 * 60000);
    for (const SStep& s : Steps()) {
        b.Wait(600);
        if (s.endpoint != 0) {
            if (s.nakFirst) {
                b.Token(kIn, s.device, s.endpoint, kFull);
                b.Handshake(kNak, kFull);
                b.Wait(6000);
            }
            b.Token(s.in ? kIn : kOut, s.device, s.endpoint, kFull);
            b.Data(kData0, s.data, kFull);
            b.Handshake(kAck, kFull);
            b.Wait(58000);
            continue;
        }
        b.Token(kSetup, s.device, 0, kFull);
        b.Data(kData0, s.setup, kFull);
        b.Handshake(kAck, kFull);
        const bool in = (s.setup[0] & 0x80) != 0;
        BYTE toggle = kData1;
        for (size_t at = 0; at < s.data.size(); at += 64) {
            const size_t n = std::min<size_t>(64, s.data.size() - at);
            b.Wait(300);
            b.Token(in ? kIn : kOut, s.device, 0, kFull);
            b.Data(toggle, std::vector<BYTE>(s.data.begin() + static_cast<std::ptrdiff_t>(at),
                                             s.data.begin() + static_cast<std::ptrdiff_t>(at + n)),
                   kFull);
            b.Handshake(kAck, kFull);
            toggle = toggle == kData1 ? kData0 : kData1;
        }
        b.Wait(300);
        b.Token(in ? kOut : kIn, s.device, 0, kFull);
        b.Data(kData1, {}, kFull);
        b.Handshake(kAck, kFull);
        b.Wait(50000);
    }
    b.Finish();
}

} // namespace storagesession
