/*
 * Builds small trees of simulated USB devices, scans them with the program's own scanner and saves
 * the results as scan files. Each tree goes through Search, which runs the scan on a simulated
 * host; WriteScan puts the result into a document and saves it. The descriptors are raw bytes, so
 * their length fields and counts have to be kept in step by hand.
 */
#include "support/ScanSimulationFiles.h"

#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/shell/ScanHostOfApp.h"
#include "platform/Paths.h"
#include "support/SimDeviceTree.h"

namespace capture_test {
namespace {

using namespace scansim;

// A mass-storage configuration: one interface (class 8, SCSI, bulk-only)
// with a bulk IN and a bulk OUT endpoint of the given packet size.
Bytes MassStorageConfiguration(WORD packet)
{
    // The packet size is stored low byte first: 512 becomes 0, 2 and 64 becomes 64, 0.
    const BYTE lo = static_cast<BYTE>(packet);
    const BYTE hi = static_cast<BYTE>(packet >> 8);
    // The total length of 32 is 9 + 9 + 7 + 7, the four descriptors together.
    return {9, 2, 32, 0, 1, 1, 0, 0x80, 50, 9, 4, 0, 0, 2, 8, 6, 0x50, 0,
            7, 5, 0x81, 2, lo, hi, 0, 7, 5, 0x02, 2, lo, hi, 0};
}

// A boot mouse: one HID interface with its class descriptor and an
// interrupt IN endpoint.
Bytes MouseConfiguration()
{
    // Here the total is 34: 9 + 9 + 9 for the HID descriptor + 7.
    return {9, 2, 34, 0, 1, 1, 0, 0xA0, 50, 9, 4, 0, 0, 1, 3, 1, 2, 0,
            9, 0x21, 0x11, 0x01, 0, 1, 0x22, 52, 0, 7, 5, 0x81, 3, 4, 0, 10};
}

std::unique_ptr<SimDevice> FullSpeedTree()
{
    auto hub = MakeHub(1, 5);
    hub->ports[1] = MakeDevice(1, DeviceDescriptor(0, 64, 0x0781, 0x5567), {MassStorageConfiguration(64)});
    hub->ports[4] = MakeDevice(2, DeviceDescriptor(0, 8, 0x046D, 0xC05A), {MouseConfiguration()});
    return hub;
}

} // namespace

std::unique_ptr<SimDevice> HighSpeedSimulationTree()
{
    auto high = MakeDevice(0, DeviceDescriptor(0, 64, 0x0781, 0x5581), {MassStorageConfiguration(512)});
    // A device qualifier is ten bytes long and tells how the device would look at its other speed.
    high->qualifier = {10, 6, 0x00, 0x02, 0, 0, 0, 64, 1, 0};
    return high;
}

namespace {

bool Search(std::unique_ptr<SimDevice> root, BYTE speed, CUSBDevScanner& scanner)
{
    CSimScanHost host;
    host.root = std::move(root);
    CUSBDevScanner search(&host);
    // Scan runs only after FindDevices succeeded; on failure the caller's scanner is left
    // untouched.
    if (!search.FindDevices(speed) || !search.Scan())
        return false;
    // The result is handed over here because the local scanner and its host end with this
    // function.
    scanner.TakeScanFrom(search);
    return true;
}

bool WriteScan(const std::string& path, std::unique_ptr<SimDevice> root, BYTE speed)
{
    CUSBDeviceViewDoc doc;
    return Search(std::move(root), speed, doc.GetScanner()) && doc.OnSaveDocument(path.c_str());
}

} // namespace

std::vector<std::string> ScanSimulationFileNames()
{
    // WriteScanSimulationFiles spells these names out again, so a change belongs in both places.
    return {"ScanFullSpeed.sdv", "ScanHighSpeed.sdv", "EasyExrDev.sdv"};
}

bool ScanFullSpeedTree(CUSBDevScanner& scanner)
{
    return Search(FullSpeedTree(), 1, scanner);
}

bool WriteScanProject(const std::string& path)
{
    CAnalAdvCapDoc project;
    CScanHostOfApp::SetUpScanProject(project);
    // A fixed time keeps this field the same from run to run.
    project.GetSettings().m_creationTime = CTime(2026, 1, 1, 0, 0, 0);
    return project.OnSaveDocument(path.c_str()) != FALSE;
}

std::unique_ptr<scansim::SimDevice> FullSpeedSimulationTree()
{
    return FullSpeedTree();
}

bool WriteScanSimulationFiles(const std::string& folder, std::string* failed)
{
    // Stops at the first file that fails; those written before it stay in the folder, and a null
    // `failed` is allowed.
    auto fail = [failed](const std::string& name) {
        if (failed)
            *failed = name;
        return false;
    };
    if (!WriteScan(platform::PathJoin(folder, "ScanFullSpeed.sdv"), FullSpeedTree(), 1))
        return fail("ScanFullSpeed.sdv");
    if (!WriteScan(platform::PathJoin(folder, "ScanHighSpeed.sdv"), HighSpeedSimulationTree(), 0))
        return fail("ScanHighSpeed.sdv");
    auto easy = MakeDevice(1, DeviceDescriptor(0, 64, 0x04B4, 0x1002), {MassStorageConfiguration(64)});
    if (!WriteScan(platform::PathJoin(folder, "EasyExrDev.sdv"), std::move(easy), 1))
        return fail("EasyExrDev.sdv");
    return true;
}

} // namespace capture_test
