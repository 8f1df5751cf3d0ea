// The older assignment dialog's rules without a window: its endpoint list,
// assigning a script with or without chosen endpoints, fitting a script's
// declared endpoints to the chosen ones (the script rewritten and compiled
// again, the device's earlier rows of it gone), the alert for endpoints
// the configuration does not define, and the refusals.
#include "app/hld/OlderAssignment.h"
#include "app/hld/UDDScriptList.h"
#include "asl/UDDInterpreterEngine.h"

#include "ScriptFiles.h"
#include "support/InventoryFill.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace hldolder;
using hldassign::SEndpointRow;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SUi : IOlderAssignmentUi
{
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = true;
    std::vector<int> alerts;
    int editorRuns = 0;
    int editorResult = scriptendpoints::kClose;
    // What the alert's endpoint setting does to the copies.
    std::function<void(CEndpointConfig&, CHLDAssginProtocolsData&)> alertAction;

    void Message(const CString& text, const CString&) override { messages.emplace_back(text.c_str()); }
    int RunEditor(scriptendpoints::CEndpointsBinding& binding, const CString&) override
    {
        ++editorRuns;
        binding.Finish();
        return editorResult;
    }
    bool AskYesNo(const CString& text) override
    {
        questions.emplace_back(text.c_str());
        return answer;
    }
    void RunAlert(int address, CEndpointConfig& config, CHLDAssginProtocolsData& assignments) override
    {
        alerts.push_back(address);
        if (alertAction)
            alertAction(config, assignments);
    }
};

// Device 5: control, OUT 1, IN 2, IN 10, OUT 10. OUT 1 and IN 2 are
// defined as the two-endpoint script declares them, IN 10 as interrupt.
class OlderAssignmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::FillInventory(m_inventory, {{5, 0, false}, {5, 0, true}, {5, 1, false}, {5, 2, true},
                                                 {5, 10, true}, {5, 10, false}});
        m_model.Collect(&m_inventory);
        m_model.SetScriptList(&m_scripts);
        CEndpointConfig& config = m_model.Base().GetConfig();
        config.AddEntry(5, 1, 2, CEndpointConfig::kTypeBulk, 512, FALSE, TRUE);
        config.AddEntry(5, 2, 1, CEndpointConfig::kTypeBulk, 512, FALSE, TRUE);
        config.AddEntry(5, 10, 1, CEndpointConfig::kTypeInterrupt, 64, TRUE, TRUE);
        m_path = m_folder.Write("pair.asl", testsupport::TwoEndpointScript("Pair"));
        CUDDInterpreterEngine engine;
        ASSERT_TRUE(m_model.Base().AddScript(engine, m_path.c_str()).compiled);
        m_items = m_model.EndpointItems(0);
    }
    std::vector<SEndpointRow> Items(std::initializer_list<const char*> labels)
    {
        std::vector<SEndpointRow> chosen;
        for (const char* label : labels)
            for (const SEndpointRow& r : m_items)
                if (r.label == label)
                    chosen.push_back(r);
        EXPECT_EQ(chosen.size(), labels.size());
        return chosen;
    }
    std::vector<std::string> Assigned()
    {
        std::vector<std::string> out;
        for (int r = 0; r < static_cast<int>(m_model.Base().GetAssignedRows().size()); ++r) {
            const auto& row = m_model.Base().GetAssignedRows()[static_cast<size_t>(r)];
            out.push_back(std::string(row.addressText.c_str()) + " " + row.endpointsText.c_str() + " " +
                          row.protocol.c_str() + " " + m_model.KindText(r).c_str());
        }
        return out;
    }

    testsupport::TempFolder m_folder;
    CTraceInventory m_inventory;
    CUDDScriptList m_scripts;
    COlderAssignment m_model;
    std::string m_path;
    std::vector<SEndpointRow> m_items;
};

} // namespace

TEST(OlderAssignmentTexts, TheAlertNamesTheAddressInHexadecimal)
{
    EXPECT_EQ(EndpointAlertText(18), "Endpoints of device address 0x12 have to defined in Endpoint setting dialog.");
    EXPECT_EQ(EndpointAlertText(127), "Endpoints of device address 0x7F have to defined in Endpoint setting dialog.");
}

TEST_F(OlderAssignmentTest, EndpointListHasControlOnceAndNoSetupItems)
{
    std::vector<std::string> labels;
    for (const SEndpointRow& r : m_items)
        labels.emplace_back(r.label.c_str());
    EXPECT_EQ(labels, (std::vector<std::string>{"0x00 (CTRL)", "0x01 (OUT)", "0x02 (IN)", "0x0A (IN)", "0x0A (OUT)"}));
    EXPECT_EQ(m_items[4].direction, hldassign::kDirOut);
}

TEST_F(OlderAssignmentTest, BuiltInAndScriptRowsAreNamedByKind)
{
    ASSERT_EQ(m_model.Base().AssignPreDefined(0, 2, Items({"0x00 (CTRL)"})), "");
    SUi ui;
    ASSERT_TRUE(m_model.AssignScript(0, 0, Items({"0x01 (OUT)", "0x02 (IN)"}), ui));
    EXPECT_EQ(Assigned(), (std::vector<std::string>{"0x05 0x00 " + std::string(hldassign::CEndpointAssignment::ProtocolName(2).c_str()) + " Pre-defined",
                                                    "0x05 0x01-OUT, 0x02-IN Pair User-defined"}));
}

TEST_F(OlderAssignmentTest, WithoutChosenEndpointsTheScriptsOwnAreTakenAfterYes)
{
    const std::string before = ReadAll(m_path);
    SUi no;
    no.answer = false;
    EXPECT_FALSE(m_model.AssignScript(0, 0, {}, no));
    EXPECT_EQ(no.questions, std::vector<std::string>{"Please select Endpoint from Endpoint list."});
    EXPECT_TRUE(Assigned().empty());

    SUi yes;
    EXPECT_TRUE(m_model.AssignScript(0, 0, {}, yes));
    EXPECT_TRUE(yes.messages.empty());
    EXPECT_EQ(Assigned(), std::vector<std::string>{"0x05 0x01-OUT, 0x02-IN Pair User-defined"});
    EXPECT_EQ(ReadAll(m_path), before);
}

TEST_F(OlderAssignmentTest, MatchingEndpointsLeaveTheScriptAloneAndOthersRewriteIt)
{
    const std::string before = ReadAll(m_path);
    SUi ui;
    ASSERT_TRUE(m_model.AssignScript(0, 0, Items({"0x01 (OUT)", "0x02 (IN)"}), ui));
    EXPECT_EQ(ReadAll(m_path), before);
    EXPECT_EQ(Assigned(), std::vector<std::string>{"0x05 0x01-OUT, 0x02-IN Pair User-defined"});

    // IN 10 in place of IN 2: the script is rewritten, compiled again, the
    // device's earlier row of it goes, and the new assignment is made.
    ASSERT_TRUE(m_model.AssignScript(0, 0, Items({"0x01 (OUT)", "0x0A (IN)"}), ui));
    EXPECT_TRUE(ui.messages.empty());
    const std::string after = ReadAll(m_path);
    EXPECT_NE(after.find("\tEndpoint = DataIn \r\n\t{ \r\n\t\tEndpointNumber =10 \r\n\t\tEndpointType =Interrupt \r\n"
                         "\t\tMaximumPacketSize =64 \r\n\t\tDirection =In \r\n"),
              std::string::npos)
        << after;
    EXPECT_EQ(after.substr(0, after.find("ProtocolTransferRequirement")),
              before.substr(0, before.find("ProtocolTransferRequirement")));
    EXPECT_EQ(after.substr(after.find("ProtocolTransferDefinition")),
              before.substr(before.find("ProtocolTransferDefinition")));
    const CUDDScriptInfo* record = m_scripts.GetAt(0);
    ASSERT_EQ(record->m_aEndpoints.GetSize(), 2);
    EXPECT_EQ(record->m_aEndpoints[1], 10);
    EXPECT_EQ(record->m_bCompiled, 1);
    EXPECT_EQ(Assigned(), std::vector<std::string>{"0x05 0x01-OUT, 0x0A-IN Pair User-defined"});
}

TEST_F(OlderAssignmentTest, RefusalsOfTheFit)
{
    struct SCase
    {
        const char* what;
        std::vector<const char*> labels;
        std::vector<std::string> messages;
    };
    const SCase cases[] = {
        {"endpoint 0", {"0x00 (CTRL)", "0x01 (OUT)"}, {"Zero endpoint is not suitable for this assignment."}},
        {"three endpoints", {"0x01 (OUT)", "0x02 (IN)", "0x0A (IN)"}, {"Please select 2 Endpoint from Endpoint list"}},
        {"one endpoint for two", {"0x01 (OUT)"}, {"Please select 2 Endpoint from Endpoint list"}},
    };
    const std::string before = ReadAll(m_path);
    for (const SCase& c : cases) {
        std::vector<SEndpointRow> chosen;
        for (const char* label : c.labels)
            chosen.push_back(Items({label})[0]);
        SUi ui;
        EXPECT_FALSE(m_model.AssignScript(0, 0, chosen, ui)) << c.what;
        EXPECT_EQ(ui.messages, c.messages) << c.what;
        EXPECT_TRUE(ui.alerts.empty()) << c.what;
    }
    EXPECT_EQ(ReadAll(m_path), before);
    EXPECT_TRUE(Assigned().empty());
}

TEST_F(OlderAssignmentTest, AnUndefinedEndpointOpensTheAlertAndTakesItsCopiesBack)
{
    SUi ui;
    ui.alertAction = [](CEndpointConfig& config, CHLDAssginProtocolsData& assignments) {
        config.AddEntry(5, 10, 2, CEndpointConfig::kTypeBulk, 64, FALSE, TRUE);
        assignments.AddProtocol(5, CByteArray(), CByteArray(), 2);
    };
    EXPECT_FALSE(m_model.AssignScript(0, 0, Items({"0x01 (OUT)", "0x0A (OUT)"}), ui));
    EXPECT_EQ(ui.alerts, std::vector<int>{5});
    EXPECT_EQ(ui.editorRuns, 0);
    EXPECT_EQ(m_model.Base().GetConfig().GetType(5, 10, 2), CEndpointConfig::kTypeBulk);
    EXPECT_EQ(Assigned().size(), 1u);

    // Defined now: two OUT endpoints go to the endpoints editor.
    SUi second;
    EXPECT_FALSE(m_model.AssignScript(0, 0, Items({"0x01 (OUT)", "0x0A (OUT)"}), second));
    EXPECT_TRUE(second.alerts.empty());
    EXPECT_EQ(second.editorRuns, 1);
}

TEST_F(OlderAssignmentTest, AFailedRecompileMarksTheScriptAndKeepsItsRows)
{
    SUi ui;
    ASSERT_TRUE(m_model.AssignScript(0, 0, Items({"0x01 (OUT)", "0x02 (IN)"}), ui));
    m_folder.Write("pair.asl", testsupport::TwoEndpointScript("Pair", true));
    EXPECT_FALSE(m_model.ReloadScript(0, 0, ui));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"This script has errors."});
    EXPECT_EQ(m_scripts.GetAt(0)->m_bCompiled, 0);
    EXPECT_FALSE(m_model.CanFitEndpoints(0));
    EXPECT_EQ(Assigned().size(), 1u);
    SUi again;
    EXPECT_FALSE(m_model.AssignScript(0, 0, Items({"0x01 (OUT)", "0x02 (IN)"}), again));
    EXPECT_EQ(again.messages, std::vector<std::string>{"Script has error"});
}
