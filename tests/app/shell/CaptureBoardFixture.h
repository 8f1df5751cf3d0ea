// A board behind the hardware access layer holding a scripted capture, made
// the program's board for a test's length, and what the capture window tests
// compare a run's trace with.
#pragma once

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwTestSupport.h"
#include "app/projects/RunEngine.h"
#include "app/shell/OstrelvaApp.h"
#include "app/tracedoc/TransfersDoc.h"
#include "platform/Paths.h"
#include "support/BoardMemory.h"
#include "support/CaptureSessions.h"
#include "support/TempFolder.h"
#include "../projects/extraction/ExtractionBoard.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace boardrun {

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The trace as text, without its head (file names, dates).
inline std::string traceText(CTransfersDoc& doc, const std::string& path)
{
    doc.SetTextClock([] { return std::time_t(0); });
    if (!doc.WriteTextRange(path.c_str(), FALSE, FALSE, nullptr, nullptr))
        return "(not written)";
    std::string text = readText(path);
    const size_t body = text.find("\n\n");
    return body == std::string::npos ? text : text.substr(body);
}

// Equal texts but for start times moved by one constant.
inline std::string sameTraceText(const std::string& a, const std::string& b)
{
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    int line = 0;
    bool haveShift = false;
    double shift = 0;
    while (true) {
        const bool ga = static_cast<bool>(std::getline(ia, la));
        const bool gb = static_cast<bool>(std::getline(ib, lb));
        ++line;
        if (!ga || !gb)
            return ga == gb ? std::string() : "line " + std::to_string(line) + ": one text ends";
        if (la.rfind("Start Time", 0) == 0 && lb.rfind("Start Time", 0) == 0) {
            const double ta = std::stod(la.substr(la.find(':') + 1));
            const double tb = std::stod(lb.substr(lb.find(':') + 1));
            if (!haveShift) {
                shift = tb - ta;
                haveShift = true;
            }
            if (std::abs(tb - ta - shift) > 2e-8)
                return "line " + std::to_string(line) + ": " + la + " | " + lb;
            continue;
        }
        if (la != lb)
            return "line " + std::to_string(line) + ": " + la + " | " + lb;
    }
}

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

// A board whose current chip is the simulator's (its measurements, and
// its inrush and droop captures when the spec asks), made the program's
// board, of the given type, for a test's length.
class CurrentChipBoard
{
public:
    CurrentChipBoard(COstrelvaApp& app, const boardsim::CurrentChipSpec& chip, int boardType = 2) : m_app(app)
    {
        boardsim::CoreSpec core;
        core.boardType = boardType;
        core.currentChip = chip;
        m_board = std::make_unique<hwtest::HalBoard>(core);
        for (const char* name : {"QELT15B4HE.bpf", "QELT15B4FE.bpf", "QELT15b4HE50.bpf", "QELT15b4FE50.bpf",
                                 "QELT20B2HE.bpf", "QELT20B2FE.bpf", "QELT30B2A.bpf", "QELT30B2P.bpf",
                                 "QELT30B4A.bpf", "QELT30B4P.bpf"})
            m_bitstreams.Write(name, std::string(1000, 'b'));
        m_board->Host().systemDataDir = (m_bitstreams.Root() + "/").c_str();
        m_board->Host().boardType = boardType;
        m_previous = app.GetAnalyzerHardware().GetInterface();
        app.GetAnalyzerHardware().SetInterface(&m_board->Interface());
        app.GetAnalyzerHardware().SetSimulationMode(FALSE);
    }
    ~CurrentChipBoard()
    {
        m_app.GetAnalyzerHardware().SetSimulationMode(TRUE);
        m_app.GetAnalyzerHardware().SetInterface(m_previous);
    }
    CurrentChipBoard(const CurrentChipBoard&) = delete;
    CurrentChipBoard& operator=(const CurrentChipBoard&) = delete;
    bool Ready() const { return m_board->Ready(); }
    hwtest::HalBoard& Board() { return *m_board; }

private:
    COstrelvaApp& m_app;
    testsupport::TempFolder m_bitstreams;
    std::unique_ptr<hwtest::HalBoard> m_board;
    CHwInterface* m_previous = nullptr;
};

// Every bitstream a board of the type may ask for, in the program's
// installed system data folder (once the board is attached: its revision
// is in the names); the settings name that board.
inline void InstallBitstreams(COstrelvaApp& app, int boardType = 2)
{
    namespace fs = std::filesystem;
    app.GetSettings().m_nBoardType = boardType;
    app.GetSettings().m_nBoardVariant = 0;
    app.GetSettings().SetLoadedHardwareMode(0);
    app.GetSettings().SetRequiredHardwareMode(0);
    const fs::path folder = app.GetSettings().GetInstallSystemDataDir().str();
    fs::create_directories(folder);
    for (int speed : {0, 1, 2, 3})
        for (int mode : {0, 1, 2}) {
            const CString name =
                CRunEngine::BitstreamName(boardType, 0, 0, app.GetHardwareRevision(), speed, mode);
            if (!name.IsEmpty())
                std::ofstream(folder / name.str(), std::ios::binary) << std::string(600, 'b') << name.str();
        }
}

// The program's installed files as a copy of the test's own for the copy's
// length (OSTRELVA_DATA_DIR names it), so that a board's bitstream files can
// be put among them. Made before the program's shell starts.
class CInstalledDataCopy
{
public:
    CInstalledDataCopy()
    {
        std::filesystem::copy(platform::InstalledDataDir(), m_install.Root(),
                              std::filesystem::copy_options::recursive);
        if (const char* old = std::getenv("OSTRELVA_DATA_DIR"))
            m_old = old;
        m_hadOld = std::getenv("OSTRELVA_DATA_DIR") != nullptr;
        setenv("OSTRELVA_DATA_DIR", m_install.Root().c_str(), 1);
    }
    ~CInstalledDataCopy()
    {
        if (m_hadOld)
            setenv("OSTRELVA_DATA_DIR", m_old.c_str(), 1);
        else
            unsetenv("OSTRELVA_DATA_DIR");
    }
    CInstalledDataCopy(const CInstalledDataCopy&) = delete;
    CInstalledDataCopy& operator=(const CInstalledDataCopy&) = delete;

private:
    testsupport::TempFolder m_install;
    std::string m_old;
    bool m_hadOld = false;
};

} // namespace boardrun
