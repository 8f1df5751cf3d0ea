// CAnalyzerHardware: the object through which the main program drives an
// analyzer board at the level of runs. It owns every chip object and board
// memory image, holds the 24-bit run-control word, knows whether the
// program runs without hardware (simulation) and offers the board
// commands, register groups and tests that runs, measurements, the
// exerciser and the hardware windows use. It reaches the board only through
// the hardware interface its creator hands in; the program around it
// (settings, application flags, progress, operation lock) comes through its
// host, and every wait through its clock.
//
// Board operations return nonzero on success and 0 at the first failed
// register or command access, leaving the later registers unwritten; in
// simulation they return their success value without touching the board
// (the exceptions say so).
#pragma once

#include "app/hardware/AnalyzerChips.h"
#include "app/hardware/CapturePatternSettings.h"
#include "app/hardware/CurrentChip.h"
#include "app/hardware/MemoryImages.h"
#include "app/hardware/SerialEepromChip.h"
#include "app/hardware/TimingChips.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>

class CArchive;
class CHwInterface;
class CHwPortSelector;
class CHwUsbPort;
class CZEMDeviceManager;
class CZEMMAL;
class IAnalyzerHost;
class IAttachHost;
class IHwClock;
namespace devselect {
class ISelectionUi;
}

class CAnalyzerHardware
{
public:
    // The bus speed answered when the board's speed bits cannot be read.
    static constexpr BYTE kUnknownBusSpeed = 255;
    // The wait after the timing analyzer is switched on, and the
    // run-control bit that switches it.
    static constexpr DWORD kTimingAnalyzerWaitMs = 1000;

    CAnalyzerHardware();
    virtual ~CAnalyzerHardware();

    CAnalyzerHardware(const CAnalyzerHardware&) = delete;
    CAnalyzerHardware& operator=(const CAnalyzerHardware&) = delete;

    // The hardware interface every board access goes through; handed on to
    // the chips and the memory images.
    void SetInterface(CHwInterface* pInterface);
    CHwInterface* GetInterface() const { return m_pInterface; }
    // The program around the object and the clock of its waits (null: the
    // defaults of a program without a board identified, and the system
    // clock).
    void SetHost(IAnalyzerHost* host, IHwClock* clock);

    // 1 while the program runs without hardware: board access is skipped.
    BOOL IsSimulationMode() const { return m_bSimulation; }
    // Sets the flag and hands it to the memory images and the chips.
    void SetSimulationMode(BOOL on);
    // What the images read without a board: the folder of the recorded
    // files (handed to every image) and the program's counter of the demo
    // samples the sampling image reads in turn (not owned; null: the image
    // counts for itself).
    void SetSimulationFiles(const CString& folder, int* samplingDemoCounter);

    // --- board commands and status ---------------------------------------------------
    BOOL SendCommand150();
    BOOL SendCommand165();
    BOOL SendCommand180();
    // Command 165, then (10, 0) := 0 and (10, 0) := 165.
    BOOL ResynchronizeBoard();
    // Whether the recording has ended: 1 in simulation; otherwise the
    // interface's run-ended status, 1 or 0, and -1 when the status cannot be
    // read (the board is lost: pollers stop waiting and report it).
    int GetStatusBit();
    // The interface's sample-ready flag into flag; in simulation flag := 1.
    // FALSE, flag unchanged, when the status cannot be read.
    BOOL GetSampleReadyFlag(int& flag);
    // 1 in simulation; otherwise whether the board answers with its identity.
    BOOL IsHardwarePresent();
    // The bus speed from (10, 1): 0 high speed (also when any of bits 2 to 7
    // is set), 1 full speed (bit 1), 2 low speed; kUnknownBusSpeed when the
    // register cannot be read; 1 in simulation.
    BYTE GetBusSpeed();
    // The board's time counter: ((b6 AND 31) x 65536 + b5 x 256 + b4) x 10
    // from registers (10, 4), (10, 5) and (10, 6); 0 in simulation or when a
    // read fails.
    DWORD GetTimeCounter();
    // Connect (attach) or disconnect (detach) the device under test: bit 0
    // of register (10, 1) cleared or set, starting from the byte of (10, 2)
    // as read, or from 0 without reading on a fixed-speed board. The
    // write's result; 0 when the read fails; nonzero without doing anything
    // in simulation.
    BOOL AttachDeviceUnderTest(BOOL fixedSpeedBoard);
    BOOL DetachDeviceUnderTest(BOOL fixedSpeedBoard);
    // The hardware-access-layer back-end's last error (-1 elsewhere), also
    // in simulation.
    DWORD GetLastHalError();
    // The capture information, also in simulation.
    BOOL ReadCaptureInfo(BYTE* buffer);
    BOOL LatchCaptureInfo();
    // 4096 bytes of memory 35 from its start, also in simulation.
    BOOL ReadMemory35(BYTE* buffer);
    // 1 in simulation; else (11, 8) AND 2.
    DWORD GetExerciserStatusBit();
    // Keeps on in the application's keep-alive flag; outside simulation
    // bit 0 of (11, 8) := on.
    BOOL SetKeepAliveGeneration(BOOL on);
    // Bit 2 of (11, 8) set or cleared outside simulation.
    BOOL SetExerciserScanBit();
    BOOL ClearExerciserScanBit();
    // 0 in simulation; -1 when (33, 8) cannot be read; else 1 while its
    // stopped bit is clear.
    int IsTimingAnalyzerRunning();
    // 15 in simulation; else bits 3 to 6 of (10, 8): 0, 1, 3, 7 and 15 as
    // they are, anything else 16 (board failure).
    int GetVBusStatus();

    // --- tests and memory size ------------------------------------------------------
    // Whether the board answers: in simulation TRUE; otherwise command 0,
    // five writes of 0x5A to register (11, 2) and five reads of it, the
    // last of which must give 0x5A, then the same with 0xA5. On success the
    // sample memory size is asked and kept. FALSE on a failed access or a
    // wrong value.
    BOOL TestBoardAccess();
    // The same test without asking the memory size.
    BOOL TestRegisterAccess();
    // The capture memory size: 0x20000 in second-port mode; else 0x2000000
    // in simulation; else by the memory-module code read from the board (0
    // 0x1000000, 1 0x2000000, 2 0x4000000, 3 0x40000), -1 when it cannot be
    // read. With unit 0 the value is also kept (GetKeptSampleMemorySize).
    int GetSampleMemorySize(int unit = 0);
    int GetKeptSampleMemorySize() const { return m_nSampleMemorySize; }
    // Second-port mode forces the small memory layout; set from the
    // project's second-analyzer-port setting before the size is asked.
    void SetPort2Mode(BOOL on) { m_bPort2Mode = on; }
    BOOL IsPort2Mode() const { return m_bPort2Mode; }
    // (4, 150) modulo 4 as read now; -1 when it cannot be read.
    int GetMemoryModuleCode();
    // The last memory-module code: 0, 1, 2 a module of 16, 32 or 64 MB is
    // fitted, 3 none (or second-port mode).
    BYTE GetKeptMemoryModuleCode() const { return m_nMemoryModuleCode; }
    // size to (4, 144..147), the top byte kept to 2 bits, then the four read
    // back; also in simulation.
    BOOL WriteMemorySizeRegister(DWORD size);
    // Programs the board's FPGA for the speed and mode, and the expansion
    // memory's when a module is fitted; the load code (0 loaded, 8 failed).
    // 0 in simulation.
    int ProgramFpga(int speed, int mode);
    // Clears the memory images a run fills, in order.
    BOOL ClearMemoryImages();

    // --- the run-control word ---------------------------------------------------------
    DWORD GetRunControlWord() const { return m_nRunControl; }
    DWORD GetLastWrittenRunControl() const { return m_nLastWrittenRunControl; }
    // word := (word AND NOT mask) OR value.
    void SetRunBits(DWORD mask, DWORD value);
    // The word from (4, 148..150).
    BOOL ReadRunControlWord();
    // Bits 0 to 23 to (15, 0..2); the first switch-on of bit 9 waits for
    // the timing analyzer.
    BOOL WriteRunControl();
    DWORD EnablePort2Analyzer(BOOL on);
    void ClearModeBits();
    void SetDevicePerformanceMode();
    void SetDeviceCaptureMode();
    void SetDeviceReadoutMode();
    void SetSearchMode();
    void SetSequencerSearchMode();
    // The board's data-payload search: the same bits as the sequencer
    // search (1 and 2 cleared, 3 and 6 set).
    void SetDataSearchMode() { SetSequencerSearchMode(); }
    void SetSelfTestMode(BOOL on);
    void SetExerciserSpeedBit(int speed);
    DWORD SetExternalClockBit(BOOL on, int kind);
    void SetMemoryModuleBit(BOOL on);
    void SetTimingAnalyzerBit(BOOL on);
    void SetRunBit10(BOOL on);
    void SetRunBit12(BOOL on);
    DWORD SetRunBit13(BOOL on);
    void SetSpeedBits(int code);
    void SetRunBit16(BOOL on);
    void SetRunBits17And18(BOOL on, int select);
    BOOL SetRunBit19(BOOL on);
    BOOL GetResyncPending() const { return m_bResyncPending; }
    void SetResyncPending(BOOL value) { m_bResyncPending = value; }

    // --- registers set before a run ------------------------------------------------------
    // value to (4, 164..167), also in simulation.
    BOOL WriteRegister32At164(DWORD value);
    BOOL WriteControl11A(DWORD value);
    BOOL WriteControl11B(DWORD value);
    BOOL WriteControl11C(DWORD value);
    BOOL WriteRegister39(BYTE value);
    BOOL WriteBusSpeed(int speed, int kind);
    // What WriteRegister39 (the OTG host role's loop counter) and
    // WriteBusSpeed (the emulation clock's choice and range) were last
    // given, also in simulation.
    BYTE GetOTGLoopCounter() const { return m_nOtgLoopCounter; }
    int GetEmulationClockChoice() const { return m_nEmulationClockChoice; }
    int GetEmulationClockRange() const { return m_nEmulationClockRange; }
    // Two words to (5, 0..3) and (5, 4..7): ((d + e + 2) x 65536) OR e, and
    // list index a (two bits), b and c with bit 26 the flag.
    BOOL WriteGroup5Window(BOOL flag, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e);
    // Sets run-control bit 16 and arms the timing analyzer's trigger at (33,
    // 32..35), also in simulation; nothing for on = 0.
    BOOL ArmTimingTrigger(BOOL on);

    // --- emulation triple and measurement latches ------------------------------------------
    void SetStoredTriple(DWORD value1, DWORD value2, BYTE flag);
    void GetStoredTriple(DWORD& value1, DWORD& value2, BYTE& flag) const;
    // The two one-shot measurement latches: the first query after a reset
    // reads the current chip's status once and answers 1 when its bit 5 (the
    // VBus-measurement option) is set; later queries answer from the latch.
    // Each answers 0 while the other latch holds an answer. Latch A serves
    // the VBus voltage, latch B the VBus current.
    DWORD QueryLatchA();
    DWORD QueryLatchB();
    void ResetLatchA();
    void ResetLatchB();
    // 1 when the current chip's data-trigger record has kind 31, data mode 0
    // and the multiple-transaction flag set.
    BOOL IsPatternTriggerKind31() const;

    // Chip2's register sets, then the images that belong to a setup.
    void Serialize(CArchive& ar);

    // --- attaching the board -------------------------------------------------------------
    // What the attach needs: the program (host), the start-up detection and
    // the direct USB back-end of the program, and the windows of the port
    // choice (null: the wx dialogs). Not owned.
    void SetAttachParts(IAttachHost* host, CHwPortSelector* selector, CHwUsbPort* usb,
                        devselect::ISelectionUi* ui = nullptr);
    // Start-up: the user chooses the board (quietly the board of the last
    // start when it is all that is found), which is then attached, or
    // simulation. A board that cannot be reached or driven is named in a
    // message and the user may go on in simulation. FALSE when the choice
    // was cancelled or the user would not go on without the board.
    BOOL SelectAndAttach();
    // Attaches the board of a port type (2 USB, 4 Ethernet, 8 parallel
    // port) whose MAC ends deviceText (twelve hexadecimal digits): a USB
    // board without network identity (MAC ending "000000") and a
    // parallel-port board directly, others through a command layer of the
    // hardware access layer. 0 for another port type, a shorter text, a
    // board the device manager does not list, a product the program does
    // not drive (the board is let go again) or old firmware; 1 otherwise,
    // also when the command layer could not start or attach (the board type
    // is then unchanged).
    BOOL Attach(BYTE portType, const CString& deviceText);
    // A fresh device manager that scans the port type (an Ethernet board at
    // a given address, else every one that answers): 0, or 0x2000001 when
    // the manager cannot start.
    DWORD RescanDevices(BYTE portType, DWORD ipAddress);
    // The automation's attach of the board of mac (bytes 3 to 5 all 0: the
    // one available board, whose MAC is filled in): the device manager's
    // preparation, and with createCommandLayer a command layer started with
    // initArgument, which this object keeps. 0 when the board is unknown,
    // in use or fails.
    int PrepareDevice(BYTE portType, BYTE* mac, BOOL createCommandLayer, int initArgument);
    // 1 when the device manager calls the board connectable and the kept
    // command layer reports itself attached.
    BOOL IsDeviceInUse(int index) const;
    // After a rescan of the port type, every available device id as 16
    // upper-case hexadecimal digits, joined by ",".
    CString GetDeviceIdList(BYTE portType);
    CZEMMAL* GetOwnedCommandLayer() const { return m_ownedMal.get(); }

    // --- chips and images ---------------------------------------------------------------
    CCurrentChip& GetCurrentChip() { return m_currentChip; }
    const CCurrentChip& GetCurrentChip() const { return m_currentChip; }
    CPort1AnalyzerChip& GetPort1Chip() { return m_port1Chip; }
    CPort2AnalyzerChip& GetPort2Chip() { return m_port2Chip; }
    CChip2& GetChip2() { return m_chip2; }
    CChipRegisterHelper& GetRegisterHelper() { return m_registerHelper; }
    CTimingAnalyzerChip& GetTimingChip() { return m_timingChip; }
    CLowLevelTestChip& GetLowLevelTestChip() { return m_lowLevelTestChip; }
    CSerialEepromChip& GetSerialEeprom() { return m_serialEeprom; }
    CCapturePatternSettings& GetCapturePatterns() { return m_capturePatterns; }

    CPort1PacketRam& GetPort1Packets() { return m_port1Packets; }
    CSequencerEventRam& GetSequencerEvents() { return m_sequencerEvents; }
    CSequencerStateRam& GetSequencerStates() { return m_sequencerStates; }
    CSequencerUnitRam& GetWordImage(int i) { return i == 0 ? m_wordImage1 : i == 1 ? m_wordImage2 : m_wordImage3; }
    CPort1PacketRam& GetPort1PacketsSpare() { return m_port1PacketsSpare; }
    CExerciserProgramRam& GetExerciserProgram(int i) { return i == 0 ? m_exerciserProgram1 : m_exerciserProgram2; }
    CInrushRam& GetInrush() { return m_inrush; }
    CInrushByteRam& GetInrushBytes() { return m_inrushBytes; }
    CTimingAnalyzerRam& GetTimingAnalyzerRam() { return m_timingAnalyzer; }
    CPort2PacketRam& GetPort2Packets() { return m_port2Packets; }
    CPort2SequencerRam& GetPort2Sequencer() { return m_port2Sequencer; }
    CSamplingRam& GetSampling() { return m_sampling; }
    CPerfEventRam& GetPerfEvent() { return m_perfEvent; }
    CPerfPacketRam& GetPerfPacket() { return m_perfPacket; }
    CPerfTransactionRam& GetPerfTransaction() { return m_perfTransaction; }
    CDeviceModeExerciserRam& GetDeviceModeExerciser() { return m_deviceModeExerciser; }

    // Data marking: the trace builder marks the data packets of the
    // transactions that match. Enable; mode (0 OUT, 1 all, 2 IN, 3 SETUP
    // transactions); the device address and endpoint patterns, texts of
    // hexadecimal or binary digits with "X" for any digit.
    DWORD m_nDataMarkEnable = 0;
    DWORD m_nDataMarkMode = 1;
    CString m_strDataMarkAddress = "XX";
    CString m_strDataMarkEndpoint = "XXXX";

private:
    enum class EAttach
    {
        Refused,      // nothing attached (0)
        Attached,     // attached, or the board's own detection went to simulation
        LayerFailed,  // the command layer could not start or attach
        Undrivable,   // a product the program does not drive (let go again)
        Stopped,      // the user would not go on without the board
    };
    // undrivableProduct, when given, takes the product of an Undrivable
    // board.
    EAttach attachBoard(BYTE portType, const CString& deviceText, WORD* undrivableProduct = nullptr);
    // The device manager's board-type and messages folder.
    void setInfPaths(CZEMDeviceManager& dm) const;

    DWORD queryLatch(DWORD& latch, DWORD& valid, DWORD otherValid);
    BOOL testRegisters();
    BOOL switchDeviceUnderTest(BOOL fixedSpeedBoard, BOOL detach);
    BOOL command(BYTE value);
    BOOL setBoardControlBit(BYTE mask, BOOL on);
    BOOL writeControl11Pair(DWORD first, DWORD value);
    void setBit(int bit, BOOL on);
    // Every image the object owns, in the order the flag is handed down.
    template <class F>
    void forEachImage(F&& f);

    CHwInterface* m_pInterface = nullptr;
    IAttachHost* m_pAttachHost = nullptr;
    CHwPortSelector* m_pPortSelector = nullptr;
    CHwUsbPort* m_pUsbPort = nullptr;
    devselect::ISelectionUi* m_pSelectionUi = nullptr;
    // The command layer of the automation's attach.
    std::unique_ptr<CZEMMAL> m_ownedMal;
    IAnalyzerHost* m_pHost;
    IHwClock* m_pClock;
    BYTE m_nMemoryModuleCode = 0;
    BOOL m_bPort2Mode = FALSE;
    CPort1PacketRam m_port1Packets;
    CSequencerEventRam m_sequencerEvents;
    CSequencerStateRam m_sequencerStates;
    CSequencerUnitRam m_wordImage1;
    CSequencerUnitRam m_wordImage2;
    CSequencerUnitRam m_wordImage3;
    CPort1PacketRam m_port1PacketsSpare;
    int m_nSampleMemorySize = 0x40000;
    int m_nProtocolErrorDepth = 0x20000;
    CExerciserProgramRam m_exerciserProgram1;
    CExerciserProgramRam m_exerciserProgram2;
    CInrushRam m_inrush;
    CInrushByteRam m_inrushBytes;
    CTimingAnalyzerRam m_timingAnalyzer;
    CPort2PacketRam m_port2Packets;
    CPort2SequencerRam m_port2Sequencer;
    CSamplingRam m_sampling;
    CPerfEventRam m_perfEvent;
    CPerfPacketRam m_perfPacket;
    CPerfTransactionRam m_perfTransaction;
    CDeviceModeExerciserRam m_deviceModeExerciser;
    CPort1AnalyzerChip m_port1Chip;
    CChip2 m_chip2;
    CPort2AnalyzerChip m_port2Chip;
    CChipRegisterHelper m_registerHelper;
    CCurrentChip m_currentChip;
    CTimingAnalyzerChip m_timingChip;
    CLowLevelTestChip m_lowLevelTestChip;
    CSerialEepromChip m_serialEeprom;
    CCapturePatternSettings m_capturePatterns;
    BYTE m_nEmulationFlag = 1;
    BYTE m_nOtgLoopCounter = 0;
    int m_nEmulationClockChoice = 0;
    int m_nEmulationClockRange = 1;
    DWORD m_nEmulationValue1 = 0;
    DWORD m_nEmulationValue2 = 0;
    BOOL m_bSimulation = FALSE;
    BOOL m_bResyncPending = FALSE;
    DWORD m_nRunControl = 0;
    DWORD m_nLastWrittenRunControl = 0;
    DWORD m_nLatchA = 0;
    DWORD m_bLatchAValid = 0;
    DWORD m_nLatchB = 0;
    DWORD m_bLatchBValid = 0;
};
