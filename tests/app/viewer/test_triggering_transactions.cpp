// The packets that carried a capture's data trigger: walking back from the
// trigger over pages to where the pattern begins, on byte boundaries only,
// with the trigger's transaction kind and data PID choices; and the purge
// of decoder assignments whose scripts cannot be used.
#include "app/capture/TransferList.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/model/DataPattern.h"
#include "app/model/USBPacket.h"
#include "app/search/TraceSearcher.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/viewer/TriggeringTransactions.h"
#include "support/StoreFixture.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <tuple>
#include <vector>

namespace {

using namespace capture_test;

class TriggerInformationTest : public ::testing::Test, public CStoreFixture
{
protected:
    // Full-speed frames; in each an OUT of 4 bytes (frame number, then A1
    // A2 A3) to device 5 endpoint 2, and an IN from device 5 endpoint 2
    // with 2 bytes (B0 frame).
    void SetUp() override
    {
        CCaptureBuilder& b = m_script;
        b.SetPort(1);
        for (int f = 0; f < 60; ++f) {
            b.Sof(f & 0x7FF, kFull);
            b.Transaction(kOut, 5, 2, (f & 1) ? kData1 : kData0, {static_cast<BYTE>(f), 0xA1, 0xA2, 0xA3}, kAck, kFull);
            b.Transaction(kIn, 5, 2, (f & 1) ? kData1 : kData0, {0xB0, static_cast<BYTE>(f)}, kAck, kFull);
            b.Wait(50);
        }
        b.Finish();
        Place(300);
        m_doc = FreshDocument();
        ASSERT_GT(Engine().GetPageCount(), 2);
        m_settings.m_strTriggerAddress = "0000101";
        m_settings.m_strTriggerEndpoint = "0010";
        m_settings.m_nTriggerTransactionType = 0;  // OUT
        m_settings.m_nTriggerDataType = 4;         // any data PID
    }
    CTraceEngine& Engine() { return m_doc->GetEngine(); }

    // The data packets of the OUT (or IN) transactions by frame (the
    // payload byte that holds it), as full positions.
    std::map<int, CTracePosition> DataPackets(bool out)
    {
        std::map<int, CTracePosition> found;
        for (int p = 0; p < Engine().GetPageCount(); ++p) {
            CTransferList* list = Engine().GetPageTransfers(p, CTraceEngine::HoldBrowse, TRUE);
            for (int t = 0; list && t < list->GetCount(); ++t)
                for (int s = 0; s < list->GetAt(t)->GetSplitCount(); ++s) {
                    const CUSBSplit* split = list->GetAt(t)->GetSplitAt(s);
                    for (int x = 0; x < split->GetTransactionCount(); ++x) {
                        const CUSBTransaction* tr = split->GetTransactionAt(x);
                        if (tr->GetType() != (out ? CUSBTransaction::TypeAsyncOut : CUSBTransaction::TypeAsyncIn))
                            continue;
                        for (int k = 0; k < tr->GetPacketCount(); ++k) {
                            const CUSBPacket* packet = tr->GetPacketAt(k);
                            const CDataPattern& payload = packet->GetPayload();
                            if (packet->HasField(CUSBPacket::FieldData) && payload.GetLength() >= 2)
                                found[payload.GetBytes()[out ? 0 : 1]] = MakePosition(p, 15, t, s, x, k);
                        }
                    }
                }
        }
        return found;
    }

    UINT NameNumber(const CTracePosition& at)
    {
        const CUSBTransfer* t = Engine().GetPageTransfers(at.GetPage(), CTraceEngine::HoldBrowse, TRUE)
                                    ->GetAt(at.GetTransferIndex());
        return static_cast<UINT>(t->GetSplitAt(at.GetSplitIndex())
                                     ->GetTransactionAt(at.GetTransactionIndex())
                                     ->GetPacketAt(at.GetPacketIndex())
                                     ->GetNameNumber());
    }

    // The listed packets' name numbers.
    std::vector<UINT> Collect(const CTracePosition& trigger)
    {
        CTraceSearcher searcher;
        CUIntArray transactions, packets, types;
        searcher.CollectTriggeringTransactions(trigger, transactions, packets, types, m_settings, Engine());
        EXPECT_EQ(transactions.GetSize(), packets.GetSize());
        EXPECT_EQ(types.GetSize(), packets.GetSize());
        for (INT_PTR i = 0; i < types.GetSize(); ++i)
            EXPECT_TRUE(types[i] == CUSBPacket::PidData0 || types[i] == CUSBPacket::PidData1) << types[i];
        return std::vector<UINT>(packets.GetData(), packets.GetData() + packets.GetSize());
    }

    std::unique_ptr<CTransfersDoc> m_doc;
    CCapturePatternSettings m_settings;
};

// Bits of a byte, most significant first.
CString Bits(std::initializer_list<BYTE> bytes)
{
    CString text;
    for (BYTE b : bytes)
        for (int i = 7; i >= 0; --i)
            text += ((b >> i) & 1) ? "1" : "0";
    return text;
}

TEST_F(TriggerInformationTest, ThePacketsFromWhereThePatternBeginsUpToTheTrigger)
{
    std::map<int, CTracePosition> outs = DataPackets(true);
    std::map<int, CTracePosition> ins = DataPackets(false);
    // The trigger on the OUT of a frame F on a later page than frame F - 2,
    // with whole OUT and IN transactions in the three frames.
    int F = -1;
    for (int f = 2; f < 60 && F < 0; ++f) {
        const bool whole = outs.count(f) && outs.count(f - 1) && outs.count(f - 2) && ins.count(f - 1) && ins.count(f - 2);
        if (whole && outs[f].GetPage() > outs[f - 2].GetPage())
            F = f;
    }
    ASSERT_GE(F, 0) << "no frame whose walk crosses a page";
    const BYTE f0 = static_cast<BYTE>(F);
    const BYTE f1 = static_cast<BYTE>(F - 1);
    const CTracePosition trigger = outs[F];

    // Only in the trigger's own payload.
    m_settings.m_strTriggerPattern = Bits({f0, 0xA1});
    EXPECT_EQ(Collect(trigger), std::vector<UINT>({NameNumber(outs[F])}));

    // Beginning two packets earlier: A3 of frame F - 2, all of F - 1, then F.
    m_settings.m_strTriggerPattern = Bits({0xA3, f1, 0xA1, 0xA2, 0xA3, f0});
    EXPECT_EQ(Collect(trigger), std::vector<UINT>({NameNumber(outs[F - 2]), NameNumber(outs[F - 1]), NameNumber(outs[F])}));

    // Cancelled after the first page: nothing is listed.
    {
        CTraceSearcher searcher;
        CUIntArray transactions, packets, types;
        searcher.CollectTriggeringTransactions(trigger, transactions, packets, types, m_settings, Engine(),
                                               [] { return true; });
        EXPECT_EQ(packets.GetSize(), 0);
    }

    // Don't-care bits match anything.
    m_settings.m_strTriggerPattern = CString("XXXXXXXX") + Bits({0xA1, 0xA2, 0xA3, f0});
    EXPECT_EQ(Collect(trigger), std::vector<UINT>({NameNumber(outs[F - 1]), NameNumber(outs[F])}));

    // The same bits off a byte boundary are not found.
    m_settings.m_strTriggerPattern = Bits({f0, 0xA1}).Mid(1) + "0";
    EXPECT_TRUE(Collect(trigger).empty());

    // IN data of the same endpoint does not count for an OUT trigger, but
    // does for any transaction kind.
    m_settings.m_strTriggerPattern = Bits({0xB0, f1, f0});
    EXPECT_TRUE(Collect(trigger).empty());
    m_settings.m_nTriggerTransactionType = 1;
    EXPECT_EQ(Collect(trigger), std::vector<UINT>({NameNumber(ins[F - 1]), NameNumber(outs[F])}));

    // Another device, an empty pattern or the other data PID list nothing.
    m_settings.m_nTriggerTransactionType = 0;
    m_settings.m_strTriggerPattern = Bits({f0});
    m_settings.m_strTriggerAddress = "0000110";
    EXPECT_TRUE(Collect(trigger).empty());
    m_settings.m_strTriggerAddress = "0000101";
    m_settings.m_nTriggerDataType = (F & 1) ? 0 : 2;  // DATA0 for a DATA1 trigger, else DATA1
    EXPECT_TRUE(Collect(trigger).empty());
    m_settings.m_nTriggerDataType = 4;
    m_settings.m_strTriggerPattern = "";
    EXPECT_TRUE(Collect(trigger).empty());
}

// Script assignments stay only for scripts that the program's registry
// holds compiled: a readable file alone does not keep one.
TEST(ScriptAssignments, PurgeDropsUnusableScriptsAndEmptyDevices)
{
    testsupport::CTempHome home;
    COstrelvaApp app;
    const std::filesystem::path script = home.Root() / "kept.asl";
    const std::filesystem::path failed = home.Root() / "failed.asl";
    const std::filesystem::path unlisted = home.Root() / "unlisted.asl";
    for (const auto& path : {script, failed, unlisted})
        std::ofstream(path) << "protocol kept;\n";
    CUDDScriptList& registry = app.GetSettings().GetUddScripts();
    registry.Add("Kept", script.string().c_str(), 1, CByteArray(), CByteArray());
    registry.Add("Failed", failed.string().c_str(), 0, CByteArray(), CByteArray());
    CHLDAssginProtocolsData data;
    CByteArray endpoints;
    endpoints.Add(1);
    CByteArray directions;
    directions.Add(1);
    // Device 3: a built-in decoder and a script that is gone.
    data.AddProtocol(3, endpoints, directions, 4);
    CHLDProtocolEndPoints* gone = data.AddProtocol(3, endpoints, directions, CHLDProtocolEndPoints::kUserDefined);
    gone->SetScriptPath((home.Root() / "gone.asl").string().c_str());
    // Device 4: a script that failed to compile and one the registry lacks.
    // Device 5: a listed script, named in another case.
    data.AddProtocol(4, endpoints, directions, CHLDProtocolEndPoints::kUserDefined)
        ->SetScriptPath(failed.string().c_str());
    data.AddProtocol(4, endpoints, directions, CHLDProtocolEndPoints::kUserDefined)
        ->SetScriptPath(unlisted.string().c_str());
    data.AddProtocol(5, endpoints, directions, CHLDProtocolEndPoints::kUserDefined)
        ->SetScriptPath((home.Root() / "KEPT.ASL").string().c_str());
    ASSERT_EQ(data.GetDeviceCount(), 3);

    EXPECT_EQ(data.PurgeScriptAssignments(triggeringtransactions::IsScriptUsable), 3);
    ASSERT_EQ(data.GetDeviceCount(), 2);
    EXPECT_EQ(data.GetDevice(0)->GetAddress(), 3);
    ASSERT_EQ(data.GetDevice(0)->GetCount(), 1);
    EXPECT_EQ(data.GetDevice(0)->GetProtocol(0)->GetProtocolType(), 4) << "built-in decoders stay";
    EXPECT_EQ(data.GetDevice(1)->GetAddress(), 5);
    EXPECT_EQ(data.PurgeScriptAssignments(triggeringtransactions::IsScriptUsable), 0);
    EXPECT_FALSE(triggeringtransactions::IsScriptUsable(""));
}

TEST(TriggeringWindowPlace, AtThePanesTopEdgeInFromItsRightEdge)
{
    EXPECT_EQ(triggeringtransactions::PlaceAtPane(wxRect(100, 50, 800, 600), wxSize(300, 200)), wxPoint(582, 50));
}

} // namespace
