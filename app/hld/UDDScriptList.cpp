/*
 * Maintains the list of script records and brings it into line with the files on disk. LoadFolder
 * compiles scripts that are not yet registered and appends them through Add; Refresh drops or
 * recompiles existing records; Serialize stores the list or replaces it as a whole. In a record
 * the endpoint numbers, directions and identifiers are parallel arrays, and both Add and reading
 * give them the length of the number array. Pointers from GetAt and FindByPath survive additions,
 * but not the removal of their record or a reload of the list.
 */
#include "app/hld/UDDScriptList.h"

#include "app/hld/ScriptLogPath.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDTransferRequirement.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Paths.h"
#include "platform/Progress.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The file's last-write time; false when it cannot be read.
bool lastWriteTime(const CString& path, CTime& time)
{
    CFileStatus status;
    // On failure time keeps its value, so a record added for an unreadable file keeps its default
    // time.
    if (!CFile::GetStatus(path, status))
        return false;
    time = status.m_mtime;
    return true;
}

// The protocol name of the engine's compiled script, "No Name" when it
// declares none.
CString protocolNameOf(const CUDDInterpreterEngine& engine)
{
    const CUDDUSBExtractionParameters* parameters = engine.GetUDDUSBExtractionParameters();
    if (!parameters || parameters->GetProtocolName().IsEmpty())
        return CUDDScriptList::kNoName;
    return parameters->GetProtocolName();
}

bool endsWithAslExtension(const std::string& name)
{
    // At least one character must precede the extension: "a.asl" passes, a file named just ".asl"
    // does not.
    if (name.size() < 5)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // Taking the character as unsigned char matters, because toupper is undefined for negative
    // values other than EOF.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
    return tail == ".ASL";
}

// The smallest stored record: version, two empty strings, time, count and
// compiled flag.
constexpr ULONGLONG kSmallestRecord = 4 + 1 + 1 + 4 + 4 + 4;

} // namespace

// --- one record ---------------------------------------------------------------------------

void CUDDScriptInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The number array sets the count for all three. Shorter direction or identifier arrays
        // are padded with 0 and empty strings, so that the reader, which expects n of each, stays
        // in step.
        const INT_PTR n = m_aEndpoints.GetSize();
        ar << static_cast<int>(kVersion) << m_strProtocolName << m_strScriptPath;
        ar << static_cast<int>(m_tLastWrite.GetTime());
        ar << static_cast<DWORD>(n);
        for (INT_PTR i = 0; i < n; ++i)
            ar << m_aEndpoints[i];
        // A version 1 record ends with this flag; what later versions added follows it.
        ar << m_bCompiled;
        for (INT_PTR i = 0; i < n; ++i)
            ar << static_cast<BYTE>(i < m_aDirections.GetSize() ? m_aDirections[i] : 0);
        for (INT_PTR i = 0; i < n; ++i)
            ar << (i < m_aEndpointIds.GetSize() ? m_aEndpointIds[i] : CString());
        return;
    }
    int version = 0;
    ar >> version;
    // Checked before anything else is read, because the version decides which parts follow.
    if (version < 1 || version > kVersion)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    int time = 0;
    DWORD n = 0;
    ar >> m_strProtocolName >> m_strScriptPath >> time >> n;
    // The numbers, the compiled flag and, from version 2, the directions.
    ar.RequireRemaining(n, version >= 2 ? 2 : 1);
    // Going through unsigned keeps times from 2038 on positive: the stored bits 0x80000000 read as
    // 2147483648 seconds, not as a moment before 1970.
    m_tLastWrite = CTime(static_cast<std::time_t>(static_cast<unsigned>(time)));
    m_aEndpoints.SetSize(n);
    for (DWORD i = 0; i < n; ++i)
        ar >> m_aEndpoints[i];
    ar >> m_bCompiled;
    m_aDirections.SetSize(n);
    for (DWORD i = 0; i < n; ++i) {
        BYTE direction = 0;
        if (version >= 2)
            ar >> direction;
        m_aDirections[i] = direction;
    }
    if (version >= 3)
        ar.RequireRemaining(n, 1);
    m_aEndpointIds.SetSize(n);
    for (DWORD i = 0; i < n; ++i) {
        CString id;
        if (version >= 3)
            ar >> id;
        m_aEndpointIds[i] = id;
    }
    // Kept in memory as the version it will be written as.
    m_nVersion = kVersion;
}

// --- the list -----------------------------------------------------------------------------

CUDDScriptList::~CUDDScriptList()
{
    RemoveAll();
}

CUDDScriptInfo* CUDDScriptList::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_records[static_cast<size_t>(index)].get() : nullptr;
}

int CUDDScriptList::Add(const CString& protocolName, const CString& scriptPath, int compiled, const CByteArray& endpoints,
                        const CByteArray& directions)
{
    // Without identifiers, the full overload gives each endpoint an empty one.
    return Add(protocolName, scriptPath, compiled, endpoints, directions, CStringArray());
}

int CUDDScriptList::Add(const CString& protocolName, const CString& scriptPath, int compiled, const CByteArray& endpoints,
                        const CByteArray& directions, const CStringArray& ids)
{
    auto record = std::make_unique<CUDDScriptInfo>();
    record->m_strProtocolName = protocolName;
    record->m_strScriptPath = scriptPath;
    record->m_bCompiled = compiled;
    // The result can be ignored: a missing file still gets its record.
    lastWriteTime(scriptPath, record->m_tLastWrite);
    // The three arrays keep one length: that of the endpoint numbers.
    const INT_PTR n = endpoints.GetSize();
    record->m_aEndpoints.Copy(endpoints);
    record->m_aDirections.SetSize(n);
    record->m_aEndpointIds.SetSize(n);
    for (INT_PTR i = 0; i < n; ++i) {
        record->m_aDirections[i] = i < directions.GetSize() ? directions[i] : 0;
        record->m_aEndpointIds[i] = i < ids.GetSize() ? ids[i] : CString();
    }
    m_records.push_back(std::move(record));
    return GetCount() - 1;
}

void CUDDScriptList::RemoveAt(int index)
{
    // An index outside the list is ignored.
    if (index >= 0 && index < GetCount())
        m_records.erase(m_records.begin() + index);
}

void CUDDScriptList::RemoveAll()
{
    while (!m_records.empty())
        m_records.pop_back();
}

int CUDDScriptList::IsCompiled(int index) const
{
    const CUDDScriptInfo* record = GetAt(index);
    return record ? record->m_bCompiled : 0;
}

CUDDScriptInfo* CUDDScriptList::FindByPath(const CString& path) const
{
    for (const auto& record : m_records)
        if (record->m_strScriptPath.CompareNoCase(path) == 0)
            return record.get();
    return nullptr;
}

bool CUDDScriptList::IsUsable(const CString& path) const
{
    const CUDDScriptInfo* record = FindByPath(path);
    return record && record->m_bCompiled;
}

int CUDDScriptList::LoadFolder(const CString& folder, bool showProgress)
{
    std::vector<std::string> paths;
    std::error_code error;
    // A folder that cannot be opened yields no entries, so the result is 0. An error midway ends
    // the walk, and the paths found so far are still processed.
    for (fs::directory_iterator it(folder.c_str(), error), end; !error && it != end; it.increment(error)) {
        // The type query has its own error code; sharing the loop's would let one unreadable entry
        // end the whole walk.
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        const std::string path = it->path().string();
        if (endsWithAslExtension(it->path().filename().string()) && !IsPathRegistered(path.c_str()))
            paths.push_back(path);
    }
    // By file name, so that the first of two scripts of one protocol name
    // is the same on every machine.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return platform::PathFileName(a) < platform::PathFileName(b);
    });

    int added = 0;
    std::unique_ptr<platform::IProgress> progress;
    // One engine serves all the scripts, so it is reset around each compilation to keep errors and
    // declarations of one script out of the next.
    CUDDInterpreterEngine engine(ZEMProductUSB);
    for (const std::string& path : paths) {
        const CString script(path.c_str());
        // The window opens with the first script to compile, so it does not appear when the folder
        // holds nothing new.
        if (showProgress && !progress)
            progress = platform::OpenProgress({"", 3, false});
        if (progress) {
            const std::string name = "/" + platform::PathFileName(path);
            CString text;
            // The leading slash stays and the four characters of the extension go: "foo.asl" is
            // shown as "Loading script file .../foo".
            text.Format(kLoadingText, name.substr(0, name.size() - 4).c_str());
            progress->SetText(text);
            progress->SetPos(1);
        }
        engine.Reset();
        engine.LoadAndCompileScript(script, hld::ScriptLogPath(script), 0);
        if (progress)
            progress->StepIt();
        if (engine.GetNumberOfErrors() == 0) {
            const CString name = protocolNameOf(engine);
            // Records added earlier in this loop count too: if a.asl and b.asl both declare
            // "Proto", only a.asl is registered. The comparison respects case. A script refused
            // here, or one with errors, leaves no record and is compiled again by the next call.
            const bool taken = name != kNoName && std::any_of(m_records.begin(), m_records.end(), [&name](const auto& r) {
                                   return r->m_strProtocolName == name;
                               });
            if (!taken) {
                CByteArray numbers;
                CByteArray directions;
                CStringArray ids;
                engine.GetUDDUSBExtractionParameters()->GetUsedEndpoint(numbers, directions, ids);
                Add(name, script, 1, numbers, directions, ids);
                ++added;
            }
        }
        engine.Reset();
        if (progress)
            progress->SetPos(0);
    }
    if (progress)
        progress->Close();
    return added;
}

int CUDDScriptList::Refresh()
{
    int changed = 0;
    CUDDInterpreterEngine engine(ZEMProductUSB);
    // Running from the end keeps the indexes still to be visited valid when RemoveAt closes a gap.
    for (int i = GetCount() - 1; i >= 0; --i) {
        CUDDScriptInfo& record = *m_records[static_cast<size_t>(i)];
        CTime now;
        if (!platform::FileExists(record.m_strScriptPath.c_str()) || !lastWriteTime(record.m_strScriptPath, now)) {
            // This destroys the object that record refers to, so the reference must not be used
            // after this point.
            RemoveAt(i);
            ++changed;
            continue;
        }
        // Any difference counts, not just a later time, so replacing a script with an older copy
        // also triggers a compilation.
        if (now == record.m_tLastWrite)
            continue;
        engine.Reset();
        engine.LoadAndCompileScript(record.m_strScriptPath, hld::ScriptLogPath(record.m_strScriptPath), 1);
        // The time is stored whether or not the script compiles, so a faulty script is not
        // recompiled on every call, only after its file changes. Since it was read before
        // compiling, a later save during the compilation is still noticed next time.
        record.m_tLastWrite = now;
        record.m_bCompiled = engine.GetNumberOfErrors() == 0 ? 1 : 0;
        // A script that gives no name falls back to "No Name". Unlike LoadFolder, nothing here
        // checks whether another record already has the new name.
        record.m_strProtocolName = protocolNameOf(engine);
        ++changed;
    }
    engine.Reset();
    return changed;
}

void CUDDScriptList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_records.size());
        for (const auto& record : m_records)
            record->Serialize(ar);
        return;
    }
    DWORD count = 0;
    ar >> count;
    // The smallest record takes 18 bytes, so a count of 1000 needs at least 18000 bytes left in
    // the archive; this has to come before the reserve below.
    ar.RequireRemaining(count, kSmallestRecord);
    // Read aside: a file that breaks off leaves the list as it was.
    std::vector<std::unique_ptr<CUDDScriptInfo>> records;
    records.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto record = std::make_unique<CUDDScriptInfo>();
        record->Serialize(ar);
        records.push_back(std::move(record));
    }
    RemoveAll();
    m_records = std::move(records);
}
