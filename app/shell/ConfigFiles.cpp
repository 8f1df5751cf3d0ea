#include "app/shell/ConfigFiles.h"

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <cstdio>

namespace ostrelva {

ConfigLoad ReadArchiveFile(const std::string& path, const ArchiveSerializer& read)
{
    CFile file;
    if (!platform::FileExists(path) || !file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite))
        return ConfigLoad::Missing;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path.c_str();
        read(ar);
        return ConfigLoad::Loaded;
    } catch (const CException&) {
        return ConfigLoad::Damaged;
    }
}

ConfigLoad LoadConfigFile(const std::string& path, const ArchiveSerializer& read, std::string* keptAs)
{
    const ConfigLoad result = ReadArchiveFile(path, read);
    if (result != ConfigLoad::Damaged)
        return result;
    const std::string kept = KeepDamagedFile(path);
    if (keptAs)
        *keptAs = kept;
    return ConfigLoad::Damaged;
}

bool SaveConfigFile(const std::string& path, const ArchiveSerializer& write)
{
    return platform::SaveArchiveFile(path.c_str(), write, true);
}

std::string KeepDamagedFile(const std::string& path)
{
    std::string target = path + ".bad";
    for (int n = 2; platform::FileExists(target) || platform::DirectoryExists(target); ++n)
        target = path + ".bad." + std::to_string(n);
    if (std::rename(path.c_str(), target.c_str()) != 0)
        return {};
    return target;
}

} // namespace ostrelva
