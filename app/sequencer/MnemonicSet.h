// CMnemonicSet: a short list of named packet patterns (mnemonics). Each
// pattern is an ordinary packet record whose fields and payload may hold
// don't-care bits. The trace marks captured packets with the names of the
// enabled patterns they match, a search can look for them, and the board's
// packet-recognition memory is compiled from every pattern of a project's
// set (CPacketRamBuilder).
//
// A set holds 8 patterns by default, at most 32; the count is fixed when the
// set is made. A new set holds IN tokens named Name1, Name2, ..., all
// disabled. Its stored record (Serialize) is the content of "Mnemonics.cfg",
// of the ".mnc" files and of the mnemonics part of project files.
#pragma once

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Types.h"

#include <array>
#include <memory>

class CArchive;
class CDataBlockList;
class CUSBPacket;

class CMnemonicSet
{
public:
    static constexpr int kDefaultCount = 8;
    static constexpr int kMaxCount = 32;
    // The record version a set writes.
    static constexpr DWORD kVersion = 2;
    // The file dialogs' filter of mnemonics files.
    static constexpr const char* kFileFilter = "Mnemonics File (*.mnc)|*.mnc||";

    // A set of count patterns (kept within 0 to 32), made by CreatePatterns.
    explicit CMnemonicSet(int count = kDefaultCount);
    virtual ~CMnemonicSet();
    // A set of the other's count holding copies of its patterns; the
    // enabled flags are those of a new set.
    CMnemonicSet(const CMnemonicSet& other);
    // Takes the other set's data-block list and copies of its patterns for
    // this set's slots; a slot the other set does not have keeps its own
    // pattern. The enabled flags stay as they were.
    CMnemonicSet& operator=(const CMnemonicSet& other);

    // The record: the version (32-bit), then, when the version is above 1,
    // one 32-bit enabled flag per pattern, then each pattern's packet record.
    // The count is not stored: a reader reads as many flags and records as
    // it has patterns. A record of version 0 or 1 leaves the reader's flags
    // as they were. Damaged input throws the archive's exceptions, and the
    // patterns read so far stay changed.
    virtual void Serialize(CArchive& ar);
    // New default patterns: IN tokens named "Name1" onwards, all disabled,
    // no data-block list.
    virtual void CreatePatterns();

    int GetCount() const { return m_nReportedCount; }
    // The name of pattern index (0 to count - 1); empty outside.
    CString GetName(int index) const;
    void GetName(CString& name, int index) const { name = GetName(index); }
    // An empty name is ignored.
    void SetName(int index, const CString& name);
    // The names of every pattern, in order (the array is resized to the count).
    void GetNames(CStringArray& names) const;
    // The pattern of index (owned by the set); nullptr outside.
    CUSBPacket* GetPattern(int index);
    const CUSBPacket* GetPattern(int index) const;
    // The pattern's PID (16 a non-standard packet, -1 a bus event or an index
    // outside).
    int GetPatternPid(int index) const;
    // The device address and the endpoint of a pattern as binary text, 'X'
    // for a don't-care bit. FALSE for a bad text or an index outside.
    BOOL SetPatternAddressText(int index, const CString& text);
    BOOL SetPatternEndpointText(int index, const CString& text);

    // Enabled patterns label trace packets; the memory builder uses every
    // pattern whatever its flag.
    int IsEnabled(int index) const;
    void SetEnabled(int index, int enabled);
    BOOL IsAnyEnabled() const;

    // The data blocks that patterns referring to a block take their bits
    // from (not owned; none after construction).
    void SetDataBlocks(CDataBlockList* blocks) { m_pDataBlocks = blocks; }
    CDataBlockList* GetDataBlocks() const { return m_pDataBlocks; }

    // Tests the packet against every enabled pattern in ascending order and
    // writes the index of each match into matches, which holds count
    // entries; the number of matches.
    int MatchPacket(const CUSBPacket& packet, WORD* matches) const;

    // The pattern's bit string ('0', '1', 'X', a group of 8 a byte, in the
    // order the bytes are sent). A payload that refers to a data block takes
    // the block's bits; without a data-block list such a pattern gives an
    // empty string, and a block index outside the list an empty payload.
    CString GetPatternBits(int index) const;

    // Reads the set from a file holding its record (4096-byte archive
    // buffer). FALSE when the file cannot be opened; a damaged file throws
    // the archive's exceptions.
    BOOL LoadFile(const char* path);
    // Writes the record to a new file beside path, which then replaces it
    // (keeping its mode and owner). FALSE, and the old file as it was, when
    // the new file cannot be made, written or put in place.
    BOOL SaveFile(const char* path);

private:
    bool inRange(int index) const { return index >= 0 && index < m_nCount; }

    int m_nCount = kDefaultCount;
    std::array<std::unique_ptr<CUSBPacket>, kMaxCount> m_patterns;
    std::array<int, kMaxCount> m_enabled = {};
    DWORD m_dwVersion = kVersion;
    int m_nReportedCount = 0;
    CDataBlockList* m_pDataBlocks = nullptr;
};
