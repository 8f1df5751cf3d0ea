// The program-wide registry of the user's decoding scripts (ASL files): for
// each script its file, the protocol name it declares, whether it compiled,
// the file's last-write time when it was last compiled, and the endpoints
// the script declares (number, direction, identifier).
//
// The settings object owns one list: it reads it from "UDDScripts.cfg" at
// start-up, registers the shipped example scripts (LoadFolder), and writes
// it back at exit. Opening a trace brings it up to date (Refresh); the
// assignment dialog adds and removes scripts.
//
// UDDScripts.cfg: a little-endian 32-bit record count, then per record a
// 32-bit version (3 written), the protocol name and the script path as
// archive strings, the last-write time as 32-bit seconds since 1970, a
// 32-bit endpoint count n, n endpoint numbers (bytes), the 32-bit compiled
// flag, n directions (bytes, from version 2) and n identifiers (strings,
// from version 3). Older records read with directions 0 and empty
// identifiers and are written back as version 3.
#pragma once

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Time.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CArchive;

class CUDDScriptInfo
{
public:
    static constexpr int kVersion = 3;

    CUDDScriptInfo() = default;
    virtual ~CUDDScriptInfo() = default;
    CUDDScriptInfo(const CUDDScriptInfo&) = delete;
    CUDDScriptInfo& operator=(const CUDDScriptInfo&) = delete;

    // Writes version 3; reads versions 1 to 3 (another version throws
    // CArchiveException::badSchema). Counts are checked against what the
    // archive still holds before anything is allocated.
    virtual void Serialize(CArchive& ar);

    int m_nVersion = kVersion;
    CString m_strProtocolName;
    CString m_strScriptPath;
    CTime m_tLastWrite;
    CByteArray m_aEndpoints;
    CByteArray m_aDirections;  // 1 IN, 2 OUT, 0 unknown
    int m_bCompiled = 0;
    CStringArray m_aEndpointIds;
};

class CUDDScriptList : public CObject
{
public:
    static constexpr const char* kFileName = "UDDScripts.cfg";
    static constexpr const char* kNoName = "No Name";
    static constexpr const char* kLoadingText = "Loading script file ...%s";

    CUDDScriptList() = default;
    ~CUDDScriptList() override;
    CUDDScriptList(const CUDDScriptList&) = delete;
    CUDDScriptList& operator=(const CUDDScriptList&) = delete;

    int GetCount() const { return static_cast<int>(m_records.size()); }
    // The record at index; nullptr outside the list.
    CUDDScriptInfo* GetAt(int index) const;

    // Appends a record (version 3) with these values; its last-write time
    // is the file's when the file can be read. Gives its index.
    int Add(const CString& protocolName, const CString& scriptPath, int compiled, const CByteArray& endpoints,
            const CByteArray& directions);
    int Add(const CString& protocolName, const CString& scriptPath, int compiled, const CByteArray& endpoints,
            const CByteArray& directions, const CStringArray& ids);
    void RemoveAt(int index);
    void RemoveAll();
    // The record's compiled flag; 0 outside the list.
    int IsCompiled(int index) const;
    // The first record whose path equals path, case ignored; nullptr when
    // none.
    CUDDScriptInfo* FindByPath(const CString& path) const;
    BOOL IsPathRegistered(const CString& path) const { return FindByPath(path) ? TRUE : FALSE; }
    // Whether a trace may keep an assignment of the script: registered and
    // compiled without errors.
    bool IsUsable(const CString& path) const;

    // Registers the scripts (".asl", any case) of folder that the list does
    // not hold yet, in the order of their file names: each is compiled (no
    // log is written), and one that compiles without errors is appended,
    // unless it declares a protocol name that a record already has ("No
    // Name" may repeat). With showProgress a progress window names each
    // file. Gives the number of scripts added.
    int LoadFolder(const CString& folder, bool showProgress);
    // Drops the records whose script file is gone, and recompiles, in
    // place, those whose file's last-write time differs from the record's
    // (the compile log is written beside the script): new time, compiled
    // flag and protocol name; the endpoints stay. Gives the number of
    // records dropped or recompiled.
    int Refresh();

    void Serialize(CArchive& ar) override;

private:
    std::vector<std::unique_ptr<CUDDScriptInfo>> m_records;
};
