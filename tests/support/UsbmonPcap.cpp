#include "support/UsbmonPcap.h"

#include "support/LinkPcap.h"

#include <fstream>

namespace testsupport {

namespace {

constexpr uint32_t kLinkTypeUsbmonMmapped = 220;
constexpr int32_t kInProgress = -115;  // -EINPROGRESS: a submission's status
constexpr uint8_t kDirectionIn = 0x80;

void put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put(UsbBytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFF));
}

} // namespace

UsbBytes DeviceDescriptor(uint16_t vendor, uint16_t product, uint8_t deviceClass, uint8_t subClass, uint8_t protocol,
                          uint8_t maxPacketSize0)
{
    UsbBytes d = {18, 0x01};
    put(d, 0x0200, 2);  // bcdUSB
    d.insert(d.end(), {deviceClass, subClass, protocol, maxPacketSize0});
    put(d, vendor, 2);
    put(d, product, 2);
    put(d, 0x0100, 2);        // bcdDevice
    d.insert(d.end(), {0, 0, 0, 1});  // no strings, one configuration
    return d;
}

UsbBytes ConfigurationDescriptor(uint8_t value, const std::vector<UsbInterface>& interfaces)
{
    UsbBytes d = {9, 0x02, 0, 0};
    uint8_t interfaceCount = 0;
    for (const UsbInterface& i : interfaces)
        if (i.alternate == 0)
            ++interfaceCount;
    d.insert(d.end(), {interfaceCount, value, 0, 0x80, 50});  // bus powered, 100 mA
    for (const UsbInterface& i : interfaces) {
        d.insert(d.end(), {9, 0x04, i.number, i.alternate, static_cast<uint8_t>(i.endpoints.size()),
                           i.interfaceClass, i.subClass, i.protocol, 0});
        d.insert(d.end(), i.classDescriptors.begin(), i.classDescriptors.end());
        for (const UsbEndpoint& e : i.endpoints) {
            d.insert(d.end(), {7, 0x05, e.address, e.attributes});
            put(d, e.maxPacketSize, 2);
            d.push_back(e.interval);
        }
    }
    d[2] = static_cast<uint8_t>(d.size());
    d[3] = static_cast<uint8_t>(d.size() >> 8);
    return d;
}

UsbBytes Setup(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length)
{
    UsbBytes s = {requestType, request};
    put(s, value, 2);
    put(s, index, 2);
    put(s, length, 2);
    return s;
}

UsbmonPcapWriter::UsbmonPcapWriter(uint16_t bus) : m_file(PcapFileHeader(kLinkTypeUsbmonMmapped)), m_bus(bus) {}

void UsbmonPcapWriter::Write(const Record& r)
{
    m_micros += 125;
    ++m_frames;
    const uint32_t captured = r.data ? static_cast<uint32_t>(r.data->size()) : 0;
    // The pcap record header.
    put(m_file, m_micros / 1000000, 4);
    put(m_file, m_micros % 1000000, 4);
    put(m_file, 64 + captured, 4);
    put(m_file, 64 + captured, 4);
    // The usbmon header.
    put(m_file, m_urbId, 8);
    m_file += r.event;
    put(m_file, r.type, 1);
    put(m_file, r.endpoint, 1);
    put(m_file, r.device, 1);
    put(m_file, m_bus, 2);
    m_file += r.setup ? '\0' : '-';
    // 0 when data follows; else '<' for an IN submission, '>' for an OUT
    // completion.
    m_file += r.data ? '\0' : (r.event == 'S' ? '<' : '>');
    put(m_file, m_micros / 1000000, 8);
    put(m_file, m_micros % 1000000, 4);
    put(m_file, static_cast<uint32_t>(r.status), 4);
    put(m_file, r.urbLength, 4);
    put(m_file, captured, 4);
    if (r.setup)
        m_file.append(r.setup->begin(), r.setup->begin() + 8);
    else
        put(m_file, 0, 8);
    put(m_file, static_cast<uint32_t>(r.interval), 4);
    put(m_file, 0, 4);  // start frame
    put(m_file, 0, 4);  // transfer flags
    put(m_file, 0, 4);  // iso descriptors
    if (r.data)
        m_file.append(r.data->begin(), r.data->end());
}

int UsbmonPcapWriter::ControlTransfer(uint8_t device, const UsbBytes& setup, const UsbBytes& data, int32_t status)
{
    UsbBytes fullSetup = setup;
    fullSetup.resize(8, 0);
    const bool in = (fullSetup[0] & kDirectionIn) != 0;
    const uint32_t asked = static_cast<uint32_t>(fullSetup[6] | (fullSetup[7] << 8));
    const uint32_t moved = static_cast<uint32_t>(data.size());
    const uint8_t endpoint = in ? kDirectionIn : 0;
    ++m_urbId;
    const int frame = m_frames + 1;
    Write({'S', Control, endpoint, device, &fullSetup, in ? asked : moved, in || data.empty() ? nullptr : &data,
           kInProgress, 0});
    Write({'C', Control, endpoint, device, nullptr, moved, in && !data.empty() ? &data : nullptr, status, 0});
    return frame;
}

int UsbmonPcapWriter::Transfer(TransferType type, uint8_t device, uint8_t endpoint, const UsbBytes& data,
                               uint8_t interval)
{
    const bool in = (endpoint & kDirectionIn) != 0;
    const uint32_t length = static_cast<uint32_t>(data.size());
    ++m_urbId;
    const int frame = m_frames + 1;
    Write({'S', type, endpoint, device, nullptr, length, in ? nullptr : &data, kInProgress, interval});
    Write({'C', type, endpoint, device, nullptr, length, in ? &data : nullptr, 0, interval});
    return frame;
}

int UsbmonPcapWriter::InterruptTransfer(uint8_t device, uint8_t endpoint, const UsbBytes& data, uint8_t interval)
{
    return Transfer(Interrupt, device, endpoint, data, interval);
}

int UsbmonPcapWriter::BulkTransfer(uint8_t device, uint8_t endpoint, const UsbBytes& data)
{
    return Transfer(Bulk, device, endpoint, data, 0);
}

void UsbmonPcapWriter::Enumerate(uint8_t device, const UsbBytes& deviceDescriptor, const UsbBytes& configuration)
{
    ControlTransfer(device, Setup(0x80, 0x06, 0x0100, 0, static_cast<uint16_t>(deviceDescriptor.size())),
                    deviceDescriptor);
    ControlTransfer(device, Setup(0x80, 0x06, 0x0200, 0, static_cast<uint16_t>(configuration.size())),
                    configuration);
    ControlTransfer(device, Setup(0x00, 0x09, configuration.size() > 5 ? configuration[5] : 1, 0, 0));
}

bool UsbmonPcapWriter::Save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary);
    out.write(m_file.data(), static_cast<std::streamsize>(m_file.size()));
    return static_cast<bool>(out);
}

} // namespace testsupport
