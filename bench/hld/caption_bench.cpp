// High-level decoding as the rows are laid out: the interpreter of each
// transfer found, the transfer interpreted and its caption attached, over
// a page of communication class requests and notifications; and the field
// blocks of one decoded packet built and measured.
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/HLDInterpreterList.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "common/ProtocolPacket.h"
#include "decoders/usbclass/HubClassSpec.h"

#include "support/TransferFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class CPage : public IHLDTrace
{
public:
    std::vector<std::unique_ptr<CUSBTransfer>> transfers;

    CUSBTransfer* GetHLDTransfer(int page, int index) override
    {
        return page == 0 && index >= 0 && index < static_cast<int>(transfers.size())
                   ? transfers[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    CUSBSplit* GetHLDSplit(int, int) override { return nullptr; }
    CUSBTransaction* GetHLDTransaction(int, int) override { return nullptr; }
    void ConvertHLDPosition(CTracePosition& out, const CTracePosition& position, DWORD) override { out = position; }
};

// 1000 transfers: class requests of device 2 on endpoint 0, its
// notifications on endpoint 3 IN, and requests of device 9 that nothing
// decodes.
void fillPage(CPage& page)
{
    const std::vector<std::vector<BYTE>> setups = {
        {0x21, 0x20, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00},
        {0x21, 0x22, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0xA1, 0x21, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00},
    };
    const std::vector<BYTE> coding = {0x80, 0x25, 0x00, 0x00, 0x00, 0x00, 0x08};
    for (int i = 0; i < 1000; ++i) {
        std::unique_ptr<CUSBTransfer> transfer;
        if (i % 4 == 3) {
            transfer = std::make_unique<CUSBTransfer>();
            transfer->SetType(CUSBTransfer::TypeNone, FALSE);
            testsupport::AppendPlain(*transfer, CUSBTransaction::TypeAsyncIn,
                                     {0xA1, 0x20, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00});
            transfer->SetDeviceAddress(2);
            transfer->SetEndpoint(3);
        } else {
            const std::vector<BYTE>& setup = setups[static_cast<size_t>(i % 3)];
            transfer = testsupport::MakeControlTransfer(setup, setup[6] ? coding : std::vector<BYTE>{});
            transfer->SetDeviceAddress(i % 8 == 0 ? 9 : 2);
            transfer->SetEndpoint(0);
        }
        page.transfers.push_back(std::move(transfer));
    }
}

void assign(CHLDAssginProtocolsData& set, BYTE address, int type, BYTE endpoint, BYTE direction)
{
    CByteArray e;
    CByteArray d;
    e.Add(endpoint);
    d.Add(direction);
    set.AddProtocol(address, e, d, type);
}

void BM_CaptionTransfers(benchmark::State& state)
{
    CPage page;
    fillPage(page);
    CHLDAssginProtocolsData set;
    assign(set, 2, 5, 0, 0);
    assign(set, 2, 6, 3, 1);
    CHLDInterpreterList list;
    list.SetTrace(&page);
    list.SetAssignments(&set);
    const int count = static_cast<int>(page.transfers.size());
    size_t captions = 0;
    for (auto _ : state) {
        // Fresh interpreters each round, so that every caption is attached.
        list.Rebuild();
        for (int t = 0; t < count; ++t) {
            CTracePosition position;
            position.Set(0, t, 15);
            if (CHLDInterpreter* interpreter = list.FindInterpreter(position, 15)) {
                interpreter->Interpret(position);
                benchmark::DoNotOptimize(interpreter->FindItem(position));
            }
        }
        captions = static_cast<size_t>(list.GetAt(0)->GetItemCount() + list.GetAt(1)->GetItemCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
    // What one caption keeps: the caption object, its key and the text.
    const CHLDTransferInfo* info = list.GetAt(0)->GetItemAt(0);
    state.counters["captions"] = static_cast<double>(captions);
    state.counters["caption_bytes"] = static_cast<double>(sizeof(CHLDTransferInfo) + sizeof(CTraceItemKey) +
                                                          (info ? info->GetCommand().GetLength() + 1 : 0));
}
BENCHMARK(BM_CaptionTransfers)->Unit(benchmark::kMicrosecond);

void BM_BuildAndMeasureBlocks(benchmark::State& state)
{
    CByteArray bytes;
    // A hub's GET_STATUS of a port: the setup fields and the port's status
    // and change bits.
    for (BYTE b : {0xA3, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x03, 0x01, 0x01, 0x00})
        bytes.Add(b);
    CHubClassPacket packet(bytes);
    CObArray packets;
    packets.Add(&packet);
    for (auto _ : state) {
        CHLDFieldBlockList list;
        list.Build(&packets, nullptr);
        benchmark::DoNotOptimize(list.GetExtent(8, 16));
    }
    state.counters["fields"] = packet.GetNumberOfRequestFields() + packet.GetNumberOfResponseFields();
}
BENCHMARK(BM_BuildAndMeasureBlocks)->Unit(benchmark::kMicrosecond);

} // namespace
