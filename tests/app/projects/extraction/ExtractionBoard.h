// A run engine whose board is scripted for the sample extraction: the
// capture state the port-1 chip reports, the commands that fail, the page
// headers the board hands out, and the records of the ring (a scripted
// capture, or a function of the record address).
#pragma once

#include "app/capture/TracePage.h"
#include "app/hardware/MemoryImages.h"
#include "support/RunHosts.h"
#include "support/BoardMemory.h"

#include <array>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace extraction_test {

using Header = std::array<BYTE, 64>;

inline void putLe32(BYTE* at, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(v >> (8 * i));
}

// The board's header of a page: last-page mark, end address (the last
// record + 1; 0 for the end of the memory) and the five running totals.
inline Header MakeHeader(const CTracePage& page, DWORD ring)
{
    Header h{};
    h[0] = page.m_nEndPage ? 1 : 0;
    const DWORD end = static_cast<DWORD>(page.m_nPort1End) + 1;
    putLe32(&h[4], end == ring ? 0 : end);
    putLe32(&h[0x10], static_cast<DWORD>(page.m_nEndPacket));
    putLe32(&h[0x14], static_cast<DWORD>(page.m_nEndEvent));
    putLe32(&h[0x18], static_cast<DWORD>(page.m_nEndTransaction));
    putLe32(&h[0x1C], static_cast<DWORD>(page.m_nEndTransfer));
    putLe32(&h[0x20], static_cast<DWORD>(page.m_nEndSplit));
    return h;
}

// Record kinds (bits 8 to 11).
constexpr ULONGLONG kIdleRecord = 0x0200;
constexpr ULONGLONG kDataRecord = 0x0000;
constexpr ULONGLONG kFullSpeedEnd = 0x0100;

class CExtractionBoard : public capture_test::CBoardRunEngine
{
public:
    // What the port-1 chip reports.
    DWORD write = 0;
    DWORD trigger = 0;
    BOOL triggered = FALSE;
    BOOL rolledOver = FALSE;
    DWORD ring = 0x10000;
    // What the port-2 chip reports; false port2Readable: its read fails.
    SCaptureState port2;
    bool port2Readable = true;
    // Capture-state reads that still succeed (-1: all).
    int stateReads = -1;
    std::set<int> failingCommands;
    // The command call (counted from 1) that fails; 0 for none.
    int commandFailsAt = 0;
    std::vector<int> commands;
    std::vector<Header> headers;
    size_t nextHeader = 0;
    BOOL prepareResult = TRUE;
    int interfaceKind = 3;
    BOOL simulating = FALSE;
    int runControlWrites = 0;
    std::array<BYTE, 4096> endpointTable{};
    // When set, the ring's records come from here instead of the capture.
    std::function<ULONGLONG(LONGLONG)> recordAt;
    // Sampling reads (first record, count) made through recordAt.
    std::vector<std::pair<LONG, LONG>> blockReads;

    // The state of a capture set with SetCapture.
    void ReportCapture()
    {
        write = m_nWriteAddress;
        trigger = m_nTriggerAddress;
        triggered = m_bTriggered;
        rolledOver = m_bRolledOver;
        ring = m_nMemorySize;
    }
    // The pages' headers (cut as capture_test::MakeBoardPages cuts them).
    void ServePages(const std::vector<std::unique_ptr<CTracePage>>& pages)
    {
        headers.clear();
        for (const auto& p : pages)
            headers.push_back(MakeHeader(*p, ring));
        nextHeader = 0;
    }

protected:
    BOOL ReadCaptureState(SCaptureState& state) override
    {
        if (stateReads == 0)
            return FALSE;
        if (stateReads > 0)
            --stateReads;
        state.write = write;
        state.trigger = trigger;
        state.triggered = triggered;
        state.rolledOver = rolledOver;
        return TRUE;
    }
    BOOL ReadPort2CaptureState(SCaptureState& state) override
    {
        if (!port2Readable)
            return FALSE;
        state = port2;
        return TRUE;
    }
    BOOL SendBoardCommand(BYTE command) override
    {
        commands.push_back(command);
        if (static_cast<int>(commands.size()) == commandFailsAt)
            return FALSE;
        return failingCommands.count(command) ? FALSE : TRUE;
    }
    BOOL PrepareUpload() override
    {
        commands.push_back(-1);
        return prepareResult;
    }
    BOOL ReadPageHeader(BYTE* header) override
    {
        if (nextHeader >= headers.size())
            return FALSE;
        std::memcpy(header, headers[nextHeader++].data(), 64);
        return TRUE;
    }
    BOOL WriteUploadRunControl(BOOL) override
    {
        ++runControlWrites;
        return TRUE;
    }
    BOOL IsSimulating() const override { return simulating; }
    int GetInterfaceKind() const override { return interfaceKind; }
    DWORD GetSampleMemorySize() const override { return ring; }
    BOOL ReadEndpointMemory(BYTE* table) override
    {
        std::memcpy(table, endpointTable.data(), endpointTable.size());
        return TRUE;
    }
    BOOL ReadImageRange(CHwRam& image, LONG first, LONG count) override
    {
        if (!recordAt || !dynamic_cast<CSamplingRam*>(&image))
            return capture_test::CBoardRunEngine::ReadImageRange(image, first, count);
        blockReads.emplace_back(first, count);
        if (count < 0 || count > image.GetDepth() || (!image.IsAllocated() && !image.Allocate()))
            return FALSE;
        BYTE* out = image.GetBuffer();
        for (LONG i = 0; i < count; ++i) {
            const ULONGLONG r = recordAt((static_cast<LONGLONG>(first) + i) % ring);
            for (int k = 0; k < 8; ++k)
                out[static_cast<size_t>(i) * 8 + static_cast<size_t>(k)] = static_cast<BYTE>(r >> (8 * k));
        }
        image.SetUsedBytes(count * 8);
        return TRUE;
    }
};

// The program around an extraction, as a test sets it.
class CExtractionRunHost : public testsupport::CRecordingRunHost
{
public:
    CExtractionRunHost()
    {
        loaded = 1;
        errorMask = 0;
        mainFrame = FALSE;
    }

    int demoCounter = 1;
    CString simulationDir;
    BOOL openResult = TRUE;
    BOOL saveResult = TRUE;
    BOOL extractionProgress = FALSE;
    BOOL UseExtractionProgress() const override { return extractionProgress; }

    CString GetSimulationDir() const override { return simulationDir; }
    int GetDemoCounter() const override { return demoCounter; }
    void SetDemoCounter(int n) override { demoCounter = n; }
    BOOL OpenDocumentFile(const CString& path) override
    {
        events.push_back(std::string("open ") + path.c_str());
        return openResult;
    }
    BOOL SaveActiveDocumentAs(const CString& path) override
    {
        events.push_back(std::string("save as ") + path.c_str());
        return saveResult;
    }
};

} // namespace extraction_test
