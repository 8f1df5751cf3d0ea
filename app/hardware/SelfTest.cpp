/*
 * Tests the board's memories one after the other on an engine thread and passes each outcome to a
 * monitor thread through a queue guarded by a mutex. The engine clears the queue, adds an item for
 * each tested memory and marks the queue done whichever way its sequence ends, which releases the
 * waiting monitor. A test function returns false when an access fails or a stop is seen and true
 * otherwise, so a memory that merely fails its comparison does not end the run. In simulation the
 * tests add passing items without reading or writing a memory. Loading the test bitstream is a
 * separate step before a run.
 */
#include "app/hardware/SelfTest.h"

#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/ChipRegisters.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwRam.h"
#include "platform/ReplaceFile.h"

#include <cstring>
#include <filesystem>

// --- result items and their queue ---------------------------------------------------------

CTstResultItem::CTstResultItem(const CString& name, BOOL passed, BYTE selectCode, DWORD failAddress)
    : m_strName(name), m_nFlags(passed ? 1 : 0), m_nSelectCode(selectCode), m_nFailAddress(failAddress)
{
}

CString CTstResultItem::GetText() const
{
    return "Testing " + m_strName + (IsPassed() ? " OK" : " Error");
}

// Deletes the items of the last run, so a pointer obtained from GetAt or WaitAt must not be used
// past this call. Nobody is notified, because an empty queue that is not done gives a waiting
// monitor nothing to take.
void CTstResultQueue::Begin()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bDone = FALSE;
    m_items.clear();
}

void CTstResultQueue::Add(std::unique_ptr<CTstResultItem> item)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(item));
    }
    // Notified after the lock is released, so that the woken thread does not at once block on the
    // mutex.
    m_changed.notify_all();
}

void CTstResultQueue::End()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bDone = TRUE;
    }
    m_changed.notify_all();
}

// Never waits. out receives a pointer to the queue's own item, which stays valid while further
// items are added, since a growing vector moves only the owning pointers; out is left alone unless
// kItem is returned.
int CTstResultQueue::GetAt(int i, CTstResultItem*& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (i >= 0 && i < static_cast<int>(m_items.size())) {
        out = m_items[static_cast<size_t>(i)].get();
        return kItem;
    }
    return m_bDone ? kDone : kNotYet;
}

int CTstResultQueue::GetCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_items.size());
}

BOOL CTstResultQueue::IsDone()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bDone;
}

// An existing item goes before the done flag, so items added before End are still handed out after
// it. A negative index meets the wait condition at once and gives kDone, even while the run is
// going on.
int CTstResultQueue::WaitAt(int i, CTstResultItem*& out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_bDone || i < static_cast<int>(m_items.size()); });
    if (i >= 0 && i < static_cast<int>(m_items.size())) {
        out = m_items[static_cast<size_t>(i)].get();
        return kItem;
    }
    return kDone;
}

// --- bitstreams, banks and the fault log ---------------------------------------------------

namespace selftest {

namespace {

// Test bitstreams by [board type][variant]; variant 3 has none.
const char* const kBitstreams[4][4] = {
    {"QELT15B4TST.bpf", "QELT15B4TST.bpf", "QELT15B4TST.bpf", ""},
    {"QELT20B2TST.bpf", "QELT20B2TST.bpf", "QELT20B3TST.bpf", ""},
    {"QELT30B2TST.bpf", "QELT30B2TST.bpf", "QELT30B3TST.bpf", ""},
    {"QELT30B3TST.bpf", "QELT30B3TST.bpf", "QELT30B3TST.bpf", ""},
};

constexpr const char* kLogName = "SelfTestLog.txt";
// Bits 28 and 29 of a fault word: where the fault is; the low 25 bits: its
// address.
constexpr int kFaultKindShift = 28;
constexpr DWORD kFaultAddressMask = 0x1FFFFFF;

} // namespace

// Indexes out of range give an empty name before the table is touched. The hardware version is
// looked at before the variant, so board type 0 with version 2 gets the "50" file even for variant
// 3, whose table entry is empty.
CString BitstreamName(int boardType, int boardVariant, int hardwareVersion)
{
    if (boardType < 0 || boardType > 3 || boardVariant < 0 || boardVariant > 3)
        return CString();
    if (boardType == 0 && hardwareVersion >= 2)
        return "QELT15B4TST50.bpf";
    return kBitstreams[boardType][boardVariant];
}

int ExpansionBanks(int moduleCode)
{
    return moduleCode >= 0 && moduleCode <= 2 ? 8 << moduleCode : 0;
}

CString FaultReport(const DWORD* faults, int count)
{
    static const char* const kKinds[4] = {nullptr, "Fault is in SMP memory in address %X \r\n",
                                          "Fault is in PE memory in address %X \r\n",
                                          "Fault is in SMP + PE memorys in address %X \r\n"};
    CString text = "--------- Start Of Self Test Error Report -------------\r\n";
    bool anyFault = false;
    for (int k = 0; k < count; ++k) {
        // The word 0x30001234 has kind 3 and address 1234, and 0x10000040 has kind 1 and address
        // 40. A word of kind 0 ends the list: words after it are not reported, and the null entry
        // of kKinds never reaches Format.
        const int kind = static_cast<int>((faults[k] >> kFaultKindShift) & 3);
        if (kind == 0)
            break;
        CString line;
        line.Format(kKinds[kind], static_cast<unsigned>(faults[k] & kFaultAddressMask));
        text += line;
        anyFault = true;
    }
    if (!anyFault)
        text += "All memory are OK.\r\n";
    text += "---------  End Of Self Test Error Report  -------------\r\n";
    return text;
}

BOOL WriteFaultLog(const CString& folder, const DWORD* faults, int count)
{
    const std::filesystem::path path = std::filesystem::path(folder.c_str()) / kLogName;
    // Written beside and renamed over an older log, read-only or not (the
    // rename needs only the folder's leave); a failed write keeps the old one.
    const CString text = FaultReport(faults, count);
    return platform::WriteFileReplacing(path.c_str(), text.c_str(), static_cast<size_t>(text.GetLength()), nullptr,
                                        0644)
               ? TRUE
               : FALSE;
}

BOOL LoadTestBitstream(CAnalyzerHardware& hw, ISelfTestHost& host, BOOL& loaded,
                       const std::function<void(BOOL)>& enableStart)
{
    if (hw.IsSimulationMode())
        return TRUE;
    if (!hw.SendCommand150() || !hw.SendCommand165())
        return FALSE;
    CHwInterface* hi = hw.GetInterface();
    // The access test runs only when a bitstream was loaded before; otherwise the load is due
    // anyway. Without an interface or a present board the load is skipped, and the commands alone
    // decide the result.
    if (hi && hw.IsHardwarePresent() && (!loaded || !hw.TestBoardAccess())) {
        if (enableStart)
            enableStart(FALSE);
        const CString name = BitstreamName(host.GetBoardType(), host.GetBoardVariant(), host.GetHardwareVersion());
        if (hi->LoadFpga(host.GetLowLevelTestDir() + name) != 0)
            return FALSE;
        // Module code 3 has no expansion bitstream to load; for any other code the expansion
        // memory must also report ready before the load counts as done.
        if (hi->ReadMemoryModuleCode() != 3 &&
            (!hi->LoadExpansionMemoryBitstream() || !hi->WaitExpansionMemoryReady()))
            return FALSE;
        if (enableStart)
            enableStart(TRUE);
        // Set only after both loads succeeded, so a failed one is tried again at the next call.
        // The board now holds the test bitstream, hence the hardware mode is put back to 0.
        loaded = TRUE;
        host.SetLoadedHardwareMode(0);
    }
    return hw.SendCommand150() && hw.SendCommand165() ? TRUE : FALSE;
}

// A linear congruential step in unsigned arithmetic, which wraps on overflow; bits 16 to 30 of the
// new state are the result. Seed 1 gives the state 2745024 and the number 41, which NextByte
// scales to 0; only 32767 scales to 255.
int CFillGenerator::Next15()
{
    m_nState = m_nState * 214013u + 2531011u;
    return static_cast<int>((m_nState >> 16) & 0x7FFF);
}

} // namespace selftest

// --- the engine ---------------------------------------------------------------------------

namespace {

constexpr DWORD kItemPauseMs = 100;
constexpr DWORD kBankItemPauseMs = 300;
constexpr DWORD kStatePollMs = 500;
// Registers of the board's own tests.
constexpr BYTE kTestGroup = 4;
constexpr BYTE kRunControlGroup = 15;
constexpr BYTE kBank2Group = 8;
constexpr DWORD kBank1Result = 188;
constexpr DWORD kErrorResult = 184;
constexpr DWORD kBank2Result = 12;
// The bank whose byte 1 holds only four bits.
constexpr const char* kBank2Name = "OnBoard Sampling RAM Bank2";
constexpr BYTE kNibbleByte = 1;

// The on-board capture memories of board types 1 and 2, tested as images.
class COnBoardTestRam : public CHwRam
{
public:
    COnBoardTestRam(const char* name, BYTE select, int width, int addressBits, int depth)
    {
        // SetGeometry takes the depth first and the name and select code last, an order different
        // from this constructor's.
        SetGeometry(depth, width, addressBits, name, select);
    }
};

struct SOnBoardMemory
{
    const char* name;
    BYTE select;
    int width;
    int addressBits;
    int depth;
};
// BuiltInTest addresses these entries by index (0 for bank 1, 1 for bank 2, 2 for the
// protocol-error memory), so their order must stay.
const SOnBoardMemory kOnBoard[] = {
    {"OnBoard Sampling RAM Bank1", 0, 8, 20, 131072},
    {kBank2Name, 16, 8, 20, 131072},
    {"OnBoard Protocol Error", 12, 4, 17, 131072},
};

// The logarithm rounded down: 8 gives 3, 6 gives 2, and 1 gives 0.
int Log2(int width)
{
    int bits = 0;
    while ((1 << (bits + 1)) <= width)
        ++bits;
    return bits;
}

// Whether a read byte matches what was written: byte 1 of each record of
// bank 2 on its low four bits only.
bool Same(BYTE read, BYTE written, DWORD offset, int width, bool bank2)
{
    // With a width of 8 the offsets 1, 9, 17 and so on are compared this way: 0xF5 read for 0x05
    // written passes there, and 0xF4 does not.
    if (bank2 && offset % static_cast<DWORD>(width) == kNibbleByte)
        return ((read ^ written) & 0x0F) == 0;
    return read == written;
}

} // namespace

// The context is moved into its member, so the seed is read from m_context and not from the
// parameter; this relies on m_context being declared before m_fill.
CTstLowLevelEngine::CTstLowLevelEngine(CAnalyzerHardware& hardware, IHwClock& clock, selftest::SEngineContext context)
    : m_hardware(hardware), m_clock(clock), m_context(std::move(context)), m_fill(m_context.seed)
{
}

// The queue must be set before the thread starts. End is called after every way out of
// RunSequence, as the monitor would otherwise wait for good.
int CTstLowLevelEngine::Run()
{
    if (m_context.boardType >= 3 && !m_hardware.IsSimulationMode())
        m_hardware.GetLowLevelTestChip().Stop();
    m_pQueue->Begin();
    RunSequence();
    m_pQueue->End();
    return 0;
}

void CTstLowLevelEngine::Add(const CString& name, BOOL passed, BYTE select, DWORD address)
{
    m_pQueue->Add(std::make_unique<CTstResultItem>(name, passed, select, address));
}

bool CTstLowLevelEngine::Pause()
{
    m_clock.Wait(kItemPauseMs);
    return !Stopped();
}

// Quick and Advanced differ in what ends the run after the on-board memories. Quick gives up when
// a run-control write fails or the expansion test does not complete; Advanced goes on past both
// but looks for a stop at more points.
void CTstLowLevelEngine::RunSequence()
{
    CAnalyzerHardware& hw = m_hardware;
    const int type = m_context.boardType;
    const bool quick = m_nMode == selftest::kQuick;
    const bool simulation = hw.IsSimulationMode() != FALSE;

    // The memories every board has, by board type.
    std::vector<CHwRam*> images;
    // Type 0 tests two images here, type 1 five, and types 2 and up seven. The order of the list
    // is the order in which the results appear.
    if (type != 0) {
        images.push_back(&hw.GetPort2Packets());
        images.push_back(&hw.GetExerciserProgram(0));
    }
    if (type >= 2)
        images.push_back(&hw.GetInrush());
    else if (type == 1)
        images.push_back(&hw.GetInrushBytes());
    images.push_back(&hw.GetPort1Packets());
    images.push_back(&hw.GetSequencerEvents());
    if (type >= 2) {
        images.push_back(&hw.GetTimingAnalyzerRam());
        images.push_back(&hw.GetDeviceModeExerciser());
    }
    for (CHwRam* image : images) {
        if (Stopped() || !TestImage(*image, image->GetName() + " RAM"))
            return;
    }

    if (!simulation) {
        hw.SetMemoryModuleBit(FALSE);
        hw.WriteRunControl();
    }
    if (Stopped())
        return;
    // The on-board capture memories; how they end does not end the run.
    if (type == 1 || type == 2)
        OnBoardImages();
    else
        BuiltInTest();

    if (!quick && Stopped())
        return;
    hw.SetMemoryModuleBit(TRUE);
    if (!hw.WriteRunControl() && quick)
        return;
    if (!quick && Stopped())
        return;
    // Simulation keeps code 1, so it shows a module with 16 sampling banks and 8 protocol-error
    // banks.
    int code = 1;
    if (!simulation) {
        CHwInterface* hi = hw.GetInterface();
        code = hi ? hi->ReadMemoryModuleCode() : -1;
    }
    // A code that cannot be read is a failed access: the run ends there.
    if (code < 0)
        return;
    // LoadTestBitstream loads no expansion bitstream for this code, so there is no expansion test
    // either.
    if (code == 3) {
        hw.SetMemoryModuleBit(FALSE);
        if (quick)
            hw.WriteRunControl();
        return;
    }
    if (Stopped())
        return;
    hw.SetSelfTestMode(TRUE);
    const BOOL written = hw.WriteRunControl();
    if (quick && !written)
        return;
    const bool completed = ExpansionTest(code);
    if (quick && !completed)
        return;
    hw.SetSelfTestMode(FALSE);
    hw.WriteRunControl();
}

bool CTstLowLevelEngine::TestImage(CHwRam& image, const CString& name)
{
    // Quick needs only the image's geometry and leaves its buffer alone. Any mode other than
    // kQuick is run as Advanced.
    if (m_nMode == selftest::kQuick)
        return RegisterTest(image.GetSelectCode(), image.GetRecordSize(), image.GetAddressBits(), name, false);
    return ImageTest(image, name, false);
}

// Writes single-bit bytes to the block at address 0 and to one block per address line, then reads
// all of them back, in eight rounds. The first difference gives an Error item and ends this
// memory's test with true; false means that no item was added. A stop is not looked at here, only
// by the callers between memories.
bool CTstLowLevelEngine::RegisterTest(BYTE group, int width, int addressBits, const CString& name, bool bank2)
{
    if (m_hardware.IsSimulationMode()) {
        Add(name, TRUE, group);
        return true;
    }
    CHwInterface* hi = m_hardware.GetInterface();
    if (!hi || width < 1)
        return false;
    // The lowest address bits select a byte within a record and are covered by writing whole
    // blocks. With 20 address bits and a width of 8, 17 lines remain, and their blocks start at 8,
    // 16, 32 and so on up to 524288.
    const int lines = addressBits - Log2(width);
    auto fill = [&](DWORD base, BYTE value) {
        for (int j = 0; j < width; ++j) {
            if (!hi->WriteRegister(group, base + static_cast<DWORD>(j), value))
                return false;
        }
        return true;
    };
    // The first differing byte of a block: its address, or -1; -2 when a
    // read fails.
    auto check = [&](DWORD base, BYTE value) -> long long {
        for (int j = 0; j < width; ++j) {
            BYTE read = 0;
            const DWORD address = base + static_cast<DWORD>(j);
            if (!hi->ReadRegister(group, address, read))
                return -2;
            if (!Same(read, value, address, width, bank2))
                return address;
        }
        return -1;
    };
    auto lineValue = [](int i, int b) {
        return static_cast<BYTE>(1u << ((((i / 8) + 1) * b + 3 * i + 1) % 8));
    };
    for (int b = 0; b < 8; ++b) {
        const BYTE p = static_cast<BYTE>(1u << (7 - b));
        if (!fill(0, p))
            return false;
        for (int i = 0; i < lines; ++i) {
            if (!fill((DWORD{1} << i) * static_cast<DWORD>(width), lineValue(i, b)))
                return false;
        }
        // Reading starts only after every block of the round is written. If an address line has no
        // effect, a later write lands on an earlier block, and the differing value shows up here.
        // The result is a long long so that any address fits beside the negative codes.
        long long differs = check(0, p);
        for (int i = 0; differs == -1 && i < lines; ++i)
            differs = check((DWORD{1} << i) * static_cast<DWORD>(width), lineValue(i, b));
        if (differs == -2)
            return false;
        if (differs >= 0) {
            Add(name, FALSE, group, static_cast<DWORD>(differs));
            return true;
        }
    }
    Add(name, TRUE, group);
    m_clock.Wait(kItemPauseMs);
    return true;
}

// Fills the image's own buffer with generated bytes, writes it to the board, reads it back and
// compares, so the buffer's former contents are lost. The generator runs on from one image to the
// next: repeating a run takes the same seed and also the same memories in the same order.
bool CTstLowLevelEngine::ImageTest(CHwRam& image, const CString& name, bool bank2)
{
    if (m_hardware.IsSimulationMode()) {
        Add(name, TRUE, image.GetSelectCode());
        m_clock.Wait(kItemPauseMs);
        return true;
    }
    if (!image.Allocate())
        return false;
    const int size = image.GetMemorySize();
    BYTE* bytes = image.GetBuffer();
    for (int i = 0; i < size; ++i)
        bytes[i] = m_fill.NextByte();
    // The read below goes into the same buffer, so the expected bytes need a copy of their own.
    const std::vector<BYTE> written(bytes, bytes + size);
    if (!image.WriteAll())
        return false;
    if (Stopped())
        return false;
    if (!image.ReadAll())
        return false;
    const int width = image.GetRecordSize();
    for (int i = 0; i < size; ++i) {
        if (!Same(bytes[i], written[static_cast<size_t>(i)], static_cast<DWORD>(i), width, bank2)) {
            // Only the first difference is reported, with its byte offset in the image as the fail
            // address.
            Add(name, FALSE, image.GetSelectCode(), static_cast<DWORD>(i));
            return true;
        }
    }
    Add(name, TRUE, image.GetSelectCode());
    return true;
}

bool CTstLowLevelEngine::OnBoardImages()
{
    for (const SOnBoardMemory& m : kOnBoard) {
        if (Stopped())
            return false;
        const bool bank2 = std::strcmp(m.name, kBank2Name) == 0;
        // The banks keep their names; the protocol-error memory is a RAM.
        const CString name = m.select == 12 ? CString(m.name) + " RAM" : CString(m.name);
        bool ended = false;
        if (m_nMode == selftest::kQuick) {
            ended = !RegisterTest(m.select, m.width, m.addressBits, name, bank2);
        } else {
            // The image lives for one pass of the loop, so its buffer is gone before the next
            // memory is tested. It starts without an interface and has to be given one before
            // ImageTest.
            COnBoardTestRam image(m.name, m.select, m.width, m.addressBits, m.depth);
            image.SetInterface(m_hardware.GetInterface());
            image.SetSimulationMode(m_hardware.IsSimulationMode());
            ended = !ImageTest(image, name, bank2);
        }
        if (ended)
            return false;
    }
    return true;
}

// Starts the board's own tests by register writes and turns three result bits into items. The
// items are added only after all three results are read, so a failed access or a stop part way
// leaves none of them.
bool CTstLowLevelEngine::BuiltInTest()
{
    if (m_hardware.IsSimulationMode()) {
        for (const SOnBoardMemory& m : kOnBoard)
            Add(m.name, TRUE, m.select);
        return true;
    }
    CHwInterface* hi = m_hardware.GetInterface();
    if (!hi)
        return false;
    struct SWrite
    {
        BYTE group;
        DWORD address;
        BYTE value;
    };
    auto writes = [&](std::initializer_list<SWrite> list) {
        for (const SWrite& w : list) {
            // Each write is followed by a 100 ms pause, and the rest of the list is dropped as
            // soon as a write fails or a stop is seen.
            if (!hi->WriteRegister(w.group, w.address, w.value) || !Pause())
                return false;
        }
        return true;
    };
    // Bit 0 of the first of four result registers: set when the memory
    // failed.
    auto failed = [&](BYTE group, DWORD first, bool& bad) {
        DWORD value = 0;
        if (!hw::ReadValue(hi, group, first, value))
            return false;
        bad = (value & 1) != 0;
        return true;
    };
    bool bank1 = false;
    bool errors = false;
    bool bank2 = false;
    if (!writes({{kRunControlGroup, 0, 14}, {kRunControlGroup, 1, 0}, {kTestGroup, 176, 1}, {kTestGroup, 177, 0},
                 {kTestGroup, 178, 0}, {kTestGroup, 179, 0}}))
        return false;
    if (!failed(kTestGroup, kBank1Result, bank1) || !Pause())
        return false;
    if (!failed(kTestGroup, kErrorResult, errors) || !Pause())
        return false;
    // The second bank has its own start and result registers in another group and is started only
    // after the first two results are in.
    if (!writes({{kRunControlGroup, 0, 15}, {kRunControlGroup, 1, 0}, {kBank2Group, 28, 1}, {kBank2Group, 29, 0},
                 {kBank2Group, 30, 0}, {kBank2Group, 31, 0}}))
        return false;
    if (!failed(kBank2Group, kBank2Result, bank2))
        return false;
    // The items follow the order of kOnBoard, although the protocol-error result was read before
    // that of bank 2.
    Add(kOnBoard[0].name, bank1 ? FALSE : TRUE, kOnBoard[0].select);
    Add(kOnBoard[1].name, bank2 ? FALSE : TRUE, kOnBoard[1].select);
    Add(kOnBoard[2].name, errors ? FALSE : TRUE, kOnBoard[2].select);
    return true;
}

// Restarts the chip's test, polls its state every 500 ms until it ends, then turns two bit masks
// into one item per bank. There are half as many protocol-error banks as sampling banks: module
// code 2 gives 32 and 16.
bool CTstLowLevelEngine::ExpansionTest(int moduleCode)
{
    const int banks = selftest::ExpansionBanks(moduleCode);
    if (m_hardware.IsSimulationMode()) {
        for (int bank = 1; bank <= banks; ++bank) {
            CString name;
            name.Format("UMem Sampling RAM Bank%d", bank);
            Add(name, TRUE);
            m_clock.Wait(kItemPauseMs);
        }
        for (int bank = 1; bank <= banks / 2; ++bank) {
            CString name;
            name.Format("UMem Protocol Error RAM Bank%d", bank);
            Add(name, TRUE);
            m_clock.Wait(kItemPauseMs);
        }
        return true;
    }
    CLowLevelTestChip& chip = m_hardware.GetLowLevelTestChip();
    if (!chip.Stop() || !chip.Start())
        return false;
    // The loop has no time limit: it is left by an end state, a stop or a failed read.
    for (;;) {
        m_clock.Wait(kStatePollMs);
        if (Stopped())
            return false;
        BOOL failed = FALSE;
        const BYTE state = chip.ReadState(failed);
        if (failed) {
            if (m_context.tell)
                m_context.tell("Hardware not found.");
            return false;
        }
        // Only the low two bits count: a state of 6 ends the wait, a state of 5 does not.
        if ((state & 3) == 2 || (state & 3) == 3)
            break;
    }
    if (!chip.ReadResults())
        return false;
    const DWORD sampling = chip.GetValueA();
    const DWORD errors = chip.GetValueB();
    for (int pass = 0; pass < 2; ++pass) {
        const int count = pass == 0 ? banks : banks / 2;
        const DWORD mask = pass == 0 ? sampling : errors;
        for (int bank = 1; bank <= count; ++bank) {
            if (Stopped())
                return false;
            CString name;
            name.Format(pass == 0 ? "UMem Sampling RAM Bank%d" : "UMem Protocol Error RAM Bank%d", bank);
            // A set bit means a failed bank, with bit 0 standing for bank 1: a mask of 5 marks
            // banks 1 and 3 as Error.
            Add(name, (mask >> (bank - 1)) & 1 ? FALSE : TRUE);
            m_clock.Wait(kBankItemPauseMs);
        }
    }
    if (!m_context.debugLogDir.IsEmpty()) {
        DWORD faults[CLowLevelTestChip::kResults];
        for (int k = 0; k < CLowLevelTestChip::kResults; ++k)
            faults[k] = chip.GetResult(k);
        // The result is not looked at, so a log that cannot be written does not change the outcome
        // of the test. A stop during the items above returns before any log is written.
        selftest::WriteFaultLog(m_context.debugLogDir, faults, CLowLevelTestChip::kResults);
    }
    return true;
}

// --- the monitor --------------------------------------------------------------------------

int CTstLowLevelMonitor::Run()
{
    int i = 0;
    if (!IsStoped()) {
        for (;;) {
            CTstResultItem* item = nullptr;
            // Only a new item or the engine's End wakes this wait. A stop of the monitor is
            // noticed after that, so an item that arrives meanwhile is still posted.
            if (m_pQueue->WaitAt(i, item) != CTstResultQueue::kItem)
                break;
            m_pSink->PostResult(*item);
            ++i;
            if (IsStoped())
                break;
        }
    }
    // After a stop, the items already queued are still posted without waiting for more. After a
    // normal end nothing is left, because i has reached the count.
    const int count = m_pQueue->GetCount();
    for (; i < count; ++i) {
        CTstResultItem* item = nullptr;
        if (m_pQueue->GetAt(i, item) == CTstResultQueue::kItem)
            m_pSink->PostResult(*item);
    }
    // A stopped monitor does not report the end, so a sink must not count on PostDone after a
    // stop.
    if (!IsStoped())
        m_pSink->PostDone();
    return 0;
}
