// The endpoint setting rules without a window: the addresses and endpoints
// of the trace, the size limits, duplicates per address and direction,
// edits of size alone, and the guard that asks before an endpoint a script
// assignment uses goes, for one entry and for all.
#include "app/hld/EndpointSetting.h"
#include "app/hld/UDDScriptList.h"

#include "support/InventoryFill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace epsetting;

namespace {

// Device 3: endpoint 0 only. Device 5: IN 1, OUT 1, OUT 2. Device 9: IN 4.
class EndpointSettingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag is true for IN. Endpoint 1 of device 5 occurs in both directions, which the
        // duplicate rules need; device 3 has no data endpoint to offer.
        testsupport::FillInventory(m_inventory, {{3, 0, true}, {3, 0, false}, {5, 0, true}, {5, 1, true}, {5, 1, false},
                                                 {5, 2, false}, {9, 4, true}});
        m_model.SetTraceInventory(&m_inventory);
        CEndpointConfig empty;
        m_model.SetEndpointConfig(empty);
        m_model.SetScriptList(&m_scripts);
    }
    // Direction 1 is IN and 2 is OUT; type 1 is isochronous, 2 bulk and 3 interrupt. The defaults
    // describe a bulk endpoint of 64 bytes with single transfers, so a test spells out only what
    // differs.
    static SEndpointValues Values(int address, int endpoint, int direction, int type = 2, int size = 64,
                                  bool single = true)
    {
        return {address, endpoint, direction, type, size, single};
    }
    // A script that uses OUT 1 and IN 4, assigned to device address.
    void AssignScript(const char* path, int address, int endpoint, int direction)
    {
        CByteArray endpoints, directions;
        endpoints.Add(static_cast<BYTE>(endpoint));
        directions.Add(static_cast<BYTE>(direction));
        // The script is entered in the list and, below, in the assignments with the same endpoints
        // and directions. It is the assignment record that ties them to a device address.
        m_scripts.Add(path, path, 1, endpoints, directions);
        SUserAssignment record;
        record.endpoints.Copy(endpoints);
        record.directions.Copy(directions);
        record.identifiers.Add("Ep");
        record.scriptPath = path;
        m_model.GetAssignments().AddUserProtocol(static_cast<BYTE>(address), record);
    }
    // Counts the protocols of all devices, built-in decoders as well as scripts, so it need not
    // reach 0 after the scripts are gone.
    int Entries()
    {
        int n = 0;
        for (int d = 0; d < m_model.GetAssignments().GetDeviceCount(); ++d)
            n += m_model.GetAssignments().GetDevice(d)->GetCount();
        return n;
    }
    // Converts the five columns of a row (address, endpoint, type, size and "Multiple" or nothing)
    // to std::string, so that a whole row is compared at once.
    std::vector<std::string> Row(int r)
    {
        std::vector<std::string> out;
        for (const CString& t : m_model.RowTexts(r))
            out.emplace_back(t.c_str());
        return out;
    }

    // The model is given pointers to the inventory and the script list. Both are declared before
    // it and are therefore destroyed after it.
    CTraceInventory m_inventory;
    CUDDScriptList m_scripts;
    CEndpointSettingModel m_model;
};

} // namespace

TEST_F(EndpointSettingTest, AddressesAndEndpointsComeFromTheTrace)
{
    // Address 3 is missing because it has nothing but endpoint 0, which cannot be set here.
    EXPECT_EQ(m_model.Addresses(), (std::vector<int>{5, 9}));
    std::vector<std::string> labels;
    for (const SEndpointItem& item : m_model.EndpointItems(5))
        labels.emplace_back(item.label.c_str());
    EXPECT_EQ(labels, (std::vector<std::string>{"0x01 (IN)", "0x01 (OUT)", "0x02 (OUT)"}));
    EXPECT_TRUE(m_model.EndpointItems(3).empty());
    EXPECT_EQ(m_model.DetectionText(5), "Break On Non-INT Eps");
    // The setting belongs to one address: device 9 keeps the default text below.
    m_model.SetNoBreak(5, true);
    EXPECT_EQ(m_model.DetectionText(5), "Do Not Break On Non-INT Eps");
    EXPECT_EQ(m_model.DetectionText(9), "Break On Non-INT Eps");
}

TEST_F(EndpointSettingTest, AddRefusesBadSizesAndDuplicates)
{
    struct SCase
    {
        SEndpointValues values;
        const char* message;
    };
    // The cases share one model, so their order matters. The first accepted one takes IN 1 with
    // size 1, and the next is then a duplicate although its size is 64: size plays no part in the
    // comparison. The limits are inclusive, 1 and 1024 passing while 0 and 1025 fail.
    const SCase cases[] = {
        {Values(5, 1, 1, 2, 0), kInvalidSize},
        {Values(5, 1, 1, 2, 1025), kInvalidSize},
        {Values(5, 1, 1, 2, 1), ""},
        {Values(5, 1, 1, 2, 64), kAssignedBefore},  // same endpoint and direction again
        {Values(5, 1, 2, 3, 1024, false), ""},      // the other direction
        {Values(5, 3, 1, 2, 64), kAssignedBefore},  // not in the trace
        {Values(9, 4, 1, 1, 1023), ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(m_model.Add(c.values), c.message) << c.values.address << "/" << c.values.endpoint << "/"
                                                    << c.values.direction << " size " << c.values.maxPacketSize;
    // Three of the seven cases were accepted; the refused ones left no row.
    ASSERT_EQ(m_model.GetRowCount(), 3);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"0x05", "0x01 (IN)", "Bulk", "1", ""}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"0x05", "0x01 (OUT)", "Interrupt", "1024", "Multiple"}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"0x09", "0x04 (IN)", "Isochronous", "1023", ""}));
    // Single is the configuration's single-transaction flag, as the newer
    // dialog's Int Xfer column stores it.
    EXPECT_FALSE(m_model.GetConfig().IsSingleTransaction(5, 1, 2));
    EXPECT_EQ(m_model.GetConfig().GetType(9, 4, 1), CEndpointConfig::kTypeIsochronous);
}

TEST_F(EndpointSettingTest, AnUndefinedProposalGivesWayToTheDefinedEntry)
{
    CEndpointConfig proposed;
    // With both flags FALSE the entry is only a proposal, so it is in the configuration but not
    // among the rows.
    proposed.AddEntry(5, 2, 2, CEndpointConfig::kTypeIsochronous, 8, FALSE, FALSE);
    m_model.SetEndpointConfig(proposed);
    EXPECT_EQ(m_model.GetRowCount(), 0);
    EXPECT_EQ(m_model.Add(Values(5, 2, 2, 3, 16, true)), "");
    // The new entry replaces the proposal for OUT 2 instead of standing beside it, so isochronous
    // with size 8 turns into interrupt with size 16.
    EXPECT_EQ(m_model.GetConfig().GetCount(), 1);
    EXPECT_EQ(m_model.GetConfig().FindType(5, 2, 2), CEndpointConfig::kTypeInterrupt);
    EXPECT_TRUE(m_model.GetConfig().IsSingleTransaction(5, 2, 2));
}

TEST_F(EndpointSettingTest, ModifyChecksSizesAndDuplicatesUnlessOnlyTheDetailsChange)
{
    ASSERT_EQ(m_model.Add(Values(5, 1, 1)), "");
    ASSERT_EQ(m_model.Add(Values(5, 2, 2)), "");
    int asked = 0;
    // Counts the questions as well as agreeing to them, so that the test can show that none was
    // asked.
    auto yes = [&asked] {
        ++asked;
        return true;
    };
    EXPECT_EQ(m_model.Modify(0, Values(5, 1, 1, 2, 0), yes), kInvalidSize);
    EXPECT_EQ(m_model.Modify(0, Values(5, 1, 1, 2, 1025), yes), kInvalidSize);
    // Row 0 already is IN 1, so the entry must not be taken for a duplicate of itself.
    EXPECT_EQ(m_model.Modify(0, Values(5, 1, 1, 3, 512, false), yes), "");
    EXPECT_EQ(Row(0), (std::vector<std::string>{"0x05", "0x01 (IN)", "Interrupt", "512", "Multiple"}));
    // Here row 0 would move to OUT 2, which row 1 holds. The next call moves it to OUT 1, which is
    // free because a direction counts as a separate endpoint.
    EXPECT_EQ(m_model.Modify(0, Values(5, 2, 2), yes), kAssignedBefore);
    EXPECT_EQ(m_model.Modify(0, Values(5, 1, 2, 2, 1024), yes), "");
    EXPECT_EQ(Row(0), (std::vector<std::string>{"0x05", "0x01 (OUT)", "Bulk", "1024", ""}));
    // No script is assigned, so neither the successful nor the refused edits had a reason to ask.
    EXPECT_EQ(asked, 0);
}

TEST_F(EndpointSettingTest, RemovingAnEndpointAScriptUsesAsksFirst)
{
    ASSERT_EQ(m_model.Add(Values(5, 1, 2)), "");
    ASSERT_EQ(m_model.Add(Values(5, 2, 2)), "");
    AssignScript("/s/out1.asl", 5, 1, 2);
    int asked = 0;
    // Builds a callback with a fixed reply. The reply is captured by value because the callback
    // outlives this call, the counter by reference because all callbacks share it.
    auto answer = [&asked](bool yes) {
        return [&asked, yes] {
            ++asked;
            return yes;
        };
    };
    // Unused endpoint: no question.
    EXPECT_TRUE(m_model.Remove(1, answer(false)));
    // The callback would have said no, yet the removal succeeded: it was never consulted for OUT
    // 2. Removing row 1 first also keeps OUT 1 at index 0.
    EXPECT_EQ(asked, 0);
    // Cancel keeps both; the changes of Modify too.
    EXPECT_FALSE(m_model.Remove(0, answer(false)));
    // A declined edit returns the same empty message as a successful one, so only the size, still
    // 64 and not 8, shows that nothing changed. Even an edit of the size alone asks when a script
    // uses the endpoint.
    EXPECT_EQ(m_model.Modify(0, Values(5, 1, 2, 2, 8), answer(false)), "");
    EXPECT_EQ(m_model.RowTexts(0)[3], "64");
    // One question from Remove and one from Modify.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(m_model.GetRowCount(), 1);
    EXPECT_EQ(Entries(), 1);
    // OK removes both.
    EXPECT_TRUE(m_model.Remove(0, answer(true)));
    EXPECT_EQ(m_model.GetRowCount(), 0);
    // Agreeing removes the script's assignment together with the endpoint, so none is left
    // pointing to an endpoint that is no longer set.
    EXPECT_EQ(Entries(), 0);
}

TEST_F(EndpointSettingTest, RemoveAllAsksOnceForEveryScriptAssignment)
{
    ASSERT_EQ(m_model.Add(Values(5, 1, 2)), "");
    ASSERT_EQ(m_model.Add(Values(9, 4, 1)), "");
    AssignScript("/s/a.asl", 5, 1, 2);
    AssignScript("/s/b.asl", 9, 4, 1);
    // A built-in decoder without endpoints. It brings the entries to three and must not be swept
    // away with the two scripts.
    m_model.GetAssignments().AddProtocol(5, CByteArray(), CByteArray(), 2);
    int asked = 0;
    EXPECT_FALSE(m_model.RemoveAll([&asked] {
        ++asked;
        return false;
    }));
    // Refusing keeps everything: no row is removed before the answer is known.
    EXPECT_EQ(m_model.GetRowCount(), 2);
    EXPECT_EQ(Entries(), 3);
    EXPECT_TRUE(m_model.RemoveAll([&asked] {
        ++asked;
        return true;
    }));
    // Two calls, one question each, although two script assignments are affected every time.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(m_model.GetRowCount(), 0);
    // The built-in decoder stays.
    EXPECT_EQ(Entries(), 1);
}
