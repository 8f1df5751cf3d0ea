// A fresh user data folder for tests that write the user's diagnostic
// files, and reading a file back whole.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// Points the user data folder at a fresh temporary folder while it lives.
class CUserDataFolder
{
public:
    CUserDataFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrelva-user-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_old = old;
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
    }
    ~CUserDataFolder()
    {
        if (m_old.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::filesystem::path Logs() const { return std::filesystem::path(m_root) / "ostrelva" / "Ostrelva-Logs"; }
    std::filesystem::path Root() const { return m_root; }

private:
    std::string m_root;
    std::string m_old;
};

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace testsupport
