// A session of two class devices, written both as a board capture (for a
// sample file) and as a usbmon capture (for tshark): a 4-port full-speed
// hub at address 1 and a communication device (abstract control model) at
// address 2, each enumerated (GET_DESCRIPTOR, SET_CONFIGURATION), then the
// hub's GET_DESCRIPTOR (hub), GET_STATUS (port 1) and SET_FEATURE
// (PORT_RESET), the device's SET_LINE_CODING 9600 8N1,
// SET_CONTROL_LINE_STATE, GET_LINE_CODING, SEND_ENCAPSULATED_COMMAND "ATZ",
// a SERIAL_STATE notification on interrupt endpoint 3 IN, bulk data on
// endpoint 2 OUT, and a SET_LINE_CODING to address 5, a device that nothing
// is assigned to.
// A second session: a low-speed wheel mouse at address 4 (control packets
// of 8 bytes) enumerated, asked for its report descriptor
// (GET_DESCRIPTOR(Report) of interface 0), then one report on interrupt
// endpoint 1 IN (MouseScript, WriteMousePcap).
#pragma once

#include "support/CaptureBuilder.h"
#include "support/UsbmonPcap.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace classsession {

constexpr BYTE kHub = 1;
constexpr BYTE kSerial = 2;
constexpr BYTE kOther = 5;
constexpr BYTE kNotifyEndpoint = 3;  // IN
constexpr BYTE kDataEndpoint = 2;    // OUT
constexpr BYTE kMouse = 4;
constexpr BYTE kMouseEndpoint = 1;   // IN

struct SStep
{
    BYTE device;
    BYTE endpoint;  // 0: a control transfer of setup and data
    std::vector<BYTE> setup;
    std::vector<BYTE> data;
    bool in = false;  // direction of a non-control transfer
};

inline std::vector<BYTE> HubDeviceDescriptor()
{
    const testsupport::UsbBytes d = testsupport::DeviceDescriptor(0x1D6B, 0x0002, 9, 0, 0, 64);
    return {d.begin(), d.end()};
}
inline std::vector<BYTE> HubConfiguration()
{
    const testsupport::UsbBytes c = testsupport::ConfigurationDescriptor(1, {{0, 0, 9, 0, 0, {{0x81, 3, 1, 255}}, {}}});
    return {c.begin(), c.end()};
}
inline std::vector<BYTE> SerialDeviceDescriptor()
{
    const testsupport::UsbBytes d = testsupport::DeviceDescriptor(0x1D6B, 0x0104, 0x02, 0, 0, 64);
    return {d.begin(), d.end()};
}
inline std::vector<BYTE> SerialConfiguration()
{
    const testsupport::UsbBytes c = testsupport::ConfigurationDescriptor(
        1, {{0, 0, 0x02, 0x02, 0x01, {{0x80 | kNotifyEndpoint, 3, 16, 16}}, {5, 0x24, 0x00, 0x10, 0x01}},
            {1, 0, 0x0A, 0x00, 0x00, {{0x82, 2, 64, 0}, {kDataEndpoint, 2, 64, 0}}, {}}});
    return {c.begin(), c.end()};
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

// The session's transfers in order.
inline std::vector<SStep> Steps()
{
    std::vector<SStep> steps = Enumeration(kHub, HubDeviceDescriptor(), HubConfiguration());
    for (const SStep& s : Enumeration(kSerial, SerialDeviceDescriptor(), SerialConfiguration()))
        steps.push_back(s);
    const std::vector<BYTE> lineCoding = {0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08};  // 9600 8N1
    const std::vector<SStep> traffic = {
        {kHub, 0, {0xA0, 0x06, 0x00, 0x29, 0x00, 0x00, 0x09, 0x00}, {0x09, 0x29, 0x04, 0x00, 0x00, 0x32, 0x64, 0x00, 0xFF}},
        {kHub, 0, {0xA3, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00}, {0x01, 0x01, 0x01, 0x00}},
        {kHub, 0, {0x23, 0x03, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00}, {}},
        {kSerial, 0, {0x21, 0x20, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00}, lineCoding},
        {kSerial, 0, {0x21, 0x22, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}, {}},
        {kSerial, 0, {0xA1, 0x21, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00}, lineCoding},
        {kSerial, 0, {0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00}, {'A', 'T', 'Z', '\r'}},
        {kSerial, kNotifyEndpoint, {}, {0xA1, 0x20, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00}, true},
        {kSerial, kDataEndpoint, {}, {'h', 'e', 'l', 'l', 'o'}, false},
        {kOther, 0, {0x21, 0x20, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00}, lineCoding},
    };
    steps.insert(steps.end(), traffic.begin(), traffic.end());
    return steps;
}

// A wheel mouse's report descriptor: three buttons, X, Y and wheel from
// -127 to 127 (27 items).
inline std::vector<BYTE> MouseReportDescriptor()
{
    return {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29,
            0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05,
            0x81, 0x03, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38, 0x15, 0x81, 0x25, 0x7F, 0x75,
            0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0};
}

// The mouse session's transfers in order: its configuration names the HID
// interface (boot mouse) with its HID descriptor, so that tshark knows the
// report descriptor's class.
inline std::vector<SStep> MouseSteps()
{
    const testsupport::UsbBytes d = testsupport::DeviceDescriptor(0x1D6B, 0x0C01, 0, 0, 0, 8);
    const std::vector<BYTE> report = MouseReportDescriptor();
    const BYTE length = static_cast<BYTE>(report.size());
    const testsupport::UsbBytes hid = {9, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, length, 0x00};
    const testsupport::UsbBytes c = testsupport::ConfigurationDescriptor(
        1, {{0, 0, 0x03, 0x01, 0x02, {{0x80 | kMouseEndpoint, 3, 4, 10}}, hid}});
    std::vector<SStep> steps = Enumeration(kMouse, {d.begin(), d.end()}, {c.begin(), c.end()});
    steps.push_back({kMouse, 0, {0x81, 0x06, 0x00, 0x22, 0x00, 0x00, length, 0x00}, report});
    steps.push_back({kMouse, kMouseEndpoint, {}, {0x01, 0x05, 0xFE, 0x00}, true});
    return steps;
}

// Transfers on a bus of the speed (without SOFs, so that a window of rows
// holds them), one transfer about a millisecond; control data stages in
// packets of packetSize bytes.
inline void ScriptSteps(capture_test::CCaptureBuilder& b, const std::vector<SStep>& steps, int speed,
                        size_t packetSize)
{
    using namespace capture_test;
    b.SetPort(1);
    b.Event(kKindReset, 0, speed, 10 * 60000);
    for (const SStep& s : steps) {
        b.Wait(600);
        if (s.endpoint != 0) {
            b.Token(s.in ? kIn : kOut, s.device, s.endpoint, speed);
            b.Data(kData0, s.data, speed);
            b.Handshake(kAck, speed);
            b.Wait(58000);
            continue;
        }
        b.Token(kSetup, s.device, 0, speed);
        b.Data(kData0, s.setup, speed);
        b.Handshake(kAck, speed);
        const bool in = (s.setup[0] & 0x80) != 0;
        BYTE toggle = kData1;
        for (size_t at = 0; at < s.data.size(); at += packetSize) {
            const size_t n = std::min<size_t>(packetSize, s.data.size() - at);
            b.Wait(300);
            b.Token(in ? kIn : kOut, s.device, 0, speed);
            b.Data(toggle, std::vector<BYTE>(s.data.begin() + static_cast<std::ptrdiff_t>(at),
                                             s.data.begin() + static_cast<std::ptrdiff_t>(at + n)),
                   speed);
            b.Handshake(kAck, speed);
            toggle = toggle == kData1 ? kData0 : kData1;
        }
        b.Wait(300);
        b.Token(in ? kOut : kIn, s.device, 0, speed);
        b.Data(kData1, {}, speed);
        b.Handshake(kAck, speed);
        b.Wait(50000);
    }
    b.Finish();
}

// The session on a full-speed bus.
inline void Script(capture_test::CCaptureBuilder& b)
{
    ScriptSteps(b, Steps(), capture_test::kFull, 64);
}

// The mouse session on a low-speed bus.
inline void MouseScript(capture_test::CCaptureBuilder& b)
{
    ScriptSteps(b, MouseSteps(), capture_test::kLow, 8);
}

// Transfers for tshark; frames receives each transfer's submission frame.
inline void WriteStepsPcap(testsupport::UsbmonPcapWriter& writer, const std::vector<SStep>& steps,
                           std::vector<int>& frames)
{
    for (const SStep& s : steps) {
        if (s.endpoint == 0)
            frames.push_back(writer.ControlTransfer(s.device, testsupport::UsbBytes(s.setup.begin(), s.setup.end()),
                                                    testsupport::UsbBytes(s.data.begin(), s.data.end())));
        else if (s.in)
            frames.push_back(writer.InterruptTransfer(s.device, static_cast<uint8_t>(0x80 | s.endpoint),
                                                      testsupport::UsbBytes(s.data.begin(), s.data.end())));
        else
            frames.push_back(
                writer.BulkTransfer(s.device, s.endpoint, testsupport::UsbBytes(s.data.begin(), s.data.end())));
    }
}

// The session's transfers for tshark.
inline void WritePcap(testsupport::UsbmonPcapWriter& writer, std::vector<int>& frames)
{
    WriteStepsPcap(writer, Steps(), frames);
}

// The mouse session's transfers for tshark.
inline void WriteMousePcap(testsupport::UsbmonPcapWriter& writer, std::vector<int>& frames)
{
    WriteStepsPcap(writer, MouseSteps(), frames);
}

} // namespace classsession
