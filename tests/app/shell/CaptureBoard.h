// A board behind the hardware access layer that records a scripted capture,
// for the GUI tests of capture runs.
#pragma once

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwTestSupport.h"
#include "app/shell/OstrelvaApp.h"
#include "support/CaptureSessions.h"
#include "support/TempFolder.h"
#include "../projects/extraction/ExtractionBoard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A board behind the hardware access layer holding a scripted capture in
// its sample memory, made the program's board for the length of a test:
// the run's command 180 starts its capture, which runs for a few status
// reads; the upload hands out the capture's pages.
class CaptureBoard
{
public:
    static constexpr DWORD kRing = 0x40000;

    CaptureBoard(COstrelvaApp& app, void (*script)(capture_test::CCaptureBuilder&), DWORD base) : m_app(app)
    {
        script(m_capture);
        m_layout.SetCapture(m_capture, base, kRing);
        const auto pages = capture_test::MakeBoardPages(m_capture, m_layout, 400);
        boardsim::CoreSpec core;
        core.moduleCode = 3;
        for (const auto& p : pages)
            core.pageDescriptors.push_back(extraction_test::MakeHeader(*p, kRing));
        core.captureRun.armed = true;
        core.captureRun.statusReads = 4;
        core.captureRun.write = m_layout.m_nWriteAddress;
        core.captureRun.trigger = m_layout.m_nTriggerAddress;
        core.captureRun.triggered = m_layout.m_bTriggered != FALSE;
        core.captureRun.rolledOver = m_layout.m_bRolledOver != FALSE;
        m_board = std::make_unique<hwtest::HalBoard>(core);
        // The bitstreams the board is programmed with lie in the folder its
        // host names.
        for (const char* name : {"QELT15B4HE.bpf", "QELT15B4FE.bpf", "QELT15B4HS.bpf", "QELT15B4FS.bpf",
                                 "QELT20B2HE.bpf", "QELT20B2FE.bpf", "QELT20B2HS.bpf", "QELT20B2FS.bpf",
                                 "QELT30B2A.bpf", "QELT30B2P.bpf", "QELT30B4A.bpf", "QELT30B4P.bpf"})
            m_bitstreams.Write(name, std::string(1000, 'b'));
        m_board->Host().systemDataDir = (m_bitstreams.Root() + "/").c_str();
        m_board->Host().boardType = 2;
        const std::vector<ULONGLONG>& records = m_capture.Records(1);
        for (size_t i = 0; i < records.size(); ++i) {
            std::vector<std::uint8_t> bytes(8);
            for (int k = 0; k < 8; ++k)
                bytes[static_cast<size_t>(k)] = static_cast<std::uint8_t>(records[i] >> (8 * k));
            m_board->Core().SetMemory(0, ((base + i) % kRing) * 8, bytes);
        }
        SetLinkState(15);
        SetEmulationActive(false);
        m_previous = app.GetAnalyzerHardware().GetInterface();
        app.GetAnalyzerHardware().SetInterface(&m_board->Interface());
        app.GetAnalyzerHardware().SetSimulationMode(FALSE);
    }
    ~CaptureBoard()
    {
        m_app.GetAnalyzerHardware().SetSimulationMode(TRUE);
        m_app.GetAnalyzerHardware().SetInterface(m_previous);
    }
    bool Ready() const { return m_board->Ready(); }
    hwtest::HalBoard& Board() { return *m_board; }
    // The link state the board reports in register (10, 8) bits 3 to 6 (15
    // a good link, 1 a low VBus).
    void SetLinkState(int state) { m_board->Core().Poke(10, 8, {static_cast<std::uint8_t>(state << 3)}); }
    // Whether the board reports a device emulation running (bit 0 of its
    // emulation register (37, 0)).
    void SetEmulationActive(bool on) { m_board->Core().Poke(37, 0, {static_cast<std::uint8_t>(on ? 1 : 0)}); }
    LONGLONG TriggerRecord() const { return m_capture.GetTriggerRecord(); }
    size_t RecordCount() const { return m_capture.Records(1).size(); }

private:
    COstrelvaApp& m_app;
    capture_test::CCaptureBuilder m_capture;
    capture_test::CBoardRunEngine m_layout;
    testsupport::TempFolder m_bitstreams;
    std::unique_ptr<hwtest::HalBoard> m_board;
    CHwInterface* m_previous = nullptr;
};

} // namespace testsupport
