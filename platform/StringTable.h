// The process-wide string table: texts by numeric id, in place of string
// resources. Libraries register their compiled tables at start-up; a data
// file of the same shape can add or replace entries.
#pragma once

#include "platform/CString.h"

#include <cstddef>
#include <string>
#include <unordered_map>

namespace platform {

struct StringEntry
{
    UINT id;
    const char* text;
};

// Adds the entries; an id registered again takes the newer text.
void RegisterStrings(const StringEntry* entries, std::size_t count);

template <std::size_t N>
void RegisterStrings(const StringEntry (&entries)[N])
{
    RegisterStrings(entries, N);
}

// Looks an id up. Returns false (and leaves text as it was) when missing.
bool LookupString(UINT id, CString& text);

// Reads a table file: one entry per line, "<id><TAB><text>", where the text
// may use the escapes \n, \t, \r and \\. Empty lines and lines starting with
// '#' are skipped. Returns false when the file cannot be read or a line is
// malformed (entries before that line are kept).
bool LoadStringFile(const std::string& path, std::string* error = nullptr);

// Reads a table file of the same shape into entries (an id given again takes
// the later text) without touching the process-wide table: for tables kept
// apart, whose ids may repeat those of the program's own strings. Returns
// false as LoadStringFile does; entries read before a malformed line stay in
// entries.
bool ReadStringFile(const std::string& path, std::unordered_map<UINT, std::string>& entries,
                    std::string* error = nullptr);

// Registers a static table when the library holding it is loaded.
struct StringTableRegistrar
{
    template <std::size_t N>
    explicit StringTableRegistrar(const StringEntry (&entries)[N])
    {
        RegisterStrings(entries, N);
    }
};

} // namespace platform
