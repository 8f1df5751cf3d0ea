// The standard-request generator: each request's setup bytes and stages by
// program speed and device speed, the dispatch of the easy exerciser's
// commands, the opening of a program, loops and the data transfers.
#include "ExrProgramReading.h"

#include "app/capture/TransferList.h"
#include "app/exerciser/ExrRequestGenerator.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using exrtest::Runs;
using exrtest::Stage;
using exrtest::Stages;
using G = CExrRequestGenerator;

// A generator on a program of its own.
struct Bench
{
    explicit Bench(BYTE speed, BYTE device = 1)
    {
        generator.Attach(&list, &program, FALSE);
        generator.SetSpeedMode(speed);
        generator.SetDeviceSpeed(device);
    }
    CTransferList list;
    CExrProgram program{1};
    CExrRequestGenerator generator;
};

struct Request
{
    const char* name;
    std::function<void(G&)> write;
    std::vector<BYTE> setup;
    int inStages;
    bool reads;
};

// Every request builder, to address 5, with distinct arguments.
std::vector<Request> Requests()
{
    return {
        {"ClearDeviceFeature", [](G& g) { g.ClearDeviceFeature(5, 0x0102, 0x81); }, {0x00, 1, 0x02, 0x01, 0x81, 0, 0, 0}, 1, false},
        {"SetDeviceFeature", [](G& g) { g.SetDeviceFeature(5, 1, 0); }, {0x00, 3, 1, 0, 0, 0, 0, 0}, 1, false},
        {"GetConfiguration", [](G& g) { g.GetConfiguration(5); }, {0x80, 8, 0, 0, 0, 0, 1, 0}, 1, true},
        {"SetConfiguration", [](G& g) { g.SetConfiguration(5, 0x0203); }, {0x00, 9, 3, 2, 0, 0, 0, 0}, 1, false},
        {"GetInterface", [](G& g) { g.GetInterface(5, 3); }, {0x81, 10, 0, 0, 3, 0, 1, 0}, 1, true},
        {"GetDeviceStatus", [](G& g) { g.GetDeviceStatus(5, 0x82); }, {0x80, 0, 0, 0, 0x82, 0, 2, 0}, 1, true},
        {"SetAddress", [](G& g) { g.SetAddress(5, 9); }, {0x00, 5, 9, 0, 0, 0, 0, 0}, 1, false},
        {"ClearHubFeature", [](G& g) { g.ClearHubFeature(5, 1); }, {0x20, 1, 1, 0, 0, 0, 0, 0}, 1, false},
        {"ClearPortFeature", [](G& g) { g.ClearPortFeature(5, 3, 16); }, {0x23, 1, 16, 0, 3, 0, 0, 0}, 1, false},
        {"ClearTTBuffer", [](G& g) { g.ClearTTBuffer(5, 0x12, 0x34, 1); }, {0x23, 8, 0x12, 0x34, 1, 0, 0, 0}, 1, false},
        {"GetHubStatus", [](G& g) { g.GetHubStatus(5); }, {0xA0, 0, 0, 0, 0, 0, 4, 0}, 1, true},
        {"GetPortStatus", [](G& g) { g.GetPortStatus(5, 4); }, {0xA3, 0, 0, 0, 4, 0, 4, 0}, 1, true},
        {"ResetTT", [](G& g) { g.ResetTT(5, 2); }, {0x23, 9, 0, 0, 2, 0, 0, 0}, 1, false},
        {"SetHubFeature", [](G& g) { g.SetHubFeature(5, 0); }, {0x20, 3, 0, 0, 0, 0, 0, 0}, 1, false},
        {"SetPortFeature", [](G& g) { g.SetPortFeature(5, 2, 4); }, {0x23, 3, 4, 0, 2, 0, 0, 0}, 1, false},
        {"GetTTState", [](G& g) { g.GetTTState(5, 0x0102, 2, 0x40); }, {0xA3, 10, 2, 1, 2, 0, 0x40, 0}, 1, true},
        {"StopTT", [](G& g) { g.StopTT(5, 6); }, {0x23, 11, 0, 0, 6, 0, 0, 0}, 1, false},
        {"GetDeviceDescriptor", [](G& g) { g.GetDeviceDescriptor(5, 3); }, {0x80, 6, 0, 1, 0, 0, 18, 0}, 3, true},
        {"GetConfigurationDescriptor", [](G& g) { g.GetConfigurationDescriptor(5, 1, 2); }, {0x80, 6, 1, 2, 0, 0, 0xFF, 0xFF}, 2, true},
        {"GetConfigurationBlock", [](G& g) { g.GetConfigurationBlock(5, 0); }, {0x80, 6, 0, 2, 0, 0, 0xFF, 0}, 30, true},
        {"GetClassConfigurationBlock", [](G& g) { g.GetClassConfigurationBlock(5, 2); }, {0xA0, 6, 2, 2, 0, 0, 0xFF, 0}, 30, true},
        {"GetHubDescriptor", [](G& g) { g.GetHubDescriptor(5, 0, 1); }, {0xA0, 6, 0, 0x29, 0, 0, 0xFF, 0}, 1, true},
        {"GetDeviceQualifier", [](G& g) { g.GetDeviceQualifier(5, 0, 2); }, {0x80, 6, 0, 6, 0, 0, 10, 0}, 2, true},
    };
}

TEST(RequestGenerator, EachRequestsSetupAndStagesBySpeed)
{
    struct Form
    {
        int speed, device;
        const char *setup, *in, *out; // stage kinds; null: nothing written
        int leadWaits, waits;         // SOFs or keep-alives
    };
    const Form forms[] = {
        {0, 0, "T4", "T0", "T1", 16, 16},  {0, 1, "S6", "S0", "S1", 16, 16},  {0, 2, "S6", "S0", "S1", 16, 16},
        {1, 1, "T4", "T0", "T1", 4, 50},   {1, 2, "T23", "T21", "T22", 4, 50},
        // A high-speed device on a full-speed bus answers at full speed.
        {1, 0, "T4", "T0", "T1", 4, 50},
        {2, 2, "T4", "T0", "T1", 2, 50},   {2, 1, nullptr, nullptr, nullptr, 0, 0}, {2, 0, nullptr, nullptr, nullptr, 0, 0},
    };
    for (const Request& r : Requests())
        for (const Form& f : forms) {
            const std::string what = std::string(r.name) + " speed " + std::to_string(f.speed) + " device " +
                                     std::to_string(f.device);
            Bench b(static_cast<BYTE>(f.speed), static_cast<BYTE>(f.device));
            r.write(b.generator);
            const std::vector<Stage> stages = Stages(b.list);
            if (!f.setup) {
                EXPECT_EQ(b.list.GetCount(), 0) << what << ": nothing for a device the bus cannot reach";
                continue;
            }
            ASSERT_EQ(stages.size(), static_cast<size_t>(1 + r.inStages + (r.reads ? 1 : 0))) << what;
            EXPECT_EQ(stages[0].kind, f.setup) << what;
            EXPECT_EQ(stages[0].setup, r.setup) << what;
            EXPECT_EQ(stages[0].waitsBefore, f.leadWaits) << what;
            for (size_t i = 1; i < stages.size(); ++i) {
                const bool status = r.reads && i == stages.size() - 1;
                EXPECT_EQ(stages[i].kind, status ? f.out : f.in) << what << " stage " << i;
                EXPECT_EQ(stages[i].waitsBefore, f.waits) << what << " stage " << i;
            }
            // Address 5 and endpoint 0 in every token; the last stage carries
            // no data.
            for (const Stage& s : stages) {
                EXPECT_EQ(s.address, 5) << what;
                EXPECT_EQ(s.endpoint, 0) << what;
            }
            EXPECT_EQ(stages.back().dataBytes, 0) << what;
        }
}

TEST(RequestGenerator, TheGetDescriptorExample)
{
    // Full speed, a full-speed device, three IN stages.
    Bench b(1, 1);
    b.generator.GetDeviceDescriptor(2, 3);
    b.generator.FinishProgram();
    EXPECT_EQ(Runs(b.list), "SOF*4 SETUP SOF*50 IN SOF*50 IN SOF*50 IN SOF*50 OUT");
    const std::vector<Stage> stages = Stages(b.list);
    ASSERT_EQ(stages.size(), 5u);
    EXPECT_EQ(stages[0].setup, (std::vector<BYTE>{0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00}));
    EXPECT_EQ(stages[4].dataBytes, 0) << "a zero-length status stage";
    EXPECT_TRUE(stages[4].hasData);
    // Timed at full speed: SOFs on millisecond boundaries, numbered on.
    const CUSBPacket* first = b.list.GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
    const CUSBPacket* fourth = b.list.GetAt(3)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
    EXPECT_NEAR(fourth->GetTime() - first->GetTime(), 3e-3, 1e-12);
    EXPECT_EQ(fourth->GetFieldValue(CUSBPacket::FieldFrame), 3);
    EXPECT_EQ(first->GetSpeed(), 1);
}

TEST(RequestGenerator, CommandsDispatchByRequestCode)
{
    struct Case
    {
        const char* what;
        WORD request;
        std::function<void(CExrCommand&)> tweak;
        std::vector<BYTE> setup; // empty: a data transfer or nothing
        const char* firstStage;  // null: nothing written
    };
    const Case cases[] = {
        {"clear feature", 0x0001, [](CExrCommand& c) { c.m_nSelector = 1; c.m_nEndpoint = 0x81; }, {0x00, 1, 1, 0, 0x81, 0, 0, 0}, "T4"},
        {"set address", 0x0005, [](CExrCommand& c) { c.m_nNewAddress = 7; }, {0x00, 5, 7, 0, 0, 0, 0, 0}, "T4"},
        {"set configuration", 0x0009, [](CExrCommand& c) { c.m_nConfiguration = 2; }, {0x00, 9, 2, 0, 0, 0, 0, 0}, "T4"},
        {"clear hub feature", 0x2001, [](CExrCommand& c) { c.m_nSelector = 1; }, {0x20, 1, 1, 0, 0, 0, 0, 0}, "T4"},
        {"set hub feature", 0x2003, [](CExrCommand& c) { c.m_nHub = 1; c.m_nSelector = 1; }, {0x20, 3, 1, 0, 0, 0, 0, 0}, "T4"},
        {"0x2003 without hub: device feature", 0x2003, [](CExrCommand& c) { c.m_nSelector = 1; c.m_nEndpoint = 2; }, {0x00, 3, 1, 0, 2, 0, 0, 0}, "T4"},
        {"clear port feature", 0x2301, [](CExrCommand& c) { c.m_nPort = 3; c.m_nSelector = 8; }, {0x23, 1, 8, 0, 3, 0, 0, 0}, "T4"},
        {"set port feature", 0x2303, [](CExrCommand& c) { c.m_nHub = 1; c.m_nPort = 2; c.m_nSelector = 4; }, {0x23, 3, 4, 0, 2, 0, 0, 0}, "T4"},
        {"0x2303 without hub: device feature", 0x2303, [](CExrCommand& c) { c.m_nSelector = 1; }, {0x00, 3, 1, 0, 0, 0, 0, 0}, "T4"},
        {"clear TT buffer", 0x2308, [](CExrCommand& c) { c.m_nPort = 9; }, {0x23, 8, 0, 0, 1, 0, 0, 0}, "T4"},
        {"reset TT", 0x2309, [](CExrCommand& c) { c.m_nPort = 2; }, {0x23, 9, 0, 0, 2, 0, 0, 0}, "T4"},
        {"stop TT", 0x230B, [](CExrCommand& c) { c.m_nPort = 2; }, {0x23, 11, 0, 0, 2, 0, 0, 0}, "T4"},
        {"get status", 0x8000, [](CExrCommand& c) { c.m_nEndpoint = 0x81; }, {0x80, 0, 0, 0, 0x81, 0, 2, 0}, "T4"},
        {"device descriptor", 0x8006, [](CExrCommand& c) { c.m_nPacketCount = 2; }, {0x80, 6, 0, 1, 0, 0, 18, 0}, "T4"},
        {"configuration descriptor", 0x8006, [](CExrCommand& c) { c.m_nDescriptorType = 2; c.m_nPacketCount = 2; }, {0x80, 6, 0, 2, 0, 0, 0xFF, 0xFF}, "T4"},
        {"interface: configuration block", 0x8006, [](CExrCommand& c) { c.m_nDescriptorType = 4; }, {0x80, 6, 0, 2, 0, 0, 0xFF, 0}, "T4"},
        {"endpoint of a hub: class block", 0x8006, [](CExrCommand& c) { c.m_nDescriptorType = 5; c.m_nHub = 1; }, {0xA0, 6, 0, 2, 0, 0, 0xFF, 0}, "T4"},
        {"string descriptor: nothing", 0x8006, [](CExrCommand& c) { c.m_nDescriptorType = 3; }, {}, nullptr},
        {"get configuration", 0x8008, [](CExrCommand&) {}, {0x80, 8, 0, 0, 0, 0, 1, 0}, "T4"},
        {"get interface asks for interface 1", 0x810A, [](CExrCommand&) {}, {0x81, 10, 0, 0, 1, 0, 1, 0}, "T4"},
        {"hub status", 0xA000, [](CExrCommand&) {}, {0xA0, 0, 0, 0, 0, 0, 4, 0}, "T4"},
        {"hub descriptor", 0xA006, [](CExrCommand& c) { c.m_nPacketCount = 1; }, {0xA0, 6, 0, 0x29, 0, 0, 0xFF, 0}, "T4"},
        {"TT state", 0xA30A, [](CExrCommand& c) { c.m_nPort = 3; }, {0xA3, 10, 0, 0, 3, 0, 0, 0}, "T4"},
        {"iso IN", 0xFFFF, [](CExrCommand& c) { c.m_nEndpointType = 1; }, {}, "T2"},
        {"bulk IN", 0xFFFF, [](CExrCommand& c) { c.m_nEndpointType = 2; }, {}, "T0"},
        {"interrupt IN", 0xFFFF, [](CExrCommand& c) { c.m_nEndpointType = 3; }, {}, "T0"},
        {"control IN: nothing", 0xFFFF, [](CExrCommand& c) { c.m_nEndpointType = 0; }, {}, nullptr},
        {"iso OUT", 0xFFFE, [](CExrCommand& c) { c.m_nEndpointType = 1; }, {}, "T3"},
        {"bulk OUT", 0xFFFE, [](CExrCommand& c) { c.m_nEndpointType = 2; }, {}, "T1"},
        {"interrupt OUT", 0xFFFE, [](CExrCommand& c) { c.m_nEndpointType = 3; }, {}, "T1"},
        {"unknown request", 0x8007, [](CExrCommand&) {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        Bench b(1, 1);
        CExrCommand command;
        command.m_nRequest = c.request;
        command.m_nAddress = 3;
        command.m_nDeviceSpeed = 1;
        c.tweak(command);
        b.generator.AddCommand(&command);
        const std::vector<Stage> stages = Stages(b.list);
        if (!c.firstStage) {
            EXPECT_EQ(b.list.GetCount(), 0) << c.what;
            continue;
        }
        ASSERT_FALSE(stages.empty()) << c.what;
        EXPECT_EQ(stages[0].kind, c.firstStage) << c.what;
        EXPECT_EQ(stages[0].address, 3) << c.what;
        if (!c.setup.empty()) {
            EXPECT_EQ(stages[0].setup, c.setup) << c.what;
        }
    }
    // Get Descriptor of a hub's interface reads 30 IN stages.
    Bench hub(1, 1);
    CExrCommand block;
    block.m_nDescriptorType = 4;
    block.m_nHub = 1;
    block.m_nDeviceSpeed = 1;
    hub.generator.AddCommand(&block);
    EXPECT_EQ(Stages(hub.list).size(), 32u);
}

TEST(RequestGenerator, GenerateOpensByBusSpeedAndStartMode)
{
    struct Case
    {
        const char* what;
        BYTE speed;
        DWORD startMode;
        const char* opening; // with the command's lead-in SOFs or keep-alives
    };
    const Case cases[] = {
        {"full speed, resume", 1, 0, "Resume SOF*186 SETUP "},
        {"full speed, reset", 1, 1, "Bus_Reset SOF*186 SETUP "},
        {"low speed, resume", 2, 0, "Resume Keep_Alive*184 SETUP "},
        {"low speed, reset", 2, 1, "Bus_Reset Keep_Alive*184 SETUP "},
        // High speed whatever the start mode: reset, 4 frames, address 2,
        // configuration 1, 4 frames.
        {"high speed", 0, 0, "Bus_Reset SOF*48 SETUP SOF*16 IN SOF*16 SETUP SOF*16 IN SOF*48 SETUP "},
        {"high speed, start mode 1", 0, 1, "Bus_Reset SOF*48 SETUP SOF*16 IN SOF*16 SETUP SOF*16 IN SOF*48 SETUP "},
    };
    for (const Case& c : cases) {
        CTransferList list;
        CExrProgram program(1);
        program.SetMode(0);
        CExrRequestGenerator generator;
        generator.Attach(&list, &program, FALSE);
        EXPECT_EQ(program.GetMode(), 1u) << "the board is the host";
        CExrCommandList commands(c.speed);
        commands.SetStartMode(c.startMode);
        CExrCommand get;
        get.m_nDeviceSpeed = c.speed;
        get.m_nAddress = 2;
        get.m_nPacketCount = 1;
        commands.Add(&get);
        generator.SetCommandList(commands, nullptr);
        EXPECT_TRUE(generator.Generate()) << c.what;
        EXPECT_EQ(program.GetSpeed(), c.speed) << c.what;
        const std::string runs = Runs(list);
        EXPECT_EQ(runs.substr(0, std::string(c.opening).size()), c.opening) << c.what << ": " << runs.substr(0, 120);
        const CUSBPacket* opening = list.GetAt(0)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0);
        EXPECT_DOUBLE_EQ(opening->GetRawDuration(), opening->GetEventCode() == 4 ? 0.020 : 0.010) << c.what;
        if (c.speed == 0) {
            const std::vector<Stage> stages = Stages(list);
            ASSERT_GE(stages.size(), 4u);
            EXPECT_EQ(stages[0].setup, (std::vector<BYTE>{0x00, 5, 2, 0, 0, 0, 0, 0})) << "address 0 becomes 2";
            EXPECT_EQ(stages[0].address, 0);
            EXPECT_EQ(stages[2].setup, (std::vector<BYTE>{0x00, 9, 1, 0, 0, 0, 0, 0})) << "configuration 1";
            EXPECT_EQ(stages[2].address, 2);
        }
    }

    // An empty list changes nothing and succeeds.
    CTransferList list;
    CExrRequestGenerator generator;
    generator.Attach(&list, nullptr, TRUE);
    ASSERT_EQ(list.GetCount(), 1) << "the reset asked for at once";
    generator.SetCommandList(CExrCommandList(1), nullptr);
    EXPECT_TRUE(generator.Generate());
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(RequestGenerator, LoopMarksOfCommandsAndWaits)
{
    // A repeated Get Descriptor at full speed: one loop around the command.
    {
        CTransferList list;
        CExrRequestGenerator generator;
        generator.Attach(&list, nullptr, FALSE);
        CExrCommandList commands(1);
        CExrCommand get;
        get.m_nDeviceSpeed = 1;
        get.m_nPacketCount = 1;
        get.m_nLoopStart = get.m_nLoopEnd = 1;
        commands.Add(&get);
        generator.SetCommandList(commands, nullptr);
        EXPECT_TRUE(generator.Generate());
        int starts = 0, ends = 0;
        for (int i = 0; i < list.GetCount(); ++i) {
            starts += list.GetAt(i)->IsLoopStart() ? 1 : 0;
            ends += list.GetAt(i)->IsLoopEnd() ? 1 : 0;
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(ends, 1);
    }
    // A loop start without its end: the loop check tells the user.
    {
        platform::ScriptedMessageBoxes boxes;
        CTransferList list;
        CExrRequestGenerator generator;
        generator.Attach(&list, nullptr, FALSE);
        CExrCommandList commands(1);
        CExrCommand get;
        get.m_nDeviceSpeed = 1;
        get.m_nLoopStart = 1;
        commands.Add(&get);
        generator.SetCommandList(commands, nullptr);
        EXPECT_FALSE(generator.Generate());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_NE(boxes.Last().text.find("Loop"), std::string::npos);
        EXPECT_GT(list.GetCount(), 0) << "the program is written all the same";
    }
    // Loop mode 1 at high speed: each 50-frame wait is one SOF and a loop of
    // two frames.
    {
        Bench b(0, 0);
        b.generator.SetLoopMode(1);
        b.generator.GetConfiguration(2);
        EXPECT_EQ(Runs(b.list), "SOF*16 SETUP SOF*17 IN SOF*17 OUT");
        // The IN stage's wait: its second SOF opens the loop, its last closes it.
        const int firstWait = 17;
        EXPECT_FALSE(b.list.GetAt(firstWait)->IsLoopStart());
        EXPECT_TRUE(b.list.GetAt(firstWait + 1)->IsLoopStart());
        EXPECT_TRUE(b.list.GetAt(firstWait + 16)->IsLoopEnd());
        EXPECT_EQ(b.list.CheckLoops(FALSE), 0);
    }
}

TEST(RequestGenerator, DataTransfers)
{
    CDataBlockList blocks;
    blocks.AddEmpty(1);
    blocks.GetAt(0)->InsertBits("0000000100000010", 16, 0);
    struct Case
    {
        const char* what;
        BYTE speed, device;
        WORD request;
        BYTE endpointType;
        short interval;
        bool block;
        const char* runs;
        int dataBytes; // of the data stage, -1: none checked
    };
    const Case cases[] = {
        {"bulk IN, full speed", 1, 1, 0xFFFF, 2, 0, false, "IN", -1},
        {"bulk IN, low device on full speed", 1, 2, 0xFFFF, 2, 0, false, "PRE", -1},
        {"bulk OUT, high speed", 0, 0, 0xFFFE, 2, 0, false, "OUT", 3},
        {"bulk OUT behind a hub", 0, 1, 0xFFFE, 2, 0, false, "SPLIT", 3},
        {"bulk OUT from a block", 1, 1, 0xFFFE, 2, 0, true, "OUT", -1},
        {"iso IN, full speed", 1, 1, 0xFFFF, 1, 0, false, "SOF IN", -1},
        {"iso IN, low speed: nothing", 2, 2, 0xFFFF, 1, 0, false, "", -1},
        {"iso OUT, high speed", 0, 0, 0xFFFE, 1, 0, false, "SOF*8 OUT", 3},
        {"interrupt IN every 4 frames", 1, 1, 0xFFFF, 3, 4, false, "SOF*4 IN", -1},
        {"interrupt IN every frame", 1, 1, 0xFFFF, 3, 1, false, "SOF IN", -1},
        {"interrupt OUT at low speed", 2, 2, 0xFFFE, 3, 3, false, "Keep_Alive*3 OUT", 3},
        {"interrupt IN, full device on low speed: nothing", 2, 1, 0xFFFF, 3, 3, false, "", -1},
    };
    for (const Case& c : cases) {
        Bench b(c.speed, c.device);
        b.generator.GetBuilder().SetDataBlockList(&blocks);
        CExrCommand command;
        command.m_nRequest = c.request;
        command.m_nEndpointType = c.endpointType;
        command.m_nDeviceSpeed = c.device;
        command.m_nAddress = 4;
        command.m_nEndpoint = 2;
        command.m_nPacketCount = c.interval;
        command.m_nLoopStart = command.m_nLoopEnd = 1;
        const BYTE bytes[] = {0x11, 0x22, 0x33};
        command.SetData(bytes, 3);
        command.m_nUseDataBlock = c.block ? 1 : 0;
        command.m_nDataBlock = 0;
        b.generator.AddCommand(&command);
        EXPECT_EQ(Runs(b.list), c.runs) << c.what;
        if (b.list.GetCount() == 0)
            continue;
        EXPECT_EQ(b.list.CheckLoops(FALSE), 0) << c.what << ": a repeated command is one loop";
        const std::vector<Stage> stages = Stages(b.list);
        ASSERT_EQ(stages.size(), 1u) << c.what;
        EXPECT_EQ(stages[0].address, 4) << c.what;
        EXPECT_EQ(stages[0].endpoint, 2) << c.what;
        if (c.dataBytes >= 0) {
            EXPECT_EQ(stages[0].dataBytes, c.dataBytes) << c.what;
        }
        if (c.block) {
            EXPECT_TRUE(stages[0].fromBlock) << c.what;
        }
        if (c.endpointType == 1) {
            EXPECT_FALSE(b.list.GetLast()->GetSplitAt(0)->GetTransactionAt(0)->GetOptionFlag()) << c.what;
        }
    }
}

TEST(RequestGenerator, ScanProgramOpening)
{
    Bench b(0, 0);
    b.generator.BeginScanProgram();
    EXPECT_EQ(Runs(b.list), "Bus_Reset SOF");
    EXPECT_TRUE(b.list.GetAt(1)->IsLoopStart());
    EXPECT_TRUE(b.list.GetAt(1)->IsLoopEnd());
    EXPECT_EQ(b.list.GetAt(1)->GetSplitAt(0)->GetTransactionAt(0)->GetPacketAt(0)->GetSpeed(), 0);
}

} // namespace
