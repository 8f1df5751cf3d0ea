/*
 * Drives the analyzer board as a whole: it owns the memory images and register chips, hands them
 * the interface, host and simulation flag, and offers the board's commands, status reads and
 * tests. The run-control word is shared state. The Set... methods for its bits only change the
 * copy in m_nRunControl, and nothing reaches the board until WriteRunControl sends it. ProgramFpga
 * loads the bitstreams and then refreshes the memory size and resynchronizes the board. Most board
 * operations report success in simulation without touching the interface.
 */
#include "app/hardware/AnalyzerHardware.h"

#include "app/hardware/AnalyzerHost.h"
#include "app/hardware/ChipRegisters.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/HwPort.h"
#include "hal/ZEMMAL.h"
#include "platform/Archive.h"

using hw::ReadValue;
using hw::WriteValue;

namespace {

// Register group of the board's general status and control registers.
constexpr BYTE kBoardGroup = 10;
// The register the board access test writes and reads back.
constexpr BYTE kTestGroup = 11;
constexpr WORD kTestAddress = 2;
// The exerciser's control and status register.
constexpr BYTE kExerciserGroup = 11;
constexpr DWORD kExerciserControl = 8;
// Three bits of one register, which is why setBoardControlBit reads the register before it changes
// one of them.
constexpr BYTE kKeepAliveBit = 0x01;
constexpr BYTE kExerciserBusyBit = 0x02;
constexpr BYTE kScanBit = 0x04;
// The run-control word goes to (15, 0..2) and reads back from (4, 148..150).
constexpr BYTE kRunControlGroup = 15;
constexpr BYTE kRunControlReadGroup = 4;
constexpr DWORD kRunControlReadFirst = 148;
// The word has 24 bits, three registers.
constexpr DWORD kRunControlBits = 0xFFFFFF;
// Has to stay the bit that SetTimingAnalyzerBit sets, since WriteRunControl uses it to notice the
// switch-on.
constexpr DWORD kTimingAnalyzerBit = 1u << 9;
// Bit 5 of the current chip's status: the board measures VBus.
constexpr BYTE kVBusOptionBit = 0x20;
// Board commands.
constexpr BYTE kCommandIdle = 0;
constexpr BYTE kCommand150 = 150;
constexpr BYTE kCommand165 = 165;
constexpr BYTE kCommand180 = 180;
constexpr BYTE kTimingGroup = 33;
constexpr DWORD kTimingFlags = 8;
constexpr DWORD kTimingArm = 32;
constexpr BYTE kMemory35 = 35;
constexpr DWORD kMemory35Bytes = 4096;

} // namespace

CAnalyzerHardware::CAnalyzerHardware() : m_pHost(&hw::DefaultAnalyzerHost()), m_pClock(&hw::SystemClock()) {}

CAnalyzerHardware::~CAnalyzerHardware() = default;

// The common list for interface, simulation folder and simulation flag; an image added to the
// class needs an entry here to receive them. m_port1PacketsSpare, m_inrushBytes and
// m_deviceModeExerciser are not in it and are handled by the callers that need them.
template <class F>
void CAnalyzerHardware::forEachImage(F&& f)
{
    for (CHwRam* image : std::initializer_list<CHwRam*>{
             &m_port2Packets, &m_sampling, &m_port2Sequencer, &m_port1Packets, &m_sequencerStates, &m_sequencerEvents,
             &m_wordImage1, &m_wordImage2, &m_wordImage3, &m_inrush, &m_exerciserProgram1, &m_exerciserProgram2,
             &m_perfEvent, &m_perfPacket, &m_perfTransaction, &m_timingAnalyzer})
        f(*image);
}

// Gives the same pointer to each image and chip, so a change of interface has to go through here
// to keep them all on one board. The destructor does not delete the interface, which remains the
// caller's.
void CAnalyzerHardware::SetInterface(CHwInterface* pInterface)
{
    m_pInterface = pInterface;
    forEachImage([pInterface](CHwRam& image) { image.SetInterface(pInterface); });
    for (CHwRam* image : std::initializer_list<CHwRam*>{&m_port1PacketsSpare, &m_inrushBytes, &m_deviceModeExerciser})
        image->SetInterface(pInterface);
    m_port1Chip.SetInterface(pInterface);
    m_chip2.SetInterface(pInterface);
    m_port2Chip.SetInterface(pInterface);
    m_registerHelper.SetInterface(pInterface);
    m_currentChip.SetInterface(pInterface);
    m_timingChip.SetInterface(pInterface);
    m_lowLevelTestChip.SetInterface(pInterface);
    m_serialEeprom.SetInterface(pInterface);
}

void CAnalyzerHardware::SetHost(IAnalyzerHost* host, IHwClock* clock)
{
    m_pHost = host ? host : &hw::DefaultAnalyzerHost();
    m_pClock = clock ? clock : &hw::SystemClock();
    // Passes the arguments on as given, nulls included, because CChip2 picks its own defaults for
    // them.
    m_chip2.SetHost(host, clock);
    m_currentChip.SetHost(host);
}

void CAnalyzerHardware::SetSimulationFiles(const CString& folder, int* samplingDemoCounter)
{
    forEachImage([&folder](CHwRam& image) { image.SetSimulationDir(folder); });
    for (CHwRam* image : std::initializer_list<CHwRam*>{&m_port1PacketsSpare, &m_inrushBytes, &m_deviceModeExerciser})
        image->SetSimulationDir(folder);
    m_sampling.SetDemoCounter(samplingDemoCounter);
}

// The port-1 chip is constructed with simulation on, the port-2 chip and CChip2 with it off; this
// call brings them to one setting.
void CAnalyzerHardware::SetSimulationMode(BOOL on)
{
    m_bSimulation = on;
    forEachImage([on](CHwRam& image) { image.SetSimulationMode(on); });
    m_port1Chip.SetSimulationMode(on);
    m_chip2.SetSimulationMode(on);
    m_port2Chip.SetSimulationMode(on);
    m_currentChip.SetSimulationMode(on);
    m_timingChip.SetSimulationMode(on);
    m_serialEeprom.SetSimulationMode(on);
}

// --- commands and status ----------------------------------------------------------------------

BOOL CAnalyzerHardware::command(BYTE value)
{
    if (m_bSimulation)
        return TRUE;
    // Without an interface the command fails, and callers may rely on that as their null test.
    return m_pInterface && m_pInterface->WriteCommand(value);
}

BOOL CAnalyzerHardware::SendCommand150()
{
    return command(kCommand150);
}

BOOL CAnalyzerHardware::SendCommand165()
{
    return command(kCommand165);
}

BOOL CAnalyzerHardware::SendCommand180()
{
    return command(kCommand180);
}

BOOL CAnalyzerHardware::ResynchronizeBoard()
{
    if (m_bSimulation)
        return TRUE;
    // The first command also guards the pointer: outside simulation command() is FALSE without an
    // interface, so the two register writes are never reached with null. Register 0 gets 0 first
    // and then the command value.
    return command(kCommand165) && m_pInterface->WriteRegister(kBoardGroup, 0, 0) &&
           m_pInterface->WriteRegister(kBoardGroup, 0, kCommand165);
}

// Has three kinds of result: -1 means that there is no interface, so a plain test for nonzero
// would take a missing board for a set bit.
int CAnalyzerHardware::GetStatusBit()
{
    if (m_bSimulation)
        return 1;
    return m_pInterface ? m_pInterface->IsRunEnded() : -1;
}

BOOL CAnalyzerHardware::GetSampleReadyFlag(int& flag)
{
    if (m_bSimulation) {
        flag = 1;
        return TRUE;
    }
    // Without an interface the flag is left as the caller had it, so the return value has to be
    // tested first.
    return m_pInterface ? m_pInterface->GetStatusFlag(flag) : FALSE;
}

BOOL CAnalyzerHardware::IsHardwarePresent()
{
    if (m_bSimulation)
        return TRUE;
    return m_pInterface && m_pInterface->CheckBoardId();
}

BYTE CAnalyzerHardware::GetBusSpeed()
{
    if (m_bSimulation)
        return 1;
    BYTE value = 0;
    // An unread speed is unknown, not high speed.
    if (!m_pInterface || !m_pInterface->ReadRegister(kBoardGroup, 1, value))
        return kUnknownBusSpeed;
    // Any of the upper six bits decides for 0, whatever the lower two say. So 0x04 gives 0, 0x02
    // gives 1 and 0x01 gives 2.
    if (value & 0xFC)
        return 0;
    return (value & 2) ? 1 : 2;
}

DWORD CAnalyzerHardware::GetTimeCounter()
{
    if (m_bSimulation || !m_pInterface)
        return 0;
    DWORD value = 0;
    if (!ReadValue(m_pInterface, kBoardGroup, 4, value, 3))
        return 0;
    // Joins five high bits and sixteen low bits to a 21-bit count and multiplies it by ten; bits
    // 21 to 23 are dropped. A reading of 0x010002 gives 65538 x 10 = 655380. The largest result,
    // 20971510, fits easily. A result of 0 can also mean a failed read.
    return (((value >> 16) & 31) * 65536 + (value & 0xFFFF)) * 10;
}

BOOL CAnalyzerHardware::switchDeviceUnderTest(BOOL fixedSpeedBoard, BOOL detach)
{
    if (m_bSimulation)
        return TRUE;
    if (!m_pInterface)
        return FALSE;
    BYTE value = 0;
    if (!fixedSpeedBoard && !m_pInterface->ReadRegister(kBoardGroup, 2, value))
        return FALSE;
    // Bit 0 set detaches the device, cleared it attaches it. For a fixed-speed board nothing was
    // read, so exactly 1 or 0 is written.
    value = detach ? BYTE(value | 1) : BYTE(value & ~1);
    return m_pInterface->WriteRegister(kBoardGroup, 1, value);
}

BOOL CAnalyzerHardware::AttachDeviceUnderTest(BOOL fixedSpeedBoard)
{
    return switchDeviceUnderTest(fixedSpeedBoard, FALSE);
}

BOOL CAnalyzerHardware::DetachDeviceUnderTest(BOOL fixedSpeedBoard)
{
    return switchDeviceUnderTest(fixedSpeedBoard, TRUE);
}

DWORD CAnalyzerHardware::GetLastHalError()
{
    // Without an interface the result is 0xFFFFFFFF.
    return m_pInterface ? m_pInterface->GetLastHalError() : static_cast<DWORD>(-1);
}

BOOL CAnalyzerHardware::ReadCaptureInfo(BYTE* buffer)
{
    return m_pInterface && m_pInterface->ReadCaptureInfo(buffer);
}

BOOL CAnalyzerHardware::LatchCaptureInfo()
{
    return m_pInterface && m_pInterface->LatchCaptureInfo();
}

BOOL CAnalyzerHardware::ReadMemory35(BYTE* buffer)
{
    // Asks for kMemory35Bytes from address 0, so the buffer needs room for 4096 bytes.
    return m_pInterface && m_pInterface->ReadRam(kMemory35, 0, kMemory35Bytes, buffer, "", FALSE, "");
}

DWORD CAnalyzerHardware::GetExerciserStatusBit()
{
    if (m_bSimulation)
        return 1;
    BYTE value = 0;
    if (m_pInterface)
        m_pInterface->ReadRegister(kExerciserGroup, kExerciserControl, value);
    // Yields 0 or 2 from the board but 1 in simulation, so callers should test for nonzero and not
    // compare with 1.
    return value & kExerciserBusyBit;
}

BOOL CAnalyzerHardware::setBoardControlBit(BYTE mask, BOOL on)
{
    if (m_bSimulation)
        return TRUE;
    if (!m_pInterface)
        return FALSE;
    // A failed read starts from 0.
    BYTE value = 0;
    if (!m_pInterface->ReadRegister(kExerciserGroup, kExerciserControl, value))
        value = 0;
    // Changes the one bit and writes the others back as they were read, so that keep-alive and
    // scan can be switched independently.
    value = on ? BYTE(value | mask) : BYTE(value & ~mask);
    return m_pInterface->WriteRegister(kExerciserGroup, kExerciserControl, value);
}

BOOL CAnalyzerHardware::SetKeepAliveGeneration(BOOL on)
{
    // The host is told first, and also when the register write is skipped in simulation or fails.
    m_pHost->SetKeepAlive(on);
    return setBoardControlBit(kKeepAliveBit, on);
}

BOOL CAnalyzerHardware::SetExerciserScanBit()
{
    return setBoardControlBit(kScanBit, TRUE);
}

BOOL CAnalyzerHardware::ClearExerciserScanBit()
{
    return setBoardControlBit(kScanBit, FALSE);
}

int CAnalyzerHardware::IsTimingAnalyzerRunning()
{
    if (m_bSimulation)
        return 0;
    BYTE value = 0;
    if (!m_pInterface || !m_pInterface->ReadRegister(kTimingGroup, kTimingFlags, value))
        return -1;
    // Bit 1 set means that the analyzer is not running. Since -1 stands for an unread register,
    // compare with 1 to learn that it runs.
    return (value & 2) ? 0 : 1;
}

int CAnalyzerHardware::GetVBusStatus()
{
    if (m_bSimulation)
        return 15;
    BYTE value = 0;
    if (m_pInterface)
        m_pInterface->ReadRegister(kBoardGroup, 8, value);
    // The state is in bits 3 to 6. Only values whose ones fill up from the lowest bit are
    // accepted: 0x38 gives 7, while 0x28 gives 5 and is reported as 16.
    const int state = (value >> 3) & 15;
    switch (state) {
    case 0:
    case 1:
    case 3:
    case 7:
    case 15: return state;
    default: return 16;
    }
}

// --- tests and memory size ---------------------------------------------------------------------

BOOL CAnalyzerHardware::testRegisters()
{
    if (!m_pInterface || !m_pInterface->WriteCommand(kCommandIdle))
        return FALSE;
    // The two patterns are complements of each other, so every bit is tested both as 0 and as 1.
    for (const BYTE pattern : {BYTE{0x5A}, BYTE{0xA5}}) {
        for (int i = 0; i < 5; ++i) {
            if (!m_pInterface->WriteRegister(kTestGroup, kTestAddress, pattern))
                return FALSE;
        }
        BYTE value = 0;
        for (int i = 0; i < 5; ++i) {
            if (!m_pInterface->ReadRegister(kTestGroup, kTestAddress, value))
                return FALSE;
        }
        // Each of the five reads has to succeed; the value compared is the one from the last of
        // them.
        if (value != pattern)
            return FALSE;
    }
    return TRUE;
}

BOOL CAnalyzerHardware::TestBoardAccess()
{
    if (m_bSimulation)
        return TRUE;
    if (!testRegisters())
        return FALSE;
    // Refreshes the stored memory size and module code. Its result does not affect the test, which
    // has passed by now.
    GetSampleMemorySize(0);
    return TRUE;
}

BOOL CAnalyzerHardware::TestRegisterAccess()
{
    return m_bSimulation ? TRUE : testRegisters();
}

// Returns the size and, for unit 0 only, stores it as well. On a failed read it returns -1 and
// keeps the stored size and code.
int CAnalyzerHardware::GetSampleMemorySize(int unit)
{
    int size = 0;
    if (m_bSimulation) {
        size = m_bPort2Mode ? 0x20000 : 0x2000000;
    } else if (m_bPort2Mode) {
        // Port 2 mode does not ask the board: code 3 is the one that ProgramFpga treats as having
        // no expansion module.
        m_nMemoryModuleCode = 3;
        size = 0x20000;
    } else {
        const int code = m_pInterface ? m_pInterface->ReadMemoryModuleCode() : -1;
        if (code < 0)
            return -1;
        m_nMemoryModuleCode = static_cast<BYTE>(code);
        static constexpr int kSizes[4] = {0x1000000, 0x2000000, 0x4000000, 0x40000};
        // The two low bits index the table, so the index stays within its four entries: code 1
        // gives 0x2000000 and code 3 gives 0x40000.
        size = kSizes[code & 3];
    }
    if (unit == 0)
        m_nSampleMemorySize = size;
    return size;
}

int CAnalyzerHardware::GetMemoryModuleCode()
{
    // A failed read is a failure, not the code of a 16 MB module.
    return m_pInterface ? m_pInterface->ReadMemoryModuleCode() : -1;
}

BOOL CAnalyzerHardware::WriteMemorySizeRegister(DWORD size)
{
    // Writes the register that the port-1 chip also uses for its memory size, without changing
    // that chip's shadow. The mask is the same 26 bits that the chip keeps when reading back.
    if (!WriteValue(m_pInterface, 4, 144, size & 0x03FFFFFF))
        return FALSE;
    DWORD back = 0;
    // Neither the value nor the result of this read is used; only the write decides the return
    // value.
    ReadValue(m_pInterface, 4, 144, back);
    return TRUE;
}

int CAnalyzerHardware::ProgramFpga(int speed, int mode)
{
    if (m_bSimulation || !m_pInterface)
        return m_bSimulation ? kLoadOk : kLoadNoBoard;
    // Set before the first transfer and cleared on each way out below; a new return after this
    // point has to clear it too.
    m_pHost->SetHardwareProgramming(TRUE);
    const int result = m_pInterface->LoadBoardBitstream(speed, mode);
    m_pHost->SetKeepAlive(FALSE);
    // Every way out clears the programming flag.
    auto failed = [this] {
        m_pHost->HideProgress();
        m_pHost->EndBusy();
        m_pHost->SetHardwareProgramming(FALSE);
        return kLoadTransferFailed;
    };
    // Only this result stops the sequence. Any other one is carried through the remaining steps
    // and returned at the end.
    if (result == kLoadTransferFailed)
        return failed();
    const int code = m_pInterface->ReadMemoryModuleCode();
    if (code >= 0)
        m_nMemoryModuleCode = static_cast<BYTE>(code);
    // A fitted expansion module (or an unread code) takes its own bitstream.
    if (code != 3) {
        if (!m_pInterface->LoadExpansionMemoryBitstream() || !m_pInterface->WaitExpansionMemoryReady())
            return failed();
        // Changes only the copy of the run-control word; the board sees the bit with the next
        // WriteRunControl.
        SetMemoryModuleBit(TRUE);
    }
    // Has to follow the bitstream loading, since it asks the board for the module code again and
    // stores the size that belongs to it.
    GetSampleMemorySize(0);
    ResynchronizeBoard();
    m_pHost->SetHardwareProgramming(FALSE);
    return result;
}

// Covers the same images as forEachImage, but by name, because m_sampling is emptied with Reset
// and its arguments instead of Clear.
BOOL CAnalyzerHardware::ClearMemoryImages()
{
    m_port2Packets.Clear();
    m_sampling.Reset(2, TRUE);
    m_port2Sequencer.Clear();
    m_port1Packets.Clear();
    m_sequencerStates.Clear();
    m_sequencerEvents.Clear();
    m_wordImage1.Clear();
    m_wordImage2.Clear();
    m_wordImage3.Clear();
    m_exerciserProgram1.Clear();
    m_exerciserProgram2.Clear();
    m_inrush.Clear();
    m_perfEvent.Clear();
    m_perfPacket.Clear();
    m_perfTransaction.Clear();
    m_timingAnalyzer.Clear();
    return TRUE;
}

// --- run-control word ---------------------------------------------------------------------------

void CAnalyzerHardware::SetRunBits(DWORD mask, DWORD value)
{
    // The value is not masked, so it must lie within the mask; a bit outside would be set and
    // never cleared. With the word at 0x109, mask 0x0E and value 0x06 the result is 0x107.
    m_nRunControl = (m_nRunControl & ~mask) | value;
}

void CAnalyzerHardware::setBit(int bit, BOOL on)
{
    SetRunBits(1u << bit, on ? (1u << bit) : 0);
}

BOOL CAnalyzerHardware::ReadRunControlWord()
{
    if (m_bSimulation)
        return TRUE;
    DWORD value = 0;
    if (!ReadValue(m_pInterface, kRunControlReadGroup, kRunControlReadFirst, value, 3))
        return FALSE;
    // Replaces the whole copy, so bit changes that were not yet written are lost. A failed read
    // keeps the copy.
    m_nRunControl = value;
    return TRUE;
}

// Sends the collected bits as one word. The call blocks for kTimingAnalyzerWaitMs when bit 9 goes
// from off to on, compared with the last word sent.
BOOL CAnalyzerHardware::WriteRunControl()
{
    if (m_bSimulation)
        return TRUE;
    if (!WriteValue(m_pInterface, kRunControlGroup, 0, m_nRunControl & kRunControlBits, 3))
        return FALSE;
    // The timing analyzer needs a second to start once switched on.
    if ((m_nRunControl & kTimingAnalyzerBit) && !(m_nLastWrittenRunControl & kTimingAnalyzerBit))
        m_pClock->Wait(kTimingAnalyzerWaitMs);
    // Updated only after a successful write, so that a switch-on that failed still gets its wait
    // when it is repeated.
    m_nLastWrittenRunControl = m_nRunControl;
    return TRUE;
}

// Returns the former bit as 0 or 1, which can be passed back in to restore it.
DWORD CAnalyzerHardware::EnablePort2Analyzer(BOOL on)
{
    const DWORD previous = m_nRunControl & 1;
    setBit(0, on);
    return previous;
}

void CAnalyzerHardware::ClearModeBits()
{
    // Bits 1 to 3 form one mode field. The mode setters below replace it as a whole, so the last
    // one called before WriteRunControl wins.
    SetRunBits(0x0E, 0);
}

void CAnalyzerHardware::SetDevicePerformanceMode()
{
    SetRunBits(0x0E, 0x06);
}

void CAnalyzerHardware::SetDeviceCaptureMode()
{
    SetRunBits(0x0E, 0x02);
}

void CAnalyzerHardware::SetDeviceReadoutMode()
{
    SetRunBits(0x0E, 0x0A);
}

void CAnalyzerHardware::SetSearchMode()
{
    // The search modes also own bit 6, hence the wider mask: this one clears it and the sequencer
    // search sets it. Setters with mask 0x0E leave bit 6 as it is.
    SetRunBits(0x4E, 0x08);
}

void CAnalyzerHardware::SetSequencerSearchMode()
{
    SetRunBits(0x4E, 0x48);
}

void CAnalyzerHardware::SetSelfTestMode(BOOL on)
{
    SetRunBits(0x0E, on ? 0x0E : 0);
}

void CAnalyzerHardware::SetExerciserSpeedBit(int speed)
{
    setBit(4, speed == 0);
}

DWORD CAnalyzerHardware::SetExternalClockBit(BOOL on, int kind)
{
    // Kind 4 uses bit 20 and every other kind bit 5; the bit not chosen is left alone. The former
    // state is returned in place, as 0 or the mask, which still works as the on argument of a
    // later call.
    const DWORD mask = kind == 4 ? 0x100000 : 0x20;
    const DWORD old = m_nRunControl & mask;
    SetRunBits(mask, on ? mask : 0);
    return old;
}

void CAnalyzerHardware::SetMemoryModuleBit(BOOL on)
{
    setBit(8, on);
}

void CAnalyzerHardware::SetTimingAnalyzerBit(BOOL on)
{
    setBit(9, on);
}

void CAnalyzerHardware::SetRunBit10(BOOL on)
{
    setBit(10, on);
}

void CAnalyzerHardware::SetRunBit12(BOOL on)
{
    setBit(12, on);
}

DWORD CAnalyzerHardware::SetRunBit13(BOOL on)
{
    // The result is the state of bit 0, as in EnablePort2Analyzer, and not the former bit 13.
    const DWORD oldBit0 = m_nRunControl & 1;
    setBit(13, on);
    return oldBit0;
}

void CAnalyzerHardware::SetSpeedBits(int code)
{
    DWORD bits = 0;
    if (code == 0)
        bits = 1u << 15;
    else if (code == 1 || code == 2)
        bits = 1u << 14;
    // Clears both bits before setting one, so they are never on together; a code other than 0, 1
    // or 2 leaves both off.
    SetRunBits(0xC000, bits);
    // Code 255 clears the bits without asking for a resynchronization.
    if (code != 255)
        m_bResyncPending = TRUE;
}

void CAnalyzerHardware::SetRunBit16(BOOL on)
{
    setBit(16, on);
}

// Switching on sets one bit and does not clear the other, so changing from one selection to the
// other takes a call with on FALSE in between. A select other than 0 or 1 changes nothing.
void CAnalyzerHardware::SetRunBits17And18(BOOL on, int select)
{
    if (!on)
        SetRunBits(0x60000, 0);
    else if (select == 0)
        setBit(17, TRUE);
    else if (select == 1)
        setBit(18, TRUE);
}

BOOL CAnalyzerHardware::SetRunBit19(BOOL on)
{
    setBit(19, on);
    return TRUE;
}

// --- registers set before a run ------------------------------------------------------------------

BOOL CAnalyzerHardware::WriteRegister32At164(DWORD value)
{
    return WriteValue(m_pInterface, 4, 164, value);
}

BOOL CAnalyzerHardware::WriteControl11A(DWORD value)
{
    if (m_bSimulation)
        return TRUE;
    // Board types from 2 up take three bytes at 9 to 11, lower ones a single byte at 1. The pairs
    // of the two methods below follow at 12 and 14, so the values do not overlap.
    if (m_pHost->GetBoardType() >= 2)
        return WriteValue(m_pInterface, 11, 9, value, 3);
    return WriteValue(m_pInterface, 11, 1, value, 1);
}

BOOL CAnalyzerHardware::writeControl11Pair(DWORD first, DWORD value)
{
    if (m_bSimulation || m_pHost->GetBoardType() < 2)
        return TRUE;
    // A value of 0 is never sent; 32768 goes out in its place. Lower board types have reported
    // success above without a write.
    return WriteValue(m_pInterface, 11, first, value ? value : 32768, 2);
}

BOOL CAnalyzerHardware::WriteControl11B(DWORD value)
{
    return writeControl11Pair(14, value);
}

BOOL CAnalyzerHardware::WriteControl11C(DWORD value)
{
    return writeControl11Pair(12, value);
}

BOOL CAnalyzerHardware::WriteRegister39(BYTE value)
{
    m_nOtgLoopCounter = value;
    if (m_bSimulation)
        return TRUE;
    return m_pInterface && m_pInterface->WriteRegister(39, 1, value);
}

BOOL CAnalyzerHardware::WriteBusSpeed(int speed, int kind)
{
    // Both arguments are kept as given, before kind 4 is turned into 0 below, and also when
    // nothing is sent.
    m_nEmulationClockChoice = speed;
    m_nEmulationClockRange = kind;
    if (m_bSimulation)
        return TRUE;
    if (!m_pInterface || !m_pInterface->WriteRegister(11, 4, static_cast<BYTE>(speed)))
        return FALSE;
    // These boards need only the register written above.
    if (hw::IsFixedSpeedBoardType(m_pHost->GetBoardType()))
        return TRUE;
    if (kind == 4)
        kind = 0;
    // The kind selects an offset: 8 for kind 1, 16 for kinds 0 and 4, none for others. Speed 3 is
    // sent as 11 for kind 1 and as 19 for kind 4.
    int value = speed;
    if (kind == 1)
        value += 8;
    else if (kind == 0)
        value += 16;
    return m_pInterface->WriteRegister(kBoardGroup, 7, static_cast<BYTE>(value));
}

BOOL CAnalyzerHardware::WriteGroup5Window(BOOL flag, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e)
{
    if (m_bSimulation)
        return TRUE;
    // The upper half holds d + e + 2 and the lower half e, so both have to fit 16 bits. With d =
    // 10 and e = 5 the word is 0x00110005. In the second word, a = 1, b = 0x20 and c = 3 give
    // 0x01002003, or 0x05002003 with the flag; b must also fit 16 bits or it would run into a.
    const DWORD word1 = ((d + e + 2) << 16) | e;
    // The list index has two bits, so that bit 26 is the flag alone.
    DWORD word2 = ((((a & 3) << 16) | b) << 8) | (c & 255);
    if (flag)
        word2 |= 0x4000000;
    return WriteValue(m_pInterface, 5, 0, word1) && WriteValue(m_pInterface, 5, 4, word2);
}

BOOL CAnalyzerHardware::ArmTimingTrigger(BOOL on)
{
    // Off does not disarm anything: run bit 16 and the board stay as they are.
    if (!on)
        return TRUE;
    // Only prepares the run-control word, which still has to be sent with WriteRunControl; the arm
    // register below is written at once.
    SetRunBit16(TRUE);
    return WriteValue(m_pInterface, kTimingGroup, kTimingArm, 1);
}

// --- emulation triple and latches ------------------------------------------------------------------

void CAnalyzerHardware::SetStoredTriple(DWORD value1, DWORD value2, BYTE flag)
{
    m_nEmulationValue1 = value1;
    m_nEmulationValue2 = value2;
    m_nEmulationFlag = flag;
}

void CAnalyzerHardware::GetStoredTriple(DWORD& value1, DWORD& value2, BYTE& flag) const
{
    value1 = m_nEmulationValue1;
    value2 = m_nEmulationValue2;
    flag = m_nEmulationFlag;
}

DWORD CAnalyzerHardware::queryLatch(DWORD& latch, DWORD& valid, DWORD otherValid)
{
    // The two latches exclude each other: while the other one is valid this one answers 0 and
    // records nothing. After QueryLatchA, QueryLatchB returns 0 until ResetLatchA is called.
    if (otherValid)
        return 0;
    if (!valid) {
        // Marked valid before the status is read, so a failed read is remembered as 0 and the
        // board is not asked again until the latch is reset.
        valid = 1;
        latch = 0;
        if (!m_currentChip.ReadStatus())
            return 0;
        if (m_currentChip.GetStatusByte() & kVBusOptionBit)
            latch = 1;
    }
    return latch;
}

DWORD CAnalyzerHardware::QueryLatchA()
{
    return queryLatch(m_nLatchA, m_bLatchAValid, m_bLatchBValid);
}

DWORD CAnalyzerHardware::QueryLatchB()
{
    return queryLatch(m_nLatchB, m_bLatchBValid, m_bLatchAValid);
}

void CAnalyzerHardware::ResetLatchA()
{
    m_nLatchA = 0;
    m_bLatchAValid = 0;
}

void CAnalyzerHardware::ResetLatchB()
{
    m_nLatchB = 0;
    m_bLatchBValid = 0;
}

BOOL CAnalyzerHardware::IsPatternTriggerKind31() const
{
    const CDataTriggerRecord& t = m_currentChip.GetTriggerRecord();
    return (t.m_nKind == 31 && t.m_nDataMode == 0 && t.m_bMultipleTransaction) ? TRUE : FALSE;
}

// The order of the calls is the layout of the stored record, for loading and storing alike;
// moving, adding or removing an entry makes records already stored unreadable.
void CAnalyzerHardware::Serialize(CArchive& ar)
{
    if (ar.IsLoading())
        m_chip2.LoadRegisterSets(ar);
    else
        m_chip2.StoreRegisterSets(ar);
    // Puts nothing into the archive as the helper stands, since its Serialize is empty; an
    // override would take this place in the record.
    m_registerHelper.Serialize(ar);
    // A narrower list than forEachImage: the two port-2 images, the sampling, inrush and timing
    // analyzer images are not part of the record.
    for (CHwRam* image : std::initializer_list<CHwRam*>{
             &m_port1Packets, &m_sequencerStates, &m_sequencerEvents, &m_wordImage1, &m_wordImage2, &m_wordImage3,
             &m_exerciserProgram1, &m_exerciserProgram2, &m_perfEvent, &m_perfPacket, &m_perfTransaction})
        image->Serialize(ar);
}
