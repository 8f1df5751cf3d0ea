// A pcap file of usbmon records, as the kernel's binary USB monitor hands
// them out (link type 220: each record a 64-byte header, then the data it
// captured), for the outside readers the tests compare against.
//
// Each transfer becomes a submission and a completion: a control transfer's
// submission carries the SETUP packet and an OUT data stage, its completion
// an IN data stage; an interrupt or bulk OUT transfer's data rides in the
// submission, an IN one's in the completion. Enumerate writes the standard
// requests that tell a reader the device's descriptors (device and
// configuration descriptor, SET_CONFIGURATION), so that it knows which class
// each interface is of and dissects their class requests and data.
//
// The header is in the file's byte order (little-endian here), as a capture
// on a little-endian host has it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using UsbBytes = std::vector<uint8_t>;

struct UsbEndpoint
{
    uint8_t address;        // bit 7: IN
    uint8_t attributes;     // 1 isochronous, 2 bulk, 3 interrupt
    uint16_t maxPacketSize;
    uint8_t interval;
};

struct UsbInterface
{
    uint8_t number;
    uint8_t alternate;
    uint8_t interfaceClass;
    uint8_t subClass;
    uint8_t protocol;
    std::vector<UsbEndpoint> endpoints;
    // Class-specific descriptors, written after the interface descriptor.
    UsbBytes classDescriptors;
};

// A device descriptor (18 bytes) of a USB 2.0 device.
UsbBytes DeviceDescriptor(uint16_t vendor, uint16_t product, uint8_t deviceClass = 0, uint8_t subClass = 0,
                          uint8_t protocol = 0, uint8_t maxPacketSize0 = 64);
// A configuration descriptor with its interfaces and endpoints, wTotalLength
// filled in.
UsbBytes ConfigurationDescriptor(uint8_t value, const std::vector<UsbInterface>& interfaces);
// An 8-byte SETUP packet.
UsbBytes Setup(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length);

class UsbmonPcapWriter
{
public:
    enum TransferType : uint8_t
    {
        Isochronous = 0,
        Interrupt = 1,
        Control = 2,
        Bulk = 3
    };

    explicit UsbmonPcapWriter(uint16_t bus = 1);

    // A control transfer to endpoint 0 of the device: the SETUP packet and
    // the data stage, written in the direction bit 7 of bmRequestType says.
    // status: the completion's status (0, or a negative errno). Returns the
    // frame number (from 1) of its submission.
    int ControlTransfer(uint8_t device, const UsbBytes& setup, const UsbBytes& data = {}, int32_t status = 0);
    // Interrupt and bulk transfers on the endpoint (bit 7: IN); the data is
    // what was transferred. Return the submission's frame number.
    int InterruptTransfer(uint8_t device, uint8_t endpoint, const UsbBytes& data, uint8_t interval = 8);
    int BulkTransfer(uint8_t device, uint8_t endpoint, const UsbBytes& data);
    // GET_DESCRIPTOR of the device and of the configuration, then
    // SET_CONFIGURATION with the configuration's value.
    void Enumerate(uint8_t device, const UsbBytes& deviceDescriptor, const UsbBytes& configuration);

    // The records written so far.
    int Frames() const { return m_frames; }
    // The whole file.
    const std::string& Bytes() const { return m_file; }
    // Writes the file; false when it cannot be written.
    bool Save(const std::string& path) const;

private:
    struct Record
    {
        char event;             // 'S' submission, 'C' completion
        TransferType type;
        uint8_t endpoint;       // bit 7: IN
        uint8_t device;
        const UsbBytes* setup;  // null: none
        uint32_t urbLength;     // what the transfer asks for or moved
        const UsbBytes* data;   // null: no data in this record
        int32_t status;
        int32_t interval;
    };
    void Write(const Record& record);
    int Transfer(TransferType type, uint8_t device, uint8_t endpoint, const UsbBytes& data, uint8_t interval);

    std::string m_file;
    uint16_t m_bus;
    uint64_t m_urbId = 0xFFFF'8880'0000'0000ull;
    uint64_t m_micros = 0;
    int m_frames = 0;
};

} // namespace testsupport
