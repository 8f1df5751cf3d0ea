// The device, hub and scanner records: accessors, copies and their stored
// forms (golden bytes, old record and file versions, damaged files).
#include "app/descriptors/USBDev.h"
#include "platform/Exceptions.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::StoreBytes;

const Bytes kDeviceRecordsZero32 = Le32(0);
const Bytes kDefaultDeviceDescriptor{0x12, 0x01, 0x00, 0x02, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
// A device descriptor record without configurations, as stored.
const Bytes kStoredDescriptor = Concat({kDeviceRecordsZero32, {0x00}, kDefaultDeviceDescriptor, kDeviceRecordsZero32, {0x00}});
const Bytes kStoredOTG = Concat({kDeviceRecordsZero32, {0x03, 0x09, 0x03}, Le32(3), kDeviceRecordsZero32});
const Bytes kStoredHubClass = Concat({kDeviceRecordsZero32, {0x0A, 0x29, 0x04, 0x00, 0x00, 0x10, 0x64, 0x00, 0xFF}});

// A stored device record: version 6, bus and device speed, configuration,
// reserved byte, address, mode, the reserved and two presence words, OTG
// device type and option, the descriptor and the OTG record.
Bytes StoredDevice(BYTE bus, BYTE device, BYTE address)
{
    return Concat({Le32(6), {bus, device, 0x00, 0x00, address, 0x00}, kDeviceRecordsZero32, kDeviceRecordsZero32, kDeviceRecordsZero32, kDeviceRecordsZero32, Le32(1),
                   kStoredDescriptor, kStoredOTG});
}

TEST(DeviceRecord, AccessorsAndCopy)
{
    CUSBDev device(1, 2);
    EXPECT_EQ(device.GetVidPidText(), CString("VID=0 PID=0"));
    device.GetDeviceDescriptor()->SetVendorId(0x04B4);
    device.GetDeviceDescriptor()->SetProductId(0x1002);
    EXPECT_EQ(device.GetVidPidText(), CString("VID=4b4 PID=1002"));
    EXPECT_FALSE(device.IsHub());
    EXPECT_FALSE(device.IsHighSpeed());
    device.GetDeviceDescriptor()->SetField(4, 9);
    EXPECT_TRUE(device.IsHub());

    device.SetDeviceAddress(5);
    device.SetDeviceMode(3);
    device.SetOtgOption(7);
    device.GetDeviceDescriptor()->AddConfiguration()->AddInterface()->AddAlternate()->AddEndpoint();
    device.GetOTGDescriptor()->SetField(3, 1);
    CUSBDev copy;
    copy = device;
    EXPECT_EQ(copy.GetDeviceAddress(), 5);
    EXPECT_EQ(copy.GetDeviceMode(), 3);
    EXPECT_EQ(copy.GetDeviceSpeed(), 2);
    EXPECT_EQ(copy.GetOtgOption(), 7u);
    EXPECT_EQ(copy.GetOTGDescriptor()->GetAttributes(), 1);
    ASSERT_EQ(copy.GetDeviceDescriptor()->GetConfigurationCount(), 1);
    EXPECT_EQ(copy.GetDeviceDescriptor()->GetConfiguration(0)->GetSpeed(), 2) << "the device speed is handed down";
}

TEST(DeviceRecord, GoldenBytes)
{
    CUSBDev device(1, 1);
    device.SetDeviceAddress(2);
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { device.Serialize(ar); }), StoredDevice(1, 1, 2));
    EXPECT_EQ(device.GetRecordVersion(), 6);

    // A hub: its device record, the hub class descriptor, the reserved word,
    // eight ports (status, present flag; for a present one the hub flag and
    // the child's record) and the hub class descriptor again.
    CUSBHubDev hub(1, 1);
    hub.SetDeviceAddress(2);
    hub.SetPortStatus(3, 0x0103);
    auto child = std::make_unique<CUSBDev>(1, 2);
    child->SetDeviceAddress(3);
    hub.SetPortDevice(2, std::move(child));
    Bytes ports;
    for (int port = 1; port <= 8; ++port) {
        if (port == 3)
            ports = Concat({ports, Le32(0x0103), Le32(1), Le32(0), StoredDevice(1, 2, 3)});
        else
            ports = Concat({ports, kDeviceRecordsZero32, kDeviceRecordsZero32});
    }
    const Bytes storedHub = Concat({StoredDevice(1, 1, 2), kStoredHubClass, kDeviceRecordsZero32, ports, kStoredHubClass});
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { hub.Serialize(ar); }), storedHub);

    // The scanner: its own hub record with the attached device on port 1,
    // then the next address.
    CUSBDevScanner scanner;
    auto attached = std::make_unique<CUSBDev>(1, 1);
    attached->SetDeviceAddress(2);
    scanner.SetPortDevice(0, std::move(attached));
    Bytes scannerPorts = Concat({kDeviceRecordsZero32, Le32(1), Le32(0), StoredDevice(1, 1, 2)});
    for (int port = 2; port <= 8; ++port)
        scannerPorts = Concat({scannerPorts, kDeviceRecordsZero32, kDeviceRecordsZero32});
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { scanner.Serialize(ar); }),
              Concat({StoredDevice(1, 1, 0), kStoredHubClass, kDeviceRecordsZero32, scannerPorts, kStoredHubClass, {0x02}}));
}

TEST(DeviceRecord, StoredTreeReadsBackUnderBothFileVersions)
{
    CUSBDevScanner scanner;
    auto hub = std::make_unique<CUSBHubDev>(1, 1);
    hub->SetDeviceAddress(2);
    hub->SetPortStatus(2, 0x0201);
    hub->GetHubDescriptor()->SetField(3, 7);
    auto device = std::make_unique<CUSBDev>(1, 2);
    device->SetDeviceAddress(3);
    device->SetDeviceMode(4);
    device->SetOtgDeviceType(2);
    device->SetHasOtherSpeedConfiguration(1);
    device->GetDeviceDescriptor()->AddConfiguration()->SetClassDescriptorText("01 02");
    hub->SetPortDevice(1, std::move(device));
    scanner.SetPortDevice(0, std::move(hub));

    for (int fileVersion : {6, 2}) {
        scanner.SetFileVersion(fileVersion);
        const Bytes stored = StoreBytes([&](CArchive& ar) { scanner.Serialize(ar); });
        CUSBDevScanner loaded;
        loaded.SetFileVersion(fileVersion);
        EXPECT_EQ(LoadBytes(stored, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u) << fileVersion;
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { loaded.Serialize(ar); }), stored) << fileVersion;
        auto* readHub = dynamic_cast<CUSBHubDev*>(loaded.GetPortDevice(0));
        ASSERT_NE(readHub, nullptr);
        EXPECT_EQ(readHub->GetHubDescriptor()->GetNumberOfPorts(), 7);
        EXPECT_EQ(readHub->GetFileVersion(), fileVersion);
        const CUSBDev* readDevice = loaded.FindDevice(3);
        ASSERT_NE(readDevice, nullptr);
        EXPECT_EQ(readDevice->GetDeviceMode(), 4);
        EXPECT_EQ(readDevice->GetOtgDeviceType(), 2u);
        EXPECT_EQ(readDevice->GetDeviceDescriptor()->GetConfiguration(0)->GetClassDescriptorText(), CString("01 02"));
    }
}

TEST(DeviceRecord, OldRecordVersions)
{
    // A version-2 hub record of a version-2 file: no device mode, words,
    // OTG part or format words; the hub class descriptor is read twice
    // without its format word.
    const Bytes hubClass{0x09, 0x29, 0x03, 0x00, 0x00, 0x32, 0x64, 0x00, 0xFF};
    Bytes ports;
    for (int port = 1; port <= 8; ++port)
        ports = Concat({ports, Le32(port == 1 ? 0x0101 : 0), kDeviceRecordsZero32});
    const Bytes v2 = Concat({Le32(2), {1, 1, 1, 0, 2}, {0x00}, kDefaultDeviceDescriptor, hubClass, kDeviceRecordsZero32, ports, hubClass});
    CUSBHubDev hub;
    hub.SetFileVersion(2);
    hub.SetDeviceMode(9);
    EXPECT_EQ(LoadBytes(v2, [&](CArchive& ar) { hub.Serialize(ar); }), 0u);
    EXPECT_EQ(hub.GetRecordVersion(), 2);
    EXPECT_EQ(hub.GetDeviceAddress(), 2);
    EXPECT_EQ(hub.GetDeviceMode(), 9) << "not stored in version 2";
    EXPECT_EQ(hub.GetOtgOption(), 1u);
    EXPECT_EQ(hub.GetHubDescriptor()->GetNumberOfPorts(), 3);
    EXPECT_EQ(hub.GetPortStatus(1), 0x0101u);

    // A version beyond 6 counts as 4 in a current file: no OTG words.
    const Bytes v9 = Concat({Le32(9), {0, 0, 0, 0, 2, 5}, kDeviceRecordsZero32, Le32(1), kDeviceRecordsZero32, {0x00}, kDefaultDeviceDescriptor});
    CUSBDev device;
    EXPECT_EQ(LoadBytes(v9, [&](CArchive& ar) { device.Serialize(ar); }), 0u);
    EXPECT_EQ(device.GetRecordVersion(), 4);
    EXPECT_EQ(device.GetDeviceMode(), 5);
    EXPECT_EQ(device.HasOtherSpeedConfiguration(), 1u);
}

TEST(DeviceRecord, DamagedStreamsFailWithTheArchiveError)
{
    CUSBDevScanner scanner;
    auto hub = std::make_unique<CUSBHubDev>(1, 1);
    hub->SetPortDevice(4, std::make_unique<CUSBDev>(1, 1));
    scanner.SetPortDevice(0, std::move(hub));
    const Bytes stored = StoreBytes([&](CArchive& ar) { scanner.Serialize(ar); });
    for (size_t cut = 0; cut < stored.size(); cut += 7) {
        CUSBDevScanner loaded;
        const Bytes part(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(LoadBytes(part, [&](CArchive& ar) { loaded.Serialize(ar); }), CArchiveException) << cut;
    }

    // Hubs nested without end are refused at a depth USB never reaches.
    Bytes nested;
    const Bytes hubHead = Concat({StoredDevice(1, 1, 2), kStoredHubClass, kDeviceRecordsZero32, Le32(1), Le32(1), Le32(1)});
    for (int i = 0; i < 40; ++i)
        nested = Concat({nested, hubHead});
    CUSBDevScanner deep;
    EXPECT_THROW(LoadBytes(nested, [&](CArchive& ar) { deep.Serialize(ar); }), CArchiveException);
}

} // namespace
