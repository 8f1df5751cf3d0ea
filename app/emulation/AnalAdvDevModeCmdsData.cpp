/*
 * Keeps a list of device-emulation commands and turns each one's programmed transfers into words
 * of the emulation memory. The first transaction of a command is its request: it is matched
 * through request packets copied into pattern slots, and the packets after it are encoded as the
 * response. Compiling a command also fixes how many blocks it takes, and the commands' block
 * counts, added up in list order, give the first block of each. The command mask, the endpoint
 * masks and the pattern slots are all indexed by that first block, so they are current only after
 * the commands have been compiled.
 */
#include "app/emulation/AnalAdvDevModeCmdsData.h"

#include "app/hardware/HwRam.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "app/sequencer/MnemonicSet.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsHandshakePid(int pid)
{
    // PRE counts here too, so CompileResponse keeps it in the request transaction, where the token
    // and data are dropped.
    return pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet || pid == CUSBPacket::PidNak
        || pid == CUSBPacket::PidPre || pid == CUSBPacket::PidStall;
}

bool IsDataPid(int pid)
{
    return pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1 || pid == CUSBPacket::PidData2
        || pid == CUSBPacket::PidMData;
}

bool IsTokenPid(int pid)
{
    // Among host packets only these get bit 4 of the record header; a host data packet leaves it
    // clear.
    return pid == CUSBPacket::PidOut || pid == CUSBPacket::PidIn || pid == CUSBPacket::PidSetup;
}

// Bit text ('0', '1', 'X' don't care) in bus order onto the image.
void AppendBits(const CString& text, std::vector<BYTE>& bytes, std::vector<BYTE>& mask, size_t& bit)
{
    // The first bit on the bus becomes bit 0 of the first byte. A don't-care bit takes up a
    // position but stays 0 in both vectors, while other characters, such as separators, take none.
    // So "1X0" gives byte 0x01 with mask 0x05. The position carries over between calls, which lets
    // fields that are not whole bytes join up.
    for (char c : text.str()) {
        if (c != '0' && c != '1' && c != 'X' && c != 'x')
            continue;
        const size_t i = bit / 8;
        if (i >= bytes.size()) {
            bytes.push_back(0);
            mask.push_back(0);
        }
        const BYTE b = static_cast<BYTE>(1u << (bit % 8));
        if (c == '1')
            bytes[i] |= b;
        if (c == '0' || c == '1')
            mask[i] |= b;
        ++bit;
    }
}

} // namespace

// --- one command ---------------------------------------------------------------------------------

CAnalAdvDevModeCmdCellData::CAnalAdvDevModeCmdCellData(const SProjectEnvironment& environment)
    : m_pProgram(std::make_unique<CAnalPrjSettings>(environment))
{
}

// Defined here, where CAnalPrjSettings is a complete type, which unique_ptr needs to delete it.
CAnalAdvDevModeCmdCellData::~CAnalAdvDevModeCmdCellData() = default;

void CAnalAdvDevModeCmdCellData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << DWORD(0) << m_strName << m_nBlockCount;
        m_pProgram->Serialize(ar);
        return;
    }
    // Reads in the order the storing branch writes; the format word is read but not checked. The
    // block count goes through a local, so a rejected one never reaches the member that
    // walkFirstBlocks adds up.
    DWORD format = 0;
    int blocks = 0;
    ar >> format >> m_strName >> blocks;
    // A count no compile can give would place the later commands outside
    // the board's blocks.
    if (blocks < 1 || blocks > kMaxBlocks)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    m_nBlockCount = blocks;
    m_pProgram->Serialize(ar);
}

CUSBTransfer* CAnalAdvDevModeCmdCellData::GetFirstTransfer() const
{
    return m_pProgram->m_transfers.GetAt(0);
}

CUSBPacket* CAnalAdvDevModeCmdCellData::GetRequestPacket() const
{
    // Goes down the first transfer, split and transaction to packet index 1, the one after the
    // token. A null at any level gives null. The packet still belongs to the program.
    const CUSBTransfer* transfer = GetFirstTransfer();
    const CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
    return transaction ? transaction->GetPacketAt(1) : nullptr;
}

void CAnalAdvDevModeCmdCellData::GetBitImage(const CUSBPacket& packet, const CDataBlockList* blocks,
                                             std::vector<BYTE>& bytes, std::vector<BYTE>& mask)
{
    bytes.clear();
    mask.clear();
    if (!packet.IsPacket())
        return;
    size_t bit = 0;
    // The loop relies on the field ids from PID to CRC16 being numbered in bus order. The payload
    // goes its own way because its bits may have to be fetched from a data block. Both vectors
    // come out equally long, and both are empty for a bus event.
    for (int id = CUSBPacket::FieldPid; id <= CUSBPacket::FieldCRC16; ++id) {
        if (!packet.HasField(id))
            continue;
        if (id == CUSBPacket::FieldData)
            AppendBits(packet.GetPayload().GetDisplayText(CDataPattern::FormatBinary, TRUE, blocks), bytes, mask, bit);
        else
            AppendBits(packet.GetFieldText(id, CDataPattern::FormatBinary, TRUE), bytes, mask, bit);
    }
}

int CAnalAdvDevModeCmdCellData::PacketWords(const CUSBPacket& packet) const
{
    std::vector<BYTE> bytes, mask;
    GetBitImage(packet, m_pDataBlocks, bytes, mask);
    const int n = static_cast<int>(bytes.size());
    // Must agree with what EncodePacket writes, since CompileResponse checks the space with it
    // beforehand. A host packet takes one word per byte, a device packet packs four bytes to a
    // word, and each has a header word. With 11 bytes that is 12 words against 1 + 14 / 4 = 4.
    return packet.IsHostPacket() ? 1 + n : 1 + (n + 3) / 4;
}

int CAnalAdvDevModeCmdCellData::EncodePacket(const CUSBPacket& packet, DWORD* destination, int wordIndex,
                                             int flag) const
{
    std::vector<BYTE> bytes, mask;
    GetBitImage(packet, m_pDataBlocks, bytes, mask);
    const int n = static_cast<int>(bytes.size());
    const int pid = packet.GetPid();
    DWORD header = flag ? 1u : 0u;
    if (packet.IsLoopStart())
        header |= 1u << 2;
    if (packet.IsLoopEnd())
        header |= 1u << 3;

    if (packet.IsHostPacket()) {
        if (IsTokenPid(pid))
            header |= 1u << 4;
        // Index of the word after this record, counted from the start of the area and not of the
        // command, which is why CompileResponse sets m_nStartWord before encoding. A 3-byte token
        // at start word 64, index 0, gives 64 + 0 + 1 + 3 = 68; with loop counter 0 and no flags
        // its header is 0x00004410.
        const DWORD next = static_cast<DWORD>(m_nStartWord + wordIndex + 1 + n);
        header |= (next & 0xFFFFu) << 8;
        header |= (static_cast<DWORD>(m_nLoopCounter) & 0xFFu) << 24;
        destination[0] = header;
        // Each word holds the expected byte in bits 0-7 and its compare mask in bits 8-15; bit 31
        // marks the packet's last byte. A fully specified last byte 0x69 becomes 0x8000FF69.
        for (int i = 0; i < n; ++i)
            destination[1 + i] = bytes[static_cast<size_t>(i)] | static_cast<DWORD>(mask[static_cast<size_t>(i)]) << 8
                | (i == n - 1 ? 0x80000000u : 0u);
        return 1 + n;
    }

    // Bit 1 tells a device packet, which is sent, from a host packet, which is matched.
    header |= 1u << 1;
    if (IsDataPid(pid)) {
        header |= 1u << 4;
        const CDataPattern& payload = packet.GetPayload();
        // The length covers the payload alone, without PID and CRC. When the payload refers to an
        // existing data block, the block's size replaces it, in whole bytes. It is cut to 13 bits
        // at bit 19: 8 bytes without loop flags give the header 0x00400012.
        DWORD length = static_cast<DWORD>(payload.GetLength());
        if (payload.UsesDataBlock() && m_pDataBlocks && payload.GetDataBlockIndex() >= 0
            && payload.GetDataBlockIndex() < m_pDataBlocks->GetSize())
            length = m_pDataBlocks->GetAt(payload.GetDataBlockIndex())->GetBitLength() / 8;
        header |= (length & 0x1FFFu) << 19;
    }
    destination[0] = header;
    const int words = (n + 3) / 4;
    // Bytes are packed low byte first and a partly filled last word is padded with zeros: 5 bytes
    // take two words, the second holding one byte. The mask is not stored, so don't-care bits go
    // out as 0.
    for (int w = 0; w < words; ++w) {
        DWORD word = 0;
        for (int b = 0; b < 4 && 4 * w + b < n; ++b)
            word |= static_cast<DWORD>(bytes[static_cast<size_t>(4 * w + b)]) << (8 * b);
        destination[1 + w] = word;
    }
    return 1 + words;
}

BOOL CAnalAdvDevModeCmdCellData::CompileResponse(DWORD* memory, int startWord, int& blocks, int memoryWords)
{
    // Set before the checks so that a call that fails at once leaves no word count from an earlier
    // compile for Compile to copy.
    m_nStartWord = startWord;
    m_nWordsWritten = 0;
    if (!memory || startWord < 0 || startWord >= memoryWords) {
        blocks = m_nBlockCount = kMaxBlocks;
        return FALSE;
    }
    int n = 0;
    const CTransferList& transfers = m_pProgram->m_transfers;
    for (int t = 0; t < transfers.GetCount(); ++t) {
        const CUSBTransfer* transfer = transfers.GetAt(t);
        for (int s = 0; transfer && s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int x = 0; split && x < split->GetTransactionCount(); ++x) {
                const CUSBTransaction* transaction = split->GetTransactionAt(x);
                if (!transaction)
                    continue;
                const bool first = t == 0 && s == 0 && x == 0;
                const int type = transaction->GetType();
                // Data from the device becomes part of the response only if the transaction ended
                // in ACK, or is isochronous and so has no handshake. With another outcome just the
                // data packet is left out; the transaction's other packets are still encoded.
                const bool acknowledged = transaction->GetHandshakePid() == CUSBPacket::PidAck
                    || type == CUSBTransaction::TypeIsoIn || type == CUSBTransaction::TypeIsoOut;
                for (int p = 0; p < transaction->GetPacketCount(); ++p) {
                    const CUSBPacket* packet = transaction->GetPacketAt(p);
                    // Bus events have no record of the emulation memory.
                    if (!packet || !packet->IsPacket())
                        continue;
                    const int pid = packet->GetPid();
                    // The request is matched through the request packets.
                    if (first && !IsHandshakePid(pid))
                        continue;
                    if (IsDataPid(pid) && !packet->IsHostPacket() && !acknowledged)
                        continue;
                    // Past 31 blocks, or (for a large packet) past the end of
                    // the memory with the end word still to come.
                    if (n / kBlockWords + 1 > kMaxBlocks
                        || static_cast<long long>(startWord) + n + PacketWords(*packet) + 1 > memoryWords) {
                        // Reporting the maximum makes walkFirstBlocks stop after this command, so
                        // no later command gets a block. The words encoded so far stay in memory
                        // without an end word.
                        blocks = m_nBlockCount = kMaxBlocks;
                        m_nWordsWritten = n;
                        return FALSE;
                    }
                    n += EncodePacket(*packet, memory + startWord + n, n, 0);
                }
            }
        }
    }
    // The space check before each packet kept one word free for this. A command without packets
    // consists of the end word alone and takes one block.
    memory[startWord + n] = kEndWord;
    m_nWordsWritten = n + 1;
    // The index n is that of the end word, so the end word counts too: packets that fill exactly
    // one block push it into a second, giving 2.
    blocks = m_nBlockCount = n / kBlockWords + 1;
    return TRUE;
}

// --- the list ---------------------------------------------------------------------------------

CAnalAdvDevModeCmdsData::CAnalAdvDevModeCmdsData(const SProjectEnvironment& environment)
    : m_environment(environment)
{
    // Clears the list's own copy, so the program of each command is built without a data blocks
    // file; CompileResponse uses the list given through SetDataBlocks instead.
    m_environment.dataBlocksFile.clear();
}

CAnalAdvDevModeCmdsData::~CAnalAdvDevModeCmdsData() = default;

void CAnalAdvDevModeCmdsData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << DWORD(0) << static_cast<DWORD>(m_commands.size());
        for (auto& command : m_commands)
            command->Serialize(ar);
        return;
    }
    DWORD format = 0;
    DWORD count = 0;
    ar >> format >> count;
    // The old commands are dropped before the new ones are read, so a load that throws does not
    // bring them back.
    m_commands.clear();
    // A record holds at least its format word, an empty name and its block
    // count.
    ar.RequireRemaining(count, 9);
    for (DWORD i = 0; i < count; ++i) {
        m_commands.push_back(std::make_unique<CAnalAdvDevModeCmdCellData>(m_environment));
        m_commands.back()->Serialize(ar);
    }
}

CAnalAdvDevModeCmdCellData* CAnalAdvDevModeCmdsData::GetAt(int i) const
{
    return i >= 0 && i < GetSize() ? m_commands[static_cast<size_t>(i)].get() : nullptr;
}

CAnalAdvDevModeCmdCellData* CAnalAdvDevModeCmdsData::AddCommand(const CString& name)
{
    // The list owns the command. The returned pointer stays valid while the list grows, because
    // the vector moves only the unique_ptrs, and ends with the command's removal.
    m_commands.push_back(std::make_unique<CAnalAdvDevModeCmdCellData>(m_environment));
    m_commands.back()->SetName(name);
    return m_commands.back().get();
}

BOOL CAnalAdvDevModeCmdsData::RemoveAt(int i)
{
    if (i < 0 || i >= GetSize())
        return FALSE;
    // Destroys the command and moves the later ones down an index, which also shifts their first
    // blocks.
    m_commands.erase(m_commands.begin() + i);
    return TRUE;
}

BOOL CAnalAdvDevModeCmdsData::RemoveCommand(const CAnalAdvDevModeCmdCellData* record)
{
    // Compares addresses, not contents; after TRUE the caller's pointer is dangling.
    for (int i = 0; i < GetSize(); ++i)
        if (m_commands[static_cast<size_t>(i)].get() == record)
            return RemoveAt(i);
    return FALSE;
}

BOOL CAnalAdvDevModeCmdsData::RemoveAll()
{
    m_commands.clear();
    // clear() keeps the capacity; this asks for the memory back.
    m_commands.shrink_to_fit();
    return TRUE;
}

template <class Visit>
void CAnalAdvDevModeCmdsData::walkFirstBlocks(Visit visit) const
{
    // Block counts 2, 1 and 3 put the commands at blocks 0, 2 and 3. A command without transfers
    // is not visited but still takes up its blocks, so the positions match the compiled layout.
    int first = 0;
    for (const auto& command : m_commands) {
        if (first >= CAnalAdvDevModeCmdCellData::kMaxBlocks)
            return;
        if (command->HasTransfers())
            visit(*command, first);
        // A count no compile gives ends the walk rather than move the
        // commands after it anywhere.
        const int blocks = command->GetBlockCount();
        if (blocks < 1 || blocks > CAnalAdvDevModeCmdCellData::kMaxBlocks)
            return;
        first += blocks;
    }
}

DWORD CAnalAdvDevModeCmdsData::GetCommandMask() const
{
    DWORD mask = 0;
    // Sets one bit per command, at its first block only: commands at blocks 0, 2 and 3 give 0x0D.
    // The walk keeps the shift below kMaxBlocks.
    walkFirstBlocks([&mask](const CAnalAdvDevModeCmdCellData&, int first) { mask |= 1u << first; });
    return mask;
}

DWORD CAnalAdvDevModeCmdsData::GetEndpointMask(int endpoint) const
{
    DWORD mask = 0;
    walkFirstBlocks([&mask, endpoint](const CAnalAdvDevModeCmdCellData& command, int first) {
        // The first transfer is used without a null check because the walk visits only commands
        // that report transfers.
        if (command.GetFirstTransfer()->GetEndpoint() == endpoint)
            mask |= 1u << first;
    });
    return mask;
}

void CAnalAdvDevModeCmdsData::CopyRequestPackets(CUSBPacket** packets) const
{
    if (!packets)
        return;
    // The caller's array needs 2 + kMaxBlocks elements, of which the first two are not touched.
    // The packet's contents are copied into the target, so the array's pointers stay as they are;
    // a null target is skipped.
    walkFirstBlocks([packets](const CAnalAdvDevModeCmdCellData& command, int first) {
        const CUSBPacket* request = command.GetRequestPacket();
        CUSBPacket* target = packets[2 + first];
        if (request && target)
            *target = *request;
    });
}

CString CAnalAdvDevModeCmdsData::GetName(int i)
{
    const CAnalAdvDevModeCmdCellData* command = GetAt(i);
    return command ? command->GetName() : CString();
}

void CAnalAdvDevModeCmdsData::SetLoopCounter(BYTE value)
{
    // The value goes into the top byte of each host packet header, so it takes effect at the next
    // compile.
    for (auto& command : m_commands)
        command->SetLoopCounter(value);
}

void CAnalAdvDevModeCmdsData::SetDataBlocks(int i, CDataBlockList* blocks)
{
    // Needed before Compile, as both the bits and the length of a payload held in a data block
    // come from this list. An index out of range is ignored.
    if (CAnalAdvDevModeCmdCellData* command = GetAt(i))
        command->SetDataBlockList(blocks);
}

BOOL CAnalAdvDevModeCmdsData::Compile(int i, CHwRam& image, int recordOffset, int& blocks)
{
    CAnalAdvDevModeCmdCellData* command = GetAt(i);
    constexpr int kAreaStart = CDevEmCompiler::kMatchingRecords;
    // The area is cut to what the image really holds; a missing buffer or one that ends before the
    // area gives 0 words and a failed compile.
    const int imageWords = image.GetBuffer() ? image.GetBufferBytes() / 4 : 0;
    const int areaWords = std::min(CAnalAdvDevModeCmdCellData::kAreaWords, std::max(0, imageWords - kAreaStart));
    if (!command || areaWords == 0) {
        blocks = CAnalAdvDevModeCmdCellData::kMaxBlocks;
        return FALSE;
    }
    // The words are encoded apart and copied into the image's bytes, low
    // byte first.
    std::vector<DWORD> area(static_cast<size_t>(areaWords));
    // recordOffset counts words from the start of the area, the same base as the next-record index
    // in the headers.
    const BOOL done = command->CompileResponse(area.data(), recordOffset, blocks, areaWords);
    BYTE* bytes = image.GetBuffer() + 4 * static_cast<size_t>(kAreaStart);
    // Copies only the words this command wrote, so records of other commands in the image survive.
    // After a failure that is the part encoded before the stop, possibly nothing.
    for (int w = recordOffset; w >= 0 && w < recordOffset + command->GetWordsWritten(); ++w) {
        const DWORD v = area[static_cast<size_t>(w)];
        const BYTE le[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                            static_cast<BYTE>(v >> 24)};
        std::memcpy(bytes + 4 * static_cast<size_t>(w), le, 4);
    }
    return done;
}

void CAnalAdvDevModeCmdsData::FillMatchPatterns(CMnemonicSet& patterns)
{
    // The request packets' array: element 2 + k is pattern slot k.
    std::vector<CUSBPacket*> packets(2 + CAnalAdvDevModeCmdCellData::kMaxBlocks, nullptr);
    // Slots where no command starts keep their former pattern; GetCommandMask tells which slots
    // belong to a command.
    for (int k = 0; k < CAnalAdvDevModeCmdCellData::kMaxBlocks; ++k)
        packets[static_cast<size_t>(2 + k)] = patterns.GetPattern(k);
    CopyRequestPackets(packets.data());
}
