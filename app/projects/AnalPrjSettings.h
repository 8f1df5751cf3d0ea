// CAnalPrjSettings: the common part of every analyzer project's settings.
//
// Easy and advanced capture projects, performance-analyzer projects, custom
// projects and device-emulation documents each hold one object of a class
// derived from it. It carries what the run engine needs to program the
// board for one run (sample count and pre-trigger, output files, the
// exerciser program with its counters, the trigger sequencer, the capture
// patterns, the performance analyzer's conditions and expressions, the
// clock and speed choices and the options of the second port, the external
// trigger, partial payload capture and the measurements) and what the
// capture decoders read back when they turn the capture into a trace.
//
// Serialize writes the base part of the project files (.ecp, .acp, .epp,
// .app), always at version 13, and reads every version from 0 on; the
// derived classes and the documents write their own fields and the
// signature header around it. Paths are stored relative to the user-data
// root in Windows form.
#pragma once

#include "app/analysis/PAExpressionList.h"
#include "app/capture/TransferList.h"
#include "app/model/DataBlockList.h"
#include "app/model/EndpointTable.h"
#include "app/projects/ExrProgram.h"
#include "app/projects/ProjectEnvironment.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/SeqEventExpr.h"
#include "app/sequencer/Sequencer.h"
#include "platform/CString.h"
#include "platform/Time.h"
#include "platform/Types.h"

#include <array>
#include <string>
#include <vector>

class CArchive;
struct SCaptureSettings;

class CAnalPrjSettings
{
public:
    // The format written; loading reads every version up to it.
    static constexpr DWORD kVersion = 13;

    // Bits of the options word.
    enum : DWORD
    {
        optPerformance = 0x01,       // a performance-analyzer project
        optCapture = 0x04,           // a capture project (a sample file)
        optPerformanceFile = 0x10,   // the performance results go to the performance output file
        optNoPerformanceFile = 0x20  // the opposite choice of optPerformanceFile
    };

    // Exerciser speed item codes.
    enum : DWORD
    {
        speedItemFull = 100003,
        speedItemLow = 100004,
        speedItemHigh = 100005
    };

    static constexpr int kEventMaskRows = 12;
    static constexpr int kEventMaskColumns = 9;
    static constexpr const char* kTextEnterOutputFile = "Enter output file.";

    // The defaults of a new project for the program and board described
    // (the default: a program that has not met its board, whose board type
    // chooses its speed). The default data-block file is read into the
    // project's data blocks.
    explicit CAnalPrjSettings(const SProjectEnvironment& environment = {});
    virtual ~CAnalPrjSettings();
    CAnalPrjSettings(const CAnalPrjSettings&) = delete;

    // The base part of the project file (see the file's comment). Loading a
    // file of an older version keeps the defaults of the fields it lacks or
    // derives them as the older projects meant them. Archive errors pass to
    // the caller; counts and texts are checked against what the archive
    // holds before anything is allocated for them.
    virtual void Serialize(CArchive& ar);
    // Copies every setting but the data-block file name, the view word and
    // the format version; of the exerciser program record only the speed.
    virtual CAnalPrjSettings& operator=(const CAnalPrjSettings& other);

    // 0 high speed, 1 full or low speed, 3 automatic.
    virtual BYTE GetAnalyzerSpeed() const { return m_nAnalyzerSpeed; }
    // What a capture's decoders read of these settings: the external clock
    // switch, the analyzer speed, the clock choice and the bus speed code.
    SCaptureSettings GetCaptureSettings() const;
    // Stores the speed and returns it.
    virtual BYTE SetAnalyzerSpeed(BYTE speed)
    {
        m_nAnalyzerSpeed = speed;
        return m_nAnalyzerSpeed;
    }

    DWORD GetVersion() const { return m_dwVersion; }
    DWORD GetOptions() const { return m_dwOptions; }
    // Options become (options | set) & ~clear. Returns TRUE.
    BOOL SetOptions(DWORD set, DWORD clear);

    // With kind bit 2 the sample output file, else with bit 0 the
    // performance output file, else "".
    CString GetOutputFilePath(DWORD kind) const;
    // The sample output file with the extension of its name replaced by
    // ".tas" (added when the name has none); "" without a sample file.
    CString GetTimingFilePath() const;
    // Before a run: with options bits 0 and 4, a performance output file is
    // needed ("Enter output file." when there is none); an old one at that
    // path stays until the run's results replace it (a run that fails keeps
    // it), but a folder, a write-protected file or anything but a plain file
    // or link there is refused with a message naming it. With bit 2 and the
    // protocol analyzer on, a sample output file is needed. FALSE when the
    // run must not start.
    BOOL CheckOutputFiles();

    // Reads a data-blocks file into the project's data blocks. "" changes
    // nothing and gives TRUE; a file that cannot be opened or read gives
    // FALSE and leaves the data blocks as they were. Shows nothing.
    BOOL LoadDataBlockFile(const char* path);

    // The text of external trigger input 0 or 1's mode ("" for an unknown
    // mode or input).
    CString GetExternalTriggerModeText(int input) const;
    // A cell of the event-mask table; cells outside 12 x 9 are ignored
    // (and read as 0).
    void SetEventMaskCell(int row, int column, BYTE value);
    BYTE GetEventMaskCell(int row, int column) const;

    // The names of the four counters (timers): for a condition of one code,
    // the capture pattern's name (codes 0 to 7) or the bus event's name
    // (codes 64 to 79) with "_Count" ("_Time"), and for counters
    // "Protocol_Error" for code 128; "Counter%d" ("Timer%d") for a
    // condition of more codes. Any other single code leaves the text given
    // in names as it is.
    void GetCounterNames(std::array<CString, 4>& names) const;
    void GetTimerNames(std::array<CString, 4>& names) const;
    // The names of the enabled expressions whose text passes the run-time
    // check, in list order, appended to names.
    void GetEnabledExpressionNames(std::vector<CString>& names) const;
    // Puts the counts into variables 0 to 3, the times into 4 to 7 and the
    // time interval into 8, then appends for the k-th enabled expression
    // that passes the run-time check its value, unit and error text ("" when
    // it evaluated without one) at index k of the three lists.
    void EvaluateExpressions(const std::array<double, 4>& counts, const std::array<double, 4>& times,
                             std::vector<double>& values, std::vector<CString>& units,
                             std::vector<CString>& errors);

    // Bit i: counter enable i is set; bit 4 + i: timer enable i is set.
    BYTE GetCounterTimerMask() const;

    // Whether a sequencer state sets, loads or enables a timer or counter or
    // waits for one (codes 180 to 184).
    BOOL UsesTimersOrCounters() const;
    // Whether a sequencer state starts the exerciser.
    BOOL StartsExerciser() const;
    // TRUE when there is an exerciser program and no state starts it.
    BOOL NeedsStartExerciser() const;
    // Whether the exerciser program holds a transfer that is not a
    // start-of-frame one.
    BOOL HasNonSofTransfers() const;

    // The exerciser program's speed (0 high, 1 full, 2 low), bringing the
    // speed item code in line with it: high speed gives 100005, and another
    // speed turns 100005 into 100003 (100004 stays).
    BYTE GetExerciserSpeed();
    // A changed speed sets the speed item code to 100005 (speed 0) or
    // 100003; then the program's speed byte is set.
    void SetExerciserSpeed(BYTE speed);

    const SProjectEnvironment& GetEnvironment() const { return m_environment; }

    // --- the settings, in the order of the record ------------------------------------

    // The active page of the project's property sheet.
    DWORD m_dwProjectWord = 0;
    CString m_strProjectName;
    CTime m_creationTime;
    // Nonzero: the sample count is the board's whole sample memory.
    DWORD m_bWholeMemory = 0;
    DWORD m_dwSampleCount = 1000;
    // Share of the samples recorded before the trigger.
    DWORD m_dwPreTrigger = 50;
    // The performance analyzer's measuring interval.
    DWORD m_dwTimeInterval = 1000000;
    // The host-exerciser program as transfers.
    CTransferList m_transfers;
    // Its record: speed, mode, edit cursor.
    CExrProgram m_exrProgram;
    CEndpointTable m_endpoints;
    CSequencer m_sequencer;
    // The eight capture patterns.
    CMnemonicSet m_capturePatterns;
    // The performance analyzer's variables and expressions.
    CPAExpressionList m_expressions;
    // The project's data blocks, read from its data-block file.
    CDataBlockList m_dataBlocks;
    CString m_strDataBlockFile;
    // Events timed by timers 1 to 4 and counted by counters 1 to 4.
    std::array<CSeqEventExpr, 4> m_timerConditions;
    std::array<CSeqEventExpr, 4> m_counterConditions;
    std::array<DWORD, 4> m_counterEnables{};
    std::array<DWORD, 4> m_timerEnables{};
    // Rows 0 to 3 belong to counters 1 to 4, rows 8 to 11 to timers 1 to 4;
    // rows 4 to 7 are stored and read by nothing.
    std::array<std::array<BYTE, kEventMaskColumns>, kEventMaskRows> m_eventMask{};
    CString m_strPerformanceOutput;
    CString m_strSampleOutput;
    // Stored and copied only.
    DWORD m_dwReservedA = 1;
    // 0: the exerciser loops forever.
    DWORD m_dwLoopCounter = 0;
    // Exerciser retries after errors and after NAK; 0: without limit.
    DWORD m_dwErrorRetry = 4;
    DWORD m_dwNakRetry = 0;
    DWORD m_dwReservedB = 0;
    CString m_strNonStandardClock = "1000000";
    DWORD m_dwNakRetryOption = 1;
    // Nonzero: the exerciser runs on the external or non-standard clock,
    // and the capture's durations count samples of that clock.
    DWORD m_bExternalClock = 0;
    // Clock selection, written to the board as is: 0 to 3 a fixed rate, 4
    // the external clock.
    BYTE m_nClockChoice = 0;
    // Nonzero: the second analyzer port records too, storing the events of
    // its condition.
    DWORD m_bSecondPort = 0;
    CSeqEventExpr m_secondPortCondition;
    DWORD m_bTimingAnalyzer = 0;
    DWORD m_bProtocolAnalyzer = 1;
    DWORD m_dwTimingOption = 0;
    std::array<CString, 3> m_timingPatterns{"XXXXXXXX", "XXXXXXXX", "XXXXXXXX"};
    std::array<CString, 2> m_highSpeedTimingPatterns{"XXXX", "XXXX"};
    CString m_strTimingOutput;
    // Inputs 0 and 1: 0 masked, 1 level 1, 2 level 0, 3 positive edge, 4
    // negative edge.
    std::array<DWORD, 2> m_externalTriggerModes{};
    DWORD m_bHighSpeedTestMode = 0;
    // Kept for the device-emulation and exerciser views; not stored or
    // copied here.
    DWORD m_dwViewWord = 0;
    DWORD m_bVBusMeasurement = 0;
    float m_fVBusThreshold = 5.0f;
    DWORD m_bCurrentMeasurement = 0;
    float m_fCurrentThreshold = 5.0f;
    // Not stored: set by the capture views.
    DWORD m_dwCurrentChipOption = 0;
    DWORD m_dwCurrentChipKind = 3;
    // Not stored: handed to the packet-recognition memory builder.
    DWORD m_dwPingFlag = 0;
    // 100003 full speed, 100004 low speed, 100005 high speed.
    DWORD m_dwSpeedItemCode = speedItemFull;
    DWORD m_dwReservedC = 1;
    // Which of the two exerciser program builders a run uses.
    DWORD m_dwProgramBuilder = 1;
    // "Generate SOFs/KeepAlives when exerciser program ends".
    DWORD m_bKeepAliveAtEnd = 0;
    // Exerciser bus speed code: 0, 1, 2 or 4; 2 selects the low clock rates.
    BYTE m_nBusSpeedCode = 1;
    // Partial payload capture: the list box's selection, the device address
    // (hexadecimal, X any), the endpoint (binary, X any), how many bytes
    // from which offset of the payload.
    DWORD m_bPartialPayload = 0;
    DWORD m_dwPartialListIndex = 1;
    CString m_strPartialAddress = "XX";
    CString m_strPartialEndpoint = "XXXX";
    DWORD m_dwPartialByteCount = 0;
    DWORD m_dwPartialOffset = 0;
    CString m_strCustomPattern = "00000000";
    DWORD m_bCustomTrigger = 0;
    // The program editor's flags, kept with the settings but not in the
    // file: nonzero when the program belongs to a device-emulation project
    // (set by the device-emulation sheet); 1 when the program is shown
    // transfer by transfer, 0 split by split (the transfers list then holds
    // one transfer a split; a save writes the transfers); nonzero when a
    // device-emulation entry's data toggles are set automatically.
    DWORD m_bDeviceEmulation = 0;
    DWORD m_nTransferView = 1;
    DWORD m_bAutoToggle = 0;
    // What the data trigger looks for: 0 a data pattern, 1 a payload
    // length, 2 a plain packet. Not part of the base record; the easy
    // project stores it.
    DWORD m_nDataTriggerKind = 0;

protected:
    // A path stored relative to the user's data folder when it lies in it
    // (so a project moves with the folder), read back to a full path.
    void serializePath(CArchive& ar, CString& path) const;
    // A value stored or loaded, as the archive goes.
    template <class Archive, typename T>
    static void io(Archive& ar, T& value)
    {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
    // The base values the capture and performance projects' own streams
    // carry in the same order: the reserved words and loop counter, the
    // clock, NAK retry and second-port choices (serializeClockCopies); then,
    // after what is the kind's own, the external trigger modes, the
    // project's name and creation time, its data-block file (loaded when
    // read) and the project word (serializeProjectCopies).
    void serializeClockCopies(CArchive& ar);
    void serializeProjectCopies(CArchive& ar);

    DWORD m_dwOptions = optCapture;

private:
    void serializeLoopCounter(CArchive& ar);
    void serializeConditions(CArchive& ar);
    void loadExerciserFromOldTransferList();
    void namesToVariables();
    void getNames(const std::array<CSeqEventExpr, 4>& conditions, const char* suffix, const char* numbered,
                  BOOL protocolError, std::array<CString, 4>& names) const;
    BOOL anyState(BOOL (*test)(const CSeqState&)) const;

    SProjectEnvironment m_environment;
    DWORD m_dwVersion = kVersion;
    BYTE m_nAnalyzerSpeed = 1;
};
