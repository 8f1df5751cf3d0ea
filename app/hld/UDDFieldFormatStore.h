// The program's store of the field settings of the user's decoding
// scripts: one CUDDScriptFieldFormats per script path, each kept in a file
// of its own in the UDD configuration folder, named after the script's
// file with the extension "cfg" (Proto.asl in any folder gives Proto.cfg;
// two scripts of one file name share that file). The settings object owns
// the store: it restores the compiled scripts' settings at start-up and
// saves every script's at exit.
//
// The store reads and writes its files through the functions its owner
// hands it (the program's safe configuration-file save, and a load that
// keeps a damaged file aside); without them it does neither.
#pragma once

#include "app/hld/UDDScriptFieldFormats.h"
#include "platform/CString.h"
#include "platform/Object.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CArchive;
class CUDDScriptList;

class CUDDFieldFormatStore : public CObject
{
public:
    using Serializer = std::function<void(CArchive&)>;
    // What loading a file came to.
    enum class Load
    {
        Loaded,
        Missing,
        Damaged
    };
    // Reads the file at the path with the serializer; a damaged file is
    // moved aside and keptAs receives its new path.
    using FileLoader = std::function<Load(const std::string& path, const Serializer& read, std::string& keptAs)>;
    // A file that could not be read, and where it was kept ("" when it
    // could not be moved).
    struct SDamaged
    {
        std::string path;
        std::string keptAs;
    };
    // Writes the file at the path with the serializer; false when it failed.
    using FileSaver = std::function<bool(const std::string& path, const Serializer& write)>;

    CUDDFieldFormatStore() = default;
    ~CUDDFieldFormatStore() override = default;
    CUDDFieldFormatStore(const CUDDFieldFormatStore&) = delete;
    CUDDFieldFormatStore& operator=(const CUDDFieldFormatStore&) = delete;

    void SetScriptList(CUDDScriptList* list) { m_pScripts = list; }
    // The folder of the files, with or without its trailing separator.
    void SetFolder(const CString& folder) { m_strFolder = folder; }
    const CString& GetFolder() const { return m_strFolder; }
    void SetFileFunctions(FileLoader load, FileSaver save)
    {
        m_load = std::move(load);
        m_save = std::move(save);
    }

    // The folder followed by the script's file name (after the last slash
    // or backslash) less its last three characters, followed by "cfg".
    CString GetFormatPath(const CString& scriptPath) const;
    // A new object for the path, appended.
    CUDDScriptFieldFormats* AddScript(const CString& scriptPath);
    // The first object whose path equals the argument exactly; made when
    // there is none.
    CUDDScriptFieldFormats* FindOrAddScript(const CString& scriptPath);

    // For each compiled script of the registry in order: a new object,
    // filled from its file when that exists. The paths of the files that
    // could not be read (they are kept aside by the loader) are returned;
    // their scripts start with the defaults.
    std::vector<SDamaged> RestoreAll();
    // Writes every object to its file, those without entries too.
    void SaveAll();
    void RemoveAll() { m_scripts.clear(); }

    int GetCount() const { return static_cast<int>(m_scripts.size()); }
    CUDDScriptFieldFormats* GetAt(int i) const
    {
        return i >= 0 && i < GetCount() ? m_scripts[static_cast<size_t>(i)].get() : nullptr;
    }

private:
    CUDDScriptList* m_pScripts = nullptr;
    CString m_strFolder;
    std::vector<std::unique_ptr<CUDDScriptFieldFormats>> m_scripts;
    FileLoader m_load;
    FileSaver m_save;
};
