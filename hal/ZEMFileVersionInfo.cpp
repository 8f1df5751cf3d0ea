#include "hal/ZEMFileVersionInfo.h"

#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kSection = ".ostrelva_version";
constexpr std::streamoff kLargestFile = 256LL * 1024 * 1024;

// The bytes of the version section of an ELF image, or false.
template <typename Ehdr, typename Shdr>
bool FindSection(const std::vector<char>& file, std::string& out)
{
    if (file.size() < sizeof(Ehdr))
        return false;
    Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    if (header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
        return false;
    const unsigned long long tableEnd =
        static_cast<unsigned long long>(header.e_shoff) + static_cast<unsigned long long>(header.e_shnum) * sizeof(Shdr);
    if (header.e_shoff == 0 || tableEnd > file.size())
        return false;
    auto sectionAt = [&](unsigned index) {
        Shdr section;
        std::memcpy(&section, file.data() + header.e_shoff + static_cast<size_t>(index) * sizeof(Shdr), sizeof section);
        return section;
    };
    auto fits = [&](const Shdr& s) {
        return s.sh_type != SHT_NOBITS && static_cast<unsigned long long>(s.sh_offset) + s.sh_size <= file.size();
    };
    const Shdr names = sectionAt(header.e_shstrndx);
    if (!fits(names))
        return false;
    const char* nameBase = file.data() + names.sh_offset;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Shdr section = sectionAt(i);
        if (section.sh_name >= names.sh_size)
            continue;
        const char* name = nameBase + section.sh_name;
        const size_t room = static_cast<size_t>(names.sh_size - section.sh_name);
        if (strnlen(name, room) == room || std::strcmp(name, kSection) != 0 || !fits(section))
            continue;
        out.assign(file.data() + section.sh_offset, static_cast<size_t>(section.sh_size));
        return true;
    }
    return false;
}

} // namespace

bool CZEMFileVersionInfo::Load()
{
    m_data.clear();
    m_translation = nullptr;
    CFile::GetStatus(m_path.c_str(), m_status);

    std::ifstream in(m_path.c_str(), std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kLargestFile)
        return false;
    std::vector<char> file(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(file.data(), size))
        return false;
    if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 || file[EI_DATA] != ELFDATA2LSB)
        return false;
    std::string section;
    const bool found = file[EI_CLASS] == ELFCLASS64 ? FindSection<Elf64_Ehdr, Elf64_Shdr>(file, section)
                       : file[EI_CLASS] == ELFCLASS32 ? FindSection<Elf32_Ehdr, Elf32_Shdr>(file, section)
                                                      : false;
    if (!found)
        return false;
    // Key and value texts in pairs, up to an empty key.
    size_t pos = 0;
    auto nextText = [&](std::string& text) {
        const size_t end = section.find('\0', pos);
        if (end == std::string::npos)
            return false;
        text = section.substr(pos, end - pos);
        pos = end + 1;
        return true;
    };
    std::string key, value;
    while (nextText(key) && !key.empty() && nextText(value))
        m_data.emplace_back(key, value);
    const std::string* translation = Query("\\VarFileInfo\\Translation");
    if (!translation || translation->empty())
        return false;
    m_translation = translation;
    return true;
}

const std::string* CZEMFileVersionInfo::Query(const std::string& path) const
{
    for (const auto& [key, value] : m_data) {
        if (key == path)
            return &value;
    }
    return nullptr;
}

bool CZEMFileVersionInfo::GetStringValue(const char* key, CString& value) const
{
    if (!key || !m_translation)
        return false;
    unsigned long pair = 0;
    char* end = nullptr;
    pair = std::strtoul(m_translation->c_str(), &end, 16);
    if (!end || *end != '\0')
        return false;
    char block[64];
    std::snprintf(block, sizeof block, "%04lX%04lX", (pair >> 16) & 0xFFFF, pair & 0xFFFF);
    const std::string* text = Query(std::string("\\StringFileInfo\\") + block + "\\" + key);
    if (!text || text->empty())
        return false;
    value = *text;
    return true;
}
