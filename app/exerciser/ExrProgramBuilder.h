// CExrProgramBuilder: the one object through which the exerciser's editors,
// generators and compilers change a program, an ordinary item tree of
// transfers in a CTransferList.
//
// After every change it re-derives the dependent fields of the packets
// (speed, sending side, device address and endpoint, CRC5 and CRC16, split
// token fields, high-speed end-of-packet bytes, bus-event durations), gives
// the items their running numbers and keeps the data toggles right. It lays
// the program out in time at its bus speed, converts it between the shapes
// the editor and the compilers want, and answers the editor's questions
// (which items may be added, which commands are enabled, which cells of a
// row may be edited). It owns none of the items: the list, the program
// record and the data blocks belong to its owner, which points it at them
// before the first command.
#pragma once

#include "app/model/TransferProgram.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CDataBlockList;
class CExrProgram;
class CTracePosition;
class CTransferList;
class CUSBPacket;
class CUSBTransaction;
class CUSBTransfer;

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

    // Further editor commands that IsCommandEnabled answers.
    enum EditorCommand
    {
        CommandStartLoop = 32773,
        CommandEndLoop = 32774,
        CommandRetry = 33191,
        CommandHasEOP = 33192,
        CommandHasBitStuff = 33201
    };

    // Item levels of the insertion point and of AddItem's level argument.
    enum Level
    {
        LevelNone = -1,
        LevelPacket = 1,
        LevelEvent = 2,
        LevelTransaction = 3,
        LevelSplit = 4,
        LevelTransfer = 5
    };

    // The event code that adds a "Bus_Idle" event with the HNP flag.
    static constexpr int kHnpIdleCode = 29;

    // Bus-event codes the builder knows.
    enum EventCode
    {
        EventBusIdle = 2,
        EventResume = 4,
        EventBusReset = 6,
        EventDisconnect = 11,
        EventKeepAlive = 12,
        EventConnect = 14
    };

    // Shows the bit widths of a packet (the owner's dialog); TRUE when shown.
    using BitWidthHook = std::function<BOOL(CUSBPacket*)>;

    // No list, program, data blocks or speed-code target; frame timer clear.
    CExrProgramBuilder();
    virtual ~CExrProgramBuilder();
    CExrProgramBuilder(const CExrProgramBuilder&) = delete;
    CExrProgramBuilder& operator=(const CExrProgramBuilder&) = delete;

    // Clears the frame timer, then sets the list every operation edits.
    void SetTransferList(CTransferList* list);
    CTransferList* GetTransferList() const { return m_pList; }
    void SetProgram(CExrProgram* program) { m_pProgram = program; }
    CExrProgram* GetProgram() const { return m_pProgram; }
    void SetDataBlockList(CDataBlockList* blocks) { m_pDataBlocks = blocks; }
    CDataBlockList* GetDataBlockList() const { return m_pDataBlocks; }
    // 1: a device-emulation program (tokens get a don't-care address, the
    // device-side cell rules apply).
    void SetEmulationFlag(int flag) { m_nEmulation = flag; }
    int GetEmulationFlag() const { return m_nEmulation; }
    // The owner's word that receives the speed code of the last timing
    // command (100003, 100004 or 100005).
    void SetSpeedCodeTarget(DWORD* target) { m_pSpeedCode = target; }
    // Set by the editor: editing ends with a full re-timing (AddItem with
    // the speed code) instead of a renumbering.
    void SetAutoRefresh(int flag) { m_nAutoRefresh = flag; }
    BOOL IsAutoRefresh() const { return m_nAutoRefresh ? TRUE : FALSE; }
    // What the Bit Width command shows; without a hook it shows nothing.
    void SetBitWidthHook(BitWidthHook hook) { m_bitWidth = std::move(hook); }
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
    int GetTransferIndex() const { return m_nTransfer; }
    int GetSplitIndex() const { return m_nSplit; }
    int GetTransactionIndex() const { return m_nTransaction; }
    int GetPacketIndex() const { return m_nPacket; }

    // Runs a command at the insertion point: Add and Insert create the item
    // of (level, type) and leave the insertion point on it, Delete removes
    // the item at the point and leaves the point on the item before it,
    // Renumber and the timing commands work on the whole list, Bit Width
    // asks the hook. Unknown codes and levels do nothing.
    void AddItem(int code, int level, int type);
    // The result of the last Bit Width command: TRUE when the hook showed
    // the packet.
    BOOL GetLastBitWidthShown() const { return m_bBitWidthShown; }
    // Add with an empty insertion point (a new last transfer holding the
    // item of level and type) without the data-toggle step, for writers that
    // append many items and recompute the toggles once at the end. The new
    // transfer, or null.
    CUSBTransfer* AppendItem(int level, int type);
    // Recomputes the DATA0/DATA1 toggles from a transfer index (mode 0).
    void UpdateDataToggles(int transferIndex);
    // A run of adds (a paste): while set, Add and Insert leave the data
    // toggles to the caller, who recomputes them once at the end, and the
    // frame number the next SOF takes is carried forward from the previous
    // add instead of looked for again from the list's start. The caller
    // changes no transfer ahead of the insertion point while the run lasts.
    // Clearing it forgets what was carried.
    void SetAddRun(BOOL on);
    BOOL IsAddRun() const { return m_bAddRun; }

    // --- item operations ----------------------------------------------------------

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
    // The default fields of a single pasted or newly drawn packet at the
    // program's speed: tokens address 0 endpoint 0, an SOF the next frame
    // number of the list's end, a SPLIT zero hub fields, data their CRC16.
    void ResetPacketFields(CUSBPacket* packet);
    // Sets one field of every OUT, PING, IN and SETUP packet of a transfer
    // to the value's low byte and recomputes their CRC5.
    void SetTokenField(int field, int value, CUSBTransfer* transfer);
    // The frame number an SOF at the start of transfer index takes: the one
    // after the last SOF before it (eight SOFs a frame at high speed, always
    // 0 at low speed), 11 bits.
    WORD NextFrameNumber(int transferIndex) const;
    WORD GetNextFrameNumber() const { return m_nNextFrame; }
    int GetRequestedLevel() const { return m_nRequestedLevel; }

    // --- timing and shapes ----------------------------------------------------------

    // Re-times the records from one position to the other (inclusive) by
    // the speed code; nothing for other codes or a null position.
    void RetimeRange(const CTracePosition* from, const CTracePosition* to);
    // The row renderers' frame timer: at or after the next frame start, both
    // starts move to t + 1 ms (full speed) or t + 125 us (high speed).
    void AdvanceFrameTimer(double t, BOOL enable);
    double GetFrameStart() const { return m_dFrameStart; }
    double GetNextFrameStart() const { return m_dNextFrameStart; }
    // One transfer per split of the source, each linked to its source
    // transfer as origin (the editor's split view).
    void ExpandToSplits(CTransferList* source);
    // Writes an expanded list back into the list its transfers came from;
    // the target list becomes a renumbered copy of the destination.
    void CollapseToTransfers(CTransferList* destination);
    // One transfer per transaction of the source, with SOF (keep-alive at
    // low speed) fillers in the idle gaps longer than a frame; re-timed.
    void ExpandWithFrameFill(CTransferList* source);

    // --- the editor's questions ------------------------------------------------------

    // Each stores the insertion point (CanAddPacket and CanAddEvent all four
    // indices, the others the first three) and answers whether an item of
    // the code may be added at the program's speed and mode.
    BOOL CanAddPacket(int transfer, int split, int transaction, int packet, int pid);
    BOOL CanAddEvent(int transfer, int split, int transaction, int packet, int code);
    BOOL CanAddTransaction(int transfer, int split, int transaction, int packet, int type);
    BOOL CanAddSplit(int transfer, int split, int transaction, int packet, int type);
    BOOL CanAddTransfer(int transfer, int split, int transaction, int packet, int type);
    // Whether an editor command is enabled at the insertion point.
    BOOL IsCommandEnabled(int transfer, int split, int transaction, int packet, int command) const;

    // Which cells of a row the user may not edit (field ids of the packet
    // cells: 0 HSynch, 1 Synch, 2 PID, 3 Check, 4 address, 7 Data, 15 CRC16,
    // 20 Start Time, 21 Duration Time; kPayloadCell the payload).
    static constexpr int kStartTimeCell = 20;
    static constexpr int kDurationCell = 21;
    static constexpr int kHandshakeCell = 24;
    static constexpr int kPayloadCell = 100;
    struct SCellRules
    {
        std::vector<int> locked;  // not editable
        std::vector<int> hidden;  // not shown
        std::vector<int> shown;   // shown although the settings hide them
        BOOL IsLocked(int cell) const;
        BOOL IsHidden(int cell) const;
        BOOL IsShown(int cell) const;
    };
    // The rules of record `index` of a transaction in a program row, by the
    // emulation flag (host side or device side).
    SCellRules GetRowCellRules(const CUSBTransaction& transaction, int index) const;
    // The rules of a lone packet row.
    SCellRules GetPacketCellRules(const CUSBPacket& packet) const;
    // The device-side rules of a record (a device-emulation program).
    static SCellRules GetDeviceCellRules(const CUSBTransaction& transaction, int index);
    // The handshake cell of a transaction row: "Handshake" when the
    // transaction's handshake is not sent by the board, else its PID name.
    static CString GetHandshakeCellText(const CUSBTransaction& transaction);

private:
    // Level of the insertion point: structural (-1 or 5), or the item there.
    int structuralLevel() const;
    int itemLevel() const;
    void insertAtLevel(int type);
    void setNewItemType(CUSBTransfer* transfer, int level, int type);
    void deleteItem();
    BOOL showBitWidth();
    void setFirstSOFFrame(int transferIndex);
    // The frame number an SOF at transfer index takes, from what was
    // carried during an add run (else the walk back of NextFrameNumber).
    WORD nextFrameForAdd(int transferIndex);
    // Running numbers of the transfers, splits, transactions, packets and
    // bus events as their names.
    void renumber();
    // Lays the whole list, or the records between two positions, out in
    // time at a speed (0 high, 1 full, 2 low).
    void retime(int speed, const CTracePosition* from, const CTracePosition* to);

    WORD m_nNextFrame = 0;
    CExrProgram* m_pProgram = nullptr;
    CDataBlockList* m_pDataBlocks = nullptr;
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
    BitWidthHook m_bitWidth;
    BOOL m_bBitWidthShown = FALSE;
    // The add run and the SOFs it has seen in transfers [0, m_nRunIndex):
    // the last one's frame (-1 none) and how many SOFs in a row at the end
    // carry that frame (up to 8).
    BOOL m_bAddRun = FALSE;
    int m_nRunIndex = -1;
    int m_nRunFrame = -1;
    int m_nRunCount = 0;
};
