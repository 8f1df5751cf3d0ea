// The device scan file (.sdv) byte by byte: a new scan, a scanned tree, the
// older version "2", and the files it refuses without touching the
// document or the file.
#include "app/descriptors/ui/USBDeviceViewDoc.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "support/ArchiveBytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::StoreBytes;

// Builds the 208-byte header from zeros, with the family at offset 0, the type at 64 and the
// version at 128. The copies are unchecked, so a family or type must stay under 64 characters to
// keep its zero end and not run into the next field.
Bytes Header(const std::string& family, const std::string& type, const std::string& version)
{
    Bytes b(208, 0);
    std::copy(family.begin(), family.end(), b.begin());
    std::copy(type.begin(), type.end(), b.begin() + 64);
    std::copy(version.begin(), version.end(), b.begin() + 128);
    return b;
}

// Opens in binary mode so that no line-end translation alters the bytes. A file that cannot be
// opened yields an empty vector, the same result as an empty file.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The range constructor keeps embedded zero bytes, which a conversion from a C string would cut at
// the first one, inside the header.
std::string AsText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

const Bytes kZero32 = Le32(0);
// A standard 18-byte USB device descriptor: length 0x12, type 1, USB 2.00 in little-endian order,
// an 8-byte endpoint 0 packet and one configuration.
const Bytes kDefaultDeviceDescriptor{0x12, 0x01, 0x00, 0x02, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
// These constants are initialized from top to bottom, so kZero32 and the plain descriptor must
// stay above the records built from them.
const Bytes kStoredDescriptor = Concat({kZero32, {0x00}, kDefaultDeviceDescriptor, kZero32, {0x00}});
const Bytes kStoredOTG = Concat({kZero32, {0x03, 0x09, 0x03}, Le32(3), kZero32});
const Bytes kStoredHubClass = Concat({kZero32, {0x0A, 0x29, 0x04, 0x00, 0x00, 0x10, 0x64, 0x00, 0xFF}});

// A hub with a device on its port 2 as the device attached to the
// exerciser: the tree a search of a small bus gives.
void FillTree(CUSBDevScanner& scanner)
{
    auto hub = std::make_unique<CUSBHubDev>(1, 1);
    hub->SetDeviceAddress(2);
    hub->GetDeviceDescriptor()->SetField(4, 9);
    hub->GetDeviceDescriptor()->SetVendorId(0x0451);
    hub->SetPortStatus(2, 0x0103);
    auto device = std::make_unique<CUSBDev>(1, 2);
    device->SetDeviceAddress(3);
    device->GetDeviceDescriptor()->SetVendorId(0x04B4);
    device->GetDeviceDescriptor()->SetProductId(0x1002);
    // One endpoint under one alternate, interface and configuration makes the stored tree reach
    // each nested descriptor level.
    device->GetDeviceDescriptor()->AddConfiguration()->AddInterface()->AddAlternate()->AddEndpoint();
    // Devices are placed by a zero-based index but port status by a one-based number: index 1 here
    // is the port 2 whose status was set above. The move empties the pointer, so the device must
    // be fully set up first.
    hub->SetPortDevice(1, std::move(device));
    scanner.SetPortStatus(1, 1);
    scanner.SetPortDevice(0, std::move(hub));
}

TEST(ScanFile, ANewScanIsTheHeaderAndAnEmptyScanner)
{
    testsupport::TempFolder folder;
    CUSBDeviceViewDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::string path = folder.Path("New.sdv");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    // The scanner's own device record (version 6, full speed, address 0),
    // its hub class descriptor, the reserved word, eight absent ports, the
    // hub class descriptor again and the next address 2.
    Bytes ports;
    // Each absent port takes two zero words, 8 bytes, so the eight ports add 64 bytes.
    for (int port = 1; port <= 8; ++port)
        ports = Concat({ports, kZero32, kZero32});
    // Spelled out by hand instead of taken from Serialize, so a layout change fails here even when
    // reading and writing change together.
    const Bytes scanner = Concat({Le32(6), {1, 1, 0, 0, 0, 0}, kZero32, kZero32, kZero32, kZero32, Le32(1),
                                  kStoredDescriptor, kStoredOTG, kStoredHubClass, kZero32, ports, kStoredHubClass,
                                  {0x02}});
    EXPECT_EQ(ReadFile(path), Concat({Header("USB", "Scan Descriptor", "3"), scanner}));

    CUSBDeviceViewDoc read;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(read.GetScanner().GetPortDevice(0), nullptr);
}

TEST(ScanFile, AScannedTreeComesBackAndSavesToTheSameBytes)
{
    testsupport::TempFolder folder;
    CUSBDeviceViewDoc doc;
    FillTree(doc.GetScanner());
    const std::string path = folder.Path("Tree.sdv");
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    const Bytes file = ReadFile(path);
    CUSBDevScanner expected;
    FillTree(expected);
    // The expected body comes from a second scanner filled the same way, so this checks that the
    // document adds just the header to the scanner's stream; the layout itself is pinned by the
    // new-scan test.
    EXPECT_EQ(file, Concat({Header("USB", "Scan Descriptor", "3"),
                            StoreBytes([&](CArchive& ar) { expected.Serialize(ar); })}));

    CUSBDeviceViewDoc read;
    ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
    EXPECT_FALSE(read.IsModified());
    // Address 3 belongs to the device behind the hub, so finding it shows that the nested level
    // was read back too.
    const CUSBDev* device = read.GetScanner().FindDevice(3);
    ASSERT_NE(device, nullptr);
    // The ids print in lower-case hex without leading zeros: 0x04B4 becomes 4b4.
    EXPECT_EQ(device->GetVidPidText(), CString("VID=4b4 PID=1002"));
    EXPECT_EQ(device->GetDeviceSpeed(), 2);
    EXPECT_EQ(read.GetScanner().GetPortStatus(1), 1u);
    const std::string again = folder.Path("Again.sdv");
    ASSERT_TRUE(read.OnSaveDocument(again.c_str()));
    EXPECT_EQ(ReadFile(again), file);
}

TEST(ScanFile, AVersionTwoFileOpensWithTheOlderLayoutsAndSavesAsThree)
{
    testsupport::TempFolder folder;
    CUSBDevScanner old;
    FillTree(old);
    // The version in the scanner selects the layout of the stream, while the one in the header is
    // only text; both must say 2 for the file to be consistent.
    old.SetFileVersion(2);
    const Bytes oldStream = StoreBytes([&](CArchive& ar) { old.Serialize(ar); });
    const std::string path = folder.Write("Old.sdv", AsText(Concat({Header("USB", "Scan Descriptor", "2"), oldStream})));

    CUSBDeviceViewDoc doc;
    platform::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(boxes.Count(), 0u);
    // The scanner still reports 2 after loading, yet the save below must write version 3 in both
    // header and layout.
    EXPECT_EQ(doc.GetScanner().GetScanFileVersion(), 2);
    ASSERT_NE(doc.GetScanner().FindDevice(3), nullptr);

    const std::string saved = folder.Path("Saved.sdv");
    ASSERT_TRUE(doc.OnSaveDocument(saved.c_str()));
    // No file version is set here, so this scanner serializes in its default layout, the one
    // expected after the header "3".
    CUSBDevScanner current;
    FillTree(current);
    EXPECT_EQ(ReadFile(saved), Concat({Header("USB", "Scan Descriptor", "3"),
                                       StoreBytes([&](CArchive& ar) { current.Serialize(ar); })}));
}

// Whatever is refused names the file, leaves the document's tree as it was
// and the file as it was.
TEST(ScanFile, FilesThatAreNotReadableScansAreRefusedAndKept)
{
    CUSBDevScanner body;
    FillTree(body);
    const Bytes stream = StoreBytes([&](CArchive& ar) { body.Serialize(ar); });
    const Bytes good = Concat({Header("USB", "Scan Descriptor", "3"), stream});
    struct SCase
    {
        // Serves both as the file name in the folder and as the label of a failed check.
        const char* name;
        Bytes bytes;
        // A part of the expected message, not its whole text, since the message must also contain
        // the path.
        const char* says;
    };
    // The first three cases pair a complete stream with one wrong header field, so only the header
    // can cause the refusal. Short.sdv ends at byte 100, inside the type field. Cut.sdv keeps its
    // whole header and loses the last 40 bytes of the stream, so it fails later, while the tree is
    // read, and gets the general message.
    const SCase cases[] = {
        {"Version4.sdv", Concat({Header("USB", "Scan Descriptor", "4"), stream}), "newer scan file format"},
        {"Project.sdv", Concat({Header("USB", "Analyzer_Easy_Capture", "3"), stream}), "not a scan descriptors file"},
        {"Family.sdv", Concat({Header("PCI", "Scan Descriptor", "3"), stream}), "not a scan descriptors file"},
        {"Short.sdv", Bytes(good.begin(), good.begin() + 100), "not a scan descriptors file"},
        {"Cut.sdv", Bytes(good.begin(), good.end() - 40), "Failed to open document."},
        {"Empty.sdv", Bytes{}, "not a scan descriptors file"},
    };
    testsupport::TempFolder folder;
    for (const SCase& c : cases) {
        const std::string path = folder.Write(c.name, AsText(c.bytes));
        CUSBDeviceViewDoc doc;
        doc.GetScanner().SetPortDevice(0, std::make_unique<CUSBDev>(1, 1));
        doc.GetScanner().GetPortDevice(0)->SetDeviceAddress(2);
        // Created anew for each case and before the open, so the count of one covers this file's
        // message alone.
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(doc.OnOpenDocument(path.c_str())) << c.name;
        // Fatal, because the checks below read the last box and need one to exist.
        ASSERT_EQ(boxes.Count(), 1u) << c.name;
        EXPECT_NE(boxes.Last().text.find(path), std::string::npos) << c.name;
        EXPECT_NE(boxes.Last().text.find(c.says), std::string::npos) << c.name << ": " << boxes.Last().text;
        ASSERT_NE(doc.GetScanner().GetPortDevice(0), nullptr) << c.name;
        EXPECT_EQ(doc.GetScanner().GetPortDevice(0)->GetDeviceAddress(), 2) << c.name;
        // A refused file must not become the document's path, or a later save could be directed at
        // it.
        EXPECT_EQ(doc.GetPathName(), CString()) << c.name;
        EXPECT_EQ(ReadFile(path), c.bytes) << c.name;
    }
    // A folder is no file.
    CUSBDeviceViewDoc doc;
    platform::ScriptedMessageBoxes boxes;
    // An empty name gives the path of the folder itself; only the refusal and its single message
    // are checked, not the wording.
    EXPECT_FALSE(doc.OnOpenDocument(folder.Path("").c_str()));
    EXPECT_EQ(boxes.Count(), 1u);
}

} // namespace
