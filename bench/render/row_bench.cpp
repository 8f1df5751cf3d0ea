// A screen of trace rows: 60 packet rows of full-speed traffic (SOFs, IN and
// OUT transactions with 8- to 64-byte payloads, their handshakes, NAKed
// polls) bound, laid out and drawn into a bitmap, as the viewer does on
// every scroll. The figure a user feels is the time of one screen.
//
// It draws with the toolkit, so it needs a display; without one it says so
// and ends.
#include "app/model/PidFieldTable.h"
#include "app/model/USBPacket.h"
#include "app/render/DisplaySettings.h"
#include "app/render/PacketRowRenderer.h"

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

} // namespace

int main(int argc, char** argv)
{
    // The benchmark's own options first, so the toolkit sees none of them.
    benchmark::Initialize(&argc, argv);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "render_bench: no display to draw on; run it under a display (xvfb-run).\n");
        return 0;
    }
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "render_bench: the toolkit did not start.\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
