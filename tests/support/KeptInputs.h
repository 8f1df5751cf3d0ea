// The inputs kept from fuzzing a reader: the ".bin" files of a folder under
// tests/data (OSTRELVA_TEST_DATA), handed one by one to a test's callback.
#pragma once

#include "platform/Types.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace testsupport {

// Calls each(path, bytes) for every kept input of the folder; the number of
// inputs, or -1 when the data folder or this folder is missing.
inline int ForEachKeptInput(const char* folderName,
                            const std::function<void(const std::filesystem::path&, const std::vector<BYTE>&)>& each)
{
    const char* root = std::getenv("OSTRELVA_TEST_DATA");
    if (!root)
        return -1;
    const std::filesystem::path folder = std::filesystem::path(root) / folderName;
    if (!std::filesystem::is_directory(folder))
        return -1;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bin")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ++inputs;
        each(entry.path(), bytes);
    }
    return inputs;
}

} // namespace testsupport
