// The self-test of the board's memories, below its dialog.
//
// CTstLowLevelEngine runs on a thread of its own and tests one memory after
// the other: in Quick mode it walks single bits through a few addresses of
// each memory by register writes, in Advanced mode it writes a whole image of
// random bytes and reads it back; the memories the board tests by itself
// (the on-board capture banks of some boards, the expansion memory module)
// are started through registers and their results read back. Each tested
// memory gives one CTstResultItem in a CTstResultQueue. CTstLowLevelMonitor,
// on another thread, waits for the items in order and hands each to a sink
// (the dialog, which shows them on its own thread), then says it is done.
//
// Both get the hardware object, the clock of their waits and the debug-log
// folder from their creator.
#pragma once

#include "common/MorvenalThread.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CAnalyzerHardware;
class CHwRam;
class IHwClock;

// The outcome of one memory's test.
class CTstResultItem : public CObject
{
public:
    CTstResultItem(const CString& name, BOOL passed, BYTE selectCode = 0, DWORD failAddress = 0);

    // "Testing <name> OK" or "Testing <name> Error".
    CString GetText() const;
    const CString& GetName() const { return m_strName; }
    BOOL IsPassed() const { return (m_nFlags & 1) ? TRUE : FALSE; }
    BYTE GetSelectCode() const { return m_nSelectCode; }
    DWORD GetFailAddress() const { return m_nFailAddress; }

private:
    CString m_strName;
    BYTE m_nFlags;
    BYTE m_nSelectCode;
    DWORD m_nFailAddress;
};

// The items of one run, shared by the engine (which adds them) and the
// monitor (which takes them in order).
class CTstResultQueue
{
public:
    enum
    {
        kItem = 0,     // the item exists
        kDone = 1,     // it does not, and no more will come
        kNotYet = 2,   // it does not exist yet
    };

    // Done flag cleared, every item deleted.
    void Begin();
    void Add(std::unique_ptr<CTstResultItem> item);
    // No more items will come; wakes the waiting monitor.
    void End();
    // A copy of item i into out: kItem, kDone or kNotYet.
    int GetAt(int i, CTstResultItem*& out);
    int GetCount();
    BOOL IsDone();
    // Waits until item i exists (kItem, out set) or the queue is done
    // (kDone).
    int WaitAt(int i, CTstResultItem*& out);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    BOOL m_bDone = FALSE;
    std::vector<std::unique_ptr<CTstResultItem>> m_items;
};

// What the self-test needs of the program around it; the application
// implements it, tests hand in their own.
class ISelfTestHost
{
public:
    virtual int GetBoardType() const = 0;
    virtual int GetBoardVariant() const = 0;
    virtual int GetHardwareVersion() const = 0;
    // The folder of the test bitstreams ("Tst Low Level"), ending with '/'.
    virtual CString GetLowLevelTestDir() const = 0;
    // The debug-log folder, ending with '/'; empty when debug logging is off.
    virtual CString GetDebugLogDir() const = 0;
    // The application's self-test-open flag.
    virtual void SetSelfTestOpen(BOOL open) = 0;
    // The main frame's status timer.
    virtual void StopStatusTimer() = 0;
    virtual void StartStatusTimer(UINT ms) = 0;
    // Lets the user save and close open traces before the board is
    // programmed; FALSE when the user cancels.
    virtual BOOL CloseSampleFilesBeforeProgramming() = 0;
    // The settings' loaded hardware mode (0: nothing a run can use).
    virtual void SetLoadedHardwareMode(DWORD mode) = 0;
    // The application's busy state, held while the test runs, so that
    // memory transfers show no progress of their own from the test's thread.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    // The status-bar progress control hidden.
    virtual void HideProgress() = 0;

protected:
    ~ISelfTestHost() = default;
};

namespace selftest {

enum EMode
{
    kQuick = 1,
    kAdvanced = 2,
};

// The test bitstream of a board type and variant (empty for variant 3);
// board type 0 with hardware version 2 or more takes the "50" file.
CString BitstreamName(int boardType, int boardVariant, int hardwareVersion);

// Number of expansion banks of a memory-module code (0, 1, 2): 8, 16, 32.
int ExpansionBanks(int moduleCode);

// The report of the expansion test's fault words, as "SelfTestLog.txt"
// holds it.
CString FaultReport(const DWORD* faults, int count);
// Writes the report as "SelfTestLog.txt" into the folder (ending with '/'),
// replacing an older log whatever its mode. FALSE when it cannot be
// written.
BOOL WriteFaultLog(const CString& folder, const DWORD* faults, int count);

// The random bytes of the Advanced fill: r x 255 / 32767 of a 15-bit
// generator that a seed starts, so that a run can be repeated.
class CFillGenerator
{
public:
    explicit CFillGenerator(DWORD seed) : m_nState(seed) {}
    int Next15();
    BYTE NextByte() { return static_cast<BYTE>(Next15() * 255 / 32767); }

private:
    DWORD m_nState;
};

// Loads the test bitstream before a run: nothing in simulation; otherwise
// commands 150 and 165, the bitstream of the board (and the expansion
// memory's) when no test bitstream was loaded yet or the board access test
// fails, then 150 and 165 again. enableStart is told to disable the Start
// button during the load and to enable it after; loaded is set once a test
// bitstream is in. FALSE when a command or a load fails.
BOOL LoadTestBitstream(CAnalyzerHardware& hardware, ISelfTestHost& host, BOOL& loaded,
                       const std::function<void(BOOL)>& enableStart);

// What the engine's creator hands it.
struct SEngineContext
{
    int boardType = 3;
    // The folder "SelfTestLog.txt" goes into, ending with '/'; empty when
    // debug logging is off.
    CString debugLogDir;
    // The seed of the Advanced fill.
    DWORD seed = 1;
    // Told when the expansion test cannot read its state ("Hardware not
    // found."); called on the engine's thread.
    std::function<void(const char* text)> tell;
};

} // namespace selftest

// The memory tests, one after the other.
class CTstLowLevelEngine : public CMorvenalThread
{
public:
    CTstLowLevelEngine(CAnalyzerHardware& hardware, IHwClock& clock, selftest::SEngineContext context);

    void SetMode(int mode) { m_nMode = mode; }
    void SetQueue(CTstResultQueue* queue) { m_pQueue = queue; }
    // Begin, the sequence of the mode, End.
    int Run() override;

    // Step by step, for the thread and for tests.
    void RunSequence();

private:
    bool Stopped() { return IsStoped() != FALSE; }
    void Add(const CString& name, BOOL passed, BYTE select = 0, DWORD address = 0);
    // Tests of one memory: false when the test ended without an item (a
    // failed access, a stop).
    bool TestImage(CHwRam& image, const CString& name);
    bool RegisterTest(BYTE group, int width, int addressBits, const CString& name, bool bank2);
    bool ImageTest(CHwRam& image, const CString& name, bool bank2);
    bool OnBoardImages();
    bool BuiltInTest();
    // Waits 100 ms and tells whether the run goes on.
    bool Pause();
    bool ExpansionTest(int moduleCode);

    CAnalyzerHardware& m_hardware;
    IHwClock& m_clock;
    selftest::SEngineContext m_context;
    selftest::CFillGenerator m_fill;
    int m_nMode = selftest::kQuick;
    CTstResultQueue* m_pQueue = nullptr;
};

// Where the monitor hands the items: called on the monitor's thread, so an
// implementation passes them on to its own thread.
class ITstResultSink
{
public:
    virtual void PostResult(const CTstResultItem& item) = 0;
    // Every item was handed on.
    virtual void PostDone() = 0;

protected:
    ~ITstResultSink() = default;
};

// Takes the items from the queue in order as they come.
class CTstLowLevelMonitor : public CMorvenalThread
{
public:
    CTstLowLevelMonitor() = default;

    void SetQueue(CTstResultQueue* queue) { m_pQueue = queue; }
    void SetDialog(ITstResultSink* sink) { m_pSink = sink; }
    int Run() override;

private:
    CTstResultQueue* m_pQueue = nullptr;
    ITstResultSink* m_pSink = nullptr;
};
