// A fresh home for tests that start the program's shell: HOME and the XDG
// configuration and data folders point into a temporary folder while it
// lives, so the user's own folders are never touched.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace testsupport {

class CTempHome
{
public:
    CTempHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrelva-home-XXXXXX").string();
        m_root = mkdtemp(pattern.data());
        set("HOME", m_root);
        set("XDG_CONFIG_HOME", m_root + "/.config");
        set("XDG_DATA_HOME", m_root + "/.local/share");
    }
    ~CTempHome()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    CTempHome(const CTempHome&) = delete;
    CTempHome& operator=(const CTempHome&) = delete;

    // Sets a variable for the home's lifetime.
    void set(const std::string& name, const std::string& value)
    {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? old : "";
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::filesystem::path Root() const { return m_root; }
    std::filesystem::path ConfigHome() const { return Root() / ".config"; }
    std::filesystem::path DataHome() const { return Root() / ".local/share"; }
    // The program's own folders in it.
    std::filesystem::path UserRoot() const { return DataHome() / "ostrelva"; }
    std::filesystem::path Cfg() const { return UserRoot() / "SystemData/Cfg"; }

private:
    std::string m_root;
    std::map<std::string, std::string> m_saved;
};

} // namespace testsupport
