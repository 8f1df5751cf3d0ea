// The supported commands of an advanced device-emulation project: each
// command (CAnalAdvDevModeCmdCellData) is a control request the emulated
// device recognises by its SETUP data, with the traffic it carries out in
// reply; the list (CAnalAdvDevModeCmdsData) keeps them in the order of the
// Supported Commands tree and is what the advanced emulation compiler reads
// (IDevEmCommands).
//
// A command's reply is encoded into the words of the board's emulation
// memory: one record per packet (a header word and body words), the replies
// one after another from block boundaries of 2048 words, at most 31 blocks
// for all of them, each reply ended by 0xFFFFFFFF.
//
// Both records are read from files a stranger may hand over: a command
// whose stored block count lies outside 1 to 31 is refused, and the walks
// that place commands by their first block stop before a block sum would
// pass the 31 blocks (bit 30 of the mask, element 32 of the request
// packets).
#pragma once

#include "app/exerciser/DevEmCompiler.h"
#include "app/hardware/HwRam.h"
#include "app/projects/ProjectEnvironment.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CAnalPrjSettings;
class CArchive;
class CDataBlockList;
class CUSBPacket;
class CUSBTransfer;

class CAnalAdvDevModeCmdCellData
{
public:
    static constexpr int kBlockWords = 2048;
    static constexpr int kMaxBlocks = 31;
    // The reply area of all commands together.
    static constexpr int kAreaWords = kBlockWords * kMaxBlocks;
    static constexpr DWORD kEndWord = 0xFFFFFFFFu;

    // The command's program gets the environment's defaults.
    explicit CAnalAdvDevModeCmdCellData(const SProjectEnvironment& environment = {});
    ~CAnalAdvDevModeCmdCellData();
    CAnalAdvDevModeCmdCellData(const CAnalAdvDevModeCmdCellData&) = delete;
    CAnalAdvDevModeCmdCellData& operator=(const CAnalAdvDevModeCmdCellData&) = delete;

    // u32 format word (0; skipped when read), the name, the i32 block
    // count, the program's settings stream. A block count outside 1 to 31
    // is refused (CArchiveException::badSchema).
    void Serialize(CArchive& ar);

    CAnalPrjSettings& GetProgram() { return *m_pProgram; }
    const CAnalPrjSettings& GetProgram() const { return *m_pProgram; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }
    int GetBlockCount() const { return m_nBlockCount; }
    void SetBlockCount(int blocks) { m_nBlockCount = blocks; }
    int GetLoopCounter() const { return m_nLoopCounter; }
    void SetLoopCounter(int value) { m_nLoopCounter = value; }
    int GetStartWord() const { return m_nStartWord; }
    void SetDataBlockList(CDataBlockList* list) { m_pDataBlocks = list; }
    CDataBlockList* GetDataBlockList() const { return m_pDataBlocks; }

    // The first transfer of the traffic, or null.
    CUSBTransfer* GetFirstTransfer() const;
    BOOL HasTransfers() const { return GetFirstTransfer() != nullptr; }
    // The request packet: the second packet (DATA0) of the first
    // transaction of the first split of the first transfer, or null.
    CUSBPacket* GetRequestPacket() const;

    // Encodes the reply into memory (the reply area, memoryWords words) from
    // startWord on: the packets after the first transaction's token and
    // data, but device data of a transaction that was not acknowledged, then
    // the end word. blocks (and the record's block count) receive the blocks
    // used. 0 (blocks 31) when the
    // reply would pass 31 blocks or the end of memory; what was written
    // stays.
    BOOL CompileResponse(DWORD* memory, int startWord, int& blocks, int memoryWords = kAreaWords);
    // Words written by the last CompileResponse (the end word included).
    int GetWordsWritten() const { return m_nWordsWritten; }

    // One packet's record at destination: a header word and its body (a host
    // packet one word a byte with its compare mask, a device packet four
    // bytes a word). wordIndex is its place counted from the start word.
    // Returns the words written; destination must hold PacketWords of them.
    int EncodePacket(const CUSBPacket& packet, DWORD* destination, int wordIndex, int flag) const;
    // The words EncodePacket writes for the packet.
    int PacketWords(const CUSBPacket& packet) const;

    // The packet as the bytes it stands for on the bus after the sync field
    // (PID first, bits least significant first), with a compare mask per
    // byte (bit set: compare, clear: don't care). A payload taken from a
    // data block reads it from blocks.
    static void GetBitImage(const CUSBPacket& packet, const CDataBlockList* blocks, std::vector<BYTE>& bytes,
                            std::vector<BYTE>& mask);

private:
    std::unique_ptr<CAnalPrjSettings> m_pProgram;
    CString m_strName;
    int m_nBlockCount = 1;
    int m_nLoopCounter = 2;
    int m_nStartWord = 0;
    int m_nWordsWritten = 0;
    CDataBlockList* m_pDataBlocks = nullptr;
};

class CAnalAdvDevModeCmdsData : public IDevEmCommands
{
public:
    // The commands' programs get the environment's defaults, without the
    // default data-blocks file: a command's data blocks are the project's,
    // attached when it is compiled.
    explicit CAnalAdvDevModeCmdsData(const SProjectEnvironment& environment = {});
    ~CAnalAdvDevModeCmdsData() override;
    CAnalAdvDevModeCmdsData(const CAnalAdvDevModeCmdsData&) = delete;
    CAnalAdvDevModeCmdsData& operator=(const CAnalAdvDevModeCmdsData&) = delete;

    // u32 format word (0; skipped when read), u32 count, the records. A
    // load deletes every record first; a list read in part keeps the
    // records read.
    void Serialize(CArchive& ar);

    int GetSize() const { return static_cast<int>(m_commands.size()); }
    // Null outside 0 to count - 1.
    CAnalAdvDevModeCmdCellData* GetAt(int i) const;
    CAnalAdvDevModeCmdCellData* AddCommand(const CString& name);
    // 0 for an index out of range (or a record not in the list), else 1.
    BOOL RemoveAt(int i);
    BOOL RemoveCommand(const CAnalAdvDevModeCmdCellData* record);
    BOOL RemoveAll();

    // Bit k for the command with transfers whose first block is k (the sum
    // of the block counts before it).
    DWORD GetCommandMask() const;
    // The same for the commands whose first transfer addresses the
    // endpoint number.
    DWORD GetEndpointMask(int endpoint) const;
    // Copies each command's request packet into packets[2 + first block];
    // packets holds at least 33 pointers (null ones are passed over).
    void CopyRequestPackets(CUSBPacket** packets) const;

    // --- IDevEmCommands ---------------------------------------------------
    int GetCount() override { return GetSize(); }
    CString GetName(int i) override;
    void SetLoopCounter(BYTE value) override;
    void SetDataBlocks(int i, CDataBlockList* blocks) override;
    // CompileResponse into the image's reply area (record 32,768 on).
    BOOL Compile(int i, CHwRam& image, int recordOffset, int& blocks) override;
    void FillMatchPatterns(CMnemonicSet& patterns) override;
    DWORD GetActiveCommandMask() override { return GetCommandMask(); }
    DWORD GetEndpointCommandMask(int endpoint) override { return GetEndpointMask(endpoint); }

private:
    // Calls visit(record, first block) for the commands with transfers,
    // in order, while the first block stays below 31.
    template <class Visit>
    void walkFirstBlocks(Visit visit) const;

    SProjectEnvironment m_environment;
    std::vector<std::unique_ptr<CAnalAdvDevModeCmdCellData>> m_commands;
};
