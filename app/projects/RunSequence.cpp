// The run of a project on the board: the bitstream choice, the registers
// written before a run, the start and the stop.
#include "common/ConvertBases.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/ChipRegisters.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/HwInterface.h"
#include "app/hardware/MemoryImages.h"
#include "app/capture/SplitsFilterData.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/sequencer/PacketRamBuilder.h"
#include "app/sequencer/SeqCompiler.h"
#include "app/projects/RunEngine.h"
#include "app/projects/RunHost.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

namespace {

// Used by LoadRunControl after the board has been resynchronized; the wait blocks the caller.
constexpr DWORD kResetWaitMs = 1000;
// Records after the trigger the port-1 chip can hold errors for.
constexpr DWORD kTriggerWindowLimit = 131072;

// Bitstream names of one board type: variants 0/1, variant 2 flag 0,
// variant 2 flag 1.
struct SNames
{
    const char* plain;
    const char* variant2;
    const char* variant2Dual;
};
// Capture at high speed, capture at full/low speed, performance at high
// speed, performance at full/low speed; per board type.
const SNames kTables[4][4] = {
    {{"QELT15B4HE.bpf", "QELT15B4HE.bpf", "QELT15B4HE.bpf"},
     {"QELT20B2HE.bpf", "QELT20B3HE.bpf", "QELT20B3HE.bpf"},
     {"QELT30B2A.bpf", "QELT30B3A.bpf", "QELT30B3AOE.bpf"},
     {"QELT30B4A.bpf", "QELT30B4A.bpf", "QELT30B4AOE.bpf"}},
    {{"QELT15B4FE.bpf", "QELT15B4FE.bpf", "QELT15B4FE.bpf"},
     {"QELT20B2FE.bpf", "QELT20B3FE.bpf", "QELT20B3FE.bpf"},
     {"QELT30B2A.bpf", "QELT30B3A.bpf", "QELT30B3AOE.bpf"},
     {"QELT30B4A.bpf", "QELT30B4A.bpf", "QELT30B4AOE.bpf"}},
    {{"QELT15B4HS.bpf", "QELT15B4HS.bpf", "QELT15B4HS.bpf"},
     {"QELT20B2HS.bpf", "QELT20B3HS.bpf", "QELT20B3HS.bpf"},
     {"QELT30B2P.bpf", "QELT30B3P.bpf", "QELT30B3POE.bpf"},
     {"QELT30B4P.bpf", "QELT30B4P.bpf", "QELT30B4POE.bpf"}},
    {{"QELT15B4FS.bpf", "QELT15B4FS.bpf", "QELT15B4FS.bpf"},
     {"QELT20B2FS.bpf", "QELT20B3FS.bpf", "QELT20B3FS.bpf"},
     {"QELT30B2P.bpf", "QELT30B3P.bpf", "QELT30B3POE.bpf"},
     {"QELT30B4P.bpf", "QELT30B4P.bpf", "QELT30B4POE.bpf"}},
};

// Lower case, without the trailing characters of a ".bpf" extension.
std::string comparable(const CString& text)
{
    // Both the loaded file's path and the expected name go through here, so only equality of the
    // two results matters.
    std::string s = text.c_str();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can give.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The loop strips characters, not the exact extension, so it can eat into the name:
    // "qelt30b2p.bpf" ends as "qelt30b2", while "qelt30b2a.bpf" ends as "qelt30b2a". A new table
    // name that differs from another only in trailing b, p or f letters would compare equal to it.
    while (!s.empty() && (s.back() == '.' || s.back() == 'b' || s.back() == 'p' || s.back() == 'f'))
        s.pop_back();
    return s;
}

} // namespace

// The identifier set here lasts until the next Run, which draws a new one over it.
void CRunEngine::SetRunId(const BYTE id[16])
{
    std::memcpy(m_runId, id, sizeof m_runId);
}

void CRunEngine::GetRunId(BYTE id[16]) const
{
    std::memcpy(id, m_runId, sizeof m_runId);
}

// A missing hardware object or interface gives FALSE just as a failed write does, so callers chain
// these calls without checking for null themselves.
BOOL CRunEngine::writeRegister(BYTE group, DWORD address, BYTE value)
{
    CHwInterface* hw = m_pHardware ? m_pHardware->GetInterface() : nullptr;
    return hw && hw->WriteRegister(group, address, value);
}

// Board types 0 and 1 count as fixed-speed. Without a host the answer is FALSE, so callers that
// depend on it check m_pRunHost first.
BOOL CRunEngine::isFixedSpeedBoard() const
{
    return m_pRunHost && m_pRunHost->GetBoardType() < 2 ? TRUE : FALSE;
}

// --- bitstream choice ---------------------------------------------------------------------

CString CRunEngine::BitstreamName(int boardType, int variant, int dualRole, int hardwareVersion, int speed,
                                  int mode)
{
    // This case comes before the range check and the table: for such a board neither the variant
    // nor the mode influences the name, only whether the speed is 0.
    if (boardType == 0 && hardwareVersion >= 2)
        return speed == 0 ? "QELT15b4HE50.bpf" : "QELT15b4FE50.bpf";
    if (boardType < 0 || boardType > 3 || variant < 0 || variant > 2)
        return CString();
    const bool performance = mode == 3 || mode == 4;
    // The first index is 0 or 1 for capture and 2 or 3 for performance, the odd one for any speed
    // other than 0. Mode 3 at speed 0 gives row 2; with board type 1, variant 2 and dualRole 0 the
    // name is "QELT20B3HS.bpf".
    const SNames& names = kTables[(performance ? 2 : 0) + (speed == 0 ? 0 : 1)][boardType];
    if (variant < 2)
        return names.plain;
    return dualRole > 0 ? names.variant2Dual : names.variant2;
}

BOOL CRunEngine::IsBitstreamLoaded(int speed, int mode, const CString& loadedPath)
{
    if (!m_pRunHost)
        return FALSE;
    int dualRole = m_pRunHost->GetDualRoleFlag();
    // A negative flag is replaced by 0 in the host too, so later readers of the flag see the same
    // value that chose the name here.
    if (dualRole < 0) {
        dualRole = 0;
        m_pRunHost->SetDualRoleFlag(0);
    }
    const CString name = BitstreamName(m_pRunHost->GetBoardType(), m_pRunHost->GetBoardVariant(), dualRole,
                                       m_pRunHost->GetHardwareVersion(), speed, mode);
    std::string path = comparable(loadedPath);
    // Only the file name is compared, so the folder the bitstream was loaded from does not matter.
    // Both kinds of separator are accepted.
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        path = path.substr(slash + 1);
    return comparable(name) == path ? TRUE : FALSE;
}

// Decides from the required mode, the loaded mode and the loaded file whether the FPGA must be
// programmed, and programs it only then. TRUE means that the board was already suitable or has
// just been programmed. Run calls it before LoadMemories, since the registers and memories have to
// be written to the design that will do the run.
BOOL CRunEngine::LoadHardwareMode(int speed, BOOL keepSecondPort)
{
    if (!m_pHardware || !m_pRunHost)
        return FALSE;
    IRunHost& host = *m_pRunHost;
    const int required = host.GetRequiredHardwareMode();
    const int loaded = host.GetLoadedHardwareMode();
    const BOOL fixedSpeed = isFixedSpeedBoard();
    const BOOL emulationActive = !fixedSpeed && host.IsEmulationActive();
    const CString path = host.GetLoadedBitstreamPath();

    bool reload = false;
    int modeToLoad = required;
    if (required == 0) {
        // With no particular mode required and nothing loaded, mode 2 is programmed as the
        // default.
        if (loaded == 0) {
            reload = true;
            modeToLoad = 2;
        } else if (loaded >= 1 && loaded <= 4) {
            reload = !IsBitstreamLoaded(speed, 0, path);
        }
    } else if (required == 1 || required == 2) {
        // Modes 1 and 2 share their bitstreams, because BitstreamName separates only modes 3 and 4
        // from the rest. Going from 1 to 2 therefore needs no programming as long as the file
        // matches; coming from any other mode always does. Modes 3 and 4 are handled the same way
        // below.
        reload = loaded == 1 || loaded == 2 ? !IsBitstreamLoaded(speed, required, path) : true;
        if (!keepSecondPort && m_pSettings && m_pSettings->m_bSecondPort)
            m_pHardware->SetPort2Mode(TRUE);
    } else if (required == 3 || required == 4) {
        reload = loaded == 3 || loaded == 4 ? !IsBitstreamLoaded(speed, required, path) : true;
    }
    // A board that does not answer, or a fixed-speed board at another
    // speed, is programmed whatever is loaded.
    if (!reload && !m_pHardware->TestBoardAccess())
        reload = true;
    if (!reload && fixedSpeed && speed != m_nLoadedSpeed)
        reload = true;
    if (!reload)
        return TRUE;

    host.EnableRunButtons(FALSE);
    const BOOL simulation = m_pHardware->IsSimulationMode();
    // Stays -1 when no hardware is present, so the test after the block returns FALSE and the
    // loaded mode and speed keep their old values.
    int result = -1;
    if (m_pHardware->IsHardwarePresent()) {
        if (host.HasMainFrame() && host.UpdateEmulationState()) {
            host.EndBusy();
            if (!simulation && m_pHardware->GetInterface())
                m_pHardware->GetInterface()->WriteCommand(165);
            host.EnableRunButtons(TRUE);
        }
        // The user is asked only if a design is loaded, emulation was active on entry and the host
        // is not quiet. Declining leaves before ProgramFpga, so the loaded design stays.
        if (!simulation && emulationActive && loaded != 0 && !host.IsQuiet() && !host.ConfirmEmulationLoss()) {
            host.EndBusy();
            return FALSE;
        }
        result = m_pHardware->ProgramFpga(speed, modeToLoad);
    }
    host.EnableRunButtons(TRUE);
    if (result != 0)
        return FALSE;
    // The mode is recorded only after programming succeeded. The memory images must be cleared
    // with it: writeWhenChanged skips a write when the new image equals the kept one, and an image
    // kept from before the programming would suppress a write that the new design needs.
    host.SetLoadedHardwareMode(modeToLoad);
    if (!m_pHardware->ClearMemoryImages())
        return FALSE;
    m_nLoadedSpeed = speed;
    return TRUE;
}

// --- the run ------------------------------------------------------------------------------

BOOL CRunEngine::Run()
{
    if (!m_pHardware || !m_pRunHost || !m_pSettings)
        return FALSE;
    IRunHost& host = *m_pRunHost;
    CAnalyzerHardware& hw = *m_pHardware;

    // 1. A random (version 4) identifier of the run.
    std::random_device random;
    // Four 32-bit draws fill the sixteen bytes.
    for (int i = 0; i < 16; i += 4) {
        const unsigned int r = random();
        std::memcpy(m_runId + i, &r, 4);
    }
    // The high half of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10,
    // the variant. For example 0xAB in byte 6 turns into 0x4B, and 0xFF in byte 8 into 0xBF.
    m_runId[6] = static_cast<BYTE>((m_runId[6] & 0x0F) | 0x40);
    m_runId[8] = static_cast<BYTE>((m_runId[8] & 0x3F) | 0x80);

    if (!host.IsQuiet() && host.HasMainFrame())
        host.CloseSampleFileBeforeProgramming();
    // From here the board records over what its memory held.
    if (CHwInterface* hi = hw.GetInterface())
        hi->BeginCapture();
    // PollRunEnd takes this flag back once the status bit shows the end of the run; Stop does not
    // touch it.
    host.SetRunFlag(TRUE);
    if (!hw.SendCommand150() || !hw.SendCommand165())
        return FALSE;
    hw.ResetLatchA();
    hw.ResetLatchB();

    const BOOL simulation = hw.IsSimulationMode();
    if (!simulation) {
        if (!hw.IsHardwarePresent()) {
            if (!host.IsQuiet())
                host.ShowMessage("Hardware not found.");
            return FALSE;
        }
        // The bus is looked at only while the host's warning flag is on, and the user's answer
        // becomes the new value of that flag. m_bCaptureWarningCheck, when FALSE, skips the
        // question for one run; it is set again just below.
        if (host.GetCaptureWarningFlag() && !isFixedSpeedBoard() && m_bCaptureWarningCheck) {
            const int code = hw.GetVBusStatus();
            if (code == 1 || code == 3 || code == 16)
                host.SetCaptureWarningFlag(host.ShowCaptureWarning(code));
        }
        m_bCaptureWarningCheck = TRUE;
        static const BYTE kZeros[4096] = {};
        CHwInterface* hi = hw.GetInterface();
        if (!hi || !hi->WriteRam(35, 0, sizeof kZeros, kZeros, "Endpoint", FALSE, ""))
            return FALSE;
        if (!hw.SendCommand150() || !hw.SendCommand165() || !hw.WriteRegister32At164(0))
            return FALSE;
    }
    // This step is taken in simulation mode too, whereas the register and memory writes after it
    // are left out there.
    if (!LoadHardwareMode(m_pSettings->GetAnalyzerSpeed(), FALSE))
        return FALSE;
    if (!simulation && !LoadMemories())
        return FALSE;
    if (!hw.SendCommand150() || !hw.SendCommand180())
        return FALSE;
    if (!WritePerformanceOutput())
        return FALSE;
    if (host.HasMainFrame())
        host.ShowKeepAliveBar(host.GetKeepAliveAtEnd() && !host.GetKeepAliveSecondFlag());
    return TRUE;
}

// 0 stands for "no generation": simulation mode, no hardware object or no interface.
DWORD CRunEngine::GetCaptureGeneration() const
{
    if (!m_pHardware || m_pHardware->IsSimulationMode())
        return 0;
    const CHwInterface* hi = m_pHardware->GetInterface();
    return hi ? hi->GetCaptureGeneration() : 0;
}

// A generation of 0 never matches, so a capture noted without a real board is not taken as still
// held, even though GetCaptureGeneration also returns 0 in that state.
BOOL CRunEngine::HoldsCapture(DWORD generation) const
{
    return generation != 0 && GetCaptureGeneration() == generation ? TRUE : FALSE;
}

// Only sends the stop command. The end of the run is still to be seen through PollRunEnd, which
// clears the run flag.
BOOL CRunEngine::Stop()
{
    if (m_pRunHost && m_pRunHost->HasMainFrame())
        m_pRunHost->ShowRunIndicator(FALSE);
    return m_pHardware && m_pHardware->SendCommand165();
}

BOOL CRunEngine::PollRunEnd()
{
    if (!m_pSettings || !m_pHardware)
        return FALSE;
    // A simulated performance run is never reported as ended here; something else has to end it.
    if (m_pHardware->IsSimulationMode() && (m_pSettings->GetOptions() & CAnalPrjSettings::optPerformance))
        return FALSE;
    // A lost board (-1) ends the wait as well: the poller then finds the
    // board gone instead of waiting for ever.
    if (m_pHardware->GetStatusBit() == 0)
        return FALSE;
    if (m_pRunHost)
        m_pRunHost->SetRunFlag(FALSE);
    return TRUE;
}

// --- registers and memories -----------------------------------------------------------------

BOOL CRunEngine::LoadMemories()
{
    if (!m_pHardware || !m_pSettings || !m_pRunHost)
        return FALSE;
    CAnalyzerHardware& hw = *m_pHardware;
    const CAnalPrjSettings& s = *m_pSettings;
    const BOOL fixedSpeed = isFixedSpeedBoard();
    if (!hw.SendCommand150() || !hw.SendCommand165())
        return FALSE;
    // Loop counter: three bytes, or one byte on fixed-speed boards.
    if (fixedSpeed) {
        // Only the low byte of the counter reaches these boards: 300 (0x12C) is written as 0x2C,
        // which is 44.
        if (!writeRegister(11, 1, static_cast<BYTE>(s.m_dwLoopCounter)))
            return FALSE;
    } else {
        // The low byte goes first: 0x012345 puts 0x45 in register 9, 0x23 in 10 and 0x01 in 11.
        // Bits above 23 are dropped.
        for (int i = 0; i < 3; ++i)
            if (!writeRegister(11, 9 + i, static_cast<BYTE>(s.m_dwLoopCounter >> (8 * i))))
                return FALSE;
    }
    // Retry counters; 0 means no limit.
    if (!fixedSpeed) {
        // A count of 0 is written as 0x8000, that is low byte 0x00 and high byte 0x80. Only the
        // low 16 bits of either counter reach the registers.
        const DWORD nak = s.m_dwNakRetry ? s.m_dwNakRetry : 0x8000;
        const DWORD err = s.m_dwErrorRetry ? s.m_dwErrorRetry : 0x8000;
        if (!writeRegister(11, 14, static_cast<BYTE>(nak)) || !writeRegister(11, 15, static_cast<BYTE>(nak >> 8)) ||
            !writeRegister(11, 12, static_cast<BYTE>(err)) || !writeRegister(11, 13, static_cast<BYTE>(err >> 8)))
            return FALSE;
    }
    if (s.m_bCustomTrigger) {
        if (!writeRegister(33, 32, 1) || !writeRegister(33, 33, 0) || !writeRegister(33, 34, 0) ||
            !writeRegister(33, 35, 0))
            return FALSE;
    }
    // Has to come before the clock registers below, because it copies m_nClockChoice and
    // m_nBusSpeedCode from the settings and lets applyEmulationClock act; written earlier, the
    // registers would get the previous run's values.
    if (!LoadRunControl())
        return FALSE;
    // Clock options.
    if (!writeRegister(11, 4, static_cast<BYTE>(m_nClockChoice)))
        return FALSE;
    if (!fixedSpeed) {
        // The clock choice is combined with a bit for the bus speed code: choice 2 with code 4
        // gives 0x02 | 0x10 = 0x12, with code 1 it gives 0x0A, and with other codes except 0 it
        // stays 0x02.
        BYTE clock = static_cast<BYTE>(m_nClockChoice);
        if (m_nBusSpeedCode == 1)
            clock |= 0x08;
        if (m_nBusSpeedCode == 0 || m_nBusSpeedCode == 4)
            clock |= 0x10;
        if (!writeRegister(10, 7, clock))
            return FALSE;
    }
    if (!LoadPacketMemory(s.m_capturePatterns) || !LoadSequencer(s.m_sequencer) || !LoadSampleCount())
        return FALSE;
    if (!loadRunExtras())
        return FALSE;
    // Partial payload capture: the address (hexadecimal) and the endpoint
    // (binary) patterns as mask and value.
    DWORD value = 0, mask = 0;
    // Each pattern is packed with its mask above its value. Address bits "00001XX" give value 4
    // and mask 3, so 3 * 256 + 4 = 772; endpoint "1X01" gives value 9 and mask 4, so 4 * 16 + 9 =
    // 73. ParsePatternBits resets both variables, so they can be reused for the endpoint.
    ParsePatternBits(CConvertBases::HexToBin(s.m_strPartialAddress, 7), value, mask);
    const DWORD address = mask * 256 + value;
    ParsePatternBits(s.m_strPartialEndpoint, value, mask);
    const DWORD endpoint = mask * 16 + value;
    return hw.WriteGroup5Window(s.m_bPartialPayload, s.m_dwPartialListIndex & 0xFF, address, endpoint,
                                s.m_dwPartialByteCount, s.m_dwPartialOffset);
}

DWORD CRunEngine::ComputeRunControl(const CAnalPrjSettings& s, DWORD previous, BOOL secondPortMode, int speed,
                                    DWORD externalClock, BYTE busSpeedCode)
{
    // Bits 13 and 19 are set in every word. With all options off, no second-port mode, previous 0,
    // speed 0 and a nonzero exerciser speed, bits 8 and 15 join them and the word is 0x8A100.
    DWORD word = 1u << 13;
    auto set = [&word](int bit, bool on) {
        if (on)
            word |= 1u << bit;
    };
    set(0, s.m_bSecondPort != 0);
    // The external clock flag moves from bit 5 to bit 20 for bus speed code 4; the two are never
    // set together.
    if (busSpeedCode == 4)
        set(20, externalClock != 0);
    else
        set(5, externalClock != 0);
    // Performance runs set bits 1 and 2. Otherwise bit 1 alone is set, and only if the exerciser
    // program has a mode and the sequencer uses the exerciser. Further down, bit 16 is set when
    // exactly one of the two measurements is on, not when both are.
    if (s.GetOptions() & CAnalPrjSettings::optPerformance) {
        set(1, true);
        set(2, true);
    } else if (s.m_exrProgram.GetMode() != 0 && s.m_sequencer.UsesExerciser()) {
        set(1, true);
    }
    set(4, s.m_exrProgram.GetSpeed() == 0);
    set(12, s.m_bHighSpeedTestMode != 0);
    set(9, s.m_bTimingAnalyzer != 0);
    set(10, s.m_dwTimingOption != 0);
    set(16, (s.m_bVBusMeasurement != 0) != (s.m_bCurrentMeasurement != 0));
    // A kind other than 0 or 1 sets neither bit. In the word written, bits 16 and 17 carry these
    // options, while in the word read back they carry the module code, so previous must not be
    // merged into the result.
    if (s.m_dwCurrentChipOption) {
        set(17, s.m_dwCurrentChipKind == 0);
        set(18, s.m_dwCurrentChipKind == 1);
    }
    // The memory-module code stands in bits 16 and 17 of the word read back.
    set(8, !secondPortMode && ((previous >> 16) & 3) != 3);
    set(19, true);
    // Speed 0 sets bit 15 and speed 3 neither bit; other speeds set bit 14.
    if (speed == 0)
        set(15, true);
    else if (speed != 3)
        set(14, true);
    return word;
}

BOOL CRunEngine::LoadRunControl()
{
    CAnalyzerHardware& hw = *m_pHardware;
    // The word is read from the board first because ComputeRunControl needs the module code that
    // the board reports in it.
    if (!hw.ReadRunControlWord())
        return FALSE;
    const DWORD previous = hw.GetRunControlWord();
    m_bExternalClock = m_pSettings->m_bExternalClock;
    m_nClockChoice = m_pSettings->m_nClockChoice;
    m_nBusSpeedCode = m_pSettings->m_nBusSpeedCode;
    int speed = m_pSettings->GetAnalyzerSpeed();
    // Called after the members are filled and before the word is computed, so that the word is
    // built from the clock values it leaves behind.
    applyEmulationClock(speed);
    const DWORD word =
        ComputeRunControl(*m_pSettings, previous, hw.IsPort2Mode(), speed, m_bExternalClock, m_nBusSpeedCode);
    // The mask covers the whole computed word, whose highest bit is 20, so bits left from an
    // earlier run are cleared as well as set.
    hw.SetRunBits(0xFFFFFF, word);
    if (!hw.WriteRunControl())
        return FALSE;
    // Every run gives the board a speed, and a given speed always counts as
    // a change: the board is reset and given a second to settle.
    if (!hw.ResynchronizeBoard())
        return FALSE;
    if (m_pClock)
        m_pClock->Wait(kResetWaitMs);
    const int size = hw.GetSampleMemorySize();
    // A negative size is an error and stops here, before the cast could turn it into a huge
    // unsigned number.
    return size >= 0 && hw.WriteMemorySizeRegister(static_cast<DWORD>(size));
}

BOOL CRunEngine::LoadSampleCount()
{
    CAnalyzerHardware& hw = *m_pHardware;
    CAnalPrjSettings& s = *m_pSettings;
    const int memory = hw.GetSampleMemorySize();
    if (memory < 0)
        return FALSE;
    const DWORD size = static_cast<DWORD>(memory);
    DWORD n = 0;
    if (s.m_bWholeMemory) {
        n = size;
    } else {
        // The lowered count is stored in the settings themselves, so after this run they show the
        // number really used. A quiet host gets the same correction without the message.
        if (s.m_dwSampleCount > size) {
            if (!m_pRunHost->IsQuiet())
                m_pRunHost->ShowMessage("Sample No is larger than available memory.");
            s.m_dwSampleCount = size;
        }
        n = s.m_dwSampleCount;
    }
    // Capping at 100 keeps 100 - pre from wrapping round. The product is formed in 64 bits, since
    // a large sample count times 100 would not fit a DWORD. With pre = 30 and n = 1000, post is
    // 700.
    const DWORD pre = std::min<DWORD>(s.m_dwPreTrigger, 100);
    const DWORD post = static_cast<DWORD>((100ULL - pre) * n / 100);
    CHwInterface* hi = hw.GetInterface();
    if (!hw::WriteValue(hi, 4, 140, post))
        return FALSE;
    m_nMemorySize = size;
    if (!hw::WriteValue(hi, 4, 144, size))
        return FALSE;
    // The pre-trigger share shortens the error window as well: at 30 percent the limit is 70 *
    // 131072 / 100 = 91750. A post count of 700 is written as it is, and one of 700000 is cut to
    // 91750.
    const DWORD limit = static_cast<DWORD>((100ULL - pre) * kTriggerWindowLimit / 100);
    if (!hw::WriteValue(hi, 4, 152, std::min(post, limit)))
        return FALSE;
    const WORD mask = m_pRunHost->GetProtocolErrorMask();
    // The mask is written inverted, low byte first: 0x0005 becomes 0xFA and 0xFF.
    if (!writeRegister(10, 2, static_cast<BYTE>(~mask)) || !writeRegister(10, 3, static_cast<BYTE>(~mask >> 8)))
        return FALSE;
    static const DWORD kCodes[] = {0, 5, 4, 7, 6};
    DWORD control = 0;
    // Each trigger takes three bits. Modes 1 and 3 give codes 5 and 7, so 5 | 7 << 3 = 0x3D. A
    // mode of 5 or more is written as code 0 instead of reading past the table.
    for (int i = 0; i < 2; ++i) {
        const DWORD mode = s.m_externalTriggerModes[static_cast<size_t>(i)];
        control |= (mode < 5 ? kCodes[mode] : 0) << (3 * i);
    }
    return writeRegister(4, 156, static_cast<BYTE>(control)) && writeRegister(4, 157, static_cast<BYTE>(control >> 8)) &&
           writeRegister(4, 158, 0) && writeRegister(4, 159, 0);
}

// Writes an image to the board only if it differs from the one kept from the last write. A
// negative count means all records from 0, whatever start was given.
BOOL CRunEngine::writeWhenChanged(CHwRam& image, CHwRam& kept, int at, int count)
{
    if (image == kept)
        return TRUE;
    image.SetInterface(m_pHardware->GetInterface());
    image.SetSimulationMode(m_pHardware->IsSimulationMode());
    if (count < 0) {
        count = image.GetRecordCount();
        at = 0;
    }
    if (!image.WriteRange(at, count, TRUE))
        return FALSE;
    // Kept only after the write succeeded; after a failure the old image stays and the next call
    // tries again.
    kept.Assign(image);
    return TRUE;
}

BOOL CRunEngine::LoadPacketMemory(const CMnemonicSet& patterns)
{
    // The hardware searches write their patterns without a project's
    // settings: no PING flag then.
    if (!m_pHardware)
        return FALSE;
    CPort1PacketRam image;
    if (!image.Allocate() || !image.Clear())
        return FALSE;
    CPacketRamBuilder builder(patterns, image);
    builder.SetPingFlag(m_pSettings ? m_pSettings->m_dwPingFlag : 0);
    builder.Build();
    // The image is rebuilt from the patterns on each call, but an unchanged one costs no transfer.
    return writeWhenChanged(image, m_pHardware->GetPort1Packets(), 0, -1);
}

BOOL CRunEngine::LoadSequencer(const CSequencer& sequencer)
{
    return loadSequencer(sequencer, 0);
}

BOOL CRunEngine::loadSequencer(const CSequencer& sequencer, BYTE flags)
{
    if (!m_pHardware || !m_pRunHost)
        return FALSE;
    CSequencerStateRam states;
    CSequencerEventRam events;
    CSequencerUnitRam unit;
    if (!states.Allocate() || !states.Clear() || !events.Allocate() || !events.Clear() || !unit.Allocate())
        return FALSE;
    const int boardType = m_pRunHost->GetBoardType();
    CSeqCompiler compiler(boardType);
    compiler.SetSequencer(&sequencer);
    compiler.SetStateRam(&states);
    compiler.SetEventRam(&events);
    compiler.SetSuppressMask(flags);
    // Boards of types 0 and 1 get no unit memory; prepareRun in the advanced capture flow refuses
    // sequencers with timers or counters on them.
    if (boardType >= 2) {
        // The two timer/counter units' values and their control words.
        for (int i = 0; i < 3; ++i) {
            // One image serves all three passes, so it is cleared each time to keep the words of
            // one pass out of the next. The passes are written at 64, 128 and 192, each compared
            // with its own kept image.
            if (!unit.Clear())
                return FALSE;
            if (i == 0)
                compiler.CompileUnit1Values(unit);
            else if (i == 1)
                compiler.CompileUnit2Values(unit);
            else
                compiler.CompileUnitControl(unit);
            if (!writeWhenChanged(unit, m_pHardware->GetWordImage(i), 64 * (i + 1), unit.GetDepth()))
                return FALSE;
        }
    }
    // Both memories are compiled before either is written. If the state write fails, the events
    // are not sent.
    compiler.CompileStateMemory();
    compiler.CompileEventMemory();
    return writeWhenChanged(states, m_pHardware->GetSequencerStates(), 0, states.GetDepth()) &&
           writeWhenChanged(events, m_pHardware->GetSequencerEvents(), 0, -1);
}

// --- pattern texts --------------------------------------------------------------------------

void CRunEngine::ParsePatternBits(const CString& text, DWORD& value, DWORD& mask)
{
    value = 0;
    mask = 0;
    const int n = text.GetLength();
    // The first character is the most significant bit, and any character other than X or 1 counts
    // as 0. "1X0" gives value 4 and mask 2.
    for (int i = 0; i < n; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        if (c == 'X')
            mask |= 1;
        else if (c == '1')
            value |= 1;
        // No shift follows the last character, which has to end in bit 0.
        if (i + 1 < n) {
            value <<= 1;
            mask <<= 1;
        }
    }
}

void CRunEngine::ParseTimingPattern(const CString& text, BYTE& value, BYTE& mask)
{
    value = 0;
    mask = 0;
    // The order is the reverse of ParsePatternBits: the first character is bit 0, so "1X0" gives
    // value 1 and mask 2. Characters after the eighth are ignored.
    for (int i = 0; i < text.GetLength() && i < 8; ++i) {
        if (text[i] == 'X' || text[i] == 'x')
            mask = static_cast<BYTE>(mask | (1u << i));
        else if (text[i] == '1')
            value = static_cast<BYTE>(value | (1u << i));
    }
}
