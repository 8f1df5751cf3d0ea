/*
 * Holds, stores and copies the settings shared by the analyzer projects, and answers what a run
 * asks of them. One routine writes and reads the project record: a leading part common to the
 * versions, then fields that are read only when the stored version is high enough. The data blocks
 * belong to the settings object, and the capture patterns and the exerciser program are given its
 * address, so loading and copying change the list's contents and never the link. Counter and timer
 * names are derived from their conditions and put into the expression variables, which receive the
 * measured values after a run.
 */
#include "app/projects/AnalPrjSettings.h"

#include "app/capture/CaptureBoard.h"
#include "app/model/USBTransfer.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings and the record keep the speed as one byte, so the environment's value is narrowed
// here for the constructor's uses.
BYTE speedOf(const SProjectEnvironment& environment)
{
    return static_cast<BYTE>(environment.analyzerSpeed);
}

// The user-data folder's file of that name ("" without a folder: the
// name alone).
CString userFile(const SProjectEnvironment& environment, const char* name)
{
    return CString(platform::PathJoin(environment.userDataDir, name).c_str());
}

// The result is FALSE in every case, so a check can show the message and refuse the run in one
// return statement.
BOOL refuseOutputFile(const CString& path, const char* reason)
{
    CString message;
    message.Format("The output file\n%s\n%s and is not replaced. Choose another output file.", path.c_str(), reason);
    AfxMessageBox(message, MB_OK | MB_ICONSTOP);
    return FALSE;
}

// Whether the run may write the output file at path: an old file stays
// where it is until the run has its results (they replace it then), so a
// run that fails keeps the previous results. A folder, a write-protected
// file or anything but a plain file or link is refused with a message
// naming it.
BOOL checkOldOutputFile(const CString& path)
{
    struct stat st {};
    // lstat describes a symbolic link itself and not its target, so a link reaches the link test
    // below instead of being judged as the file or folder it points to.
    if (::lstat(path.c_str(), &st) != 0) {
        // ENOENT means there is no old file to keep, so the run may go ahead. Another error, such
        // as a folder that may not be searched, leaves the state of the path unknown and refuses
        // the run.
        if (errno == ENOENT)
            return TRUE;
        const std::string reason = std::string("cannot be looked at (") + std::strerror(errno) + ")";
        return refuseOutputFile(path, reason.c_str());
    }
    if (S_ISDIR(st.st_mode))
        return refuseOutputFile(path, "is a folder");
    // The owner's write bit is tested apart from access(), because access() can succeed for a
    // privileged user although the mode bits forbid writing.
    if (S_ISREG(st.st_mode)) {
        // A file whose owner may not write it is one the user protected;
        // so is one the program may not write.
        if ((st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0)
            return refuseOutputFile(path, "is write-protected");
    } else if (!S_ISLNK(st.st_mode)) {
        return refuseOutputFile(path, "is not an ordinary file");
    }
    return TRUE;
}

} // namespace

// The initializers read the parameter and not m_environment: members are built in the order of
// their declaration, and m_environment is declared after most of the fields set here, so it does
// not exist yet when they are built.
CAnalPrjSettings::CAnalPrjSettings(const SProjectEnvironment& environment)
    : m_creationTime(CTime::GetCurrentTime()), m_transfers(speedOf(environment)),
      m_exrProgram(speedOf(environment), environment.programView), m_strDataBlockFile(environment.dataBlocksFile.c_str()),
      m_strPerformanceOutput(userFile(environment, "Out.paf")), m_strSampleOutput(userFile(environment, "Out.smp")),
      m_strTimingOutput(userFile(environment, "Out.tas")), m_environment(environment),
      m_nAnalyzerSpeed(speedOf(environment))
{
    // Without a fixed-speed board the analyzer can find the speed itself (3, automatic), but the
    // exerciser program needs a definite one and starts at full speed (1). This overrides the
    // environment's speed given in the initializers.
    if (!environment.fixedSpeedBoard) {
        m_nAnalyzerSpeed = 3;
        m_exrProgram.SetSpeed(1);
    }
    // Timer i and counter i start from the same mnemonic number i, 0 to 3.
    for (int i = 0; i < 4; ++i) {
        m_timerConditions[static_cast<size_t>(i)].SetMnemonic(i);
        m_counterConditions[static_cast<size_t>(i)].SetMnemonic(i);
    }
    // The counter and timer rows check every event; rows 4 to 7 are read
    // by nothing.
    for (int row : {0, 1, 2, 3, 8, 9, 10, 11})
        m_eventMask[static_cast<size_t>(row)].fill(2);
    // Both objects receive the address of this project's own list, so m_dataBlocks must stay the
    // same object for as long as they live; later loads replace only what is in it.
    m_exrProgram.SetDataBlocks(&m_dataBlocks);
    m_capturePatterns.SetDataBlocks(&m_dataBlocks);
    // The result is not looked at: a project whose default data-block file cannot be read still
    // starts, with no blocks from it.
    LoadDataBlockFile(m_strDataBlockFile);
}

CAnalPrjSettings::~CAnalPrjSettings()
{
    m_dataBlocks.RemoveAll();
}

// --- the record --------------------------------------------------------------------------

void CAnalPrjSettings::serializeClockCopies(CArchive& ar)
{
    // The order of these calls is the stored order, and each call serves both directions, so
    // moving one changes writing and reading alike. The loop counter passes here as its full
    // value, without the low-byte rule of serializeLoopCounter.
    io(ar, m_dwReservedA);
    io(ar, m_dwLoopCounter);
    io(ar, m_dwReservedB);
    io(ar, m_strNonStandardClock);
    io(ar, m_dwNakRetryOption);
    io(ar, m_bExternalClock);
    io(ar, m_nClockChoice);
    io(ar, m_bSecondPort);
}

void CAnalPrjSettings::serializeProjectCopies(CArchive& ar)
{
    io(ar, m_externalTriggerModes[0]);
    io(ar, m_externalTriggerModes[1]);
    io(ar, m_strProjectName);
    io(ar, m_creationTime);
    serializePath(ar, m_strDataBlockFile);
    // The stream carries only the path of the blocks, so they are read from that file as soon as
    // the path is known. If the file cannot be read, the blocks held before stay.
    if (ar.IsLoading())
        LoadDataBlockFile(m_strDataBlockFile);
    io(ar, m_dwProjectWord);
}

void CAnalPrjSettings::serializePath(CArchive& ar, CString& path) const
{
    // Storing converts a temporary and leaves path as it is; only loading changes it, by replacing
    // it with the full path built from the stored text.
    if (ar.IsStoring()) {
        ar << CString(platform::ToStoredPath(path, m_environment.userDataRoot).c_str());
        return;
    }
    CString stored;
    ar >> stored;
    path = platform::FromStoredPath(stored, m_environment.userDataRoot).c_str();
}

// Fixed-speed boards take a one-byte loop counter: only its low byte is
// stored, and a counter below 2 reads as 2.
void CAnalPrjSettings::serializeLoopCounter(CArchive& ar)
{
    // Only the written value is masked, and the member keeps its full count. On a fixed-speed
    // board 300 (0x12C) is written as 44 (0x2C), still as a DWORD, so the record's layout is the
    // same for both kinds of board.
    if (ar.IsStoring()) {
        ar << (m_environment.fixedSpeedBoard ? m_dwLoopCounter & 0xFF : m_dwLoopCounter);
        return;
    }
    ar >> m_dwLoopCounter;
    if (m_environment.fixedSpeedBoard) {
        // The mask is applied again on loading because the file may come from a project of another
        // kind of board: a stored 256 becomes 0 here and is then raised to 2.
        m_dwLoopCounter &= 0xFF;
        if (m_dwLoopCounter < 2)
            m_dwLoopCounter = 2;
    }
}

void CAnalPrjSettings::serializeConditions(CArchive& ar)
{
    // The stored order is the second port's condition, the four counters, then the four timers.
    m_secondPortCondition.Serialize(ar);
    for (CSeqEventExpr& condition : m_counterConditions)
        condition.Serialize(ar);
    for (CSeqEventExpr& condition : m_timerConditions)
        condition.Serialize(ar);
    // The names depend on the conditions just read, on the capture patterns and on the expression
    // list, so all three must be loaded by now. When storing, the expression list has already been
    // written, so this call changes only the names in memory.
    namesToVariables();
}

// The counter and timer names name expression variables 0 to 7.
void CAnalPrjSettings::namesToVariables()
{
    std::array<CString, 4> counters;
    std::array<CString, 4> timers;
    // The present names are fetched first because getNames leaves an entry alone when its single
    // code has no name to offer; such a variable then gets its own name back.
    for (int i = 0; i < 4; ++i) {
        counters[static_cast<size_t>(i)] = m_expressions.GetVariableName(i);
        timers[static_cast<size_t>(i)] = m_expressions.GetVariableName(4 + i);
    }
    GetCounterNames(counters);
    GetTimerNames(timers);
    for (int i = 0; i < 4; ++i) {
        m_expressions.SetVariableName(i, counters[static_cast<size_t>(i)]);
        m_expressions.SetVariableName(4 + i, timers[static_cast<size_t>(i)]);
    }
}

// Projects before version 2 kept the exerciser program's record in the
// full form of the transfer list: its option word is the mode, its speed
// byte the speed and its first cursor the editor's position.
void CAnalPrjSettings::loadExerciserFromOldTransferList()
{
    // These values come from the transfer list's full-form record, so this may run only after the
    // list has been read in that form.
    m_exrProgram.SetMode(m_transfers.GetOption());
    m_exrProgram.SetSpeed(m_transfers.GetSpeed());
    m_exrProgram.SetEditPosition(m_transfers.GetCursor(0));
}

// The order of the fields is the file format, with no marks between them: a field moved, added or
// left out on one side shifts everything read after it. A new field therefore goes at the end,
// with a higher kVersion and a version test in the loading part.
void CAnalPrjSettings::Serialize(CArchive& ar)
{
    const bool storing = ar.IsStoring();
    DWORD v = kVersion;
    if (storing)
        ar << kVersion << m_dwOptions << m_bWholeMemory << m_dwSampleCount << m_dwTimeInterval;
    else
        ar >> v >> m_dwOptions >> m_bWholeMemory >> m_dwSampleCount >> m_dwTimeInterval;
    serializePath(ar, m_strPerformanceOutput);
    serializePath(ar, m_strSampleOutput);
    if (storing)
        ar << m_dwPreTrigger << m_dwReservedA;
    else
        ar >> m_dwPreTrigger >> m_dwReservedA;
    // The loop counter is taken out of the chain of plain fields because fixed-speed boards limit
    // it; its place in the record is the same.
    serializeLoopCounter(ar);
    if (storing) {
        ar << m_dwReservedB << m_strNonStandardClock << m_dwNakRetryOption << m_bExternalClock << m_nClockChoice
           << m_bSecondPort << m_bTimingAnalyzer << m_externalTriggerModes[0] << m_externalTriggerModes[1];
        ar << m_strProjectName << m_creationTime;
    } else {
        ar >> m_dwReservedB >> m_strNonStandardClock >> m_dwNakRetryOption >> m_bExternalClock >> m_nClockChoice >>
            m_bSecondPort >> m_bTimingAnalyzer >> m_externalTriggerModes[0] >> m_externalTriggerModes[1];
        // Variables 0 to 7 belong to the counters and timers. Those from 8 (the time interval) to
        // 19 are switched on here, before the expression list reads its own record further down.
        for (int slot = 8; slot < 20; ++slot)
            m_expressions.SetVariableEnabled(slot, 1);
        ar >> m_strProjectName >> m_creationTime;
    }
    serializePath(ar, m_strDataBlockFile);
    // The blocks are loaded before the capture patterns and the program are read, so the list
    // those objects refer to is already filled.
    if (!storing)
        LoadDataBlockFile(m_strDataBlockFile);

    if (storing)
        ar << m_dwProjectWord;
    else
        ar >> m_dwProjectWord;
    // The table goes out as raw bytes, 12 rows of 9 (108 bytes), without a count, so its
    // dimensions are part of the format.
    for (auto& row : m_eventMask) {
        if (storing)
            ar.Write(row.data(), kEventMaskColumns);
        else
            ar.EnsureRead(row.data(), kEventMaskColumns);
    }
    // Four counter words come first, then four timer words.
    for (std::array<DWORD, 4>* enables : {&m_counterEnables, &m_timerEnables}) {
        for (DWORD& enable : *enables) {
            if (storing)
                ar << enable;
            else
                ar >> enable;
        }
    }
    // The patterns must be read before the conditions, because naming a counter or timer looks up
    // the pattern's name.
    m_capturePatterns.Serialize(ar);
    m_sequencer.Serialize(ar);

    // Versions 0 and 1 have no separate exerciser record. Their transfer list is read in its full
    // form and the exerciser's mode, speed and position are taken from it; from version 2 on, the
    // record follows the list.
    const bool oldProgram = !storing && v < 2;
    if (oldProgram)
        m_transfers.SetForm(CTransferList::kFormFull);
    m_transfers.Serialize(ar);
    if (oldProgram) {
        // The full form holds for this one read. Form 2 is set right after it, so a later save
        // does not write the old layout under the current version number.
        m_transfers.SetForm(2);
        loadExerciserFromOldTransferList();
    } else {
        m_exrProgram.Serialize(ar);
    }
    m_expressions.Serialize(ar);
    // This comes after the expression list because it ends by setting variable names in that list;
    // the other way round, loading the list could overwrite them.
    serializeConditions(ar);

    // What is written here must match the version-tested reads below, field for field. Those tests
    // concern loading only, so storing ends in this branch.
    if (storing) {
        ar << m_bHighSpeedTestMode << m_bProtocolAnalyzer << m_dwTimingOption;
        for (const CString& pattern : m_timingPatterns)
            ar << pattern;
        serializePath(ar, m_strTimingOutput);
        ar << m_nAnalyzerSpeed;
        for (const CString& pattern : m_highSpeedTimingPatterns)
            ar << pattern;
        ar << m_bVBusMeasurement << m_fVBusThreshold << m_dwSpeedItemCode;
        m_endpoints.Serialize(ar);
        ar << m_dwReservedC << m_bCurrentMeasurement << m_fCurrentThreshold << m_dwProgramBuilder << m_bKeepAliveAtEnd
           << m_nBusSpeedCode << m_bPartialPayload << m_dwPartialListIndex << m_strPartialAddress
           << m_strPartialEndpoint << m_dwPartialByteCount << m_dwPartialOffset << m_dwErrorRetry << m_dwNakRetry
           << m_strCustomPattern << m_bCustomTrigger;
        return;
    }

    // Each test admits the versions above its number. A version 4 file, for example, reads the
    // high-speed test mode, the protocol analyzer choice and the timing fields, then takes the
    // analyzer speed, the speed item code and the bus speed code from values it already has.
    if (v > 2)
        ar >> m_bHighSpeedTestMode;
    if (v > 3) {
        ar >> m_bProtocolAnalyzer >> m_dwTimingOption;
        for (CString& pattern : m_timingPatterns)
            ar >> pattern;
        serializePath(ar, m_strTimingOutput);
    }
    // Older files hold no analyzer speed of their own. The exerciser program has been read by now,
    // so its speed is used for both.
    if (v > 4)
        ar >> m_nAnalyzerSpeed;
    else
        m_nAnalyzerSpeed = m_exrProgram.GetSpeed();
    if (v > 5) {
        for (CString& pattern : m_highSpeedTimingPatterns)
            ar >> pattern;
    }
    // A field the file lacks and no branch derives keeps the value this object has, which is the
    // default only when the object is newly built.
    if (v > 6)
        ar >> m_bVBusMeasurement >> m_fVBusThreshold;
    // Without a stored item code, exerciser speed 0 gives 100005 and any other speed gives 100003.
    if (v > 7)
        ar >> m_dwSpeedItemCode;
    else
        m_dwSpeedItemCode = GetExerciserSpeed() == 0 ? speedItemHigh : speedItemFull;
    if (v > 8) {
        m_endpoints.Serialize(ar);
        ar >> m_dwReservedC;
    }
    // The fallback uses the analyzer speed settled above, which may itself be derived: a version 4
    // file with exerciser speed 1 ends with analyzer speed 1 and bus speed code 1.
    if (v > 9)
        ar >> m_bCurrentMeasurement >> m_fCurrentThreshold >> m_dwProgramBuilder >> m_bKeepAliveAtEnd >>
            m_nBusSpeedCode;
    else
        m_nBusSpeedCode = m_nAnalyzerSpeed;
    if (v > 10)
        ar >> m_bPartialPayload >> m_dwPartialListIndex >> m_strPartialAddress >> m_strPartialEndpoint >>
            m_dwPartialByteCount >> m_dwPartialOffset >> m_dwErrorRetry >> m_dwNakRetry;
    if (v > 11)
        ar >> m_strCustomPattern;
    if (v > 12)
        ar >> m_bCustomTrigger;
}

// The copy is written out member by member because some members must not follow the other project,
// among them the environment and the links to the data blocks. A new setting is copied only when a
// line for it is added here.
CAnalPrjSettings& CAnalPrjSettings::operator=(const CAnalPrjSettings& other)
{
    if (this == &other)
        return *this;
    m_dwProjectWord = other.m_dwProjectWord;
    m_strProjectName = other.m_strProjectName;
    m_creationTime = other.m_creationTime;
    m_bWholeMemory = other.m_bWholeMemory;
    m_dwSampleCount = other.m_dwSampleCount;
    m_dwPreTrigger = other.m_dwPreTrigger;
    m_dwTimeInterval = other.m_dwTimeInterval;
    m_transfers.Copy(other.m_transfers);
    // The program's mode and edit position stay, as does its link to this project's data blocks.
    m_exrProgram.SetSpeed(other.m_exrProgram.GetSpeed());
    m_endpoints = other.m_endpoints;
    m_sequencer = other.m_sequencer;
    m_capturePatterns = other.m_capturePatterns;
    // The patterns refer to this project's blocks, not to those of the
    // settings copied.
    m_capturePatterns.SetDataBlocks(&m_dataBlocks);
    m_expressions = other.m_expressions;
    // Only the contents are replaced; the address held by the patterns and the exerciser program
    // stays valid.
    m_dataBlocks = other.m_dataBlocks;
    for (size_t i = 0; i < 4; ++i) {
        m_timerConditions[i].CopyFrom(other.m_timerConditions[i]);
        m_counterConditions[i].CopyFrom(other.m_counterConditions[i]);
    }
    m_counterEnables = other.m_counterEnables;
    m_timerEnables = other.m_timerEnables;
    m_eventMask = other.m_eventMask;
    m_strPerformanceOutput = other.m_strPerformanceOutput;
    m_strSampleOutput = other.m_strSampleOutput;
    m_dwReservedA = other.m_dwReservedA;
    m_dwLoopCounter = other.m_dwLoopCounter;
    m_dwErrorRetry = other.m_dwErrorRetry;
    m_dwNakRetry = other.m_dwNakRetry;
    m_dwReservedB = other.m_dwReservedB;
    m_strNonStandardClock = other.m_strNonStandardClock;
    m_dwNakRetryOption = other.m_dwNakRetryOption;
    m_bExternalClock = other.m_bExternalClock;
    m_nClockChoice = other.m_nClockChoice;
    m_bSecondPort = other.m_bSecondPort;
    m_secondPortCondition.CopyFrom(other.m_secondPortCondition);
    m_bTimingAnalyzer = other.m_bTimingAnalyzer;
    m_bProtocolAnalyzer = other.m_bProtocolAnalyzer;
    m_dwTimingOption = other.m_dwTimingOption;
    m_timingPatterns = other.m_timingPatterns;
    m_highSpeedTimingPatterns = other.m_highSpeedTimingPatterns;
    m_strTimingOutput = other.m_strTimingOutput;
    m_externalTriggerModes = other.m_externalTriggerModes;
    m_bHighSpeedTestMode = other.m_bHighSpeedTestMode;
    m_bVBusMeasurement = other.m_bVBusMeasurement;
    m_fVBusThreshold = other.m_fVBusThreshold;
    m_bCurrentMeasurement = other.m_bCurrentMeasurement;
    m_fCurrentThreshold = other.m_fCurrentThreshold;
    m_dwCurrentChipOption = other.m_dwCurrentChipOption;
    m_dwCurrentChipKind = other.m_dwCurrentChipKind;
    m_dwPingFlag = other.m_dwPingFlag;
    m_dwSpeedItemCode = other.m_dwSpeedItemCode;
    m_dwReservedC = other.m_dwReservedC;
    m_dwProgramBuilder = other.m_dwProgramBuilder;
    m_bKeepAliveAtEnd = other.m_bKeepAliveAtEnd;
    m_nBusSpeedCode = other.m_nBusSpeedCode;
    m_bPartialPayload = other.m_bPartialPayload;
    m_dwPartialListIndex = other.m_dwPartialListIndex;
    m_strPartialAddress = other.m_strPartialAddress;
    m_strPartialEndpoint = other.m_strPartialEndpoint;
    m_dwPartialByteCount = other.m_dwPartialByteCount;
    m_dwPartialOffset = other.m_dwPartialOffset;
    m_strCustomPattern = other.m_strCustomPattern;
    m_bCustomTrigger = other.m_bCustomTrigger;
    m_bDeviceEmulation = other.m_bDeviceEmulation;
    m_nTransferView = other.m_nTransferView;
    m_bAutoToggle = other.m_bAutoToggle;
    m_dwOptions = other.m_dwOptions;
    m_nAnalyzerSpeed = other.m_nAnalyzerSpeed;
    return *this;
}

// --- services ---------------------------------------------------------------------------------

BOOL CAnalPrjSettings::SetOptions(DWORD set, DWORD clear)
{
    // The clear mask is applied last, so a bit given in both ends up off. One call can swap two
    // opposite choices: options 0x21 with set 0x10 and clear 0x20 become 0x11.
    m_dwOptions = (m_dwOptions | set) & ~clear;
    return TRUE;
}

CString CAnalPrjSettings::GetOutputFilePath(DWORD kind) const
{
    // The capture bit is tested first and wins when both are given: kind 0x05 yields the sample
    // file.
    if (kind & optCapture)
        return m_strSampleOutput;
    if (kind & optPerformance)
        return m_strPerformanceOutput;
    return CString();
}

CString CAnalPrjSettings::GetTimingFilePath() const
{
    if (m_strSampleOutput.IsEmpty())
        return CString();
    // The extension of the file's name: a period in a folder's name (the
    // user's ".local") is not one.
    const std::string path = m_strSampleOutput.c_str();
    // The last period counts only when it lies in the file's name. In "/data/Out.smp" the name
    // starts at 6 and the period is at 9, which gives "/data/Out.tas"; in "/home/u/.local/run" the
    // period lies before the name, so ".tas" is added to the whole path.
    const size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const size_t dot = path.rfind('.');
    const std::string stem = dot != std::string::npos && dot >= nameStart ? path.substr(0, dot) : path;
    return CString((stem + ".tas").c_str());
}

BOOL CAnalPrjSettings::CheckOutputFiles()
{
    // Both bits are needed: a performance project that does not send its results to a file may
    // leave the path empty. The first failed check ends the function, so the user sees one message
    // at a time.
    if ((m_dwOptions & optPerformance) && (m_dwOptions & optPerformanceFile)) {
        if (m_strPerformanceOutput.IsEmpty()) {
            AfxMessageBox(kTextEnterOutputFile, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (!checkOldOutputFile(m_strPerformanceOutput))
            return FALSE;
    }
    // With the protocol analyzer off, an empty sample file name passes.
    if ((m_dwOptions & optCapture) && m_bProtocolAnalyzer && m_strSampleOutput.IsEmpty()) {
        AfxMessageBox(kTextEnterOutputFile, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

BOOL CAnalPrjSettings::LoadDataBlockFile(const char* path)
{
    // A null path is treated like an empty one: there is no file to read, and that counts as
    // success.
    if (!path || !*path)
        return TRUE;
    // The file is read into a separate list, and the project's blocks are dropped only after the
    // whole read has succeeded. Reading straight into m_dataBlocks could lose them on a failure.
    CDataBlockList read;
    if (!read.ReadFile(path))
        return FALSE;
    m_dataBlocks.RemoveAll();
    m_dataBlocks = read;
    return TRUE;
}

CString CAnalPrjSettings::GetExternalTriggerModeText(int input) const
{
    // The stored mode is the index into this table, so the order of the texts is tied to the file
    // format and new modes can only be added at the end.
    static const char* const kModes[] = {"Masked", "Trigger on level 1", "Trigger on level 0",
                                         "Trigger on positive edge", "Trigger on negative edge"};
    if (input < 0 || input > 1)
        return CString();
    const DWORD mode = m_externalTriggerModes[static_cast<size_t>(input)];
    // The mode is unsigned, so one upper bound is enough: 3 gives "Trigger on positive edge",
    // while 5, which a loaded file may hold, gives "".
    return mode < std::size(kModes) ? CString(kModes[mode]) : CString();
}

void CAnalPrjSettings::SetEventMaskCell(int row, int column, BYTE value)
{
    // The bounds are tested on the signed values; after the cast to size_t a negative row would be
    // a huge index.
    if (row >= 0 && row < kEventMaskRows && column >= 0 && column < kEventMaskColumns)
        m_eventMask[static_cast<size_t>(row)][static_cast<size_t>(column)] = value;
}

BYTE CAnalPrjSettings::GetEventMaskCell(int row, int column) const
{
    if (row >= 0 && row < kEventMaskRows && column >= 0 && column < kEventMaskColumns)
        return m_eventMask[static_cast<size_t>(row)][static_cast<size_t>(column)];
    return 0;
}

void CAnalPrjSettings::getNames(const std::array<CSeqEventExpr, 4>& conditions, const char* suffix,
                                const char* numbered, BOOL protocolError, std::array<CString, 4>& names) const
{
    for (int i = 0; i < 4; ++i) {
        const CSeqEventExpr& condition = conditions[static_cast<size_t>(i)];
        CString& name = names[static_cast<size_t>(i)];
        // An end mark in second place means the condition has no more than one code and can be
        // named after it. Otherwise the name is only numbered, counting from 1: index 2 gives
        // "Counter3" or "Timer3".
        if (condition.GetCode(1) != CSeqEventExpr::codeEnd) {
            name.Format(numbered, i + 1);
            continue;
        }
        const int code = condition.GetCode(0);
        // A counter whose single code is a pattern named "SETUP", for example, becomes
        // "SETUP_Count", and a timer on it "SETUP_Time".
        if (code >= CSeqEventExpr::codeFirstPattern && code <= CSeqEventExpr::codeLastPattern) {
            name = m_capturePatterns.GetName(code) + suffix;
        } else if (code >= CSeqEventExpr::codeFirstBusEvent && code < CSeqEventExpr::codeFirstBusEvent + 16) {
            // The bus event number is the code's distance from the first one, 0 to 15: code 66
            // asks for event 2. When no name is found for it, the text given stays.
            if (const char* event = CSeqEventExpr::FindBusEventName(code - CSeqEventExpr::codeFirstBusEvent))
                name = CString(event) + suffix;
        } else if (protocolError && code == CSeqEventExpr::codeProtocolError) {
            name = "Protocol_Error";
        }
    }
}

void CAnalPrjSettings::GetCounterNames(std::array<CString, 4>& names) const
{
    getNames(m_counterConditions, "_Count", "Counter%d", TRUE, names);
}

void CAnalPrjSettings::GetTimerNames(std::array<CString, 4>& names) const
{
    getNames(m_timerConditions, "_Time", "Timer%d", FALSE, names);
}

BYTE CAnalPrjSettings::GetCounterTimerMask() const
{
    // Counters take the low four bits and timers the high four. Counters 1 and 3 with timer 2 set
    // bits 0, 2 and 5, which makes 0x25.
    BYTE mask = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (m_counterEnables[i])
            mask |= static_cast<BYTE>(1u << i);
        if (m_timerEnables[i])
            mask |= static_cast<BYTE>(1u << (4 + i));
    }
    return mask;
}

// Stops at the first state that passes, and gives FALSE for a sequencer without states. The test
// is a plain function pointer, so the lambdas handed to it cannot capture anything.
BOOL CAnalPrjSettings::anyState(BOOL (*test)(const CSeqState&)) const
{
    for (int i = 0; i < m_sequencer.GetStateCount(); ++i) {
        if (test(*m_sequencer.GetState(i)))
            return TRUE;
    }
    return FALSE;
}

BOOL CAnalPrjSettings::UsesTimersOrCounters() const
{
    return anyState([](const CSeqState& state) -> BOOL {
        for (CSeqState::Action action :
             {CSeqState::SetCounter1, CSeqState::SetCounter2, CSeqState::SetTimer1, CSeqState::SetTimer2,
              CSeqState::EnableTimer1, CSeqState::EnableTimer2, CSeqState::EnableCounter1, CSeqState::EnableCounter2}) {
            if (state.GetAction(action))
                return TRUE;
        }
        // Actions alone do not settle it: a state may wait for a timer or counter without touching
        // one itself. The loop relies on the event codes from codeTimer1Elapsed to codeTimeout
        // being consecutive.
        for (int code = CSeqEventExpr::codeTimer1Elapsed; code <= CSeqEventExpr::codeTimeout; ++code) {
            if (state.UsesEvent(code))
                return TRUE;
        }
        return FALSE;
    });
}

BOOL CAnalPrjSettings::StartsExerciser() const
{
    return anyState(
        [](const CSeqState& state) -> BOOL { return state.GetAction(CSeqState::StartExerciser) ? TRUE : FALSE; });
}

BOOL CAnalPrjSettings::NeedsStartExerciser() const
{
    // An empty program needs no start, so the sequencer's states are looked at only when there are
    // transfers.
    return m_transfers.GetCount() > 0 && !StartsExerciser() ? TRUE : FALSE;
}

BOOL CAnalPrjSettings::HasNonSofTransfers() const
{
    for (int i = 0; i < m_transfers.GetCount(); ++i) {
        // TypeNone is what marks a start-of-frame entry for this test, so a list of only those,
        // like an empty one, gives FALSE.
        if (m_transfers.GetAt(i)->GetType() != CUSBTransfer::TypeNone)
            return TRUE;
    }
    return FALSE;
}

// Not const, because asking for the speed also corrects the speed item code. The code can be out
// of step when the program's speed was set directly on m_exrProgram, as the constructor and the
// copy do.
BYTE CAnalPrjSettings::GetExerciserSpeed()
{
    const BYTE speed = m_exrProgram.GetSpeed();
    if (speed == 0)
        m_dwSpeedItemCode = speedItemHigh;
    else if (m_dwSpeedItemCode == speedItemHigh)
        m_dwSpeedItemCode = speedItemFull;
    return speed;
}

void CAnalPrjSettings::SetExerciserSpeed(BYTE speed)
{
    // The comparison needs the old speed, so the program's speed is set last. Setting the same
    // speed again leaves the item code alone: with speed 2 and code 100004, another call with 2
    // keeps 100004, where an assignment without the test would turn it into 100003.
    if (GetExerciserSpeed() != speed)
        m_dwSpeedItemCode = speed == 0 ? speedItemHigh : speedItemFull;
    m_exrProgram.SetSpeed(speed);
}

SCaptureSettings CAnalPrjSettings::GetCaptureSettings() const
{
    SCaptureSettings settings;
    settings.externalClock = m_bExternalClock;
    // Read through the virtual getter and not the member, so a derived class that overrides it
    // decides the speed the decoders see.
    settings.analyzerSpeed = GetAnalyzerSpeed();
    settings.clockChoice = m_nClockChoice;
    settings.busSpeedCode = m_nBusSpeedCode;
    return settings;
}

// --- the expressions after a run ---------------------------------------------------------

void CAnalPrjSettings::GetEnabledExpressionNames(std::vector<CString>& names) const
{
    // The filter and the order must stay the same as in EvaluateExpressions, since names and
    // values are matched only by their place in the lists.
    for (int i = 0; i < m_expressions.GetExpressionCount(); ++i) {
        if (m_expressions.IsExpressionEnabled(i) &&
            m_expressions.CheckExpression(m_expressions.GetExpressionText(i)) > 0)
            names.push_back(m_expressions.GetExpressionName(i));
    }
}

void CAnalPrjSettings::EvaluateExpressions(const std::array<double, 4>& counts, const std::array<double, 4>& times,
                                           std::vector<double>& values, std::vector<CString>& units,
                                           std::vector<CString>& errors)
{
    // Counter 2, at index 1, fills variable 1, and timer 2 fills variable 5. All variables are set
    // before the first expression is evaluated, because an expression may use any of them.
    for (int i = 0; i < 4; ++i) {
        m_expressions.SetVariableValue(i, counts[static_cast<size_t>(i)]);
        m_expressions.SetVariableValue(4 + i, times[static_cast<size_t>(i)]);
    }
    m_expressions.SetVariableValue(8, static_cast<double>(m_dwTimeInterval));
    for (int i = 0; i < m_expressions.GetExpressionCount(); ++i) {
        // A skipped expression leaves no gap: when only expressions 0 and 2 pass, the result of
        // expression 2 lands at index 1. The lists are appended to and not cleared, so these
        // positions hold only when the caller passes empty ones.
        if (!m_expressions.IsExpressionEnabled(i) ||
            m_expressions.CheckExpression(m_expressions.GetExpressionText(i)) <= 0)
            continue;
        CString error;
        // Each evaluated expression adds one entry to each list, even when it reports an error, so
        // the three lists stay equally long.
        values.push_back(m_expressions.Evaluate(i, &error));
        units.push_back(m_expressions.GetExpressionUnit(i));
        errors.push_back(error);
    }
}
