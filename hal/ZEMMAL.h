// The analyzer command layer of one board: it embeds the board's HAL object,
// owns the packet layer and the transfer buffers, and offers one operation
// per board command. Every command runs the same way: take the command lock
// (when enabled), select the opcode, exchange packets, release the lock,
// log. A board that went away (power cycle, cable) is attached again before
// the next command, and must answer with the same device identifier.
//
// Before Initialize, and for a simulated board (port types 1 and 16), the
// layer is in simulation: every command returns 0 at once.
//
// Results are DWORD codes, 0 for success: the low 16 bits hold the lower
// layer's code (HAL object, transport, packet layer, or this layer's own
// below), the bits above name the stage that failed (ZEM_MAL_STAGE_*).
//
// The object holds a 4,096,000-byte dump buffer, so that a dump block never
// allocates; the send and receive buffers (sized by the port) and the two
// 2 MB scratch buffers of the general read and write are allocated when the
// board is attached.
#pragma once

#include "hal/Vantrel.h"
#include "hal/ZEMCommandSet.h"
#include "platform/CString.h"

#include <iosfwd>
#include <memory>

class CFile;

// Stages of a failure, ORed onto the lower code.
constexpr DWORD ZEM_MAL_STAGE_ARGUMENT = 0x10000;       // re-attach failed, or an argument out of range
constexpr DWORD ZEM_MAL_STAGE_INITIALIZE = 0x20000;
constexpr DWORD ZEM_MAL_STAGE_COMMAND = 0x30000;        // opcode not in the table, or a selector invalid
constexpr DWORD ZEM_MAL_STAGE_READ = 0x40000;
constexpr DWORD ZEM_MAL_STAGE_WRITE = 0x50000;
constexpr DWORD ZEM_MAL_STAGE_EX_READ_SINGLE = 0x60000;
constexpr DWORD ZEM_MAL_STAGE_EX_READ_BURST = 0x70000;
constexpr DWORD ZEM_MAL_STAGE_EX_WRITE_SINGLE = 0x80000;
constexpr DWORD ZEM_MAL_STAGE_EX_WRITE_BURST = 0x90000;
constexpr DWORD ZEM_MAL_STAGE_ATTACH = 0xA0000;
constexpr DWORD ZEM_MAL_STAGE_DETACH = 0xB0000;
constexpr DWORD ZEM_MAL_STAGE_FX2_VERSION = 0xC0000;
constexpr DWORD ZEM_MAL_STAGE_DUMP_OUTPUT = 0xD0000;
constexpr DWORD ZEM_MAL_STAGE_PARSE = 0xE0000;
constexpr DWORD ZEM_MAL_STAGE_FPGA_FILE = 0xF0000;
constexpr DWORD ZEM_MAL_STAGE_LOCK = 0xEEEE0000;

// This layer's own lower codes.
constexpr DWORD ZEM_MAL_E_REPLY_LENGTH = 0x32;  // a read gave another count than asked (with the read stage)
constexpr DWORD ZEM_MAL_E_NO_BUFFERS = 0x33;    // the port gives no transfer sizes: nothing is sent (with the write stage)
constexpr DWORD ZEM_MAL_E_DUMP_SIZE = 0x34;     // the board's dump size exceeds the dump buffer (with the parse stage)

class CZEMMAL
{
public:
    static constexpr DWORD kScratchSize = 2097152;
    static constexpr DWORD kDumpBufferSize = 4096000;
    static constexpr DWORD kEntriesPerBlock = 64000;
    static constexpr DWORD kMaxPatternRow = 64;

    CZEMMAL();
    // Does not shut down; unbinds itself from the device manager.
    virtual ~CZEMMAL();
    CZEMMAL(const CZEMMAL&) = delete;
    CZEMMAL& operator=(const CZEMMAL&) = delete;

    // --- life cycle -------------------------------------------------------------------------
    // The board at deviceIndex of the device manager's list.
    DWORD Initialize(int deviceIndex, int notifyWindow);
    void ShutDown();
    int IsInitialized() const { return m_initialized; }
    int IsSimulationMode() const { return m_simulation; }
    CVantrel* GetHAL() { return &m_hal; }
    LONGLONG GetDeviceId() const { return m_deviceId; }
    DWORD AttachDevice(int checkBoard);
    DWORD MonitorDevice(int checkBoard);
    DWORD DetachDevice();
    int IsAttached();
    int IsBeingMonitored();
    // 0 automatic, 2 force the Ethernet speed-up mode, others the normal mode.
    void ForceEthernetWorkingMode(BYTE mode) { m_ethernetMode = mode; }
    void SetLockEnable(int enable) { m_lockEnable = enable; }
    DWORD SetLockTimeout(UINT ms);
    DWORD SetDedicatedAccess(int dedicated);
    int GetDedicatedAccessStatus() const { return m_dedicatedAccess; }
    // Raw transfers, without command packets or lock.
    DWORD HugeRead(BYTE* buffer, DWORD size, DWORD* done);
    DWORD HugeWrite(BYTE* buffer, DWORD size, DWORD* done);
    DWORD CheckBinFile(char* a, char* b, DWORD c, int d, BYTE* e, int* f);
    // Loads bytes offset to end of an FPGA file (fpgaIndex 1 or 2).
    DWORD LoadFpga(const char* file, char* extra, int offset, DWORD end, int fpgaIndex);

    // --- board commands ------------------------------------------------------------------------
    DWORD StartupRequest(BYTE* boardId, CString* mac);
    DWORD LoadFpga(const BYTE* data, DWORD size, int fpgaIndex);
    DWORD EnableVirtexBus(BYTE bus);
    DWORD DisableVirtexBus();
    DWORD GetFpgaId(WORD* id, int fpgaIndex);
    DWORD SetFpgaId(WORD id, int fpgaIndex);
    DWORD LoadProgram(const BYTE* data, DWORD size, int processorIndex);
    DWORD StartDevice();
    DWORD StopDevice();
    DWORD ResetDevice();
    DWORD GetDeviceStatus(int* a, int* b);
    DWORD GetDeviceStatus(WORD* status);
    DWORD GetDeviceConfig(WORD* config, BYTE* data);
    DWORD SetDeviceConfig(WORD config, const BYTE* data);
    DWORD SetMemorySetting(DWORD bufferSize, DWORD postTriggerSize);
    DWORD GetSeepromData(BYTE* out, BYTE length);
    DWORD SetSeepromData(const BYTE* data, BYTE length);
    DWORD UpdateMemoryStatus();
    // selector 'R'/'r' or 'T'/'t'; the 24-byte reply.
    DWORD GetRamStatus(BYTE selector, DWORD* a, DWORD* b, DWORD* c, DWORD* d, WORD* e, LONGLONG* f);
    // The 32-byte reply.
    DWORD GetRamStatus(BYTE selector, DWORD* a, DWORD* b, DWORD* c, DWORD* d, WORD* e, LONGLONG* f, LONGLONG* g);
    DWORD PAGetUpStream(BYTE* out, int index);
    DWORD PAGetDownStream(BYTE* out, int index);
    DWORD PASetCtrlReg(WORD value);
    DWORD PAGetCtrlReg(WORD* value);
    DWORD PASetTimeInterval(const BYTE* interval);
    DWORD SetMacAddress(const BYTE* mac);
    DWORD GetSpartanVer(DWORD* version);
    DWORD GetMcsVersion(WORD* version);
    DWORD SetHWFrequency(WORD frequency);
    DWORD ExReadSingleData(BYTE address, BYTE* data);
    DWORD ExWriteSingleData(BYTE address, BYTE data);
    DWORD ExReadBurstData(BYTE address, BYTE* out, DWORD size);
    DWORD ExWriteBurstData(BYTE address, const BYTE* data, DWORD size);
    DWORD SetPtrnGenSetting(WORD addressA, WORD addressB, WORD option);
    DWORD GetPtrnGenSetting(WORD* addressA, WORD* addressB, WORD* option);
    DWORD GetPtrnGenStatus(WORD* status);
    DWORD LoadPtrnGenHostProgram(const BYTE* data, DWORD size);
    DWORD LoadPtrnGenDeviceProgram(const BYTE* data, DWORD size);
    // Entries start to end (inclusive) of rowSize bytes each (1 to 64).
    DWORD DumpPtrnGenHostProgram(std::ostream* out, DWORD start, DWORD end, BYTE rowSize);
    DWORD DumpPtrnGenDeviceProgram(std::ostream* out, DWORD start, DWORD end, BYTE rowSize);
    // Entries start to end (inclusive): 16 bytes each, or the board's own
    // count of bytes per block (realSize).
    DWORD DumpMemory(std::ostream* out, DWORD start, DWORD end, int realSize, int debug);
    DWORD DumpMemory(CFile* file, DWORD start, DWORD end, int realSize, int debug);
    DWORD GetAnalyzerInfo(BYTE* out);
    // The 14-byte request passes through unchanged; size up to 2 MB.
    DWORD GeneralRead(const BYTE* request, BYTE* out, DWORD size);
    DWORD GeneralWrite(const BYTE* request, const BYTE* data, DWORD size);
    DWORD GetAnalyzerBusInfo(DWORD* info);
    DWORD SwitchVirtexTo(WORD fpga);

    // --- kept replies, read without the board --------------------------------------------------
    DWORD GetMemoryBufferSize() const { return m_memoryBufferSize; }
    DWORD GetMemoryPostTrigSize() const { return m_memoryPostTriggerSize; }
    WORD GetMemoryStatusTx(DWORD* a, DWORD* b, DWORD* c, DWORD* d) const;
    WORD GetMemoryStatusRx(DWORD* a, DWORD* b, DWORD* c, DWORD* d) const;
    int IsRoolOverTx() const;
    int IsRoolOverRx() const;
    void GetTrigTimeStamp(BYTE stamp[6]) const;
    LONGLONG GetTrigTimeStamp() const;

    CZEMCommandSet* GetCommandSet() { return m_commands.get(); }

private:
    struct Exchange
    {
        BYTE opcode;
        DWORD sendSize;       // 0: no data of the call's own
        const BYTE* send;
        DWORD recvSize;       // 0: the table's size
        BYTE* recv;
        bool forceAck;
    };
    // Selects the command and exchanges its packets (no lock, no log).
    DWORD Run(const Exchange& x);
    // The command pattern around `body` (which exchanges and copies the
    // reply out): simulation, entry line, lock, error line, unlock, closing
    // line.
    template <typename Body>
    DWORD Command(const char* entry, const char* shortName, const char* errorText, Body body);
    // A command of one exchange.
    DWORD Simple(const char* name, const Exchange& x);
    // A command that only asks: its reply into `reply`, then `done` on
    // success.
    template <typename Done>
    DWORD Ask(const char* name, BYTE opcode, BYTE* reply, Done done);

    DWORD Lock();
    DWORD UnLock();
    DWORD ReAttachInPowerCycle();
    DWORD SendRecvPackets();
    DWORD ReadFailure(DWORD code, ULONGLONG bytesRead);
    DWORD GiveUp(DWORD code);
    int SetBufferSize();
    void ResetBufferSize();
    DWORD AttachOrMonitor(int checkBoard, bool monitor);

    DWORD GetRealDumpSize(DWORD start, DWORD end, DWORD* size);
    DWORD DumpBlock(DWORD start, DWORD end, DWORD receiveSize, int debug);
    template <typename Write>
    DWORD DumpMemoryTo(Write write, DWORD start, DWORD end, int realSize, int debug);
    DWORD DumpPtrnGenProgram(BYTE opcode, const char* shortName, std::ostream* out, DWORD start, DWORD end,
                             BYTE rowSize);
    DWORD DumpPtrnGenBlock(BYTE opcode, DWORD start, DWORD end, BYTE rowSize);
    DWORD PAGetStream(BYTE opcode, const char* name, BYTE* out);
    // The RAM status reply of 24 or 32 bytes.
    DWORD RamStatus(BYTE selector, DWORD size, DWORD* a, DWORD* b, DWORD* c, DWORD* d, WORD* e, LONGLONG* f,
                    LONGLONG* g);
    DWORD LoadData(BYTE opcode, const CString& entry, const char* shortName, const BYTE* data, DWORD size);

    bool Logging() const;
    void Enter(const char* text);
    void Leave(const char* text);
    void Line(const char* text);
    void Error(const char* text, DWORD code);
    template <typename... Args>
    CString Text(const char* format, Args... args) const;

    int m_lockEnable = 0;
    int m_dedicatedAccess = 0;
    DWORD m_lockTimeout = 5000;
    BYTE m_ethernetMode = 0;
    // The transfer sizes of each direction, from the HAL object at attach.
    struct TransferSizes
    {
        DWORD packet = 0;      // packet size the packets are cut to
        DWORD packetData = 0;  // data bytes in a packet
        DWORD buffer = 0;      // bytes of one transport write or read
        DWORD data = 0;        // data bytes in a full buffer
    };
    TransferSizes m_send;
    TransferSizes m_recv;
    std::unique_ptr<BYTE[]> m_sendBuffer;
    std::unique_ptr<BYTE[]> m_recvBuffer;
    std::unique_ptr<BYTE[]> m_writeScratch;
    std::unique_ptr<BYTE[]> m_readScratch;
    DWORD m_sendCapacity = 0;
    DWORD m_recvCapacity = 0;
    CVantrel m_hal;
    std::unique_ptr<CZEMCommandSet> m_commands;
    int m_initialized = 0;
    LONGLONG m_deviceId = 0;
    int m_simulation = 1;
    BYTE m_startupInfo[8] = {};
    BYTE m_deviceStatus[2] = {};
    BYTE m_deviceConfig[10] = {};
    DWORD m_memoryBufferSize = 0;
    DWORD m_memoryPostTriggerSize = 0;
    BYTE m_seeprom[128] = {};
    DWORD m_dumpStart = 0;
    DWORD m_dumpEnd = 0;
    DWORD m_realDumpSize = 0;
    std::unique_ptr<BYTE[]> m_dumpBuffer;
    BYTE m_memoryStatus[42] = {};
    BYTE m_ramStatus[32] = {};
    BYTE m_streamData[62] = {};
    WORD m_analysisControl = 0;
    BYTE m_timeInterval[6] = {};
    BYTE m_mac[6] = {};
    DWORD m_fpgaVersion = 0;
    WORD m_mcsVersion = 0;
    BYTE m_singleData[2] = {};
    BYTE m_burstBlock[256] = {};
    WORD m_ptrnGenSetting[3] = {};
    BYTE m_busSelect[2] = {};
    WORD m_frequency = 0;
    BYTE m_analyzerInfo[62] = {};
    DWORD m_busInfo = 0;
    WORD m_fpgaSwitch = 0;
};
