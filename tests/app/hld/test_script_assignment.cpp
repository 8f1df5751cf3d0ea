// Scripts in the assignment dialog's rules: adding script files (compiled
// at once, duplicate names refused), assigning a script to the selected
// endpoints (its data endpoints fitted onto them), the refusals, and
// removing scripts with the assignments that use them.
#include "app/hld/EndpointAssignment.h"
#include "app/hld/UDDScriptList.h"
#include "asl/UDDInterpreterEngine.h"

#include "ScriptFiles.h"
#include "support/InventoryFill.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

using namespace hldassign;

namespace {

// Device 5: control, bulk IN 1, OUT 2, IN 10.
class ScriptAssignmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::FillInventory(m_inventory,
                                   {{5, 0, false}, {5, 0, true}, {5, 1, true}, {5, 2, false}, {5, 10, true}});
        m_model.GetConfig().SetInventory(&m_inventory);
        m_model.Collect(&m_inventory);
        m_model.SetScriptList(&m_scripts);
        ASSERT_EQ(m_model.GetDeviceCount(), 1);
        m_rows = m_model.EndpointRows(0);
        ASSERT_EQ(m_rows.size(), 4u);
    }
    // The endpoint rows by label, in the order given.
    std::vector<SEndpointRow> Rows(std::initializer_list<const char*> labels)
    {
        std::vector<SEndpointRow> chosen;
        for (const char* label : labels)
            for (const SEndpointRow& r : m_rows)
                if (r.label == label)
                    chosen.push_back(r);
        return chosen;
    }
    SScriptAdded Add(const std::string& file, const std::string& text)
    {
        return m_model.AddScript(m_engine, m_folder.Write(file, text).c_str());
    }
    std::vector<std::string> AssignedTexts()
    {
        std::vector<std::string> out;
        for (const SAssignedRow& row : m_model.GetAssignedRows())
            out.push_back(std::string(row.addressText) + " " + row.endpointsText.c_str() + " " + row.protocol.c_str() +
                          " " + row.kind.c_str());
        return out;
    }

    testsupport::TempFolder m_folder;
    CTraceInventory m_inventory;
    CUDDScriptList m_scripts;
    CUDDInterpreterEngine m_engine;
    CEndpointAssignment m_model;
    std::vector<SEndpointRow> m_rows;
};

TEST_F(ScriptAssignmentTest, AddedScriptsAreCompiledAndDuplicateNamesRefused)
{
    using testsupport::ScriptText;
    struct SCase
    {
        const char* file;
        std::string protocol;
        bool broken;
        const char* message;  // "" none
        bool registered;
    };
    const std::vector<SCase> cases = {
        {"hid.asl", "HID Class", false, "A ProtocolName with the HID Class name already exists.Specify a different ProtocolName.", false},
        {"mine.asl", "Mine", false, "", true},
        {"again.asl", "Mine", false, "A ProtocolName with the Mine name already exists.Specify a different ProtocolName.", false},
        {"other-case.asl", "MINE", false, "", true},
        {"unnamed-1.asl", "", false, "", true},
        {"unnamed-2.asl", "", false, "", true},
        {"broken.asl", "Broken", true, "Broken script has errors.", true},
        {"broken-unnamed.asl", "", true, "No Name script has errors.", true},
    };
    int count = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        const SScriptAdded added = Add(c.file, ScriptText(c.protocol, {}, {}, c.broken));
        EXPECT_EQ(added.message, c.message);
        EXPECT_EQ(added.compiled, !c.broken && c.registered);
        count += c.registered ? 1 : 0;
        ASSERT_EQ(m_scripts.GetCount(), count);
        EXPECT_EQ(added.record, c.registered ? count - 1 : -1);
        // The compile log lies beside every script compiled here.
        const std::string log = m_folder.Path(std::string(c.file, std::strlen(c.file) - 3) + "txt");
        EXPECT_TRUE(std::filesystem::exists(log));
    }
    EXPECT_EQ(m_scripts.GetAt(3)->m_strProtocolName, "No Name");
    EXPECT_EQ(m_scripts.GetAt(4)->m_bCompiled, 0);
}

// Assigning a script: every refusal, in the order the checks run, and the
// conflicts with what the device has assigned already.
TEST_F(ScriptAssignmentTest, ScriptAssignmentRefusals)
{
    using testsupport::ScriptText;
    const int two = Add("two.asl", testsupport::TwoEndpointScript("Two")).record;
    const int broken = Add("broken.asl", ScriptText("Broken", {}, {}, true)).record;
    const int control = Add("control.asl", ScriptText("Control")).record;
    const int one = Add("one.asl", ScriptText("One",
                                              "  Endpoint = Data { EndpointNumber = 3 EndpointType = Bulk "
                                              "MaximumPacketSize = 64 Direction = In }\n",
                                              "  ProtocolCommand = Data\n"))
                        .record;
    ASSERT_GE(one, 0);
    // HID on endpoint 0 of the device, for the conflicts.
    ASSERT_EQ(m_model.AssignPreDefined(0, 13, Rows({"0x00(CTRL)"})), "");

    struct SCase
    {
        const char* what;
        int device;
        int record;
        std::vector<SEndpointRow> rows;
        const char* message;
    };
    const std::vector<SCase> cases = {
        {"no device", -1, two, Rows({"0x01(IN)"}), SMessages::kNoDevice},
        {"no script", 0, -1, Rows({"0x01(IN)"}), SMessages::kNoProtocol},
        {"errors", 0, broken, Rows({"0x01(IN)"}), "Script has error"},
        {"no endpoint", 0, two, {}, "Please select Endpoint from Endpoint list."},
        {"control script, data row", 0, control, Rows({"0x01(IN)"}), "For this assignment select only zero endpoint."},
        {"control script, two rows", 0, control, Rows({"0x00(CTRL)", "0x01(IN)"}),
         "For this assignment select only zero endpoint."},
        {"one slot, two rows", 0, one, Rows({"0x01(IN)", "0x02(OUT)"}), "Please select 1 Endpoint from Endpoint list"},
        {"two slots, one row", 0, two, Rows({"0x01(IN)"}),
         "Please select 2 Endpoint from Endpoint list by holding Ctrl or Shift key."},
        {"endpoint zero", 0, two, Rows({"0x00(CTRL)", "0x01(IN)"}), "Zero endpoint is not suitable for this assignment."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_model.AssignUserDefined(c.device, c.record, c.rows), c.message);
    }
    // A SETUP row (the grid's direction code 3) is no data endpoint.
    std::vector<SEndpointRow> setup = Rows({"0x01(IN)"});
    setup[0].direction = kDirSetup;
    EXPECT_EQ(m_model.AssignUserDefined(0, one, setup), "Setup endpoint is not suitable for this assignment.");
    // Nothing was assigned by any refusal.
    EXPECT_EQ(m_model.GetAssignedRows().size(), 1u);

    // Conflicts name the endpoint, with the direction where the new
    // assignment has one.
    ASSERT_EQ(m_model.AssignUserDefined(0, one, Rows({"0x0A(IN)"})), "");
    EXPECT_EQ(m_model.AssignUserDefined(0, one, Rows({"0x0A(IN)"})),
              "Endpoint number 0x0A with direction IN is assigned to another protocol, remove it, then add.");
    ASSERT_EQ(m_model.AssignPreDefined(0, 0, Rows({"0x02(OUT)"})), "");
    EXPECT_EQ(m_model.AssignUserDefined(0, one, Rows({"0x02(OUT)"})),
              "Endpoint number 0x02 with direction OUT is assigned to another protocol, remove it, then add.");
    // The control-transfer script takes endpoint 0 in any direction: HID has it.
    EXPECT_EQ(m_model.AssignUserDefined(0, control, Rows({"0x00(CTRL)"})),
              "Endpoint number 0x00 is assigned to another protocol, remove it, then add.");
    EXPECT_EQ(AssignedTexts(), (std::vector<std::string>{"0x05 0x00 HID Class Pre-Def", "0x05 0x0A-IN One User-Def",
                                                         "0x05 0x02 Mass Storage - SCSI (SPC-2) Pre-Def"}));
}

// The script's data endpoints are fitted onto the selected rows in the
// order the grid gives them; the identifiers follow the directions. The
// assignment holds the fit; the registry's record keeps the script's own
// endpoints, so the next assignment of the script starts from them again.
TEST_F(ScriptAssignmentTest, DataEndpointsAreFittedOntoTheSelectedRows)
{
    using testsupport::ScriptText;
    // Data slots IN "Ain" (endpoint 3) first, then OUT "Bout" (endpoint 4).
    const std::string twoData = ScriptText(
        "Pair",
        "  Endpoint = Ain { EndpointNumber = 3 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }\n"
        "  Endpoint = Bout { EndpointNumber = 4 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }\n"
        "  USBControlTransfer { ControlRequest = 0xFE ControlType = Class }\n",
        "  ProtocolCommand = USBControlTransfer\n  ProtocolData = Ain, Bout\n");
    const int pair = Add("pair.asl", twoData).record;
    ASSERT_GE(pair, 0);
    ASSERT_EQ(m_scripts.IsCompiled(pair), 1);
    const CUDDScriptInfo& record = *m_scripts.GetAt(pair);
    ASSERT_EQ(record.m_aEndpoints.GetSize(), 3);

    struct SCase
    {
        const char* what;
        std::vector<SEndpointRow> rows;
        // Slots 1 and 2 after the fit: number, direction, identifier.
        std::vector<std::tuple<int, int, std::string>> slots;
    };
    const std::vector<SCase> cases = {
        {"OUT then IN: the IN row takes the first identifier", Rows({"0x02(OUT)", "0x01(IN)"}),
         {{2, kDirOut, "Bout"}, {1, kDirIn, "Ain"}}},
        {"IN then OUT", Rows({"0x01(IN)", "0x02(OUT)"}), {{1, kDirIn, "Ain"}, {2, kDirOut, "Bout"}}},
        {"no row of the first slot's direction: in order", Rows({"0x02(OUT)", "0x02(OUT)"}),
         {{2, kDirOut, "Ain"}, {2, kDirOut, "Bout"}}},
        {"two IN rows", Rows({"0x0A(IN)", "0x01(IN)"}), {{10, kDirIn, "Ain"}, {1, kDirIn, "Bout"}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SUserAssignment fit;
        ASSERT_EQ(CEndpointAssignment::MapScriptEndpoints(record, c.rows, fit), "");
        ASSERT_EQ(fit.endpoints.GetSize(), 3);
        EXPECT_EQ(fit.endpoints[0], 0) << "the command's control-transfer slot stays";
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(fit.endpoints[static_cast<INT_PTR>(k + 1)], std::get<0>(c.slots[k]));
            EXPECT_EQ(fit.directions[static_cast<INT_PTR>(k + 1)], std::get<1>(c.slots[k]));
            EXPECT_EQ(std::string(fit.identifiers[static_cast<INT_PTR>(k + 1)]), std::get<2>(c.slots[k]));
        }
        EXPECT_EQ(fit.scriptPath, record.m_strScriptPath);
    }

    // One data slot takes the one row and the script's identifier.
    const int one = Add("one.asl", testsupport::ScriptText("One",
                                                           "  Endpoint = Data { EndpointNumber = 3 EndpointType = Bulk "
                                                           "MaximumPacketSize = 64 Direction = In }\n",
                                                           "  ProtocolCommand = Data\n"))
                        .record;
    SUserAssignment fit;
    ASSERT_EQ(CEndpointAssignment::MapScriptEndpoints(*m_scripts.GetAt(one), Rows({"0x02(OUT)"}), fit), "");
    ASSERT_EQ(fit.endpoints.GetSize(), 1);
    EXPECT_EQ(fit.endpoints[0], 2);
    EXPECT_EQ(fit.directions[0], kDirOut);
    EXPECT_EQ(fit.identifiers[0], "Data");

    // Assigned: the entry holds the fit, the record what the script says.
    ASSERT_EQ(m_model.AssignUserDefined(0, pair, Rows({"0x02(OUT)", "0x01(IN)"})), "");
    EXPECT_EQ(AssignedTexts(), std::vector<std::string>{"0x05 0x00, 0x02-OUT, 0x01-IN Pair User-Def"});
    const CHLDProtocolEndPoints& entry = *m_model.GetAssignedRows()[0].entry;
    EXPECT_EQ(entry.GetScriptPath(), record.m_strScriptPath);
    EXPECT_EQ(record.m_aEndpoints[1], 3);
    EXPECT_EQ(record.m_aDirections[1], kDirIn);
    EXPECT_EQ(record.m_aEndpointIds[1], "Ain");
    EXPECT_EQ(record.m_aEndpoints[2], 4);
}

// Changing an endpoint that a script assignment uses asks first; the
// endpoints are those the assignment holds, not those the script declares.
TEST_F(ScriptAssignmentTest, EndpointChangesGuardTheScriptAssignmentsUsingThem)
{
    const int pair = Add("pair.asl", testsupport::ScriptText(
                                         "Pair",
                                         "  Endpoint = Ain { EndpointNumber = 3 EndpointType = Bulk MaximumPacketSize = "
                                         "64 Direction = In }\n"
                                         "  Endpoint = Bout { EndpointNumber = 4 EndpointType = Bulk MaximumPacketSize = "
                                         "64 Direction = Out }\n"
                                         "  USBControlTransfer { ControlRequest = 0xFE ControlType = Class }\n",
                                         "  ProtocolCommand = USBControlTransfer\n  ProtocolData = Ain, Bout\n"))
                         .record;
    ASSERT_EQ(m_model.AssignUserDefined(0, pair, Rows({"0x02(OUT)", "0x01(IN)"})), "");
    int asked = 0;
    auto refuse = [&asked] {
        ++asked;
        return false;
    };
    auto agree = [&asked] {
        ++asked;
        return true;
    };
    struct SCase
    {
        const char* what;
        SEndpointRow row;
        int answer;
        int asked;
    };
    const std::vector<SCase> cases = {
        {"used OUT endpoint, refused", Rows({"0x02(OUT)"})[0], 1, 1},
        {"endpoint not assigned", Rows({"0x0A(IN)"})[0], 2, 0},
        {"the script's own declared endpoint", SEndpointRow{3, kDirIn, "0x03(IN)"}, 2, 0},
        {"used number, other direction", SEndpointRow{1, kDirOut, "0x01(OUT)"}, 2, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        asked = 0;
        EXPECT_EQ(m_model.IsEndpointChangeAllowed(0, c.row, refuse), c.answer);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(m_model.GetAssignedRows().size(), 1u);
    }
    EXPECT_EQ(m_model.IsEndpointChangeAllowed(0, Rows({"0x01(IN)"})[0], agree), 0);
    EXPECT_TRUE(m_model.GetAssignedRows().empty());
    EXPECT_EQ(m_model.GetAssignments().GetDevice(0)->GetCount(), 0);
}

TEST_F(ScriptAssignmentTest, RemovingScriptsRemovesTheirAssignmentsOnly)
{
    using testsupport::ScriptText;
    const std::string oneEndpoint =
        "  Endpoint = Data { EndpointNumber = 3 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }\n";
    const int a = Add("a.asl", ScriptText("A", oneEndpoint, "  ProtocolCommand = Data\n")).record;
    const int b = Add("b.asl", ScriptText("B", oneEndpoint, "  ProtocolCommand = Data\n")).record;
    Add("c.asl", ScriptText("C", oneEndpoint, "  ProtocolCommand = Data\n"));
    ASSERT_EQ(m_model.AssignUserDefined(0, a, Rows({"0x01(IN)"})), "");
    ASSERT_EQ(m_model.AssignPreDefined(0, 13, Rows({"0x00(CTRL)"})), "");
    ASSERT_EQ(m_model.AssignUserDefined(0, b, Rows({"0x0A(IN)"})), "");
    ASSERT_EQ(m_model.AssignUserDefined(0, a, Rows({"0x02(OUT)"})), "");
    EXPECT_EQ(m_model.CollectScriptRows(m_scripts.GetAt(a)->m_strScriptPath), (std::vector<int>{0, 3}));
    EXPECT_TRUE(m_model.CollectScriptRows(m_scripts.GetAt(2)->m_strScriptPath).empty());

    // A script no assignment uses goes alone.
    m_model.RemoveScript(2);
    EXPECT_EQ(m_scripts.GetCount(), 2);
    EXPECT_EQ(m_model.GetAssignedRows().size(), 4u);
    // Script A goes with its two rows.
    m_model.RemoveScript(a);
    EXPECT_EQ(AssignedTexts(),
              (std::vector<std::string>{"0x05 0x00 HID Class Pre-Def", "0x05 0x0A-IN B User-Def"}));
    // Rows of a script the registry no longer holds are not shown, though
    // the assignment set still has them (the dialog was cancelled after the
    // script went).
    CEndpointAssignment reopened;
    reopened.SetScriptList(&m_scripts);
    reopened.GetAssignments().CopyFrom(m_model.GetAssignments());
    m_scripts.RemoveAt(0);
    reopened.RebuildAssignedRows();
    EXPECT_EQ(reopened.GetAssignedRows().size(), 1u);
    reopened.RemoveAssignedRow(0);
    EXPECT_TRUE(reopened.GetAssignedRows().empty());

    // Remove all scripts: the registry empties, the built-in rows stay.
    Add("d.asl", ScriptText("D", oneEndpoint, "  ProtocolCommand = Data\n"));
    ASSERT_EQ(m_model.AssignUserDefined(0, 0, Rows({"0x01(IN)"})), "");
    m_model.RemoveAllScripts();
    EXPECT_EQ(m_scripts.GetCount(), 0);
    EXPECT_EQ(AssignedTexts(), std::vector<std::string>{"0x05 0x00 HID Class Pre-Def"});
}

} // namespace
