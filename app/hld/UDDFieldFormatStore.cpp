/*
 * Holds one settings object per script and moves each between memory and its cfg file through the
 * two injected functions. GetFormatPath names the file for loading and saving alike, so RestoreAll
 * finds what SaveAll wrote as long as the folder is the same. The script list, folder and
 * functions must be set before RestoreAll, which appends objects without looking for existing
 * ones.
 */
#include "app/hld/UDDFieldFormatStore.h"

#include "app/hld/UDDScriptList.h"
#include "platform/Paths.h"

CString CUDDFieldFormatStore::GetFormatPath(const CString& scriptPath) const
{
    const std::string path = scriptPath.c_str();
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "Proto.asl" loses "asl" and keeps its dot; a name under three characters, such as "ab",
    // gives plain "cfg".
    name = (name.size() >= 3 ? name.substr(0, name.size() - 3) : std::string()) + "cfg";
    std::string folder = m_strFolder.c_str();
    if (!folder.empty())
        folder = platform::PathWithTrailingSeparator(folder);
    return CString((folder + name).c_str());
}

CUDDScriptFieldFormats* CUDDFieldFormatStore::AddScript(const CString& scriptPath)
{
    // The unique_ptr keeps the returned address valid while the vector grows.
    return m_scripts.emplace_back(std::make_unique<CUDDScriptFieldFormats>(scriptPath)).get();
}

CUDDScriptFieldFormats* CUDDFieldFormatStore::FindOrAddScript(const CString& scriptPath)
{
    for (const auto& script : m_scripts)
        if (script->GetScriptPath() == scriptPath)
            return script.get();
    return AddScript(scriptPath);
}

std::vector<CUDDFieldFormatStore::SDamaged> CUDDFieldFormatStore::RestoreAll()
{
    std::vector<SDamaged> damaged;
    if (!m_pScripts)
        return damaged;
    for (int i = 0; i < m_pScripts->GetCount(); ++i) {
        const CUDDScriptInfo* record = m_pScripts->GetAt(i);
        if (!record || !m_pScripts->IsCompiled(i))
            continue;
        // Added before any file is read, so a compiled script has its object even without a
        // loader.
        CUDDScriptFieldFormats* formats = AddScript(record->m_strScriptPath);
        if (!m_load)
            continue;
        const std::string path = GetFormatPath(record->m_strScriptPath).c_str();
        std::string keptAs;
        if (m_load(path, [formats](CArchive& ar) { formats->Serialize(ar); }, keptAs) == Load::Damaged) {
            // What a damaged file gave is dropped: the script starts with
            // the defaults.
            formats->RemoveAll();
            damaged.push_back({path, keptAs});
        }
    }
    return damaged;
}

void CUDDFieldFormatStore::SaveAll()
{
    if (!m_save)
        return;
    for (const auto& script : m_scripts) {
        CUDDScriptFieldFormats* formats = script.get();
        m_save(GetFormatPath(formats->GetScriptPath()).c_str(), [formats](CArchive& ar) { formats->Serialize(ar); });
    }
}
