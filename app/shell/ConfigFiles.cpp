#include "app/shell/ConfigFiles.h"

#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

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
    CMemFile memory;
    try {
        CArchive ar(&memory, CArchive::store, 4096);
        write(ar);
        ar.Close();
    } catch (const CException&) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const char*>(memory.GetData());
    const size_t size = static_cast<size_t>(memory.GetLength());

    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            const std::vector<char> existing{std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>()};
            if (existing.size() == size && std::equal(existing.begin(), existing.end(), bytes))
                return true;
        }
    }

    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes, static_cast<std::streamsize>(size));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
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
