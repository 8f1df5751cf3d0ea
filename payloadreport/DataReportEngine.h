// CDataReportEngine: the payload store behind a payload report document.
//
// While a report is built, the payload bytes are appended to the report file
// and one group per distinct set of parameter values is kept in memory;
// Finish writes the group table behind the payload bytes and patches the
// file's first word to point to it. Opening reads the group table back and
// serves payload bytes from the file on demand, so a report larger than
// memory can be viewed. Regroup merges groups that differ only in hidden
// parameters.
//
// Report file (little-endian):
//   0                 DWORD directory offset (0 while being built)
//   4                 the payload bytes, in the order they were added
//   directory offset  the group table: a count (16-bit, or 0xFFFF then
//                     32-bit), then per group a class tag (the first:
//                     0xFFFF, schema 0, name length 15, "CDataPayLoadRpt";
//                     each further one 0x8001) and the group's record.
// Offsets and lengths are 32-bit: a report file ends at 4 GiB, and a build
// whose next payload would pass that is refused (CReportSizeException).
//
// Reading a file checks it as a stranger's: a directory offset outside the
// file, counts the file cannot hold, other class tags, and payloads outside
// the payload area (or longer together than it) are refused with the
// archive's exceptions naming the file, before anything is allocated for
// them.
#pragma once

#include "payloadreport/PayLoadRecords.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

class CFile;

// A payload that would end beyond the 32-bit offsets of the report file.
class CReportSizeException : public CException
{
    DECLARE_DYNAMIC(CReportSizeException)
public:
    explicit CReportSizeException(const char* fileName = nullptr) : m_strFileName(fileName) {}
    CReportSizeException(const CReportSizeException& o) : CException(o), m_strFileName(o.m_strFileName) {}
    CString GetErrorMessage() const override;
    using CException::GetErrorMessage;

    CString m_strFileName;
};

class CDataReportEngine : public CObject
{
public:
    // The text of the progress window of Regroup.
    static constexpr const char* kRegroupText = "Please wait while updating view  ...";
    // The most a report file's offsets reach.
    static constexpr ULONGLONG kMaxFileOffset = 0xFFFFFFFFull;

    CDataReportEngine();
    ~CDataReportEngine() override;
    CDataReportEngine(const CDataReportEngine&) = delete;
    CDataReportEngine& operator=(const CDataReportEngine&) = delete;

    // The parameter and sub-parameter descriptions the document fills.
    CParametesIdNameInfo& GetParamInfo() { return m_paramInfo; }
    const CParametesIdNameInfo& GetParamInfo() const { return m_paramInfo; }

    // The open report file (borrowed): for writing while building, for
    // reading while viewing.
    void SetFile(CFile* file);
    CFile* GetFile() const { return m_pFile; }

    // Appends one payload: its bytes to the file, its record to the group
    // of its parameter values (a new group in its sorted place when there
    // is none). Throws CReportSizeException when the payload would end
    // beyond the file's 32-bit offsets (nothing is written then), and the
    // file's exceptions.
    void AddDataPayLoad(const CDWordArray& params, const CDWordArray& subParams, const BYTE* data, DWORD length);
    // Writes the group table and the directory offset; empties both tables.
    void Finish();
    // Reads the group table of file (read from its start); the raw table
    // becomes current. Throws CArchiveException or CFileException for a
    // file that is not a report; both tables are empty then.
    void Open(CFile* file);
    // Deletes every group of both tables (the file is not touched).
    void DeleteAll();

    // The current table (the raw groups, or the merged ones after Regroup).
    CPayLoadRptArray* GetDataPayLoadTable() { return m_pCurrent; }
    // The group at index of the current table; null for a negative index or
    // an empty table. Callers stay below the count.
    CDataPayLoadRpt* GetDataPayLoadRpt(int index) const;
    // All payload bytes of the group with these parameter values,
    // concatenated in the group's order (their number to *length when
    // given); null when no group matches.
    std::unique_ptr<BYTE[]> GetDataPayLoadRecord(const CDWordArray& params, ULONGLONG* length = nullptr);
    // length bytes of the file from offset; null when length is below 1.
    // Throws CFileException (endOfFile) when the file holds fewer.
    std::unique_ptr<BYTE[]> GetDataPayLoadRecordData(DWORD offset, int length);
    // The number of payloads over all groups of the current table.
    int GetPayLoadCount() const;

    // Merges the raw groups that have equal values in the shown parameters
    // (flags: one per parameter, non-zero shown) into a table of their own,
    // which becomes current; with every flag set the raw table stays
    // current.
    void Regroup(const CByteArray& shownFlags);
    // TRUE: keeps the current table and makes the raw one current; FALSE:
    // makes the kept one current again.
    void UseRawTable(BOOL raw);
    // The first group of the current table whose own parameter values equal
    // the first values of params (a group with none matches at once).
    CDataPayLoadRpt* FindGroup(const CDWordArray& params) const;

private:
    struct KeyHash
    {
        using is_transparent = void;
        size_t operator()(std::span<const DWORD> key) const noexcept;
        size_t operator()(const std::vector<DWORD>& key) const noexcept { return (*this)(std::span<const DWORD>(key)); }
    };
    struct KeyEqual
    {
        using is_transparent = void;
        bool operator()(std::span<const DWORD> a, std::span<const DWORD> b) const noexcept
        {
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
        }
    };

    // The raw groups by their parameter values, all of one width: an open
    // addressing table whose keys lie side by side in one array, so a
    // lookup touches little memory.
    class CGroupIndex
    {
    public:
        void Reset(size_t width);
        size_t Width() const { return m_width; }
        // The group of key (its first Width() values), or null.
        CDataPayLoadRpt* Find(const DWORD* key) const;
        // Enters group under key unless the key is there already.
        void Add(const DWORD* key, CDataPayLoadRpt* group);

    private:
        size_t SlotOf(const DWORD* key) const;
        void Grow();

        size_t m_width = 0;
        size_t m_used = 0;
        std::vector<CDataPayLoadRpt*> m_groups;  // null: a free slot
        std::vector<DWORD> m_keys;               // m_width values per slot
    };

    static void DeleteGroups(CPayLoadRptArray& table);
    // Enters a raw group into the keyed index (the first of equal keys stays).
    void IndexRawGroup(CDataPayLoadRpt* group);
    void FlushPending();
    // Reads exactly count bytes at offset into buffer.
    void ReadAt(ULONGLONG offset, BYTE* buffer, ULONGLONG count);

    CParametesIdNameInfo m_paramInfo;
    CPayLoadRptArray m_rawGroups;
    CPayLoadRptArray m_mergedGroups;
    CPayLoadRptArray* m_pCurrent;
    CPayLoadRptArray* m_pSaved = nullptr;
    CFile* m_pFile = nullptr;
    int m_nPayLoadCount = -1;
    CSortedInserter m_inserter;

    // The raw groups by parameter values, while all have the same number of
    // values (m_rawKeyLength; -1 no group yet, -2 mixed: lookups walk the
    // table).
    CGroupIndex m_index;
    int m_rawKeyLength = -1;

    // Payload bytes not yet written, and the file position they go to.
    std::vector<BYTE> m_pending;
    ULONGLONG m_pendingStart = 0;
};
