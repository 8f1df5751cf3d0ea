// The protocol assignment sheet's rules without its windows: built-in
// decoders and registered scripts assigned to a device (and refused), the
// assignment list's rows, removals, the purge of unusable scripts, and
// adding script files.
#include "app/hld/ULIAssignment.h"
#include "app/hld/UDDScriptList.h"
#include "asl/UDDInterpreterEngine.h"

#include "ScriptFiles.h"
#include "support/InventoryFill.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace uliassign;

namespace {

// Device 5: control, IN 1, OUT 2. Device 7: control only.
class ProtocolSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An entry holds the address, the endpoint number and true for IN. Endpoint 0 of device 5
        // is entered once for each direction, yet the model lists it once, as 0, 1, 2.
        testsupport::FillInventory(m_inventory, {{5, 0, true}, {5, 0, false}, {5, 1, true}, {5, 2, false},
                                                 {7, 0, true}});
        m_model.Collect(&m_inventory);
        // The list is shared with the model: scripts registered through the model turn up in
        // m_scripts, where the tests read and change them.
        m_model.SetScriptList(&m_scripts);
    }
    // Writes the text to a file and adds that file to the list. The result is the script's index
    // there; a script with errors gets one too, while a refused duplicate name gives -1.
    int Register(const std::string& name, const std::string& text)
    {
        return m_model.AddScript(m_engine, m_folder.Write(name, text).c_str()).record;
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (const SRow& row : m_model.Rows())
            out.push_back(std::string(row.texts[0].c_str()) + "|" + row.texts[1].c_str() + "|" + row.texts[2].c_str() +
                          "|" + row.texts[3].c_str());
        return out;
    }

    testsupport::TempFolder m_folder;
    CTraceInventory m_inventory;
    CUDDScriptList m_scripts;
    CUDDInterpreterEngine m_engine;
    // Declared last and so destroyed first, while the inventory and the script list whose
    // addresses it was given still exist.
    CULIAssignment m_model;
};

} // namespace

TEST_F(ProtocolSheetTest, PagesListPresentAddressesAndEndpoints)
{
    EXPECT_EQ(m_model.Addresses(), (std::vector<int>{5, 7}));
    EXPECT_EQ(m_model.Endpoints(5), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m_model.Endpoints(7), (std::vector<int>{0}));
}

TEST_F(ProtocolSheetTest, BuiltInDecodersFollowTheirEndpointRules)
{
    using hldassign::SMessages;
    struct SCase
    {
        int address, type;
        std::vector<int> endpoints;
        const char* message;
    };
    // The order matters, because a case with an empty message leaves its assignment in the model.
    // {5, 0, {1, 2}} takes endpoints 1 and 2, so type 3 on endpoint 2 is refused right after it,
    // while type 4 still finds endpoint 0 free.
    const SCase cases[] = {
        {-1, 0, {1}, SMessages::kNoDevice},
        {5, -1, {1}, SMessages::kNoProtocol},
        {5, 0, {}, SMessages::kNoEndpoint},
        {5, 13, {0, 1}, SMessages::kOnlyZero},  // HID class: endpoint 0 alone
        {5, 0, {0, 2}, SMessages::kZeroNotSuitable},
        {5, 9, {1, 2}, SMessages::kSelectOne},
        {5, 0, {1, 2}, ""},
        {5, 3, {2}, "Endpoint number 0x02 is assigned to another protocol, remove it, then add."},
        {5, 4, {0}, ""},
        {7, 9, {0}, ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(m_model.AddPreDefined(c.address, c.type, c.endpoints), c.message) << c.address << " type " << c.type;
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "0x05|0x01, 0x02|" + std::string(hldassign::CEndpointAssignment::ProtocolName(0).c_str()) + "|Pre-defined",
                          "0x05|0x00|" + std::string(hldassign::CEndpointAssignment::ProtocolName(4).c_str()) + "|Pre-defined",
                          "0x07|0x00|" + std::string(hldassign::CEndpointAssignment::ProtocolName(9).c_str()) + "|Pre-defined"}));
    // Remove takes a row index: 1 is the type 4 assignment on device 5, so one row for each device
    // is left.
    m_model.Remove(1);
    EXPECT_EQ(Rows().size(), 2u);
    m_model.RemoveAll();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(m_model.Base().GetAssignments().GetDeviceCount(), 0);
}

TEST_F(ProtocolSheetTest, ScriptsAreAssignedWithTheirOwnEndpoints)
{
    // The broken script is registered as well, as index 1. That lets the refusal below come from
    // its errors and not from a missing record.
    const int pair = Register("pair.asl", testsupport::TwoEndpointScript("Pair"));
    const int broken = Register("broken.asl", testsupport::TwoEndpointScript("Broken", true));
    ASSERT_EQ(pair, 0);
    ASSERT_EQ(broken, 1);
    ASSERT_EQ(m_model.AddPreDefined(5, 9, {2}), "");
    EXPECT_EQ(m_model.AddUserDefined(-1, pair), hldassign::SMessages::kNoDevice);
    EXPECT_EQ(m_model.AddUserDefined(5, -1), hldassign::SMessages::kNoProtocol);
    EXPECT_EQ(m_model.AddUserDefined(5, broken), "Script has error");
    // Endpoint 2 is taken by the printer decoder, in whatever direction.
    EXPECT_EQ(m_model.AddUserDefined(5, pair),
              "Endpoint number 0x02 is assigned to another protocol, remove it, then add.");
    // Device 7 showed only endpoint 0, but the script brings its own endpoints 1 and 2 and is
    // accepted. The selected device's endpoint list does not limit it.
    EXPECT_EQ(m_model.AddUserDefined(7, pair), "");
    EXPECT_EQ(Rows().back(), "0x07|0x01, 0x02|Pair|User-defined");
    // The uses are row indexes: row 0 is the built-in decoder on device 5, row 1 this script on
    // device 7.
    EXPECT_EQ(m_model.CollectScriptUses(m_scripts.GetAt(pair)->m_strScriptPath), std::vector<int>{1});

    // Removing the script takes its assignment along.
    const int other = Register("other.asl", testsupport::ScriptText("Other", "  Endpoint = E { EndpointNumber = 1 "
                                                                              "EndpointType = Bulk MaximumPacketSize = 64 "
                                                                              "Direction = In }\n",
                                                                     "  ProtocolCommand = E\n"));
    // Endpoint 1 of device 5 is still free, since only endpoint 2 was taken, so this makes the
    // third row.
    ASSERT_EQ(m_model.AddUserDefined(5, other), "");
    ASSERT_EQ(Rows().size(), 3u);
    m_model.RemoveScript(other);
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(m_scripts.GetCount(), 2);

    // The script that compiled no more goes with its rows at the purge.
    m_scripts.GetAt(pair)->m_bCompiled = 0;
    m_model.PurgeScripts();
    EXPECT_EQ(Rows().size(), 1u);
    // Device 7 had no other assignment, so it leaves the set together with its last row.
    EXPECT_EQ(m_model.Base().GetAssignments().GetDeviceCount(), 1);
}

TEST_F(ProtocolSheetTest, AddingScriptFilesRefusesNamesTheListHas)
{
    EXPECT_EQ(Register("a.asl", testsupport::ScriptText("Same")), 0);
    // The file name differs; the clash is on the ProtocolName inside the script.
    hldassign::SScriptAdded again = m_model.AddScript(m_engine, m_folder.Write("b.asl", testsupport::ScriptText("Same")).c_str());
    EXPECT_EQ(again.record, -1);
    EXPECT_EQ(again.message, kDuplicateName);
    hldassign::SScriptAdded broken =
        m_model.AddScript(m_engine, m_folder.Write("c.asl", testsupport::ScriptText("Other", {}, {}, true)).c_str());
    // Index 1 directly follows index 0, so the refused script took up no place in the list.
    EXPECT_EQ(broken.record, 1);
    EXPECT_EQ(broken.message, "This script has errors.");
    EXPECT_EQ(m_scripts.GetAt(1)->m_bCompiled, 0);
}
