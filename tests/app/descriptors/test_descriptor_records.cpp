// The descriptor records beyond parsing: field access, emulation settings,
// removal, deep copies and assignments, and their stored forms (golden bytes
// and the older layouts a loading archive still reads).
#include "app/descriptors/USBDescriptors.h"
#include "platform/Exceptions.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::ShortString;
using testsupport::StoreBytes;

const Bytes kZero32 = Le32(0);

// An endpoint as the constructor makes it, stored: format word, descriptor
// bytes, the six emulation words, the 16-bit value, the data text, loop-back,
// emulated class-descriptor flag and text.
const Bytes kDefaultEndpoint = Concat({kZero32, {0x07, 0x05, 0x81, 0x02, 0x08, 0x00, 0xFF}, Le32(512), Le32(1), Le32(5),
                                       Le32(0), Le32(1), Le32(0xFFFFFFFF), Le16(64), {0x00}, kZero32, kZero32, {0x00}});

TEST(DescriptorRecords, FieldsByNumberAndHexTexts)
{
    CUSBDesDev dev;
    dev.SetField(3, 0x0110);
    dev.SetField(8, 0x04B4);
    dev.SetField(4, 0x1FF);  // a byte field takes the low byte
    dev.SetField(15, 7);     // no such field: ignored
    EXPECT_EQ(dev.GetField(3), 0x0110u);
    EXPECT_EQ(dev.GetField(8), 0x04B4u);
    EXPECT_EQ(dev.GetField(4), 0xFFu);
    EXPECT_EQ(dev.GetField(5), 0u);
    EXPECT_EQ(dev.GetField(15), 0u);
    EXPECT_EQ(dev.GetHexText(8), CString("04b4"));
    EXPECT_EQ(dev.GetHexText(4), CString("FF"));
    EXPECT_EQ(dev.GetHexText(1), CString("12"));
    EXPECT_EQ(dev.GetConfigurationCount(), 0) << "bNumConfigurations does not add records";

    CUSBDesEP ep;
    ep.SetField(3, 0x8A);
    EXPECT_EQ(ep.GetHexText(3), CString("a")) << "the address gives its number only";
    EXPECT_EQ(ep.GetHexText(5), CString("0008"));

    CUSBDesCls hub;
    EXPECT_EQ(hub.GetHexText(8), CString("00ff")) << "PortPwrCtrlMask reads as four digits";
    hub.SetField(4, 0x00A9);
    EXPECT_EQ(hub.GetHexText(4), CString("00a9"));
    EXPECT_EQ(hub.GetHexText(3), CString("04"));
}

TEST(DescriptorRecords, EndpointBitsAndEmulationSettings)
{
    CUSBDesEP ep;
    ep.SetField(4, 0x05);
    ep.SetTransferType(2);
    EXPECT_EQ(ep.GetAttributes(), 0x02) << "bit 2 is cleared as well";
    ep.SetNumber(0x13);
    EXPECT_EQ(ep.GetEndpointAddress(), 0x83);
    ep.SetDirectionIn(FALSE);
    EXPECT_EQ(ep.GetLabel(), CString("Bulk OUT Endpoint 3"));

    ep.SetErrorTypes(0x5);
    ep.SetErrorTypes(0x8);
    ep.ClearErrorTypes(0x1);
    EXPECT_EQ(ep.TestErrorTypes(0xF), 0xCu);

    struct Case
    {
        BYTE speed;
        DWORD replyTime;
    };
    for (const Case c : {Case{0, 500}, Case{1, 10}, Case{2, 10}, Case{3, 77}}) {
        CUSBDesEP e;
        e.SetReplyTime(77);
        e.SetSpeedDefaults(c.speed);
        EXPECT_EQ(e.GetReplyTime(), c.replyTime) << "speed " << int(c.speed);
    }
}

TEST(DescriptorRecords, RemoveByPointerGivesTheFormerIndex)
{
    CUSBDesDev dev;
    CUSBDesCfg* a = dev.AddConfiguration();
    CUSBDesCfg* b = dev.AddConfiguration();
    CUSBDesCfg stranger;
    EXPECT_EQ(dev.RemoveConfiguration(&stranger), -1);
    EXPECT_EQ(dev.RemoveConfiguration(b), 1);
    EXPECT_EQ(dev.GetConfigurationCount(), 1);
    EXPECT_EQ(dev.GetConfiguration(0), a);

    CUSBDesCfg* cfg = dev.GetConfiguration(0);
    CUSBDesInt* i0 = cfg->AddInterface();
    cfg->AddInterface();
    EXPECT_EQ(cfg->RemoveInterface(i0), 0);
    EXPECT_EQ(cfg->GetInterfaceCount(), 1);
    CUSBDesAlt* alt = cfg->GetInterface(0)->AddAlternate();
    EXPECT_EQ(cfg->GetInterface(0)->RemoveAlternate(alt), 0);
    EXPECT_EQ(cfg->GetInterface(0)->RemoveAlternate(alt), -1);
}

// A device with one configuration of one interface with two alternate
// settings, the second one with two endpoints.
void BuildTree(CUSBDesDev& dev)
{
    dev.SetField(14, 1);
    dev.SetField(8, 0x1234);
    dev.EnableClassDescriptor(TRUE);
    dev.SetClassDescriptorText("09 21");
    CUSBDesCfg* cfg = dev.AddConfiguration();
    cfg->SetTotalLength(0x0027);
    CUSBDesInt* itf = cfg->AddInterface();
    itf->AddAlternate();
    CUSBDesAlt* alt = itf->AddAlternate();
    alt->SetField(4, 1);
    alt->SetField(5, 2);
    CUSBDesEP* in = alt->AddEndpoint();
    in->SetBufferSize(1024);
    in->SetDataText("00 11");
    in->SetLoopBack(TRUE);
    CUSBDesEP* out = alt->AddEndpoint();
    out->SetField(3, 0x02);
    alt->AddEndpoint();  // beyond bNumEndpoints: not copied
}

TEST(DescriptorRecords, DeepCopyFollowsTheCountsAndSpeed)
{
    CUSBDesDev src;
    BuildTree(src);
    src.SetSpeed(SpeedHigh);

    CUSBDesDev copy;
    copy.AddConfiguration();
    copy.AddConfiguration();
    copy.CopyFrom(src);
    ASSERT_EQ(copy.GetConfigurationCount(), 1);
    EXPECT_EQ(copy.GetVendorId(), 0x1234);
    EXPECT_TRUE(copy.IsClassDescriptorEnabled());
    EXPECT_EQ(copy.GetClassDescriptorText(), CString("09 21"));
    const CUSBDesAlt* alt = copy.GetConfiguration(0)->GetInterface(0)->GetAlternate(1);
    ASSERT_NE(alt, nullptr);
    ASSERT_EQ(alt->GetEndpointCount(), 2) << "the copy takes bNumEndpoints endpoints";
    EXPECT_EQ(alt->GetEndpoint(0)->GetBufferSize(), 1024u);
    EXPECT_TRUE(alt->GetEndpoint(0)->GetLoopBack());
    EXPECT_EQ(alt->GetEndpoint(0)->GetDataText(), CString()) << "the data text is not copied";
    EXPECT_EQ(alt->GetEndpoint(0)->GetReplyTime(), 500u) << "high-speed defaults";
    EXPECT_EQ(alt->GetEndpoint(1)->GetEndpointAddress(), 0x02);

    // A count above what the source holds stops at the last record.
    src.SetNumConfigurations(3);
    copy.CopyFrom(src);
    EXPECT_EQ(copy.GetConfigurationCount(), 1);
    copy.CopyFrom(copy);  // copying onto itself keeps everything
    EXPECT_EQ(copy.GetConfigurationCount(), 1);
}

TEST(DescriptorRecords, AssignmentCopiesFieldsOnly)
{
    CUSBDesDev src;
    BuildTree(src);
    const BYTE shortAnswer[] = {18, 1, 0x10, 0x01, 0xFF, 0, 0, 64};
    src.Parse(shortAnswer, sizeof shortAnswer);
    CUSBDesDev dst;
    dst = src;
    EXPECT_EQ(dst.GetReceivedLength(), 8);
    EXPECT_EQ(dst.GetDeviceClass(), 0xFF);
    EXPECT_EQ(dst.GetClassDescriptorText(), CString("09 21"));
    EXPECT_EQ(dst.GetConfigurationCount(), 0);
}

TEST(DescriptorRecords, HubClassParseTakesOnlyWhatArrived)
{
    CUSBDesCls hub;
    // Three bytes received: only bDescLength, bDescriptorType and bNbrPorts
    // may change (the buffer holds no more than these).
    const std::vector<BYTE> three{9, 0x29, 7};
    EXPECT_EQ(hub.Parse(three.data(), static_cast<WORD>(three.size())), 9);
    EXPECT_EQ(hub.GetReceivedLength(), 3);
    EXPECT_EQ(hub.GetNumberOfPorts(), 7);
    EXPECT_EQ(hub.GetField(5), 16u);
    EXPECT_EQ(hub.GetField(8), 0xFFu);

    const BYTE full[] = {9, 0x29, 2, 0xA9, 0x00, 50, 100, 0x04, 0xFF};
    hub.Parse(full, sizeof full);
    EXPECT_EQ(hub.GetReceivedLength(), 9);
    EXPECT_EQ(hub.GetHubCharacteristics(), 0x00A9);
    EXPECT_EQ(hub.GetField(7), 0x04u);
}

// --- stored forms ------------------------------------------------------------------

TEST(DescriptorArchive, GoldenBytesOfEachRecord)
{
    CUSBDesEP ep;
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { ep.Serialize(ar); }), kDefaultEndpoint);

    CUSBDesDevQualifier qualifier;
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { qualifier.Serialize(ar); }),
              (Bytes{0x0A, 0x06, 0x00, 0x01, 0, 0, 0, 8, 1, 0}));

    CUSBDesCls hub;
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { hub.Serialize(ar); }),
              Concat({kZero32, {0x0A, 0x29, 0x04, 0x00, 0x00, 0x10, 0x64, 0x00, 0xFF}}));

    CUSBDesOTG otg;
    otg.SetValue(0x01020304);
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { otg.Serialize(ar); }),
              Concat({kZero32, {0x03, 0x09, 0x03}, Le32(3), Le32(0x01020304)}));

    // Device > configuration > interface > alternate setting > endpoint,
    // each with its count ahead of its children.
    CUSBDesDev dev;
    dev.EnableClassDescriptor(TRUE);
    dev.SetClassDescriptorText("AB");
    CUSBDesAlt* alt = dev.AddConfiguration()->AddInterface()->AddAlternate();
    alt->AddEndpoint();
    const Bytes expected = Concat({kZero32, {0x01},                                              // device: format, 1 cfg
                                   kZero32, {0x01},                                              // configuration
                                   kZero32, {0x01},                                              // interface
                                   kZero32, {0x09, 0x04, 0x00, 0x00, 0x01, 0, 0, 0, 0}, {0x01},  // alternate
                                   kDefaultEndpoint, kZero32, {0x00},                            // its class desc.
                                   {0x09, 0x02, 0x10, 0x00, 0x01, 0x01, 0x00, 0xC0, 0x40}, kZero32, {0x00},
                                   {0x12, 0x01, 0x00, 0x02, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                                   Le32(1), ShortString("AB")});
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { dev.Serialize(ar); }), expected);
}

TEST(DescriptorArchive, StoredTreeLoadsBackWithConstructorReceivedLengths)
{
    CUSBDesDev src;
    BuildTree(src);
    const BYTE shortAnswer[] = {18, 1, 0x10, 0x01};
    src.Parse(shortAnswer, sizeof shortAnswer);
    CUSBDesEP* in = src.GetConfiguration(0)->GetInterface(0)->GetAlternate(1)->GetEndpoint(0);
    in->SetErrorTypes(0x30);
    in->SetDataBlockIndex(3);
    in->SetEmulationValue(512);
    in->EnableClassDescriptor(TRUE);
    in->SetClassDescriptorText("07 25 01");
    const Bytes stored = StoreBytes([&](CArchive& ar) { src.Serialize(ar); });

    for (int version : {5, 6}) {
        CUSBDesDev dst;
        EXPECT_EQ(LoadBytes(stored, [&](CArchive& ar) { dst.Serialize(ar, version); }), 0u);
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { dst.Serialize(ar); }), stored) << "version " << version;
        EXPECT_EQ(dst.GetReceivedLength(), CUSBDesDev::kSize);
        const CUSBDesAlt* alt = dst.GetConfiguration(0)->GetInterface(0)->GetAlternate(1);
        ASSERT_EQ(alt->GetEndpointCount(), 3) << "every listed endpoint is stored";
        const CUSBDesEP* ep = alt->GetEndpoint(0);
        EXPECT_EQ(ep->GetDataText(), CString("00 11"));
        EXPECT_EQ(ep->TestErrorTypes(~0u), 0x30u);
        EXPECT_EQ(ep->GetDataBlockIndex(), 3);
        EXPECT_EQ(ep->GetEmulationValue(), 512);
        EXPECT_EQ(ep->GetClassDescriptorText(), CString("07 25 01"));
    }
}

TEST(DescriptorArchive, OlderVersionsReadTheirOwnLayout)
{
    const Bytes descriptor{0x07, 0x05, 0x83, 0x03, 0x40, 0x00, 0x0A};
    // Version 4: no format word, the emulation settings, no loop-back or
    // emulated class descriptor.
    const Bytes v4 = Concat({descriptor, Le32(64), Le32(2), Le32(9), Le32(1), Le32(2), Le32(0), Le16(8),
                             ShortString("FF")});
    // Version 3: the seven descriptor bytes only.
    struct Case
    {
        int version;
        Bytes bytes;
        DWORD bufferSize;
        CString dataText;
    };
    for (const Case& c : {Case{4, v4, 64, "FF"}, Case{3, descriptor, 512, ""}}) {
        CUSBDesEP ep;
        EXPECT_EQ(LoadBytes(c.bytes, [&](CArchive& ar) { ep.Serialize(ar, c.version); }), 0u) << c.version;
        EXPECT_EQ(ep.GetEndpointAddress(), 0x83);
        EXPECT_EQ(ep.GetMaxPacketSize(), 0x40);
        EXPECT_EQ(ep.GetBufferSize(), c.bufferSize);
        EXPECT_EQ(ep.GetDataText(), c.dataText);
        EXPECT_FALSE(ep.GetLoopBack());
    }

    // A negative format word: the extended part is absent.
    const Bytes cfg = Concat({Le32(0xFFFFFFFF), {0x00}, {0x09, 0x02, 0x09, 0x00, 0x00, 0x01, 0x00, 0x80, 0x32}});
    CUSBDesCfg configuration;
    configuration.SetClassDescriptorText("kept");
    EXPECT_EQ(LoadBytes(cfg, [&](CArchive& ar) { configuration.Serialize(ar, 6); }), 0u);
    EXPECT_EQ(configuration.GetMaxPower(), 0x32);
    EXPECT_EQ(configuration.GetClassDescriptorText(), CString("kept"));

    // The OTG record reads its format word whatever the version.
    CUSBDesOTG otg;
    EXPECT_EQ(LoadBytes(Concat({kZero32, {0x03, 0x09, 0x01}, Le32(2), Le32(7)}),
                        [&](CArchive& ar) { otg.Serialize(ar); }),
              0u);
    EXPECT_EQ(otg.GetAttributes(), 0x01);
    EXPECT_EQ(otg.GetReceivedLength(), 2);
    EXPECT_EQ(otg.GetValue(), 7u);
}

TEST(DescriptorArchive, ShortOrOverCountedDataFailsWithTheArchiveError)
{
    CUSBDesDev src;
    BuildTree(src);
    const Bytes stored = StoreBytes([&](CArchive& ar) { src.Serialize(ar); });
    // Every cut of the stored tree fails cleanly.
    for (size_t cut = 0; cut < stored.size(); ++cut) {
        CUSBDesDev dst;
        const Bytes part(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(LoadBytes(part, [&](CArchive& ar) { dst.Serialize(ar, 6); }), CArchiveException) << cut;
    }
    // A count of 255 configurations in a file of a few bytes is refused
    // before records are made for it.
    CUSBDesDev dst;
    const Bytes overCounted = Concat({kZero32, {0xFF}, Bytes(30, 0)});
    EXPECT_THROW(LoadBytes(overCounted, [&](CArchive& ar) { dst.Serialize(ar, 6); }), CArchiveException);
    EXPECT_EQ(dst.GetConfigurationCount(), 0);
}

} // namespace
