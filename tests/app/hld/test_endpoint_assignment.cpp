// The assignment dialog's rules without its window: devices and endpoint
// rows learnt from the trace, the proposed sizes, the ZUV marks and their
// summary, built-in decoders assigned to endpoints (and refused), and the
// assignment set's copies and comparisons.
#include "app/capture/StatisticsCollection.h"
#include "app/capture/StatisticsSource.h"
#include "app/hld/EndpointAssignment.h"
#include "app/hld/EndpointGridCtrl.h"
#include "support/InventoryFill.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hldassign;

namespace {

// Devices 3 (endpoint 0 only) and 5 (control, bulk IN 1, OUT 2, IN 10).
struct STrace
{
    CTraceInventory inventory;
    STrace()
    {
        // Each triple is address, endpoint number and whether the direction is IN. Endpoint 0 of
        // device 5 is entered in both directions, yet the rows tested below show it once, as
        // "0x00(CTRL)".
        testsupport::FillInventory(inventory,
                                   {{3, 0, true}, {5, 0, false}, {5, 0, true}, {5, 1, true}, {5, 2, false}, {5, 10, true}});
    }
};

class EndpointAssignmentTest : public ::testing::Test
{
protected:
    // Index 0 of the model is then address 3 and index 1 is address 5. The tests pass these
    // indexes to the model, but addresses to the endpoint configuration.
    void SetUp() override
    {
        m_model.GetConfig().SetInventory(&m.inventory);
        m_model.Collect(&m.inventory);
        ASSERT_EQ(m_model.GetDeviceCount(), 2);
    }
    // Picks rows of device 5 in the order asked for, not in the order of the trace, so that {2, 0}
    // puts endpoint 2 first. A number without a row is silently left out. Calling it also adds the
    // proposed entries, because EndpointRows does so.
    std::vector<SEndpointRow> Rows(std::initializer_list<int> endpoints)
    {
        std::vector<SEndpointRow> all = m_model.EndpointRows(1);
        std::vector<SEndpointRow> chosen;
        for (int e : endpoints)
            for (const SEndpointRow& r : all)
                if (r.endpoint == e) {
                    chosen.push_back(r);
                    // One row per requested number is enough: no endpoint number of this device
                    // has two rows.
                    break;
                }
        return chosen;
    }

    // The model and its configuration are given a pointer to the inventory in here. Members are
    // destroyed in reverse order, so this one has to stay declared before the model to outlive it.
    STrace m;
    CEndpointAssignment m_model;
};

TEST_F(EndpointAssignmentTest, EndpointRowsAreLabelledAndProposedEntriesAdded)
{
    // Device 3 has no data endpoint, so there is nothing to mark. That differs from kMarkOff,
    // which device 5 gets below, where a mark can be set.
    EXPECT_EQ(m_model.GetZuvMark(0), kMarkNone);
    EXPECT_TRUE(m_model.EndpointRows(0).size() == 1);
    // This is more than a query: it also writes proposed entries for the device into the
    // configuration, which the checks below count.
    const std::vector<SEndpointRow> rows = m_model.EndpointRows(1);
    std::vector<std::string> labels;
    for (const SEndpointRow& r : rows)
        labels.emplace_back(r.label.c_str());
    EXPECT_EQ(labels, (std::vector<std::string>{"0x00(CTRL)", "0x01(IN)", "0x02(OUT)", "0x0A(IN)"}));
    // Showing the device added an entry per data endpoint, not yet defined:
    // the mark stays off until the user sets it.
    CEndpointConfig& config = m_model.GetConfig();
    // Endpoints 1, 2 and 10 get an entry; the control row gets none.
    EXPECT_EQ(config.GetCount(), 3);
    EXPECT_EQ(config.FindType(5, 2, kDirOut), CEndpointConfig::kTypeBulk);
    // No statistics are attached to this inventory. The size is 8, as in the ProposedMaxPacketSize
    // cases where neither speed flag is set.
    EXPECT_EQ(config.FindMaxPacketSize(5, 1, kDirIn), 8);
    EXPECT_EQ(m_model.GetZuvMark(1), kMarkOff);
    EXPECT_FALSE(m_model.GetZuvSummary());
    // A second look adds nothing.
    m_model.EndpointRows(1);
    EXPECT_EQ(config.GetCount(), 3);

    // Setting the mark is what turns the proposed entries into a complete device; until then the
    // summary is false although three entries exist.
    m_model.SetZuvMark(1, true);
    EXPECT_EQ(m_model.GetZuvMark(1), kMarkOn);
    EXPECT_TRUE(m_model.GetZuvSummary());
    EXPECT_TRUE(config.HasCompleteDevice());
    // rows[0] is the control endpoint, so rows[1] is IN 1. The row only identifies the endpoint;
    // the new type goes to the configuration, while the copy in rows was taken earlier.
    m_model.SetEndpointType(1, rows[1], CEndpointConfig::kTypeInterrupt);
    // The value 1 selects several transactions per transfer, which is why IsSingleTransaction is
    // false afterwards.
    m_model.SetEndpointIntXfer(1, rows[1], 1);
    EXPECT_EQ(config.GetType(5, 1, kDirIn), CEndpointConfig::kTypeInterrupt);
    EXPECT_FALSE(config.IsSingleTransaction(5, 1, kDirIn));
    m_model.SetZuvMark(1, false);
    EXPECT_FALSE(m_model.GetZuvSummary());
}

// An endpoint that a configuration descriptor of its device describes is
// proposed with the described type; the others as before (bulk with
// handshakes). The first description counts; another device's, or one
// saying control for a data endpoint, change nothing.
TEST_F(EndpointAssignmentTest, EndpointsAreProposedWithTheTypeTheirDescriptorGives)
{
    // The descriptions have to be set before EndpointRows, which creates the proposals. For IN 1
    // the interrupt entry comes first and beats the bulk one. Type 0 for IN 10 means control and
    // is ignored, so bulk remains. Address 7 does not match, and neither does IN 2, since the
    // trace has only OUT 2.
    m_model.SetDescribedEndpoints({
        {5, 1, kDirIn, CEndpointConfig::kTypeInterrupt},
        {5, 1, kDirIn, CEndpointConfig::kTypeBulk},
        {5, 2, kDirOut, CEndpointConfig::kTypeIsochronous},
        {5, 10, kDirIn, 0},
        {7, 10, kDirIn, CEndpointConfig::kTypeInterrupt},
        {5, 2, kDirIn, CEndpointConfig::kTypeInterrupt},
    });
    m_model.EndpointRows(1);
    const CEndpointConfig& config = m_model.GetConfig();
    EXPECT_EQ(config.FindType(5, 1, kDirIn), CEndpointConfig::kTypeInterrupt);
    EXPECT_EQ(config.FindType(5, 2, kDirOut), CEndpointConfig::kTypeIsochronous);
    EXPECT_EQ(config.FindType(5, 10, kDirIn), CEndpointConfig::kTypeBulk);
    // A description can change the type of an endpoint the trace contains but cannot add one. If
    // the entries for 7/IN 10 and 5/IN 2 were taken up, the count would be 5.
    EXPECT_EQ(config.GetCount(), 3) << "no entry for what the trace does not show";
}

// The endpoints of configuration descriptors as devices answer them: a
// mouse's (configuration, interface, HID, endpoint), two endpoints with a
// class descriptor between them, and bytes cut short or with a descriptor
// of length 0 or 1, where the walk stops.
TEST(ConfigurationEndpoints, EachEndpointDescriptorGivesItsNumberDirectionAndType)
{
    // In every descriptor the first byte is its length and the second its type, 0x05 being an
    // endpoint. Of the address 0x81, bit 7 gives IN and the low four bits give 1; the low two bits
    // of the attributes 0x03 give type 3. The total length 0x22 is 34, that is 9 + 9 + 9 + 7.
    const std::vector<BYTE> mouse = {0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32,  // configuration
                                     0x09, 0x04, 0x00, 0x00, 0x01, 0x03, 0x01, 0x02, 0x00,  // interface, HID
                                     0x09, 0x21, 0x11, 0x01, 0x00, 0x01, 0x22, 0x34, 0x00,  // HID descriptor
                                     0x07, 0x05, 0x81, 0x03, 0x04, 0x00, 0x0A};             // IN 1, interrupt
    // The walk must step over the five bytes of the class descriptor by their length to reach the
    // second endpoint. There 0x0F has bit 7 clear, so it is OUT, and its number is 15, the highest
    // that four bits hold.
    const std::vector<BYTE> storage = {0x09, 0x02, 0x27, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32,
                                       0x09, 0x04, 0x00, 0x00, 0x02, 0x08, 0x06, 0x50, 0x00,
                                       0x07, 0x05, 0x82, 0x02, 0x00, 0x02, 0x00,  // IN 2, bulk
                                       0x05, 0x24, 0x00, 0x10, 0x01,              // a class descriptor
                                       0x07, 0x05, 0x0F, 0x01, 0x00, 0x02, 0x01}; // OUT 15, iso
    std::vector<BYTE> cut = mouse;
    // Leaves 32 of 34 bytes. The endpoint descriptor starts at offset 27 and claims 7 bytes, so it
    // would end at 34. It is dropped whole, even though its address and attribute bytes are still
    // there.
    cut.resize(mouse.size() - 2);
    std::vector<BYTE> zero = storage;
    // Offset 18 is the length byte of the first endpoint descriptor, after 9 + 9 bytes. A length
    // of 0 would never move the walk forward. Stopping there also loses the intact OUT 15 behind
    // it, hence the empty result.
    zero[18] = 0;
    std::vector<BYTE> one = storage;
    // A length of 1 does not even cover the type byte, and stepping by it would read the next
    // descriptor from the middle of this one.
    one[18] = 1;
    const struct
    {
        const char* name;
        std::vector<BYTE> bytes;
        std::vector<std::vector<int>> endpoints;  // endpoint, direction, type
    } cases[] = {
        {"mouse", mouse, {{1, kDirIn, 3}}},
        {"storage", storage, {{2, kDirIn, 2}, {15, kDirOut, 1}}},
        {"cut short", cut, {}},
        {"length 0", zero, {}},
        {"length 1", one, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The address 9 does not come from the bytes; it is handed in and must appear in each
        // result. For the empty case data() may be null, with a size of 0.
        const std::vector<SDescribedEndpoint> found = EndpointsOfConfiguration(9, c.bytes.data(), c.bytes.size());
        std::vector<std::vector<int>> got;
        for (const SDescribedEndpoint& e : found) {
            EXPECT_EQ(e.address, 9);
            got.push_back({e.endpoint, e.direction, e.type});
        }
        // Compares the order too: endpoints are reported in the order of their descriptors.
        EXPECT_EQ(got, c.endpoints);
    }
}

TEST(EndpointAssignmentSizes, ProposedFromPayloadHandshakesAndSpeed)
{
    struct SCase
    {
        int payload;
        bool handshake;
        bool high;
        bool full;
        int size;
    };
    // With handshakes the payload is rounded up to a packet size and capped by speed: 12 gives 16
    // and 40 gives 64, while 100 gives 512 at high speed but 64 at full speed. Without handshakes
    // the isochronous maximum of the speed is proposed, 1024 or 1023, even for payload 0. With
    // neither speed flag it is 8, whatever the payload, as 300 shows.
    const SCase cases[] = {
        {40, true, true, false, 64},  {100, true, true, false, 512}, {0, false, true, false, 1024},
        {40, true, false, true, 64},  {100, true, false, true, 64},  {0, false, false, true, 1023},
        {12, true, false, true, 16},  {5, true, false, false, 8},    {300, false, false, false, 8},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CEndpointAssignment::ProposedMaxPacketSize(c.payload, c.handshake, c.high, c.full), c.size)
            << c.payload << " " << c.handshake << " " << c.high << " " << c.full;
}

// Complete statistics of a high-speed trace: each endpoint is proposed from
// the largest payload it carried, and one that never answered with a
// handshake as isochronous.
class CCountedTrace : public IStatisticsSource
{
public:
    BOOL IsComplete() const override { return TRUE; }
    const CStatisticsCollection* GetTotalStatistics() const override { return &total; }
    BOOL IsPageCollected(int) const override { return TRUE; }
    // Does nothing because the test fills the totals itself through CollectPage.
    void AddPage(int, const CTransferList*) override {}
    CStatisticsCollection total;
};

class EndpointProposalTest : public ::testing::Test, public capture_test::CStoreFixture
{
};

TEST_F(EndpointProposalTest, SizesAndTypesComeFromWhatTheTraceCounted)
{
    using namespace capture_test;
    CCaptureBuilder& b = m_script;
    b.SetPort(1);
    // The 100 bytes are above 64, so at high speed the proposal becomes 512. The NAK that follows
    // carries no data and must not lower that.
    b.Transaction(kIn, 5, 1, kData0, std::vector<BYTE>(100, 1), kAck, kHigh);
    b.Transaction(kIn, 5, 1, kNak, kHigh);
    b.Transaction(kOut, 5, 2, kData0, std::vector<BYTE>(40, 2), kAck, kHigh);
    // The missing handshake, not the size of 600 bytes, makes this endpoint isochronous.
    b.Transaction(kIn, 5, 3, kData0, std::vector<BYTE>(600, 3), kNoPid, kHigh);
    b.Finish();
    Place(100000);
    auto doc = FreshDocument();
    ASSERT_TRUE(doc->GetStore().LoadPage(0, 2));
    // The inventory below receives a pointer to this object and the model a pointer to the
    // inventory, so the three are declared in the order that destroys the model first and the
    // statistics last.
    CCountedTrace counted;
    counted.total.CollectPage(0, doc->GetStore().GetPageTransfers(0));
    CTraceInventory inventory;
    testsupport::FillInventory(inventory, {{5, 1, true}, {5, 2, false}, {5, 3, true}}, 0x01);
    // Must come before the model shows its rows: the proposals are made there, and without the
    // totals there would be no payloads to derive sizes from.
    inventory.SetDelegate(&counted);

    CEndpointAssignment model;
    model.GetConfig().SetInventory(&inventory);
    model.Collect(&inventory);
    ASSERT_EQ(model.GetDeviceCount(), 1);
    model.EndpointRows(0);
    const CEndpointConfig& config = model.GetConfig();
    const struct
    {
        int endpoint, direction, type, size;
    } expected[] = {{1, kDirIn, CEndpointConfig::kTypeBulk, 512},
                    {2, kDirOut, CEndpointConfig::kTypeBulk, 64},
                    {3, kDirIn, CEndpointConfig::kTypeIsochronous, 1024}};
    // Traced through: a largest payload of 100 gives 512, 40 gives 64, and 600 without a handshake
    // gives 1024.
    for (const auto& e : expected) {
        EXPECT_EQ(config.FindType(5, e.endpoint, e.direction), e.type) << "endpoint " << e.endpoint;
        EXPECT_EQ(config.FindMaxPacketSize(5, e.endpoint, e.direction), e.size) << "endpoint " << e.endpoint;
    }
}

TEST_F(EndpointAssignmentTest, BuiltInDecodersTakeTheEndpointsTheirClassUses)
{
    struct SCase
    {
        int type;
        std::initializer_list<int> endpoints;
        const char* refusal;
    };
    // The order matters, as all cases run on one model. The refused ones come first and must leave
    // nothing behind; the last three succeed and become the three rows checked below. Endpoint 0
    // is refused for type 0 wherever it stands in the selection, hence both {0, 2} and {2, 0}.
    const SCase cases[] = {
        {0, {0, 2}, SMessages::kZeroNotSuitable},
        {0, {2, 0}, SMessages::kZeroNotSuitable},
        {13, {0, 1}, SMessages::kOnlyZero},
        {13, {1}, SMessages::kOnlyZero},
        {9, {0, 1}, SMessages::kSelectOne},
        {13, {}, SMessages::kNoEndpoint},
        {13, {0}, ""},
        {9, {1}, ""},
        {0, {2, 10}, ""},
    };
    for (const SCase& c : cases)
        EXPECT_STREQ(m_model.AssignPreDefined(1, c.type, Rows(c.endpoints)).c_str(), c.refusal) << c.type;
    // An index of -1 stands for nothing selected, and each of the two missing selections has its
    // own message.
    EXPECT_STREQ(m_model.AssignPreDefined(-1, 13, Rows({0})).c_str(), SMessages::kNoDevice);
    EXPECT_STREQ(m_model.AssignPreDefined(1, -1, Rows({0})).c_str(), SMessages::kNoProtocol);
    // Endpoint 2 already decodes mass storage: any other protocol on it is
    // refused with its number.
    EXPECT_STREQ(m_model.AssignPreDefined(1, 3, Rows({2})).c_str(),
                 "Endpoint number 0x02 is assigned to another protocol, remove it, then add.");

    // A reference to the model's own rows, so the removals below show in it without asking again.
    const std::vector<SAssignedRow>& rows = m_model.GetAssignedRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[2].addressText.c_str(), "0x05");
    EXPECT_STREQ(rows[2].endpointsText.c_str(), "0x02, 0x0A");
    EXPECT_STREQ(rows[2].protocol.c_str(), "Mass Storage - SCSI (SPC-2)");
    EXPECT_STREQ(rows[2].kind.c_str(), "Pre-Def");

    // Rows follow the order of assignment: types 13, 9 and 0. Removing the first moves type 9, the
    // Bluetooth decoder, to index 0.
    m_model.RemoveAssignedRow(0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].protocol.c_str(), "Bluetooth HCI Command");
    // An index past the end is ignored; with two rows left, 5 removes nothing.
    m_model.RemoveAssignedRow(5);
    EXPECT_EQ(rows.size(), 2u);
    m_model.RemoveAllAssignments();
    EXPECT_TRUE(rows.empty());
    // The underlying set is emptied along with the displayed rows, and no device without protocols
    // stays in it.
    EXPECT_EQ(m_model.GetAssignments().GetDeviceCount(), 0);
}

TEST(DecoderAssignmentSet, CopiesCompareEqualAndRemovalMatchesEntries)
{
    CHLDAssginProtocolsData set;
    CByteArray endpoints;
    CByteArray directions;
    endpoints.Add(1);
    directions.Add(2);
    // The set itself accepts two protocols on the same endpoint, as the next call shows. Refusing
    // that is left to the model's AssignPreDefined.
    set.AddProtocol(4, endpoints, directions, 0);
    // The returned pointer refers to the entry inside the set, so the identifier and path written
    // through it belong to the set and are carried over by CopyFrom.
    CHLDProtocolEndPoints* script = set.AddProtocol(4, endpoints, directions, CHLDProtocolEndPoints::kUserDefined);
    script->GetEndpointIds().Add("EP_OUT");
    script->SetScriptPath("/scripts/a.asl");

    CHLDAssginProtocolsData copy;
    copy.CopyFrom(set);
    EXPECT_TRUE(copy.IsEqual(set));
    EXPECT_FALSE(copy != set);
    // Changes a single identifier, in the copy only. If the two sets shared their entries, both
    // would change and still compare equal.
    copy.GetDevice(0)->GetProtocol(1)->GetEndpointIds()[0] = "EP_IN";
    EXPECT_TRUE(copy != set);

    // Directions: 0 matches any; a stored direction only itself.
    EXPECT_TRUE(script->IsEndpointAssigned(1, 0));
    EXPECT_TRUE(script->IsEndpointAssigned(1, 2));
    EXPECT_FALSE(script->IsEndpointAssigned(1, 1));

    // Both entries have the same address, endpoint and direction, so these alone could not tell
    // them apart. The script entry must survive, and with it the device.
    set.RemoveProtocol(4, *set.GetDevice(0)->GetProtocol(0));
    ASSERT_EQ(set.GetDeviceCount(), 1);
    ASSERT_EQ(set.GetDevice(0)->GetCount(), 1);
    EXPECT_EQ(set.GetDevice(0)->GetProtocol(0)->GetProtocolType(), CHLDProtocolEndPoints::kUserDefined);
}

} // namespace

// A result of -1 means the text is refused. Leading zeros are accepted, so "0064" is 64, but a
// sign, a space or a trailing letter rejects the whole text instead of being skipped.
TEST(EndpointGridSizes, OnlyDigitsFromOneTo1024AreTaken)
{
    const struct
    {
        const char* typed;
        int size;
    } cases[] = {{"1", 1}, {"1024", 1024}, {"0064", 64}, {"0", -1}, {"1025", -1}, {"12a", -1},
                 {"", -1},  {"-5", -1},    {" 64", -1},  {"99999", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(endpointgrid::ParseMaxPacketSize(c.typed), c.size) << '"' << c.typed << '"';
}
