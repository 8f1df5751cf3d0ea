// The loaders of a run beyond the packet memory, the sequencer and the
// sample counts: the exerciser program, the second analyzer port, the
// performance analyzer, the timing analyzer and the measurements; the
// device emulation's clock; the performance output file.
#include "app/capture/SplitsFilterData.h"
#include "app/capture/TransferList.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/ChipRegisters.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/projects/ExerciserProgramMaker.h"
#include "app/projects/PerfTableBuilder.h"
#include "app/projects/PlayerFileHeader.h"
#include "app/projects/RunEngine.h"
#include "app/projects/RunHost.h"
#include "app/sequencer/PacketRamBuilder.h"
#include "app/sequencer/SeqCompiler.h"
#include "app/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "platform/ReplaceFile.h"

#include <array>
#include <cstring>

namespace {

// Exerciser program memory depths by the interface kind.
constexpr int kProgramDepthUsbOrLpt = 131072;
constexpr int kProgramDepthHal = 262144;
// The most samples a performance output file takes: the counts and times
// of each are held in memory until the file is written (32 bytes each).
constexpr DWORD kMaxPerformanceSamples = 1u << 20;

// Stores the value least significant byte first whatever the byte order of the machine, so
// 0x11223344 becomes 44 33 22 11. The caller provides room for four bytes at out.
void putDword(BYTE* out, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<BYTE>(value >> (8 * i));
}

} // namespace

// --- what LoadMemories writes after the sample counts ------------------------------------

BOOL CRunEngine::loadRunExtras()
{
    // The settings are dereferenced here, ahead of the null checks inside the loaders, so they
    // must be set before this is called. The first loader that fails ends the chain with FALSE;
    // what earlier loaders already wrote to the hardware is not undone.
    const CAnalPrjSettings& s = *m_pSettings;
    if (!LoadExerciser())
        return FALSE;
    if (s.m_bSecondPort && (!LoadSecondPortPacketMemory() || !LoadSecondPortSequencer() || !LoadSecondPortSampleCount()))
        return FALSE;
    if ((s.GetOptions() & CAnalPrjSettings::optPerformance) && (!LoadPerformanceAnalyzer() || !LoadPerformanceMemories()))
        return FALSE;
    if (s.m_bTimingAnalyzer && !LoadTimingAnalyzer())
        return FALSE;
    // Runs whatever options are set, because it also passes the keep-alive choice on to the host
    // and the hardware, including when that choice is off.
    return LoadMeasurements();
}

// --- the exerciser --------------------------------------------------------------------------

BOOL CRunEngine::LoadExerciser()
{
    if (!m_pHardware || !m_pSettings || !m_pRunHost)
        return FALSE;
    // Without a program maker there is nothing to load. That counts as success, so the run goes on
    // and the exerciser program memory is left as it was.
    if (!m_pProgramMaker)
        return TRUE;
    CAnalyzerHardware& hw = *m_pHardware;
    CExerciserProgramRam image;
    // The interface decides the depth, and the depth must be settled before Allocate. For a kind
    // that matches neither branch the image keeps the depth it was constructed with.
    const int kind = hw.GetInterface() ? hw.GetInterface()->GetKind() : 0;
    if (kind == CHwInterface::KindUsb || kind == CHwInterface::KindLpt)
        image.SetDepth(kProgramDepthUsbOrLpt);
    else if (kind == CHwInterface::KindHal)
        image.SetDepth(kProgramDepthHal);
    if (!image.Allocate() || !image.Clear())
        return FALSE;
    // Receives the transfers as the program maker laid them out while it fills the image. The
    // project stored further down needs this list, not the one in the settings.
    CTransferList expanded;
    m_pProgramMaker->MakeProgram(*m_pSettings, expanded, image, isFixedSpeedBoard());
    // The compiler stops where the memory ends; the run goes on with what
    // it holds.
    if (image.GetUsedBytes() >= image.GetMemorySize() && !m_pRunHost->IsQuiet())
        m_pRunHost->ShowMessage(kTextMemoryFilled);

    // The run's project with the program as it was played.
    const CString folder = m_pRunHost->GetSystemDataDir();
    // The copy takes the run's settings first and then has its transfers replaced, so the stored
    // project shows what was played while m_pSettings stays untouched. No result of the save is
    // checked here: a project that cannot be stored does not stop the run.
    if (!folder.IsEmpty()) {
        CAnalAdvCapDoc doc(m_pSettings->GetEnvironment());
        doc.GetSettings() = *m_pSettings;
        doc.GetSettings().m_transfers.Copy(expanded);
        std::string path = folder.c_str();
        // Calling back() is allowed because the folder was just found not to be empty. A folder
        // "/data" gets its separator here, and "/data/" is used as it is.
        if (path.back() != '/')
            path += '/';
        path += kTempProjectName;
        doc.OnSaveDocument(path.c_str());
    }
    return writeWhenChanged(image, hw.GetExerciserProgram(0), 0, -1);
}

// --- the packet memory unpadded, and the hardware filter's memories ------------------------

BOOL CRunEngine::LoadPacketMemoryUnpadded(const CMnemonicSet& patterns)
{
    if (!m_pHardware)
        return FALSE;
    CPort1PacketRam image;
    if (!image.Allocate() || !image.Clear())
        return FALSE;
    CPacketRamBuilder builder(patterns, image);
    builder.BuildUnpadded();
    return writeWhenChanged(image, m_pHardware->GetPort1Packets(), 0, -1);
}

// Builds the image from the patterns and the filter, then takes the hidden devices out of it. It
// goes to the same port 1 packet memory as the image of LoadPacketMemoryUnpadded, so the loader
// called last decides what that memory holds.
BOOL CRunEngine::LoadFilterPacketMemory(const CMnemonicSet& patterns, const CSplitsFilterData& filter,
                                        const CTraceInventory* inventory)
{
    if (!m_pHardware)
        return FALSE;
    CPort1PacketRam image;
    if (!image.Allocate() || !image.Clear())
        return FALSE;
    CPacketRamBuilder builder(patterns, image);
    builder.BuildFiltered(filter);
    // Covers the addresses 0 to 127. This has to follow BuildFiltered, since it clears bits in the
    // image that call has filled; for a hidden device the bits 0 to 3 of its address are cleared.
    for (int address = 0; address < 128; ++address) {
        if (!filter.IsDeviceFiltered(static_cast<BYTE>(address), inventory))
            continue;
        for (int bit = 0; bit < 4; ++bit)
            builder.ClearAddressBits(address, bit);
    }
    return writeWhenChanged(image, m_pHardware->GetPort1Packets(), 0, -1);
}

// The filter numbers the speeds in the opposite order to the mask: its 2 is low speed and its 0 is
// high speed. Hiding low and high therefore gives 1 | 4 = 5, and hiding nothing gives 0.
BOOL CRunEngine::LoadFilterSequencer(const CSequencer& sequencer, const CSplitsFilterData& filter)
{
    // The speeds the filter hides: bit 0 low, 1 full, 2 high.
    const BYTE speeds = static_cast<BYTE>((filter.IsSpeedFiltered(2) ? 1 : 0) | (filter.IsSpeedFiltered(1) ? 2 : 0) |
                                          (filter.IsSpeedFiltered(0) ? 4 : 0));
    return loadSequencer(sequencer, speeds);
}

// --- the second analyzer port --------------------------------------------------------------------

BOOL CRunEngine::LoadSecondPortPacketMemory()
{
    if (!m_pHardware || !m_pSettings)
        return FALSE;
    CPort2PacketRam image;
    if (!image.Allocate() || !image.Clear())
        return FALSE;
    CPacketRamBuilder builder(m_pSettings->m_capturePatterns, image);
    builder.Build();
    return writeWhenChanged(image, m_pHardware->GetPort2Packets(), 0, -1);
}

BOOL CRunEngine::LoadSecondPortSequencer()
{
    if (!m_pHardware || !m_pSettings || !m_pRunHost)
        return FALSE;
    // One state that sets the trigger and stores what the condition takes.
    CSequencer sequencer;
    // FindState looks a state up by its number and gives a position, which is what RemoveStateAt
    // takes; a negative result means there is no such state and nothing to remove.
    const int second = sequencer.FindState(1);
    if (second >= 0)
        sequencer.RemoveStateAt(second);
    CSeqState* state = sequencer.GetState(0);
    if (!state)
        return FALSE;
    state->SetAction(CSeqState::SetTrigger, 1);
    state->GetCaptureCondition().CopyFrom(m_pSettings->m_secondPortCondition);
    // The state leads back to itself, so the sequencer stays in it and does not move on to the
    // state removed above.
    if (CSeqStatement* rule = state->GetStatement(0))
        rule->SetNextState(0);
    CPort2SequencerRam image;
    if (!image.Allocate() || !image.Clear())
        return FALSE;
    CSeqCompiler compiler(m_pRunHost->GetBoardType());
    compiler.SetSequencer(&sequencer);
    compiler.SetEventRam(&image);
    compiler.CompileEventMemory();
    return writeWhenChanged(image, m_pHardware->GetPort2Sequencer(), 0, image.GetDepth());
}

BOOL CRunEngine::LoadSecondPortSampleCount()
{
    if (!m_pHardware || !m_pSettings)
        return FALSE;
    CAnalyzerHardware& hw = *m_pHardware;
    const CAnalPrjSettings& s = *m_pSettings;
    // The sign is checked before the cast, as a size of -1 would otherwise turn into 4294967295.
    const int memory = hw.GetSampleMemorySize();
    if (memory < 0)
        return FALSE;
    const DWORD size = static_cast<DWORD>(memory);
    CPort2AnalyzerChip& chip = hw.GetPort2Chip();
    chip.SetMemorySize(s.m_bSecondPort ? size : 0);
    if (!chip.WriteMemorySize())
        return FALSE;
    // With the whole memory in use the memory size itself serves as the sample count, and the
    // count in the settings is ignored.
    const DWORD n = s.m_bWholeMemory ? size : s.m_dwSampleCount;
    // The limit of 100 keeps the unsigned subtraction below from wrapping round. The share after
    // the trigger is what remains: with 1000 samples and 30 percent before the trigger, 70 * 1000
    // / 100 = 700. The 100ULL makes the product 64 bits wide, so large counts do not overflow
    // before the division.
    const DWORD pre = std::min<DWORD>(s.m_dwPreTrigger, 100);
    chip.SetPostTriggerCount(static_cast<DWORD>((100ULL - pre) * n / 100));
    return chip.WritePostTriggerCount();
}

// --- the performance analyzer --------------------------------------------------------------------

BOOL CRunEngine::LoadPerformanceAnalyzer()
{
    if (!m_pHardware || !m_pSettings)
        return FALSE;
    CChip2& chip = m_pHardware->GetChip2();
    // The interval and the mask must both be set before WriteControl, which finishes the step.
    chip.SetInterval(m_pSettings->m_dwTimeInterval);
    chip.SetControlByte(m_pSettings->GetCounterTimerMask());
    return chip.WriteControl();
}

BOOL CRunEngine::LoadPerformanceMemories()
{
    if (!m_pHardware || !m_pSettings)
        return FALSE;
    // The three images are completed before the first write, so a failed allocation leaves the
    // hardware memories untouched. The builder holds plain pointers to the images and to the
    // settings, which must outlive it.
    CPerfEventRam events;
    CPerfPacketRam packets;
    CPerfTransactionRam transactions;
    if (!events.Allocate() || !events.Clear() || !packets.Allocate() || !packets.Clear() || !transactions.Allocate() ||
        !transactions.Clear())
        return FALSE;
    CPerfTableBuilder builder;
    builder.m_pCounters = m_pSettings->m_counterConditions.data();
    builder.m_pTimers = m_pSettings->m_timerConditions.data();
    // The event mask is read in place as rows of the builder's matrix. The element layout in the
    // settings and MatrixRow must therefore stay in step; the cast hides a mismatch from the
    // compiler.
    builder.m_pMatrix = reinterpret_cast<const CPerfTableBuilder::MatrixRow*>(m_pSettings->m_eventMask.data());
    builder.m_pEventImage = &events;
    builder.m_pPacketImage = &packets;
    builder.m_pTransactionImage = &transactions;
    builder.BuildEventTable();
    builder.BuildPacketTable();
    builder.BuildTransactionTable();
    CAnalyzerHardware& hw = *m_pHardware;
    return writeWhenChanged(events, hw.GetPerfEvent(), 0, events.GetDepth()) &&
           writeWhenChanged(packets, hw.GetPerfPacket(), 0, packets.GetDepth()) &&
           writeWhenChanged(transactions, hw.GetPerfTransaction(), 0, transactions.GetDepth());
}

// The command has to succeed before the registers are read. On FALSE both arrays are left as the
// caller had them, so their contents count only after TRUE.
BOOL CRunEngine::ReadCountersAndTimers(DWORD counters[4], DWORD timers[4])
{
    if (!m_pHardware || !m_pHardware->SendCommand180())
        return FALSE;
    CChip2& chip = m_pHardware->GetChip2();
    if (!chip.ReadRegisters())
        return FALSE;
    for (int i = 0; i < 4; ++i) {
        counters[i] = chip.GetCount(i);
        // The division drops the remainder: a register time of 150 gives 2, and anything below 60
        // gives 0.
        timers[i] = chip.GetTime(i) / 60;
    }
    return TRUE;
}

// --- the timing analyzer -------------------------------------------------------------------------

BOOL CRunEngine::LoadTimingAnalyzer()
{
    if (!m_pHardware || !m_pSettings)
        return FALSE;
    const CAnalPrjSettings& s = *m_pSettings;
    CTimingAnalyzerChip& chip = m_pHardware->GetTimingChip();
    const DWORD depth = static_cast<DWORD>(m_pHardware->GetTimingAnalyzerRam().GetDepth());
    const DWORD pre = std::min<DWORD>(s.m_dwPreTrigger, 100);
    // With the timing option on, the pre-trigger percentage divides the memory: a depth of 2000
    // and 25 percent before the trigger leave 1500 after it. With the option off the percentage is
    // ignored and the split is half and half, here 1000.
    chip.SetPostTrigger(s.m_dwTimingOption ? static_cast<DWORD>((100ULL - pre) * depth / 100) : depth * 50 / 100);
    chip.SetTriggerEnabled(s.m_dwTimingOption ? 1 : 0);
    // The patterns are loaded only for an enabled trigger, and they must be in the chip object
    // before WriteTrigger at the end.
    if (s.m_dwTimingOption && !LoadTimingTriggerPatterns())
        return FALSE;
    // The speed decides which trigger registers the chip writes.
    chip.SetTriggerMode(static_cast<BYTE>(s.GetAnalyzerSpeed()));
    return chip.WriteTrigger();
}

// Puts the patterns into the chip object as pairs of value and mask, the ordinary patterns first
// and the high-speed ones after them. Nothing is written out here; LoadTimingAnalyzer does that
// afterwards with WriteTrigger.
BOOL CRunEngine::LoadTimingTriggerPatterns()
{
    if (!m_pHardware || !m_pSettings)
        return FALSE;
    CTimingAnalyzerChip& chip = m_pHardware->GetTimingChip();
    // Runs on across both lists, so pattern number k, counted from 0 over the two together, takes
    // bytes 2k and 2k + 1. Changing the length of the first list shifts the place of the second.
    int at = 0;
    auto put = [&](const CString& text) {
        BYTE value = 0, mask = 0;
        ParseTimingPattern(text, value, mask);
        chip.SetTriggerByte(at++, value);
        chip.SetTriggerByte(at++, mask);
    };
    for (const CString& text : m_pSettings->m_timingPatterns)
        put(text);
    for (const CString& text : m_pSettings->m_highSpeedTimingPatterns)
        put(text);
    return TRUE;
}

// The result tells whether the flag could be fetched, not whether the interval is ready; the
// answer itself is in flag. Without hardware flag is left unchanged.
BOOL CRunEngine::IsIntervalReady(int& flag)
{
    return m_pHardware && m_pHardware->GetSampleReadyFlag(flag) ? TRUE : FALSE;
}

// Gives 1 while the analyzer runs. Any other state also clears the host's run flag, except when
// there is no hardware object: then -1 comes back and the flag stays as it was.
int CRunEngine::PollTimingAnalyzer()
{
    if (!m_pHardware)
        return -1;
    const int state = m_pHardware->IsTimingAnalyzerRunning();
    // Stopped or lost: the run is over either way.
    if (state != 1 && m_pRunHost)
        m_pRunHost->SetRunFlag(FALSE);
    return state;
}

BOOL CRunEngine::StopTimingAnalyzer()
{
    if (!m_pHardware || !m_pHardware->SendCommand165())
        return FALSE;
    m_pHardware->GetTimingChip().ReadBack();
    // The bit must be cleared before WriteRunControl, which would otherwise send the run control
    // with it still set. The results of these last steps do not affect the return value.
    m_pHardware->SetTimingAnalyzerBit(FALSE);
    m_pHardware->WriteRunControl();
    return TRUE;
}

// --- measurements and the keep-alive at the end ---------------------------------------------------

BOOL CRunEngine::LoadMeasurements()
{
    if (!m_pHardware || !m_pSettings || !m_pRunHost)
        return FALSE;
    const CAnalPrjSettings& s = *m_pSettings;
    CCurrentChip& chip = m_pHardware->GetCurrentChip();
    // The threshold is written before the measurement starts, so that it does not start against an
    // older one. The current measurement below keeps the same order.
    if (s.m_bVBusMeasurement) {
        chip.SetVBusThreshold(s.m_fVBusThreshold);
        if (!chip.WriteVBusThreshold() || !chip.StartVBusMeasurement())
            return FALSE;
    }
    if (s.m_bCurrentMeasurement) {
        chip.SetCurrentThreshold(s.m_fCurrentThreshold);
        if (!chip.WriteCurrentThreshold() || !chip.StartOperatingCurrent())
            return FALSE;
    }
    // Needs both a run that starts the exerciser and the user's setting. The host and the hardware
    // get the same value, and they get it when it is FALSE too, which ends a keep-alive left on by
    // an earlier run.
    const BOOL keepAlive = s.StartsExerciser() && s.m_bKeepAliveAtEnd ? TRUE : FALSE;
    m_pRunHost->SetKeepAliveAtEnd(keepAlive);
    if (!m_pHardware->SetKeepAliveGeneration(keepAlive))
        return FALSE;
    // The data trigger the capture views set up; an option without a
    // trigger record switched on has nothing to write.
    if (s.m_dwCurrentChipOption && chip.GetTriggerRecord().m_bEnabled && !chip.ProgramTrigger())
        return FALSE;
    return TRUE;
}

// --- the device emulation's clock --------------------------------------------------------------

void CRunEngine::applyEmulationClock(int& speed)
{
    if (!m_pRunHost || !m_pHardware)
        return;
    // Modes 3 and 4 are the performance modes; they keep the run's own clock and speed.
    const int required = m_pRunHost->GetRequiredHardwareMode();
    if (required == 3 || required == 4)
        return;
    int external = 0, choice = 0, emulationSpeed = 0;
    // An emulation on the internal clock needs no adjustment. On this path, as on the other early
    // returns, speed keeps the caller's value.
    if (!m_pRunHost->GetEmulationClock(external, choice, emulationSpeed) || !external)
        return;
    // external is not 0 from here on, so this holds only when the run already uses an external
    // clock with the same choice and speed. Then there is nothing to ask.
    if (emulationSpeed == speed && choice == static_cast<int>(m_nClockChoice) &&
        (external != 0) == (m_bExternalClock != 0))
        return;
    // The three values go in as the emulation's clock and come back as the user left them. A host
    // that does not ask leaves them alone, and the run then takes over the emulation's clock. The
    // members, the speed and the stored triple are set from the same values so that they agree.
    m_pRunHost->AskNonStandardClock(external, choice, emulationSpeed);
    m_bExternalClock = static_cast<DWORD>(external);
    m_nClockChoice = static_cast<DWORD>(choice);
    speed = emulationSpeed;
    m_pHardware->SetStoredTriple(static_cast<DWORD>(choice), static_cast<DWORD>(emulationSpeed),
                                 static_cast<BYTE>(external));
}

// --- the performance output file ---------------------------------------------------------------

BOOL CRunEngine::WritePerformanceOutput()
{
    if (!m_pHardware || !m_pSettings || !m_pRunHost)
        return FALSE;
    const CAnalPrjSettings& s = *m_pSettings;
    // Both option bits must be on. With just one of them the masked value differs from wanted, and
    // TRUE is returned because no file was asked for.
    const DWORD wanted = CAnalPrjSettings::optPerformance | CAnalPrjSettings::optPerformanceFile;
    if ((s.GetOptions() & wanted) != wanted)
        return TRUE;
    const DWORD n = s.m_dwSampleCount;
    // A count equal to the limit is still accepted: 1048576 samples of 32 bytes make 32 MB. The
    // check comes before Sample, so an oversized request never starts sampling.
    if (n > kMaxPerformanceSamples) {
        if (!m_pRunHost->IsQuiet()) {
            CString text;
            text.Format("Sample No is larger than %u, the most an output file holds.",
                        static_cast<unsigned>(kMaxPerformanceSamples));
            m_pRunHost->ShowMessage(text);
        }
        return FALSE;
    }
    CChip2& chip = m_pHardware->GetChip2();
    if (!chip.Sample(n))
        return FALSE;
    // These refer to the chip's own vectors, so the chip must not sample again until the file is
    // written.
    const std::vector<DWORD>& counts = chip.GetSampleCounts();
    const std::vector<DWORD>& times = chip.GetSampleTimes();
    // Each sample has four counts and four times, so 3 samples need 12 entries in each vector. The
    // loop below indexes without further checks and relies on this one.
    if (counts.size() < static_cast<size_t>(n) * 4 || times.size() < static_cast<size_t>(n) * 4)
        return FALSE;

    CPlayerFileHeader head;
    head.m_nSampleCount = n;
    head.m_nCounterCount = 4;
    head.m_nTimerCount = 4;
    std::array<CString, 4> counterNames, timerNames;
    s.GetCounterNames(counterNames);
    s.GetTimerNames(timerNames);
    head.SetNames(counterNames, timerNames);

    const CString path = s.GetOutputFilePath(CAnalPrjSettings::optPerformance);
    // An empty path skips the save and is reported below like a failed write. The header goes
    // first, followed by n records of fixed size.
    const bool saved = !path.IsEmpty() && platform::SaveArchiveFile(path.c_str(), [&](CArchive& ar) {
        head.Serialize(ar);
        // Bytes 0 to 15 hold the four counts and bytes 16 to 31 the four times. For k = 2 the
        // count starts at byte 8 and the time at byte 24. The loop fills the whole record before
        // each write, so nothing carries over from the sample before.
        BYTE record[32];
        for (DWORD i = 0; i < n; ++i) {
            for (int k = 0; k < 4; ++k) {
                putDword(record + 4 * k, counts[static_cast<size_t>(i) * 4 + static_cast<size_t>(k)]);
                putDword(record + 16 + 4 * k, times[static_cast<size_t>(i) * 4 + static_cast<size_t>(k)]);
            }
            ar.Write(record, sizeof record);
        }
    });
    // In quiet mode no message appears, and the FALSE result is the one sign of the failure.
    if (!saved) {
        if (!m_pRunHost->IsQuiet())
            m_pRunHost->ShowMessage(CString("Cannot write the output file ") + path);
        return FALSE;
    }
    if (!m_pRunHost->IsQuiet())
        m_pRunHost->ShowMessage(CString("Output is in ") + path);
    return TRUE;
}
