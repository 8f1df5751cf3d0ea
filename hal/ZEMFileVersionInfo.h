// The version data of a library file: what the device manager reads of the
// USB device library to refuse one that is too old.
//
// The version data is a section of the file (".ostrelva_version") read
// without loading the file: NUL-terminated key and value texts in pairs,
// each key the path of its value, "\VarFileInfo\Translation" giving the
// language and code page ("040904B0") of the string values under
// "\StringFileInfo\<language><code page>\<name>".
#pragma once

#include "platform/CString.h"
#include "platform/File.h"

#include <string>
#include <utility>
#include <vector>

class CZEMFileVersionInfo
{
public:
    CZEMFileVersionInfo() = default;
    explicit CZEMFileVersionInfo(const CString& path) : m_path(path) {}
    virtual ~CZEMFileVersionInfo() = default;
    CZEMFileVersionInfo(const CZEMFileVersionInfo&) = delete;
    CZEMFileVersionInfo& operator=(const CZEMFileVersionInfo&) = delete;

    void SetFilePath(const CString& path) { m_path = path; }
    const CString& GetFilePath() const { return m_path; }

    // Reads the file's version data; false when it has none.
    bool Load();
    // A string value of the first translation; false (value unchanged) when
    // there is none.
    bool GetStringValue(const char* key, CString& value) const;
    bool GetFileVersion(CString& value) const { return GetStringValue("FileVersion", value); }

private:
    // The value at a path of the version data, or null.
    const std::string* Query(const std::string& path) const;

    CString m_path;
    std::vector<std::pair<std::string, std::string>> m_data;
    CFileStatus m_status;
    const std::string* m_translation = nullptr;
};
