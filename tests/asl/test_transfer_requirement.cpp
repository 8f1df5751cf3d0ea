// The compiled protocol part: endpoint structures and control requests,
// the command, data and status stages, and the endpoints a script uses.
#include "asl/ProtocolTransferDefinition.h"
#include "asl/UDDTransferRequirement.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

std::vector<std::pair<int, int>> Pairs(const CByteArray& numbers, const CByteArray& directions)
{
    std::vector<std::pair<int, int>> pairs;
    for (INT_PTR i = 0; i < numbers.GetSize(); ++i)
        pairs.emplace_back(numbers[i], directions[i]);
    return pairs;
}

TEST(ProtocolTransferDefinition, StagesAndTheirDefaults)
{
    CProtocolTransferDefinition def;
    EXPECT_EQ(def.GetProtocolCommandType(), CommandUndefined);
    for (unsigned char stage = 0; stage < 3; ++stage)
        EXPECT_EQ(def.IsStageDefined(stage), 0) << int(stage);
    EXPECT_EQ(def.GetStageMaxSize(0), 10000u);
    EXPECT_EQ(def.GetStageMaxSize(1), 1000000u);
    EXPECT_EQ(def.GetStageMaxSize(2), 1000000u);
    EXPECT_EQ(def.IsCommandOnlyDefined(), 0);

    def.SetProtocolCommand("CMD");
    EXPECT_EQ(def.GetProtocolCommandType(), CommandOnEndpoint);
    EXPECT_EQ(def.IsCommandOnlyDefined(), 1);
    def.SetProtocolStatus("STS");
    EXPECT_EQ(def.IsCommandOnlyDefined(), 0);
    EXPECT_EQ(def.IsStageDefined(2), 1);
    def.SetProtocolData(1, "D1");
    EXPECT_EQ(def.GetNumberOfProtocolDataEndPointIds(), 2);
    EXPECT_EQ(def.GetProtocolDataEndPointId(0), "");
    EXPECT_EQ(def.GetProtocolDataEndPointId(1), "D1");
    EXPECT_EQ(def.GetProtocolDataEndPointId(2), "");
    EXPECT_EQ(def.IsStageDefined(1), 1);

    def.SetDataOptional(1);
    def.SetStatusOptional(1);
    EXPECT_EQ(def.IsStageOptional(0), 0);
    EXPECT_EQ(def.IsStageOptional(1), 1);
    EXPECT_EQ(def.IsStageOptional(2), 1);
    def.SetMaxStatusSize(64);
    EXPECT_EQ(def.GetStageMaxSize(2), 64u);

    def.SetToggleEndPoints(0, 2);
    def.SetToggleEndPoints(1, 5);
    CByteArray toggles;
    toggles.Add(9);
    def.GetToggleEndPoints(toggles);
    ASSERT_EQ(toggles.GetSize(), 2);
    EXPECT_EQ(toggles[0], 2);
    EXPECT_EQ(toggles[1], 5);
}

TEST(ProtocolTransferDefinition, CommandTypesOfTheFixedIdentifiers)
{
    const std::pair<const char*, unsigned char> cases[] = {
        {"ControlTransfer", CommandInControlTransfer},
        {"DataStageOfControlTransfer", CommandInControlDataStage},
        {"controltransfer", CommandOnEndpoint},
        {"EP1", CommandOnEndpoint},
        {"", CommandUndefined},
    };
    for (const auto& [id, type] : cases) {
        CProtocolTransferDefinition def;
        def.SetProtocolCommand(id);
        EXPECT_EQ(def.GetProtocolCommandType(), type) << id;
    }
}

TEST(TransferRequirement, EndpointsAreFoundByIdentifierInAnyCaseAndKeepTheirSpelling)
{
    CUDDTransferRequirment req;
    EXPECT_EQ(req.GetControlTransferType(), 0);
    EXPECT_EQ(req.GetNumberOfControlTransferRequests(), 0);
    req.SetEndpoint(req.AddEndPoint(), "BulkOut", 2, 1, 512, 2);
    req.SetEndpoint(req.AddEndPoint(), "Ep1", 1, 2, 64, 1);
    req.SetEndpoint(req.AddEndPoint(), "BulkIn", 2, 1, 512, 1);

    EXPECT_EQ(req.GetEndPointNumber("EP1"), 1);
    EXPECT_EQ(req.GetEndPointType("ep1"), 2);
    EXPECT_EQ(req.GetEndPointDirection("bulkin"), 1);
    EXPECT_EQ(req.GetMaximumPacketSize("BULKOUT"), 512u);
    // Lookups leave the identifiers as written, and the index ignores case
    // as the lookups do.
    EXPECT_EQ(req.GetEndPointId(0), "BulkOut");
    EXPECT_EQ(req.GetEndPointId(1), "Ep1");
    EXPECT_EQ(req.GetEndPointIndex("ep1"), 1);
    EXPECT_EQ(req.GetEndPointIndex("Ep1"), 1);
    EXPECT_EQ(req.GetEndPointIndex("EP1"), 1);

    // Same number, both directions: the first written answers.
    EXPECT_EQ(req.GetDirection(2), 2);
    EXPECT_EQ(req.GetDirection(7), kUnknownEndPoint);
    // An identifier that names no endpoint.
    EXPECT_EQ(req.GetEndPointIndex("missing"), -1);
    EXPECT_EQ(req.GetEndPointNumber("missing"), 4);
    EXPECT_EQ(req.GetEndPointType("missing"), 4);
    EXPECT_EQ(req.GetEndPointDirection("missing"), 4);
    EXPECT_EQ(req.GetMaximumPacketSize("missing"), 0u);

    req.SetControlTransferType(1);
    req.SetControlTransferRequest(0xFE, 0);
    req.SetControlTransferRequest(0x21, 2);
    ASSERT_EQ(req.GetNumberOfControlTransferRequests(), 3);
    EXPECT_EQ(req.GetControlTransferRequest(0), 0xFE);
    EXPECT_EQ(req.GetControlTransferRequest(1), 0);
    EXPECT_EQ(req.GetControlTransferRequest(2), 0x21);
}

class UsedEndpoints : public ::testing::Test
{
protected:
    UsedEndpoints()
    {
        CUDDTransferRequirment& req = *m_params.GetTransferRequirment();
        req.SetEndpoint(req.AddEndPoint(), "DataA", 3, 1, 64, 1);
        req.SetEndpoint(req.AddEndPoint(), "DataB", 3, 1, 64, 1);
        req.SetEndpoint(req.AddEndPoint(), "Cmd", 1, 1, 64, 2);
        req.SetEndpoint(req.AddEndPoint(), "Sts", 4, 3, 8, 1);
    }
    CProtocolTransferDefinition& Def() { return *m_params.GetTransferDefinition(); }
    CUDDUSBExtractionParameters m_params;
};

TEST_F(UsedEndpoints, ACommandInAControlTransferAddsZeroZeroOnEveryCall)
{
    Def().SetProtocolCommand(kCommandInControlTransfer);
    Def().SetProtocolData(0, "DataA");
    Def().SetProtocolData(1, "datab");
    CByteArray numbers, directions;
    m_params.GetUsedEndpoint(numbers, directions);
    EXPECT_EQ(Pairs(numbers, directions), (std::vector<std::pair<int, int>>{{0, 0}, {3, 1}}));
    m_params.GetUsedEndpoint(numbers, directions);
    EXPECT_EQ(Pairs(numbers, directions), (std::vector<std::pair<int, int>>{{0, 0}, {3, 1}, {0, 0}}));
}

TEST_F(UsedEndpoints, EndpointStagesAndUnknownIdentifiers)
{
    Def().SetProtocolCommand("cmd");
    Def().SetProtocolData(0, "Nowhere");
    Def().SetProtocolData(1, "DataA");
    Def().SetProtocolStatus("STS");
    CByteArray numbers, directions;
    CStringArray ids;
    m_params.GetUsedEndpoint(numbers, directions, ids);
    EXPECT_EQ(Pairs(numbers, directions), (std::vector<std::pair<int, int>>{{1, 2}, {4, 4}, {3, 1}, {4, 1}}));
    // The identifiers as the endpoint structures spell them; an unknown one
    // as the stage names it.
    ASSERT_EQ(ids.GetSize(), 4);
    EXPECT_EQ(ids[0], "Cmd");
    EXPECT_EQ(ids[1], "Nowhere");
    EXPECT_EQ(ids[2], "DataA");
    EXPECT_EQ(ids[3], "Sts");
    // Endpoint pairs already listed are not added again.
    m_params.GetUsedEndpoint(numbers, directions, ids);
    EXPECT_EQ(numbers.GetSize(), 4);
    EXPECT_EQ(ids.GetSize(), 4);
}

TEST(ExtractionParameters, ANewObjectHoldsEmptyParts)
{
    CUDDUSBExtractionParameters params;
    EXPECT_EQ(params.GetParser(), nullptr);
    EXPECT_EQ(params.GetProtocolName(), "");
    ASSERT_NE(params.GetTransferRequirment(), nullptr);
    ASSERT_NE(params.GetTransferDefinition(), nullptr);
    EXPECT_EQ(params.GetTransferRequirment()->GetEndPointCount(), 0);
    params.SetProtocolName("Mass Storage");
    EXPECT_EQ(params.GetProtocolName(), "Mass Storage");
}

} // namespace
