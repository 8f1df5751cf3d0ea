// CExrRequestGenerator: turns an easy-exerciser command list into an
// exerciser program, a flat list in which every SOF, keep-alive, bus event
// and stage of a control or data transfer is a transfer of its own, written
// packet by packet through the program builder. The stages of a control
// transfer are separated by SOF (keep-alive at low speed) waits that give
// the device time to answer. The device scans use the request builders one
// by one.
#pragma once

#include "app/exerciser/ExrCommand.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/projects/ExrProgram.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <array>

class CDataBlockList;
class CTransferList;
class CUSBTransfer;

class CExrRequestGenerator : public CObject
{
public:
    // Speed codes of the program and of a device.
    enum Speed
    {
        SpeedHigh = 0,
        SpeedFull = 1,
        SpeedLow = 2
    };

    // No list; loop mode 0; a default working command and an empty list.
    CExrRequestGenerator();
    ~CExrRequestGenerator() override;

    // Points the generator (and its builder) at the list and the program
    // record (one of the generator's own without one); the program's mode
    // becomes 1 (the board is the host). With
    // addReset a "Bus_Reset" event is appended at once.
    BOOL Attach(CTransferList* list, CExrProgram* program, BOOL addReset);
    // A copy of the commands; the builder takes the data blocks.
    BOOL SetCommandList(const CExrCommandList& commands, CDataBlockList* blocks);
    // The program's speed (0 high, 1 full, 2 low), also written into the
    // program record.
    void SetSpeedMode(BYTE speed);
    BYTE GetSpeedMode() const { return m_nSpeedMode; }
    // The working command's device speed.
    void SetDeviceSpeed(BYTE speed) { m_command.m_nDeviceSpeed = speed; }
    // 1: a high-speed program's 50-frame waits become looped blocks.
    void SetLoopMode(int mode) { m_nLoopMode = mode; }
    int GetLoopMode() const { return m_nLoopMode; }
    CExrProgramBuilder& GetBuilder() { return m_builder; }
    CExrCommand& GetWorkingCommand() { return m_command; }

    // Writes the whole program: the opening by speed and start mode, every
    // command, the timing. TRUE when the loop marks pair up (else the loop
    // check has told the user); an empty list leaves the target list alone.
    BOOL Generate();
    // Copies the command into the working command and writes it; unknown
    // request codes, descriptor types and endpoint types write nothing.
    void AddCommand(const CExrCommand* command);
    // Empties the list; writes a "Bus_Reset" and one SOF carrying both loop
    // marks; times the list at high speed.
    void BeginScanProgram();
    // Recomputes the data toggles and times the list by the speed mode.
    void FinishProgram();
    void ClearTransfers();

    // Waits.
    void AddSOFs(int frames);
    void AddKeepAlives(int count);
    void AddBusReset(double seconds);
    void AddResume(double seconds);

    // Request builders; each takes the device address first.
    void ClearDeviceFeature(BYTE address, WORD selector, BYTE index);
    void SetDeviceFeature(BYTE address, WORD selector, BYTE index);
    void GetConfiguration(BYTE address);
    void SetConfiguration(BYTE address, WORD value);
    void GetInterface(BYTE address, BYTE interfaceNumber);
    void GetDeviceStatus(BYTE address, BYTE index);
    void SetAddress(BYTE address, BYTE newAddress);
    void ClearHubFeature(BYTE address, WORD selector);
    void ClearPortFeature(BYTE address, BYTE port, WORD selector);
    void ClearTTBuffer(BYTE address, BYTE a, BYTE b, BYTE index);
    void GetHubStatus(BYTE address);
    void GetPortStatus(BYTE address, BYTE port);
    void ResetTT(BYTE address, BYTE port);
    void SetHubFeature(BYTE address, WORD selector);
    void SetPortFeature(BYTE address, BYTE port, WORD selector);
    void GetTTState(BYTE address, WORD value, BYTE port, WORD length);
    void StopTT(BYTE address, BYTE port);
    void GetDeviceDescriptor(BYTE address, int packets);
    void GetConfigurationDescriptor(BYTE address, BYTE index, int packets);
    void GetConfigurationBlock(BYTE address, BYTE index);
    void GetClassConfigurationBlock(BYTE address, BYTE index);
    void GetHubDescriptor(BYTE address, BYTE index, int packets);
    void GetDeviceQualifier(BYTE address, BYTE index, int packets);

    // Data transfers of the working command.
    void AddBulkIn();
    void AddBulkOut();
    void AddIsoIn();
    void AddIsoOut();
    void AddInterruptIn();
    void AddInterruptOut();

    // The 8 setup bytes of a request, in bus order.
    static std::array<BYTE, 8> SetupBytes(BYTE requestType, BYTE request, WORD value, WORD index, WORD length);

private:
    // How one stage is written: a transaction or a split of a type.
    struct SStage
    {
        int level = 0; // 0: nothing; 3 a transaction, 4 a split
        int type = 0;
    };
    // The device speed a command is written for: a high-speed device on a
    // full-speed bus answers at full speed.
    int deviceSpeed() const;
    // A control transfer: setup bytes, IN stages after the setup, and an
    // OUT status stage for the requests that read.
    void writeControl(BYTE address, const std::array<BYTE, 8>& setup, int inStages, bool reads);
    // Appends one stage of the working command's address and endpoint; its
    // data packets take the bytes (or the working command's data block when
    // useBlock), or none with zeroLength.
    CUSBTransfer* writeStage(const SStage& stage, const BYTE* bytes, DWORD count, bool useBlock, bool zeroLength);
    // The wait before a control stage.
    void stageWait();
    void addDataTransfer(SStage stage, bool out, int leadFrames, bool iso);
    CUSBTransfer* appendSof();

    int m_nLoopMode = 0;
    BYTE m_nSpeedMode = SpeedFull;
    CExrProgramBuilder m_builder;
    CTransferList* m_pList = nullptr;
    CExrCommand m_command;
    CExrCommandList m_commands;
    // The program record when the owner attaches none.
    CExrProgram m_ownProgram;
};
