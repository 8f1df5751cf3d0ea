// A screen of trace rows: 60 packet rows of full-speed traffic (SOFs, IN and
// OUT transactions with 8- to 64-byte payloads, their handshakes, NAKed
// polls) bound, laid out and drawn into a bitmap, as the viewer does on
// every scroll. The figure a user feels is the time of one screen.
//
// Transfer rows the same way: a screen of collapsed transfers as an
// enumeration and a bulk stream leave them (control transfers with their
// decoded request fields, bulk IN transfers of four packets), and the first
// screen of one expanded bulk transfer of 5,000 transactions, where only the
// splits that fit get rows.
//
// It draws with the toolkit, so it needs a display; without one it says so
// and ends.
#include "app/model/DisplaySettings.h"
#include "app/model/PidFieldTable.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/render/PacketRowRenderer.h"
#include "app/render/RowControls.h"
#include "app/render/TransferRowRenderer.h"

#include "bench/support/GuiBenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

namespace {

constexpr int kRowsOnScreen = 60;

std::vector<std::unique_ptr<CUSBPacket>> fullSpeedTraffic()
{
    std::vector<std::vector<BYTE>> wire;
    int payload = 8;
    for (int frame = 0; static_cast<int>(wire.size()) < kRowsOnScreen; ++frame) {
        wire.push_back({0xA5, static_cast<BYTE>(frame), 0x00});
        wire.push_back({0x69, 0x05, 0x08});                      // IN
        std::vector<BYTE> data = {0x4B};                          // DATA1
        for (int i = 0; i < payload; ++i)
            data.push_back(static_cast<BYTE>(i * 7));
        data.push_back(0x12);
        data.push_back(0x34);
        wire.push_back(data);
        wire.push_back({0xD2});                                  // ACK
        wire.push_back({0xE1, 0x05, 0x10});                      // OUT
        data[0] = 0xC3;                                          // DATA0
        wire.push_back(data);
        wire.push_back({0xD2});
        wire.push_back({0x69, 0x05, 0x08});
        wire.push_back({0x5A});                                  // NAK
        payload = payload == 64 ? 8 : payload * 2;
    }
    std::vector<std::unique_ptr<CUSBPacket>> packets;
    for (int i = 0; i < kRowsOnScreen; ++i) {
        auto p = std::make_unique<CUSBPacket>();
        p->SetWireBytes(wire[i].data(), static_cast<int>(wire[i].size()), CUSBPacket::SpeedFull);
        p->SetTimeTicks(0);
        p->SetRowExpanded(TRUE);
        packets.push_back(std::move(p));
    }
    return packets;
}

// The trace viewer's settings and the per-PID field layouts.
struct Viewer
{
    Viewer()
    {
        settings.SetViewerKind(100);
        settings.SetTraceMode(TRUE);
        settings.SetCharSize(7, 14);
        table.Build();
    }
    CDisplaySettings settings;
    CPidFieldTable table;
};

void BM_ScreenOfPacketRows(benchmark::State& state)
{
    Viewer viewer;
    CDisplaySettings& settings = viewer.settings;
    CPidFieldTable& table = viewer.table;
    auto packets = fullSpeedTraffic();
    wxBitmap bitmap(1600, kRowsOnScreen * 40, 24);
    wxMemoryDC dc(bitmap);

    for (auto _ : state) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::vector<std::unique_ptr<CPacketRowRenderer>> rows;
        rows.reserve(kRowsOnScreen);
        int y = 0;
        for (auto& packet : packets) {
            auto row = std::make_unique<CPacketRowRenderer>();
            row->SetDisplaySettings(&settings);
            row->SetPidFieldTable(&table);
            row->SetPacket(packet.get());
            y = row->Layout(0, y) + 5;
            row->DrawRow(dc, TRUE);
            rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kRowsOnScreen);
    state.SetLabel("60 rows a screen");
}
BENCHMARK(BM_ScreenOfPacketRows)->Unit(benchmark::kMillisecond);

// Binding and laying out alone, without drawing.
void BM_LayoutOfPacketRows(benchmark::State& state)
{
    Viewer viewer;
    CDisplaySettings& settings = viewer.settings;
    CPidFieldTable& table = viewer.table;
    auto packets = fullSpeedTraffic();
    for (auto _ : state) {
        int y = 0;
        for (auto& packet : packets) {
            CPacketRowRenderer row;
            row.SetDisplaySettings(&settings);
            row.SetPidFieldTable(&table);
            row.SetPacket(packet.get());
            y = row.Layout(0, y) + 5;
        }
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * kRowsOnScreen);
}
BENCHMARK(BM_LayoutOfPacketRows)->Unit(benchmark::kMicrosecond);

// One plain transaction of a type carrying a payload, at full speed.
void appendTransaction(CUSBTransfer& transfer, int type, const std::vector<BYTE>& payload)
{
    CUSBSplit* split = transfer.AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    split->AddTransaction(type, TRUE);
    CUSBTransaction* transaction = split->GetTransactionAt(0);
    for (int i = 0; i < transaction->GetPacketCount(); ++i) {
        CUSBPacket* p = transaction->GetPacketAt(i);
        if (p->IsPacket() && IsDataPacket(p)) {
            p->GetPayload().SetBytes(payload.empty() ? nullptr : payload.data(), static_cast<int>(payload.size()));
            break;
        }
    }
    transaction->SetSpeed(CUSBPacket::SpeedFull);
}

std::vector<std::unique_ptr<CUSBTransfer>> transferTraffic(int count)
{
    const std::vector<std::vector<BYTE>> setups = {{0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00},
                                                   {0x00, 0x05, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00},
                                                   {0x80, 0x06, 0x00, 0x02, 0x00, 0x00, 0x09, 0x00},
                                                   {0x00, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}};
    std::vector<std::unique_ptr<CUSBTransfer>> transfers;
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<CUSBTransfer>();
        if (i % 2 == 0) {
            const std::vector<BYTE>& setup = setups[static_cast<size_t>(i / 2) % setups.size()];
            appendTransaction(*t, CUSBTransaction::TypeSetup, setup);
            const bool in = setup[0] & 0x80;
            if (in)
                for (int n = 0; n < setup[6]; n += 8)
                    appendTransaction(*t, CUSBTransaction::TypeAsyncIn, std::vector<BYTE>(8, 0x12));
            appendTransaction(*t, in ? CUSBTransaction::TypeAsyncOut : CUSBTransaction::TypeAsyncIn, {});
            t->SetType(CUSBTransfer::TypeControl, FALSE);
        } else {
            for (int n = 0; n < 4; ++n)
                appendTransaction(*t, CUSBTransaction::TypeAsyncIn, std::vector<BYTE>(64, static_cast<BYTE>(n)));
            t->SetType(CUSBTransfer::TypeBulkIn, FALSE);
        }
        t->SetDefaultName(FormatString("%d", i + 1));
        t->SetFullHeight(TRUE);
        transfers.push_back(std::move(t));
    }
    return transfers;
}

// A viewer window of a fixed size, for the rows' sub-row window.
struct FixedWindow : CRowWindow
{
    CRect GetClientRect() const override { return CRect(0, 0, 1600, 1000); }
    void Invalidate() override {}
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
    void Post(Message) override {}
    void RelayoutRows() override {}
};

constexpr int kTransfersOnScreen = 25;

void BM_ScreenOfTransferRows(benchmark::State& state)
{
    Viewer viewer;
    FixedWindow window;
    auto transfers = transferTraffic(kTransfersOnScreen);
    wxBitmap bitmap(1600, kTransfersOnScreen * 40, 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        std::vector<std::unique_ptr<CTransferRowRenderer>> rows;
        int y = 0;
        for (auto& transfer : transfers) {
            auto row = std::make_unique<CTransferRowRenderer>();
            row->SetDisplaySettings(&viewer.settings);
            row->SetPidFieldTable(&viewer.table);
            row->SetOwnerWnd(&window);
            row->SetTransfer(transfer.get());
            y = row->Layout(0, y) + 5;
            row->Paint(dc);
            rows.push_back(std::move(row));
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kTransfersOnScreen);
    state.SetLabel("25 transfer rows a screen");
}
BENCHMARK(BM_ScreenOfTransferRows)->Unit(benchmark::kMillisecond);

// The first screen of an expanded bulk transfer of 5,000 transactions:
// binding builds rows for the splits that fit only.
void BM_FirstScreenOfLongTransfer(benchmark::State& state)
{
    Viewer viewer;
    FixedWindow window;
    CUSBTransfer transfer;
    for (int n = 0; n < 5000; ++n)
        appendTransaction(transfer, CUSBTransaction::TypeAsyncIn, std::vector<BYTE>(64, static_cast<BYTE>(n)));
    transfer.SetType(CUSBTransfer::TypeBulkIn, FALSE);
    transfer.SetExpanded(TRUE);
    wxBitmap bitmap(1600, 1000, 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state) {
        CTransferRowRenderer row;
        row.SetDisplaySettings(&viewer.settings);
        row.SetPidFieldTable(&viewer.table);
        row.SetOwnerWnd(&window);
        row.SetTransfer(&transfer);
        row.Layout(0, 0);
        const CRect clip(0, 0, 1600, 1000);
        row.Paint(dc, &clip);
        benchmark::DoNotOptimize(row.GetRect());
        row.SetTransfer(nullptr);
    }
    state.SetLabel("5000 splits, one screen drawn");
}
BENCHMARK(BM_FirstScreenOfLongTransfer)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsupport::RunGuiBenchmarks(argc, argv, "render_bench");
}
