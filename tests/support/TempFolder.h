// A fresh temporary folder for a test's files, removed with its contents
// when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testsupport {

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrelva-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_root = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool IsOk() const { return !m_root.empty(); }
    const std::string& Root() const { return m_root; }
    // The path of a file in the folder.
    std::string Path(const std::string& name) const { return (std::filesystem::path(m_root) / name).string(); }
    // Writes a file of the given bytes; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string m_root;
};

} // namespace testsupport
