// Control request decoding: the setup fields against the standard request
// tables of the USB 2.0 specification (chapter 9), the request names and
// field texts, and the descriptor objects built from real data stages.
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBStatusTable.h"
#include "app/model/ExrClassReqCodes.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "support/TransferFixtures.h"

#include <gtest/gtest.h>

using testsupport::ByteVector;
using testsupport::MakeControlTransfer;

namespace {

// One standard request: bmRequestType and bRequest, the name the transfer
// gives it and the fields that apply to it.
struct StandardRequest
{
    BYTE requestType;
    BYTE request;
    const char* name;
    const char* requestText;  // GetRequestText in hexadecimal
    std::vector<int> kinds;   // setup field kinds 1 to 9 that apply
};

class StandardRequests : public ::testing::TestWithParam<StandardRequest>
{
};

TEST_P(StandardRequests, DecodeAsChapter9Defines)
{
    const StandardRequest& r = GetParam();
    auto t = MakeControlTransfer({r.requestType, r.request, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A});
    BOOL found = FALSE;
    EXPECT_EQ(t->GetSetupRequestType(&found), r.requestType);
    EXPECT_TRUE(found);
    EXPECT_EQ(t->GetSetupRequest(&found), r.request);
    EXPECT_EQ(t->GetSetupRequestWord(&found), r.requestType * 256 + r.request);
    // bmRequestType: D7 direction, D6..5 type, D4..0 recipient.
    EXPECT_EQ(t->GetSetupDirection(), r.requestType >> 7);
    EXPECT_EQ(t->GetSetupType(), 0);
    EXPECT_EQ(t->GetSetupRecipient(), r.requestType & 0x1F);
    EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindRequestDirection, 0, FALSE),
              CString((r.requestType & 0x80) ? "D To H" : "H To D"));
    EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindRequestType, 0, FALSE), CString("Standard"));
    static const char* const recipients[] = {"Device", "Interface", "Endpoint"};
    EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindRequestRecipient, 0, FALSE),
              CString(recipients[r.requestType & 0x1F]));
    // wValue, wIndex, wLength are little-endian.
    EXPECT_EQ(t->GetSetupValue(), 0x1234);
    EXPECT_EQ(t->GetSetupIndex(), 0x5678);
    EXPECT_EQ(t->GetSetupLength(), 0x9ABC);
    EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindValue, 0, FALSE), CString("4660"));
    EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindIndex, 2, FALSE), CString("5678"));
    EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindLength, 4, FALSE), CString("1001101010111100"));

    EXPECT_EQ(t->GetRequestName(), CString(r.name));
    EXPECT_EQ(t->GetRequestText(2, nullptr), CString(r.requestText));
    for (int kind = 1; kind <= 9; ++kind) {
        const bool expected = std::find(r.kinds.begin(), r.kinds.end(), kind) != r.kinds.end();
        EXPECT_EQ(t->HasSetupField(kind) != FALSE, expected) << r.name << ", kind " << kind;
    }
    for (int kind : {16, 17, 19, 20, 21})
        EXPECT_TRUE(t->HasSetupField(kind)) << kind;
    for (int kind : {10, 15, 18, 22, 27, 37})
        EXPECT_FALSE(t->HasSetupField(kind)) << kind;
}

INSTANTIATE_TEST_SUITE_P(
    Table9_3, StandardRequests,
    ::testing::Values(
        StandardRequest{0x80, 0, "Get Device Status", "Get Status", {}},
        StandardRequest{0x81, 0, "Get Interface Status", "Get Status", {4}},
        StandardRequest{0x82, 0, "Get Endpoint Status", "Get Status", {8}},
        StandardRequest{0x00, 1, "Clear Device Feature", "Clear Feature", {1}},
        StandardRequest{0x01, 1, "Clear Interface Feature", "Clear Feature", {1, 4}},
        StandardRequest{0x02, 1, "Clear Endpoint Feature", "Clear Feature", {1, 8}},
        StandardRequest{0x00, 3, "Set Device Feature", "Set Feature", {1}},
        StandardRequest{0x01, 3, "Set Interface Feature", "Set Feature", {1, 4}},
        StandardRequest{0x02, 3, "Set Endpoint Feature", "Set Feature", {1, 8}},
        StandardRequest{0x00, 5, "Set Address", "Set Address", {5}},
        StandardRequest{0x80, 6, "Get Descriptor", "Get Descriptor", {2, 3}},
        StandardRequest{0x81, 6, "Get Descriptor", "Get Descriptor", {2, 3}},
        StandardRequest{0x00, 7, "Set Descriptor", "Set Descriptor", {2, 3}},
        StandardRequest{0x80, 8, "Get Configuration", "Get Configuration", {6}},
        StandardRequest{0x00, 9, "Set Configuration", "Set Configuration", {6}},
        StandardRequest{0x81, 10, "Get Interface", "Get Interface", {4, 7}},
        StandardRequest{0x01, 11, "Set Interface", "Set Interface", {4, 7}},
        StandardRequest{0x82, 12, "Synch Frame", "Synch Frame", {8}},
        // Reserved codes and recipients are named as unknown.
        StandardRequest{0x80, 2, "Unknown Standard Request", "Other-0x02", {}},
        StandardRequest{0x80, 4, "Unknown Standard Request", "Other-0x04", {}},
        StandardRequest{0x00, 0x33, "Unknown Standard Request", "Other-0x33", {}},
        StandardRequest{0x02, 9, "Unknown Standard Request", "Set Configuration", {}}));

TEST(RequestDecoding, RequestTypesAndShortSetupPackets)
{
    struct Case
    {
        ByteVector setup;
        const char* name;
        const char* type;
        const char* value;
    };
    const Case cases[] = {
        {{0x21, 0x09, 0, 2, 0, 0, 1, 0}, "Class Type Request", "Class", "512"},
        {{0xC0, 0x01, 1, 0, 0, 0, 0, 0}, "Vendor Type Request", "Vendor", "1"},
        {{0x60, 0x01, 1, 0, 0, 0, 0, 0}, "Reserved Type Request", "Reserved", "1"},
        {{0x80, 0x06, 0}, "Get Descriptor", "Standard", "--"},
        {{0x80}, "--", "Standard", "--"},
        {{}, "--", "--", "--"},
    };
    for (const Case& c : cases) {
        auto t = MakeControlTransfer(c.setup);
        EXPECT_EQ(t->GetRequestName(), CString(c.name)) << c.name;
        EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindRequestType, 0, FALSE), CString(c.type)) << c.name;
        EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindValue, 0, FALSE), CString(c.value)) << c.name;
    }

    // Three bytes: name, direction, type and recipient, but no wValue.
    auto three = MakeControlTransfer({0x80, 0x06, 0x05});
    EXPECT_EQ(three->GetSetupDirection(), 1);
    EXPECT_EQ(three->GetSetupValueLow(), 5);
    EXPECT_EQ(three->GetSetupValueSelector(), 0xFFFF);
    EXPECT_EQ(three->GetSetupDescriptorType(), 0xFF);
    BOOL found = TRUE;
    EXPECT_EQ(three->GetSetupLength(&found), 0xFFFF);
    EXPECT_FALSE(found);

    // A class request shows none of the standard setup fields, but the
    // transfer's own.
    auto hub = MakeControlTransfer({0x23, 0x03, 4, 0, 1, 0, 0, 0});
    for (int kind = 1; kind <= 9; ++kind)
        EXPECT_FALSE(hub->HasSetupField(kind)) << kind;
    for (int kind : {16, 17, 19, 20, 21})
        EXPECT_TRUE(hub->HasSetupField(kind)) << kind;
}

TEST(RequestDecoding, GetDescriptorOfTheDevice)
{
    auto t = MakeControlTransfer({0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00});
    EXPECT_EQ(t->GetRequestName(), CString("Get Descriptor"));
    EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindDescriptorType, 0, FALSE), CString("Device"));
    EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindDescriptorIndex, 0, FALSE), CString("0"));
    EXPECT_EQ(t->GetDescriptorCaption(), CString("Device Descriptor"));
    EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindLength, 0, FALSE), CString("18"));
}

TEST(RequestDecoding, DescriptorTypeNames)
{
    // Table 9-5 and the class descriptors the program names.
    const std::pair<BYTE, const char*> names[] = {
        {1, "Device"},  {2, "Configuration"},     {3, "String"},
        {4, "Interface"}, {5, "End Point"},       {6, "Device Qualifier"},
        {7, "Other Speed Configuration"},         {8, "Int Pwr"},
        {9, "OTG"},     {0x21, "HID Class-HID"},  {0x22, "HID Class-Report"},
        {0x23, "HID Class-Physical"},             {0x29, "Hub Class"},
        {0x0A, "10"},   {0xFF, "255"}};
    for (const auto& [type, name] : names) {
        auto t = MakeControlTransfer({0x80, 0x06, 2, type, 0, 0, 0, 1});
        EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindDescriptorType, 0, FALSE), CString(name)) << int(type);
        EXPECT_EQ(t->GetFieldText(CUSBTransfer::KindDescriptorIndex, 0, FALSE), CString("2"));
    }
}

TEST(RequestDecoding, SetAddressAndOtherFieldTexts)
{
    auto address = MakeControlTransfer({0x00, 0x05, 0x02, 0, 0, 0, 0, 0});
    EXPECT_EQ(address->GetRequestName(), CString("Set Address"));
    EXPECT_TRUE(address->HasSetupField(5));
    EXPECT_FALSE(address->HasSetupField(2));
    EXPECT_FALSE(address->HasSetupField(6));
    EXPECT_EQ(address->GetFieldText(5, 0, FALSE), CString("2"));
    EXPECT_EQ(address->GetFieldText(5, 4, TRUE), CString("100000")) << "reversed over 7 bits";
    // The whole byte when not reversed, even with bit 7 set.
    auto highAddress = MakeControlTransfer({0x00, 0x05, 0x85, 0, 0, 0, 0, 0});
    EXPECT_EQ(highAddress->GetFieldText(5, 0, FALSE), CString("133"));
    EXPECT_EQ(highAddress->GetFieldText(5, 2, FALSE), CString("85"));
    EXPECT_EQ(highAddress->GetFieldText(5, 4, TRUE), CString("1010000")) << "reversed over 7 bits";

    // Feature selectors of every feature request, Set Interface Feature too.
    for (BYTE recipient : {0, 1, 2})
        for (BYTE request : {1, 3}) {
            auto feature = MakeControlTransfer({recipient, request, 0, 0, 0, 0, 0, 0});
            EXPECT_EQ(feature->GetFieldText(1, 0, FALSE), CString("Endpoint Halt"));
        }
    auto wakeup = MakeControlTransfer({0x00, 0x03, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(wakeup->GetFieldText(1, 0, FALSE), CString("Device Remote Wakeup"));
    auto testMode = MakeControlTransfer({0x00, 0x03, 2, 0, 0, 4, 0, 0});
    EXPECT_EQ(testMode->GetFieldText(1, 0, FALSE), CString("Test Mode"));
    auto portChange = MakeControlTransfer({0x23, 0x01, 20, 0, 1, 0, 0, 0});
    EXPECT_EQ(portChange->GetFieldText(1, 0, FALSE), CString("Port_Reset"));
    auto portSet = MakeControlTransfer({0x23, 0x03, 20, 0, 1, 0, 0, 0});
    EXPECT_EQ(portSet->GetFieldText(1, 0, FALSE), CString("20")) << "change selectors only clear";
    auto hub = MakeControlTransfer({0x20, 0x03, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(hub->GetFieldText(1, 0, FALSE), CString("Hub_Over_Current"));

    auto halt = MakeControlTransfer({0x02, 0x01, 0, 0, 0x81, 0, 0, 0});
    EXPECT_EQ(halt->GetFieldText(8, 0, FALSE), CString("IN Endpoint 1"));
    EXPECT_EQ(CUSBTransfer::GetEndpointText(0x0A, 2), CString("OUT Endpoint 1010"));
    EXPECT_EQ(CUSBTransfer::GetEndpointText(0x8F, 16), CString("IN Endpoint F"));

    auto setInterface = MakeControlTransfer({0x01, 0x0B, 3, 0, 1, 0, 0, 0});
    EXPECT_EQ(setInterface->GetFieldText(7, 0, FALSE), CString("3"));
    EXPECT_EQ(setInterface->GetFieldText(4, 0, FALSE), CString("1"));
    auto setConfiguration = MakeControlTransfer({0x00, 0x09, 1, 0, 0, 0, 0, 0});
    EXPECT_EQ(setConfiguration->GetFieldText(6, 0, FALSE), CString("1"));

    // A read answered in the data stage; without one "Not Received".
    auto getConfiguration = MakeControlTransfer({0x80, 0x08, 0, 0, 0, 0, 1, 0}, {2});
    EXPECT_EQ(getConfiguration->GetFieldText(6, 0, FALSE), CString("2"));
    auto unanswered = MakeControlTransfer({0x80, 0x08, 0, 0, 0, 0, 1, 0});
    EXPECT_EQ(unanswered->GetFieldText(6, 0, FALSE), CString("Not Received"));
    auto getInterface = MakeControlTransfer({0x81, 0x0A, 0, 0, 0, 0, 1, 0});
    EXPECT_EQ(getInterface->GetFieldText(7, 0, FALSE), CString("Not Received"));
}

TEST(RequestDecoding, TransferLevelTexts)
{
    auto t = MakeControlTransfer({0x80, 0x06, 0, 1, 0, 0, 18, 0}, {}, CUSBPacket::SpeedFull);
    t->SetDefaultName("17");
    EXPECT_EQ(t->GetFieldText(16, 0, FALSE), CString("1"));
    EXPECT_EQ(t->GetFieldText(17, 0, FALSE), CString("17"));
    EXPECT_EQ(t->GetFieldText(18, 0, FALSE), CString("Full"));
    EXPECT_EQ(t->GetFieldText(19, 0, FALSE), CString("Control"));
    EXPECT_EQ(t->GetFieldText(20, 0, FALSE), t->GetStartTimeText(TRUE));
    EXPECT_EQ(t->GetFieldText(99, 0, FALSE), CString(""));
    CUSBTransfer empty;
    EXPECT_EQ(empty.GetFieldText(16, 0, FALSE), CString("Unknown"));
    EXPECT_EQ(empty.GetFieldText(18, 0, FALSE), CString("Unknown"));
    EXPECT_EQ(empty.GetFieldText(19, 0, FALSE), CString("Unknown"));
}

TEST(RequestDecoding, RequestTextFormats)
{
    auto other = MakeControlTransfer({0x00, 0x33, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(other->GetRequestText(2, nullptr), CString("Other-0x33"));
    EXPECT_EQ(other->GetRequestText(4, nullptr), CString("Other-0b00110011"));
    EXPECT_EQ(other->GetRequestText(0, nullptr), CString("Other-51"));
    auto standard = MakeControlTransfer({0x80, 0x06, 0, 1, 0, 0, 18, 0});
    EXPECT_EQ(standard->GetRequestText(0, nullptr), CString("Get Descriptor"));

    CExrClassReqCodes hub;
    hub.AddRequest("Clear Port Feature", "2301000001000000");
    hub.AddRequest("Get Hub Status", "a000000000000400");
    auto clear = MakeControlTransfer({0x23, 0x01, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(clear->GetRequestText(2, &hub), CString("Clear Port Feature"));
    EXPECT_EQ(clear->GetRequestText(2, nullptr), CString("0x01")) << "without a table the number";
    auto status = MakeControlTransfer({0xA0, 0x00, 0, 0, 0, 0, 4, 0});
    EXPECT_EQ(status->GetRequestText(2, &hub), CString("Get Hub Status")) << "setup texts compare upper-cased";
    auto unknown = MakeControlTransfer({0x23, 0x0B, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(unknown->GetRequestText(0, &hub), CString("Other-11"));
    auto vendor = MakeControlTransfer({0x40, 0x0B, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(vendor->GetRequestText(2, &hub), CString("0x0B"));
}

// --- descriptors of the data stage --------------------------------------------------

// The device descriptor of a USB 2.0 root hub, as a device answers it.
const ByteVector kRootHubDevice = {0x12, 0x01, 0x00, 0x02, 0x09, 0x00, 0x01, 0x40, 0x6B,
                                   0x1D, 0x02, 0x00, 0x06, 0x05, 0x03, 0x02, 0x01, 0x01};

TEST(RequestDescriptors, DeviceDescriptorFromTheDataStage)
{
    auto t = MakeControlTransfer({0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}, kRootHubDevice);
    CObject* object = t->GetStandardDescriptor();
    auto* device = dynamic_cast<CUSBDesDev*>(object);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsKindOf(RUNTIME_CLASS(CUSBDesDev)));
    EXPECT_EQ(t->GetStandardDescriptor(), object) << "built once and kept";
    EXPECT_EQ(device->GetReceivedLength(), 18);
    EXPECT_EQ(device->GetUSBVersion(), 0x0200);
    EXPECT_EQ(device->GetDeviceClass(), 9);
    EXPECT_EQ(device->GetMaxPacketSize0(), 64);
    EXPECT_EQ(device->GetVendorId(), 0x1D6B);
    EXPECT_EQ(device->GetProductId(), 0x0002);
    EXPECT_EQ(device->GetNumConfigurations(), 1);
    EXPECT_EQ(device->GetTableText(3, 3), CString("0x0200"));
    EXPECT_EQ(device->GetTableText(3, 4), CString("USB Specification Release Number is 2.00"));
    EXPECT_EQ(device->GetTableText(4, 4), CString("The device class is HUB"));
    EXPECT_EQ(device->GetTableText(6, 4), CString("The device protocol is Single TT Organized Hub"));
    EXPECT_EQ(device->GetTableText(8, 4), CString("VendorID is 7531"));
    EXPECT_EQ(device->GetTableText(10, 4), CString("Device Release Number is 5.06"));
    EXPECT_EQ(device->GetTableText(14, 4), CString("Number of configuration is 1 "));
}

TEST(RequestDescriptors, ObjectByDescriptorTypeAndRequest)
{
    struct Case
    {
        ByteVector setup;
        ByteVector data;
        const CRuntimeClass* kind;  // nullptr: a string or status object, checked below
        const char* caption;
    };
    const ByteVector config = {9, 2, 9, 0, 0, 1, 0, 0x80, 50};
    const ByteVector otherSpeed = {9, 7, 9, 0, 0, 1, 0, 0x80, 50};
    const Case cases[] = {
        {{0x80, 6, 0, 2, 0, 0, 9, 0}, config, RUNTIME_CLASS(CUSBDesCfg), "Configuration Descriptor"},
        {{0x80, 6, 0, 2, 0, 0, 9, 0}, otherSpeed, RUNTIME_CLASS(CUSBDesOtherSpeedCfg), "Configuration Descriptor"},
        {{0x80, 6, 0, 7, 0, 0, 9, 0}, otherSpeed, RUNTIME_CLASS(CUSBDesOtherSpeedCfg), "Configuration Descriptor"},
        {{0x80, 6, 0, 4, 0, 0, 9, 0}, {9, 4, 0, 0, 0, 3, 1, 1, 0}, RUNTIME_CLASS(CUSBDesInt), "Interface Descriptor"},
        {{0x80, 6, 0, 5, 0, 0, 7, 0}, {7, 5, 0x81, 3, 8, 0, 10}, RUNTIME_CLASS(CUSBDesEP), "EndPoint Descriptor"},
        {{0x80, 6, 0, 6, 0, 0, 10, 0}, {10, 6, 0, 2, 0, 0, 0, 64, 1, 0}, RUNTIME_CLASS(CUSBDesDevQualifier),
         "Device_Qul Descriptor"},
        {{0x80, 6, 0, 9, 0, 0, 3, 0}, {3, 9, 3}, RUNTIME_CLASS(CUSBDesOTG), "OTG Descriptor"},
        {{0x80, 6, 0, 8, 0, 0, 4, 0}, {4, 8, 1, 2}, RUNTIME_CLASS(CUSBDesNonStandard), ""},
        {{0x81, 6, 0, 0x22, 0, 0, 4, 0}, {5, 1, 9, 2}, RUNTIME_CLASS(CUSBDesNonStandard), ""},
        {{0x00, 7, 0, 1, 0, 0, 18, 0}, kRootHubDevice, RUNTIME_CLASS(CUSBDesDev), "Device Descriptor"},
    };
    for (const Case& c : cases) {
        auto t = MakeControlTransfer(c.setup, c.data);
        CObject* object = t->GetStandardDescriptor();
        ASSERT_NE(object, nullptr) << c.caption;
        EXPECT_EQ(object->GetRuntimeClass(), c.kind) << c.caption;
        EXPECT_EQ(t->GetDescriptorCaption(), CString(c.caption));
    }

    auto nonStandard = MakeControlTransfer({0x81, 6, 0, 0x22, 0, 0, 4, 0}, {5, 1, 9, 2});
    auto* other = dynamic_cast<CUSBDesNonStandard*>(nonStandard->GetStandardDescriptor());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetRequestedType(), 0x22);
    EXPECT_EQ(other->GetBytes(), (std::vector<BYTE>{5, 1, 9, 2}));
}

TEST(RequestDescriptors, StringsAndStatus)
{
    auto languages = MakeControlTransfer({0x80, 6, 0, 3, 0, 0, 0xFF, 0}, {6, 3, 0x09, 0x04, 0x07, 0x04});
    auto* list = dynamic_cast<CUSBDesString*>(languages->GetStandardDescriptor());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsLanguageList());
    EXPECT_EQ(list->GetRowCount(), 5);
    EXPECT_EQ(list->GetTableText(4, 0, 55), CString("4"));
    EXPECT_EQ(list->GetTableText(4, 3, 55), CString("0x0407"));
    EXPECT_EQ(list->GetTableText(3, 4, 55), CString("LANGID code 0 is: 1033"));

    auto product = MakeControlTransfer({0x80, 6, 2, 3, 0x09, 0x04, 0xFF, 0},
                                       {10, 3, 'H', 0, 'u', 0, 'b', 0, '2', 0});
    auto* text = dynamic_cast<CUSBDesString*>(product->GetStandardDescriptor());
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->IsLanguageList());
    EXPECT_EQ(text->GetRowCount(), 4);
    EXPECT_EQ(text->GetTableText(3, 2, 55), CString("8"));
    EXPECT_EQ(text->GetTableText(3, 4, 55), CString("Hub2"));

    struct StatusCase
    {
        BYTE requestType;
        ByteVector answer;
        const char* caption;
        int recipient;
    };
    const StatusCase statuses[] = {{0x80, {3, 0}, "Device Status", 0},
                                   {0x81, {0, 0}, "Interface Status", 1},
                                   {0x82, {1, 0}, "Endpoint Status", 2}};
    for (const StatusCase& s : statuses) {
        auto t = MakeControlTransfer({s.requestType, 0, 0, 0, 0, 0, 2, 0}, s.answer);
        EXPECT_EQ(t->GetDescriptorCaption(), CString(s.caption));
        auto* status = dynamic_cast<CUSBStatusTable*>(t->GetStandardDescriptor());
        ASSERT_NE(status, nullptr) << s.caption;
        EXPECT_EQ(status->GetRecipient(), s.recipient);
        EXPECT_EQ(status->GetTableName(), CString(s.caption));
    }

    // No data stage, a status request of another recipient, a request
    // without tables, a class request: no object.
    EXPECT_EQ(MakeControlTransfer({0x80, 6, 0, 1, 0, 0, 18, 0})->GetStandardDescriptor(), nullptr);
    EXPECT_EQ(MakeControlTransfer({0x83, 0, 0, 0, 0, 0, 2, 0}, {0, 0})->GetStandardDescriptor(), nullptr);
    EXPECT_EQ(MakeControlTransfer({0x80, 8, 0, 0, 0, 0, 1, 0}, {1})->GetStandardDescriptor(), nullptr);
    EXPECT_EQ(MakeControlTransfer({0xA0, 6, 0, 0x29, 0, 0, 9, 0}, ByteVector(9, 1))->GetStandardDescriptor(),
              nullptr);
}

TEST(RequestDescriptors, SetupDataTextOfTheSetupPacket)
{
    auto t = MakeControlTransfer({0x80, 0x06, 0, 1, 0, 0, 0x12, 0}, kRootHubDevice);
    EXPECT_EQ(t->GetSetupDataText(2), CString("8006000100001200"));
    ASSERT_NE(t->GetStandardDescriptor(), nullptr);
    EXPECT_TRUE(t->SetSetupDataText("8000000000000200", 2));
    EXPECT_EQ(t->GetRequestName(), CString("Get Device Status"));
    EXPECT_NE(dynamic_cast<CUSBStatusTable*>(t->GetStandardDescriptor()), nullptr)
        << "what the old setup decoded is dropped";

    CUSBTransfer bulk;
    bulk.SetType(CUSBTransfer::TypeBulkOut, TRUE);
    EXPECT_EQ(bulk.GetSetupDataText(2), CString(""));
    EXPECT_FALSE(bulk.SetSetupDataText("00", 2));
}

} // namespace
