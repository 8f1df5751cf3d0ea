// Compiling any input as a whole script, and what the compile of any input
// must keep: shared by the compiler's tests and the ASL fuzz target.
#pragma once

#include "asl/ErrorTexts.h"
#include "asl/UDDInterpreterEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace asltest {

namespace detail {

inline std::vector<std::pair<UINT, int>> compileOnce(const std::string& path, int& result)
{
    CUDDInterpreterEngine engine;
    engine.Reset();
    result = engine.LoadAndCompileScript(path.c_str(), "", 0);
    std::vector<std::pair<UINT, int>> list;
    const CErrorHandler& errors = *engine.GetErrorHandler();
    for (int i = 0; i < errors.GetNumberOfErrors(); ++i)
        list.emplace_back(errors.GetErrorCode(i), errors.GetErrorLineNumber(i));
    engine.Reset();
    return list;
}

} // namespace detail

// The first way the compile of input breaks the compiler's rules, or empty:
// - every error has a text, and a line from 1 to the input's line count
//   (plus the line after a last line end);
// - there are at most as many errors as bytes, plus two (the first
//   failure of a header that is not there, and the missing section);
// - a script without errors compiled whole (result 1);
// - compiling the same text again gives the same list and result.
// A crash or a sanitizer report while compiling is a fault too.
inline std::string CompileFault(const uint8_t* data, size_t size)
{
    struct Folder
    {
        std::string path;
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "ostrelva-compile-XXXXXX").string();
            if (mkdtemp(pattern.data()))
                path = pattern;
        }
        ~Folder()
        {
            std::error_code ec;
            if (!path.empty())
                std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    if (folder.path.empty())
        return "no temporary folder";
    const std::string path = folder.path + "/input.asl";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            return "the script could not be written";
    }
    int lines = 1;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '\r' || (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')))
            ++lines;

    int result = 0;
    const auto errors = detail::compileOnce(path, result);
    for (const auto& [code, line] : errors) {
        if (!FindAslErrorText(code))
            return "error " + std::to_string(code) + " has no text";
        if (line < 1 || line > lines)
            return "error " + std::to_string(code) + " at line " + std::to_string(line) + " of " +
                   std::to_string(lines);
    }
    if (errors.size() > size + 2)
        return std::to_string(errors.size()) + " errors for " + std::to_string(size) + " bytes";
    if (errors.empty() && result != 1)
        return "no error, but the compile failed";
    int again = 0;
    if (detail::compileOnce(path, again) != errors || again != result)
        return "a second compile differs";
    return {};
}

} // namespace asltest
