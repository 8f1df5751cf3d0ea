// CExrProgramBuilder: the one object through which the exerciser's editors,
// generators and compilers change a program, an ordinary item tree of
// transfers in a CTransferList.
//
// After every change it re-derives the dependent fields of the packets
// (speed, sending side, device address and endpoint, CRC5 and CRC16, split
// token fields, high-speed end-of-packet bytes, bus-event durations), gives
// the items their running numbers and keeps the data toggles right. It owns
// none of the items: the list, the program record and the data blocks
// belong to its owner, which points it at them before the first command.
#pragma once

#include "app/model/TransferProgram.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CDataBlockList;
class CExrProgram;
class CTransferList;
class CUSBPacket;
class CUSBTransfer;
class CWinApp;

class CExrProgramBuilder : public ITransferProgram
{
public:
    // Commands of AddItem.
    enum Command
    {
        CommandAdd = 100000,
        CommandInsert = 100001,
        CommandRenumber = 100002,
        CommandFullSpeedTiming = 100003,
        CommandLowSpeedTiming = 100004,
        CommandHighSpeedTiming = 100005,
        CommandDelete = 33029,
        CommandBitWidth = 33030
    };

    // Takes the application object; no list, program, data blocks or speed
    // code target.
    CExrProgramBuilder();
    virtual ~CExrProgramBuilder();
    CExrProgramBuilder(const CExrProgramBuilder&) = delete;
    CExrProgramBuilder& operator=(const CExrProgramBuilder&) = delete;

    // Clears the frame timer, then sets the list every operation edits.
    void SetTransferList(CTransferList* list);
    CTransferList* GetTransferList() const { return m_pList; }
    void SetProgram(CExrProgram* program) { m_pProgram = program; }
    void SetDataBlockList(CDataBlockList* blocks) { m_pDataBlocks = blocks; }
    // 1: a device-emulation program (tokens get a don't-care address).
    void SetEmulationFlag(int flag) { m_nEmulation = flag; }
    // The owner's word that receives the speed code of the last timing
    // command (100003, 100004 or 100005).
    void SetSpeedCodeTarget(DWORD* target) { m_pSpeedCode = target; }
    // Set by the editor: editing ends with a full re-timing (AddItem with
    // the speed code) instead of a renumbering.
    void SetAutoRefresh(int flag) { m_nAutoRefresh = flag; }
    BOOL IsAutoRefresh() const { return m_nAutoRefresh ? TRUE : FALSE; }
    // The program's speed byte (0 high, 1 full, 2 low); full speed without
    // a program.
    BYTE GetSpeed() const;
    void SetSpeed(BYTE speed);
    // The program's mode word (nonzero: the board plays the host); 1 without
    // a program.
    DWORD GetMode() const;
    // The word behind the speed-code target; 0 without one.
    DWORD GetSpeedCode() const;

    // The insertion point; -1 for each means none (the end of the program).
    void SetInsertPosition(int transfer, int split, int transaction, int packet, int reserved);

    // Runs a command at the insertion point. Renumbering and the timing
    // commands work on the whole list.
    void AddItem(int code, int level, int type);
    // Recomputes the DATA0/DATA1 toggles from a transfer index (mode 0).
    void UpdateDataToggles(int transferIndex);

    // Re-derives every packet of one transfer; FALSE for null.
    BOOL RefreshTransfer(CUSBTransfer* transfer);
    // After an edit of the transfer: re-derives its packets, sets the
    // insertion point to the end, re-times the program (the speed code's
    // command when the editor re-times on its own and there is one, the
    // renumbering command otherwise) and recomputes the data toggles.
    void RetimeTransfer(CUSBTransfer* transfer) override;
    // The CRC16 field of a data packet from its payload or data block, or
    // "XXXX" when the payload holds don't-care bits.
    void FillDataPacket(CUSBPacket* packet) override;
    // The CRC5 field of a token, SOF or SPLIT packet, or "XXXXX" when a field
    // holds don't-care bits.
    void SetTokenCRC5(CUSBPacket* packet);
    // The USB CRC16 of the bytes a hexadecimal text gives (a text of odd
    // length takes a leading "0"), as the packet's CRC16 field holds it.
    static WORD CalcDataCRC(const CString& hexText);

    int GetRequestedLevel() const { return m_nRequestedLevel; }
    WORD GetNextFrameNumber() const { return m_nNextFrame; }

private:
    // Running numbers of the transfers, splits, transactions, packets and
    // bus events as their names.
    void renumber();

    WORD m_nNextFrame = 0;
    CExrProgram* m_pProgram = nullptr;
    CDataBlockList* m_pDataBlocks = nullptr;
    CWinApp* m_pApp = nullptr;
    CTransferList* m_pList = nullptr;
    double m_dFrameStart = 0.0;
    double m_dNextFrameStart = 0.0;
    int m_nRequestedLevel = -1;
    int m_nWorkingLevel = -1;
    int m_nTransfer = -1;
    int m_nTransaction = -1;
    int m_nSplit = -1;
    int m_nPacket = -1;
    int m_nReserved = -1;
    int m_nEmulation = 0;
    DWORD* m_pSpeedCode = nullptr;
    int m_nAutoRefresh = 0;
};
