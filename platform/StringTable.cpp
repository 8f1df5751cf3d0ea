/*
 * Keeps one map from numeric ids to texts, shared by the process and guarded by a mutex, and fills
 * it from compiled arrays or text files. A file is parsed into a separate map with no lock held,
 * and its entries then go through the same registration as the compiled ones. Lookups take the
 * same mutex, so they can run alongside registration.
 */
#include "platform/StringTable.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct Table
{
    std::mutex lock;
    std::unordered_map<UINT, std::string> texts;
};

Table& table()
{
    // Built on first use, so a registrar in another source file can run during static
    // initialisation, whatever the order of the files.
    static Table t;
    return t;
}

std::string unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            switch (n) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default:
                // An unknown escape keeps its backslash, so \q stays \q; a lone backslash at the
                // end of the text is kept too.
                out += '\\';
                out += n;
                break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

void RegisterStrings(const StringEntry* entries, std::size_t count)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (std::size_t i = 0; i < count; ++i)
        t.texts[entries[i].id] = entries[i].text ? entries[i].text : "";
}

bool LookupString(UINT id, CString& text)
{
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.texts.find(id);
    if (it == t.texts.end())
        return false;
    text = it->second;
    return true;
}

bool ReadStringFile(const std::string& path, std::unordered_map<UINT, std::string>& entries, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        char* end = nullptr;
        // Base 0 accepts decimal, 0x hexadecimal and leading-0 octal: 010 is id 8. The number must
        // end exactly at the tab, so 12x is refused.
        unsigned long id = tab == std::string::npos ? 0 : std::strtoul(line.c_str(), &end, 0);
        if (tab == std::string::npos || tab == 0 || end != line.c_str() + tab || id > 0xFFFFFFFFul) {
            if (error)
                *error = path + ":" + std::to_string(lineNo) + ": expected <id><TAB><text>";
            return false;
        }
        entries[static_cast<UINT>(id)] = unescape(std::string_view(line).substr(tab + 1));
    }
    return true;
}

bool LoadStringFile(const std::string& path, std::string* error)
{
    std::unordered_map<UINT, std::string> entries;
    const bool ok = ReadStringFile(path, entries, error);
    // What was read before a malformed line is kept.
    for (const auto& [id, text] : entries) {
        // The pointer lives only as long as entries, which is enough because the table stores its
        // own std::string.
        StringEntry entry{id, text.c_str()};
        RegisterStrings(&entry, 1);
    }
    return ok;
}

} // namespace platform
