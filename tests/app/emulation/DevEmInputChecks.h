// One input run through the readers of the device-emulation files: as an
// easy (".adm"), an advanced (".ade") and an OTG dual-role (".aoe") file.
// What loads is stored and loaded until it stores the same bytes, asked what the
// emulation compilers ask of a document, and its commands are placed by
// first block and their replies encoded into a reply area with guard words
// after it, which must stay untouched. Shared by the fuzz target and the
// replay of its kept inputs; a failed check throws std::logic_error.
#pragma once

#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/model/USBPacket.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace devemchecks {

inline std::vector<BYTE> Store(CAnalAdvDevModeDoc& doc)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

// Loads from bytes; false when the archive refused them.
inline bool Load(const BYTE* data, size_t size, CAnalAdvDevModeDoc& doc)
{
    try {
        CMemFile file;
        if (size)
            file.Write(data, static_cast<UINT>(size));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        doc.Serialize(ar);
        return true;
    } catch (const CArchiveException&) {
        return false;
    }
}

inline void Require(bool ok, const char* what)
{
    if (!ok)
        throw std::logic_error(what);
}

// The questions of the compilers, and the advanced kind's commands.
inline void Ask(CAnalAdvDevModeDoc& doc)
{
    for (int i = 0; i < 8; ++i) {
        (void)doc.GetString(i);
        (void)doc.GetIndependent(i);
        const IDevEmSource::SRequest request = doc.GetRequest(i);
        Require(request.type >= 0 && request.type <= 3, "a request type of two bits");
    }
    (void)doc.GetLoopCounter();
    (void)doc.GetClockRange();
    IDevEmCommands* commands = doc.GetCommands();
    if (!commands)
        return;
    auto& list = static_cast<CAnalAdvAdvDevModeDoc&>(doc).GetCommandList();
    const DWORD mask = list.GetCommandMask();
    Require((mask >> 31) == 0, "no command starts past block 30");
    for (int e = 0; e < 16; ++e)
        Require((list.GetEndpointMask(e) & ~mask) == 0, "an endpoint's commands are active commands");
    std::vector<CUSBPacket> packets(33);
    std::vector<CUSBPacket*> pointers;
    for (CUSBPacket& p : packets)
        pointers.push_back(&p);
    list.CopyRequestPackets(pointers.data());

    constexpr int kGuard = 64;
    std::vector<DWORD> area(CAnalAdvDevModeCmdCellData::kAreaWords + kGuard, 0x5A5A5A5Au);
    int first = 0;
    for (int i = 0; i < list.GetSize() && first < CAnalAdvDevModeCmdCellData::kMaxBlocks; ++i) {
        int blocks = 0;
        CAnalAdvDevModeCmdCellData& command = *list.GetAt(i);
        if (!command.CompileResponse(area.data(), first * CAnalAdvDevModeCmdCellData::kBlockWords, blocks)) {
            Require(blocks == CAnalAdvDevModeCmdCellData::kMaxBlocks, "a refused reply reports 31 blocks");
            break;
        }
        Require(blocks >= 1 && blocks <= CAnalAdvDevModeCmdCellData::kMaxBlocks, "a reply of 1 to 31 blocks");
        first += blocks;
    }
    for (int g = 0; g < kGuard; ++g)
        Require(area[static_cast<size_t>(CAnalAdvDevModeCmdCellData::kAreaWords + g)] == 0x5A5A5A5Au,
                "nothing written past the reply area");
}

inline void CheckInput(const BYTE* data, size_t size)
{
    static platform::ScriptedMessageBoxes boxes;
    const std::function<std::unique_ptr<CAnalAdvDevModeDoc>()> kinds[] = {
        [] { return std::make_unique<CAnalAdvDevModeDoc>(); },
        [] { return std::make_unique<CAnalAdvAdvDevModeDoc>(); },
        [] { return std::make_unique<CAnalAdvOTGDualRoleExrDoc>(); },
    };
    for (const auto& make : kinds) {
        std::unique_ptr<CAnalAdvDevModeDoc> doc = make();
        if (!Load(data, size, *doc))
            continue;
        Ask(*doc);
        // As for the project settings inside the file, the first write may
        // bring values in line (a program list's form word); from the first
        // written stream on, reading and writing change nothing.
        const std::vector<BYTE> once = Store(*doc);
        std::unique_ptr<CAnalAdvDevModeDoc> again = make();
        Require(Load(once.data(), once.size(), *again), "what was stored loads");
        const std::vector<BYTE> twice = Store(*again);
        std::unique_ptr<CAnalAdvDevModeDoc> third = make();
        Require(Load(twice.data(), twice.size(), *third), "what was stored again loads");
        Require(Store(*third) == twice, "stored again to the same bytes");
        Ask(*third);
    }
}

} // namespace devemchecks
